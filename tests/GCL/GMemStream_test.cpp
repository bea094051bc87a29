/*
 * Checks a stream over a fixed block of memory: how transfers are cut at its end, which seeks are
 * accepted, and when the end flag is set. The block can't grow, so callers must compare the
 * returned count with what they asked for.
 */
#include "libs/GCL/GMemStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(GMemStream, WriteStopsAtTheEndOfTheMemory)
{
    unsigned char mem[8] = {};
    const unsigned char src[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    GMemStream s(mem, 8, 2);
    // Ten bytes are asked for and eight fit, so those eight are stored and counted.
    EXPECT_EQ(s.Write(src, 10), 8);
    EXPECT_EQ(std::memcmp(mem, src, 8), 0);
    EXPECT_EQ(s.Tell(), 8);
    EXPECT_TRUE(s.IsEof());
    EXPECT_EQ(s.Write(src, 1), 0);
    EXPECT_EQ(s.PutChar('x'), -1);
    EXPECT_FALSE(s.SetSize(4));
    EXPECT_TRUE(s.Flush());
    // Running out of room isn't an error state: it shows only in the counts and the end flag.
    EXPECT_TRUE(s.IsOk());
    EXPECT_FALSE(s.HasError());
}

TEST(GMemStream, SeekTable)
{
    struct Case {
        std::int32_t start;
        std::int32_t offset;
        int origin;
        bool ok;
        std::int32_t pos;  // position afterwards
        bool eof;
    };
    // The block has 8 bytes, and origins 0, 1 and 2 count from the start, the current position and
    // the end. For example, -8 from the end gives 0, while 6 from position 3 gives 9 and is
    // refused. A refused seek leaves the position alone.
    const Case cases[] = {
        {0, 8, 0, true, 8, true},     // to the very end: allowed, sets the end flag
        {0, 9, 0, false, 0, false},   // beyond the end
        {0, -1, 0, false, 0, false},  // before the start
        {3, 2, 1, true, 5, false},
        {3, -3, 1, true, 0, false},
        {3, -4, 1, false, 3, false},
        {3, 6, 1, false, 3, false},
        {3, 0, 2, true, 8, true},
        {3, -8, 2, true, 0, false},
        {3, 1, 2, false, 3, false},
        {3, 0x7FFFFFFF, 1, false, 3, false},  // would wrap in 32-bit arithmetic
        {3, 1, 7, false, 3, false},           // unknown origin
    };
    for (const Case& c : cases) {
        unsigned char mem[8] = {};
        GMemStream s(mem, 8);
        ASSERT_TRUE(s.Seek(c.start, 0));
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.ok) << c.start << " " << c.offset << " " << c.origin;
        EXPECT_EQ(s.Tell(), c.pos) << c.start << " " << c.offset << " " << c.origin;
        EXPECT_EQ(s.IsEof(), c.eof) << c.start << " " << c.offset << " " << c.origin;
    }
}

TEST(GMemStream, ReadIsCutAndTheEndFlagIsSticky)
{
    unsigned char mem[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0xFF};
    GMemStream s(mem, 6);
    unsigned char buf[10] = {};
    EXPECT_EQ(s.Read(buf, 2), 2);
    EXPECT_FALSE(s.IsEof());
    // Four bytes are left of the ten asked for. The read returns these and sets the end flag.
    EXPECT_EQ(s.Read(buf, 10), 4);
    EXPECT_EQ(buf[3], 0xFF);
    EXPECT_TRUE(s.IsEof());
    EXPECT_EQ(s.GetChar(), -1);
    EXPECT_EQ(s.Read(buf, 3), 0);
    ASSERT_TRUE(s.Seek(0, 0));
    // Code that rewinds can't use this flag to tell whether data is left, as the next read shows.
    EXPECT_TRUE(s.IsEof());  // never cleared on a memory stream
    EXPECT_EQ(s.GetChar(), 0x11);
    ASSERT_TRUE(s.Seek(5, 0));
    EXPECT_EQ(s.GetChar(), 255);  // a high byte is not sign-extended
}

TEST(GMemStream, NegativeCountsAndDegenerateBlocksTransferNothing)
{
    unsigned char mem[4] = {1, 2, 3, 4};
    GMemStream s(mem, 4);
    unsigned char buf[4] = {};
    EXPECT_EQ(s.Read(buf, -1), 0);
    EXPECT_EQ(s.Write(buf, -5), 0);
    EXPECT_EQ(s.Tell(), 0);

    // A null block counts as empty whatever size is given, so even a seek to 1 is beyond its end.
    GMemStream none(static_cast<void*>(nullptr), 100);
    EXPECT_EQ(none.Read(buf, 4), 0);
    EXPECT_FALSE(none.Seek(1, 0));
    GMemStream negative(mem, -3);
    EXPECT_EQ(negative.Read(buf, 4), 0);
    EXPECT_EQ(negative.BytesLeft(), 0);
}

TEST(GMemStream, ConstantDataIsReadOnly)
{
    static const unsigned char data[3] = {7, 8, 9};
    // The cast picks the constructor for constant data, which refuses writes without moving the
    // position.
    GMemStream s(static_cast<const void*>(data), 3);
    EXPECT_EQ(s.PutChar(1), -1);
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_EQ(s.GetChar(), 7);
    EXPECT_EQ(s.BytesLeft(), 2);
}

TEST(GMemStream, PrintfWritesTheTextWithoutNul)
{
    char mem[16];
    std::memset(mem, '#', sizeof mem);
    GMemStream s(mem, sizeof mem);
    EXPECT_EQ(s.Printf("%d;%s", 5, "ab"), 4);
    // The fifth byte is still the filler, so no terminating zero was written after the four
    // characters.
    EXPECT_EQ(std::memcmp(mem, "5;ab#", 5), 0);
    EXPECT_EQ(s.Tell(), 4);
}
