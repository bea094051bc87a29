// Page flip, edge finding, relief, emboss and bump map against their formulas on small fixtures,
// with the examples that show their borders, curves and lighting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "document/EffectParamRecord.h"
#include "effects/FxBumpMap.h"
#include "effects/FxEdges.h"
#include "effects/FxEmboss.h"
#include "effects/FxFlipPage.h"
#include "effects/FxRelief.h"
#include "libs/GCL/GParamSet.h"
#include "tests/document/FakeEffect.h"
#include "tests/document/ProgressFake.h"
#include "tests/effects/AreaTestSupport.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

using efftest::At;
using efftest::RandomMap;
using efftest::RandomMask;
using efftest::Rgb;
constexpr double kPiStylizeEffects = std::numbers::pi;

int ChStylizeEffects(std::uint32_t p, int c)
{
    return static_cast<int>(p >> (8 * c) & 0xFF);
}

// Builds a pixel with blue in the lowest byte and alpha 0. Nothing is masked, so each value must
// already be in 0..255 or it would spill into its neighbour.
std::uint32_t Pack(int b, int g, int r)
{
    return static_cast<std::uint32_t>(b | g << 8 | r << 16);
}

PixMapARGB32 Flat(int w, int h, std::uint32_t colour)
{
    PixMapARGB32 map(GSize(w, h));
    for (int i = 0; i < w * h; ++i)
        map.GetBits()[i] = colour;
    return map;
}

// Compares the effect with a per-pixel reference, once without and once with a mask. The
// destination starts as an unrelated random picture, so pixels the effect fails to write show up
// as differences. The reference supplies colour only, and 0x00FFFFFF leaves its empty alpha byte
// out.
void ExpectMatches(LW::Effect& fx, const PixMapARGB32& src, const std::function<std::uint32_t(int, int)>& reference,
                   const std::string& what)
{
    const int w = src.GetWidth(), h = src.GetHeight();
    const auto before = RandomMap(w, h, 77);
    const auto mask = RandomMask(w, h, 78);
    // The cast gives both entries of the braced list the same type, which the loop needs to deduce
    // its element type.
    for (PixChannel* m : {static_cast<PixChannel*>(nullptr), mask.get()}) {
        const PixMapARGB32 want = areatest::Expected(*before, src, m, GRect(0, 0, w, h), 0x00FFFFFFu, false, reference);
        EXPECT_EQ(areatest::FirstDifference(areatest::Run(fx, GRect(0, 0, w, h), *before, src, m), want), "")
            << what << (m ? " masked" : "");
    }
}

// --- Edges ----------------------------------------------------------------------------------------

TEST(EdgesTest, EveryPixelIsTheCurveOfItsDifferenceFromTheWindowMinimum)
{
    // The sizes include pictures one pixel wide or high and one with only 4 rows, so windows with
    // a radius up to 7 reach past both sides at once.
    for (const auto& size : {std::pair{40, 27}, std::pair{1, 13}, std::pair{13, 1}, std::pair{300, 4}})
        for (const EdgesParams p : {EdgesParams{3, 3, 80, false}, EdgesParams{7, 0, 50, true}, EdgesParams{0, 5, 0, false},
                                    EdgesParams{2, 7, 100, true}}) {
            const int w = size.first, h = size.second;
            const auto src = RandomMap(w, h, static_cast<unsigned>(w + p.x));
            FxEdges fx;
            fx.SetValues(p);
            // The exponent falls as intensity rises: 0 gives 1 / 0.5 = 2, 50 gives 1, 80 gives 1 /
            // 1.3 = 0.77 and 100 gives 1 / 1.5 = 0.67.
            const double e = 1 / (1.5 - (100 - p.intensity) * 0.01);
            // Each path is held to the same reference bytes, so a vector version may not round
            // differently from the scalar one. The limit object lives for one pass of the loop.
            for (PixelPath path : {PixelPath::Scalar, PixelPath::Avx2, PixelPath::Avx512}) {
                efftest::PathLimit limit(path);
                ExpectMatches(
                    fx, *src,
                    [&](int x, int y) {
                        int out[3];
                        for (int c = 0; c < 3; ++c) {
                            // The window is cut off at the picture's borders. It always contains
                            // the pixel itself, so the minimum is never above it and the base of
                            // the power stays in 0..1.
                            int low = 255;
                            for (int yy = std::max(0, y - p.y); yy <= std::min(h - 1, y + p.y); ++yy)
                                for (int xx = std::max(0, x - p.x); xx <= std::min(w - 1, x + p.x); ++xx)
                                    low = std::min(low, ChStylizeEffects(At(*src, xx, yy), c));
                            // The cast truncates, and contour inverts the finished value rather
                            // than the difference. A pixel equal to its minimum therefore becomes
                            // 0, or 255 with contour.
                            const int v = static_cast<int>(std::pow((ChStylizeEffects(At(*src, x, y), c) - low) / 255.0, e) * 255);
                            out[c] = p.contour ? 255 - v : v;
                        }
                        return Pack(out[0], out[1], out[2]);
                    },
                    "edges " + std::to_string(p.x) + "," + std::to_string(p.y) + " path " + std::to_string(int(path)));
            }
        }
}

