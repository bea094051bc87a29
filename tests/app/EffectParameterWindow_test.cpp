// The effect parameter window in the real main window, with the real effect registry and the
// shell's services as the program installs them: an effect chosen from the Effects menu shows
// the window, Apply keeps the result as one undo step, Cancel reverts.
#include "tests/app/MainFormTestSupport.h"
#include "tests/support/ControlScreenshotChecks.h"
#include "tests/support/Screenshots.h"

#include "app/NotFixedDialog.h"
#include "app/ShellServices.h"
#include "document/EffectFactory.h"
#include "document/EffectModalSession.h"
#include "effects/EffectSrv.h"
#include "effectpanels/ColorAdjustPanels.h"
#include "effectpanels/ColorEffectPanels.h"
#include "effectpanels/EffectParameterDlg.h"
#include "controls/PreviewBoxEx3.h"
#include "effectpanels/PreviewBoxDlg.h"
#include "kit/GcButton.h"
#include "kit/GcComboBox.h"
#include "kit/GcLabel.h"
#include "kit/GcPanel.h"
#include "kit/GcTrackBar.h"
#include "kit/XCustomControl.h"
#include "libs/GCL/GParamSet.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinModal.h"
#include "platform/com/HtmlHelp.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinRegistry.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace {

std::vector<std::uint32_t> EffectWindowPixels(const LW::Layer& layer)
{
    const auto* map = layer.GetPixMap();
    const std::size_t n = static_cast<std::size_t>(map->GetWidth()) * static_cast<std::size_t>(map->GetHeight());
    return std::vector<std::uint32_t>(map->GetBits(), map->GetBits() + n);
}

void CollectEffectLeaves(TMenuItem* menu, std::vector<TMenuItem*>& leaves)
{
    for (int i = 0; i < menu->Count(); ++i) {
        TMenuItem* item = menu->Items(i);
        if (item->Count() > 0)
            CollectEffectLeaves(item, leaves);
        else if (!item->IsLine())
            leaves.push_back(item);
    }
}

class EffectParameterWindowTest : public MainFormTest {
protected:
    void AddFactories(CoreFactories& f) override
    {
        f.effectSrv = [](const GFileName& folder) { return new EffectSrv(folder); };
    }
    void SetUp() override
    {
        MainFormTest::SetUp();
        InstallShellServices(core());
        RegisterEffectPanels();
        RegisterColorEffectPanels();
        m_previousFactory = LW::SetEffectFactory(core().GetEffectSrv());
    }
    void TearDown() override
    {
        CloseFrames();
        form.reset();
        LW::SetEffectFactory(m_previousFactory);
        UnregisterColorEffectPanels();
        UnregisterEffectPanels();
        UninstallShellServices();
        MainFormTest::TearDown();
    }

    // A shown main window with one picture window of a 40 x 30 picture whose pixels all differ.
    LW::Picture* OpenPicture(TMainForm& f, TPicFrame** frame = nullptr)
    {
        auto* picture = new LW::Picture(GSize(40, 30));
        TPicFrame* opened = OpenFrame(f, picture, GRect(5, 5, 205, 160));
        if (frame)
            *frame = opened;
        auto* map = picture->GetBackground()->GetPixMap();
        std::uint32_t* bits = map->GetBits();
        for (int i = 0; i < map->GetWidth() * map->GetHeight(); ++i)
            bits[i] = 0xff000000u | static_cast<std::uint32_t>(i * 2654435761u & 0xffffffu);
        EXPECT_EQ(f.GetActivePicture(), picture);
        return picture;
    }
    // The Effects menu's item of an effect, as the menu bar holds it.
    TMenuItem* EffectItem(TMainForm& f, EffectId id)
    {
        TMenuItem* menu = f.GetMenuBarItem(5);
        std::vector<TMenuItem*> leaves;
        CollectEffectLeaves(menu, leaves);
        for (TMenuItem* leaf : leaves)
            if (leaf != menu->Items(0) && leaf->Parent() != f.PluginMenu && (leaf->Tag() & 0xff) == id)
                return leaf;
        return nullptr;
    }
    static int UndoSteps(LW::Picture* picture)
    {
        int n = 0;
        while (picture->CanUndo() && picture->Undo())
            ++n;
        for (int i = 0; i < n; ++i)
            picture->Redo();
        return n;
    }
    static LW::EffectModalSession* EffectSession(LW::Picture* picture)
    {
        return dynamic_cast<LW::EffectModalSession*>(picture->GetTopModalSession());
    }
    // Chooses effect `id` in the Effects menu for `picture`: the parameter window of the session it
    // starts, or null with the failure recorded.
    TEffectParameterDlg* StartEffect(TMainForm& f, LW::Picture* picture, EffectId id)
    {
        TMenuItem* item = EffectItem(f, id);
        if (item == nullptr) {
            ADD_FAILURE() << "no Effects menu item for effect " << id;
            return nullptr;
        }
        item->Click();
        PumpMessages();
        if (EffectSession(picture) == nullptr) {
            ADD_FAILURE() << "the menu item started no effect session";
            return nullptr;
        }
        if (f.EffectParamsDlg == nullptr)
            ADD_FAILURE() << "the effect session has no parameter window";
        return f.EffectParamsDlg;
    }

private:
    LW::EffectFactory* m_previousFactory = nullptr;
};

