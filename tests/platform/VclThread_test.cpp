// The class library's worker thread: made suspended or running, terminated and waited for, with
// OnTerminate on the GUI thread and FreeOnTerminate deleting the thread only after it.
#include "platform/vcl/Classes.h"

#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace lwplatform;

namespace {

// Checks the life of a worker thread from construction to deletion, using a Counter that loops
// until it is terminated. The tests run on the GUI thread and call PumpVclThread where a start or
// an OnTerminate call has to be delivered, since both depend on messages being dispatched there.
// The pump stops after 10000 messages, so messages that keep coming cannot hang a test. Loop and
// destruction counts are atomic because both threads touch them.
void PumpVclThread()
{
    MSG msg;
    for (int n = 0; n < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n)
        DispatchMessageA(&msg);
}

// Counts until terminated; reports its destruction.
class Counter : public TThread {
public:
    // The destructor writes through this reference, so the count must outlive the thread object.
    Counter(bool suspended, std::atomic<int>& destroyed) : TThread(suspended), m_destroyed(destroyed) {}
    ~Counter() override { ++m_destroyed; }
    std::atomic<int> loops{0};

protected:
    void Execute() override
    {
        while (!Terminated()) {
            ++loops;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // WaitFor hands this value to its caller.
        SetReturnValue(7);
    }

private:
    std::atomic<int>& m_destroyed;
};

TEST(VclThread, SuspendedRunsAfterStartAndEndsOnTerminate)
{
    test::ResetWindowSystem();
    std::atomic<int> destroyed{0};
    {
        Counter thread(true, destroyed);
        // Gives a thread that wrongly started the time to count, so that zero loops means
        // something.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(thread.loops.load(), 0);
        EXPECT_TRUE(thread.Suspended());
        const std::thread::id gui = std::this_thread::get_id();
        bool onGui = false;
        thread.OnTerminate = [&](TObject*) { onGui = std::this_thread::get_id() == gui; };
        thread.Start();
        // Terminating before the first loop could end Execute without any counting.
        while (thread.loops.load() == 0)
            std::this_thread::yield();
        thread.Terminate();
        EXPECT_EQ(thread.WaitFor(), 7);
        EXPECT_TRUE(thread.Finished());
        PumpVclThread();
        EXPECT_TRUE(onGui);
    }
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(VclThread, RunningThreadIsJoinedByItsDestructorAndFreeOnTerminateDeletesAfterTheEvent)
{
    test::ResetWindowSystem();
    std::atomic<int> destroyed{0};
    {
        Counter thread(false, destroyed);
        PumpVclThread(); // the thread starts once constructed
        while (thread.loops.load() == 0)
            std::this_thread::yield();
    } // terminated and joined here, never detached
    EXPECT_EQ(destroyed.load(), 1);

    auto* owned = new Counter(false, destroyed);
    // The flag and the handler are both set before the next pump and before Terminate, after which
    // owned may be deleted.
    owned->SetFreeOnTerminate(true);
    int events = 0;
    owned->OnTerminate = [&](TObject*) {
        ++events;
        EXPECT_EQ(destroyed.load(), 1) << "deleted only after OnTerminate";
    };
    PumpVclThread();
    owned->Terminate();
    // The first thread left the count at 1, so the loop ends when the second deletion makes it 2.
    // owned must not be used from here on.
    while (destroyed.load() == 1) {
        PumpVclThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(events, 1);
    test::ResetWindowSystem();
}

} // namespace
