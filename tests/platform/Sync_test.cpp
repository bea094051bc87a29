// Semaphores, mutexes, events and waits, in one process and across processes.
#include "platform/win32/WinSync.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/OutsideTools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono;

// Uses the steady clock, so a change of the system time can't upset the timing tests. The result
// is cut to whole milliseconds: 59.9 reads as 59 and fails a lower bound of 60.
long long ElapsedMs(steady_clock::time_point start)
{
    return duration_cast<milliseconds>(steady_clock::now() - start).count();
}

// The process id keeps test runs going on at the same time from sharing objects. A child process
// has another id, so it must be given the finished name and can't build it itself.
std::string UniqueNameSync(const char* what)
{
    return std::string("lw-sync-test-") + what + "-" + std::to_string(getpid());
}

// A second process: this test binary run again on SyncChild.Run, told what to do through the
// environment. It reports "ready" on a pipe, then waits until the parent closes its end (or kills it).
class Child {
public:
    // The role picks the branch in SyncChild.Run, and the name is that of an object the parent
    // must already have created, since the child only opens it.
    Child(const std::string& role, const std::string& name) : m_process("LW_SYNC_CHILD", "SyncChild.Run", role, name) {}
    // The child's report line ("ready <profile folder>" or "failed").
    std::string Report()
    {
        // "ready /some/folder" stores the folder and returns "ready". "failed" has no space, so
        // find gives npos and the whole word is returned.
        const std::string line = m_process.ReadLine();
        if (line.rfind("ready ", 0) == 0)
            m_profile = line.substr(6);
        return line.substr(0, line.find(' '));
    }
    // Lets the child end normally; its exit status.
    int Finish() { return m_process.Finish(); }
    // Call Report first: the profile folder handed on here is known only from the child's "ready"
    // line.
    void Kill() { m_process.Kill(m_profile); }

private:
    lwtest::ChildProcess m_process;
    std::string m_profile;
};

void ChildReport(const char* text)
{
    std::string line = text;
    if (line == "ready") {
        // The variable may be unset, and a std::string must not be built from a null pointer, so
        // the folder is then sent as empty text.
        const char* profile = std::getenv("LW_PROFILE_DIR");
        line += " " + std::string(profile ? profile : "");
    }
    // The parent reads the report as one line, so it needs the line end.
    line += "\n";
    lwtest::WriteToParent(line);
}

} // namespace

// The child's side of the tests below. Each role opens its object, reports, and blocks until the
// parent lets it go, so the parent can check the state in between. The last step then runs just
// before the child ends.
LW_CHILD_TEST(SyncChild, Run)
{
    const auto job = lwtest::ChildJobFrom("LW_SYNC_CHILD");
    ASSERT_TRUE(job);
    const std::string& role = job->role;
    const std::string& name = job->name;
    if (role == "hold-mutex") {
        HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
        // "ready" is sent only once the mutex is owned, so the parent can count on finding it
        // taken. A null handle skips the wait and reports "failed".
        ChildReport(m && WaitForSingleObject(m, 5000) == WAIT_OBJECT_0 ? "ready" : "failed");
        // The mutex stays owned during this wait. Finish lets the release below run; Kill ends the
        // process before it, which leaves the mutex abandoned.
        lwtest::WaitForParent();
        ReleaseMutex(m);
        CloseHandle(m);
    } else if (role == "set-event") {
        // Setting needs only EVENT_MODIFY_STATE; this role does not wait on the event.
        HANDLE e = OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str());
        ChildReport(e ? "ready" : "failed");
        lwtest::WaitForParent();
        SetEvent(e);
        CloseHandle(e);
    } else if (role == "take-semaphore") {
        HANDLE s = OpenSemaphoreA(SYNCHRONIZE, FALSE, name.c_str());
        ChildReport(s && WaitForSingleObject(s, 5000) == WAIT_OBJECT_0 ? "ready" : "failed");
        lwtest::WaitForParent();
        // Closing the handle does not give the unit back: a semaphore has no owner, so what was
        // taken stays taken until someone releases it.
        CloseHandle(s);
    }
}

