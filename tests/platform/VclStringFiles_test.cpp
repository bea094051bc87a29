// The string list's file calls: lines as the file has them (any line end, bytes kept), written
// with CR LF, and the file errors as exceptions, including failures the file layer's hook makes.
#include "platform/vcl/Classes.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Exercises the string list's load and save calls on real files in a temporary folder that is made
// anew for each test. The tests write and read the files with plain host streams, while the list
// gets the Windows form of the same path from Windows(), so both views meet on one file. The fault
// hook is state outside the fixture, which is why TearDown clears it before the folder goes.
class VclStringFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = (std::filesystem::temp_directory_path() / "lw-strings-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so host can be taken from name only after
        // this call.
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        host = name;
    }
    void TearDown() override
    {
        lwplatform::SetFileFaultHook({});
        std::filesystem::remove_all(host);
    }
    std::string Windows(const std::string& file) const { return lwplatform::FromHostPath(host + "/" + file); }
    std::string Read(const std::string& file) const
    {
        std::ifstream in(host + "/" + file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string host;
};

} // namespace

TEST_F(VclStringFiles, LoadsEveryLineEndAndSavesWithCrLf)
{
    std::ofstream(host + "/in.txt", std::ios::binary) << "eins\r\nzwei\nDrei \xC3\xA9t\xC3\xA9\r\tvier";
    TStringList list;
    list.Add("old");
    // The upper-case name finds in.txt, and a count of 4 shows that loading replaces "old" instead
    // of adding to it.
    list.LoadFromFile(Windows("IN.TXT").c_str());
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[2], "Drei \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(list[3], "\tvier");

    list.SaveToFile(Windows("out.txt").c_str());
    EXPECT_EQ(Read("out.txt"), "eins\r\nzwei\r\nDrei \xC3\xA9t\xC3\xA9\r\n\tvier\r\n");
    TStringList empty;
    // A list without lines cuts the existing file to zero bytes, which loads again as 0 lines, not
    // as one empty line.
    empty.SaveToFile(Windows("out.txt").c_str());
    EXPECT_EQ(Read("out.txt"), "");
    list.LoadFromFile(Windows("out.txt").c_str());
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(VclStringFiles, FileErrorsRaiseTheirExceptions)
{
    TStringList list;
    list.Add("keep");
    EXPECT_THROW(list.LoadFromFile(Windows("missing.txt").c_str()), EFOpenError);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_THROW(list.SaveToFile(Windows("no-folder/out.txt").c_str()), EFCreateError);

    std::ofstream(host + "/locked.txt", std::ios::binary) << "old\r\n";
    const std::string locked = Windows("locked.txt");
    // Returning true makes the fault happen. The path arrives in Windows form, and other files
    // still save while the hook is set.
    lwplatform::SetFileFaultHook([&](lwplatform::FileFault fault, const std::string& path) {
        return fault == lwplatform::FileFault::Write && path == locked;
    });
    EXPECT_THROW(list.SaveToFile(locked.c_str()), EFCreateError);
    // A failed save leaves the former content in place.
    EXPECT_EQ(Read("locked.txt"), "old\r\n");
    list.SaveToFile(Windows("other.txt").c_str());
    EXPECT_EQ(Read("other.txt"), "keep\r\n");
}
