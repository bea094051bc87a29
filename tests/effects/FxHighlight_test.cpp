// The highlight (bevel) effect: the distance field against a literal column-scanning reference,
// the flat-area shading, the height and gloss tables, the mask rules, the bounds kept on unsafe
// values, and the same bytes for every thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "document/PixChannel.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "effects/FxHighlight.h"
#include "libs/GCL/GParamSet.h"
#include "tests/document/FakeEffect.h"
#include "tests/document/ProgressFake.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

using efftest::At;
using efftest::RandomMap;
using efftest::SameBytes;

// Exercises FxHighlight at two levels. Distances, BuildHeightTable and BuildGlossTable are called
// on their own and compared with a slow reference or with entries worked out by hand; the other
// tests go through an effect object, loading values by SetValues, SetParams or FromPreset and
// running Apply on random pictures. An effect keeps its values between calls, so they have to be
// loaded before the Apply that is checked. Apply takes its colours from the source but keeps the
// destination's top byte, so the pixel checks prefill that byte or mask it off. Tests that force a
// thread count end by setting 0.
const GFileName kFolder("C:\\highlight\\");

// Step 6 as written: every column scanned up and down from the row, the least (n - v)^2 + V(n)^2
// over the window.
std::vector<std::uint8_t> ReferenceDistances(const HighlightParams& p, const PixChannel* mask, int W, int H,
                                             const GRect& r)
{
    const int B = p.bevelW;
    // Does no range check of its own: V rejects outside columns, clamps the row, and leaves its
    // scans before an outside row is read. A value of 127 is unselected, 128 selected.
    const auto selected = [&](int n, int j) { return !mask || mask->GetBits()[static_cast<std::size_t>(j) * W + n] >= 128; };
    // Vertical distance from row u to the nearest unselected sample of column n, looking at most B
    // rows each way. 255 means none was found; its square, 65025, is above the largest B * B used
    // here (63 * 63 = 3969), so such a column can never bring the result into range.
    const auto V = [&](int n, int u) {
        // A column beside the picture has no samples to scan. With Edge it counts as unselected
        // throughout, so a fully selected pixel in column 0 finds its foot one step away, at
        // column -1.
        if (n < 0 || n >= W)
            return p.edge ? 0 : 255;
        // u runs from r.top - 2 to r.bottom + 3 and leaves the picture when the rectangle touches
        // its border; the clamp then answers with the border row's sample.
        if (!selected(n, std::clamp(u, 0, H - 1)))
            return 0;
        int up = 255, down = 255;
        // Runs outward from the row, so the first hit is the nearest and ends the scan.
        for (int j = u - 1; j >= u - B; --j) {
            if (j < 0) {
                // Row -1 acts as the foot above the picture: u = 0 gives 1, u = 4 gives 5, and u =
                // -1 gives 0.
                up = p.edge ? std::abs(u + 1) : 255;
                break;
            }
            // Reached only when u itself lies below row H: u = H + 1 gives 0 and u = H + 2 gives
            // 1.
            if (j >= H) {
                up = p.edge ? std::abs(u - H - 1) : 255;
                break;
            }
            if (!selected(n, j)) {
                up = u - j;
                break;
            }
        }
        for (int i = u + 1; i <= u + B; ++i) {
            if (i < 0) {
                down = p.edge ? std::abs(u) : 255;
                break;
            }
            if (i >= H) {
                // The lower foot is counted from row H + 1, so the last row, u = H - 1, gives 2
                // where the first row gives 1 in the upward scan. Distances has to reproduce this
                // difference.
                down = p.edge ? std::abs(u - H - 1) : 255;
                break;
            }
            if (!selected(n, i)) {
                down = i - u;
                break;
            }
        }
        return std::min(up, down);
    };
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<std::uint8_t> out;
    // The field is larger than the rectangle by 2 samples before and 4 after on both axes, stored
    // row by row: a 3 x 2 rectangle yields 9 x 8 = 72 values.
    for (int o = -2; o <= h + 3; ++o)
        for (int t = -2; t <= w + 3; ++t) {
            const int v = r.left + t, u = r.top + o;
            int best = INT_MAX;
            // Joins the column distances by Pythagoras: a column 3 away whose foot is 4 rows off
            // contributes 9 + 16 = 25.
            for (int n = v - B; n <= v + B; ++n) {
                const int vn = V(n, u);
                best = std::min(best, (n - v) * (n - v) + vn * vn);
            }
            // Truncates twice, after the multiplication and in the integer division, and the order
            // matters for equal bytes. With B = 10 and best = 25 it is 5 x 255 = 1275, then 127;
            // with B = 3 and best = 2 it is 360, then 120.
            out.push_back(best > B * B ? 255 : static_cast<std::uint8_t>(static_cast<int>(std::sqrt(double(best)) * 255) / B));
        }
    return out;
}

