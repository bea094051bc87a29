#include "libs/GCL/GWindows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Windows1252Bytes(const GString& s)
{
    return std::string(s.c_str(), static_cast<std::size_t>(s.GetLength()));
}

TEST(GWindows1252, CodePointsOfTheSet)
{
    struct Case {
        unsigned char byte;
        char32_t codePoint;
    };
    // ASCII, the specials of 0x80..0x9F, an unassigned byte, Latin-1 and the ends of the range.
    const Case cases[] = {{0x00, 0x0000}, {'A', U'A'},     {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081},
                          {0x8A, 0x0160}, {0x8D, 0x008D},  {0x92, 0x2019}, {0x99, 0x2122}, {0x9F, 0x0178},
                          {0xA0, 0x00A0}, {0xE9, 0x00E9},  {0xFF, 0x00FF}};
    for (const Case& c : cases) {
        EXPECT_EQ(Windows1252ToUnicode(c.byte), c.codePoint) << int(c.byte);
        unsigned char back = 0;
        ASSERT_TRUE(UnicodeToWindows1252(c.codePoint, back)) << int(c.byte);
        EXPECT_EQ(back, c.byte);
    }
}

TEST(GWindows1252, CodePointsOutsideTheSetAreRefused)
{
    // C1 controls the set gives to other characters, and characters it lacks.
    for (char32_t cp : {char32_t{0x80}, char32_t{0x9F}, char32_t{0x100}, char32_t{0x2713}, char32_t{0x1F600}}) {
        unsigned char out = 0x55;
        EXPECT_FALSE(UnicodeToWindows1252(cp, out)) << std::hex << static_cast<unsigned>(cp);
        EXPECT_EQ(out, 0x55);
    }
}

TEST(GWindows1252, EveryByteSurvivesTheTripThroughUtf8)
{
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    const GString utf8 = Windows1252ToUtf8(all.data(), 256);
    EXPECT_EQ(Windows1252Bytes(Utf8ToWindows1252(utf8)), all);
    EXPECT_EQ(Windows1252Bytes(Windows1252ToUtf8("\x80\xE9", 2)), "\xE2\x82\xAC\xC3\xA9");
}

TEST(GWindows1252, Utf8CharactersOutsideTheSetOrMalformedAreLeftOut)
{
    struct Case {
        const char* utf8;
        const char* expected;
    };
    const Case cases[] = {
        {"H\xC3\xA9\xE2\x82\xAC", "H\xE9\x80"},  // e acute, euro sign
        {"a\xE2\x9C\x93" "b", "ab"},             // check mark
        {"a\xF0\x9F\x98\x80" "b", "ab"},         // four-byte form
        {"a\xC3", "a"},                          // cut sequence
        {"a\x80" "b", "ab"},                     // stray continuation byte
        {"a\xC0\xA9" "b", "ab"},                 // overlong form
        {"a\xED\xA0\x80" "b", "ab"},             // surrogate
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Windows1252Bytes(Utf8ToWindows1252(c.utf8)), c.expected) << c.utf8;
}

// Outside text: well-formed UTF-8 stays as it is, anything else is read as Windows-1252, so the
// result is always well-formed.
TEST(GWindows1252, OutsideTextBecomesValidUtf8)
{
    struct Case {
        const char* bytes;
        bool valid;
        const char* expected;
    };
    const Case cases[] = {
        {"plain", true, "plain"},
        {"caf\xC3\xA9", true, "caf\xC3\xA9"},                 // UTF-8 kept
        {"caf\xE9", false, "caf\xC3\xA9"},                     // Windows-1252 e acute
        {"5700 \x96 7100K", false, "5700 \xE2\x80\x93 7100K"}, // en dash
        {"a\xC0\xA9", false, "a\xC3\x80\xC2\xA9"},            // overlong form read byte by byte
        {"a\xC3", false, "a\xC3\x83"},                         // cut sequence
        {"", true, ""},
    };
    for (const Case& c : cases) {
        const int length = static_cast<int>(std::string(c.bytes).size());
        EXPECT_EQ(IsValidUtf8(c.bytes, length), c.valid) << c.bytes;
        const GString out = OutsideTextToUtf8(c.bytes, length);
        EXPECT_EQ(Windows1252Bytes(out), c.expected) << c.bytes;
        EXPECT_TRUE(IsValidUtf8(out.c_str(), out.GetLength()));
    }
}

} // namespace
