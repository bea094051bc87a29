// A render on another thread (the preview) while the main thread changes the parameters: every
// render works on the parameters of one moment, never on a mix.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "document/PixChannelParallel.h"
#include "effects/FxPennora.h"
#include "effects/FxRGB.h"
#include "libs/GCL/GParamSet.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/effects/FxDataTestSupport.h"

namespace {

TEST(EffectConcurrencyTest, ARenderSeesOneWholeParameterRecord)
{
    SetPixelThreadCount(2);
    const int w = 64, h = 32;
    PixMapARGB32 src(GSize(w, h));
    for (int i = 0; i < w * h; ++i)
        src.GetBits()[i] = 0xFF808080u;
    FxRGB fx;
    fx.SetValues({0, 0, 0});
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0}, renders{0};
    std::thread preview([&] {
        PixMapARGB32 dst(GSize(w, h));
        while (!done.load()) {
            fx.Apply(GRect(0, 0, w, h), dst, src, nullptr);
            ++renders;
            // All three shifts are equal in every record written below, so every channel of
            // every pixel must agree with the first one.
            const std::uint32_t first = dst.GetBits()[0] & 0xFF;
            for (int i = 0; i < w * h; ++i) {
                const std::uint32_t p = dst.GetBits()[i];
                if ((p & 0xFF) != first || (p >> 8 & 0xFF) != first || (p >> 16 & 0xFF) != first)
                    ++mixed;
            }
        }
    });
    for (int k = 0; k < 2000 || renders.load() < 20; ++k) {
        const std::int32_t v = k % 2 == 0 ? 50 : -50;
        if (k % 3 == 0) {
            fx.SetValues({v, v, v});
        } else {
            GParamSet set;
            set.SetInt("Red", v);
            set.SetInt("Green", v);
            set.SetInt("Blue", v);
            fx.SetParams(set);
        }
    }
    done = true;
    preview.join();
    SetPixelThreadCount(0);
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_GT(renders.load(), 0);
}

// The preview renders the painterly effect while the main thread switches it between two
// parameter sets naming different brushes: every render is the render of one of the two.
TEST(EffectConcurrencyTest, APainterlyRenderSeesOneSetOfParametersAndBitmaps)
{
    fxtest::Folder folder;
    folder.Write("fx/pnr_brushes/a.bmp", fxtest::GreyBmp(3, 3, {255, 0, 255, 0, 255, 0, 255, 0, 255}));
    folder.Write("fx/pnr_brushes/b.bmp", fxtest::GreyBmp(2, 2, {90, 200, 200, 90}));
    const int w = 48, h = 32;
    const auto src = efftest::RandomMap(w, h, 3);
    FxPennora fx(folder.Windows());
    GParamSet sets[2];
    for (int k = 0; k < 2; ++k) {
        fx.LoadBrush(k == 0 ? "a.bmp" : "b.bmp");
        PennoraParams p;
        p.brushDensity = k == 0 ? 30 : 37;
        p.bgColor = k == 0 ? 0x203040 : 0xF0E0D0;
        fx.SetValues(p);
        fx.GetParams(sets[k]);
    }
    std::vector<std::uint32_t> expected[2];
    for (int k = 0; k < 2; ++k) {
        fx.SetParams(sets[k]);
        PixMapARGB32 dst(*src); // effects keep the destination's alpha
        fx.Apply(GRect(0, 0, w, h), dst, *src, nullptr);
        expected[k].assign(dst.GetBits(), dst.GetBits() + w * h);
    }
    ASSERT_NE(expected[0], expected[1]);
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0}, renders{0};
    std::thread preview([&] {
        PixMapARGB32 dst(*src); // effects keep the destination's alpha
        while (!done.load()) {
            fx.Apply(GRect(0, 0, w, h), dst, *src, nullptr);
            ++renders;
            const std::vector<std::uint32_t> got(dst.GetBits(), dst.GetBits() + w * h);
            if (got != expected[0] && got != expected[1])
                ++mixed;
        }
    });
    for (int k = 0; k < 400 || renders.load() < 20; ++k)
        fx.SetParams(sets[k % 2]);
    done = true;
    preview.join();
    EXPECT_EQ(mixed.load(), 0);
}

} // namespace
