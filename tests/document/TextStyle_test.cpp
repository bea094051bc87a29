#include "document/TextStyle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "libs/GCL/GMemStream.h"

namespace {

using LW::TextStyle;

std::int32_t At(const std::uint8_t* bytes, int offset)
{
    std::int32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 8 | bytes[offset + i]);
    return v;
}

TEST(TextStyle, FieldsSitAtTheirOffsetsLittleEndian)
{
    TextStyle s;
    s.alignment = 3;
    s.textColor = 0x00123456;
    s.shadowOn = 1;
    s.shadowDistance = 100;
    s.shadowDirection = 359;
    s.shadowTransparency = 99;
    s.shadowColor = 0x00ABCDEF;
    s.shadowSoftness = -7;
    s.bevelOn = 2;
    s.bevelProfile = 6;
    s.bevelDirection = 270;
    s.bevelWidth = 32;
    s.bevelInclination = 90;
    s.bevelDepth = 100;
    s.bevelGloss = 1000;
    s.bevelMetal = 255;
    std::uint8_t bytes[TextStyle::kRecordSize];
    GMemStream out(bytes, TextStyle::kRecordSize);
    ASSERT_TRUE(s.Write(out));
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[8], 1);
    EXPECT_EQ(bytes[32], 2);
    const std::pair<int, std::int32_t> fields[] = {{4, 0x00123456}, {12, 100}, {16, 359}, {20, 99},
                                                   {24, 0x00ABCDEF}, {28, -7},  {36, 6},   {40, 270},
                                                   {44, 32},         {48, 90},  {52, 100}, {56, 1000},
                                                   {60, 255}};
    for (const auto& [offset, value] : fields)
        EXPECT_EQ(At(bytes, offset), value) << offset;
}

TEST(TextStyle, AllSixtyFourBytesSurviveARoundTrip)
{
    // Every byte distinct, the unused ones included.
    std::uint8_t in[TextStyle::kRecordSize];
    for (int i = 0; i < TextStyle::kRecordSize; ++i)
        in[i] = static_cast<std::uint8_t>(0x91 + 7 * i);
    TextStyle s;
    GMemStream reader(static_cast<const void*>(in), TextStyle::kRecordSize);
    ASSERT_TRUE(s.Read(reader));
    std::uint8_t out[TextStyle::kRecordSize] = {};
    GMemStream writer(out, TextStyle::kRecordSize);
    ASSERT_TRUE(s.Write(writer));
    EXPECT_EQ(std::memcmp(in, out, sizeof in), 0);
}

TEST(TextStyle, ShortTransfersFailAndAShortReadChangesNothing)
{
    std::uint8_t bytes[TextStyle::kRecordSize] = {};
    for (int size : {0, 1, 32, 63}) {
        TextStyle s;
        s.shadowDistance = 42;
        s.unused9[1] = 7;
        const TextStyle before = s;
        GMemStream writer(bytes, size);
        EXPECT_FALSE(s.Write(writer)) << size;
        std::vector<std::uint8_t> in(static_cast<std::size_t>(size), 0xEE);
        GMemStream reader(static_cast<const void*>(in.data()), size);
        EXPECT_FALSE(s.Read(reader)) << size;
        EXPECT_TRUE(s == before) << size;
    }
}

} // namespace
