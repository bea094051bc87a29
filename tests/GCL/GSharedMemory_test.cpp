// GSharedMemory: creation and attach, the attach count, the user area, and use by two processes,
// one of which may be killed.
#include "libs/GCL/GSharedMemory.h"

#include "platform/win32/WinSync.h"

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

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
        : m_process("LW_SHM_CHILD", "GSharedMemoryChild.Run", role, name)
    {
    }
    // The child's report: its first word ("created", "attached", "failed"); the rest is kept.
    std::string Report()
    {
        const std::string line = m_process.ReadLine();
        const std::size_t space = line.find(' ');
        m_rest = space == std::string::npos ? "" : line.substr(space + 1);
        return line.substr(0, space);
    }
    // The attach count the child saw (second word of its report).
    std::uint32_t CountSeen() const { return static_cast<std::uint32_t>(std::strtoul(m_rest.c_str(), nullptr, 10)); }
    int Finish() { return m_process.Finish(); }
    // The profile folder is the last word of the child's report.
    void Kill() { m_process.Kill(m_rest.substr(m_rest.find(' ') + 1)); }

private:
    lwtest::ChildProcess m_process;
    std::string m_rest;
};

} // namespace

LW_CHILD_TEST(GSharedMemoryChild, Run)
{
    const auto job = lwtest::ChildJobFrom("LW_SHM_CHILD");
    ASSERT_TRUE(job);
    const std::string& role = job->role;
    const std::string& name = job->name;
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
    lwtest::WriteToParent(report);
    lwtest::WaitForParent();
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
