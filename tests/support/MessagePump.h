// Handles what waits in the calling thread's message queue, for tests that drive windows.
#pragma once

#include "platform/win32/WinUser.h"

namespace lwtest {

// Translates and dispatches the waiting messages, at most 10000 of them (a window that keeps
// posting to itself does not hold the test).
inline void Pump()
{
    MSG msg;
    for (int n = 0; n < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

} // namespace lwtest
