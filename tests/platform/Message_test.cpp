// Messages: priorities of the queue, SendMessage re-entrancy and marshalling from other threads,
// posting from worker threads, filters, WM_QUIT, keyboard translation, registered messages.
#include "platform/win32/WinUser.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinWindowHost.h"

#include "tests/platform/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

using MessageTest = WindowSystemTest;

// Re-entrant sends: A's handler of WM_USER sends WM_USER+1 to B, whose handler sends WM_USER+2
// back to A; each result travels back out.
HWND g_a = nullptr;
HWND g_b = nullptr;
// Filled by ReentrantProc in the order in which handlers are entered and left; the test clears it
// before sending.
std::vector<std::string> g_trace;

// Each result is changed on its way out, so the final value proves the nesting: the innermost
// handler gives 4, B makes it 4 * 10 = 40 and A makes it 40 + 1 = 41. Applied in the other order,
// the steps would give 50.
LRESULT CALLBACK ReentrantProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Any window other than g_a counts as B, even while g_a is still null during creation. This
    // does no harm to the trace, as only the three WM_USER messages write to it.
    const std::string who = window == g_a ? "A" : "B";
    switch (message) {
    case WM_USER: {
        g_trace.push_back(who + " enter 0");
        const LRESULT r = SendMessageA(g_b, WM_USER + 1, 0, 0);
        g_trace.push_back(who + " leave 0");
        return r + 1;
    }
    case WM_USER + 1: {
        g_trace.push_back(who + " enter 1");
        const LRESULT r = SendMessageA(g_a, WM_USER + 2, 0, 0);
        g_trace.push_back(who + " leave 1");
        return r * 10;
    }
    case WM_USER + 2:
        g_trace.push_back(who + " in 2");
        return 4;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Atomic because the handler may run on a different thread from the one that reads it. It names
// the thread on which ThreadProc handled WM_USER + 7.
std::atomic<DWORD> g_handlerThread{0};

LRESULT CALLBACK ThreadProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 7) {
        g_handlerThread = GetCurrentThreadId();
        return static_cast<LRESULT>(wParam * 2);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

TEST_F(MessageTest, QueueOrderIsPostedThenInputThenPaintThenTimer)
{
    HWND w = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    SetFocus(w);
    // Clears what creation and focus left behind, so that only the messages made below appear in
    // the recorded order.
    Pump();
    // The sources are made ready in reverse: timer, paint, key, posted messages. Retrieval in the
    // opposite order can therefore only come from their priorities, not from their age.
    SetTimer(w, 1, 10, nullptr);
    // The timer has a period of 10, so this step makes it due before anything else is waiting.
    lwplatform::test::AdvanceClock(10);
    InvalidateRect(w, nullptr, FALSE);
    lwplatform::InjectKey('A', true);
    PostMessageA(w, WM_USER, 1, 0);
    PostMessageA(w, WM_USER, 2, 0);

    std::vector<UINT> order;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(msg.message);
        // Dispatching is needed for the paint: WM_PAINT stays due until the window has handled it,
        // and the loop would never get to the timer. TranslateMessage is not called, so the key
        // adds no WM_CHAR to the list.
        DispatchMessageA(&msg);
        if (msg.message == WM_TIMER)
            break;
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER, WM_KEYDOWN, WM_PAINT, WM_TIMER}));
    KillTimer(w, 1);
}

TEST_F(MessageTest, PaintWaitsForPostedMessagesEvenWhenPostedLater)
{
    HWND w = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Pump();
    InvalidateRect(w, nullptr, TRUE);
    MSG msg;
    // Peeking without removing shows that the paint is the next message at this point. The message
    // posted afterwards still overtakes it.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    PostMessageA(w, WM_USER + 3, 0, 0);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 3u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // The paint is still due, because the earlier peek reported it without having the window
    // painted.
    EXPECT_EQ(msg.message, WM_PAINT);
}

TEST_F(MessageTest, SendMessageIsSynchronousAndReentrant)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = ReentrantProc;
    wc.lpszClassName = "Reentrant";
    ASSERT_TRUE(RegisterClassA(&wc));
    g_a = CreateWindowExA(0, "Reentrant", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    g_b = CreateWindowExA(0, "Reentrant", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    g_trace.clear();
    // Both sends inside the handler have finished by the time this call returns, so the complete
    // trace can be compared straight away.
    EXPECT_EQ(SendMessageA(g_a, WM_USER, 0, 0), 41);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"A enter 0", "B enter 1", "A in 2", "B leave 1", "A leave 0"}));
    // Nothing went through the queue.
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // A send to a dead window answers 0 and says why.
    DestroyWindow(g_b);
    // Clears the error first, so that a code left by an earlier call cannot satisfy the check
    // below.
    SetLastError(0);
    EXPECT_EQ(SendMessageA(g_b, WM_USER + 2, 0, 0), 0);
    EXPECT_EQ(GetLastError(), 1400u);
}

