/*
 * Checks a file stream from opening to deletion: modes, access, the end flag, seeking, size
 * changes and large transfers. The fixture gives each test its own file name and deletes that file
 * before and after. Tests usually fill the file through one stream, let it close at the end of a
 * block, and then open a second one or ask the file system for the size. Positions are signed
 * 32-bit values, so several tests look at what happens near that limit.
 */
#include "libs/GCL/GFileStream.h"

#include "platform/win32/WinFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// A fresh file name in the private temporary folder for each test.
class GFileStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[MAX_PATH + 1] = {};
        ASSERT_GT(::GetTempPathA(sizeof dir, dir), 0u);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name keeps the files of different tests apart. GetTempPathA returns a path
        // ending in a backslash, so the file name can be appended directly.
        m_name = GFileName(dir) + "fs_" + info->name() + ".bin";
        ::DeleteFileA(m_name.c_str());
    }
    void TearDown() override { ::DeleteFileA(m_name.c_str()); }

    // Byte i holds the value i & 0xFF, so a test can tell from a byte where it was read. Mode 3
    // empties an existing file first, and the stream closes on return.
    void MakeFile(int bytes)
    {
        GFileStream s(m_name, 3, 2);
        for (int i = 0; i < bytes; ++i)
            ASSERT_EQ(s.PutChar(i & 0xFF), i & 0xFF);
    }

    // Asks the file system and not the stream, so it shows what really reached the file. A missing
    // file gives -1, which differs from the 0 of an empty one.
    long long FileSize() const
    {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!::GetFileAttributesExA(m_name.c_str(), GetFileExInfoStandard, &data))
            return -1;
        return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

    GFileName m_name;
};

} // namespace

TEST_F(GFileStreamTest, OpenModesOnAMissingFile)
{
    struct Case {
        int mode;
        bool opens;
    };
    // On a missing file, mode 0 fails while 1, 2 and 3 create it. Numbers outside 0 to 3 are
    // refused and must leave no file behind.
    const Case cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {7, false}, {-1, false}};
    for (const Case& c : cases) {
        ::DeleteFileA(m_name.c_str());
        if (c.opens) {
            GFileStream s(m_name, c.mode, 2);
            EXPECT_TRUE(s.IsOk()) << c.mode;
            EXPECT_TRUE(m_name.FileExists()) << c.mode;
        } else {
            EXPECT_THROW(GFileStream(m_name, c.mode, 2), GExFileStreamError) << c.mode;
            EXPECT_FALSE(m_name.FileExists()) << c.mode;
        }
        // The same verdicts without an exception.
        ::DeleteFileA(m_name.c_str());
        // The file must be gone again at this point, or mode 1 would fail because the constructor
        // above has just created it.
        const std::unique_ptr<GFileStream> opened = OpenFileStream(m_name, c.mode, 2);
        EXPECT_EQ(opened != nullptr, c.opens) << c.mode;
        EXPECT_EQ(m_name.FileExists(), c.opens) << c.mode;
        if (opened) {
            EXPECT_EQ(opened->GetFileName(), m_name);
        }
    }
}

TEST_F(GFileStreamTest, OpenModesOnAnExistingFile)
{
    MakeFile(100);
    // Mode 1 insists on creating the file, so an existing one is an error: the constructor throws
    // and OpenFileStream returns null.
    EXPECT_THROW(GFileStream(m_name, 1, 2), GExFileStreamError);
    EXPECT_EQ(OpenFileStream(m_name, 1, 2), nullptr);
    if (const std::unique_ptr<GFileStream> s = OpenFileStream(m_name, 0, 0)) {
        EXPECT_EQ(s->GetChar(), 0);
        // One of the 100 bytes has been read, which leaves 99.
        EXPECT_EQ(s->BytesLeft(), 99);
        EXPECT_EQ(s->Write("x", 1), 0); // opened for reading only
    } else {
        ADD_FAILURE() << "the existing file did not open";
    }
    {
        GFileStream s(m_name, 2, 0);
        EXPECT_EQ(s.Tell(), 0);
        EXPECT_EQ(s.BytesLeft(), 100);  // open always keeps the contents
    }
    {
        GFileStream s(m_name, 0, 0);
        EXPECT_EQ(s.GetChar(), 0);
        EXPECT_EQ(s.Write("x", 1), 0);  // opened for reading only
    }
    {
        GFileStream s(m_name, 3, 0);  // access raised to read and write, the byte kept as given
        EXPECT_EQ(s.GetAccess(), 0);
        EXPECT_EQ(s.Tell(), 0);
        // Mode 3 has already dropped the 100 old bytes, before anything is written.
        EXPECT_EQ(FileSize(), 0);
        EXPECT_EQ(s.Write("abc", 3), 3);
        // Reading and writing share one position, so without this the read would start after "abc"
        // and find nothing.
        ASSERT_TRUE(s.Seek(0, 0));
        EXPECT_EQ(s.GetChar(), 'a');
    }
}

