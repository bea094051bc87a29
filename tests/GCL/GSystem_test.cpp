// Folders, programs and system information through the platform layer's hooks.
#include "libs/GCL/GSystem.h"
#include "libs/GCL/GTmpCurDir.h"
#include "libs/GCL/GTmpWaitCursor.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Keeps the process's current folder across a test.
class CurrentDirTest : public ::testing::Test {
protected:
    // The folders are made parent first, and the results are ignored because an earlier test may
    // have created them already.
    void SetUp() override
    {
        char buffer[MAX_PATH * 2];
        const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
        ASSERT_GT(n, 0u);
        // On success n is the length without the NUL, so exactly the path is stored.
        m_saved.assign(buffer, n);
        CreateDirectoryA("C:\\Pictures", nullptr);
        CreateDirectoryA("C:\\Pictures\\Holiday", nullptr);
    }
    void TearDown() override { SetCurrentDirectoryA(m_saved.c_str()); }

    // Gives the path as the system reports it, without the backslash that GetCurrentDir puts at
    // the end.
    static std::string Current()
    {
        char buffer[MAX_PATH * 2];
        const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
        return std::string(buffer, n);
    }

    std::string m_saved;
};

// The system reports "C:\Pictures" without a closing backslash but a root as "C:\", so the
// backslash may be added only where it is missing.
TEST_F(CurrentDirTest, CurrentDirEndsWithOneBackslash)
{
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Pictures"));
    EXPECT_EQ(GetCurrentDir(), "C:\\Pictures\\");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    EXPECT_EQ(GetCurrentDir(), "C:\\");  // a root keeps its single backslash
}

// Each scope object remembers the folder it found when it was made and goes back to it when
// destroyed. Nested scopes therefore unwind from Holiday to Pictures and then to the root.
TEST_F(CurrentDirTest, TmpCurDirRestoresInReverseOrder)
{
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    {
        GTmpCurDir outer(GFileName("C:\\Pictures"));
        EXPECT_EQ(GetCurrentDir(), "C:\\Pictures\\");
        {
            GTmpCurDir inner(GFileName("C:\\Pictures\\Holiday"));
            EXPECT_EQ(GetCurrentDir(), "C:\\Pictures\\Holiday\\");
        }
        EXPECT_EQ(GetCurrentDir(), "C:\\Pictures\\");
        {
            GTmpCurDir plain;  // remembers only
            // The change is made by hand, not by the object, and is undone all the same.
            SetCurrentDirectoryA("C:\\Pictures\\Holiday");
        }
        EXPECT_EQ(GetCurrentDir(), "C:\\Pictures\\");
    }
    EXPECT_EQ(Current(), "C:\\");
}

TEST_F(CurrentDirTest, TmpCurDirWithMissingFolderChangesNothing)
{
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Pictures"));
    {
        // The folder change fails, but the object has still remembered Pictures and returns there
        // at the end of the scope.
        GTmpCurDir scope(GFileName("C:\\No such folder"));
        EXPECT_EQ(GetCurrentDir(), "C:\\Pictures\\");
        SetCurrentDirectoryA("C:\\");  // moved inside the scope: restored anyway
    }
    EXPECT_EQ(GetCurrentDir(), "C:\\Pictures\\");
}

TEST(GSystemTest, WellKnownFolders)
{
    const GFileName temp = GetTempDir();
    ASSERT_FALSE(temp.IsEmpty());
    EXPECT_EQ(temp[temp.GetLength() - 1], '\\');
    // With the check before it, this pins exactly one backslash at the end.
    EXPECT_NE(temp[temp.GetLength() - 2], '\\');
    EXPECT_TRUE(temp.DirExists());
    EXPECT_LE(temp.GetLength(), MAX_PATH);

    // Lowered first, since the spelling of the Windows folder may differ in case.
    EXPECT_EQ(GetWindowsDir().ToLower(), "c:\\windows\\");
    EXPECT_EQ(GetSystemDir().ToLower(), "c:\\windows\\system32\\");
}

// Records what RunProgram asks the shell to start.
class ShellRecorder {
public:
    // Installs the hook and keeps the one it replaces. The hook captures this recorder's address,
    // so the object must stay where it is until its destructor puts the old hook back. Every start
    // gets the same prepared answer.
    explicit ShellRecorder(lwplatform::ShellStartResult answer)
    {
        m_previous = lwplatform::SetShellExecuteHook([this, answer](const lwplatform::ShellStart& start) {
            starts.push_back(start);
            return answer;
        });
    }
    ~ShellRecorder() { lwplatform::SetShellExecuteHook(m_previous); }

    std::vector<lwplatform::ShellStart> starts;

private:
    lwplatform::ShellExecuteHook m_previous;
};

