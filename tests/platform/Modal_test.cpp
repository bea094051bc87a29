// Modal loops: pumping until done, WM_QUIT passed on, ending when nothing can happen on the test
// clock, the idle hook feeding input, and task-modal periods disabling the other windows.
#include "platform/win32/WinModal.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include "tests/platform/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ModalTest = WindowSystemTest;

// A global, because a window procedure cannot capture a test's locals. Tests that wait for it
// reset it before starting the loop.
bool g_done = false;

// Two things finish a loop: a posted WM_USER + 5, or the release of the left button after an
// injected click. Each message is also passed to LogProc, so CountOf works for these windows.
LRESULT CALLBACK DoneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONUP || message == WM_USER + 5)
        g_done = true;
    return LogProc(window, message, wParam, lParam);
}

// The result of the registration is ignored: when the class already exists the call fails, and the
// existing class serves just as well.
HWND MakeDoneWindow(int x)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DoneProc;
    wc.lpszClassName = "DoneOnClick";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "DoneOnClick", "", WS_POPUP | WS_VISIBLE, x, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

// Removes the hook even when an ASSERT leaves the test early. Hooks refer to locals of their test
// and must not be called after it.
struct IdleHookGuard {
    ~IdleHookGuard() { lwplatform::test::SetModalIdleHook({}); }
};

} // namespace

TEST_F(ModalTest, LoopRunsUntilDoneAndDispatchesOnTheWay)
{
    HWND w = MakeDoneWindow(0);
    PostMessageA(w, WM_USER + 1, 0, 0);
    // The middle message sets the flag when it is dispatched, so the first is handled and the
    // third stays in the queue.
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
    // The condition never holds, so only WM_QUIT can end this loop. Finding it in the queue again,
    // with its code 9, lets an enclosing loop end as well.
    EXPECT_EQ(lwplatform::RunModalLoop([] { return false; }), lwplatform::ModalResult::Quit);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 9u);
}

TEST_F(ModalTest, OnTheTestClockAnEmptyQueueEndsTheLoopUnlessTheHookFeedsIt)
{
    IdleHookGuard guard;
    // With no hook, no messages and a clock that does not move by itself, the loop gives up
    // instead of waiting forever.
    EXPECT_EQ(lwplatform::RunModalLoop([] { return false; }), lwplatform::ModalResult::Abandoned);

    HWND w = MakeDoneWindow(0);
    // Clears the messages from creating the window, so the loop starts idle and the count of hook
    // calls is predictable.
    Pump();
    g_done = false;
    int calls = 0;
    // The first idle call only moves the pointer, which does not finish the loop, so the queue
    // runs empty and the hook is asked again. The second call clicks inside the window, and the
    // button release sets g_done.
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
    // The loop itself dispatches this close, which destroys the window while the loop is running.
    // The watched handle is then the only reason to stop.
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
    // Returning true keeps a message from being dispatched, so WM_USER + 1 is seen here but never
    // reaches the window. WM_USER + 5 is let through and ends the loop.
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
    // main covers the point 50, 50 used for the clicks below, and none of the other windows does.
    HWND main = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
    HWND tool = MakeTop(WS_POPUP | WS_VISIBLE, 300, 0, 100, 100, WS_EX_TOOLWINDOW, main);
    HWND hidden = MakeTop(WS_POPUP, 0, 0, 10, 10);
    HWND already = MakeTop(WS_POPUP | WS_VISIBLE | WS_DISABLED, 0, 300, 10, 10);
    HWND doomed = MakeTop(WS_POPUP, 0, 0, 10, 10);
    HWND box = MakeTop(WS_POPUP | WS_CAPTION | WS_VISIBLE, 500, 0, 100, 100);
    // Owned by the box, so it has to stay usable together with it.
    HWND boxChild = MakeTop(WS_POPUP | WS_VISIBLE, 520, 20, 10, 10, 0, box);
    Pump();
    {
        lwplatform::TaskModalScope scope(box);
        for (HWND h : {main, tool, hidden, already, doomed})
            EXPECT_FALSE(IsWindowEnabled(h));
        EXPECT_TRUE(IsWindowEnabled(box));
        EXPECT_TRUE(IsWindowEnabled(boxChild));
        // The four are main, tool, hidden and doomed. The window that was disabled beforehand is
        // not listed, so the end of the scope does not enable it.
        EXPECT_EQ(scope.DisabledWindows().size(), 4u);
        // Clicks on a disabled window are dropped while the box is open.
        Log().clear();
        lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, 50, 50);
        Pump();
        EXPECT_EQ(CountOf(main, WM_LBUTTONDOWN), 0);
        // Destroyed while it is still on the scope's list, so the scope must cope with a dead
        // handle when it ends.
        DestroyWindow(doomed);
    }
    for (HWND h : {main, tool, hidden})
        EXPECT_TRUE(IsWindowEnabled(h));
    EXPECT_FALSE(IsWindowEnabled(already));
    Log().clear();
    // The same click as before now arrives, which shows that main takes input again.
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, 50, 50);
    Pump();
    EXPECT_EQ(CountOf(main, WM_LBUTTONDOWN), 1);
}