// ---------------------------------------------------------------------------------------------

TEST(SyncSemaphore, RefusesBadCounts)
{
    // The maximum must be at least 1 and the initial count between 0 and the maximum; each pair
    // breaks one of these rules.
    const struct {
        LONG initial, maximum;
    } cases[] = {{0, 0}, {-1, 3}, {4, 3}, {0, -1}};
    for (const auto& c : cases) {
        // Cleared on each pass, so that the error checked below can't be left over from the pass
        // before.
        SetLastError(0);
        EXPECT_EQ(CreateSemaphoreA(nullptr, c.initial, c.maximum, nullptr), nullptr) << c.initial << "/" << c.maximum;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST(SyncSemaphore, CountsDownAndUpToItsMaximum)
{
    HANDLE s = CreateSemaphoreA(nullptr, 2, 3, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);

    // -1 can't be a real count, so it shows whether the call wrote the previous value.
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    // Two more would pass the maximum of 3: refused, count unchanged.
    previous = -1;
    EXPECT_FALSE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    // A refused release leaves the output value unwritten.
    EXPECT_EQ(previous, -1);
    EXPECT_TRUE(ReleaseSemaphore(s, 1, &previous));
    // The count was still 2, so the refused release did not add even the one unit that would have
    // fitted. This release brings it to 3.
    EXPECT_EQ(previous, 2);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
    // A release of zero units is an error, not a call without effect.
    EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
    // Three waits pass and a fourth times out, so the refused releases above left the count at
    // exactly 3.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(s));
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_FAILED);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
}

TEST(SyncSemaphore, TimeOutFollowsRealTime)
{
    HANDLE s = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    const auto start = steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(s, 60), WAIT_TIMEOUT);
    const long long ms = ElapsedMs(start);
    EXPECT_GE(ms, 60);
    // The upper bound is wide so that a busy machine does not fail the test.
    EXPECT_LT(ms, 2000);
    CloseHandle(s);
}

TEST(SyncSemaphore, ReleaseFromAnotherThreadEndsAnUnlimitedWait)
{
    HANDLE s = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    std::thread releaser([s] {
        // The pause lets the main thread block first. If it is late, the released unit stays in
        // the count and the wait still ends.
        std::this_thread::sleep_for(milliseconds(30));
        ReleaseSemaphore(s, 1, nullptr);
    });
    EXPECT_EQ(WaitForSingleObject(s, INFINITE), WAIT_OBJECT_0);
    releaser.join();
    // The wait used up the one unit released.
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    CloseHandle(s);
}

TEST(SyncSemaphore, EveryReleaseLetsExactlyOneWaiterThrough)
{
    // The maximum is above the 400 releases, so none is refused even if no waiter has run yet.
    HANDLE s = CreateSemaphoreA(nullptr, 0, 1000, nullptr);
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 8; ++i)
        waiters.emplace_back([&] {
            // Eight threads with 50 waits each make 400, one for each release. A lost wake-up
            // shows as a wait that times out after 5 seconds, leaving passed below 400.
            for (int k = 0; k < 50; ++k)
                if (WaitForSingleObject(s, 5000) == WAIT_OBJECT_0)
                    ++passed;
        });
    for (int k = 0; k < 400; ++k)
        ReleaseSemaphore(s, 1, nullptr);
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(passed.load(), 400);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    CloseHandle(s);
}

