/*
 * Turns tool feedback kept in picture coordinates into inverted pixels of window blocks. Most
 * setters store a new shape and call Invalidate, which asks GetBounds for the new client rectangle
 * and has the window redraw it together with the old one. Draw then works on one block at a time,
 * subtracting the block's origin from client coordinates. GetBounds and Draw each convert through
 * GetFrame afresh, so both depend on the window of the moment and yield an empty rectangle or no
 * drawing without one. The brush outline takes its shape from the current tool's tip instead of
 * storing it.
 */
#include "tools/OverlayObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "document/PixMapARGB32.h"
#include "tools/Brush.h"
#include "tools/ToolHost.h"
#include "tools/ToolModeSrv.h"

// ---- OverlayObject ----

void OverlayObject::SetVisible(bool value)
{
    if (value == visible)
        return;
    // The flag changes before the area is invalidated, so a redraw triggered by it already sees
    // the new state.
    visible = value;
    if (ToolFrame* f = GetFrame())
        f->InvalidateRect(GetBounds());
}

ToolFrame* OverlayObject::GetFrame() const
{
    if (frame)
        return frame;
    const ToolHost* host = GetToolHost();
    return host ? host->GetActiveFrame() : nullptr;
}

void OverlayObject::Invalidate(bool onlyIfMoved)
{
    // The caller has already stored the new shape, so the old area survives only in lastBounds.
    const GRect bounds = GetBounds();
    // A hidden overlay passes this test even when unmoved, because it still has to be shown.
    if (visible && onlyIfMoved && bounds == lastBounds)
        return;
    visible = true;
    if (ToolFrame* f = GetFrame())
        f->InvalidateRect(GRect::Union(lastBounds, bounds));
    // Remembered here as well as in Paint, so a second change before the next redraw starts from
    // this area; the earlier one is already invalidated.
    lastBounds = bounds;
}

namespace {

// The rectangle of the corners in either order.
GRect OvObNormalized(const GRect& r)
{
    return GRect(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom));
}

// The client rectangle of a picture rectangle, grown by the outline; empty without a window.
GRect OvObClientRect(const OverlayObject& overlay, const GRect& picture)
{
    const ToolFrame* f = overlay.GetFrame();
    return f ? f->PictureRectToClient(picture, true) : GRect();
}

// A window point in block coordinates.
GPoint OvObBlockPoint(const ToolFrame& f, const GPoint& picture, const OverlayDrawContext& c)
{
    const GPoint p = f.PictureToClient(picture);
    return GPoint(p.x - c.x, p.y - c.y);
}

} // namespace

// ---- PictureAlignedOvOb, IconOvOb, CloneSrcOvOb ----

void PictureAlignedOvOb::SetPosition(const P2D& value)
{
    position = value;
    Invalidate(true);
}

GRect IconOvOb::GetBounds() const
{
    const ToolFrame* f = GetFrame();
    if (!f)
        return GRect();
    // Only the position is converted to client coordinates; hotSpot and size are used as client
    // pixels, so the icon keeps its size at every zoom.
    const GPoint p = f->PictureToClientF(position.x, position.y);
    const int left = p.x - hotSpot.x;
    const int top = p.y - hotSpot.y;
    return GRect(left, top, left + size.cx, top + size.cy);
}

void CloneSrcOvOb::Draw(const OverlayDrawContext& c)
{
    if (!c.map)
        return;
    const GRect r = GetBounds() - GPoint(c.x, c.y);
    if (r.IsEmpty())
        return;
    // A cross whose arms meet 9 pixels right of and below the icon's top left corner.
    c.map->InvertLine(r.left, r.top + 9, r.right, r.top + 9);
    c.map->InvertLine(r.left + 9, r.top, r.left + 9, r.bottom);
}

// ---- BrushOutlineOvOb ----

namespace {

// The current tool's brush when it is a painting brush with a tip; else null.
const LW::Brush* OutlineBrush()
{
    const ToolHost* host = GetToolHost();
    const ToolModeSrv* tools = host ? host->GetToolModeSrv() : nullptr;
    const ToolMode* tool = tools ? tools->GetCurrent() : nullptr;
    const auto* brush = dynamic_cast<const LW::Brush*>(tool ? tool->GetBrush() : nullptr);
    // Callers may divide the tip into rows of GetTipSide() bytes without testing for a null mask
    // or a zero side.
    return brush && brush->GetTipSide() > 0 && brush->GetTip() ? brush : nullptr;
}

} // namespace