std::vector<std::uint32_t> Inverted(const std::vector<std::uint32_t>& pixels)
{
    std::vector<std::uint32_t> out;
    out.reserve(pixels.size());
    for (std::uint32_t p : pixels)
        out.push_back((p & 0xff000000u) | (~p & 0x00ffffffu));
    return out;
}

TEST_F(EffectParameterWindowTest, NegativeFromTheMenuIsAppliedAsOneStepThatUndoesAndRedoesExactly)
{
    TMainForm& f = BuildShown();
    LW::Picture* picture = OpenPicture(f);
    EXPECT_TRUE(f.EffectParamsDlg == nullptr || !f.EffectParamsDlg->IsVisible()) << "hidden without an effect session";
    const std::vector<std::uint32_t> before = EffectWindowPixels(*picture->GetBackground());

    TEffectParameterDlg* started = StartEffect(f, picture, 0);
    ASSERT_NE(started, nullptr);
    TEffectParameterDlg& dlg = *started;
    EXPECT_TRUE(dlg.IsVisible());
    EXPECT_TRUE(dlg.IsEnabled());
    EXPECT_EQ(dlg.GetObject(), picture->GetBackground());
    ASSERT_NE(dlg.GetEffect(), nullptr);
    EXPECT_EQ(dlg.GetCaption(), dlg.GetEffect()->GetName());
    // An effect without a panel: PaintBrush, Apply and Cancel only.
    EXPECT_EQ(dlg.EmbeddedPanel(), nullptr);
    EXPECT_FALSE(dlg.FastPreviewButton()->IsVisible());
    EXPECT_FALSE(dlg.ResetParamsButton()->IsVisible());
    EXPECT_TRUE(dlg.PaintBrushButton()->IsVisible());
    EXPECT_TRUE(dlg.ApplyButton()->IsVisible());
    EXPECT_TRUE(dlg.CancelButton()->IsVisible());
    EXPECT_EQ(dlg.GetWidth(), 212);
    // The effect's name heads the window, above the blend mode row.
    ASSERT_NE(dlg.NameLabel(), nullptr);
    EXPECT_EQ(dlg.NameLabel()->GetLabelText(), dlg.GetEffect()->GetName());
    EXPECT_LT(dlg.NameLabel()->GetTop() + dlg.NameLabel()->GetHeight(), dlg.BlendModeBox()->GetTop());
    const int combo = (dlg.TransparencyBar()->GetTop() + dlg.TransparencyBar()->GetHeight() - dlg.BlendModeBox()->GetTop()) + dlg.NameLabel()->GetHeight() + 4;
    EXPECT_EQ(dlg.GetHeight(), combo + dlg.PaintBrushButton()->GetHeight() + 45);
    EXPECT_EQ(dlg.PaintBrushButton()->GetTop(), combo + 10);
    EXPECT_EQ(dlg.ApplyButton()->GetLeft(), (212 - 89 - 89 - 5) / 2);
    EXPECT_EQ(dlg.ApplyButton()->GetTop(), combo + 10 + dlg.PaintBrushButton()->GetHeight() + 5);
    EXPECT_EQ(dlg.CancelButton()->GetLeft(), dlg.ApplyButton()->GetLeft() + 89 + 5);
    EXPECT_EQ(EffectWindowPixels(*picture->GetBackground()), Inverted(before)) << "the session shows the effect";

    ClickButton(dlg.ApplyButton());
    PumpMessages();
    EXPECT_EQ(EffectSession(picture), nullptr);
    EXPECT_FALSE(dlg.IsVisible());
    EXPECT_EQ(dlg.GetEffect(), nullptr);
    const std::vector<std::uint32_t> applied = EffectWindowPixels(*picture->GetBackground());
    EXPECT_EQ(applied, Inverted(before));
    ASSERT_EQ(UndoSteps(picture), 1);

    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(EffectWindowPixels(*picture->GetBackground()), before);
    ASSERT_TRUE(picture->Redo());
    EXPECT_EQ(EffectWindowPixels(*picture->GetBackground()), applied);
}

