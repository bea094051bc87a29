/*
 * Checks the grow, shrink and rectangular window extremes of 8-bit samples against brute-force
 * references that scan a whole window for each output. Inputs come from seeded generators or
 * constant fills, so a failing case repeats exactly. Most calls go through one helper that copies
 * the samples, runs the in-place operation on the copy and returns it, leaving the input free for
 * the reference and further runs. The scalar switch and the pixel thread count are shared state
 * outside the tests, so whoever changes one puts it back before the next test relies on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

#include "document/PixChannelMorph.h"
#include "document/PixChannelParallel.h"
#include "tests/document/ProgressFake.h"

namespace {

// Grow and shrink as defined, one window per sample.
std::vector<unsigned char> ReferenceGrowShrink(const std::vector<unsigned char>& in, int w, int h, int radius)
{
    const int r = std::abs(radius);
    // Radius 0 falls on the shrink side, where the window is the sample itself and the result
    // equals the input.
    const bool grow = radius > 0;
    std::vector<unsigned char> out(in.size(), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // True when the window leaves the channel on at least one side. For 9x9 and radius 4
            // only (4,4) has a whole window, since 4 - 4 = 0 and 4 + 4 = 8; at radius 5 no sample
            // has one.
            const bool edge = y - r < 0 || y + r >= h || x - r < 0 || x + r >= w;
            // A shrink leaves such samples at the 0 the output was filled with, while a grow goes
            // on with the part of the window that lies inside.
            if (!grow && edge)
                continue;
            // Starts from the neutral value of the extreme, 0 for a maximum and 255 for a minimum,
            // so the first sample read replaces it or equals it.
            int v = grow ? 0 : 255;
            for (int yy = std::max(0, y - r); yy <= std::min(h - 1, y + r); ++yy)
                for (int xx = std::max(0, x - r); xx <= std::min(w - 1, x + r); ++xx) {
                    const int s = in[static_cast<size_t>(yy) * w + xx];
                    v = grow ? std::max(v, s) : std::min(v, s);
                }
            out[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(v);
        }
    }
    return out;
}

// Draws 255 for five kinds in eight, 0 for one and a random byte for two. Zeros stay rare enough
// that small shrink windows often miss them: about (7/8)^9, or 30%, of whole radius 1 windows hold
// no sample of the zero kind.
std::vector<unsigned char> RandomMask(int w, int h, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<unsigned char> v(static_cast<size_t>(w) * h);
    for (auto& s : v) {
        const unsigned kind = gen() % 8;
        s = kind < 5 ? 255 : kind == 5 ? 0 : static_cast<unsigned char>(gen());
    }
    return v;
}

// Holds the forced path for a scope. The destructor switches forcing off instead of restoring an
// earlier setting, so an inner instance would also end the effect of an outer one.
class ScalarPath {
public:
    explicit ScalarPath(bool scalar) { GrowShrinkForceScalarPath(scalar); }
    ~ScalarPath() { GrowShrinkForceScalarPath(false); }
};

// Takes the samples by value because the operation overwrites them. The check is an EXPECT since a
// fatal ASSERT cannot be used in a function that returns a value.
std::vector<unsigned char> Morph(std::vector<unsigned char> data, int w, int h, int radius)
{
    EXPECT_TRUE(GrowShrinkChannelSamples(radius, data.data(), GSize(w, h)));
    return data;
}

} // namespace

TEST(PixChannelMorph, MatchesTheReferenceOnBothPaths)
{
    struct Case {
        int w, h, radius;
    };
    // Besides ordinary sizes, these cover windows larger than the channel, single rows and
    // columns, and shrinks that barely fit: 250x210 at radius 99 keeps only columns 99 to 150 and
    // rows 99 to 110.
    const std::vector<Case> cases = {
        {1, 1, 1},    {1, 1, -1},   {1, 1, 99},   {1, 1, -99},  {7, 1, 2},    {1, 7, -2},
        {9, 9, 4},    {9, 9, -4},   {9, 9, -5},   {70, 40, 1},  {70, 40, -1}, {70, 40, 3},
        {70, 40, -3}, {130, 90, 17}, {130, 90, -17}, {250, 210, 99}, {250, 210, -99}, {45, 250, 64},
        {45, 250, -22}, {3, 3, 1},   {3, 3, -1},   {33, 5, 1},   {33, 5, -1},  {64, 3, -1},  {97, 11, 1},
    };
    unsigned seed = 10;
    for (const auto& c : cases) {
        const auto in = RandomMask(c.w, c.h, seed++);
        const auto expected = ReferenceGrowShrink(in, c.w, c.h, c.radius);
        for (bool scalar : {false, true}) {
            // Must be a named object: a temporary would be destroyed at the end of its statement,
            // before the call below runs.
            ScalarPath path(scalar);
            EXPECT_EQ(Morph(in, c.w, c.h, c.radius), expected)
                << c.w << "x" << c.h << " r " << c.radius << (scalar ? " scalar" : " vector");
        }
    }
}

TEST(PixChannelMorph, GrowOfOneSampleIsAClippedSquare)
{
    const int w = 6, h = 5;
    // One sample inside and two at opposite corners. From (0,0) the square is cut to 2x2, so four
    // samples become 255.
    for (auto [x, y] : {std::pair{2, 2}, std::pair{0, 0}, std::pair{5, 4}}) {
        std::vector<unsigned char> data(static_cast<size_t>(w) * h, 0);
        data[static_cast<size_t>(y) * w + x] = 255;
        const auto out = Morph(data, w, h, 1);
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx) {
                const bool inSquare = std::abs(xx - x) <= 1 && std::abs(yy - y) <= 1;
                EXPECT_EQ(out[static_cast<size_t>(yy) * w + xx], inSquare ? 255 : 0) << xx << "," << yy;
            }
    }
}

TEST(PixChannelMorph, ShrinkClearsABorderAsWideAsTheRadius)
{
    const int w = 12, h = 9;
    for (int r : {1, 3}) {
        std::vector<unsigned char> data(static_cast<size_t>(w) * h, 255);
        const auto out = Morph(data, w, h, -r);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // With w 12, h 9 and r 3, columns 3 to 8 and rows 3 to 5 keep 255 and the rest
                // turns 0.
                const bool border = x < r || y < r || x >= w - r || y >= h - r;
                EXPECT_EQ(out[static_cast<size_t>(y) * w + x], border ? 0 : 255) << r << ": " << x << "," << y;
            }
    }
    // A window wider than the channel reaches outside everywhere.
    std::vector<unsigned char> narrow(static_cast<size_t>(4) * 30, 255);
    // At width 4 and radius 2 a whole window needs x >= 2 and x + 2 < 4, which no column meets.
    EXPECT_EQ(Morph(narrow, 4, 30, -2), std::vector<unsigned char>(narrow.size(), 0));
}

TEST(PixChannelMorph, RadiusZeroChangesNothingAndReportsNothing)
{
    ProgressFake fake;
    auto data = RandomMask(5, 5, 1);
    EXPECT_EQ(Morph(data, 5, 5, 0), data);
    EXPECT_TRUE(fake.calls.empty());
}

TEST(PixChannelMorph, RadiusBeyondTheRingIsRefused)
{
    // The first test accepts 99 in both directions, so 100 pins the limit from the other side.
    // INT_MIN has no positive counterpart in int, so a check that simply negates the radius would
    // overflow on it.
    for (int radius : {100, -100, 1 << 30, INT_MIN}) {
        ProgressFake fake;
        auto data = RandomMask(5, 5, 2);
        const auto before = data;
        EXPECT_FALSE(GrowShrinkChannelSamples(radius, data.data(), GSize(5, 5))) << radius;
        EXPECT_EQ(data, before);
        EXPECT_TRUE(fake.calls.empty());
    }
}

TEST(PixChannelMorph, ReportsProgressPerRow)
{
    for (int h : {1, 7, 40, 333}) {
        ProgressFake fake;
        std::vector<unsigned char> data(static_cast<size_t>(3) * h, 9);
        Morph(data, 3, h, -1);
        EXPECT_EQ(fake.Percents(), ExpectedRowProgress(h)) << h;
    }
    // Several threads: the same calls in the same order.
    SetPixelThreadCount(8);
    // Declared after the loop, whose own recorders are gone by then, so it holds the calls of this
    // one run.
    ProgressFake fake;
    std::vector<unsigned char> data(static_cast<size_t>(1500) * 333, 9);
    Morph(data, 1500, 333, 12);
    EXPECT_EQ(fake.Percents(), ExpectedRowProgress(333));
    // Returns to the default count; the setting would otherwise carry over into later tests in the
    // same process.
    SetPixelThreadCount(0);
}

TEST(PixChannelMorph, ResultDoesNotDependOnTheThreadCount)
{
    const int w = 301, h = 260;
    const auto in = RandomMask(w, h, 99);
    for (int radius : {5, -5}) {
        std::vector<std::vector<unsigned char>> results;
        for (int threads : {1, 4, 8}) {
            SetPixelThreadCount(threads);
            results.push_back(Morph(in, w, h, radius));
        }
        SetPixelThreadCount(0);
        // Only the single-thread result is compared with the reference. The others are compared
        // with it, so a failure tells a wrong result from one that varies with threads.
        EXPECT_EQ(results[0], ReferenceGrowShrink(in, w, h, radius));
        EXPECT_EQ(results[1], results[0]);
        EXPECT_EQ(results[2], results[0]);
    }
}

namespace {

// The extreme of the cut rectangular window, byte by byte for multi-byte samples.
std::vector<unsigned char> ReferenceWindow(const std::vector<unsigned char>& in, int w, int h, int e, int rx, int ry,
                                           bool maximum)
{
    std::vector<unsigned char> out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < e; ++b) {
                int v = maximum ? 0 : 255;
                for (int yy = std::max(0, y - ry); yy <= std::min(h - 1, y + ry); ++yy)
                    for (int xx = std::max(0, x - rx); xx <= std::min(w - 1, x + rx); ++xx) {
                        // Pixels lie e bytes apart and each byte position is its own channel: with
                        // w 9 and e 4, byte 1 of pixel (2,0) is at (0 * 9 + 2) * 4 + 1 = 9.
                        const int s = in[(static_cast<size_t>(yy) * w + xx) * e + b];
                        v = maximum ? std::max(v, s) : std::min(v, s);
                    }
                out[(static_cast<size_t>(y) * w + x) * e + b] = static_cast<unsigned char>(v);
            }
    return out;
}

} // namespace

// Rectangular windows cut at the edges (the minimum without the shrink's zero border), bytes of
// 32-bit pixels side by side, any part of the map's columns and rows, on both paths.
TEST(PixChannelMorph, WindowExtremesOfRectanglesMatchTheReference)
{
    // Sizes are in pixels of e bytes, and a window spans 2 * rx + 1 columns by 2 * ry + 1 rows
    // before it is cut.
    struct Case {
        int w, h, e, rx, ry;
    };
    const Case cases[] = {
        {1, 1, 1, 3, 3},  {9, 1, 4, 2, 0},   {1, 9, 4, 0, 2},    {37, 23, 1, 5, 1},  {37, 23, 4, 1, 5},
        {64, 40, 4, 0, 0}, {64, 40, 4, 63, 2}, {50, 70, 1, 7, 30}, {130, 33, 4, 20, 3}, {30, 20, 4, 2, 2},
    };
    unsigned seed = 300;
    for (const Case& c : cases) {
        const auto in = RandomMask(c.w * c.e, c.h, seed++);
        for (bool maximum : {true, false}) {
            const auto want = ReferenceWindow(in, c.w, c.h, c.e, c.rx, c.ry, maximum);
            // The job points into the input, which must outlive it. The second value is the row
            // step in bytes, 148 for 37 pixels of 4 bytes.
            const WindowExtremeJob job{in.data(), static_cast<size_t>(c.w) * c.e, c.w, c.h, c.e, c.rx, c.ry, maximum};
            // The whole map, and an inner part of its columns and rows.
            const int parts[2][4] = {{0, c.w, 0, c.h}, {c.w / 3, c.w - c.w / 4, c.h / 4, c.h - c.h / 3}};
            // Parts are half-open column and row ranges. For 37x23 the inner one is columns 12 to
            // 28 and rows 5 to 16, so its windows still read samples outside the part.
            for (const auto& part : parts)
                for (bool scalar : {false, true}) {
                    ScalarPath path(scalar);
                    WindowExtremeBuffers buffers;
                    int next = part[2];
                    EXPECT_TRUE(WindowExtremeRows(job, part[0], part[1], part[2], part[3], buffers,
                                                  [&](int y, const unsigned char* row) {
                                                      // Rows must arrive in ascending order without gaps.
                                                      // A failed ASSERT leaves only this lambda, so later
                                                      // rows are still delivered and checked.
                                                      ASSERT_EQ(y, next++);
                                                      for (int x = part[0]; x < part[1]; ++x)
                                                          for (int b = 0; b < c.e; ++b)
                                                              ASSERT_EQ(row[(x - part[0]) * c.e + b],
                                                                        want[(static_cast<size_t>(y) * c.w + x) * c.e + b])
                                                                  << c.w << "x" << c.h << " r " << c.rx << "," << c.ry
                                                                  << " at " << x << "," << y << (maximum ? " max" : " min");
                                                  }));
                    // Catches rows missing at the end, which the check inside the callback cannot
                    // see. The maximum allows for an empty row range, where next would stay at its
                    // start.
                    EXPECT_EQ(next, std::max(part[3], part[2]));
                }
        }
    }
}

// Radius 1 works in place in chunks of rows: the rows beside each chunk boundary must be read as
// they were, whichever chunk runs first.
TEST(PixChannelMorph, RadiusOneInPlaceMatchesTheReferenceOnEveryThreadCount)
{
    const int w = 1000, h = 333;
    const auto in = RandomMask(w, h, 7);
    for (int radius : {1, -1}) {
        const auto expected = ReferenceGrowShrink(in, w, h, radius);
        for (int threads : {1, 3, 8}) {
            SetPixelThreadCount(threads);
            // Each run gets a fresh copy of the input. If a chunk read a neighbouring row after it
            // had been grown, a 255 could spread two rows instead of one and differ from the
            // reference.
            EXPECT_EQ(Morph(in, w, h, radius), expected) << "r " << radius << " threads " << threads;
        }
        SetPixelThreadCount(0);
    }
}
