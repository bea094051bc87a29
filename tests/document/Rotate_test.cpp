/*
 * Checks the free rotation of a 32-bit pixel map, with and without a selection mask turned along
 * with it. RotatedInnerSize is tested on its own first, because ReferenceRotate relies on it for
 * the inner crop and would share its errors. ReferenceRotate then works out size, pixels and mask
 * one sample at a time, and the map's own result has to equal it byte for byte. The later tests
 * cover sizes, refusals, tiny maps, empty masks and progress calls. Thread count and row path are
 * process-wide switches, so the tests that set them put them back at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "libs/GCL/GColor.h"
#include "tests/document/ProgressFake.h"

namespace {

constexpr double kPiRotate = 3.14159265358979323846;

TEST(RotatedInnerSize, Examples)
{
    struct Case {
        int w, h;
        double angle, halfWidth, halfHeight;
    };
    // A square of side 100 turned by 45 degrees is a diamond whose edges satisfy |x| + |y| = 50 *
    // sqrt(2). The corner of an upright square inside it has x = y, so the half side is 50 /
    // sqrt(2), about 35.36.
    const double s = std::sqrt(2.0);
    // A 100 x 50 picture turned a quarter is 50 wide and 100 high. The inner rectangle keeps the
    // 2:1 proportion, so the width of 50 limits it to 50 x 25, which gives the halves 25 and 12.5.
    const Case cases[] = {
        {100, 50, kPiRotate / 2, 25, 12.5},
        {100, 50, -kPiRotate / 2, 25, 12.5},
        {100, 50, 3 * kPiRotate / 2, 25, 12.5},
        {100, 50, -3 * kPiRotate / 2, 25, 12.5},
        {50, 100, kPiRotate / 2, 12.5, 25},
        {50, 100, -kPiRotate / 2, 12.5, 25},
        {80, 80, kPiRotate / 2, 40, 40},
        {100, 50, 0, 50, 25},
        {100, 50, kPiRotate, 50, 25},
        {100, 50, -kPiRotate, 50, 25},
        {100, 100, kPiRotate / 4, 50 / s, 50 / s},
        {100, 100, -kPiRotate / 4, 50 / s, 50 / s},
        {100, 100, 3 * kPiRotate / 4, 50 / s, 50 / s},
    };
    for (const Case& c : cases) {
        const RotatedHalfSize r = RotatedInnerSize(c.w, c.h, c.angle);
        EXPECT_NEAR(r.halfWidth, c.halfWidth, 1e-9) << c.w << "x" << c.h << " at " << c.angle;
        EXPECT_NEAR(r.halfHeight, c.halfHeight, 1e-9) << c.w << "x" << c.h << " at " << c.angle;
    }
    // The quarter turn has to be exact, not just near: the crop size is the doubled half truncated
    // to an integer, so 24.999999999 would give a picture 49 wide instead of 50.
    EXPECT_EQ(RotatedInnerSize(100, 50, kPiRotate / 2).halfWidth, 25.0);
    EXPECT_EQ(RotatedInnerSize(100, 50, kPiRotate / 2).halfHeight, 12.5);
}

// The inner rectangle really lies inside the rotated map, keeps the proportions and touches it
// (grown by a little it would stick out).
TEST(RotatedInnerSize, FitsInsideTheRotatedRectangle)
{
    // The slack of 1e-9 is needed because corners of the inner rectangle lie on the edge of the
    // turned picture, where rounding can put them slightly outside.
    auto insideRotated = [](double px, double py, int w, int h, double a) {
        // Turn the point back and test it against the unrotated half extents.
        const double x = std::cos(a) * px + std::sin(a) * py, y = -std::sin(a) * px + std::cos(a) * py;
        return std::fabs(x) <= w / 2.0 + 1e-9 && std::fabs(y) <= h / 2.0 + 1e-9;
    };
    // The sizes combine into wide, tall and square pictures, and the angles reach past a quarter
    // and a half turn and below zero, so that different sides limit the inner rectangle.
    for (int w : {100, 37, 64}) {
        for (int h : {50, 80, 64}) {
            for (double a : {0.1, 0.5, 1.0, 1.4, 2.0, 2.9, -0.3, -1.2, 4.0}) {
                const RotatedHalfSize r = RotatedInnerSize(w, h, a);
                ASSERT_GT(r.halfWidth, 0);
                EXPECT_NEAR(r.halfHeight / r.halfWidth, static_cast<double>(h) / w, 1e-9);
                for (int sx : {-1, 1})
                    for (int sy : {-1, 1})
                        EXPECT_TRUE(insideRotated(sx * r.halfWidth, sy * r.halfHeight, w, h, a))
                            << w << "x" << h << " at " << a;
                // Growing the rectangle by a thousandth has to push at least one corner out.
                // Without this check a rectangle that is too small would pass.
                bool sticksOut = false;
                for (int sx : {-1, 1})
                    for (int sy : {-1, 1})
                        sticksOut |= !insideRotated(sx * r.halfWidth * 1.001, sy * r.halfHeight * 1.001, w, h, a);
                EXPECT_TRUE(sticksOut) << w << "x" << h << " at " << a;
            }
        }
    }
}

// The rotation written out per pixel as it is defined.
struct Rotated {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    // Stays empty when no mask is passed in.
    std::vector<unsigned char> mask;
};

// Takes the angle in radians and turns about the picture's centre. The corners of the turned
// picture are placed in the result first; then each result pixel is carried back into the source
// and blended from four neighbours. Pixels and mask use the same positions and weights.
Rotated ReferenceRotate(const std::vector<std::uint32_t>& src, const std::vector<unsigned char>* mask, int w, int h,
                        bool cropInner, double a, std::uint32_t fill)
{
    // The turned corners, in the order top left, top right, bottom right, bottom left of the
    // source. The edges taken from corner 0 further down depend on this order.
    double Px[4], Py[4];
    const double cx = w / 2.0, cy = h / 2.0;
    const double X[4] = {0, static_cast<double>(w), static_cast<double>(w), 0};
    const double Y[4] = {0, 0, static_cast<double>(h), static_cast<double>(h)};
    for (int i = 0; i < 4; ++i) {
        const double dx = X[i] - cx, dy = Y[i] - cy;
        Px[i] = std::cos(a) * dx - std::sin(a) * dy;
        Py[i] = std::sin(a) * dx + std::cos(a) * dy;
    }
    Rotated out;
    if (!cropInner) {
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
        // For the full picture the corners are cut to whole numbers towards zero before the extent
        // is taken. A 60 x 60 map at 45 degrees reaches 42.43 from the centre, which becomes 42,
        // so the result is 84 x 84. The cut corners also define the mapping below, so it is
        // slightly skewed against the exact rotation.
        for (int i = 0; i < 4; ++i) {
            Px[i] = std::trunc(Px[i]);
            Py[i] = std::trunc(Py[i]);
            minX = i == 0 ? Px[i] : std::min(minX, Px[i]);
            maxX = i == 0 ? Px[i] : std::max(maxX, Px[i]);
            minY = i == 0 ? Py[i] : std::min(minY, Py[i]);
            maxY = i == 0 ? Py[i] : std::max(maxY, Py[i]);
        }
        out.w = static_cast<int>(maxX - minX);
        out.h = static_cast<int>(maxY - minY);
        // Moves the corners so that the smallest coordinates become 0, the top left of the result.
        for (int i = 0; i < 4; ++i) {
            Px[i] -= minX;
            Py[i] -= minY;
        }
    } else {
        // The inner crop keeps the corners unrounded and puts the origin at the inner rectangle's
        // top left, so parts of the picture lie at negative coordinates and are cut off.
        const RotatedHalfSize r = RotatedInnerSize(w, h, a);
        out.w = static_cast<int>(2 * r.halfWidth);
        out.h = static_cast<int>(2 * r.halfHeight);
        for (int i = 0; i < 4; ++i) {
            Px[i] += r.halfWidth;
            Py[i] += r.halfHeight;
        }
    }
    // Truncation can bring a side down to 0, as for a 1 x 1 map, but a result has at least one
    // pixel.
    out.w = std::max(out.w, 1);
    out.h = std::max(out.h, 1);
    out.px.resize(static_cast<size_t>(out.w) * out.h);
    if (mask)
        out.mask.resize(out.px.size());
    // Edge 1 runs along the source's width and edge 2 along its height. A result point is a sum of
    // shares of both, and the cross products with den yield those shares.
    const double e1x = Px[1] - Px[0], e1y = Py[1] - Py[0], e2x = Px[3] - Px[0], e2y = Py[3] - Py[0];
    const double den = e2x * e1y - e2y * e1x;
    // Picks the two source indices around position j and the weight of the lower one. With soft
    // set, positions near the border are moved outward so the edge fades into the outside value:
    // for n = 10, j = 0.25 becomes -1.75 and gives lo -1, hi 0, wLo 0.75, while j = 8.25 becomes
    // 9.25 and gives lo 9, hi 10, wLo 0.75.
    auto taps = [](double j, int n, bool soft, bool aligned, int& lo, int& hi, double& wLo) {
        if (soft) {
            if (j < 1)
                j -= 2;
            else if (j > n - 2)
                j += 1;
        }
        lo = static_cast<int>(std::trunc(j));
        hi = static_cast<int>(std::trunc(j + 1));
        // With edges parallel to the axes there is no fading, so the neighbour just past the last
        // index is pulled back onto it.
        if (aligned && hi == n)
            hi = n - 1;
        // Truncation goes towards zero, so for a negative j the index lo lies above j and the
        // weight has to be measured from the other side.
        wLo = j >= 0 ? 1 - (j - lo) : lo - j;
    };
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            const double dx = x - Px[0], dy = y - Py[0];
            // den is 0 when the cut corners fall together, and dividing would be undefined. For a
            // 1 x 1 map at 0.7 the corners become 0, and J = K = -1 then gives the indices -1 and
            // 0 with the full weight on 0, so the pixel is kept.
            double J = -1, K = -1;
            if (den != 0) {
                J = w * ((e2x * dy - e2y * dx) / den);
                K = h * ((dx * e1y - dy * e1x) / den);
            }
            int L, N, M, O;
            double wL, wM;
            // J blends softly unless the source's height edge is upright in the result, K unless
            // the width edge is level.
            taps(J, w, e2x != 0, e2x == 0, L, N, wL);
            taps(K, h, e1y != 0, e1y == 0, M, O, wM);
            std::uint32_t result = 0;
            for (int b = 0; b < 4; ++b) {
                // Neighbours outside the source count as the fill colour, byte by byte, so border
                // pixels are mixtures of picture and fill.
                auto s = [&](int c, int r) -> int {
                    if (c < 0 || r < 0 || c >= w || r >= h)
                        return (fill >> (8 * b)) & 0xFF;
                    return (src[static_cast<size_t>(r) * w + c] >> (8 * b)) & 0xFF;
                };
                // Blends along the row first and between the two rows afterwards, then truncates.
                // The order of the floating-point steps matters, since the tests compare bytes
                // exactly.
                const double rowM = (s(L, M) - s(N, M)) * wL + s(N, M);
                const double rowO = (s(L, O) - s(N, O)) * wL + s(N, O);
                result |= static_cast<std::uint32_t>(static_cast<int>(rowO + (rowM - rowO) * wM)) << (8 * b);
            }
            out.px[static_cast<size_t>(y) * out.w + x] = result;
            if (mask) {
                // Outside the mask nothing is selected, so corners uncovered by the turn come out
                // as 0 whatever the fill colour is.
                auto m = [&](int c, int r) -> int {
                    if (c < 0 || r < 0 || c >= w || r >= h)
                        return 0;
                    return (*mask)[static_cast<size_t>(r) * w + c];
                };
                const double rowM = (m(L, M) - m(N, M)) * wL + m(N, M);
                const double rowO = (m(L, O) - m(N, O)) * wL + m(N, O);
                out.mask[static_cast<size_t>(y) * out.w + x] = static_cast<unsigned char>(static_cast<int>(rowO + (rowM - rowO) * wM));
            }
        }
    return out;
}

// The same seed gives the same pixels. The four bytes are random, alpha included.
std::vector<std::uint32_t> RandomPixelsRotate(int w, int h, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<std::uint32_t> v(static_cast<size_t>(w) * h);
    for (auto& p : v)
        p = gen();
    return v;
}

// Runs each angle with both crops and both thread counts, on a map whose size changes from round
// to round, and compares size, pixels, mask and bounds with the reference.
TEST(Rotate, MatchesThePixelByPixelDefinition)
{
    const double angles[] = {0.2268928, -0.5, kPiRotate / 2, -kPiRotate / 2, kPiRotate, 2.5, 0.001, kPiRotate / 4};
    const GColor fill(0x12, 0x34, 0x56, 0x78);
    int round = 0;
    for (double a : angles) {
        for (bool inner : {false, true}) {
            for (int threads : {1, 4}) {
                SetPixelThreadCount(threads);
                // Odd rounds take the portable path, even ones the widest the processor has.
                RotateForcePortablePath(round % 2 == 1);
                const int w = 37 + round % 5, h = 23 + round % 3;
                ++round;
                const std::vector<std::uint32_t> px = RandomPixelsRotate(w, h, static_cast<unsigned>(round));
                // The mask bytes are taken from bits 5 to 12 of the pixels, so they vary without a
                // second generator.
                std::vector<unsigned char> mask(px.size());
                for (size_t i = 0; i < mask.size(); ++i)
                    mask[i] = static_cast<unsigned char>(px[i] >> 5);
                const Rotated ref = ReferenceRotate(px, &mask, w, h, inner, a, fill.ToARGB());

                PixMapARGB32 map(px.data(), w, h);
                Selection sel(GSize(w, h));
                // Writing through GetBits goes past the selection's own bookkeeping, so
                // UpdateBounds has to follow before the mask is used.
                std::memcpy(sel.GetBits(), mask.data(), mask.size());
                sel.UpdateBounds();
                ASSERT_TRUE(map.Rotate(inner, a, 0, 100, fill, &sel));
                ASSERT_EQ(map.GetSize(), GSize(ref.w, ref.h)) << a << " inner " << inner;
                ASSERT_EQ(sel.GetSize(), GSize(ref.w, ref.h));
                EXPECT_EQ(std::vector<std::uint32_t>(map.GetBits(), map.GetBits() + ref.px.size()), ref.px)
                    << a << " inner " << inner;
                EXPECT_EQ(std::vector<unsigned char>(sel.GetBits(), sel.GetBits() + ref.mask.size()), ref.mask)
                    << a << " inner " << inner;
                EXPECT_EQ(GRect(sel.GetSelectionBounds()), sel.GetBounds());

                // Without a mask the pixels come out the same.
                PixMapARGB32 plain(px.data(), w, h);
                ASSERT_TRUE(plain.Rotate(inner, a, 0, 100, fill, nullptr));
                EXPECT_EQ(std::vector<std::uint32_t>(plain.GetBits(), plain.GetBits() + ref.px.size()), ref.px)
                    << a << " inner " << inner << " without mask";
            }
        }
    }
    // Both switches outlive the test and would otherwise affect the ones that run after it.
    SetPixelThreadCount(0);
    RotateForcePortablePath(false);
}

// Each row path (the widest this processor runs, AVX2, portable) gives the definition's bytes on
// maps wider than a vector group and not a multiple of it, whose rows cross the picture's border
// at every phase: random pixels and pixels of extreme bytes only (0 and 255, where a weight
// slightly off would show), at angles that put many sample points on whole numbers (a quarter
// turn, a 3-4-5 turn, a half turn less a little) and at ordinary ones.
TEST(Rotate, EveryRowPathGivesTheDefinitionsBytes)
{
    struct Size {
        int w, h;
    };
    // The 3-4-5 turn has cosine 0.8 and sine 0.6, so five steps along a result row move 4 and 3
    // whole source pixels.
    const double angles[] = {13 * kPiRotate / 180, -0.7, kPiRotate / 2, std::atan2(3.0, 4.0), kPiRotate - 0.01, 0.001};
    const GColor fill(0x9A, 0x00, 0xFF, 0x40);
    unsigned seed = 40;
    for (const Size sz : {Size{203, 151}, Size{64, 64}, Size{9, 301}})
        for (double a : angles)
            for (bool extremes : {false, true}) {
                std::vector<std::uint32_t> px = RandomPixelsRotate(sz.w, sz.h, ++seed);
                // Keeps the top bit of each byte and spreads it over the byte: 0x90127FFF becomes
                // 0x80000080, then 0x01000001, then 0xFF0000FF. No product carries into the next
                // byte.
                if (extremes)
                    for (auto& p : px)
                        p = (p & 0x80808080u) / 0x80 * 0xFF;
                for (bool inner : {false, true}) {
                    const Rotated ref = ReferenceRotate(px, nullptr, sz.w, sz.h, inner, a, fill.ToARGB());
                    for (int path = 0; path < 3; ++path) {
                        // Path 0 sets neither switch, path 1 forces AVX2 and path 2 the portable
                        // code. Both are written on each turn so the choice of the turn before is
                        // cleared.
                        RotateForcePortablePath(path == 2);
                        RotateForceAvx2Path(path == 1);
                        PixMapARGB32 map(px.data(), sz.w, sz.h);
                        ASSERT_TRUE(map.Rotate(inner, a, 0, 100, fill, nullptr));
                        ASSERT_EQ(map.GetSize(), GSize(ref.w, ref.h));
                        EXPECT_EQ(std::vector<std::uint32_t>(map.GetBits(), map.GetBits() + ref.px.size()), ref.px)
                            << sz.w << "x" << sz.h << " at " << a << (extremes ? " extremes" : "")
                            << (inner ? " inner" : "") << " path " << path;
                    }
                }
            }
    RotateForcePortablePath(false);
    RotateForceAvx2Path(false);
}

// The full picture swaps its sides, 100 x 50 to 50 x 100, while the inner crop keeps the
// proportion and shrinks to 50 x 25.
TEST(Rotate, QuarterTurnSizes)
{
    PixMapARGB32 a(GSize(100, 50));
    a.Fill(GColor(9, 9, 9, 255));
    ASSERT_TRUE(a.Rotate(false, kPiRotate / 2, 0, 100, GColor(0, 0, 0, 0), nullptr));
    EXPECT_EQ(a.GetSize(), GSize(50, 100));

    PixMapARGB32 b(GSize(100, 50));
    b.Fill(GColor(9, 9, 9, 255));
    ASSERT_TRUE(b.Rotate(true, kPiRotate / 2, 0, 100, GColor(0, 0, 0, 0), nullptr));
    EXPECT_EQ(b.GetSize(), GSize(50, 25));

    // A tall map turned a quarter with the inner crop stays inside the picture: no fill.
    PixMapARGB32 c(GSize(50, 100));
    c.Fill(GColor(9, 9, 9, 255));
    ASSERT_TRUE(c.Rotate(true, -kPiRotate / 2, 0, 100, GColor(200, 0, 0, 255), nullptr));
    EXPECT_EQ(c.GetSize(), GSize(25, 50));
    // The shift brings the component down to the 8-bit value given to Fill. Picture red is 9 and
    // fill red 200, so the two cannot be confused.
    const GColor centre = c.GetPixelColor(GPoint(12, 25));
    EXPECT_EQ(centre.red >> 8, 9);
}

// At angle 0 each result pixel falls exactly on a source pixel and the border must not fade into
// the fill. At 45 degrees the corners of the result lie outside the turned square, and its centre
// well inside.
TEST(Rotate, ZeroAngleChangesNothingAndCornersTakeTheFill)
{
    const std::vector<std::uint32_t> px = RandomPixelsRotate(20, 10, 5);
    PixMapARGB32 map(px.data(), 20, 10);
    ASSERT_TRUE(map.Rotate(false, 0.0, 0, 100, GColor(1, 2, 3, 4), nullptr));
    EXPECT_EQ(std::vector<std::uint32_t>(map.GetBits(), map.GetBits() + 200), px);

    PixMapARGB32 grey(GSize(60, 60));
    grey.Fill(GColor(128, 128, 128, 255));
    ASSERT_TRUE(grey.Rotate(false, kPiRotate / 4, 0, 100, GColor(0, 255, 0, 255), nullptr));
    EXPECT_EQ(grey.GetPixelColor(GPoint(0, 0)).ToARGB(), 0xFF00FF00u);
    const GSize s = grey.GetSize();
    EXPECT_EQ(grey.GetPixelColor(GPoint(s.cx - 1, s.cy - 1)).ToARGB(), 0xFF00FF00u);
    EXPECT_EQ(grey.GetPixelColor(GPoint(s.cx / 2, s.cy / 2)).ToARGB(), 0xFF808080u);
}

// The wrong mask has as many samples as the map, 48, so comparing counts would not be enough to
// refuse it. Map and mask both have to stay as they were.
TEST(Rotate, MaskOfAnotherSizeOrAHugeResultIsRefusedUnchanged)
{
    const std::vector<std::uint32_t> px = RandomPixelsRotate(8, 6, 9);
    PixMapARGB32 map(px.data(), 8, 6);
    Selection wrong(GSize(6, 8));
    wrong.SelectAll();
    EXPECT_FALSE(map.Rotate(false, 0.3, 0, 100, GColor(), &wrong));
    EXPECT_EQ(map.GetSize(), GSize(8, 6));
    EXPECT_EQ(std::vector<std::uint32_t>(map.GetBits(), map.GetBits() + 48), px);
    EXPECT_EQ(wrong.GetSize(), GSize(6, 8));

    // A long thin map turned by 45 degrees would need more than a pixel block can hold.
    PixMapARGB32 longMap(GSize(46341, 1));
    Selection mask(GSize(46341, 1));
    mask.SelectAll();
    // The result would be 32768 x 32768 pixels, and at four bytes each that is 2^32 bytes.
    EXPECT_FALSE(longMap.Rotate(false, kPiRotate / 4, 0, 100, GColor(), &mask));
    EXPECT_EQ(longMap.GetSize(), GSize(46341, 1));
    EXPECT_EQ(mask.GetSize(), GSize(46341, 1));
    EXPECT_EQ(GRect(mask.GetSelectionBounds()), GRect(0, 0, 46341, 1));
}

TEST(Rotate, AlphaViewFollowsTheNewSize)
{
    PixMapARGB32 map(GSize(30, 10));
    map.Fill(GColor(1, 1, 1, 255));
    // Channel 3 is fetched before the turn too, so that a view made for 30 x 10 already exists
    // when the size changes.
    ASSERT_NE(map.GetChannel(3), nullptr);
    ASSERT_TRUE(map.Rotate(false, 1.0, 0, 100, GColor(), nullptr));
    ASSERT_NE(map.GetChannel(3), nullptr);
    EXPECT_EQ(map.GetChannel(3)->GetSize(), map.GetSize());
}

// The turned corners lie about 0.7 from the centre and truncate to 0, so the size has to be lifted
// to at least 1 x 1. The mask must get the same size and stay selected.
TEST(Rotate, OnePixelMap)
{
    PixMapARGB32 map(GSize(1, 1));
    map.Fill(GColor(10, 20, 30, 255));
    Selection mask(GSize(1, 1));
    mask.SelectAll();
    EXPECT_TRUE(map.Rotate(false, 0.7, 0, 100, GColor(), &mask));
    EXPECT_GE(map.GetWidth(), 1);
    EXPECT_EQ(mask.GetSize(), map.GetSize());
    EXPECT_EQ(GRect(mask.GetSelectionBounds()), mask.GetBounds());
}

// A selection with nothing selected turns into an empty selection of the new size, and the pixels
// come out as they do without a mask, on both kinds of crop.
TEST(Rotate, AnEmptySelectionTurnsIntoAnEmptyOne)
{
    std::mt19937 random(8);
    PixMapARGB32 source(GSize(53, 31));
    for (int i = 0; i < 53 * 31; ++i)
        source.GetBits()[i] = static_cast<std::uint32_t>(random());
    for (const bool inner : {false, true}) {
        SCOPED_TRACE(inner);
        PixMapARGB32 alone(source);
        PixMapARGB32 withMask(source);
        Selection empty(source.GetSize());
        ASSERT_TRUE(alone.Rotate(inner, 0.6, 0, 100, GColor(), nullptr));
        ASSERT_TRUE(withMask.Rotate(inner, 0.6, 0, 100, GColor(), &empty));
        ASSERT_EQ(withMask.GetSize(), alone.GetSize());
        EXPECT_EQ(0, std::memcmp(withMask.GetBits(), alone.GetBits(), std::size_t{4} * alone.GetWidth() * alone.GetHeight()));
        EXPECT_EQ(empty.GetSize(), alone.GetSize());
        EXPECT_TRUE(empty.IsEmpty());
        // The samples are looked at as well, because IsEmpty alone would not show stray non-zero
        // bytes.
        const unsigned char* samples = empty.GetBits();
        EXPECT_TRUE(std::all_of(samples, samples + empty.GetWidth() * empty.GetHeight(), [](unsigned char v) { return v == 0; }));
    }
}

TEST(Rotate, ProgressEveryFifthRowOverTheGivenRange)
{
    PixMapARGB32 map(GSize(40, 20));
    map.Fill(GColor(1, 1, 1, 255));
    // Has to exist before the rotation starts, since it collects the calls made meanwhile.
    ProgressFake fake;
    ASSERT_TRUE(map.Rotate(false, kPiRotate / 2, 20, 60, GColor(), nullptr));
    const int nh = map.GetHeight();
    std::vector<std::pair<int, int>> expected;
    // The map becomes 20 x 40, so rows 0, 5, ... 35 report 20, 25, ... 55. The range's end, 60, is
    // not reported.
    for (int y = 0; y < nh; y += 5)
        expected.emplace_back(20 + y * 40 / nh, 100);
    EXPECT_EQ(fake.calls, expected);
}

} // namespace
