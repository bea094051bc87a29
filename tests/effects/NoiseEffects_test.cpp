// Add noise, randomize and the two noise suppressions against the formulas they are built from,
// with their examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "document/EffectParamRecord.h"
#include "effects/FxAddNoise.h"
#include "effects/FxNoiseSurp.h"
#include "effects/FxNoiseSurpSel.h"
#include "effects/FxRandomize.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GRandom.h"
#include "tests/document/FakeEffect.h"
#include "tests/effects/AreaTestSupport.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

using efftest::At;
using efftest::RandomMap;
using efftest::RandomMask;
using efftest::Rgb;

int Ch(std::uint32_t p, int c)
{
    return static_cast<int>(p >> (8 * c) & 0xFF);
}

std::uint32_t Pack(const int v[3])
{
    return static_cast<std::uint32_t>(v[0] | v[1] << 8 | v[2] << 16);
}

// --- Add noise ------------------------------------------------------------------------------------

std::uint32_t NoiseReference(std::uint32_t s, std::uint32_t index, const AddNoiseParams& p)
{
    const GRandom random(587733363u);
    const std::uint32_t a = static_cast<std::uint32_t>(p.amount * 255 / 100);
    if (static_cast<int>(random.Next(100, index)) >= p.density)
        return s;
    std::uint32_t n[3];
    if (p.coloured) {
        const std::uint32_t g = random.Next(16777216, index);
        n[0] = (g >> 16) % a;
        n[1] = (g >> 8) % a;
        n[2] = g % a;
    } else {
        n[0] = n[1] = n[2] = random.Next(a, index);
    }
    int v[3];
    for (int c = 0; c < 3; ++c)
        v[c] = std::max(Ch(s, c) - static_cast<int>(n[c] >> 1), 0);
    return Pack(v);
}

TEST(AddNoiseTest, PixelsFollowTheSeededDrawsOfTheirPositions)
{
    const int w = 41, h = 17;
    const auto src = RandomMap(w, h, 1);
    const auto before = RandomMap(w, h, 2);
    const auto mask = RandomMask(w, h, 3);
    const AddNoiseParams cases[] = {{50, 80, true}, {50, 80, false}, {100, 100, true}, {1, 100, true},
                                    {100, 1, false}, {37, 55, true}};
    for (const AddNoiseParams& p : cases) {
        FxAddNoise fx;
        fx.SetValues(p);
        for (PixChannel* m : {static_cast<PixChannel*>(nullptr), mask.get()}) {
            const PixMapARGB32 want = areatest::Expected(*before, *src, m, GRect(0, 0, w, h), 0x00FFFFFFu, false,
                                                         [&](int x, int y) {
                                                             return NoiseReference(At(*src, x, y), y * w + x, p);
                                                         });
            EXPECT_EQ(areatest::FirstDifference(areatest::Run(fx, GRect(0, 0, w, h), *before, *src, m), want), "")
                << p.amount << "/" << p.density << "/" << p.coloured;
        }
    }
}

TEST(AddNoiseTest, NoiseOnlyDarkensKeepsGreyAndVanishesAtAmountOne)
{
    const int w = 64, h = 32;
    const auto src = RandomMap(w, h, 4);
    PixMapARGB32 grey(GSize(w, h));
    for (int i = 0; i < w * h; ++i) {
        const int v = Ch(src->GetBits()[i], 1);
        grey.GetBits()[i] = Rgb(v, v, v);
    }
    const GRect all(0, 0, w, h);
    struct Case {
        AddNoiseParams p;
        const PixMapARGB32* in;
        bool staysGrey;
        bool unchanged;
    };
    const Case cases[] = {
        {{100, 100, true}, src.get(), false, false},
        {{100, 100, false}, &grey, true, false},
        {{1, 100, true}, src.get(), false, true},
        {{1, 100, false}, src.get(), false, true},
    };
    for (const Case& c : cases) {
        FxAddNoise fx;
        fx.SetValues(c.p);
        const PixMapARGB32 out = areatest::Run(fx, all, *c.in, *c.in, nullptr);
        int changed = 0;
        for (int i = 0; i < w * h; ++i) {
            const std::uint32_t s = c.in->GetBits()[i], d = out.GetBits()[i];
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_LE(Ch(d, ch), Ch(s, ch));
            if (c.staysGrey) {
                ASSERT_TRUE(Ch(d, 0) == Ch(d, 1) && Ch(d, 1) == Ch(d, 2));
            }
            changed += d != s;
        }
        if (c.unchanged)
            EXPECT_EQ(changed, 0);
        else
            EXPECT_GT(changed, w * h / 2);
    }
}

