// File handles, share rules, directory scans and the folder queries of the emulated file layer.
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace lwplatform;

namespace {

// LW_PROFILE_DIR must be set before this is called, because a std::string cannot be made from the
// null pointer that getenv gives otherwise.
std::string ProfileDir()
{
    return std::getenv("LW_PROFILE_DIR");
}

// A fresh folder on drive C: for one test.
class WinFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder takes the name of the running test, so tests sharing the drive do not see
        // each other's files and a scan can be compared with an exact list.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        host = ToHostPath("C:\\") + "/" + name; // makes the drive
        mkdir(host.c_str(), 0700);
        // dir ends with a backslash while host has no slash at its end; W and H rely on this when
        // they append a name.
        dir = "C:\\" + name + "\\";
    }

    // W and H give the same file from two sides: W for the calls under test, H for the host's own
    // calls. Names for H need the exact case and forward slashes.
    std::string W(const std::string& name) const { return dir + name; }
    std::string H(const std::string& name) const { return host + "/" + name; }

    // Writes straight to the host's file system, past the layer under test, so no handle or share
    // rule takes part.
    void Put(const std::string& name, const std::string& content) const
    {
        std::ofstream(H(name), std::ios::binary) << content;
    }
    std::string Get(const std::string& name) const
    {
        // A missing file reads as "", just like an empty one. Exists is there to tell the two
        // apart.
        std::ifstream in(H(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(const std::string& name) const
    {
        struct stat st;
        // lstat looks at the name itself, so a link counts even if its target is gone. The
        // spelling must match in case, unlike in the calls under test.
        return lstat(H(name).c_str(), &st) == 0;
    }

    HANDLE Open(const std::string& name, DWORD access, DWORD share, DWORD disposition) const
    {
        return CreateFileA(W(name).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    std::string host;
    std::string dir;
};

std::vector<std::string> Scan(const std::string& pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already delivered the first entry, so the loop stores a name before it
    // asks for the next one.
    do
        names.push_back(data.cFileName);
    while (FindNextFileA(h, &data));
    // Confirms that the scan ended because the entries ran out. Read before FindClose, which might
    // change the last error.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
}

} // namespace

TEST_F(WinFileTest, Dispositions)
{
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error; // last error after the call
        const char* content; // afterwards; nullptr: no file
    };
    // CREATE_ALWAYS and OPEN_ALWAYS report ERROR_ALREADY_EXISTS although they succeed, so success
    // has to be read from the handle and not from the last error. On an existing file
    // CREATE_ALWAYS and TRUNCATE_EXISTING leave "", while OPEN_EXISTING and OPEN_ALWAYS keep
    // "old".
    const Case cases[] = {
        {CREATE_NEW, false, true, NO_ERROR, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, NO_ERROR, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, NO_ERROR, "old"},
        {OPEN_ALWAYS, false, true, NO_ERROR, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, NO_ERROR, ""},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Each row works on a new name, d0, d1 and so on, so a file left by one row cannot decide
        // the next.
        const std::string name = "d" + std::to_string(i++);
        if (c.exists)
            Put(name, "old");
        HANDLE h = Open(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, c.disposition);
        // Read before another call can overwrite it. A successful open sets it too, to NO_ERROR
        // when there is nothing to report.
        EXPECT_EQ(GetLastError(), c.error) << name;
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << name;
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        EXPECT_EQ(Exists(name), c.content != nullptr) << name;
        if (c.content) {
            EXPECT_EQ(Get(name), c.content) << name;
        }
    }
}

TEST_F(WinFileTest, OpenErrors)
{
    // A missing folder on the way gives ERROR_PATH_NOT_FOUND, where a missing last name gives
    // ERROR_FILE_NOT_FOUND. CREATE_NEW makes the file only, not the folder above it.
    EXPECT_EQ(Open("nofolder\\a.txt", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(Open("nofolder\\a.txt", GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    mkdir(H("sub").c_str(), 0700);
    EXPECT_EQ(Open("sub", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(CreateFileA("D:\\a.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A pipe would block the opener: only regular files open.
    ASSERT_EQ(mkfifo(H("fifo").c_str(), 0600), 0);
    EXPECT_EQ(Open("fifo", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Reading needs read access, writing write access.
    Put("r.txt", "abc");
    HANDLE h = Open("r.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Starts at 7 so that the check for 0 proves that the failed write stored a count.
    DWORD n = 7;
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(SetEndOfFile(h));
    CloseHandle(h);
    // The handle value is dead after the first close: closing it again and reading from it must
    // both fail.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReadFile(h, &n, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(WinFileTest, ReadWriteAndPointer)
{
    HANDLE h = Open("data.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    // Moving by 0 from the current position reads the position; the write has left it at 10.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
    // Zero-filled, so the four bytes read from offset 6 are followed by a NUL and can be compared
    // as text.
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(h, buf, 10, &n, nullptr));
    EXPECT_EQ(n, 4u); // a short read at the end succeeds
    EXPECT_STREQ(buf, "6789");
    // At the end of the file a read still succeeds, with 0 bytes. A caller finds the end by the
    // count, not by a failure.
    ASSERT_TRUE(ReadFile(h, buf, 10, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_CURRENT), 5u);
    // A negative target fails and leaves the position alone.
    EXPECT_EQ(SetFilePointer(h, -6, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 5u);
    // A successful move clears the last error. With a high part in use, 0xFFFFFFFF can be a valid
    // low half, and only the last error then tells it from a failure.
    EXPECT_EQ(GetLastError(), NO_ERROR);
    // Without a high part the position must fit in 32 bits; with one it may go further.
    EXPECT_EQ(SetFilePointer(h, 0x7FFFFFFF, nullptr, FILE_BEGIN), 0x7FFFFFFFu);
    EXPECT_EQ(SetFilePointer(h, 0x7FFFFFFF, nullptr, FILE_CURRENT), 0xFFFFFFFEu);
    // 0xFFFFFFFE + 1 would be 0xFFFFFFFF, the very value that stands for failure, so the move is
    // refused and the position stays.
    EXPECT_EQ(SetFilePointer(h, 1, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_NE(GetLastError(), NO_ERROR);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 0xFFFFFFFEu);
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);
    EXPECT_EQ(high, 1);
    LARGE_INTEGER pos{}, dist{};
    dist.QuadPart = 0;
    ASSERT_TRUE(SetFilePointerEx(h, dist, &pos, FILE_CURRENT));
    // High part 1 and low part 16 together: 1 * 2^32 + 16 = 0x100000010.
    EXPECT_EQ(pos.QuadPart, 0x100000010ll);
    // Cut the file at 5 bytes.
    EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
    ASSERT_TRUE(SetEndOfFile(h));
    DWORD sizeHigh = 9;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 5u);
    EXPECT_EQ(sizeHigh, 0u);
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 5);
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(Get("data.bin"), "01234");
}

TEST_F(WinFileTest, ShareModesAcrossHandles)
{
    Put("shared.txt", "abc");
    struct Case {
        DWORD firstShare;
        DWORD secondShare;
        bool secondOpens;
    };
    // Both sides must agree. The second open fails if the first handle does not share reading, but
    // also if the second does not share the reading that the first already does: that is the row
    // with FILE_SHARE_READ and 0.
    const Case cases[] = {
        {FILE_SHARE_READ, FILE_SHARE_READ, true},
        {FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_SHARE_READ, true},
        {0, FILE_SHARE_READ, false},
        {FILE_SHARE_READ, 0, false},
        {0, 0, false},
    };
    for (const Case& c : cases) {
        HANDLE a = Open("shared.txt", GENERIC_READ, c.firstShare, OPEN_EXISTING);
        ASSERT_NE(a, INVALID_HANDLE_VALUE);
        HANDLE b = Open("shared.txt", GENERIC_READ, c.secondShare, OPEN_EXISTING);
        EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.secondOpens) << c.firstShare << " " << c.secondShare;
        if (b == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        } else {
            CloseHandle(b);
        }
        CloseHandle(a);
    }
    // CREATE_ALWAYS on a file held exclusively neither opens nor cuts it.
    HANDLE a = Open("shared.txt", GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open("shared.txt", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    // Read from the host's side: had the file been cut before the share check, it would be empty
    // now.
    EXPECT_EQ(Get("shared.txt"), "abc");
    // Deleting or replacing a held file fails; outside programs are never blocked.
    EXPECT_FALSE(DeleteFileA(W("shared.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    Put("other.txt", "o");
    EXPECT_FALSE(MoveFileExA(W("other.txt").c_str(), W("shared.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // A plain open stands for a program outside this layer. It can write although the handle above
    // shares nothing, because share rules bind only the emulated calls.
    const int fd = open(H("shared.txt").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "d", 1), 1);
    close(fd);
    CloseHandle(a);
    EXPECT_TRUE(DeleteFileA(W("shared.txt").c_str()));
}

TEST_F(WinFileTest, ExclusiveHandleBlocksAnotherProcess)
{
    Put("lock.txt", "x");
    HANDLE a = Open("lock.txt", GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    const std::string name = W("lock.txt");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        HANDLE b = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        // The child answers through its exit code, since a failure recorded by gtest in the child
        // would not reach the parent. _exit also skips the exit handlers and buffered output
        // inherited from the parent.
        _exit(b == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // WIFEXITED comes first: a child killed by a signal has no exit code to compare, and must
    // count as a failure.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    CloseHandle(a);
}

TEST_F(WinFileTest, DeleteMoveCopy)
{
    Put("a.txt", "alpha");
    EXPECT_FALSE(DeleteFileA(W("none.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    ASSERT_TRUE(CopyFileA(W("a.txt").c_str(), W("b.txt").c_str(), TRUE));
    EXPECT_EQ(Get("b.txt"), "alpha");
    // TRUE forbids overwriting, and "B.TXT" names the same file as b.txt here, so the copy fails.
    EXPECT_FALSE(CopyFileA(W("a.txt").c_str(), W("B.TXT").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    Put("c.txt", "gamma");
    ASSERT_TRUE(CopyFileA(W("c.txt").c_str(), W("b.txt").c_str(), FALSE));
    EXPECT_EQ(Get("b.txt"), "gamma");

    EXPECT_FALSE(MoveFileExA(W("a.txt").c_str(), W("b.txt").c_str(), 0));
    // A move onto an existing name reports ERROR_ALREADY_EXISTS, where the copy above reported
    // ERROR_FILE_EXISTS.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(MoveFileExA(W("a.txt").c_str(), W("b.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(Exists("a.txt"));
    EXPECT_EQ(Get("b.txt"), "alpha");
    ASSERT_TRUE(MoveFileA(W("b.txt").c_str(), W("d.txt").c_str()));
    EXPECT_EQ(Get("d.txt"), "alpha");
    // Renaming to a case variant of the same name takes the new spelling.
    ASSERT_TRUE(MoveFileA(W("d.txt").c_str(), W("D.txt").c_str()));
    // Exists works on host names, where D.txt and d.txt differ, so this pair of checks proves that
    // the entry really changed its spelling.
    EXPECT_TRUE(Exists("D.txt"));
    EXPECT_FALSE(Exists("d.txt"));
    EXPECT_FALSE(MoveFileA(W("gone.txt").c_str(), W("e.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Written through to the disk: the same moves, the file and the folder flushed on the way.
    Put("e.txt", "epsilon");
    ASSERT_TRUE(MoveFileExA(W("e.txt").c_str(), W("D.txt").c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(Get("D.txt"), "epsilon");
    EXPECT_FALSE(MoveFileExA(W("gone.txt").c_str(), W("D.txt").c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // With the source missing, the replacing move must fail before it touches the target.
    EXPECT_EQ(Get("D.txt"), "epsilon");

    // Leaves no temporary files behind.
    EXPECT_EQ(Scan(W("*.*")), (std::vector<std::string>{".", "..", "D.txt", "c.txt"}));
}

TEST_F(WinFileTest, Directories)
{
    EXPECT_TRUE(CreateDirectoryA(W("New").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(W("new").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryA(W("x\\y").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    Put("New/f.txt", "f");
    EXPECT_FALSE(RemoveDirectoryA(W("NEW").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    // The name exists but is a file, which gives ERROR_DIRECTORY and not one of the "not found"
    // errors.
    EXPECT_FALSE(RemoveDirectoryA(W("new\\f.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_TRUE(DeleteFileA(W("new\\F.TXT").c_str()));
    EXPECT_TRUE(RemoveDirectoryA(W("NEW").c_str()));
    EXPECT_FALSE(RemoveDirectoryA(W("NEW").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(WinFileTest, Attributes)
{
    Put("plain.txt", "12345");
    Put(".hidden", "");
    mkdir(H("folder").c_str(), 0700);
    // FILE_ATTRIBUTE_NORMAL stands alone: it is reported when no other attribute applies, which is
    // why these checks compare the whole value.
    EXPECT_EQ(GetFileAttributesA(W("plain.txt").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesA(W(".hidden").c_str()), FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(GetFileAttributesA(W("FOLDER").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA(W("none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesA(W("none\\x").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    ASSERT_TRUE(SetFileAttributesA(W("plain.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA(W("plain.txt").c_str()), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(SetFileAttributesA(W("plain.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA(W("plain.txt").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    struct stat st;
    ASSERT_EQ(stat(H("plain.txt").c_str(), &st), 0);
    // Built from the host's seconds and nanoseconds, so the reported file time has to carry the
    // part below a second as well.
    const FILETIME expected = ToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, expected.dwLowDateTime);
    EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, expected.dwHighDateTime);
}

TEST_F(WinFileTest, FindFirstAndNext)
{
    Put("b.JPG", "12");
    Put("a.jpg", "1");
    Put("c.png", "");
    Put("bad:name.jpg", ""); // no Windows form: never listed
    Put("noext", "");
    mkdir(H("sub").c_str(), 0700);
    EXPECT_EQ(Scan(W("*.*")),
              (std::vector<std::string>{".", "..", "a.jpg", "b.JPG", "c.png", "noext", "sub"}));
    // Patterns ignore case, but the names come back with the spelling they have on the host.
    EXPECT_EQ(Scan(W("*.jpg")), (std::vector<std::string>{"a.jpg", "b.JPG"}));
    // The trailing backslash is cut off and a forward slash put in its place, which must work as a
    // separator too. The ? stands for a single character.
    EXPECT_EQ(Scan(dir.substr(0, dir.size() - 1) + "/?.JPG"), (std::vector<std::string>{"a.jpg", "b.JPG"}));
    // "*." selects names without an extension, which takes in the two dot entries and the folder.
    EXPECT_EQ(Scan(W("*.")), (std::vector<std::string>{".", "..", "noext", "sub"}));
    EXPECT_EQ(Scan(W("A.JPG")), (std::vector<std::string>{"a.jpg"}));

    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(W("b.jpg").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 2u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(h);
    h = FindFirstFileA(W("sub").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);

    EXPECT_EQ(FindFirstFileA(W("*.gif").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileA(W("none\\*.*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(FindFirstFileA(W("bad:name.jpg").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    EXPECT_FALSE(FindNextFileA(nullptr, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Limited to folders: the plain files are left out; a link stays, marked as one.
    ASSERT_EQ(symlink(H("a.jpg").c_str(), H("link.jpg").c_str()), 0);
    std::vector<std::string> folders;
    // The limit to folders belongs to the handle, so the plain FindNextFileA below goes on
    // applying it.
    h = FindFirstFileExA(W("*").c_str(), FindExInfoBasic, &data, FindExSearchLimitToDirectories, nullptr, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do {
        folders.push_back(data.cFileName);
        if (folders.back() == "link.jpg") {
            EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
        }
        if (folders.back() == "sub") {
            EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
        }
    } while (FindNextFileA(h, &data));
    FindClose(h);
    EXPECT_EQ(folders, (std::vector<std::string>{".", "..", "link.jpg", "sub"}));
    // A search by name takes no filter, so the non-null fifth argument makes the call invalid.
    EXPECT_EQ(FindFirstFileExA(W("*").c_str(), FindExInfoStandard, &data, FindExSearchNameMatch, &data, 0),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A drive root lists no dots.
    std::vector<std::string> root = Scan("C:\\*");
    EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);
    EXPECT_EQ(std::count(root.begin(), root.end(), "windows"), 1);
}

TEST(WinFolders, TempPathIsPrivate)
{
    char buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof buffer, buffer);
    ASSERT_GT(n, 0u);
    ASSERT_LE(n, static_cast<DWORD>(MAX_PATH));
    EXPECT_EQ(std::strlen(buffer), n);
    EXPECT_EQ(buffer[n - 1], '\\');
    const std::string host = ToHostPath(buffer);
    EXPECT_EQ(host, ProfileDir() + "/tmp");
    struct stat st;
    ASSERT_EQ(stat(host.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A buffer that is too small gets the size needed, NUL included: one more than the length n
    // returned on success.
    EXPECT_EQ(GetTempPathA(2, buffer), n + 1);
}

TEST(WinFolders, TempPathRefusesAForeignOrLinkedFolder)
{
    char tmpl[] = "/tmp/lw-pf-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string base = tmpl;
    // Copied into a string, because the setenv below may invalidate the pointer that getenv
    // returned.
    const std::string saved = std::getenv("LW_PROFILE_DIR");
    // The profile's temp folder is a link to somewhere else: not used.
    ASSERT_EQ(mkdir((base + "/elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(symlink((base + "/elsewhere").c_str(), (base + "/tmp").c_str()), 0);
    setenv("LW_PROFILE_DIR", base.c_str(), 1);
    const std::string chosen = HostTempFolder();
    // Put back before the result is checked, so that a failing check does not leave later tests
    // with the wrong profile.
    setenv("LW_PROFILE_DIR", saved.c_str(), 1);
    EXPECT_NE(chosen, base + "/tmp");
    EXPECT_NE(chosen, base + "/elsewhere");
    // A loosened private folder is tightened again.
    ASSERT_EQ(HostTempFolder(), saved + "/tmp");
    ASSERT_EQ(chmod((saved + "/tmp").c_str(), 0755), 0);
    EXPECT_EQ(HostTempFolder(), saved + "/tmp");
    struct stat st;
    ASSERT_EQ(stat((saved + "/tmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // unlink removes the link and not the folder it points to. Both entries must go before rmdir
    // can remove the base.
    unlink((base + "/tmp").c_str());
    rmdir((base + "/elsewhere").c_str());
    rmdir(base.c_str());
}

TEST(WinFolders, ModuleFileNameIsTheExecutable)
{
    char buffer[4096];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::string(buffer, 3), "Z:\\");
    char exe[4096];
    // readlink writes no NUL, so the returned length marks the end of the path.
    const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(len, 0);
    EXPECT_EQ(ToHostPath(buffer), std::string(exe, static_cast<std::size_t>(len)));
    // Too small: cut, NUL-terminated, the buffer size returned.
    char small[5];
    // Five bytes hold four characters and the NUL. The call returns the buffer size and not the
    // characters copied, which is how a caller notices the cut.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(small), std::string(buffer, 4));
}

TEST(WinFileTime, ConvertsBothWays)
{
    struct Case {
        std::int64_t unixSeconds;
        WORD year, month, day, dayOfWeek, hour, minute, second;
    };
    // Weekdays count from Sunday as 0, so 1 January 1970, a Thursday, has 4. Second -11644473600
    // is the start of 1601, where file times begin. 1 March 1900 and 28 February 2100 lie next to
    // leap days that do not exist.
    const Case cases[] = {
        {0, 1970, 1, 1, 4, 0, 0, 0},
        {951782400, 2000, 2, 29, 2, 0, 0, 0},
        {1700000000, 2023, 11, 14, 2, 22, 13, 20},
        {-11644473600, 1601, 1, 1, 1, 0, 0, 0},
        {-2203891200, 1900, 3, 1, 4, 0, 0, 0},
        {-1, 1969, 12, 31, 3, 23, 59, 59},
        {4107499201, 2100, 2, 28, 0, 12, 0, 1},
        {253402300799, 9999, 12, 31, 5, 23, 59, 59},
    };
    for (const Case& c : cases) {
        // The half second is added forward in time for negative seconds too: -1 with 500000000 ns
        // is 23:59:59.500 on 31 December 1969, so each row expects 500 milliseconds.
        const FILETIME ft = ToFileTime(c.unixSeconds, 500000000);
        SYSTEMTIME st{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st)) << c.unixSeconds;
        EXPECT_EQ(st.wYear, c.year);
        EXPECT_EQ(st.wMonth, c.month);
        EXPECT_EQ(st.wDay, c.day);
        EXPECT_EQ(st.wDayOfWeek, c.dayOfWeek);
        EXPECT_EQ(st.wHour, c.hour);
        EXPECT_EQ(st.wMinute, c.minute);
        EXPECT_EQ(st.wSecond, c.second);
        EXPECT_EQ(st.wMilliseconds, 500);
        FILETIME back{};
        ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
        EXPECT_EQ(back.dwLowDateTime, ft.dwLowDateTime);
        EXPECT_EQ(back.dwHighDateTime, ft.dwHighDateTime);
    }
    // Days that do not exist, and values out of range.
    const SYSTEMTIME bad[] = {
        {2023, 2, 0, 29, 0, 0, 0, 0}, {1900, 2, 0, 29, 0, 0, 0, 0}, {2100, 2, 0, 29, 0, 0, 0, 0},
        {2023, 4, 0, 31, 0, 0, 0, 0}, {2023, 13, 0, 1, 0, 0, 0, 0},  {2023, 0, 0, 1, 0, 0, 0, 0},
        {1600, 12, 0, 31, 0, 0, 0, 0}, {2023, 1, 0, 1, 24, 0, 0, 0}, {2023, 1, 0, 1, 0, 0, 60, 0},
    };
    // The initialisers follow the field order of SYSTEMTIME: year, month, weekday, day. {2023, 2,
    // 0, 29} is thus 29 February 2023, and the row for 1600 is the day before file times begin.
    for (const SYSTEMTIME& b : bad) {
        FILETIME ft;
        EXPECT_FALSE(SystemTimeToFileTime(&b, &ft)) << b.wYear << "-" << b.wMonth << "-" << b.wDay;
    }
    // The largest file time lies in the year 30828, past what a SYSTEMTIME holds.
    const FILETIME last{0xFFFFFFFFu, 0x7FFFFFFFu};
    SYSTEMTIME st{};
    EXPECT_FALSE(FileTimeToSystemTime(&last, &st));
    // 2000 is divisible by 400 and has a 29 February, unlike 1900 and 2100. The weekday is given
    // as 0 though the day was a Tuesday, so it is not checked.
    const SYSTEMTIME leap{2000, 2, 0, 29, 0, 0, 0, 0};
    FILETIME ft;
    EXPECT_TRUE(SystemTimeToFileTime(&leap, &ft));
}

namespace {

// Standard error of the calls in `run`, written to a file and read back.
std::string StandardErrorOfClaims(const std::function<void()>& run)
{
    const std::string file = std::string(std::getenv("LW_PROFILE_DIR")) + "/claim-stderr.txt";
    // Text still buffered from before goes to the real standard error first; otherwise it would
    // end up in the file.
    std::fflush(stderr);
    const int saved = dup(2);
    const int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The swap is made on descriptor 2 itself, so output is caught whether it comes through the
    // stream or is written directly.
    dup2(out, 2);
    run();
    // Flushed while descriptor 2 still leads to the file, or the buffered part would be missing
    // from the result.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(out);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(WinFolders, APrivateNameHeldBySomethingElseIsNeverUsedAndSaidInOneLine)
{
    const std::string profile = std::getenv("LW_PROFILE_DIR");
    // A place every user may write to, as /tmp and /dev/shm are.
    const std::string shared = profile + "/shared-place-" + std::to_string(getpid());
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    // A separate chmod, because the umask cuts the mode given to mkdir. 01777 is writable for
    // everyone with the sticky bit set.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    // The link case points to this folder, which belongs to the user, so it is refused for being a
    // link and not for what lies behind it.
    ASSERT_EQ(mkdir((profile + "/mine").c_str(), 0700), 0);
    const bool root = geteuid() == 0;
    const struct {
        const char* what;
        const char* says; // null: the name itself is used, without a word
    } cases[] = {
        {"nothing", nullptr},
        {"loosened", nullptr},
        {"file", "is not a folder"},
        {"link", "is a symbolic link"},
        {"stranger", "is a folder of user 65534"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The process id and the counter give each row a path that was not claimed before. That is
        // needed because the decision on a path is remembered.
        const std::string name = "lumidarwell-claim-" + std::to_string(getpid()) + "-" + std::to_string(++n);
        const std::string path = shared + "/" + name;
        const std::string what = c.what;
        if (what == "loosened") {
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
            ASSERT_EQ(chmod(path.c_str(), 0777), 0);
        } else if (what == "file") {
            std::ofstream(path) << "x";
        } else if (what == "link") {
            ASSERT_EQ(symlink((profile + "/mine").c_str(), path.c_str()), 0);
        } else if (what == "stranger") {
            if (!root)
                continue; // another user's folder needs root to stage
            ASSERT_EQ(mkdir(path.c_str(), 0777), 0);
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        std::string claimed;
        const std::string said = StandardErrorOfClaims([&] { claimed = ClaimPrivateFolder(path); });
        const std::string expected = c.says ? profile + "/run/" + name : path;
        EXPECT_EQ(claimed, expected);
        if (c.says) {
            EXPECT_EQ(said, "lumidarwell: " + path + " " + c.says + ", not this user's own; using " + expected +
                                " instead\n");
        } else {
            EXPECT_EQ(said, "");
        }
        struct stat st;
        // lstat does not follow links, so this proves that the claimed path is itself a folder.
        ASSERT_EQ(lstat(claimed.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, getuid());
        // Decided once: a second claim says nothing more.
        EXPECT_EQ(StandardErrorOfClaims([&] { EXPECT_EQ(ClaimPrivateFolder(path), expected); }), "");
    }
}
