// The tone-curve panel on its real effect: its state after construction, the channel list that
// shows a curve as stored, Delete and Smooth, the white point, freehand tables that survive mode
// switches on other channels, and the mode the control edits in after a reload and in the
// preview's copy.
#include "tests/effectsgui/EffectPanelTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controls/CurveEdit.h"
#include "document/Picture.h"
#include "effects/FxToneCurve.h"
#include "effectpanels/EffectWindowHost.h"
#include "tests/effectsgui/QuietWindowHost.h"
#include "effectpanels/ToneCurvePanel.h"
#include "kit/GcButton.h"
#include "libs/GCL/GColor.h"

namespace {

// The main window's tool calls, counted.
class ToneCurveToolHost : public QuietEffectWindowHost {
public:
    void PushToolMode(int tool) override { pushed = tool; }
    void PopToolMode() override { ++pops; }
    int pushed = 0;
    int pops = 0;
};

class ToneCurvePanelTest : public ColorEffectPanelTest {
protected:
    FxToneCurve& Fx() const { return dynamic_cast<FxToneCurve&>(*effect); }
    // The client point of the curve control nearest to a table position (input i, output v), and
    // the table position the control reads there.
    static TPoint CurvePoint(const TCurveEdit* control, int i, int v, GPoint* read = nullptr)
    {
        const double s = control->Width() / 256.0;
        TPoint best(0, 0);
        GPoint got(-1000, -1000);
        for (int px = 0; px < control->Width(); ++px) {
            const int x = static_cast<int>(std::trunc(px / s)) - 1;
            if (std::abs(x - i) < std::abs(got.x - i)) {
                got.x = x;
                best.x = px;
            }
        }
        for (int py = 0; py < control->Height(); ++py) {
            const int y = 256 - static_cast<int>(std::trunc(py / s));
            if (std::abs(y - v) < std::abs(got.y - v)) {
                got.y = y;
                best.y = py;
            }
        }
        if (read)
            *read = got;
        return best;
    }
    static GPoint ClickCurve(TCurveEdit* control, int i, int v)
    {
        GPoint read;
        const TPoint p = CurvePoint(control, i, v, &read);
        Click(control, p.x, p.y);
        return read;
    }
    // A freehand stroke from (i0, v0) to (i1, v1).
    static void Stroke(TCurveEdit* control, int i0, int v0, int i1, int v1)
    {
        const TPoint a = CurvePoint(control, i0, v0);
        const TPoint b = CurvePoint(control, i1, v1);
        Press(control, a.x, a.y, true);
        MoveTo(control, b.x, b.y);
        Press(control, b.x, b.y, false);
        SeparateClicks();
    }
    static std::vector<std::uint8_t> TableOf(const CurveChannel& c) { return {c.Table(), c.Table() + 256}; }
    static std::vector<GPoint> PointsOf(const CurveChannel& c) { return {c.Points().begin(), c.Points().end()}; }
    void ChooseMode(TFxToneCurveDlg& dlg, int mode)
    {
        while (dlg.ModeBox->ItemIndex() > mode)
            Key(dlg.ModeBox, VK_UP);
        while (dlg.ModeBox->ItemIndex() < mode)
            Key(dlg.ModeBox, VK_DOWN);
    }
    void ChooseChannel(TFxToneCurveDlg& dlg, int channel)
    {
        while (dlg.ChannelBox->ItemIndex() > channel)
            Key(dlg.ChannelBox, VK_UP);
        while (dlg.ChannelBox->ItemIndex() < channel)
            Key(dlg.ChannelBox, VK_DOWN);
    }
};

TEST_F(ToneCurvePanelTest, ConstructionEndsOnTheGreyCurveInMode1AndTheChannelListShowsCurvesAsStored)
{
    auto& dlg = Make<FxToneCurve, TFxToneCurveDlg>();
    EXPECT_EQ(dlg.ClientWidth(), 208);
    EXPECT_EQ(dlg.ClientHeight(), 297);
    EXPECT_EQ(std::string(dlg.Label1->Caption().c_str()), "Kanaal") << "no colon";
    EXPECT_EQ(std::string(dlg.Label2->Caption().c_str()), "Modus:");
    EXPECT_EQ(dlg.ModeBox->Items()->Count(), 3);
    EXPECT_EQ(dlg.SelectedChannel(), 0);
    EXPECT_EQ(dlg.ChannelBox->ItemIndex(), 0);
    EXPECT_EQ(dlg.ModeBox->ItemIndex(), 1);
    EXPECT_EQ(dlg.CurveEdit->Mode(), 1);
    EXPECT_EQ(Fx().Values().mode, 1);
    EXPECT_FALSE(dlg.SmButton()->IsEnabled()) << "Smooth only in mode 0";
    ASSERT_NE(dlg.CurveEdit->Channel(), nullptr);
    EXPECT_EQ(dlg.CurveEdit->Channel()->GetChannelIndex(), 0);
    EXPECT_TRUE(effect->IsNeutral());
    // The pipette waits for the main window's interface, which only the parameter window hands over.
    ASSERT_NE(dlg.PipetteButton(), nullptr);
    EXPECT_FALSE(dlg.PipetteButton()->IsEnabled());
    LW::Picture picture(GSize(4, 4));
    ToneCurveToolHost tools;
    dlg.ShownForLayer(*picture.GetBackground(), &tools);
    ClickLeft(*dlg.PipetteButton(), GPoint(5, 5));
    EXPECT_EQ(tools.pushed, 200);
    dlg.ReleasePipette();
    EXPECT_FALSE(dlg.PipetteButton()->IsDown());
    EXPECT_EQ(tools.pops, 0) << "released without its click action";

    // Each entry hands its curve, the panel's copy of it, to the control; nothing is stored.
    const GParamSet before = Params();
    for (int channel : {1, 2, 3, 0}) {
        SCOPED_TRACE(channel);
        ChooseChannel(dlg, channel);
        EXPECT_EQ(dlg.SelectedChannel(), channel);
        EXPECT_EQ(dlg.CurveEdit->Channel(), &dlg.EditedCurve());
        EXPECT_EQ(dlg.CurveEdit->Channel()->GetChannelIndex(), channel);
    }
    EXPECT_TRUE(Params().IsEqual(before));
    EXPECT_TRUE(host.changedEffects.empty());

    // The white point with red shown: red's points as the pick left them, its table still the
    // straight one (showing the channel rebuilt nothing).
    ChooseChannel(dlg, 1);
    Fx().SetWhitePoint(GColor(200, 100, 50, 255));
    EXPECT_EQ(PointsOf(*dlg.CurveEdit->Channel()), (std::vector<GPoint>{{0, 0}, {200, 255}, {255, 255}}));
    CurveChannel straight(1);
    straight.SetWhitePoint(200);
    EXPECT_EQ(TableOf(Fx().Values().curves[1]), TableOf(straight));
    EXPECT_EQ(TableOf(*dlg.CurveEdit->Channel()), TableOf(straight));
    ChooseChannel(dlg, 3);
    ChooseChannel(dlg, 1);
    EXPECT_EQ(TableOf(Fx().Values().curves[1]), TableOf(straight));
}

TEST_F(ToneCurvePanelTest, CurveEditsDeleteAndSmoothWriteTheRecordWithOneNotice)
{
    auto& dlg = Make<FxToneCurve, TFxToneCurveDlg>();
    ChooseChannel(dlg, 2);
    // A click away from the points adds one in mode 1: the effect's record takes it.
    std::size_t notices = Notices();
    ClickCurve(dlg.CurveEdit, 128, 200);
    EXPECT_EQ(Notices(), notices + 1);
    EXPECT_EQ(Fx().Values().curves[2].Points().size(), 3u);
    EXPECT_FALSE(effect->IsNeutral());

    // Mode 0: Smooth enabled; it smooths the edited curve with one notice.
    ChooseMode(dlg, 0);
    EXPECT_EQ(Fx().Values().mode, 0);
    EXPECT_TRUE(dlg.SmButton()->IsEnabled());
    CurveChannel expected = Fx().Values().curves[2];
    expected.Smooth();
    notices = Notices();
    ClickLeft(*dlg.SmButton(), GPoint(10, 10));
    EXPECT_EQ(Notices(), notices + 1);
    EXPECT_EQ(TableOf(Fx().Values().curves[2]), TableOf(expected));
    EXPECT_EQ(TableOf(dlg.EditedCurve()), TableOf(expected));

    // Delete resets the edited curve only.
    SeparateClicks();
    ClickLeft(*dlg.DelButton(), GPoint(10, 10));
    EXPECT_EQ(Notices(), notices + 2);
    EXPECT_TRUE(Fx().Values().curves[2].IsIdentity());
    EXPECT_EQ(Fx().Values().curves[2].Points().size(), 2u);
    EXPECT_TRUE(effect->IsNeutral());

    // Back to mode 1: Smooth off again. A reload stores nothing and tells nobody.
    ChooseMode(dlg, 2);
    EXPECT_FALSE(dlg.SmButton()->IsEnabled());
    const GParamSet before = Params();
    notices = Notices();
    effect->UpdatePanel();
    EXPECT_TRUE(Params().IsEqual(before));
    EXPECT_EQ(Notices(), notices);
}

TEST_F(ToneCurvePanelTest, AFreehandTableSurvivesAModeSwitchOnAnotherChannel)
{
    auto& dlg = Make<FxToneCurve, TFxToneCurveDlg>();
    ChooseMode(dlg, 0);
    ChooseChannel(dlg, 1);
    Stroke(dlg.CurveEdit, 60, 200, 120, 220);
    const std::vector<std::uint8_t> drawn = TableOf(Fx().Values().curves[1]);
    ASSERT_NE(drawn, TableOf(CurveChannel(1))) << "the stroke drew into red's table";

    ChooseChannel(dlg, 2);
    ChooseMode(dlg, 1);
    ChooseChannel(dlg, 1);
    EXPECT_EQ(TableOf(Fx().Values().curves[1]), drawn);
    EXPECT_EQ(TableOf(*dlg.CurveEdit->Channel()), drawn);
}

TEST_F(ToneCurvePanelTest, AfterAnUndoOfTheModeAndInThePreviewCopyTheControlEditsInTheModeShown)
{
    auto& dlg = Make<FxToneCurve, TFxToneCurveDlg>();
    const GParamSet mode1 = Params();
    ChooseMode(dlg, 0);
    // The undo of that mode change: the list and the control are back in mode 1, so a click adds
    // a point instead of drawing.
    Load(mode1);
    EXPECT_EQ(dlg.ModeBox->ItemIndex(), 1);
    EXPECT_EQ(dlg.CurveEdit->Mode(), 1);
    ClickCurve(dlg.CurveEdit, 100, 30);
    EXPECT_EQ(Fx().Values().curves[0].Points().size(), 3u);

    // The preview's copy of an effect in mode 0: its panel was built in mode 1, the copy's load
    // brings mode 0, and a click draws freehand.
    ChooseMode(dlg, 0);
    ASSERT_EQ(Fx().Values().mode, 0);
    auto copy = std::make_unique<FxToneCurve>();
    copy->CopyParamsFrom(*effect);
    copy->UpdatePanel();
    auto* copyPanel = dynamic_cast<TFxToneCurveDlg*>(copy->GetPanel());
    ASSERT_NE(copyPanel, nullptr);
    copyPanel->SetParent(Form());
    copyPanel->SetLeft(0);
    copyPanel->Show();
    PumpMessages();
    EXPECT_EQ(copyPanel->ModeBox->ItemIndex(), 0);
    EXPECT_EQ(copyPanel->CurveEdit->Mode(), 0);
    const std::vector<GPoint> points = PointsOf(copy->Values().curves[0]);
    const GPoint drawn = ClickCurve(copyPanel->CurveEdit, 200, 40);
    EXPECT_EQ(PointsOf(copy->Values().curves[0]), points) << "no point added";
    EXPECT_EQ(copy->Values().curves[0].Table()[drawn.x], drawn.y);
    EXPECT_NE(drawn.x, drawn.y);
    EXPECT_EQ(TableOf(Fx().Values().curves[0]), TableOf(dlg.EditedCurve())) << "the original is untouched";
}

} // namespace
