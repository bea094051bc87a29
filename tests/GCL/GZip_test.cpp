/*
 * Builds archives with GZip in a throwaway folder and checks them from two sides. The outside
 * unzip program judges whether an archive is sound and lists its names, while LocalEntries reads
 * the raw local headers for flags, method and time stamps. The fixture GZipTest makes a new folder
 * for each test and removes it afterwards. Library calls take Windows paths; unzip and the
 * standard file streams take host paths, converted by Host. An archive must be closed before its
 * file is read, because the target gets its new contents only then.
 */
#include "libs/GCL/GZip.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "tests/support/OutsideTools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. RunUnzip passes it on so that unzip runs with the
// environment of the test.
extern char** environ;

namespace {

const char* const kUnzip = "/usr/bin/unzip";

// One entry of an archive as its local header records it.
struct LocalEntry {
    std::string name;
    // General purpose bits of the ZIP format: bits 1 and 2 hold the level class, bit 3 announces a
    // data descriptor after the data.
    std::uint16_t flags = 0;
    // The value 8 stands for deflate.
    std::uint16_t method = 0;
    // Hours from bit 11, minutes from bit 5, and the seconds halved in the low five bits.
    std::uint16_t dosTime = 0;
    // Years since 1980 from bit 9, the month from bit 5 and the day in the low five bits.
    std::uint16_t dosDate = 0;
};

// Little-endian, as ZIP stores its numbers: the bytes 50 4B give 0x4B50. The casts to unsigned
// char keep bytes from 0x80 up from being sign-extended. The caller must make sure that both bytes
// lie inside the string.
std::uint16_t U16(const std::string& b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

// The low half comes first, so the bytes 50 4B 03 04 give 0x04034B50. The upper half is widened
// before the shift, which would otherwise run into the sign bit of an int.
std::uint32_t U32(const std::string& b, std::size_t at)
{
    return U16(b, at) | (static_cast<std::uint32_t>(U16(b, at + 2)) << 16);
}

// A file that cannot be opened reads as an empty string; no error is reported.
std::string ReadHostFile(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The local headers in file order, starting at offset start.
std::vector<LocalEntry> LocalEntries(const std::string& zip, std::size_t start = 0)
{
    std::vector<LocalEntry> entries;
    std::size_t at = start;
    // The fixed part of a local header is 30 bytes long. The walk ends at the first record with
    // another signature, normally the central directory, so an archive without files gives an
    // empty list.
    while (at + 30 <= zip.size() && U32(zip, at) == 0x04034b50u) {
        LocalEntry e;
        e.flags = U16(zip, at + 6);
        e.method = U16(zip, at + 8);
        e.dosTime = U16(zip, at + 10);
        e.dosDate = U16(zip, at + 12);
        const std::uint32_t compressed = U32(zip, at + 18);
        const std::uint16_t nameLength = U16(zip, at + 26);
        const std::uint16_t extraLength = U16(zip, at + 28);
        e.name = zip.substr(at + 30, nameLength);
        entries.push_back(e);
        // Steps over header, name, extra field and data. For crm.ini with no extra field and 3
        // compressed bytes that is 30 + 7 + 0 + 3 = 40 bytes.
        at += 30 + nameLength + extraLength + compressed;
        // The descriptor is taken as four 32-bit values: signature, checksum and the two sizes.
        if (e.flags & 8)
            at += 16;  // data descriptor
    }
    return entries;
}

// Runs the outside unzip with fixed arguments, its output into a file; the exit status.
int RunUnzip(const std::vector<std::string>& arguments, std::string& output)
{
    // The random number keeps test programs running side by side from writing into the same file.
    const std::string outFile = "/tmp/lw-gzip-test-" + std::to_string(std::random_device()()) + ".out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the opening of descriptor 1, which it copies: error messages then land in the
    // same file, and a failing test can print them.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // This list must be complete before the pointers below are taken, since a growing vector moves
    // its strings.
    std::vector<std::string> all{kUnzip};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    // The argument array must end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // No shell is involved, so blanks and special characters in paths reach unzip unchanged. The
    // result is an error number, not -1 with errno.
    const int spawned = posix_spawn(&pid, kUnzip, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // The output is complete only once unzip has ended, so the wait comes before the reading.
    waitpid(pid, &status, 0);
    output = ReadHostFile(outFile);
    std::remove(outFile.c_str());
    // An unzip ended by a signal gives -1, as does one that could not be started; neither can be
    // mistaken for an exit status, which is 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives each test its own folder with the subfolders sub and data. Archives made directly in m_dir
// without a base folder take m_dir as theirs, so files made by Write can be added by the same
// relative names.
class GZipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        const DWORD n = GetTempPathA(MAX_PATH, temp);
        ASSERT_GT(n, 0u);
        // n counts the characters without the terminator, and the path already ends with a
        // backslash.
        m_dir = std::string(temp, n) + "zip" + std::to_string(std::random_device()() % 1000000) + "\\";
        ASSERT_TRUE(CreateDirectoryA(m_dir.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((m_dir + "sub").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((m_dir + "data").c_str(), nullptr));
    }

    void TearDown() override
    {
        // With an error code remove_all does not throw, so a failed cleanup does not turn into a
        // test failure.
        std::error_code ec;
        std::filesystem::remove_all(Host(m_dir), ec);
    }

    static std::string Host(const std::string& windowsPath) { return lwplatform::ToHostPath(windowsPath); }

    // Creates or replaces a file below m_dir; its folder must exist. A failed assertion leaves
    // only this helper, and the calling test goes on with the failure recorded.
    void Write(const std::string& relative, const std::string& bytes)
    {
        HANDLE f = CreateFileA((m_dir + relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE) << relative;
        DWORD done = 0;
        ASSERT_TRUE(WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr));
        ASSERT_EQ(done, bytes.size());
        CloseHandle(f);
    }

    void SetHostTime(const std::string& relative, std::time_t seconds)
    {
        // The first value is the access time, the second the write time that the archive entries
        // show.
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Host(m_dir + relative).c_str(), times, 0), 0);
    }

    // The option -Z1 prints bare names, one per line in archive order. The loop cuts at the line
    // feeds, so "a\nb\n" gives a and b.
    std::vector<std::string> UnzipNames(const std::string& zip)
    {
        std::string out;
        EXPECT_EQ(RunUnzip({"-Z1", Host(zip)}, out), 0) << out;
        std::vector<std::string> names;
        std::size_t start = 0;
        for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
            names.push_back(out.substr(start, end - start));
        return names;
    }

    std::string m_dir;  // Windows form, with a trailing backslash
};

} // namespace

TEST(GZipLevel, SetCompressionLevelAcceptsDeflateLevelsAndTheDefault)
{
    GZip zip;
    // The value -1 is zlib's default level.
    EXPECT_EQ(zip.GetCompressionLevel(), -1);
    for (unsigned level = 0; level <= 9; ++level) {
        EXPECT_TRUE(zip.SetCompressionLevel(static_cast<unsigned char>(level)));
        EXPECT_EQ(zip.GetCompressionLevel(), static_cast<int>(level));
    }
    for (unsigned char refused : {10, 11, 100, 254}) {
        EXPECT_FALSE(zip.SetCompressionLevel(refused)) << int(refused);
        // A refused value changes nothing: 9 is what the loop above set last.
        EXPECT_EQ(zip.GetCompressionLevel(), 9);
    }
    // 255 is -1 squeezed into an unsigned char, so it selects the default instead of being refused
    // like 254.
    EXPECT_TRUE(zip.SetCompressionLevel(255));
    EXPECT_EQ(zip.GetCompressionLevel(), -1);
}

TEST_F(GZipTest, ArchivePassesUnzipAndHoldsTheFiles)
{
    LW_REQUIRE_OUTSIDE(access(kUnzip, X_OK) == 0, kUnzip);
    // The fixed seed gives the same data on every run. Only the letters a to g occur, so the
    // content compresses well without being one repeated byte.
    std::mt19937 random(7);
    std::string big(100000, '\0');
    for (char& c : big)
        c = static_cast<char>(random() % 7 + 'a');
    Write("crm.ini", "[Usage]\r\nStarts=3\r\n");
    Write("big.bin", big);
    Write("empty.txt", "");
    Write("sub\\b.txt", "below");

    const std::string zipPath = m_dir + "crm.dat";
    {
        GZip zip(zipPath.c_str());
        ASSERT_TRUE(zip.IsOpen());
        ASSERT_TRUE(zip.SetCompressionLevel(9));
        EXPECT_TRUE(zip.AddFile("crm.ini", false));
        EXPECT_TRUE(zip.AddFile("big.bin", false));
        EXPECT_TRUE(zip.AddFile("empty.txt", false));
        EXPECT_TRUE(zip.AddFile("sub\\b.txt", false));
        EXPECT_TRUE(zip.Close());
        // Closing a closed archive succeeds again, while adding to it fails.
        EXPECT_TRUE(zip.Close());
        EXPECT_FALSE(zip.AddFile("crm.ini", false));
    }
    std::string out;
    EXPECT_EQ(RunUnzip({"-t", Host(zipPath)}, out), 0) << out;
    EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
    // The entries keep the order of the AddFile calls, and the backslash of sub\b.txt becomes the
    // slash that ZIP names use.
    EXPECT_EQ(UnzipNames(zipPath), (std::vector<std::string>{"crm.ini", "big.bin", "empty.txt", "sub/b.txt"}));
    EXPECT_EQ(RunUnzip({"-p", Host(zipPath), "big.bin"}, out), 0);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both 100000-byte strings.
    EXPECT_TRUE(out == big);
    EXPECT_EQ(RunUnzip({"-p", Host(zipPath), "sub/b.txt"}, out), 0);
    EXPECT_EQ(out, "below");

    // No temporary file is left beside the archive.
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((m_dir + "~lw*").c_str(), &found);
    // FindFirstFileA returns this value when no name matches the pattern.
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

TEST_F(GZipTest, EntryNamesFollowTheBaseFolderRules)
{
    LW_REQUIRE_OUTSIDE(access(kUnzip, X_OK) == 0, kUnzip);
    Write("crm.ini", "c");
    Write("sub\\b.txt", "b");
    Write("data\\d.txt", "d");
    Write("outside.txt", "o");
    const std::string inner = m_dir + "data\\";
    std::string upper = inner;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    // The archive lies in data, one level below m_dir, so "..\" in the cases leads to m_dir,
    // outside the base folder.
    const std::string zipPath = inner + "log.zip";
    GZip zip(zipPath.c_str(), nullptr, false);  // base folder: the archive's folder
    ASSERT_TRUE(zip.IsOpen());
    // Flattening keeps just the file name, which is why it admits files from outside the base
    // folder. Without it the path must lead below the base folder, and the rest of the path names
    // the entry.
    struct Case {
        std::string path;
        bool flatten;
        bool added;
    } const cases[] = {
        {"d.txt", false, true},                       // d.txt
        {".\\d.txt", true, true},                     // d.txt again, flattened
        {"..\\outside.txt", false, false},            // leaving the base folder
        {"..\\outside.txt", true, true},              // outside.txt
        {"..\\sub\\b.txt", true, true},               // b.txt
        {inner + "d.txt", false, true},               // d.txt, named by the rest
        {upper + "d.txt", false, true},               // the base folder compares without case
        {m_dir + "crm.ini", false, false},            // a drive path outside the base folder
        {"x\\..\\..\\crm.ini", false, false},         // ".." inside the name
        {"missing.txt", false, false},
        {".\\d.txt", false, true},                    // d.txt without the ".\"
    };
    for (const Case& c : cases)
        EXPECT_EQ(zip.AddFile(c.path.c_str(), c.flatten), c.added) << c.path << " flatten " << c.flatten;
    EXPECT_TRUE(zip.IsOpen());  // failures leave the archive open
    ASSERT_TRUE(zip.Close());
    // Seven of the eleven cases are added. Repeated names are neither merged nor refused: d.txt
    // appears five times.
    EXPECT_EQ(UnzipNames(zipPath),
              (std::vector<std::string>{"d.txt", "d.txt", "outside.txt", "b.txt", "d.txt", "d.txt", "d.txt"}));

    // An explicit base folder, given without the trailing backslash, names entries below it.
    const std::string second = m_dir + "second.zip";
    // The same object is used again after Close. Cutting the last character takes the backslash
    // off m_dir.
    ASSERT_TRUE(zip.Open(second.c_str(), m_dir.substr(0, m_dir.size() - 1).c_str(), false));
    EXPECT_TRUE(zip.AddFile("sub\\b.txt", false));
    EXPECT_TRUE(zip.AddFile((m_dir + "data\\d.txt").c_str(), false));
    ASSERT_TRUE(zip.Close());
    EXPECT_EQ(UnzipNames(second), (std::vector<std::string>{"sub/b.txt", "data/d.txt"}));

    // Without a base folder a drive path would name an absolute entry: refused.
    const std::string third = m_dir + "third.zip";
    // An empty string means no base folder, unlike the null pointer above, which means the
    // archive's own folder.
    ASSERT_TRUE(zip.Open(third.c_str(), "", false));
    EXPECT_FALSE(zip.AddFile((m_dir + "crm.ini").c_str(), false));
    EXPECT_TRUE(zip.AddFile((m_dir + "crm.ini").c_str(), true));
    ASSERT_TRUE(zip.Close());
    EXPECT_EQ(UnzipNames(third), (std::vector<std::string>{"crm.ini"}));
}

TEST_F(GZipTest, MakeFullPathPrefixesRelativePathsWithinTheLengthLimit)
{
    GZip zip((m_dir + "a.zip").c_str());
    ASSERT_TRUE(zip.IsOpen());
    GString relative("crm.ini");
    EXPECT_TRUE(zip.MakeFullPath(relative));
    EXPECT_EQ(relative, (m_dir + "crm.ini").c_str());
    GString drive("C:\\x\\y.txt");
    EXPECT_TRUE(zip.MakeFullPath(drive));
    EXPECT_EQ(drive, "C:\\x\\y.txt");
    // One character too many: joined to m_dir it makes kMaxPath + 1.
    const std::string longName(GZip::kMaxPath - m_dir.size() + 1, 'n');
    GString tooLong(longName.c_str());
    EXPECT_FALSE(zip.MakeFullPath(tooLong));
    // On refusal the caller's string stays as it was, without a half-made prefix.
    EXPECT_EQ(tooLong, longName.c_str());
    EXPECT_FALSE(zip.AddFile(longName.c_str(), false));
    // Joined to m_dir this gives exactly kMaxPath characters, the longest path accepted.
    const std::string fits(GZip::kMaxPath - m_dir.size(), 'n');
    GString justFits(fits.c_str());
    EXPECT_TRUE(zip.MakeFullPath(justFits));
    EXPECT_EQ(justFits.GetLength(), GZip::kMaxPath);
}

TEST_F(GZipTest, TimeStampsAreLocalTimeRoundedDownToTwoSeconds)
{
    const char* oldTz = std::getenv("TZ");
    // Copied at once because the pointer from getenv may no longer hold after setenv.
    const std::string savedTz = oldTz ? oldTz : "";
    // POSIX counts zones west of Greenwich as positive, so the minus sign means east.
    setenv("TZ", "LWT-3:30", 1);  // a fixed zone 3 h 30 min east of UTC, no daylight saving
    tzset();

    Write("odd.txt", "o");
    Write("even.txt", "e");
    Write("old.txt", "1975");
    SetHostTime("odd.txt", 1623752431);   // 2021-06-15 10:20:31 UTC, 13:50:31 local
    SetHostTime("even.txt", 1623752430);  // one second earlier
    SetHostTime("old.txt", 170000000);    // 1975: before the first DOS date

    const std::string zipPath = m_dir + "t.zip";
    {
        GZip zip(zipPath.c_str());
        // The zone must still be set while files are added, since the stamps are local time.
        // EXPECT is used up to the restoring of TZ because a failed ASSERT would return and leave
        // the zone changed for later tests.
        EXPECT_TRUE(zip.AddFile("odd.txt", false));
        EXPECT_TRUE(zip.AddFile("even.txt", false));
        EXPECT_TRUE(zip.AddFile("old.txt", false));
        EXPECT_TRUE(zip.Close());
    }
    SYSTEMTIME local;
    EXPECT_TRUE(GetFileWriteTime((m_dir + "odd.txt").c_str(), &local, true));
    EXPECT_EQ(local.wHour, 13);
    EXPECT_EQ(local.wMinute, 50);
    SYSTEMTIME utc;
    EXPECT_TRUE(GetFileWriteTime((m_dir + "odd.txt").c_str(), &utc, false));
    EXPECT_EQ(utc.wHour, 10);
    EXPECT_EQ(utc.wSecond, 31);

    // A variable that was not set is removed again rather than set to an empty value, which would
    // mean something else.
    if (oldTz)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    const std::vector<LocalEntry> entries = LocalEntries(ReadHostFile(Host(zipPath)));
    ASSERT_EQ(entries.size(), 3u);
    // 41 << 9 is 20992, 6 << 5 is 192, and with day 15 the sum is 21199.
    const std::uint16_t date2021 = static_cast<std::uint16_t>(((2021 - 1980) << 9) | (6 << 5) | 15);
    // 13 << 11 is 26624, 50 << 5 is 1600, and 30 / 2 is 15, together 28239. Second 31 also halves
    // to 15, so both files get the same stamp.
    const std::uint16_t time1350 = static_cast<std::uint16_t>((13 << 11) | (50 << 5) | (30 / 2));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(entries[i].dosDate, date2021) << entries[i].name;
        EXPECT_EQ(entries[i].dosTime, time1350) << entries[i].name;
    }
    EXPECT_EQ(entries[2].dosDate, (0 << 9) | (1 << 5) | 1);  // pinned to 1980-01-01 00:00:00
    EXPECT_EQ(entries[2].dosTime, 0);
}

TEST_F(GZipTest, LevelsShowInTheFlagsMinizipRecords)
{
    LW_REQUIRE_OUTSIDE(access(kUnzip, X_OK) == 0, kUnzip);
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i % 37) + "\n";
    Write("t.txt", text);

    // Deflate level classes in general purpose bits 1-2: 8 and 9 maximum (2), 2 fast (4),
    // 1 super fast (6), the others normal (0).
    struct Case {
        unsigned char level;
        std::uint16_t bits;
    } const cases[] = {{255, 0}, {0, 0}, {1, 6}, {2, 4}, {3, 0}, {6, 0}, {8, 2}, {9, 2}};
    const std::string zipPath = m_dir + "levels.zip";
    GZip zip(zipPath.c_str());
    for (const Case& c : cases) {
        ASSERT_TRUE(zip.SetCompressionLevel(c.level));
        ASSERT_TRUE(zip.AddFile("t.txt", false));
    }
    ASSERT_TRUE(zip.Close());

    const std::vector<LocalEntry> entries = LocalEntries(ReadHostFile(Host(zipPath)));
    // One entry per case in the same order, so an index pairs an entry with its level.
    ASSERT_EQ(entries.size(), std::size(cases));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The mask 6 picks bits 1 and 2 and ignores the other flags.
        EXPECT_EQ(entries[i].flags & 6, cases[i].bits) << "level " << int(cases[i].level);
        // Level 0 is recorded as deflate too, not as the stored method.
        EXPECT_EQ(entries[i].method, 8) << "level " << int(cases[i].level);
    }
    std::string out;
    EXPECT_EQ(RunUnzip({"-t", Host(zipPath)}, out), 0) << out;
}

