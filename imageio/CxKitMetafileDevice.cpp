#include "imageio/CxKitMetafileDevice.h"

#include <libwmf/defs.h>
#include <libwmf/gd.h>
#include <libwmf/ipa.h>
#include <libwmf/macro.h>

#include <algorithm>
#include <cmath>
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
    void (*drawLine)(wmfAPI*, wmfDrawLine_t*) = nullptr;
    void (*polyLine)(wmfAPI*, wmfPolyLine_t*) = nullptr;
    void (*drawPolygon)(wmfAPI*, wmfPolyLine_t*) = nullptr;
    void (*drawPolypolygon)(wmfAPI*, wmfPolyPoly_t*) = nullptr;
    void (*drawRectangle)(wmfAPI*, wmfDrawRectangle_t*) = nullptr;
    void (*ropDraw)(wmfAPI*, wmfROP_Draw_t*) = nullptr;
    void (*regionFrame)(wmfAPI*, wmfPolyRectangle_t*) = nullptr;
    void (*regionPaint)(wmfAPI*, wmfPolyRectangle_t*) = nullptr;
    void (*drawText)(wmfAPI*, wmfDrawText_t*) = nullptr;
};
DeviceFunctions g_device;

using Points = std::vector<wmfD_Coord>;

// The region drawn into, in the drawing's coordinates, with its pixel size.
struct Visible {
    double left = 0, top = 0, right = 0, bottom = 0;
    double unitsPerPixel = 1;
    double diagonal = 1;
    double penLimit = 1; // the widest pen a shape is drawn with
};

