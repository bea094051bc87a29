/*
 * Reads the performance counter and its frequency; without a usable frequency the constructor
 * leaves both fields 0, so elapsed times computed from them are 0.
 */
#include "kvgui/Controls/KVHighPerformanceTimer.h"

#include "platform/win32/WinClock.h"

CKVHighPerformanceTimer::CKVHighPerformanceTimer()
{
    LARGE_INTEGER frequency{};
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0)
        return;
    m_secondsPerTick = 1.0 / static_cast<double>(frequency.QuadPart);
    m_lastCount = Now();
}

std::int64_t CKVHighPerformanceTimer::Now()
{
    LARGE_INTEGER count{};
    return QueryPerformanceCounter(&count) ? count.QuadPart : 0;
}
