// The one clock of the window system. GetTickCount, timeGetTime, QueryPerformanceCounter,
// GetMessageTime, double-click timing and the timers (SetTimer/KillTimer in WinUser.h) all read it.
// Normally it follows the monotonic system clock; a test switches it to a manual clock that stands
// still until the test advances it, so every timer-driven behaviour is deterministic. Sleep,
// wait time-outs and wall-clock time (GetLocalTime/GetSystemTime) always follow real time, so
// worker threads never wait on a test.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <vector>

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

// Milliseconds since the clock's start (wraps after 49.7 days, as on Windows).
DWORD GetTickCount();
ULONGLONG GetTickCount64();
DWORD timeGetTime();
// The counter runs at 1 MHz (the frequency is 1,000,000).
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

namespace lwplatform {

// The clock in milliseconds and microseconds (not wrapped).
std::uint64_t ClockMilliseconds();
std::uint64_t ClockMicroseconds();

namespace test {

// Switches to the manual clock (it starts at the current reading and stands still). Calling it
// again keeps the current reading.
void UseManualClock();
// Back to the real clock; readings continue from where the manual clock stood, so the clock never
// runs backwards.
void UseRealClock();
bool IsManualClock();
// Advances the manual clock (ignored on the real clock). Timers that fall due become pending: each
// timer has at most one WM_TIMER pending however far the clock moves, and it is delivered by the
// next GetMessageA/PeekMessageA when no other message waits.
void AdvanceClock(std::uint32_t milliseconds);
// The identifiers of the timers of `window` (null: the thread timers) that run now, in the order
// they were set.
std::vector<UINT_PTR> RunningTimers(HWND window);

} // namespace test
} // namespace lwplatform
