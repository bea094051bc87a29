/*
 * Turns mouse positions into an angle and paints the dial that shows it. A press or a drag with
 * the left button goes through Point, which converts the offset from the centre with DirectionAt,
 * stores the result, repaints and then notifies the owner. Paint draws the background and the rim,
 * leaves ticks, needle, hub and knob to DrawDial, and calls OnPaint last, so an owner can draw on
 * top. Angles in the drawing helpers are radians clockwise from up, matching the stored value's
 * zero and sense.
 */
#include "controls/DirectionControl.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr TColor kBackground = 0xEEECEB;

// The point at radius r of the angle a (radians clockwise from up) around (c, c).
TPoint AtRadius(int c, double a, double r)
{
    // The casts cut towards zero, so offsets on both sides of the centre shorten alike and the
    // figure stays symmetrical.
    return TPoint(c + static_cast<int>(std::sin(a) * r), c - static_cast<int>(std::cos(a) * r));
}

// Half a circle's outline inside (left, top, left + size, top + size): from angle `from` (radians
// clockwise from up) over half a turn.
void HalfCircle(HDC dc, int left, int top, int size, double from)
{
    // The outline's last pixel is at size - 1, hence the radius: size 39 gives r = 19 and points
    // from 0 to 38.
    const double r = (size - 1) / 2.0;
    const double cx = left + r;
    const double cy = top + r;
    std::vector<POINT> points;
    // Two steps per pixel of size keep the polyline round; the minimum of 8 serves very small
    // circles.
    const int steps = std::max(8, size * 2);
    for (int i = 0; i <= steps; ++i) {
        const double a = from + std::numbers::pi * i / steps;
        points.push_back(POINT{static_cast<LONG>(std::lround(cx + std::sin(a) * r)),
                               static_cast<LONG>(std::lround(cy - std::cos(a) * r))});
    }
    Polyline(dc, points.data(), static_cast<int>(points.size()));
}

// A solid pen (and a solid brush, or none) selected into a DC for the life of the object.
class Drawing {
public:
    Drawing(HDC dc, TColor pen, int width = 1, TColor brush = clNone) : m_dc(dc)
    {
        m_pen = CreatePen(PS_SOLID, width, ColorToRGB(pen));
        // clNone selects the stock null brush, so shapes are outlined and not filled. A stock
        // object is not ours to delete, which m_ownsBrush records.
        m_brush = brush == clNone ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)) : CreateSolidBrush(ColorToRGB(brush));
        m_ownsBrush = brush != clNone;
        m_oldPen = SelectObject(dc, m_pen);
        m_oldBrush = SelectObject(dc, m_brush);
    }
    ~Drawing()
    {
        // The old objects go back first: GDI does not delete a pen or brush that is still selected
        // into a DC.
        SelectObject(m_dc, m_oldPen);
        SelectObject(m_dc, m_oldBrush);
        DeleteObject(m_pen);
        if (m_ownsBrush)
            DeleteObject(m_brush);
    }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

private:
    HDC m_dc;
    HPEN m_pen;
    HBRUSH m_brush;
    bool m_ownsBrush;
    HGDIOBJ m_oldPen;
    HGDIOBJ m_oldBrush;
};

} // namespace

TDirectionControl::TDirectionControl(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 39, 39);
    // With capture on, a drag that leaves the small dial still delivers its moves here;
    // DirectionAt needs only the angle, not a point inside the circle.
    SetControlStyle(csCaptureMouse | csClickEvents | csDoubleClicks);
}

void TDirectionControl::SetDirection(int value)
{
    m_direction = value % 36000;
    Repaint();
}

int TDirectionControl::DirectionAt(int dx, int dy)
{
    // The axes are handled apart, which also avoids dividing by a zero dx. The exact centre (0, 0)
    // ends here and gives 9000.
    if (dy == 0)
        return dx < 0 ? 27000 : 9000;
    if (dx == 0)
        return dy < 0 ? 0 : 18000;
    // With y growing downwards, atan gives the angle clockwise from the right. It covers only half
    // a turn, so the left half adds 180 degrees, and the upper right adds 360 to stay positive.
    double t = std::atan(static_cast<double>(dy) / dx);
    if (dy < 0 && dx > 0)
        t += 2 * std::numbers::pi;
    if (dx < 0)
        t += std::numbers::pi;
    // Adding 9000 moves the zero from right to up. For dx = 10, dy = -10: -45 + 360 = 315 degrees,
    // 31500 + 9000 = 40500, and the remainder is 4500, up and to the right.
    return (static_cast<int>(t * 180 / std::numbers::pi * 100) + 9000) % 36000;
}

void TDirectionControl::Point(int x, int y)
{
    const int half = Width() / 2;
    m_direction = DirectionAt(x - half, y - half);
    Repaint();
    if (OnChange)
        OnChange(this);
}

void TDirectionControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        SetFocus();
        Point(x, y);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TDirectionControl::MouseMove(TShiftState shift, int x, int y)
{
    if (!(shift & ssLeft))
        return;
    Point(x, y);
    TCustomControl::MouseMove(shift, x, y);
}

void TDirectionControl::Paint()
{
    TCanvas* canvas = Canvas();
    const int w = Width();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(kBackground);
    canvas->FillRect(TRect(0, 0, w, Height()));
    HDC dc = canvas->Handle();
    {
        // The light half runs from the lower left over the top to the upper right, the dark half
        // below takes the rest; together they make a sunken rim.
        Drawing pen(dc, clBtnHighlight);
        HalfCircle(dc, 0, 0, w, -3 * std::numbers::pi / 4);
    }
    {
        Drawing pen(dc, clBtnShadow);
        HalfCircle(dc, 0, 0, w, std::numbers::pi / 4);
    }
    DrawDial();
    if (OnPaint)
        OnPaint(this);
}

void TDirectionControl::DrawDial()
{
    HDC dc = Canvas()->Handle();
    const int c = Width() / 2;
    // Sizes follow the width: at 39, c = 19, k = 2 and p = 13, so the ticks run from radius 14 to
    // 18, just outside the needle's tip.
    const int k = Width() >> 4;
    const int p = c - 2 * k - 2;
    {
        Drawing pen(dc, clBtnShadow);
        for (int t = 0; t < 8; ++t) {
            const double a = t * std::numbers::pi / 4;
            const TPoint from = AtRadius(c, a, p + 1);
            const TPoint to = AtRadius(c, a, c - 1);
            MoveToEx(dc, from.x, from.y, nullptr);
            LineTo(dc, to.x, to.y);
        }
    }
    const TPoint tip = AtRadius(c, m_direction * 2 * std::numbers::pi / 36000, p);
    {
        Drawing pen(dc, clBlack, 2);
        MoveToEx(dc, c, c, nullptr);
        LineTo(dc, tip.x, tip.y);
    }
    {
        // The hub is drawn after the needle to cover its inner end. Its two half circles are lit
        // the same way as the rim.
        Drawing hub(dc, clBtnShadow, 1, clBtnShadow);
        Ellipse(dc, c - k - 1, c - k - 1, c + k + 1, c + k + 1);
    }
    {
        Drawing pen(dc, clBtnHighlight);
        HalfCircle(dc, c - k - 1, c - k - 1, 2 * k + 2, -3 * std::numbers::pi / 4);
    }
    {
        Drawing pen(dc, clBlack);
        HalfCircle(dc, c - k - 1, c - k - 1, 2 * k + 2, std::numbers::pi / 4);
    }
    Drawing knob(dc, clBlack, 1, clBlack);
    Ellipse(dc, tip.x - k, tip.y - k, tip.x + k, tip.y + k);
}
