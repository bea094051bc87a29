// Help from the keyboard and the help viewer: F1 becomes WM_HELP for the focused window (the active
// one without a focus), passed on to parents and owners until one takes it, with the nearest help
// context id; the viewer shows a help page in a window of its own, titled and drawn, follows the
// page's links inside the help folder only, goes back with Backspace, and refuses what it cannot
// read.
#include "platform/com/HtmlHelp.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include "tests/platform/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct HelpSeenHelpKey {
    HWND at;
    HWND item;
    int ctrlId;
    DWORD_PTR contextId;
};

std::vector<HelpSeenHelpKey>& SeenHelpKey()
{
    static std::vector<HelpSeenHelpKey> seen;
    return seen;
}

HWND g_takesHelpHelpKey = nullptr;

LRESULT CALLBACK HelpProcHelpKey(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HELP) {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        SeenHelpKey().push_back({window, static_cast<HWND>(info->hItemHandle), info->iCtrlId, info->dwContextId});
        if (window == g_takesHelpHelpKey)
            return TRUE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class HelpKeyTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = HelpProcHelpKey;
        wc.lpszClassName = "HelpKeyWindow";
        RegisterClassA(&wc);
        SeenHelpKey().clear();
        g_takesHelpHelpKey = nullptr;
    }
    HWND Make(DWORD style, HWND parentOrOwner, int id = 0)
    {
        return CreateWindowExA(0, "HelpKeyWindow", "w", style, 0, 0, 100, 100, parentOrOwner,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    void Press(const std::vector<int>& held, int key)
    {
        for (int k : held)
            lwplatform::InjectKey(k, true);
        lwplatform::InjectKeyPress(key);
        for (int k : held)
            lwplatform::InjectKey(k, false);
        Pump();
    }
};

TEST_F(HelpKeyTest, F1AsksTheFocusThenItsParentsAndOwnersWithTheNearestContextId)
{
    HWND main = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr);
    HWND dialog = Make(WS_POPUP | WS_VISIBLE, main);
    HWND control = Make(WS_CHILD | WS_VISIBLE, dialog, 12);
    Pump();
    SetFocus(control);

    Press({}, VK_F1);
    ASSERT_EQ(SeenHelpKey().size(), 3u);
    const HWND chain[] = {control, dialog, main};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(SeenHelpKey()[i].at, chain[i]) << i;
        EXPECT_EQ(SeenHelpKey()[i].item, control);
        EXPECT_EQ(SeenHelpKey()[i].ctrlId, 12);
        EXPECT_EQ(SeenHelpKey()[i].contextId, 0u) << "no window has a context id";
    }

    // The dialog's id is the nearest; the control's own comes first once it has one.
    ASSERT_TRUE(SetWindowContextHelpId(dialog, 4711));
    EXPECT_EQ(GetWindowContextHelpId(dialog), 4711u);
    SeenHelpKey().clear();
    Press({}, VK_F1);
    ASSERT_FALSE(SeenHelpKey().empty());
    EXPECT_EQ(SeenHelpKey().back().contextId, 4711u);
    SetWindowContextHelpId(control, 17);
    SeenHelpKey().clear();
    Press({}, VK_F1);
    ASSERT_FALSE(SeenHelpKey().empty());
    EXPECT_EQ(SeenHelpKey().back().contextId, 17u);

    // A window that answers the request ends it.
    g_takesHelpHelpKey = dialog;
    SeenHelpKey().clear();
    Press({}, VK_F1);
    ASSERT_EQ(SeenHelpKey().size(), 2u);
    EXPECT_EQ(SeenHelpKey().back().at, dialog);

    // With no focus the active window gets F1 (as a system key) and asks as well.
    g_takesHelpHelpKey = nullptr;
    SetFocus(nullptr);
    SeenHelpKey().clear();
    Press({}, VK_F1);
    ASSERT_EQ(SeenHelpKey().size(), 2u);
    EXPECT_EQ(SeenHelpKey()[0].at, dialog);
    EXPECT_EQ(SeenHelpKey()[0].item, dialog);
    EXPECT_EQ(SeenHelpKey()[1].at, main);
    EXPECT_EQ(SeenHelpKey()[1].contextId, 4711u);

    // F1 with Shift, Ctrl or Alt asks nothing.
    SetFocus(control);
    SeenHelpKey().clear();
    Press({VK_SHIFT}, VK_F1);
    Press({VK_CONTROL}, VK_F1);
    Press({VK_MENU}, VK_F1);
    EXPECT_TRUE(SeenHelpKey().empty());
    EXPECT_EQ(GetWindowContextHelpId(nullptr), 0u);
    EXPECT_FALSE(SetWindowContextHelpId(nullptr, 1));
}