TEST(EdgesTest, CurvesAndDegenerateWindows)
{
    std::uint8_t curve[256];
    // Intensity 50 makes the exponent exactly 1, so the table must return each value unchanged.
    FxEdges::BuildCurve({3, 3, 50, false}, curve);
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(curve[v], v);
    FxEdges::BuildCurve({3, 3, 100, false}, curve);
    EXPECT_GT(curve[64], 64); // e = 2/3 brightens
    EXPECT_EQ(curve[255], 255);
    FxEdges::BuildCurve({3, 3, 0, false}, curve);
    // 128 * 128 / 255 is 64.25, so the entry is 64.
    EXPECT_EQ(curve[128], static_cast<int>(std::pow(128 / 255.0, 2.0) * 255)); // e = 2 darkens

    const auto src = RandomMap(20, 15, 3);
    for (bool contour : {false, true}) {
        FxEdges fx;
        fx.SetValues({0, 0, 80, contour}); // the window is the pixel itself
        const PixMapARGB32 out = areatest::Run(fx, GRect(0, 0, 20, 15), *src, *src, nullptr);
        const PixMapARGB32 flat = Flat(20, 15, 0xFF336699u);
        fx.SetValues({4, 2, 30, contour});
        const PixMapARGB32 flatOut = areatest::Run(fx, GRect(0, 0, 20, 15), flat, flat, nullptr);
        // Both runs give a difference of 0 everywhere, one because the window holds a single pixel
        // and the other because all pixels are equal. The 300 entries are 20 * 15 pixels.
        for (int i = 0; i < 300; ++i) {
            ASSERT_EQ(out.GetBits()[i] & 0x00FFFFFFu, contour ? 0x00FFFFFFu : 0u);
            ASSERT_EQ(flatOut.GetBits()[i] & 0x00FFFFFFu, contour ? 0x00FFFFFFu : 0u);
        }
    }
}

TEST(EdgesTest, ProgressRangeGrowsWithTheVerticalRadius)
{
    // 300 x 300 = 90 000 pixels: above the threshold 160 000 / ((Y + 1) / 5 + 1) for Y = 7
    // (80 000), below it for Y = 3.
    const auto src = RandomMap(300, 300, 4);
    PixMapARGB32 dst(*src);
    // The inner division of the threshold is an integer one: (7 + 1) / 5 is 1 and halves the 160
    // 000, while (3 + 1) / 5 is 0 and leaves it whole.
    for (auto [y, reports] : {std::pair{7, true}, std::pair{3, false}}) {
        FxEdges fx;
        fx.SetValues({1, y, 50, false});
        // A new fake for each pass keeps the calls of the first radius from being counted for the
        // second.
        ProgressFake progress;
        fx.Apply(GRect(0, 0, 300, 300), dst, *src, nullptr);
        EXPECT_EQ(!progress.calls.empty(), reports) << y;
        if (reports) {
            EXPECT_EQ(progress.calls.front(), std::make_pair(0, 300)); // a step per row, not rows - 1
            for (const auto& call : progress.calls)
                ASSERT_EQ(call.second, 300);
        }
    }
}

// --- Relief ---------------------------------------------------------------------------------------

