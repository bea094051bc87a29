/*
 * Builds, combines and applies projective transforms of the plane. Translate, Scale and Rotate
 * change the rows in place, which equals multiplying from the left, so each acts after what the
 * matrix already does. Multiply works from the right, so its argument acts first. SetRectToQuad
 * uses both directions to chain two simple maps, and Read and Write carry the raw elements through
 * a stream.
 */
#include "libs/GCL/GMatrix3.h"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "libs/GCL/GStream.h"

void GMatrix3::SetIdentity() { *this = GMatrix3(); }

double GMatrix3::Determinant() const
{
    // Expansion along the first column: m[0], m[3] and m[6], each times its 2x2 minor, with the
    // middle term negative.
    return (m[4] * m[8] - m[5] * m[7]) * m[0] - (m[8] * m[1] - m[7] * m[2]) * m[3] +
           (m[5] * m[1] - m[4] * m[2]) * m[6];
}

bool GMatrix3::Invert()
{
    const double det = Determinant();
    // Only an exact 0 is refused; a nearly singular matrix is still inverted and can get very
    // large elements.
    if (det == 0.0)
        return false;
    // The transposed cofactors are all computed before m is overwritten, since each one needs the
    // old elements.
    const double adj[9] = {
        m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
        m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
        m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3],
    };
    for (int i = 0; i < 9; ++i)
        m[i] = adj[i] / det;
    return true;
}

P2D GMatrix3::Transform(const P2D& p) const
{
    const double w = m[6] * p.x + m[7] * p.y + m[8];
    const double factor = w == 0.0 ? 1.0 : 1.0 / w;
    return P2D((m[0] * p.x + m[1] * p.y + m[2]) * factor, (m[3] * p.x + m[4] * p.y + m[5]) * factor);
}

void GMatrix3::Translate(double dx, double dy)
{
    // Adding multiples of the bottom row keeps this right for projective matrices. With a bottom
    // row of 0, 0, 1 only m[2] and m[5] change.
    for (int k = 0; k < 3; ++k) {
        m[k] += dx * m[6 + k];
        m[3 + k] += dy * m[6 + k];
    }
}

void GMatrix3::Scale(double sx, double sy)
{
    // The whole row is scaled, including an earlier shift: after Translate(10, 0), Scale(2, 1)
    // makes m[2] 20.
    for (int k = 0; k < 3; ++k) {
        m[k] *= sx;
        m[3 + k] *= sy;
    }
}

namespace {

// cos and sin of the angle, exactly 0 and +-1 at multiples of pi/2 (std::cos(pi/2) is 6e-17, which
// would leave quarter turns of whole-pixel positions a hair off and truncate 10 to 9).
void CosSin(double angle, double& c, double& s)
{
    const double quarters = angle / (std::numbers::pi / 2);
    const double k = std::nearbyint(quarters);
    // The finite and size tests keep the conversion to long long within range; other angles take
    // the ordinary cos and sin.
    if (std::isfinite(k) && std::fabs(quarters - k) < 1e-12 && std::fabs(k) < 1e15) {
        static constexpr double cosOf[4] = {1.0, 0.0, -1.0, 0.0};
        static constexpr double sinOf[4] = {0.0, 1.0, 0.0, -1.0};
        const long long n = static_cast<long long>(k);
        // The remainder of a negative number is negative in C++, so 4 is added: n = -1 gives index
        // 3, which is cosine 0 and sine -1.
        const int i = static_cast<int>(((n % 4) + 4) % 4);
        c = cosOf[i];
        s = sinOf[i];
        return;
    }
    c = std::cos(angle);
    s = std::sin(angle);
}

} // namespace

void GMatrix3::Rotate(double angle)
{
    double c = 0.0;
    double s = 0.0;
    CosSin(angle, c, s);
    for (int k = 0; k < 3; ++k) {
        // Both old values are saved because each new row needs both. From the identity, a quarter
        // turn gives m[0] = 0 and m[3] = 1, so (1, 0) goes to (0, 1), which is downwards on the
        // screen.
        const double a = m[k];
        const double b = m[3 + k];
        m[k] = c * a - s * b;
        m[3 + k] = s * a + c * b;
    }
}

