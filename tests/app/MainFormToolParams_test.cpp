// The main window's tool-parameter bar with a tool service of stand-in tools: the bar under the
// top toolbars, a click on a tool button making that tool current and showing its panel in the
// bar, the Window menu's switch, and the start-up tool.
#include "tests/app/MainFormTestSupport.h"

#include "document/ControlID.h"
#include "kit/GcLabel.h"
#include "kit/GcPanel.h"
#include "platform/win32/WinInput.h"
#include "tools/ToolParamsDlg.h"
#include "tools/ToolParamsTb.h"

namespace {

// A panel of the selection buttons, or of labels of the given widths.
class BarTestPanel : public ToolParamsDlg, public SelToolModeDlg {
public:
    explicit BarTestPanel(bool selection, int labels) : ToolParamsDlg(nullptr)
    {
        if (selection) {
            GetControls().push_back(newButton);
            GetControls().push_back(addButton);
            GetControls().push_back(subtractButton);
        }
        for (int i = 0; i < labels; ++i) {
            auto* label = new GcLabel(this);
            // Widths grow by 10 per label, so Crop's two labels are 40 and 50 wide. The click test
            // works out the second label's position from the first one's 40.
            label->SetSize(40 + 10 * i, 16);
            GetControls().push_back(label);
        }
    }
};

// The tool owns its panel through the unique_ptr and hands out a plain pointer, so the panel and
// its control list last as long as the tool, also while another tool is current.
class BarTestTool : public ToolMode {
public:
    BarTestTool(ToolModeID id, const char* name, bool selection, int labels)
        : id(id), name(name), panel(std::make_unique<BarTestPanel>(selection, labels))
    {
    }
    ToolModeID GetID() const override { return id; }
    std::uint8_t GetGroup() const override { return id == ToolRectSelection ? ToolGroupSelection : ToolGroupView; }
    GString GetName() const override { return GString(name); }
    ToolParamsDlg* GetParamsDlg() const override { return panel.get(); }
    ToolModeID id;
    const char* name;
    std::unique_ptr<BarTestPanel> panel;
};

class MainFormToolParamsTest : public MainFormTest {
protected:
    void AddFactories(CoreFactories& f) override
    {
        // The service gets creators for three tools. The window still has buttons for other tools,
        // such as Pen, and the click test uses that gap.
        f.toolModeSrv = [] {
            return new ToolModeSrv(ToolCreationTable{
                [] { return new BarTestTool(ToolZoom, "Zoom", false, 0); },
                [] { return new BarTestTool(ToolRectSelection, "SelRect", true, 1); },
                [] { return new BarTestTool(ToolCrop, "Crop", false, 2); },
            });
        };
    }
    ToolModeSrv& Tools() { return *core().GetToolModeSrv(); }
    // A press and release of the left button at the middle of the button, as input.
    static void InjectClick(GcButton* button)
    {
        // A fatal assertion in a helper leaves just the helper: a null button is not dereferenced
        // below, but the calling test runs on.
        ASSERT_NE(button, nullptr);
        // Injected input is given in screen coordinates, so the button's middle is converted
        // first. Messages are pumped after the move, the press and the release, so that the window
        // has handled one before the next arrives.
        const GPoint at = button->ClientToScreen(GPoint(button->GetWidth() / 2, button->GetHeight() / 2));
        lwplatform::InjectMouseMove(at.x, at.y);
        PumpMessages();
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, at.x, at.y);
        PumpMessages();
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, at.x, at.y);
        PumpMessages();
    }
    static const GcComponentVector& ControlsOf(ToolMode* tool) { return tool->GetParamsDlg()->GetControls(); }
};

TEST_F(MainFormToolParamsTest, TheBarStandsUnderTheTopToolbarsWithTheStartupTool)
{
    TMainForm& f = BuildShown();
    ASSERT_NE(f.ToolParamsBar, nullptr);
    EXPECT_EQ(f.ToolParamsBar->GetParent(), f.NorthPanel);
    EXPECT_TRUE(f.ToolParamsBar->IsVisible());
    EXPECT_EQ(f.ToolParamsBar->GetCaption(), LoadGStr(50296));
    EXPECT_EQ(f.ToolParamsBar->GetHeight(), 33);
    // The bar may start at the lower edge of the main toolbar panel or below it, but must not
    // overlap it.
    EXPECT_GE(f.ToolParamsBar->GetTop(), f.MainToolBarPanel->GetTop() + f.MainToolBarPanel->GetHeight());
    EXPECT_EQ(f.ToolParamsBar->GetWidth(), f.NorthPanel->GetWidth());
    ASSERT_NE(Tools().GetCurrent(), nullptr);
    EXPECT_EQ(Tools().GetCurrent()->GetID(), ToolZoom);
    EXPECT_EQ(f.ToolParamsBar->GetToolMode(), Tools().GetCurrent());
}

