// GcTrackBar: the kit's skinned horizontal slider, drawn from the program's bitmaps
// "BMP_TRACKBAR_RAIL" (two 7-column caps; its last left column stretched between them) and
// "BMP_TRACKBAR_THUMB" (or "BMP_TRACKBAR_THUMB_GRAD" on the gradient background). Its position lies
// in minimum..maximum (0..100, starting at 50); a double click restores the default position.
//
// The change callback gets the track bar and a tracking flag: true for each position change while
// the thumb follows the mouse, false for a finished change (mouse release, even without a change;
// arrow key; wheel; double click; SetPosition with notify). The press position is the position
// right after the last press, so an owner can record one change from it when the drag ends.
//
// Geometry (W = component width, T = thumb width): thumb x = (position - minimum) x (W - T) /
// (maximum - minimum), pixel x gives x x (maximum - minimum) / (W - T) + minimum, in integer
// division. A range without width (maximum <= minimum) or a component not wider than its thumb puts
// the thumb at 0 and every pixel at the minimum.
#pragma once

#include "libs/GCL/GFunctor.h"
#include "kit/GcComponent.h"

#include <memory>

class TBitmap;

class GcTrackBar : public GcComponent {
public:
    using ChangeCallback = GFunctorBase2_void<GcTrackBar*, bool>;

    // Position, press position and default position 50, range 0..100; loads the rail and the
    // normal thumb.
    explicit GcTrackBar(GcContainer* owner);
    ~GcTrackBar() override;

    // WM_MOUSEWHEEL steps by one (down for a delta below 1); the arrow keys of CN_KEYDOWN step by
    // one (Left and Down -1, Up and Right +1); both finished changes, handled.
    bool HandleMessage(TMessage& message) override;
    // The common attributes, then "Min", "Max" and "Pos" stored unchanged and "DefPos" (the
    // position when absent or empty).
    bool LoadFromXml(const TiXmlElement& element, GDlgCompPtrMap& components) override;
    // Paints the whole bar (background, rail, thumb) through the paint buffer.
    void PaintBackground(TCanvas* canvas) override;
    // Places the thumb and sizes the paint buffer.
    void Resized() override;
    // Ignores the press of a double click; otherwise takes the focus, captures the mouse, moves the
    // thumb under the pointer and keeps the press position.
    void MouseDown(TShiftState shift, const GPoint& point) override;
    // Releases the mouse and reports a finished change.
    void MouseUp(TShiftState shift, const GPoint& point) override;
    // The default position, reported as a finished change.
    void DblClick() override;
    // With the left button held the thumb follows the pointer.
    void MouseMove(TShiftState shift, const GPoint& point) override;

    // Clamped into the range; nothing when it is the position; else stores it, places the thumb,
    // repaints and, with notify, reports a finished change.
    void SetPosition(int value, bool notify);
    int GetPosition() const { return m_position; }
    int GetPressPosition() const { return m_pressPosition; }
    int GetMin() const { return m_min; }
    int GetMax() const { return m_max; }
    // Store only: no clamping, no repaint.
    void SetMin(int value) { m_min = value; }
    void SetMax(int value) { m_max = value; }
    // Stores the position as given (no clamping, no callback) and places the thumb: for reading a
    // template, whose values are taken unchanged.
    void StorePosition(int value);
    int GetDefaultPosition() const { return m_defaultPosition; }
    void SetDefaultPosition(int value) { m_defaultPosition = value; }
    // Gradient background and the matching thumb; invalidates.
    void SetGradientThumb(bool gradient);
    bool IsGradientThumb() const { return m_gradient; }
    // Deletes the callback held so far and keeps the new one (may be null).
    void SetOnChange(ChangeCallback* callback);

    int GetThumbX() const { return m_thumbX; }
    int GetThumbY() const { return m_thumbY; }
    // The thumb bitmap's width (0 when it could not be loaded).
    int GetThumbWidth() const;

    // Where the rail lies in the bar.
    static constexpr int kRailTop = 7;
    static constexpr int kRailHeight = 5;
    static constexpr int kCapWidth = 7;
    static constexpr int kThumbTop = 2;

private:
    void PlaceThumb();
    // The position of a thumb x.
    int PositionOfPixel(int x) const;
    void MoveThumbTo(int mouseX);
    void Notify(bool tracking);
    void PaintGradient(TCanvas* canvas, int width, int height);
    void PaintRail(HDC dc, int width);

    int m_position = 50;
    int m_pressPosition = 50;
    int m_defaultPosition = 50;
    int m_min = 0;
    int m_max = 100;
    int m_thumbX = 0;
    int m_thumbY = kThumbTop;
    std::unique_ptr<TBitmap> m_rail;
    std::unique_ptr<TBitmap> m_thumb;
    std::unique_ptr<TBitmap> m_buffer;
    std::unique_ptr<ChangeCallback> m_onChange;
    bool m_gradient = false;
};
