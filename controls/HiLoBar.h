// THiLoBar: a strip with two markers, a low and a high position on the scale 0..255, which the
// user drags (the input and output ranges of the levels panel). The low marker is solid, the high
// one hollow; with Down they point down, else up. The positions are independent: the low marker
// may pass the high one. OnChange fires on every press and on each drag step, never when the
// owner sets a position.
#pragma once

#include "platform/vcl/Controls.h"

#include <algorithm>

class THiLoBar : public TCustomControl {
public:
    explicit THiLoBar(TComponent* owner);
    ~THiLoBar() override;
    AnsiString ClassName() const override { return "THiLoBar"; }

    // Clamped to 0..255; repaints at once.
    void SetPositionLo(int value);
    void SetPositionHi(int value);
    int PositionLo() const { return m_lo; }
    int PositionHi() const { return m_hi; }
    // Repaints when it changed.
    void SetDown(bool down);
    bool Down() const { return m_down; }

    // The pixel column of a position, and the position of a pixel column (clamped to 0..255).
    int PixelOf(int position) const;
    int PositionAt(int x) const;

    TNotifyEvent OnPaint;
    TNotifyEvent OnChange;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    enum Drag { kNone, kLow, kHigh };
    static constexpr int kMargin = 5;

    void DrawMarker(HDC dc, int x, bool solid);
    // The scale's length in pixels; at least 1 (a bar of 11 pixels or less has no room).
    int ScaleLength() const { return std::max(Width() - 2 * kMargin - 1, 1); }

    int m_hi = 255;
    int m_lo = 0;
    bool m_down = false;
    Drag m_drag = kNone;
    HPEN m_pen = nullptr;
};
