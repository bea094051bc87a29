/*
 * Checks the loads, stores and appends of 16 and 32-bit fields in little and big endian order
 * against tables that spell out each value's bytes. Every table row goes through the functions
 * with a fixed order and through those that take the order as a flag, so the two families must
 * agree with the table and thus with each other. Stores run through a helper that surrounds the
 * target with guard bytes, and appends start from a vector that already holds a byte. A last test
 * runs the same functions during compilation.
 */
#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// One value and its bytes in each order. The values set the top bit of every byte in turn, so a
// sign extended through an int or a byte dropped or swapped shows.
struct ByteOrderCase32 {
    std::uint32_t value;
    unsigned char le[4];
    unsigned char be[4];
};

const ByteOrderCase32 kByteOrderCases32[] = {
    {0x00000000u, {0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}},
    {0x11223344u, {0x44, 0x33, 0x22, 0x11}, {0x11, 0x22, 0x33, 0x44}},
    {0x80000001u, {0x01, 0x00, 0x00, 0x80}, {0x80, 0x00, 0x00, 0x01}},
    {0x00FF8000u, {0x00, 0x80, 0xFF, 0x00}, {0x00, 0xFF, 0x80, 0x00}},
    {0xFEDCBA98u, {0x98, 0xBA, 0xDC, 0xFE}, {0xFE, 0xDC, 0xBA, 0x98}},
    {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
};

struct ByteOrderCase16 {
    std::uint16_t value;
    unsigned char le[2];
    unsigned char be[2];
};

// 0x80FF and 0xFF01 have the top bit set in one byte or the other, so sign extension of either
// byte would spoil the result.
const ByteOrderCase16 kByteOrderCases16[] = {
    {0x0000, {0x00, 0x00}, {0x00, 0x00}},
    {0x1234, {0x34, 0x12}, {0x12, 0x34}},
    {0x80FF, {0xFF, 0x80}, {0x80, 0xFF}},
    {0xFF01, {0x01, 0xFF}, {0xFF, 0x01}},
    {0xFFFF, {0xFF, 0xFF}, {0xFF, 0xFF}},
};

// The bytes a store wrote, with a guard byte on each side that must stay as it was.
std::vector<unsigned char> StoredByteOrder(void (*store)(unsigned char*, std::uint32_t), std::uint32_t value, int width)
{
    // The buffer is two bytes longer than the field and filled with 0xA5: a 4-byte store gets
    // bytes 1 to 4 of 6, and bytes 0 and 5 are the guards.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(width) + 2, 0xA5);
    store(buffer.data() + 1, value);
    EXPECT_EQ(buffer.front(), 0xA5);
    EXPECT_EQ(buffer.back(), 0xA5);
    // Only the field is returned, without its guards, so it compares directly with a table entry.
    return {buffer.begin() + 1, buffer.end() - 1};
}

std::vector<unsigned char> Bytes(const unsigned char* p, int n)
{
    return {p, p + n};
}

} // namespace

TEST(ByteOrder, ThirtyTwoBitFieldsInEveryOrder)
{
    for (const ByteOrderCase32& c : kByteOrderCases32) {
        // Adds the row's value in hex to any failure inside the loop, as the checks are the same
        // for every row.
        SCOPED_TRACE(testing::Message() << std::hex << c.value);
        EXPECT_EQ(lw::LoadLE32(c.le), c.value);
        EXPECT_EQ(lw::LoadBE32(c.be), c.value);
        EXPECT_EQ(lw::Load32(c.le, false), c.value);
        EXPECT_EQ(lw::Load32(c.be, true), c.value);
        // The signed load has to keep the bits: 0xFFFFFFFF reads as -1 and 0x80000001 as
        // -2147483647.
        EXPECT_EQ(lw::LoadLEInt32(c.le), static_cast<std::int32_t>(c.value));

        // The lambdas capture nothing, which lets them convert to the plain function pointer that
        // the helper takes; those further down also fix the byte order flag.
        EXPECT_EQ(StoredByteOrder([](unsigned char* p, std::uint32_t v) { lw::StoreLE32(p, v); }, c.value, 4), Bytes(c.le, 4));
        EXPECT_EQ(StoredByteOrder([](unsigned char* p, std::uint32_t v) { lw::StoreBE32(p, v); }, c.value, 4), Bytes(c.be, 4));
        EXPECT_EQ(StoredByteOrder([](unsigned char* p, std::uint32_t v) { lw::Store32(p, v, false); }, c.value, 4),
                  Bytes(c.le, 4));
        EXPECT_EQ(StoredByteOrder([](unsigned char* p, std::uint32_t v) { lw::Store32(p, v, true); }, c.value, 4),
                  Bytes(c.be, 4));

        // The byte already present shows that appending keeps earlier contents and adds exactly
        // four bytes after them.
        std::vector<unsigned char> appended = {0x5A};
        lw::AppendLE32(appended, c.value);
        EXPECT_EQ(appended, (std::vector<unsigned char>{0x5A, c.le[0], c.le[1], c.le[2], c.le[3]}));
    }
}

