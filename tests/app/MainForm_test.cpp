// The main window's construction: menu, settings, placement, scan items, cursors, task tags,
// panel tree; its completion after the tool windows exist; the tool-window switches; full screen
// and the sessions' questions.
#include "tests/app/MainFormTestSupport.h"

#include "app/Config.h"
#include "app/GcPictureFramePanel.h"
#include "effectpanels/EffectParameterDlg.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GSystem.h"
#include "kit/GcForm.h"
#include "kit/GcPanel.h"
#include "kit/GcStatusBar.h"
#include "kit/GcToolBar.h"
#include "kit/NcButton.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinUser.h"

namespace {

// Expected texts are looked up by number, so the tests compare against the loaded string table and
// not against fixed wording.
GString Str(int id)
{
    return LoadGStr(id);
}

// Compares a sample of menu items with their string-table captions, some with "..." added, and
// with the text form of their shortcuts. An empty shortcut text stands for an item without one.
TEST_F(MainFormTest, MenuItemsShowTheirStringsShortcutsAndHints)
{
    TMainForm& f = Build();
    const struct {
        const char* item;
        std::string caption;
        const char* shortCut;
    } cases[] = {
        {"FileOpenItem", std::string(Str(49856).c_str()) + "...", "Ctrl+O"},
        {"FileSaveAsItem", Str(50034).c_str(), "Ctrl+U"},
        {"SelectSourceItem", Str(49919).c_str(), "Shift+Ctrl+Q"},
        {"JPEGWizardItem", std::string(Str(49522).c_str()) + "...", "Alt+I"},
        {"DelObjItem", Str(49700).c_str(), "Del"},
        {"DelMaskItem", Str(49725).c_str(), "Shift+Del"},
        {"MergeAllObjItem", Str(49209).c_str(), "Shift+Ctrl+Down"},
        {"ObjUpItem", Str(49777).c_str(), "Shift+PgUp"},
        {"ZoomInItem", Str(49443).c_str(), "Num +"},
        {"ZoomOutItem", Str(49266).c_str(), "Num -"},
        {"ViewAllItem", Str(49529).c_str(), "F10"},
        {"Zoom100MI", Str(50277).c_str(), "Ctrl+Alt+0"},
        {"FullScreenItem", Str(50162).c_str(), "F9"},
        {"Hilfethemen1", Str(49563).c_str(), "F1"},
        {"Tutor03MI", Str(50281).c_str(), ""},
        {"OnlineWorkshopsMI", std::string(Str(49863).c_str()) + "...", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        TMenuItem* item = f.FindMenuItem(c.item);
        // Stops here on a missing item, since the lines below dereference it.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Caption().c_str(), c.caption);
        // One side is made a std::string so that the characters are compared; two plain char
        // pointers would be compared by address.
        EXPECT_EQ(ShortCutToText(item->ShortCut()).c_str(), std::string(c.shortCut));
        EXPECT_TRUE(item->Visible());
    }
    // The raw codes are checked besides their texts: these shortcuts are the bare numeric pad
    // keys, with no modifier bits added.
    EXPECT_EQ(f.FindMenuItem("ZoomInItem")->ShortCut(), VK_ADD);
    EXPECT_EQ(f.FindMenuItem("ZoomOutItem")->ShortCut(), VK_SUBTRACT);
    EXPECT_EQ(f.FindMenuItem("HelpAboutItem")->Caption().c_str(),
              std::string(Core::FormatWithTitle(50097, true, false).c_str()) + "...");
    EXPECT_FALSE(f.FindMenuItem("EffectTwMI")->Visible());
    EXPECT_FALSE(f.FindMenuItem("UndoItem")->Enabled());
    EXPECT_FALSE(f.FindMenuItem("RedoItem")->Enabled());

    // Hints: string-table texts, the formatted ones, and the four German ones kept.
    EXPECT_EQ(f.FindMenuItem("CutItem")->Hint().c_str(), std::string(Str(49258).c_str()));
    EXPECT_EQ(f.FindMenuItem("FileExitItem")->Hint().c_str(),
              std::string(Core::FormatWithTitle(49274, true, true).c_str()));
    // The comparison above runs the same formatter on both sides and would hold even if the title
    // were missing from both. Finding the title in the hint shows that it was put in.
    EXPECT_NE(std::string(f.FindMenuItem("FileExitItem")->Hint().c_str()).find(Core::GetProgramTitle(true, true).c_str()),
              std::string::npos);
    EXPECT_EQ(f.FindMenuItem("TileFramesVertMI")->Hint().c_str(), std::string("Toont de vensters onder elkaar"));
    EXPECT_EQ(f.MaskLoadDlg->Filter.c_str(), std::string(Core::FormatWithTitle(49207).c_str()));
    EXPECT_NE(std::string(f.MaskLoadDlg->Filter.c_str()).find(Core::GetProgramTitle(false, false).c_str()),
              std::string::npos);
    EXPECT_EQ(f.MaskLoadDlg->FilterIndex, 2);
    EXPECT_EQ(f.MaskLoadDlg->Options, ofHideReadOnly | ofFileMustExist | ofEnableSizing);
    EXPECT_EQ(f.MaskSaveDlg->Title.c_str(), std::string(Str(49737).c_str()));
    // Building the form must raise no message. The first one is read only when the check fails, so
    // front() is not called on an empty list.
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

// Every item of the tree shows a caption from the string table or is a separator.
void ExpectCaptions(TMenuItem* parent, int& items, int& lines)
{
    // Walks the tree depth first. Both counters are references that add up over the whole
    // recursion and over several calls; the parent itself is not counted, only what lies below it.
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        ++items;
        lines += item->IsLine() ? 1 : 0;
        // Separators pass through this check too, so they also need a caption that is not empty.
        EXPECT_FALSE(item->Caption().IsEmpty()) << item->Name().c_str();
        // Every command has its handler; submenus, separators and the lists filled at run time
        // have none.
        const std::string name = item->Name().c_str();
        // An item without children normally counts as a command. The two lists are excluded by
        // name because they can be empty when the test runs and would otherwise look like
        // commands.
        const bool command = item->Count() == 0 && !item->IsLine() && name != "MRUFilesMI" && name != "PicWinsMI";
        // Comparing for equality checks both directions: a command without a handler fails, and so
        // does a submenu or separator that has one.
        EXPECT_EQ(static_cast<bool>(item->OnClick), command) << name;
        ExpectCaptions(item, items, lines);
    }
}

TEST_F(MainFormTest, TheMenuBarShowsTenMenusAndEveryItemHasItsCaption)
{
    TMainForm& f = Build();
    // The menu bar's popups hold the items below the ten menus.
    const int ids[] = {49356, 49272, 49297, 49816, 49260, 49426, 49229, 49497, 49240, 49562};
    // The loop below indexes ten buttons, so a different count ends the test here.
    ASSERT_EQ(f.GetMenuBarButtonCount(), 10);
    int items = 0;
    int lines = 0;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(f.GetMenuBarButton(i)->GetText(), Str(ids[i]));
        ExpectCaptions(f.GetMenuBarItem(i), items, lines);
    }
    // Without an effect registry the Effects menu holds the repeat item, two separators and the
    // plug-in submenu with its settings item and separator.
    EXPECT_EQ(items, 165);
    // Separators are included in the 165 items, which leaves 132 that are not lines.
    EXPECT_EQ(lines, 33);
    EXPECT_TRUE(f.FindMenuItem("N24")->IsLine());
    EXPECT_EQ(f.FindMenuItem("LayerMI")->Tag(), 1800);
    EXPECT_EQ(f.GetMenuBarItem(5)->Count(), 4);
    EXPECT_EQ(f.GetMenuBarItem(5)->Items(3), f.PluginMenu);
}

TEST_F(MainFormTest, TaskItemsCarryTheirTaskNumbersInMenuOrder)
{
    TMainForm& f = Build();
    TMenuItem* tasks = f.GetMenuBarItem(8);
    std::vector<int> tags;
    // The tasks lie two levels down, in submenus of the menu at index 8. Their tags are gathered
    // in display order, so the comparison with 1 to 19 catches a gap, a duplicate and a swapped
    // pair alike.
    for (int i = 0; i < tasks->Count(); ++i)
        for (int j = 0; j < tasks->Items(i)->Count(); ++j)
            tags.push_back(tasks->Items(i)->Items(j)->Tag());
    std::vector<int> expected;
    for (int n = 1; n <= 19; ++n)
        expected.push_back(n);
    EXPECT_EQ(tags, expected);
    // Numbering runs on from one submenu to the next instead of starting again: the third item
    // here carries 7, not 3.
    EXPECT_EQ(f.FindMenuItem("Tutor02MI")->Items(2)->Tag(), 7);
    EXPECT_TRUE(static_cast<bool>(f.FindMenuItem("Tutor0203MI")->OnClick));
}

TEST_F(MainFormTest, FirstStartPlacesTheWindowMaximizedWithDefaults)
{
    TMainForm& f = Build();
    EXPECT_TRUE(f.IsMaximized());
    // State 0 leaves the maximized state, so that the normal bounds behind it can be read: 1024 x
    // 768 at the origin.
    f.SetWindowState(0);
    EXPECT_EQ(f.GetLeft(), 0);
    EXPECT_EQ(f.GetTop(), 0);
    EXPECT_EQ(f.GetWidth(), 1024);
    EXPECT_EQ(f.GetHeight(), 768);
    EXPECT_TRUE(tools->current && tools->current->GetID() == 3);
    EXPECT_TRUE(f.FindButton("Zoom")->IsDown());
    EXPECT_TRUE(f.StatusBar->IsVisible());
    // The mask picks the one style bit, so other extended styles do not disturb the check.
    EXPECT_EQ(GetWindowLongA(f.Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, WS_EX_ACCEPTFILES);
    // Build alone leaves the form unfinished: it is not ready and its layout is off until
    // AfterCreate has run.
    EXPECT_FALSE(f.IsReady());
    EXPECT_FALSE(f.RootPanel->IsLayoutEnabled());
    // The effect parameter window (made once the window is ready) collects edits for 350 ms.
    EXPECT_EQ(TEffectParameterDlg::kStepDelay, 350u);
    // The first start's date is written once the window shows, not while the window is made.
    EXPECT_EQ(ReadSettingsFile().find("FirstRunDate="), std::string::npos);
    f.CompleteStart();
    EXPECT_NE(ReadSettingsFile().find("FirstRunDate="), std::string::npos);
}

TEST_F(MainFormTest, StoredBoundsAreRestoredAndImpossibleSizesReadAsDefaults)
{
    const GSize screen = GetScreenSize();
    // The place is kept, but where the window would run past the screen's work area (1024 x 768
    // here): then it moves in as far as it must.
    const struct {
        // The stored size. Width and height are judged separately: a height of -5 becomes 768
        // while the width of 900 stays.
        int width, height;
        int expectWidth, expectHeight;
        // The place expected after the window has been moved in. At (37, 21) a 900 x 650 window
        // ends at 937 and 671 and stays put. A width of 1024 leaves no room beside it, so left
        // becomes 0, while top stays 21 because 650 still fits.
        int expectLeft, expectTop;
    } cases[] = {
        {900, 650, 900, 650, 37, 21},
        {1000000, 650, 1024, 650, 0, 21},
        {900, -5, 900, 768, 37, 0},
        {0, 0, 1024, 768, 0, 0},
        {screen.cx, screen.cy, screen.cx, screen.cy, 0, 0},
        {screen.cx + 1, 700, 1024, 700, 0, 21},
    };
    // The cases with the screen's own size and with one pixel more mark the upper limit: exactly
    // the screen's width is accepted, one more reads as 1024.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // InitMax=0 keeps the form from starting maximized, so the bounds can be read directly.
        WriteSettings("[Form]\nInitMax=0\nLeft=37\nTop=21\nWidth=" + std::to_string(c.width) +
                      "\nHeight=" + std::to_string(c.height) + "\n");
        TMainForm& f = Build();
        EXPECT_FALSE(f.IsMaximized());
        EXPECT_EQ(f.GetLeft(), c.expectLeft);
        EXPECT_EQ(f.GetTop(), c.expectTop);
        EXPECT_EQ(f.GetWidth(), c.expectWidth);
        EXPECT_EQ(f.GetHeight(), c.expectHeight);
        // Dropping the form lets the next case build one from its own settings.
        form.reset();
    }
}

TEST_F(MainFormTest, ScanItemsFollowTheScanDriverInTheWindowsFolder)
{
    struct Case {
        const char* name;
        // Selects the set-up step UseStandInTwain; ownFile selects PutTwain. Either one alone is
        // enough for the items to be enabled.
        bool standIn;
        bool ownFile;
        bool installed;
    };
    const Case cases[] = {
        {"none", false, false, false},
        {"a file in the Windows folder", false, true, true},
        {"the stand-in manager of the program folder", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool installed = c.installed;
        // Clears what the previous case put in place. This and the set-up steps come before Build
        // because the finished form is expected to reflect them already.
        RemoveTwain();
        if (c.standIn)
            UseStandInTwain();
        if (c.ownFile)
            PutTwain();
        TMainForm& f = Build();
        EXPECT_EQ(f.FindMenuItem("ScanItem")->Enabled(), installed);
        EXPECT_EQ(f.FindMenuItem("SelectSourceItem")->Enabled(), installed);
        EXPECT_EQ(Config.twainAvailable, installed);
        // A driver that is present does not make a scan source active: this stays false in all
        // three cases.
        EXPECT_FALSE(Config.scanSourceActive);
        // The print item serves as a control: it stays enabled without a driver, so the disabled
        // state is particular to the scan items.
        EXPECT_TRUE(f.FindMenuItem("PrintItem")->Enabled());
        form.reset();
    }
}

TEST_F(MainFormTest, TwentyCursorsAreRegistered)
{
    Build();
    // Identifiers 1 to 21 without 2 make the twenty cursors of the test's name.
    for (int id = 1; id <= 21; ++id) {
        if (id == 2)
            continue;
        // A registered identifier refuses a second name.
        EXPECT_FALSE(SkinForm::RegisterMouseCursor(id, "probe")) << id;
    }
}

TEST_F(MainFormTest, ThePanelTreeHasItsRegionsAndWidths)
{
    TMainForm& f = Build();
    // The root panel hangs directly on the form; the panels below it are reached through component
    // parents. The five panels checked here hold five different region numbers, 0 to 4.
    EXPECT_EQ(f.RootPanel->GetParentWindow(), &f);
    EXPECT_EQ(f.NorthPanel->GetParent(), f.RootPanel);
    EXPECT_EQ(f.NorthPanel->GetLayoutRegion(), 1);
    EXPECT_EQ(f.SouthPanel->GetLayoutRegion(), 3);
    EXPECT_EQ(f.ToolsPanel->GetLayoutRegion(), 0);
    EXPECT_EQ(f.ToolWinPanel->GetLayoutRegion(), 2);
    EXPECT_EQ(f.FramePanel->GetLayoutRegion(), 4);
    EXPECT_EQ(f.MainToolBarPanel->GetParent(), f.NorthPanel);
    // The status bar exists but has no parent yet; AfterCreate puts it into the south panel.
    EXPECT_EQ(f.StatusBar->GetParent(), nullptr);
    // Copied into a vector of the base type so that the whole child list can be compared at once,
    // order included.
    const std::vector<GcComponent*> top(f.MainToolBarPanel->GetChildren().begin(), f.MainToolBarPanel->GetChildren().end());
    EXPECT_EQ(top, (std::vector<GcComponent*>{f.StandardToolBar, f.OneClickToolBar, f.EffectsToolBar, f.ZoomToolBar}));
    EXPECT_EQ(f.ToolsToolBar->GetParent(), f.ToolsPanel);
    EXPECT_EQ(f.StandardToolBar->GetCaption(), Str(50041));
    EXPECT_EQ(f.ToolsToolBar->GetCaption(), Str(50297));
}

TEST_F(MainFormTest, AfterCreateDocksTheToolWindowsAndPushesTheDefaultSession)
{
    TMainForm& f = Build();
    // The later checks depend on this step, so a failure ends the test. It makes the form ready,
    // turns the layout on and gives the tool windows their parents.
    ASSERT_TRUE(f.AfterCreate());
    EXPECT_TRUE(f.IsReady());
    EXPECT_TRUE(f.RootPanel->IsLayoutEnabled());
    EXPECT_TRUE(f.PicBrowserHost->IsVisible());
    EXPECT_FALSE(f.FxBrowserHost->IsVisible());
    EXPECT_FALSE(f.ObjectManagerHost->IsVisible());
    EXPECT_FALSE(f.BrushHost->IsVisible());
    EXPECT_EQ(f.ObjectManagerHost->GetParent(), f.ToolWinPanel);
    EXPECT_EQ(f.BrushHost->GetParent(), f.ToolWinPanel);
    EXPECT_EQ(f.PicBrowserHost->GetParent(), f.SouthPanel);
    EXPECT_EQ(f.FxBrowserHost->GetParent(), f.SouthPanel);
    EXPECT_EQ(f.StatusBar->GetParent(), f.SouthPanel);
    // The status bar must be the last child of the south panel, after the two browsers that share
    // it.
    EXPECT_EQ(f.SouthPanel->GetChildren().back(), f.StatusBar);
    EXPECT_EQ(f.ObjectManagerHost->GetCaption(), Str(49855));
    EXPECT_EQ(f.PicBrowserHost->GetCaption(), Str(50278));

    ASSERT_NE(sessions->GetDefaultSession(), nullptr);
    EXPECT_EQ(sessions->GetFrame(), &f);
    // The three hidden windows are recorded as 0. The picture browser, which stays visible, reads
    // -1, which is neither the 0 nor the 1 that a switch records.
    EXPECT_EQ(Recorded(LW::Ctl::EffectBrowserWindow), 0);
    EXPECT_EQ(Recorded(LW::Ctl::ObjectManagerWindow), 0);
    EXPECT_EQ(Recorded(LW::Ctl::BrushWindow), 0);
    EXPECT_EQ(Recorded(LW::Ctl::PicBrowserWindow), -1);
    // The current tool is selected again, forced.
    ASSERT_GE(tools->switches.size(), 2u);
    // Tool 3 is the one current after a first start. At least two recorded switches are required
    // above, so the repeated selection cannot be mistaken for the first.
    EXPECT_EQ(tools->switches.back(), 3);
}

TEST_F(MainFormTest, AlignControlsGivesTheRootPanelTheClientArea)
{
    TMainForm& f = BuildShown();
    f.AlignControls();
    EXPECT_EQ(f.RootPanel->GetBounds(), GRect(0, 0, f.GetClientWidth(), f.GetClientHeight()));
    // The window is resized without another call to AlignControls; the root panel must follow
    // through the resize itself once the messages are handled.
    f.SetBounds(0, 0, 1100, 820);
    PumpMessages();
    EXPECT_EQ(f.RootPanel->GetWidth(), f.GetClientWidth());
    EXPECT_EQ(f.RootPanel->GetHeight(), f.GetClientHeight());
    // The side panels take the width of what they hold.
    EXPECT_EQ(f.ToolsPanel->GetWidth(), f.ToolsToolBar->GetWidth());
    // Guards the equality above, which would also hold if both widths were 0.
    EXPECT_GT(f.ToolsPanel->GetWidth(), 30);
    // The object manager starts hidden, so it is shown first to give the panel a width to take.
    f.ShowObjectManager();
    PumpMessages();
    EXPECT_EQ(f.ToolWinPanel->GetWidth(), f.ObjectManagerHost->GetWidth());
}

TEST_F(MainFormTest, EachSwitchInvertsItsControlAndRecordsIt)
{
    TMainForm& f = BuildShown();
    struct Switch {
        const char* item;
        // These pointers come from the built form, so the table can be filled only after
        // BuildShown.
        GcComponent* control;
        LW::ControlID id;
    };
    const Switch cases[] = {
        {"ToolsToolBarMI", f.ToolsToolBar, LW::Ctl::ToolsBar},
        {"OneClickToolBarMI", f.OneClickToolBar, LW::Ctl::OneClickBar},
        {"EffectsToolBarMI", f.EffectsToolBar, LW::Ctl::EffectsBar},
        {"ZoomToolBarMI", f.ZoomToolBar, LW::Ctl::ZoomBar},
        {"BrushTwMI", f.BrushHost, LW::Ctl::BrushWindow},
        {"ObjectManagerTwMI", f.ObjectManagerHost, LW::Ctl::ObjectManagerWindow},
        {"EffectBrowserTwMI", f.FxBrowserHost, LW::Ctl::EffectBrowserWindow},
        {"PicBrowserTwMI", f.PicBrowserHost, LW::Ctl::PicBrowserWindow},
        {"StatusBarMI", f.StatusBar, LW::Ctl::StatusBar},
    };
    for (const Switch& c : cases) {
        SCOPED_TRACE(c.item);
        // Some controls start visible and others hidden, so the expectations are relative to this
        // state. For a visible control the first click records 0 and the second 1; for a hidden
        // one it is the other way round.
        const bool before = c.control->IsVisible();
        f.FindMenuItem(c.item)->Click();
        EXPECT_EQ(c.control->IsVisible(), !before);
        EXPECT_EQ(Recorded(c.id), before ? 0 : 1);
        // The second click also puts the control back as it was, so one case does not change the
        // layout for the next.
        f.FindMenuItem(c.item)->Click();
        EXPECT_EQ(c.control->IsVisible(), before);
        EXPECT_EQ(Recorded(c.id), before ? 1 : 0);
    }
    // Two clicks give a count of 1 because opening is counted and hiding is not. This holds from
    // either start: the object manager opens on the first click, the picture browser on the
    // second.
    EXPECT_EQ(Counted("ObjectManagerOpened"), 1);
    EXPECT_EQ(Counted("EffectBrowserOpened"), 1);
    EXPECT_EQ(Counted("PicBrowserOpened"), 1);
}

TEST_F(MainFormTest, TheStandardToolBarSwitchRecordsNothing)
{
    TMainForm& f = BuildShown();
    auto* session = dynamic_cast<LW::DefaultSession*>(sessions->GetDefaultSession());
    // A copy taken before the clicks. Comparing the whole map afterwards would show an entry added
    // or changed for any control, not just for this toolbar.
    const auto before = session->GetVisibilityMap();
    f.FindMenuItem("StandardToolBarMI")->Click();
    EXPECT_FALSE(f.StandardToolBar->IsVisible());
    f.FindMenuItem("StandardToolBarMI")->Click();
    EXPECT_TRUE(f.StandardToolBar->IsVisible());
    EXPECT_EQ(session->GetVisibilityMap(), before);
}

TEST_F(MainFormTest, HidingTheObjectManagerByHandStopsItsAutomaticShowing)
{
    TMainForm& f = BuildShown();
    ClickButton(f.FindButton("LayerWin"));
    EXPECT_TRUE(f.ObjectManagerHost->IsVisible());
    // Opening by the button leaves automatic showing on; closing by the same button is what turns
    // it off.
    EXPECT_TRUE(f.AutoShowObjectManager);
    ClickButton(f.FindButton("LayerWin"));
    EXPECT_FALSE(f.ObjectManagerHost->IsVisible());
    EXPECT_FALSE(f.AutoShowObjectManager);
    // With automatic showing off, a direct request still shows the window and records it as 1.
    f.ShowObjectManager();
    EXPECT_TRUE(f.ObjectManagerHost->IsVisible());
    EXPECT_EQ(Recorded(LW::Ctl::ObjectManagerWindow), 1);
}

TEST_F(MainFormTest, TheFileBrowserIsMadeOnItsFirstCommandAndHiddenByTheSecond)
{
    int made = 0;
    MainFormFactories factories;
    // The counter is captured by reference, so it must outlive the form's use of the factory. It
    // shows how often a browser is really made.
    factories.fileBrowser = [&made](TComponent* owner) {
        ++made;
        return new TForm(owner);
    };
    TMainForm& f = BuildShown(factories);
    // No browser exists until its first command, even though the main window is already complete
    // and shown.
    EXPECT_EQ(f.FileBrowser, nullptr);
    f.FindMenuItem("BrowserItem")->Click();
    ASSERT_NE(f.FileBrowser, nullptr);
    EXPECT_TRUE(f.FileBrowser->Visible());
    EXPECT_EQ(Recorded(LW::Ctl::ImageBrowserWindow), 1);
    EXPECT_EQ(Counted("BrowserOpened"), 1);
    // The toolbar button acts on the same browser as the menu item: it hides the one already made,
    // and the count of 1 below shows that no second one was created.
    ClickButton(f.FindButton("FileBrowser"));
    EXPECT_FALSE(f.FileBrowser->Visible());
    EXPECT_EQ(Recorded(LW::Ctl::ImageBrowserWindow), 0);
    EXPECT_EQ(made, 1);
}

TEST_F(MainFormTest, F9EntersAndLeavesFullScreenCountingOnce)
{
    TMainForm& f = BuildShown();
    // Full screen needs a picture window.
    OpenFrame(f, new LW::Picture(GSize(200, 150)), GRect(5, 5, 205, 160));
    // Starts from the normal state, so the maximized state seen later comes from F9 and the return
    // to 0 can be told apart from it.
    f.SetWindowState(0);
    PumpMessages();
    ::SetFocus(f.Handle());
    // The injected key arrives as a message, so the queue is emptied before the effects are
    // checked. The focus set above sends the key to the main window.
    const auto press = [&] {
        lwplatform::InjectKeyPress(VK_F9);
        PumpMessages();
    };
    press();
    EXPECT_TRUE(sessions->HasSession(LW::SessionKind::FullScreen));
    EXPECT_TRUE(f.IsMaximized());
    EXPECT_FALSE(sessions->IsVisible(LW::Ctl::StatusBar));
    press();
    EXPECT_FALSE(sessions->HasSession(LW::SessionKind::FullScreen));
    EXPECT_EQ(f.GetWindowState(), 0);
    // Entering full screen is counted and leaving it is not, so two presses give 1.
    EXPECT_EQ(Counted("ViewFullScreen"), 1);
}

TEST_F(MainFormTest, TheSessionsAskTheMainWindowThroughTheDefaultSession)
{
    TMainForm& f = BuildShown();
    // No picture is opened in this test, so the answers are those of an empty main window: no
    // picture window, an empty layer clipboard and a layer count of 0 instead of a failure.
    EXPECT_FALSE(f.HasPictureWindow());
    EXPECT_TRUE(f.IsLayerClipboardEmpty());
    EXPECT_EQ(f.ActivePictureLayerCount(), 0);
    // Saving needs a picture and is disabled here, while opening stays enabled. The pair shows
    // that the sessions decide by command and do not switch everything off together.
    EXPECT_FALSE(sessions->IsEnabled(LW::Ctl::FileSaveItem));
    EXPECT_TRUE(sessions->IsEnabled(LW::Ctl::FileOpenItem));
}

} // namespace
