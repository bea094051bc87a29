// The effect parameter window on its own: a real picture with layers carrying effects, and a
// recording stand-in for the main window.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <functional>
#include <string>
#include <vector>

#include "document/EffectFactory.h"
#include "document/EffectPanel.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "effects/FxBrightContrast.h"
#include "effectpanels/ColorAdjustPanels.h"
#include "effectpanels/EffectParameterDlg.h"
#include "effectpanels/EffectWindowHost.h"
#include "tests/effectsgui/QuietWindowHost.h"
#include "controls/PreviewBoxEx3.h"
#include "effectpanels/PreviewBoxDlg.h"
#include "platform/win32/WinInput.h"
#include "kit/GcButton.h"
#include "kit/GcComboBox.h"
#include "kit/GcLabel.h"
#include "kit/GcTrackBar.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/document/FakeEffect.h"

namespace {

// One finished step as the window handed it over: the layer and its "Level" before and after.
struct HandedStep {
    LW::Layer* layer;
    int before;
    int after;
    bool operator==(const HandedStep&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HandedStep& step)
{
    return out << "{" << step.layer << ", " << step.before << " -> " << step.after << "}";
}

// The main window as the parameter window sees it: every call in order. Steps are recorded on the
// picture as the main window records them.
class RecordingWindowHost : public QuietEffectWindowHost {
public:
    void RecordEffectStep(LW::Layer& layer, const GParamSet& before, const GParamSet& after) override
    {
        calls.push_back("step");
        HandedStep step{&layer, -1, -1};
        before.GetInt("Level", step.before);
        after.GetInt("Level", step.after);
        steps.push_back(step);
        QuietEffectWindowHost::RecordEffectStep(layer, before, after);
    }
    void ApplyEffectSession() override { calls.push_back("apply"); }
    void CancelEffectSession() override { calls.push_back("cancel"); }
    void SetEffectPaintMode(bool paintMode) override { calls.push_back(paintMode ? "paint on" : "paint off"); }
    void InvalidatePictureRect(LW::Picture*, const GRect& rect) override { invalidated.push_back(rect); }
    void CountEffectUsage(const char* name) override { calls.push_back(std::string("count ") + name); }
    void SetMainWindowEnabled(bool enabled) override
    {
        if (!enabled && throwOnDisable)
            throw std::runtime_error("injected");
        mainEnabled = enabled;
    }
    void PushToolMode(int tool) override { calls.push_back("push " + std::to_string(tool)); }
    void PopToolMode() override { calls.push_back("pop"); }
    bool mainEnabled = true;
    bool throwOnDisable = false;
    int Count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }

    std::vector<std::string> calls;
    std::vector<HandedStep> steps;
    std::vector<GRect> invalidated;
};

// An effect panel as the panels are: a borderless form that the effect owns.
class DlgTestPanel : public TForm, public EffectPanel {
public:
    DlgTestPanel() : TForm(nullptr)
    {
        SetBorderStyle(bsNone);
        SetBounds(0, 0, 180, 96);
    }
    void UpdateControls() override { ++loads; }
    int loads = 0;
};

// The fake effect with a panel it owns, or without one.
class PanelFakeEffect : public FakeEffect {
public:
    explicit PanelFakeEffect(bool withPanel) : FakeEffect(nullptr, withPanel ? 5 : 0)
    {
        if (withPanel)
            panel = std::make_unique<DlgTestPanel>();
        // The defaults a reset goes back to: level 1.
        StoreSnapshot(1);
    }
    bool HasPanel() const override { return panel != nullptr; }
    EffectPanel* GetPanel() const override { return panel.get(); }
    std::unique_ptr<DlgTestPanel> panel;
};

class EffectParameterDlgTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        picture = std::make_unique<LW::Picture>(GSize(40, 30));
        ASSERT_TRUE(picture->PushDefaultModalSession());
        dlg = new TEffectParameterDlg(nullptr, host);
        dlg->SetParentWindow(Form(260, 260));
    }
    void TearDown() override
    {
        delete dlg;
        picture.reset();
        GclUninitialize();
        GclInitialize(m_previousModule);
        KitTest::TearDown();
    }

    // A new object layer of the picture with the effect attached (null: none).
    LW::Layer* AddLayer(PanelFakeEffect* effect)
    {
        auto* object = new LW::Object(GPoint(2, 2), GSize(10, 8), picture.get());
        EXPECT_TRUE(picture->InsertLayer(object, -1));
        if (effect) {
            EXPECT_TRUE(object->AttachEffect(effect, 0));
        }
        return object;
    }
    DlgTestPanel* PanelOf(LW::Layer* layer) const
    {
        auto* effect = dynamic_cast<PanelFakeEffect*>(layer->GetEffect());
        return effect ? effect->panel.get() : nullptr;
    }
    // One edit of the layer's effect as its panel makes it: the value, then the panel's notice.
    static void Edit(LW::Layer* layer, int level)
    {
        auto* effect = dynamic_cast<FakeEffect*>(layer->GetEffect());
        ASSERT_NE(effect, nullptr);
        effect->level = level;
        effect->OnPanelChanged();
    }
    static int LevelOf(LW::Layer* layer)
    {
        auto* effect = dynamic_cast<FakeEffect*>(layer->GetEffect());
        return effect ? effect->level : -1;
    }
    // Time passes on the test's clock and the timers that fell due fire.
    static void Wait(std::uint32_t ms)
    {
        lwplatform::test::AdvanceClock(ms);
        PumpMessages();
    }

    RecordingWindowHost host;
    std::unique_ptr<LW::Picture> picture;
    TEffectParameterDlg* dlg = nullptr;

