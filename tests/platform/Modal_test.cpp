// Modal loops: pumping until done, WM_QUIT passed on, ending when nothing can happen on the test
// clock, the idle hook feeding input, and task-modal periods disabling the other windows.
#include "platform/win32/WinModal.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct LoggedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

std::vector<LoggedMessage>& Log()
{
    static std::vector<LoggedMessage> log;
    return log;
}

// Messages the tests follow (the rest would only make sequences noisy).
bool Followed(UINT m)
{
    switch (m) {
    case WM_GETMINMAXINFO: case WM_GETTEXT: case WM_GETTEXTLENGTH: case WM_GETICON:
    case WM_STYLECHANGING: case WM_STYLECHANGED: case WM_SETCURSOR: case WM_NCHITTEST:
        return false;
    default:
        return true;
    }
}

LRESULT CALLBACK LogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Followed(message))
        Log().push_back({window, message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

[[maybe_unused]] std::vector<UINT> MessagesOf(HWND window)
{
    std::vector<UINT> out;
    for (const auto& e : Log())
        if (!window || e.window == window)
            out.push_back(e.message);
    return out;
}

[[maybe_unused]] int CountOf(HWND window, UINT message)
{
    int n = 0;
    for (const auto& e : Log())
        if (e.message == message && (!window || e.window == window))
            ++n;
    return n;
}

const char* const kLogClass = "LogWindow";

void RegisterLogClass(UINT style = CS_DBLCLKS, HBRUSH brush = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1))
{
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = LogProc;
    wc.cbWndExtra = 16;
    wc.hbrBackground = brush;
    wc.lpszClassName = kLogClass;
    RegisterClassA(&wc);
}

// Dispatches everything waiting (sent, posted, input, paint, due timers).
[[maybe_unused]] int Pump()
{
    MSG msg;
    int n = 0;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && n < 10000) {
        ++n;
        if (msg.message == WM_QUIT)
            break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return n;
}

[[maybe_unused]] HWND MakeTop(DWORD style, int x, int y, int cx, int cy, DWORD exStyle = 0, HWND owner = nullptr)
{
    return CreateWindowExA(exStyle, kLogClass, "top", style, x, y, cx, cy, owner, nullptr, nullptr, nullptr);
}

[[maybe_unused]] HWND MakeChild(HWND parent, int id, int x, int y, int cx, int cy, DWORD style = WS_VISIBLE, DWORD exStyle = 0)
{
    return CreateWindowExA(exStyle, kLogClass, "child", WS_CHILD | style, x, y, cx, cy, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

class WindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        lwplatform::test::UseManualClock();
        RegisterLogClass();
        Log().clear();
    }
    void TearDown() override
    {
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        Log().clear();
    }
};

} // namespace

namespace {

using ModalTest = WindowSystemTest;

bool g_done = false;

LRESULT CALLBACK DoneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONUP || message == WM_USER + 5)
        g_done = true;
    return LogProc(window, message, wParam, lParam);
}

HWND MakeDoneWindow(int x)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DoneProc;
    wc.lpszClassName = "DoneOnClick";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "DoneOnClick", "", WS_POPUP | WS_VISIBLE, x, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

struct IdleHookGuard {
    ~IdleHookGuard() { lwplatform::test::SetModalIdleHook({}); }
};

} // namespace

TEST_F(ModalTest, LoopRunsUntilDoneAndDispatchesOnTheWay)
{
    HWND w = MakeDoneWindow(0);
    PostMessageA(w, WM_USER + 1, 0, 0);
    PostMessageA(w, WM_USER + 5, 0, 0);
    PostMessageA(w, WM_USER + 2, 0, 0);
    g_done = false;
    EXPECT_EQ(lwplatform::RunModalLoop([] { return g_done; }), lwplatform::ModalResult::Done);
    EXPECT_EQ(CountOf(w, WM_USER + 1), 1);
    // The loop stops as soon as the condition holds: the last message still waits.
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    EXPECT_EQ(lwplatform::ModalLoopDepth(), 0);
}

TEST_F(ModalTest, QuitEndsTheLoopAndIsPostedAgain)
{
    PostQuitMessage(9);
    EXPECT_EQ(lwplatform::RunModalLoop([] { return false; }), lwplatform::ModalResult::Quit);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 9u);
}