TEST_F(GZipTest, TheTargetIsReplacedOnlyWhenTheArchiveCloses)
{
    Write("crm.ini", "c");
    Write("crm.dat", "old contents");
    const std::string target = m_dir + "crm.dat";
    {
        GZip zip(target.c_str());
        ASSERT_TRUE(zip.AddFile("crm.ini", false));
        // The entry has been added, yet the old contents are still there: they are replaced at
        // closing.
        EXPECT_EQ(ReadHostFile(Host(target)), "old contents");
        // Opening another archive closes this one first.
        ASSERT_TRUE(zip.Open((m_dir + "other.zip").c_str(), nullptr, false));
        // The signature of a local header shows that the first archive was completed by the second
        // Open.
        EXPECT_EQ(ReadHostFile(Host(target)).substr(0, 4), std::string("PK\x03\x04", 4));
    }
    EXPECT_EQ(LocalEntries(ReadHostFile(Host(m_dir + "other.zip"))).size(), 0u);
}

TEST_F(GZipTest, AppendWritesTheArchiveAfterTheExistingBytes)
{
    LW_REQUIRE_OUTSIDE(access(kUnzip, X_OK) == 0, kUnzip);
    Write("crm.ini", "c");
    Write("stub.bin", "PREFIX");
    const std::string target = m_dir + "stub.bin";
    GZip zip(target.c_str(), nullptr, true);
    ASSERT_TRUE(zip.AddFile("crm.ini", false));
    ASSERT_TRUE(zip.Close());
    const std::string bytes = ReadHostFile(Host(target));
    EXPECT_EQ(bytes.substr(0, 6), "PREFIX");
    // The walk starts at 6, just behind the letters of PREFIX.
    const std::vector<LocalEntry> entries = LocalEntries(bytes, 6);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "crm.ini");
    std::string out;
    const int rc = RunUnzip({"-t", Host(target)}, out);
    EXPECT_TRUE(rc == 0 || rc == 1) << out;  // 1: a warning about the leading bytes
    EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;

    // Append is dropped for a file that does not exist.
    const std::string fresh = m_dir + "fresh.zip";
    ASSERT_TRUE(zip.Open(fresh.c_str(), nullptr, true));
    ASSERT_TRUE(zip.AddFile("crm.ini", false));
    ASSERT_TRUE(zip.Close());
    EXPECT_EQ(RunUnzip({"-t", Host(fresh)}, out), 0) << out;
}