TEST(SyncMutex, OwnerMayTakeItAgainOthersWait)
{
    // TRUE makes this thread the owner from the start, at depth 1.
    HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); // owner: depth 2
    DWORD other = 0;
    // Starts as TRUE so that the FALSE checked below must come from the call.
    BOOL otherRelease = TRUE;
    std::thread([&] {
        other = WaitForSingleObject(m, 20);
        otherRelease = ReleaseMutex(m);
    }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    EXPECT_FALSE(otherRelease);

    EXPECT_TRUE(ReleaseMutex(m));
    std::thread([&] { other = WaitForSingleObject(m, 20); }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT); // still held once
    EXPECT_TRUE(ReleaseMutex(m));
    // Depth 2 needed two releases, so a third finds the mutex without an owner.
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

    std::thread([&] {
        other = WaitForSingleObject(m, 20);
        // The thread must release before it ends, or the mutex would be left abandoned.
        ReleaseMutex(m);
    }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
    CloseHandle(m);
}

TEST(SyncEvent, ManualStaysSignalledAutoResetsAfterOneWait)
{
    // The second argument selects manual reset and the third the initial state: the manual event
    // starts unset, the automatic one set.
    HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    std::thread setter([&] {
        std::this_thread::sleep_for(milliseconds(20));
        SetEvent(automatic);
    });
    EXPECT_EQ(WaitForSingleObject(automatic, 5000), WAIT_OBJECT_0);
    setter.join();
    // The wait that was woken also reset the event.
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    EXPECT_FALSE(SetEvent(nullptr));
    CloseHandle(manual);
    CloseHandle(automatic);
}

TEST(SyncWaitMultiple, AnyGivesTheLowestSignalledIndex)
{
    HANDLE a = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE b = CreateSemaphoreA(nullptr, 1, 1, nullptr);
    HANDLE c = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    const HANDLE handles[] = {a, b, c};
    // Both b and c are signalled; index 1 is the lower and its single unit is taken. Only c is
    // left for the next call, and as a manual event it stays set.
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 2); // b was taken
    SetEvent(a);
    // With a set as well, index 0 comes before c at index 2.
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0);
    for (HANDLE h : handles)
        CloseHandle(h);
}

TEST(SyncWaitMultiple, AllTakesNothingUntilEveryObjectIsSignalled)
{
    HANDLE s = CreateSemaphoreA(nullptr, 1, 1, nullptr);
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const HANDLE handles[] = {s, e};
    // The semaphore is free but the event is not set, so the wait for both times out.
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 30), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0); // the semaphore was left alone
    ReleaseSemaphore(s, 1, nullptr);

    std::thread setter([&] {
        std::this_thread::sleep_for(milliseconds(20));
        SetEvent(e);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 5000), WAIT_OBJECT_0);
    setter.join();
    // The successful wait took both objects: the semaphore's unit is gone and the automatic event
    // is reset.
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    CloseHandle(s);
    CloseHandle(e);
}

TEST(SyncWaitMultiple, RefusesBadArguments)
{
    HANDLE s = CreateSemaphoreA(nullptr, 1, 1, nullptr);
    // One handle more than a single wait accepts.
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, s);
    const HANDLE twice[] = {s, s};
    const HANDLE withBad[] = {s, reinterpret_cast<HANDLE>(0x7)};
    EXPECT_EQ(WaitForMultipleObjects(0, twice, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, many.data(), FALSE, 0), WAIT_FAILED);
    // Waiting for all refuses the same handle twice.
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The semaphore at index 0 could end this wait, but the bad handle after it makes the whole
    // call fail, so all handles must be checked before a unit is taken.
    EXPECT_EQ(WaitForMultipleObjects(2, withBad, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0); // nothing was taken
    CloseHandle(s);
}

TEST(SyncSleep, FollowsRealTime)
{
    const auto start = steady_clock::now();
    Sleep(30);
    // Only a lower bound: a busy machine may sleep longer.
    EXPECT_GE(ElapsedMs(start), 30);
}

// ---------------------------------------------------------------------------------------------
// Named objects.