std::uint32_t ReliefReference(const PixMapARGB32& s, int x, int y, const ReliefParams& p)
{
    const double a = p.direction * kPiStylizeEffects / 180;
    // The direction becomes a step in 16.16 fixed point, truncated. At 45 degrees both parts are
    // 46340, and at 0 degrees dx is exactly 65536, one pixel.
    const int dx = static_cast<int>(std::cos(a) * 65536), dy = static_cast<int>(std::sin(a) * 65536);
    int sum[3] = {0, 0, 0};
    // The loop takes as many samples with a minus as with a plus, k = 0 being a plus, so one
    // colour sums to 0 whatever the direction. With distance 2, k = -2 and -1 are subtracted and 0
    // and 1 are added.
    for (int k = -p.distance; k < p.distance; ++k) {
        // The shift rounds down, not toward zero. With dx = 46340, k = 1 gives offset 0 but k = -1
        // gives -1, so a division by 65536 would pick other pixels. The clamp then repeats the
        // border pixels.
        const int px = std::clamp(x + ((k * dx) >> 16), 0, s.GetWidth() - 1);
        const int py = std::clamp(y + ((k * dy) >> 16), 0, s.GetHeight() - 1);
        for (int c = 0; c < 3; ++c)
            sum[c] += (k < 0 ? -1 : 1) * ChStylizeEffects(At(s, px, py), c);
    }
    int v[3];
    // Mode 0 averages the three sums into one grey, mode 1 keeps them apart, and both are centred
    // on 128. Mode 2 adds the sum to the pixel itself, and any other mode, such as the 7 used
    // below, gives the bare sum.
    for (int c = 0; c < 3; ++c)
        v[c] = p.mode == 0 ? (sum[0] + sum[1] + sum[2]) / 3 + 128
               : p.mode == 1 ? sum[c] + 128
               : p.mode == 2 ? sum[c] + ChStylizeEffects(At(s, x, y), c)
                             : sum[c];
    return Pack(std::clamp(v[0], 0, 255), std::clamp(v[1], 0, 255), std::clamp(v[2], 0, 255));
}

TEST(ReliefTest, EveryPixelIsItsDirectionalDifference)
{
    const auto src = RandomMap(37, 23, 5);
    for (PixelPath path : {PixelPath::Scalar, PixelPath::Avx2, PixelPath::Avx512})
        for (const ReliefParams p : {ReliefParams{2, 0, 0}, ReliefParams{1, 0, 1}, ReliefParams{20, 135, 2},
                                     ReliefParams{5, 359, 0}, ReliefParams{3, 90, 7}, ReliefParams{7, 200, 1},
                                     ReliefParams{20, 0, 0}, ReliefParams{9, 180, 0}}) {
            efftest::PathLimit limit(path);
            FxRelief fx;
            fx.SetValues(p);
            ExpectMatches(fx, *src, [&](int x, int y) { return ReliefReference(*src, x, y, p); },
                          "relief " + std::to_string(p.distance) + "/" + std::to_string(p.direction));
        }
    // Direction 0, distance 1: S(x) - S(x - 1), the first column against itself.
    FxRelief diff;
    diff.SetValues({1, 0, 1});
    const PixMapARGB32 out = areatest::Run(diff, GRect(0, 0, 37, 23), *src, *src, nullptr);
    for (int x = 1; x < 37; ++x) {
        const int d = ChStylizeEffects(At(*src, x, 4), 1) - ChStylizeEffects(At(*src, x - 1, 4), 1);
        ASSERT_EQ(ChStylizeEffects(At(out, x, 4), 1), std::clamp(d + 128, 0, 255));
    }
    // In column 0 the sample at x - 1 is clamped to column 0 too, so the sums cancel and only the
    // 128 of mode 1 remains.
    EXPECT_EQ(At(out, 0, 4) & 0x00FFFFFFu, 0x00808080u);
    diff.SetValues({1, 0, 2});
    // Mode 2 adds the same zero difference to the source. The source also serves as the
    // destination, so the whole pixel with its alpha can be compared.
    EXPECT_EQ(At(areatest::Run(diff, GRect(0, 0, 37, 23), *src, *src, nullptr), 0, 4), At(*src, 0, 4));
    // One colour: middle grey in mode 0, unchanged in mode 2.
    const PixMapARGB32 flat = Flat(9, 9, 0xFF4080C0u);
    diff.SetValues({4, 30, 0});
    EXPECT_EQ(At(areatest::Run(diff, GRect(0, 0, 9, 9), flat, flat, nullptr), 4, 4), 0xFF808080u);
    diff.SetValues({4, 30, 2});
    EXPECT_TRUE(efftest::SameBytes(areatest::Run(diff, GRect(0, 0, 9, 9), flat, flat, nullptr), flat));
}

