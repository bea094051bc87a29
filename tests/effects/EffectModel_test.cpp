#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "document/EffectPanel.h"
#include "effects/EffectPanelMakers.h"
#include "effects/FxBrightContrast.h"
#include "effects/FxNegative.h"
#include "effects/FxRGB.h"
#include "libs/GCL/GParamSet.h"
#include "tests/document/FakeEffect.h"
#include "tests/document/ProgressFake.h"

namespace {

// A panel that counts its loads and can run an edit while it is being loaded.
class CountingPanel : public EffectPanel {
public:
    explicit CountingPanel(InternEffect& effect) : effect(effect) {}
    void UpdateControls() override
    {
        ++loads;
        if (onLoad)
            onLoad(effect);
    }
    InternEffect& effect;
    int loads = 0;
    std::function<void(InternEffect&)> onLoad;
};

CountingPanel* g_lastPanel = nullptr;

EffectPanel* MakeCountingPanel(InternEffect& effect)
{
    g_lastPanel = new CountingPanel(effect);
    return g_lastPanel;
}

// Installs the counting panel for brightness/contrast while it lives.
class PanelMakerScope {
public:
    PanelMakerScope() { SetEffectPanelMaker(6, MakeCountingPanel); }
    ~PanelMakerScope() { SetEffectPanelMaker(6, nullptr); }
};

GParamSet ParamsOf(const LW::Effect& fx)
{
    GParamSet set;
    fx.GetParams(set);
    return set;
}

void Edit(FxBrightContrast& fx, std::int32_t brightness)
{
    BrightContrastParams p = fx.Values();
    p.brightness = brightness;
    fx.SetValues(p);
    fx.OnPanelChanged();
}

class EffectModelTest : public ::testing::Test {
protected:
    FakeEffectHost host;
};

TEST_F(EffectModelTest, ConstructionLoadsThePanelWithDefaultsAndLeavesTheCurrentSetEmpty)
{
    PanelMakerScope makers;
    FxBrightContrast fx;
    ASSERT_EQ(fx.GetPanel(), g_lastPanel);
    EXPECT_EQ(g_lastPanel->loads, 1);
    EXPECT_FALSE(fx.IsUpdating());
    EXPECT_EQ(fx.GetCurrentParams().GetCount(), 0);
    // Snapshot 1 holds the defaults: a revert brings them back.
    fx.SetValues({50, 60, 2.0f});
    fx.RevertToSnapshot();
    EXPECT_TRUE(fx.IsNeutral());
    EXPECT_EQ(g_lastPanel->loads, 2);
    // Headless: no panel object, but the effect still has a panel.
    SetEffectPanelMaker(6, nullptr);
    FxBrightContrast bare;
    EXPECT_EQ(bare.GetPanel(), nullptr);
    EXPECT_TRUE(bare.HasPanel());
}

TEST_F(EffectModelTest, OnlyRealChangesNotifyAndEditsDuringALoadNotifyNobody)
{
    PanelMakerScope makers;
    FxBrightContrast fx;
    EffectNotices heard(fx);
    CountingPanel* panel = g_lastPanel;
    Edit(fx, 10);
    Edit(fx, 10); // the value it already had
    EXPECT_EQ(heard.edits, (std::vector<LW::Effect*>{&fx}));
    EXPECT_TRUE(heard.reloads.empty());
    EXPECT_TRUE(fx.GetCurrentParams().IsEqual(ParamsOf(fx)));

    panel->onLoad = [](InternEffect& e) {
        auto& bc = static_cast<FxBrightContrast&>(e);
        Edit(bc, 99);
        EXPECT_TRUE(bc.IsUpdating());
    };
    fx.UpdatePanel();
    EXPECT_EQ(heard.edits.size(), 1u);
    EXPECT_EQ(heard.reloads, (std::vector<LW::Effect*>{&fx})) << "the load itself is heard once, as a reload";
    EXPECT_EQ(fx.Values().brightness, 99);
    EXPECT_TRUE(fx.GetCurrentParams().IsEqual(ParamsOf(fx)));
    EXPECT_FALSE(fx.IsUpdating());
}

// After an undo (or a reset or a preset) the current set follows the effect, so an edit back to
// the value before the undo is a change like any other.
TEST_F(EffectModelTest, AnEditBackToTheValueBeforeAnUndoStillNotifies)
{
    struct Case {
        const char* what;
        std::function<void(FxBrightContrast&)> step;
    };
    const Case cases[] = {
        {"undo",
         [](FxBrightContrast& fx) {
             FxBrightContrast defaults;
             fx.SetParams(ParamsOf(defaults));
             fx.UpdatePanel();
         }},
        {"reset", [](FxBrightContrast& fx) { fx.RevertToSnapshot(); }},
        {"preset", [](FxBrightContrast& fx) { fx.ApplyPreset(1); }},
    };
    for (const Case& c : cases) {
        FxBrightContrast fx;
        EffectNotices heard(fx);
        Edit(fx, 10);
        c.step(fx);
        EXPECT_EQ(fx.Values().brightness, 0) << c.what;
        EXPECT_EQ(heard.reloads.size(), 1u) << c.what << ": the values loaded as a whole are heard";
        Edit(fx, 10);
        EXPECT_EQ(heard.edits.size(), 2u) << c.what;
    }
}

// A listener that runs an action of the test when it hears a notice.
class ActingListener final : public LW::EffectListener {
public:
    void OnEffectChanged(LW::Effect& effect, LW::EffectChange) override
    {
        ++heard;
        if (onNotice)
            onNotice(effect);
    }
    void OnEffectGone(LW::Effect& effect) override
    {
        ++gone;
        if (onGone)
            onGone(effect);
    }
    int heard = 0;
    int gone = 0;
    std::function<void(LW::Effect&)> onNotice;
    std::function<void(LW::Effect&)> onGone;
};

TEST_F(EffectModelTest, ListenersHearEachNoticeOnceUntilTheyLeaveAndHearTheEffectGo)
{
    auto fx = std::make_unique<FxBrightContrast>();
    ActingListener a;
    ActingListener b;
    ActingListener c;
    fx->AddListener(&a);
    fx->AddListener(&a);
    fx->AddListener(&b);
    fx->AddListener(&c);
    fx->AddListener(nullptr);
    Edit(*fx, 10);
    EXPECT_EQ(a.heard, 1) << "added twice, told once";
    EXPECT_EQ(b.heard, 1);

    // One listener leaving while a notice is delivered: another that leaves is not told any
    // more, and one that leaves itself is not told twice.
    a.onNotice = [&b](LW::Effect& effect) { effect.RemoveListener(&b); };
    c.onNotice = [&c](LW::Effect& effect) { effect.RemoveListener(&c); };
    Edit(*fx, 20);
    EXPECT_EQ(a.heard, 2);
    EXPECT_EQ(b.heard, 1);
    EXPECT_EQ(c.heard, 2);
    EXPECT_FALSE(fx->HasListener(&b));
    EXPECT_FALSE(fx->HasListener(&c));
    Edit(*fx, 30);
    EXPECT_EQ(c.heard, 2);

    // The effect going: those still listening hear it once and are off the effect by then
    // (removing themselves in the notice is harmless).
    fx->AddListener(&b);
    b.onGone = [](LW::Effect& effect) { effect.RemoveListener(nullptr); };
    a.onGone = [&a](LW::Effect& effect) { EXPECT_FALSE(effect.HasListener(&a)); };
    fx.reset();
    EXPECT_EQ(a.gone, 1);
    EXPECT_EQ(b.gone, 1);
    EXPECT_EQ(c.gone, 0);
}

TEST_F(EffectModelTest, AnUnknownPresetChangesNothingButReloadsThePanel)
{
    PanelMakerScope makers;
    FxBrightContrast fx;
    fx.SetValues({3, 4, 1.1f});
    fx.ApplyPreset(42);
    EXPECT_EQ(fx.Values().brightness, 4);
    EXPECT_EQ(g_lastPanel->loads, 2);
}

TEST_F(EffectModelTest, CopyParamsFromNeedsAPanelAndTheSameEffect)
{
    FxBrightContrast a, b;
    FxRGB rgb;
    FxNegative n1, n2;
    a.SetValues({20, 30, 1.2f});
    EXPECT_FALSE(rgb.CopyParamsFrom(a));
    EXPECT_FALSE(a.CopyParamsFrom(rgb));
    EXPECT_FALSE(n1.CopyParamsFrom(n2));
    EXPECT_TRUE(b.IsNeutral());
    EffectNotices heard(b);
    ASSERT_TRUE(b.CopyParamsFrom(a));
    EXPECT_EQ(b.Values().brightness, 30);
    EXPECT_TRUE(b.GetCurrentParams().IsEqual(ParamsOf(a)));
    EXPECT_TRUE(heard.edits.empty());
    EXPECT_TRUE(heard.reloads.empty()) << "the panel is not reloaded, so nothing is heard yet";
}

TEST_F(EffectModelTest, ProgressReportsEvenPercentagesAndStopsForGoodAfterAReset)
{
    ProgressFake progress;
    FxNegative fx;
    fx.ProgressBegin(50);
    for (int row = 0; row <= 50; ++row)
        fx.ProgressStep(row);
    fx.ProgressEnd();
    std::vector<std::pair<int, int>> expected{{0, 50}};
    for (int row = 0; row <= 50; ++row)
        if (row * 100 / 50 % 2 == 0)
            expected.emplace_back(row, 50);
    expected.emplace_back(0, 1);
    EXPECT_EQ(progress.calls, expected);

    progress.calls.clear();
    fx.ProgressStep(4); // no range open
    EXPECT_TRUE(progress.calls.empty());
    fx.ProgressBegin(0); // a rectangle one row high silences the object for good
    fx.ProgressBegin(10);
    fx.ProgressStep(0);
    fx.ProgressEnd();
    EXPECT_TRUE(progress.calls.empty());
}

TEST_F(EffectModelTest, SnapshotsStoreAndRestoreOnlyTheirNumbers)
{
    FxRGB fx;
    fx.SetValues({1, 2, 3});
    fx.StoreSnapshot(2);
    fx.StoreSnapshot(3); // no such snapshot
    fx.SetValues({9, 9, 9});
    fx.RestoreSnapshot(2);
    EXPECT_EQ(fx.Values().green, 2);
    fx.RestoreSnapshot(1);
    EXPECT_EQ(fx.Values().green, 0);
    fx.SetValues({9, 9, 9});
    fx.RestoreSnapshot(7);
    EXPECT_EQ(fx.Values().green, 9);
    fx.RestoreSnapshot(0);
    EXPECT_EQ(fx.Values().green, 0);
}

} // namespace