private:
    HINSTANCE m_previousModule = nullptr;
};

TEST_F(EffectParameterDlgTest, BindingLaysOutThePanelAndTheButtonRowsForEachKindOfLayer)
{
    LW::Layer* withPanel = AddLayer(new PanelFakeEffect(true));
    LW::Layer* noPanel = AddLayer(new PanelFakeEffect(false));
    LW::Layer* noEffect = AddLayer(nullptr);
    // The controls start under the row that names the bound effect.
    const int combo = (dlg->TransparencyBar()->GetTop() + dlg->TransparencyBar()->GetHeight() - dlg->BlendModeBox()->GetTop()) + dlg->NameLabel()->GetHeight() + 4;
    const int button = dlg->ApplyButton()->GetHeight();
    ASSERT_EQ(button, 25);
    struct Case {
        const char* name;
        LW::Layer* layer;
        bool enabled;
        bool panel;
    } cases[] = {
        {"panel", withPanel, true, true},
        {"no panel", noPanel, true, false},
        {"no effect", noEffect, false, false},
        {"null", nullptr, false, false},
        {"panel again", withPanel, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg->SetObject(c.layer);
        EXPECT_EQ(dlg->GetObject(), c.layer);
        EXPECT_EQ(dlg->IsEnabled(), c.enabled);
        EXPECT_EQ(dlg->GetWidth(), 212);
        EXPECT_EQ(dlg->FastPreviewButton()->IsVisible(), c.panel);
        EXPECT_EQ(dlg->ResetParamsButton()->IsVisible(), c.panel);
        EXPECT_TRUE(dlg->ApplyButton()->IsVisible());
        EXPECT_TRUE(dlg->CancelButton()->IsVisible());
        EXPECT_TRUE(dlg->PaintBrushButton()->IsVisible());
        const int x = (212 - 89 - 89 - 5) / 2;
        EXPECT_EQ(x, 14);
        EXPECT_EQ(dlg->PaintBrushButton()->GetLeft(), x);
        EXPECT_EQ(dlg->ApplyButton()->GetLeft(), x);
        EXPECT_EQ(dlg->CancelButton()->GetLeft(), x + 89 + 5);
        if (c.panel) {
            DlgTestPanel* panel = PanelOf(c.layer);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(dlg->EmbeddedPanel(), panel);
            EXPECT_EQ(dlg->GetCaption(), GString("Fake"));
            EXPECT_EQ(dlg->NameLabel()->GetLabelText(), GString("Fake"));
            EXPECT_TRUE(panel->Visible());
            EXPECT_EQ(panel->Left(), (212 - 180) / 2);
            EXPECT_EQ(panel->Top(), combo + 10);
            EXPECT_EQ(dlg->PaintBrushButton()->GetTop(), combo + 96 + 15);
            EXPECT_EQ(dlg->FastPreviewButton()->GetLeft(), x + 89 + 5);
            EXPECT_EQ(dlg->ResetParamsButton()->GetLeft(),
                      dlg->FastPreviewButton()->GetLeft() + dlg->FastPreviewButton()->GetWidth() + 5);
            EXPECT_EQ(dlg->GetHeight(), combo + 96 + 75);
        } else {
            EXPECT_EQ(dlg->EmbeddedPanel(), nullptr);
            EXPECT_EQ(dlg->PaintBrushButton()->GetTop(), combo + 10);
            EXPECT_EQ(dlg->GetHeight(), combo + 70);
        }
        EXPECT_EQ(dlg->ApplyButton()->GetTop(), dlg->PaintBrushButton()->GetTop() + button + 5);
    }
    // The panel left the window when another layer was bound, and belongs to its effect still.
    dlg->SetObject(noPanel);
    EXPECT_EQ(PanelOf(withPanel)->Parent(), nullptr);
    EXPECT_FALSE(PanelOf(withPanel)->Visible());
}

// The blend list shows every mode's name whole: each name, in the list's own font, fits the room
// its field leaves beside the drop-down button (frame of two pixels each side, the field's inner
// pixel and the text's indent of two). The transparency bar keeps at least its designed width,
// clear of the list, and both end inside the window's width.
TEST_F(EffectParameterDlgTest, BlendListShowsEveryModeNameWholeBesideOrAboveTheTransparencyBar)
{
    GcComboBox* blend = dlg->BlendModeBox();
    XComboBox* list = blend->GetHostComboBox();
    ASSERT_NE(list, nullptr);
    EXPECT_GE(blend->GetWidth(), 110);
    const int room = blend->GetWidth() - 2 * 2 - GetSystemMetrics(SM_CXVSCROLL) - 2 - 2;
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(*list->Font());
    ASSERT_EQ(list->Items()->Count(), 19);
    for (int i = 0; i < list->Items()->Count(); ++i) {
        const AnsiString name = list->Items()->Strings(i);
        const int width = measure.Canvas()->TextWidth(name);
        EXPECT_GT(width, 0) << name.c_str();
        EXPECT_LE(width, room) << "\"" << name.c_str() << "\" in a list " << blend->GetWidth() << " wide";
    }
    GcTrackBar* bar = dlg->TransparencyBar();
    EXPECT_GE(bar->GetWidth(), 81);
    const GRect listBox(blend->GetLeft(), blend->GetTop(), blend->GetLeft() + blend->GetWidth(), blend->GetTop() + blend->GetHeight());
    const GRect barBox(bar->GetLeft(), bar->GetTop(), bar->GetLeft() + bar->GetWidth(), bar->GetTop() + bar->GetHeight());
    const bool apart = barBox.left >= listBox.right || barBox.top >= listBox.bottom;
    EXPECT_TRUE(apart) << "the bar at " << bar->GetLeft() << "," << bar->GetTop() << " overlaps the list";
    EXPECT_LE(listBox.right, TEffectParameterDlg::kWidth - 5);
    EXPECT_LE(barBox.right, TEffectParameterDlg::kWidth - 5);
    // The buttons start below both rows.
    dlg->SetObject(AddLayer(new PanelFakeEffect(false)));
    dlg->DoLayout();
    EXPECT_GT(dlg->PaintBrushButton()->GetTop(), barBox.bottom);
    EXPECT_GT(dlg->PaintBrushButton()->GetTop(), listBox.bottom);
}

TEST_F(EffectParameterDlgTest, TheSameLayerKeepsTheControlsAndAnotherResetsThemWithoutRecording)
{
    LW::Layer* first = AddLayer(new PanelFakeEffect(true));
    LW::Layer* second = AddLayer(new PanelFakeEffect(true));
    dlg->SetObject(first);
    ASSERT_TRUE(picture->ChangeFxMixOp(first->GetIndex(), 4));
    ASSERT_TRUE(picture->ChangeFxMixTransp(first->GetIndex(), 0, 30));
    // The layer's listeners move the controls without firing their handlers.
    EXPECT_EQ(dlg->BlendModeBox()->GetItemIndex(), 4);
    EXPECT_EQ(dlg->TransparencyBar()->GetPosition(), 30);
    ASSERT_TRUE(picture->ChangeFxPaintMode(first->GetIndex(), true));
    EXPECT_TRUE(dlg->PaintBrushButton()->IsDown());
    EXPECT_EQ(host.calls, std::vector<std::string>{});

    Edit(first, 6);
    ASSERT_TRUE(dlg->HasPendingStep());
    dlg->SetObject(first);
    EXPECT_EQ(dlg->BlendModeBox()->GetItemIndex(), 4);
    EXPECT_EQ(dlg->TransparencyBar()->GetPosition(), 30);
    EXPECT_EQ(host.calls, std::vector<std::string>{}) << "rebinding the same layer records nothing";
    EXPECT_TRUE(dlg->HasPendingStep()) << "the edit still waits for the pause";

    dlg->SetObject(second);
    EXPECT_EQ(dlg->BlendModeBox()->GetItemIndex(), 0);
    EXPECT_EQ(dlg->TransparencyBar()->GetPosition(), 0);
    EXPECT_FALSE(dlg->PaintBrushButton()->IsDown());
    // Another layer: the edit the timer holds lands on the layer it was made on, at once.
    EXPECT_EQ(host.calls, std::vector<std::string>{"step"});
    EXPECT_EQ(host.steps, (std::vector<HandedStep>{{first, 1, 6}}));
    EXPECT_FALSE(dlg->HasPendingStep());
    Wait(1000);
    EXPECT_EQ(host.steps.size(), 1u) << "and only once";
    // The first layer's listeners are gone: its changes no longer reach the controls.
    ASSERT_TRUE(picture->ChangeFxMixOp(first->GetIndex(), 7));
    EXPECT_EQ(dlg->BlendModeBox()->GetItemIndex(), 0);
    // Nor its effect's edits the timer.
    Edit(first, 8);
    EXPECT_FALSE(dlg->HasPendingStep());

    // The session's end unbinds with null after its result was taken: a burst still waiting then
    // is dropped, never recorded on the ended session's layer.
    Edit(second, 3);
    dlg->SetObject(nullptr);
    EXPECT_FALSE(dlg->HasPendingStep());
    Wait(1000);
    EXPECT_EQ(host.Count("step"), 1);
}

TEST_F(EffectParameterDlgTest, DeletingTheBoundLayerUnbindsOnceAndFormerLayersAreLeftAlone)
{
    LW::Layer* bound = AddLayer(new PanelFakeEffect(true));
    LW::Layer* former = AddLayer(new PanelFakeEffect(true));
    dlg->SetObject(former);
    for (int i = 0; i < 1000; ++i)
        dlg->SetObject(bound);
    ASSERT_EQ(dlg->GetObject(), bound);
    ASSERT_NE(dlg->EmbeddedPanel(), nullptr);

    // A layer that once was bound goes: nothing changes.
    ASSERT_TRUE(picture->RemoveLayerDirect(former, true));
    EXPECT_EQ(dlg->GetObject(), bound);
    EXPECT_TRUE(dlg->IsEnabled());

    // The bound layer goes (with its effect and panel): the window lets go of both.
    ASSERT_TRUE(picture->RemoveLayerDirect(bound, true));
    EXPECT_EQ(dlg->GetObject(), nullptr);
    EXPECT_EQ(dlg->EmbeddedPanel(), nullptr);
    EXPECT_FALSE(dlg->IsEnabled());
    EXPECT_TRUE(dlg->GetWinControls().empty());

    // A window destroyed while bound leaves no listener behind on the layer (the layer's later
    // deletion would otherwise call into the freed window).
    LW::Layer* last = AddLayer(new PanelFakeEffect(true));
    dlg->SetObject(last);
    delete dlg;
    dlg = nullptr;
    EXPECT_EQ(PanelOf(last)->Parent(), nullptr) << "the panel went back to its effect";
    EXPECT_TRUE(picture->RemoveLayerDirect(last, true));
}

TEST_F(EffectParameterDlgTest, APanelDeletedWithItsEffectWhileShownLeavesTheWindowFirst)
{
    RegisterEffectPanels();
    auto* object = new LW::Object(GPoint(2, 2), GSize(10, 8), picture.get());
    ASSERT_TRUE(picture->InsertLayer(object, -1));
    ASSERT_TRUE(object->AttachEffect(new FxBrightContrast(), 0));
    dlg->SetObject(object);
    ASSERT_NE(dynamic_cast<TFxBrightContrastDlg*>(dlg->EmbeddedPanel()), nullptr);
    // The effect goes without the window being unbound first.
    object->DetachEffect(false, false, true);
    EXPECT_EQ(dlg->EmbeddedPanel(), nullptr);
    EXPECT_TRUE(dlg->GetWinControls().empty());
    // Rebinding and destroying the window touch no freed panel.
    LW::Layer* other = AddLayer(new PanelFakeEffect(true));
    dlg->SetObject(other);
    EXPECT_EQ(dlg->EmbeddedPanel(), PanelOf(other));
    UnregisterEffectPanels();
}

TEST_F(EffectParameterDlgTest, NoticesResetAndButtonsReachTheMainWindow)
{
    LW::Layer* layer = AddLayer(new PanelFakeEffect(true));
    dlg->SetObject(layer);
    PanelFakeEffect other(true);
    other.level = 5;
    other.OnPanelChanged();
    EXPECT_FALSE(dlg->HasPendingStep()) << "an effect the window is not bound to is not heard";
    Edit(layer, 2);
    EXPECT_TRUE(dlg->HasPendingStep());
    EXPECT_EQ(host.calls, std::vector<std::string>{}) << "nothing is recorded before the pause";

    Wait(TEffectParameterDlg::kStepDelay);
    ASSERT_EQ(host.steps, (std::vector<HandedStep>{{layer, 1, 2}}));

    // A reset is one more change of a burst: the pause is counted from it.
    Edit(layer, 9);
    Wait(TEffectParameterDlg::kStepDelay - 50);
    ClickLeft(*dlg->ResetParamsButton(), GPoint(3, 3));
    EXPECT_EQ(LevelOf(layer), 1);
    Wait(TEffectParameterDlg::kStepDelay - 1);
    EXPECT_EQ(host.steps.size(), 1u);
    Wait(1);
    EXPECT_EQ(host.steps, (std::vector<HandedStep>{{layer, 1, 2}, {layer, 2, 1}}));

    // Apply and Cancel hand a waiting step over before the session ends; with none waiting they
    // hand over nothing.
    host.calls.clear();
    ClickLeft(*dlg->PaintBrushButton(), GPoint(3, 3));
    ClickLeft(*dlg->PaintBrushButton(), GPoint(3, 3));
    Edit(layer, 4);
    ClickLeft(*dlg->ApplyButton(), GPoint(3, 3));
    ClickLeft(*dlg->CancelButton(), GPoint(3, 3));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"paint on", "paint off", "step", "apply", "cancel"}));
    EXPECT_EQ(host.steps.back(), (HandedStep{layer, 1, 4}));
    Wait(1000);
    EXPECT_EQ(host.steps.size(), 3u) << "each burst once";

    // Without a bound layer the window is disabled and hears nothing.
    dlg->SetObject(nullptr);
    host.calls.clear();
    other.level = 6;
    other.OnPanelChanged();
    Edit(layer, 5);
    EXPECT_FALSE(dlg->HasPendingStep());
    EXPECT_EQ(host.calls, std::vector<std::string>{});
}

