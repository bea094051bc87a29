// Every vector path gives the plain scalar path's bytes, and every thread count the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/PixChannelParallel.h"
#include "effects/FxBrightContrast.h"
#include "effects/FxChannelSwap.h"
#include "effects/FxColorBalance.h"
#include "effects/FxGamma.h"
#include "effects/FxHSB.h"
#include "effects/FxNegative.h"
#include "effects/FxPosterize.h"
#include "effects/FxRGB.h"
#include "effects/FxRedEyesRemoval.h"
#include "effects/FxThreshold.h"
#include "libs/GCL/GParamSet.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

using efftest::PathLimit;
using efftest::RandomMap;
using efftest::RandomMask;
using efftest::SameBytes;

// The configuration holds a factory rather than an effect, so each run starts with a new object.
// Tables or other state left by the scalar run can then not reach the vector run it is compared
// with.
struct ConfigVectorPaths {
    std::string name;
    std::function<std::unique_ptr<LW::Effect>()> make;
};

template <class Fx, class P>
ConfigVectorPaths WithVectorPaths(const std::string& name, P p)
{
    // The values are captured by copy because the factory is called long after this function has
    // returned, and more than once.
    return {name, [p] {
                auto fx = std::make_unique<Fx>();
                fx->SetValues(p);
                return std::unique_ptr<LW::Effect>(std::move(fx));
            }};
}

// An HSB effect given its values through a parameter set, which takes them unclamped.
ConfigVectorPaths HsbFromSet(const std::string& name, std::int32_t hue, std::int32_t sat, std::int32_t bri)
{
    return {name, [=] {
                auto fx = std::make_unique<FxHSB>();
                GParamSet set;
                set.SetInt("Hue", hue);
                set.SetInt("Saturation", sat);
                set.SetInt("Brightness", bri);
                fx->SetParams(set);
                return std::unique_ptr<LW::Effect>(std::move(fx));
            }};
}

// The sliders that are set differ between the tonal ranges, and lowBlue runs against lowRed: low
// 80 gives -40. The integer division cuts toward zero, so low -45 gives 22.
ColorBalanceParams Balance(int low, int med, int high, bool keep)
{
    ColorBalanceParams p;
    p.lowRed = low;
    p.medGreen = med;
    p.highBlue = high;
    p.lowBlue = -low / 2;
    p.highRed = med;
    p.keepLum = keep;
    return p;
}

std::vector<ConfigVectorPaths> ConfigsVectorPaths()
{
    // Some values lie far outside the usual ranges on purpose, since vector code may saturate or
    // wrap where scalar code does not. In hsb-far, adding two values of the same sign no longer
    // fits 32 bits.
    return {
        {"negative", [] { return std::make_unique<FxNegative>(); }},
        {"gbr", [] { return std::make_unique<FxChannelRGB2GBR>(); }},
        {"brg", [] { return std::make_unique<FxChannelRGB2BRG>(); }},
        {"g2b", [] { return std::make_unique<FxChannelG2B>(); }},
        {"r2g", [] { return std::make_unique<FxChannelR2G>(); }},
        {"r2b", [] { return std::make_unique<FxChannelR2B>(); }},
        {"redeye", [] { return std::make_unique<FxRedEyesRemoval>(); }},
        WithVectorPaths<FxBrightContrast>("bc", BrightContrastParams{40, -20, 1.7f}),
        WithVectorPaths<FxBrightContrast>("bc-low", BrightContrastParams{-90, 100, 0.3f}),
        WithVectorPaths<FxRGB>("rgb", RGBParams{100, -77, 255}),
        WithVectorPaths<FxRGB>("rgb-neg", RGBParams{-255, 3, -1}),
        WithVectorPaths<FxGamma>("gamma", GammaParams{0.4f, 1.0f, 6.5f, false}),
        WithVectorPaths<FxThreshold>("threshold", ThresholdParams{230, 20, 100}),
        WithVectorPaths<FxThreshold>("threshold-odd", ThresholdParams{-5, 1000, -3}),
        WithVectorPaths<FxThreshold>("threshold-high", ThresholdParams{1, 2, 900}),
        WithVectorPaths<FxPosterize>("posterize", PosterizeParams{5}),
        WithVectorPaths<FxPosterize>("posterize2", PosterizeParams{2}),
        WithVectorPaths<FxHSB>("hsb", HSBParams{107, 30, -20}),
        WithVectorPaths<FxHSB>("hsb-grey", HSBParams{360, -100, 100}),
        WithVectorPaths<FxHSB>("hsb-dark", HSBParams{1, 100, -100}),
        HsbFromSet("hsb-outside", -500, 250, -170),
        HsbFromSet("hsb-far", 2000000000, -2000000000, 2000000000),
        WithVectorPaths<FxColorBalance>("balance", Balance(80, -60, 40, false)),
        WithVectorPaths<FxColorBalance>("balance-keep", Balance(80, -60, 40, true)),
        WithVectorPaths<FxColorBalance>("balance-keep0", Balance(0, 0, 0, true)),
    };
}