TEST(SyncNamed, SecondCreateSharesTheObjectAndReportsIt)
{
    const std::string name = UniqueNameSync("shared");
    HANDLE first = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    // The request for ownership is ignored when the mutex already exists, so the depth stays at 1.
    HANDLE second = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The same mutex: owned once (by the creation), recursively re-taken through the second handle.
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_TRUE(ReleaseMutex(second));
    // The wait raised the depth to 2 and the two releases used it up, one through each handle. Had
    // the second creation also taken the mutex, this release would succeed.
    EXPECT_FALSE(ReleaseMutex(first));
    CloseHandle(first);
    // The name is still found after the first handle is closed, because the second keeps the
    // object alive.
    HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    EXPECT_NE(opened, nullptr);
    CloseHandle(second);
    CloseHandle(opened);
    // The last handle removed it.
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(SyncNamed, AnotherUsersFolderAtTheObjectsNameIsPassedOverForAFolderOfOurOwn)
{
    // Giving a folder to another user with chown needs root.
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's folder needs root to stage";
    // A scope of its own, whose folder name another user has taken.
    const std::string saved = std::getenv("LW_PROFILE_DIR");
    const std::string profile = saved + "/squatted-scope";
    ASSERT_EQ(mkdir(profile.c_str(), 0700), 0);
    setenv("LW_PROFILE_DIR", profile.c_str(), 1);
    // Built after LW_PROFILE_DIR has changed, so that the scope in the name is the new one.
    const std::string usual = "/dev/shm/lumidarwell-" + std::to_string(geteuid()) + "." + lwplatform::NamedObjectScope();
    ASSERT_EQ(mkdir(usual.c_str(), 0777), 0);
    ASSERT_EQ(chown(usual.c_str(), 65534, 65534), 0);
    const std::string name = UniqueNameSync("squatted");
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    // Read before the profile is restored, while the test's own scope still applies.
    const std::string folder = lwplatform::NamedObjectFolder();
    // The environment belongs to the whole process, so it is put back before the checks below can
    // end the test early.
    setenv("LW_PROFILE_DIR", saved.c_str(), 1);
    ASSERT_NE(event, nullptr);
    // The fallback keeps the folder's last name but places it under run in the profile.
    EXPECT_EQ(folder, profile + "/run/" + usual.substr(std::string("/dev/shm/").size()));
    struct stat st;
    EXPECT_EQ(stat((folder + "/event." + name).c_str(), &st), 0);
    // rmdir removes only an empty folder, so its success is the proof.
    EXPECT_EQ(rmdir(usual.c_str()), 0) << "nothing was put in the other user's folder";
    CloseHandle(event);
}

TEST(SyncNamed, OpenOfAMissingObjectFails)
{
    const std::string name = UniqueNameSync("missing");
    SetLastError(0);
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(OpenSemaphoreA(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
    // Opening needs a name: an empty one is refused.
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, ""), nullptr);
    // This name is one character longer than MAX_PATH, which gives an error of its own instead of
    // "not found".
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, std::string(MAX_PATH + 1, 'x').c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

TEST(SyncNamed, KindsAndNamesAreKeptApart)
{
    // An object is kept in a file named after it, so a slash in the name must not act as a path
    // separator.
    const std::string name = UniqueNameSync("kinds") + " with/odd\\chars%";
    HANDLE m = CreateMutexA(nullptr, FALSE, name.c_str());
    HANDLE e = CreateEventA(nullptr, TRUE, TRUE, name.c_str());
    ASSERT_NE(m, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(GetLastError(), 0u); // the event is a new object beside the mutex
    // Created unset while e is set: if the two names led to one object, the wait below would
    // succeed.
    HANDLE other = CreateEventA(nullptr, TRUE, FALSE, (name + "2").c_str());
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    // Long names differing only at the end stay distinct.
    const std::string longA = UniqueNameSync("long") + std::string(200, 'a') + "1";
    const std::string longB = UniqueNameSync("long") + std::string(200, 'a') + "2";
    HANDLE la = CreateEventA(nullptr, TRUE, FALSE, longA.c_str());
    HANDLE lb = CreateEventA(nullptr, TRUE, FALSE, longB.c_str());
    ASSERT_NE(la, nullptr);
    ASSERT_NE(lb, nullptr);
    // An error of ERROR_ALREADY_EXISTS here would mean that the second long name had opened the
    // first one's event.
    EXPECT_EQ(GetLastError(), 0u);
    for (HANDLE h : {m, e, other, la, lb})
        CloseHandle(h);
}

TEST(SyncNamed, EventSetByAnotherProcessWakesTheWaiter)
{
    const std::string name = UniqueNameSync("event");
    // Created before the child starts, as the child only opens it.
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, name.c_str());
    ASSERT_NE(e, nullptr);
    Child child("set-event", name);
    ASSERT_EQ(child.Report(), "ready");
    // "ready" means only that the child has opened the event; it sets it after Finish.
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    child.Finish(); // the child sets the event on its way out
    EXPECT_EQ(WaitForSingleObject(e, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT); // auto reset
    CloseHandle(e);
}

TEST(SyncNamed, SemaphoreCountIsSharedBetweenProcesses)
{
    const std::string name = UniqueNameSync("semaphore");
    HANDLE s = CreateSemaphoreA(nullptr, 1, 2, name.c_str());
    ASSERT_NE(s, nullptr);
    Child child("take-semaphore", name);
    ASSERT_EQ(child.Report(), "ready");
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT); // the child took the only unit
    // The count goes from 0 to 2, its maximum, while the child still has its handle open.
    EXPECT_TRUE(ReleaseSemaphore(s, 2, nullptr));
    EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr)); // the maximum of 2 holds across processes
    child.Finish();
    CloseHandle(s);
}

