#include <climits>
#include <optional>

#include "app/AboutBox.h"
#include "app/GcNFC.h"
#include "document/GProgressListener.h"
#include "kit/GcPanel.h"
#include "kit/GcStatusBar.h"
#include "kit/NcButton.h"
#include "platform/com/HtmlHelp.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/win32/WinRegistry.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/NewsPanelTestSupport.h"
#include "tests/GUI/SkinFormTestSupport.h"
#include "tests/support/IdleScript.h"
#include "tests/support/ScreenshotChecks.h"

namespace {

class MainFormStatusTest : public NewsHostTest {
protected:
    // The new frame must also become the active one, because the tests below change this frame's
    // zoom through commands given to the main window.
    TPicFrame* OpenPicture(TMainForm& f)
    {
        TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(200, 150)), GRect(5, 5, 205, 160));
        EXPECT_EQ(f.GetActiveFrame(), frame);
        return frame;
    }
    // Calls the shortcut handler directly, so neither focus nor the message queue plays a part.
    // False means the handler left the key to others.
    static bool Key(TMainForm& f, WORD code)
    {
        TWMKey key;
        key.CharCode = code;
        bool handled = false;
        f.FormShortCut(key, handled);
        return handled;
    }
    // A key pressed on the main window, through the window system and its shortcut handling.
    static void Press(TMainForm& f, WORD code)
    {
        ::SetFocus(f.Handle());
        // The key goes to whichever window has the focus, so the focus is set first; the pump then
        // delivers the queued key.
        lwplatform::InjectKeyPress(code);
        PumpMessages();
    }
};

struct ZoomStep {
    double from;
    double to;
};

TEST_F(MainFormStatusTest, ZoomStepsFollowTheirTablesFromTheMenuAndTheKeypad)
{
    TMainForm& f = BuildShown();
    TPicFrame* frame = OpenPicture(f);
    // Zooming in goes to the nearest stop above the current value: 0.25, 0.5 and 1.0, then whole
    // numbers. A value between stops takes the next one, so 0.3 gives 0.5 and 2.7 gives 3.0.
    const ZoomStep in[] = {{0.1, 0.25}, {0.2, 0.25}, {0.3, 0.5}, {0.5, 1.0},
                           {0.99, 1.0}, {1.0, 2.0},  {2.7, 3.0},  {19.5, 20.0}};
    // Zooming out is not the mirror image. Above 1 the result is the whole part less one, but at
    // least 1: 3.5 gives 2.0, 2.5 gives 1.0 rather than 2.0, and 1.5 gives 1.0. At 0.1 the zoom
    // stays where it is.
    const ZoomStep out[] = {{0.1, 0.1}, {0.2, 0.1}, {0.25, 0.1}, {0.3, 0.25}, {0.5, 0.25}, {1.0, 0.5},
                            {1.5, 1.0}, {2.0, 1.0}, {2.5, 1.0},  {3.5, 2.0},  {20.0, 19.0}};
    // A running total across both passes, so a missed or doubled count shows at the step that
    // caused it.
    int counted = Counted("ViewZoom");
    for (bool byKey : {false, true}) {
        for (const ZoomStep& s : in) {
            SCOPED_TRACE(std::to_string(s.from) + (byKey ? " + key" : " in"));
            // Setting the zoom directly must not count as a use, since the total grows by one for
            // the command alone.
            frame->SetZoom(s.from, false);
            if (byKey)
                EXPECT_TRUE(Key(f, VK_ADD));
            else
                f.FindMenuItem("ZoomInItem")->Click();
            EXPECT_DOUBLE_EQ(frame->GetZoom(), s.to);
            EXPECT_EQ(Counted("ViewZoom"), ++counted);
        }
        for (const ZoomStep& s : out) {
            SCOPED_TRACE(std::to_string(s.from) + (byKey ? " - key" : " out"));
            frame->SetZoom(s.from, false);
            if (byKey)
                EXPECT_TRUE(Key(f, VK_SUBTRACT));
            else
                f.FindMenuItem("ZoomOutItem")->Click();
            EXPECT_DOUBLE_EQ(frame->GetZoom(), s.to);
            // At the lowest stop nothing changes and nothing is counted, although the key is still
            // reported as handled. A step from 0.2 to 0.1 does count.
            if (s.from > 0.1)
                ++counted;
            EXPECT_EQ(Counted("ViewZoom"), counted);
        }
    }
}

