// The tool panels' shared groups (selection buttons, paint mode, colour tolerance) and the
// tool-parameter bar: the row it lays out, switching between tools' panels, the session buttons
// and what they close.
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/tools/ToolTestSupport.h"

#include <memory>

#include "document/ModalSession.h"
#include "document/Picture.h"
#include "kit/GSkin.h"
#include "kit/GcButton.h"
#include "kit/GcComboBox.h"
#include "kit/GcImage.h"
#include "kit/GcLabel.h"
#include "kit/GcNumEdit.h"
#include "libs/GCL/GResource.h"
#include "tools/ToolParamsDlg.h"
#include "tools/ToolParamsTb.h"
#include "platform/vcl/Graphics.h"
#include "platform/win32/WinSystem.h"

namespace {

// A panel of all three groups, in the order the panels show them, with dividers between groups.
class MixedToolPanel : public ToolParamsDlg, public SelToolModeDlg, public PaintFxModeDlg, public MagicWandToolModeDlg {
public:
    MixedToolPanel() : ToolParamsDlg(nullptr)
    {
        GcComponentVector& c = GetControls();
        c.push_back(newButton);
        c.push_back(addButton);
        c.push_back(subtractButton);
        c.push_back(NewDivider());
        c.push_back(blendMode);
        c.push_back(transparency);
        c.push_back(NewDivider());
        c.push_back(toleranceLabel);
        c.push_back(modeBox);
        for (int i = 0; i < 3; ++i) {
            c.push_back(labels[i]);
            c.push_back(edits[i]);
        }
        Init();
    }
    GcButtonGroup* Group() const { return selGroup; }
    GcComboBox* ModeBox() const { return modeBox; }
    GcNumEdit* Edit(int i) const { return edits[i]; }
    GcLabel* Label(int i) const { return labels[i]; }
    GcNumEdit* Transparency() const { return transparency; }
};

// A panel of plain controls of given sizes, owned by the panel.
class SizedToolPanel : public ToolParamsDlg {
public:
    explicit SizedToolPanel(const std::vector<GSize>& sizes) : ToolParamsDlg(nullptr)
    {
        for (const GSize& s : sizes) {
            auto* control = new GcComponent(this);
            control->SetSize(s.cx, s.cy);
            GetControls().push_back(control);
        }
    }
};

class ToolParamsTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        ProgramSkins();
        lwres::RegisterProgramResources();
    }
    FakeToolHost host;
};

TEST_F(ToolParamsTest, SelectionButtonsActAsRadioButtons)
{
    MixedToolPanel panel;
    EXPECT_EQ(panel.GetSelMode(), 0);
    panel.SetSelMode(2);
    EXPECT_EQ(panel.GetSelMode(), 2);
    panel.SetSelMode(5);
    EXPECT_EQ(panel.GetSelMode(), 2) << "an unknown mode changes nothing";
    panel.SetSelMode(1);
    EXPECT_EQ(panel.GetSelMode(), 1);
    panel.SetSelMode(0);
    EXPECT_EQ(panel.GetSelMode(), 0);
    // No button down (not reachable through the group) reads as subtract.
    panel.Group()->ReleaseOthers(nullptr);
    EXPECT_EQ(panel.GetSelMode(), 2);
    // The looks and hints of the bar skin.
    GSkin* skin = ToolParamsSkin();
    ASSERT_NE(skin, nullptr);
    const GcComponentVector& c = panel.GetControls();
    EXPECT_EQ(static_cast<GcButton*>(c[0])->GetPhases(), skin->GetButtonPhases("SelNew"));
    EXPECT_EQ(static_cast<GcButton*>(c[2])->GetPhases(), skin->GetButtonPhases("SelSub"));
    EXPECT_EQ(c[1]->GetHint(), LoadGStr(50304));
    // The divider shows the skin's snippet at its size and belongs to the panel.
    const GBitmap* snippet = skin->GetSnippet("HorzDivider");
    ASSERT_NE(snippet, nullptr);
    EXPECT_EQ(c[3]->GetSize(), GSize(snippet->GetWidth(), snippet->GetHeight()));
    EXPECT_EQ(c[3]->GetOwner(), &panel);
}

