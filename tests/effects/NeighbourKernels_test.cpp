// The kernels compiled for every instruction set give the portable code's bytes on every one this
// processor runs: the 3 x 3 minimum, maximum, median, spot removal and both noise suppressions, the
// byte rows of the larger minima and maxima and of the edges, and the filters' last step, with and
// without a mask, on maps cut into several chunks, one vector wide, and narrower than a vector.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <memory>
#include <string>
#include <vector>

#include "document/Blend.h"
#include "document/PixChannelMorph.h"
#include "document/PixMapARGB32.h"
#include "effects/FxBlur.h"
#include "effects/FxEdges.h"
#include "effects/FxMaximum.h"
#include "effects/FxMedian.h"
#include "effects/FxMinimum.h"
#include "effects/FxNoiseSurp.h"
#include "effects/FxNoiseSurpSel.h"
#include "effects/FxPixelize.h"
#include "effects/FxRemoveSpots.h"
#include "effects/NeighbourKernels.h"
#include "tests/effects/AreaTestSupport.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/effects/KernelUnitSupport.h"

namespace {

using kernelunits::UnitPin;
using kernelunits::Units;

TEST(NeighbourKernelsTest, EveryInstructionSetGivesThePortableBytes)
{
    const std::vector<std::int64_t> units = Units();
    // The portable code is always among them, and something wider on any processor of these years.
    ASSERT_GE(units.size(), 2u);
    const std::int64_t portable = units.back();
    ASSERT_EQ(std::string(nbkernels::KernelUnitName(portable)), "EMU128");

    struct Kernel {
        const char* name;
        std::function<std::unique_ptr<LW::Effect>()> make;
    };
    auto rank = [](auto fx, int first, int second) {
        fx->SetValues({first, second});
        return std::unique_ptr<LW::Effect>(std::move(fx));
    };
    auto surp = [](int amount) {
        auto fx = std::make_unique<FxNoiseSurp>();
        fx->SetValues({amount});
        return std::unique_ptr<LW::Effect>(std::move(fx));
    };
    auto selective = [](int amount) {
        auto fx = std::make_unique<FxNoiseSurpSel>();
        fx->SetValues({amount, false});
        return std::unique_ptr<LW::Effect>(std::move(fx));
    };
    const Kernel kernels[] = {
        {"minimum", [&] { return rank(std::make_unique<FxMinimum>(), 1, 1); }},
        {"maximum", [&] { return rank(std::make_unique<FxMaximum>(), 1, 1); }},
        {"median", [&] { return rank(std::make_unique<FxMedian>(), 1, 1); }},
        {"spots 9", [&] { return rank(std::make_unique<FxRemoveSpots>(), 1, 9); }},
        {"spots 0", [&] { return rank(std::make_unique<FxRemoveSpots>(), 1, 0); }},
        {"noise 80", [&] { return surp(80); }},
        {"noise 100", [&] { return surp(100); }},
        {"noise -900", [&] { return surp(-900); }},
        {"noise 1000", [&] { return surp(1000); }},
        {"selective 60", [&] { return selective(60); }},
        {"selective 8", [&] { return selective(8); }},
        {"selective 100", [&] { return selective(100); }},
        {"minimum 4x2", [&] { return rank(std::make_unique<FxMinimum>(), 4, 2); }},
        {"maximum 10x10", [&] { return rank(std::make_unique<FxMaximum>(), 10, 10); }},
        {"edges", [] { return std::unique_ptr<LW::Effect>(std::make_unique<FxEdges>()); }},
        // The filters' last step (colour into the destination, the source's where the mask is 0).
        {"blur", [] { return std::unique_ptr<LW::Effect>(std::make_unique<FxBlur>()); }},
        {"pixelize", [] { return std::unique_ptr<LW::Effect>(std::make_unique<FxPixelize>()); }},
    };
    struct Size {
        int w, h;
    };
    // Rows of several chunks with a short last vector, one AVX-512 vector and its edges, narrower
    // than any vector, a single column.
    const Size sizes[] = {{1203, 5}, {18, 4}, {7, 6}, {1, 5}, {3, 1}};
    unsigned seed = 300;
    for (const Size s : sizes) {
        // Bytes over a narrow range with a few far ones, so medians and thresholds split them.
        auto src = efftest::RandomMap(s.w, s.h, seed++);
        for (int i = 0; i < s.w * s.h; ++i) {
            std::uint32_t& p = src->GetBits()[i];
            p = i % 11 == 0 ? p : (p & 0xFF1F1F1Fu) + 0x00707070u;
        }
        const auto before = efftest::RandomMap(s.w, s.h, seed++);
        const auto mask = efftest::RandomMask(s.w, s.h, seed++);
        const GRect all(0, 0, s.w, s.h);
        for (const Kernel& k : kernels)
            for (PixChannel* m : {static_cast<PixChannel*>(nullptr), mask.get()}) {
                auto fx = k.make();
                const PixMapARGB32 want = [&] {
                    UnitPin pin(portable);
                    return areatest::Run(*fx, all, *before, *src, m);
                }();
                for (const std::int64_t unit : units) {
                    UnitPin pin(unit);
                    EXPECT_EQ(areatest::FirstDifference(areatest::Run(*fx, all, *before, *src, m), want), "")
                        << k.name << " " << s.w << "x" << s.h << " on " << nbkernels::KernelUnitName(unit)
                        << (m ? " masked" : "");
                }
            }
    }
}

// The channel grow and shrink (radius 1 in place, larger radii through the byte rows) give the
// portable code's bytes on every instruction set, on rows of several vectors with a short last
// one, of one vector and its edges, and narrower than any vector.
TEST(NeighbourKernelsTest, ChannelGrowAndShrinkGiveThePortableBytesOnEveryInstructionSet)
{
    const std::vector<std::int64_t> units = Units();
    const std::int64_t portable = units.back();
    struct Size {
        int w, h;
    };
    std::mt19937 gen(515);
    for (const Size s : {Size{1203, 7}, Size{66, 9}, Size{65, 3}, Size{5, 4}, Size{3, 3}}) {
        std::vector<unsigned char> in(static_cast<std::size_t>(s.w) * s.h);
        for (unsigned char& b : in)
            b = gen() % 3 == 0 ? 255 : static_cast<unsigned char>(gen());
        for (int radius : {1, -1, 3, -2}) {
            auto morph = [&](std::int64_t unit) {
                UnitPin pin(unit);
                std::vector<unsigned char> out = in;
                EXPECT_TRUE(GrowShrinkChannelSamples(radius, out.data(), GSize(s.w, s.h)));
                return out;
            };
            const std::vector<unsigned char> want = morph(portable);
            for (const std::int64_t unit : units)
                EXPECT_EQ(morph(unit), want) << s.w << "x" << s.h << " r " << radius << " on "
                                             << nbkernels::KernelUnitName(unit);
        }
    }
}

// The normal blend gives the per-pixel arithmetic's bytes on every instruction set: overlays of
// random pixels and of mostly opaque runs (which take a shortcut at no transparency), rows of
// several vectors with a short last one and narrower than a vector.
TEST(NeighbourKernelsTest, NormalBlendGivesThePerPixelBytesOnEveryInstructionSet)
{
    std::mt19937 gen(616);
    auto random = [&](int w, int h, bool opaque) {
        PixMapARGB32 map{GSize(w, h)};
        for (int i = 0; i < w * h; ++i)
            map.GetBits()[i] = static_cast<std::uint32_t>(gen()) | (opaque && i % 29 != 3 ? 0xFF000000u : 0u);
        return map;
    };
    for (const GSize size : {GSize(203, 4), GSize(16, 3), GSize(5, 2)})
        for (bool opaque : {false, true}) {
            const PixMapARGB32 base = random(size.cx + 6, size.cy + 2, false);
            const PixMapARGB32 over = random(size.cx, size.cy, opaque);
            for (int t : {0, 37, 100}) {
                PixMapARGB32 want(base);
                PixMapBlendUseWideVectors(false);
                want.Blend(over, GPoint(3, 1), t, BlendNormal);
                PixMapBlendUseWideVectors(true);
                for (const std::int64_t unit : Units()) {
                    UnitPin pin(unit);
                    PixMapARGB32 got(base);
                    got.Blend(over, GPoint(3, 1), t, BlendNormal);
                    EXPECT_EQ(areatest::FirstDifference(got, want), "")
                        << size.cx << "x" << size.cy << (opaque ? " opaque" : "") << " t " << t << " on "
                        << nbkernels::KernelUnitName(unit);
                }
            }
        }
}

} // namespace
