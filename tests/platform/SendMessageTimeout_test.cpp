/*
 * Checks what a send with a time limit gives back when the receiver answers, when the handle names
 * no window, and when the receiver reads nothing from its queue. The fixture makes a window on the
 * test's own thread, with a procedure that doubles the wParam it is sent and counts the message in
 * an atomic. The tests compare the return value, the answer written through the pointer, the last
 * error and that count.
 */
#include "platform/win32/WinUser.h"

#include "platform/win32/WinFile.h"
#include "tests/platform/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<int> g_handled{0};

LRESULT CALLBACK AnswerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 1) {
        ++g_handled;
        return static_cast<LRESULT>(wParam) * 2;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class SendMessageTimeoutTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        g_handled = 0;
        WNDCLASSA wc{};
        wc.lpfnWndProc = AnswerProc;
        wc.lpszClassName = "TimeoutAnswer";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "TimeoutAnswer", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(window);
    }
    HWND window = nullptr;
};

TEST_F(SendMessageTimeoutTest, AnswersOnTheWindowThreadAndRefusesUnknownWindows)
{
    DWORD_PTR answer = 99;
    EXPECT_EQ(SendMessageTimeoutA(window, WM_USER + 1, 21, 0, SMTO_BLOCK, 10, &answer), 1);
    EXPECT_EQ(answer, 42u);

    std::atomic<LRESULT> sent{-1};
    std::atomic<DWORD_PTR> fromWorker{0};
    std::thread worker([&] {
        DWORD_PTR a = 0;
        sent = SendMessageTimeoutA(window, WM_USER + 1, 5, 0, SMTO_ABORTIFHUNG, 5000, &a);
        fromWorker = a;
        PostMessageA(window, WM_USER + 2, 0, 0);
    });
    MSG msg;
    // A send from another thread is answered only while this thread is reading its queue, so the
    // loop must run before the join. The worker posts WM_USER + 2 after its send has returned,
    // which ends the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) && msg.message != WM_USER + 2)
        DispatchMessageA(&msg);
    worker.join();
    EXPECT_EQ(sent.load(), 1);
    EXPECT_EQ(fromWorker.load(), 10u);

    // Starting from 99 makes the expected 0 show that the failed call wrote to the answer.
    answer = 99;
    SetLastError(0);
    EXPECT_EQ(SendMessageTimeoutA(reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x7654321)), WM_USER + 1, 1, 0,
                                  SMTO_BLOCK, 10, &answer),
              0);
    EXPECT_EQ(answer, 0u);
    EXPECT_NE(GetLastError(), 0u);
}

TEST_F(SendMessageTimeoutTest, AReceiverThatDoesNotReadItsQueueInTimeNeverSeesTheMessage)
{
    std::atomic<LRESULT> sent{-1};
    std::atomic<DWORD> error{0};
    std::thread worker([&] {
        DWORD_PTR a = 7;
        sent = SendMessageTimeoutA(window, WM_USER + 1, 5, 0, SMTO_BLOCK, 50, &a);
        error = GetLastError();
    });
    worker.join(); // the window's thread reads nothing meanwhile
    EXPECT_EQ(sent.load(), 0);
    EXPECT_EQ(error.load(), static_cast<DWORD>(ERROR_TIMEOUT));
    MSG msg;
    // Reading the queue late would run AnswerProc if the message were still waiting there.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(g_handled.load(), 0) << "the withdrawn message's parameters may point into the sender's memory";
}

} // namespace
