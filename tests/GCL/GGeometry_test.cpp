/*
 * Checks the integer point, size and rectangle types, the floating-point point and line types, and
 * the 3x3 matrix, against values worked out by hand. The stream tests write a value into memory
 * and compare the bytes, or read it back. Byte order differs between the forms, so a change to one
 * Write or Read must keep its counterpart in step. Failed reads, inversions and intersections are
 * also checked to leave the target value as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include "libs/GCL/GMatrix3.h"
#include "libs/GCL/GMemStream.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/GString.h"
#include "libs/GCL/GeoP2D.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes through a memory stream of the given capacity and returns the bytes
// written, with the result of the write.
template <class WriteFn>
Bytes WriteToMemory(WriteFn write, bool& ok, int capacity = 128)
{
    // The filler differs from zero, so a byte that was skipped can't pass for a written zero.
    Bytes buffer(static_cast<std::size_t>(capacity), 0xCC);
    GMemStream s(buffer.data(), capacity);
    ok = write(s);
    // Cutting the buffer at the stream position makes the byte comparison check the number of
    // bytes as well.
    buffer.resize(static_cast<std::size_t>(s.Tell()));
    return buffer;
}

// ---------------------------------------------------------------- GRect

TEST(GRectTest, ConstructorsPlaceEdges)
{
    // Right and bottom are position plus size: 2 + 10 = 12 and 3 + 20 = 23.
    EXPECT_EQ(GRect(GPoint(2, 3), GSize(10, 20)), GRect(2, 3, 12, 23));
    EXPECT_EQ(GRect(GSize(10, 20)), GRect(0, 0, 10, 20));
    EXPECT_EQ(GRect(GPoint(4, 5)), GRect(4, 5, 4, 5));
    EXPECT_TRUE(GRect(GPoint(4, 5)).IsEmpty());
    // Two points are taken as given, not normalised.
    EXPECT_EQ(GRect(GPoint(9, 8), GPoint(1, 2)), GRect(9, 8, 1, 2));
    EXPECT_EQ(GRect(2, 3, 12, 23).Size(), GSize(10, 20));
}

TEST(GRectTest, ContainsPointExcludesRightAndBottomEdges)
{
    const GRect r(0, 0, 10, 5);
    struct Case { GPoint p; bool inside; } cases[] = {
        {{0, 0}, true},   {{9, 4}, true},   {{0, 4}, true},  {{9, 0}, true},
        {{10, 0}, false}, {{0, 5}, false},  {{10, 5}, false}, {{-1, 2}, false}, {{3, -1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    // With exclusive right and bottom edges, an empty rectangle doesn't contain even its own
    // corner.
    EXPECT_FALSE(GRect(3, 3, 3, 3).Contains(GPoint(3, 3)));
}

TEST(GRectTest, IsEmptyTestsOnlyEquality)
{
    EXPECT_TRUE(GRect().IsEmpty());
    EXPECT_TRUE(GRect(5, 1, 5, 9).IsEmpty());
    EXPECT_TRUE(GRect(1, 7, 9, 7).IsEmpty());
    EXPECT_FALSE(GRect(0, 0, 1, 1).IsEmpty());
    // Inverted but with unequal edges: not empty.
    EXPECT_FALSE(GRect(10, 0, 5, 8).IsEmpty());
}

TEST(GRectTest, NormalizeSwapsInvertedAxesOnly)
{
    // Left 10 is greater than right 5, so these two change places, while top 0 and bottom 8 are
    // already in order and stay.
    EXPECT_EQ(GRect(10, 0, 5, 8).Normalized(), GRect(5, 0, 10, 8));
    EXPECT_EQ(GRect(1, 9, 4, 2).Normalized(), GRect(1, 2, 4, 9));
    EXPECT_EQ(GRect(7, 9, 3, 2).Normalized(), GRect(3, 2, 7, 9));
    GRect r(10, 0, 5, 8);
    r.Normalize();
    EXPECT_EQ(r, GRect(5, 0, 10, 8));
}

TEST(GRectTest, IntersectOfOverlappingRectangles)
{
    struct Case { GRect a, b, expected; } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {{-5, -5, 5, 5}, {-10, 0, 0, 10}, {-5, 0, 0, 5}},
    };
    // Both operand orders are tried, since the result must not depend on them. In the last case
    // the larger left and top and the smaller right and bottom give (-5, 0, 0, 5).
    for (const Case& c : cases) {
        EXPECT_EQ(GRect::Intersect(c.a, c.b), c.expected);
        EXPECT_EQ(GRect::Intersect(c.b, c.a), c.expected);
    }
}

TEST(GRectTest, IntersectWithoutOverlapIsAllZero)
{
    // A missing overlap gives the all-zero rectangle, not some empty rectangle at the place of
    // contact. In the touching case the plain edges would be (10, 0, 10, 10), yet the expected
    // result is (0, 0, 0, 0).
    struct Case { GRect a, b; } cases[] = {
        {{0, 0, 10, 10}, {20, 2, 30, 8}},   // apart horizontally, overlapping vertically
        {{0, 0, 10, 10}, {2, 20, 8, 30}},   // apart vertically
        {{0, 0, 10, 10}, {10, 0, 20, 10}},  // touching along the exclusive right edge
        {{0, 0, 10, 10}, {20, 20, 30, 30}},
        {{0, 0, 10, 10}, {5, 5, 5, 5}},     // empty second operand
        {{0, 0, 10, 10}, {3, 0, 8, 0}},
    };
    for (const Case& c : cases) {
        const GRect r = GRect::Intersect(c.a, c.b);
        EXPECT_EQ(r, GRect()) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_TRUE(r.IsEmpty());
    }
}

TEST(GRectTest, UnionIgnoresEmptySecondButNotEmptyFirst)
{
    EXPECT_EQ(GRect::Union(GRect(5, 5, 10, 10), GRect()), GRect(5, 5, 10, 10));
    EXPECT_EQ(GRect::Union(GRect(5, 5, 10, 10), GRect(50, 50, 50, 60)), GRect(5, 5, 10, 10));
    // An empty first operand still takes part: its corner at (0, 0) pulls left and top down from 5
    // to 0. Swapping the operands can therefore change the result.
    EXPECT_EQ(GRect::Union(GRect(), GRect(5, 5, 10, 10)), GRect(0, 0, 10, 10));
    EXPECT_EQ(GRect::Union(GRect(0, 0, 4, 4), GRect(6, 2, 9, 8)), GRect(0, 0, 9, 8));
    // An axis that comes out inverted collapses to 0, 0.
    EXPECT_EQ(GRect::Union(GRect(20, 0, 15, 5), GRect(18, 1, 12, 2)), GRect(0, 0, 0, 5));
}

TEST(GRectTest, ContainsRectangle)
{
    const GRect outer(0, 0, 10, 10);
    EXPECT_TRUE(outer.Contains(GRect(0, 0, 10, 10)));
    EXPECT_TRUE(outer.Contains(GRect(2, 2, 5, 5)));
    EXPECT_FALSE(outer.Contains(GRect(5, 5, 11, 9)));
    EXPECT_FALSE(outer.Contains(GRect(20, 20, 30, 30)));
    // Empty inner rectangles: only the all-zero one is contained.
    EXPECT_TRUE(outer.Contains(GRect()));
    // These results match a comparison of the inner rectangle with its intersection: an empty
    // overlap is all zeros, which equals GRect() but not (3, 3, 3, 3).
    EXPECT_FALSE(outer.Contains(GRect(3, 3, 3, 3)));
    EXPECT_FALSE(outer.Contains(GRect(2, 0, 5, 0)));
}

TEST(GRectTest, MoveInflateAndEdges)
{
    const GRect r(1, 2, 5, 7);
    EXPECT_EQ(r + GPoint(10, 20), GRect(11, 22, 15, 27));
    EXPECT_EQ(r - GPoint(1, 2), GRect(0, 0, 4, 5));
    GRect m = r;
    EXPECT_EQ(m += GPoint(3, 4), GRect(4, 6, 8, 11));
    EXPECT_EQ(m -= GPoint(3, 4), r);
    // Inflating moves every edge outwards by the amount, so the width grows by twice as much, here
    // from 4 to 8. A negative amount shrinks the rectangle.
    EXPECT_EQ(r.Inflated(2), GRect(-1, 0, 7, 9));
    EXPECT_EQ(r.Inflated(-1), GRect(2, 3, 4, 6));
    m.Inflate(1);
    EXPECT_EQ(m, GRect(0, 1, 6, 8));
    // Left and top keep their values, so this resizes the rectangle and doesn't move it.
    m.SetBottomRight(GPoint(40, 50));
    EXPECT_EQ(m, GRect(0, 1, 40, 50));
    // An edge is returned as a rectangle without thickness: here right equals left, so IsEmpty
    // would be true for it.
    EXPECT_EQ(r.LeftEdge(), GRect(1, 2, 1, 7));
    EXPECT_EQ(r.TopEdge(), GRect(1, 2, 5, 2));
}

TEST(GRectTest, EdgeArithmeticWrapsInsteadOfOverflowing)
{
    const GRect r(0, 0, INT32_MAX, INT32_MAX);
    // INT32_MAX + 1 wraps to INT32_MIN, where plain signed addition would be undefined in C++.
    EXPECT_EQ(r.Inflated(1), GRect(-1, -1, INT32_MIN, INT32_MIN));
    // The true width is 2^32 - 1, which reads as -1 in 32 bits.
    EXPECT_EQ(GRect(INT32_MIN, 0, INT32_MAX, 1).Size().cx, -1);
}

TEST(GRectTest, FromP2DTruncatesTowardZero)
{
    // Truncation isn't rounding down: -1.9 becomes -1 and -0.5 becomes 0.
    EXPECT_EQ(GRect::FromP2D(P2D(1.9, -1.9), P2D(-0.5, 7.99)), GRect(1, -1, 0, 7));
    // Values beyond the integer range saturate instead of being undefined.
    EXPECT_EQ(GRect::FromP2D(P2D(1e300, -1e300), P2D(NAN, 0.0)), GRect(INT32_MAX, INT32_MIN, 0, 0));
}

// ---------------------------------------------------------------- stream forms

TEST(GeometryStreamTest, ByteOrderOfEachForm)
{
    bool ok = false;
    // Rectangles and GPoint::Write put the high byte first, while WriteRaw, sizes and doubles put
    // the low byte first. The expected bytes fix these layouts, so data already stored stays
    // readable.
    EXPECT_EQ(WriteToMemory([](GStream& s) { return GRect(1, 2, 3, 4).Write(s); }, ok),
              (Bytes{0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(WriteToMemory([](GStream& s) { return GPoint(1, 2).WriteRaw(s); }, ok), (Bytes{1, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_TRUE(ok);
    // -2 is 0xFFFFFFFE in two's complement, written here from the high byte down.
    EXPECT_EQ(WriteToMemory([](GStream& s) { return GPoint(0x01020304, -2).Write(s); }, ok),
              (Bytes{1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(WriteToMemory([](GStream& s) { return GSize(0x01020304, 5).Write(s); }, ok),
              (Bytes{4, 3, 2, 1, 5, 0, 0, 0}));
    EXPECT_TRUE(ok);
    // 1.0 has the bit pattern 0x3FF0000000000000 and -2.0 has 0xC000000000000000. With the low
    // byte first, the bytes that aren't zero come at the end of each group of eight.
    EXPECT_EQ(WriteToMemory([](GStream& s) { return P2D(1.0, -2.0).Write(s); }, ok),
              (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0}));
    EXPECT_TRUE(ok);

    GMatrix3 m;  // identity: 1.0 at positions 0, 4 and 8
    // Nine doubles of 8 bytes make 72. Entry i starts at byte i * 8, and a 1.0 there sets just its
    // last two bytes, 0xF0 and 0x3F.
    Bytes expected(72, 0);
    for (int i : {0, 4, 8}) {
        expected[static_cast<std::size_t>(i * 8 + 6)] = 0xF0;
        expected[static_cast<std::size_t>(i * 8 + 7)] = 0x3F;
    }
    EXPECT_EQ(WriteToMemory([&m](GStream& s) { return m.Write(s); }, ok), expected);
    EXPECT_TRUE(ok);
}

TEST(GeometryStreamTest, RoundTrips)
{
    std::uint8_t buffer[256] = {};
    GMemStream out(buffer, sizeof buffer);
    const GPoint p(-7, 123456);
    const GSize sz(640, -480);
    const GRect r(-1, INT32_MIN, INT32_MAX, 0);
    const P2D d(0.1, -1e300);
    // The tiny value and the negative zero would show any loss on the way through the stream.
    GMatrix3 m(1.5, -2, 3, 4, 5e-300, 6, 7, 8, -0.0);
    ASSERT_TRUE(p.Write(out));
    ASSERT_TRUE(p.WriteRaw(out));
    ASSERT_TRUE(sz.Write(out));
    ASSERT_TRUE(r.Write(out));
    ASSERT_TRUE(d.Write(out));
    ASSERT_TRUE(m.Write(out));

    // The input is limited to the bytes written, 8 + 8 + 8 + 16 + 16 + 72 = 128, so a form that
    // reads more than it wrote fails here.
    GMemStream in(static_cast<const void*>(buffer), out.Tell());
    GPoint p2, p3;
    GSize sz2;
    GRect r2;
    P2D d2;
    GMatrix3 m2;
    // The reads follow the order of the writes, because the bytes carry no type or length. The two
    // point forms also need their own readers, as their byte orders differ.
    ASSERT_TRUE(p2.Read(in));
    ASSERT_TRUE(p3.ReadRaw(in));
    ASSERT_TRUE(sz2.Read(in));
    ASSERT_TRUE(r2.Read(in));
    ASSERT_TRUE(d2.Read(in));
    ASSERT_TRUE(m2.Read(in));
    EXPECT_EQ(p2, p);
    EXPECT_EQ(p3, p);
    EXPECT_EQ(sz2, sz);
    EXPECT_EQ(r2, r);
    EXPECT_EQ(d2, d);
    // Compared as bytes because == treats -0.0 and 0.0 as equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(m2.m, m.m, sizeof m.m), 0);
}

// Every form, read from a stream one byte too short, fails and leaves the
// value as it was.
TEST(GeometryStreamTest, ShortStreamFailsAndLeavesValue)
{
    // No byte is zero and the pattern differs from the start values, so a field that was
    // overwritten before the read failed would show up.
    std::uint8_t bytes[80];
    for (int i = 0; i < 80; ++i)
        bytes[i] = static_cast<std::uint8_t>(i + 1);

    // Points and sizes take 8 bytes, so every shorter length is tried, including 4, where the
    // first number is complete and the second is missing.
    for (int len = 0; len < 8; ++len) {
        GMemStream s1(static_cast<const void*>(bytes), len);
        GPoint p(5, 6);
        EXPECT_FALSE(p.Read(s1)) << len;
        EXPECT_EQ(p, GPoint(5, 6));
        GMemStream s2(static_cast<const void*>(bytes), len);
        EXPECT_FALSE(p.ReadRaw(s2)) << len;
        EXPECT_EQ(p, GPoint(5, 6));
        GMemStream s3(static_cast<const void*>(bytes), len);
        GSize sz(7, 8);
        EXPECT_FALSE(sz.Read(s3)) << len;
        EXPECT_EQ(sz, GSize(7, 8));
    }
    // Nothing at all, one complete edge, and one byte less than the 16 needed.
    for (int len : {0, 4, 15}) {
        GMemStream s(static_cast<const void*>(bytes), len);
        GRect r(1, 2, 3, 4);
        EXPECT_FALSE(r.Read(s)) << len;
        EXPECT_EQ(r, GRect(1, 2, 3, 4));
    }
    for (int len : {0, 8, 15}) {
        GMemStream s(static_cast<const void*>(bytes), len);
        P2D d(1, 2);
        EXPECT_FALSE(d.Read(s)) << len;
        EXPECT_EQ(d, P2D(1, 2));
    }
    // Nothing, one complete entry, and one byte less than the 72 needed.
    for (int len : {0, 8, 71}) {
        GMemStream s(static_cast<const void*>(bytes), len);
        GMatrix3 m;
        EXPECT_FALSE(m.Read(s)) << len;
        EXPECT_EQ(m, GMatrix3());
    }
}

TEST(GeometryStreamTest, WriteIntoFullStreamFails)
{
    // Starts as true, so the first check can pass only if the write itself reports failure.
    bool ok = true;
    WriteToMemory([](GStream& s) { return GRect(1, 2, 3, 4).Write(s); }, ok, 15);
    EXPECT_FALSE(ok);
    WriteToMemory([](GStream& s) { return GPoint(1, 2).Write(s); }, ok, 7);
    EXPECT_FALSE(ok);
    // Four bytes hold the first coordinate but not the second, and a partial write counts as a
    // failure.
    WriteToMemory([](GStream& s) { return GPoint(1, 2).WriteRaw(s); }, ok, 4);
    EXPECT_FALSE(ok);
    WriteToMemory([](GStream& s) { return GSize(1, 2).Write(s); }, ok, 4);
    EXPECT_FALSE(ok);
    WriteToMemory([](GStream& s) { return GMatrix3().Write(s); }, ok, 71);
    EXPECT_FALSE(ok);
}

TEST(GeometryTextTest, ToStringFormsPairs)
{
    EXPECT_STREQ(GPoint(-3, 14).ToString().c_str(), "(-3, 14)");
    EXPECT_STREQ(GSize(640, 480).ToString().c_str(), "(640, 480)");
}

// ---------------------------------------------------------------- P2D and lines

TEST(P2DTest, DirectionAngleClockwiseFromUp)
{
    const double pi = std::numbers::pi;
    // The y axis points down, so (0, -1) is up and has angle 0. Angles stay within one positive
    // turn: left is 3 * pi / 2, not -pi / 2. Two equal points have no direction and give 0.
    struct Case { P2D to; double angle; } cases[] = {
        {{0, -1}, 0.0},        {{1, 0}, pi / 2},     {{0, 1}, pi},  {{-1, 0}, 3 * pi / 2},
        {{1, -1}, pi / 4},     {{-1, -1}, 7 * pi / 4}, {{0, 0}, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(DirectionAngle(P2D(0, 0), c.to), c.angle, 1e-12) << c.to.x << "," << c.to.y;
    // Only the difference of the points counts, and here it is (1, 0).
    EXPECT_NEAR(DirectionAngle(P2D(5, 5), P2D(6, 5)), pi / 2, 1e-12);
}

TEST(P2DTest, RotateAndLength)
{
    EXPECT_DOUBLE_EQ(P2D(3, 4).Length(), 5.0);
    EXPECT_EQ(P2D(GPoint(-2, 7)), P2D(-2.0, 7.0));
    // A positive angle takes (1, 0) to (0, -1) here, while GMatrix3::Rotate turns the same point
    // to (0, 1). The two have opposite senses and can't be exchanged without changing the sign.
    const P2D r = RotateP2D(P2D(1, 0), std::numbers::pi / 2);
    EXPECT_NEAR(r.x, 0.0, 1e-15);
    EXPECT_NEAR(r.y, -1.0, 1e-15);
}

TEST(GLine2DTest, NormalDirectionLength)
{
    const GLine2D l(P2D(1, 1), P2D(4, 5));
    // The direction vector is (3, 4) and the normal is (-4, 3). It keeps the length of the line,
    // 5, so it isn't a unit vector, unlike the result of Direction.
    EXPECT_EQ(l.Normal(), P2D(-4, 3));
    EXPECT_DOUBLE_EQ(l.Length(), 5.0);
    EXPECT_EQ(l.Direction(), P2D(0.6, 0.8));
}

TEST(GLine2DTest, IntersectLinesAndParallels)
{
    // A value that none of the intersections yields, used to show whether the output was written.
    P2D out(99, 99);
    // 0 means that a point was found and 1 that there is none, so the result must not be read as a
    // truth value for success.
    EXPECT_EQ(GLine2D::Intersect(GLine2D(0, 0, 10, 10), GLine2D(0, 10, 10, 0), out), 0);
    EXPECT_EQ(out, P2D(5, 5));
    // Lines are infinite: segments that do not reach each other still meet.
    EXPECT_EQ(GLine2D::Intersect(GLine2D(0, 0, 1, 0), GLine2D(5, 3, 5, 2), out), 0);
    EXPECT_EQ(out, P2D(5, 0));

    out = P2D(99, 99);
    EXPECT_EQ(GLine2D::Intersect(GLine2D(0, 0, 10, 0), GLine2D(0, 5, 3, 5), out), 1);
    EXPECT_EQ(out, P2D(99, 99));
    // A line of zero length has no direction and is treated like a parallel one.
    EXPECT_EQ(GLine2D::Intersect(GLine2D(2, 2, 2, 2), GLine2D(0, 5, 3, 5), out), 1);
    EXPECT_EQ(out, P2D(99, 99));
}

TEST(GLine2DTest, ProjectPointAndDistance)
{
    const GLine2D l(0, 0, 10, 0);
    EXPECT_EQ(GLine2D::ProjectPoint(l, P2D(3, 7)), P2D(3, 0));
    EXPECT_DOUBLE_EQ(GLine2D::Distance(l, P2D(3, 7)), 7.0);
    const GLine2D diag(0, 0, 4, 4);
    // The point lies at 16 / 32 = 0.5 of the way along the line, so its foot is (2, 2).
    const P2D foot = GLine2D::ProjectPoint(diag, P2D(0, 4));
    EXPECT_NEAR(foot.x, 2.0, 1e-12);
    EXPECT_NEAR(foot.y, 2.0, 1e-12);
    // A zero-length line has no direction: the foot is (0, 0).
    EXPECT_EQ(GLine2D::ProjectPoint(GLine2D(5, 5, 5, 5), P2D(8, 1)), P2D(0, 0));
}

// ---------------------------------------------------------------- GMatrix3

void ExpectNear(const P2D& a, const P2D& b, double tol = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

TEST(GMatrix3Test, IdentityDeterminantAndInverse)
{
    // Starts from entries that differ from the identity, so each one has to be reset.
    GMatrix3 m(1, 2, 3, 4, 5, 6, 7, 8, 9.5);
    m.SetIdentity();
    EXPECT_EQ(m, GMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1));

    GMatrix3 a(2, 0, 1, 1, 3, 0, 0, 1, 4);
    // Along the first row: 2 * (3 * 4 - 0 * 1) + 1 * (1 * 1 - 3 * 0) = 24 + 1 = 25.
    EXPECT_DOUBLE_EQ(a.Determinant(), 25.0);
    GMatrix3 inv = a;
    ASSERT_TRUE(inv.Invert());
    GMatrix3 product = a;
    product.Multiply(inv);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(product.m[i], GMatrix3().m[i], 1e-12) << i;
}

TEST(GMatrix3Test, SingularMatrixIsNotInverted)
{
    // The second row is twice the first, so the determinant is 0, and with such small whole
    // numbers it comes out exactly.
    const GMatrix3 singular(1, 2, 3, 2, 4, 6, 0, 1, 1);
    EXPECT_EQ(singular.Determinant(), 0.0);
    GMatrix3 m = singular;
    EXPECT_FALSE(m.Invert());
    EXPECT_EQ(m, singular);
}

TEST(GMatrix3Test, TransformProjectsAndKeepsPointsWithZeroW)
{
    const GMatrix3 persp(2, 0, 1, 0, 3, 2, 0, 0, 2);
    // The last row gives w = 2, so (3, 5) is divided down to (1.5, 2.5).
    EXPECT_EQ(persp.Transform(P2D(1, 1)), P2D(1.5, 2.5));
    // w = x - 1: zero at x = 1, where the point is returned unprojected.
    const GMatrix3 degenerate(1, 0, 0, 0, 1, 0, 1, 0, -1);
    EXPECT_EQ(degenerate.Transform(P2D(1, 7)), P2D(1, 7));
    // Here w = 3 - 1 = 2, so the point is halved.
    EXPECT_EQ(degenerate.Transform(P2D(3, 8)), P2D(1.5, 4));
}

TEST(GMatrix3Test, CompositionsActAfterExistingTransform)
{
    GMatrix3 m;
    // (1, 1) becomes (2, 3) and then (12, 23). In the other order it would become (11, 21) and
    // then (22, 63).
    m.Scale(2, 3);
    m.Translate(10, 20);
    // Scale first, then translate.
    EXPECT_EQ(m.Transform(P2D(1, 1)), P2D(12, 23));

    GMatrix3 r;
    r.Translate(1, 0);
    r.Rotate(std::numbers::pi / 2);
    // (0,0) -> (1,0) -> rotated a quarter turn: (0, 1).
    ExpectNear(r.Transform(P2D(0, 0)), P2D(0, 1), 1e-15);

    GMatrix3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // The argument goes on the right: the first entry is 1 * 9 + 2 * 6 + 3 * 3 = 30, where the
    // reverse order would give 90. The argument therefore acts on a point before the existing
    // transform, unlike Translate, Scale and Rotate, which act after it.
    a.Multiply(GMatrix3(9, 8, 7, 6, 5, 4, 3, 2, 1));
    EXPECT_EQ(a, GMatrix3(30, 24, 18, 84, 69, 54, 138, 114, 90));
}

TEST(GMatrix3Test, RectToQuadMapsCorners)
{
    const GRect rect(10, 20, 110, 70);
    // A quad is a parallelogram when its bottom right corner equals top right + bottom left - top
    // left. That gives (45, 50) in the second case, which fits, and (105, 90) in the third, which
    // doesn't match (120, 120) and so needs a perspective term.
    struct Case { P2D tl, tr, bl, br; } cases[] = {
        {{10, 20}, {110, 20}, {10, 70}, {110, 70}},   // the rectangle itself (affine branch)
        {{0, 0}, {50, 10}, {-5, 40}, {45, 50}},       // parallelogram
        {{0, 0}, {100, 10}, {5, 80}, {120, 120}},     // general quad (projective branch)
    };
    for (const Case& c : cases) {
        GMatrix3 m;
        // The corners go row by row, top left, top right, bottom left, bottom right, not round the
        // outline.
        m.SetRectToQuad(rect, c.tl, c.tr, c.bl, c.br);
        ExpectNear(m.Transform(P2D(10, 20)), c.tl);
        ExpectNear(m.Transform(P2D(110, 20)), c.tr);
        ExpectNear(m.Transform(P2D(10, 70)), c.bl);
        ExpectNear(m.Transform(P2D(110, 70)), c.br);
    }

    GMatrix3 self;
    self.SetRectToQuad(rect, P2D(10, 20), P2D(110, 20), P2D(10, 70), P2D(110, 70));
    // Without a perspective term these two entries must be exactly 0, so that w is the same for
    // every point. Inner points are checked too, since four matching corners alone wouldn't show
    // that.
    EXPECT_EQ(self.m[6], 0.0);
    EXPECT_EQ(self.m[7], 0.0);
    for (const P2D& p : {P2D(10, 20), P2D(37, 44), P2D(109.5, 69.25)})
        ExpectNear(self.Transform(p), p, 1e-12);
}

TEST(GMatrix3Test, RectToQuadOfEmptyRectangleUsesUnitScale)
{
    GMatrix3 m;
    // Width and height are 0 and can't be divided by. Even so, the matrix must stay finite and
    // take the rectangle's corner to the first quad corner.
    m.SetRectToQuad(GRect(5, 5, 5, 5), P2D(0, 0), P2D(1, 0), P2D(0, 1), P2D(1, 1));
    for (double v : m.m)
        EXPECT_TRUE(std::isfinite(v));
    ExpectNear(m.Transform(P2D(5, 5)), P2D(0, 0));
}

} // namespace
