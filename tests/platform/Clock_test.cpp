// The one clock: tick counts, the multimedia time and the performance counter follow the manual
// clock of tests together, and switching clocks never runs time backwards.
#include "platform/win32/WinClock.h"

#include "platform/win32/WinUser.h"

#include <gtest/gtest.h>

TEST(ClockTest, AllReadingsFollowTheManualClockTogether)
{
    lwplatform::test::UseManualClock();
    ASSERT_TRUE(lwplatform::test::IsManualClock());
    LARGE_INTEGER frequency, before, after;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 1000000);
    const DWORD tick = GetTickCount();
    const DWORD mm = timeGetTime();
    const ULONGLONG tick64 = GetTickCount64();
    QueryPerformanceCounter(&before);
    // The manual clock stands still by itself.
    EXPECT_EQ(GetTickCount(), tick);
    lwplatform::test::AdvanceClock(250);
    QueryPerformanceCounter(&after);
    EXPECT_EQ(GetTickCount() - tick, 250u);
    EXPECT_EQ(timeGetTime() - mm, 250u);
    EXPECT_EQ(GetTickCount64() - tick64, 250u);
    EXPECT_EQ(after.QuadPart - before.QuadPart, 250000);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(ClockTest, SwitchingClocksNeverRunsBackwards)
{
    lwplatform::test::UseManualClock();
    lwplatform::test::AdvanceClock(5000000); // far ahead of real time
    const std::uint64_t manual = lwplatform::ClockMicroseconds();
    lwplatform::test::UseRealClock();
    EXPECT_FALSE(lwplatform::test::IsManualClock());
    const std::uint64_t real = lwplatform::ClockMicroseconds();
    EXPECT_GE(real, manual);
    EXPECT_LT(real - manual, 60000000u);
    // Advancing does nothing to the real clock.
    lwplatform::test::AdvanceClock(1000000);
    EXPECT_LT(lwplatform::ClockMicroseconds() - real, 60000000u);
    lwplatform::test::UseManualClock();
    EXPECT_GE(lwplatform::ClockMicroseconds(), real);
}
