/*
 * Serves the Win32 tick and performance counters from one microsecond reading, taken either from
 * the steady clock plus an offset or from a stored manual value. Tests switch between the two
 * sources, and each switch carries the current reading over. Leaving or advancing the manual clock
 * also calls WakeQueue.
 */
#include "platform/win32/WinClock.h"

#include "platform/win32/WinWindowInternal.h"

#include <atomic>
#include <chrono>

namespace {

const auto g_start = std::chrono::steady_clock::now();
std::atomic<bool> g_manual{false};
std::atomic<std::uint64_t> g_manualMicros{0};
// Added to the steady reading, so switching back from the manual clock never runs backwards.
std::atomic<std::int64_t> g_offsetMicros{0};

std::int64_t SteadyMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - g_start)
        .count();
}

} // namespace

namespace lwplatform {

std::uint64_t ClockMicroseconds()
{
    if (g_manual.load())
        return g_manualMicros.load();
    const std::int64_t value = SteadyMicros() + g_offsetMicros.load();
    return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}

std::uint64_t ClockMilliseconds()
{
    return ClockMicroseconds() / 1000;
}

namespace test {

void UseManualClock()
{
    if (g_manual.load())
        return;
    // Stored before the flag is set, so a reader that sees manual mode does not get the initial 0.
    g_manualMicros.store(ClockMicroseconds());
    g_manual.store(true);
}

void UseRealClock()
{
    if (!g_manual.load())
        return;
    // With the manual clock at 5,000,000 and the steady reading at 2,000,000 the offset becomes
    // 3,000,000; it must be in place before the flag is cleared.
    g_offsetMicros.store(static_cast<std::int64_t>(g_manualMicros.load()) - SteadyMicros());
    g_manual.store(false);
    detail::WakeQueue();
}

bool IsManualClock()
{
    return g_manual.load();
}

void AdvanceClock(std::uint32_t milliseconds)
{
    if (!g_manual.load())
        return;
    // Widened before multiplying: 5,000,000 ms times 1000 does not fit in 32 bits.
    g_manualMicros.fetch_add(static_cast<std::uint64_t>(milliseconds) * 1000u);
    detail::WakeQueue();
}

} // namespace test
} // namespace lwplatform

DWORD GetTickCount()
{
    return static_cast<DWORD>(lwplatform::ClockMilliseconds());
}

ULONGLONG GetTickCount64()
{
    return lwplatform::ClockMilliseconds();
}

DWORD timeGetTime()
{
    return static_cast<DWORD>(lwplatform::ClockMilliseconds());
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter)
{
    if (!counter)
        return FALSE;
    counter->QuadPart = static_cast<LONGLONG>(lwplatform::ClockMicroseconds());
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    frequency->QuadPart = 1000000;
    return TRUE;
}