TEST_F(GFileStreamTest, CreateNewWithReadAccessCanWrite)
{
    // Access 0 means reading only when an existing file is opened, but a file that was just
    // created can also be written.
    GFileStream s(m_name, 1, 0);
    EXPECT_EQ(s.GetAccess(), 0);
    EXPECT_EQ(s.Write("hello", 5), 5);
    ASSERT_TRUE(s.Seek(1, 0));
    char buf[4] = {};
    EXPECT_EQ(s.Read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "ello");
}

TEST_F(GFileStreamTest, EndFlagIsSetByShortReadsAndClearedOnlyByWrite)
{
    MakeFile(10);
    GFileStream s(m_name, 0, 2);
    ASSERT_TRUE(s.Seek(6, 0));
    unsigned char buf[10];
    // Only four of the ten bytes remain after position 6. Read returns that count, and coming up
    // short is what sets the end flag.
    EXPECT_EQ(s.Read(buf, 10), 4);
    EXPECT_EQ(s.Tell(), 10);
    EXPECT_TRUE(s.IsEof());
    EXPECT_EQ(s.GetChar(), -1);
    EXPECT_EQ(s.Tell(), 10);
    ASSERT_TRUE(s.Seek(0, 0));
    EXPECT_TRUE(s.IsEof());  // a seek back does not clear it
    // Even a read that gets all it asked for leaves the flag set.
    EXPECT_EQ(s.Read(buf, 2), 2);
    EXPECT_TRUE(s.IsEof());
    // Written at position 2, after the two bytes just read. The value 0xFF must come back as 255,
    // to be told apart from the -1 that means no byte.
    EXPECT_EQ(s.PutChar(0xFF), 0xFF);
    EXPECT_FALSE(s.IsEof());
    ASSERT_TRUE(s.Seek(-1, 1));
    EXPECT_EQ(s.GetChar(), 255);
    EXPECT_FALSE(s.IsEof());
    ASSERT_TRUE(s.Seek(0, 2));
    EXPECT_FALSE(s.IsEof());  // seeking to the end does not set it on a file
    EXPECT_EQ(s.Tell(), 10);
}

TEST_F(GFileStreamTest, SeekTable)
{
    MakeFile(20);
    // Origins 0, 1 and 2 count from the start, the current position and the end. A target below
    // zero is refused and the position stays at 5: -6 from 5 and -21 from 20 would both give -1.
    // Going past the end is allowed, as 30 in a 20-byte file shows.
    struct Case {
        std::int32_t offset;
        int origin;
        bool ok;
        std::int32_t pos;
    };
    // Every case starts at position 5.
    const Case cases[] = {
        {0, 0, true, 0},   {12, 0, true, 12}, {-1, 0, false, 5}, {3, 1, true, 8},  {-5, 1, true, 0},
        {-6, 1, false, 5}, {0, 2, true, 20},  {-4, 2, true, 16}, {-21, 2, false, 5}, {30, 0, true, 30},
        {1, 3, false, 5},
    };
    for (const Case& c : cases) {
        // A new stream for each case keeps one seek from affecting the next.
        GFileStream s(m_name, 0, 0);
        ASSERT_TRUE(s.Seek(5, 0));
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.ok) << c.offset << " " << c.origin;
        EXPECT_EQ(s.Tell(), c.pos) << c.offset << " " << c.origin;
    }
}

