// The save-file stream: a replacing write either puts the whole new content in place or leaves the
// target as it was, and leaves no temporary behind either way.
#include "libs/GCL/GSaveFile.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinReplace.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>
#include <thread>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadHostOfSaveFile(const std::string& host)
{
    std::ifstream in(host, std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteHostOfSaveFile(const std::string& host, const std::string& text)
{
    std::ofstream(host, std::ios::binary) << text;
}

// The names in a folder that are no file the test made: temporaries and copies left behind.
std::vector<std::string> LeftoversOfSaveFile(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("~lw", 0) == 0)
            names.push_back(name);
    }
    return names;
}

// The host folder a file (Windows form) stands in.
fs::path FolderOfSaveFile(const GFileName& name)
{
    return fs::path(lwplatform::ToHostPath(name.c_str())).parent_path();
}

// A private folder for each test, in Windows form and on the host.
class GSaveFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[MAX_PATH + 1] = {};
        ASSERT_GT(::GetTempPathA(sizeof dir, dir), 0u);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_windows = std::string(dir) + "save_" + info->name() + "\\";
        m_host = lwplatform::ToHostPath(m_windows);
        ASSERT_FALSE(m_host.empty());
        if (m_host.back() == '/')
            m_host.pop_back();
        fs::remove_all(m_host);
        fs::create_directories(m_host);
    }
    void TearDown() override
    {
        lwplatform::SetFileFaultHook(nullptr);
        std::error_code ignored;
        fs::remove_all(m_host, ignored);
    }

    GFileName Windows(const std::string& name) const { return GFileName((m_windows + name).c_str()); }
    std::string Host(const std::string& name) const { return m_host + "/" + name; }

    std::string m_windows;
    std::string m_host;
};

} // namespace

// Every way a stream's life can end, over an existing file and over none: only a commit of a
// stream whose writes all went through changes the target; nothing is left beside it.
TEST_F(GSaveFileTest, OnlyACommitOfWholeWritesReplacesTheTarget)
{
    struct Case {
        const char* what;
        std::function<bool(GSaveFile&)> end; // after "new content" was written; the commit's result
        bool replaces;
        int error;
    };
    const Case cases[] = {
        {"committed", [](GSaveFile& s) { return s.Commit(); }, true, 0},
        {"cancelled, then committed", [](GSaveFile& s) { s.Cancel(); return s.Commit(); }, false, 0},
        {"a writer's own failure", [](GSaveFile& s) { s.Fail(EIO); return s.Commit(); }, false, EIO},
        {"a failure without a host error", [](GSaveFile& s) { s.Fail(); return s.Commit(); }, false, 0},
        {"a write after the writer closed it",
         [](GSaveFile& s) {
             s.Close();
             EXPECT_EQ(s.Write("x", 1), 0);
             return s.Commit();
         },
         false, EBADF},
        {"a writer that closed it and wrote by its name",
         [](GSaveFile& s) {
             EXPECT_TRUE(s.Close());
             std::ofstream(lwplatform::ToHostPath(s.TempName().c_str()), std::ios::app) << " and more";
             return s.Commit();
         },
         true, 0},
        {"the rename refused",
         [](GSaveFile& s) {
             lwplatform::SetFileFaultHook([](lwplatform::FileFault f, const std::string&) {
                 return f == lwplatform::FileFault::Rename;
             });
             const bool ok = s.Commit();
             lwplatform::SetFileFaultHook(nullptr);
             return ok;
         },
         false, EACCES},
        {"committed twice", [](GSaveFile& s) { return s.Commit() && !s.Commit(); }, true, 0},
    };
    for (const bool existing : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (existing ? " over a file" : " over no file"));
            fs::remove(Host("doc.txt"));
            if (existing)
                WriteHostOfSaveFile(Host("doc.txt"), "old content");
            ClearReplaceError();
            GSaveFile stream;
            ASSERT_TRUE(stream.Open(Windows("doc.txt")));
            EXPECT_TRUE(stream.IsPending());
            EXPECT_EQ(stream.Target(), Windows("doc.txt"));
            EXPECT_TRUE(fs::equivalent(FolderOfSaveFile(stream.TempName()), m_host));
            EXPECT_EQ(ReadHostOfSaveFile(Host("doc.txt")), existing ? "old content" : "<missing>");
            ASSERT_EQ(stream.Write("new content", 11), 11);
            const bool committed = c.end(stream);
            EXPECT_EQ(committed, c.replaces);
            EXPECT_FALSE(stream.IsPending());
            EXPECT_EQ(stream.Error(), c.error);
            EXPECT_EQ(LastReplaceError(), c.error);
            const std::string now = ReadHostOfSaveFile(Host("doc.txt"));
            if (c.replaces)
                EXPECT_EQ(now.rfind("new content", 0), 0u) << now;
            else
                EXPECT_EQ(now, existing ? "old content" : "<missing>");
            EXPECT_EQ(LeftoversOfSaveFile(m_host), std::vector<std::string>{});
        }
    }
}

