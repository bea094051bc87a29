/*
 * Moves, grows, combines, tests and streams integer rectangles whose right and bottom edges are
 * exclusive. Shifting and growing use wrapping arithmetic, and one rectangle's containment in
 * another is decided through Intersect. Only Normalize and Normalized put swapped edges in order,
 * so a rectangle that may be inverted should pass through them before the containment tests.
 */
#include "libs/GCL/GRect.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "libs/GCL/GStream.h"
#include "libs/GCL/GeoP2D.h"

using lwgeo::WrapAdd;
using lwgeo::WrapSub;

void GRect::Normalize()
{
    // Each axis is handled alone: (10, 2, 4, 8) becomes (4, 2, 10, 8).
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
}

GRect GRect::Normalized() const
{
    GRect r = *this;
    r.Normalize();
    return r;
}

GRect& GRect::operator+=(const GPoint& p)
{
    left = WrapAdd(left, p.x);
    right = WrapAdd(right, p.x);
    top = WrapAdd(top, p.y);
    bottom = WrapAdd(bottom, p.y);
    return *this;
}

GRect& GRect::operator-=(const GPoint& p)
{
    left = WrapSub(left, p.x);
    right = WrapSub(right, p.x);
    top = WrapSub(top, p.y);
    bottom = WrapSub(bottom, p.y);
    return *this;
}

GRect operator+(const GRect& r, const GPoint& p)
{
    GRect moved = r;
    moved += p;
    return moved;
}

GRect operator-(const GRect& r, const GPoint& p)
{
    GRect moved = r;
    moved -= p;
    return moved;
}

// A negative n shrinks and may invert the result: (0, 0, 3, 3) with n = -2 gives (2, 2, 1, 1).
void GRect::Inflate(std::int32_t n)
{
    left = WrapSub(left, n);
    top = WrapSub(top, n);
    right = WrapAdd(right, n);
    bottom = WrapAdd(bottom, n);
}

GRect GRect::Inflated(std::int32_t n) const
{
    GRect r = *this;
    r.Inflate(n);
    return r;
}

bool GRect::Contains(const GPoint& p) const
{
    // For (0, 0, 10, 10) the point (9, 9) is inside and (10, 10) is not, so adjoining rectangles
    // share no point.
    return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
}

// Clipping r must give r back: (2, 2, 12, 5) against (0, 0, 10, 10) is cut to (2, 2, 10, 5), so it
// is not contained. An empty r passes only when it is all zero.
bool GRect::Contains(const GRect& r) const { return Intersect(*this, r) == r; }

void GRect::SetBottomRight(const GPoint& p)
{
    right = p.x;
    bottom = p.y;
}

// The result has no width, so it contains no point.
GRect GRect::LeftEdge() const { return GRect(left, top, left, bottom); }

GRect GRect::TopEdge() const { return GRect(left, top, right, top); }

GRect GRect::Union(const GRect& a, const GRect& b)
{
    if (b.IsEmpty())
        return a;
    GRect r(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom));
    if (r.left >= r.right)
        r.left = r.right = 0;
    if (r.top >= r.bottom)
        r.top = r.bottom = 0;
    return r;
}

GRect GRect::Intersect(const GRect& a, const GRect& b)
{
    if (b.IsEmpty())
        return GRect();
    const GRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom));
    // Rectangles that do not overlap on either axis have no common part at all:
    // the result is the all-zero rectangle callers test for.
    if (r.left >= r.right || r.top >= r.bottom)
        return GRect();
    return r;
}

namespace {

// Truncation toward zero, saturated to the 32-bit range (NaN gives 0), so a
// wild coordinate never makes the conversion undefined.
std::int32_t TruncToInt(double v)
{
    // Must come first: NaN fails both comparisons below and would reach the cast.
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(v);
}

} // namespace

GRect GRect::FromP2D(const P2D& p1, const P2D& p2)
{
    // The corners are taken as given, so p1 must be the upper left one for ordered edges.
    return GRect(TruncToInt(p1.x), TruncToInt(p1.y), TruncToInt(p2.x), TruncToInt(p2.y));
}

bool GRect::Write(GStream& s) const
{
    bool ok = WriteInt32BE(s, left);
    ok = WriteInt32BE(s, top) && ok;
    ok = WriteInt32BE(s, right) && ok;
    ok = WriteInt32BE(s, bottom) && ok;
    return ok && s.IsOk();
}

bool GRect::Read(GStream& s)
{
    // Filled in the order Write uses and assigned only at the end, so a failed read leaves the
    // rectangle unchanged.
    std::int32_t v[4] = {0, 0, 0, 0};
    for (std::int32_t& e : v)
        if (!ReadInt32BE(s, e))
            return false;
    if (!s.IsOk())
        return false;
    *this = GRect(v[0], v[1], v[2], v[3]);
    return true;
}