// Sends real key presses, because a key that took effect on two paths would go unnoticed when the
// handler is called directly. Two steps up from 1.0 would end at 3.0, and the counter would pass
// 2.
TEST_F(MainFormStatusTest, APressedKeypadKeyZoomsOneStepNotTwo)
{
    TMainForm& f = BuildShown();
    TPicFrame* frame = OpenPicture(f);
    f.SetWindowState(0);
    PumpMessages();
    frame->SetZoom(1.0, false);
    Press(f, VK_ADD);
    EXPECT_DOUBLE_EQ(frame->GetZoom(), 2.0);
    Press(f, VK_SUBTRACT);
    EXPECT_DOUBLE_EQ(frame->GetZoom(), 1.0);
    EXPECT_EQ(Counted("ViewZoom"), 2);
}

TEST_F(MainFormStatusTest, TheWheelActsOnWhatThePointerIsOnWhereverTheKeyboardIs)
{
    TMainForm& f = BuildShown();
    TPicFrame* frame = OpenPicture(f);
    f.SetWindowState(0);
    PumpMessages();
    RECT picture{};
    GetWindowRect(frame->Handle(), &picture);
    RECT main{};
    GetWindowRect(f.Handle(), &main);
    const POINT onPicture{(picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2};
    const POINT onMainWindow{main.left + 5, main.top + 5};
    // Guards the cases below: if another window covered either point, they would no longer test
    // the window they name.
    ASSERT_EQ(WindowFromPoint(onMainWindow), f.Handle());
    ASSERT_EQ(WindowFromPoint(onPicture), frame->Handle());
    // One wheel step over the picture zooms it one step, never two, wherever the keyboard is; over
    // another part of the main window it leaves the picture alone, also with the keyboard in it.
    struct Case {
        const char* name;
        HWND focus;
        POINT pointer;
        // From 1.0 one wheel step lands near 1.3. The tolerance of 0.05 is narrow enough to tell
        // that from no step and from two.
        double zoom;
    } cases[] = {{"keyboard on the main window, pointer on the picture", f.Handle(), onPicture, 1.3},
                 {"keyboard and pointer on the picture", frame->Handle(), onPicture, 1.3},
                 {"keyboard on the picture, pointer on the main window", frame->Handle(), onMainWindow, 1.0},
                 {"keyboard and pointer on the main window", f.Handle(), onMainWindow, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->SetZoom(1.0, false);
        SetFocus(c.focus);
        PumpMessages();
        // As Windows does, the wheel message goes to the focused window and carries the pointer in
        // screen coordinates, so the receiver has to work out which window is meant.
        SendMessageA(GetFocus(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(c.pointer.x, c.pointer.y));
        PumpMessages();
        EXPECT_NEAR(frame->GetZoom(), c.zoom, 0.05);
    }
}

TEST_F(MainFormStatusTest, WithoutAPictureWindowNeitherZoomNorKeysDoAnything)
{
    TMainForm& f = BuildShown();
    // The click handlers are called directly with no active frame, so they must cope with its
    // absence themselves and count nothing.
    f.ZoomInItemClick();
    f.ZoomOutItemClick();
    EXPECT_EQ(Counted("ViewZoom"), 0);
    for (WORD code : {VK_ADD, VK_SUBTRACT, VK_ESCAPE, VK_F9})
        EXPECT_FALSE(Key(f, code)) << code;
}

TEST_F(MainFormStatusTest, EscAndF9EndFullScreenOnlyWhileItIsOn)
{
    TMainForm& f = BuildShown();
    TPicFrame* frame = OpenPicture(f);
    // Each pass ends with full screen off, so the second key starts from the same state as the
    // first.
    for (WORD code : {VK_ESCAPE, VK_F9}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(Key(f, code)) << "left to the menus without full screen";
        f.FullScreenItemClick();
        // Without this stop, a full screen that never started would make the checks after the key
        // meaningless.
        ASSERT_TRUE(sessions->HasSession(LW::SessionKind::FullScreen));
        EXPECT_TRUE(Key(f, code));
        EXPECT_FALSE(sessions->HasSession(LW::SessionKind::FullScreen));
    }
    EXPECT_FALSE(Key(f, 'A'));
    f.SetWindowState(0);
    PumpMessages();
    f.FullScreenItemClick();
    // Repeats the check with a real key press, which has to find its way to the main window while
    // full screen is on.
    Press(f, VK_ESCAPE);
    EXPECT_FALSE(sessions->HasSession(LW::SessionKind::FullScreen)) << "a pressed Esc ends it too";
    frame->SetZoom(1.0, false);
    f.FullScreenItemClick();
    EXPECT_TRUE(Key(f, VK_ADD)) << "the keypad still zooms in full screen";
    EXPECT_DOUBLE_EQ(frame->GetZoom(), 2.0);
    EXPECT_TRUE(sessions->HasSession(LW::SessionKind::FullScreen));
}

TEST_F(MainFormStatusTest, ProgressShowsInTheStatusBarThroughTheProgramsSink)
{
    TMainForm& f = BuildShown();
    EXPECT_EQ(GetProgressSink(), static_cast<ProgressSink*>(&f));
    TProgressBar* bar = f.StatusBar->GetProgressBar();
    ASSERT_NE(bar, nullptr);
    struct Case {
        int done;
        int total;
        bool visible;
        int position;
    };
    // The position is done * 100 / total, rounded down: 2000000000 of 2100000000 is 95.2 and gives
    // 95. The bar shows only while done lies strictly between 0 and total, so 10 of 10 hides it at
    // position 100. The pair -5 and -10 would divide to a plausible 50, yet must hide the bar at
    // 0.
    const Case cases[] = {
        {5, 10, true, 50},
        {0, 10, false, 0},
        {3, 10, true, 30},
        {10, 10, false, 100},
        {1, 100, true, 1},
        // Counts whose product with 100 leaves 32 bits.
        {2000000000, 2100000000, true, 95},
        {INT_MAX - 1, INT_MAX, true, 99},
        // A total of 0 or less hides the bar.
        {5, 0, false, 0},
        {7, 10, true, 70},
        {-5, -10, false, 0},
        {7, 10, true, 70},
        {7, INT_MIN, false, 0},
    };
    // The cases share one bar, so their order matters: the 7 of 10 entries make it visible again,
    // and the next case has to hide it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.done) + "/" + std::to_string(c.total));
        SetMainProgress(c.done, c.total);
        EXPECT_EQ(bar->Visible(), c.visible);
        EXPECT_EQ(bar->Position(), c.position);
    }
    SetMainProgressPercent(42);
    EXPECT_TRUE(bar->Visible());
    EXPECT_EQ(bar->Position(), 42);
    // Destroys the window, so f and bar must not be used from here on.
    form.reset();
    EXPECT_EQ(GetProgressSink(), nullptr) << "the window takes itself out when it goes";
    // With no sink registered the report has no receiver, and the call still has to return
    // normally.
    SetMainProgress(5, 10);
}

// Highlighting a command of the File menu shows its long hint in the status bar, drawn on the
// screen; closing the menu empties the status bar again.
TEST_F(MainFormStatusTest, TheStatusBarShowsTheHintOfTheHighlightedMenuCommand)
{
    WorkAreaHost screenArea(RECT{0, 0, 1280, 1024});
    TMainForm& f = BuildShown();
    TStatusBar* bar = f.StatusBar->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    // Lets the menu really open, so that a command can be highlighted; the earlier hook is put
    // back after the click.
    const auto previous = lwplatform::SetPopupMenuHook([](const lwplatform::PopupMenuRequest&) { return lwplatform::kShowPopupMenu; });
    std::string hint;
    std::string shown;
    // Stays at -1 if the script never reaches the painting step, which then fails the check for
    // more than 20 dark pixels.
    int inkWhileOpen = -1;
    QRect area;
    // The steps are queued before the click because an open menu runs its own message loop, and
    // the test's next lines continue only after it closes.
    lwtest::IdleScript script;
    // Up from the top: the last command, Exit, which has a hint.
    script.Then([] { lwplatform::InjectKeyPress(VK_UP); });
    // Everything is captured while the menu is open, since closing it clears the text.
    script.Then([&] {
        hint = Application->Hint().str();
        shown = bar->SimpleText().str();
        lwplatform::PaintPendingWindows();
        const QImage image = lwplatform::PresentedTopLevelImage(f.Handle());
        // The inset keeps the bar's edges and a strip at the right out of the count. What remains
        // must hold no dark pixel once the text is gone, which the last check relies on.
        area = lwtest::WindowRectIn(bar->Handle(), f.Handle()).adjusted(4, 3, -24, -3);
        inkWhileOpen = lwtest::CountDark(image, area);
        std::filesystem::create_directories("screenshots");
        image.save("screenshots/main_window_status_hint.png", "PNG");
    });
    script.Then([] { lwplatform::InjectKeyPress(VK_ESCAPE); });
    NcTextButton* file = f.GetMenuBarButton(0);
    PressAt(f, file->GetX() + 3, file->GetY() + 3);
    ReleaseAt(f, file->GetX() + 3, file->GetY() + 3);
    PumpMessages();
    lwplatform::SetPopupMenuHook(previous);
    // An empty hint can also mean that the script did not run to its end, so the message reports
    // the steps left.
    ASSERT_FALSE(hint.empty()) << "a command of the File menu was highlighted " << script.Left() << " [" << shown << "]";
    EXPECT_EQ(shown, hint);
    EXPECT_GT(inkWhileOpen, 20) << "the hint's text is drawn in the status bar";
    EXPECT_TRUE(bar->SimpleText().IsEmpty());
    lwplatform::PaintPendingWindows();
    EXPECT_EQ(lwtest::CountDark(lwplatform::PresentedTopLevelImage(f.Handle()), area), 0);
}

TEST_F(MainFormStatusTest, TheAboutBoxRunsModallyOwnedByTheMainWindowAndGoesAfterwards)
{
    TMainForm& f = BuildShown();
    bool shown = false;
    {
        // Set up before the click, which does not return until the box closes. Finding the box
        // among the form's components proves the ownership, and the modal result ends its loop.
        ModalStep step([&] {
            for (int i = 0; i < f.ComponentCount(); ++i) {
                if (auto* box = dynamic_cast<TAboutBox*>(f.Components(i))) {
                    shown = box->Visible();
                    box->SetModalResult(1);
                }
            }
        });
        f.FindMenuItem("HelpAboutItem")->Click();
    }
    EXPECT_TRUE(shown);
    for (int i = 0; i < f.ComponentCount(); ++i)
        EXPECT_EQ(dynamic_cast<TAboutBox*>(f.Components(i)), nullptr);
}

TEST_F(MainFormStatusTest, TheNewsPanelStartsFromInstallCfgAndTheStoredStatesRightOfTheButtons)
{
    WriteHostFile("Install.cfg",
                  "[Web]\nNewsFeedURL=https://news.example.org/feed.xml\n[Install]\nInstallDate=3/14/2026\n");
    PlaceStandIn();
    NewsHostScript& script = Script();
    // Stored states are id,state pairs separated by semicolons, here item 7 with state 1 and item
    // 12 with state 0. BuildShown is avoided because it would write its own settings.
    WriteSettings("[Form]\nInitMax=0\n[NFC]\nItemStates=7,1;12,0\n");
    TMainForm& f = Build();
    f.SetBounds(0, 0, 1280, 800);
    ASSERT_TRUE(f.AfterCreate());
    f.Show();
    PumpMessages();

    ASSERT_NE(f.NewsPanel, nullptr);
    EXPECT_TRUE(f.NewsPanel->HasHost());
    EXPECT_TRUE(f.NewsPanel->IsVisible());
    // The order of these texts is part of what is checked. The first and fifth come from
    // Install.cfg.
    EXPECT_EQ(script.createTexts, (std::vector<std::string>{"https://news.example.org/feed.xml",
                                                            "Bitmaps\\kvgui.4.0\\", "NFCHostDlg_DLL.ini",
                                                            "NewsFeedControlDlg.ini", "3/14/2026", "/foto/wl/std"}));
    // The states must arrive in one call holding both pairs; the two stops also protect the
    // indexing that follows.
    ASSERT_EQ(script.givenStates.size(), 1u);
    ASSERT_EQ(script.givenStates[0].size(), 2u);
    EXPECT_EQ(script.givenStates[0][1].id, 12u);

    ExpectPlacedRightOfTheButtons(f);
    EXPECT_EQ(f.NewsPanel->GetWidth(), 86);
    EXPECT_EQ(f.NewsPanel->GetHeight(), 17);

    script.items = {{7, 3}};
    EXPECT_EQ(f.GetNewsItemStates(), std::optional<GString>("7,3"));

    // Closing stores the host's states as they stand, the highest id included.
    script.items = {{4294967295u, 3}, {7, 1}};
    // The id has to be written as an unsigned number: 4294967295 read as a signed 32-bit value
    // would appear as -1.
    EXPECT_TRUE(f.CloseWindow());
    EXPECT_NE(ReadSettingsFile().find("ItemStates=4294967295,3;7,1\r\n"), std::string::npos)
        << ReadSettingsFile();
    form.reset();
    // The script outlives the window, so it can still be asked after the window is gone.
    EXPECT_TRUE(script.hostDeleted) << "the news host goes with the main window";
}

TEST_F(MainFormStatusTest, WithoutTheNewsLibraryThePanelStaysEmptyAndTheStoredStatesAlone)
{
    TMainForm& f = BuildShown();
    ASSERT_NE(f.NewsPanel, nullptr);
    EXPECT_FALSE(f.NewsPanel->HasHost());
    // No value differs from an empty text: it says that there are no states to store, where an
    // empty text would replace the stored ones.
    EXPECT_EQ(f.GetNewsItemStates(), std::nullopt) << "nothing to overwrite the stored states with";
    EXPECT_TRUE(m_messages.empty());
    TPicFrame* frame = OpenPicture(f);
    f.ZoomInItemClick();
    EXPECT_DOUBLE_EQ(frame->GetZoom(), 2.0) << "the program goes on as usual";
}

TEST_F(MainFormStatusTest, NoNewsPanelWhileTheNewsCentreIsSwitchedOff)
{
    // The library is put in place on purpose, so that its not being loaded is due to the setting
    // and not to its absence.
    PlaceStandIn();
    WriteSettings("[Form]\nInitMax=0\n[Misc]\nShowNewsCenter=0\n");
    TMainForm& f = Build();
    ASSERT_TRUE(f.AfterCreate());
    EXPECT_EQ(f.NewsPanel, nullptr);
    EXPECT_EQ(f.GetNewsItemStates(), std::nullopt);
    EXPECT_FALSE(LibraryLoaded());
}

TEST_F(MainFormStatusTest, TheNewsPanelsHelpRequestOpensTheNewsCentresPage)
{
    // The help control's registration, as installed.
    lwplatform::test::ResetRegistry();
    PlaceStandIn();
    NewsHostScript& script = Script();
    TMainForm& f = BuildShown();
    EXPECT_EQ(f.Help, nullptr) << "the help control is loaded on the first help request, not at start";
    std::vector<lwplatform::HelpPageRequest> pages;
    lwplatform::test::SetHelpFolderHost(
        (std::filesystem::path(__FILE__).parent_path() / "../../resources/help").lexically_normal().string());
    // Records the requested page. The hook refers to the local list, so it is removed again before
    // the test ends.
    lwplatform::test::SetHelpPageHook([&](const lwplatform::HelpPageRequest& r) {
        pages.push_back(r);
        return true;
    });
    NewsItemAction help{};
    help.action = kNewsActionHelp;
    // The listener comes from the panel when it creates its host; calling it plays the part of the
    // news library asking for help.
    ASSERT_NE(script.listener, nullptr);
    script.listener->OnItemAction(&help);
    lwplatform::test::SetHelpPageHook({});
    lwplatform::test::SetHelpFolderHost("");
    ASSERT_NE(f.Help, nullptr);
    EXPECT_TRUE(f.Help->IsLoaded());
    // One request must open exactly one page; the stop also protects the access to pages[0].
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].target.ends_with("vm.chm::/8949.htm")) << pages[0].target;
    EXPECT_TRUE(pages[0].hostPage.ends_with("/vm/8949.htm")) << pages[0].hostPage;
    EXPECT_EQ(pages[0].owner, f.Handle());
    EXPECT_EQ(Counted("NFCHelp"), 1);
}

} // namespace