TEST(SyncNamed, MutexOfAKilledHolderIsAbandonedNotKept)
{
    const std::string name = UniqueNameSync("abandoned");
    HANDLE m = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(m, nullptr);
    Child child("hold-mutex", name);
    ASSERT_EQ(child.Report(), "ready");
    // The child owns the mutex from its report on, so this wait has to time out.
    EXPECT_EQ(WaitForSingleObject(m, 50), WAIT_TIMEOUT);
    std::atomic<DWORD> result{WAIT_FAILED};
    // The wait runs in its own thread so that it can be blocked when the child is killed. If the
    // kill comes first, the result is the same.
    std::thread waiter([&] {
        result = WaitForSingleObject(m, 10000);
        // An abandoned wait still gives ownership, so the same thread has to release the mutex.
        ReleaseMutex(m);
    });
    child.Kill();
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_ABANDONED);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); // released properly: no longer abandoned
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST(SyncNamed, MutexReleasedByAnotherProcessIsTakenCleanly)
{
    const std::string name = UniqueNameSync("handover");
    HANDLE m = CreateMutexA(nullptr, FALSE, name.c_str());
    Child child("hold-mutex", name);
    ASSERT_EQ(child.Report(), "ready");
    const HANDLE handles[] = {m};
    // A wait for several objects must respect an owner in another process too, even with a single
    // handle.
    EXPECT_EQ(WaitForMultipleObjects(1, handles, TRUE, 30), WAIT_TIMEOUT);
    child.Finish(); // releases before it ends
    // WAIT_OBJECT_0 and not WAIT_ABANDONED, since the child released the mutex itself.
    EXPECT_EQ(WaitForSingleObject(m, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST(SyncWaitMultiple, ProcessesAndSyncObjectsInOneWait)
{
    // The process reads a pipe until the test closes its end, so it runs exactly as long as the
    // test wants however busy the machine is.
    char folder[] = "/tmp/lw-sync-XXXXXX";
    // mkdtemp writes the final name into the array, which is why folder is not a constant string.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string pipe = std::string(folder) + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // Asks for the process handle in hProcess; the test then has to close it.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = "Z:\\bin\\cat";
    info.lpParameters = pipe.c_str();
    LW_REQUIRE_OUTSIDE(ShellExecuteExA(&info) && info.hProcess, "/bin/cat");
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const HANDLE handles[] = {event, info.hProcess};
    // cat is blocked opening a pipe that has no writer, so neither object is signalled.
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_TIMEOUT);
    // Opening the pipe for writing waits for the reader; closing it ends the reader.
    const int writer = open(pipe.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    close(writer);
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 10000), WAIT_OBJECT_0 + 1);
    // The process has ended but the event is not set, so waiting for all still times out.
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 20), WAIT_TIMEOUT);
    SetEvent(event);
    // An ended process stays signalled, so with the event set no waiting time is needed.
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 0), WAIT_OBJECT_0);
    CloseHandle(event);
    CloseHandle(info.hProcess);
    // The pipe goes first, because rmdir needs an empty folder.
    unlink(pipe.c_str());
    rmdir(folder);
}