// Rows wide enough for the 16-pixel path, with widths and rectangles off its grid: random pixels
// and pixels of bytes 0 and 255 only (the largest sums, both clamps, grey totals on and off
// multiples of 3), in every mode, along the row and across rows, with and without a mask.
TEST(ReliefTest, WideRowsGiveTheReferenceBytes)
{
    struct Case {
        int w, h;
        GRect rect;
    };
    unsigned seed = 300;
    // None of the widths is a multiple of 16: 203 leaves 11 pixels over, the rectangle from 13 to
    // 190 is 177 wide and leaves 1, and 61 leaves 13. The tail of a row is thus always exercised.
    for (const Case c : {Case{203, 9, GRect(0, 0, 203, 9)}, Case{203, 9, GRect(13, 2, 190, 8)},
                         Case{61, 5, GRect(0, 0, 61, 5)}})
        for (bool extremes : {false, true}) {
            auto src = RandomMap(c.w, c.h, ++seed);
            // Keeps the top bit of every byte and spreads it over the byte. For example 0x80800080
            // / 0x80 is 0x01010001, and times 0xFF that is 0xFFFF00FF, with no carry between
            // bytes. Distance 20 can then reach 20 * 255 = 5100 per channel.
            if (extremes)
                for (int i = 0; i < c.w * c.h; ++i)
                    src->GetBits()[i] = (src->GetBits()[i] & 0x80808080u) / 0x80 * 0xFF;
            const auto before = RandomMap(c.w, c.h, ++seed);
            const auto mask = RandomMask(c.w, c.h, ++seed);
            for (const ReliefParams p : {ReliefParams{20, 0, 0}, ReliefParams{20, 180, 1}, ReliefParams{20, 0, 2},
                                         ReliefParams{3, 0, 7}, ReliefParams{1, 0, 0}, ReliefParams{6, 45, 0},
                                         ReliefParams{11, 270, 2}, ReliefParams{2, 10, 1}}) {
                FxRelief fx;
                fx.SetValues(p);
                for (PixChannel* m : {static_cast<PixChannel*>(nullptr), mask.get()}) {
                    // The reference clamps to the picture and not to the rectangle, so samples
                    // next to the rectangle's border still come from real neighbours. One expected
                    // picture serves all three paths.
                    const PixMapARGB32 want = areatest::Expected(*before, *src, m, c.rect, 0x00FFFFFFu, false,
                                                                 [&](int x, int y) { return ReliefReference(*src, x, y, p); });
                    for (PixelPath path : {PixelPath::Scalar, PixelPath::Avx2, PixelPath::Avx512}) {
                        efftest::PathLimit limit(path);
                        EXPECT_EQ(areatest::FirstDifference(areatest::Run(fx, c.rect, *before, *src, m), want), "")
                            << c.w << "x" << c.h << " rect " << c.rect.left << (extremes ? " extremes" : "") << " relief "
                            << p.distance << "/" << p.direction << "/" << p.mode << (m ? " masked" : "") << " path "
                            << static_cast<int>(path);
                    }
                }
            }
        }
}

// --- Emboss ---------------------------------------------------------------------------------------

std::uint32_t EmbossReference(const PixMapARGB32& s, int x, int y, const EmbossParams& p)
{
    const int w = s.GetWidth(), h = s.GetHeight();
    // Direction is in hundredths of a degree. A depth from 1 to 100 gives ds from 0.35 down to
    // 0.1025, which matters because ds is a divisor below.
    const double a = 360 - p.direction * 0.01, ds = (141 - p.depth) * 0.0025, gl = (p.glanz + 10) * 0.01;
    // These are integer divisions, so metal acts as a switch: 0..127 gives mf = 1 and 128..255
    // gives 2. Inclination 90 makes inc 255, which removes the sideways light in lx and ly
    // altogether.
    const int env = 101 - p.envLight, sw = p.smooth * 255 / 100, mf = p.metal / 128 + 1,
              inc = p.inclination * 255 / 90;
    const double lx = std::sin(a * kPiStylizeEffects / 180) * ds * (255 - inc), ly = std::cos(a * kPiStylizeEffects / 180) * ds * (255 - inc);
    auto v = [&](int xx, int yy) {
        const std::uint32_t px = At(s, std::clamp(xx, 0, w - 1), std::clamp(yy, 0, h - 1));
        return std::max({ChStylizeEffects(px, 0), ChStylizeEffects(px, 1), ChStylizeEffects(px, 2)});
    };
    // Blends the pixel's largest channel with its 3 x 3 sum, weighted by smooth. The nine values
    // are divided by 25, so smoothing also lowers the height: a flat 200 at full smooth gives 1800
    // / 25 = 72. An implementation must keep that divisor to match.
    auto hgt = [&](int xx, int yy) {
        xx = std::clamp(xx, 0, w - 1);
        yy = std::clamp(yy, 0, h - 1);
        int s9 = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                s9 += v(xx + dx, yy + dy);
        return (v(xx, yy) * (255 - sw) + (s9 / 25) * sw) / 255;
    };
    // The slopes look to the right and down. In the last column and row the clamped neighbour is
    // the pixel itself, so the slope there is 0.
    const int h0 = hgt(x, y), gx = hgt(x + 1, y) - h0, gy = hgt(x, y + 1) - h0;
    const double nx = gx / ds + lx, ny = gy / ds + ly;
    const int d = std::max(static_cast<int>(255 - std::sqrt(nx * nx + ny * ny) * 0.525 / ds), 0);
    int e = 2 * (d * 255 / ((env + 50) * 255 / 100));
    // The upper half of the range is bent by a sine. At i = 0 the sine is -1, the power is 0 and e
    // is 255, so the curve joins the lower half without a jump. With mf = 1 it climbs to 510 at i
    // = 255; with mf = 2 it peaks halfway and returns to 255.
    if (e > 255) {
        const int i = std::min(e, 511) - 256;
        e = static_cast<int>(std::pow((std::sin(i * kPiStylizeEffects / 255 * mf - kPiStylizeEffects / 2) + 1) * 0.5, 1 / gl) * 255) + 255;
    }
    const int shift = e / 2 - 128;
    int out[3];
    // e runs from 0 to 510, so shift runs from -128 to 127. Subtracting 255 makes a white light
    // neutral, leaving the source plus shift.
    for (int c = 0; c < 3; ++c)
        out[c] = std::clamp(ChStylizeEffects(static_cast<std::uint32_t>(p.color), c) + shift + ChStylizeEffects(At(s, x, y), c) - 255, 0, 255);
    return Pack(out[0], out[1], out[2]);
}