TEST_F(EffectParameterWindowTest, CancelAnsweredNoRestoresTheLayerAndRecordsNothing)
{
    TMainForm& f = BuildShown();
    LW::Picture* picture = OpenPicture(f);
    const std::vector<std::uint32_t> before = EffectWindowPixels(*picture->GetBackground());
    TMenuItem* negative = EffectItem(f, 0);
    ASSERT_NE(negative, nullptr);
    negative->Click();
    PumpMessages();
    ASSERT_NE(EffectSession(picture), nullptr);
    // A changed effect is asked about (an unchanged one is not: see the next test).
    f.EffectParamsDlg->TransparencyBar()->SetPosition(40, true);
    EXPECT_FALSE(f.EffectParamsDlg->IsUnchanged());

    int asked = 0;
    const auto previous = lwplatform::test::SetModalIdleHook([&asked] {
        auto* dialog = dynamic_cast<TNotFixedDialog*>(TWinControl::FindControl(GetActiveWindow()));
        if (!dialog)
            return false;
        ++asked;
        dialog->SetModalResult(kNotFixedNo);
        return true;
    });
    ClickButton(f.EffectParamsDlg->CancelButton());
    lwplatform::test::SetModalIdleHook(previous);
    PumpMessages();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(EffectSession(picture), nullptr);
    EXPECT_FALSE(f.EffectParamsDlg->IsVisible());
    EXPECT_EQ(EffectWindowPixels(*picture->GetBackground()), before);
    EXPECT_EQ(UndoSteps(picture), 0);
}

// The window is made on its first use, not with the main window: it must then stand where one
// made at start stood (after the object manager, before the brush window, in the panel's order and
// on the screen) and be bound to the layer whose effect the session edits.
TEST_F(EffectParameterWindowTest, MadeOnFirstUseItStandsBeforeTheBrushWindowBoundToTheLayersEffect)
{
    TMainForm& f = BuildShown();
    EXPECT_EQ(f.EffectParamsDlg, nullptr) << "not made with the main window";
    LW::Picture* picture = OpenPicture(f);
    EXPECT_EQ(f.EffectParamsDlg, nullptr) << "a picture without an effect session does not make it";
    // The brush window shown first, so the effect window comes into a panel that shows another.
    f.BrushTwMIClick();
    PumpMessages();
    ASSERT_NE(f.BrushHost, nullptr);
    ASSERT_TRUE(f.BrushHost->IsVisible());

    TEffectParameterDlg* started = StartEffect(f, picture, 0);
    ASSERT_NE(started, nullptr);
    TEffectParameterDlg& dlg = *started;
    EXPECT_TRUE(dlg.IsVisible());
    EXPECT_TRUE(dlg.IsEnabled());
    LW::Layer* layer = picture->GetBackground();
    EXPECT_EQ(dlg.GetObject(), layer);
    ASSERT_NE(layer->GetEffect(), nullptr);
    EXPECT_EQ(dlg.GetEffect(), layer->GetEffect());
    EXPECT_EQ(dlg.GetCaption(), layer->GetEffect()->GetName());

    const GcComponentVector& children = f.ToolWinPanel->GetChildren();
    const auto at = [&children](const GcComponent* c) { return std::find(children.begin(), children.end(), c) - children.begin(); };
    ASSERT_LT(at(&dlg), static_cast<std::ptrdiff_t>(children.size())) << "a child of the tool window panel";
    EXPECT_LT(at(f.ObjectManagerHost), at(&dlg));
    EXPECT_LT(at(&dlg), at(f.BrushHost));
    EXPECT_LE(dlg.GetTop() + dlg.GetHeight(), f.BrushHost->GetTop()) << "above the brush window on the screen";

    // Cancel ends the session; the next effect finds the same window in the same place.
    ClickButton(dlg.CancelButton());
    PumpMessages();
    EXPECT_FALSE(dlg.IsVisible());
    EXPECT_EQ(dlg.GetEffect(), nullptr);
    EXPECT_EQ(StartEffect(f, picture, 0), &dlg);
    EXPECT_TRUE(dlg.IsVisible());
    EXPECT_EQ(dlg.GetEffect(), layer->GetEffect());
    EXPECT_LT(at(&dlg), at(f.BrushHost));
    ClickButton(dlg.CancelButton());
    PumpMessages();
}