// The window system's controls that take keys for themselves still pass F1 on as the help request:
// a list view (the open dialog's file list), a list box, an edit and a tree view in a dialog each
// make the dialog asked, naming the control.
TEST_F(HelpKeyTest, F1InAControlThatTakesKeysStillAsksItsDialog)
{
    HWND main = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr);
    HWND dialog = Make(WS_POPUP | WS_VISIBLE, main);
    for (const char* controlClass : {"SysListView32", "ListBox", "Edit", "SysTreeView32"}) {
        SCOPED_TRACE(controlClass);
        HWND control = CreateWindowExA(0, controlClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 200, 100,
                                       dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(31)), nullptr, nullptr);
        ASSERT_TRUE(control);
        Pump();
        SetFocus(control);
        SeenHelpKey().clear();
        Press({}, VK_F1);
        ASSERT_FALSE(SeenHelpKey().empty()) << "F1 asked nothing";
        EXPECT_EQ(SeenHelpKey().front().at, dialog);
        EXPECT_EQ(SeenHelpKey().front().item, control);
        EXPECT_EQ(SeenHelpKey().front().ctrlId, 31);
        DestroyWindow(control);
    }
}

// A scratch help folder: "book" with a start page linking to a second page, an anchor on the same
// page, a page outside the help folder and a missing page; the second page links back.
class HelpViewerTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        const char* profile = std::getenv("LW_PROFILE_DIR");
        ASSERT_NE(profile, nullptr);
        m_root = std::filesystem::path(profile) / "helpviewer";
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "help" / "book" / "sub");
        Write("help/book/index.htm",
              "<html><head><title>Start page</title></head><body>"
              "<p><a href=\"sub/two.htm\">Second page link</a></p>"
              "<p><a href=\"../../outside.htm\">Outside link</a></p>"
              "<p><a href=\"missing.htm\">Missing link</a></p></body></html>");
        Write("help/book/sub/two.htm", "<html><head><title>Second</title></head><body><p>Two</p></body></html>");
        Write("outside.htm", "<html><head><title>Outside</title></head><body>x</body></html>");
        lwplatform::test::SetHelpFolderHost((m_root / "help").string());
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "HelpViewerOwner";
        RegisterClassA(&wc);
        m_owner = CreateWindowExA(0, "HelpViewerOwner", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                                  nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        lwplatform::CloseHelpViewer();
        lwplatform::test::SetHelpFolderHost("");
        std::filesystem::remove_all(m_root);
        WindowSystemTest::TearDown();
    }
    void Write(const std::string& relative, const std::string& text)
    {
        std::ofstream(m_root / relative, std::ios::binary) << text;
    }
    bool Open(const std::string& relative, HWND from = nullptr)
    {
        lwplatform::HelpPageRequest request;
        request.owner = from ? from : m_owner;
        request.target = "book.chm";
        request.hostPage = (m_root / relative).string();
        return lwplatform::OpenHelpPage(request);
    }
    static std::string Caption(HWND window)
    {
        char text[256] = {};
        GetWindowTextA(window, text, sizeof text);
        return text;
    }
    // Clicks the client point where the page shows the link: found by scanning the drawn rows
    // for the first dark pixels below `fromY`.
    static int FirstInkRow(HWND window, int fromY)
    {
        const QImage image = lwplatform::PresentedTopLevelImage(window);
        RECT client{};
        GetClientRect(window, &client);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        RECT frame{};
        GetWindowRect(window, &frame);
        const int dx = origin.x - frame.left;
        const int dy = origin.y - frame.top;
        for (int y = fromY; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                if (qGray(image.pixel(x + dx, y + dy)) < 160)
                    return y;
        return -1;
    }
    void ClickClient(HWND window, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(window, &p);
        lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, p.x, p.y);
        Pump();
    }

    std::filesystem::path m_root;
    HWND m_owner = nullptr;
};

