// The platform's UTF-8 decoder: characters of every length, and each kind of malformed sequence
// taking one byte so that decoding resumes right after it.
#include "platform/win32/WinUtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* name;
    std::string text;
    char32_t codePoint; // of the first character, when valid
    std::size_t length;
    // Also the expected result of IsValidUtf8 for the whole text, so each valid text must hold
    // exactly one character and nothing after it.
    bool valid;
};

} // namespace

TEST(Utf8, DecodesTheFirstCharacter)
{
    // The stray continuation text is written as two adjacent literals because a hex escape takes
    // every hex digit that follows; in one literal the A would become part of the escape.
    const Case cases[] = {
        {"ascii", "A", U'A', 1, true},
        {"two bytes", "\xC3\xA4", U'\u00E4', 2, true},
        {"three bytes", "\xE2\x82\xAC", U'\u20AC', 3, true},
        {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
        {"largest", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},
        {"stray continuation", "\x80" "A", 0, 1, false},
        {"never a lead byte", "\xF8\x88\x80\x80\x80", 0, 1, false},
        {"cut short at the end", "\xE2\x82", 0, 1, false},
        {"cut short by an ASCII byte", "\xE2(\xAC", 0, 1, false},
        {"overlong two bytes", "\xC0\xAF", 0, 1, false},
        {"overlong three bytes", "\xE0\x80\xAF", 0, 1, false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", 0, 1, false},
        {"surrogate", "\xED\xA0\x80", 0, 1, false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const lwplatform::Utf8Char got = lwplatform::DecodeUtf8(c.text, 0);
        EXPECT_EQ(got.valid, c.valid);
        EXPECT_EQ(got.length, c.length);
        if (c.valid) {
            EXPECT_EQ(got.codePoint, c.codePoint);
        }
        EXPECT_EQ(lwplatform::IsValidUtf8(c.text), c.valid);
    }
}

TEST(Utf8, DecodingResumesAfterAMalformedByte)
{
    // Nine bytes: a at 0, a two-byte character at 1, the lone 0xFF at 3, the euro sign at 4, and a
    // euro sign without its last byte at 7 and 8.
    const std::string text = "a\xC3\xA4\xFF\xE2\x82\xAC\xE2\x82";
    std::u32string decoded;
    std::size_t invalid = 0;
    // The position moves only by the decoded length, so the loop ends only because a malformed
    // sequence also reports a length of 1.
    for (std::size_t pos = 0; pos < text.size();) {
        const lwplatform::Utf8Char c = lwplatform::DecodeUtf8(text, pos);
        if (c.valid)
            decoded += c.codePoint;
        else
            ++invalid;
        pos += c.length;
    }
    EXPECT_EQ(decoded, U"a\u00E4\u20AC");
    EXPECT_EQ(invalid, 3u); // 0xFF and both bytes of the cut euro sign
    EXPECT_TRUE(lwplatform::IsValidUtf8(""));
    // The length is passed because a plain literal would end at the zero byte, leaving just "a" to
    // be checked.
    EXPECT_TRUE(lwplatform::IsValidUtf8(std::string("a\0b", 3)));
}
