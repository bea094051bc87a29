// A real effect attached to a layer renders the pixels of its direct Apply, and its progress
// reaches the main progress display the way the frame promises.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixChannelParallel.h"
#include "effects/FxBrightContrast.h"
#include "effects/FxHSB.h"
#include "tests/document/FakeEffect.h"
#include "tests/document/ProgressFake.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

// Renders a layer through an attached effect and compares both the pixels and the recorded
// progress calls with independently built expectations. The fixture gives each test a picture
// filled from one fixed seed. Each test attaches its effect first, creates the progress recorder
// next and renders last, so the recorder sees the calls of the rendering alone. Detaching comes at
// the end.
constexpr int kW = 500, kH = 400; // 200 000 pixels: above the progress threshold

// The calls of one render: the range of 399 steps, each row whose percentage is even, the end.
std::vector<std::pair<int, int>> ExpectedCalls()
{
    // The range call and row 0's call are equal pairs, so the list opens with {0, 399} twice.
    std::vector<std::pair<int, int>> calls{{0, kH - 1}};
    // Integer division groups the rows: 0 to 3 give 0 and count, 4 to 7 give 1 and are skipped, 8
    // gives 2 and counts again. Row 399 gives 100, so the last row is in the list.
    for (int row = 0; row < kH; ++row)
        if (row * 100 / (kH - 1) % 2 == 0)
            calls.emplace_back(row, kH - 1);
    calls.emplace_back(0, 1);
    return calls;
}

class LayerRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto pixels = efftest::RandomMap(kW, kH, 77);
        picture.GetLayer(0)->GetPixMap()->CopyPixels(*pixels);
    }

    // Declared before the picture, so it is constructed first and destroyed after it.
    FakeEffectHost host;
    LW::Picture picture{GSize(kW, kH)};
};

TEST_F(LayerRenderTest, TheLayerShowsTheEffectsOwnResultAndItsProgress)
{
    LW::Layer& layer = *picture.GetLayer(0);
    // Copied before attaching, since rendering changes the layer's own map; it feeds the direct
    // Apply and checks what detaching restores.
    const PixMapARGB32 original(*layer.GetPixMap());
    auto* effect = new FxHSB();
    effect->SetValues({75, 20, -15});
    ASSERT_TRUE(layer.AttachEffect(effect, 0));

    ProgressFake progress;
    layer.RenderEffect(GRect(0, 0, kW, kH), nullptr);
    EXPECT_EQ(progress.calls, ExpectedCalls());

    FxHSB direct;
    direct.SetValues({75, 20, -15});
    PixMapARGB32 expected(original);
    ASSERT_TRUE(direct.Apply(GRect(0, 0, kW, kH), expected, original, nullptr));
    EXPECT_TRUE(efftest::SameBytes(*layer.GetPixMap(), expected));
    layer.DetachEffect(false, false, true);
    EXPECT_TRUE(efftest::SameBytes(*layer.GetPixMap(), original));
}

TEST_F(LayerRenderTest, AfterResetProgressRendersReportNothing)
{
    LW::Layer& layer = *picture.GetLayer(0);
    auto* effect = new FxBrightContrast();
    effect->SetValues({10, 20, 1.0f});
    ASSERT_TRUE(layer.AttachEffect(effect, 0));
    effect->ResetProgress();
    ProgressFake progress;
    layer.RenderEffect(GRect(0, 0, kW, kH), nullptr);
    // A second render shows that the silence lasts beyond the first.
    layer.RenderEffect(GRect(0, 0, kW, kH), nullptr);
    EXPECT_TRUE(progress.calls.empty());
    layer.DetachEffect(false, false, true);
}

TEST_F(LayerRenderTest, ProgressIsTheSameForEveryThreadCount)
{
    LW::Layer& layer = *picture.GetLayer(0);
    auto* effect = new FxBrightContrast();
    effect->SetValues({-40, 5, 0.8f});
    ASSERT_TRUE(layer.AttachEffect(effect, 0));
    for (int threads : {1, 4, 8}) {
        SetPixelThreadCount(threads);
        ProgressFake progress;
        layer.RenderEffect(GRect(0, 0, kW, kH), nullptr);
        EXPECT_EQ(progress.calls, ExpectedCalls()) << threads;
    }
    // The expectation in the loop is non-fatal, so a mismatch still reaches this reset.
    SetPixelThreadCount(0);
    layer.DetachEffect(false, false, true);
}

} // namespace