// The recorder answers each start with success and exit code 3, so no program runs. The code
// reaches the caller only when waiting was asked for and a place for it was given.
TEST(GSystemTest, RunProgramOpensThroughTheShell)
{
    ShellRecorder shell({true, 0, 3});
    // A value that the recorder doesn't return, so an unwanted store would show.
    std::uint32_t exitCode = 99;
    EXPECT_TRUE(RunProgram(GFileName("Z:\\usr\\bin\\viewer"), GString("\"C:\\My Pictures\\a.jpg\" -x"), false,
                           &exitCode));
    EXPECT_EQ(exitCode, 99u);  // not waited for: nothing stored
    EXPECT_TRUE(RunProgram(GFileName("C:\\Help\\manual.pdf"), GString(""), true, &exitCode));
    EXPECT_EQ(exitCode, 3u);
    EXPECT_TRUE(RunProgram(GFileName("tool"), GString("a"), true));  // no place for the code

    ASSERT_EQ(shell.starts.size(), 3u);
    EXPECT_EQ(shell.starts[0].verb, "open");
    EXPECT_EQ(shell.starts[0].file, "Z:\\usr\\bin\\viewer");
    // The quotes must arrive untouched, as they hold the path with a space together.
    EXPECT_EQ(shell.starts[0].parameters, "\"C:\\My Pictures\\a.jpg\" -x");
    EXPECT_EQ(shell.starts[0].directory, "");
    EXPECT_EQ(shell.starts[1].file, "C:\\Help\\manual.pdf");
}

// A failed start leaves the exit code alone even though waiting was requested, and the shell is
// asked once, without a second try.
TEST(GSystemTest, RunProgramReportsFailureToStart)
{
    ShellRecorder shell({false, ERROR_FILE_NOT_FOUND, 0});
    std::uint32_t exitCode = 99;
    EXPECT_FALSE(RunProgram(GFileName("missing.exe"), GString(), true, &exitCode));
    EXPECT_EQ(exitCode, 99u);
    EXPECT_EQ(shell.starts.size(), 1u);
}

TEST(GSystemTest, RunProgramWaitsForARealProcessAndItsExitCode)
{
    // The parameter text is split by the Windows rules: the quoted part arrives as one argument.
    std::uint32_t exitCode = 99;
    // If the quotes were lost, sh would take "exit" as the whole command and 7 as its name
    // argument, and end with 0 instead of 7.
    ASSERT_TRUE(RunProgram(GFileName("Z:\\bin\\sh"), GString("-c \"exit 7\""), true, &exitCode));
    EXPECT_EQ(exitCode, 7u);
    ASSERT_TRUE(RunProgram(GFileName("Z:\\bin\\sh"), GString("-c true"), true, &exitCode));
    // The 7 from the call before must be overwritten, so a 0 here was really stored.
    EXPECT_EQ(exitCode, 0u);
    EXPECT_FALSE(RunProgram(GFileName("Z:\\no\\such\\program"), GString(), true, &exitCode));
}

// Pins the version table with injected version data.
class VersionTest : public ::testing::Test {
protected:
    // Takes the injected data away again, so later tests ask about the system itself.
    void TearDown() override { lwplatform::SetVersionInfoForTesting(nullptr); }

    // Injects one version and asks for its code before the local structure goes out of scope.
    static int VersionOf(DWORD major, DWORD minor, DWORD platform, DWORD build)
    {
        OSVERSIONINFOA info{};
        info.dwOSVersionInfoSize = sizeof info;
        info.dwMajorVersion = major;
        info.dwMinorVersion = minor;
        info.dwPlatformId = platform;
        info.dwBuildNumber = build;
        lwplatform::SetVersionInfoForTesting(&info);
        return GetWindowsVersion();
    }
};

TEST_F(VersionTest, VersionTable)
{
    struct Case {
        DWORD major, minor, platform, build;
        int code;
        const char* name;
    };
    const DWORD win9x = VER_PLATFORM_WIN32_WINDOWS;
    const DWORD nt = VER_PLATFORM_WIN32_NT;
    // Matches are exact: 4.10 is known with builds 1998 and 2222 but not 2000, and 5.1 splits into
    // two names at 2600 and 2601. The platform decides for 4.90, which is WinME on win9x and
    // unknown on nt, but makes no difference for 3.51.
    const Case cases[] = {
        {4, 0, win9x, 950, 10, "Win95"},
        {4, 10, win9x, 0x040A07CE, 20, "Win98"},  // low word 1998; the high word is ignored
        {4, 10, win9x, 2222, 30, "Win98SE"},
        {4, 10, win9x, 2000, 0, "Unknown"},
        {4, 90, win9x, 3000, 40, "WinME"},
        {3, 51, nt, 1057, 50, "WinNT351"},
        {3, 51, win9x, 1057, 50, "WinNT351"},
        {4, 0, nt, 1381, 60, "WinNT4"},
        {5, 0, nt, 2195, 70, "Win2000"},
        {5, 1, nt, 2600, 80, "WinXP"},
        {5, 1, nt, 2601, 90, "Win.NetServer"},
        {5, 2, nt, 3790, 0, "Unknown"},
        {6, 1, nt, 7601, 0, "Unknown"},
        {4, 90, nt, 0, 0, "Unknown"},
    };
    for (const Case& c : cases) {
        const int code = VersionOf(c.major, c.minor, c.platform, c.build);
        EXPECT_EQ(code, c.code) << c.major << "." << c.minor << " build " << c.build;
        EXPECT_STREQ(GetWindowsVersionName(code), c.name) << c.code;
    }
}