TEST_F(GZipTest, OpenAndFileTimeFailures)
{
    GZip zip;
    EXPECT_FALSE(zip.Open(nullptr, nullptr, false));
    EXPECT_FALSE(zip.Open("", nullptr, false));
    EXPECT_FALSE(zip.Open((m_dir + "no such folder\\a.zip").c_str(), nullptr, false));
    EXPECT_FALSE(zip.IsOpen());
    // Closing succeeds even if no archive was ever opened.
    EXPECT_TRUE(zip.Close());
    EXPECT_FALSE(zip.AddFile("crm.ini", false));

    SYSTEMTIME time;
    // Filled with ones so that the zeros found afterwards must come from the failing call.
    std::memset(&time, 0xFF, sizeof time);
    EXPECT_FALSE(GetFileWriteTime((m_dir + "missing.txt").c_str(), &time, true));
    const SYSTEMTIME zero{};
    EXPECT_EQ(std::memcmp(&time, &zero, sizeof time), 0);
    Write("w.txt", "w");
    std::memset(&time, 0xFF, sizeof time);
    // As a search pattern this would match w.txt; a name with a wildcard has to fail instead of
    // giving the time of some matching file.
    EXPECT_FALSE(GetFileWriteTime((m_dir + "w.tx?").c_str(), &time, true));
    EXPECT_EQ(std::memcmp(&time, &zero, sizeof time), 0);
}