namespace {

TEST_F(MainFormStatusTest, ScreenshotOfTheMainWindowWithTheNewsPanelArea)
{
    PlaceStandIn();
    WorkAreaHost screen(RECT{0, 0, 1280, 1024});
    TMainForm& f = BuildShown();
    ASSERT_NE(f.NewsPanel, nullptr);
    lwplatform::PaintPendingWindows();
    const QImage image = lwplatform::PresentedTopLevelImage(f.Handle());
    ASSERT_EQ(image.size(), QSize(1280, 800));
    RECT frame{};
    GetWindowRect(f.Handle(), &frame);
    const GPoint at = f.NewsPanel->ClientToScreen(GPoint(0, 0));
    // Subtracting the window's corner turns the panel's screen position into a position within the
    // window's image.
    const QRect area(at.x - frame.left, at.y - frame.top, GcNFC::kWidth, GcNFC::kHeight);
    EXPECT_TRUE(image.rect().contains(area)) << "the panel lies inside the window";
    // The left edge must be at 1181 or further right, which is 1280 - 91 - 8.
    EXPECT_GE(area.left(), 1280 - 91 - 8) << "near the right edge, right of the buttons";
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(image.save("screenshots/main_window_news_panel.png", "PNG"));
    EXPECT_TRUE(image.copy(area.adjusted(-40, -8, 8, 8)).save("screenshots/main_window_news_area.png", "PNG"));
}

} // namespace
