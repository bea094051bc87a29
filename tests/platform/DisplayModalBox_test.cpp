// On a real display (a virtual X server started by the test): a message box stays above the window
// that owns it, also when that window is raised while the box is open (a notification that brings
// the program to the front), so a click on the box's button reaches it; a drop-down holding the
// mouse when the box comes does not keep the click from it; and a box that is taken off the screen
// while it waits ends with its default answer instead of leaving its owner disabled. Driven by clicks through the server; the checks run in a child process on the display.
#include "XClientSupport.h"

#include "tests/support/ChildTest.h"
#include "tests/support/DisplayPump.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/VirtualDisplay.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cstdlib>
#include <string>

using namespace lwplatform;
using lwtest::PumpDisplay;

namespace {

// The owner's face, a colour no box shows.
constexpr unsigned kOwnerColourDisplayBox = 0x00A000;

// What happens to the box once it shows.
enum class BoxTrial { RaiseOwnerThenClick, DropDownHoldsTheMouse, HideBox };

struct ModalBoxState {
    HWND main = nullptr;
    BoxTrial trial = BoxTrial::RaiseOwnerThenClick;
    int step = 0;
    int settle = 0;
    bool failedClick = false;
    bool timedOut = false;
    bool seenOnTop = false;
    HWND box = nullptr; // the box once seen
    std::chrono::steady_clock::time_point deadline;
};

ModalBoxState& BoxTrialState()
{
    static ModalBoxState state;
    return state;
}

// The box while it shows: the active window, visible, not the main window.
HWND ShownBoxOfDisplayTest()
{
    HWND active = GetActiveWindow();
    const ModalBoxState& s = BoxTrialState();
    return active && active != s.main && IsWindowVisible(active) ? active : nullptr;
}

// Each turn of the box's loop: the next step once the display has caught up with the last one.
void CALLBACK DriveModalBox(HWND, UINT, UINT_PTR, DWORD)
{
    ModalBoxState& s = BoxTrialState();
    if (std::chrono::steady_clock::now() > s.deadline) {
        // The click never reached the box: it is closed from here (its Cancel), and the test says so.
        if (s.box && IsWindow(s.box) && !s.timedOut) {
            s.timedOut = true;
            PostMessageA(s.box, WM_CLOSE, 0, 0);
        }
        return;
    }
    if (++s.settle < 8)
        return;
    HWND box = ShownBoxOfDisplayTest();
    if (!box)
        return;
    s.box = box;
    s.settle = 0;
    if (s.trial == BoxTrial::HideBox) {
        if (s.step++ == 0)
            ShowWindow(box, SW_HIDE);
        return;
    }
    if (s.step == 0 && s.trial == BoxTrial::DropDownHoldsTheMouse) {
        ++s.step; // nothing moves: the click must reach the box past the drop-down's capture
    } else if (s.step == 0) {
        // The owner comes to the front, as a program brought forward by a notification does.
        SetWindowPos(s.main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ++s.step;
    } else if (s.step == 1) {
        // The display shows the box, not its owner, where the box is: its text's corner.
        RECT frame{};
        GetWindowRect(box, &frame);
        const POINT probe{frame.left + 20, frame.top + 40};
        const QImage image = PresentedTopLevelImage(box);
        unsigned shown = 0;
        if (image.isNull() || !lwtest::ReadXPixel(probe.x, probe.y, shown))
            return;
        s.seenOnTop = shown == (image.pixel(probe.x - frame.left, probe.y - frame.top) & 0xFFFFFFu) &&
                      shown != kOwnerColourDisplayBox;
        if (s.seenOnTop)
            ++s.step;
    } else if (s.step == 2) {
        // OK, the first of the two buttons (75 pixels wide, 6 apart) centred at the bottom of the
        // box's client area.
        RECT client{};
        GetClientRect(box, &client);
        POINT button{(client.right - client.left) / 2 - 41, client.bottom - 24};
        ClientToScreen(box, &button);
        if (!lwtest::FakeXClick(button.x, button.y))
            s.failedClick = true;
        ++s.step;
    }
}

LW_CHILD_TEST(ModalBoxDisplayChild, TheBoxStaysAboveItsRaisedOwnerAndAHiddenBoxLetsItGo)
{
    test::ResetWindowSystem();
    test::UseRealClock();
    ASSERT_TRUE(StartScreen());
    ASSERT_TRUE(ScreenIsDisplay()) << QGuiApplication::platformName().toStdString();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = CreateSolidBrush(RGB(0, 0xA0, 0));
    wc.lpszClassName = "ModalBoxMain";
    RegisterClassA(&wc);
    ModalBoxState& s = BoxTrialState();
    s.main = CreateWindowExA(0, "ModalBoxMain", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 600, 450, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(s.main, nullptr);
    SetActiveWindow(s.main);
    QWindow* shown = lwtest::WaitExposed(s.main);
    ASSERT_NE(shown, nullptr);
    // The display has given the main window its keyboard.
    ASSERT_TRUE(lwtest::PumpDisplayUntil([&] { return QGuiApplication::focusWindow() == shown; }));

    const struct {
        const char* name;
        BoxTrial trial;
        int answer;
    } trials[] = {{"owner raised, OK clicked", BoxTrial::RaiseOwnerThenClick, IDOK},
                  {"a drop-down holds the mouse, OK clicked", BoxTrial::DropDownHoldsTheMouse, IDOK},
                  {"box hidden", BoxTrial::HideBox, IDCANCEL}};
    for (const auto& t : trials) {
        SCOPED_TRACE(t.name);
        // A drop-down of the owner, open with the mouse captured, as a news list is when its
        // update button brings the answer.
        HWND dropDown = nullptr;
        if (t.trial == BoxTrial::DropDownHoldsTheMouse) {
            dropDown = CreateWindowExA(0, "ModalBoxMain", "", WS_POPUP | WS_BORDER | WS_VISIBLE, 400, 40, 200, 120,
                                       s.main, nullptr, nullptr, nullptr);
            ASSERT_NE(dropDown, nullptr);
            SetCapture(dropDown);
            ASSERT_EQ(GetCapture(), dropDown);
        }
        s.trial = t.trial;
        s.step = 0;
        s.settle = 0;
        s.timedOut = false;
        s.box = nullptr;
        s.seenOnTop = false;
        // The bound: a box that never gets its click is closed by the driver after it.
        s.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const UINT_PTR timer = SetTimer(nullptr, 0, 25, DriveModalBox);
        const int answer =
            MessageBoxA(s.main, "No new messages. Please try again later.", "News", MB_OKCANCEL | MB_DEFBUTTON2);
        KillTimer(nullptr, timer);
        EXPECT_FALSE(s.failedClick) << "the server's test extension clicked";
        if (t.trial != BoxTrial::HideBox) {
            EXPECT_TRUE(s.seenOnTop) << "the display shows the owner over its box";
        }
        EXPECT_FALSE(s.timedOut) << "the box was not answered in time";
        EXPECT_EQ(answer, t.answer) << "steps done: " << s.step;
        EXPECT_TRUE(IsWindowEnabled(s.main)) << "the owner is usable again";
        if (dropDown)
            DestroyWindow(dropDown);
    }
    DestroyWindow(s.main);
    test::ResetWindowSystem();
    StopScreen();
}

TEST(ModalBoxDisplay, TheBoxStaysAboveItsOwnerOnAnXServer)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string savedBus = bus ? bus : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    const lwtest::DisplayRun run = lwtest::RunOnVirtualDisplay("ModalBoxDisplayChild.*", "modal-box-display");
    if (bus)
        setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(run.started) << "Xvfb did not start: " << run.serverLog;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

} // namespace
