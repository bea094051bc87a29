// The panel base: the loading rule, the notifications, the colour helpers and the track bars'
// selection band, through a small panel on a real parameter effect.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "effects/EffectPanelMakers.h"
#include "effects/FxBrightContrast.h"
#include "effectpanels/InternEffectPanel.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinUser.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/document/FakeEffect.h"

namespace {

// A panel with one track bar for the brightness, as the real panels store: the handler writes
// through the effect's setter and notifies, unless the panel is loading.
class BaseTestPanel : public InternEffectPanel {
public:
    explicit BaseTestPanel(InternEffect& effect) : InternEffectPanel(nullptr, effect)
    {
        SetBounds(0, 0, 200, 60);
        bar = new TTrackBar(this);
        bar->SetParent(this);
        bar->SetBounds(4, 4, 150, 25);
        bar->SetMin(-255);
        bar->SetMax(255);
        HideTrackBarSelection(bar->Handle());
        bar->OnChange = [this](TObject*) { BarChange(); };
    }
    void BarChange()
    {
        ++handlerRuns;
        if (IsLoading())
            return;
        auto& fx = static_cast<FxBrightContrast&>(GetEffect());
        BrightContrastParams p = fx.Values();
        p.brightness = bar->Position();
        fx.SetValues(p);
        NotifyChanged();
    }
    TTrackBar* bar = nullptr;
    int handlerRuns = 0;

protected:
    void LoadControls() override { bar->SetPosition(static_cast<FxBrightContrast&>(GetEffect()).Values().brightness); }
};

EffectPanel* MakeBaseTestPanel(InternEffect& effect)
{
    return new BaseTestPanel(effect);
}

class InternEffectPanelTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        SetEffectPanelMaker(6, &MakeBaseTestPanel);
        effect = std::make_unique<FxBrightContrast>();
        host.Hear(*effect);
        panel = dynamic_cast<BaseTestPanel*>(effect->GetPanel());
    }
    void TearDown() override
    {
        effect.reset();
        SetEffectPanelMaker(6, nullptr);
        GclUninitialize();
        GclInitialize(m_previousModule);
        KitTest::TearDown();
    }

    FakeEffectHost host;
    std::unique_ptr<FxBrightContrast> effect;
    BaseTestPanel* panel = nullptr;

private:
    HINSTANCE m_previousModule = nullptr;
};

TEST_F(InternEffectPanelTest, LoadingStoresNothingAndEditsNotifyOnlyOnRealChanges)
{
    ASSERT_NE(panel, nullptr);
    // A load that moves the bar runs its handler, which stores and notifies nothing.
    BrightContrastParams p = effect->Values();
    p.brightness = 40;
    effect->SetValues(p);
    const int runs = panel->handlerRuns;
    effect->UpdatePanel();
    EXPECT_EQ(panel->bar->Position(), 40);
    EXPECT_GT(panel->handlerRuns, runs);
    EXPECT_FALSE(panel->IsLoading());
    EXPECT_TRUE(host.changedEffects.empty());
    EXPECT_EQ(effect->Values().brightness, 40);

    // A user edit: one notification; the same value again: none.
    panel->bar->SetPosition(60);
    EXPECT_EQ(effect->Values().brightness, 60);
    EXPECT_EQ(host.changedEffects.size(), 1u);
    panel->BarChange();
    EXPECT_EQ(host.changedEffects.size(), 1u);

    // After a reload to 50 (an undo), moving back to 60 is a change again.
    p.brightness = 50;
    effect->SetValues(p);
    effect->UpdatePanel();
    panel->bar->SetPosition(60);
    EXPECT_EQ(host.changedEffects.size(), 2u);
}