TEST_F(EffectParameterDlgTest, TransparencyRecordsFromTheValueBeforeTheChangeAndCounts)
{
    LW::Layer* layer = AddLayer(new PanelFakeEffect(true));
    dlg->SetObject(layer);
    GcTrackBar* bar = dlg->TransparencyBar();
    ASSERT_TRUE(picture->ChangeFxMixTransp(layer->GetIndex(), 0, 20));
    ASSERT_EQ(bar->GetPosition(), 20);

    // A click on the rail: the thumb jumps (tracking) and the release records from 20.
    const int y = bar->GetHeight() / 2;
    PressLeft(*bar, GPoint(bar->GetWidth() - 2, y));
    EXPECT_EQ(layer->GetFxMixTransp(), 100) << "the picture follows at once";
    EXPECT_FALSE(host.invalidated.empty());
    ReleaseLeft(*bar, GPoint(bar->GetWidth() - 2, y));
    EXPECT_EQ(host.Count("count FxPaintModeTranspChanged"), 1);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(layer->GetFxMixTransp(), 20);
    EXPECT_EQ(bar->GetPosition(), 20);

    // A press and release on the thumb that moves nothing records nothing.
    const int thumb = bar->GetThumbX() + bar->GetThumbWidth() / 2;
    PressLeft(*bar, GPoint(thumb, y));
    ReleaseLeft(*bar, GPoint(thumb, y));
    EXPECT_EQ(host.Count("count FxPaintModeTranspChanged"), 1);
    EXPECT_EQ(layer->GetFxMixTransp(), 20);
}

