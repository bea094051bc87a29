#include "imageio/CxKitMetafileDevice.h"

#include "imageio/CxKitFormats.h"
#include "imageio/ReadWork.h"
#include "platform/win32/WinMetafile.h"

#include <libwmf/defs.h>
#include <libwmf/font.h>
#include <libwmf/gd.h>
#include <libwmf/gd/gd.h>
#include <libwmf/ipa.h>
#include <libwmf/macro.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <numbers>
#include <vector>

namespace cxkit {

namespace {

// Text larger or more stretched than this is left out.
constexpr double kMaxTextPixels = 8192;
constexpr double kMaxTextStretch = 32;

// The device's own operations, taken once (they are the same for every drawing).
struct DeviceFunctions {
    void (*deviceBegin)(wmfAPI*) = nullptr;
    void (*drawLine)(wmfAPI*, wmfDrawLine_t*) = nullptr;
    void (*polyLine)(wmfAPI*, wmfPolyLine_t*) = nullptr;
    void (*drawPolygon)(wmfAPI*, wmfPolyLine_t*) = nullptr;
    void (*drawPolypolygon)(wmfAPI*, wmfPolyPoly_t*) = nullptr;
    void (*drawRectangle)(wmfAPI*, wmfDrawRectangle_t*) = nullptr;
    void (*ropDraw)(wmfAPI*, wmfROP_Draw_t*) = nullptr;
    void (*regionFrame)(wmfAPI*, wmfPolyRectangle_t*) = nullptr;
    void (*regionPaint)(wmfAPI*, wmfPolyRectangle_t*) = nullptr;
    void (*drawText)(wmfAPI*, wmfDrawText_t*) = nullptr;
    void (*bmpDraw)(wmfAPI*, wmfBMP_Draw_t*) = nullptr;
    void (*bmpRead)(wmfAPI*, wmfBMP_Read_t*) = nullptr;
    void (*floodInterior)(wmfAPI*, wmfFlood_t*) = nullptr;
    void (*floodExterior)(wmfAPI*, wmfFlood_t*) = nullptr;
    void (*drawPixel)(wmfAPI*, wmfDrawPixel_t*) = nullptr;
};
DeviceFunctions g_device;
// The library's reading of a bitmap's pixel.
MetafileBitmapColour g_bitmapColour = nullptr;

thread_local MetafileWorkLimit* t_workLimit = nullptr;
thread_local MetafileCanvas* t_canvas = nullptr;
thread_local std::uint64_t t_libraryPictureBytes = 0;
std::atomic<bool> g_libraryPicture{false};
std::atomic<bool> g_libraryTextLayout{false};

// The font functions' string measure, taken once as the device's operations are.
wmfStringWidth g_libraryStringWidth = nullptr;
thread_local MetafileTextWidths* t_textWidths = nullptr;
std::atomic<bool> g_libraryStringWidths{false};

using Points = std::vector<wmfD_Coord>;

double PatternWork(wmfAPI* api, const wmfDC* dc, bool drawnHere);
double PatternFill(const wmfDC* dc, bool drawnHere);

// The region drawn into, in the drawing's coordinates, with its pixel size.
struct Visible {
    double left = 0, top = 0, right = 0, bottom = 0;
    double unitsPerPixel = 1;
    double diagonal = 1;
    double penLimit = 1; // the widest pen a shape is drawn with
    // The picture itself (without the margin) and the units of a pixel on each axis.
    double boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
    double unitsX = 1, unitsY = 1;
    double pen = 0; // the pen's width as drawn (held to penLimit)
};

Visible VisibleOf(wmfAPI* api, const wmfDC* dc)
{
    const wmf_gd_t* device = WMF_GD_GetData(api);
    const wmfD_Rect& box = device->bbox;
    Visible v;
    const double w = static_cast<double>(box.BR.x) - box.TL.x;
    const double h = static_cast<double>(box.BR.y) - box.TL.y;
    v.unitsX = w / std::max(1u, device->width);
    v.unitsY = h / std::max(1u, device->height);
    v.unitsPerPixel = std::max(v.unitsX, v.unitsY);
    v.boxLeft = box.TL.x;
    v.boxTop = box.TL.y;
    v.boxRight = box.BR.x;
    v.boxBottom = box.BR.y;
    v.diagonal = std::hypot(w, h);
    // A pen twice as wide as the picture's shorter side covers it across wherever it runs; the
    // drawing library's work grows with the square of the width, so a wider one only costs time.
    v.penLimit = std::min(v.diagonal, 2 * std::min(w, h) + 8 * v.unitsPerPixel);
    // Wide enough that a pen along the edge of the clipped shape leaves no mark on the picture.
    const double pen = dc && dc->pen ? std::max(std::abs(dc->pen->width), std::abs(dc->pen->height)) : 0;
    v.pen = std::min(pen, v.penLimit);
    const double margin = v.pen + 4 * v.unitsPerPixel;
    v.left = box.TL.x - margin;
    v.top = box.TL.y - margin;
    v.right = box.BR.x + margin;
    v.bottom = box.BR.y + margin;
    return v;
}

// A pen no wider than the picture's diagonal while one shape is drawn (a wider one covers the
// same pixels).
class PenLimit {
public:
    PenLimit(wmfDC* dc, double limit) : m_pen(dc ? dc->pen : nullptr)
    {
        if (!m_pen)
            return;
        m_width = m_pen->width;
        m_height = m_pen->height;
        m_pen->width = std::clamp(m_pen->width, -limit, limit);
        m_pen->height = std::clamp(m_pen->height, -limit, limit);
    }
    ~PenLimit()
    {
        if (m_pen) {
            m_pen->width = m_width;
            m_pen->height = m_height;
        }
    }
    PenLimit(const PenLimit&) = delete;
    PenLimit& operator=(const PenLimit&) = delete;

private:
    wmfPen* m_pen;
    double m_width = 0, m_height = 0;
};

// No outline while a shape's fill is drawn.
class NoOutline {
public:
    explicit NoOutline(wmfDC* dc) : m_pen(dc->pen), m_style(dc->pen->lopnStyle) { WMF_PEN_SET_STYLE(m_pen, PS_NULL); }
    ~NoOutline() { m_pen->lopnStyle = m_style; }
    NoOutline(const NoOutline&) = delete;
    NoOutline& operator=(const NoOutline&) = delete;

private:
    wmfPen* m_pen;
    U16 m_style;
};

bool Finite(const wmfD_Coord& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

wmfD_Coord Clamped(const wmfD_Coord& p, const Visible& v)
{
    return {static_cast<float>(std::clamp<double>(p.x, v.left, v.right)),
            static_cast<float>(std::clamp<double>(p.y, v.top, v.bottom))};
}

// The part of the segment inside the region (Liang-Barsky); false when none is.
bool ClipSegment(wmfD_Coord& a, wmfD_Coord& b, const Visible& v)
{
    if (!Finite(a) || !Finite(b))
        return false;
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    double t0 = 0, t1 = 1;
    const auto edge = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double t = q / p;
        if (p < 0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    if (!edge(-dx, a.x - v.left) || !edge(dx, v.right - a.x) || !edge(-dy, a.y - v.top) || !edge(dy, v.bottom - a.y))
        return false;
    const wmfD_Coord start = a;
    a = {static_cast<float>(start.x + t0 * dx), static_cast<float>(start.y + t0 * dy)};
    b = {static_cast<float>(start.x + t1 * dx), static_cast<float>(start.y + t1 * dy)};
    return true;
}

// The polygon clipped to the region (Sutherland-Hodgman): its visible fill is unchanged, and the
// edges it gains lie in the margin outside the picture.
Points ClipPolygon(const Points& polygon, const Visible& v)
{
    Points out = polygon;
    for (int side = 0; side < 4 && !out.empty(); ++side) {
        const auto inside = [&](const wmfD_Coord& p) {
            switch (side) {
            case 0: return p.x >= v.left;
            case 1: return p.x <= v.right;
            case 2: return p.y >= v.top;
            default: return p.y <= v.bottom;
            }
        };
        const auto cross = [&](const wmfD_Coord& a, const wmfD_Coord& b) {
            const double limit = side == 0 ? v.left : side == 1 ? v.right : side == 2 ? v.top : v.bottom;
            const bool vertical = side < 2;
            const double from = vertical ? a.x : a.y, to = vertical ? b.x : b.y;
            const double t = (limit - from) / (to - from);
            return wmfD_Coord{static_cast<float>(a.x + t * (b.x - a.x)), static_cast<float>(a.y + t * (b.y - a.y))};
        };
        Points in;
        in.swap(out);
        for (std::size_t i = 0; i < in.size(); ++i) {
            const wmfD_Coord& current = in[i];
            const wmfD_Coord& previous = in[(i + in.size() - 1) % in.size()];
            if (inside(current)) {
                if (!inside(previous))
                    out.push_back(cross(previous, current));
                out.push_back(current);
            } else if (inside(previous)) {
                out.push_back(cross(previous, current));
            }
        }
    }
    return out;
}

bool AllFinite(const wmfD_Coord* points, std::size_t count)
{
    return std::all_of(points, points + count, Finite);
}

// The work of a shape is the pixels the device walks for it: for a fill, the fan of triangles
// from its clipped outline's first point (it covers every point the fill reaches under either
// rule, and is the fill's own area for convex shapes) and, on every row it spans, each of its
// edges and their sorting; for a line, its clipped length times what the pen costs a pixel of it.
// Each is taken from the drawing's limit before the device sees the shape.

// A pen wider than a pixel is drawn by stamping a brush of its size, its width across and down
// in pixels (under a mapping that stretches one axis, a pen many pixels wide and few tall), at
// every pixel of the line; a stamped pixel costs the device some kBrushStampPixels filled ones.
// A pen of a pixel draws the line's pixels alone.
constexpr double kBrushStampPixels = 4;

double PenStampPixels(const Visible& v)
{
    const double across = v.pen / v.unitsX, down = v.pen / v.unitsY;
    if (!std::isfinite(across) || !std::isfinite(down))
        return 1;
    if (!(across > 1) && !(down > 1))
        return 1;
    return kBrushStampPixels * std::max(1.0, across) * std::max(1.0, down);
}

double SegmentPixels(const wmfD_Coord& a, const wmfD_Coord& b, const Visible& v)
{
    const double dx = (static_cast<double>(b.x) - a.x) / v.unitsX;
    const double dy = (static_cast<double>(b.y) - a.y) / v.unitsY;
    return std::hypot(dx, dy) * PenStampPixels(v);
}

// The pixels of a run of segments already clipped, drawn with the pen.
double RunPixels(const Points& run, const Visible& v)
{
    double pixels = 0;
    for (std::size_t i = 1; i < run.size(); ++i)
        pixels += SegmentPixels(run[i - 1], run[i], v);
    return pixels;
}

// The work of a clipped polygon's fill: the pixels it covers at most, and the device's walk of
// every edge on every row it spans; on a row its edges cross more than twice (an outline that
// folds over itself), the sorting of those crossings and a run drawn between each pair, some
// kCrossingPixels and kCrossingSortPixels for every halving of them; with outline, its pen's
// pixels as well. (A polygon of 1,000 edges zig-zagging over 4096 rows took two seconds.)
constexpr double kCrossingPixels = 16;
constexpr double kCrossingSortPixels = 8;
double PolygonPixels(const Points& clipped, const Visible& v, bool outline)
{
    double twiceArea = 0, crossedRows = 0;
    double top = clipped.empty() ? 0 : clipped[0].y, bottom = top;
    for (std::size_t i = 0; i < clipped.size(); ++i) {
        const wmfD_Coord& p = clipped[i];
        top = std::min<double>(top, p.y);
        bottom = std::max<double>(bottom, p.y);
        crossedRows += std::abs(static_cast<double>(clipped[(i + 1) % clipped.size()].y) - p.y);
    }
    for (std::size_t i = 1; i + 1 < clipped.size(); ++i) {
        const double ax = static_cast<double>(clipped[i].x) - clipped[0].x;
        const double ay = static_cast<double>(clipped[i].y) - clipped[0].y;
        const double bx = static_cast<double>(clipped[i + 1].x) - clipped[0].x;
        const double by = static_cast<double>(clipped[i + 1].y) - clipped[0].y;
        twiceArea += std::abs(ax * by - ay * bx);
    }
    const double region = (v.right - v.left) / v.unitsX * ((v.bottom - v.top) / v.unitsY);
    const double rows = (bottom - top) / v.unitsY;
    const double crossings = bottom > top ? crossedRows / (bottom - top) : 0; // on a row, on average
    double pixels = std::min(twiceArea / 2 / (v.unitsX * v.unitsY), region)
                    + rows * static_cast<double>(clipped.size())
                    + rows * std::max(0.0, crossings - 2)
                          * (kCrossingPixels + kCrossingSortPixels * std::log2(std::max(2.0, crossings)));
    if (outline && clipped.size() >= 2) {
        pixels += RunPixels(clipped, v) + SegmentPixels(clipped.back(), clipped.front(), v);
    }
    return pixels;
}

// The pixels of a rectangle already clamped to the region.
double RectanglePixels(const wmfD_Coord& tl, const wmfD_Coord& br, const Visible& v)
{
    return std::abs(static_cast<double>(br.x) - tl.x) / v.unitsX * (std::abs(static_cast<double>(br.y) - tl.y) / v.unitsY);
}

bool Outlined(const wmfDC* dc)
{
    return dc && dc->pen && (dc->pen->lopnStyle & PS_STYLE_MASK) != PS_NULL;
}

// Takes a shape's work from the drawing's limit: false when the shape is to be left out.
bool Afford(double pixels)
{
    MetafileWorkLimit* limit = MetafileWorkLimit::Current();
    return !limit || limit->TakeShape(pixels);
}

// True, the shape counted as left out, once the drawing's work is spent: the shape is not even
// measured.
bool Spent()
{
    MetafileWorkLimit* limit = MetafileWorkLimit::Current();
    return limit && limit->Spent() && !limit->TakeShape(0);
}

// The visible runs of a line through the points, each drawn as one polyline.
void DrawClippedLines(wmfAPI* api, wmfDC* dc, const Points& points, const Visible& v)
{
    Points run;
    const auto flush = [&] {
        if (run.size() >= 2 && run.size() <= std::numeric_limits<U16>::max() && Afford(RunPixels(run, v))) {
            wmfPolyLine_t line{dc, run.data(), static_cast<U16>(run.size())};
            g_device.polyLine(api, &line);
        }
        run.clear();
    };
    for (std::size_t i = 1; i < points.size(); ++i) {
        wmfD_Coord a = points[i - 1], b = points[i];
        const wmfD_Coord originalEnd = b;
        if (!ClipSegment(a, b, v)) {
            flush();
            continue;
        }
        if (run.empty())
            run.push_back(a);
        run.push_back(b);
        if (b.x != originalEnd.x || b.y != originalEnd.y)
            flush();
    }
    flush();
}

void FillClippedPolygon(wmfAPI* api, wmfDC* dc, const Points& polygon, const Visible& v)
{
    const Points clipped = ClipPolygon(polygon, v);
    if (clipped.size() < 3 || clipped.size() > std::numeric_limits<U16>::max()
        || !Afford(PolygonPixels(clipped, v, Outlined(dc)) * PatternFill(dc, false) + PatternWork(api, dc, false)))
        return;
    Points copy = clipped;
    wmfPolyLine_t shape{dc, copy.data(), static_cast<U16>(copy.size())};
    g_device.drawPolygon(api, &shape);
}

void DrawLine(wmfAPI* api, wmfDrawLine_t* line)
{
    if (Spent())
        return;
    const Visible v = VisibleOf(api, line->dc);
    const PenLimit pen(line->dc, v.penLimit);
    wmfDrawLine_t clipped = *line;
    if (ClipSegment(clipped.from, clipped.to, v) && Afford(SegmentPixels(clipped.from, clipped.to, v)))
        g_device.drawLine(api, &clipped);
}

void PolyLine(wmfAPI* api, wmfPolyLine_t* line)
{
    if (Spent())
        return;
    const Visible v = VisibleOf(api, line->dc);
    const PenLimit pen(line->dc, v.penLimit);
    DrawClippedLines(api, line->dc, Points(line->pt, line->pt + line->count), v);
}

void DrawPolygon(wmfAPI* api, wmfPolyLine_t* polygon)
{
    if (Spent())
        return;
    if (polygon->count < 3 || !AllFinite(polygon->pt, polygon->count))
        return;
    const Visible v = VisibleOf(api, polygon->dc);
    const PenLimit pen(polygon->dc, v.penLimit);
    FillClippedPolygon(api, polygon->dc, Points(polygon->pt, polygon->pt + polygon->count), v);
}

void DrawPolypolygon(wmfAPI* api, wmfPolyPoly_t* polygons)
{
    if (Spent())
        return;
    const Visible v = VisibleOf(api, polygons->dc);
    const PenLimit pen(polygons->dc, v.penLimit);
    std::vector<Points> clipped;
    double pixels = 0;
    for (U16 i = 0; i < polygons->npoly; ++i) {
        if (!polygons->pt[i] || polygons->count[i] < 3 || !AllFinite(polygons->pt[i], polygons->count[i]))
            continue;
        Points part = ClipPolygon(Points(polygons->pt[i], polygons->pt[i] + polygons->count[i]), v);
        if (part.size() >= 3 && part.size() <= std::numeric_limits<U16>::max()) {
            pixels += PolygonPixels(part, v, Outlined(polygons->dc));
            clipped.push_back(std::move(part));
        }
    }
    if (clipped.empty() || !Afford(pixels * PatternFill(polygons->dc, false) + PatternWork(api, polygons->dc, false)))
        return;
    std::vector<wmfD_Coord*> starts;
    std::vector<U16> counts;
    for (Points& part : clipped) {
        starts.push_back(part.data());
        counts.push_back(static_cast<U16>(part.size()));
    }
    wmfPolyPoly_t shape{polygons->dc, starts.data(), counts.data(), static_cast<U16>(clipped.size())};
    g_device.drawPolypolygon(api, &shape);
}

// The pattern of each hatch style, a row a byte, its leftmost pixel the highest bit.
constexpr std::uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}, // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // vertical
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // forward diagonal
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // backward diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08}, // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // diagonal cross
};

bool DevicePixel(const wmf_gd_t* device, const wmfD_Coord& p, long long& px, long long& py);

// The bitmap of the brush a shape is filled with when it is a bitmap pattern with pixels, or null.
wmfBMP* PatternBitmap(const wmfDC* dc)
{
    wmfBrush* brush = dc ? WMF_DC_BRUSH(dc) : nullptr;
    if (!brush || WMF_BRUSH_STYLE(brush) != BS_DIBPATTERN || !WMF_BRUSH_BITMAP(brush)->data)
        return nullptr;
    return WMF_BRUSH_BITMAP(brush);
}

// The work of a fill's bitmap pattern besides its pixels: the device makes its tile afresh from the
// bitmap for every shape it fills, each pixel read through the library's general reading and set
// with a blend, some three times a filled pixel (a pattern of 400 x 400 pixels under 2,000 small
// rectangles was 320 million pixels read, 5 to 10 s); drawn straight into the picture's pixels,
// the tile is made once, a pixel of it a pixel. Nothing for other brushes.
constexpr double kDeviceTilePixels = 3;
double PatternWork(wmfAPI* api, const wmfDC* dc, bool drawnHere)
{
    const wmfBMP* bitmap = PatternBitmap(dc);
    if (!bitmap)
        return 0;
    const MetafileCanvas* canvas = MetafileCanvas::Of(api);
    if (drawnHere && canvas && canvas->HoldsTile(bitmap))
        return 0;
    return static_cast<double>(bitmap->width) * bitmap->height * (drawnHere ? 1 : kDeviceTilePixels);
}

// What a pixel of a fill costs, in pixels of a plain one: the device lays a bitmap pattern's tile
// pixel by pixel through its general pixel reading and setting, some 1.6 times the time of a plain
// colour (a shape over the whole of the largest picture still fits the work its drawing may
// spend); straight into the picture's pixels, a pixel of the tile is a pixel.
constexpr double kDevicePatternPixels = 1.6;
double PatternFill(const wmfDC* dc, bool drawnHere)
{
    return !drawnHere && PatternBitmap(dc) ? kDevicePatternPixels : 1;
}

// A rectangle's fill straight into the picture's pixels, as the device fills it: every pixel from
// its top left corner to its bottom right one, both included (none when they are the other way
// round), in the brush's colour, for a hatched brush in its 8 x 8 pattern of the brush's colour
// on the background colour (opaque or not) laid from the picture's top left, for a bitmap pattern
// in the tile of its bitmap's pixels laid alike; a brush of any other style fills solid. False,
// nothing drawn, where the device is to fill it.
bool FillRectangle(wmfAPI* api, const wmfDrawRectangle_t& rectangle)
{
    MetafileCanvas* canvas = MetafileCanvas::Of(api);
    const wmfBrush* brush = rectangle.dc ? WMF_DC_BRUSH(rectangle.dc) : nullptr;
    if (!canvas || !canvas->PlainLines() || !brush)
        return false;
    const int style = WMF_BRUSH_STYLE(brush);
    if (style == BS_NULL || (style == BS_DIBPATTERN && (!PatternBitmap(rectangle.dc) || !g_bitmapColour)))
        return false;
    const wmf_gd_t* device = WMF_GD_GetData(api);
    long long left = 0, top = 0, right = 0, bottom = 0;
    if (!DevicePixel(device, rectangle.TL, left, top) || !DevicePixel(device, rectangle.BR, right, bottom))
        return false;
    if (style == BS_DIBPATTERN) {
        wmfBMP* bitmap = PatternBitmap(rectangle.dc);
        bool built = false;
        const std::uint32_t* tile = canvas->PatternTile(bitmap, g_bitmapColour, built);
        return tile && canvas->FillPattern(left, top, right, bottom, tile, bitmap->width, bitmap->height);
    }
    const auto pack = [](const wmfRGB& c) { return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b; };
    const std::uint32_t fg = pack(*WMF_BRUSH_COLOR(brush));
    if (style != BS_HATCHED)
        return canvas->Fill(left, top, right, bottom, fg);
    const unsigned hatch = WMF_BRUSH_HATCH(brush);
    const std::uint8_t* bits = kHatches[hatch < 6 ? hatch : 5]; // an unknown style crosses diagonally
    const std::uint32_t bg = pack(*WMF_DC_BACKGROUND(rectangle.dc));
    std::uint32_t tile[64];
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i)
            tile[j * 8 + i] = bits[j] & (1 << (7 - i)) ? fg : bg;
    }
    return canvas->FillTiled(left, top, right, bottom, tile);
}