// Blobs of selection on an unselected ground, with some samples between 1 and 127.
std::unique_ptr<PixChannel> BlobMask(int w, int h, unsigned seed)
{
    auto mask = std::make_unique<PixChannel>(GSize(w, h));
    // A fixed seed and plain remainders instead of a library distribution give the same mask on
    // every platform.
    std::mt19937 rng(seed);
    std::vector<std::array<int, 3>> blobs;
    // Centres lie inside the picture and radii run from 4 to 23, so blobs may overlap or be cut by
    // the border.
    for (int k = 0; k < 5; ++k)
        blobs.push_back({static_cast<int>(rng() % w), static_cast<int>(rng() % h), 4 + static_cast<int>(rng() % 20)});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t m = 0;
            for (const auto& b : blobs)
                if ((x - b[0]) * (x - b[0]) + (y - b[1]) * (y - b[1]) < b[2] * b[2])
                    m = 255;
            // About one sample in 17 is replaced by an arbitrary byte, which punches holes into
            // blobs and puts lone specks on the ground.
            if (rng() % 17 == 0)
                m = static_cast<std::uint8_t>(rng() % 256);
            mask->GetBits()[static_cast<std::size_t>(y) * w + x] = m;
        }
    return mask;
}

TEST(FxHighlightTest, DistancesEqualTheColumnScanningReference)
{
    constexpr int W = 73, H = 51;
    const auto blobs = BlobMask(W, H, 3);
    const auto full = std::make_unique<PixChannel>(GSize(W, H));
    std::fill(full->GetBits(), full->GetBits() + W * H, std::uint8_t{255});
    // The whole picture, an inner part, a strip in the lower left corner and a 3 x 2 corner at the
    // upper right, so that the search window crosses different borders.
    const GRect rects[] = {GRect(0, 0, W, H), GRect(10, 7, 40, 30), GRect(0, 20, 5, 51), GRect(70, 0, 73, 2)};
    for (const PixChannel* mask : std::vector<const PixChannel*>{nullptr, blobs.get(), full.get()})
        for (int bevel : {1, 3, 10, 32, 63})
            for (bool edge : {true, false})
                for (const GRect& r : rects)
                    for (int threads : {1, 3}) {
                        HighlightParams p;
                        p.bevelW = bevel;
                        p.edge = edge;
                        const auto expected = ReferenceDistances(p, mask, W, H, r);
                        // Sized by the reference, margins included. The filler 7 exposes a sample
                        // left unwritten wherever another value is expected.
                        std::vector<std::uint8_t> got(expected.size(), 7);
                        FxHighlight::Distances(p, mask ? mask->GetBits() : nullptr, W, H, r, got.data(), threads);
                        ASSERT_EQ(got, expected) << "bevel " << bevel << " edge " << edge << " mask "
                                                 << (mask == blobs.get()) << " rect " << r.left << "," << r.top;
                    }
}

