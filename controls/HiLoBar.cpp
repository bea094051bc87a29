/*
 * Keeps two levels and converts between them and pixel columns to draw and drag their markers. A
 * left press picks a marker through PositionAt and records it in m_drag, moves then update that
 * marker, and a release clears m_drag. Paint goes the other way, from levels to columns through
 * PixelOf.
 */
#include "controls/HiLoBar.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr TColor kBackgroundHiLoBar = 0xEEDED7;
// A press within this many levels of a marker takes it.
constexpr int kReach = 5;

} // namespace

THiLoBar::THiLoBar(TComponent* owner) : TCustomControl(owner)
{
    SetControlStyle(csCaptureMouse | csClickEvents | csDoubleClicks);
    m_pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
}

THiLoBar::~THiLoBar()
{
    DeleteObject(m_pen);
}

void THiLoBar::SetPositionLo(int value)
{
    m_lo = std::clamp(value, 0, 255);
    Repaint();
}

void THiLoBar::SetPositionHi(int value)
{
    m_hi = std::clamp(value, 0, 255);
    Repaint();
}

void THiLoBar::SetDown(bool down)
{
    if (m_down == down)
        return;
    m_down = down;
    Repaint();
}

int THiLoBar::PixelOf(int position) const
{
    // Columns run from 5 to Width - 6, which leaves room for half a marker at both ends. At width
    // 138 the scale is 127 pixels long: level 100 lands on column 54, and PositionAt(54) gives 98,
    // so a round trip can lose a little.
    return kMargin + position * ScaleLength() / 255;
}

int THiLoBar::PositionAt(int x) const
{
    return std::clamp(((x - kMargin) * 255) / ScaleLength(), 0, 255);
}

void THiLoBar::DrawMarker(HDC dc, int x, bool solid)
{
    const int h = Height();
    // Rows of the apex and the base of the outline and, for the solid marker, of the three
    // triangles nested inside it.
    const int levels = solid ? 4 : 1;
    for (int i = 0; i < levels; ++i) {
        // Each pass moves the apex, the base and the sides in by one pixel: the half width goes 5,
        // 4, 3, 2.
        const int half = kMargin - i;
        const int apexUp = h - 10 + i;
        const int baseUp = h - 1 - i;
        const int apex = m_down ? baseUp : apexUp;
        const int base = m_down ? apexUp : baseUp;
        const POINT outline[4] = {{x, apex}, {x - half, base}, {x + half, base}, {x, apex}};
        Polyline(dc, outline, 4);
    }
}

void THiLoBar::Paint()
{
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(kBackgroundHiLoBar);
    canvas->FillRect(TRect(0, 0, Width(), Height()));
    HDC dc = canvas->Handle();
    HGDIOBJ old = SelectObject(dc, m_pen);
    // The low marker is drawn second, so it covers the high one where they overlap.
    DrawMarker(dc, PixelOf(m_hi), false);
    DrawMarker(dc, PixelOf(m_lo), true);
    SelectObject(dc, old);
    if (OnPaint)
        OnPaint(this);
}

void THiLoBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        SetFocus();
        const int v = PositionAt(x);
        m_drag = kNone;
        // The low marker is tested first and wins when both are in reach: with both at 100, a
        // press at 103 moves the low one to 103.
        if (std::abs(v - m_lo) <= kReach) {
            m_drag = kLow;
            m_lo = v;
            Repaint();
        } else if (std::abs(v - m_hi) <= kReach) {
            m_drag = kHigh;
            m_hi = v;
            Repaint();
        }
        if (OnChange)
            OnChange(this);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void THiLoBar::MouseMove(TShiftState shift, int x, int y)
{
    if ((shift & ssLeft) && m_drag != kNone) {
        (m_drag == kLow ? m_lo : m_hi) = PositionAt(x);
        Repaint();
        if (OnChange)
            OnChange(this);
    }
    TCustomControl::MouseMove(shift, x, y);
}

void THiLoBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    m_drag = kNone;
    TCustomControl::MouseUp(button, shift, x, y);
}
