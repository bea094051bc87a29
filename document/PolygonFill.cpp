// Selection::SelectPolygon: even-odd scan-line fill of a closed polygon (the lasso).
//
// Each non-horizontal edge covers the rows ymin..ymax-1. Its crossing in a row is the column of its
// x in 16.16 fixed point, started at the x of its upper end and grown by the slope
// ((x2 - x1) << 16) / (y2 - y1) (integer division) once per row. In each row a span includes its
// left crossing column and excludes its right one. The fixed-point values are 64-bit, so points
// anywhere in the 32-bit range work; rows and crossings are clipped to the mask, so the points need
// not lie inside it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "document/Selection.h"

namespace {

struct Edge {
    std::int64_t ymin, ymax; // rows ymin..ymax-1
    std::int64_t x;          // 16.16 fixed point at row ymin
    std::int64_t slope;      // 16.16 fixed point per row
};

} // namespace

bool Selection::SelectPolygon(unsigned char mode, const GVector<GPoint>& points)
{
    const unsigned char value = mode == SelModeSubtract ? 0 : 255;
    std::vector<Edge> edges;
    std::vector<std::int64_t> crossings;
    try {
        edges.reserve(points.size());
        crossings.reserve(points.size());
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }

    // The polygon is closed on the way: the last point joins the first.
    const size_t n = points.size();
    for (size_t i = 0; n >= 2 && i < n; ++i) {
        const GPoint& a = points[i];
        const GPoint& b = points[(i + 1) % n];
        if (a.y == b.y)
            continue;
        const GPoint& upper = a.y < b.y ? a : b;
        const std::int64_t dx = static_cast<std::int64_t>(b.x) - a.x;
        const std::int64_t dy = static_cast<std::int64_t>(b.y) - a.y;
        edges.push_back(Edge{upper.y, std::max(a.y, b.y), static_cast<std::int64_t>(upper.x) * 65536,
                             dx * 65536 / dy});
    }

    if (mode == SelModeNew)
        PixChannel::Fill(0);
    if (edges.empty() || size.cx <= 0 || size.cy <= 0) {
        UpdateBounds();
        return true;
    }

    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.ymin < r.ymin; });
    std::int64_t lastRow = 0;
    for (const Edge& e : edges)
        lastRow = std::max(lastRow, e.ymax);
    const std::int64_t w = size.cx;
    const std::int64_t yBegin = std::max<std::int64_t>(edges.front().ymin, 0);
    const std::int64_t yEnd = std::min<std::int64_t>(lastRow, size.cy);
    unsigned char* bits = GetBits();

    // Active edges: those with ymin <= y < ymax. Edges are taken up in ymin order.
    std::vector<const Edge*> active;
    active.reserve(edges.size());
    size_t next = 0;
    for (std::int64_t y = yBegin; y < yEnd; ++y) {
        while (next < edges.size() && edges[next].ymin <= y) {
            active.push_back(&edges[next]);
            ++next;
        }
        active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->ymax <= y; }),
                     active.end());
        crossings.clear();
        for (const Edge* e : active) {
            const std::int64_t col = (e->x + (y - e->ymin) * e->slope) >> 16;
            // A crossing left of the mask turns the span on at column 0; one right of it is never
            // reached.
            crossings.push_back(std::clamp<std::int64_t>(col, 0, w));
        }
        std::sort(crossings.begin(), crossings.end());
        unsigned char* row = bits + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (size_t i = 0; i < crossings.size(); i += 2) {
            const std::int64_t from = crossings[i];
            const std::int64_t to = i + 1 < crossings.size() ? crossings[i + 1] : w;
            if (from < to)
                std::memset(row + from, value, static_cast<size_t>(to - from));
        }
    }
    UpdateBounds();
    return true;
}