Visible VisibleOf(wmfAPI* api, const wmfDC* dc)
{
    const wmf_gd_t* device = WMF_GD_GetData(api);
    const wmfD_Rect& box = device->bbox;
    Visible v;
    const double w = static_cast<double>(box.BR.x) - box.TL.x;
    const double h = static_cast<double>(box.BR.y) - box.TL.y;
    v.unitsPerPixel = std::max(w / std::max(1u, device->width), h / std::max(1u, device->height));
    v.diagonal = std::hypot(w, h);
    // A pen twice as wide as the picture's shorter side covers it across wherever it runs; the
    // drawing library's work grows with the square of the width, so a wider one only costs time.
    v.penLimit = std::min(v.diagonal, 2 * std::min(w, h) + 8 * v.unitsPerPixel);
    // Wide enough that a pen along the edge of the clipped shape leaves no mark on the picture.
    const double pen = dc && dc->pen ? std::max(std::abs(dc->pen->width), std::abs(dc->pen->height)) : 0;
    const double margin = std::min(pen, v.penLimit) + 4 * v.unitsPerPixel;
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

// The visible runs of a line through the points, each drawn as one polyline.
void DrawClippedLines(wmfAPI* api, wmfDC* dc, const Points& points, const Visible& v)
{
    Points run;
    const auto flush = [&] {
        if (run.size() >= 2 && run.size() <= std::numeric_limits<U16>::max()) {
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
    if (clipped.size() < 3 || clipped.size() > std::numeric_limits<U16>::max())
        return;
    Points copy = clipped;
    wmfPolyLine_t shape{dc, copy.data(), static_cast<U16>(copy.size())};
    g_device.drawPolygon(api, &shape);
}

void DrawLine(wmfAPI* api, wmfDrawLine_t* line)
{
    const Visible v = VisibleOf(api, line->dc);
    const PenLimit pen(line->dc, v.penLimit);
    wmfDrawLine_t clipped = *line;
    if (ClipSegment(clipped.from, clipped.to, v))
        g_device.drawLine(api, &clipped);
}

void PolyLine(wmfAPI* api, wmfPolyLine_t* line)
{
    const Visible v = VisibleOf(api, line->dc);
    const PenLimit pen(line->dc, v.penLimit);
    DrawClippedLines(api, line->dc, Points(line->pt, line->pt + line->count), v);
}

void DrawPolygon(wmfAPI* api, wmfPolyLine_t* polygon)
{
    if (polygon->count < 3 || !AllFinite(polygon->pt, polygon->count))
        return;
    const Visible v = VisibleOf(api, polygon->dc);
    const PenLimit pen(polygon->dc, v.penLimit);
    FillClippedPolygon(api, polygon->dc, Points(polygon->pt, polygon->pt + polygon->count), v);
}

void DrawPolypolygon(wmfAPI* api, wmfPolyPoly_t* polygons)
{
    const Visible v = VisibleOf(api, polygons->dc);
    const PenLimit pen(polygons->dc, v.penLimit);
    std::vector<Points> clipped;
    for (U16 i = 0; i < polygons->npoly; ++i) {
        if (!polygons->pt[i] || polygons->count[i] < 3 || !AllFinite(polygons->pt[i], polygons->count[i]))
            continue;
        Points part = ClipPolygon(Points(polygons->pt[i], polygons->pt[i] + polygons->count[i]), v);
        if (part.size() >= 3 && part.size() <= std::numeric_limits<U16>::max())
            clipped.push_back(std::move(part));
    }
    if (clipped.empty())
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

void DrawRectangle(wmfAPI* api, wmfDrawRectangle_t* rectangle)
{
    if (!Finite(rectangle->TL) || !Finite(rectangle->BR))
        return;
    const Visible v = VisibleOf(api, rectangle->dc);
    const PenLimit pen(rectangle->dc, v.penLimit);
    wmfDrawRectangle_t clipped = *rectangle;
    clipped.TL = Clamped(rectangle->TL, v);
    clipped.BR = Clamped(rectangle->BR, v);
    g_device.drawRectangle(api, &clipped);
}

void RopDraw(wmfAPI* api, wmfROP_Draw_t* rop)
{
    if (!Finite(rop->TL) || !Finite(rop->BR))
        return;
    const Visible v = VisibleOf(api, rop->dc);
    wmfROP_Draw_t clipped = *rop;
    clipped.TL = Clamped(rop->TL, v);
    clipped.BR = Clamped(rop->BR, v);
    g_device.ropDraw(api, &clipped);
}

// Region rectangles clamped to the picture.
template <void (*DeviceFunctions::*Function)(wmfAPI*, wmfPolyRectangle_t*)>
void RegionRectangles(wmfAPI* api, wmfPolyRectangle_t* region)
{
    const Visible v = VisibleOf(api, region->dc);
    Points tl(region->TL, region->TL + region->count), br(region->BR, region->BR + region->count);
    for (std::size_t i = 0; i < tl.size(); ++i) {
        if (!Finite(tl[i]) || !Finite(br[i]))
            return;
        tl[i] = Clamped(tl[i], v);
        br[i] = Clamped(br[i], v);
    }
    wmfPolyRectangle_t clipped = *region;
    clipped.TL = tl.data();
    clipped.BR = br.data();
    (g_device.*Function)(api, &clipped);
}

enum class ArcShape { Ellipse, Arc, Pie, Chord };

// The points of the arc from the start to the end vector (both from the centre), going the way
// the device's angles grow; the whole ellipse when they point the same way. Enough points that
// each step spans a few pixels.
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
    const int steps = std::clamp(static_cast<int>(perimeterPixels * share / 3), 8, 1440);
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
    g_device.drawText(api, text);
}

} // namespace

void GuardMetafileDevice(wmfAPI* api)
{
    auto* f = static_cast<wmfFunctionReference*>(api->function_reference);
    static std::once_flag once;
    std::call_once(once, [f] {
        g_device.drawLine = f->draw_line;
        g_device.polyLine = f->poly_line;
        g_device.drawPolygon = f->draw_polygon;
        g_device.drawPolypolygon = f->draw_polypolygon;
        g_device.drawRectangle = f->draw_rectangle;
        g_device.ropDraw = f->rop_draw;
        g_device.regionFrame = f->region_frame;
        g_device.regionPaint = f->region_paint;
        g_device.drawText = f->draw_text;
    });
    if (!g_device.drawLine || !g_device.polyLine || !g_device.drawPolygon)
        return;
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
}

} // namespace cxkit