TEST_F(MainFormToolParamsTest, AClickOnAToolButtonMakesItCurrentAndShowsItsPanel)
{
    TMainForm& f = BuildShown();
    // The tools toolbar is switched on by a picture window, so one has to be open before a real
    // click can reach a tool button.
    OpenFrame(f, new LW::Picture(GSize(200, 150)), GRect(5, 5, 205, 160));
    ToolMode* selection = Tools().GetToolMode(ToolRectSelection);
    ToolMode* crop = Tools().GetToolMode(ToolCrop);

    InjectClick(f.FindButton("SelRect"));
    EXPECT_EQ(Tools().GetCurrent(), selection);
    EXPECT_TRUE(f.FindButton("SelRect")->IsDown());
    EXPECT_FALSE(f.FindButton("Zoom")->IsDown());
    EXPECT_EQ(f.ToolParamsBar->GetToolMode(), selection);
    // The first control stands at 52, and the next one starts 4 pixels after the right edge of the
    // one before it. Reading the widths from the controls keeps the check independent of the
    // selection buttons' size.
    int x = 52;
    for (GcComponent* c : ControlsOf(selection)) {
        EXPECT_EQ(c->GetParent(), f.ToolParamsBar);
        EXPECT_TRUE(c->IsVisible());
        EXPECT_EQ(c->GetLeft(), x);
        x += c->GetWidth() + 4;
    }

    InjectClick(f.FindButton("Crop"));
    EXPECT_EQ(Tools().GetCurrent(), crop);
    EXPECT_TRUE(f.FindButton("Crop")->IsDown());
    EXPECT_FALSE(f.FindButton("SelRect")->IsDown());
    // Changing the tool hides the old tool's controls and does not destroy them; the list still
    // belongs to the selection tool and can be walked here.
    for (GcComponent* c : ControlsOf(selection))
        EXPECT_FALSE(c->IsVisible());
    ASSERT_EQ(ControlsOf(crop).size(), 2u);
    EXPECT_TRUE(ControlsOf(crop)[1]->IsVisible());
    // The first label starts at 52 and is 40 wide; with the gap of 4 the second one starts at 96.
    EXPECT_EQ(ControlsOf(crop)[1]->GetLeft(), 52 + 40 + 4);

    // A button whose tool the service lacks presses the button and keeps the tool.
    InjectClick(f.FindButton("Pen"));
    EXPECT_EQ(Tools().GetCurrent(), crop);
    EXPECT_TRUE(ControlsOf(crop)[0]->IsVisible());
}

TEST_F(MainFormToolParamsTest, TheWindowMenuSwitchHidesAndShowsTheBarAndRecordsIt)
{
    TMainForm& f = BuildShown();
    // The handler flips the bar's state: the first call hides it and records 0, the second shows
    // it and records 1. The check mark is read after WindowsMIClick in both halves, as that is the
    // handler run when the menu opens.
    f.ToolParamsMIClick();
    EXPECT_FALSE(f.ToolParamsBar->IsVisible());
    EXPECT_EQ(Recorded(LW::Ctl::ToolParamBar), 0);
    f.WindowsMIClick();
    EXPECT_FALSE(f.FindMenuItem("ToolParamsMI")->Checked());
    f.ToolParamsMIClick();
    EXPECT_TRUE(f.ToolParamsBar->IsVisible());
    EXPECT_EQ(Recorded(LW::Ctl::ToolParamBar), 1);
    f.WindowsMIClick();
    EXPECT_TRUE(f.FindMenuItem("ToolParamsMI")->Checked());
}

TEST_F(MainFormToolParamsTest, AStartupToolThatNamesNoToolFallsBackToTheZoom)
{
    // 8 is Crop's id and is taken. 77 and 2 have no tool in this service, and -1 is no id at all.
    // 260 cut to eight bits would be 4, the id of SelRect, which does exist here, so that case
    // also shows that the number does not wrap round.
    const struct {
        const char* value;
        ToolModeID tool;
    } cases[] = {{"8", ToolCrop}, {"77", ToolZoom}, {"-1", ToolZoom}, {"260", ToolZoom}, {"2", ToolZoom}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The window of the previous case goes before the settings are rewritten, so that the next
        // Build starts from the new StartupTool value.
        form.reset();
        WriteSettings(std::string("[Misc]\nStartupTool=") + c.value + "\n");
        Build();
        ASSERT_NE(Tools().GetCurrent(), nullptr);
        EXPECT_EQ(Tools().GetCurrent()->GetID(), c.tool);
    }
}

} // namespace
