// Folder enumeration: dots skipped or not, directories told apart, empty scans, restarts.
#include "libs/GCL/GDirScan.h"
#include "platform/win32/WinFile.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Gives each test a folder with one subfolder and three files. The folder is left in place
// afterwards, so setting up again has to cope with entries that already exist.
class GDirScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The parent must come first, because CreateDirectoryA makes only the last part of a path.
        // The results go unchecked since the folders may exist from an earlier test.
        CreateDirectoryA("C:\\ScanMe", nullptr);
        CreateDirectoryA("C:\\ScanMe\\sub", nullptr);
        for (const char* name : {"C:\\ScanMe\\b.jpg", "C:\\ScanMe\\a.txt", "C:\\ScanMe\\c.JPG"}) {
            HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
            CloseHandle(file);
        }
    }

    // Reads before advancing, because a new scan already stands on its first match. The scan is
    // used up afterwards.
    static std::vector<std::string> Names(GDirScan& scan)
    {
        std::vector<std::string> names;
        for (; scan.IsValid(); scan.Next())
            names.emplace_back(scan.GetFileName().c_str());
        return names;
    }
};

TEST_F(GDirScanTest, SkipDotsYieldsOnlyRealEntries)
{
    GDirScan scan(GFileName("C:\\ScanMe\\*.*"), true);
    std::set<std::string> directories;
    std::vector<std::string> names;
    for (; scan.IsValid(); scan.Next()) {
        names.emplace_back(scan.GetFileName().c_str());
        if (scan.IsDirectory())
            directories.insert(names.back());
    }
    // Compared as a set because the order of entries is not relied on; the size check on the
    // vector then catches a name reported twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"a.txt", "b.jpg", "c.JPG", "sub"}));
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(directories, std::set<std::string>{"sub"});
    EXPECT_FALSE(scan.Next());
    EXPECT_FALSE(scan.IsValid());
    EXPECT_EQ(scan.GetFileName(), "");
    EXPECT_FALSE(scan.IsDirectory());
}

TEST_F(GDirScanTest, WithoutSkipDotsTheDotsComeFirst)
{
    GDirScan scan(GFileName("C:\\ScanMe\\*.*"), false);
    const std::vector<std::string> names = Names(scan);
    // The four real entries plus the two dots.
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[0], ".");
    EXPECT_EQ(names[1], "..");
}

TEST_F(GDirScanTest, PatternsAndRestarts)
{
    // Matching ignores case, so c.JPG is found as well.
    GDirScan scan(GFileName("C:\\ScanMe\\*.jpg"));
    const std::vector<std::string> jpgs = Names(scan);
    EXPECT_EQ(std::set<std::string>(jpgs.begin(), jpgs.end()), (std::set<std::string>{"b.jpg", "c.JPG"}));

    EXPECT_FALSE(scan.Start(GFileName("C:\\ScanMe\\*.png")));  // nothing matches
    EXPECT_FALSE(scan.IsValid());
    EXPECT_FALSE(scan.Next());

    // A failed Start does not spoil the object. A pattern without wildcards yields the one file,
    // named without its folder.
    EXPECT_TRUE(scan.Start(GFileName("C:\\ScanMe\\a.txt")));
    EXPECT_EQ(scan.GetFileName(), "a.txt");
    EXPECT_FALSE(scan.IsDirectory());
    EXPECT_FALSE(scan.Next());

    GDirScan missing(GFileName("C:\\No such folder\\*.*"));
    EXPECT_FALSE(missing.IsValid());
    EXPECT_FALSE(missing.Next());
}

} // namespace
