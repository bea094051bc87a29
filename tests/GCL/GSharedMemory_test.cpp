// GSharedMemory: creation and attach, the attach count, the user area, and use by two processes,
// one of which may be killed.
#include "libs/GCL/GSharedMemory.h"

#include "platform/win32/WinSync.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string UniqueName(const char* what)
{
    return std::string("lw-shm-test-") + what + "-" + std::to_string(getpid());
}

// Exposes the mutex for waits with a time-out.
class TestBlock : public GSharedMemory {
public:
    using GSharedMemory::GSharedMemory;
    DWORD WaitMutex(DWORD ms) { return WaitForSingleObject(m_mutex, ms); }
    const unsigned char* Start() const { return m_view; }
};

std::uint32_t ReadLE(const void* p)
{
    const auto* b = static_cast<const unsigned char*>(p);
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// A second process: this test binary run again on GSharedMemoryChild.Run. It reports one line on
// a pipe, then waits until the parent closes its end or kills it.
class Child {
public:
    Child(const std::string& role, const std::string& name)
    {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 50);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 51);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        env.push_back("LW_SHM_CHILD=" + role + " " + name);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string exe = "/proc/self/exe";
        std::string filter = "--gtest_filter=GSharedMemoryChild.Run";
        char* argv[] = {exe.data(), filter.data(), nullptr};
        if (posix_spawn(&m_pid, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        m_toChild = toChild[1];
        m_fromChild = fromChild[0];
    }
    ~Child()
    {
        Finish();
        if (m_fromChild >= 0)
            close(m_fromChild);
    }
    // The child's report: its first word ("created", "attached", "failed"); the rest is kept.
    std::string Report()
    {
        std::string line;
        char c;
        while (read(m_fromChild, &c, 1) == 1 && c != '\n')
            line += c;
        const std::size_t space = line.find(' ');
        m_rest = space == std::string::npos ? "" : line.substr(space + 1);
        return line.substr(0, space);
    }
    // The attach count the child saw (second word of its report).
    std::uint32_t CountSeen() const { return static_cast<std::uint32_t>(std::strtoul(m_rest.c_str(), nullptr, 10)); }
    int Finish()
    {
        if (m_toChild >= 0) {
            close(m_toChild);
            m_toChild = -1;
        }
        return Reap();
    }
    void Kill()
    {
        if (m_pid > 0)
            kill(m_pid, SIGKILL);
        Reap();
        // A killed child leaves its private profile folder behind.
        const std::string profile = m_rest.substr(m_rest.find(' ') + 1);
        if (profile.rfind("/tmp/lw-test-", 0) == 0) {
            std::error_code ec;
            std::filesystem::remove_all(profile, ec);
        }
    }

private:
    int Reap()
    {
        int status = -1;
        if (m_pid > 0) {
            while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            m_pid = -1;
        }
        return status;
    }

    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
    std::string m_rest;
};

} // namespace

TEST(GSharedMemoryChild, Run)
{
    const char* job = std::getenv("LW_SHM_CHILD");
    if (!job)
        GTEST_SKIP() << "runs only as the child of a two-process test";
    const std::string text = job;
    const std::string role = text.substr(0, text.find(' '));
    const std::string name = text.substr(text.find(' ') + 1);
    std::string report;
    std::unique_ptr<GSharedMemory> block;
    try {
        block = std::make_unique<GSharedMemory>(GString(name.c_str()), 8);
        auto* user = static_cast<unsigned char*>(block->Lock());
        user[0] = 0x5A; // proof of a shared user area
        block->Unlock();
        report = std::string(block->IsCreated() ? "created " : "attached ") + std::to_string(block->GetAttachCount());
    } catch (const GExSharedMemory&) {
        report = "failed 0";
    }
    if (role == "lock" && block)
        block->Lock(); // held until the process ends
    const char* profile = std::getenv("LW_PROFILE_DIR");
    report += " " + std::string(profile ? profile : "") + "\n";
    [[maybe_unused]] ssize_t n = write(51, report.data(), report.size());
    char c;
    while (read(50, &c, 1) > 0) {
    }
}

TEST(GSharedMemory, FirstCreatesLaterOnesAttachAndTheCountNeverDrops)
{
    const GString name(UniqueName("count").c_str());
    auto first = std::make_unique<TestBlock>(name, 16);
    EXPECT_TRUE(first->IsCreated());
    EXPECT_EQ(first->GetAttachCount(), 1u);
    auto second = std::make_unique<TestBlock>(name, 16);
    EXPECT_FALSE(second->IsCreated());
    EXPECT_EQ(second->GetAttachCount(), 2u);
    EXPECT_EQ(first->GetAttachCount(), 2u);
    first.reset();
    EXPECT_EQ(second->GetAttachCount(), 2u);
    TestBlock third(name, 16);
    EXPECT_FALSE(third.IsCreated());
    EXPECT_EQ(third.GetAttachCount(), 3u);
}

