// The levels panel on its real effect: what each control stores in the channel the selector
// names, the gamma bar's scale and gamma 0, the pipette through the main window's interface, and
// the histogram of the layer the parameter window shows the panel for.
#include "tests/effectsgui/EffectPanelTestSupport.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "controls/HiLoBar.h"
#include "controls/Histogram.h"
#include "document/EffectFactory.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "effects/FxLevelBalance.h"
#include "effectpanels/EffectParameterDlg.h"
#include "effectpanels/EffectWindowHost.h"
#include "tests/effectsgui/QuietWindowHost.h"
#include "effectpanels/LevelsPanel.h"
#include "kit/GcButton.h"
#include "kit/TFloatEdit.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/ComCtrls.h"

namespace {

// The main window as the panels see it: the tool calls in order.
class LevelsRecordingHost : public QuietEffectWindowHost {
public:
    void PushToolMode(int tool) override { calls.push_back("push " + std::to_string(tool)); }
    void PopToolMode() override { calls.push_back("pop"); }
    std::vector<std::string> calls;
};

// The fast-preview window's copies of the levels effect.
class LevelsCopies : public LW::EffectFactory {
public:
    LW::Effect* CreateEffect(EffectId id, int) override { return id == 42 ? new FxLevelBalance() : nullptr; }
};

class LevelsPanelTest : public ColorEffectPanelTest {
protected:
    FxLevelBalance& Fx() const { return dynamic_cast<FxLevelBalance&>(*effect); }
    // Presses the upper (up) or lower (down) half of an up-down.
    static void Arrow(TUpDown* arrows, bool up) { Click(arrows, arrows->Width() / 2, up ? 4 : arrows->Height() - 4); }
    // Drags a marker of a two-marker bar from one position to another.
    static void Drag(THiLoBar* bar, int from, int to)
    {
        Press(bar, bar->PixelOf(from), 5, true);
        MoveTo(bar, bar->PixelOf(to), 5);
        Press(bar, bar->PixelOf(to), 5, false);
        SeparateClicks();
    }