TEST_F(GFileStreamTest, PositionsNeverPassTwoGiB)
{
    GFileStream s(m_name, 3, 2);
    // Just 15 below the highest position, 0x7FFFFFFF. Adding 0x20 would give 0x80000010, which is
    // negative as a signed 32-bit value.
    const std::int32_t nearEnd = 0x7FFFFFF0;
    ASSERT_TRUE(s.Seek(nearEnd, 0));
    unsigned char buf[64] = {};
    EXPECT_EQ(s.Read(buf, 0x20), 0);
    // Refused as a whole, not shortened to the 15 bytes that would still fit.
    EXPECT_EQ(s.Write(buf, 0x20), 0);
    EXPECT_EQ(s.Tell(), nearEnd);
    EXPECT_FALSE(s.Seek(0x20, 1));
    EXPECT_EQ(s.Tell(), nearEnd);
    EXPECT_FALSE(s.Seek(0x7FFFFFFF, 1));
    EXPECT_EQ(s.Tell(), nearEnd);
    EXPECT_EQ(FileSize(), 0);  // nothing was written out there

    ASSERT_TRUE(s.Seek(0x7FFFFFFF, 0));  // the last position itself is representable
    EXPECT_EQ(s.Read(buf, 1), 0);
    EXPECT_EQ(s.Tell(), 0x7FFFFFFF);

    // From the end of a (sparse) file that already ends near the limit.
    ASSERT_TRUE(s.SetSize(nearEnd));
    ASSERT_TRUE(s.Seek(0, 0));
    // The limit also holds when counting from the end: 0x20 goes beyond it, while 0x0F lands
    // exactly on the last position.
    EXPECT_FALSE(s.Seek(0x20, 2));
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_TRUE(s.Seek(0x0F, 2));
    EXPECT_EQ(s.Tell(), 0x7FFFFFFF);
    ASSERT_TRUE(s.SetSize(0));
}

TEST_F(GFileStreamTest, SetSizeCutsAndMovesThePosition)
{
    MakeFile(50);
    GFileStream s(m_name, 0, 2);
    // The position moves to the new end: it was 0 after opening and is 8 now.
    EXPECT_TRUE(s.SetSize(8));
    EXPECT_EQ(s.Tell(), 8);
    EXPECT_EQ(FileSize(), 8);
    EXPECT_FALSE(s.SetSize(-1));
    EXPECT_EQ(FileSize(), 8);
}

TEST_F(GFileStreamTest, PrintfWritesTheFormattedBytes)
{
    {
        GFileStream s(m_name, 3, 2);
        EXPECT_EQ(s.Printf("%d;%s", 5, "ab"), 4);
    }
    EXPECT_EQ(FileSize(), 4);
    GFileStream s(m_name, 0, 0);
    // Zero-filled and larger than the text, so the four bytes read are followed by a terminator
    // for the string comparison.
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 4);
    EXPECT_STREQ(buf, "5;ab");
}

TEST_F(GFileStreamTest, CloseAndDelete)
{
    GFileStream s(m_name, 3, 2);
    EXPECT_EQ(s.Write("abc", 3), 3);
    EXPECT_TRUE(s.Close());
    // After closing, each call reports failure in its own way: false, 0 bytes or -1.
    EXPECT_FALSE(s.Close());
    EXPECT_EQ(s.Write("d", 1), 0);
    EXPECT_EQ(s.GetChar(), -1);
    EXPECT_FALSE(s.Seek(0, 0));
    EXPECT_FALSE(s.Flush());
    EXPECT_EQ(FileSize(), 3);
    // Works on a stream that is already closed, and succeeds as long as the file is still there to
    // delete.
    EXPECT_TRUE(s.CloseAndDelete());
    EXPECT_FALSE(m_name.FileExists());
    EXPECT_FALSE(s.CloseAndDelete());  // nothing left to delete
}

TEST_F(GFileStreamTest, LargeTransfersRoundTrip)
{
    std::string data(300000, '\0');
    // Neighbouring bytes differ, so a shift by one byte shows up. The pattern repeats every 2048
    // bytes, since only bits 3 to 10 of the product are kept.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 7919) >> 3);
    {
        GFileStream s(m_name, 3, 2);
        EXPECT_EQ(s.Write(data.data(), static_cast<std::int32_t>(data.size())), static_cast<std::int32_t>(data.size()));
    }
    GFileStream s(m_name, 0, 0);
    EXPECT_EQ(s.BytesLeft(), static_cast<std::int64_t>(data.size()));
    // Ten bytes more than the file holds, so the read must stop short and set the end flag. The
    // filler is cut off before the comparison.
    std::string back(data.size() + 10, 'x');
    EXPECT_EQ(s.Read(back.data(), static_cast<std::int32_t>(back.size())), static_cast<std::int32_t>(data.size()));
    back.resize(data.size());
    EXPECT_EQ(back, data);
    EXPECT_TRUE(s.IsEof());
    EXPECT_EQ(s.BytesLeft(), 0);
}