TEST_F(MessageTest, PeekFiltersByWindowAndRange)
{
    HWND top = MakeTop(WS_POPUP, 0, 0, 100, 100);
    HWND child = MakeChild(top, 1, 0, 0, 10, 10);
    HWND other = MakeTop(WS_POPUP, 0, 0, 100, 100);
    // Posted in the order other window, child, thread, top. The peeks below take messages out of
    // the middle, and the rest must keep this order.
    PostMessageA(other, WM_USER + 1, 0, 0);
    PostMessageA(child, WM_USER + 2, 0, 0);
    // A post without a window goes to the calling thread's queue as a thread message, and its hwnd
    // is null on retrieval.
    PostMessageA(nullptr, WM_USER + 3, 0, 0);
    PostMessageA(top, WM_APP, 0, 0);
    MSG msg;
    // A window filter takes its children's messages too, never thread messages.
    ASSERT_TRUE(PeekMessageA(&msg, top, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    // The range skips the child's older message, which also passes the window filter, and takes
    // the later WM_APP.
    ASSERT_TRUE(PeekMessageA(&msg, top, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, top);
    // -1 takes only thread messages.
    ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 3u);
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)), 0, 0, PM_REMOVE));
    // PM_NOREMOVE leaves the message where it was.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    // The thread message and WM_APP were removed above, so the child's message now follows
    // directly and the queue is then empty.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // Posting to a window that does not exist fails.
    DestroyWindow(other);
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(other, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), 1400u);
}

TEST_F(MessageTest, QuitComesAfterPostedMessagesAndEndsGetMessage)
{
    HWND w = MakeTop(WS_POPUP, 0, 0, 10, 10);
    // Posted first but retrieved last: a quit request has no place among the posted messages and
    // is only reported once they are gone.
    PostQuitMessage(3);
    PostMessageA(w, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER);
    // WM_QUIT is retrieved whatever the range filter says.
    EXPECT_FALSE(GetMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST));
    // GetMessageA returns 0 for WM_QUIT but still fills in the message, and wParam holds the exit
    // code given to PostQuitMessage. Retrieving it uses up the request, so the peek below finds
    // nothing.
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageTest, TranslateMessageMakesCharactersFromKeys)
{
    HWND w = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    SetFocus(w);
    Pump();
    // Drops the messages of creation and focus, leaving only those caused by the injected keys.
    Log().clear();
    lwplatform::InjectKeyPress('A');
    lwplatform::InjectKey(VK_SHIFT, true);
    lwplatform::InjectKeyPress('A');
    lwplatform::InjectKeyPress('1');
    lwplatform::InjectKey(VK_SHIFT, false);
    // While Alt is held, the character arrives as WM_SYSCHAR instead of WM_CHAR.
    lwplatform::InjectKey(VK_MENU, true);
    lwplatform::InjectKeyPress('X');
    lwplatform::InjectKey(VK_MENU, false);
    lwplatform::InjectKeyPress(VK_RETURN);
    lwplatform::InjectKeyPress(VK_LEFT); // no character
    Pump();
    std::vector<std::pair<UINT, WPARAM>> chars;
    for (const auto& e : Log())
        if (e.message == WM_CHAR || e.message == WM_SYSCHAR)
            chars.emplace_back(e.message, e.wParam);
    // The key code 'A' is the same with and without Shift; the state of the Shift key decides
    // between 'a' and 'A' and turns '1' into '!'. The left arrow adds no entry.
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_CHAR, 'a'}, {WM_CHAR, 'A'}, {WM_CHAR, '!'}, {WM_SYSCHAR, 'x'}, {WM_CHAR, '\r'}};
    EXPECT_EQ(chars, expected);
    // Each character follows its key-down, before the key-up.
    const auto seq = MessagesOf(w);
    const auto firstChar = std::find(seq.begin(), seq.end(), WM_CHAR);
    ASSERT_NE(firstChar, seq.end());
    // The first character comes from the unshifted A key, so its neighbours are that key's own
    // down and up. The translated character is a posted message and therefore overtakes the
    // key-up, which is still waiting as input.
    EXPECT_EQ(*(firstChar - 1), WM_KEYDOWN);
    EXPECT_EQ(*(firstChar + 1), WM_KEYUP);
}

TEST_F(MessageTest, RegisteredMessagesShareOneNumberPerName)
{
    const UINT a = RegisterWindowMessageA("Lumidarwell.Activate");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    // Names are compared without regard to case, so both spellings share one number. An empty or
    // null name gets 0, which lies outside the range checked above.
    EXPECT_EQ(RegisterWindowMessageA("LUMIDARWELL.activate"), a);
    EXPECT_NE(RegisterWindowMessageA("Another"), a);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
}