TEST(EmbossTest, EveryPixelIsLitByTheFormula)
{
    const auto src = RandomMap(29, 21, 6);
    for (const EmbossParams p :
         {EmbossParams{}, EmbossParams{9000, 100, 100, 0, 0, 90, 255, 0x2040FF},
          EmbossParams{31500, 1, 1, 50, 300, 45, 130, 0xFFFFFF}, EmbossParams{4500, 60, 0, 100, 20, 10, 0, 0x000000}}) {
        FxEmboss fx;
        fx.SetValues(p);
        ExpectMatches(fx, *src, [&](int x, int y) { return EmbossReference(*src, x, y, p); },
                      "emboss " + std::to_string(p.direction));
    }
    // One colour with the defaults: every channel darkened by 8.
    const PixMapARGB32 flat = Flat(12, 9, 0xFF5080B0u);
    FxEmboss fx;
    EXPECT_EQ(At(areatest::Run(fx, GRect(0, 0, 12, 9), flat, flat, nullptr), 5, 4), 0xFF4878A8u);
    // A black light leaves clamp(s + source - 255): nearly black.
    EmbossParams black;
    black.color = 0;
    fx.SetValues(black);
    EXPECT_EQ(At(areatest::Run(fx, GRect(0, 0, 12, 9), flat, flat, nullptr), 5, 4), 0xFF000000u);
    // Values that would divide by zero or raise 0 to a negative power are held in range.
    GParamSet set;
    fx.GetParams(set);
    // Depth 141 would make ds 0, EnvLight 151 would make env -50 and the divisor 0, Glanz -50
    // would give a negative gl, and Smooth at 1 << 28 times 255 would overflow an int.
    set.SetInt("Depth", 141);
    set.SetInt("EnvLight", 151);
    set.SetInt("Glanz", -50);
    set.SetInt("Smooth", 1 << 28);
    fx.SetParams(set);
    EXPECT_EQ(fx.Values().depth, 100);
    EXPECT_EQ(fx.Values().envLight, 100);
    EXPECT_EQ(fx.Values().glanz, 0);
    EXPECT_EQ(fx.Values().smooth, 100);
    PixMapARGB32 dst(*src);
    EXPECT_TRUE(fx.Apply(GRect(0, 0, 29, 21), dst, *src, nullptr));
}

// --- Bump map -------------------------------------------------------------------------------------

