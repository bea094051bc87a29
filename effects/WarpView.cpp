/*
 * Converts between preview pixels and layer pixels from the scale and centre that the caller keeps
 * in a WarpView. The mouse, drawing and redraw functions share one origin per axis, centre x layer
 * size - preview size x s / 2. The centre's permitted range depends on the scale, so clamping has
 * to follow a scale change.
 */
#include "effects/WarpView.h"

#include <algorithm>
#include <cmath>

namespace warpview {

namespace {

constexpr double kMinScale = 0.1;
constexpr double kMaxScale = 10;

WarpScrollBar Bar(int layer, int preview, double s, double centre)
{
    WarpScrollBar bar;
    const int d = static_cast<int>(layer / s);
    if (preview >= d)
        return bar;
    bar.enabled = true;
    bar.max = d;
    bar.page = preview;
    // The centre less half a page is the view's near edge: layer 1000, preview 400, s = 0.5 and
    // centre 0.5 give d = 2000 and position 800.
    bar.position = std::clamp(static_cast<int>(d * centre - preview * 0.5), 0, d);
    bar.step = preview / 10;
    return bar;
}

double ClampCentre(int layer, int preview, double s, double centre)
{
    if (preview > layer / s)
        return 0.5;
    // Half the visible length in layer pixels is a, so layer 1000, preview 400 and s = 1 keep the
    // centre within 0.2 to 0.8.
    const double c = layer * centre, a = s * preview * 0.5;
    if (c - a < 0)
        return a / layer;
    if (c + a > layer)
        return 1 - a / layer;
    return centre;
}

bool Scroll(double& centre, int preview, int position, int max, int page, bool endOfScroll)
{
    if (endOfScroll || page + position >= max)
        return false;
    centre = static_cast<double>(preview / 2 + position) / max;
    return true;
}

WarpSpan Span(double origin, double s, int preview, int from, int to)
{
    const double first = (std::max(from, static_cast<int>(origin)) - origin) / s;
    const double last = (std::min(to, static_cast<int>(preview * s + origin + 1)) - origin) / s;
    // Clamping turns a rectangle wholly outside the view into an empty span at 0 or at preview.
    return WarpSpan{std::clamp(static_cast<int>(first), 0, preview), std::clamp(static_cast<int>(last), 0, preview)};
}

} // namespace

double FittingScale(const WarpView& v)
{
    return std::clamp(std::max(static_cast<double>(v.Lh) / v.ph, static_cast<double>(v.Lw) / v.pw), kMinScale, kMaxScale);
}

double Radius(int size, double s)
{
    return std::clamp(size * s, 1.0, 100.0);
}

void SetZoom(WarpView& v, double z)
{
    v.s = std::clamp(z, kMinScale, kMaxScale);
}

GString ZoomLabel(double s)
{
    return GString(static_cast<int>(100 / s)) + "%";
}

int ZoomSliderPosition(double s)
{
    // Truncation makes the way back through ZoomOfSlider inexact: s = 0.5 gives 65, which returns
    // about 0.501.
    return static_cast<int>((std::log10(1 / s) + 1) * 50);
}

double ZoomOfSlider(int position)
{
    return 1 / std::pow(10.0, position * 0.02 - 1);
}

WarpScrollBar HorizontalBar(const WarpView& v)
{
    return Bar(v.Lw, v.pw, v.s, v.cx);
}

WarpScrollBar VerticalBar(const WarpView& v)
{
    return Bar(v.Lh, v.ph, v.s, v.cy);
}

void ClampView(WarpView& v)
{
    v.cx = ClampCentre(v.Lw, v.pw, v.s, v.cx);
    v.cy = ClampCentre(v.Lh, v.ph, v.s, v.cy);
}

void ZoomIn(WarpView& v)
{
    SetZoom(v, v.s * 2 / 3);
    ClampView(v);
}

void ZoomOut(WarpView& v)
{
    SetZoom(v, v.s * 1.5);
    ClampView(v);
}

void ZoomSlider(WarpView& v, int position)
{
    SetZoom(v, ZoomOfSlider(position));
}

void Wheel(WarpView& v, int delta, int wx, int wy)
{
    const double before = v.s;
    SetZoom(v, delta > 0 ? v.s / 1.5 : v.s * 1.5);
    // The difference is taken after limiting, so it is 0 when the scale is already at its limit.
    // With Lw = 1000, pw = 400, wx = 300, cx = 0.5 and s going from 1.5 to 1, cx becomes 0.55 and
    // layer x 650 stays under the mouse.
    v.cx -= (wx - v.pw * 0.5) * (v.s - before) / v.Lw;
    v.cy -= (wy - v.ph * 0.5) * (v.s - before) / v.Lh;
    ClampView(v);
}

bool HorizontalScroll(WarpView& v, int position, int max, int page, bool endOfScroll)
{
    return Scroll(v.cx, v.pw, position, max, page, endOfScroll);
}

bool VerticalScroll(WarpView& v, int position, int max, int page, bool endOfScroll)
{
    return Scroll(v.cy, v.ph, position, max, page, endOfScroll);
}

GPoint ViewToLayer(const WarpView& v, int X, int Y)
{
    const int x = static_cast<int>(v.cx * v.Lw - v.pw * v.s * 0.5 + v.s * X);
    const int y = static_cast<int>(v.cy * v.Lh - v.ph * v.s * 0.5 + v.s * Y);
    return GPoint(std::clamp(x, 0, v.Lw - 1), std::clamp(y, 0, v.Lh - 1));
}

double LayerX(const WarpView& v, int j)
{
    return v.cx * v.Lw - v.pw * v.s / 2 + j * v.s;
}

double LayerY(const WarpView& v, int i)
{
    return v.cy * v.Lh - v.ph * v.s / 2 + i * v.s;
}

WarpSpan RedrawColumns(const WarpView& v, const WarpRect& r)
{
    return Span(LayerX(v, 0), v.s, v.pw, r.left, r.right);
}

WarpSpan RedrawRows(const WarpView& v, const WarpRect& r)
{
    return Span(LayerY(v, 0), v.s, v.ph, r.top, r.bottom);
}

int CheckerValue(int column, int row)
{
    return ((column ^ row) & 8) != 0 ? 255 : 144;
}

int OverChecker(int checker, int value, int alpha)
{
    // Alpha 0 gives the checker and 255 the value; checker 144, value 0 and alpha 128 give 18288 /
    // 255, truncated to 71.
    return (checker * (255 - alpha) + value * alpha) / 255;
}

} // namespace warpview