TEST_F(InternEffectPanelTest, ColoursGoThroughTheHostAndTheDisplayTables)
{
    // Display gamma 2.0 on red: 64 shows as 127; green and blue inverted, so a copy shows.
    std::array<std::uint8_t, 768> tables{};
    for (int i = 0; i < 256; ++i) {
        tables[i] = static_cast<std::uint8_t>(i == 64 ? 127 : i);
        tables[256 + i] = static_cast<std::uint8_t>(255 - i);
        tables[512 + i] = static_cast<std::uint8_t>(255 - i);
    }
    host.displayTables = tables.data();
    EXPECT_EQ(InternEffectPanel::ToDisplayColor(0x402010u), 0x7FDFEFu);

    TBitmap glyph;
    glyph.SetWidth(25);
    glyph.SetHeight(18);
    glyph.Canvas()->Brush()->SetColor(0);
    glyph.Canvas()->FillRect(TRect(0, 0, 25, 18));
    InternEffectPanel::PaintColorSwatch(glyph, 0x402010u);
    // The screen's order: red in the low byte.
    EXPECT_EQ(static_cast<std::uint32_t>(glyph.Canvas()->Pixel(3, 2)) & 0xFFFFFFu, 0xEFDF7Fu);
    EXPECT_EQ(static_cast<std::uint32_t>(glyph.Canvas()->Pixel(21, 14)) & 0xFFFFFFu, 0xEFDF7Fu);
    EXPECT_EQ(static_cast<std::uint32_t>(glyph.Canvas()->Pixel(2, 2)) & 0xFFFFFFu, 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(glyph.Canvas()->Pixel(22, 15)) & 0xFFFFFFu, 0u);

    // The colour dialog takes and gives 0x00BBGGRR; the panels speak 0x00RRGGBB.
    std::uint32_t chosen = 0;
    EXPECT_FALSE(InternEffectPanel::PickColor(0x112233u, chosen));
    host.colorDialogOk = true;
    host.colorAnswer = 0x00CCBBAAu;
    ASSERT_TRUE(InternEffectPanel::PickColor(0x112233u, chosen));
    EXPECT_EQ(chosen, 0xAABBCCu);
    EXPECT_EQ(host.colorDialogs, (std::vector<std::uint32_t>{0x332211u, 0x332211u}));
    EXPECT_EQ(InternEffectPanel::PickGradient(), nullptr);
    EXPECT_EQ(host.gradientDialogs, 1);
}

TEST_F(InternEffectPanelTest, APanelThatDiesWithItsWindowIsNotDeletedAgainByItsEffect)
{
    ASSERT_NE(panel, nullptr);
    // The class library deletes a window's children with it: here the panel goes with the
    // window, while its effect lives on.
    auto* window = new TForm(nullptr);
    window->SetBounds(0, 0, 300, 120);
    panel->SetParent(window);
    delete window;
    panel = nullptr;
    EXPECT_EQ(effect->GetPanel(), nullptr);

    // The effect runs on without panel: a reload and an edit touch nothing freed, and deleting
    // the effect (TearDown) deletes nothing twice.
    BrightContrastParams p = effect->Values();
    p.brightness = 30;
    effect->SetValues(p);
    effect->UpdatePanel();
    EXPECT_EQ(effect->Values().brightness, 30);
    p.brightness = 35;
    effect->SetValues(p);
    effect->OnPanelChanged();
    EXPECT_EQ(host.changedEffects.size(), 1u);
}

TEST_F(InternEffectPanelTest, TrackBarsLoseTheirSelectionBand)
{
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(GetWindowLongA(panel->bar->Handle(), GWL_STYLE) & TBS_ENABLESELRANGE, 0);
    TTrackBar other(nullptr);
    other.SetParent(panel);
    EXPECT_NE(GetWindowLongA(other.Handle(), GWL_STYLE) & TBS_ENABLESELRANGE, 0);
    InternEffectPanel::HideTrackBarSelection(other.Handle());
    EXPECT_EQ(GetWindowLongA(other.Handle(), GWL_STYLE) & TBS_ENABLESELRANGE, 0);
}

} // namespace
