/*
 * Checks the byte swaps, the resolution converters and the typed field readers and writers that
 * work on a stream. Fields are written one after another into a GMemStream over a local array,
 * compared there byte by byte, then read back in the same order after a rewind.
 */
#include "libs/GCL/GMemStream.h"
#include "libs/GCL/GStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

TEST(GStreamHelpers, SwapReversesBytes)
{
    EXPECT_EQ(Swap32(0x44332211u), 0x11223344u);
    EXPECT_EQ(Swap16(0x2211u), 0x1122u);
    EXPECT_EQ(Swap32(Swap32(0x80FF0001u)), 0x80FF0001u);
}

TEST(GStreamHelpers, ResolutionConvertersRoundWhenCut)
{
    // The converters add 0.5 so that a cast to int rounds: 118 * 2.54 is 299.72, which would cut
    // to 299, but 300.22 cuts to 300.
    EXPECT_EQ(static_cast<int>(DpmToDpi(3780)), 96);
    EXPECT_NEAR(DpmToDpi(3780), 96.512, 1e-9);
    EXPECT_EQ(static_cast<int>(DpcmToDpi(118)), 300);
    EXPECT_NEAR(DpcmToDpi(118), 300.22, 1e-9);
    EXPECT_EQ(static_cast<int>(DpmToDpi(0)), 0);
}

TEST(GStreamHelpers, FieldsHaveTheirByteOrder)
{
    unsigned char mem[32] = {};
    GMemStream s(mem, sizeof mem);
    ASSERT_TRUE(WriteUInt32LE(s, 0x11223344u));
    ASSERT_TRUE(WriteInt32BE(s, -2));
    ASSERT_TRUE(WriteUInt16LE(s, 0xA1B2));
    ASSERT_TRUE(WriteUInt16BE(s, 0xA1B2));
    ASSERT_TRUE(WriteDoubleLE(s, 1.0));
    // The 20 bytes are 4 + 4 + 2 + 2 + 8; the double 1.0 is 0x3FF0000000000000, so its low zero
    // bytes come first.
    const unsigned char expected[] = {0x44, 0x33, 0x22, 0x11, 0xFF, 0xFF, 0xFF, 0xFE, 0xB2, 0xA1,
                                      0xA1, 0xB2, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    EXPECT_EQ(std::memcmp(mem, expected, sizeof expected), 0);

    ASSERT_TRUE(s.Seek(0, 0));
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    std::uint16_t u16 = 0;
    double d = 0;
    EXPECT_TRUE(ReadUInt32LE(s, u32));
    EXPECT_EQ(u32, 0x11223344u);
    EXPECT_TRUE(ReadInt32BE(s, i32));
    EXPECT_EQ(i32, -2);
    EXPECT_TRUE(ReadUInt16LE(s, u16));
    EXPECT_EQ(u16, 0xA1B2);
    EXPECT_TRUE(ReadUInt16BE(s, u16));
    EXPECT_EQ(u16, 0xA1B2);
    EXPECT_TRUE(ReadDoubleLE(s, d));
    EXPECT_EQ(d, 1.0);
}

TEST(GStreamHelpers, ShortFieldsFailAndLeaveTheValue)
{
    unsigned char mem[3] = {1, 2, 3};
    GMemStream s(mem, 3);
    std::int32_t v = 42;
    EXPECT_FALSE(ReadInt32LE(s, v));
    EXPECT_EQ(v, 42);
    double d = 2.5;
    // Rewinds so the double read again has all three bytes before it, still short of eight.
    ASSERT_TRUE(s.Seek(0, 0));
    EXPECT_FALSE(ReadDoubleLE(s, d));
    EXPECT_EQ(d, 2.5);

    GMemStream out(mem, 3);
    EXPECT_FALSE(WriteUInt32BE(out, 7));
}
