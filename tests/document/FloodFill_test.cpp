/*
 * Checks the magic wand's flood fill against a slow but simple model and against small maps worked
 * out by hand. Matches decides whether a pixel is close enough to the seed, and ReferenceFill
 * spreads from the seed over such pixels; the random tests run the real fill and the model on the
 * same input and compare all samples. Mode 0 replaces the selection, 1 adds to it and 2 subtracts
 * from it. Wherever a test writes samples directly and then depends on the bounds, UpdateBounds
 * has to follow before the fill.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "document/MagicWandTolerance.h"
#include "document/Object.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "libs/GCL/GColor.h"

namespace {

// Copies the selection out as one byte per pixel, row after row without padding, the same layout
// ReferenceFill returns.
std::vector<unsigned char> Samples(const Selection& s)
{
    const unsigned char* p = s.GetBits();
    return std::vector<unsigned char>(p, p + static_cast<size_t>(s.GetWidth()) * s.GetHeight());
}

// The pixel list must hold at least w * h values, as its size is not checked here.
PixMapARGB32 MapOf(int w, int h, const std::vector<std::uint32_t>& px)
{
    return PixMapARGB32(px.data(), w, h);
}

// The tolerances are 8-bit levels for red, green and blue. The hsb flag keeps its default, which
// these tests rely on being off.
MagicWandTolerance Rgb(int t1, int t2, int t3)
{
    MagicWandTolerance t;
    t.tolerance1 = t1;
    t.tolerance2 = t2;
    t.tolerance3 = t3;
    return t;
}

// Here the first tolerance is a hue distance in degrees, the second and third are saturation and
// brightness in percent.
MagicWandTolerance Hsb(int t1, int t2, int t3)
{
    MagicWandTolerance t = Rgb(t1, t2, t3);
    t.hsb = 1;
    return t;
}

// Matching: 8-bit red, green and blue distances, or saturation and brightness distances and a hue
// distance that wraps around, weighed by the smaller colourfulness (saturation times brightness):
// not at all up to 12 / 255, in full from 32 / 255, in proportion between.
bool Matches(std::uint32_t seed, std::uint32_t px, const MagicWandTolerance& t)
{
    GColor a, b;
    a.SetARGB(seed);
    b.SetARGB(px);
    // The channels are 16 bits wide, so they are cut to their high byte before comparing. Alpha
    // takes no part.
    if (!t.hsb)
        return std::abs((a.red >> 8) - (b.red >> 8)) <= t.tolerance1 &&
               std::abs((a.green >> 8) - (b.green >> 8)) <= t.tolerance2 &&
               std::abs((a.blue >> 8) - (b.blue >> 8)) <= t.tolerance3;
    const HSB ha(a), hb(b);
    // Hue runs from 0 to 1, so a plain difference of 0.98 means the two are really 0.02 apart; the
    // smaller of d and 1 - d is used below.
    const double d = std::fabs(ha.hue - hb.hue);
    const double chroma = std::min(ha.saturation * ha.brightness, hb.saturation * hb.brightness);
    // A colourfulness of 22 / 255 gives a weight of 0.5, so a hue tolerance of 10 then lets
    // through a distance of 20 degrees. At 12 / 255 or less the weight is 0 and the hue cannot
    // reject anything.
    const double weight = std::clamp((chroma - 12.0 / 255) / (20.0 / 255), 0.0, 1.0);
    return std::fabs(ha.saturation - hb.saturation) <= t.tolerance2 / 100.0 &&
           std::fabs(ha.brightness - hb.brightness) <= t.tolerance3 / 100.0 &&
           std::min(d, 1 - d) * weight <= t.tolerance1 / 360.0;
}

// The 4-connected area of matching pixels whose walk sample is 0, by a plain breadth-first search;
// subtract mode walks a zeroed copy and clears what it reached.
std::vector<unsigned char> ReferenceFill(std::vector<unsigned char> mask, int w, int h,
                                         const std::vector<std::uint32_t>& px, unsigned char mode, GPoint seed,
                                         const MagicWandTolerance& t)
{
    // Done before the seed is checked, so replacing with a seed off the map still empties the
    // selection.
    if (mode == 0)
        std::fill(mask.begin(), mask.end(), 0);
    if (seed.x < 0 || seed.y < 0 || seed.x >= w || seed.y >= h)
        return mask;
    // In the other modes the existing samples are walked themselves, so any non-zero sample acts
    // as a wall. Subtracting must pass through selected samples, hence the empty copy.
    std::vector<unsigned char> walk = mode == 2 ? std::vector<unsigned char>(mask.size()) : mask;
    const std::uint32_t s = px[static_cast<size_t>(seed.y) * w + seed.x];
    std::deque<GPoint> queue{seed};
    // The bounds are tested first because the lookups after them would otherwise index outside the
    // vectors. Pixels are compared with the seed, not with the neighbour they were reached from,
    // so a slow gradient does not creep on without end.
    auto ok = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && walk[static_cast<size_t>(y) * w + x] == 0 &&
               Matches(s, px[static_cast<size_t>(y) * w + x], t);
    };
    // The seed has to pass the same test; in add mode a seed on a selected sample stops the fill
    // before it starts.
    if (ok(seed.x, seed.y))
        walk[static_cast<size_t>(seed.y) * w + seed.x] = 255;
    else
        queue.clear();
    while (!queue.empty()) {
        const GPoint p = queue.front();
        queue.pop_front();
        const GPoint n[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
        for (const GPoint& q : n)
            if (ok(q.x, q.y)) {
                // Marked when queued rather than when taken out, so a pixel with several reached
                // neighbours enters the queue once.
                walk[static_cast<size_t>(q.y) * w + q.x] = 255;
                queue.push_back(q);
            }
    }
    // The walk began as the mask, so it already holds the old samples, partial values included,
    // together with the new 255s.
    if (mode != 2)
        return walk;
    // Samples that were not reached keep their old value, even a partial one.
    for (size_t i = 0; i < mask.size(); ++i)
        if (walk[i])
            mask[i] = 0;
    return mask;
}

// Equal colours touch only at the corners here, so a fill that also stepped diagonally would
// select two pixels instead of one.
TEST(FloodFill, CheckerboardDoesNotLeakDiagonally)
{
    const std::uint32_t A = 0xFF000000, B = 0xFFFFFFFF;
    for (GPoint seed : {GPoint(0, 0), GPoint(1, 1), GPoint(1, 0), GPoint(0, 1)}) {
        const PixMapARGB32 map = MapOf(2, 2, {A, B, B, A});
        Selection sel(GSize(2, 2));
        ASSERT_TRUE(sel.SelectByFloodFill(map, 0, seed, Rgb(0, 0, 0)));
        EXPECT_EQ(GRect(sel.GetSelectionBounds()), GRect(seed.x, seed.y, seed.x + 1, seed.y + 1));
        int count = 0;
        for (unsigned char v : Samples(sel))
            count += v != 0;
        EXPECT_EQ(count, 1);
    }
}

// Small blobs, scattered selected samples and a random seed, with the fixed generator start making
// a failing round repeatable.
TEST(FloodFill, RandomMapsMatchTheConnectedArea)
{
    std::mt19937 gen(3);
    const int w = 47, h = 39;
    // The colours are spaced to suit the tolerances: the first two differ by 1, 2 and 3 levels and
    // so join under Rgb(2, 3, 3), the third is 10 away in each channel from the first, and the
    // last two share their green, which is all that Rgb(255, 0, 255) looks at.
    const std::uint32_t palette[] = {0xFF102030, 0xFF112233, 0xFF1A2A3A, 0xFF807060, 0xFFF00000, 0xFFE00010};
    const MagicWandTolerance tolerances[] = {Rgb(0, 0, 0), Rgb(2, 3, 3), Rgb(10, 10, 10), Rgb(255, 0, 255),
                                             Hsb(0, 0, 0), Hsb(10, 10, 10), Hsb(33, 33, 33)};
    for (int round = 0; round < 40; ++round) {
        std::vector<std::uint32_t> px(static_cast<size_t>(w) * h);
        // Blobs of colours, so areas are large and twisted.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px[static_cast<size_t>(y) * w + x] = palette[((x / 3) * 7 + (y / 2) * 3 + gen() % 2) % 6];
        std::vector<unsigned char> start(px.size());
        for (auto& b : start)
            b = gen() % 9 == 0 ? static_cast<unsigned char>(gen()) : 0;
        const PixMapARGB32 map = MapOf(w, h, px);
        // Seven tolerances and three modes have no common factor, so the first 21 rounds already
        // meet all their combinations.
        const MagicWandTolerance& t = tolerances[round % 7];
        const unsigned char mode = static_cast<unsigned char>(round % 3);
        const GPoint seed(static_cast<int>(gen() % w), static_cast<int>(gen() % h));
        Selection sel(GSize(w, h));
        std::memcpy(sel.GetBits(), start.data(), start.size());
        // The samples were written behind the selection's back; its bounds have to be brought in
        // line before the fill uses them.
        sel.UpdateBounds();
        ASSERT_TRUE(sel.SelectByFloodFill(map, mode, seed, t));
        ASSERT_EQ(Samples(sel), ReferenceFill(start, w, h, px, mode, seed, t)) << "round " << round;
        ASSERT_EQ(GRect(sel.GetSelectionBounds()), sel.GetBounds());
    }
}

// Long runs, as in photographs with large even areas: few specks and short walls, so spans reach
// across whole rows and the walk's blocks of samples are often all claimable. Widths around the
// block sizes, seeds anywhere (the last row included) and every mode, against the plain search.
TEST(FloodFill, LongRunsMatchTheConnectedAreaAtEveryWidth)
{
    std::mt19937 gen(11);
    // The near colour is 2, 2 and 1 levels from the ground, exactly the second tolerance. Under
    // the zero tolerance it acts as a speck in the way, under the other it belongs to the area.
    const std::uint32_t ground = 0xFF3060A0, near = 0xFF3262A1, wall = 0xFFF0F0F0;
    const MagicWandTolerance tolerances[] = {Rgb(0, 0, 0), Rgb(2, 2, 1)};
    int round = 0;
    for (int w : {1, 7, 31, 32, 33, 63, 64, 65, 100, 257})
        for (int h : {1, 2, 29}) {
            std::vector<std::uint32_t> px(static_cast<size_t>(w) * h, ground);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const unsigned r = gen() % 64;
                    // Upright walls leave 3 of 12 rows open and level walls 20 of 50 columns, so
                    // on the larger maps the fill has to find its way through gaps. Of the 64
                    // draws one gives a wall speck and seven the near colour.
                    const bool inWall = (x % 37 == 20 && y % 12 < 9) || (y % 9 == 4 && x % 50 < 30);
                    px[static_cast<size_t>(y) * w + x] = inWall || r == 0 ? wall : r < 8 ? near : ground;
                }
            const PixMapARGB32 map = MapOf(w, h, px);
            for (unsigned char mode : {0, 1, 2}) {
                ++round;
                std::vector<unsigned char> start(px.size());
                if (mode != 0)
                    for (auto& b : start)
                        b = gen() % 5 == 0 ? 255 : 0;
                // The round counts on across modes and sizes, so the tolerance alternates. Each
                // fourth round seeds the last row, and as the modes repeat by three, all of them
                // get that seed in turn.
                const MagicWandTolerance& t = tolerances[round % 2];
                const GPoint seed(static_cast<int>(gen() % w), round % 4 == 0 ? h - 1 : static_cast<int>(gen() % h));
                Selection sel(GSize(w, h));
                std::memcpy(sel.GetBits(), start.data(), start.size());
                sel.UpdateBounds();
                ASSERT_TRUE(sel.SelectByFloodFill(map, mode, seed, t));
                ASSERT_EQ(Samples(sel), ReferenceFill(start, w, h, px, mode, seed, t))
                    << w << " x " << h << " mode " << int(mode) << " seed " << seed.x << ", " << seed.y;
                ASSERT_EQ(GRect(sel.GetSelectionBounds()), sel.GetBounds());
            }
        }
}

TEST(FloodFill, RgbTolerancePerChannel)
{
    // Seed 100,100,100; the neighbours differ in one channel by 5.
    const std::uint32_t seed = 0xFF646464;
    const std::vector<std::uint32_t> px = {seed, 0xFF696464, 0xFF646964, 0xFF646469};
    struct Case {
        MagicWandTolerance t;
        // What each pixel would get judged on its own; the loop below turns this into what the
        // fill can reach.
        std::vector<unsigned char> expected;
    };
    const Case cases[] = {
        {Rgb(4, 5, 5), {255, 0, 255, 255}},
        {Rgb(5, 4, 5), {255, 255, 0, 255}},
        {Rgb(5, 5, 4), {255, 255, 255, 0}},
        {Rgb(5, 5, 5), {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        // A 1 x 4 row: each pixel reachable only through its left neighbour.
        const PixMapARGB32 map = MapOf(4, 1, px);
        Selection sel(GSize(4, 1));
        ASSERT_TRUE(sel.SelectByFloodFill(map, 0, GPoint(0, 0), c.t));
        std::vector<unsigned char> got = Samples(sel);
        // Beyond the first unreachable pixel nothing is reached.
        std::vector<unsigned char> want = c.expected;
        // Runs left to right on values already changed, so one zero carries on to the end: 255, 0,
        // 255, 255 becomes 255, 0, 0, 0.
        for (size_t i = 1; i < want.size(); ++i)
            if (want[i - 1] == 0)
                want[i] = 0;
        EXPECT_EQ(got, want);
    }
}

TEST(FloodFill, HueWrapsAround)
{
    // Hue 0.99 and hue 0.01 at equal saturation and brightness: distance 0.98, wrapped 0.02.
    GColor a, b;
    // Holds just for hues within a sixth of red on either side, where f stays at 1 or below. For
    // 0.99 and 0.01 f is 0.06, so the second channel is 15 in both: blue in 0xFFFF000F, green in
    // 0xFFFF0F00.
    auto fromHue = [](double hue) {
        // A fully saturated colour of that hue, brightness 1: red high, blue or green from the hue.
        const double f = hue < 0.5 ? hue * 6 : (1 - hue) * 6;
        const int other = static_cast<int>(f * 255 + 0.5);
        return hue < 0.5 ? (0xFFFF0000u | static_cast<std::uint32_t>(other) << 8) : (0xFFFF0000u | static_cast<std::uint32_t>(other));
    };
    const std::uint32_t c1 = fromHue(0.99), c2 = fromHue(0.01);
    a.SetARGB(c1);
    b.SetARGB(c2);
    // Confirms that the colours lie on opposite ends of the hue scale; otherwise the fill below
    // would not need to wrap.
    ASSERT_GT(HSB(a).hue, 0.98);
    ASSERT_LT(HSB(b).hue, 0.02);
    const PixMapARGB32 map = MapOf(2, 1, {c1, c2});
    Selection sel(GSize(2, 1));
    // The two are about 7 degrees apart, so 10 takes the neighbour and 1 does not. Saturation and
    // brightness are equal, which lets their tolerances be 0.
    ASSERT_TRUE(sel.SelectByFloodFill(map, 0, GPoint(0, 0), Hsb(10, 0, 0)));
    EXPECT_EQ(sel.GetPixel(GPoint(1, 0)), 255);
    EXPECT_TRUE(sel.IsHueMode());
    // Mode 0 drops the first result, so the neighbour's sample falls back to 0 on the same
    // selection.
    ASSERT_TRUE(sel.SelectByFloodFill(map, 0, GPoint(0, 0), Hsb(1, 0, 0)));
    EXPECT_EQ(sel.GetPixel(GPoint(1, 0)), 0);
}

// A photographed white or grey area: the channels wander by a few levels, so each pixel has a
// different hue. In hue mode those pixels match by saturation and brightness; colourful pixels still
// need a near hue.
TEST(FloodFill, NearGreyPixelsMatchWhateverTheirHueInHueMode)
{
    struct Case {
        const char* what;
        std::uint32_t seed, other;
        MagicWandTolerance t;
        bool match;
    };
    // Colourfulness comes down to the largest minus the smallest channel. The two greys have 7 and
    // 10 of 255, below 12, so their hues are ignored; the pale red and cyan have 63, above 32, so
    // their opposite hues keep them apart although the other two tolerances are 100. Light grey
    // fails on brightness, being 95 / 255 or 0.37 darker than white against the 0.33 allowed.
    const Case cases[] = {
        {"white and a greenish white", 0xFFFFFFFF, 0xFFFBFFF9, Hsb(33, 33, 33), true},
        {"white and a bluish white", 0xFFFFFFFF, 0xFFFCFBFF, Hsb(33, 33, 33), true},
        {"a reddish and a bluish white", 0xFFFFFBFC, 0xFFFAFBFF, Hsb(33, 33, 33), true},
        {"a greenish and a violet grey", 0xFF7C8079, 0xFF807A84, Hsb(10, 10, 10), true},
        {"white and light grey, brightness beyond", 0xFFFFFFFF, 0xFFA0A0A0, Hsb(33, 33, 33), false},
        {"red and green", 0xFFFF2020, 0xFF20FF20, Hsb(33, 100, 100), false},
        {"red and orange within the hue", 0xFFFF2020, 0xFFFF5020, Hsb(33, 33, 33), true},
        {"pale red and pale cyan", 0xFFFFC0C0, 0xFFC0FFFF, Hsb(33, 100, 100), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Checks the model itself first, so that a wrong expectation in the table is not blamed on
        // the fill.
        ASSERT_EQ(Matches(c.seed, c.other, c.t), c.match);
        // A 3 x 3 map of the other colour around the seed.
        std::vector<std::uint32_t> px(9, c.other);
        // Index 4 is the centre. The corners can be reached only through the side pixels, so a
        // match fills all nine and a mismatch leaves the seed alone.
        px[4] = c.seed;
        const PixMapARGB32 map = MapOf(3, 3, px);
        Selection sel(GSize(3, 3));
        ASSERT_TRUE(sel.SelectByFloodFill(map, 0, GPoint(1, 1), c.t));
        const std::vector<unsigned char> want = c.match ? std::vector<unsigned char>(9, 255)
                                                        : std::vector<unsigned char>{0, 0, 0, 0, 255, 0, 0, 0, 0};
        EXPECT_EQ(Samples(sel), want);
    }
}

TEST(FloodFill, AddStopsAtSelectedSamplesAndSubtractLowers)
{
    const int w = 6, h = 1;
    const PixMapARGB32 map = MapOf(w, h, std::vector<std::uint32_t>(6, 0xFF203040));
    Selection sel(GSize(w, h));
    sel.GetBits()[3] = 255;
    sel.UpdateBounds();
    ASSERT_TRUE(sel.SelectByFloodFill(map, 1, GPoint(0, 0), Rgb(0, 0, 0)));
    // The selected sample 3 blocks the way, so samples 4 and 5 stay clear although their colour
    // matches.
    EXPECT_EQ(Samples(sel), (std::vector<unsigned char>{255, 255, 255, 255, 0, 0}));

    // Seeded on a selected sample, add selects nothing new.
    Selection again(GSize(w, h));
    again.GetBits()[2] = 10;
    again.UpdateBounds();
    // Finding nothing to add still counts as success, and the partial value 10 is not raised to
    // 255.
    ASSERT_TRUE(again.SelectByFloodFill(map, 1, GPoint(2, 0), Rgb(0, 0, 0)));
    EXPECT_EQ(Samples(again), (std::vector<unsigned char>{0, 0, 10, 0, 0, 0}));

    // Subtract clears the whole connected area, selected or not.
    Selection sub(GSize(w, h));
    sub.SelectAll();
    // A partly selected sample inside the area, to show that it neither stops the walk nor
    // survives it.
    sub.GetBits()[1] = 7;
    const PixMapARGB32 split = MapOf(w, h, {1, 1, 1, 2, 1, 1});
    ASSERT_TRUE(sub.SelectByFloodFill(split, 2, GPoint(0, 0), Rgb(0, 0, 0)));
    // Pixels 4 and 5 have the seed's colour but lie behind pixel 3, so they keep their selection.
    EXPECT_EQ(Samples(sub), (std::vector<unsigned char>{0, 0, 0, 255, 255, 255}));
    EXPECT_EQ(GRect(sub.GetSelectionBounds()), GRect(3, 0, 6, 1));
}

TEST(FloodFill, SeedOutsideAndSizeMismatch)
{
    const PixMapARGB32 map = MapOf(3, 3, std::vector<std::uint32_t>(9, 5));
    Selection sel(GSize(3, 3));
    sel.SelectAll();
    // On a map 3 wide, x = 3 is the first column outside. Adding from there changes nothing, while
    // replacing from outside leaves an empty selection; both report success.
    EXPECT_TRUE(sel.SelectByFloodFill(map, 1, GPoint(3, 0), Rgb(0, 0, 0)));
    EXPECT_EQ(GRect(sel.GetSelectionBounds()), GRect(0, 0, 3, 3));
    EXPECT_TRUE(sel.SelectByFloodFill(map, 0, GPoint(-1, 1), Rgb(0, 0, 0)));
    EXPECT_TRUE(sel.IsEmpty());

    sel.SelectAll();
    const PixMapARGB32 other = MapOf(3, 2, std::vector<std::uint32_t>(6, 5));
    // A map of another size is refused before the old selection is cleared, even in the replacing
    // mode.
    EXPECT_FALSE(sel.SelectByFloodFill(other, 0, GPoint(0, 0), Rgb(0, 0, 0)));
    EXPECT_EQ(GRect(sel.GetSelectionBounds()), GRect(0, 0, 3, 3));
}

TEST(FloodFill, OnePixelAndWideMaps)
{
    const PixMapARGB32 one = MapOf(1, 1, {0xFF000000});
    Selection s1(GSize(1, 1));
    ASSERT_TRUE(s1.SelectByFloodFill(one, 0, GPoint(0, 0), Rgb(0, 0, 0)));
    EXPECT_EQ(s1.GetPixel(GPoint(0, 0)), 255);

    // A map wider than 32767 with a wall: the fill reaches the far end only around the wall.
    const int w = 40000, h = 3;
    std::vector<std::uint32_t> px(static_cast<size_t>(w) * h, 0xFF000000);
    // The wall stands in rows 0 and 1 and leaves row 2 open, so the fill from the right edge has
    // to go down, pass under it and climb again to reach column 34999 in row 0.
    for (int y = 0; y < 2; ++y)
        px[static_cast<size_t>(y) * w + 35000] = 0xFFFFFFFF;
    const PixMapARGB32 map = MapOf(w, h, px);
    Selection sel(GSize(w, h));
    ASSERT_TRUE(sel.SelectByFloodFill(map, 0, GPoint(39999, 0), Rgb(0, 0, 0)));
    EXPECT_EQ(GRect(sel.GetSelectionBounds()), GRect(0, 0, w, h));
    EXPECT_EQ(sel.GetPixel(GPoint(35000, 0)), 0);
    EXPECT_EQ(sel.GetPixel(GPoint(34999, 0)), 255);
    EXPECT_EQ(sel.GetSeedColor().ToARGB(), 0xFF000000u);
}

TEST(FloodFill, OnALayerUsesItsShownPixels)
{
    // A layer that belongs to no picture is enough for the overload that takes a layer.
    LW::Object layer(GPoint(0, 0), GSize(3, 2), nullptr);
    PixMapARGB32* shown = layer.GetPixMap(false);
    ASSERT_NE(shown, nullptr);
    // In rows this reads 7 7 9 and 9 7 9, so the area bends from the top row down through the
    // middle column. The values have zero alpha, yet are still told apart by their colour.
    const std::uint32_t px[6] = {7, 7, 9, 9, 7, 9};
    std::memcpy(shown->GetBits(), px, sizeof px);
    Selection sel(GSize(3, 2));
    ASSERT_TRUE(sel.SelectByFloodFill(layer, 0, GPoint(0, 0), Rgb(0, 0, 0)));
    EXPECT_EQ(Samples(sel), (std::vector<unsigned char>{255, 255, 0, 0, 255, 0}));
}

} // namespace