TEST(GSharedMemory, LockGivesTheUserAreaBehindTheLittleEndianCount)
{
    const GString name(UniqueName("layout").c_str());
    TestBlock block(name, 4);
    auto* user = static_cast<unsigned char*>(block.Lock());
    EXPECT_EQ(user, block.Start() + 4);
    EXPECT_EQ(ReadLE(user), 0u); // the user area starts zeroed
    const std::uint32_t value = 0xCAFEBABEu;
    std::memcpy(user, &value, 4);
    block.Unlock();

    // Seen through the mapping directly: count 1 little-endian, then the value; exactly 8 bytes.
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    ASSERT_NE(mapping, nullptr);
    const auto* raw = static_cast<const unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(raw[1] | raw[2] | raw[3], 0);
    EXPECT_EQ(std::memcmp(raw + 4, &value, 4), 0);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 9), nullptr);
    UnmapViewOfFile(raw);
    CloseHandle(mapping);
}

TEST(GSharedMemory, LastUserLeavingRemovesTheBlock)
{
    const GString name(UniqueName("last").c_str());
    {
        GSharedMemory a(name, 8);
        GSharedMemory b(name, 8);
        static_cast<unsigned char*>(a.Lock())[0] = 7;
        a.Unlock();
    }
    GSharedMemory fresh(name, 8);
    EXPECT_TRUE(fresh.IsCreated());
    EXPECT_EQ(fresh.GetAttachCount(), 1u);
    EXPECT_EQ(static_cast<unsigned char*>(fresh.Lock())[0], 0);
    fresh.Unlock();
}

TEST(GSharedMemory, RefusesSizesItCannotHold)
{
    const GString name(UniqueName("size").c_str());
    EXPECT_THROW(GSharedMemory(name, -1), GExSharedMemory);
    GSharedMemory small(name, 4);
    // A block made smaller than this user needs is refused rather than written past its end.
    EXPECT_THROW(GSharedMemory(name, 64), GExSharedMemory);
    EXPECT_EQ(small.GetAttachCount(), 1u);
    EXPECT_THROW(GSharedMemory(GString(std::string(MAX_PATH + 1, 'n').c_str()), 4), GExSharedMemory);
}

TEST(GSharedMemory, TwoProcessesShareOneBlock)
{
    const std::string name = UniqueName("two");
    auto mine = std::make_unique<TestBlock>(GString(name.c_str()), 8);
    ASSERT_TRUE(mine->IsCreated());
    {
        Child child("attach", name);
        ASSERT_EQ(child.Report(), "attached");
        EXPECT_EQ(child.CountSeen(), 2u);
        EXPECT_EQ(mine->GetAttachCount(), 2u);
        EXPECT_EQ(static_cast<unsigned char*>(mine->Lock())[0], 0x5A);
        mine->Unlock();
        EXPECT_EQ(child.Finish(), 0);
    }
    // The child left; the block stays for us with its count.
    EXPECT_EQ(mine->GetAttachCount(), 2u);
    mine.reset();
    // We were the last live user: the next process starts afresh.
    Child next("attach", name);
    EXPECT_EQ(next.Report(), "created");
    EXPECT_EQ(next.CountSeen(), 1u);
}

TEST(GSharedMemory, BlockOfAKilledProcessIsStartedAfresh)
{
    const std::string name = UniqueName("killed");
    {
        Child child("attach", name);
        ASSERT_EQ(child.Report(), "created");
        child.Kill();
    }
    // Its host objects outlived it; the next open sees that nobody alive uses them.
    TestBlock block(GString(name.c_str()), 8);
    EXPECT_TRUE(block.IsCreated());
    EXPECT_EQ(block.GetAttachCount(), 1u);
    EXPECT_EQ(static_cast<unsigned char*>(block.Lock())[0], 0);
    block.Unlock();
}

TEST(GSharedMemory, KilledAttacherNeitherKeepsTheLockNorTheBlock)
{
    const std::string name = UniqueName("holder");
    auto mine = std::make_unique<TestBlock>(GString(name.c_str()), 8);
    {
        Child child("lock", name);
        ASSERT_EQ(child.Report(), "attached");
        EXPECT_EQ(mine->WaitMutex(50), static_cast<DWORD>(WAIT_TIMEOUT));
        child.Kill();
    }
    EXPECT_EQ(mine->WaitMutex(5000), static_cast<DWORD>(WAIT_ABANDONED));
    mine->Unlock();
    EXPECT_EQ(mine->GetAttachCount(), 2u);
    mine.reset();
    // The killed attacher does not count as a user: leaving removed the block.
    TestBlock fresh(GString(name.c_str()), 8);
    EXPECT_TRUE(fresh.IsCreated());
}
