/*
 * Tests the quad a layer is drawn into: how its corners decide validity, matrix and bounds, how
 * Render fills a picture from a source map, and how the quad passes through a stream. Several
 * render tests compare byte for byte with ReferenceRender, which goes the plain way from picture
 * pixel through the inverse matrix to a nearest or bilinear sample. Thread count, vector width and
 * the scalar switch are set through free functions and outlive a test, so tests that change them
 * set them again at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "document/DeformQuad.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GMemStream.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// mt19937 gives the same sequence on every platform, so the seed fixes the map. All 32 bits vary,
// so a dropped or swapped channel shows up in a comparison.
PixMapARGB32 RandomMap(int w, int h, unsigned seed)
{
    PixMapARGB32 map(GSize(w, h));
    std::mt19937 gen(seed);
    for (int i = 0; i < w * h; ++i)
        map.GetBits()[i] = gen();
    return map;
}

std::vector<std::uint32_t> Pixels(const PixMapARGB32& map)
{
    return std::vector<std::uint32_t>(map.GetBits(), map.GetBits() + map.GetWidth() * map.GetHeight());
}

// Rendering written out per pixel as it is defined, straight from the inverse matrix.
std::vector<std::uint32_t> ReferenceRender(const DeformQuad& q, int dw, int dh, const PixMapARGB32& src, int quality)
{
    std::vector<std::uint32_t> out(static_cast<size_t>(dw) * dh, 0);
    const GRect b = q.GetBounds();
    const double* m = q.GetInverse().m;
    const int sw = src.GetWidth(), sh = src.GetHeight();
    // Checks the range while the position is still a double, because casting a value that int
    // cannot hold is undefined. A pixel outside the source counts as 0 in each channel.
    auto byteAt = [&](double x, double y, int shift) -> int {
        if (x < 0 || x >= sw || y < 0 || y >= sh)
            return 0;
        return (src.GetBits()[static_cast<int>(y) * sw + static_cast<int>(x)] >> shift) & 0xFF;
    };
    for (int i = 0; i < dh; ++i)
        for (int j = 0; j < dw; ++j) {
            // Pixel (0, 0) of the output stands for the top-left of the bounds, so that offset
            // goes in before the inverse. Whole coordinates are mapped, with no half pixel added.
            const double x = b.left + j, y = b.top + i;
            const double w = m[6] * x + m[7] * y + m[8];
            const double factor = w == 0 ? 1 : 1 / w;
            const double u = factor * (m[0] * x + m[1] * y + m[2]);
            const double v = factor * (m[3] * x + m[4] * y + m[5]);
            std::uint32_t px = 0;
            if (quality == 0) {
                // Halves go to the even neighbour in the default rounding mode. The range is
                // tested after rounding: -0.5 becomes -0.0 and still hits column 0, while 3.5 in a
                // source 4 wide becomes 4 and misses. NaN fails the comparisons and leaves 0.
                const double ru = std::nearbyint(u), rv = std::nearbyint(v);
                if (ru >= 0 && ru < sw && rv >= 0 && rv < sh)
                    px = src.GetBits()[static_cast<int>(rv) * sw + static_cast<int>(ru)];
            } else {
                // floor and not a cast, which would round towards zero: -0.25 must give column -1
                // with fraction 0.75, so that column 0 gets weight 0.75 and the outside the rest.
                const double iu = std::floor(u), iv = std::floor(v);
                const double fu = u - iu, fv = v - iv;
                for (int shift = 0; shift < 32; shift += 8) {
                    const int p00 = byteAt(iu, iv, shift), p10 = byteAt(iu + 1, iv, shift);
                    const int p01 = byteAt(iu, iv + 1, shift), p11 = byteAt(iu + 1, iv + 1, shift);
                    // The order of operations counts, since results are compared exactly and the
                    // cast truncates. With p00 = 240, the other three 0 and both fractions 0.5:
                    // (240 - 120) * 0.5 + 0 = 60.
                    const int value =
                        static_cast<int>((p00 + (p10 - p00) * fu) * (1 - fv) + fv * (p01 + fu * (p11 - p01)));
                    px |= static_cast<std::uint32_t>(value) << shift;
                }
            }
            out[static_cast<size_t>(i) * dw + j] = px;
        }
    return out;
}

void ExpectNear(const P2D& a, const P2D& b, double tol = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

} // namespace

// The matrix leads from layer coordinates, which start at (0, 0), to picture coordinates: layer
// (100, 50) lands on (110, 70), and the inverse leads back. Until it is given a shape, a quad is
// invalid.
TEST(DeformQuad, InitFromRectMapsTheRectangle)
{
    DeformQuad q;
    EXPECT_FALSE(q.IsValid());
    q.InitFromRect(GRect(10, 20, 110, 70));
    EXPECT_TRUE(q.IsValid());
    EXPECT_EQ(q.GetWidth(), 100);
    EXPECT_EQ(q.GetHeight(), 50);
    ExpectNear(q.GetMatrix().Transform(P2D(0, 0)), P2D(10, 20));
    ExpectNear(q.GetMatrix().Transform(P2D(100, 50)), P2D(110, 70));
    ExpectNear(q.GetInverse().Transform(P2D(110, 70)), P2D(100, 50));
    EXPECT_EQ(q.GetBounds(), GRect(10, 20, 110, 70));
    EXPECT_TRUE(q.BoundsFitMap());
}

// Corners run from 0 at the top-left clockwise to 3 at the bottom-left, and indices are reduced to
// that range. In C++ -1 % 4 is -1, so a bare remainder would not do for negative indices.
TEST(DeformQuad, CornerIndicesWrap)
{
    DeformQuad q;
    q.InitFromRect(GRect(0, 0, 4, 3));
    EXPECT_EQ(q.GetCorner(-1), q.GetCorner(3));
    EXPECT_EQ(q.GetCorner(4), q.GetCorner(0));
    EXPECT_EQ(q.GetCorner(-4), P2D(0, 0));
    EXPECT_EQ(q.GetCorner(2), P2D(4, 3));
    q.SetCorner(-1, P2D(-1, 4));
    EXPECT_EQ(q.GetCorner(3), P2D(-1, 4));
    q.SetEdge(3, P2D(0, 3), P2D(-1, -1)); // corners 3 and 0
    EXPECT_EQ(q.GetCorner(0), P2D(-1, -1));
    q.SetThreeCorners(-2, P2D(5, 5), P2D(0, 4), P2D(0, 0)); // corners 2, 3, 0
    EXPECT_EQ(q.GetCorner(2), P2D(5, 5));
    EXPECT_EQ(q.GetCorner(0), P2D(0, 0));
    q.SetCorners(1, P2D(4, 0), P2D(4, 3), P2D(0, 3), P2D(0, 0));
    EXPECT_EQ(q.GetCorner(1), P2D(4, 0));
    EXPECT_EQ(q.GetCorner(0), P2D(0, 0));
    EXPECT_TRUE(q.IsValid());
}

// A valid quad has finite corners that turn the same way all round. With the other corners at (0,
// 0), (10, 0) and (0, 10), corner 2 must lie beyond the line x + y = 10: (14, 12) does, (5, 5)
// puts three corners in a line, and (3, 3) makes a dent.
TEST(DeformQuad, ConvexityDecidesValidity)
{
    struct Case {
        const char* what;
        P2D corner2;
        bool valid;
    };
    // Corner 2 (bottom-right) of the quad of (0, 0, 10, 10) moved around.
    const std::vector<Case> cases = {
        {"pulled out", P2D(14, 12), true},
        {"dent past the diagonal", P2D(3, 3), false},
        {"bow-tie", P2D(-5, 20), false},
        {"three corners in a line", P2D(20, 0), false},
        {"on the diagonal", P2D(5, 5), false},
        {"infinite", P2D(std::numeric_limits<double>::infinity(), 10), false},
        {"NaN", P2D(std::nan(""), 10), false},
    };
    for (const auto& c : cases) {
        DeformQuad q;
        q.InitFromRect(GRect(0, 0, 10, 10));
        const GMatrix3 before = q.GetMatrix();
        q.SetCorner(2, c.corner2);
        EXPECT_EQ(q.IsValid(), c.valid) << c.what;
        if (!c.valid) {
            EXPECT_EQ(q.GetMatrix(), before) << c.what << ": an invalid quad keeps its matrix";
            q.SetCorner(2, P2D(10, 10));
            EXPECT_TRUE(q.IsValid()) << c.what << ": moving the corner back";
        }
    }
    // A mirrored quad turns the other way throughout and is valid.
    DeformQuad mirrored;
    mirrored.InitFromRect(GRect(0, 0, 10, 10));
    mirrored.SetCorners(0, P2D(10, 0), P2D(0, 0), P2D(0, 10), P2D(10, 10));
    EXPECT_TRUE(mirrored.IsValid());
}

// A flip exchanges corners within the same area, so the bounds stay while the layer's origin
// changes sides: to (100, 0) after the first flip, to (100, 50) after both.
TEST(DeformQuad, FlipsMirrorTheQuad)
{
    DeformQuad q;
    q.InitFromRect(GRect(0, 0, 100, 50));
    q.FlipHorizontal();
    EXPECT_TRUE(q.IsValid());
    ExpectNear(q.GetMatrix().Transform(P2D(0, 0)), P2D(100, 0));
    EXPECT_EQ(q.GetBounds(), GRect(0, 0, 100, 50));
    q.FlipVertical();
    EXPECT_TRUE(q.IsValid());
    ExpectNear(q.GetMatrix().Transform(P2D(0, 0)), P2D(100, 50));

    DeformQuad moved;
    moved.InitFromRect(GRect(10, 20, 30, 60));
    moved.Offset(P2D(5, -5));
    EXPECT_EQ(moved.GetBounds(), GRect(15, 15, 35, 55));
}

// With y pointing down, a quarter turn takes an offset (dx, dy) from the centre to (-dy, dx).
// Corner 0 lies at (-20, -10) from (20, 10), which becomes (10, -20), so it ends at (30, -10). The
// inverse has to follow the corners.
TEST(DeformQuad, RotateTurnsTheCornersAndBack)
{
    DeformQuad q;
    q.InitFromRect(GRect(0, 0, 40, 20));
    const DeformQuad original = q;
    q.Rotate(kPi / 2, P2D(20, 10));
    // A quarter turn clockwise on the screen about the centre: top-left goes to the top-right.
    ExpectNear(q.GetCorner(0), P2D(30, -10));
    ExpectNear(q.GetCorner(1), P2D(30, 30));
    ExpectNear(q.GetCorner(2), P2D(10, 30));
    ExpectNear(q.GetCorner(3), P2D(10, -10));
    ExpectNear(q.GetInverse().Transform(P2D(30, -10)), P2D(0, 0));
    q.Rotate(-kPi / 2, P2D(20, 10));
    for (int i = 0; i < 4; ++i)
        ExpectNear(q.GetCorner(i), original.GetCorner(i));
}

TEST(DeformQuad, DiffersComparesCornersAndSizeExactly)
{
    DeformQuad a, b;
    a.InitFromRect(GRect(0, 0, 10, 10));
    b.InitFromRect(GRect(0, 0, 10, 10));
    EXPECT_FALSE(a.Differs(b));
    // Doubles near 10 lie about 1.8e-15 apart, so 1e-12 really changes the corner. A comparison
    // with the tolerance of ExpectNear would miss it.
    b.SetCorner(1, P2D(10 + 1e-12, 0));
    EXPECT_TRUE(a.Differs(b));
    DeformQuad d;
    d.InitFromRect(GRect(0, 0, 10, 11));
    EXPECT_TRUE(a.Differs(d));
}

// Samples fall on whole positions, so both fractions are 0 and the bilinear formula comes down to
// p00. In the last column and row the neighbours lie outside and count as 0, but so does their
// weight, and the edge is not darkened.
TEST(DeformQuad, RenderOfTheUndeformedRectangleReproducesTheSource)
{
    for (auto [w, h] : {std::pair{8, 4}, std::pair{1, 1}, std::pair{5, 3}, std::pair{16, 9}}) {
        const PixMapARGB32 src = RandomMap(w, h, static_cast<unsigned>(w * 31 + h));
        DeformQuad q;
        q.InitFromRect(GRect(0, 0, w, h));
        ASSERT_EQ(q.GetBounds(), GRect(0, 0, w, h));
        for (char quality : {0, 1}) {
            PixMapARGB32 dst(GSize(w, h));
            q.Render(dst, src, quality);
            EXPECT_EQ(Pixels(dst), Pixels(src)) << w << "x" << h << " quality " << int(quality);
        }
    }
}

// Sampling at pixel centres would take column 0 to 4 - 0.5 - 0.5 = 3 and give a plain mirror
// image. With whole coordinates, columns 1, 2 and 3 show layer columns 3, 2 and 1, and layer
// column 0 does not appear.
TEST(DeformQuad, RenderHasNoHalfPixelOffset)
{
    // Flipped horizontally, picture column x shows layer column 4 - x, so column 0 samples the
    // position 4, just outside the layer.
    const PixMapARGB32 src = RandomMap(4, 2, 9);
    DeformQuad q;
    q.InitFromRect(GRect(0, 0, 4, 2));
    q.FlipHorizontal();
    PixMapARGB32 dst(GSize(4, 2));
    q.Render(dst, src, 0);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(dst.GetBits()[y * 4], 0u);
        for (int x = 1; x < 4; ++x)
            EXPECT_EQ(dst.GetBits()[y * 4 + x], src.GetBits()[y * 4 + 4 - x]) << x << "," << y;
    }
}

TEST(DeformQuad, BilinearWeightsAndOutsideSamples)
{
    // Layer 2 x 1 drawn at twice its size: u = x / 2, v = y / 2.
    PixMapARGB32 src(GSize(2, 1));
    // Each byte pair adds up to 0x100, as 0x10 + 0xF0, so halfway is 0x80 in every channel. The
    // second pixel's bytes also divide by 4 without remainder: 0xF0 / 4 = 0x3C.
    src.GetBits()[0] = 0x10203040u;
    src.GetBits()[1] = 0xF0E0D0C0u;
    DeformQuad q;
    q.InitFromRect(GRect(0, 0, 2, 1));
    // Only the corners move. The layer size stays 2 x 1, which is what makes this a scaling by 2.
    q.SetCorners(0, P2D(0, 0), P2D(4, 0), P2D(4, 2), P2D(0, 2));
    ASSERT_EQ(q.GetBounds(), GRect(0, 0, 4, 2));
    PixMapARGB32 dst(GSize(4, 2));
    q.Render(dst, src, 1);
    // (1, 0): halfway between the two pixels; each byte (a + b) / 2 truncated.
    EXPECT_EQ(dst.GetBits()[1], 0x80808080u);
    // (3, 1): u = 1.5, v = 0.5: only the pixel (1, 0) lies inside, weight 0.25.
    EXPECT_EQ(dst.GetBits()[4 + 3], 0x3C383430u);
    EXPECT_EQ(Pixels(dst), ReferenceRender(q, 4, 2, src, 1));
}

// Draws random quads about three times as wide and twice as high as the layer, and requires the
// reference's bytes for each mix of quality, thread count and vector width. The jitter gives
// perspective but also shapes that are not convex, which are skipped.
TEST(DeformQuad, RenderMatchesThePlainReference)
{
    std::mt19937 gen(4);
    std::uniform_real_distribution<double> jitter(-12, 12);
    int checked = 0;
    for (int trial = 0; trial < 40; ++trial) {
        const int w = 5 + trial % 13, h = 4 + trial % 7;
        const PixMapARGB32 src = RandomMap(w, h, 100u + trial);
        DeformQuad q;
        q.InitFromRect(GRect(3, 2, 3 + w, 2 + h));
        q.SetCorners(0, P2D(3 + jitter(gen), 2 + jitter(gen)), P2D(3 + 3 * w + jitter(gen), 2 + jitter(gen)),
                     P2D(3 + 3 * w + jitter(gen), 2 + 2 * h + jitter(gen)), P2D(3 + jitter(gen), 2 + 2 * h + jitter(gen)));
        if (!q.IsValid())
            continue;
        const GRect b = q.GetBounds();
        const int dw = std::max(1, b.right - b.left), dh = std::max(1, b.bottom - b.top);
        for (int quality : {0, 1}) {
            const auto expected = ReferenceRender(q, dw, dh, src, quality);
            for (int threads : {1, 8}) {
                for (int bits : {512, 256, 0}) {
                    SetPixelThreadCount(threads);
                    DeformQuadLimitVectorBits(bits);
                    PixMapARGB32 dst(GSize(dw, dh));
                    q.Render(dst, src, static_cast<char>(quality));
                    EXPECT_EQ(Pixels(dst), expected) << "trial " << trial << " quality " << quality << " threads "
                                                     << threads << " vector bits " << bits;
                }
            }
        }
        DeformQuadLimitVectorBits(512);
        ++checked;
    }
    SetPixelThreadCount(0);
    // Keeps the test from passing with little compared. The standard does not fix the values
    // uniform_real_distribution gives, so the number of valid quads may vary between libraries and
    // only a lower limit is asked for.
    EXPECT_GT(checked, 20);
}

// Perspective quads several vectors wide, over random pixels and over white (bytes at the top of
// their range): every vector width gives the plain path's bytes, inside the layer, across its
// edges and outside it.
TEST(DeformQuad, EveryVectorWidthGivesThePlainBytesOnLargeQuads)
{
    // On white, 255 * (1 - fv) + fv * 255 can round to just under 255 and truncate to 254, so a
    // vector path has to round at the same steps as the plain one.
    PixMapARGB32 white(GSize(203, 150));
    for (int i = 0; i < 203 * 150; ++i)
        white.GetBits()[i] = 0xFFFFFFFFu;
    PixMapARGB32 noise = RandomMap(203, 150, 5);
    for (const PixMapARGB32* src : {&noise, &white}) {
        DeformQuad q;
        q.InitFromRect(GRect(0, 0, 203, 150));
        q.SetCorners(0, P2D(0, 9), P2D(190, 0), P2D(178, 107), P2D(11, 99));
        ASSERT_TRUE(q.IsValid());
        const GRect b = q.GetBounds();
        for (int quality : {0, 1}) {
            // With a limit of 0 the plain path draws the picture that both vector widths are then
            // held to.
            DeformQuadLimitVectorBits(0);
            PixMapARGB32 want(GSize(b.right - b.left, b.bottom - b.top));
            q.Render(want, *src, static_cast<char>(quality));
            for (int bits : {512, 256}) {
                DeformQuadLimitVectorBits(bits);
                PixMapARGB32 got(GSize(b.right - b.left, b.bottom - b.top));
                q.Render(got, *src, static_cast<char>(quality));
                EXPECT_EQ(Pixels(got), Pixels(want)) << "quality " << quality << " vector bits " << bits
                                                     << (src == &white ? " white" : " noise");
            }
        }
    }
    DeformQuadLimitVectorBits(512);
}

TEST(DeformQuad, NearestRoundsHalvesToEvenOnBothPaths)
{
    // Drawn at half size, picture x samples layer 2x; at 2/3 size many positions end in .5.
    const PixMapARGB32 src = RandomMap(12, 9, 21);
    DeformQuad q;
    q.InitFromRect(GRect(0, 0, 12, 9));
    q.SetCorners(0, P2D(0, 0), P2D(8, 0), P2D(8, 6), P2D(0, 6));
    const auto expected = ReferenceRender(q, 8, 6, src, 0);
    // Layer position 1.5 rounds to 2, 4.5 to 4.
    ASSERT_EQ(q.GetInverse().Transform(P2D(1, 0)).x, 1.5);
    EXPECT_EQ(expected[1], src.GetBits()[2]);
    // The second tie tells the rules apart: rounding halves up also turns 1.5 into 2, but 4.5 into
    // 5.
    EXPECT_EQ(expected[3], src.GetBits()[4]);
    for (bool scalar : {false, true}) {
        DeformQuadForceScalarPath(scalar);
        PixMapARGB32 dst(GSize(8, 6));
        q.Render(dst, src, 0);
        EXPECT_EQ(Pixels(dst), expected) << (scalar ? "scalar" : "vector");
    }
    DeformQuadForceScalarPath(false);
}

// An unknown quality returns with the target as it was, even for a valid quad, while an invalid
// quad writes 0 to all pixels. The target starts out random, so the two outcomes cannot be
// confused.
TEST(DeformQuad, InvalidQuadClearsAndUnknownQualityLeavesTheTarget)
{
    const PixMapARGB32 src = RandomMap(4, 4, 1);
    DeformQuad q;
    q.InitFromRect(GRect(0, 0, 4, 4));
    PixMapARGB32 dst = RandomMap(4, 4, 2);
    const auto before = Pixels(dst);
    q.Render(dst, src, 2);
    EXPECT_EQ(Pixels(dst), before);
    q.SetCorner(2, P2D(1, 1)); // a dent: invalid
    ASSERT_FALSE(q.IsValid());
    q.Render(dst, src, 1);
    EXPECT_EQ(Pixels(dst), std::vector<std::uint32_t>(16, 0));
}

// The stream holds 225 bytes: the size as two doubles, the corners from 16, the matrix from 80,
// the inverse from 152 and the valid flag at 224, as 16 + 64 + 72 + 72 = 224.
TEST(DeformQuad, StreamRoundTrip)
{
    DeformQuad q;
    q.InitFromRect(GRect(1, 2, 50, 40));
    q.SetCorner(1, P2D(60.25, -3.5));
    unsigned char buf[DeformQuad::kStreamSize + 8] = {};
    GMemStream out(buf, sizeof buf);
    ASSERT_TRUE(q.Write(out));
    EXPECT_EQ(out.Tell(), 225);
    double width;
    std::memcpy(&width, buf, 8);
    EXPECT_EQ(width, 49.0); // native (little-endian) doubles
    EXPECT_EQ(buf[224], 1);

    GMemStream in(buf, 225);
    DeformQuad back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_FALSE(back.Differs(q));
    EXPECT_EQ(back.GetMatrix(), q.GetMatrix());
    EXPECT_EQ(back.GetInverse(), q.GetInverse());
    EXPECT_TRUE(back.IsValid());

    unsigned char small[100] = {};
    GMemStream shortOut(small, sizeof small);
    EXPECT_FALSE(q.Write(shortOut));
}

// Read may change the quad only once all the data has arrived, so a failed read leaves size,
// corners and matrix alone.
TEST(DeformQuad, TruncatedStreamFailsAndLeavesTheQuad)
{
    DeformQuad q;
    q.InitFromRect(GRect(0, 0, 7, 9));
    unsigned char buf[DeformQuad::kStreamSize];
    GMemStream out(buf, sizeof buf);
    ASSERT_TRUE(q.Write(out));
    // Steps of 7 end at 224, where every number is present and only the flag byte is missing.
    for (int n = 0; n < DeformQuad::kStreamSize; n += 7) {
        GMemStream in(buf, n);
        DeformQuad target;
        target.InitFromRect(GRect(5, 5, 6, 6));
        const DeformQuad before = target;
        EXPECT_FALSE(target.Read(in)) << n;
        EXPECT_FALSE(target.Differs(before)) << n;
        EXPECT_EQ(target.GetMatrix(), before.GetMatrix()) << n;
    }
}

TEST(DeformQuad, NonFiniteAndHugeValuesFromAStream)
{
    // A stored quad that claims to be valid but has a NaN corner and a wild inverse.
    DeformQuad q;
    q.InitFromRect(GRect(0, 0, 4, 4));
    unsigned char buf[DeformQuad::kStreamSize];
    GMemStream out(buf, sizeof buf);
    ASSERT_TRUE(q.Write(out));
    const double nan = std::nan("");
    const double huge = 1e300;
    std::memcpy(buf + 16, &nan, 8);           // corner 0, x
    GMemStream in(buf, sizeof buf);
    DeformQuad read;
    // Read succeeds because no byte is missing. The stored flag still says valid, but the NaN
    // corner overrules it.
    ASSERT_TRUE(read.Read(in));
    EXPECT_FALSE(read.IsValid());

    // Valid flag kept, but the inverse sends every point far away or nowhere.
    const double zero = 0;
    std::memcpy(buf + 16, &zero, 8);
    for (int k = 0; k < 9; ++k) {
        // Each row of the inverse becomes (huge, NaN, -huge). NaN times any coordinate is NaN, 0
        // included, so no pixel has a usable position, and Render must notice before a conversion
        // to int, which is undefined for NaN.
        const double v = k % 3 == 0 ? huge : k % 3 == 1 ? nan : -huge;
        std::memcpy(buf + 16 + 64 + 72 + k * 8, &v, 8);
    }
    GMemStream in2(buf, sizeof buf);
    DeformQuad wild;
    ASSERT_TRUE(wild.Read(in2));
    ASSERT_TRUE(wild.IsValid());
    const PixMapARGB32 src = RandomMap(4, 4, 3);
    for (char quality : {0, 1}) {
        // The target is larger than the 4 x 4 quad, and all 25 random pixels must still end as 0.
        PixMapARGB32 dst = RandomMap(5, 5, 4);
        wild.Render(dst, src, quality);
        EXPECT_EQ(Pixels(dst), std::vector<std::uint32_t>(25, 0));
    }

    // Corners far beyond the 32-bit range: the bounds saturate and cannot be a map.
    DeformQuad far;
    far.InitFromRect(GRect(0, 0, 10, 10));
    far.SetCorners(0, P2D(-1e200, -1e200), P2D(1e200, -1e200), P2D(1e200, 1e200), P2D(-1e200, 1e200));
    ASSERT_TRUE(far.IsValid());
    EXPECT_EQ(far.GetBounds(), GRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    // INT32_MAX - INT32_MIN does not fit an int, so BoundsFitMap has to be asked before a map is
    // sized by subtracting the bounds.
    EXPECT_FALSE(far.BoundsFitMap());
}