void DrawRectangle(wmfAPI* api, wmfDrawRectangle_t* rectangle)
{
    if (Spent())
        return;
    if (!Finite(rectangle->TL) || !Finite(rectangle->BR))
        return;
    const Visible v = VisibleOf(api, rectangle->dc);
    const PenLimit pen(rectangle->dc, v.penLimit);
    wmfDrawRectangle_t clipped = *rectangle;
    clipped.TL = Clamped(rectangle->TL, v);
    clipped.BR = Clamped(rectangle->BR, v);
    const double outline = Outlined(rectangle->dc)
                               ? 2 * (SegmentPixels(clipped.TL, {clipped.BR.x, clipped.TL.y}, v)
                                      + SegmentPixels(clipped.TL, {clipped.TL.x, clipped.BR.y}, v))
                               : 0;
    const MetafileCanvas* canvas = MetafileCanvas::Of(api);
    const bool here = canvas && canvas->PlainLines();
    if (!Afford(RectanglePixels(clipped.TL, clipped.BR, v) * PatternFill(clipped.dc, here) + outline
                + PatternWork(api, clipped.dc, here)))
        return;
    // The fill straight into the picture's pixels where it is drawn into them, the outline by the
    // device with no brush.
    if (TO_FILL(&clipped) && FillRectangle(api, clipped)) {
        if (!TO_DRAW(&clipped))
            return;
        wmfBrush* brush = WMF_DC_BRUSH(clipped.dc);
        const auto style = brush->lbStyle;
        WMF_BRUSH_SET_STYLE(brush, BS_NULL);
        g_device.drawRectangle(api, &clipped);
        brush->lbStyle = style;
        return;
    }
    g_device.drawRectangle(api, &clipped);
}