void GMatrix3::Multiply(const GMatrix3& other)
{
    // The product is collected apart from m, as later elements still need the old row; this also
    // allows other to be the same matrix.
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = m[i * 3] * other.m[j] + m[i * 3 + 1] * other.m[3 + j] + m[i * 3 + 2] * other.m[6 + j];
    for (int i = 0; i < 9; ++i)
        m[i] = r[i];
}

void GMatrix3::SetRectToQuad(const GRect& rect, const P2D& topLeft, const P2D& topRight, const P2D& bottomLeft,
                             const P2D& bottomRight)
{
    const double x0 = topLeft.x, y0 = topLeft.y;
    const double x1 = topRight.x, y1 = topRight.y;
    const double x2 = bottomRight.x, y2 = bottomRight.y;
    const double x3 = bottomLeft.x, y3 = bottomLeft.y;

    // Q: the unit square onto the quad.
    GMatrix3 q;
    const double sx = x0 - x1 + x2 - x3;
    const double sy = y0 - y1 + y2 - y3;
    // Both sums are 0 exactly when the corners form a parallelogram. An affine map is then enough,
    // and the bottom row stays 0, 0, 1.
    if (sx == 0.0 && sy == 0.0) {
        q = GMatrix3(x1 - x0, x2 - x1, x0, y1 - y0, y2 - y1, y0, 0.0, 0.0, 1.0);
    } else {
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        // den is 0 when the bottom-right corner and its two neighbours lie on one line; g and h
        // then take 1 instead of a division by zero.
        const double den = dx1 * dy2 - dy1 * dx2;
        const double g = den == 0.0 ? 1.0 : (sx * dy2 - sy * dx2) / den;
        const double h = den == 0.0 ? 1.0 : (sy * dx1 - sx * dy1) / den;
        // The corner (1, 0) of the unit square shows how this works: x' is (g + 1) * x1 and w is g
        // + 1, so the division leaves x1.
        q = GMatrix3((g + 1.0) * x1 - x0, (h + 1.0) * x3 - x0, x0, (g + 1.0) * y1 - y0, (h + 1.0) * y3 - y0, y0, g, h,
                     1.0);
    }

    // N: the rectangle onto the unit square.
    const auto width = static_cast<std::int64_t>(rect.right) - rect.left;
    const auto height = static_cast<std::int64_t>(rect.bottom) - rect.top;
    GMatrix3 n;
    // Shift first, then scale: for left 10 and right 30, x = 20 becomes 10 and then 0.5. An empty
    // or reversed side is scaled by 1, which avoids dividing by zero.
    n.Translate(-static_cast<double>(rect.left), -static_cast<double>(rect.top));
    n.Scale(width > 0 ? 1.0 / static_cast<double>(width) : 1.0, height > 0 ? 1.0 / static_cast<double>(height) : 1.0);

    // q x n applies n first, so a point passes from the rectangle to the unit square and on to the
    // quad.
    q.Multiply(n);
    *this = q;
}

bool GMatrix3::Write(GStream& s) const
{
    bool ok = true;
    // The call stands before "&& ok", so every element is still attempted after one has failed.
    for (double v : m)
        ok = WriteDoubleLE(s, v) && ok;
    return ok;
}

bool GMatrix3::Read(GStream& s)
{
    // Every element is attempted even after a short one, as the stored form is
    // always nine doubles; the matrix changes only when all nine arrived.
    double v[9];
    bool ok = true;
    for (double& e : v) {
        e = 0.0;
        ok = ReadDoubleLE(s, e) && ok;
    }
    if (!ok)
        return false;
    for (int i = 0; i < 9; ++i)
        m[i] = v[i];
    return true;
}
