// The stopwatch on the performance counter of the one clock (1 MHz).
#include "kvgui/Source/KVHighPerformanceTimer.h"
#include "platform/win32/WinClock.h"

#include <gtest/gtest.h>

namespace {

TEST(HighPerformanceTimer, MeasuresTheInjectedClock)
{
    lwplatform::test::UseManualClock();
    CKVHighPerformanceTimer timer;
    EXPECT_DOUBLE_EQ(timer.m_secondsPerTick, 1e-6);
    lwplatform::test::AdvanceClock(250);
    const std::int64_t now = CKVHighPerformanceTimer::Now();
    EXPECT_DOUBLE_EQ(static_cast<double>(now - timer.m_lastCount) * timer.m_secondsPerTick, 0.25);
    lwplatform::test::UseRealClock();
}

} // namespace