TEST(FxHighlightTest, AFlatAreaIsDarkenedBySixteenUnderTheDefaultLight)
{
    // No slope: level = trunc(255 - 0.525 x 255) = 121; R = 121 x 255 / ((51 + 50) x 128 / 100) = 239;
    // each byte 255 x 239 / 255 + s - 255 = s - 16.
    FxHighlight fx(kFolder);
    HighlightParams p;
    p.edge = false;
    fx.SetValues(p);
    const auto src = RandomMap(40, 30, 1);
    PixMapARGB32 dst(GSize(40, 30));
    // Colour 0 with a recognisable top byte, which the loop below expects to find unchanged.
    std::fill(dst.GetBits(), dst.GetBits() + 1200, 0x5A000000u);
    ASSERT_TRUE(fx.Apply(GRect(0, 0, 40, 30), dst, *src, nullptr));
    for (int i = 0; i < 1200; ++i) {
        const std::uint32_t s = src->GetBits()[i], d = dst.GetBits()[i];
        ASSERT_EQ(d >> 24, 0x5Au);
        // Darkening stops at 0: a source byte of 200 becomes 184, one of 10 becomes 0.
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(static_cast<int>(d >> (8 * k) & 255), std::max(0, static_cast<int>(s >> (8 * k) & 255) - 16)) << i;
    }
    // With Edge the border is the bevel's foot: the border differs, the middle (beyond the bevel
    // and its smoothing) does not.
    p.edge = true;
    fx.SetValues(p);
    PixMapARGB32 bevelled(GSize(40, 30));
    ASSERT_TRUE(fx.Apply(GRect(0, 0, 40, 30), bevelled, *src, nullptr));
    // Only the colours are compared, because this map was not prefilled with the top byte of the
    // first one.
    EXPECT_EQ(At(bevelled, 20, 15) & 0xFFFFFF, At(dst, 20, 15) & 0xFFFFFF);
    EXPECT_NE(At(bevelled, 0, 15) & 0xFFFFFF, At(dst, 0, 15) & 0xFFFFFF);
}

TEST(FxHighlightTest, HeightAndGlossTables)
{
    std::uint8_t T[256];
    FxHighlight::BuildHeightTable(0, T);
    EXPECT_EQ(T[0], 0);
    EXPECT_EQ(T[4], 4);     // halfway between 0 and 8
    EXPECT_EQ(T[8], 8);
    EXPECT_EQ(T[255], 248); // the last position is not interpolated beyond
    FxHighlight::BuildHeightTable(1, T);
    // Entry 12 lies halfway between the curve points at 8 and 16, hence the equal weights.
    EXPECT_EQ(T[12], 35);   // 24 x 0.5 + 46 x 0.5
    EXPECT_EQ(T[100], 255);
    FxHighlight::BuildHeightTable(6, T);
    EXPECT_EQ(T[255], 0);

    // Metal 0: one smooth ramp from 0 to 255; more reflection makes the curve rise and fall.
    int G[256];
    FxHighlight::BuildGlossTable(100, 0, G);
    EXPECT_EQ(G[0], 0);
    EXPECT_EQ(G[255], 255);
    EXPECT_TRUE(std::is_sorted(G, G + 256));
    FxHighlight::BuildGlossTable(100, 255, G);
    EXPECT_FALSE(std::is_sorted(G, G + 256));
    // In numbers m is 2.99, which puts the first peak near 85, the trough near 170 and the second
    // peak near 255; the checks leave some room for rounding.
    EXPECT_GT(G[85], 240); // m = 255 / 128 + 1: up at j = 255 / m, down at 2 x 255 / m, up again
    EXPECT_LT(G[171], 10);
    EXPECT_GT(G[255], 240);
    FxHighlight::BuildGlossTable(0, 64, G); // the lowest gloss: a steep curve
    EXPECT_EQ(G[0], 0);
}

