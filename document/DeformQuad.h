// DeformQuad: the four-corner perspective deformation of a layer. The layer's own pixels, a
// width x height rectangle, are drawn into the picture through the projective map that sends the
// rectangle's corners to four freely placed corner points (top-left, top-right, bottom-right,
// bottom-left of the undeformed rectangle). A quad whose corners are not strictly convex is kept
// but marked invalid; it then renders nothing.
//
// Stream form (225 bytes, native little-endian order): width, height (doubles), the four corners
// (two doubles each), the projective matrix and its inverse (nine doubles each, row by row), the
// valid flag (one byte).
#pragma once

#include "libs/GCL/GMatrix3.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/GeoP2D.h"

class GStream;
class PixMapARGB32;

class DeformQuad {
public:
    // Bytes of the stream form.
    static constexpr int kStreamSize = 225;

    // A zero quad: size 0 x 0, all corners (0, 0), identity matrices, invalid.
    DeformQuad() = default;

    // width = right - left, height = bottom - top; corners at the rectangle's corners; Update.
    void InitFromRect(const GRect& r);

    // Corner indices wrap: i stands for corner (i mod 4), so -1 is the bottom-left corner.
    P2D GetCorner(int i) const { return corners[Wrap(i)]; }
    // Each of these sets corners i, i + 1, ... and ends with Update.
    void SetCorner(int i, const P2D& p);
    void SetEdge(int i, const P2D& p, const P2D& q);
    void SetThreeCorners(int i, const P2D& p, const P2D& q, const P2D& r);
    void SetCorners(int i, const P2D& p0, const P2D& p1, const P2D& p2, const P2D& p3);
    // Adds v to all four corners; Update.
    void Offset(const P2D& v);
    // Mirrors the corners about the middle of their x (y) extent; Update.
    void FlipHorizontal();
    void FlipVertical();
    // Rotates the quad by angle (radians, clockwise on the screen) about centre, acting after the
    // quad map; the corners become the images of the rectangle's corners. Validity is kept as is.
    void Rotate(double angle, const P2D& centre);

    // The rectangle's four corners mapped by the matrix: (min x, min y, max x, max y), each
    // truncated toward zero. Values beyond the 32-bit range saturate; non-finite ones are skipped.
    GRect GetBounds() const;
    // True when a map of the size of GetBounds can exist: both sides at least 0 and the pixel
    // block within the memory block limit. Callers check it before sizing the render target.
    bool BoundsFitMap() const;

    // False only when the corners, width and height are all exactly equal.
    bool Differs(const DeformQuad& other) const;

    // Re-tests convexity (all four turns strictly the same way, every corner finite) and, when
    // valid, recomputes the matrix and its inverse; an invalid quad keeps the former matrices.
    void Update();

    // Draws src through the quad into dst, which the caller sized to GetBounds (at least 1 x 1).
    // quality 0 takes the nearest source pixel (rounded half to even), 1 interpolates
    // bilinearly; positions outside the source (or not finite) give transparent black. An invalid
    // quad clears dst; any other quality leaves dst as it was.
    void Render(PixMapARGB32& dst, const PixMapARGB32& src, char quality) const;

    // True only when every field was written (read) whole. Read stops at the first short field
    // and then leaves the quad unchanged. A read quad with a non-finite size or corner is invalid.
    bool Write(GStream& stream) const;
    bool Read(GStream& stream);

    double GetWidth() const { return width; }
    double GetHeight() const { return height; }
    const GMatrix3& GetMatrix() const { return matrix; }
    const GMatrix3& GetInverse() const { return inverse; }
    bool IsValid() const { return valid; }

private:
    static int Wrap(int i) { return ((i % 4) + 4) % 4; }

    double width = 0;
    double height = 0;
    P2D corners[4];
    GMatrix3 matrix;
    GMatrix3 inverse;
    bool valid = false;
};

// Test hook: true makes DeformQuad::Render use its portable path even where the vector path is
// available.
void DeformQuadForceScalarPath(bool scalar);

// Test hook: the widest vector registers (0, 256 or 512 bits) DeformQuad::Render may use where
// the processor has them; 512 (the default) leaves it to the processor.
void DeformQuadLimitVectorBits(int bits);