TEST_F(MessageTest, WorkerThreadsPostSafelyAndInOrder)
{
    HWND w = MakeTop(WS_POPUP, 0, 0, 10, 10);
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> threads;
    // The message number tells which thread posted and wParam counts that thread's posts, so the
    // reader can check each thread separately.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([w, t] {
            for (int i = 0; i < kEach; ++i)
                PostMessageA(w, WM_USER + static_cast<UINT>(t), static_cast<WPARAM>(i), 0);
        });
    // All posts must be in before reading starts. The loop below ends at the first empty queue,
    // which could otherwise happen between two posts.
    for (auto& th : threads)
        th.join();
    std::vector<int> next(kThreads, 0);
    MSG msg;
    int total = 0;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A message below WM_USER wraps round in the unsigned subtraction and becomes negative in
        // the cast, so the two assertions keep stray messages from indexing the vector.
        const int t = static_cast<int>(msg.message - WM_USER);
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        // The order is fixed only within one thread. Posts of different threads may interleave in
        // any way.
        EXPECT_EQ(static_cast<int>(msg.wParam), next[static_cast<std::size_t>(t)]++);
        ++total;
    }
    EXPECT_EQ(total, kThreads * kEach);
}

// A thread's id is its own, in other threads and in a forked child (whose one thread has an id of
// its own although it goes on from its parent's thread).
TEST(ThreadId, IsTheCallingThreadsOwn)
{
    const DWORD main = GetCurrentThreadId();
    EXPECT_EQ(main, static_cast<DWORD>(::syscall(SYS_gettid)));
    EXPECT_EQ(GetCurrentThreadId(), main);
    DWORD other = 0;
    DWORD otherNow = 0;
    std::thread([&] {
        other = GetCurrentThreadId();
        otherNow = static_cast<DWORD>(::syscall(SYS_gettid));
    }).join();
    // The main thread is still running, so the system cannot have given its id to the other
    // thread.
    EXPECT_NE(other, main);
    EXPECT_EQ(other, otherNow);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status. It leaves with _exit so that it neither goes on
    // with the test run nor performs the parent's exit handling a second time.
    if (child == 0)
        _exit(GetCurrentThreadId() == static_cast<DWORD>(::syscall(SYS_gettid)) && GetCurrentThreadId() != main ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only if the child ended normally, which is why that is tested
    // first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(MessageTest, SendFromAnotherThreadRunsOnTheWindowThread)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = ThreadProc;
    wc.lpszClassName = "ThreadProc";
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND w = CreateWindowExA(0, "ThreadProc", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    std::atomic<LRESULT> result{-1};
    // The send blocks until the handler has answered on the window's thread, so the second message
    // is posted only after the result has been stored.
    std::thread worker([&] {
        result = SendMessageA(w, WM_USER + 7, 21, 0);
        PostMessageA(w, WM_USER + 8, 0, 0);
    });
    // The GUI thread runs the sent message inside GetMessageA, which then goes on waiting for a
    // message to return: the worker's post after its send ends the loop.
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) && msg.message != WM_USER + 8)
        DispatchMessageA(&msg);
    // Joining before the loop would deadlock, since the worker waits for this thread to run the
    // handler.
    worker.join();
    // The handler doubles wParam: 21 * 2 = 42. The initial -1 would show that no result was
    // stored.
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(g_handlerThread.load(), GetCurrentThreadId());
    // Thread messages only go to the window system's thread.
    EXPECT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0));
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageA(GetCurrentThreadId() + 1, WM_USER, 0, 0));
    // Takes the thread message posted above out of the queue.
    Pump();
}

TEST_F(MessageTest, MessageTimeAndPositionComeFromTheClockAndCursor)
{
    HWND w = MakeTop(WS_POPUP, 0, 0, 10, 10);
    lwplatform::InjectMouseMove(300, 400);
    lwplatform::test::AdvanceClock(1234);
    const DWORD posted = GetTickCount();
    PostMessageA(w, WM_USER, 0, 0);
    // The clock moves between posting and retrieval. A time taken at retrieval would be 50 too
    // late and fail the checks below.
    lwplatform::test::AdvanceClock(50);
    MSG msg;
    // The filter picks the posted message even if the mouse move left messages of its own.
    ASSERT_TRUE(PeekMessageA(&msg, w, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_EQ(msg.time, posted);
    EXPECT_EQ(static_cast<DWORD>(GetMessageTime()), posted);
    EXPECT_EQ(msg.pt.x, 300);
    // The position is packed with x in the low word and y in the high word: 400 * 65536 + 300 =
    // 26214700.
    EXPECT_EQ(GetMessagePos(), static_cast<DWORD>(MAKELPARAM(300, 400)));
}