// --- Randomize ------------------------------------------------------------------------------------

TEST(RandomizeTest, PixelsComeWholeFromTheirMirroredRandomNeighbours)
{
    // Offsets beyond either edge of a 10-pixel row: 11 takes column 8, -3 takes column 3.
    EXPECT_EQ(FxRandomize::Mirror(9, 2, 10), 8);
    EXPECT_EQ(FxRandomize::Mirror(1, -4, 10), 3);
    EXPECT_EQ(FxRandomize::Mirror(2, 40, 10), 2); // still outside after mirroring: its own place
    EXPECT_EQ(FxRandomize::Mirror(0, -1, 10), 1);
    EXPECT_EQ(FxRandomize::Mirror(4, 5, 10), 9);

    const int w = 23, h = 15;
    const auto src = RandomMap(w, h, 5);
    const auto before = RandomMap(w, h, 6);
    const auto mask = RandomMask(w, h, 7);
    const GRandom random(587733363u);
    for (const auto& ranges : {std::pair{5, 5}, std::pair{0, 3}, std::pair{30, 1}, std::pair{100, 100}}) {
        const int rx = ranges.first, ry = ranges.second;
        FxRandomize fx;
        fx.SetValues({rx, ry});
        for (PixChannel* m : {static_cast<PixChannel*>(nullptr), mask.get()}) {
            const PixMapARGB32 want =
                areatest::Expected(*before, *src, m, GRect(0, 0, w, h), 0xFFFFFFFFu, true, [&](int x, int y) {
                    const std::uint32_t i = static_cast<std::uint32_t>(y * w + x);
                    const int dx = static_cast<int>(random.Next(2 * rx + 1, i)) - rx;
                    const int dy = static_cast<int>(random.Next(2 * ry + 1, i)) - ry;
                    return At(*src, FxRandomize::Mirror(x, dx, w), FxRandomize::Mirror(y, dy, h));
                });
            EXPECT_EQ(areatest::FirstDifference(areatest::Run(fx, GRect(0, 0, w, h), *before, *src, m), want), "")
                << rx << "," << ry;
        }
    }
}

TEST(RandomizeTest, EqualRangesMoveAlongTheDiagonalAndZeroRangesAreNeutral)
{
    // Every pixel names its own place, so the result tells where each pixel came from.
    const int w = 60, h = 60;
    PixMapARGB32 places(GSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            places.GetBits()[y * w + x] = static_cast<std::uint32_t>(x | y << 8 | 0x5A << 24);
    FxRandomize fx;
    fx.SetValues({6, 6});
    EXPECT_FALSE(fx.IsNeutral());
    const PixMapARGB32 out = areatest::Run(fx, GRect(0, 0, w, h), places, places, nullptr);
    int moved = 0;
    for (int y = 6; y < h - 6; ++y)
        for (int x = 6; x < w - 6; ++x) {
            const std::uint32_t p = At(out, x, y);
            ASSERT_EQ(static_cast<int>(p & 0xFF) - x, static_cast<int>(p >> 8 & 0xFF) - y) << x << "," << y;
            ASSERT_EQ(p >> 24, 0x5Au);
            moved += (p & 0xFF) != static_cast<std::uint32_t>(x);
        }
    EXPECT_GT(moved, 1000);

    fx.SetValues({0, 0});
    EXPECT_TRUE(fx.IsNeutral());
    const auto src = RandomMap(w, h, 8);
    EXPECT_TRUE(efftest::SameBytes(areatest::Run(fx, GRect(0, 0, w, h), *RandomMap(w, h, 9), *src, nullptr), *src));
}

// --- Noise suppression ----------------------------------------------------------------------------

// The 3 x 3 rule: reference m is the sixth smallest of the clamped neighbourhood; all three
// channels take m when one differs from it by more than 101 - amount.
std::uint32_t SurpReference(const PixMapARGB32& src, int x, int y, int amount)
{
    const int t = 101 - amount;
    int m[3], d = 0;
    for (int c = 0; c < 3; ++c) {
        std::vector<int> v;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                v.push_back(Ch(At(src, std::clamp(x + dx, 0, src.GetWidth() - 1),
                                  std::clamp(y + dy, 0, src.GetHeight() - 1)),
                               c));
        std::sort(v.begin(), v.end());
        m[c] = v[5];
        d = std::max(d, std::abs(Ch(At(src, x, y), c) - m[c]) - t);
    }
    return d > 0 ? Pack(m) : At(src, x, y) & 0x00FFFFFFu;
}

// The selective rule: per channel the values within amount x 128 / 100 of the centre, sorted;
// rank (k + 1) / 2 for k > 1, the centre for k = 1.
std::uint32_t SelReference(const PixMapARGB32& src, int x, int y, int amount, bool strong)
{
    const int r = strong ? 2 : 1, tol = amount * 128 / 100;
    int out[3];
    for (int c = 0; c < 3; ++c) {
        const int centre = Ch(At(src, x, y), c);
        std::vector<int> v;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const int s = Ch(At(src, std::clamp(x + dx, 0, src.GetWidth() - 1),
                                    std::clamp(y + dy, 0, src.GetHeight() - 1)),
                                 c);
                if (std::abs(centre - s) <= tol)
                    v.push_back(s);
            }
        std::sort(v.begin(), v.end());
        out[c] = v.size() > 1 ? v[(v.size() + 1) / 2] : centre;
    }
    return Pack(out);
}