    LevelsRecordingHost windowHost;
};

TEST_F(LevelsPanelTest, EachControlStoresIntoTheChannelTheSelectorNamesWithOneNotice)
{
    auto& dlg = Make<FxLevelBalance, TFxLevelBalanceDlg>();
    EXPECT_EQ(dlg.ClientWidth(), 208);
    EXPECT_EQ(dlg.ClientHeight(), 261);
    EXPECT_EQ(std::string(dlg.Label1->Caption().c_str()), "Kanaal:");
    EXPECT_EQ(std::string(dlg.GammaLabel->Caption().c_str()), "Gamma:");
    EXPECT_EQ(dlg.Channel->Items()->Count(), 4);
    EXPECT_TRUE(dlg.InBar->Down());
    EXPECT_EQ(dlg.GammaBar->Position(), 100);
    const struct {
        const char* name;
        std::function<void()> act;
        std::function<double(const LevelsParams&)> value;
        double expected;
        int notices; // -1: at least one
    } rows[] = {
        {"input low typed", [&] { Type(dlg.InLowEdit, "7"); }, [](const LevelsParams& p) { return p.inLow[3]; }, 7, 1},
        {"input high arrow down", [&] { Arrow(dlg.InHiEditA, false); },
         [](const LevelsParams& p) { return p.inHigh[3]; }, 254, 1},
        {"output low arrow up", [&] { Arrow(dlg.OutLowEditA, true); },
         [](const LevelsParams& p) { return p.outLow[3]; }, 1, 1},
        {"output high typed", [&] { Type(dlg.OutHiEdit, "200"); },
         [](const LevelsParams& p) { return p.outHigh[3]; }, 200, -1},
        {"input bar's white end dragged", [&] { Drag(dlg.InBar, 254, 128); },
         [](const LevelsParams& p) { return p.inHigh[3]; }, double(dlg.InBar->PositionAt(dlg.InBar->PixelOf(128))), -1},
        {"output bar's black end dragged", [&] { Drag(dlg.OutBar, 1, 60); },
         [](const LevelsParams& p) { return p.outLow[3]; }, double(dlg.OutBar->PositionAt(dlg.OutBar->PixelOf(60))), -1},
        {"gamma bar to its start", [&] { Key(dlg.GammaBar, VK_HOME); },
         [](const LevelsParams& p) { return p.gamma[3]; }, 0.1, 1},
        {"gamma bar to its end", [&] { Key(dlg.GammaBar, VK_END); },
         [](const LevelsParams& p) { return p.gamma[3]; }, 10, 1},
        {"gamma typed", [&] { Type(dlg.GammaEdit, "2"); }, [](const LevelsParams& p) { return p.gamma[3]; }, 2, 1},
        {"program text in an edit", [&] { dlg.InLowEdit->SetText("99"); },
         [](const LevelsParams& p) { return p.inLow[3]; }, 7, 0},
        {"program text in the gamma edit", [&] { dlg.GammaEdit->SetText("3"); },
         [](const LevelsParams& p) { return p.gamma[3]; }, 2, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t before = Notices();
        row.act();
        EXPECT_NEAR(row.value(Fx().Values()), row.expected, 1e-9);
        if (row.notices < 0) {
            EXPECT_GT(Notices(), before);
        } else {
            EXPECT_EQ(Notices(), before + static_cast<std::size_t>(row.notices));
        }
    }
    // The input bar set both ends; the edits and arrows follow the bars.
    LevelsParams p = Fx().Values();
    EXPECT_EQ(p.inLow[3], 7);
    EXPECT_EQ(dlg.InHiEdit->Position(), p.inHigh[3]);
    EXPECT_EQ(dlg.InHiEditA->Position(), p.inHigh[3]);
    EXPECT_EQ(dlg.OutLowEditA->Position(), p.outLow[3]);
    EXPECT_EQ(dlg.OutLowEdit->Position(), p.outLow[3]);
    EXPECT_EQ(dlg.GammaBar->Position(), 130) << "trunc(log10(2 x 10) x 100 + 0.5)";
    EXPECT_EQ(p.inLow[0], 0) << "the colour channels are untouched";

    // A reload stores nothing and notifies nothing.
    GParamSet before = Params();
    std::size_t notices = Notices();
    effect->UpdatePanel();
    EXPECT_TRUE(Params().IsEqual(before));
    EXPECT_EQ(Notices(), notices);

    // The selector changes Mode only: nobody is told, and the controls show that channel.
    const int selectorChannels[4] = {3, 0, 1, 2};
    for (int selector = 0; selector < 4; ++selector)
        EXPECT_EQ(TFxLevelBalanceDlg::ChannelOfSelector(selector), selectorChannels[selector]);
    Key(dlg.Channel, VK_DOWN);
    EXPECT_EQ(Fx().Values().mode, 1);
    EXPECT_EQ(Notices(), notices);
    EXPECT_EQ(dlg.InHiEdit->Position(), 255);
    EXPECT_EQ(dlg.GammaBar->Position(), 100);
    Type(dlg.InLowEdit, "5");
    EXPECT_EQ(Fx().Values().inLow[0], 5) << "selector 1 edits red";
    EXPECT_EQ(Fx().Values().inLow[3], 7);
    Key(dlg.Channel, VK_DOWN);
    Key(dlg.GammaBar, VK_HOME);
    EXPECT_DOUBLE_EQ(Fx().Values().gamma[1], 0.1) << "selector 2 edits green";
}

TEST_F(LevelsPanelTest, GammaBarScaleAndAStoredGammaOfZero)
{
    const struct {
        int position;
        double gamma;
    } scale[] = {{0, 0.1}, {100, 1.0}, {200, 10.0}};
    for (const auto& s : scale) {
        EXPECT_NEAR(TFxLevelBalanceDlg::GammaOfBar(s.position), s.gamma, 1e-12) << s.position;
        EXPECT_EQ(TFxLevelBalanceDlg::GammaBarPosition(s.gamma), s.position) << s.gamma;
    }
    EXPECT_EQ(TFxLevelBalanceDlg::GammaBarPosition(0.0), 0);
    EXPECT_EQ(TFxLevelBalanceDlg::GammaBarPosition(-1.0), 0);
    EXPECT_EQ(TFxLevelBalanceDlg::GammaBarPosition(std::nan("")), 0);

    auto& dlg = Make<FxLevelBalance, TFxLevelBalanceDlg>();
    for (const auto& s : scale) {
        LevelsParams p = Fx().Values();
        p.gamma[3] = s.gamma;
        Fx().SetValues(p);
        effect->UpdatePanel();
        EXPECT_EQ(dlg.GammaBar->Position(), s.position) << s.gamma;
    }
    // Gamma 0 (the channel keeps its table): the bar at its minimum, the edit at its limit, and the
    // effect keeps 0.
    LevelsParams p = Fx().Values();
    p.gamma[3] = 0;
    Fx().SetValues(p);
    const std::size_t notices = Notices();
    effect->UpdatePanel();
    EXPECT_EQ(dlg.GammaBar->Position(), 0);
    EXPECT_NEAR(dlg.GammaEdit->Position(), 0.1, 1e-6);
    EXPECT_EQ(Fx().Values().gamma[3], 0.0);
    EXPECT_EQ(Notices(), notices);
}

TEST_F(LevelsPanelTest, PipetteSwitchesTheToolThroughTheMainWindowAndIsOffInThePreview)
{
    auto& dlg = Make<FxLevelBalance, TFxLevelBalanceDlg>();
    GcButton* pipette = dlg.PipetteButton();
    ASSERT_NE(pipette, nullptr);
    EXPECT_FALSE(pipette->IsEnabled()) << "no way to the main window yet";
    LW::Picture picture(GSize(4, 4));
    LW::Layer* layer = picture.GetLayer(0);
    ASSERT_NE(layer, nullptr);
    dlg.ShownForLayer(*layer, &windowHost);
    EXPECT_TRUE(pipette->IsEnabled());
    ClickLeft(*pipette, GPoint(5, 5));
    EXPECT_TRUE(pipette->IsDown());
    SeparateClicks();
    ClickLeft(*pipette, GPoint(5, 5));
    EXPECT_FALSE(pipette->IsDown());
    EXPECT_EQ(windowHost.calls, (std::vector<std::string>{"push 200", "pop"}));
    SeparateClicks();
    ClickLeft(*pipette, GPoint(5, 5));
    dlg.ReleasePipette();
    EXPECT_FALSE(pipette->IsDown());
    EXPECT_EQ(windowHost.calls, (std::vector<std::string>{"push 200", "pop", "push 200"})) << "no click action";
    EXPECT_TRUE(host.changedEffects.empty());

    // In the fast-preview window the copy's pipette stays off.
    dlg.ShownForLayer(*layer, nullptr);
    EXPECT_FALSE(pipette->IsEnabled());
    SeparateClicks();
    ClickLeft(*pipette, GPoint(5, 5));
    EXPECT_EQ(windowHost.calls.size(), 3u);

    // The panel dies with its effect while the pipette is down: nothing is left to call.
    dlg.ShownForLayer(*layer, &windowHost);
    SeparateClicks();
    ClickLeft(*pipette, GPoint(5, 5));
    ASSERT_TRUE(pipette->IsDown());
    effect.reset();
    PumpMessages();
    EXPECT_EQ(windowHost.calls.back(), "push 200");
}

TEST_F(LevelsPanelTest, HistogramCountsTheLayerThePanelIsShownForOnceForEachLayer)
{
    LW::Picture picture(GSize(40, 30));
    ASSERT_TRUE(picture.PushDefaultModalSession());
    // Two object layers of 4 x 2 pixels: the first with red 10 everywhere and green 20 / 30,
    // blue 40; the second all white.
    const auto addLayer = [&](std::uint32_t (*pixel)(int)) {
        auto* object = new LW::Object(GPoint(1, 1), GSize(4, 2), &picture);
        EXPECT_TRUE(picture.InsertLayer(object, -1));
        std::uint32_t* bits = object->GetPixMap()->GetBits();
        for (int i = 0; i < 8; ++i)
            bits[i] = pixel(i);
        EXPECT_TRUE(object->AttachEffect(new FxLevelBalance(), 0));
        return object;
    };
    LW::Layer* first = addLayer([](int i) { return 0xFF000000u | (10u << 16) | ((i < 3 ? 20u : 30u) << 8) | 40u; });
    LW::Layer* second = addLayer([](int) { return 0xFFFFFFFFu; });

    auto* dlg = new TEffectParameterDlg(nullptr, windowHost);
    dlg->SetParentWindow(Form(260, 400));
    dlg->SetObject(first);
    auto* panel = dynamic_cast<TFxLevelBalanceDlg*>(dlg->EmbeddedPanel());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->PipetteButton()->IsEnabled()) << "the parameter window hands over the main window";
    int* counts = panel->Histogram->Counts();
    EXPECT_EQ(counts[10], 8) << "red";
    EXPECT_EQ(counts[256 + 20], 3) << "green";
    EXPECT_EQ(counts[256 + 30], 5);
    EXPECT_EQ(counts[512 + 40], 8) << "blue";
    EXPECT_EQ(counts[255], 0);
    // Only the selected channel's curve: grey for selector 0, then red.
    EXPECT_TRUE(panel->Histogram->Gray());
    EXPECT_FALSE(panel->Histogram->Red());
    Key(panel->Channel, VK_DOWN);
    EXPECT_TRUE(panel->Histogram->Red());
    EXPECT_FALSE(panel->Histogram->Gray());
    EXPECT_FALSE(panel->Histogram->Green());

    // The main window binds again at every synchronisation: the same layer is not counted again.
    first->GetPixMap(true)->GetBits()[0] = 0xFF000000u;
    dlg->SetObject(first);
    EXPECT_EQ(counts[10], 8);
    // The second layer's panel counts its own layer.
    dlg->SetObject(second);
    auto* other = dynamic_cast<TFxLevelBalanceDlg*>(dlg->EmbeddedPanel());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Histogram->Counts()[255], 8);
    EXPECT_EQ(other->Histogram->Counts()[10], 0);

    // The preview window's copy shows the same layer's counts, and its pipette is off.
    LevelsCopies copies;
    LW::EffectFactory* previous = LW::SetEffectFactory(&copies);
    dlg->OpenPreview();
    ASSERT_NE(dlg->GetPreviewEffect(), nullptr);
    auto* copyPanel = dynamic_cast<TFxLevelBalanceDlg*>(dlg->GetPreviewEffect()->GetPanel());
    ASSERT_NE(copyPanel, nullptr);
    EXPECT_FALSE(copyPanel->PipetteButton()->IsEnabled());
    EXPECT_EQ(copyPanel->Histogram->Counts()[255], 8);
    dlg->EndPreview(false);
    PumpMessages();
    LW::SetEffectFactory(previous);
    delete dlg;
}

} // namespace
