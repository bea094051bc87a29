// Integer rectangle: left, top, right, bottom; right and bottom are exclusive,
// so the rectangle holds the points left <= x < right and top <= y < bottom.
#pragma once

#include <cstdint>

#include "libs/GCL/GPoint.h"
#include "libs/GCL/GSize.h"

class GStream;
struct P2D;

class GRect {
public:
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    constexpr GRect() = default;
    constexpr GRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
        : left(l), top(t), right(r), bottom(b) {}
    // (x, y, x + cx, y + cy)
    constexpr GRect(const GPoint& p, const GSize& s)
        : left(p.x), top(p.y), right(lwgeo::WrapAdd(p.x, s.cx)), bottom(lwgeo::WrapAdd(p.y, s.cy)) {}
    // (0, 0, cx, cy)
    constexpr explicit GRect(const GSize& s) : right(s.cx), bottom(s.cy) {}
    // An empty rectangle at the point.
    constexpr explicit GRect(const GPoint& p) : left(p.x), top(p.y), right(p.x), bottom(p.y) {}
    // Corners as given, not normalised.
    constexpr GRect(const GPoint& p1, const GPoint& p2) : left(p1.x), top(p1.y), right(p2.x), bottom(p2.y) {}

    constexpr bool operator==(const GRect&) const = default;

    constexpr GSize Size() const { return GSize(lwgeo::WrapSub(right, left), lwgeo::WrapSub(bottom, top)); }

    // Empty when left == right or top == bottom; an inverted rectangle is not empty.
    constexpr bool IsEmpty() const { return left == right || top == bottom; }

    // Swaps the edges of an axis whose far edge lies before its near edge.
    void Normalize();
    GRect Normalized() const;

    GRect& operator+=(const GPoint& p);
    GRect& operator-=(const GPoint& p);

    // Grows every side by n (shrinks for negative n).
    void Inflate(std::int32_t n);
    GRect Inflated(std::int32_t n) const;

    bool Contains(const GPoint& p) const;
    // True when the intersection with r is r itself; an empty r is contained only
    // when it is (0, 0, 0, 0).
    bool Contains(const GRect& r) const;

    void SetBottomRight(const GPoint& p);
    GRect LeftEdge() const;
    GRect TopEdge() const;

    // a when b is empty; otherwise the bounding rectangle of both, an axis whose
    // extent comes out zero or negative set to 0, 0. a is not tested for
    // emptiness: its edges always count.
    static GRect Union(const GRect& a, const GRect& b);
    // The common part of a and b; (0, 0, 0, 0) when b is empty or the two do
    // not overlap.
    static GRect Intersect(const GRect& a, const GRect& b);

    // The rectangle of two double points, each coordinate truncated towards
    // zero (saturated to the 32-bit range).
    static GRect FromP2D(const P2D& p1, const P2D& p2);

    // left, top, right, bottom as 32-bit big-endian values (16 bytes). True only
    // when the stream is in order and every byte moved; a failed Read leaves
    // the rectangle unchanged.
    bool Write(GStream& s) const;
    bool Read(GStream& s);
};

GRect operator+(const GRect& r, const GPoint& p);
GRect operator-(const GRect& r, const GPoint& p);
