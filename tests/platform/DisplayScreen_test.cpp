// On a real display (a virtual X server started by the test): a window region shows what lies
// below and passes clicks on, another X client taking the focus deactivates the program and closes
// its popup menu, a window activated while hidden takes the keyboard once shown, SetCursorPos moves
// the X pointer with one WM_MOUSEMOVE, and the print and font dialogs appear as real windows. The
// checks run in a child process on the display.
#include "XClientSupport.h"

#include "tests/support/DisplayPump.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/VirtualDisplay.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinMenu.h"
#include "platform/win32/WinPrintFontDialog.h"
#include "platform/win32/WinPrinter.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace lwplatform;
using lwtest::PumpDisplay;

namespace {

struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

std::vector<Seen>& LogDisplayScreen()
{
    static std::vector<Seen> log;
    return log;
}

LRESULT CALLBACK LogProcDisplayScreen(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Clicks leave the activation and the stacking alone, so the windows stay as the test placed them.
    if (message == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_MOUSEMOVE: case WM_ACTIVATE: case WM_NCACTIVATE: case WM_KEYDOWN:
        LogDisplayScreen().push_back({window, message, wParam, lParam});
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int CountOfDisplayScreen(HWND window, UINT message)
{
    int n = 0;
    for (const Seen& s : LogDisplayScreen())
        n += s.window == window && s.message == message;
    return n;
}

// Pumps until the condition holds or the time is up; the condition's last answer.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < end)
        PumpDisplay(std::chrono::milliseconds(20));
    return condition();
}

QRgb ScreenPixel(int x, int y)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, x, y, 1, 1).toImage().pixel(0, 0) & 0xFFFFFFu;
}

class ScreenDisplayChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::UseRealClock();
        ASSERT_TRUE(StartScreen());
        ASSERT_TRUE(ScreenIsDisplay()) << QGuiApplication::platformName().toStdString();
        Register("RedBelow", RGB(255, 0, 0));
        Register("BlueAbove", RGB(0, 0, 255));
        LogDisplayScreen().clear();
    }
    void TearDown() override
    {
        SetPrinterListHook(nullptr);
        SetPrintDialogHook(nullptr);
        SetFontDialogHook(nullptr);
        test::ResetWindowSystem();
        StopScreen();
    }

    static void Register(const char* name, COLORREF colour)
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = LogProcDisplayScreen;
        wc.hbrBackground = CreateSolidBrush(colour);
        wc.lpszClassName = name;
        RegisterClassA(&wc);
    }

    static HWND Make(const char* cls, DWORD style, int x, int y, int cx, int cy, DWORD exStyle = 0)
    {
        return CreateWindowExA(exStyle, cls, cls, style | WS_VISIBLE, x, y, cx, cy, nullptr, nullptr, nullptr,
                               nullptr);
    }
};

