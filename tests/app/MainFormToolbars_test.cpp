// The main window's toolbars: buttons and phases in order, the tool group, what each click does
// and counts, the tool buttons following the current tool, the selection buttons' looks and the
// colour chooser.
#include "tests/app/MainFormTestSupport.h"

#include "app/Config.h"
#include "app/GcPictureFramePanel.h"
#include "app/PicFrame.h"
#include "app/PictureView.h"
#include "document/Picture.h"
#include "document/Layer.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GResource.h"
#include "kit/DisplayGamma.h"
#include "kit/GSkin.h"
#include "kit/GcToolBar.h"
#include "kit/SkinSrv.h"
#include "kit/TMyColorDialog.h"

namespace {

class MainFormToolbarTest : public MainFormTest {};

// Finds the names backwards: a button knows its phases object but not the name, so the skin's map
// is searched for the same pointer. A button whose phases are not in the given skin comes out as
// "?", which makes the comparison fail visibly.
std::vector<std::string> PhaseNames(TMainForm& f, GcToolBar* bar, GSkin* skin)
{
    std::vector<std::string> names;
    for (GcButton* button : f.ButtonsOf(bar)) {
        std::string name = "?";
        // The search does not stop at a match; if two names shared one phases object, the later
        // one in the map's order would be returned.
        for (const auto& [phaseName, phases] : skin->GetButtonPhasesMap())
            if (phases == button->GetPhases())
                name = phaseName.c_str();
        // The colour chooser is recognised by its identity, whatever the search has found for it.
        names.push_back(button == f.ColorChooser ? "chooser" : name);
    }
    return names;
}

TEST_F(MainFormToolbarTest, ToolbarsHoldTheirButtonsInOrderWithTheirPhases)
{
    TMainForm& f = Build();
    GSkin* main = ProgramSkins().GetMainTbButtonsSkin();
    GSkin* tools = ProgramSkins().GetToolsTbButtonsSkin();
    using Names = std::vector<std::string>;
    // The skin has to match the bar: the tools toolbar is looked up in the tools skin and the
    // other bars in the main skin.
    EXPECT_EQ(PhaseNames(f, f.StandardToolBar, main),
              (Names{"New", "Open", "FileBrowser", "Save", "Print", "Undo", "Redo", "PicBrowser", "LayerWin"}));
    EXPECT_EQ(PhaseNames(f, f.OneClickToolBar, main), (Names{"OneClick"}));
    EXPECT_EQ(PhaseNames(f, f.EffectsToolBar, main), (Names{"FxBrCtr", "FxGamma", "FxRGB", "AutoContrast", "AutoColor",
                                                            "WhiteBalance", "Warp", "Pennora", "FxBrowser"}));
    EXPECT_EQ(PhaseNames(f, f.ToolsToolBar, tools),
              (Names{"Mover", "Zoom", "SelRect", "SelLasso", "SelPaint", "MagicWand", "Crop", "Horizon", "Text",
                     "RedEyes", "Smooth", "Sharpen", "Clone", "FloodFill", "Gradient", "Paint", "Pen", "Pipette",
                     "chooser"}));
    const Names zoom = PhaseNames(f, f.ZoomToolBar, main);
    // Just the last two buttons of the zoom bar are compared. The size check must come first,
    // since end() - 2 on a shorter list would point before its start.
    ASSERT_GE(zoom.size(), 2u);
    EXPECT_EQ(Names(zoom.end() - 2, zoom.end()), (Names{"Zoom100", "ZoomFit"}));

    EXPECT_FALSE(f.FindButton("Undo")->IsEnabled());
    EXPECT_FALSE(f.FindButton("Redo")->IsEnabled());
    EXPECT_TRUE(f.FindButton("Save")->IsEnabled());
    EXPECT_EQ(f.FindButton("Pipette")->GetHint(), LoadGStr(49901));
    EXPECT_EQ(f.FindButton("Zoom100")->GetHint(), LoadGStr(50277));
    EXPECT_TRUE(f.FindButton("Undo")->GetHint().IsEmpty());
    EXPECT_EQ(f.ColorChooser->GetHint(), LoadGStr(49716));
    // Tool buttons act on the press, while a command button such as Save waits for the release.
    EXPECT_TRUE(f.FindButton("Crop")->IsClickOnPress());
    EXPECT_FALSE(f.FindButton("Save")->IsClickOnPress());
}

TEST_F(MainFormToolbarTest, TheEighteenToolButtonsFormOneGroupWithOneDown)
{
    TMainForm& f = Build();
    const auto& group = f.ToolButtonGroup->GetButtons();
    ASSERT_EQ(group.size(), 18u);
    // The group's order is not the toolbar's: here Gradient, Paint, Pen and Pipette come before
    // RedEyes, whereas on the bar they follow FloodFill. The size assertion above keeps the index
    // within these 18 names.
    const char* order[] = {"Mover",   "Zoom",    "SelRect",  "SelLasso", "SelPaint", "MagicWand",
                           "Crop",    "Horizon", "Text",     "Gradient", "Paint",    "Pen",
                           "Pipette", "RedEyes", "Smooth",   "Sharpen",  "Clone",    "FloodFill"};
    for (std::size_t i = 0; i < group.size(); ++i)
        EXPECT_EQ(group[i], f.FindButton(order[i])) << order[i];
    // Counting the buttons that are down catches a second pressed button, which looking at Zoom
    // alone would miss.
    int down = 0;
    for (GcButton* button : group)
        down += button->IsDown() ? 1 : 0;
    EXPECT_EQ(down, 1);
    EXPECT_TRUE(f.FindButton("Zoom")->IsDown());
}

TEST_F(MainFormToolbarTest, ToolButtonsSwitchTheToolOnPressAndCountTheirUse)
{
    TMainForm& f = BuildShown();
    // The tools toolbar is switched on by a picture window.
    OpenFrame(f, new LW::Picture(GSize(200, 150)), GRect(5, 5, 205, 160));
    // Zoom stands last because it is the button that is down at the start; by then Pipette has
    // been pressed, so pressing Zoom is a real change. Paint has a null counter, as its use is not
    // counted under a name of its own.
    const struct {
        const char* phase;
        ToolModeID tool;
        const char* counter;
    } cases[] = {
        {"Mover", 1, "ToolMover"},       {"SelRect", 4, "ToolSel"},     {"SelLasso", 5, "ToolSelLasso"},
        {"SelPaint", 6, "ToolSelPaintMask"}, {"MagicWand", 7, "ToolSelMagicWand"}, {"Crop", 8, "ToolCrop"},
        {"Horizon", 14, "ToolHorizon"},  {"Text", 9, "ToolText"},      {"RedEyes", 101, "ToolRedEyes"},
        {"Smooth", 102, "ToolSmooth"},   {"Sharpen", 103, "ToolSharpen"}, {"Clone", 104, "ToolClone"},
        {"FloodFill", 100, "ToolFloodFill"}, {"Gradient", 10, "ToolGradient"}, {"Paint", 11, nullptr},
        {"Pen", 12, "ToolPen"},          {"Pipette", 13, "ToolPipette"}, {"Zoom", 3, "ToolZoom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        GcButton* button = f.FindButton(c.phase);
        // The record is emptied for each button, so the comparison below also proves that the
        // press made exactly one switch and not several.
        tools->switches.clear();
        // The press alone switches the tool.
        button->MouseDown(ssLeft, GPoint(3, 3));
        EXPECT_EQ(tools->switches, std::vector<ToolModeID>{c.tool});
        // Letting go must leave the button down, and the counter read afterwards must still be 1:
        // the release neither undoes the press nor counts it again.
        button->MouseUp(TShiftState(), GPoint(3, 3));
        EXPECT_TRUE(button->IsDown());
        if (c.counter) {
            EXPECT_EQ(Counted(c.counter), 1);
        }
    }
    // Two plausible counter names for Paint are checked, and neither may have moved after its
    // press in the table.
    EXPECT_EQ(Counted("ToolPaint"), 0);
    EXPECT_EQ(Counted("ToolPaintBrush"), 0);
}

TEST_F(MainFormToolbarTest, EffectButtonsCountWhetherOrNotTheEffectStarted)
{
    TMainForm& f = BuildShown();
    const struct {
        const char* phase;
        const char* counter;
    } cases[] = {{"FxBrCtr", "FxIconBrightContrast"},
                 {"FxGamma", "FxIconGamma"},
                 {"FxRGB", "FxIconRGB"},
                 {"WhiteBalance", "FxIconWhiteBalance"},
                 {"Pennora", "FxIconPennora"}};
    for (const auto& c : cases) {
        // No picture window is open in this test, so the effects have no picture to work on, and
        // still one click gives a count of 1.
        ClickButton(f.FindButton(c.phase));
        EXPECT_EQ(Counted(c.counter), 1) << c.phase;
    }
    // Without a picture window the automatic corrections do nothing and count nothing.
    ClickButton(f.FindButton("AutoContrast"));
    ClickButton(f.FindButton("AutoColor"));
    EXPECT_EQ(Counted("AutoContrast"), 0);
    EXPECT_EQ(Counted("AutoColor"), 0);
}

TEST_F(MainFormToolbarTest, AutomaticCorrectionsWorkOnTheActivePictureAndCount)
{
    // The picture view factory is switched on before the window and the frame are built, because
    // this test needs a working view on the picture. It is a shared setting, so the test switches
    // it off again at its end.
    LW::InstallPictureViewFactory(true);
    TMainForm& f = BuildShown();
    // A picture of two grey levels close together: the corrections stretch them.
    auto* picture = new LW::Picture(GSize(40, 30));
    PixMapARGB32& map = *picture->GetLayer(0)->GetPixMap();
    // Even pixels get 80 80 7C and odd ones 70 74 78 in hexadecimal, with the top byte at FF. The
    // first channel thus spans just 112 to 128, which leaves a correction plenty to stretch.
    for (int i = 0; i < 40 * 30; ++i)
        map.GetBits()[i] = i % 2 ? 0xFF707478u : 0xFF80807Cu;
    ASSERT_TRUE(picture->PushDefaultModalSession());
    auto* frame = new TPicFrame(nullptr, picture, f.FramePanel);
    f.FramePanel->AddFrame(frame);
    frame->Show();
    PumpMessages();
    // The correction works on the active picture, so this has to hold before the click; otherwise
    // a count of 0 would say nothing about the button.
    ASSERT_EQ(f.GetActivePicture(), picture);
    EXPECT_TRUE(f.HasPictureWindow());
    EXPECT_EQ(f.ActivePictureLayerCount(), 1);

    ClickButton(f.FindButton("AutoContrast"));
    EXPECT_EQ(Counted("AutoContrast"), 1);
    // The correction must have changed the picture as an undoable step, and saving must be
    // possible afterwards; the count alone would not show that.
    EXPECT_TRUE(picture->CanUndo());
    EXPECT_TRUE(sessions->IsEnabled(LW::Ctl::FileSaveItem));

    // The frame is destroyed while the factory is still installed, and the shared setting is put
    // back after it.
    delete frame;
    LW::InstallPictureViewFactory(false);
}

TEST_F(MainFormToolbarTest, ToolsWithoutAButtonLeaveNoToolButtonDown)
{
    TMainForm& f = Build();
    // None of these three ids belongs to a button in the tool table above. Pipette, id 13, is put
    // down again in each round; without that, the second and third rounds would start with no
    // button down and prove nothing.
    for (ToolModeID id : {ToolModeID(2), ToolModeID(200), ToolModeID(15)}) {
        f.OnToolModeChanged(13);
        ASSERT_TRUE(f.FindButton("Pipette")->IsDown());
        f.OnToolModeChanged(id);
        for (GcButton* button : f.ToolButtonGroup->GetButtons())
            EXPECT_FALSE(button->IsDown()) << int(id);
    }
    // This time the change comes through the core and not by calling the window's handler, which
    // shows that the two are connected. 104 is Clone's id, and its button goes down although the
    // round before left the group with none down.
    TheCore->SetToolMode(104, false);
    EXPECT_TRUE(f.FindButton("Clone")->IsDown());
    EXPECT_FALSE(f.FindButton("Pipette")->IsDown());
}

TEST_F(MainFormToolbarTest, SelectionButtonsShowTheVariantOfTheirTool)
{
    TMainForm& f = Build();
    GSkin* skin = ProgramSkins().GetToolsTbButtonsSkin();
    GcButton* form = f.FindButton("SelRect");
    GcButton* lasso = f.FindButton("SelLasso");
    // Order matters within a button: mode 1 moves it to the other variant, so that mode 0 has
    // something to change back. An unknown mode, 7 or -1, keeps the phases but empties the hint.
    const struct {
        bool lassoButton;
        int mode;
        const char* phases;  // null: unchanged
        int hint;            // 0: empty
    } cases[] = {
        {false, 1, "SelEllipse", 49971}, {false, 0, "SelRect", 49940}, {false, 7, nullptr, 0},
        {true, 1, "SelMagnLasso", 50298}, {true, 0, "SelLasso", 49668}, {true, -1, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lassoButton) + " " + std::to_string(c.mode));
        GcButton* button = c.lassoButton ? lasso : form;
        // The phases are taken before the update, as the unknown modes are compared with what the
        // button showed just before.
        GButtonPhases* before = button->GetPhases();
        if (c.lassoButton)
            f.UpdateSelLassoButton(c.mode);
        else
            f.UpdateSelFormButton(c.mode);
        EXPECT_EQ(button->GetPhases(), c.phases ? skin->GetButtonPhases(c.phases) : before);
        EXPECT_EQ(button->GetHint(), c.hint ? LoadGStr(c.hint) : GString());
    }
}

TEST_F(MainFormToolbarTest, TheColourChooserShowsTheForegroundColourThroughTheDisplayGamma)
{
    // The colour is written in decimal, so 0xC86432 becomes 13132850. Its channels are 200, 100
    // and 50, and the gamma differs per channel.
    WriteSettings("[Colors]\nColor1=" + std::to_string(0xC86432) +
                  "\n[MonitorGamma]\nEnabled=1\nRed=2\nGreen=1\nBlue=0.5\n");
    // The provider is in place before Build, so that the chooser's first colour already goes
    // through the gamma from the settings.
    SetDisplayGammaSettingsProvider([] { return Config.gamma; });
    TMainForm& f = Build();
    const std::uint32_t shown = static_cast<std::uint32_t>(ApplyDisplayGamma(0xC86432, GetDisplayGammaTables()));
    // Guards the test itself: if the gamma left this colour as it is, the checks below would pass
    // without any conversion. The mask in the next check drops the top byte and compares the 24
    // colour bits.
    ASSERT_NE(shown, 0xC86432u);
    EXPECT_EQ(f.ColorChooser->GetColor() & 0xffffff, shown);

    // The chooser reports the shown colour back (a cancelled dialog): the stored colour stays.
    f.OnColorChooserChanged(f.ColorChooser);
    EXPECT_EQ(Config.foregroundColor.ToRGB(), 0xC86432u);

    // A colour picked in the dialog becomes the foreground colour.
    f.ColorChooser->SetColor(0x102030u);
    f.OnColorChooserChanged(f.ColorChooser);
    // The picked colour is stored as it is, without gamma; the conversion is applied to the
    // chooser's own display, which the handler refreshes.
    EXPECT_EQ(Config.foregroundColor.ToRGB(), 0x102030u);
    EXPECT_EQ(f.ColorChooser->GetColor() & 0xffffff,
              static_cast<std::uint32_t>(ApplyDisplayGamma(0x102030, GetDisplayGammaTables())));
    // The provider is removed first and the tables are set up after that, so the test's gamma is
    // not carried into later tests.
    SetDisplayGammaSettingsProvider({});
    InitDisplayGamma();
}

} // namespace