TEST_F(ModalTest, OnTheTestClockAnEmptyQueueEndsTheLoopUnlessTheHookFeedsIt)
{
    IdleHookGuard guard;
    EXPECT_EQ(lwplatform::RunModalLoop([] { return false; }), lwplatform::ModalResult::Abandoned);

    HWND w = MakeDoneWindow(0);
    Pump();
    g_done = false;
    int calls = 0;
    lwplatform::test::SetModalIdleHook([&] {
        ++calls;
        if (calls == 1) {
            lwplatform::InjectMouseMove(10, 10);
            return true;
        }
        lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, 50, 50);
        return true;
    });
    EXPECT_EQ(lwplatform::RunModalLoop([] { return g_done; }), lwplatform::ModalResult::Done);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(CountOf(w, WM_LBUTTONDOWN), 1);
    // A hook that gives up ends the loop.
    lwplatform::test::SetModalIdleHook([] { return false; });
    EXPECT_EQ(lwplatform::RunModalLoop([] { return false; }), lwplatform::ModalResult::Abandoned);
}

TEST_F(ModalTest, LoopEndsWhenItsWindowIsDestroyed)
{
    IdleHookGuard guard;
    HWND w = MakeDoneWindow(0);
    lwplatform::ModalLoopOptions options;
    options.watchWindow = w;
    PostMessageA(w, WM_CLOSE, 0, 0);
    lwplatform::test::SetModalIdleHook([] { return true; }); // would spin if the watch failed
    EXPECT_EQ(lwplatform::RunModalLoop([] { return false; }, options), lwplatform::ModalResult::Abandoned);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(ModalTest, FilterSeesMessagesBeforeDispatch)
{
    HWND w = MakeDoneWindow(0);
    PostMessageA(w, WM_USER + 1, 0, 0);
    PostMessageA(w, WM_USER + 5, 0, 0);
    lwplatform::ModalLoopOptions options;
    std::vector<UINT> seen;
    options.filter = [&](MSG& msg) {
        seen.push_back(msg.message);
        return msg.message == WM_USER + 1; // eaten
    };
    g_done = false;
    EXPECT_EQ(lwplatform::RunModalLoop([] { return g_done; }, options), lwplatform::ModalResult::Done);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 5}));
    EXPECT_EQ(CountOf(w, WM_USER + 1), 0);
}

TEST_F(ModalTest, TaskModalScopeDisablesTheOtherTopLevelWindows)
{
    HWND main = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
    HWND tool = MakeTop(WS_POPUP | WS_VISIBLE, 300, 0, 100, 100, WS_EX_TOOLWINDOW, main);
    HWND hidden = MakeTop(WS_POPUP, 0, 0, 10, 10);
    HWND already = MakeTop(WS_POPUP | WS_VISIBLE | WS_DISABLED, 0, 300, 10, 10);
    HWND doomed = MakeTop(WS_POPUP, 0, 0, 10, 10);
    HWND box = MakeTop(WS_POPUP | WS_CAPTION | WS_VISIBLE, 500, 0, 100, 100);
    HWND boxChild = MakeTop(WS_POPUP | WS_VISIBLE, 520, 20, 10, 10, 0, box);
    Pump();
    {
        lwplatform::TaskModalScope scope(box);
        for (HWND h : {main, tool, hidden, already, doomed})
            EXPECT_FALSE(IsWindowEnabled(h));
        EXPECT_TRUE(IsWindowEnabled(box));
        EXPECT_TRUE(IsWindowEnabled(boxChild));
        EXPECT_EQ(scope.DisabledWindows().size(), 4u);
        // Clicks on a disabled window are dropped while the box is open.
        Log().clear();
        lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, 50, 50);
        Pump();
        EXPECT_EQ(CountOf(main, WM_LBUTTONDOWN), 0);
        DestroyWindow(doomed);
    }
    for (HWND h : {main, tool, hidden})
        EXPECT_TRUE(IsWindowEnabled(h));
    EXPECT_FALSE(IsWindowEnabled(already));
    Log().clear();
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, 50, 50);
    Pump();
    EXPECT_EQ(CountOf(main, WM_LBUTTONDOWN), 1);
}