LW_CHILD_TEST_F(ScreenDisplayChild, RegionShowsWhatLiesBelowAndPassesClicksOn)
{
    // Neither window takes the activation from the display, which would restack them.
    HWND below = Make("RedBelow", WS_POPUP, 100, 100, 300, 200, WS_EX_NOACTIVATE);
    ASSERT_NE(lwtest::WaitExposed(below), nullptr);
    HWND above = Make("BlueAbove", WS_POPUP, 100, 100, 300, 200, WS_EX_NOACTIVATE);
    SetWindowRgn(above, CreateEllipticRgn(0, 0, 300, 200), TRUE);
    ASSERT_NE(lwtest::WaitExposed(above), nullptr);
    EXPECT_TRUE(PumpUntil([] { return ScreenPixel(104, 104) == 0xFF0000u && ScreenPixel(250, 200) == 0x0000FFu; }))
        << std::hex << ScreenPixel(104, 104) << " " << ScreenPixel(250, 200);

    LogDisplayScreen().clear();
    ASSERT_TRUE(lwtest::FakeXClick(104, 104));
    EXPECT_TRUE(PumpUntil([&] { return CountOfDisplayScreen(below, WM_LBUTTONUP) > 0; }));
    EXPECT_EQ(CountOfDisplayScreen(below, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(CountOfDisplayScreen(above, WM_LBUTTONDOWN), 0);
    ASSERT_EQ(WindowFromPoint(POINT{250, 200}), above);
    ASSERT_TRUE(lwtest::FakeXClick(250, 200));
    EXPECT_TRUE(PumpUntil([&] { return CountOfDisplayScreen(above, WM_LBUTTONUP) > 0; }));
    EXPECT_EQ(CountOfDisplayScreen(below, WM_LBUTTONDOWN), 1);

    // Without its region the window is rectangular again on the display.
    SetWindowRgn(above, nullptr, TRUE);
    EXPECT_TRUE(PumpUntil([] { return ScreenPixel(104, 104) == 0x0000FFu; })) << std::hex << ScreenPixel(104, 104);
}

// The other X client of the deactivation test, started from it.
LW_CHILD_TEST(OtherXClient, TakesFocus)
{
    EXPECT_EQ(lwtest::TakeXFocusFor(3000), 0);
}

struct MenuWatch {
    int ticks = 0;
    pid_t other = -1;
    bool forced = false;
};

MenuWatch& Watch()
{
    static MenuWatch watch;
    return watch;
}

HWND FindPopupMenu()
{
    for (HWND top : TopLevelWindows(true)) {
        char name[16] = {};
        GetClassNameA(top, name, sizeof name);
        if (std::string(name) == "#32768")
            return top;
    }
    return nullptr;
}

// While the menu is open: once it shows on the display another client takes the focus; the menu
// is ended by force only when nothing closed it in time.
void CALLBACK WatchMenuDisplayScreen(HWND, UINT, UINT_PTR, DWORD)
{
    MenuWatch& w = Watch();
    ++w.ticks;
    HWND popup = FindPopupMenu();
    QWindow* q = popup ? ScreenWindowOf(popup) : nullptr;
    if (w.other < 0 && q && q->isExposed()) {
        char self[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        const std::string log = "/tmp/screen-display-other-" + std::to_string(getpid()) + ".log";
        w.other = n > 0 ? lwtest::detail::SpawnWithOutput({self, "--gtest_filter=OtherXClient.TakesFocus"},
                                                          {std::string(lwtest::kChildTestVariable) +
                                                           "=OtherXClient.TakesFocus"},
                                                          log)
                        : -1;
    }
    if (w.ticks > 500) {
        w.forced = true;
        EndMenu();
    }
}

LW_CHILD_TEST_F(ScreenDisplayChild, AnotherClientTakingTheFocusDeactivatesAndClosesTheMenu)
{
    HWND window = Make("BlueAbove", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300);
    QWindow* q = lwtest::WaitExposed(window);
    ASSERT_NE(q, nullptr);
    SetActiveWindow(window);
    q->requestActivate();
    ASSERT_TRUE(PumpUntil([&] { return QGuiApplication::focusWindow() == q; }));
    ASSERT_EQ(GetActiveWindow(), window);
    LogDisplayScreen().clear();

    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 1, "&Open");
    AppendMenuA(menu, MF_STRING, 2, "&Close");
    const UINT_PTR timer = SetTimer(window, 7, 30, WatchMenuDisplayScreen);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, window, nullptr), 0);
    KillTimer(window, timer);
    DestroyMenu(menu);
    MenuWatch& w = Watch();
    ASSERT_GT(w.other, 0) << "the menu never showed on the display";
    EXPECT_FALSE(w.forced) << "the menu stayed open after the deactivation";
    EXPECT_EQ(FindPopupMenu(), nullptr);
    EXPECT_TRUE(PumpUntil([] { return GetActiveWindow() == nullptr; }));
    bool inactive = false;
    bool frameInactive = false;
    for (const Seen& s : LogDisplayScreen()) {
        inactive = inactive || (s.window == window && s.message == WM_ACTIVATE && LOWORD(s.wParam) == WA_INACTIVE &&
                                s.lParam == 0);
        frameInactive = frameInactive || (s.window == window && s.message == WM_NCACTIVATE && s.wParam == FALSE);
    }
    EXPECT_TRUE(inactive);
    EXPECT_TRUE(frameInactive);
    EXPECT_EQ(lwtest::detail::WaitFor(w.other, std::chrono::seconds(20)), 0);
}