TEST(NoiseSuppressionTest, BothRulesMatchTheirReferencesOnEveryPath)
{
    struct Size {
        int w, h;
    };
    unsigned seed = 20;
    // The widest rows are cut into several runs of outputs, the last one short of a whole vector.
    for (const Size s : {Size{45, 21}, Size{1, 9}, Size{9, 1}, Size{2, 2}, Size{70, 5}, Size{20, 6}, Size{13, 4},
                         Size{1100, 3}}) {
        // Noise over a narrow range, so the tolerances split the neighbours.
        auto src = RandomMap(s.w, s.h, seed++);
        for (int i = 0; i < s.w * s.h; ++i)
            src->GetBits()[i] = (src->GetBits()[i] & 0xFF3F3F3Fu) + 0x00606060u * (i % 3);
        const auto before = RandomMap(s.w, s.h, seed++);
        const auto mask = RandomMask(s.w, s.h, seed++);
        const GRect all(0, 0, s.w, s.h);
        for (PixelPath path : {PixelPath::Scalar, PixelPath::Avx2, PixelPath::Avx512}) {
            efftest::PathLimit limit(path);
            for (int amount : {1, 80, 100}) {
                FxNoiseSurp fx;
                fx.SetValues({amount});
                const PixMapARGB32 want = areatest::Expected(*before, *src, mask.get(), all, 0x00FFFFFFu, false,
                                                             [&](int x, int y) { return SurpReference(*src, x, y, amount); });
                EXPECT_EQ(areatest::FirstDifference(areatest::Run(fx, all, *before, *src, mask.get()), want), "")
                    << s.w << "x" << s.h << " amount " << amount << " path " << int(path);
            }
            for (const auto& sel : {std::pair{60, false}, std::pair{60, true}, std::pair{10, true},
                                          std::pair{100, false}, std::pair{1, true}}) {
                const int amount = sel.first;
                const bool strong = sel.second;
                FxNoiseSurpSel fx;
                fx.SetValues({amount, strong});
                const PixMapARGB32 want = areatest::Expected(*before, *src, mask.get(), all, 0x00FFFFFFu, false,
                                                             [&](int x, int y) {
                                                                 return SelReference(*src, x, y, amount, strong);
                                                             });
                EXPECT_EQ(areatest::FirstDifference(areatest::Run(fx, all, *before, *src, mask.get()), want), "")
                    << s.w << "x" << s.h << " sel " << amount << "/" << strong << " path " << int(path);
            }
        }
    }
}

