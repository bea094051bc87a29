/*
 * Checks the byte layout of an effect's parameter record and how it treats bytes that come from
 * elsewhere. Most tests start from one sample record holding an integer, a switch and a text, and
 * read or alter its bytes at fixed offsets. A stored record is first compared in shape with the
 * live one; when it fits, its values are taken over and forced into the live ranges, and when it
 * does not, the live record stays as it was. The offsets in the tests follow from the order of
 * entries in Sample, so a change there shifts them all.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "document/EffectParamRecord.h"

namespace {

// The top byte is cast before shifting, because a value of 128 or more shifted by 24 would not fit
// a signed int.
std::uint32_t U32(const unsigned char* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Overwrites four bytes in place, low byte first; the vector must already reach at + 4.
void PutU32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<unsigned char>(v >> (8 * k));
}

// A record of every kind: an integer range, a switch and a text.
EffectParamRecord Sample()
{
    EffectParamRecord r;
    r.Reset(6);
    r.AddInt("Contrast", -127, 128, 0);
    r.AddSwitch("Aan", true);
    r.AddText("Tekst", "abc");
    return r;
}

// A copy, so it can serve as a snapshot to compare with after the record was touched.
std::vector<unsigned char> BytesOf(const EffectParamRecord& r)
{
    return std::vector<unsigned char>(r.Bytes(), r.Bytes() + r.GetSize());
}

TEST(EffectParamRecordTest, LaysOutHeaderAndEntriesLittleEndianAndZeroPadded)
{
    const EffectParamRecord r = Sample();
    const unsigned char* b = r.Bytes();
    // The header takes 16 bytes. The integer entry is 80 (kind, minimum, maximum, value at 4 each,
    // name 64), the switch 72 (kind, value, name) and the text 324 (kind, 256 of text, name),
    // which makes 492.
    ASSERT_EQ(r.GetSize(), 16u + 80 + 72 + 324);
    EXPECT_EQ(U32(b), 492u);
    EXPECT_EQ(U32(b + 4), 1u);
    EXPECT_EQ(b[8], 6);
    EXPECT_EQ(b[9], 0);
    EXPECT_EQ(b[10], 0);
    EXPECT_EQ(b[11], 0);
    EXPECT_EQ(U32(b + 12), 3u);
    // integer entry at 16
    EXPECT_EQ(U32(b + 16), 0u);
    EXPECT_EQ(static_cast<std::int32_t>(U32(b + 20)), -127);
    EXPECT_EQ(U32(b + 24), 128u);
    EXPECT_EQ(U32(b + 28), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 32), "Contrast");
    EXPECT_EQ(b[32 + 63], 0);
    // switch entry at 96
    EXPECT_EQ(U32(b + 96), 1u);
    EXPECT_EQ(U32(b + 100), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 104), "Aan");
    // text entry at 168: value, then name
    EXPECT_EQ(U32(b + 168), 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 172), "abc");
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 172 + 256), "Tekst");
    // The rest of the text field must be zero too, so that equal records are equal byte for byte.
    for (std::size_t i = 172 + 3; i < 172 + 256; ++i)
        ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(r.GetName(2), GString("Tekst"));
    EXPECT_EQ(r.GetText(2), GString("abc"));
    EXPECT_EQ(r.GetValue(1), 1);
}

TEST(EffectParamRecordTest, NamesKeepSixtyThreeBytesAndANinthEntryIsRefused)
{
    EffectParamRecord r;
    r.Reset(41);
    const std::string longName(80, 'n');
    ASSERT_TRUE(r.AddInt(longName.c_str(), 0, 1, 0));
    EXPECT_EQ(r.GetName(0).GetLength(), 63);
    // The name field starts 16 bytes into the entry; its 64th byte stays zero as the terminator,
    // which is why 63 of the 80 characters survive.
    EXPECT_EQ(r.Bytes()[16 + 16 + 63], 0);
    for (int i = 1; i < 8; ++i)
        ASSERT_TRUE(r.AddSwitch("s", false));
    const std::vector<unsigned char> before = BytesOf(r);
    EXPECT_FALSE(r.AddInt("x", 0, 1, 0));
    // A refused entry must leave no trace, neither in the count nor in the size field.
    EXPECT_EQ(BytesOf(r), before);
    EXPECT_EQ(r.GetCount(), 8u);
}

TEST(EffectParamRecordTest, AcceptsOnlyStoredRecordsOfItsShape)
{
    const EffectParamRecord live = Sample();
    const std::vector<unsigned char> good = BytesOf(live);
    ASSERT_TRUE(live.Accepts(good.data(), good.size()));

    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
    };
    // Each case spoils one aspect of a fresh copy. The last one shortens the data and its size
    // field together, so the two agree at 16 and the refusal has to come from the missing entries.
    const Case cases[] = {
        {"short", [](std::vector<unsigned char>& b) { b.resize(b.size() - 1); }},
        {"long", [](std::vector<unsigned char>& b) { b.push_back(0); }},
        {"size field", [](std::vector<unsigned char>& b) { PutU32(b, 0, 491); }},
        {"type", [](std::vector<unsigned char>& b) { PutU32(b, 4, 2); }},
        {"id", [](std::vector<unsigned char>& b) { b[8] = 7; }},
        {"count", [](std::vector<unsigned char>& b) { PutU32(b, 12, 2); }},
        {"first kind", [](std::vector<unsigned char>& b) { PutU32(b, 16, 1); }},
        {"last kind", [](std::vector<unsigned char>& b) { PutU32(b, 168, 0); }},
        {"header only", [](std::vector<unsigned char>& b) { b.resize(16); PutU32(b, 0, 16); }},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bad = good;
        c.damage(bad);
        EXPECT_FALSE(live.Accepts(bad.data(), bad.size())) << c.what;
        EffectParamRecord copy = live;
        EXPECT_FALSE(copy.TakeStoredValues(bad.data(), bad.size())) << c.what;
        // Refusal must come before anything is written, so a bad record cannot leave half its
        // values behind.
        EXPECT_EQ(BytesOf(copy), good) << c.what;
    }
    EXPECT_FALSE(live.Accepts(nullptr, good.size()));
}

TEST(EffectParamRecordTest, StoredValuesAreClampedWhileNamesAndRangesFollowTheLiveRecord)
{
    EffectParamRecord live = Sample();
    std::vector<unsigned char> stored = BytesOf(live);
    // Stored: other names and ranges, values out of range, a blend mode and transparency too
    // large, a switch of 7 and a text without its terminating zero.
    std::memcpy(&stored[32], "Oud", 4);
    PutU32(stored, 20, static_cast<std::uint32_t>(-1000));
    // With the stored range of -1000 to 1000 a value of 500 would be legal; the live maximum of
    // 128 has to win.
    PutU32(stored, 24, 1000);
    struct Case {
        std::int32_t stored;
        std::int32_t taken;
    };
    // The same live record is reused, as each round writes all the values it checks afterwards.
    for (const Case c : {Case{500, 128}, Case{-500, -127}, Case{17, 17}, Case{INT32_MIN, -127}}) {
        PutU32(stored, 28, static_cast<std::uint32_t>(c.stored));
        stored[10] = 200;
        stored[11] = 250;
        stored[9] = 5;
        PutU32(stored, 100, 7);
        std::memset(&stored[172], 'x', 256);
        ASSERT_TRUE(live.TakeStoredValues(stored.data(), stored.size()));
        EXPECT_EQ(live.GetValue(0), c.taken);
        EXPECT_EQ(live.GetMin(0), -127);
        EXPECT_EQ(live.GetMax(0), 128);
        EXPECT_EQ(live.GetName(0), GString("Contrast"));
        EXPECT_EQ(live.GetMixOp(), 18);
        EXPECT_EQ(live.GetMixTransp(), 100);
        // The stored 5 in this byte is not taken over.
        EXPECT_EQ(live.Bytes()[9], 0);
        EXPECT_EQ(live.GetValue(1), 1);
        EXPECT_EQ(U32(live.Bytes() + 100), 1u);
        EXPECT_EQ(live.GetText(2).GetLength(), 255);
        // All 256 stored bytes were filled, so the last one has to be given up for the terminator.
        EXPECT_EQ(live.Bytes()[172 + 255], 0);
    }
}

TEST(EffectParamRecordTest, AnOverwrittenKindEndsTheEntriesInsteadOfReadingBeyond)
{
    EffectParamRecord r = Sample();
    // A caller copied something else over the record: an unknown kind at the first entry.
    r.Bytes()[16] = 9;
    EXPECT_EQ(r.GetValue(0), 0);
    EXPECT_EQ(r.GetValue(1), 0);
    EXPECT_EQ(r.GetName(2), GString());
    r.SetValue(1, 5); // nothing to write
    EXPECT_EQ(r.Bytes()[16], 9);
    // Eight text entries' worth of count with text kinds everywhere stays inside the storage.
    EffectParamRecord t;
    t.Reset(1);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(t.AddText("t", "v"));
    // Text is the longest kind, so eight of them give the largest record: 16 + 8 * 324 = 2608
    // bytes. The last entry starts at 2284 and ends exactly there.
    EXPECT_EQ(t.GetSize(), EffectParamRecord::kMaxSize);
    EXPECT_EQ(t.GetText(7), GString("v"));
}

} // namespace
