// The stopwatch on the performance counter of the one clock (1 MHz).
#include "kvgui/Controls/KVHighPerformanceTimer.h"
#include "platform/win32/WinClock.h"

#include <gtest/gtest.h>

namespace {

TEST(HighPerformanceTimer, MeasuresTheInjectedClock)
{
    lwplatform::test::UseManualClock();
    LARGE_INTEGER frequency{}, counter{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_TRUE(QueryPerformanceCounter(&counter));
    CKVHighPerformanceTimer timer;
    // The reading of construction is the counter's, and a tick is one period of its frequency.
    EXPECT_EQ(timer.m_lastCount, counter.QuadPart);
    EXPECT_DOUBLE_EQ(timer.m_secondsPerTick * static_cast<double>(frequency.QuadPart), 1.0);
    // A quarter second on the clock is a quarter of the frequency in ticks.
    lwplatform::test::AdvanceClock(250);
    const std::int64_t now = CKVHighPerformanceTimer::Now();
    EXPECT_EQ(now - timer.m_lastCount, frequency.QuadPart / 4);
    EXPECT_DOUBLE_EQ(static_cast<double>(now - timer.m_lastCount) * timer.m_secondsPerTick, 0.25);
    lwplatform::test::UseRealClock();
}

} // namespace
