// Windows path form <-> host path mapping and the lookup rules of names.
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

using namespace lwplatform;

namespace {

// Tests the mapping between Windows path strings and host paths, in which Z: stands for the host's
// root and C: for the folder c under LW_PROFILE_DIR. That variable must be set before the run,
// since the string is built straight from what getenv returns. Many tests are tables of input and
// expected result run through one function; the later ones create real files through FolderWinPath
// and Touch, because name lookup depends on what is on disk. The current directory is shared by
// the whole process, so a test that resolves relative names sets it first.
std::string ProfileDirWinPath()
{
    return std::getenv("LW_PROFILE_DIR");
}

// The temporary stream is destroyed at the end of the statement, so the one-byte file is complete
// on return. An existing file is cut back to that single byte.
void Touch(const std::string& host)
{
    std::ofstream(host) << "x";
}

// A fresh host folder under the profile folder, by Windows name and host name.
struct FolderWinPath {
    std::string host;
    std::string windows;
    explicit FolderWinPath(const std::string& name)
    {
        host = ToHostPath("C:\\") + "/" + name; // makes the drive
        mkdir(host.c_str(), 0700);
        windows = "C:\\" + name;
    }
};

} // namespace

TEST(WinPath, NormalizesWindowsForms)
{
    // Relative forms resolve against this folder, so the table depends on it: a.txt becomes
    // Z:\tmp\a.txt, and a bare Z: becomes Z:\tmp. A bare C: yields its root, as the current
    // directory lies on the other drive.
    ASSERT_TRUE(SetCurrentDirectory("Z:\\tmp"));
    struct Case {
        const char* in;
        const char* out;
    };
    // Surplus .. elements stop at the drive's root, trailing dots and spaces go from every
    // element, and a leading single backslash takes the current drive. The drive letter is raised
    // to upper case, while the other letters keep their case.
    const Case cases[] = {
        {"Z:\\home\\u\\a.jpg", "Z:\\home\\u\\a.jpg"},
        {"z:/home/u/a.jpg", "Z:\\home\\u\\a.jpg"},
        {"Z:\\home\\\\u//a.jpg", "Z:\\home\\u\\a.jpg"},
        {"Z:\\home\\u\\..\\v\\.\\b.png", "Z:\\home\\v\\b.png"},
        {"Z:\\..\\..\\x", "Z:\\x"},
        {"Z:\\dir.\\name. . ", "Z:\\dir\\name"},
        {"Z:\\", "Z:\\"},
        {"Z:", "Z:\\tmp"},
        {"c:\\Windows", "C:\\Windows"},
        {"C:", "C:\\"},
        {"a.txt", "Z:\\tmp\\a.txt"},
        {"..\\b.txt", "Z:\\b.txt"},
        {"\\etc\\hosts", "Z:\\etc\\hosts"},
        {"\\\\?\\Z:\\etc", "Z:\\etc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeWindowsPath(c.in), c.out) << c.in;
}

TEST(WinPath, RejectsPathsWithoutAHostForm)
{
    struct Case {
        const char* in;
        DWORD error;
    };
    // Two kinds of refusal: a form with no drive to map gives ERROR_PATH_NOT_FOUND, a name with
    // forbidden characters or malformed UTF-8 gives ERROR_INVALID_NAME. The bytes C0 AF are an
    // overlong encoding of a slash and must not pass as a separator.
    const Case cases[] = {
        {"D:\\data\\a.jpg", ERROR_PATH_NOT_FOUND},
        {"\\\\server\\share\\a.jpg", ERROR_PATH_NOT_FOUND},
        {"", ERROR_PATH_NOT_FOUND},
        {"Z:\\a*.jpg", ERROR_INVALID_NAME},
        {"Z:\\a?.jpg", ERROR_INVALID_NAME},
        {"Z:\\a|b", ERROR_INVALID_NAME},
        {"Z:\\a\"b", ERROR_INVALID_NAME},
        {"Z:\\a<b>", ERROR_INVALID_NAME},
        {"Z:\\tmp\\a:b", ERROR_INVALID_NAME},
        {"Z:\\bad\xff\xfe", ERROR_INVALID_NAME},
        {"Z:\\over\xc0\xaflong", ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that a code left by the previous one cannot satisfy the check.
        DWORD error = 0;
        EXPECT_EQ(ToHostPath(c.in, &error), "") << c.in;
        EXPECT_EQ(error, c.error) << c.in;
    }
}

TEST(WinPath, MapsBothWays)
{
    const std::string c = ProfileDirWinPath() + "/c";
    struct Case {
        std::string windows;
        std::string host;
    };
    // Each pair is checked in both directions, so only fully normalized spellings fit here. Host
    // paths under the profile's c folder must come back as C:, although they also lie below the
    // root that Z: stands for.
    const Case cases[] = {
        {"Z:\\", "/"},
        {"Z:\\nonexistent-lw\\a.jpg", "/nonexistent-lw/a.jpg"},
        {"Z:\\nonexistent-lw\\Caf\xc3\xa9 b.jpg", "/nonexistent-lw/Caf\xc3\xa9 b.jpg"},
        {"C:\\", c},
        {"C:\\windows\\system32", c + "/windows/system32"},
        {"C:\\Pictures\\x.png", c + "/Pictures/x.png"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(ToHostPath(k.windows), k.host) << k.windows;
        EXPECT_EQ(FromHostPath(k.host), k.windows) << k.host;
    }
}

// A path is shown to the user in the host's form; what is no path of a drive is shown as it is.
TEST(WinPath, DisplayFormIsTheHostPath)
{
    const std::string c = ProfileDirWinPath() + "/c";
    struct Case {
        std::string shown;
        std::string display;
    };
    // Unlike ToHostPath, which returns an empty string for D: and server paths, the display form
    // hands them back unchanged. Bare names are not resolved against the current directory, and a
    // trailing separator survives.
    const Case cases[] = {
        {"Z:\\tmp\\pics\\box.jpg", "/tmp/pics/box.jpg"},
        {"z:/home/anna/foto.jpg", "/home/anna/foto.jpg"},
        {"Z:\\home\\\\anna\\", "/home/anna/"},
        {"Z:\\", "/"},
        {"Z:\\Caf\xc3\xa9 b.jpg", "/Caf\xc3\xa9 b.jpg"},
        {"C:\\users\\root\\AppData\\Roaming\\lumidarwell\\lumidarwell.ini",
         c + "/users/root/AppData/Roaming/lumidarwell/lumidarwell.ini"},
        {"c:\\", c},
        {"box.jpg", "box.jpg"},
        {"Naamloos1", "Naamloos1"},
        {"sub\\box.jpg", "sub\\box.jpg"},
        {"D:\\data\\a.jpg", "D:\\data\\a.jpg"},
        {"\\\\server\\share\\a.jpg", "\\\\server\\share\\a.jpg"},
        {"", ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(DisplayPath(k.shown), k.display) << k.shown;
    // The shown form names the file the Windows form names.
    const std::string windows = "Z:\\tmp\\lw-display\\a b.png";
    EXPECT_EQ(DisplayPath(windows), ToHostPath(windows));
}

// What the user sees or types comes back in Windows form; a Windows path or a name stays as it is.
TEST(WinPath, ShownPathsComeBackInWindowsForm)
{
    const std::string c = ProfileDirWinPath() + "/c";
    const std::string home = HostHomeFolder();
    // With an empty home the expected value for ~/foto.jpg would be built from /foto.jpg, a
    // different file.
    ASSERT_FALSE(home.empty());
    struct Case {
        std::string shown;
        std::string windows;
    };
    // A host path without a Windows form, such as /tmp/a:b.jpg, comes back as typed instead of
    // empty.
    const Case cases[] = {
        {"/tmp/pics/box.jpg", "Z:\\tmp\\pics\\box.jpg"},
        {"/tmp/pics/", "Z:\\tmp\\pics\\"},
        {"/", "Z:\\"},
        {c + "/users/u/x.ini", "C:\\users\\u\\x.ini"},
        {"~/foto.jpg", FromHostPath(home + "/foto.jpg")},
        {"Z:\\tmp\\a.jpg", "Z:\\tmp\\a.jpg"},
        {"box.jpg", "box.jpg"},
        {"/tmp/a:b.jpg", "/tmp/a:b.jpg"},
        {"", ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(PathFromDisplay(k.shown), k.windows) << k.shown;
    for (const char* windows : {"Z:\\tmp\\pics\\box.jpg", "C:\\Pictures\\x.png", "Z:\\"})
        EXPECT_EQ(PathFromDisplay(DisplayPath(windows)), windows) << windows;
}

TEST(WinPath, HostNamesWithoutWindowsFormAreRefused)
{
    // These names are legal on the host but would change meaning in Windows form: a backslash
    // would split the name, and a trailing dot would be stripped on the way back, naming another
    // file.
    for (const char* host : {"/tmp/a\\b", "/tmp/a:b", "/tmp/a*b", "/tmp/a?b", "/tmp/a\"b", "/tmp/a<b", "/tmp/a>b",
                             "/tmp/a|b", "/tmp/bad\xff", "/tmp/trailing.", "relative/path", ""})
        EXPECT_EQ(FromHostPath(host), "") << host;
    EXPECT_EQ(FromHostPath("/tmp//x/./y/../z"), "Z:\\tmp\\x\\z");
}

TEST(WinPath, CreatesTheProfileDriveOnDemand)
{
    char buffer[MAX_PATH];
    ASSERT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), 10u);
    EXPECT_STREQ(buffer, "C:\\windows");
    ASSERT_EQ(GetSystemDirectoryA(buffer, sizeof buffer), 19u);
    EXPECT_STREQ(buffer, "C:\\windows\\system32");
    struct stat st;
    EXPECT_EQ(stat((ProfileDirWinPath() + "/c/windows/system32").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Too small a buffer: the size needed, with the NUL.
    EXPECT_EQ(GetSystemDirectoryA(buffer, 5), 20u);
}

TEST(WinPath, LooksUpNamesCaseInsensitively)
{
    FolderWinPath f("CaseLookup");
    Touch(f.host + "/Photo.JPG");
    // The pairs differing only in case need a host file system that is case-sensitive; elsewhere
    // they would collapse into one file.
    Touch(f.host + "/b.txt");
    Touch(f.host + "/B.txt");
    Touch(f.host + "/X.TXT");
    Touch(f.host + "/x.Txt");
    mkdir((f.host + "/Sub").c_str(), 0700);
    Touch(f.host + "/Sub/Inner.txt");
    struct Case {
        const char* name;
        const char* host; // relative to the folder
    };
    // Byte order puts capitals first: B is 0x42 and b is 0x62, so b.TXT, which has no exact match,
    // finds B.txt. Once an element is not found, it keeps the spelling given.
    const Case cases[] = {
        {"photo.jpg", "Photo.JPG"},   // only a case variant exists
        {"b.txt", "b.txt"},           // the exact name wins
        {"B.txt", "B.txt"},
        {"b.TXT", "B.txt"},           // else the first variant in byte order
        {"x.txt", "X.TXT"},
        {"sub\\INNER.TXT", "Sub/Inner.txt"}, // each element of the path
        {"Sub\\inner.TXT", "Sub/Inner.txt"}, // the folder as written, the name in another case
        {"Sub\\New.txt", "Sub/New.txt"},     // the folder as written, the name still to be made
        {"sub\\New.txt", "Sub/New.txt"},
        {"missing\\Inner.txt", "missing/Inner.txt"},
        {"Photo.JPG.", "Photo.JPG"},  // trailing dot stripped first
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToHostPath(f.windows + "\\" + c.name), f.host + "/" + c.host) << c.name;
}

TEST(WinPath, CaseVariantsOnCreation)
{
    FolderWinPath f("CaseCreate");
    Touch(f.host + "/Report.TXT");
    const std::string name = f.windows + "\\report.txt";
    // Creating a new file fails; opening always opens the existing one.
    EXPECT_EQ(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Success also sets the last error here, telling an opened file from a created one. It has to
    // be read before another call replaces it.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, "yz", 2, &written, nullptr));
    CloseHandle(h);
    std::ifstream in(f.host + "/Report.TXT");
    std::string content;
    in >> content;
    // OPEN_ALWAYS does not truncate; the two bytes written from the start cover the single x that
    // Touch left.
    EXPECT_EQ(content, "yz");
    struct stat st;
    // No second file may appear under the requested spelling.
    EXPECT_NE(stat((f.host + "/report.txt").c_str(), &st), 0);
}

TEST(WinPath, CurrentDirectoryAndFullPaths)
{
    FolderWinPath f("Pictures");
    ASSERT_TRUE(SetCurrentDirectoryA("c:\\pictures"));
    char buffer[MAX_PATH];
    // The spelling of the file system is kept.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), 11u);
    EXPECT_STREQ(buffer, "C:\\Pictures");
    // When the buffer is too small the result counts the NUL: 11 characters plus 1.
    EXPECT_EQ(GetCurrentDirectoryA(3, buffer), 12u);

    LPSTR filePart = nullptr;
    // The folder sub does not exist; the result is still the current directory's 11 characters
    // plus 10 for \sub\a.jpg. filePart points into buffer, so it is valid only while buffer keeps
    // this text.
    ASSERT_EQ(GetFullPathNameA("sub\\a.jpg", sizeof buffer, buffer, &filePart), 21u);
    EXPECT_STREQ(buffer, "C:\\Pictures\\sub\\a.jpg");
    ASSERT_NE(filePart, nullptr);
    EXPECT_STREQ(filePart, "a.jpg");

    // A missing folder on a known drive and an unknown drive report different errors, and neither
    // failure may move the current directory.
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\NoSuchFolder"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(SetCurrentDirectoryA("Q:\\"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(CurrentDirectory(), "C:\\Pictures");

    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    EXPECT_EQ(CurrentDirectory(), "C:\\");
}

TEST(WinPath, WildcardMatching)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // Following Windows rules, *.* also matches names without a dot, and *. matches only those. A
    // question mark takes one character, not one byte, as the two-byte é shows. Its literal is
    // split before the c, which would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"*.*", "abc", true},          {"*.*", "a.b.c", true},      {"*", ".hidden", true},
        {"*.jpg", "A.JPG", true},      {"*.jpg", "a.jpeg", false},  {"a?c", "abc", true},
        {"a?c", "ac", false},          {"a?c", "a\xc3\xa9" "c", true}, {"*.", "noext", true},
        {"*.", "has.ext", false},      {"name.*", "name", true},    {"~lw*", "~lwABC.tmp", true},
        {"~lw*", "x~lw", false},       {"*a*b*", "xxaxxbxx", true}, {"*a*b", "xxaxxbxxc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    // Case folding must reach beyond ASCII: C3 84 and C3 A4 are the UTF-8 forms of Ä and ä.
    EXPECT_TRUE(EqualsNoCase("\xc3\x84pfel", "\xc3\xa4PFEL")); // Äpfel
    EXPECT_FALSE(EqualsNoCase("abc", "abd"));
}