// The program gives the display's keyboard to the window it activates (the server's focus follows
// without a window manager); when the display's keyboard goes elsewhere and comes back to the
// window behind a modal dialog, the dialog is active again with the focus in its field, takes the
// server's focus and gets the keys; when the dialog closes, the window behind it has both.
LW_CHILD_TEST_F(ScreenDisplayChild, TheKeyboardFollowsTheActivationAndComesBackToTheModalDialog)
{
    HWND main = Make("BlueAbove", WS_OVERLAPPEDWINDOW, 100, 100, 500, 400);
    QWindow* qMain = lwtest::WaitExposed(main);
    ASSERT_NE(qMain, nullptr);
    SetActiveWindow(main);
    const unsigned long mainId = static_cast<unsigned long>(qMain->winId());
    EXPECT_TRUE(PumpUntil([&] { return lwtest::XFocus() == mainId; })) << "the server's focus: " << lwtest::XFocus();

    HWND dialog = Make("RedBelow", WS_POPUP | WS_CAPTION, 200, 200, 250, 150);
    QWindow* qDialog = lwtest::WaitExposed(dialog);
    ASSERT_NE(qDialog, nullptr);
    const unsigned long dialogId = static_cast<unsigned long>(qDialog->winId());
    HWND field = CreateWindowExA(0, "RedBelow", "field", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, dialog, nullptr,
                                 nullptr, nullptr);
    SetFocus(field);
    EnableWindow(main, FALSE);
    ASSERT_EQ(GetActiveWindow(), dialog);
    EXPECT_TRUE(PumpUntil([&] { return lwtest::XFocus() == dialogId; })) << "the server's focus: " << lwtest::XFocus();

    ASSERT_TRUE(lwtest::SetXFocus(0));
    EXPECT_TRUE(PumpUntil([] { return GetActiveWindow() == nullptr; })) << "the program stayed active";
    ASSERT_TRUE(lwtest::SetXFocus(mainId));
    EXPECT_TRUE(PumpUntil([&] {
        return GetActiveWindow() == dialog && GetFocus() == field && lwtest::XFocus() == dialogId;
    })) << "active " << GetActiveWindow() << ", focus " << GetFocus() << ", the server's focus " << lwtest::XFocus();
    LogDisplayScreen().clear();
    ASSERT_TRUE(lwtest::FakeXKey(0x006b, true)); // k
    ASSERT_TRUE(lwtest::FakeXKey(0x006b, false));
    EXPECT_TRUE(PumpUntil([&] { return CountOfDisplayScreen(field, WM_KEYDOWN) == 1; })) << "the key was lost";

    EnableWindow(main, TRUE);
    DestroyWindow(dialog);
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_TRUE(PumpUntil([&] { return lwtest::XFocus() == mainId; })) << "the server's focus: " << lwtest::XFocus();
}