TEST_F(HelpViewerTest, APageShowsInItsOwnTitledWindowAndItsLinksStayInTheHelpFolder)
{
    ASSERT_TRUE(Open("help/book/index.htm"));
    Pump();
    HWND viewer = lwplatform::HelpViewerWindow();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(IsWindowVisible(viewer));
    EXPECT_EQ(GetWindow(viewer, GW_OWNER), m_owner);
    EXPECT_EQ(Caption(viewer), "Start page");
    // The page is drawn: dark text on white.
    const int firstLine = FirstInkRow(viewer, 0);
    ASSERT_GE(firstLine, 0) << "nothing drawn";

    // The second and third links lead outside the folder and to no file: nothing changes.
    const int secondLine = FirstInkRow(viewer, firstLine + 20);
    ASSERT_GT(secondLine, firstLine);
    ClickClient(viewer, 30, secondLine + 4);
    EXPECT_EQ(Caption(viewer), "Start page");
    const int thirdLine = FirstInkRow(viewer, secondLine + 20);
    ASSERT_GT(thirdLine, secondLine);
    ClickClient(viewer, 30, thirdLine + 4);
    EXPECT_EQ(Caption(viewer), "Start page");

    // The first link opens the second page in the same window; Backspace comes back.
    ClickClient(viewer, 30, firstLine + 4);
    EXPECT_EQ(Caption(viewer), "Second");
    EXPECT_EQ(lwplatform::HelpViewerWindow(), viewer);
    SetFocus(viewer);
    lwplatform::InjectKeyPress(VK_BACK);
    Pump();
    EXPECT_EQ(Caption(viewer), "Start page");

    // Another page asked for shows in the same window.
    ASSERT_TRUE(Open("help/book/sub/two.htm"));
    EXPECT_EQ(lwplatform::HelpViewerWindow(), viewer);
    EXPECT_EQ(Caption(viewer), "Second");
    lwplatform::CloseHelpViewer();
    EXPECT_EQ(lwplatform::HelpViewerWindow(), nullptr);
    EXPECT_FALSE(IsWindow(viewer));
}

// A window of the test owned by the main window, as a dialog is.
HWND HelpKeyDialogAt(HWND owner, int x, int y, int width, int height)
{
    return CreateWindowExA(0, "HelpViewerOwner", "dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, x, y, width, height,
                           owner, nullptr, nullptr, nullptr);
}