// ---- Parameter steps on the test's clock ----

TEST_F(EffectParameterDlgTest, EditsLessThanTheDelayApartBecomeOneStepTheDelayAfterTheLast)
{
    constexpr std::uint32_t delay = TEffectParameterDlg::kStepDelay;
    struct Move {
        std::uint32_t after; // ms after the move before
        int level;
    };
    struct Case {
        const char* name;
        std::vector<Move> edits;
        std::vector<std::pair<int, int>> steps; // Level before and after each step
    } cases[] = {
        {"three moves 100 ms apart", {{0, 2}, {100, 3}, {100, 4}}, {{1, 4}}},
        {"moves just inside the delay", {{0, 2}, {delay - 1, 3}, {delay - 1, 4}}, {{1, 4}}},
        {"away and back", {{0, 5}, {100, 1}}, {}},
        {"two bursts", {{0, 2}, {delay, 3}}, {{1, 2}, {2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.steps.clear();
        LW::Layer* layer = AddLayer(new PanelFakeEffect(true));
        dlg->SetObject(layer);
        for (const Move& move : c.edits) {
            Wait(move.after);
            Edit(layer, move.level);
        }
        std::vector<HandedStep> expected;
        for (const auto& [before, after] : c.steps)
            expected.push_back({layer, before, after});
        // Nothing of the last burst before the pause is over; all of it right then.
        Wait(delay - 1);
        EXPECT_EQ(host.steps.size(), expected.empty() ? 0u : expected.size() - 1);
        Wait(1);
        EXPECT_EQ(host.steps, expected);
        EXPECT_FALSE(dlg->HasPendingStep());
        Wait(10 * delay);
        EXPECT_EQ(host.steps, expected) << "the timer fires once per burst";
        // The picture's history holds the steps the window handed over, and undoing them all
        // brings the effect back to where it started.
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_TRUE(picture->Undo());
        EXPECT_EQ(LevelOf(layer), c.steps.empty() ? c.edits.back().level : c.steps.front().first);
        Wait(10 * delay);
        EXPECT_EQ(host.steps, expected) << "undoing records nothing";
    }
}

// Values loaded into the bound effect as a whole reach the window too: a preset becomes a step;
// an undo or redo of a step becomes none (and leaves the redo in place); an edit after an undo
// starts from the undone state.
TEST_F(EffectParameterDlgTest, PresetsUndoAndRedoOfTheBoundEffectReachTheWindow)
{
    LW::Layer* layer = AddLayer(new PanelFakeEffect(true));
    dlg->SetObject(layer);
    auto* effect = dynamic_cast<FakeEffect*>(layer->GetEffect());
    ASSERT_NE(effect, nullptr);
    effect->level = 8;
    effect->ApplyPreset(0);
    EXPECT_TRUE(dlg->HasPendingStep()) << "the loaded preset is heard";
    Wait(TEffectParameterDlg::kStepDelay);
    ASSERT_EQ(host.steps, (std::vector<HandedStep>{{layer, 1, 8}}));
    Edit(layer, 3);
    Wait(TEffectParameterDlg::kStepDelay);
    ASSERT_EQ(host.steps.size(), 2u);

    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(LevelOf(layer), 8);
    EXPECT_TRUE(dlg->HasPendingStep()) << "the undo is heard";
    Wait(10 * TEffectParameterDlg::kStepDelay);
    EXPECT_EQ(host.steps.size(), 2u);
    ASSERT_TRUE(picture->CanRedo()) << "no step was recorded over the redo";
    ASSERT_TRUE(picture->Redo());
    EXPECT_EQ(LevelOf(layer), 3);
    Wait(10 * TEffectParameterDlg::kStepDelay);
    EXPECT_EQ(host.steps.size(), 2u);

    ASSERT_TRUE(picture->Undo());
    Edit(layer, 7);
    Wait(TEffectParameterDlg::kStepDelay);
    EXPECT_EQ(host.steps.back(), (HandedStep{layer, 8, 7}));
}

// A burst still waiting when the session ends through the window, or when another layer is
// bound, is handed over at once and only once; where nothing is left to record it on (unbound,
// the layer or effect gone, the window gone) it is dropped, and no timer fires later.
TEST_F(EffectParameterDlgTest, AWaitingStepIsHandedOverOnceOrDroppedAndNoTimerOutlivesItsWindow)
{
    struct Case {
        const char* name;
        std::function<void(LW::Layer*)> act;
        std::size_t steps;
        // The layer's effect is still there and no window listens to it any more.
        bool unheardAfter;
    } cases[] = {
        {"Apply", [this](LW::Layer*) { dlg->Apply(); }, 1, false},
        {"Cancel", [this](LW::Layer*) { dlg->Cancel(); }, 1, false},
        {"the main window records the waiting step twice",
         [this](LW::Layer*) {
             dlg->RecordPendingStep();
             dlg->RecordPendingStep();
         },
         1, false},
        {"another layer bound", [this](LW::Layer*) { dlg->SetObject(AddLayer(new PanelFakeEffect(false))); }, 1, true},
        {"unbound", [this](LW::Layer*) { dlg->SetObject(nullptr); }, 0, true},
        {"layer deleted", [this](LW::Layer* layer) { ASSERT_TRUE(picture->RemoveLayerDirect(layer, true)); }, 0,
         false},
        {"effect deleted", [](LW::Layer* layer) { layer->DetachEffect(false, false, true); }, 0, false},
        {"window destroyed",
         [this](LW::Layer*) {
             delete dlg;
             dlg = nullptr;
         },
         0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!dlg) {
            dlg = new TEffectParameterDlg(nullptr, host);
            dlg->SetParentWindow(Form(260, 260));
        }
        host.steps.clear();
        // Without a panel: the window embeds nothing that the effect's deletion could take away.
        LW::Layer* layer = AddLayer(new PanelFakeEffect(false));
        dlg->SetObject(layer);
        Edit(layer, 5);
        Wait(100);
        c.act(layer);
        EXPECT_EQ(host.steps.size(), c.steps);
        if (c.steps == 1 && !host.steps.empty()) {
            EXPECT_EQ(host.steps[0], (HandedStep{layer, 1, 5}));
        }
        EXPECT_FALSE(dlg && dlg->HasPendingStep());
        Wait(10 * TEffectParameterDlg::kStepDelay);
        EXPECT_EQ(host.steps.size(), c.steps) << "a timer fired after the step was decided";
        if (c.unheardAfter) {
            Edit(layer, 6);
            Wait(10 * TEffectParameterDlg::kStepDelay);
            EXPECT_EQ(host.steps.size(), c.steps) << "the window still listens to the effect";
        }
    }
}

TEST_F(EffectParameterDlgTest, AnEffectsChangeReachesOnlyTheWindowBoundToIt)
{
    RecordingWindowHost otherHost;
    auto* other = new TEffectParameterDlg(nullptr, otherHost);
    other->SetParentWindow(Form(260, 260));
    LW::Layer* a = AddLayer(new PanelFakeEffect(true));
    LW::Layer* b = AddLayer(new PanelFakeEffect(true));
    dlg->SetObject(a);
    other->SetObject(b);

    Edit(a, 3);
    EXPECT_TRUE(dlg->HasPendingStep());
    EXPECT_FALSE(other->HasPendingStep());
    Edit(b, 4);
    EXPECT_TRUE(other->HasPendingStep());
    Wait(TEffectParameterDlg::kStepDelay);
    EXPECT_EQ(host.steps, (std::vector<HandedStep>{{a, 1, 3}}));
    EXPECT_EQ(otherHost.steps, (std::vector<HandedStep>{{b, 1, 4}}));

    // A destroyed window is no longer told (it would be called freed).
    delete other;
    Edit(b, 6);
    EXPECT_FALSE(dlg->HasPendingStep());

    // Rebinding moves the subscription along.
    dlg->SetObject(b);
    Edit(a, 9);
    EXPECT_FALSE(dlg->HasPendingStep()) << "the layer bound before is not heard any more";
    Edit(b, 7);
    Wait(TEffectParameterDlg::kStepDelay);
    EXPECT_EQ(host.steps.back(), (HandedStep{b, 4, 7}));
    EXPECT_EQ(otherHost.steps.size(), 1u);
}

// ---- The fast-preview window ----

// The document's effect factory for the copies: fake effects with a panel.
class PreviewCopies : public LW::EffectFactory {
public:
    LW::Effect* CreateEffect(EffectId id, int) override
    {
        ++made;
        return id == 5 ? new PanelFakeEffect(true) : nullptr;
    }
    int made = 0;
};

class PreviewWindowTest : public EffectParameterDlgTest {
protected:
    void SetUp() override
    {
        EffectParameterDlgTest::SetUp();
        m_previousFactory = LW::SetEffectFactory(&copies);
        layer = AddLayer(new PanelFakeEffect(true));
        dlg->SetObject(layer);
        bound = dynamic_cast<FakeEffect*>(layer->GetEffect());
        bound->level = 4;
    }
    void TearDown() override
    {
        LW::SetEffectFactory(m_previousFactory);
        EffectParameterDlgTest::TearDown();
    }
    FakeEffect* Copy() const { return dynamic_cast<FakeEffect*>(dlg->GetPreviewEffect()); }
    void ExpectAllEnabled()
    {
        EXPECT_EQ(dlg->GetPreviewWindow(), nullptr);
        EXPECT_TRUE(host.mainEnabled);
        for (GcButton* button : {dlg->PaintBrushButton(), dlg->FastPreviewButton(), dlg->ResetParamsButton(),
                                 dlg->ApplyButton(), dlg->CancelButton()})
            EXPECT_TRUE(button->IsEnabled());
    }

    PreviewCopies copies;
    LW::Layer* layer = nullptr;
    FakeEffect* bound = nullptr;

private:
    LW::EffectFactory* m_previousFactory = nullptr;
};

TEST_F(PreviewWindowTest, OpeningCopiesTheEffectDisablesEverythingAndCopyEditsOnlyRender)
{
    ClickLeft(*dlg->FastPreviewButton(), GPoint(3, 3));
    TPreviewBoxDlg* window = dlg->GetPreviewWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(Copy(), nullptr);
    EXPECT_NE(Copy(), bound);
    EXPECT_EQ(Copy()->level, 4) << "the copy starts with the bound effect's parameters";
    EXPECT_FALSE(host.mainEnabled);
    EXPECT_FALSE(dlg->ApplyButton()->IsEnabled());
    EXPECT_FALSE(dlg->FastPreviewButton()->IsEnabled());
    EXPECT_TRUE(window->Visible());
    EXPECT_EQ(window->GetCaption(), GString("Snelvoorbeeld"));
    auto* copyPanel = dynamic_cast<TWinControl*>(Copy()->GetPanel());
    ASSERT_NE(copyPanel, nullptr);
    EXPECT_EQ(copyPanel->Parent(), window);
    // Too small a size is refused.
    window->SetBounds(window->Left(), window->Top(), 300, 200);
    EXPECT_GE(window->Width(), TPreviewBoxDlg::kMinWidth);
    EXPECT_GE(window->Height(), TPreviewBoxDlg::kMinHeight);

    // An edit of the copy renders the preview again and leaves the timer alone; so does a notice
    // of the bound effect while the preview is open.
    Copy()->level = 9;
    Copy()->OnPanelChanged();
    bound->OnPanelChanged();
    EXPECT_FALSE(dlg->HasPendingStep());
    EXPECT_EQ(bound->level, 4);
    // A second open while one is open does nothing.
    dlg->OpenPreview();
    EXPECT_EQ(copies.made, 1);
}

TEST_F(PreviewWindowTest, OkHandsTheParametersOverWithOneTimerRestartAndTheOthersChangeNothing)
{
    const struct {
        const char* name;
        bool accepts;
        std::function<void(TPreviewBoxDlg&)> end;
    } cases[] = {
        {"OK", true, [](TPreviewBoxDlg& w) { ClickLeft(*w.GetOkButton(), GPoint(5, 5)); }},
        {"Cancel", false, [](TPreviewBoxDlg& w) { ClickLeft(*w.GetCancelButton(), GPoint(5, 5)); }},
        {"Escape", false,
         [](TPreviewBoxDlg& w) {
             w.GetPreviewBox()->SetFocus();
             PumpMessages();
             lwplatform::InjectKeyPress(VK_ESCAPE);
             PumpMessages();
         }},
        {"close box", false, [](TPreviewBoxDlg& w) { w.Close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bound->level = 4;
        host.calls.clear();
        dlg->OpenPreview();
        TPreviewBoxDlg* window = dlg->GetPreviewWindow();
        ASSERT_NE(window, nullptr);
        Copy()->level = 12;
        c.end(*window);
        PumpMessages();
        EXPECT_EQ(bound->level, c.accepts ? 12 : 4);
        EXPECT_EQ(dlg->HasPendingStep(), c.accepts);
        // Taken-over values become one step after the pause; the others none.
        Wait(TEffectParameterDlg::kStepDelay);
        EXPECT_EQ(host.Count("step"), c.accepts ? 1 : 0);
        if (c.accepts && !host.steps.empty()) {
            EXPECT_EQ(host.steps.back().layer, layer);
            EXPECT_EQ(host.steps.back().after, 12);
        }
        host.steps.clear();
        ExpectAllEnabled();
    }
}

TEST_F(PreviewWindowTest, AFailureWhileOpeningAndARebindLeaveEverythingEnabled)
{
    host.throwOnDisable = true;
    dlg->OpenPreview();
    ExpectAllEnabled();
    host.throwOnDisable = false;

    // Rebinding while the preview is open ends it without accepting.
    dlg->OpenPreview();
    ASSERT_NE(dlg->GetPreviewWindow(), nullptr);
    Copy()->level = 30;
    LW::Layer* other = AddLayer(new PanelFakeEffect(true));
    dlg->SetObject(other);
    PumpMessages();
    EXPECT_EQ(bound->level, 4);
    ExpectAllEnabled();

    // The bound layer going while the preview is open ends it too.
    dlg->OpenPreview();
    ASSERT_NE(dlg->GetPreviewWindow(), nullptr);
    ASSERT_TRUE(picture->RemoveLayerDirect(other, true));
    PumpMessages();
    EXPECT_EQ(dlg->GetPreviewWindow(), nullptr);
    EXPECT_TRUE(host.mainEnabled);
    EXPECT_FALSE(dlg->IsEnabled()) << "nothing bound any more";

    // Without a bound effect there is nothing to preview.
    dlg->SetObject(nullptr);
    const int made = copies.made;
    dlg->OpenPreview();
    EXPECT_EQ(copies.made, made);
    EXPECT_EQ(dlg->GetPreviewWindow(), nullptr);
}

} // namespace
