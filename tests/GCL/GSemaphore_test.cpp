// GSemaphore and GMutex: counts, time-outs in real time, and use across threads.
#include "libs/GCL/GMutex.h"
#include "libs/GCL/GSemaphore.h"

#include "platform/win32/WinClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono;

TEST(GMutex, FreeMutexIsTakenOnceUntilReleased)
{
    GMutex mutex(true);
    EXPECT_EQ(mutex.Wait(0), GSemaphore::WaitAcquired);
    // A second wait by the holder does not nest: without a time-out it would block until some
    // thread releases.
    EXPECT_EQ(mutex.Wait(0), GSemaphore::WaitTimeout);
    EXPECT_TRUE(mutex.Release());
    EXPECT_EQ(mutex.Wait(0), GSemaphore::WaitAcquired);
}

TEST(GMutex, TakenMutexWaitsForARelease)
{
    GMutex mutex(false);
    EXPECT_EQ(mutex.Wait(0), GSemaphore::WaitTimeout);
    EXPECT_TRUE(mutex.Release());
    EXPECT_EQ(mutex.Wait(0), GSemaphore::WaitAcquired);
}

TEST(GMutex, ReleasingAFreeMutexFailsAndKeepsTheCountAtOne)
{
    GMutex mutex(true);
    // The count is already at its limit of one. The two waits below would expose a release that
    // returned false yet raised it to two.
    EXPECT_FALSE(mutex.Release());
    EXPECT_EQ(mutex.Wait(0), GSemaphore::WaitAcquired);
    EXPECT_EQ(mutex.Wait(0), GSemaphore::WaitTimeout);
}

TEST(GMutex, AnyThreadMayReleaseIt)
{
    GMutex mutex(true);
    ASSERT_EQ(mutex.Wait(0), GSemaphore::WaitAcquired);
    bool released = false;
    std::thread([&] { released = mutex.Release(); }).join();
    EXPECT_TRUE(released);
    EXPECT_EQ(mutex.Wait(0), GSemaphore::WaitAcquired);
}

TEST(GMutex, WorkerAndMainThreadTakeTurnsWithTimeOuts)
{
    // The main thread holds the mutex; the worker's short waits time out, its unlimited wait
    // ends when the main thread lets go.
    GMutex mutex(true);
    ASSERT_EQ(mutex.Wait(-1), GSemaphore::WaitAcquired);
    std::atomic<int> shortWait{-1}, longWait{-1};
    std::atomic<bool> tried{false};
    std::thread worker([&] {
        shortWait = mutex.Wait(20);
        // Set after shortWait is stored, so the result is there once the main thread sees the
        // flag. Until then the main thread keeps the mutex, or the short wait could succeed.
        tried = true;
        longWait = mutex.Wait(-1);
        mutex.Release();
    });
    while (!tried)
        std::this_thread::sleep_for(milliseconds(1));
    EXPECT_EQ(shortWait.load(), GSemaphore::WaitTimeout);
    // Gives the worker time to enter its unlimited wait; an early return would have replaced the
    // -1.
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(longWait.load(), -1); // still waiting
    EXPECT_TRUE(mutex.Release());
    worker.join();
    EXPECT_EQ(longWait.load(), GSemaphore::WaitAcquired);
    EXPECT_EQ(mutex.Wait(1000), GSemaphore::WaitAcquired);
}

TEST(GMutex, ProtectsAnUpdateSharedByThreads)
{
    GMutex mutex(true);
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(mutex.Wait(-1), GSemaphore::WaitAcquired);
            const int seen = counter;
            // Yielding between read and write invites the other thread in: without exclusion both
            // could read 5 and write 6, losing a step.
            std::this_thread::yield();
            counter = seen + 1;
            mutex.Release();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 4000);
}

TEST(GSemaphore, TimeOutsFollowRealTimeEvenWithTheTestClock)
{
    // Nothing here advances the manual clock, so the wait must end by real time, which
    // steady_clock measures.
    lwplatform::test::UseManualClock();
    GSemaphore semaphore(0, 2);
    const auto start = steady_clock::now();
    EXPECT_EQ(semaphore.Wait(40), GSemaphore::WaitTimeout);
    // The cast drops fractions, so 39.9 ms would fail; with no upper bound, a slow machine still
    // passes.
    EXPECT_GE(duration_cast<milliseconds>(steady_clock::now() - start).count(), 40);
    lwplatform::test::UseRealClock();
}

TEST(GSemaphore, CountsUpToItsMaximum)
{
    // From 1, the first release reaches the maximum and the second is refused, leaving exactly two
    // waits to succeed.
    GSemaphore semaphore(1, 2);
    EXPECT_TRUE(semaphore.Release());
    EXPECT_FALSE(semaphore.Release());
    EXPECT_EQ(semaphore.Wait(0), GSemaphore::WaitAcquired);
    EXPECT_EQ(semaphore.Wait(0), GSemaphore::WaitAcquired);
    EXPECT_EQ(semaphore.Wait(0), GSemaphore::WaitTimeout);
}

TEST(GSemaphore, ImpossibleCountsGiveAFailingSemaphore)
{
    // A start above the maximum does not throw: the object exists with a null handle, and its
    // calls report failure.
    GSemaphore semaphore(3, 2);
    EXPECT_EQ(semaphore.GetHandle(), nullptr);
    EXPECT_EQ(semaphore.Wait(0), GSemaphore::WaitFailed);
    EXPECT_FALSE(semaphore.Release());
}