bool HelpKeyOverlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST_F(HelpViewerTest, TheViewerStandsBesideTheDialogItWasAskedFromAndStaysTheMainWindows)
{
    HWND first = HelpKeyDialogAt(m_owner, 100, 100, 300, 200);
    ASSERT_TRUE(Open("help/book/index.htm", first));
    HWND viewer = lwplatform::HelpViewerWindow();
    ASSERT_NE(viewer, nullptr);
    RECT dialog{};
    RECT shown{};
    GetWindowRect(first, &dialog);
    GetWindowRect(viewer, &shown);
    EXPECT_FALSE(HelpKeyOverlap(dialog, shown));
    EXPECT_EQ(shown.left, dialog.right + 8) << "right of the dialog, where there is room";
    EXPECT_EQ(GetWindow(viewer, GW_OWNER), m_owner) << "owned by the main window, so it outlives the dialog";

    // Moved by the user, it stays where it is while the same dialog asks again.
    SetWindowPos(viewer, nullptr, 500, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(Open("help/book/sub/two.htm", first));
    GetWindowRect(viewer, &shown);
    EXPECT_EQ(shown.left, 500);
    EXPECT_EQ(shown.top, 400);

    // Another dialog asks: the viewer goes beside that one. A dialog without an owner is asked for
    // with the main window as owner and stands beside it (SetHelpViewerBeside). A modal period that
    // began before had disabled the viewer: it is enabled to be read.
    HWND second = HelpKeyDialogAt(nullptr, 600, 300, 300, 200);
    EnableWindow(viewer, FALSE);
    lwplatform::SetHelpViewerBeside(second);
    ASSERT_TRUE(Open("help/book/index.htm"));
    EXPECT_EQ(lwplatform::HelpViewerWindow(), viewer);
    EXPECT_TRUE(IsWindowEnabled(viewer));
    GetWindowRect(second, &dialog);
    GetWindowRect(viewer, &shown);
    EXPECT_FALSE(HelpKeyOverlap(dialog, shown));
    EXPECT_EQ(shown.right, dialog.left - 8) << "left of the dialog: the room at the right is too narrow";

    // The hint is taken by that page: the next one asked for by the main window stands beside it.
    ASSERT_TRUE(Open("help/book/sub/two.htm"));
    GetWindowRect(m_owner, &dialog);
    GetWindowRect(viewer, &shown);
    EXPECT_TRUE(HelpKeyOverlap(dialog, shown)) << "over the main window that fills the room";

    // The dialogs close; the help stays.
    DestroyWindow(second);
    DestroyWindow(first);
    EXPECT_EQ(lwplatform::HelpViewerWindow(), viewer);
    EXPECT_TRUE(IsWindowVisible(viewer));
}

// Closing the viewer (Alt+F4, as a user does) gives the front back to the window that was active
// when help was asked for, also when that is a window the viewer's owner (the main window) would
// cover: a tool window of the main window's that stands beside it, or a dialog.
TEST_F(HelpViewerTest, ClosingTheViewerGivesTheFrontBackToTheWindowHelpWasAskedFrom)
{
    for (const bool owned : {false, true}) {
        SCOPED_TRACE(owned ? "a dialog of the main window" : "a window of its own beside the main window");
        HWND from = HelpKeyDialogAt(owned ? m_owner : nullptr, 100, 100, 300, 200);
        SetForegroundWindow(from);
        Pump();
        ASSERT_EQ(GetActiveWindow(), from);
        // Help is the main window's (its owner), asked while `from` is active.
        ASSERT_TRUE(Open("help/book/index.htm"));
        Pump();
        HWND viewer = lwplatform::HelpViewerWindow();
        ASSERT_NE(viewer, nullptr);
        ASSERT_EQ(GetActiveWindow(), viewer);
        lwplatform::InjectKey(VK_MENU, true);
        lwplatform::InjectKeyPress(VK_F4);
        lwplatform::InjectKey(VK_MENU, false);
        Pump();
        EXPECT_EQ(lwplatform::HelpViewerWindow(), nullptr) << "Alt+F4 closes the viewer";
        EXPECT_EQ(GetActiveWindow(), from);
        // In front of the main window: the main window comes later in the order from the top.
        bool mainBelow = false;
        for (HWND w = GetWindow(from, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
            mainBelow = mainBelow || w == m_owner;
        EXPECT_TRUE(mainBelow) << "the main window stands in front of the window help was asked from";
        DestroyWindow(from);
        Pump();
    }
}

TEST(HelpViewerPlace, BesideTheCallerWhereThereIsRoomElseOverItsMiddleAlwaysOnTheScreen)
{
    const RECT screen{0, 0, 1280, 1024};
    const struct {
        const char* what;
        RECT caller;
        RECT place;
    } cases[] = {
        {"room right", {100, 100, 400, 400}, {408, 100, 1128, 640}},
        {"room left only", {800, 100, 1100, 400}, {72, 100, 792, 640}},
        {"room below only", {300, 100, 1000, 400}, {300, 408, 1020, 948}},
        {"room above only", {300, 600, 1000, 900}, {300, 52, 1020, 592}},
        {"narrow room at both sides: the wider, narrower", {500, 360, 780, 670}, {788, 360, 1280, 900}},
        {"no room at the sides: below, lower", {200, 0, 1080, 700}, {200, 708, 920, 1024}},
        {"a window that fills the screen: over its middle", {0, 0, 1280, 1024}, {280, 242, 1000, 782}},
        {"near the bottom: moved up onto the screen", {50, 900, 200, 1000}, {208, 484, 928, 1024}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RECT got = lwplatform::HelpViewerPlace(&c.caller, screen);
        EXPECT_EQ(got.left, c.place.left);
        EXPECT_EQ(got.top, c.place.top);
        EXPECT_EQ(got.right, c.place.right);
        EXPECT_EQ(got.bottom, c.place.bottom);
        EXPECT_TRUE(got.left >= screen.left && got.top >= screen.top && got.right <= screen.right &&
                    got.bottom <= screen.bottom);
    }
    const RECT alone = lwplatform::HelpViewerPlace(nullptr, screen);
    EXPECT_EQ(alone.left, 280);
    EXPECT_EQ(alone.top, 242);
}

TEST_F(HelpViewerTest, PagesThatCannotBeReadAreRefusedWithoutAWindow)
{
    std::filesystem::create_directories(m_root / "help" / "book" / "folder.htm");
    Write("help/book/huge.htm", std::string(4 * 1024 * 1024 + 1, 'a'));
    for (const char* page : {"help/book/nosuch.htm", "help/book/folder.htm", "help/book/huge.htm", ""}) {
        SCOPED_TRACE(page);
        EXPECT_FALSE(Open(*page ? page : "help/book"));
        EXPECT_EQ(lwplatform::HelpViewerWindow(), nullptr);
    }
    // A hook takes the page instead of the viewer.
    std::vector<lwplatform::HelpPageRequest> seen;
    lwplatform::test::SetHelpPageHook([&](const lwplatform::HelpPageRequest& r) {
        seen.push_back(r);
        return true;
    });
    EXPECT_TRUE(Open("help/book/index.htm"));
    lwplatform::test::SetHelpPageHook({});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(lwplatform::HelpViewerWindow(), nullptr);
}

} // namespace
