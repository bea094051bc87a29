// The colour pickers: a hue/saturation disc at one brightness (TColorWheel), a saturation by
// brightness square for one hue (TColorRect), a hue ring around such a square
// (TColorCombination) and a vertical gradient bar of 256 given colours with a pointer
// (TColorBar). The first three keep a hue/saturation/brightness triple (hue in degrees 0..360,
// the others 0..1), paint their surface pixel by pixel a row at a time, mark the value with a
// small square drawn in not-xor mode (drawing it twice removes it, so moving it needs no repaint)
// and fire OnChange on every change made with the mouse, never on SetHSB. All show colours
// through the display gamma tables when given them (768 bytes: red, green, blue).
//
// The geometry (value to position and back, and each surface pixel) is kept in static functions
// so that it can be checked without painting.
#pragma once

#include "libs/GCL/GPoint.h"
#include "platform/vcl/Controls.h"

#include <cstdint>
#include <vector>

// The angle of (dx, dy) around a centre, y growing downwards, in degrees: 0 right of the centre,
// 90 below, 180 left, 270 above (the centre itself gives 90).
float PickerAngle(int dx, int dy);

// The one-row pixel buffer the HSB pickers paint through, and the marker drawing they share.
class TColorPickerBase : public TGraphicControl {
public:
    explicit TColorPickerBase(TComponent* owner, int rowWidth);
    ~TColorPickerBase() override;

    void GetHSB(float& hue, float& saturation, float& brightness) const
    {
        hue = m_hue;
        saturation = m_saturation;
        brightness = m_brightness;
    }
    virtual void SetHSB(float hue, float saturation, float brightness) = 0;
    // Set directly by the owning panel (not owned; null for none).
    const std::uint8_t* DisplayTables = nullptr;
    TNotifyEvent OnChange;

    // A pixel 0x00RRGGBB from a colour reference 0x00BBGGRR, through the tables when given.
    static std::uint32_t RowPixel(std::uint32_t colorRef, const std::uint8_t* tables);

protected:
    void WndProc(TMessage& message) override;
    // The value for a pointer position, from a press (start) or a drag.
    virtual void MapPoint(int x, int y, bool start) = 0;
    // Draws the markers of the current value (twice removes them).
    virtual void DrawMarkers() = 0;
    void DrawMarker(int left, int top, int right, int bottom);
    // Copies the row buffer's first `width` pixels to (x, y) of the canvas.
    void CopyRow(int x, int y, int width);
    std::uint32_t* Row() { return m_row.data(); }
    int RowWidth() const { return static_cast<int>(m_row.size()); }

    float m_hue = 0;
    float m_saturation = 0;
    float m_brightness = 1;
    bool m_tracking = false;

private:
    std::vector<std::uint32_t> m_row;
};

class TColorWheel : public TColorPickerBase {
public:
    explicit TColorWheel(TComponent* owner);
    AnsiString ClassName() const override { return "TColorWheel"; }

    void SetHSB(float hue, float saturation, float brightness) override;
    // The colour outside the disc (0x00RRGGBB).
    void SetBackColor(std::uint32_t pixelColor) { m_backColor = pixelColor; }
    // Called first by every paint; when it sets done the wheel draws nothing else.
    std::function<void(TObject* sender, bool& done)> OnPaint;

    // The pixel (0x00RRGGBB, before the tables) of the disc of width w at (i, j).
    static std::uint32_t Pixel(int w, int i, int j, float brightness, std::uint32_t backColor);
    static GPoint Marker(int w, float hue, float saturation);
    // Hue and saturation for a point (the distance held at the rim).
    static void FromPoint(int w, int x, int y, float& hue, float& saturation);

protected:
    void Paint() override;
    void MapPoint(int x, int y, bool start) override;
    void DrawMarkers() override;

private:
    std::uint32_t m_backColor;
};

class TColorRect : public TColorPickerBase {
public:
    explicit TColorRect(TComponent* owner);
    AnsiString ClassName() const override { return "TColorRect"; }

    void SetHSB(float hue, float saturation, float brightness) override;

    // The inner pixel (j, i) of an m x n square for a hue, as a colour reference.
    static std::uint32_t Pixel(int m, int n, int j, int i, float hue);
    // The marker's top-left corner (it spans 6 pixels right and up from (x, y)).
    static GPoint Marker(int w, int h, float saturation, float brightness);
    static void FromPoint(int w, int h, int x, int y, float& saturation, float& brightness);

protected:
    void Paint() override;
    void MapPoint(int x, int y, bool start) override;
    void DrawMarkers() override;
};

class TColorCombination : public TColorPickerBase {
public:
    enum : std::uint8_t { DragRing = 0, DragSquare = 1 };

    explicit TColorCombination(TComponent* owner);
    AnsiString ClassName() const override { return "TColorCombination"; }

    void SetHSB(float hue, float saturation, float brightness) override;
    std::function<void(TObject* sender, bool& done)> OnPaint;

    // Geometry of a combination w pixels wide.
    struct Geometry {
        int b, inner, outer, squareFrom, squareTo, side;
    };
    static Geometry GeometryOf(int w);
    // The pixel (colour reference) at (i, y) for a hue, or `background` outside ring and square.
    static std::uint32_t Pixel(int w, int i, int y, float hue, std::uint32_t background);
    static GPoint RingMarker(int w, float hue);
    static GPoint SquareMarker(int w, int h, float saturation, float brightness);
    // The kind of drag a press at (x, y) starts.
    static std::uint8_t DragKind(int w, int x, int y);
    // The value a point gives for a drag of that kind (unchanged components kept).
    static void FromPoint(int w, std::uint8_t kind, int x, int y, float& hue, float& saturation, float& brightness);

protected:
    void Paint() override;
    void MapPoint(int x, int y, bool start) override;
    void DrawMarkers() override;

private:
    std::uint8_t m_dragKind = DragRing;
    std::uint32_t m_background;
};

class TColorBar : public TCustomControl {
public:
    // The private message that draws the gradient and the pointer.
    static constexpr UINT kRedrawMessage = 32868;

    explicit TColorBar(TComponent* owner);
    AnsiString ClassName() const override { return "TColorBar"; }

    int GetPosition() const { return m_position; }
    // Limited to 0..255; moves the pointer; no event.
    void SetPosition(int position);
    // Draws the gradient and the pointer again (after the owner changed Colors).
    void RedrawGradient();

    // The entry colours (colour references), written directly by the owner.
    std::uint32_t Colors[256];
    TNotifyEvent OnChange;

    static int PointerRow(int h, int margin, int position);
    static int PositionAt(int h, int margin, int y);
    // The entry shown in gradient row y.
    static int EntryOfRow(int h, int margin, int y);

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;

private:
    void DrawGradient();
    void DrawPointer(bool draw);
    void MapPoint(int y);

    bool m_tracking = false;
    int m_position = 128;
    int m_margin = 4;
};