void RopDraw(wmfAPI* api, wmfROP_Draw_t* rop)
{
    if (Spent())
        return;
    if (!Finite(rop->TL) || !Finite(rop->BR))
        return;
    const Visible v = VisibleOf(api, rop->dc);
    wmfROP_Draw_t clipped = *rop;
    clipped.TL = Clamped(rop->TL, v);
    clipped.BR = Clamped(rop->BR, v);
    if (Afford(RectanglePixels(clipped.TL, clipped.BR, v) * PatternFill(clipped.dc, false)
               + PatternWork(api, clipped.dc, false)))
        g_device.ropDraw(api, &clipped);
}

// Region rectangles clamped to the picture.
template <void (*DeviceFunctions::*Function)(wmfAPI*, wmfPolyRectangle_t*)>
void RegionRectangles(wmfAPI* api, wmfPolyRectangle_t* region)
{
    if (Spent())
        return;
    const Visible v = VisibleOf(api, region->dc);
    Points tl(region->TL, region->TL + region->count), br(region->BR, region->BR + region->count);
    double pixels = 0;
    for (std::size_t i = 0; i < tl.size(); ++i) {
        if (!Finite(tl[i]) || !Finite(br[i]))
            return;
        tl[i] = Clamped(tl[i], v);
        br[i] = Clamped(br[i], v);
        pixels += RectanglePixels(tl[i], br[i], v);
    }
    if (!Afford(pixels * PatternFill(region->dc, false) + PatternWork(api, region->dc, false)))
        return;
    wmfPolyRectangle_t clipped = *region;
    clipped.TL = tl.data();
    clipped.BR = br.data();
    (g_device.*Function)(api, &clipped);
}

enum class ArcShape { Ellipse, Arc, Pie, Chord };

// The points of the arc from the start to the end vector (both from the centre), going the way
// the device's angles grow; the whole ellipse when they point the same way.
Points ArcPoints(const wmfDrawArc_t& arc, bool whole, const Visible& v)
{
    const double cx = (static_cast<double>(arc.TL.x) + arc.BR.x) / 2, cy = (static_cast<double>(arc.TL.y) + arc.BR.y) / 2;
    const double rx = std::abs(static_cast<double>(arc.BR.x) - arc.TL.x) / 2;
    const double ry = std::abs(static_cast<double>(arc.BR.y) - arc.TL.y) / 2;
    double from = 0, to = 2 * std::numbers::pi;
    if (!whole) {
        from = std::atan2(arc.start.y, arc.start.x);
        to = std::atan2(arc.end.y, arc.end.x);
        if (to <= from)
            to += 2 * std::numbers::pi;
    }
    const double perimeterPixels = 2 * std::numbers::pi * std::max(rx, ry) / v.unitsPerPixel;
    const double share = (to - from) / (2 * std::numbers::pi);
    // A step of 12 pixels strays less than a tenth of a pixel from the ellipse of a 100-pixel
    // radius, and less still from larger ones; the device's fill walks every edge on every row.
    const int steps = std::clamp(static_cast<int>(perimeterPixels * share / 12), 16, 1440);
    Points points;
    for (int i = 0; i <= steps; ++i) {
        const double t = from + (to - from) * i / steps;
        points.push_back({static_cast<float>(cx + rx * std::cos(t)), static_cast<float>(cy + ry * std::sin(t))});
    }
    return points;
}

template <ArcShape Shape>
void DrawArcShape(wmfAPI* api, wmfDrawArc_t* arc)
{
    if (Spent())
        return;
    // The library fills the start and end vectors only for the open shapes: an ellipse's hold
    // whatever the stack held, so they are read only where they mean something.
    if (!Finite(arc->TL) || !Finite(arc->BR))
        return;
    if (Shape != ArcShape::Ellipse && (!Finite(arc->start) || !Finite(arc->end)))
        return;
    const Visible v = VisibleOf(api, arc->dc);
    const PenLimit pen(arc->dc, v.penLimit);
    Points outline = ArcPoints(*arc, Shape == ArcShape::Ellipse, v);
    const wmfD_Coord centre{(arc->TL.x + arc->BR.x) / 2, (arc->TL.y + arc->BR.y) / 2};
    if (Shape == ArcShape::Pie) {
        outline.insert(outline.begin(), centre);
        outline.push_back(centre);
    } else if (Shape != ArcShape::Arc) {
        outline.push_back(outline.front());
    }
    if (Shape != ArcShape::Arc && TO_FILL(arc)) {
        const NoOutline noOutline(arc->dc);
        FillClippedPolygon(api, arc->dc, outline, v);
    }
    if (TO_DRAW(arc))
        DrawClippedLines(api, arc->dc, outline, v);
}

// A bitmap stretched (or copied) straight into the picture's pixels as the device draws it, where
// it walks every pixel of its destination, visible or not, and smooths each from four of the
// bitmap's through the library's general pixel reading (some 50 ns a pixel). The device places the
// bitmap's top left at a whole pixel, makes it 1 + its scaled size (rounded up) pixels across and
// down, takes for destination column i the bitmap column x = i (w - 1) / (across - 1) from the
// cropped part's left (w its width), and alike for rows counted from the bottom row up, and blends
// the four pixels around (x, y) by their distances, in floats, whatever the raster operation, their
// opacities alike (every pixel is opaque but those of 32-bit bitmaps, yet the blend of four opaque
// ones may come out a little below): a pixel of no opacity is left as it was, one partly opaque
// blended with it. Where a pixel is not inside the bitmap (of a bitmap one pixel wide or high,
// unless x and y are whole) it gives up the rest of that row. Here the same arithmetic runs over
// the visible pixels alone: the columns' and rows' places worked out once, the bitmap's pixels
// read once for the columns that are used, a pair of bitmap rows blended several columns at a
// time, and a row that repeats the one before copied.
struct BitmapColours {
    float r = 0, g = 0, b = 0, o = 0; // o: the opacity, 0 to 255
};

// Where along one axis a destination pixel takes the bitmap, as the device works it out.
struct BitmapSample {
    unsigned low = 0;   // the bitmap pixel at or before the place
    float fraction = 0; // the place beyond it
    bool whole = false; // the place is that pixel itself (the device then reads that pixel alone)
};

BitmapSample SampleOfBitmap(unsigned long long index, unsigned long long pixels, int cropFrom, int cropSize, int size)
{
    float at = static_cast<float>(static_cast<double>(index) * static_cast<double>(cropSize - 1)
                                  / static_cast<double>(pixels - 1));
    at += static_cast<float>(cropFrom);
    BitmapSample sample;
    sample.low = static_cast<unsigned>(std::floor(at));
    unsigned high = static_cast<unsigned>(std::ceil(at));
    // The device's test against the bitmap's size less two, taken unsigned (a bitmap of one pixel
    // across never meets it).
    if (sample.low >= static_cast<unsigned>(size - 2)) {
        sample.low = static_cast<unsigned>(size - 2);
        high = static_cast<unsigned>(size - 1);
    }
    sample.whole = sample.low == high;
    sample.fraction = at - static_cast<float>(sample.low);
    return sample;
}

// The columns of a bitmap one pixel high looked at before its first visible one, at most.
constexpr long long kMaxBitmapScan = 1 << 22;
// The columns blended at once.
constexpr std::size_t kBitmapLanes = 4;

class BitmapDrawing {
public:
    // Plans the bitmap's drawing into the canvas; false where the device is to draw it.
    bool Plan(wmfAPI* api, MetafileCanvas* canvas, wmfBMP_Draw_t& bitmap)
    {
        if (!canvas || !canvas->PlainLines() || !g_bitmapColour || !bitmap.bmp.data || bitmap.bmp.width == 0
            || bitmap.bmp.height == 0 || bitmap.crop.w == 0 || bitmap.crop.h == 0)
            return false;
        const wmf_gd_t* device = WMF_GD_GetData(api);
        const double boxWidth = static_cast<double>(device->bbox.BR.x) - static_cast<double>(device->bbox.TL.x);
        const double boxHeight = static_cast<double>(device->bbox.BR.y) - static_cast<double>(device->bbox.TL.y);
        if (!DevicePixel(device, bitmap.pt, m_left, m_top))
            return false;
        // The scaled size as the device works it out (a float of a float), then its pixels.
        const auto scaled = [](int pixels, double size) {
            return static_cast<double>(static_cast<float>(static_cast<double>(pixels) * size));
        };
        const double across = scaled(bitmap.crop.w, bitmap.pixel_width) * static_cast<double>(device->width) / boxWidth;
        const double down = scaled(bitmap.crop.h, bitmap.pixel_height) * static_cast<double>(device->height) / boxHeight;
        const double width = std::ceil(1.0 + static_cast<double>(static_cast<float>(across)));
        const double height = std::ceil(1.0 + static_cast<double>(static_cast<float>(down)));
        // A destination of a single row or column, or beyond what the device's integers place, is
        // the device's.
        constexpr double kFar = 1 << 30;
        if (!(width >= 2 && width <= kFar) || !(height >= 2 && height <= kFar) || std::abs(m_left) > kFar / 2
            || std::abs(m_top) > kFar / 2)
            return false;
        m_api = api;
        m_canvas = canvas;
        m_bitmap = &bitmap;
        m_width = static_cast<long long>(width);
        m_height = static_cast<long long>(height);
        m_single = bitmap.bmp.width == 1 || bitmap.bmp.height == 1;
        m_firstColumn = std::max(m_left, 0LL);
        m_endColumn = std::min(m_left + m_width, static_cast<long long>(canvas->Width()));
        m_firstRow = std::max(m_top, 0LL);
        m_endRow = std::min(m_top + m_height, static_cast<long long>(canvas->Height()));
        m_work = 1;
        if (m_firstColumn >= m_endColumn || m_firstRow >= m_endRow)
            return true; // nothing of it shows
        // The visible columns' places, and the bitmap columns they read.
        const long long columns = m_endColumn - m_firstColumn;
        m_columns.resize(static_cast<std::size_t>(columns));
        m_slots.resize(static_cast<std::size_t>(columns));
        m_used.clear();
        std::size_t lowAt = 0;
        for (long long c = 0; c < columns; ++c) {
            const BitmapSample sample = SampleOfBitmap(static_cast<unsigned long long>(m_firstColumn + c - m_left),
                                                       static_cast<unsigned long long>(m_width), bitmap.crop.x,
                                                       bitmap.crop.w, bitmap.bmp.width);
            m_columns[static_cast<std::size_t>(c)] = sample;
            // Places only grow along the row: each bitmap column read (and, for the blend, the one
            // after it) joins the list once.
            if (m_used.empty() || sample.low != m_used[lowAt]) {
                if (m_used.empty() || m_used.back() != sample.low)
                    m_used.push_back(sample.low);
                lowAt = m_used.size() - 1;
                if (!m_single)
                    m_used.push_back(sample.low + 1);
            }
            m_slots[static_cast<std::size_t>(c)] = static_cast<unsigned>(lowAt);
        }
        // A bitmap one pixel high: the device gives up each row at the first column whose place is
        // not a whole pixel, counted from the destination's left edge, visible or not.
        m_drawnEnd = m_endColumn;
        double scanned = 0;
        if (bitmap.bmp.height == 1 && bitmap.bmp.width > 1) {
            if (m_endColumn - m_left > kMaxBitmapScan)
                return false;
            for (long long i = 0; m_left + i < m_endColumn; ++i) {
                const BitmapSample sample = SampleOfBitmap(static_cast<unsigned long long>(i),
                                                           static_cast<unsigned long long>(m_width), bitmap.crop.x,
                                                           bitmap.crop.w, bitmap.bmp.width);
                ++scanned;
                if (!sample.whole) {
                    m_drawnEnd = m_left + i;
                    break;
                }
            }
        }
        // The bitmap rows read: those of the visible rows, each once while the rows run.
        const long long rows = m_endRow - m_firstRow;
        double readRows = 0;
        unsigned lastLow = 0;
        for (long long r = 0; r < rows; ++r) {
            const BitmapSample sample = RowSample(m_firstRow + r);
            if (r == 0 || sample.low != lastLow)
                readRows += m_single ? 1 : 2;
            lastLow = sample.low;
        }
        m_work = static_cast<double>(rows) * static_cast<double>(columns) + scanned
                 + readRows * static_cast<double>(m_used.size()) + static_cast<double>(columns + rows);
        return true;
    }