TEST_F(EffectParameterWindowTest, BlendModeAndTransparencyEditsAreUndoStepsAndTheControlsFollowUndo)
{
    TMainForm& f = BuildShown();
    LW::Picture* picture = OpenPicture(f);
    TMenuItem* negative = EffectItem(f, 0);
    ASSERT_NE(negative, nullptr);
    negative->Click();
    PumpMessages();
    TEffectParameterDlg& dlg = *f.EffectParamsDlg;
    LW::Layer* layer = picture->GetBackground();
    ASSERT_EQ(dlg.GetObject(), layer);

    // Blend mode: one recorded step and the usage counter.
    dlg.BlendModeBox()->SetItemIndex(3, true);
    EXPECT_EQ(layer->GetFxMixOp(), 3);
    EXPECT_EQ(UndoSteps(picture), 1);
    EXPECT_EQ(Counted("FxPaintModeChanged"), 1);

    // A finished change without a drag (an arrow key) records from the layer's current value.
    dlg.TransparencyBar()->SetPosition(1, true);
    EXPECT_EQ(layer->GetFxMixTransp(), 1);
    EXPECT_EQ(UndoSteps(picture), 2);
    EXPECT_EQ(Counted("FxPaintModeTranspChanged"), 1);
    // A finished change that changes nothing records nothing.
    dlg.TransparencyBar()->SetPosition(1, true);
    EXPECT_EQ(UndoSteps(picture), 2);

    // Undo moves the controls back through the layer's listeners without recording anything.
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(dlg.TransparencyBar()->GetPosition(), 0);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(dlg.BlendModeBox()->GetItemIndex(), 0);
    EXPECT_EQ(layer->GetFxMixOp(), 0);
    EXPECT_FALSE(picture->CanUndo());
    EXPECT_EQ(Counted("FxPaintModeChanged"), 1);
    EXPECT_EQ(Counted("FxPaintModeTranspChanged"), 1);
}

TEST_F(EffectParameterWindowTest, ADragOfTheTransparencyBarFollowsLiveAndRecordsOneStepFromItsStart)
{
    TMainForm& f = BuildShown();
    LW::Picture* picture = OpenPicture(f);
    TMenuItem* negative = EffectItem(f, 0);
    ASSERT_NE(negative, nullptr);
    negative->Click();
    PumpMessages();
    TEffectParameterDlg& dlg = *f.EffectParamsDlg;
    LW::Layer* layer = picture->GetBackground();
    GcTrackBar* bar = dlg.TransparencyBar();
    ASSERT_TRUE(picture->ChangeFxMixTransp(layer->GetIndex(), 0, 20));
    ASSERT_EQ(bar->GetPosition(), 20);
    const int steps = UndoSteps(picture);

    const int y = bar->GetHeight() / 2;
    const int x = bar->GetThumbX() + bar->GetThumbWidth() / 2;
    bar->MouseDown(ssLeft, GPoint(x, y));
    for (int dx = 4; dx <= 24; dx += 4) {
        bar->MouseMove(ssLeft, GPoint(x + dx, y));
        EXPECT_EQ(layer->GetFxMixTransp(), bar->GetPosition()) << "the picture follows every move";
    }
    const int end = bar->GetPosition();
    ASSERT_GT(end, 20);
    bar->MouseUp(TShiftState(), GPoint(x + 24, y));
    EXPECT_EQ(UndoSteps(picture), steps + 1) << "the whole drag is one step";
    EXPECT_EQ(layer->GetFxMixTransp(), end);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(layer->GetFxMixTransp(), 20) << "undo goes back to the value before the drag";
    EXPECT_EQ(bar->GetPosition(), 20);
}