GRect BrushOutlineOvOb::GetBounds() const
{
    const LW::Brush* b = OutlineBrush();
    const ToolFrame* f = GetFrame();
    if (!b || !f)
        return GRect();
    // Draw does not centre a tip of side 1: at zoom 8 it covers p to p + 8. Counting the side as 2
    // gives p - 8 to p + 8, which contains that square; a side of 8 would end at p + 4.
    const int n = b->GetTipSide() == 1 ? 2 : b->GetTipSide();
    const double zoom = f->GetZoom();
    const int side = static_cast<int>(std::ceil(n * zoom));
    const int half = side / 2;
    const GPoint p = f->PictureToClientF(position.x, position.y);
    return GRect(p.x - half, p.y - half, p.x - half + side, p.y - half + side);
}

void BrushOutlineOvOb::Draw(const OverlayDrawContext& c)
{
    const LW::Brush* b = OutlineBrush();
    const ToolFrame* f = GetFrame();
    if (!b || !f || !c.map || !c.map->GetBits())
        return;
    const int n = b->GetTipSide();
    const std::uint8_t* mask = b->GetTip();
    const double zoom = f->GetZoom();
    // Written as a negation so that a NaN zoom is turned away too, before the division.
    if (!(zoom > 0))
        return;
    // Mask cells per client pixel in 16.16 fixed point: 32768 at zoom 2, 131072 at zoom 0.5. Step
    // and s are both rounded down, so i * step >> 16 stays below n for every i below s.
    const std::int64_t step = static_cast<std::int64_t>(65536.0 / zoom);
    const int s = static_cast<int>(n * zoom);
    const int h = static_cast<int>((n & ~1) * zoom * 0.5);
    if (step <= 0 || s <= 0)
        return;
    const GPoint centre = f->PictureToClientF(position.x, position.y);
    // The square's top left corner in block coordinates, negative when it starts left of or above
    // the block.
    const int x0 = centre.x - c.x - h;
    const int y0 = centre.y - c.y - h;
    const int mapW = c.map->GetWidth();
    const int mapH = c.map->GetHeight();
    // Does not check its indices; each use below must rule out cells outside the n x n mask first.
    auto cell = [mask, n](std::int64_t row, std::int64_t col) { return mask[row * n + col] != 0; };
    // Rows outside the block invert nothing; a row's columns run up to the block's right edge.
    const int firstRow = std::max(0, -y0);
    const int lastRow = std::min(s, mapH - y0);
    const int lastCol = std::min(s, mapW - x0);
    // Columns left of the block invert nothing either, but the walk's state at the block's edge
    // depends on them. After a column whose next column reads the same mask cell the state is
    // that cell's (both branches agree), so the walk may start there; at zooms above 1 such a
    // column lies at most a few columns back. Else it starts at the row's beginning.
    const int firstCol = std::max(0, -x0);
    if (firstCol >= lastCol)
        return; // the square lies wholly left or right of the block
    // At zoom 4 with firstCol 8, columns 7 and 8 read cells 1 and 2, but 6 and 7 both read cell 1,
    // so the walk resumes at column 7.
    int resume = 0;
    for (int k = firstCol - 1; k >= 0 && k >= firstCol - 4; --k)
        if (((k + 1) * step) >> 16 == (k * step) >> 16) {
            resume = k + 1;
            break;
        }
    for (int j = firstRow; j < lastRow; ++j) {
        const int y = y0 + j;
        const std::int64_t v = j * step;
        const std::int64_t r = v >> 16;
        // Whether the walk is within a run of set cells, as left behind by the column before the
        // resume point.
        bool inside = resume > 0 && cell(r, ((resume - 1) * step) >> 16);
        for (int i = resume; i < lastCol; ++i) {
            const int x = x0 + i;
            const std::int64_t u = i * step;
            const std::int64_t col = u >> 16;
            bool invert = false;
            if (!inside) {
                if (cell(r, col)) {
                    // The left edge of a run: the first column of the square, or a set cell with a
                    // clear one a step to its left.
                    invert = u - step < 0 || !cell(r, (u - step) >> 16);
                    inside = true;
                }
            } else if (i == s - 1 || j == s - 1) {
                // The outline is closed by hand on the last row and column, because a further step
                // may still land in the mask. With n = 5 and zoom 1.5, s is 7 and step 43690; one
                // step past column 6 reads cell 4, not 5.
                invert = true;
                const std::int64_t next = (u + step) >> 16;
                if (next < n && !cell(r, next))
                    inside = false;
            } else {
                const std::int64_t next = (u + step) >> 16;
                if (next >= n) {
                    invert = true;
                } else if (!cell(r, next)) {
                    // The right edge: the next column is clear, so the run ends after this pixel.
                    invert = true;
                    inside = false;
                } else {
                    // Between the side edges a pixel belongs to the outline only where the cell a
                    // step above or below is clear or outside the mask. The range tests must come
                    // first, since cell() would read past the mask.
                    invert = v - step < 0 || ((v + step) >> 16) >= n || !cell((v - step) >> 16, col) ||
                             !cell((v + step) >> 16, col);
                }
            }
            // Columns left of the block are walked only for their effect on inside.
            if (invert && x >= 0)
                c.map->InvertPixel(x, y);
        }
    }
}