// On smooth pictures whole runs of windows lie within the tolerance (the selective rule then takes
// a shorter way); spots just beyond the tolerance and random alpha bytes break some runs. Every
// path gives the reference's bytes.
TEST(NoiseSuppressionTest, SelectiveRuleOnSmoothPicturesMatchesItsReferenceOnEveryPath)
{
    struct Size {
        int w, h;
    };
    unsigned seed = 60;
    for (const Size s : {Size{75, 14}, Size{40, 9}}) {
        auto src = RandomMap(s.w, s.h, seed++);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                std::uint32_t& p = src->GetBits()[y * s.w + x];
                // Ramps whose nine window values differ, so every rank gives another value.
                const std::uint32_t alpha = p & 0xFF000000u;
                p = alpha | Rgb(40 + x + 3 * y, 90 + 2 * y + x % 3, 200 - x, 0);
                // Spots of red or green a little beyond the tolerances of the amounts below (6, 25
                // and 76) and within twice them, above the ramps, and pairs of spots of both below
                // them (two low values out of a window change its rank).
                const int spot = (x * 7 + y * 3) % 37 == 0 ? 9 : (x + y * 13) % 43 == 0 ? 100 : 0;
                p = static_cast<std::uint32_t>(static_cast<int>(p) + spot * (x % 2 == 0 ? 0x10000 : 0x100));
                if ((x / 2 * 5 + y * 11) % 23 == 0)
                    p -= 40 * 0x10100u;
            }
        const auto before = RandomMap(s.w, s.h, seed++);
        const auto mask = RandomMask(s.w, s.h, seed++);
        const GRect all(0, 0, s.w, s.h);
        // One thread takes the rows in long bands, eight in bands of a row or two.
        for (int threads : {1, 8})
        for (PixelPath path : {PixelPath::Scalar, PixelPath::Avx2, PixelPath::Avx512}) {
            efftest::PathLimit limit(path);
            SetPixelThreadCount(threads);
            for (const auto& sel : {std::pair{60, false}, std::pair{60, true}, std::pair{100, false},
                                    std::pair{20, true}, std::pair{5, false}, std::pair{20, false}})
                for (PixChannel* m : {static_cast<PixChannel*>(nullptr), mask.get()}) {
                    const int amount = sel.first;
                    const bool strong = sel.second;
                    FxNoiseSurpSel fx;
                    fx.SetValues({amount, strong});
                    const PixMapARGB32 want = areatest::Expected(*before, *src, m, all, 0x00FFFFFFu, false,
                                                                 [&](int x, int y) {
                                                                     return SelReference(*src, x, y, amount, strong);
                                                                 });
                    EXPECT_EQ(areatest::FirstDifference(areatest::Run(fx, all, *before, *src, m), want), "")
                        << s.w << "x" << s.h << " sel " << amount << "/" << strong << " path " << int(path)
                        << (m ? " masked" : "") << " threads " << threads;
                }
        }
    }
    SetPixelThreadCount(0);
}

// A 5 x 5 grey picture of one value with other values at chosen places.
PixMapARGB32 Flat(int value, std::initializer_list<std::pair<int, int>> spots)
{
    PixMapARGB32 map(GSize(5, 5));
    for (int i = 0; i < 25; ++i)
        map.GetBits()[i] = Rgb(value, value, value);
    for (auto [at, v] : spots)
        map.GetBits()[at] = Rgb(v, v, v);
    return map;
}

TEST(NoiseSuppressionTest, Examples)
{
    auto centre = [](LW::Effect& fx, const PixMapARGB32& in) {
        return At(areatest::Run(fx, GRect(0, 0, 5, 5), in, in, nullptr), 2, 2) & 0x00FFFFFFu;
    };
    FxNoiseSurp surp; // amount 80: threshold 21
    EXPECT_EQ(centre(surp, Flat(0, {{12, 255}})), 0u);
    EXPECT_EQ(centre(surp, Flat(255, {{12, 0}})), 0x00FFFFFFu);
    // Within 21 of the reference: unchanged although the reference differs.
    EXPECT_EQ(centre(surp, Flat(100, {{12, 120}})), static_cast<std::uint32_t>(Rgb(120, 120, 120, 0)));
    // Only red stands out: green and blue take their reference values too.
    PixMapARGB32 red = Flat(100, {});
    red.GetBits()[12] = Rgb(200, 110, 90);
    EXPECT_EQ(centre(surp, red), static_cast<std::uint32_t>(Rgb(100, 100, 100, 0)));

    FxNoiseSurpSel sel; // amount 60: tolerance 76
    EXPECT_EQ(centre(sel, Flat(0, {{12, 255}})), 0x00FFFFFFu);
    // Values within the tolerance 10, 12, 14 give the largest; 10 and 12 give 12.
    EXPECT_EQ(centre(sel, Flat(200, {{12, 12}, {6, 10}, {8, 14}})) & 0xFF, 14u);
    EXPECT_EQ(centre(sel, Flat(200, {{12, 12}, {6, 10}})) & 0xFF, 12u);
    // Strong: the corner pixel's 5 x 5 window repeats the edge pixels.
    FxNoiseSurpSel strong;
    strong.SetValues({60, true});
    PixMapARGB32 corner = Flat(200, {{0, 12}, {1, 10}, {5, 30}});
    const PixMapARGB32 out = areatest::Run(strong, GRect(0, 0, 5, 5), corner, corner, nullptr);
    // Around (0, 0): 12 counted 9 times, 10 and 30 3 times each: k = 15, rank 8 gives 12 (the
    // window without repeats would hold 10, 12, 30 and give 30).
    EXPECT_EQ(At(out, 0, 0) & 0xFF, 12u);
}