// Leaving a picture window cancels its effect session: the edit still held by the timer goes with
// the session and never lands on the picture that is active when the timer would fire.
TEST_F(EffectParameterWindowTest, AnEditPendingAtAWindowSwitchGoesWithTheCancelledSession)
{
    TMainForm& f = BuildShown();
    TPicFrame* firstFrame = nullptr;
    TPicFrame* secondFrame = nullptr;
    LW::Picture* first = OpenPicture(f, &firstFrame);
    LW::Picture* second = OpenPicture(f, &secondFrame);
    f.FramePanel->ActivateFrame(firstFrame);
    PumpMessages();
    ASSERT_EQ(f.GetActivePicture(), first);
    const std::vector<std::uint32_t> before = EffectWindowPixels(*first->GetBackground());
    TMenuItem* brightContrast = EffectItem(f, 6);
    ASSERT_NE(brightContrast, nullptr);
    brightContrast->Click();
    PumpMessages();
    LW::Layer* layer = first->GetBackground();
    ASSERT_EQ(f.EffectParamsDlg->GetObject(), layer);
    LW::Effect* effect = layer->GetEffect();
    ASSERT_NE(effect, nullptr);

    // The panel's edit: the effect notifies the window, which listens to it.
    GParamSet params;
    effect->GetParams(params);
    params.SetInt("Brightness", 50);
    effect->SetParams(params);
    effect->OnPanelChanged();
    ASSERT_TRUE(f.EffectParamsDlg->HasPendingStep());
    lwplatform::test::AdvanceClock(100);
    PumpMessages();

    f.FramePanel->ActivateFrame(secondFrame);
    PumpMessages();
    ASSERT_EQ(f.GetActivePicture(), second);
    EXPECT_EQ(EffectSession(first), nullptr);
    EXPECT_EQ(f.EffectParamsDlg->GetEffect(), nullptr);
    lwplatform::test::AdvanceClock(1000);
    PumpMessages();
    EXPECT_EQ(UndoSteps(first), 0);
    EXPECT_EQ(UndoSteps(second), 0);
    EXPECT_EQ(EffectWindowPixels(*first->GetBackground()), before);
}

// The brightness slider of the real panel in the real window, on the manual clock.
// The help pages asked for while it stands, taken by the help viewer's hook, from the source
// tree's help folder.
struct EffectWindowHelpPages {
    EffectWindowHelpPages()
    {
        lwplatform::test::SetHelpFolderHost(
            (std::filesystem::path(__FILE__).parent_path() / "../../resources/help").lexically_normal().string());
        lwplatform::test::SetHelpPageHook([this](const lwplatform::HelpPageRequest& r) {
            asked.push_back(r);
            return true;
        });
    }
    ~EffectWindowHelpPages()
    {
        lwplatform::test::SetHelpPageHook({});
        lwplatform::test::SetHelpFolderHost("");
    }
    EffectWindowHelpPages(const EffectWindowHelpPages&) = delete;
    EffectWindowHelpPages& operator=(const EffectWindowHelpPages&) = delete;
    std::vector<lwplatform::HelpPageRequest> asked;
};

// F1 with the keyboard in the effect window opens its effect's place on its group's page, beside
// the window; with the keyboard back on the picture F1 is Help > Help topics.
TEST_F(EffectParameterWindowTest, F1InTheWindowOpensTheHelpOfItsEffectBesideIt)
{
    lwplatform::test::ResetRegistry();
    EffectWindowHelpPages pages;
    TMainForm& f = BuildShown();
    TPicFrame* frame = nullptr;
    LW::Picture* picture = OpenPicture(f, &frame);
    ASSERT_NE(StartEffect(f, picture, 6), nullptr);
    auto* panel = dynamic_cast<TFxBrightContrastDlg*>(f.EffectParamsDlg->EmbeddedPanel());
    ASSERT_NE(panel, nullptr);
    const auto pressF1 = [&](HWND focus) {
        pages.asked.clear();
        ::SetFocus(focus);
        PumpMessages();
        lwplatform::InjectKeyPress(VK_F1);
        PumpMessages();
    };

    pressF1(panel->BrightBar->Handle());
    ASSERT_EQ(pages.asked.size(), 1u);
    EXPECT_TRUE(pages.asked[0].target.ends_with("vm.chm::/effecten-kleur.htm#e6")) << pages.asked[0].target;
    EXPECT_EQ(pages.asked[0].fragment, "e6");
    EXPECT_EQ(pages.asked[0].beside, f.EffectParamsDlg->GetHost()->Handle()) << "beside the effect window";
    EXPECT_EQ(pages.asked[0].owner, f.Handle());
    EXPECT_NE(EffectSession(picture), nullptr) << "the effect is still on the picture";

    pressF1(frame->Handle());
    ASSERT_EQ(pages.asked.size(), 1u);
    EXPECT_TRUE(pages.asked[0].target.ends_with("vm.chm")) << pages.asked[0].target;
    EXPECT_EQ(pages.asked[0].owner, f.Handle());
    EXPECT_EQ(pages.asked[0].beside, f.Handle());
}

