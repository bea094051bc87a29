// Timers on the window system's clock, driven by the test: due times, one pending message per
// timer, low priority, killed timers and destroyed windows delivering nothing, timer procedures.
#include "platform/win32/WinUser.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinWindowHost.h"

#include "tests/platform/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TimerTest = WindowSystemTest;

std::vector<std::pair<UINT_PTR, DWORD>> g_procCalls;

void CALLBACK RecordTimer(HWND, UINT message, UINT_PTR id, DWORD time)
{
    if (message == WM_TIMER)
        g_procCalls.emplace_back(id, time);
}

std::vector<WPARAM> TimersOf(HWND window)
{
    std::vector<WPARAM> ids;
    for (const auto& e : Log())
        if (e.message == WM_TIMER && e.window == window)
            ids.push_back(e.wParam);
    return ids;
}

} // namespace

TEST_F(TimerTest, FiresWhenTheClockReachesItsTimeAndOnceHoweverFarItMoves)
{
    HWND w = MakeTop(WS_POPUP, 0, 0, 10, 10);
    ASSERT_EQ(SetTimer(w, 5, 100, nullptr), 5u);
    lwplatform::test::AdvanceClock(99);
    Pump();
    EXPECT_TRUE(TimersOf(w).empty());
    lwplatform::test::AdvanceClock(1);
    Pump();
    EXPECT_EQ(TimersOf(w), (std::vector<WPARAM>{5}));
    // Ten intervals pass unattended: still a single WM_TIMER.
    Log().clear();
    lwplatform::test::AdvanceClock(1000);
    Pump();
    EXPECT_EQ(TimersOf(w).size(), 1u);
    // The next one counts from the delivery.
    Log().clear();
    lwplatform::test::AdvanceClock(99);
    Pump();
    EXPECT_TRUE(TimersOf(w).empty());
    lwplatform::test::AdvanceClock(1);
    Pump();
    EXPECT_EQ(TimersOf(w).size(), 1u);
}

TEST_F(TimerTest, TimerMessagesWaitForPostedMessages)
{
    HWND w = MakeTop(WS_POPUP, 0, 0, 10, 10);
    Log().clear();
    SetTimer(w, 1, 10, nullptr);
    lwplatform::test::AdvanceClock(10);
    PostMessageA(w, WM_USER, 0, 0);
    PostMessageA(w, WM_USER + 1, 0, 0);
    Pump();
    EXPECT_EQ(MessagesOf(w), (std::vector<UINT>{WM_USER, WM_USER + 1, WM_TIMER}));
    // A filter that excludes WM_TIMER leaves it pending.
    lwplatform::test::AdvanceClock(10);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(TimerTest, KilledTimersAndDestroyedWindowsDeliverNothing)
{
    HWND w = MakeTop(WS_POPUP, 0, 0, 10, 10);
    SetTimer(w, 1, 10, nullptr);
    SetTimer(w, 2, 10, nullptr);
    lwplatform::test::AdvanceClock(50);
    EXPECT_TRUE(KillTimer(w, 1));
    EXPECT_FALSE(KillTimer(w, 1));
    Pump();
    EXPECT_EQ(TimersOf(w), (std::vector<WPARAM>{2}));

    // A WM_TIMER already taken from the queue is not dispatched after its timer was killed.
    Log().clear();
    lwplatform::test::AdvanceClock(50);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    KillTimer(w, 2);
    DispatchMessageA(&msg);
    EXPECT_TRUE(TimersOf(w).empty());
    // Setting it again revives it.
    SetTimer(w, 2, 10, nullptr);
    lwplatform::test::AdvanceClock(10);
    Pump();
    EXPECT_EQ(TimersOf(w), (std::vector<WPARAM>{2}));

    // A destroyed window's due timers vanish with it.
    HWND doomed = MakeTop(WS_POPUP, 0, 0, 10, 10);
    SetTimer(doomed, 9, 10, nullptr);
    lwplatform::test::AdvanceClock(20);
    DestroyWindow(doomed);
    Log().clear();
    lwplatform::test::AdvanceClock(20);
    Pump();
    EXPECT_TRUE(TimersOf(doomed).empty());
    EXPECT_EQ(SetTimer(doomed, 1, 10, nullptr), 0u);
}

TEST_F(TimerTest, SettingAnExistingTimerRestartsIt)
{
    HWND w = MakeTop(WS_POPUP, 0, 0, 10, 10);
    SetTimer(w, 3, 100, nullptr);
    lwplatform::test::AdvanceClock(80);
    SetTimer(w, 3, 100, nullptr); // counts again from now
    lwplatform::test::AdvanceClock(80);
    Pump();
    EXPECT_TRUE(TimersOf(w).empty());
    lwplatform::test::AdvanceClock(20);
    Pump();
    EXPECT_EQ(TimersOf(w).size(), 1u);
    // Intervals below 10 ms are raised to 10 ms.
    SetTimer(w, 4, 0, nullptr);
    lwplatform::test::AdvanceClock(9);
    Log().clear();
    Pump();
    EXPECT_TRUE(TimersOf(w).empty());
    lwplatform::test::AdvanceClock(1);
    Pump();
    EXPECT_EQ(TimersOf(w), (std::vector<WPARAM>{4}));
}

TEST_F(TimerTest, TimerProceduresAreCalledByDispatch)
{
    g_procCalls.clear();
    const UINT_PTR a = SetTimer(nullptr, 0, 30, RecordTimer);
    const UINT_PTR b = SetTimer(nullptr, 0, 50, RecordTimer);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    lwplatform::test::AdvanceClock(30);
    Pump();
    ASSERT_EQ(g_procCalls.size(), 1u);
    EXPECT_EQ(g_procCalls[0].first, a);
    EXPECT_EQ(g_procCalls[0].second, GetTickCount());
    lwplatform::test::AdvanceClock(30);
    Pump();
    EXPECT_EQ(g_procCalls.size(), 3u);
    KillTimer(nullptr, a);
    KillTimer(nullptr, b);

    // A window timer with a procedure calls the procedure instead of the window.
    HWND w = MakeTop(WS_POPUP, 0, 0, 10, 10);
    g_procCalls.clear();
    SetTimer(w, 8, 10, RecordTimer);
    lwplatform::test::AdvanceClock(10);
    Pump();
    EXPECT_EQ(g_procCalls.size(), 1u);
    EXPECT_TRUE(TimersOf(w).empty());
    KillTimer(w, 8);

    // A forged WM_TIMER carrying a procedure address is never called.
    g_procCalls.clear();
    PostMessageA(nullptr, WM_TIMER, 77, reinterpret_cast<LPARAM>(RecordTimer));
    Pump();
    EXPECT_TRUE(g_procCalls.empty());
}
