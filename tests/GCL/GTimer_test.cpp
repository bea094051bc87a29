// GTimer on the window system's timers, driven by the test clock.
#include "libs/GCL/GTimer.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records every call with the timer it came from.
class Recorder {
public:
    void OnTimer(GTimer* timer) { calls.push_back(timer); }
    // Makes a new functor for each timer. It points back to this recorder, which therefore has to
    // outlive the calls.
    GFunctorBase1_void<GTimer*>* Callback() { return new GFunctor1_void<Recorder, GTimer*>(this, &Recorder::OnTimer); }
    std::vector<GTimer*> calls;
};

// Empties the queue without waiting: PeekMessageA returns at once when nothing is left.
void PumpGTimer()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

// Moves the clock in one step and only then delivers, so each timer calls back at most once per
// Advance.
void Advance(std::uint32_t ms)
{
    lwplatform::test::AdvanceClock(ms);
    PumpGTimer();
}

class GTimerTest : public ::testing::Test {
protected:
    // The manual clock lets time pass only through the test's own calls, so no test sleeps or
    // depends on machine speed.
    void SetUp() override
    {
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::UseManualClock();
    }
    void TearDown() override
    {
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::UseRealClock();
    }
    Recorder rec;
};

} // namespace

// The return value tells whether the state changed: a second Start or Stop in a row gives false.
// TimerMap holds the timer under its id only while it runs.
TEST_F(GTimerTest, StartAndStopReportStateChangesOnly)
{
    GTimer timer(rec.Callback(), 50);
    EXPECT_FALSE(timer.Stop());
    EXPECT_TRUE(timer.Start());
    EXPECT_FALSE(timer.Start());
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(TimerMap().count(timer.GetTimerId()), 1u);
    EXPECT_EQ(TimerMap()[timer.GetTimerId()], &timer);
    // Read while the timer runs, so the lookup after Stop uses the id it was registered under.
    const unsigned id = timer.GetTimerId();
    EXPECT_TRUE(timer.Stop());
    EXPECT_FALSE(timer.Stop());
    EXPECT_EQ(TimerMap().count(id), 0u);
    EXPECT_TRUE(timer.SetRunning(true));
    EXPECT_FALSE(timer.SetRunning(true));
    EXPECT_TRUE(timer.SetRunning(false));
    EXPECT_FALSE(timer.SetRunning(false));
}

TEST_F(GTimerTest, FiresOncePerIntervalThroughTheMessageLoop)
{
    GTimer timer(rec.Callback(), 50);
    ASSERT_TRUE(timer.Start());
    Advance(49);
    EXPECT_TRUE(rec.calls.empty());
    Advance(1);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0], &timer);
    Advance(50);
    EXPECT_EQ(rec.calls.size(), 2u);
    // However far the clock jumps, one message is pending per timer.
    Advance(1000);
    EXPECT_EQ(rec.calls.size(), 3u);
    timer.Stop();
    Advance(1000);
    EXPECT_EQ(rec.calls.size(), 3u);
}

TEST_F(GTimerTest, NewIntervalAppliesFromTheNextStart)
{
    GTimer timer(rec.Callback(), 100);
    ASSERT_TRUE(timer.Start());
    // Changing the interval stops the timer, so 200 ms pass without a call until Start is used
    // again.
    timer.SetInterval(30);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.GetInterval(), 30);
    Advance(200);
    EXPECT_TRUE(rec.calls.empty());
    ASSERT_TRUE(timer.Start());
    Advance(30);
    EXPECT_EQ(rec.calls.size(), 1u);
}

TEST_F(GTimerTest, EachTimerCallsOnlyItsOwnCallback)
{
    Recorder other;
    GTimer fast(rec.Callback(), 20);
    GTimer slow(other.Callback(), 50);
    ASSERT_TRUE(fast.Start());
    ASSERT_TRUE(slow.Start());
    // Ten steps of 10 ms give 100 / 20 = 5 calls and 100 / 50 = 2 calls. A single jump of 100 ms
    // would give each timer only one.
    for (int i = 0; i < 10; ++i)
        Advance(10);
    EXPECT_EQ(rec.calls, std::vector<GTimer*>(5, &fast));
    EXPECT_EQ(other.calls, std::vector<GTimer*>(2, &slow));
}

TEST_F(GTimerTest, QueuedMessageNeverReachesAStoppedOrDeletedTimer)
{
    for (const bool destroy : {false, true}) {
        auto* timer = new GTimer(rec.Callback(), 20);
        ASSERT_TRUE(timer->Start());
        // Advance would dispatch the message at once; here it is taken from the queue and held
        // back until the timer is gone.
        lwplatform::test::AdvanceClock(20);
        MSG msg;
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        ASSERT_EQ(msg.message, WM_TIMER);
        if (destroy) {
            delete timer;
            // Lets both cases share the delete at the end of the loop, where deleting null does
            // nothing.
            timer = nullptr;
        } else {
            EXPECT_TRUE(timer->Stop());
        }
        // A timer started in between must not receive the old message either.
        GTimer fresh(rec.Callback(), 1000);
        // Starting a new timer now gives it the chance to take over whatever the old one left
        // behind, such as its id.
        ASSERT_TRUE(fresh.Start());
        DispatchMessageA(&msg);
        EXPECT_TRUE(rec.calls.empty()) << destroy;
        delete timer;
    }
    EXPECT_TRUE(TimerMap().empty());
}

// Stop runs while the timer's own message is being handled, so it must not disturb the call in
// progress. The further 100 ms would bring a second call if the timer were still active.
TEST_F(GTimerTest, CallbackMayStopItsOwnTimer)
{
    struct StopOnFirst {
        int calls = 0;
        void OnTimer(GTimer* t)
        {
            ++calls;
            t->Stop();
        }
    } stopper;
    GTimer timer(new GFunctor1_void<StopOnFirst, GTimer*>(&stopper, &StopOnFirst::OnTimer), 10);
    ASSERT_TRUE(timer.Start());
    Advance(10);
    Advance(100);
    EXPECT_EQ(stopper.calls, 1);
    EXPECT_FALSE(timer.IsRunning());
}