TEST_F(EffectParameterWindowTest, BrightnessSliderMovesBecomeOneStepAfterThePauseAndResetIsOneStep)
{
    TMainForm& f = BuildShown();
    LW::Picture* picture = OpenPicture(f);
    const std::vector<std::uint32_t> before = EffectWindowPixels(*picture->GetBackground());
    TMenuItem* item = EffectItem(f, 6);
    ASSERT_NE(item, nullptr);
    item->Click();
    PumpMessages();
    TEffectParameterDlg& dlg = *f.EffectParamsDlg;
    auto* panel = dynamic_cast<TFxBrightContrastDlg*>(dlg.EmbeddedPanel());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->Visible());
    EXPECT_TRUE(dlg.FastPreviewButton()->IsVisible());
    EXPECT_TRUE(dlg.ResetParamsButton()->IsVisible());
    EXPECT_EQ(dlg.GetHeight(), (dlg.TransparencyBar()->GetTop() + dlg.TransparencyBar()->GetHeight() - dlg.BlendModeBox()->GetTop()) + dlg.NameLabel()->GetHeight() + 4 + panel->Height() + 75);
    const auto wait = [](std::uint32_t ms) {
        lwplatform::test::AdvanceClock(ms);
        PumpMessages();
    };

    // Three moves 100 ms apart: one step, 350 ms after the last.
    panel->BrightBar->SetPosition(20);
    wait(100);
    panel->BrightBar->SetPosition(35);
    wait(100);
    panel->BrightBar->SetPosition(50);
    wait(349);
    EXPECT_EQ(UndoSteps(picture), 0);
    wait(1);
    EXPECT_EQ(UndoSteps(picture), 1);
    const std::vector<std::uint32_t> brighter = EffectWindowPixels(*picture->GetBackground());
    EXPECT_NE(brighter, before);

    // Away and back within the pause: nothing.
    panel->BrightBar->SetPosition(80);
    wait(100);
    panel->BrightBar->SetPosition(50);
    wait(400);
    EXPECT_EQ(UndoSteps(picture), 1);

    // Reset after edits: one step; at the defaults: none.
    ClickButton(dlg.ResetParamsButton());
    wait(350);
    EXPECT_EQ(UndoSteps(picture), 2);
    EXPECT_EQ(panel->BrightBar->Position(), 0);
    EXPECT_TRUE(dlg.GetEffect()->IsNeutral());
    ClickButton(dlg.ResetParamsButton());
    wait(350);
    EXPECT_EQ(UndoSteps(picture), 2);

    // Undo of the reset brings 50 back to the panel and the picture.
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(panel->BrightBar->Position(), 50);
    EXPECT_EQ(EffectWindowPixels(*picture->GetBackground()), brighter);

    // Apply keeps the picture; undo restores it exactly.
    ClickButton(dlg.ApplyButton());
    PumpMessages();
    EXPECT_EQ(EffectSession(picture), nullptr);
    EXPECT_EQ(EffectWindowPixels(*picture->GetBackground()), brighter);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(EffectWindowPixels(*picture->GetBackground()), before);
}