std::uint32_t BumpReference(const PixMapARGB32& s, int x, int y, const BumpMapParams& p)
{
    const int w = s.GetWidth(), h = s.GetHeight();
    // The height is the largest channel mean over the pixel and its four direct neighbours.
    // Neighbours outside are skipped but the divisor stays 5, so heights drop at the borders.
    auto hb = [&](int xx, int yy) {
        int best = 0;
        for (int c = 0; c < 3; ++c) {
            int sum = 0;
            for (auto [dx, dy] : {std::pair{0, 0}, std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}})
                if (xx + dx >= 0 && yy + dy >= 0 && xx + dx < w && yy + dy < h)
                    sum += ChStylizeEffects(At(s, xx + dx, yy + dy), c);
            best = std::max(best, sum / 5);
        }
        return best;
    };
    const int e = hb(x, y), gx = x >= 1 ? hb(x - 1, y) - e : 0, gy = y >= 1 ? hb(x, y - 1) - e : 0;
    // Positions are percentages of the size, so 100 puts the light at x = w, one past the last
    // column.
    const int lx0 = p.horzPos * w / 100, ly0 = p.vertPos * h / 100;
    const double kx = (101 - p.lightWidth) * 0.01, ky = (101 - p.lightHeight) * 0.01, r = p.roughness * 0.05;
    // The slope term is truncated on its own before the light's distance is added and the total is
    // truncated again. Merging the two casts would change some results by one.
    const int tx = static_cast<int>(static_cast<int>(gx * r) + (lx0 - x) * kx);
    const int ty = static_cast<int>(static_cast<int>(gy * r) + (ly0 - y) * ky);
    const int c = std::max(static_cast<int>(255 - std::sqrt(double(tx * tx + ty * ty)) * (p.intensity * 0.1)), 0);
    int out[3];
    if (p.metallic) {
        // mt starts at 0, so the difference between the upper and the right neighbour can only
        // brighten. Outside neighbours count 0, and d is capped at 255 before it scales the
        // light's colour.
        int mt = 0;
        for (int ch = 0; ch < 3; ++ch)
            mt = std::max(mt, (y > 0 ? ChStylizeEffects(At(s, x, y - 1), ch) : 0) - (x + 1 < w ? ChStylizeEffects(At(s, x + 1, y), ch) : 0));
        const int d = std::min(255, c * (255 + mt) / 255);
        for (int ch = 0; ch < 3; ++ch)
            out[ch] = d * ChStylizeEffects(static_cast<std::uint32_t>(p.color), ch) / 255;
    } else {
        for (int ch = 0; ch < 3; ++ch)
            out[ch] = ChStylizeEffects(At(s, x, y), ch) * c > 32640 ? 255 : ChStylizeEffects(At(s, x, y), ch) * c / 128;
    }
    return Pack(out[0], out[1], out[2]);
}

TEST(BumpMapTest, EveryPixelIsLitByTheFormula)
{
    const auto src = RandomMap(31, 19, 7);
    for (const BumpMapParams p : {BumpMapParams{}, BumpMapParams{0, 100, 1, 100, 100, 1, false, 0},
                                  BumpMapParams{100, 0, 50, 20, 1, 100, true, 0x3366CC},
                                  BumpMapParams{30, 70, 100, 1, 60, 12, false, 0}}) {
        FxBumpMap fx;
        fx.SetValues(p);
        ExpectMatches(fx, *src, [&](int x, int y) { return BumpReference(*src, x, y, p); },
                      "bump " + std::to_string(p.horzPos) + "/" + std::to_string(p.metallic));
    }
}

TEST(BumpMapTest, LightFallsOffAndHeightsDropAtTheBorders)
{
    // Non-metallic: C near 255 at the spot nearly doubles a flat picture, C = 0 far away turns it
    // black.
    const PixMapARGB32 flat = Flat(101, 101, 0xFF404040u);
    FxBumpMap fx;
    // At (5, 5) the light is 45 columns and 45 rows away at full scale, a distance of 63.6, and
    // the factor 10 from intensity 100 takes C far below 0, where it is held.
    fx.SetValues({50, 50, 1, 1, 1, 100, false, 0});
    const PixMapARGB32 out = areatest::Run(fx, GRect(0, 0, 101, 101), flat, flat, nullptr);
    EXPECT_EQ(At(out, 50, 50), 0xFF7F7F7Fu); // C = 255: 64 x 255 / 128
    EXPECT_EQ(At(out, 5, 5), 0xFF000000u);
    // Neighbours outside count 0 with the divisor 5: the first column's height is 4/5 of the
    // inside's, a slope the second column sees (gx = 51 - 64, x 5 = -65) and the third does not.
    fx.SetValues({50, 50, 100, 100, 100, 1, false, 0});
    const PixMapARGB32 rough = areatest::Run(fx, GRect(0, 0, 101, 101), flat, flat, nullptr);
    EXPECT_EQ(At(rough, 2, 50), 0xFF7F7F7Fu); // C = 255
    EXPECT_EQ(At(rough, 1, 50), 0xFF7C7C7Cu); // tx = -64: C = 248
    EXPECT_EQ(At(rough, 0, 50), 0xFF7F7F7Fu); // the first column takes gx = 0
}

// --- Page flip ------------------------------------------------------------------------------------

TEST(FlipPageTest, SheenTableRunsFromPaperToWhite)
{
    std::uint32_t sheen[256];
    FxFlipPage::BuildSheen(7109764, sheen);
    EXPECT_EQ(sheen[0], 7109764u);
    EXPECT_EQ(sheen[128], 0x00FFFFFFu);
    // Near t = 0.3 and 0.7, where 1 + sin(5 pi t) = 0, the pure paper colour again.
    EXPECT_EQ(sheen[77], 7109764u);
    EXPECT_EQ(sheen[179], 7109764u);
    // The sheen may only lighten, so no channel drops below the paper's in any of the 256 entries.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_GE(ChStylizeEffects(sheen[i], c), ChStylizeEffects(7109764u, c));
}