TEST_F(ToolParamsTest, PaintModeStartsNormalAndOpaque)
{
    MixedToolPanel panel;
    EXPECT_EQ(panel.GetBlendMode(), 0);
    EXPECT_EQ(panel.GetTransparency(), 100);
    const GcComponentVector& c = panel.GetControls();
    auto* blend = static_cast<GcComboBox*>(c[4]);
    EXPECT_EQ(blend->GetItemCount(), 19);
    EXPECT_GE(blend->GetWidth(), 110);
    EXPECT_EQ(blend->GetHeight(), 20);
    blend->SetItemIndex(18, false);
    EXPECT_EQ(panel.GetBlendMode(), 18);
    // Values are held to 0..100.
    panel.Transparency()->SetValue(150);
    EXPECT_EQ(panel.GetTransparency(), 100);
    panel.Transparency()->SetValue(-4);
    EXPECT_EQ(panel.GetTransparency(), 0);
    panel.Transparency()->SetValue(37.8);
    EXPECT_EQ(panel.GetTransparency(), 37);
}

// The blend list shows every mode's name whole: each name, in the list's own font, fits the room
// its field leaves beside the drop-down button (frame of two pixels each side, the field's inner
// pixel and the text's indent of two).
TEST_F(ToolParamsTest, BlendListShowsEveryModeNameWhole)
{
    MixedToolPanel panel;
    auto* blend = static_cast<GcComboBox*>(panel.GetControls()[4]);
    XComboBox* host = blend->GetHostComboBox();
    ASSERT_NE(host, nullptr);
    const int room = blend->GetWidth() - 2 * 2 - GetSystemMetrics(SM_CXVSCROLL) - 2 - 2;
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(*host->Font());
    ASSERT_EQ(host->Items()->Count(), 19);
    for (int i = 0; i < host->Items()->Count(); ++i) {
        const AnsiString name = host->Items()->Strings(i);
        const int width = measure.Canvas()->TextWidth(name);
        EXPECT_GT(width, 0) << name.c_str();
        EXPECT_LE(width, room) << "\"" << name.c_str() << "\" in a list " << blend->GetWidth() << " wide";
    }
}

TEST_F(ToolParamsTest, ColourToleranceKeepsEachModelsValues)
{
    MixedToolPanel panel;
    MagicWandTolerance t;
    panel.GetTolerance(t);
    EXPECT_EQ((std::vector<int>{t.tolerance1, t.tolerance2, t.tolerance3, t.hsb}), (std::vector<int>{33, 33, 33, 1}));
    EXPECT_EQ(panel.Label(0)->GetLabelText(), LoadGStr(49481));
    // Choosing RGB (with notification, as the user does) shows its own values and asks for a relayout.
    panel.ModeBox()->SetItemIndex(0, true);
    panel.GetTolerance(t);
    EXPECT_EQ((std::vector<int>{t.tolerance1, t.tolerance2, t.tolerance3, t.hsb}), (std::vector<int>{10, 10, 10, 0}));
    EXPECT_EQ(panel.Label(0)->GetLabelText(), LoadGStr(49960));
    EXPECT_EQ(panel.Label(2)->GetLabelText(), LoadGStr(49338));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"relayout"}));
    // 50 typed in RGB, HSB and back shows 50; HSB kept its own 33.
    panel.Edit(0)->SetValue(50);
    panel.ModeBox()->SetItemIndex(1, true);
    panel.GetTolerance(t);
    EXPECT_EQ(t.tolerance1, 33);
    panel.Edit(2)->SetValue(7);
    panel.ModeBox()->SetItemIndex(0, true);
    panel.GetTolerance(t);
    EXPECT_EQ((std::vector<int>{t.tolerance1, t.tolerance2, t.tolerance3}), (std::vector<int>{50, 10, 10}));
    panel.ModeBox()->SetItemIndex(1, true);
    panel.GetTolerance(t);
    EXPECT_EQ(t.tolerance3, 7);
    // Typed values are held to 0..100.
    panel.Edit(1)->SetValue(400);
    panel.GetTolerance(t);
    EXPECT_EQ(t.tolerance2, 100);
}

TEST_F(ToolParamsTest, ChildrenEnabledTouchesTheControlListOnly)
{
    SizedToolPanel panel({GSize(10, 10), GSize(10, 10)});
    auto* extra = new GcComponent(&panel);
    panel.GetExtraControls().push_back(extra);
    panel.SetChildrenEnabled(false);
    EXPECT_FALSE(panel.GetControls()[0]->IsEnabled());
    EXPECT_FALSE(panel.GetControls()[1]->IsEnabled());
    EXPECT_TRUE(extra->IsEnabled());
    panel.SetChildrenEnabled(true);
    EXPECT_TRUE(panel.GetControls()[1]->IsEnabled());
}