// The destination starts as its own random picture; the source is a random picture with greys
// and the extremes mixed in, so every branch of the conversions is taken.
std::unique_ptr<PixMapARGB32> SourceVectorPaths(int w, int h, unsigned seed)
{
    auto map = RandomMap(w, h, seed);
    std::uint32_t* p = map->GetBits();
    // The steps 5, 11 and 13 are odd, so the special pixels drift through every lane of an 8 or 16
    // pixel vector. The three passes overlap and the later one wins: pixel 124 is first made white
    // and then loses red and blue, leaving full green. The top byte stays random throughout.
    for (int i = 0; i < w * h; i += 5) {
        const std::uint32_t v = p[i] & 0xFF;
        p[i] = (p[i] & 0xFF000000u) | v | v << 8 | v << 16;
    }
    for (int i = 3; i < w * h; i += 11)
        p[i] |= 0x00FFFFFFu;
    for (int i = 7; i < w * h; i += 13)
        p[i] &= 0xFF00FF00u;
    return map;
}

PixMapARGB32 ApplyConfigVectorPaths(const ConfigVectorPaths& c, const PixMapARGB32& src, const PixMapARGB32& before, const PixChannel* mask,
                 const GRect& r)
{
    auto fx = c.make();
    // The destination starts as a copy of the given picture, so pixels outside the rectangle or
    // held back by the mask take part in the comparison too. A vector path that writes past a
    // row's end is noticed this way.
    PixMapARGB32 dst(before);
    fx->Apply(r, dst, src, const_cast<PixChannel*>(mask));
    return dst;
}

void ComparePathsVectorPaths(PixelPath path)
{
    // The comparison needs the paths to be declared in rising order. GTEST_SKIP returns from this
    // function only, not from the calling test, so the callers must do nothing after the call.
    if (ActivePixelPath() < path)
        GTEST_SKIP() << "the processor lacks this path";
    const int w = 61, h = 23; // odd width: every row ends in a tail
    const auto src = SourceVectorPaths(w, h, 21);
    const auto before = RandomMap(w, h, 22);
    const auto mask = RandomMask(w, h, 23);
    // The inner rectangles start at columns 3 and 17, which are not multiples of 8 or 16, so the
    // vector code has to cope with rows that begin at uneven addresses.
    const GRect rects[] = {GRect(0, 0, w, h), GRect(3, 2, 58, 21), GRect(17, 5, 18, 6)};
    for (const ConfigVectorPaths& c : ConfigsVectorPaths())
        for (const PixChannel* m : {static_cast<const PixChannel*>(nullptr), static_cast<const PixChannel*>(mask.get())})
            for (const GRect& r : rects) {
                // The lambda bounds the life of the scalar limit: it ends before the limit for the
                // tested path is set. Two limits in one scope would be alive together.
                PixMapARGB32 plain = [&] {
                    PathLimit limit(PixelPath::Scalar);
                    return ApplyConfigVectorPaths(c, *src, *before, m, r);
                }();
                PathLimit limit(path);
                EXPECT_TRUE(SameBytes(ApplyConfigVectorPaths(c, *src, *before, m, r), plain)) << c.name << (m ? " masked" : "");
            }
}

TEST(VectorPathsTest, Avx2GivesTheScalarBytes)
{
    ComparePathsVectorPaths(PixelPath::Avx2);
}