// The fast-preview window of the real panel: its edits stay in the copy until OK, and Apply right
// after OK keeps what the preview showed, the timer's pause notwithstanding.
TEST_F(EffectParameterWindowTest, PreviewOkFollowedAtOnceByApplyKeepsThePreviewedValues)
{
    TMainForm& f = BuildShown();
    LW::Picture* picture = OpenPicture(f);
    const std::vector<std::uint32_t> before = EffectWindowPixels(*picture->GetBackground());
    TMenuItem* item = EffectItem(f, 6);
    ASSERT_NE(item, nullptr);
    item->Click();
    PumpMessages();
    TEffectParameterDlg& dlg = *f.EffectParamsDlg;
    auto* panel = dynamic_cast<TFxBrightContrastDlg*>(dlg.EmbeddedPanel());
    ASSERT_NE(panel, nullptr);

    ClickButton(dlg.FastPreviewButton());
    PumpMessages();
    TPreviewBoxDlg* window = dlg.GetPreviewWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(f.Enabled());
    auto* copyPanel = dynamic_cast<TFxBrightContrastDlg*>(dlg.GetPreviewEffect()->GetPanel());
    ASSERT_NE(copyPanel, nullptr);
    EXPECT_EQ(copyPanel->Parent(), window);
    copyPanel->BrightBar->SetPosition(60);
    EXPECT_FALSE(dlg.HasPendingStep()) << "edits in the preview restart no timer";
    EXPECT_EQ(panel->BrightBar->Position(), 0);

    ClickButton(window->GetOkButton());
    PumpMessages();
    EXPECT_EQ(dlg.GetPreviewWindow(), nullptr);
    EXPECT_TRUE(f.Enabled());
    EXPECT_EQ(panel->BrightBar->Position(), 60) << "the bound panel shows the accepted values";
    ASSERT_TRUE(dlg.HasPendingStep());

    ClickButton(dlg.ApplyButton());
    PumpMessages();
    EXPECT_EQ(EffectSession(picture), nullptr);
    // What the effect makes of the original with Brightness 60.
    std::unique_ptr<LW::Effect> reference(core().GetEffectSrv()->CreateEffect(6, -1));
    ASSERT_NE(reference, nullptr);
    GParamSet params;
    reference->GetParams(params);
    params.SetInt("Brightness", 60);
    reference->SetParams(params);
    PixMapARGB32 source(GSize(40, 30));
    std::copy(before.begin(), before.end(), source.GetBits());
    PixMapARGB32 expected(source);
    ASSERT_TRUE(reference->Apply(GRect(0, 0, 40, 30), expected, source, nullptr));
    const std::vector<std::uint32_t> wanted(expected.GetBits(), expected.GetBits() + 40 * 30);
    EXPECT_EQ(EffectWindowPixels(*picture->GetBackground()), wanted);
}

// While an effect is on the picture and the keyboard is on the picture or on the main window,
// Escape pressed there cancels the effect and Enter applies it, as in a dialog (the effect was left
// as it was chosen: no question is asked).
TEST_F(EffectParameterWindowTest, EscapeAndEnterOnThePictureOrTheMainWindowEndTheEffect)
{
    enum class Focus { Picture, MainWindow };
    const struct {
        const char* name;
        WORD key;
        Focus focus;
        bool applied;
    } cases[] = {
        {"Escape on the picture", VK_ESCAPE, Focus::Picture, false},
        {"Escape on the main window", VK_ESCAPE, Focus::MainWindow, false},
        {"Enter on the picture", VK_RETURN, Focus::Picture, true},
        {"Enter on the main window", VK_RETURN, Focus::MainWindow, true},
    };
    TMainForm& f = BuildShown();
    TPicFrame* frame = nullptr;
    LW::Picture* picture = OpenPicture(f, &frame);
    ASSERT_NE(frame, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint32_t> before = EffectWindowPixels(*picture->GetBackground());
        // Negative: every colour inverted.
        TMenuItem* item = EffectItem(f, 0);
        ASSERT_NE(item, nullptr);
        item->Click();
        PumpMessages();
        ASSERT_NE(EffectSession(picture), nullptr);
        ASSERT_TRUE(f.EffectParamsDlg && f.EffectParamsDlg->IsVisible());
        ::SetFocus(c.focus == Focus::Picture ? frame->Handle() : f.Handle());
        PumpMessages();
        lwplatform::InjectKeyPress(c.key);
        PumpMessages();
        EXPECT_EQ(EffectSession(picture), nullptr) << "the effect is still on the picture";
        std::vector<std::uint32_t> expected = before;
        if (c.applied)
            for (std::uint32_t& pixel : expected)
                pixel ^= 0x00FFFFFFu;
        EXPECT_EQ(EffectWindowPixels(*picture->GetBackground()), expected);
    }
}

// ---- Screenshots ----