TEST(ByteOrder, SixteenBitFieldsInEveryOrder)
{
    for (const ByteOrderCase16& c : kByteOrderCases16) {
        SCOPED_TRACE(testing::Message() << std::hex << c.value);
        EXPECT_EQ(lw::LoadLE16(c.le), c.value);
        EXPECT_EQ(lw::LoadBE16(c.be), c.value);
        EXPECT_EQ(lw::Load16(c.le, false), c.value);
        EXPECT_EQ(lw::Load16(c.be, true), c.value);
        // 0x80FF has to come back as -32513, which is 33023 - 65536.
        EXPECT_EQ(lw::LoadLEInt16(c.le), static_cast<std::int16_t>(c.value));

        // A 16-bit store writes the low half of a wider value and nothing beyond its two bytes.
        const std::uint32_t wide = 0xABCD0000u | c.value;
        // The four wrappers give the 16-bit stores the helper's 32-bit signature. The cast drops
        // the upper half, so 0xABCD1234 is stored as 0x1234.
        const auto le = [](unsigned char* p, std::uint32_t v) { lw::StoreLE16(p, static_cast<std::uint16_t>(v)); };
        const auto be = [](unsigned char* p, std::uint32_t v) { lw::StoreBE16(p, static_cast<std::uint16_t>(v)); };
        const auto runLe = [](unsigned char* p, std::uint32_t v) { lw::Store16(p, static_cast<std::uint16_t>(v), false); };
        const auto runBe = [](unsigned char* p, std::uint32_t v) { lw::Store16(p, static_cast<std::uint16_t>(v), true); };
        EXPECT_EQ(StoredByteOrder(le, wide, 2), Bytes(c.le, 2));
        EXPECT_EQ(StoredByteOrder(be, wide, 2), Bytes(c.be, 2));
        EXPECT_EQ(StoredByteOrder(runLe, wide, 2), Bytes(c.le, 2));
        EXPECT_EQ(StoredByteOrder(runBe, wide, 2), Bytes(c.be, 2));

        std::vector<unsigned char> appended = {0x5A};
        lw::AppendLE16(appended, c.value);
        EXPECT_EQ(appended, (std::vector<unsigned char>{0x5A, c.le[0], c.le[1]}));
    }
}

// The loads and stores are usable where a constant is needed, and a store read back by the load
// of the same order gives the value.
TEST(ByteOrder, ConstantEvaluationRoundTrips)
{
    // Reading back alone would also pass if store and load both ignored the flag, so the first
    // byte is checked too: for 0x89ABCDEF it is 0x89 in big endian and 0xEF in little endian
    // order. The 16-bit part uses the low half, 0xCDEF.
    constexpr auto roundTrip = [](std::uint32_t v, bool bigEndian) {
        unsigned char b[4] = {};
        lw::Store32(b, v, bigEndian);
        unsigned char h[2] = {};
        lw::Store16(h, static_cast<std::uint16_t>(v), bigEndian);
        return lw::Load32(b, bigEndian) == v && lw::Load16(h, bigEndian) == static_cast<std::uint16_t>(v) &&
               b[0] == (bigEndian ? v >> 24 : v & 0xFF);
    };
    static_assert(roundTrip(0x89ABCDEFu, true));
    static_assert(roundTrip(0x89ABCDEFu, false));
    constexpr unsigned char tiffMM[] = {0x00, 0x2A};
    constexpr unsigned char tiffII[] = {0x2A, 0x00};
    static_assert(lw::Load16(tiffMM, true) == 42 && lw::Load16(tiffII, false) == 42);
    // The checks above are settled at compile time, so nothing is left to fail when the test runs.
    SUCCEED();
}