    double Work() const { return m_work; }

    void Draw()
    {
        if (m_firstColumn >= m_endColumn || m_firstRow >= m_endRow)
            return;
        const long long columns = m_endColumn - m_firstColumn;
        // Rows of whole groups of lanes.
        const std::size_t padded = (static_cast<std::size_t>(columns) + kBitmapLanes - 1) / kBitmapLanes * kBitmapLanes;
        std::vector<std::uint32_t> row(padded);
        std::vector<std::uint8_t> opacities(padded);
        bool rowFilled = false, planesFilled = false;
        unsigned planesLow = 0;
        BitmapSample previous;
        for (long long y = m_firstRow; y < m_endRow; ++y) {
            const BitmapSample sample = RowSample(y);
            const bool same = rowFilled && sample.low == previous.low && sample.whole == previous.whole
                              && sample.fraction == previous.fraction;
            previous = sample;
            if (m_single) {
                // Only whole places are inside the bitmap: a row between two bitmap rows is given
                // up at once.
                if (!sample.whole)
                    continue;
                const long long end = std::min(m_drawnEnd, m_endColumn);
                if (end <= m_firstColumn)
                    continue;
                if (!same) {
                    const BitmapColours* line = Line(sample.low);
                    for (long long c = 0; c < end - m_firstColumn; ++c) {
                        const BitmapColours& p = line[m_slots[static_cast<std::size_t>(c)]];
                        row[static_cast<std::size_t>(c)] =
                            Pack(static_cast<int>(p.r), static_cast<int>(p.g), static_cast<int>(p.b));
                        opacities[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(p.o);
                    }
                    rowFilled = true;
                }
                m_canvas->SetRun(y, m_firstColumn, row.data(), opacities.data(), end - m_firstColumn);
                continue;
            }
            if (!same) {
                if (!planesFilled || planesLow != sample.low) {
                    GatherPlanes(Line(sample.low), Line(sample.low + 1));
                    planesFilled = true;
                    planesLow = sample.low;
                }
                BlendRow(sample.fraction, row.data(), opacities.data());
                rowFilled = true;
            }
            m_canvas->SetRun(y, m_firstColumn, row.data(), opacities.data(), columns);
        }
    }

private:
    // The four bitmap pixels around each visible column, for the bitmap rows low and low + 1 (each
    // primary and the opacity a plane of its own), and each column's place beyond the first: the
    // rows of that pair are then blended a group of lanes at a time, in the device's order.
    void GatherPlanes(const BitmapColours* upper, const BitmapColours* lower)
    {
        const std::size_t columns = m_columns.size();
        const std::size_t padded = (columns + kBitmapLanes - 1) / kBitmapLanes * kBitmapLanes;
        for (std::vector<float>& plane : m_planes)
            plane.assign(padded, 0.0f);
        m_fx.assign(padded, 0.0f);
        m_gx.assign(padded, 1.0f);
        for (std::size_t c = 0; c < columns; ++c) {
            const unsigned k = m_slots[c];
            const BitmapColours* corners[4] = {&upper[k], &upper[k + 1], &lower[k], &lower[k + 1]};
            for (int corner = 0; corner < 4; ++corner) {
                m_planes[corner * 4 + 0][c] = corners[corner]->r;
                m_planes[corner * 4 + 1][c] = corners[corner]->g;
                m_planes[corner * 4 + 2][c] = corners[corner]->b;
                m_planes[corner * 4 + 3][c] = corners[corner]->o;
            }
            m_fx[c] = m_columns[c].fraction;
            m_gx[c] = 1 - m_columns[c].fraction;
        }
    }

    // One row of the blend, its places fy beyond the upper bitmap row: the colours packed, the
    // opacities apart. The weights and sums are the device's, in its order (lanes of floats give
    // each the same float arithmetic).
    void BlendRow(float fy, std::uint32_t* row, std::uint8_t* opacities) const
    {
        using Lanes = float __attribute__((vector_size(kBitmapLanes * sizeof(float))));
        using IntLanes = std::int32_t __attribute__((vector_size(kBitmapLanes * sizeof(std::int32_t))));
        const auto load = [](const std::vector<float>& plane, std::size_t at) {
            Lanes lanes;
            std::memcpy(&lanes, plane.data() + at, sizeof lanes);
            return lanes;
        };
        const auto channel = [](Lanes sum) {
            IntLanes value = __builtin_convertvector(sum, IntLanes);
            value &= ~(value < 0);
            const IntLanes over = value > 255;
            return (value & ~over) | (255 & over);
        };
        const Lanes vy = fy - Lanes{}, gy = (1 - fy) - Lanes{};
        for (std::size_t c = 0; c < m_fx.size(); c += kBitmapLanes) {
            const Lanes fx = load(m_fx, c), gx = load(m_gx, c);
            const Lanes f11 = gx * gy, f12 = fx * gy, f22 = fx * vy, f21 = gx * vy;
            IntLanes primaries[4];
            for (int p = 0; p < 4; ++p) {
                const Lanes sum = load(m_planes[p], c) * f11 + load(m_planes[8 + p], c) * f21
                                  + load(m_planes[12 + p], c) * f22 + load(m_planes[4 + p], c) * f12;
                primaries[p] = channel(sum);
            }
            const IntLanes packed = primaries[0] << 16 | primaries[1] << 8 | primaries[2];
            std::memcpy(row + c, &packed, sizeof packed);
            for (std::size_t lane = 0; lane < kBitmapLanes; ++lane)
                opacities[c + lane] = static_cast<std::uint8_t>(primaries[3][lane]);
        }
    }

    // The place in the bitmap of the picture's row y: destination rows count from the bottom up.
    BitmapSample RowSample(long long y) const
    {
        const long long j = m_height - 1 - (y - m_top);
        return SampleOfBitmap(static_cast<unsigned long long>(j), static_cast<unsigned long long>(m_height),
                              m_bitmap->crop.y, m_bitmap->crop.h, m_bitmap->bmp.height);
    }

    // The colours of the used columns of bitmap row y, as the library reads them (two rows kept).
    const BitmapColours* Line(unsigned y)
    {
        for (Kept& kept : m_kept) {
            if (kept.valid && kept.row == y) {
                kept.age = ++m_clock;
                return kept.colours.data();
            }
        }
        Kept& kept = m_kept[0].age <= m_kept[1].age ? m_kept[0] : m_kept[1];
        kept.valid = true;
        kept.row = y;
        kept.age = ++m_clock;
        kept.colours.resize(m_used.size());
        for (std::size_t i = 0; i < m_used.size(); ++i) {
            wmfRGB rgb{};
            const int opacity = g_bitmapColour(m_api, &m_bitmap->bmp, &rgb, m_used[i], y);
            kept.colours[i] = {static_cast<float>(rgb.r), static_cast<float>(rgb.g), static_cast<float>(rgb.b),
                               static_cast<float>(std::clamp(opacity, 0, 255))};
        }
        return kept.colours.data();
    }

    static int Channel(float sum)
    {
        const int value = static_cast<int>(sum);
        return value < 0 ? 0 : value > 255 ? 255 : value;
    }
    static std::uint32_t Pack(int r, int g, int b)
    {
        return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
    }

    struct Kept {
        bool valid = false;
        unsigned row = 0;
        std::uint64_t age = 0;
        std::vector<BitmapColours> colours;
    };

    wmfAPI* m_api = nullptr;
    MetafileCanvas* m_canvas = nullptr;
    wmfBMP_Draw_t* m_bitmap = nullptr;
    long long m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    long long m_firstColumn = 0, m_endColumn = 0, m_firstRow = 0, m_endRow = 0, m_drawnEnd = 0;
    bool m_single = false;
    double m_work = 0;
    std::vector<BitmapSample> m_columns;
    std::vector<unsigned> m_slots; // each visible column's first bitmap column in m_used
    std::vector<unsigned> m_used;  // the bitmap columns read, in order
    Kept m_kept[2];
    std::uint64_t m_clock = 0;
    // The planes of the four corners (upper left, upper right, lower left, lower right), each of
    // red, green, blue and opacity; the columns' places and one less them.
    std::vector<float> m_planes[16];
    std::vector<float> m_fx, m_gx;
};

// A bitmap: drawn straight into the picture's pixels where they are drawn into, its work the
// visible pixels and the bitmap's pixels read; else by the device, over every pixel of its
// destination, visible or not.
void BmpDraw(wmfAPI* api, wmfBMP_Draw_t* bitmap)
{
    if (Spent())
        return;
    BitmapDrawing drawing;
    if (drawing.Plan(api, MetafileCanvas::Of(api), *bitmap)) {
        if (Afford(drawing.Work()))
            drawing.Draw();
        return;
    }
    const Visible v = VisibleOf(api, bitmap->dc);
    const double w = 1 + std::abs(static_cast<double>(bitmap->crop.w) * bitmap->pixel_width) / v.unitsX;
    const double h = 1 + std::abs(static_cast<double>(bitmap->crop.h) * bitmap->pixel_height) / v.unitsY;
    if (Afford(w * h))
        g_device.bmpDraw(api, bitmap);
}

// A bitmap read (of a bitmap record or a pattern brush): a pattern tile kept for a bitmap in its
// place is made again.
void BmpRead(wmfAPI* api, wmfBMP_Read_t* read)
{
    g_device.bmpRead(api, read);
    if (MetafileCanvas* canvas = MetafileCanvas::Of(api))
        canvas->BitmapRead(read->bmp.data);
}

// The device's place of a point of the drawing, in pixels (its own arithmetic); false when it lies
// beyond what a picture's pixels can number.
bool DevicePixel(const wmf_gd_t* device, const wmfD_Coord& p, long long& px, long long& py)
{
    double x = static_cast<double>(p.x) - static_cast<double>(device->bbox.TL.x);
    x /= static_cast<double>(device->bbox.BR.x) - static_cast<double>(device->bbox.TL.x);
    x *= static_cast<double>(device->width);
    double y = static_cast<double>(p.y) - static_cast<double>(device->bbox.TL.y);
    y /= static_cast<double>(device->bbox.BR.y) - static_cast<double>(device->bbox.TL.y);
    y *= static_cast<double>(device->height);
    constexpr double kFar = 1 << 29;
    if (!(std::abs(x) < kFar) || !(std::abs(y) < kFar))
        return false;
    px = static_cast<long long>(std::floor(x));
    py = static_cast<long long>(std::floor(y));
    return true;
}

// A flood fills at most the whole picture.
template <void (*DeviceFunctions::*Function)(wmfAPI*, wmfFlood_t*)>
void Flood(wmfAPI* api, wmfFlood_t* flood)
{
    if (Spent())
        return;
    const wmf_gd_t* device = WMF_GD_GetData(api);
    if (!Afford(static_cast<double>(device->width) * device->height))
        return;
    // Filled straight in the picture's pixels where it is drawn into them: the device's fill reads
    // every pixel of it and those beside it through its bounds checks and recursion, some 30 ns a
    // pixel. An interior fill runs to a border of the fill's colour; so does an exterior one but a
    // surface fill, which takes the pixels of the colour where it starts.
    MetafileCanvas* canvas = MetafileCanvas::Of(api);
    long long x = 0, y = 0;
    const bool surface = Function != &DeviceFunctions::floodInterior && flood->type == FLOODFILLSURFACE;
    const std::uint32_t colour =
        std::uint32_t{flood->color.r} << 16 | std::uint32_t{flood->color.g} << 8 | flood->color.b;
    if (canvas && DevicePixel(device, flood->pt, x, y) && canvas->Flood(x, y, colour, surface))
        return;
    (g_device.*Function)(api, flood);
}

void DrawPixel(wmfAPI* api, wmfDrawPixel_t* pixel)
{
    if (Afford(1))
        g_device.drawPixel(api, pixel);
}

// Text is laid out as the device lays it out: each character of a string at the width of the
// characters before it, that width summed from the font's advances and kerning at 12 points and
// 300 x 100 dots an inch and scaled by the font's height and width, along the font's angle. The
// device measures that width afresh from the string's start for every character (its work grows
// with the square of the length); here the same sums, in the same order, run once along the
// string. Only characters that can reach the picture are drawn, and laying out stops once the
// line has passed it; each drawn character's cell is taken from the drawing's glyph limit.
class TextLine {
public:
    TextLine(const wmfDrawText_t& text, const Visible& v) : m_text(text), m_v(v)
    {
        const wmfFont* font = text.dc->font;
        const double theta = -((static_cast<double>(font->lfEscapement) / 10) * std::numbers::pi / 180);
        m_cos = static_cast<float>(std::cos(theta));
        m_sin = static_cast<float>(std::sin(theta));
        // A glyph reaches at most about its height above the baseline and its width along it.
        const double height = std::abs(text.font_height);
        m_reach = 2 * height * std::max(1.0, std::abs(text.font_ratio)) + 4 * v.unitsPerPixel;
        // A glyph's cell, at least 2 x 2 pixels: the device's work for a glyph of a pixel or two is
        // mostly the same as for a legible one, and the picture shows no more of it.
        m_cellPixels = std::max(2.0, height / v.unitsY) * std::max(2.0, height * std::abs(text.font_ratio) / v.unitsX);
        FindReach();
    }

