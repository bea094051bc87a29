// On a real display (a virtual X server started by the test): the date-time picker's calendar and
// a tool tip appear as top-level windows of their own whose pixels read back from the X server as
// presented. The checks run in a child process on the display.
#include "tests/support/OutsideTools.h"
#include "tests/support/DisplayPump.h"
#include "tests/support/VirtualDisplay.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <string>
#include <thread>

using namespace lwplatform;

namespace {

using lwtest::PumpDisplay;
using lwtest::WaitExposed;

// True when the pixels read back from the display are (all but a few) those presented.
bool Shows(const QImage& grabbed, const QImage& presented)
{
    return lwtest::MatchingShare(grabbed, presented) > 0.95;
}

// Reads the window back from the server until it shows what was presented, or the deadline passes.
bool ReadsBackAsPresented(HWND window, QWindow* q)
{
    // The server draws asynchronously, so one early grab could miss the paint. Polling with a
    // 20-second bound returns on the first match and still ends if none comes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        PumpDisplay(std::chrono::milliseconds(30));
        // RGB32 ignores alpha, so the grab carries colour only. The presented image is fetched
        // anew on each pass, so a repaint during the wait is compared with current content.
        const QImage grabbed = q->screen()->grabWindow(q->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        if (Shows(grabbed, PresentedTopLevelImage(window)))
            return true;
    }
    return false;
}

// Compares the Qt window with the whole Win32 window, frame included. RECT holds exclusive right
// and bottom edges while QRect takes a width and height, so {100, 100, 500, 400} becomes
// QRect(100, 100, 400, 300).
bool SameRect(QWindow* q, HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return q->geometry() == QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Gives each test a fresh screen and an exposed host window to own its controls. A fatal failure
// in SetUp skips the test body, but TearDown still runs.
class ControlsDisplayChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::UseRealClock();
        ASSERT_TRUE(StartScreen());
        ASSERT_TRUE(ScreenIsDisplay()) << QGuiApplication::platformName().toStdString();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        // A class brush may be a system colour index plus one instead of a brush handle.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = "DisplayHost";
        RegisterClassA(&wc);
        host = CreateWindowExA(0, "DisplayHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300,
                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(WaitExposed(host), nullptr);
    }
    void TearDown() override
    {
        // The tests leave their windows open, so the window system is reset while the screen is
        // still running.
        test::ResetWindowSystem();
        StopScreen();
    }
    HWND host = nullptr;
};

LW_CHILD_TEST_F(ControlsDisplayChild, CalendarIsATopLevelWindowOnTheDisplay)
{
    HWND picker = CreateWindowExA(0, DATETIMEPICK_CLASSA, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 20, 160, 24, host,
                                  nullptr, nullptr, nullptr);
    ASSERT_TRUE(picker);
    RECT client{};
    GetClientRect(picker, &client);
    // Aims at the drop-down button at the picker's right end, halfway down: a client area 156 by
    // 20 gives the point (152, 10).
    SendMessageA(picker, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right - 4, client.bottom / 2));
    SendMessageA(picker, WM_LBUTTONUP, 0, MAKELPARAM(client.right - 4, client.bottom / 2));
    // The picker reports a calendar handle only while the calendar is dropped down, which is why
    // the same message must return 0 after Escape.
    HWND calendar = reinterpret_cast<HWND>(SendMessageA(picker, DTM_GETMONTHCAL, 0, 0));
    ASSERT_TRUE(calendar);
    QWindow* q = WaitExposed(calendar);
    ASSERT_NE(q, nullptr) << "the calendar never appeared on the display";
    EXPECT_NE(q, ScreenWindowOf(host)) << "a window of its own";
    EXPECT_TRUE(SameRect(q, calendar));
    EXPECT_TRUE(ReadsBackAsPresented(calendar, q));
    SendMessageA(picker, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(SendMessageA(picker, DTM_GETMONTHCAL, 0, 0), 0);
}

LW_CHILD_TEST_F(ControlsDisplayChild, ToolTipIsATopLevelWindowOnTheDisplay)
{
    HWND button = CreateWindowExA(0, "Button", "Apply", WS_CHILD | WS_VISIBLE, 20, 20, 90, 28, host, nullptr, nullptr,
                                  nullptr);
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, host, nullptr, nullptr,
                               nullptr);
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    // TTF_IDISHWND makes uId a window handle rather than a number, and TTF_SUBCLASS lets the tip
    // watch the button's mouse messages itself, so nothing here relays them.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = host;
    info.uId = reinterpret_cast<UINT_PTR>(button);
    info.lpszText = const_cast<char*>("Apply the effect to the picture");
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
    // Shortens the hover delay to 50 milliseconds.
    SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 50);
    // A point inside the 90 by 28 button, converted because the injected move is given in screen
    // coordinates.
    POINT p{10, 10};
    ClientToScreen(button, &p);
    InjectMouseMove(p.x, p.y);
    QWindow* q = WaitExposed(tip);
    ASSERT_NE(q, nullptr) << "the tip never appeared on the display";
    EXPECT_NE(q, ScreenWindowOf(host));
    EXPECT_TRUE(SameRect(q, tip));
    EXPECT_TRUE(ReadsBackAsPresented(tip, q));
}

} // namespace

TEST(ControlsDisplay, CalendarAndToolTipOnAnXServer)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const lwtest::DisplayRun run = lwtest::RunOnVirtualDisplay("ControlsDisplayChild.*", "controls-display");
    ASSERT_TRUE(run.started) << "Xvfb did not start: " << run.serverLog;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // A zero exit code alone would also result if the filter matched no tests, so the count is
    // checked too. It must change whenever a test is added to or removed from the fixture.
    EXPECT_NE(run.output.find("[  PASSED  ] 2 tests"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("SKIPPED"), std::string::npos) << run.output;
}
