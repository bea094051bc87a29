// Buttons with a picture: the bitmap button (a window control that takes the focus) and the speed
// button (a graphic control, painted on its parent, for tool bars and grouped choices).
//
// A glyph's TransparentColor (by default its bottom-left pixel) is not drawn.
// A disabled button draws its glyph greyed: the glyph's shape in the shadow colour over a
// highlight copy one pixel down and right.
#pragma once

#include "platform/vcl/Controls.h"

#include <memory>

// Draws a glyph with its transparent colour left out; greyed when not enabled.
void DrawButtonGlyph(HDC dc, TBitmap* glyph, int x, int y, bool enabled);

// A push button with Glyph left of its Caption, painted by itself. It takes the focus on a press
// and answers Space; a new glyph, or a change of its pixels, repaints it.
class TBitBtn : public TCustomControl {
public:
    explicit TBitBtn(TComponent* owner);
    ~TBitBtn() override;
    AnsiString ClassName() const override { return "TBitBtn"; }

    TBitmap* Glyph() const { return m_glyph.get(); }
    void SetGlyph(const TBitmap& glyph) { m_glyph->Assign(glyph); }
    // Pixels between the glyph and the caption.
    int Spacing() const { return m_spacing; }
    void SetSpacing(int spacing);

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyUp(WORD& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    void SetPressed(bool pressed);

    std::unique_ptr<TBitmap> m_glyph;
    int m_spacing = 4;
    bool m_pressed = false;
    bool m_mouseDown = false;
    bool m_spaceDown = false;
};

// A button without a window. Flat shows the frame only while the pointer is over it or it is
// down. Buttons of one parent with the same GroupIndex (not 0) exclude each other: a click puts
// one Down and the others up; with AllowAllUp a click on the down one puts it up.
class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* owner);
    ~TSpeedButton() override;
    AnsiString ClassName() const override { return "TSpeedButton"; }

    TBitmap* Glyph() const { return m_glyph.get(); }
    void SetGlyph(const TBitmap& glyph) { m_glyph->Assign(glyph); }
    bool Flat() const { return m_flat; }
    void SetFlat(bool flat);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index);
    // Only a grouped button stays down.
    bool Down() const { return m_down; }
    void SetDown(bool down);
    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool allow) { m_allowAllUp = allow; }
    // The pointer is over the button.
    bool MouseInControl() const { return m_mouseIn; }

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;
    void EnabledChanged() override;

private:
    void UpOthersOfGroup();
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < Width() && y < Height(); }

    std::unique_ptr<TBitmap> m_glyph;
    bool m_flat = false;
    int m_groupIndex = 0;
    bool m_down = false;
    bool m_allowAllUp = false;
    bool m_mouseIn = false;
    bool m_pressing = false;
    bool m_pressedInside = false;
};