    // Characters whose pen position lies farther along the line than this cannot reach the
    // picture, nor can any after them (positions only grow, but for kerning); nothing reaches it
    // when the line misses it.
    bool Misses() const { return m_misses; }

    // The character's pen position as the device computes it, from its distance along the line in
    // the layout's units.
    wmfD_Coord PenAt(float distance) const
    {
        const float along = static_cast<float>(static_cast<double>(distance) * m_text.font_height * m_text.font_ratio);
        return {m_text.pt.x + along * m_cos, m_text.pt.y + along * m_sin};
    }

    // True once a character at this distance and every one after it lie beyond the picture.
    bool Past(float distance) const
    {
        const double along = static_cast<double>(distance) * m_text.font_height * m_text.font_ratio;
        return m_step > 0 ? along > m_to + m_slack : m_step < 0 ? along < m_from - m_slack : false;
    }

    bool Reaches(const wmfD_Coord& pen) const
    {
        return pen.x >= m_v.boxLeft - m_reach && pen.x <= m_v.boxRight + m_reach && pen.y >= m_v.boxTop - m_reach
               && pen.y <= m_v.boxBottom + m_reach;
    }

    double CellPixels() const { return m_cellPixels; }

private:
    // The stretch of the line (distances from its point) whose characters can reach the picture.
    void FindReach()
    {
        m_step = m_text.font_height * m_text.font_ratio;
        // Kerning may step a little back: four ems of slack.
        m_slack = 4 * std::abs(m_step);
        const double left = m_v.boxLeft - m_reach, right = m_v.boxRight + m_reach;
        const double top = m_v.boxTop - m_reach, bottom = m_v.boxBottom + m_reach;
        const double x = m_text.pt.x, y = m_text.pt.y;
        if (!std::isfinite(m_step) || !std::isfinite(m_slack) || !std::isfinite(x) || !std::isfinite(y)) {
            m_misses = true;
            return;
        }
        double from = -std::numeric_limits<double>::infinity(), to = std::numeric_limits<double>::infinity();
        const auto edge = [&](double direction, double low, double high, double at) {
            if (direction == 0)
                return at >= low && at <= high;
            double t0 = (low - at) / direction, t1 = (high - at) / direction;
            if (t0 > t1)
                std::swap(t0, t1);
            from = std::max(from, t0);
            to = std::min(to, t1);
            return from <= to;
        };
        m_misses = !edge(m_cos, left, right, x) || !edge(m_sin, top, bottom, y);
        m_from = from;
        m_to = to;
        if (m_step == 0)
            m_misses = m_misses || !(from <= 0 && to >= 0);
    }

    const wmfDrawText_t& m_text;
    const Visible& m_v;
    float m_cos = 1, m_sin = 0;
    double m_reach = 0;
    double m_cellPixels = 1;
    double m_step = 0, m_slack = 0;
    double m_from = 0, m_to = 0;
    bool m_misses = false;
};

// A string's opaque background: the device fills its clipping rectangle when it has one, else the
// box it estimates around the whole string, walking every pixel of it, visible or not (a long
// string in a large font is a box millions of pixels wide). The background is handed on cut to
// what can show: a rectangle (and a box with level sides) clamped to the region drawn into, which
// leaves every pixel of the picture as it was; a turned box only when its whole walk would cost more
// than kTurnedBackgroundPictures regions, cut along its own sides to the part that reaches the
// region (its long sides then run between other whole pixels: the device may draw them a pixel
// aside).
// False when none of it reaches the region: nothing is drawn.
constexpr double kTurnedBackgroundPictures = 8;

// The pixels of a convex outline's fill as the device walks it: its area and each of its rows
// once for every side.
double OutlineWalkPixels(const Points& outline, const Visible& v)
{
    double twiceArea = 0;
    double top = outline.empty() ? 0 : outline[0].y, bottom = top;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const wmfD_Coord& a = outline[i];
        const wmfD_Coord& b = outline[(i + 1) % outline.size()];
        twiceArea += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        top = std::min<double>(top, a.y);
        bottom = std::max<double>(bottom, a.y);
    }
    return std::abs(twiceArea) / 2 / (v.unitsX * v.unitsY)
           + (bottom - top) / v.unitsY * static_cast<double>(outline.size());
}

// Clamps the rectangle tl-br (either corner first) to the region; false when they do not meet.
bool ClampRectangle(wmfD_Coord& tl, wmfD_Coord& br, const Visible& v)
{
    const double left = std::min<double>(tl.x, br.x), right = std::max<double>(tl.x, br.x);
    const double top = std::min<double>(tl.y, br.y), bottom = std::max<double>(tl.y, br.y);
    if (right < v.left || left > v.right || bottom < v.top || top > v.bottom)
        return false;
    tl = Clamped(tl, v);
    br = Clamped(br, v);
    return true;
}

// The box (corners top left, top right, bottom right, bottom left) cut to what reaches the region:
// a box of level sides clamped to it; a turned box cut along its sides to the stretch of each
// that the region's corners span, when its walk is that costly. False when it misses the region.
bool CutBackgroundBox(wmfD_Coord& tl, wmfD_Coord& tr, wmfD_Coord& br, wmfD_Coord& bl, const Visible& v)
{
    const bool level = tl.y == tr.y && bl.y == br.y && tl.x == bl.x && tr.x == br.x;
    const bool upright = tl.x == tr.x && bl.x == br.x && tl.y == bl.y && tr.y == br.y;
    if (level || upright) {
        wmfD_Coord from = tl, to = br;
        if (!ClampRectangle(from, to, v))
            return false;
        // The corners keep their places around the box.
        const auto pick = [](double value, double a, double b, double lowAt) {
            return static_cast<float>(value == lowAt ? std::min(a, b) : std::max(a, b));
        };
        const double minX = std::min<double>(tl.x, br.x), minY = std::min<double>(tl.y, br.y);
        for (wmfD_Coord* corner : {&tl, &tr, &br, &bl}) {
            corner->x = pick(corner->x, from.x, to.x, minX);
            corner->y = pick(corner->y, from.y, to.y, minY);
        }
        return true;
    }
    const Points box = {tl, tr, br, bl};
    const double regionPixels = (v.right - v.left) / v.unitsX * ((v.bottom - v.top) / v.unitsY);
    if (OutlineWalkPixels(box, v) <= kTurnedBackgroundPictures * regionPixels)
        return true;
    // Each point of the region as tl + a (tr - tl) + b (bl - tl); the box is a and b in [0, 1].
    const double ux = static_cast<double>(tr.x) - tl.x, uy = static_cast<double>(tr.y) - tl.y;
    const double wx = static_cast<double>(bl.x) - tl.x, wy = static_cast<double>(bl.y) - tl.y;
    const double det = ux * wy - uy * wx;
    if (!(std::abs(det) > 0) || !std::isfinite(det))
        return true;
    double a0 = 1, a1 = 0, b0 = 1, b1 = 0;
    for (const auto& [x, y] : {std::pair{v.left, v.top}, {v.right, v.top}, {v.right, v.bottom}, {v.left, v.bottom}}) {
        const double dx = x - tl.x, dy = y - tl.y;
        const double a = (dx * wy - dy * wx) / det, b = (ux * dy - uy * dx) / det;
        a0 = std::min(a0, a);
        a1 = std::max(a1, a);
        b0 = std::min(b0, b);
        b1 = std::max(b1, b);
    }
    a0 = std::max(a0, 0.0);
    a1 = std::min(a1, 1.0);
    b0 = std::max(b0, 0.0);
    b1 = std::min(b1, 1.0);
    if (!(a0 < a1) || !(b0 < b1))
        return false;
    const wmfD_Coord origin = tl;
    const auto at = [&](double a, double b) {
        return wmfD_Coord{static_cast<float>(origin.x + a * ux + b * wx), static_cast<float>(origin.y + a * uy + b * wy)};
    };
    tl = at(a0, b0);
    tr = at(a1, b0);
    br = at(a1, b1);
    bl = at(a0, b1);
    return true;
}

// The string's background as the device draws it, cut to what can show (above), with the work of
// its walk; false when none of it can show.
bool BackgroundInPicture(wmfDrawText_t& text, const Visible& v, double& pixels)
{
    const bool clipped = text.BR.x > text.TL.x && text.BR.y > text.TL.y;
    if (clipped) {
        if (!Finite(text.TL) || !Finite(text.BR) || !ClampRectangle(text.TL, text.BR, v))
            return false;
        pixels = OutlineWalkPixels({text.TL, {text.BR.x, text.TL.y}, text.BR, {text.TL.x, text.BR.y}}, v);
        return true;
    }
    wmfD_Coord* corners[] = {&text.bbox.TL, &text.bbox.TR, &text.bbox.BR, &text.bbox.BL};
    if (!std::all_of(std::begin(corners), std::end(corners), [](const wmfD_Coord* p) { return Finite(*p); })
        || !CutBackgroundBox(text.bbox.TL, text.bbox.TR, text.bbox.BR, text.bbox.BL, v))
        return false;
    pixels = OutlineWalkPixels({text.bbox.TL, text.bbox.TR, text.bbox.BR, text.bbox.BL}, v);
    return true;
}

