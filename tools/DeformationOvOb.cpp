/*
 * Shows a quad as an overlay and turns pointer drags into new quads through a list of zones. A
 * press copies current into saved and picks the first zone that is hit; each later step lets that
 * zone compute new corners from saved and the pointer's present place, so rounding does not build
 * up over a drag. Hit tests and drawing work in window coordinates, while the quads are changed in
 * picture coordinates. The order of the zone list matters twice: it sets which zone wins a hit
 * and, reversed, what is drawn on top.
 */
#include "tools/DeformationOvOb.h"

#include <cmath>
#include <numbers>

#include "document/PixMapARGB32.h"
#include "libs/GCL/GColor.h"

namespace {

constexpr double kDefPi = std::numbers::pi;

double DefDegrees(double radians)
{
    return radians * 180.0 / kDefPi;
}

// A finite value, else 0: nothing non-finite reaches a conversion to int.
double DefFinite(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

// Cuts toward zero and saturates at the int limits. Infinity becomes 0 rather than a limit,
// because DefFinite runs first.
int DefTrunc(double v)
{
    v = DefFinite(v);
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

GPoint DefIntPoint(const P2D& p)
{
    return GPoint(DefTrunc(p.x), DefTrunc(p.y));
}

P2D DefScale(const P2D& p, double f)
{
    return P2D(p.x * f, p.y * f);
}

P2D DefMiddle(const P2D& a, const P2D& b)
{
    return P2D((a.x + b.x) / 2, (a.y + b.y) / 2);
}

// The unit direction of a line; a line of zero length has none and gives (0, 0).
P2D DefDirection(const P2D& from, const P2D& to)
{
    const GLine2D line(from, to);
    // Written as a negation so that a NaN length is also treated as no direction.
    if (!(line.Length() > 0))
        return P2D();
    const P2D d = line.Direction();
    return std::isfinite(d.x) && std::isfinite(d.y) ? d : P2D();
}

// The angle of a vector in degrees folded into 0-180 (a zero vector gives 0).
double DefFoldedAngle(const P2D& v)
{
    // Opposite directions share one resize cursor, so 225 degrees becomes 45. Exactly 180 stays as
    // it is, and EdgeAngleCursor treats it like 0.
    double d = DefFinite(DefDegrees(DirectionAngle(P2D(), v)));
    if (d > 180)
        d -= 180;
    return d;
}

// Within 10 pixels of the point (the point's own box: -10 inclusive to +10 exclusive).
bool DefNear(const GPoint& c, const GPoint& p)
{
    return c.x - 10 <= p.x && p.x < c.x + 10 && c.y - 10 <= p.y && p.y < c.y + 10;
}

const GColor kDefHandleColor(255, 128, 0, 255);

void DefHandle(const OverlayDrawContext& c, const GPoint& at)
{
    const int x = at.x - c.x;
    const int y = at.y - c.y;
    c.map->FillRect(GRect(x - 3, y - 3, x + 4, y + 4), kDefHandleColor);
}

// Handles stand on a frame only where it has room for them on the screen, so a small or far
// zoomed-out object shows a frame with its corners rather than a block of handles: the corner
// handles need every edge this long, an edge's middle handle needs the edge this long.
constexpr double kDefCornerHandlesRoom = 16;
constexpr double kDefMiddleHandleRoom = 32;

double DefClientLength(const P2D& a, const P2D& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

bool DefCornerHandlesFit(const DeformationOvOb& f)
{
    // The last edge asks for corner 4, so this counts on corner numbers wrapping round to 0, as do
    // the zones with i - 1 and i + 2. A NaN length fails the comparison and counts as no room.
    for (int i = 0; i < 4; ++i)
        if (!(DefClientLength(f.GetCornerClient(i), f.GetCornerClient(i + 1)) >= kDefCornerHandlesRoom))
            return false;
    return true;
}

// The reference point's mark: a cross of 8-pixel arms and a ring, 53 pixels, none twice.
struct DefMarkTable {
    GPoint points[53];
    DefMarkTable()
    {
        int n = 0;
        points[n++] = GPoint(0, 0);
        for (int k = 1; k <= 8; ++k) {
            points[n++] = GPoint(-k, 0);
            points[n++] = GPoint(k, 0);
            points[n++] = GPoint(0, -k);
            points[n++] = GPoint(0, k);
        }
        // The ring leaves out (4,0), (-4,0), (0,4) and (0,-4), which the arms already hold. The
        // mark is drawn by inverting pixels, so one listed twice would turn back to its old
        // colour. The centre, 32 arm pixels and 20 ring pixels make 53.
        const GPoint ring[] = {{1, -4},  {2, -4},  {3, -3},  {4, -2},  {4, -1},  {1, 4},   {2, 4},
                               {3, 3},   {4, 2},   {4, 1},   {-1, -4}, {-2, -4}, {-3, -3}, {-4, -2},
                               {-4, -1}, {-1, 4},  {-2, 4},  {-3, 3},  {-4, 2},  {-4, 1}};
        for (const GPoint& p : ring)
            points[n++] = p;
    }
};

const DefMarkTable& DefMark()
{
    static const DefMarkTable table;
    return table;
}

} // namespace

// Degrees run like a compass folded in half: 0 and 180 are vertical, 90 is horizontal. For
// example, 45 gives 3 (upper right to lower left) and 135 gives 2 (upper left to lower right).
GripperCursor EdgeAngleCursor(double degrees)
{
    if (degrees <= 10)
        return 1;
    if (degrees < 80)
        return 3;
    if (degrees < 100)
        return 0;
    if (degrees < 170)
        return 2;
    return 1;
}

// ---- Inside ----

bool InsideGZ::HitTest(const DeformationOvOb& f, const GPoint& p) const
{
    // Counts the edges crossed by a ray going right from the point; an odd count means inside. In
    // a square from (0,0) to (10,10), the point (5,5) meets only the edge at x = 10, so the count
    // is 1.
    int crossings = 0;
    for (int i = 0; i < 4; ++i) {
        const P2D a = f.GetCornerClient(i);
        const P2D b = f.GetCornerClient(i + 1);
        // Only edges with ends on different sides of the ray's height count. This skips horizontal
        // edges, which would divide by zero below, and stops a corner at that height from being
        // counted for both edges when the outline passes through it.
        if ((a.y > p.y) == (b.y > p.y))
            continue;
        const double x = a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y);
        if (x >= p.x)
            ++crossings;
    }
    return crossings % 2 == 1;
}

void InsideGZ::Drag(DeformationOvOb&, DeformQuad& current, const DeformQuad& saved, const P2D& g, std::uint8_t)
{
    // The whole distance since the press is applied to the saved quad: pressed at (10,10) with the
    // pointer now at (15,12), the offset is (5,2) however many steps came between.
    current = saved;
    current.Offset(g - start);
}

// ---- Corners ----

bool CornerGZ::HitTest(const DeformationOvOb& f, const GPoint& p) const
{
    return DefNear(DefIntPoint(f.GetCornerClient(index)), p);
}

GripperCursor CornerGZ::GetCursor(const DeformationOvOb& f) const
{
    switch (f.GetMode()) {
    case DeformScale: {
        const P2D c = f.GetCorner(index);
        // Unit directions to both neighbours add up to the corner's bisector, whatever the edge
        // lengths. With neighbours to the right and below, the sum is (1,1), or 135 degrees, which
        // gives cursor 2.
        const P2D sum = DefDirection(c, f.GetCorner(index + 1)) + DefDirection(c, f.GetCorner(index - 1));
        return EdgeAngleCursor(DefFoldedAngle(DefScale(sum, 0.5)));
    }
    case DeformRotate: {
        const double d = DefFinite(DefDegrees(DirectionAngle(f.GetRefPoint(), f.GetCorner(index))));
        // Rounds to the nearest of eight directions: 30 degrees gives 1, so code 5, while 350
        // gives 8, which wraps to 0 for north.
        const int k = DefTrunc((d + 22.5) / 45);
        return 4 + (k >= 8 || k < 0 ? 0 : k);
    }
    default:
        return 12;
    }
}

GRect CornerGZ::GetHandleRect(const DeformationOvOb& f) const
{
    const GPoint c = DefIntPoint(f.GetCornerClient(index));
    return GRect(c.x - 4, c.y - 4, c.x + 4, c.y + 4);
}

void CornerGZ::Draw(const DeformationOvOb& f, const OverlayDrawContext& c) const
{
    if (DefCornerHandlesFit(f))
        DefHandle(c, DefIntPoint(f.GetCornerClient(index)));
}

void CornerGZ::BeginDrag(const DeformationOvOb& f, const P2D& p)
{
    start = p;
    // Measured in window coordinates, as in Drag, so that the two angles can be subtracted.
    startAngle = DirectionAngle(f.PictureToClient(f.GetRefPoint()), f.PictureToClient(p));
}

void CornerGZ::Drag(DeformationOvOb& f, DeformQuad& current, const DeformQuad& saved, const P2D& pointer,
                    std::uint8_t shift)
{
    const int i = index;
    const P2D C = saved.GetCorner(i);
    P2D g = pointer;
    switch (f.GetMode()) {
    case DeformScale: {
        // With bit 1 of shift set, the pointer is projected onto the diagonal, so a rectangle
        // keeps its proportions.
        if (shift & 1)
            g = GLine2D::ProjectPoint(GLine2D(C, saved.GetCorner(i + 2)), g);
        const P2D prev = saved.GetCorner(i - 1);
        const P2D next = saved.GetCorner(i + 1);
        P2D newPrev;
        P2D newNext;
        // The opposite corner stays, and the neighbours slide along the edges that lead to it.
        // Dragging corner (100,50) of a rectangle from (0,0) to (120,80) moves (100,0) to (120,0)
        // and (0,50) to (0,80). Both intersections are found before anything is written, so a
        // failed one leaves the quad of the previous step whole.
        if (GLine2D::Intersect(GLine2D(g, g + (prev - C)), GLine2D(prev, saved.GetCorner(i - 2)), newPrev) != 0)
            return;
        if (GLine2D::Intersect(GLine2D(g, g + (next - C)), GLine2D(next, saved.GetCorner(i + 2)), newNext) != 0)
            return;
        current.SetThreeCorners(i - 1, newPrev, g, newNext);
        return;
    }
    case DeformRotate: {
        const double a = DirectionAngle(f.PictureToClient(f.GetRefPoint()), f.PictureToClient(g));
        // Copied before current is reset, because GetRefPoint reads that same quad. An anchored
        // point does not move when the quad turns about it, so the centre holds through the drag.
        const P2D centre = f.GetRefPoint();
        current = saved;
        current.Rotate(a - startAngle, centre);
        return;
    }
    case DeformSkew:
    case DeformPerspective: {
        const bool perspective = f.GetMode() == DeformPerspective;
        const P2D P = saved.GetCorner(i - 1);
        const P2D N = saved.GetCorner(i + 1);
        const GLine2D cn(C, N);
        const GLine2D pc(P, C);
        // The pointer's nearer edge line is the one that slides, and only movement along it
        // counts. With C (0,0), N (100,0) and a delta of (10,0), skew gives (10,0) and (110,0);
        // perspective moves the far end the opposite way, giving (10,0) and (90,0).
        if (GLine2D::Distance(cn, g) <= GLine2D::Distance(pc, g)) {
            const P2D delta = GLine2D::ProjectPoint(cn, g) - GLine2D::ProjectPoint(cn, start);
            current.SetEdge(i, C + delta, perspective ? N - delta : N + delta);
        } else {
            const P2D delta = GLine2D::ProjectPoint(pc, g) - GLine2D::ProjectPoint(pc, start);
            current.SetEdge(i - 1, perspective ? P - delta : P + delta, C + delta);
        }
        return;
    }
    default:
        current.SetCorner(i, g);
        return;
    }
}

// ---- Edges ----

bool BorderGZ::HitTest(const DeformationOvOb& f, const GPoint& p) const
{
    if (f.GetMode() == DeformRotate)
        return false;
    const P2D a = f.GetCornerClient(index);
    const P2D b = f.GetCornerClient(index + 1);
    const P2D m = DefMiddle(a, b);
    // The edge is turned about its middle onto the horizontal axis, so the test becomes a plain
    // box, 10 pixels to either side and as long as the edge. A vertical edge gets its angle
    // directly, as its slope would divide by zero.
    const double angle = b.x == a.x ? kDefPi / 2 : std::atan((b.y - a.y) / (b.x - a.x));
    const P2D v = RotateP2D(a - m, angle);
    const P2D w = RotateP2D(P2D(p) - m, angle);
    const GRect band = GRect(DefTrunc(-v.x), -10, DefTrunc(v.x), 10).Normalized();
    const GPoint q = DefIntPoint(w);
    return band.left <= q.x && q.x < band.right && band.top <= q.y && q.y < band.bottom;
}

GripperCursor BorderGZ::GetCursor(const DeformationOvOb& f) const
{
    const P2D a = f.GetCornerClient(index);
    const P2D b = f.GetCornerClient(index + 1);
    switch (f.GetMode()) {
    case DeformScale:
        // Scaling moves an edge across itself, so the cursor follows its normal; skewing slides it
        // along itself, so there the cursor follows the edge.
        return EdgeAngleCursor(DefFoldedAngle(GLine2D(a, b).Normal()));
    case DeformSkew:
        return EdgeAngleCursor(DefFoldedAngle(b - a));
    default:
        return 12;
    }
}

void BorderGZ::Draw(const DeformationOvOb& f, const OverlayDrawContext& c) const
{
    const GPoint a = DefIntPoint(f.GetCornerClient(index));
    const GPoint b = DefIntPoint(f.GetCornerClient(index + 1));
    c.map->InvertSegment(GRect(a.x - c.x, a.y - c.y, b.x - c.x, b.y - c.y));
    const DeformMode mode = f.GetMode();
    // An edge of 20 window pixels is long enough for corner handles but not for one in its middle.
    if ((mode == DeformScale || mode == DeformSkew || mode == DeformFree) &&
        DefClientLength(P2D(a), P2D(b)) >= kDefMiddleHandleRoom && DefCornerHandlesFit(f))
        DefHandle(c, DefIntPoint(DefMiddle(P2D(a), P2D(b))));
}

void BorderGZ::Drag(DeformationOvOb& f, DeformQuad& current, const DeformQuad& saved, const P2D& g,
                    std::uint8_t shift)
{
    const int i = index;
    const P2D C0 = saved.GetCorner(i);
    const P2D C1 = saved.GetCorner(i + 1);
    switch (f.GetMode()) {
    case DeformScale: {
        // The dragged edge stays parallel to itself, and its ends slide along the neighbouring
        // sides. Pulling the edge (100,0)-(100,50) of a rectangle to x = 130 gives
        // (130,0)-(130,50).
        const GLine2D through(g, g + (C1 - C0));
        if (!(shift & 1)) {
            P2D n0;
            P2D n1;
            if (GLine2D::Intersect(through, GLine2D(C0, saved.GetCorner(i - 1)), n0) != 0)
                return;
            if (GLine2D::Intersect(through, GLine2D(C1, saved.GetCorner(i + 2)), n1) != 0)
                return;
            current.SetEdge(i, n0, n1);
            return;
        }
        const P2D M = DefMiddle(C0, C1);
        // With bit 1 of shift set, the whole quad scales about the middle of the opposite edge.
        // With M (100,25), M2 (0,25) and q (150,25) the factor is 1.5, so corner (100,0) goes to
        // (150,-12.5) and (0,0) to (0,-12.5).
        const P2D M2 = DefMiddle(saved.GetCorner(i + 2), saved.GetCorner(i + 3));
        P2D q;
        if (GLine2D::Intersect(GLine2D(M, M2), through, q) != 0)
            return;
        const double span = (M - M2).Length();
        if (!(span > 0))
            return;
        double factor = (q - M2).Length() / span;
        // Lengths carry no sign: when q lies on the other side of M2 from M, the factor turns
        // negative and the quad is mirrored.
        if (!((q.x - M2.x) * (M.x - M2.x) >= 0 && (q.y - M2.y) * (M.y - M2.y) >= 0))
            factor = -factor;
        P2D k[4];
        for (int j = 0; j < 4; ++j)
            k[j] = M2 + DefScale(saved.GetCorner(i + j) - M2, factor);
        current.SetCorners(i, k[0], k[1], k[2], k[3]);
        return;
    }
    case DeformSkew:
    case DeformPerspective: {
        const GLine2D edge(C0, C1);
        // Only the part of the movement along the edge counts, so the edge slides on its own line.
        const P2D delta = GLine2D::ProjectPoint(edge, g) - GLine2D::ProjectPoint(edge, start);
        current.SetEdge(i, C0 + delta, C1 + delta);
        return;
    }
    case DeformFree: {
        const P2D delta = g - start;
        current.SetEdge(i, C0 + delta, C1 + delta);
        return;
    }
    default:
        return;
    }
}

// ---- Reference point ----

bool RefPointGZ::HitTest(const DeformationOvOb& f, const GPoint& p) const
{
    return DefNear(DefIntPoint(f.PictureToClient(f.GetRefPoint())), p);
}

GRect RefPointGZ::GetHandleRect(const DeformationOvOb& f) const
{
    const GPoint r = DefIntPoint(f.PictureToClient(f.GetRefPoint()));
    return GRect(r.x - 9, r.y - 9, r.x + 9, r.y + 9);
}

void RefPointGZ::Draw(const DeformationOvOb& f, const OverlayDrawContext& c) const
{
    const GPoint r = DefIntPoint(f.PictureToClient(f.GetRefPoint()));
    for (const GPoint& d : DefMark().points)
        c.map->InvertPixel(r.x + d.x - c.x, r.y + d.y - c.y);
}

void RefPointGZ::Drag(DeformationOvOb& f, DeformQuad&, const DeformQuad&, const P2D& g, std::uint8_t)
{
    const GPoint at = DefIntPoint(f.PictureToClient(g));
    anchor = 0;
    // Snapping is tested in window pixels, so its reach does not depend on the zoom. The last
    // match wins: where the boxes overlap, the centre beats the edge middles, and these beat the
    // corners. With no match the anchor stays 0 and the free position applies.
    for (RefAnchor candidate : {2, 4, 6, 8, 3, 5, 7, 9, 1})
        if (DefNear(DefIntPoint(f.PictureToClient(f.AnchorPoint(candidate))), at))
            anchor = candidate;
    freePosition = g;
}

// ---- The frame ----

DeformationOvOb::DeformationOvOb()
{
    // The first hit wins, so the corners precede the edges, whose bands overlap them, and outside
    // comes last because it accepts every point. The list points to members of this object, which
    // is why copying is deleted.
    for (CornerGZ& c : corners)
        zones.push_back(&c);
    for (BorderGZ& b : borders)
        zones.push_back(&b);
    zones.push_back(&inside);
    zones.push_back(&outside);
}

void DeformationOvOb::SetMode(DeformMode value)
{
    if (value == mode)
        return;
    const DeformMode old = mode;
    mode = value;
    // Only rotation has a reference point zone. It goes first so that it can be grabbed even where
    // it sits on a corner.
    if (value == DeformRotate)
        zones.insert(zones.begin(), &refPoint);
    else if (old == DeformRotate && !zones.empty() && zones.front() == &refPoint)
        zones.erase(zones.begin());
    else
        return;
    Invalidate(false);
}

void DeformationOvOb::SetQuad(const DeformQuad& quad)
{
    // Only current changes; saved keeps the quad of the last press until the next BeginDrag.
    current = quad;
    Invalidate(false);
}

void DeformationOvOb::SetRefPoint(RefAnchor anchor, const P2D& freePosition)
{
    refPoint.anchor = anchor;
    refPoint.freePosition = freePosition;
}

P2D DeformationOvOb::AnchorPoint(RefAnchor anchor) const
{
    switch (anchor) {
    case 1: {
        P2D sum;
        for (int i = 0; i < 4; ++i)
            sum = sum + current.GetCorner(i);
        return DefScale(sum, 0.25);
    }
    case 2: case 4: case 6: case 8:
        // Anchors 2, 4, 6 and 8 give corners 0 to 3.
        return current.GetCorner(anchor / 2 - 1);
    case 3: case 5: case 7: case 9: {
        // Anchors 3, 5, 7 and 9 give edges 0 to 3; edge 3 runs from corner 3 back to corner 0.
        const int edge = (anchor - 3) / 2;
        return DefMiddle(current.GetCorner(edge), current.GetCorner(edge + 1));
    }
    default:
        return refPoint.freePosition;
    }
}

P2D DeformationOvOb::GetRefPoint() const
{
    return AnchorPoint(refPoint.anchor);
}

P2D DeformationOvOb::PictureToClient(const P2D& p) const
{
    const ToolFrame* f = GetFrame();
    if (!f || !std::isfinite(p.x) || !std::isfinite(p.y))
        return P2D();
    return P2D(f->PictureToClientF(p.x, p.y));
}

P2D DeformationOvOb::ClientToPicture(const GPoint& p) const
{
    const ToolFrame* f = GetFrame();
    return P2D(f ? f->ClientToPicture(p) : p);
}

GripperZone* DeformationOvOb::FindZone(const GPoint& client) const
{
    for (GripperZone* z : zones)
        if (z->HitTest(*this, client))
            return z;
    return const_cast<OutsideGZ*>(&outside);
}

GripperCursor DeformationOvOb::BeginDrag(const GPoint& client, bool forceMove)
{
    // Saved before the zone starts, as it is the base for every step of the drag and what
    // RestoreIfInvalid goes back to.
    saved = current;
    zone = forceMove ? &inside : FindZone(client);
    zone->BeginDrag(*this, ClientToPicture(client));
    const GripperCursor code = zone->GetCursor(*this);
    // Codes 13 and 14 mark the reference point and the move; every other code counts as a
    // deformation.
    dragKind = code == 13 ? 1 : code == 14 ? 0 : 2;
    return code;
}

GripperCursor DeformationOvOb::Drag(const GPoint& client, bool pressed, std::uint8_t shift, DeformQuad& result)
{
    // The zone picked at the press keeps the drag even when the pointer leaves it. While no button
    // is pressed, the zone follows the pointer and result is left untouched.
    if (pressed && zone) {
        zone->Drag(*this, current, saved, ClientToPicture(client), shift);
        result = current;
        Invalidate(false);
    } else if (!pressed) {
        zone = FindZone(client);
    }
    // An invalid quad stays in current during the drag and only changes the cursor, so the pointer
    // can pass through such a place and come out again.
    if (!current.IsValid())
        return 16;
    return zone ? zone->GetCursor(*this) : outside.GetCursor(*this);
}

void DeformationOvOb::RestoreIfInvalid()
{
    if (!current.IsValid())
        current = saved;
}

GRect DeformationOvOb::GetBounds() const
{
    GRect bounds;
    bool any = false;
    for (const GripperZone* z : zones) {
        const GRect r = z->GetHandleRect(*this);
        // Zones without a handle box return an empty rectangle. Skipping them keeps (0,0) from
        // being drawn into the union.
        if (r.IsEmpty())
            continue;
        bounds = any ? GRect::Union(bounds, r) : r;
        any = true;
    }
    return bounds;
}

void DeformationOvOb::Draw(const OverlayDrawContext& context)
{
    if (!context.map || !context.map->GetBits())
        return;
    // Drawn from the last zone to the first, so the zones that win a hit also lie on top: the
    // corner handles cover the inverted edge lines.
    for (auto it = zones.rbegin(); it != zones.rend(); ++it)
        (*it)->Draw(*this, context);
}
