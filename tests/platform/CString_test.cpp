// The library framework's string.
#include "platform/mfc/CString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(CStringTest, ConstructionAndAccess)
{
    EXPECT_STREQ(CString(), "");
    EXPECT_STREQ(CString(nullptr), "");
    EXPECT_STREQ(CString("abc", 2), "ab");
    EXPECT_STREQ(CString("abc", 0), "");
    EXPECT_STREQ(CString(nullptr, 3), "");
    // The count decides the length, not the first NUL: all three bytes are kept.
    EXPECT_EQ(CString(std::string("a\0b", 3).c_str(), 3).GetLength(), 3);
    const CString text("xyz");
    EXPECT_EQ(text.GetLength(), 3);
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_EQ(text.GetAt(0), 'x');
    EXPECT_EQ(text.GetAt(2), 'z');
    EXPECT_EQ(text.GetAt(3), '\0');
    // An index outside the text, on either side, reads as NUL.
    EXPECT_EQ(text.GetAt(-1), '\0');
    EXPECT_EQ(std::strlen(text.GetString()), 3u);
}

TEST(CStringTest, AppendTruncateAndCompare)
{
    CString text("a");
    text += CString("b");
    text += "c";
    // A null pointer adds nothing, so the result below is four letters long.
    text += static_cast<const char*>(nullptr);
    text += 'd';
    EXPECT_EQ(text, "abcd");
    EXPECT_EQ("<" + text + ">", CString("<abcd>"));
    text.Truncate(2);
    EXPECT_EQ(text, "ab");
    // Truncate only shortens: a length beyond the end and a negative one both leave "ab" as it is.
    text.Truncate(5);
    text.Truncate(-1);
    EXPECT_EQ(text, "ab");
    text.Empty();
    EXPECT_TRUE(text.IsEmpty());
    // An empty string compares equal to a null pointer.
    EXPECT_EQ(text, nullptr);
    // Byte order: bytes above 0x7F sort after ASCII.
    EXPECT_LT(CString("Z"), CString("a"));
    // 0xC3 is negative as a signed char, so the comparison has to treat bytes as unsigned to put
    // it after 'a'.
    EXPECT_LT(CString("a"), CString("\xc3\xa9"));
    EXPECT_LT(CString("ab"), CString("abc"));
    EXPECT_NE(CString("a"), CString("A"));
}

} // namespace
