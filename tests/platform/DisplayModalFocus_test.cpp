// On a real display (a virtual X server started by the test): when a modal dialog or a message box
// ends, the window that was active before gets the activation and the keyboard back, so the keys
// typed next reach it. Driven by keys alone through the server: Ctrl+O opens the open dialog, Esc
// closes it, Ctrl+M opens a message box, Esc closes it, Ctrl+O again, Esc, and a last key that
// must reach the main window. The checks run in a child process on the display.
#include "XClientSupport.h"

#include "tests/support/ChildTest.h"
#include "tests/support/DisplayPump.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/VirtualDisplay.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

using namespace lwplatform;
using lwtest::PumpDisplay;

namespace {

// X keysyms of the keys the test types.
constexpr unsigned long kXControl = 0xffe3;
constexpr unsigned long kXEscape = 0xff1b;
constexpr unsigned long kXLetterO = 0x006f;
constexpr unsigned long kXLetterM = 0x006d;
constexpr unsigned long kXLetterA = 0x0061;

struct ModalFocusState {
    HWND main = nullptr;
    int dialogsOpened = 0;
    int dialogsEnded = 0;
    std::vector<WPARAM> mainKeys; // WM_KEYDOWN of the main window, after the last dialog
    bool failedKey = false;
    int step = 0; // the next key to type
};

ModalFocusState& FocusState()
{
    static ModalFocusState state;
    return state;
}

void TypeX(unsigned long keysym, bool withControl)
{
    bool ok = true;
    if (withControl)
        ok = lwtest::FakeXKey(kXControl, true) && ok;
    ok = lwtest::FakeXKey(keysym, true) && ok;
    ok = lwtest::FakeXKey(keysym, false) && ok;
    if (withControl)
        ok = lwtest::FakeXKey(kXControl, false) && ok;
    if (!ok)
        FocusState().failedKey = true;
}

LRESULT CALLBACK MainProcModalFocus(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ModalFocusState& s = FocusState();
    if (message == WM_KEYDOWN && (GetKeyState(VK_CONTROL) & 0x8000) && (wParam == 'O' || wParam == 'M')) {
        ++s.dialogsOpened;
        if (wParam == 'O') {
            char name[MAX_PATH] = {};
            OPENFILENAMEA o{};
            o.lStructSize = OPENFILENAME_SIZE_A;
            o.hwndOwner = window;
            o.lpstrFilter = "All files\0*.*\0";
            o.lpstrFile = name;
            o.nMaxFile = sizeof name;
            o.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
            GetOpenFileNameA(&o);
        } else {
            MessageBoxA(window, "Keep going?", "Question", MB_OKCANCEL);
        }
        ++s.dialogsEnded;
        return 0;
    }
    if (message == WM_KEYDOWN && wParam == 'A' && s.dialogsEnded == 3)
        s.mainKeys.push_back(wParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Each turn while the program waits (in its own loop or a dialog's): the next key once what the
// previous one did has happened.
void CALLBACK DriveModalFocus(HWND, UINT, UINT_PTR, DWORD)
{
    ModalFocusState& s = FocusState();
    static int settle = 0;
    int& step = s.step;
    HWND active = GetActiveWindow();
    const bool dialogUp = active && active != s.main && IsWindowVisible(active);
    const bool mainUp = active == s.main;
    if (++settle < 8)
        return; // let the display catch up after each key
    switch (step) {
    case 0: case 2: case 4:
        if (mainUp && s.dialogsEnded == step / 2) {
            TypeX(step == 2 ? kXLetterM : kXLetterO, true);
            ++step;
            settle = 0;
        }
        break;
    case 1: case 3: case 5:
        if (dialogUp && s.dialogsOpened == (step + 1) / 2) {
            TypeX(kXEscape, false);
            ++step;
            settle = 0;
        }
        break;
    case 6:
        if (s.dialogsEnded == 3) {
            TypeX(kXLetterA, false);
            ++step;
            settle = 0;
        }
        break;
    default:
        break;
    }
}

LW_CHILD_TEST(ModalFocusDisplayChild, KeysReachTheMainWindowAfterEachDialog)
{
    test::ResetWindowSystem();
    test::UseRealClock();
    ASSERT_TRUE(StartScreen());
    ASSERT_TRUE(ScreenIsDisplay()) << QGuiApplication::platformName().toStdString();
    WNDCLASSA wc{};
    wc.lpfnWndProc = MainProcModalFocus;
    wc.hbrBackground = CreateSolidBrush(RGB(200, 200, 200));
    wc.lpszClassName = "ModalFocusMain";
    RegisterClassA(&wc);
    ModalFocusState& s = FocusState();
    s.main = CreateWindowExA(0, "ModalFocusMain", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 500, 400,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(s.main, nullptr);
    SetActiveWindow(s.main);
    SetFocus(s.main);
    QWindow* shown = lwtest::WaitExposed(s.main);
    ASSERT_NE(shown, nullptr);
    // The program gives the server's keyboard to the window it activates (there is no window
    // manager to do it), wherever the pointer is.
    ASSERT_TRUE(lwtest::PumpDisplayUntil([&] { return QGuiApplication::focusWindow() == shown; }));
    const UINT_PTR timer = SetTimer(nullptr, 0, 25, DriveModalFocus);
    RunModalLoop([&] {
        static const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        return !s.mainKeys.empty() || s.failedKey || std::chrono::steady_clock::now() > end;
    });
    KillTimer(nullptr, timer);
    EXPECT_FALSE(s.failedKey) << "the server's test extension typed the keys";
    EXPECT_EQ(s.dialogsOpened, 3) << "each Ctrl+O and Ctrl+M after a dialog reached the main window; stopped at key "
                                  << s.step;
    EXPECT_EQ(s.dialogsEnded, 3);
    ASSERT_EQ(s.mainKeys.size(), 1u) << "the key after the last dialog reached the main window";
    EXPECT_EQ(GetActiveWindow(), s.main);
    EXPECT_EQ(GetFocus(), s.main);
    DestroyWindow(s.main);
    test::ResetWindowSystem();
    StopScreen();
}

TEST(ModalFocusDisplay, KeysAfterDialogsOnAnXServer)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string savedBus = bus ? bus : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    const lwtest::DisplayRun run = lwtest::RunOnVirtualDisplay("ModalFocusDisplayChild.*", "modal-focus-display");
    if (bus)
        setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(run.started) << "Xvfb did not start: " << run.serverLog;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

} // namespace