TEST_F(EffectParameterWindowTest, ScreenshotsOfTheParameterWindowWithEachPanelAndOfThePreviewWindow)
{
    TMainForm& f = BuildShown();
    LW::Picture* picture = OpenPicture(f);
    const struct {
        EffectId id;
        const char* file;
    } shots[] = {
        {0, "effect_parameters_no_panel.png"},
        {6, "effect_parameters_bright_contrast.png"},
        {7, "effect_parameters_rgb.png"},
        {8, "effect_parameters_hsb.png"},
        {9, "effect_parameters_gamma.png"},
    };
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.file);
        TMenuItem* item = EffectItem(f, shot.id);
        ASSERT_NE(item, nullptr);
        item->Click();
        PumpMessages();
        ASSERT_NE(f.EffectParamsDlg, nullptr) << "made by the first effect";
        TEffectParameterDlg& dlg = *f.EffectParamsDlg;
        ASSERT_TRUE(dlg.IsVisible());
        lwplatform::PaintPendingWindows();
        const QImage screen = lwplatform::PresentedTopLevelImage(f.Handle());
        RECT main{};
        RECT window{};
        GetWindowRect(f.Handle(), &main);
        GetWindowRect(dlg.GetHost()->Handle(), &window);
        const QImage part = screen.copy(window.left - main.left, window.top - main.top, window.right - window.left,
                                        window.bottom - window.top);
        ASSERT_FALSE(part.isNull());
        EXPECT_EQ(part.width(), 212);
        // Something is drawn: the window is not one flat colour.
        bool varied = false;
        for (int y = 0; y < part.height() && !varied; ++y)
            for (int x = 0; x < part.width() && !varied; ++x)
                varied = part.pixel(x, y) != part.pixel(0, 0);
        EXPECT_TRUE(varied);
        EXPECT_TRUE(lwtest::SaveScreenshot(part, shot.file));
        if (shot.id == 6) {
            ClickButton(dlg.FastPreviewButton());
            PumpMessages();
            TPreviewBoxDlg* preview = dlg.GetPreviewWindow();
            ASSERT_NE(preview, nullptr);
            // The preview's own copy of the effect at brightness 60.
            auto* copyPanel = dynamic_cast<TFxBrightContrastDlg*>(dlg.GetPreviewEffect()->GetPanel());
            ASSERT_NE(copyPanel, nullptr);
            copyPanel->BrightBar->SetPosition(60);
            for (int i = 0; i < 2000 && !preview->GetPreviewBox()->RenderIdle(); ++i)
                PumpMessages();
            // The box shows the picture before and after the effect: the picture's own colours
            // and those brightness 60 makes of them (every pixel of the picture differs), once the
            // preview's worker has rendered them.
            const std::vector<std::uint32_t> original = EffectWindowPixels(*picture->GetBackground());
            std::unique_ptr<LW::Effect> reference(core().GetEffectSrv()->CreateEffect(6, -1));
            ASSERT_NE(reference, nullptr);
            GParamSet params;
            reference->GetParams(params);
            params.SetInt("Brightness", 60);
            reference->SetParams(params);
            PixMapARGB32 source(GSize(40, 30));
            std::copy(original.begin(), original.end(), source.GetBits());
            PixMapARGB32 brightened(source);
            ASSERT_TRUE(reference->Apply(GRect(0, 0, 40, 30), brightened, source, nullptr));
            std::set<QRgb> before;
            std::set<QRgb> after;
            for (std::size_t i = 0; i < original.size(); ++i) {
                before.insert(original[i] & 0xFFFFFFu);
                after.insert(brightened.GetBits()[i] & 0xFFFFFFu);
            }
            for (QRgb colour : before)
                after.erase(colour);
            const QRect box =
                lwtest::WindowRectIn(preview->GetPreviewBox()->Handle(), lwtest::ScreenOriginOf(preview->Handle()));
            constexpr int kShownWhole = 40 * 30 * 3 / 4;
            int shownBefore = 0;
            int shownAfter = 0;
            QImage previewShot;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            do {
                PumpMessages();
                lwplatform::PaintPendingWindows();
                previewShot = lwplatform::PresentedTopLevelImage(preview->Handle());
                ASSERT_FALSE(previewShot.isNull());
                shownBefore = 0;
                shownAfter = 0;
                for (int y = box.top(); y <= box.bottom(); ++y)
                    for (int x = box.left(); x <= box.right(); ++x) {
                        const QRgb pixel = previewShot.pixel(x, y) & 0xFFFFFFu;
                        shownBefore += before.count(pixel) ? 1 : 0;
                        shownAfter += after.count(pixel) ? 1 : 0;
                    }
                if (shownBefore >= kShownWhole && shownAfter >= kShownWhole)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            } while (std::chrono::steady_clock::now() < deadline);
            EXPECT_TRUE(lwtest::SaveScreenshot(previewShot, "effect_preview_window.png"));
            EXPECT_GE(shownBefore, kShownWhole) << "the picture as it is";
            EXPECT_GE(shownAfter, kShownWhole) << "the picture brightened";
            ClickButton(preview->GetCancelButton());
            PumpMessages();
        }
        ClickButton(dlg.ApplyButton());
        PumpMessages();
        ASSERT_EQ(EffectSession(picture), nullptr);
    }
}

} // namespace
