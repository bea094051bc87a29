// Shared fixture of the window-system tests: a window class whose procedure logs the messages
// it receives, queries over that log, a pump for everything waiting, window makers, and a test
// fixture that resets the window system, input state and clock around each test.
// Everything sits in an unnamed namespace, so each test file keeps its own log and class.
#pragma once

#include "platform/win32/WinClock.h"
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

[[maybe_unused]] std::vector<LoggedMessage>& Log()
{
    static std::vector<LoggedMessage> log;
    return log;
}

// Messages the tests follow (the rest would only make sequences noisy).
[[maybe_unused]] bool Followed(UINT m)
{
    switch (m) {
    case WM_GETMINMAXINFO: case WM_GETTEXT: case WM_GETTEXTLENGTH: case WM_GETICON:
    case WM_STYLECHANGING: case WM_STYLECHANGED: case WM_SETCURSOR: case WM_NCHITTEST:
        return false;
    default:
        return true;
    }
}

[[maybe_unused]] LRESULT CALLBACK LogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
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

[[maybe_unused]] void RegisterLogClass(UINT style = CS_DBLCLKS, HBRUSH brush = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1))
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
