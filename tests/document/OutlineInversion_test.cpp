/*
 * Exercises the outline drawing of PixMapARGB32, where lines, frames and ellipses are drawn by
 * complementing pixels. A test fills a map with Pattern, draws on it and lets Inverted compare it
 * with a fresh pattern of the same size, which yields the set of changed coordinates. That set is
 * matched with a written-out list, with the walk in ReferenceLine or with geometric properties. A
 * pixel complemented an even number of times drops out of the set, so drawing that hits a pixel
 * twice shows up as a gap.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "document/PixMapARGB32.h"

namespace {

using InvertedPixels = std::set<std::pair<int, int>>;

// A map whose every pixel differs from its neighbours, so a complement anywhere shows.
PixMapARGB32 Pattern(int w, int h)
{
    PixMapARGB32 map(GSize(w, h));
    // The multiplier is odd, so different indices give different products modulo 2^32. Rows are
    // taken to be exactly w pixels apart, as in the index y * width + x used by the tests.
    for (int i = 0; i < w * h; ++i)
        map.GetBits()[i] = 0x9E3779B9u * static_cast<std::uint32_t>(i + 1);
    return map;
}

// The pixels that differ from an untouched pattern; each must be the exact complement.
InvertedPixels Inverted(const PixMapARGB32& map)
{
    // The reference is rebuilt from the size alone, so the map passed in must have been filled by
    // Pattern.
    const PixMapARGB32 ref = Pattern(map.GetWidth(), map.GetHeight());
    InvertedPixels out;
    for (int y = 0; y < map.GetHeight(); ++y)
        for (int x = 0; x < map.GetWidth(); ++x) {
            const std::uint32_t was = ref.GetBits()[y * map.GetWidth() + x];
            const std::uint32_t now = map.GetBits()[y * map.GetWidth() + x];
            if (was != now) {
                EXPECT_EQ(now, ~was) << x << "," << y;
                out.insert({x, y});
            }
        }
    return out;
}

// The line walk written out step by step, without clipping: 16.16 fixed point minor coordinate.
InvertedPixels ReferenceLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, int w, int h)
{
    InvertedPixels out;
    // With both ends beyond the same side no step can land in the map, so the walk is skipped.
    if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= w && x2 >= w) || (y1 >= h && y2 >= h))
        return out;
    const std::int64_t dx = x2 - x1, dy = y2 - y1;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    std::int64_t major = xMajor ? x1 : y1;
    const std::int64_t end = xMajor ? x2 : y2;
    const std::int64_t majorDelta = xMajor ? dx : dy;
    // The larger delta is the major one, so it is 0 only when both are; the loop then does not run
    // at all. Multiplying before dividing keeps the fraction, which is cut towards zero.
    const std::int64_t s = majorDelta == 0 ? 0 : (xMajor ? dy : dx) * 65536 / majorDelta;
    // The added 32768 is half a pixel, so the shift by 16 rounds to the nearest pixel. The shift
    // also rounds negative values down, which keeps -0.5 outside the map instead of pulling it to
    // 0.
    std::int64_t minor = (xMajor ? y1 : x1) * 65536 + 32768;
    const int dir = majorDelta > 0 ? 1 : -1;
    // The end point is left out, so joined segments do not invert a shared point twice. The slope
    // s is per step in the positive direction, hence its sign change when walking backwards.
    for (; major != end; major += dir, minor += dir > 0 ? s : -s) {
        const std::int64_t x = xMajor ? major : minor >> 16;
        const std::int64_t y = xMajor ? minor >> 16 : major;
        if (x >= 0 && y >= 0 && x < w && y < h)
            out.insert({static_cast<int>(x), static_cast<int>(y)});
    }
    return out;
}

} // namespace

TEST(OutlineInversion, PixelComplementsAllFourBytesAndIgnoresOutside)
{
    PixMapARGB32 map = Pattern(4, 3);
    const std::uint32_t before = map.GetBits()[1 * 4 + 2];
    map.InvertPixel(2, 1);
    EXPECT_EQ(map.GetBits()[1 * 4 + 2], ~before);
    // One point past each side. Used as a plain index, (4, 0) would give 4 and hit pixel (0, 1) of
    // the next row.
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{4, 0}, std::pair{0, 3}})
        map.InvertPixel(x, y);
    EXPECT_EQ(Inverted(map), (InvertedPixels{{2, 1}}));
}

TEST(OutlineInversion, LineExamples)
{
    PixMapARGB32 map = Pattern(6, 4);
    // The slope is 2 / 4, so y runs 0.5, 1.0, 1.5, 2.0 with the half pixel included and is cut to
    // 0, 1, 1, 2.
    map.InvertLine(0, 0, 4, 2);
    EXPECT_EQ(Inverted(map), (InvertedPixels{{0, 0}, {1, 1}, {2, 1}, {3, 2}}));

    PixMapARGB32 dot = Pattern(6, 6);
    dot.InvertLine(GPoint(3, 3), GPoint(3, 3));
    EXPECT_TRUE(Inverted(dot).empty());

    // Backwards the walk starts at the other end and again leaves out the end point.
    PixMapARGB32 back = Pattern(6, 4);
    // The rectangle serves as two points, left/top to right/bottom, and must not be normalised:
    // that would turn the direction round and drop (4, 2) instead of (0, 0).
    back.InvertSegment(GRect(4, 2, 0, 0));
    EXPECT_EQ(Inverted(back), (InvertedPixels{{4, 2}, {3, 2}, {2, 1}, {1, 1}}));
}

TEST(OutlineInversion, LinesMatchTheStepByStepWalk)
{
    struct Case {
        int x1, y1, x2, y2;
    };
    const std::vector<Case> cases = {
        {0, 0, 19, 14},   {19, 0, 0, 14},   {3, 14, 5, 0},     {-50, 3, 60, 9},    {10, -30, 12, 40},
        {-5, -5, 30, 30}, {25, 7, -3, 2},   {0, 20, 19, -6},   {7, 7, 7, -9},      {-9, 4, 40, 4},
        {-3000000, 1, 3000000, 12}, {5, -3000000, 6, 3000000},
    };
    const int w = 20, h = 15;
    for (const auto& c : cases) {
        PixMapARGB32 map = Pattern(w, h);
        map.InvertLine(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(Inverted(map), ReferenceLine(c.x1, c.y1, c.x2, c.y2, w, h))
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }
}

TEST(OutlineInversion, LinesAcrossTheWholeCoordinateRange)
{
    // Over billions of steps the minor step rounds to 0: a straight row or column across the map.
    InvertedPixels row0, row1, column5;
    for (int i = 0; i < 20; ++i) {
        row0.insert({i, 0});
        row1.insert({i, 1});
    }
    for (int i = 0; i < 15; ++i)
        column5.insert({5, i});
    struct Case {
        int x1, y1, x2, y2;
        InvertedPixels expected;
    };
    // The expected sets are written out because ReferenceLine would visit every step. In the first
    // case the x distance is 2^32 - 1, which overflows a 32-bit difference, and 14 * 65536 divided
    // by it is 0, so y stays at its start.
    const std::vector<Case> cases = {
        {2147483647, 0, -2147483647 - 1, 14, row0},
        {-2000000000, 1, 2000000000, 12, row1},
        {5, -2000000000, 6, 2000000000, column5},
        {-2147483647 - 1, -2147483647 - 1, -1, -1, {}},
    };
    for (const auto& c : cases) {
        PixMapARGB32 map = Pattern(20, 15);
        map.InvertLine(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(Inverted(map), c.expected) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }
}

TEST(OutlineInversion, LineFixedPointBeyond32767)
{
    // The minor coordinate 40000 x 65536 does not fit 32 bits.
    PixMapARGB32 map = Pattern(40010, 12);
    map.InvertLine(40000, 0, 40003, 10);
    // The slope is 3 * 65536 / 10 = 19660, cut from 19660.8. At row 5 the minor fraction is 32768
    // + 5 * 19660 = 131068, just under 2 * 65536, so x is still 40001 where an exact slope would
    // give 40002.
    EXPECT_EQ(Inverted(map), (InvertedPixels{{40000, 0}, {40000, 1}, {40001, 2}, {40001, 3}, {40001, 4}, {40001, 5},
                                     {40002, 6}, {40002, 7}, {40002, 8}, {40003, 9}}));
}

TEST(OutlineInversion, FrameExamples)
{
    struct Case {
        GRect r;
        InvertedPixels expected;
    };
    InvertedPixels column, row;
    for (int i = 0; i < 5; ++i) {
        column.insert({0, i});
        row.insert({i, 0});
    }
    // Right and bottom are exclusive, so GRect(0, 0, 3, 3) frames pixels 0 to 2. Corners, and the
    // single row or column of a thin frame, must be inverted once; a second pass over them would
    // remove them from the set.
    const std::vector<Case> cases = {
        {GRect(0, 0, 1, 5), column},
        {GRect(0, 0, 5, 1), row},
        {GRect(0, 0, 0, 5), {}},
        {GRect(0, 0, 3, 3), {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}},
        {GRect(3, 3, 0, 0), {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}}, // normalised
        {GRect(4, 4, 5, 5), {{4, 4}}},
        // Partly outside: only the inside pixels.
        {GRect(-2, 5, 3, 8), {{0, 5}, {1, 5}, {2, 5}, {2, 6}, {2, 7}, {1, 7}, {0, 7}}},
    };
    for (const auto& c : cases) {
        PixMapARGB32 map = Pattern(8, 8);
        map.InvertFrame(c.r);
        EXPECT_EQ(Inverted(map), c.expected) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
    }
}

TEST(OutlineInversion, EveryFigureTwiceRestoresTheMap)
{
    const std::vector<GRect> rects = {
        GRect(0, 0, 10, 10),  GRect(2, 3, 17, 9),  GRect(-5, -5, 40, 40), GRect(12, 1, 1, 14),
        GRect(0, 0, 2, 9),    GRect(3, 3, 4, 4),   GRect(5, 5, 5, 5),     GRect(1, 7, 30, 8),
        GRect(-40000, -40000, 40000, 40000),       GRect(-3, 2, 25, 3),
    };
    for (const auto& r : rects) {
        for (int figure = 0; figure < 3; ++figure) {
            PixMapARGB32 map = Pattern(20, 16);
            // The second pass must touch the same pixels as the first. A figure that draws nothing
            // would pass here too; the example tests cover that.
            for (int pass = 0; pass < 2; ++pass) {
                if (figure == 0)
                    map.InvertSegment(r);
                else if (figure == 1)
                    map.InvertFrame(r);
                else
                    map.InvertEllipse(r);
            }
            EXPECT_TRUE(Inverted(map).empty()) << "figure " << figure << " rect " << r.left << "," << r.top << ","
                                              << r.right << "," << r.bottom;
        }
    }
}

TEST(OutlineInversion, EllipseIsSymmetricAndClosed)
{
    PixMapARGB32 map = Pattern(24, 16);
    map.InvertEllipse(GRect(1, 2, 22, 15)); // a = 9, b = 5, centre (11, 8)
    const InvertedPixels px = Inverted(map);
    EXPECT_TRUE(px.count({11, 3}) && px.count({11, 13})) << "poles";
    EXPECT_TRUE(px.count({2, 8}) && px.count({20, 8})) << "ends of the major axis";
    for (auto [x, y] : px) {
        EXPECT_TRUE(px.count({22 - x, y})) << x << "," << y;
        EXPECT_TRUE(px.count({x, 16 - y})) << x << "," << y;
        // Each pixel lies close to the ellipse (x-11)^2/81 + (y-8)^2/25 = 1.
        const double e = (x - 11) * (x - 11) / 81.0 + (y - 8) * (y - 8) / 25.0;
        // Half a pixel of rounding at a pole already gives (5.5 / 5)^2 = 1.21, so the tolerance
        // has to be wider than 0.2.
        EXPECT_NEAR(e, 1.0, 0.3) << x << "," << y;
    }
    // Every row between the poles has outline pixels on both sides.
    for (int y = 3; y <= 13; ++y) {
        // The centre column counts as left, so the pole rows 3 and 13 need an outline pixel beyond
        // x = 11 as well.
        bool left = false, right = false;
        for (auto [x, yy] : px)
            if (yy == y)
                (x <= 11 ? left : right) = true;
        EXPECT_TRUE(left && right) << y;
    }
}

TEST(OutlineInversion, NarrowEllipseInvertsItsPixelsOnce)
{
    // a = 0: every point lies on the vertical axis; each is inverted once, giving a line.
    PixMapARGB32 map = Pattern(4, 10);
    map.InvertEllipse(GRect(0, 0, 2, 9));
    EXPECT_EQ(Inverted(map), (InvertedPixels{{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}}));
    // b = 0: the two poles are one pixel, inverted once.
    PixMapARGB32 flat = Pattern(10, 4);
    flat.InvertEllipse(GRect(0, 0, 9, 2));
    EXPECT_EQ(Inverted(flat), (InvertedPixels{{4, 0}, {4, 1}, {4, 2}}));
}

TEST(OutlineInversion, LargeEllipseUses64BitTerms)
{
    // A circle of radius 34999 whose bottom pole is (21, 21): near the pole it is flat over the
    // whole map width. Its error terms overflow 32 bits.
    PixMapARGB32 map = Pattern(64, 64);
    // The centre is x = (-34979 + 35021) / 2 = 21 and y = (-69978 + 22) / 2 = -34978, and 34999
    // further down is row 21. At x = 63 the circle has risen only about 42^2 / 69998 = 0.03
    // pixels.
    map.InvertEllipse(GRect(-34979, -69978, 35021, 22));
    InvertedPixels row;
    for (int x = 0; x < 64; ++x)
        row.insert({x, 21});
    EXPECT_EQ(Inverted(map), row);
}