// A string's opaque background filled straight into the picture's pixels, as the device fills
// the box it is handed (cut to the region): a polygon of its four corners in whole pixels, each
// row from the least to the greatest of its sides' crossings there (worked out in the device's
// integer arithmetic, each side counted from its upper end and the bottom row included), pixel by
// pixel. False, nothing drawn, where the device is to draw it (no canvas, or corners too far out
// for that arithmetic).
bool FillTextBackground(wmfAPI* api, const wmfDrawText_t& text)
{
    MetafileCanvas* canvas = MetafileCanvas::Of(api);
    if (!canvas || !canvas->PlainLines() || !text.dc)
        return false;
    wmfD_Coord corners[4];
    if (text.BR.x > text.TL.x && text.BR.y > text.TL.y) {
        corners[0] = text.TL;
        corners[1] = {text.BR.x, text.TL.y};
        corners[2] = text.BR;
        corners[3] = {text.TL.x, text.BR.y};
    } else {
        corners[0] = text.bbox.TL;
        corners[1] = text.bbox.TR;
        corners[2] = text.bbox.BR;
        corners[3] = text.bbox.BL;
    }
    const wmf_gd_t* device = WMF_GD_GetData(api);
    long long x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        if (!DevicePixel(device, corners[i], x[i], y[i]))
            return false;
    }
    // Within this the device's products of a side's rows and columns stay inside its integers.
    const long long across = std::max({x[0], x[1], x[2], x[3]}) - std::min({x[0], x[1], x[2], x[3]});
    const long long down = std::max({y[0], y[1], y[2], y[3]}) - std::min({y[0], y[1], y[2], y[3]});
    if (across * down >= std::numeric_limits<int>::max() / 2)
        return false;
    const wmfRGB* bg = WMF_DC_BACKGROUND(text.dc);
    const std::uint32_t colour = std::uint32_t{bg->r} << 16 | std::uint32_t{bg->g} << 8 | bg->b;
    const long long top = std::min({y[0], y[1], y[2], y[3]}), bottom = std::max({y[0], y[1], y[2], y[3]});
    const long long firstRow = std::max(top, 0LL), lastRow = std::min(bottom, static_cast<long long>(canvas->Height()) - 1);
    for (long long row = firstRow; row <= lastRow; ++row) {
        long long crossings[4];
        int count = 0;
        for (int i = 0; i < 4; ++i) {
            const int from = (i + 3) % 4;
            long long x1 = x[from], y1 = y[from], x2 = x[i], y2 = y[i];
            if (y1 > y2) {
                std::swap(x1, x2);
                std::swap(y1, y2);
            } else if (y1 == y2) {
                continue;
            }
            if ((row >= y1 && row < y2) || (row == bottom && row > y1 && row <= y2))
                crossings[count++] = (row - y1) * (x2 - x1) / (y2 - y1) + x1;
        }
        if (count % 2)
            return false; // not a box the device fills in pairs: it draws it
        for (int i = 1; i < count; ++i) {
            for (int j = i; j > 0 && crossings[j - 1] > crossings[j]; --j)
                std::swap(crossings[j - 1], crossings[j]);
        }
        for (int i = 0; i < count; i += 2)
            canvas->Fill(crossings[i], row, crossings[i + 1], row, colour);
    }
    return true;
}

// The string handed to the device with its background already filled: no background box.
wmfDrawText_t WithoutBackground(const wmfDrawText_t& text)
{
    wmfDrawText_t bare = text;
    bare.TL = bare.BR = {0, 0};
    bare.bbox.TL = bare.bbox.TR = bare.bbox.BR = bare.bbox.BL = {0, 0};
    return bare;
}

// A character's glyph drawn straight into the picture's pixels as the device draws it: the font
// sized and turned, and the pen placed, in the device's own arithmetic, the glyph rendered by the
// font, and each of its pixels that is not background set in the text colour, or (partly covered)
// in its blend with the background colour (white on a transparent background) rounded as the
// device rounds; but only the glyph's pixels inside the picture are walked, where the device walks
// every one (a glyph of a large font mostly beyond the picture cost the device all of them). Only
// for a character whose background the device would not draw (a transparent one, or one handed
// without a box); false, nothing drawn, where the device is to draw it.
bool DrawGlyph(wmfAPI* api, const wmfDrawText_t& text)
{
    MetafileCanvas* canvas = MetafileCanvas::Of(api);
    if (!canvas || !canvas->PlainLines() || !text.dc || !text.dc->font || !text.str)
        return false;
    FT_Face face = WMF_FONT_FTFACE(text.dc->font);
    if (!face)
        return false;
    const wmf_gd_t* device = WMF_GD_GetData(api);
    double height = static_cast<double>(static_cast<float>(text.font_height)) * static_cast<double>(device->height);
    height /= static_cast<double>(device->bbox.BR.y) - static_cast<double>(device->bbox.TL.y);
    const float fontHeight = static_cast<float>(height);
    double width = static_cast<double>(static_cast<float>(text.font_height * text.font_ratio)) * static_cast<double>(device->width);
    width /= static_cast<double>(device->bbox.BR.x) - static_cast<double>(device->bbox.TL.x);
    float fontRatio = static_cast<float>(width);
    fontRatio /= fontHeight;
    const float charWidth = 64 * fontHeight * fontRatio, charHeight = 64 * fontHeight;
    if (!(std::abs(charWidth) < 1e9f) || !(std::abs(charHeight) < 1e9f))
        return false;
    double x = static_cast<double>(text.pt.x) - static_cast<double>(device->bbox.TL.x);
    x /= static_cast<double>(device->bbox.BR.x) - static_cast<double>(device->bbox.TL.x);
    x *= static_cast<double>(device->width);
    double y = static_cast<double>(text.pt.y) - static_cast<double>(device->bbox.TL.y);
    y /= static_cast<double>(device->bbox.BR.y) - static_cast<double>(device->bbox.TL.y);
    y *= static_cast<double>(device->height);
    constexpr double kFar = 1 << 30;
    if (!(std::abs(x) < kFar) || !(std::abs(y) < kFar))
        return false;
    FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(charWidth), static_cast<FT_F26Dot6>(charHeight), 0, 0);
    const double theta = -WMF_TEXT_ANGLE(text.dc->font);
    const double phi = std::atan2(std::sin(theta), fontRatio * std::cos(theta));
    FT_Vector pen;
    pen.x = static_cast<FT_Pos>(std::floor((x - std::floor(x)) * 64));
    pen.y = static_cast<FT_Pos>(std::floor((y - std::floor(y)) * 64));
    FT_Matrix matrix;
    matrix.xx = static_cast<FT_Fixed>(std::cos(phi) * 0x10000L);
    matrix.xy = static_cast<FT_Fixed>(std::sin(phi) * 0x10000L);
    matrix.yx = static_cast<FT_Fixed>(-std::sin(phi) * 0x10000L);
    matrix.yy = static_cast<FT_Fixed>(std::cos(phi) * 0x10000L);
    FT_Set_Transform(face, &matrix, &pen);
    // The character's code taken as the device takes it, sign and all.
    if (FT_Load_Char(face, static_cast<FT_ULong>(text.str[0]), FT_LOAD_RENDER))
        return true;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    if (bitmap.pitch < 0)
        return false;
    const long long left = static_cast<long long>(std::floor(x)) + face->glyph->bitmap_left;
    const long long top = static_cast<long long>(std::floor(y)) - face->glyph->bitmap_top;
    const wmfRGB* fg = WMF_DC_TEXTCOLOR(text.dc);
    static const wmfRGB kWhite = {255, 255, 255};
    const wmfRGB* bg = WMF_DC_OPAQUE(text.dc) ? WMF_DC_BACKGROUND(text.dc) : &kWhite;
    const auto pack = [](int r, int g, int b) { return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b); };
    // The library's colour of fractions of each primary, rounded down in 256ths.
    const auto channel = [](float fraction) {
        fraction = std::clamp(fraction, 0.0f, 1.0f);
        return std::clamp(static_cast<int>(fraction * static_cast<float>(256)), 0, 255);
    };
    const std::uint32_t fgPixel = pack(fg->r, fg->g, fg->b);
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO, grays = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    if (!mono && !grays)
        return true; // the device sets none of its pixels
    if (grays && bitmap.num_grays < 2)
        return false;
    const long long rows = bitmap.rows, cols = bitmap.width;
    const long long rowFrom = std::max(0LL, -top), rowTo = std::min(rows, canvas->Height() - top);
    const long long colFrom = std::max(0LL, -left), colTo = std::min(cols, canvas->Width() - left);
    for (long long row = rowFrom; row < rowTo; ++row) {
        const unsigned char* buffer = bitmap.buffer + row * bitmap.pitch;
        for (long long col = colFrom; col < colTo; ++col) {
            float grey = 0;
            if (grays)
                grey = static_cast<float>(buffer[col]) / static_cast<float>(bitmap.num_grays - 1);
            else
                grey = ((buffer[col >> 3] << (col & 7)) & 128) ? 1 : 0;
            if (!(grey > 0))
                continue;
            std::uint32_t colour = fgPixel;
            if (!(grey >= 1) || mono) {
                const float red = grey * static_cast<float>(fg->r) + (1 - grey) * static_cast<float>(bg->r);
                const float green = grey * static_cast<float>(fg->g) + (1 - grey) * static_cast<float>(bg->g);
                const float blue = grey * static_cast<float>(fg->b) + (1 - grey) * static_cast<float>(bg->b);
                colour = pack(channel(red / 255), channel(green / 255), channel(blue / 255));
            }
            canvas->SetPixel(left + col, top + row, colour);
        }
    }
    return true;
}

// Takes a character's cell from the drawing's glyph limit: false when it is to be left out.
bool AffordGlyph(double pixels)
{
    MetafileWorkLimit* limit = MetafileWorkLimit::Current();
    return !limit || limit->TakeGlyph(pixels);
}

// The distances along the line of the string's characters, in the layout's units, as far as
// they can reach the picture.
std::vector<float> LayOut(const wmfDrawText_t& text, std::size_t length, const TextLine& line)
{
    std::vector<float> distances;
    FT_Face face = WMF_FONT_FTFACE(text.dc->font);
    if (!face) {
        distances.assign(length, 0.0f);
        return distances;
    }
    FT_Set_Char_Size(face, 0, 12 * 64, 300, 100);
    FT_Set_Transform(face, nullptr, nullptr);
    const bool kerning = FT_HAS_KERNING(face);
    FT_UInt previous = 0;
    float width = 0;
    for (std::size_t i = 0; i < length; ++i) {
        // The character's code is taken as the device takes it, sign and all.
        const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(text.str[i]));
        if (kerning && previous && glyph) {
            FT_Vector delta{};
            FT_Get_Kerning(face, previous, glyph, 0, &delta);
            width += static_cast<float>(delta.x >> 6);
        }
        const float distance = width * 72 / (300 * 12);
        if (line.Past(distance))
            break;
        distances.push_back(distance);
        FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT);
        width += static_cast<float>(face->glyph->advance.x >> 6);
        previous = glyph;
    }
    readwork::Add(readwork::MetafileCharactersLaidOut, distances.size());
    return distances;
}