TEST(FlipPageTest, OnlyTheTurnedTriangleChanges)
{
    const int w = 80, h = 60;
    const auto src = RandomMap(w, h, 8);
    const auto before = RandomMap(w, h, 9);
    struct Case {
        FlipPageParams p;
        // The changed pixels lie in the corner's quarter: x on this side, y on that.
        bool right, bottom;
    };
    // Edges 0 and 1 turn the right side and 2 and 3 the left; even ones lie at the top and odd
    // ones at the bottom. Half the width and height confines the fold to one quarter.
    const Case cases[] = {
        {{0, 50, 50, 0xFFFFFF, 7109764, false}, true, false},
        {{1, 50, 50, 0xFFFFFF, 7109764, false}, true, true},
        {{2, 50, 50, 0xFFFFFF, 7109764, false}, false, false},
        {{3, 50, 50, 0xFFFFFF, 7109764, false}, false, true},
        {{0, 50, 50, 0x00FF00, 0x203040, true}, true, false},  // vertical: edge 0 still top right
        {{3, 50, 50, 0x00FF00, 0x203040, true}, false, true},  // and 3 bottom left
    };
    for (const Case& c : cases) {
        FxFlipPage fx;
        fx.SetValues(c.p);
        const PixMapARGB32 out = areatest::Run(fx, GRect(0, 0, w, h), *before, *src, nullptr);
        int changed = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t d = At(out, x, y);
                ASSERT_EQ(d >> 24, At(*before, x, y) >> 24); // alpha is the destination's own
                // Source and starting destination are different random pictures, so a colour equal
                // to the source shows that an unturned pixel was copied over and not merely left
                // alone.
                if ((d & 0x00FFFFFFu) == (At(*src, x, y) & 0x00FFFFFFu))
                    continue;
                ++changed;
                // The fold's edge (d = 0) lies on the middle column or row.
                ASSERT_TRUE(c.right ? x >= w / 2 - 1 : x <= w / 2) << c.p.edge << (c.p.vertical ? "v " : " ") << x << "," << y;
                ASSERT_TRUE(c.bottom ? y >= h / 2 - 1 : y <= h / 2) << c.p.edge << (c.p.vertical ? "v " : " ") << x << "," << y;
            }
        // The lower bound of 240 pixels stops an effect that copies the source without any fold
        // from passing.
        EXPECT_GT(changed, w * h / 20) << c.p.edge;
    }
    // Corner 2 mirrors corner 0 left to right: its column x lies at a = L - x, where corner 0's
    // column L - x lies, so on a picture with the same colours there the two agree.
    PixMapARGB32 mirror(GSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mirror.GetBits()[y * w + x] = At(*src, std::min(x, w - x), y);
    FxFlipPage right, left;
    right.SetValues({0, 60, 70, 0xFFFFFF, 7109764, false});
    left.SetValues({2, 60, 70, 0xFFFFFF, 7109764, false});
    const PixMapARGB32 r = areatest::Run(right, GRect(0, 0, w, h), mirror, mirror, nullptr);
    const PixMapARGB32 l = areatest::Run(left, GRect(0, 0, w, h), mirror, mirror, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 1; x < w; ++x)
            ASSERT_EQ(At(l, x, y), At(r, w - x, y)) << x << "," << y;
    EXPECT_FALSE(efftest::SameBytes(l, mirror));
}

TEST(FlipPageTest, AFullTurnFoldsFromCornerToCorner)
{
    // Width and height 100: the fold line runs from corner to corner; the pixels beyond it (b >
    // d h / g) keep their colour exactly, those before it change.
    const int w = 64, h = 48;
    const auto src = RandomMap(w, h, 10);
    FxFlipPage fx;
    const PixMapARGB32 out = areatest::Run(fx, GRect(0, 0, w, h), *src, *src, nullptr);
    int kept = 0, beyond = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The added w asks for more than one full row below the diagonal, leaving out pixels
            // on the line itself. At x = 32 the diagonal is at y = 24, and counting starts at y =
            // 26.
            if (y * w > x * h + w) { // clearly beyond the diagonal y = x h / w
                ++beyond;
                kept += At(out, x, y) == At(*src, x, y);
            }
        }
    EXPECT_EQ(kept, beyond);
    EXPECT_NE(At(out, w - 2, 1), At(*src, w - 2, 1));
    EXPECT_FALSE(fx.IsNeutral());
    EXPECT_EQ(fx.GetParamRecord(), nullptr);
}

