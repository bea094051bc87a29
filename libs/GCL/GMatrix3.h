// 3x3 projective matrix of doubles m[0..8], row by row, acting on column
// vectors (x, y, 1): x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5,
// w = m6 x + m7 y + m8, and the mapped point is (x'/w, y'/w).
#pragma once

#include "libs/GCL/GeoP2D.h"
#include "libs/GCL/GRect.h"

class GStream;

class GMatrix3 {
public:
    double m[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};

    // The identity.
    GMatrix3() = default;
    GMatrix3(double m0, double m1, double m2, double m3, double m4, double m5, double m6, double m7, double m8)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8} {}

    bool operator==(const GMatrix3&) const = default;

    void SetIdentity();
    double Determinant() const;
    // Replaces the matrix by its inverse; false (matrix unchanged) when the
    // determinant is exactly 0.
    bool Invert();

    // Projective image of p; a point with w exactly 0 is returned unprojected.
    P2D Transform(const P2D& p) const;

    // Compositions: the new step acts after the existing transform.
    void Translate(double dx, double dy);
    void Scale(double sx, double sy);
    // Clockwise on the screen (y down) by angle radians; multiples of pi/2 turn with exact 0 and
    // +-1 entries.
    void Rotate(double angle);
    // this = this x other
    void Multiply(const GMatrix3& other);

    // The projective map sending the rectangle's corners (left, top),
    // (right, top), (right, bottom), (left, bottom) to topLeft, topRight,
    // bottomRight, bottomLeft.
    void SetRectToQuad(const GRect& rect, const P2D& topLeft, const P2D& topRight, const P2D& bottomLeft,
                       const P2D& bottomRight);

    // The nine doubles row by row, 8 bytes little-endian each (72 bytes). True
    // only when all nine moved; a failed Read leaves the matrix unchanged.
    bool Write(GStream& s) const;
    bool Read(GStream& s);
};