TEST_F(VersionTest, ThisSystemAndOtherCodesAreUnknown)
{
    lwplatform::SetVersionInfoForTesting(nullptr);
    EXPECT_EQ(GetWindowsVersion(), 0);
    // 15 lies between two known codes, which shows that a code is matched exactly and not rounded
    // to a neighbour.
    for (int code : {0, 1, 15, 100, 255, -1})
        EXPECT_STREQ(GetWindowsVersionName(code), "Unknown") << code;
}

// The numbers differ from machine to machine, so only their relations are fixed. The page file
// total counts physical memory in, hence it is at least as large.
TEST(GSystemTest, MemoryStatusIsConsistent)
{
    const GMemoryStatus status = GetMemoryStatus();
    EXPECT_GT(status.totalPhys, 0u);
    EXPECT_LE(status.availPhys, status.totalPhys);
    EXPECT_GE(status.totalPageFile, status.totalPhys);
    EXPECT_LE(status.availPageFile, status.totalPageFile);
    EXPECT_LE(status.memoryLoad, 100u);
}

// Answers with values unlike the defaults, so each query shows whether it went through the
// backend. The negative x checks that the sign survives, and metrics other than the two screen
// sizes go to the base class.
class FakeScreen : public lwplatform::ScreenBackend {
public:
    POINT CursorPosition() override { return POINT{-12, 34}; }
    int SystemMetric(int index) override
    {
        return index == SM_CXSCREEN ? 2560 : index == SM_CYSCREEN ? 1440 : ScreenBackend::SystemMetric(index);
    }
    RECT WorkArea() override { return RECT{0, 30, 2560, 1400}; }
};

TEST(GSystemTest, ScreenQueries)
{
    // Without a window system: cursor at the origin, 1024 x 768.
    EXPECT_EQ(GetCursorPosition(), GPoint(0, 0));
    EXPECT_EQ(GetScreenSize(), GSize(1024, 768));
    EXPECT_EQ(GetWorkAreaSize(), GSize(1024, 768));

    FakeScreen screen;
    lwplatform::ScreenBackend* previous = lwplatform::SetScreenBackend(&screen);
    EXPECT_EQ(GetCursorPosition(), GPoint(-12, 34));
    EXPECT_EQ(GetScreenSize(), GSize(2560, 1440));
    // The size is the difference of the edges: 1400 - 30 = 1370 high, not 1400.
    EXPECT_EQ(GetWorkAreaSize(), GSize(2560, 1370));
    // The fake is a local object, so it must be taken out before the test returns and its address
    // becomes invalid.
    lwplatform::SetScreenBackend(previous);
}

TEST(GSystemTest, NestedWaitCursorsRestoreTheFirstCursor)
{
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    // With equal handles the checks below would pass without proving anything.
    ASSERT_NE(arrow, wait);
    const HCURSOR before = SetCursor(arrow);
    {
        GTmpWaitCursor outer;
        EXPECT_EQ(GetCursor(), wait);
        {
            GTmpWaitCursor inner;
            EXPECT_EQ(GetCursor(), wait);
        }
        // The end of the inner scope must bring back the wait cursor it found, not the arrow.
        EXPECT_EQ(GetCursor(), wait);
    }
    EXPECT_EQ(GetCursor(), arrow);
    SetCursor(before);
}

TEST(GSystemTest, TimeValuesAndFormatting)
{
    const std::time_t before = std::time(nullptr);
    // Read between two clock readings, so the check holds even if a second passes in the middle.
    const std::time_t now = GetTimeNow();
    EXPECT_GE(now, before);
    EXPECT_LE(now, std::time(nullptr));

    const char* oldTz = std::getenv("TZ");
    // Copied before setenv, which may invalidate the text that getenv returned.
    const std::string savedTz = oldTz ? oldTz : "";
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the new zone; the fixed texts below hold only in UTC.
    tzset();
    EXPECT_EQ(FormatTime(0, "%Y-%m-%d %H:%M:%S"), "1970-01-01 00:00:00");
    // 1970 had 365 days, so this many seconds lead to the first day of 1971.
    EXPECT_EQ(FormatTime(86400 * 365, "%d.%m.%Y"), "01.01.1971");
    EXPECT_EQ(FormatTime(0, std::string(255, 'x').c_str()), std::string(255, 'x').c_str());
    EXPECT_EQ(FormatTime(0, std::string(256, 'x').c_str()), "");  // too long for the 255 characters
    EXPECT_EQ(FormatTime(0, nullptr), "");
    // The pointer now serves only as the sign that TZ was set. An unset TZ has to be removed
    // again, as an empty one is a different setting.
    if (oldTz)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