TEST(StylizeEffectsTest, ResultsDoNotDependOnTilesThreadsOrPlace)
{
    const auto src = RandomMap(71, 45, 11);
    const auto mask = RandomMask(71, 45, 12);
    FxFlipPage flip;
    // Flip and relief get explicit settings, while the other three effects run with their
    // defaults. All share one source and one mask.
    flip.SetValues({1, 70, 80, 0x123456, 7109764, true});
    areatest::ExpectIndependentOfRendering(flip, *src, mask.get(), "flip");
    FxEdges edges;
    areatest::ExpectIndependentOfRendering(edges, *src, mask.get(), "edges");
    FxRelief relief;
    relief.SetValues({6, 210, 1});
    areatest::ExpectIndependentOfRendering(relief, *src, mask.get(), "relief");
    FxEmboss emboss;
    areatest::ExpectIndependentOfRendering(emboss, *src, mask.get(), "emboss");
    FxBumpMap bump;
    areatest::ExpectIndependentOfRendering(bump, *src, mask.get(), "bump");
}

TEST(StylizeEffectsTest, ParametersRecordsAndPresets)
{
    ProgramStrings strings;
    FxEdges edges;
    EXPECT_EQ(edges.Values().x, 3);
    EXPECT_EQ(edges.Values().intensity, 80);
    // The record carries its own starting values, 1 and 50, although the effect itself starts at 3
    // and 80. Fetching it must not be taken as a way to read the current settings.
    const EffectParamRecord* r = edges.GetParamRecord();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetSize(), 328u);
    ASSERT_EQ(r->GetCount(), 4u);
    EXPECT_EQ(r->GetName(0), GString("Horizontaal"));
    EXPECT_EQ(r->GetValue(0), 1);
    EXPECT_EQ(r->GetName(2), GString("Intensiteit"));
    EXPECT_EQ(r->GetValue(2), 50);
    EXPECT_EQ(r->GetName(3), GString("Contour"));
    // The second entry sets Y, the first X.
    EffectParamRecord* filled = edges.GetParamRecord();
    // Values written into the effect's own record take effect only once SetFromParamRecord reads
    // them back.
    filled->SetValue(0, 6);
    filled->SetValue(1, 2);
    edges.SetFromParamRecord();
    EXPECT_EQ(edges.Values().x, 6);
    EXPECT_EQ(edges.Values().y, 2);
    GParamSet set;
    edges.GetParams(set);
    set.SetInt("X", 8);
    set.SetInt("Y", 1000);
    set.SetInt("Intensity", -50);
    edges.SetParams(set);
    EXPECT_EQ(edges.Values().x, 7);
    EXPECT_EQ(edges.Values().y, 7);
    EXPECT_EQ(edges.Values().intensity, 0);

    FxRelief relief;
    const EffectParamRecord* rr = relief.GetParamRecord();
    EXPECT_EQ(rr->GetSize(), 256u);
    EXPECT_EQ(rr->GetName(0), GString("Diepte"));
    EXPECT_EQ(rr->GetName(1), GString("Richting (°)"));
    // The mode's name is the text's first 63 bytes.
    const std::string mode = "Modus\r\n0: Randen grijs\r\n1: Randen gekleurd\r\n2: Aan afbeelding toevoegen";
    EXPECT_EQ(rr->GetName(2), GString(mode.substr(0, 63).c_str()));
    // Settings unlike the preset's come first, so that the preset is seen to replace all three.
    relief.SetValues({9, 45, 2});
    relief.SelectPreset(0);
    EXPECT_EQ(relief.Values().distance, 2);
    EXPECT_EQ(relief.Values().direction, 0);
    EXPECT_EQ(relief.Values().mode, 0);
    GParamSet rset;
    relief.GetParams(rset);
    rset.SetInt("Distance", 1 << 20);
    relief.SetParams(rset);
    EXPECT_EQ(relief.Values().distance, 20);

    FxFlipPage flip;
    flip.SelectPreset(0);
    EXPECT_EQ(flip.Values().edge, 1);
    EXPECT_EQ(flip.Values().width, 79);
    EXPECT_EQ(flip.Values().height, 68);
    EXPECT_TRUE(flip.Values().vertical);
    GParamSet fset;
    flip.GetParams(fset);
    fset.SetInt("Width", 0);
    fset.SetInt("Height", -3);
    flip.SetParams(fset);
    EXPECT_EQ(flip.Values().width, 1);
    EXPECT_EQ(flip.Values().height, 1);

    // The list names its element type because the two new expressions have different pointer
    // types. The checks do not abort the test, so each effect reaches its delete.
    for (LW::Effect* fx : std::initializer_list<LW::Effect*>{new FxEmboss(), new FxBumpMap()}) {
        EXPECT_EQ(fx->GetParamRecord(), nullptr);
        EXPECT_FALSE(fx->IsNeutral());
        delete fx;
    }
}

} // namespace