// A window activated while still hidden (a main window given the focus before it is shown, while
// a start-up window has the display's keyboard) takes the server's focus once it is shown. When the
// start-up window goes, the program stays active in it: it has not lost the keyboard to the root.
LW_CHILD_TEST_F(ScreenDisplayChild, AWindowActivatedWhileHiddenTakesTheKeyboardWhenShown)
{
    HWND startUp = Make("RedBelow", WS_POPUP, 300, 300, 200, 100, WS_EX_TOPMOST);
    QWindow* qStartUp = lwtest::WaitExposed(startUp);
    ASSERT_NE(qStartUp, nullptr);
    ASSERT_EQ(GetActiveWindow(), startUp);
    const unsigned long startUpId = static_cast<unsigned long>(qStartUp->winId());
    ASSERT_TRUE(PumpUntil([&] { return lwtest::XFocus() == startUpId; })) << "the server's focus: " << lwtest::XFocus();

    HWND main = CreateWindowExA(0, "BlueAbove", "main", WS_OVERLAPPEDWINDOW, 100, 100, 500, 400, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    SetFocus(main);
    ASSERT_EQ(GetActiveWindow(), main);
    ShowWindow(main, SW_SHOW);
    QWindow* qMain = lwtest::WaitExposed(main);
    ASSERT_NE(qMain, nullptr);
    const unsigned long mainId = static_cast<unsigned long>(qMain->winId());
    EXPECT_TRUE(PumpUntil([&] { return lwtest::XFocus() == mainId; })) << "the server's focus: " << lwtest::XFocus();

    DestroyWindow(startUp);
    EXPECT_TRUE(PumpUntil([&] {
        return QGuiApplication::focusWindow() == qMain && lwtest::XFocus() == mainId && GetActiveWindow() == main;
    })) << "active " << GetActiveWindow() << ", the server's focus " << lwtest::XFocus();
    EXPECT_EQ(GetFocus(), main);
}

LW_CHILD_TEST_F(ScreenDisplayChild, SetCursorPosMovesTheXPointerWithOneMove)
{
    HWND window = Make("BlueAbove", WS_POPUP, 100, 100, 400, 300);
    ASSERT_NE(lwtest::WaitExposed(window), nullptr);
    // A move of the real pointer after each step is a mark: once its report has come, the
    // display's report of the move before it has come too.
    const auto moveSeen = [&](int x, int y) {
        return [=] {
            for (const Seen& s : LogDisplayScreen())
                if (s.window == window && s.message == WM_MOUSEMOVE && s.lParam == MAKELPARAM(x - 100, y - 100))
                    return true;
            return false;
        };
    };
    SetCursorPos(150, 150);
    EXPECT_TRUE(PumpUntil([] { return QCursor::pos() == QPoint(150, 150); }));
    ASSERT_TRUE(lwtest::FakeXMove(160, 160));
    EXPECT_TRUE(PumpUntil(moveSeen(160, 160)));
    LogDisplayScreen().clear();

    SetCursorPos(300, 250);
    POINT p{};
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 300);
    EXPECT_EQ(p.y, 250);
    EXPECT_TRUE(PumpUntil([&] { return QCursor::pos() == QPoint(300, 250) && moveSeen(300, 250)(); }))
        << "SetCursorPos gave no move";
    ASSERT_TRUE(lwtest::FakeXMove(310, 260));
    EXPECT_TRUE(PumpUntil(moveSeen(310, 260)));
    EXPECT_EQ(CountOfDisplayScreen(window, WM_MOUSEMOVE), 2) << "the display's report of the placed move came again";
}

// Waits for the dialog shown now to appear on the display as presented.
bool DialogShows(std::string& title)
{
    HWND dialog = GetActiveWindow();
    QWindow* q = dialog ? lwtest::WaitExposed(dialog) : nullptr;
    if (!q)
        return false;
    title = q->title().toStdString();
    return PumpUntil([&] {
        PaintPendingWindows();
        const QImage grabbed = q->screen()->grabWindow(q->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        return lwtest::MatchingShare(grabbed, PresentedTopLevelImage(dialog)) > 0.95;
    });
}

LW_CHILD_TEST_F(ScreenDisplayChild, PrintAndFontDialogsAppearAsRealWindows)
{
    SetPrinterListHook([] {
        return std::vector<PrinterDescription>{{"Office Laser", "", "", true, {DMPAPER_A4}, {600}}};
    });
    bool printShown = false;
    std::string printTitle;
    SetPrintDialogHook([&](const PrintDialogRequest&) -> std::optional<PrintDialogChoice> {
        printShown = DialogShows(printTitle);
        return std::nullopt;
    });
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_TRUE(printShown);
    EXPECT_EQ(printTitle, "Print");

    bool fontShown = false;
    std::string fontTitle;
    SetFontDialogHook([&](const FontDialogRequest&) -> std::optional<FontDialogChoice> {
        fontShown = DialogShows(fontTitle);
        return std::nullopt;
    });
    LOGFONTA lf{};
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_EFFECTS;
    EXPECT_FALSE(ChooseFontA(&cf));
    EXPECT_TRUE(fontShown);
    EXPECT_EQ(fontTitle, "Font");
}

} // namespace

TEST(ScreenDisplay, RegionsDeactivationPointerAndDialogsOnAnXServer)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "/usr/bin/Xvfb");
    // Activating windows makes Qt look for the desktop's message bus, which the test machine does
    // not have; the bus library keeps what that failed attempt allocated. The child asks for none.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string savedBus = bus ? bus : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    const lwtest::DisplayRun run = lwtest::RunOnVirtualDisplay("ScreenDisplayChild.*", "screen-display");
    if (bus)
        setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(run.started) << "Xvfb did not start: " << run.serverLog;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 6 tests"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("SKIPPED"), std::string::npos) << run.output;
}