void DrawText(wmfAPI* api, wmfDrawText_t* text)
{
    const wmf_gd_t* device = WMF_GD_GetData(api);
    const double boxWidth = static_cast<double>(device->bbox.BR.x) - device->bbox.TL.x;
    const double boxHeight = static_cast<double>(device->bbox.BR.y) - device->bbox.TL.y;
    // The font's height in pixels by the picture's vertical and by its horizontal scale: the
    // device sizes glyphs by one and places them by the other, and where the two differ far (a
    // picture squeezed to a strip) its glyphs come out huge and it crashes.
    const double pixels = boxHeight > 0 ? std::abs(text->font_height) * device->height / boxHeight : 0;
    const double pixelsAcross = boxWidth > 0 ? std::abs(text->font_height) * device->width / boxWidth : 0;
    const double stretch = text->font_ratio;
    if (!(pixels <= kMaxTextPixels) || !(pixelsAcross <= kMaxTextPixels) || !(stretch <= kMaxTextStretch)
        || !(stretch >= 1 / kMaxTextStretch))
        return;
    if (pixels > 0 && pixelsAcross > 0
        && !(pixelsAcross <= kMaxTextStretch * pixels && pixels <= kMaxTextStretch * pixelsAcross))
        return;
    if (!text->str || !text->dc || !text->dc->font)
        return;
    if (MetafileWorkLimit* limit = MetafileWorkLimit::Current(); limit && limit->GlyphsSpent())
        return;
    const Visible v = VisibleOf(api, text->dc);
    const TextLine line(*text, v);
    const std::size_t length = std::strlen(text->str);
    if (g_libraryTextLayout) {
        g_device.drawText(api, text);
        return;
    }
    if (length <= 1) {
        if (line.Misses() || !line.Reaches(text->pt) || !AffordGlyph(line.CellPixels()))
            return;
        // A background reaching beyond the region is handed on cut, with the character.
        wmfDrawText_t cut = *text;
        double pixels = 0;
        if (!WMF_DC_OPAQUE(text->dc)) {
            if (!DrawGlyph(api, *text))
                g_device.drawText(api, text);
        } else if (BackgroundInPicture(cut, v, pixels)) {
            if (!Afford(pixels))
                return;
            if (FillTextBackground(api, cut)) {
                wmfDrawText_t bare = WithoutBackground(cut);
                if (!DrawGlyph(api, bare))
                    g_device.drawText(api, &bare);
            } else {
                g_device.drawText(api, &cut);
            }
        } else {
            // None of the background shows: the character alone.
            WMF_DC_SET_TRANSPARENT(text->dc);
            if (!DrawGlyph(api, *text))
                g_device.drawText(api, text);
            WMF_DC_SET_OPAQUE(text->dc);
        }
        readwork::Add(readwork::MetafileCharactersDrawn, length);
        return;
    }
    // An opaque background is filled as the device fills it for the whole string (here with a
    // space, which draws no glyph), cut to what can show; then the characters follow one by one,
    // as the device's own layout hands them on.
    if (WMF_DC_OPAQUE(text->dc)) {
        char space[2] = {' ', 0};
        wmfDrawText_t background = *text;
        background.str = space;
        double pixels = 0;
        if (BackgroundInPicture(background, v, pixels) && Afford(pixels) && !FillTextBackground(api, background))
            g_device.drawText(api, &background);
    }
    if (line.Misses())
        return;
    const std::vector<float> distances = LayOut(*text, length, line);
    char one[2] = {0, 0};
    wmfDrawText_t character{};
    character.dc = text->dc;
    character.str = one;
    character.flags = text->flags;
    character.font_height = text->font_height;
    character.font_ratio = text->font_ratio;
    for (std::size_t i = 0; i < distances.size(); ++i) {
        character.pt = line.PenAt(distances[i]);
        if (!line.Reaches(character.pt) || !AffordGlyph(line.CellPixels()))
            continue;
        one[0] = text->str[i];
        readwork::Add(readwork::MetafileCharactersDrawn, 1);
        if (!DrawGlyph(api, character))
            g_device.drawText(api, &character);
    }
}

// The library's string measure, through the widths kept for the drawing where there are some.
float MeasureString(wmfAPI* api, wmfFont* font, char* str)
{
    MetafileTextWidths* widths = MetafileTextWidths::Of(api);
    if (!widths || g_libraryStringWidths)
        return g_libraryStringWidth(api, font, str);
    return widths->Width(font, str);
}

// The device's picture begun on the canvas's pixels: the device makes its picture of 1 x 1 (and
// fills that pixel white), whose store is then exchanged for the canvas's rows. The device keeps
// its picture first in its private data; a picture found there that is not the one just begun is
// left as it is, and the drawing stops.
void DeviceBegin(wmfAPI* api)
{
    MetafileCanvas* canvas = MetafileCanvas::Of(api);
    wmf_gd_t* device = WMF_GD_GetData(api);
    if (!canvas || !device || !device->gd_data || device->width != static_cast<unsigned>(canvas->Width())
        || device->height != static_cast<unsigned>(canvas->Height()) || g_libraryPicture) {
        if (device)
            t_libraryPictureBytes += std::uint64_t{device->width} * device->height * 4;
        g_device.deviceBegin(api);
        return;
    }
    t_libraryPictureBytes += 4;
    const unsigned width = device->width, height = device->height;
    device->width = device->height = 1;
    g_device.deviceBegin(api);
    device->width = width;
    device->height = height;
    if (api->err != wmf_E_None)
        return;
    if (!canvas->Attach(*static_cast<void**>(device->gd_data)))
        api->err = wmf_E_DeviceError;
}

} // namespace

void GuardMetafileDevice(wmfAPI* api, MetafileBitmapColour bitmapColour)
{
    auto* f = static_cast<wmfFunctionReference*>(api->function_reference);
    auto* fonts = static_cast<wmfFontData*>(api->font_data);
    static std::once_flag once;
    std::call_once(once, [f, fonts, bitmapColour] {
        g_bitmapColour = bitmapColour;
        g_libraryStringWidth = fonts ? fonts->stringwidth : nullptr;
        g_device.deviceBegin = f->device_begin;
        g_device.drawLine = f->draw_line;
        g_device.polyLine = f->poly_line;
        g_device.drawPolygon = f->draw_polygon;
        g_device.drawPolypolygon = f->draw_polypolygon;
        g_device.drawRectangle = f->draw_rectangle;
        g_device.ropDraw = f->rop_draw;
        g_device.regionFrame = f->region_frame;
        g_device.regionPaint = f->region_paint;
        g_device.drawText = f->draw_text;
        g_device.bmpDraw = f->bmp_draw;
        g_device.bmpRead = f->bmp_read;
        g_device.floodInterior = f->flood_interior;
        g_device.floodExterior = f->flood_exterior;
        g_device.drawPixel = f->draw_pixel;
    });
    if (!g_device.drawLine || !g_device.polyLine || !g_device.drawPolygon)
        return;
    if (g_device.deviceBegin)
        f->device_begin = DeviceBegin;
    f->draw_line = DrawLine;
    f->poly_line = PolyLine;
    f->draw_polygon = DrawPolygon;
    f->draw_ellipse = DrawArcShape<ArcShape::Ellipse>;
    f->draw_arc = DrawArcShape<ArcShape::Arc>;
    f->draw_pie = DrawArcShape<ArcShape::Pie>;
    f->draw_chord = DrawArcShape<ArcShape::Chord>;
    if (g_device.drawPolypolygon)
        f->draw_polypolygon = DrawPolypolygon;
    if (g_device.drawRectangle)
        f->draw_rectangle = DrawRectangle;
    if (g_device.ropDraw)
        f->rop_draw = RopDraw;
    if (g_device.regionFrame)
        f->region_frame = RegionRectangles<&DeviceFunctions::regionFrame>;
    if (g_device.regionPaint)
        f->region_paint = RegionRectangles<&DeviceFunctions::regionPaint>;
    if (g_device.drawText)
        f->draw_text = DrawText;
    if (g_device.bmpDraw)
        f->bmp_draw = BmpDraw;
    if (g_device.bmpRead)
        f->bmp_read = BmpRead;
    if (g_device.floodInterior)
        f->flood_interior = Flood<&DeviceFunctions::floodInterior>;
    if (g_device.floodExterior)
        f->flood_exterior = Flood<&DeviceFunctions::floodExterior>;
    if (g_device.drawPixel)
        f->draw_pixel = DrawPixel;
    if (fonts && g_libraryStringWidth && fonts->stringwidth == g_libraryStringWidth)
        fonts->stringwidth = MeasureString;
}

void test::UseLibraryTextLayout(bool on)
{
    g_libraryTextLayout = on;
}

std::uint64_t test::LibraryPictureBytes()
{
    return t_libraryPictureBytes;
}

void test::UseLibraryPicture(bool on)
{
    g_libraryPicture = on;
}

void test::UseLibraryStringWidths(bool on)
{
    g_libraryStringWidths = on;
}

MetafileCanvas::MetafileCanvas(wmfAPI* api, std::uint32_t* pixels, int width, int height)
    : m_api(api), m_pixels(pixels), m_width(width), m_height(height), m_outer(t_canvas)
{
    t_canvas = this;
}

MetafileCanvas::~MetafileCanvas()
{
    Detach();
    t_canvas = m_outer;
}

MetafileCanvas* MetafileCanvas::Of(const wmfAPI* api)
{
    for (MetafileCanvas* canvas = t_canvas; canvas; canvas = canvas->m_outer) {
        if (canvas->m_api == api)
            return canvas;
    }
    return nullptr;
}

bool MetafileCanvas::Attach(void* picture)
{
    auto* im = static_cast<gdImage*>(picture);
    if (m_picture || !im || !m_pixels || m_width <= 0 || m_height <= 0 || !im->trueColor || im->pixels
        || im->sx != 1 || im->sy != 1 || !im->tpixels || !im->_tpixels || im->tpixels[0] != im->_tpixels)
        return false;
    // The picture's rows, freed with it by the library (its allocator is the C library's).
    auto** rows = static_cast<int**>(std::malloc(sizeof(int*) * static_cast<std::size_t>(m_height)));
    if (!rows)
        return false;
    auto* first = reinterpret_cast<int*>(m_pixels);
    for (int y = 0; y < m_height; ++y)
        rows[y] = first + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
    // The device's white: opaque in its terms, no bits above the colour.
    std::fill(m_pixels, m_pixels + static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0x00FFFFFFu);
    std::free(im->tpixels);
    std::free(im->_tpixels);
    im->tpixels = rows;
    im->_tpixels = first;
    im->sx = m_width;
    im->sy = m_height;
    m_picture = im;
    return true;
}

bool MetafileCanvas::Fill(long long left, long long top, long long right, long long bottom, std::uint32_t colour)
{
    return FillWith(left, top, right, bottom, [colour](std::uint32_t* row, long long from, long long to, long long) {
        std::fill(row + from, row + to + 1, colour);
    });
}

bool MetafileCanvas::FillTiled(long long left, long long top, long long right, long long bottom,
                               const std::uint32_t (&tile)[64])
{
    return FillWith(left, top, right, bottom, [&tile](std::uint32_t* row, long long from, long long to, long long y) {
        const std::uint32_t* tileRow = tile + (y % 8) * 8;
        for (long long x = from; x <= to; ++x)
            row[x] = tileRow[x % 8];
    });
}

bool MetafileCanvas::FillPattern(long long left, long long top, long long right, long long bottom,
                                 const std::uint32_t* tile, int tileWidth, int tileHeight)
{
    if (!tile || tileWidth <= 0 || tileHeight <= 0)
        return false;
    return FillWith(left, top, right, bottom, [&](std::uint32_t* row, long long from, long long to, long long y) {
        const std::uint32_t* tileRow = tile + (y % tileHeight) * tileWidth;
        long long k = from % tileWidth;
        for (long long x = from; x <= to; ++x) {
            row[x] = tileRow[k];
            if (++k == tileWidth)
                k = 0;
        }
    });
}

bool MetafileCanvas::HoldsTile(const wmfBMP* bitmap) const
{
    return bitmap && bitmap->data && m_tileOf == bitmap->data && m_tileWidth == bitmap->width
           && m_tileHeight == bitmap->height;
}