TEST(FxHighlightTest, UnsafeValuesAreBoundedOnEveryLoad)
{
    FxHighlight fx(kFolder);
    const struct {
        const char* key;
        std::int32_t in, out;
    } cases[] = {
        {"BevelW", 0, 1},      {"BevelW", -5, 1},     {"BevelW", 64, 63},     {"BevelW", 40, 40},
        {"BevelNr", 7, 6},     {"BevelNr", -1, 0},    {"Glanz", -11, 0},      {"Glanz", 301, 300},
        {"Depth", 141, 100},   {"Depth", 0, 1},       {"EnvLight", 151, 100}, {"EnvLight", 0, 1},
        {"Smooth", INT_MAX, 100}, {"Smooth", -3, 0},  {"Direction", 50000, 50000},
        {"Metal", 1000, 1000}, {"Inclination", -90, -90},
        // Kept as they are, and safe to shade with.
        {"Inclination", INT_MIN, INT_MIN}, {"Metal", INT_MIN, INT_MIN}, {"Direction", INT_MAX, INT_MAX},
    };
    const auto src = RandomMap(30, 20, 2);
    for (const auto& c : cases) {
        // Starts each case from the defaults and changes one key of a complete set, so no earlier
        // case can influence the result.
        fx.SetDefaults();
        GParamSet set;
        fx.GetParams(set);
        set.SetInt(c.key, c.in);
        fx.SetParams(set);
        // Reads the value back through a new set, which shows what the effect kept and not what
        // was handed in.
        EXPECT_EQ([&] {
            GParamSet out;
            fx.GetParams(out);
            std::int32_t v = 0;
            out.GetInt(c.key, v);
            return v;
        }(), c.out) << c.key << " " << c.in;
        PixMapARGB32 dst(GSize(30, 20));
        // Shading must also complete with the values that are kept unbounded, such as an
        // Inclination of INT_MIN; the picture itself is not compared.
        EXPECT_TRUE(fx.Apply(GRect(0, 0, 30, 20), dst, *src, nullptr));
    }
    // A preset block is a second way in and must meet the same bounds as a parameter set.
    BevelPreset wild;
    wild.bevelW = 1000;
    wild.bevelNr = 99;
    wild.depth = 141;
    fx.FromPreset(wild);
    EXPECT_EQ(fx.Values().bevelW, 63);
    EXPECT_EQ(fx.Values().bevelNr, 6);
    EXPECT_EQ(fx.Values().depth, 100);
}

TEST(FxHighlightTest, TheMaskSwitchesWritingAndItsBitSevenDecidesTheSelection)
{
    FxHighlight fx(kFolder);
    const auto src = RandomMap(30, 30, 3);
    PixChannel mask(GSize(30, 30));
    // Three vertical bands of ten columns: 0, then 100 (not zero, yet below 128), then 255. The
    // checks sample columns 3, 15 and 25.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            mask.GetBits()[y * 30 + x] = x < 10 ? 0 : x < 20 ? 100 : 255;
    PixMapARGB32 dst(GSize(30, 30));
    std::fill(dst.GetBits(), dst.GetBits() + 900, 0x11000000u);
    ASSERT_TRUE(fx.Apply(GRect(0, 0, 30, 30), dst, *src, &mask));
    for (int y = 0; y < 30; ++y) {
        // The destination colour was 0, so finding the source colour here proves that a mask byte
        // of 0 copies the source unshaded and does not skip the pixel.
        EXPECT_EQ(At(dst, 3, y), 0x11000000u | (At(*src, 3, y) & 0xFFFFFF));
        EXPECT_EQ(At(dst, 25, y) >> 24, 0x11u);
    }
    // Below 128 counts as unselected (distance 0, the bevel's foot) but is still shaded.
    EXPECT_NE(At(dst, 15, 15) & 0xFFFFFF, At(*src, 15, 15) & 0xFFFFFF);
}