class ToolParamsBarTest : public ToolParamsTest {
protected:
    void SetUp() override
    {
        ToolParamsTest::SetUp();
        bar = std::make_unique<ToolParamsTb>(nullptr);
        bar->SetBounds(0, 0, 500, 33);
    }
    void TearDown() override
    {
        bar.reset();
        ToolParamsTest::TearDown();
    }
    std::unique_ptr<ToolParamsTb> bar;
};

TEST_F(ToolParamsBarTest, LaysOutTheRowFromFiftyTwoAndTheSessionButtonsAtTheRight)
{
    EXPECT_EQ(bar->GetPreferredSize(), GSize(0, 33));
    GcButton* ok = bar->GetOkButton();
    GcButton* cancel = bar->GetCancelButton();
    EXPECT_FALSE(ok->IsVisible());
    EXPECT_FALSE(cancel->IsVisible());
    ASSERT_GT(ok->GetWidth(), 0) << "the skin's Ok phases give the button its size";
    SizedToolPanel panel({GSize(30, 23), GSize(110, 20), GSize(7, 40), GSize(37, 33)});
    StandInTool tool(ToolRectSelection, nullptr, &panel);
    bar->SetToolMode(&tool);
    const struct {
        int x, y;
    } expected[] = {{52, 5}, {86, 6}, {200, -3}, {211, 0}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        GcComponent* c = panel.GetControls()[i];
        EXPECT_EQ(c->GetParent(), bar.get());
        EXPECT_TRUE(c->IsVisible());
        EXPECT_EQ(c->GetPosition(), GPoint(expected[i].x, expected[i].y)) << i;
    }
    const int y = (33 - ok->GetHeight()) / 2;
    EXPECT_EQ(ok->GetPosition(), GPoint(500 - ok->GetWidth() - cancel->GetWidth() - 10, y));
    EXPECT_EQ(cancel->GetPosition(), GPoint(500 - cancel->GetWidth() - 5, y));
    // A resize keeps the row centred and moves the hidden session buttons with the right edge.
    bar->SetBounds(0, 0, 640, 45);
    EXPECT_EQ(panel.GetControls()[0]->GetPosition(), GPoint(52, 11));
    EXPECT_EQ(panel.GetControls()[2]->GetPosition(), GPoint(200, 2));
    EXPECT_EQ(cancel->GetPosition().x, 640 - cancel->GetWidth() - 5);
    EXPECT_FALSE(cancel->IsVisible());
    // Nothing clips: a row past the session buttons overlaps them.
    SizedToolPanel wide({GSize(600, 20)});
    StandInTool wideTool(ToolText, nullptr, &wide);
    bar->SetToolMode(&wideTool);
    EXPECT_EQ(wide.GetControls()[0]->GetBounds(), GRect(52, 12, 652, 32));
}

TEST_F(ToolParamsBarTest, SwitchingHidesTheOldPanelAndShowsTheNewOne)
{
    std::vector<GSize> ten(10, GSize(20, 20));
    SizedToolPanel tenPanel(ten);
    SizedToolPanel twoPanel({GSize(40, 20), GSize(25, 20)});
    StandInTool many(ToolPaintBrush, nullptr, &tenPanel);
    StandInTool few(ToolMagicWand, nullptr, &twoPanel);
    bar->SetToolMode(&many);
    std::vector<GPoint> places;
    for (GcComponent* c : tenPanel.GetControls())
        places.push_back(c->GetPosition());
    bar->SetToolMode(&few);
    for (GcComponent* c : tenPanel.GetControls()) {
        EXPECT_FALSE(c->IsVisible());
        EXPECT_EQ(c->GetParent(), bar.get()) << "the old controls stay children of the bar";
    }
    EXPECT_EQ(twoPanel.GetControls()[1]->GetPosition(), GPoint(96, 6));
    EXPECT_TRUE(twoPanel.GetControls()[1]->IsVisible());
    bar->SetToolMode(&many);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_TRUE(tenPanel.GetControls()[i]->IsVisible());
        EXPECT_EQ(tenPanel.GetControls()[i]->GetPosition(), places[i]) << i;
    }
    EXPECT_FALSE(twoPanel.GetControls()[0]->IsVisible());
    // A forced switch to the same tool shows the same controls at the same places.
    bar->SetToolMode(&many);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_TRUE(tenPanel.GetControls()[i]->IsVisible());
        EXPECT_EQ(tenPanel.GetControls()[i]->GetPosition(), places[i]) << i;
    }
    // The Hand: no panel, nothing shown.
    StandInTool hand(ToolHand, nullptr, nullptr);
    bar->SetToolMode(&hand);
    for (GcComponent* c : tenPanel.GetControls())
        EXPECT_FALSE(c->IsVisible());
    // The extra controls come after the list and are hidden at the next switch.
    auto* extra = new GcComponent(&twoPanel);
    extra->SetSize(10, 10);
    twoPanel.GetExtraControls().push_back(extra);
    bar->SetToolMode(&few);
    EXPECT_EQ(extra->GetParent(), bar.get());
    EXPECT_EQ(extra->GetPosition(), GPoint(125, 11));
    EXPECT_TRUE(extra->IsVisible());
    bar->SetToolMode(&many);
    EXPECT_FALSE(extra->IsVisible());
}

