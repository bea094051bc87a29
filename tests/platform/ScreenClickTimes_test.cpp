// Double clicks from the display: the screen back end hands each press the time the display saw it,
// and the window system pairs two presses by those times. A second press the program reads late
// (it was busy) is still a double click when the display saw it soon after the first; two presses
// the display saw far apart stay single clicks however close together they are read.
#include "platform/win32/WinScreen.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

#include <cstdint>
#include <vector>

using namespace lwplatform;

namespace {

const char kClassClickTimes[] = "ScreenClickTimesWindow";

std::vector<UINT>& ClickTimesLog()
{
    static std::vector<UINT> log;
    return log;
}

LRESULT CALLBACK ProcClickTimes(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK)
        ClickTimesLog().push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

void PumpClickTimes()
{
    ProcessScreenEvents();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

class ScreenClickTimesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseManualClock();
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ProcClickTimes;
        wc.lpszClassName = kClassClickTimes;
        RegisterClassA(&wc);
        ASSERT_TRUE(StartScreen());
        ClickTimesLog().clear();
    }
    void TearDown() override
    {
        StopScreen();
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseRealClock();
    }
};

} // namespace

TEST_F(ScreenClickTimesTest, PressesArePairedByTheTimesTheDisplaySawThem)
{
    HWND w = CreateWindowExA(0, kClassClickTimes, "clicks", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 240, 160,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    QWindow* q = ScreenWindowOf(w);
    ASSERT_NE(q, nullptr);
    SetActiveWindow(w);
    POINT clientOrigin{0, 0};
    ClientToScreen(w, &clientOrigin);
    RECT frame{};
    GetWindowRect(w, &frame);
    // A point 30, 20 into the client area, in the Qt window's own coordinates.
    const QPointF local(clientOrigin.x - frame.left + 30, clientOrigin.y - frame.top + 20);
    const QPointF global = local + QPointF(frame.left, frame.top);
    // A press and its release as the display reports them, stamped with the display's clock.
    const auto click = [&](ulong displayTime) {
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton),
                          Qt::KeyboardModifiers(Qt::NoModifier));
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        press.setTimestamp(displayTime);
        release.setTimestamp(displayTime + 40);
        QGuiApplication::sendEvent(q, &press);
        QGuiApplication::sendEvent(q, &release);
        PumpClickTimes();
    };
    const struct {
        const char* name;
        ulong displayGap;      // between the presses, on the display's clock
        std::uint32_t readGap; // between the presses reaching the window system
        UINT secondPress;
    } cases[] = {
        {"seen 150 ms apart, read 1.5 s apart", 150, 1500, WM_LBUTTONDBLCLK},
        {"seen 1.5 s apart, read at once", 1500, 0, WM_LBUTTONDOWN},
    };
    ulong displayTime = 100000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClickTimesLog().clear();
        click(displayTime);
        test::AdvanceClock(c.readGap);
        displayTime += c.displayGap;
        click(displayTime);
        const std::vector<UINT> expected = {WM_LBUTTONDOWN, WM_LBUTTONUP, c.secondPress, WM_LBUTTONUP};
        EXPECT_EQ(ClickTimesLog(), expected);
        // The next case starts with no press to pair with, on either clock.
        displayTime += 10000;
        test::AdvanceClock(10000);
    }
}
