// The replacing write: the new content whole or the old file untouched, the old file's mode kept
// and a link's target written (the link stays), by each way in: a name in Windows form, a
// temporary written by the caller, and the INI engine's host paths.
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProfile.h"
#include "platform/win32/WinReplace.h"
#include "tests/support/OutsideTools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class WinReplaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_windows = "C:\\replace-" + name + "\\";
        m_host = lwplatform::ToHostPath("C:\\") + "/replace-" + name;
        // A run that was broken off can leave the folder behind, and its files would upset the
        // counts EntriesIn gives.
        fs::remove_all(m_host);
        fs::create_directories(m_host + "/real");
    }
    void TearDown() override
    {
        // The hook stays installed until it is replaced, so it is cleared here too, for a test
        // that ends before its own clearing call.
        lwplatform::SetFileFaultHook(nullptr);
        // With the error code passed in, a folder that cannot be removed does not throw out of the
        // teardown.
        std::error_code ignored;
        fs::remove_all(m_host, ignored);
    }

    std::string Host(const std::string& name) const { return m_host + "/" + name; }
    std::string Windows(const std::string& name) const { return m_windows + name; }
    // The stream is a temporary that is destroyed at the end of its statement, so the text is on
    // file and closed before the mode is set. The mode needs its own call: a new file's mode
    // passes through the umask, and an existing file keeps the mode it had.
    static void Put(const std::string& host, const std::string& text, mode_t mode)
    {
        std::ofstream(host, std::ios::binary) << text;
        ::chmod(host.c_str(), mode);
    }
    // A file that cannot be opened gives an empty string, the same as an empty file.
    static std::string Content(const std::string& host)
    {
        std::ifstream in(host, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Follows links, so for a link it tells the mode of the file at its end. The mask drops the
    // file type bits; a missing file gives 0.
    static mode_t Mode(const std::string& host)
    {
        struct stat st{};
        return ::stat(host.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
    // The names in the folder of the real file besides it: temporaries left behind.
    std::size_t EntriesIn(const std::string& folder) const
    {
        // The count includes the real file itself, so 1 is the answer when no temporary stayed
        // behind.
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(Host(folder)))
            ++n;
        return n;
    }

    std::string m_windows;
    std::string m_host;
};

// Replaces the file the name (Windows form; its host path) names with the text, one way in each.
using WriterOfReplace = std::function<bool(const std::string& windows, const std::string& host, const std::string& text)>;

// The text names the way in failure messages; the function returns true when the replacement
// succeeded.
struct WayOfReplace {
    const char* what;
    WriterOfReplace write;
};

// The ways differ in who writes the temporary and in which form of the name the call takes. Every
// test that loops over them expects the same outcome from each.
const WayOfReplace kWaysOfReplace[] = {
    {"a name in Windows form",
     [](const std::string& windows, const std::string&, const std::string& text) {
         // Starts at a value that is not success, so a 0 afterwards must have been stored by the
         // call.
         int hostError = -1;
         const bool ok = lwplatform::WriteFileReplacing(windows, text, ".tmp", hostError);
         EXPECT_EQ(hostError, 0);
         return ok;
     }},
    {"a temporary written by the caller",
     [](const std::string& windows, const std::string& host, const std::string& text) {
         // The name passed in may be a link, so the temporary's name is built on what
         // ReplacedFileName answers. A rename can only replace a file within one file system,
         // which a temporary placed beside the link could miss.
         const std::string temp = lwplatform::ReplacedFileName(windows) + ".new";
         const std::string tempHost = lwplatform::ToHostPath(temp);
         std::ofstream(tempHost, std::ios::binary) << text;
         int hostError = -1;
         (void)host;
         return lwplatform::ReplaceFileWithTemp(temp, windows, hostError) && hostError == 0;
     }},
    {"a host path and a temporary beside its file",
     [](const std::string&, const std::string& host, const std::string& text) {
         const std::string end = lwplatform::FollowHostLinks(host);
         const std::string tempHost = end + ".part";
         // The mode 0600 set next is one that no target in the looping tests has, so a replacement
         // that let the temporary's own mode through would fail their mode checks.
         std::ofstream(tempHost, std::ios::binary) << text;
         ::chmod(tempHost.c_str(), 0600);
         int hostError = -1;
         // Gets the name as the test passed it, not the followed one, so the call has to find the
         // link's end by itself.
         return lwplatform::ReplaceHostFileWithTemp(tempHost, host, hostError) && hostError == 0;
     }},
};

} // namespace

// The old content is longer than the new, so writing over it in place without cutting it off would
// leave a visible tail.
TEST_F(WinReplaceTest, TheNewContentReplacesTheFileAndKeepsItsMode)
{
    for (const WayOfReplace& way : kWaysOfReplace) {
        SCOPED_TRACE(way.what);
        // Unusual modes on purpose: 0604 gives others more than the group, and 0751 carries
        // execute bits. A file simply created anew would hardly end up with them.
        for (const mode_t mode : {0640, 0604, 0751}) {
            SCOPED_TRACE(mode);
            Put(Host("real/a.txt"), "old content, longer than the new", mode);
            ASSERT_TRUE(way.write(Windows("real\\a.txt"), Host("real/a.txt"), "new"));
            EXPECT_EQ(Content(Host("real/a.txt")), "new");
            EXPECT_EQ(Mode(Host("real/a.txt")), mode);
            EXPECT_EQ(EntriesIn("real"), 1u);
        }
    }
}

TEST_F(WinReplaceTest, ALinkStaysALinkAndItsFileTakesTheContent)
{
    for (const WayOfReplace& way : kWaysOfReplace) {
        SCOPED_TRACE(way.what);
        Put(Host("real/target.txt"), "old", 0640);
        // Links from the previous round must go first, because create_symlink throws on a name
        // that exists. Removing a link leaves its target alone, and removing a missing name is no
        // error.
        fs::remove(Host("link.txt"));
        fs::remove(Host("link2.txt"));
        // A chain of two links, the first relative.
        fs::create_symlink("real/target.txt", Host("link2.txt"));
        // The chain runs link.txt, link2.txt, real/target.txt. The relative link is resolved
        // against the folder it lies in, the absolute one as it stands.
        fs::create_symlink(Host("link2.txt"), Host("link.txt"));
        ASSERT_TRUE(way.write(Windows("link.txt"), Host("link.txt"), "through the links"));
        EXPECT_TRUE(fs::is_symlink(Host("link.txt")));
        EXPECT_TRUE(fs::is_symlink(Host("link2.txt")));
        EXPECT_EQ(Content(Host("real/target.txt")), "through the links");
        EXPECT_EQ(Mode(Host("real/target.txt")), 0640u);
        EXPECT_EQ(EntriesIn("real"), 1u);
    }
}

TEST_F(WinReplaceTest, ContentLargerThanOneWriteArrivesWhole)
{
    std::string text(40u << 20, '\0');
    // Bits 24 to 31 of the product give the byte: index 1 gives 0x9E, index 2 gives 0x3C.
    // Neighbouring stretches differ, so a piece lost, repeated or written at the wrong place shows
    // up.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>((i * 2654435761u) >> 24);
    Put(Host("real/big.bin"), "old", 0644);
    int hostError = -1;
    ASSERT_TRUE(lwplatform::WriteFileReplacing(Windows("real\\big.bin"), text, ".tmp", hostError));
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 40 MiB.
    EXPECT_TRUE(Content(Host("real/big.bin")) == text);
}

TEST_F(WinReplaceTest, ANewFileTakesTheProcessDefaultMode)
{
    int hostError = -1;
    ASSERT_TRUE(lwplatform::WriteFileReplacing(Windows("real\\new.txt"), "fresh", ".tmp", hostError));
    EXPECT_EQ(Content(Host("real/new.txt")), "fresh");
    // There is no old mode to keep here. The expected one is asked for rather than written as a
    // number, since a process's default depends on its umask.
    EXPECT_EQ(Mode(Host("real/new.txt")), lwplatform::DefaultHostFileMode());
}

TEST_F(WinReplaceTest, AFailedWriteLeavesTheOriginalAndNoTemporary)
{
    struct Case {
        const char* what;
        lwplatform::FileFault fault; // hooked on the path below
        const char* faultedName;
        bool cancel; // the step before the replacement says no
    };
    // The write fault names the temporary and so strikes before the caller is asked; the rename
    // fault names the file to be replaced and strikes after. The cancelling case puts its fault on
    // a name that is not written here, so only the caller's refusal stops it.
    const Case cases[] = {
        {"the temporary cannot be written", lwplatform::FileFault::Write, "real\\kept.txt.tmp", false},
        {"the temporary cannot be renamed", lwplatform::FileFault::Rename, "real\\kept.txt", false},
        {"the caller cancels before the replacement", lwplatform::FileFault::Write, "elsewhere", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(Host("real/kept.txt"), "the original", 0640);
        const std::string faulted = Windows(c.faultedName);
        // The hook holds references to this round's locals and is therefore cleared before the
        // round ends.
        lwplatform::SetFileFaultHook([&](lwplatform::FileFault f, const std::string& path) {
            return f == c.fault && lwplatform::EqualsNoCase(path, faulted);
        });
        bool askedBeforeReplace = false;
        int hostError = -1;
        // The last argument is called once the temporary is complete and before it takes the
        // file's place, which is why the new content can be read from the temporary inside it.
        EXPECT_FALSE(lwplatform::WriteFileReplacing(Windows("real\\kept.txt"), "the new content", ".tmp", hostError,
                                                    [&] {
                                                        askedBeforeReplace = true;
                                                        EXPECT_EQ(Content(Host("real/kept.txt.tmp")), "the new content");
                                                        return !c.cancel;
                                                    }));
        lwplatform::SetFileFaultHook(nullptr);
        // Only a failed write of the temporary keeps the caller from being asked: false for the
        // first case, true for the rename fault, and true for the cancelled one through the second
        // half of the condition.
        EXPECT_EQ(askedBeforeReplace, c.fault != lwplatform::FileFault::Write || c.cancel);
        EXPECT_EQ(Content(Host("real/kept.txt")), "the original");
        EXPECT_EQ(Mode(Host("real/kept.txt")), 0640u);
        EXPECT_EQ(EntriesIn("real"), 1u);
    }
}

// The INI engine writes through the same steps: a settings file that is a link stays one, and the
// file keeps its mode.
TEST_F(WinReplaceTest, TheIniEngineWritesThroughALinkAndKeepsTheMode)
{
    Put(Host("real/settings.ini"), "[Main]\r\nold=1\r\n", 0600);
    fs::create_symlink("real/settings.ini", Host("settings.ini"));
    ASSERT_TRUE(::WritePrivateProfileStringA("Main", "new", "2", Windows("settings.ini").c_str()));
    EXPECT_TRUE(fs::is_symlink(Host("settings.ini")));
    // The new key goes to the end of its section, and the line already there keeps its text and
    // its CR LF ending.
    EXPECT_EQ(Content(Host("real/settings.ini")), "[Main]\r\nold=1\r\nnew=2\r\n");
    EXPECT_EQ(Mode(Host("real/settings.ini")), 0600u);
    EXPECT_EQ(EntriesIn("real"), 1u);
}

// Whether a file can be replaced is told before anything is written, and the replacing write then
// does as told: a plain file, a file not there yet, a file protected against change, a link into a
// folder that takes no new file, a chain of links that leads nowhere (replaced, link and all).
TEST_F(WinReplaceTest, TheReplaceableCheckAgreesWithTheReplacingWrite)
{
    // Mode bits would not do for this test, since a process running as root passes over them; the
    // immutable flag set by chattr holds for root too.
    LW_REQUIRE_OUTSIDE(::access("/usr/bin/chattr", X_OK) == 0, "/usr/bin/chattr");
    fs::create_directories(Host("locked"));
    Put(Host("plain.ini"), "[a]\r\n", 0644);
    Put(Host("protected.ini"), "[a]\r\n", 0644);
    Put(Host("locked/end.ini"), "[a]\r\n", 0644);
    fs::create_symlink(Host("locked/end.ini"), Host("into-locked.ini"));
    // The two links point at each other, so following them never reaches a file.
    fs::create_symlink(Host("loop-b.ini"), Host("loop-a.ini"));
    fs::create_symlink(Host("loop-a.ini"), Host("loop-b.ini"));
    // Sets the flag for the length of a scope. The destructor has to take it back, or the teardown
    // could not delete the file or the folder; it does so only where setting it worked.
    struct Immutable {
        std::string path;
        bool done = false;
        explicit Immutable(const std::string& p) : path(p)
        {
            done = std::system(("/usr/bin/chattr +i '" + p + "' 2>/dev/null").c_str()) == 0;
        }
        ~Immutable()
        {
            if (done)
                std::system(("/usr/bin/chattr -i '" + path + "'").c_str());
        }
    };
    // Made after all files and links, because a locked folder takes no new entries. Both objects
    // are gone before TearDown runs.
    const Immutable protectedFile(Host("protected.ini"));
    const Immutable lockedFolder(Host("locked"));
    ASSERT_TRUE(protectedFile.done && lockedFolder.done) << "this file system takes no immutable flag";
    using State = lwplatform::HostReplaceState;
    const struct {
        const char* name;
        State state;
    } cases[] = {
        {"plain.ini", State::Replaceable},
        {"not-there-yet.ini", State::Replaceable},
        {"protected.ini", State::FileProtected},
        {"into-locked.ini", State::FolderNotWritable},
        {"loop-a.ini", State::Replaceable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder;
        EXPECT_EQ(lwplatform::CheckHostFileReplaceable(Host(c.name), &folder), c.state);
        if (c.state == State::FolderNotWritable) {
            // The folder reported is that of the link's end, where the temporary would have to go,
            // not the folder the link lies in.
            EXPECT_EQ(folder, Host("locked"));
        }
        int hostError = 0;
        EXPECT_EQ(lwplatform::WriteFileReplacing(Windows(c.name), "[b]\r\n", ".tmp", hostError),
                  c.state == State::Replaceable);
    }
}