// A session that records how it was finished.
class RecordingToolSession : public LW::ModalSession {
public:
    RecordingToolSession(LW::Picture* picture, std::vector<int>* finished) : ModalSession(picture), finished(finished) {}
    LW::SessionKind GetKind() const override { return LW::SessionKind::TextTool; }
    bool Begin() override { return true; }
    void End() override {}
    GString GetCaption() const override { return GString("session"); }
    LW::PictureAction* Finish(bool accept, bool) override
    {
        finished->push_back(accept ? 1 : 2);
        return nullptr;
    }
    std::vector<int>* finished;
};

TEST_F(ToolParamsBarTest, SessionButtonsCloseTheTopSessionOfTheActivePicture)
{
    // The crop tool's panel is empty: the bar shows only the icon, the divider and the buttons.
    SizedToolPanel empty({});
    StandInTool crop(ToolCrop, nullptr, &empty);
    bar->SetToolMode(&crop);
    bar->ShowSessionButtons(LoadGStr(50387), LoadGStr(50386));
    GcButton* ok = bar->GetOkButton();
    GcButton* cancel = bar->GetCancelButton();
    EXPECT_TRUE(ok->IsVisible());
    EXPECT_TRUE(cancel->IsVisible());
    EXPECT_EQ(ok->GetHint(), LoadGStr(50387));
    EXPECT_EQ(cancel->GetHint(), LoadGStr(50386));

    // Without an active picture nothing happens. (The bar fits the test form.)
    bar->SetBounds(0, 0, 280, 33);
    bar->SetParentWindow(Form());
    ClickLeft(*ok, GPoint(3, 3));
    LW::Picture picture(GSize(20, 20));
    ASSERT_TRUE(picture.PushDefaultModalSession());
    FakeToolFrame frame;
    frame.picture = &picture;
    host.frame = &frame;
    std::vector<int> finished;
    for (GcButton* button : {ok, cancel}) {
        ASSERT_TRUE(picture.PushModalSession(new RecordingToolSession(&picture, &finished)));
        SeparateClicks();
        ClickLeft(*button, GPoint(3, 3));
    }
    EXPECT_EQ(finished, (std::vector<int>{1, 2}));
    // Only the default session is left, which the buttons do not close.
    SeparateClicks();
    ClickLeft(*ok, GPoint(3, 3));
    EXPECT_EQ(finished.size(), 2u);
    bar->HideSessionButtons();
    EXPECT_FALSE(ok->IsVisible());
    EXPECT_FALSE(cancel->IsVisible());
}

TEST_F(ToolParamsBarTest, PaintsTheToolsIconAndTheDividerOrOnlyTheBackground)
{
    bar->SetParentWindow(Form());
    PaintNow();
    // Before the first tool: the background only.
    const GColor background(230, 233, 240, 255);
    EXPECT_EQ(ComponentPixel(*bar, GPoint(10, 16)), background.ToColorRef());
    SizedToolPanel empty({});
    StandInTool crop(ToolCrop, nullptr, &empty);
    crop.name = "Crop";
    bar->SetToolMode(&crop);
    PaintNow();
    GButtonPhases* phases = ProgramSkins().GetToolsTbButtonsSkin()->GetButtonPhases("Crop");
    ASSERT_NE(phases, nullptr);
    const GBitmap* icon = phases->GetPhase(0);
    bool iconDrawn = false;
    for (int x = 1; x < 1 + icon->GetWidth(); ++x)
        iconDrawn |= ComponentPixel(*bar, GPoint(x, 16)) != background.ToColorRef();
    EXPECT_TRUE(iconDrawn);
    // The Hand has no name: no icon, and no failure.
    StandInTool hand(ToolHand, nullptr, nullptr);
    bar->SetToolMode(&hand);
    PaintNow();
    EXPECT_EQ(ComponentPixel(*bar, GPoint(10, 16)), background.ToColorRef());
}

} // namespace
