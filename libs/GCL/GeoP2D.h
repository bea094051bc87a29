// Double-precision point P2D, the line segment GLine2D and the small plane
// helpers that work on them.
#pragma once

#include "libs/GCL/GPoint.h"

class GStream;

struct P2D {
    double x = 0.0;
    double y = 0.0;

    constexpr P2D() = default;
    constexpr P2D(double px, double py) : x(px), y(py) {}
    constexpr explicit P2D(const GPoint& p) : x(p.x), y(p.y) {}

    constexpr bool operator==(const P2D&) const = default;

    constexpr P2D operator+(const P2D& o) const { return P2D(x + o.x, y + o.y); }
    constexpr P2D operator-(const P2D& o) const { return P2D(x - o.x, y - o.y); }

    // sqrt(x^2 + y^2)
    double Length() const;

    // x then y as 8-byte IEEE doubles, little-endian. True only when both moved
    // 8 bytes; a failed Read leaves the point unchanged.
    bool Write(GStream& s) const;
    bool Read(GStream& s);
};

// (x cos a + y sin a, -x sin a + y cos a); the angle is in radians.
P2D RotateP2D(const P2D& p, double angle);

// The angle in [0, 2 pi) of the vector to - from, measured from the upward
// direction (0, -1) and growing clockwise on the screen (y down): right is
// pi/2, down pi, left 3 pi/2. A zero vector gives 0.
double DirectionAngle(const P2D& from, const P2D& to);

struct GLine2D {
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;

    constexpr GLine2D() = default;
    constexpr GLine2D(const P2D& from, const P2D& to) : x1(from.x), y1(from.y), x2(to.x), y2(to.y) {}
    constexpr GLine2D(double ax, double ay, double bx, double by) : x1(ax), y1(ay), x2(bx), y2(by) {}

    constexpr P2D Start() const { return P2D(x1, y1); }
    constexpr P2D End() const { return P2D(x2, y2); }

    // (-(y2 - y1), x2 - x1)
    P2D Normal() const;
    double Length() const;
    // The unit vector from the start to the end (a zero-length line gives
    // non-finite values).
    P2D Direction() const;

    // Intersection of the infinite lines a and b: returns 1 and leaves out
    // untouched when they are parallel, else 0 with out set.
    static int Intersect(const GLine2D& a, const GLine2D& b, P2D& out);
    // The foot of the perpendicular from p onto the infinite line; (0, 0) for a
    // line of zero length.
    static P2D ProjectPoint(const GLine2D& line, const P2D& p);
    // |p - ProjectPoint(line, p)|
    static double Distance(const GLine2D& line, const P2D& p);
};