// A stream that ends without a commit cancels: destroyed, or opened again for another file.
TEST_F(GSaveFileTest, AStreamLeftPendingCancels)
{
    WriteHostOfSaveFile(Host("a.txt"), "old a");
    WriteHostOfSaveFile(Host("b.txt"), "old b");
    {
        GSaveFile stream;
        ASSERT_TRUE(stream.Open(Windows("a.txt")));
        ASSERT_EQ(stream.Write("new a", 5), 5);
        ASSERT_EQ(LeftoversOfSaveFile(m_host).size(), 1u);
        ASSERT_TRUE(stream.Open(Windows("b.txt")));
        EXPECT_EQ(LeftoversOfSaveFile(m_host).size(), 1u) << "the first temporary went with the second open";
        ASSERT_EQ(stream.Write("new b", 5), 5);
    }
    EXPECT_EQ(ReadHostOfSaveFile(Host("a.txt")), "old a");
    EXPECT_EQ(ReadHostOfSaveFile(Host("b.txt")), "old b");
    EXPECT_EQ(LeftoversOfSaveFile(m_host), std::vector<std::string>{});
}

// Failures before anything was written: the stream does not open, says why, and a commit of it
// does nothing.
TEST_F(GSaveFileTest, AStreamThatCannotOpenSaysWhy)
{
    WriteHostOfSaveFile(Host("doc.txt"), "old content");
    struct Case {
        const char* what;
        GFileName target;
        bool refuseWrites;
        int error;
    };
    const Case cases[] = {
        {"a missing folder", Windows("missing\\doc.txt"), false, ENOENT},
        {"the temporary may not be written", Windows("doc.txt"), true, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lwplatform::SetFileFaultHook(
            [&c](lwplatform::FileFault f, const std::string&) { return c.refuseWrites && f == lwplatform::FileFault::Write; });
        GSaveFile stream;
        EXPECT_FALSE(stream.Open(c.target));
        lwplatform::SetFileFaultHook(nullptr);
        EXPECT_FALSE(stream.IsPending());
        EXPECT_EQ(stream.Error(), c.error);
        EXPECT_EQ(LastReplaceError(), c.error);
        EXPECT_EQ(stream.Write("x", 1), 0);
        EXPECT_FALSE(stream.Commit());
        EXPECT_EQ(ReadHostOfSaveFile(Host("doc.txt")), "old content");
        EXPECT_EQ(LeftoversOfSaveFile(m_host), std::vector<std::string>{});
    }
}

// The temporary is private while it stands beside a file, and the new file takes the old one's
// mode; a new file gets the process's default mode.
TEST_F(GSaveFileTest, TheNewFileKeepsTheOldMode)
{
    WriteHostOfSaveFile(Host("doc.txt"), "old content");
    ASSERT_EQ(::chmod(Host("doc.txt").c_str(), 0640), 0);
    GSaveFile stream;
    ASSERT_TRUE(stream.Open(Windows("doc.txt")));
    struct stat st{};
    ASSERT_EQ(::stat(lwplatform::ToHostPath(stream.TempName().c_str()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(stream.Write("new", 3), 3);
    ASSERT_TRUE(stream.Commit());
    ASSERT_EQ(::stat(Host("doc.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    ASSERT_TRUE(ReplaceFileContent(Windows("fresh.txt"), "fresh", 5));
    ASSERT_EQ(::stat(Host("fresh.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, lwplatform::DefaultHostFileMode() & 07777);
    EXPECT_EQ(ReadHostOfSaveFile(Host("fresh.txt")), "fresh");
}

// A link is followed: the temporary stands beside the file it names, which gets the new content;
// a file with several names shows the new content under each, and a cancel leaves all as they were.
TEST_F(GSaveFileTest, LinksKeepPointingAtTheNewContent)
{
    fs::create_directories(Host("real"));
    WriteHostOfSaveFile(Host("real/doc.txt"), "old content");
    fs::create_symlink(Host("real/doc.txt"), Host("link.txt"));
    ASSERT_EQ(::link(Host("real/doc.txt").c_str(), Host("second.txt").c_str()), 0);
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "cancelled");
        GSaveFile stream;
        ASSERT_TRUE(stream.Open(Windows("link.txt")));
        EXPECT_TRUE(fs::equivalent(FolderOfSaveFile(stream.TempName()), Host("real")));
        ASSERT_EQ(stream.Write("new content", 11), 11);
        if (commit)
            EXPECT_TRUE(stream.Commit());
        else
            stream.Cancel();
        const std::string expected = commit ? "new content" : "old content";
        EXPECT_TRUE(fs::is_symlink(Host("link.txt")));
        EXPECT_EQ(ReadHostOfSaveFile(Host("link.txt")), expected);
        EXPECT_EQ(ReadHostOfSaveFile(Host("real/doc.txt")), expected);
        EXPECT_EQ(ReadHostOfSaveFile(Host("second.txt")), expected);
        EXPECT_EQ(fs::hard_link_count(Host("real/doc.txt")), 2u);
        EXPECT_EQ(LeftoversOfSaveFile(m_host), std::vector<std::string>{});
        EXPECT_EQ(LeftoversOfSaveFile(Host("real")), std::vector<std::string>{});
    }
}

// A disk that fills during the write: the write falls short, the commit fails for that reason and
// the old file stays whole.
TEST_F(GSaveFileTest, AFullDiskFailsTheCommitAndKeepsTheOldFile)
{
    const std::string disk = Host("small");
    fs::create_directories(disk);
    ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k"), 0)
        << "no small file system could be mounted: " << std::strerror(errno);
    struct Unmount {
        std::string folder;
        ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
    } unmount{disk};
    const std::string old(16 * 1024, 'o');
    WriteHostOfSaveFile(disk + "/doc.bin", old);
    GSaveFile stream;
    ASSERT_TRUE(stream.Open(Windows("small\\doc.bin")));
    const std::string block(16 * 1024, 'n');
    bool fellShort = false;
    for (int i = 0; i < 8 && !fellShort; ++i)
        fellShort = stream.Write(block.data(), static_cast<std::int32_t>(block.size())) != static_cast<std::int32_t>(block.size());
    EXPECT_TRUE(fellShort);
    EXPECT_TRUE(stream.HasFailed());
    EXPECT_FALSE(stream.Commit());
    EXPECT_EQ(stream.Error(), ENOSPC);
    EXPECT_EQ(LastReplaceError(), ENOSPC);
    EXPECT_TRUE(ReadHostOfSaveFile(disk + "/doc.bin") == old);
    EXPECT_EQ(LeftoversOfSaveFile(disk), std::vector<std::string>{});
}

// ---- What a killed in-place write of a file with several names leaves ----

namespace {

// Two contents of a file, alike in their first bytes (a picture's header) and different after.
std::string ContentOfSaveFile(char fill, std::size_t size)
{
    std::string text(size, fill);
    text.replace(0, 16, "HEADER-OF-A-FILE");
    return text;
}

// The names a save of process `pid` (ended) gives its copy of the original and its temporary.
std::string StaleNameOfSaveFile(pid_t pid, int number, const char* kind, std::uint64_t inode = 0)
{
    std::string name = "~lw-" + lwplatform::HostTag() + "-" + lwplatform::BootTag() + "-" + std::to_string(pid) + "-" +
                       std::to_string(number);
    if (inode != 0)
        name += "-" + std::to_string(inode);
    return name + "." + kind + ".bin";
}

pid_t EndedProcessOfSaveFile()
{
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    return gone;
}

} // namespace

// The states a kill leaves the file in, each with the copy of its original and the save's
// temporary beside it: the next save into the folder puts the original back into a file the kill
// cut (for all its names), keeps a file that was not written yet or was written whole, and keeps
// the copy of a file someone changed since (it cannot tell which is wanted). A copy named by an
// earlier version (no inode) stays as it was.
TEST_F(GSaveFileTest, TheNextSaveSettlesWhatAKilledInPlaceWriteLeft)
{
    const pid_t gone = EndedProcessOfSaveFile();
    const std::string original = ContentOfSaveFile('o', 5000);
    const std::string longer = ContentOfSaveFile('n', 7000);
    const std::string shorter = ContentOfSaveFile('s', 3000);
    const struct {
        const char* what;
        std::string fresh;     // the temporary: the new content
        std::string left;      // what the kill left in the file
        bool withTemporary;
        std::string expected;  // the file after the next save
        bool copyStays;
    } cases[] = {
        {"cut in the middle", longer, longer.substr(0, 2000) + original.substr(2000), true, original, false},
        {"cut past the original's end", longer, longer.substr(0, 6000), true, original, false},
        {"written but not yet cut to length", shorter, shorter + original.substr(3000), true, original, false},
        {"not written yet", longer, original, true, original, false},
        {"written whole", shorter, shorter, true, shorter, false},
        {"changed since by another program", longer, ContentOfSaveFile('x', 5000), true, ContentOfSaveFile('x', 5000), true},
        {"cut, its temporary gone", longer, longer.substr(0, 2000) + original.substr(2000), false,
         longer.substr(0, 2000) + original.substr(2000), true},
    };
    int number = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = Host("doc.bin");
        WriteHostOfSaveFile(file, c.left);
        ASSERT_EQ(::link(file.c_str(), Host("other-name.bin").c_str()), 0);
        struct stat st{};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        const std::string copy = StaleNameOfSaveFile(gone, ++number, "bak", st.st_ino);
        WriteHostOfSaveFile(Host(copy), original);
        if (c.withTemporary)
            WriteHostOfSaveFile(Host(StaleNameOfSaveFile(gone, number, "tmp")), c.fresh);
        // A copy of an earlier version's form, naming no file.
        const std::string older = StaleNameOfSaveFile(gone, 7, "bak");
        WriteHostOfSaveFile(Host(older), original);

        ASSERT_TRUE(ReplaceFileContent(Windows("unrelated.bin"), "u", 1));
        EXPECT_TRUE(ReadHostOfSaveFile(file) == c.expected);
        EXPECT_TRUE(ReadHostOfSaveFile(Host("other-name.bin")) == c.expected);
        EXPECT_EQ(fs::hard_link_count(file), 2u);
        std::vector<std::string> expected = {older};
        if (c.copyStays)
            expected.push_back(copy);
        std::vector<std::string> left = LeftoversOfSaveFile(m_host);
        std::sort(left.begin(), left.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
        for (const std::string& name : left)
            fs::remove(Host(name));
        fs::remove(file);
        fs::remove(Host("other-name.bin"));
    }
}

// A save of the cut file itself (its picture read from the cut file) puts the original back but
// keeps its copy: the write that follows must not leave no whole copy anywhere. The copy is found
// for the next open until it is put back (for both names) or the file holds the original again;
// an original that was never cut is no interrupted save.
TEST_F(GSaveFileTest, AnInterruptedSaveIsFoundKeptBySavesOfItsFileAndPutBackOnRequest)
{
    const pid_t gone = EndedProcessOfSaveFile();
    const std::string original = ContentOfSaveFile('o', 5000);
    const std::string fresh = ContentOfSaveFile('n', 7000);
    const std::string cut = fresh.substr(0, 2000) + original.substr(2000);
    const std::string file = Host("doc.bin");
    WriteHostOfSaveFile(file, cut);
    ASSERT_EQ(::link(file.c_str(), Host("other-name.bin").c_str()), 0);
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const std::string copy = StaleNameOfSaveFile(gone, 300, "bak", st.st_ino);
    WriteHostOfSaveFile(Host(copy), original);
    WriteHostOfSaveFile(Host(StaleNameOfSaveFile(gone, 300, "tmp")), fresh);
    EXPECT_EQ(FindInterruptedSave(Windows("doc.bin")), Host(copy));
    EXPECT_EQ(FindInterruptedSave(Windows("other-name.bin")), Host(copy));

    // The user saves the picture read from the cut file.
    const std::string saved = ContentOfSaveFile('c', 4000);
    ASSERT_TRUE(ReplaceFileContent(Windows("doc.bin"), saved.data(), saved.size()));
    EXPECT_TRUE(ReadHostOfSaveFile(file) == saved);
    EXPECT_TRUE(ReadHostOfSaveFile(Host(copy)) == original);
    EXPECT_EQ(FindInterruptedSave(Windows("doc.bin")), Host(copy));
    // Another save into the folder keeps it too: the file differs from the copy.
    ASSERT_TRUE(ReplaceFileContent(Windows("unrelated.bin"), "u", 1));
    EXPECT_EQ(FindInterruptedSave(Windows("doc.bin")), Host(copy));

    ASSERT_TRUE(PutBackInterruptedSave(Windows("doc.bin")));
    EXPECT_TRUE(ReadHostOfSaveFile(file) == original);
    EXPECT_TRUE(ReadHostOfSaveFile(Host("other-name.bin")) == original);
    EXPECT_FALSE(fs::exists(Host(copy)));
    EXPECT_EQ(FindInterruptedSave(Windows("doc.bin")), std::string());
    EXPECT_FALSE(PutBackInterruptedSave(Windows("doc.bin")));

    // A copy beside a file that still holds the original: nothing was cut.
    const std::string untouched = StaleNameOfSaveFile(gone, 301, "bak", st.st_ino);
    WriteHostOfSaveFile(Host(untouched), original);
    EXPECT_EQ(FindInterruptedSave(Windows("doc.bin")), std::string());
}

namespace {

constexpr char kKillVariableOfSaveFile[] = "LW_SAVE_FILE_KILL_CHILD";
constexpr std::size_t kKillSizeOfSaveFile = 6u << 20;

} // namespace

// Writes the two contents over "linked.bin" of the folder by turns until it is killed (or, bounded,
// after many writes); reports "ready" before the first.
LW_CHILD_TEST(SaveFileKillChild, Run)
{
    const auto job = lwtest::ChildJobFrom(kKillVariableOfSaveFile);
    ASSERT_TRUE(job.has_value());
    const GFileName target(GString((job->name + "linked.bin").c_str()));
    const std::string contents[] = {ContentOfSaveFile('a', kKillSizeOfSaveFile), ContentOfSaveFile('b', kKillSizeOfSaveFile + 4096)};
    const char ready[] = "ready\n";
    ASSERT_EQ(write(lwtest::kChildToParentFd, ready, sizeof ready - 1), static_cast<ssize_t>(sizeof ready - 1));
    for (int i = 0; i < 1000; ++i)
        ReplaceFileContent(target, contents[i % 2].data(), contents[i % 2].size());
}

// Writes of a file with two names killed at random moments: after each kill the next save into the
// folder leaves the file whole (either content) under both names, and nothing beside it.
TEST_F(GSaveFileTest, InPlaceWritesKilledAtRandomMomentsAreSettledByTheNextSave)
{
    constexpr int kKills = 30;
    const std::string contents[] = {ContentOfSaveFile('a', kKillSizeOfSaveFile),
                                    ContentOfSaveFile('b', kKillSizeOfSaveFile + 4096)};
    WriteHostOfSaveFile(Host("linked.bin"), contents[0]);
    ASSERT_EQ(::link(Host("linked.bin").c_str(), Host("second-name.bin").c_str()), 0);
    std::mt19937 engine(124);
    std::uniform_int_distribution<int> delayMs(0, 120);
    int killsThatLeftACopy = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill + 1));
        lwtest::ChildProcess child(kKillVariableOfSaveFile, "SaveFileKillChild.Run", "save", m_windows);
        ASSERT_EQ(child.ReadLine(), "ready");
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(engine)));
        child.Kill("");
        const std::vector<std::string> left = LeftoversOfSaveFile(m_host);
        killsThatLeftACopy += std::any_of(left.begin(), left.end(),
                                          [](const std::string& n) { return n.find(".bak") != std::string::npos; });
        ASSERT_TRUE(ReplaceFileContent(Windows("other.bin"), "o", 1));
        const std::string now = ReadHostOfSaveFile(Host("linked.bin"));
        ASSERT_TRUE(now == contents[0] || now == contents[1]) << "a file of " << now.size() << " bytes";
        ASSERT_TRUE(ReadHostOfSaveFile(Host("second-name.bin")) == now);
        ASSERT_EQ(LeftoversOfSaveFile(m_host), std::vector<std::string>{});
    }
    RecordProperty("KillsThatLeftACopy", killsThatLeftACopy);
}