TEST(VectorPathsTest, Avx512GivesTheScalarBytes)
{
    ComparePathsVectorPaths(PixelPath::Avx512);
}

// In place (view effects) gives the same bytes as into a separate map.
TEST(VectorPathsTest, InPlaceGivesTheSameBytes)
{
    const auto src = SourceVectorPaths(40, 9, 31);
    for (const ConfigVectorPaths& c : ConfigsVectorPaths()) {
        // The source also serves as the starting destination, so both runs begin with equal
        // pixels. In the second run the maps are one object, and an effect that read a pixel after
        // overwriting it would give other bytes.
        PixMapARGB32 separate = ApplyConfigVectorPaths(c, *src, *src, nullptr, GRect(0, 0, 40, 9));
        PixMapARGB32 inPlace(*src);
        c.make()->Apply(GRect(0, 0, 40, 9), inPlace, inPlace, nullptr);
        EXPECT_TRUE(SameBytes(inPlace, separate)) << c.name;
    }
}

// Every colour of a large sample through the float conversions: vector lanes against the scalar
// functions.
TEST(VectorPathsTest, HsbAndKeepLumMatchTheScalarFunctionsOverManyColours)
{
    if (ActivePixelPath() < PixelPath::Avx2)
        GTEST_SKIP() << "the processor lacks AVX2";
    const int w = 1024, h = 256;
    PixMapARGB32 src(GSize(w, h));
    std::uint32_t s = 99;
    for (int i = 0; i < w * h; ++i) {
        // Unsigned overflow wraps by definition, so the fixed start value gives the same sample on
        // every run. The first 65536 pixels are filled by the index instead, leaving 196608
        // pseudo-random ones.
        s = s * 1664525u + 1013904223u;
        src.GetBits()[i] = i < 65536 ? static_cast<std::uint32_t>(i) * 257u : s; // greys and near-greys first
    }
    // Only effects with float conversions are listed, where vector and scalar code could round
    // differently. Their settings are uneven numbers, so that few results fall on exact values.
    const ConfigVectorPaths configs[] = {
        WithVectorPaths<FxHSB>("hsb", HSBParams{200, -37, 61}),
        WithVectorPaths<FxHSB>("hsb2", HSBParams{359, 99, -1}),
        WithVectorPaths<FxColorBalance>("keep", Balance(-45, 70, -100, true)),
    };
    for (const ConfigVectorPaths& c : configs) {
        PixMapARGB32 plain = [&] {
            PathLimit limit(PixelPath::Scalar);
            return ApplyConfigVectorPaths(c, src, src, nullptr, GRect(0, 0, w, h));
        }();
        for (PixelPath path : {PixelPath::Avx2, PixelPath::Avx512}) {
            PathLimit limit(path);
            EXPECT_TRUE(SameBytes(ApplyConfigVectorPaths(c, src, src, nullptr, GRect(0, 0, w, h)), plain))
                << c.name << " " << static_cast<int>(path);
        }
    }
}

TEST(VectorPathsTest, EveryThreadCountGivesTheSameBytes)
{
    const int w = 700, h = 530; // several bands, above the progress threshold
    const auto src = SourceVectorPaths(w, h, 41);
    const auto before = RandomMap(w, h, 42);
    const auto mask = RandomMask(w, h, 43);
    for (const ConfigVectorPaths& c : ConfigsVectorPaths()) {
        SetPixelThreadCount(1);
        // The one-thread result is the reference for the others. The region starts at column 5 and
        // row 3, so the split into bands is also tried away from the map's corner.
        const PixMapARGB32 one = ApplyConfigVectorPaths(c, *src, *before, mask.get(), GRect(5, 3, w - 2, h));
        for (int threads : {2, 3, 8}) {
            SetPixelThreadCount(threads);
            EXPECT_TRUE(SameBytes(ApplyConfigVectorPaths(c, *src, *before, mask.get(), GRect(5, 3, w - 2, h)), one))
                << c.name << " " << threads;
        }
    }
    // The thread count is shared state that outlives the test, so it must not stay at 8. The loop
    // uses EXPECT rather than ASSERT, so a mismatch does not leave the function before this line.
    SetPixelThreadCount(0);
}

} // namespace
