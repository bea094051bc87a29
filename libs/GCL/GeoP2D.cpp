/*
 * Computes lengths, rotations, directions, intersections and projections in double precision and
 * moves points through a stream. Perpendicular distance is built in layers: Distance calls
 * ProjectPoint, which intersects the line with a second one drawn through the point along Normal.
 */
#include "libs/GCL/GeoP2D.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "libs/GCL/GStream.h"

double P2D::Length() const { return std::sqrt(x * x + y * y); }

bool P2D::Write(GStream& s) const
{
    bool ok = WriteDoubleLE(s, x);
    // The call stands before "&& ok" so that y is still written after x has failed.
    ok = WriteDoubleLE(s, y) && ok;
    return ok;
}

bool P2D::Read(GStream& s)
{
    double px = 0.0;
    double py = 0.0;
    // Both values land in locals first, so a stream that ends after x leaves the point as it was.
    if (!ReadDoubleLE(s, px) || !ReadDoubleLE(s, py))
        return false;
    x = px;
    y = py;
    return true;
}

P2D RotateP2D(const P2D& p, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return P2D(p.x * c + p.y * s, -p.x * s + p.y * c);
}

double DirectionAngle(const P2D& from, const P2D& to)
{
    const P2D d = to - from;
    const double len = d.Length();
    if (len == 0.0)
        return 0.0;
    // Dot product with the upward unit vector (0, -1); kept inside acos's
    // domain against rounding.
    const double cosine = std::clamp(-d.y / len, -1.0, 1.0);
    const double angle = std::acos(cosine);
    // acos covers only 0 to pi, so vectors pointing left are mirrored: (-1, 0) has cosine 0, angle
    // pi/2, and returns 3 pi/2.
    return d.x < 0.0 ? 2.0 * std::numbers::pi - angle : angle;
}

P2D GLine2D::Normal() const { return P2D(-(y2 - y1), x2 - x1); }

double GLine2D::Length() const { return P2D(x2 - x1, y2 - y1).Length(); }

P2D GLine2D::Direction() const
{
    const double len = Length();
    return P2D((x2 - x1) / len, (y2 - y1) / len);
}

int GLine2D::Intersect(const GLine2D& a, const GLine2D& b, P2D& out)
{
    const double d1x = a.x2 - a.x1;
    const double d1y = a.y2 - a.y1;
    const double d2x = b.x2 - b.x1;
    const double d2y = b.y2 - b.y1;
    const double den = d2y * d1x - d2x * d1y;
    if (den == 0.0)
        return 1;
    // t runs along b; both lines are taken as infinite.
    const double t = (d1x * (a.y1 - b.y1) + d1y * (b.x1 - a.x1)) / den;
    // For a = (0,0)-(2,0) and b = (1,-1)-(1,1), den is 4 and t is 2/4, giving (1, 0).
    out = P2D(b.x1 + d2x * t, b.y1 + t * d2y);
    return 0;
}

P2D GLine2D::ProjectPoint(const GLine2D& line, const P2D& p)
{
    // A zero-length line makes the two lines "parallel" and leaves (0, 0).
    P2D foot;
    Intersect(line, GLine2D(p, p + line.Normal()), foot);
    return foot;
}

double GLine2D::Distance(const GLine2D& line, const P2D& p) { return (p - ProjectPoint(line, p)).Length(); }