const std::uint32_t* MetafileCanvas::PatternTile(wmfBMP* bitmap, MetafileBitmapColour colour, bool& built)
{
    built = false;
    if (!bitmap || !bitmap->data || !colour || bitmap->width == 0 || bitmap->height == 0)
        return nullptr;
    if (HoldsTile(bitmap))
        return m_tile.data();
    // The device's tile: each pixel as the library reads it, its row y from the bitmap's row y.
    m_tileOf = nullptr;
    m_tile.resize(std::size_t{bitmap->width} * bitmap->height);
    for (unsigned y = 0; y < bitmap->height; ++y) {
        for (unsigned x = 0; x < bitmap->width; ++x) {
            wmfRGB rgb{};
            colour(m_api, bitmap, &rgb, x, y);
            m_tile[std::size_t{y} * bitmap->width + x] = std::uint32_t{rgb.r} << 16 | std::uint32_t{rgb.g} << 8 | rgb.b;
        }
    }
    m_tileOf = bitmap->data;
    m_tileWidth = bitmap->width;
    m_tileHeight = bitmap->height;
    built = true;
    return m_tile.data();
}

void MetafileCanvas::BitmapRead(const void* data)
{
    if (data && data == m_tileOf)
        m_tileOf = nullptr;
}

void MetafileCanvas::SetRun(long long y, long long from, const std::uint32_t* colours, const std::uint8_t* opacities,
                            long long count)
{
    const auto* im = static_cast<const gdImage*>(m_picture);
    if (!im || y < 0 || y >= m_height || count <= 0)
        return;
    std::uint32_t* row = m_pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
    const auto set = [&](long long x0, long long x1) {
        x0 = std::max({x0, from, 0LL});
        x1 = std::min({x1, from + count - 1, static_cast<long long>(m_width) - 1});
        // Runs of opaque pixels copied, the others one by one.
        for (long long x = x0; x <= x1;) {
            long long opaque = x;
            while (opaque <= x1 && opacities[opaque - from] == 255)
                ++opaque;
            std::copy(colours + (x - from), colours + (opaque - from), row + x);
            if (opaque > x1)
                break;
            if (const std::uint32_t opacity = opacities[opaque - from]; opacity > 0)
                row[opaque] = BlendedPixel(row[opaque], colours[opaque - from], opacity);
            x = opaque + 1;
        }
    };
    if (!im->clip || im->clip->count <= 0) {
        set(0, m_width - 1);
        return;
    }
    for (int i = 0; i < im->clip->count; ++i) {
        const gdClipRectangle& r = im->clip->list[i];
        if (y >= r.y_min && y <= r.y_max)
            set(r.x_min, r.x_max);
    }
}

std::uint32_t MetafileCanvas::BlendedPixel(std::uint32_t under, std::uint32_t colour, std::uint32_t opacity)
{
    // The device's blend in its integers: each primary (c + 1)(o + 1) + (u + 1)(256 - o), in
    // 256ths, less one; the opacity of the pixel under (from its alpha, 0 to 127 for opaque to
    // clear) grows by the part o covers, back into alpha.
    const std::uint64_t under255 = 255 - 2 * ((under >> 24) & 0x7F);
    const auto mix = [&](int shift) {
        const std::uint64_t c = (colour >> shift) & 0xFF, u = (under >> shift) & 0xFF;
        return static_cast<std::uint32_t>((((c + 1) * (opacity + 1) + (u + 1) * (256 - opacity)) >> 8) - 1) & 0xFF;
    };
    const std::uint32_t covered = static_cast<std::uint32_t>((((256 - under255) * opacity - 1) >> 8) + under255) & 0xFF;
    const std::uint32_t alpha = 128 - ((covered + 1) >> 1);
    return alpha << 24 | mix(16) << 16 | mix(8) << 8 | mix(0);
}

template <class FillRun>
bool MetafileCanvas::FillWith(long long left, long long top, long long right, long long bottom, FillRun fillRun)
{
    const auto* im = static_cast<const gdImage*>(m_picture);
    if (!im)
        return false;
    const auto fill = [&](long long x0, long long y0, long long x1, long long y1) {
        x0 = std::max({x0, left, 0LL});
        y0 = std::max({y0, top, 0LL});
        x1 = std::min({x1, right, static_cast<long long>(m_width) - 1});
        y1 = std::min({y1, bottom, static_cast<long long>(m_height) - 1});
        for (long long y = y0; y <= y1 && x0 <= x1; ++y)
            fillRun(m_pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width), x0, x1, y);
    };
    if (!im->clip || im->clip->count <= 0) {
        fill(0, 0, m_width - 1, m_height - 1);
        return true;
    }
    // A pixel is set when any clipping rectangle holds it; those overlapping set it twice alike.
    for (int i = 0; i < im->clip->count; ++i) {
        const gdClipRectangle& r = im->clip->list[i];
        fill(r.x_min, r.y_min, r.x_max, r.y_max);
    }
    return true;
}

bool MetafileCanvas::Flood(long long x, long long y, std::uint32_t colour, bool surface)
{
    const auto* im = static_cast<const gdImage*>(m_picture);
    if (!im || (im->clip && im->clip->count > 0))
        return false;
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return true;
    const auto rowOf = [&](long long row) { return m_pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width); };
    const std::uint32_t old = rowOf(y)[x];
    // Filled pixels hold the colour, which neither kind of fill takes again.
    const auto fills = [&](std::uint32_t p) { return surface ? p == old && p != colour : p != colour; };
    // Runs to fill, one row at a time, from a pixel of each: the device's own fill recurses into
    // every run beside a filled one, and sets the same pixels.
    std::vector<std::pair<int, int>> seeds{{static_cast<int>(x), static_cast<int>(y)}};
    while (!seeds.empty()) {
        const auto [seedX, seedY] = seeds.back();
        seeds.pop_back();
        std::uint32_t* row = rowOf(seedY);
        if (!fills(row[seedX]))
            continue;
        int left = seedX, right = seedX;
        while (left > 0 && fills(row[left - 1]))
            --left;
        while (right < m_width - 1 && fills(row[right + 1]))
            ++right;
        std::fill(row + left, row + right + 1, colour);
        for (const int next : {seedY - 1, seedY + 1}) {
            if (next < 0 || next >= m_height)
                continue;
            const std::uint32_t* beside = rowOf(next);
            bool inRun = false;
            for (int i = left; i <= right; ++i) {
                const bool takes = fills(beside[i]);
                if (takes && !inRun)
                    seeds.emplace_back(i, next);
                inRun = takes;
            }
        }
    }
    return true;
}

void MetafileCanvas::SetPixel(long long x, long long y, std::uint32_t colour)
{
    const auto* im = static_cast<const gdImage*>(m_picture);
    if (!im || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    if (im->clip && im->clip->count > 0) {
        bool inside = false;
        for (int i = 0; i < im->clip->count && !inside; ++i) {
            const gdClipRectangle& r = im->clip->list[i];
            inside = y >= r.y_min && y <= r.y_max && x >= r.x_min && x <= r.x_max;
        }
        if (!inside)
            return;
    }
    m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)] = colour;
}

bool MetafileCanvas::PlainLines() const
{
    const auto* im = static_cast<const gdImage*>(m_picture);
    return im && im->thick == 1 && !im->alphaBlendingFlag;
}

void MetafileCanvas::Detach()
{
    if (!m_picture)
        return;
    // The rows stay with the picture (the library frees them); its store is no longer these pixels.
    static_cast<gdImage*>(m_picture)->_tpixels = nullptr;
    m_picture = nullptr;
}

MetafileTextWidths::MetafileTextWidths(wmfAPI* api) : m_api(api), m_outer(t_textWidths)
{
    t_textWidths = this;
}

MetafileTextWidths::~MetafileTextWidths()
{
    t_textWidths = m_outer;
}

MetafileTextWidths* MetafileTextWidths::Of(const wmfAPI* api)
{
    for (MetafileTextWidths* widths = t_textWidths; widths; widths = widths->m_outer) {
        if (widths->m_api == api)
            return widths;
    }
    return nullptr;
}

MetafileTextWidths::FaceGlyphs& MetafileTextWidths::GlyphsOf(const void* face)
{
    for (FaceGlyphs& kept : m_faces) {
        if (kept.face == face)
            return kept;
    }
    m_faces.emplace_back();
    m_faces.back().face = face;
    return m_faces.back();
}

float MetafileTextWidths::Width(wmfFont* font, const char* str)
{
    FT_Face face = font ? WMF_FONT_FTFACE(font) : nullptr;
    if (!face || !str)
        return 0;
    // The library's measure: the advances and kerning at 12 points and 300 x 100 dots an inch,
    // summed as whole pixels in a float, each character's code taken sign and all.
    FT_Set_Char_Size(face, 0, 12 * 64, 300, 100);
    FT_Set_Transform(face, nullptr, nullptr);
    const bool kerning = FT_HAS_KERNING(face);
    FaceGlyphs& kept = GlyphsOf(face);
    FT_UInt previous = 0;
    float width = 0;
    for (const char* p = str; *p; ++p) {
        Glyph& glyph = kept.glyphs[static_cast<unsigned char>(*p)];
        if (!glyph.indexed) {
            glyph.index = FT_Get_Char_Index(face, static_cast<FT_ULong>(*p));
            glyph.indexed = true;
        }
        if (kerning && previous && glyph.index) {
            FT_Vector delta{};
            FT_Get_Kerning(face, previous, glyph.index, 0, &delta);
            width += static_cast<float>(delta.x >> 6);
        }
        if (glyph.index) {
            if (!glyph.loaded) {
                const bool loaded = FT_Load_Glyph(face, glyph.index, FT_LOAD_DEFAULT) == 0;
                readwork::Add(readwork::MetafileGlyphsMeasured, 1);
                if (loaded && face->glyph) {
                    glyph.advance = face->glyph->advance.x >> 6;
                    glyph.loaded = true;
                } else if (face->glyph) {
                    // Not kept: the library adds what the glyph slot holds after a failed load.
                    width += static_cast<float>(face->glyph->advance.x >> 6);
                }
            }
            if (glyph.loaded)
                width += static_cast<float>(glyph.advance);
        }
        previous = glyph.index;
    }
    return width * 72 / (300 * 12);
}

MetafileWorkLimit::MetafileWorkLimit(wmfAPI* api, std::uint64_t fileBytes) : m_outer(t_workLimit)
{
    const wmf_gd_t* device = WMF_GD_GetData(api);
    const std::uint64_t pixels = std::uint64_t{device->width} * device->height;
    m_pixelsLeft = static_cast<double>(
        std::clamp(lwplatform::MetafileDrawingBudget(fileBytes, pixels), kMetafileMinShapePixels, kMetafileMaxShapePixels));
    m_glyphPixelsLeft = static_cast<double>(std::min(kTextPictures * pixels, kMaxTextPixels));
    t_workLimit = this;
}

MetafileWorkLimit::~MetafileWorkLimit()
{
    t_workLimit = m_outer;
}

MetafileWorkLimit* MetafileWorkLimit::Current()
{
    return t_workLimit;
}

bool MetafileWorkLimit::TakeShape(double pixels)
{
    const double cost = std::isfinite(pixels) ? std::max(1.0, pixels) : m_pixelsLeft + 1;
    if (m_spent || !(cost <= m_pixelsLeft)) {
        m_spent = true;
        readwork::Add(readwork::MetafileShapesLeftOut, 1);
        return false;
    }
    m_pixelsLeft -= cost;
    readwork::Add(readwork::MetafileShapes, 1);
    readwork::Add(readwork::MetafilePixels, static_cast<std::uint64_t>(cost));
    return true;
}

bool MetafileWorkLimit::TakeGlyph(double pixels)
{
    const double cost = std::isfinite(pixels) ? std::max(1.0, pixels) : m_glyphPixelsLeft + 1;
    if (m_glyphsSpent || !(cost <= m_glyphPixelsLeft)) {
        m_glyphsSpent = true;
        return false;
    }
    m_glyphPixelsLeft -= cost;
    return true;
}

} // namespace cxkit
