// The class library's string: 1-based positions, never a null c_str, value semantics.
#include "platform/vcl/AnsiString.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(AnsiStringTest, ConstructionAndValueSemantics)
{
    const AnsiString empty;
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_STREQ(AnsiString(static_cast<const char*>(nullptr)).c_str(), "");
    // The count limits how many characters are taken, and a negative count gives an empty string.
    EXPECT_EQ(AnsiString("abc", 2), "ab");
    EXPECT_EQ(AnsiString("abc", -1), "");
    EXPECT_EQ(AnsiString(-42), "-42");

    // The accented letter is two bytes in UTF-8, so the length is 3 + 2 = 5.
    AnsiString a("caf\xc3\xa9");  // lengths are bytes
    EXPECT_EQ(a.Length(), 5);
    AnsiString b = a;
    b += "!";
    EXPECT_EQ(a, "caf\xc3\xa9");  // copies are independent
    EXPECT_EQ(b, "caf\xc3\xa9!");
    EXPECT_EQ("x" + AnsiString("y") + AnsiString("z"), "xyz");
    EXPECT_TRUE(AnsiString("a") < AnsiString("b"));
    EXPECT_TRUE(AnsiString("ab") > AnsiString("a"));
    // A null pointer compares as an empty string: unequal to "a", equal to a default-constructed
    // string.
    EXPECT_FALSE(AnsiString("a") == static_cast<const char*>(nullptr));
    EXPECT_TRUE(AnsiString() == static_cast<const char*>(nullptr));
}

TEST(AnsiStringTest, OneBasedPositions)
{
    const AnsiString s("Hello");
    EXPECT_EQ(s[1], 'H');
    EXPECT_EQ(s[5], 'o');
    // Positions just outside 1..5 read as a null character.
    EXPECT_EQ(s[0], '\0');
    EXPECT_EQ(s[6], '\0');

    struct Case {
        int index, count;
        const char* expected;
    };
    // A count past the end is cut, so {4, 10} gives "lo"; start 0 acts like 1.
    const Case cases[] = {{1, 2, "He"}, {4, 10, "lo"}, {5, 1, "o"}, {6, 1, ""}, {0, 2, "He"}, {2, 0, ""}, {2, -1, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(s.SubString(c.index, c.count), c.expected) << c.index << "," << c.count;

    // The first of the two matches, at 3 and 4, wins; 0 means not found, also for an empty search
    // text.
    EXPECT_EQ(s.Pos("l"), 3);
    EXPECT_EQ(s.Pos("Hello"), 1);
    EXPECT_EQ(s.Pos("x"), 0);
    EXPECT_EQ(s.Pos(""), 0);
}

TEST(AnsiStringTest, TrimCaseAndNumbers)
{
    EXPECT_EQ(AnsiString(" \t a b \r\n").Trim(), "a b");
    EXPECT_EQ(AnsiString("   ").Trim(), "");
    // Only the ASCII letters change; the two bytes of the accented letter stay as they are.
    EXPECT_EQ(AnsiString("MiXed \xc3\xa9").UpperCase(), "MIXED \xc3\xa9");
    EXPECT_EQ(AnsiString("MiXed").LowerCase(), "mixed");

    struct Case {
        const char* text;
        int expected;
    };
    // The default -1 comes back unless the whole text is a decimal int; 2147483648 is one above
    // the largest.
    const Case cases[] = {{"42", 42}, {" -7 ", -7}, {"+3", 3}, {"", -1}, {"12abc", -1}, {"abc", -1},
                          {"2147483647", 2147483647}, {"2147483648", -1}, {"0x10", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(AnsiString(c.text).ToIntDef(-1), c.expected) << c.text;
}

} // namespace
