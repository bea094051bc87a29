// The frame every area effect (noise, rank order, distortion, stylize) runs in: rectangles
// clipped, refused maps, progress by rows whatever the thread count.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "document/PixChannelParallel.h"
#include "effects/EffectSrv.h"
#include "tests/document/ProgressFake.h"
#include "tests/effects/AreaTestSupport.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

using efftest::At;
using efftest::RandomMap;

// The area effects by number; edge finding keeps its own progress rule (tested with it).
const EffectId kAreaEffects[] = {19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 31, 37, 44, 46, 50, 53, 54, 55, 56};

std::unique_ptr<LW::Effect> Make(EffectId id)
{
    static EffectSrv registry("C:\\Program\\");
    std::unique_ptr<LW::Effect> fx(registry.CreateEffect(id, 0));
    EXPECT_NE(fx, nullptr) << int(id);
    return fx;
}

TEST(AreaFrameTest, RectanglesAreClippedAndMismatchedMapsRefused)
{
    const auto src = RandomMap(30, 20, 1);
    const auto before = RandomMap(30, 20, 2);
    for (EffectId id : kAreaEffects) {
        auto fx = Make(id);
        PixMapARGB32 dst(*before);
        EXPECT_TRUE(fx->Apply(GRect(5, 5, 5, 9), dst, *src, nullptr)) << int(id); // empty
        EXPECT_TRUE(fx->Apply(GRect(9, 7, 3, 2), dst, *src, nullptr)) << int(id); // inverted
        EXPECT_TRUE(efftest::SameBytes(dst, *before)) << int(id);
        EXPECT_TRUE(fx->Apply(GRect(24, -6, 60, 4), dst, *src, nullptr)) << int(id);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                if (x < 24 || y >= 4) {
                    ASSERT_EQ(At(dst, x, y), At(*before, x, y)) << int(id) << " at " << x << "," << y;
                }
        PixMapARGB32 other(GSize(29, 20));
        PixChannel smallMask(GSize(4, 4));
        PixMapARGB32 copy(*before);
        EXPECT_FALSE(fx->Apply(GRect(0, 0, 30, 20), copy, other, nullptr)) << int(id);
        EXPECT_FALSE(fx->Apply(GRect(0, 0, 30, 20), copy, *src, &smallMask)) << int(id);
        EXPECT_TRUE(efftest::SameBytes(copy, *before)) << int(id);
    }
}

TEST(AreaFrameTest, ProgressReportsEveryRowOnceInOrderForEveryThreadCount)
{
    // 500 x 400 = 200 000 pixels: a range of 399 steps, each row whose percentage is even.
    const int w = 500, h = 400;
    std::vector<std::pair<int, int>> expected{{0, h - 1}};
    for (int row = 0; row < h; ++row)
        if (row * 100 / (h - 1) % 2 == 0)
            expected.emplace_back(row, h - 1);
    const auto src = RandomMap(w, h, 3);
    PixMapARGB32 dst(GSize(w, h));
    for (EffectId id : {EffectId(19), EffectId(22), EffectId(26), EffectId(31), EffectId(46), EffectId(54)}) {
        auto fx = Make(id);
        for (int threads : {1, 8}) {
            SetPixelThreadCount(threads);
            ProgressFake progress;
            EXPECT_TRUE(fx->Apply(GRect(0, 0, w, h), dst, *src, nullptr));
            EXPECT_EQ(progress.calls, expected) << int(id) << " threads " << threads;
        }
        // A rectangle of 160 000 pixels or fewer reports nothing.
        ProgressFake quiet;
        EXPECT_TRUE(fx->Apply(GRect(0, 0, 400, 400), dst, *src, nullptr));
        EXPECT_TRUE(quiet.calls.empty()) << int(id);
    }
    SetPixelThreadCount(0);
}

} // namespace