// ---- LineOvOb ----

void LineOvOb::SetPoints(const GPoint& start, const GPoint& end)
{
    p1 = start;
    p2 = end;
    Invalidate(true);
}

void LineOvOb::SetEnd(const GPoint& end)
{
    p2 = end;
    Invalidate(true);
}

GRect LineOvOb::GetBounds() const
{
    // The end may lie left of or above the start, so the corners are ordered before conversion.
    return OvObClientRect(*this, OvObNormalized(GRect(p1, p2)));
}

void LineOvOb::Draw(const OverlayDrawContext& c)
{
    const ToolFrame* f = GetFrame();
    if (!f || !c.map)
        return;
    c.map->InvertLine(OvObBlockPoint(*f, p1, c), OvObBlockPoint(*f, p2, c));
}

// ---- RectOvOb ----

void RectOvOb::SetRect(const GRect& value)
{
    rect = value;
    Invalidate(true);
}

GRect RectOvOb::FigureRect() const
{
    if (!ellipse)
        return rect;
    // For an ellipse, rect holds the centre in left and top and a corner of the enclosing box in
    // right and bottom; the opposite corner is mirrored through the centre. (50, 40, 60, 45)
    // becomes (40, 35, 60, 45).
    return GRect(2 * rect.left - rect.right, 2 * rect.top - rect.bottom, rect.right, rect.bottom);
}

GRect RectOvOb::GetBounds() const
{
    return OvObClientRect(*this, OvObNormalized(FigureRect()));
}

void RectOvOb::Draw(const OverlayDrawContext& c)
{
    if (!c.map)
        return;
    // Normalised as for the bounds: a rectangle given right to left (a drag up and to the left)
    // draws the same figure as one given left to right.
    const GRect r = OvObClientRect(*this, OvObNormalized(FigureRect()));
    if (r.IsEmpty())
        return;
    const GRect block = r - GPoint(c.x, c.y);
    if (ellipse)
        c.map->InvertEllipse(block);
    else
        c.map->InvertFrame(block);
}

// ---- PolygonOvOb ----

void PolygonOvOb::AddPoint(const GPoint& point)
{
    points.push_back(point);
    // Passes false, as the other point setters do: a point changed inside the bounding box alters
    // the outline but not the bounds, and must still be redrawn.
    Invalidate(false);
}

void PolygonOvOb::AppendPoints(GVector<GPoint>::const_iterator first, GVector<GPoint>::const_iterator last)
{
    points.insert(points.end(), first, last);
    Invalidate(false);
}

void PolygonOvOb::EraseFrom(std::size_t index)
{
    // An index at or past the end removes nothing, yet the call still shows and redraws the
    // overlay.
    if (index < points.size())
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(index), points.end());
    Invalidate(false);
}

void PolygonOvOb::Clear()
{
    points.clear();
    // The new bounds hold no points; the union with lastBounds is what gets the old outline
    // erased.
    Invalidate(false);
}

void PolygonOvOb::SetLastPoint(const GPoint& point)
{
    // With no points yet, the point becomes the first one, since back() needs a non-empty list.
    if (points.empty())
        points.push_back(point);
    else
        points.back() = point;
    Invalidate(false);
}

void PolygonOvOb::SetPoints(const GVector<GPoint>& value)
{
    points = value;
    Invalidate(false);
}

GRect PolygonOvOb::GetBounds() const
{
    if (points.empty())
        return OvObClientRect(*this, GRect());
    GRect r(points.front(), points.front());
    for (const GPoint& p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return OvObClientRect(*this, r);
}

void PolygonOvOb::Draw(const OverlayDrawContext& c)
{
    const ToolFrame* f = GetFrame();
    if (!f || !c.map || points.size() < 2)
        return;
    GPoint previous = OvObBlockPoint(*f, points.front(), c);
    // Joins neighbouring points only, so n points give n - 1 lines and the figure stays open
    // unless the last point repeats the first.
    for (std::size_t i = 1; i < points.size(); ++i) {
        const GPoint next = OvObBlockPoint(*f, points[i], c);
        c.map->InvertLine(previous, next);
        previous = next;
    }
}
