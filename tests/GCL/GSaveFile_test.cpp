// The save-file stream: a replacing write either puts the whole new content in place or leaves the
// target as it was, and leaves no temporary behind either way.
#include "libs/GCL/GSaveFile.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinReplace.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