TEST(NoiseEffectsTest, ResultsDoNotDependOnTilesThreadsOrPlace)
{
    auto src = RandomMap(83, 47, 30);
    for (int i = 0; i < 83 * 47; ++i)
        src->GetBits()[i] = (src->GetBits()[i] & 0xFF3F3F3Fu) + 0x00404040u * (i % 4);
    const auto mask = RandomMask(83, 47, 31);
    FxAddNoise noise;
    areatest::ExpectIndependentOfRendering(noise, *src, mask.get(), "noise");
    FxRandomize randomize;
    areatest::ExpectIndependentOfRendering(randomize, *src, mask.get(), "randomize");
    FxNoiseSurp surp;
    areatest::ExpectIndependentOfRendering(surp, *src, mask.get(), "suppression");
    FxNoiseSurpSel sel;
    sel.SetValues({50, true});
    areatest::ExpectIndependentOfRendering(sel, *src, mask.get(), "selective");
}

TEST(NoiseEffectsTest, ParametersRecordsAndPresets)
{
    ProgramStrings strings;
    FxAddNoise noise;
    EXPECT_FALSE(noise.IsNeutral());
    noise.SetValues({70, 70, false});
    noise.SelectPreset(0); // the coloured flag is set, as the filled record carries it
    EXPECT_EQ(noise.Values().amount, 40);
    EXPECT_EQ(noise.Values().density, 42);
    EXPECT_TRUE(noise.Values().coloured);
    const EffectParamRecord* r = noise.GetParamRecord();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetSize(), 248u);
    ASSERT_EQ(r->GetCount(), 3u);
    EXPECT_EQ(r->GetName(0), GString("Sterkte"));
    EXPECT_EQ(r->GetName(1), GString("Dichtheid"));
    EXPECT_EQ(r->GetKind(2), EffectParamRecord::KindSwitch);
    EXPECT_EQ(r->GetName(2), GString("gekleurde ruis"));
    EXPECT_EQ(r->GetValue(2), 1);
    // An amount of 0 or below would make A = 0 a modulus: held at 1.
    for (std::int32_t amount : {0, -5, -2147483647 - 1}) {
        GParamSet set;
        noise.GetParams(set);
        set.SetInt("Amount", amount);
        noise.SetParams(set);
        EXPECT_EQ(noise.Values().amount, 1);
        const auto map = RandomMap(5, 5, 1);
        PixMapARGB32 dst(*map);
        EXPECT_TRUE(noise.Apply(GRect(0, 0, 5, 5), dst, *map, nullptr));
    }

    FxRandomize randomize;
    EXPECT_EQ(randomize.Values().x, 5);
    randomize.SelectPreset(0);
    EXPECT_EQ(randomize.Values().y, 8);
    EXPECT_EQ(randomize.GetParamRecord()->GetSize(), 176u);
    GParamSet set;
    set.SetInt("X", 1 << 30);
    set.SetInt("Y", -7);
    randomize.SetParams(set);
    EXPECT_EQ(randomize.Values().x, 100);
    EXPECT_EQ(randomize.Values().y, 0);

    FxNoiseSurp surp;
    surp.SelectPreset(0);
    EXPECT_EQ(surp.Values().amount, 100);
    EXPECT_EQ(surp.GetParamRecord()->GetSize(), 96u);
    FxNoiseSurpSel sel;
    EXPECT_EQ(sel.Values().amount, 60);
    sel.SelectPreset(0);
    EXPECT_EQ(sel.Values().amount, 88);
    EXPECT_TRUE(sel.Values().strong);
    const EffectParamRecord* sr = sel.GetParamRecord();
    EXPECT_EQ(sr->GetSize(), 168u);
    EXPECT_EQ(sr->GetName(0), GString("Effect"));
    EXPECT_EQ(sr->GetName(1), GString("Zeer sterk"));
    // No tolerance would leave not even the pixel itself: held at 1.
    set.SetInt("Amount", -3);
    sel.SetParams(set);
    EXPECT_EQ(sel.Values().amount, 1);
}

} // namespace