TEST(FxHighlightTest, TheSameBytesForEveryThreadCountAndInPlace)
{
    FxHighlight fx(kFolder);
    HighlightParams p;
    p.bevelW = 17;
    p.bevelNr = 4;
    p.direction = 13500;
    p.metal = 180;
    p.inclination = 30;
    p.color = 0xFFD080;
    fx.SetValues(p);
    const auto src = RandomMap(300, 220, 4);
    const auto mask = BlobMask(300, 220, 5);
    SetPixelThreadCount(1);
    PixMapARGB32 one(GSize(300, 220));
    ASSERT_TRUE(fx.Apply(GRect(5, 3, 290, 220), one, *src, mask.get()));
    SetPixelThreadCount(8);
    PixMapARGB32 eight(GSize(300, 220));
    std::copy(one.GetBits(), one.GetBits() + 300 * 220, eight.GetBits()); // outside the rectangle
    ASSERT_TRUE(fx.Apply(GRect(5, 3, 290, 220), eight, *src, mask.get()));
    EXPECT_TRUE(SameBytes(one, eight));
    // One map serves as source and destination, so shading must not read pixels it has already
    // overwritten. The separate destination also starts as a copy of the source, which gives both
    // results the same top bytes.
    PixMapARGB32 inPlace(*src);
    ASSERT_TRUE(fx.Apply(GRect(0, 0, 300, 220), inPlace, inPlace, mask.get()));
    PixMapARGB32 apart(*src);
    ASSERT_TRUE(fx.Apply(GRect(0, 0, 300, 220), apart, *src, mask.get()));
    EXPECT_TRUE(SameBytes(apart, inPlace));
    SetPixelThreadCount(0);
}

TEST(FxHighlightTest, ProgressOpensForRectanglesAboveOneHundredSixtyThousandPixels)
{
    FakeEffectHost host;
    FxHighlight fx(kFolder);
    const auto src = RandomMap(450, 400, 6);
    // Each entry pairs a position with its total; comparing the two lists checks the order and
    // number of reports as well as their values.
    std::vector<std::pair<int, int>> calls[2];
    for (int i = 0; i < 2; ++i) {
        SetPixelThreadCount(i == 0 ? 1 : 4);
        // Lives for one pass only, so its calls are copied out before the next pass makes a new
        // one.
        ProgressFake progress;
        PixMapARGB32 dst(GSize(450, 400));
        fx.Apply(GRect(0, 0, 450, 400), dst, *src, nullptr);
        calls[i] = progress.calls;
    }
    SetPixelThreadCount(0);
    EXPECT_EQ(calls[0], calls[1]);
    ASSERT_FALSE(calls[0].empty());
    EXPECT_EQ(calls[0].front(), std::make_pair(0, 1600));
    for (const auto& c : calls[0])
        EXPECT_EQ(c.second, 1600);
    // The limit itself stays silent: 400 x 400 is exactly 160 000, while the 450 x 400 picture
    // above has 180 000 pixels.
    ProgressFake quiet;
    PixMapARGB32 small(GSize(400, 400));
    fx.Apply(GRect(0, 0, 400, 400), small, *RandomMap(400, 400, 7), nullptr); // exactly 160 000
    EXPECT_TRUE(quiet.calls.empty());
}

TEST(FxHighlightTest, PresetBlocksCarryTheValuesTheNameEdgeAndUserdefined)
{
    FxHighlight fx(kFolder);
    // The bounded fields stay inside the limits tested above (bevelW 12 of 63, glanz 250 of 300);
    // otherwise bounding would alter them and the round trip could not compare equal.
    BevelPreset block;
    block.direction = 18050;
    block.bevelW = 12;
    block.depth = 40;
    block.envLight = 70;
    block.smooth = 30;
    block.glanz = 250;
    block.inclination = 15;
    block.metal = 9;
    block.color = 0x102030;
    block.bevelNr = 5;
    block.name = "Glas";
    block.edge = 0;
    block.userDefined = 0;
    fx.FromPreset(block);
    EXPECT_EQ(fx.GetPresetName(), GString("Glas"));
    BevelPreset back;
    fx.ToPreset(back);
    EXPECT_TRUE(back == block);
    // Going back to the defaults must also drop the preset's name and set the userdefined mark
    // that the block had cleared.
    fx.SetDefaults();
    EXPECT_EQ(fx.GetPresetName(), GString(""));
    EXPECT_TRUE(fx.Values().userDefined);
}

} // namespace
