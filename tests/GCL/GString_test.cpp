/*
 * Pins the behaviour of GString and GStringVector: buffer capacities, copying and moving, text
 * operations, number conversion, formatting and the length-prefixed stream format. Capacity tests
 * check exact buffer sizes, so a change to the growth or shrink rule shows up here even when the
 * text stays right. Table-driven tests feed rows of input and expected output through one loop and
 * print the row's input on failure. The stream tests write and read through GMemStream, and
 * OpaqueStream stands beside it as a source that cannot be measured, built from bytes that
 * LengthPrefix puts in front of a text.
 */
#include "libs/GCL/GString.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "libs/GCL/GMemStream.h"
#include "libs/GCL/GStream.h"
#include "tests/support/OutsideTools.h"

namespace {

// Copies by stored length and not up to the first NUL, so a piece with a wrong length would show
// as a mismatch.
std::vector<std::string> Pieces(const GStringVector& v)
{
    std::vector<std::string> out;
    for (const GString& s : v)
        out.emplace_back(s.c_str(), static_cast<std::size_t>(s.GetLength()));
    return out;
}

// A stream that hands out a fixed byte sequence and cannot tell how much is left, like a filter
// stream laid over another.
class OpaqueStream : public GStream {
public:
    explicit OpaqueStream(std::string data) : GStream(0), m_data(std::move(data)) {}
    // Refusing to seek also keeps a reader from finding the size by jumping to the end and back.
    bool Seek(std::int32_t, int) override { return false; }
    std::int32_t Tell() const override { return static_cast<std::int32_t>(m_pos); }
    int GetChar() override { return m_pos < m_data.size() ? static_cast<unsigned char>(m_data[m_pos++]) : -1; }
    int PutChar(int) override { return -1; }
    // Gives what is left when less than count remains, and 0 at the end, so a reader sees a short
    // read and not an error.
    std::int32_t Read(void* buffer, std::int32_t count) override
    {
        // Noted before the count is cut to the remaining bytes, so an oversized request is caught
        // even when the stream holds only three.
        m_largestRequest = std::max(m_largestRequest, count);
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), m_data.size() - m_pos);
        std::memcpy(buffer, m_data.data() + m_pos, n);
        m_pos += n;
        return static_cast<std::int32_t>(n);
    }
    std::int32_t Write(const void*, std::int32_t) override { return 0; }
    bool SetSize(std::int32_t) override { return false; }
    bool HasError() const override { return false; }
    bool IsEof() const override { return m_pos >= m_data.size(); }
    bool Flush() override { return true; }

    std::int32_t m_largestRequest = 0;

private:
    std::string m_data;
    std::size_t m_pos = 0;
};

// Builds the four bytes with the lowest first: 3 becomes 03 00 00 00. The braces list the
// characters one by one, so zero bytes stay in the string; a plain C string would end at the first
// of them.
std::string LengthPrefix(std::uint32_t n)
{
    return std::string{static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff),
                       static_cast<char>((n >> 16) & 0xff), static_cast<char>((n >> 24) & 0xff)};
}

}  // namespace

// Capacity counts the terminating NUL and is rounded up to a power of two: "abc" needs 4 and gets
// 4, 31 characters need 32, and 32 characters need 33 and get 64. Empty text takes a single byte,
// while the default constructor starts at 32.
TEST(GStringCapacity, StartingCapacities)
{
    EXPECT_EQ(GString().GetCapacity(), 32);
    EXPECT_EQ(GString("").GetCapacity(), 1);
    EXPECT_EQ(GString(static_cast<const char*>(nullptr)).GetCapacity(), 1);
    GString empty("");
    EXPECT_EQ(GString(empty).GetCapacity(), 1);
    GString defaulted;
    // A copy is sized by its text, not by the source's buffer: 32 in the source, 1 in the copy.
    EXPECT_EQ(GString(defaulted).GetCapacity(), 1);

    // An integer argument becomes its decimal text and is not a size to reserve. The number
    // constructors start with the same 1024 bytes as Format.
    GString seven(7);
    EXPECT_EQ(seven.GetCapacity(), 1024);
    EXPECT_EQ(seven.GetLength(), 1);
    EXPECT_EQ(seven, "7");
    EXPECT_EQ(GString(7u).GetCapacity(), 1024);
    EXPECT_EQ(GString(1.5, 2).GetCapacity(), 1024);

    EXPECT_EQ(GString("abc").GetCapacity(), 4);
    EXPECT_EQ(GString(std::string(31, 'x').c_str()).GetCapacity(), 32);
    EXPECT_EQ(GString(std::string(32, 'x').c_str()).GetCapacity(), 64);
}

// The default 32 bytes hold 31 characters and the NUL, so the 32nd append is the first to grow.
// The length is noted after the append, which is why the list reads 32, 64 and so on. The growth
// at 512 leads to 1024, enough for all 600.
TEST(GStringCapacity, AppendingGrowsOnlyAtPowersOfTwo)
{
    GString s;
    std::vector<int> growthAt;
    int capacity = s.GetCapacity();
    for (int i = 0; i < 600; ++i) {
        s += 'x';
        if (s.GetCapacity() != capacity) {
            growthAt.push_back(s.GetLength());
            capacity = s.GetCapacity();
        }
        // Checked after each append, so a missing terminator is caught at the length where it
        // first happens.
        ASSERT_EQ(s.c_str()[s.GetLength()], '\0');
    }
    EXPECT_EQ(growthAt, (std::vector<int>{32, 64, 128, 256, 512}));
    EXPECT_EQ(s.GetCapacity(), 1024);
}

// Reserve takes a count of characters, adds one for the NUL and rounds up to a power of two. A
// count of 10 wants 16, and 512 is more than twice that, so the buffer shrinks. A count of 127
// wants exactly 128 and shrinks too, while 32 wants 33 and so grows from 32 to 64.
TEST(GStringCapacity, ReserveKeepsOrShrinks)
{
    struct Case {
        int start;     // capacity reached first
        int count;     // then reserved
        int expected;  // capacity afterwards
    };
    const Case cases[] = {
        {128, 0, 128},   // buffers up to 128 never shrink
        {128, 10, 128},
        {512, 10, 16},   // larger ones shrink when more than twice the need
        {512, 200, 512}, // wanted 256: at most twice, kept
        {512, 127, 128},
        {32, 31, 32},
        {32, 32, 64},
    };
    for (const Case& c : cases) {
        GString s;
        // One less than the wanted capacity, because the NUL takes the last byte: Reserve(127) on
        // a new string gives 128.
        s.Reserve(c.start - 1);
        ASSERT_EQ(s.GetCapacity(), c.start);
        s.Reserve(c.count);
        EXPECT_EQ(s.GetCapacity(), c.expected) << c.start << " reserve " << c.count;
    }
}

// Format asks for 1024 bytes under the same shrink rule as Reserve. A 2048-byte buffer is exactly
// twice that, not more, so it is kept although "12" needs three bytes.
TEST(GStringCapacity, FormatReserves1024AndKeeps2048)
{
    GString s;
    s.Format("%s", "x");
    EXPECT_EQ(s.GetCapacity(), 1024);
    GString big;
    big.Reserve(2047);
    big.Format("%d", 12);
    EXPECT_EQ(big.GetCapacity(), 2048);
    EXPECT_EQ(big, "12");
}

TEST(GStringCapacity, ImpossibleSizeThrowsAndKeepsTheText)
{
    GString s("keep");
    // One character above the limit must be refused before the old buffer is touched, or the text
    // checked next would be lost.
    EXPECT_THROW(s.Reserve(GString::kMaxLength + 1), GExNoMemory);
    EXPECT_EQ(s, "keep");
}

// Each copy is changed in a different way, by index and by append, and the source must show
// neither change.
TEST(GString, CopiesAreDeep)
{
    GString a("abc");
    GString b(a);
    GString c;
    c = a;
    b[0] = 'X';
    c += "d";
    EXPECT_EQ(a, "abc");
    EXPECT_EQ(b, "Xbc");
    EXPECT_EQ(c, "abcd");
    // Different addresses prove that the two strings don't share a buffer, even one that would be
    // split on the first write.
    EXPECT_NE(a.c_str(), b.c_str());
}

// A moved-from string is an empty string and not a broken one: c_str() still points to a NUL, and
// both append and assignment work on it. The test covers the move constructor with a and the move
// assignment with b.
TEST(GString, MovedFromStringStaysUsable)
{
    GString a("abc");
    GString b(std::move(a));
    EXPECT_EQ(b, "abc");
    EXPECT_STREQ(a.c_str(), "");  // NOLINT: checking the moved-from state on purpose
    a += "x";
    EXPECT_EQ(a, "x");
    GString c("zz");
    c = std::move(b);
    EXPECT_EQ(c, "abc");
    b = "again";
    EXPECT_EQ(b, "again");
}

// The source may lie inside the string that is being changed. An append that grows the buffer, or
// an assignment that shifts text within it, must not read bytes already freed or overwritten.
TEST(GString, AssignAndAppendFromOwnText)
{
    GString s("hello world");
    // Eleven characters sit in 16 bytes and 22 need 32, so the buffer is replaced while it is also
    // the source.
    s += s;
    EXPECT_EQ(s, "hello worldhello world");
    s += s.c_str() + 11;
    EXPECT_EQ(s, "hello worldhello worldhello world");
    // Source and target overlap here: the text moves six places to the left inside its own buffer.
    s = s.c_str() + 6;
    EXPECT_EQ(s, "worldhello worldhello world");

    // A large buffer shrinks on assignment: the source inside it must survive.
    GString big(std::string(600, 'a').append("tail").c_str());
    // 604 characters take 1024 bytes while "tail" needs only 8, so this assignment replaces the
    // buffer that holds its source.
    big = big.c_str() + 600;
    EXPECT_EQ(big, "tail");
}

TEST(GString, AppendAndConcatenate)
{
    GString s("a");
    s += GString("b");
    s += "c";
    // Appending a null pointer adds nothing, and assigning one further down empties the string.
    s += static_cast<const char*>(nullptr);
    s += 'd';
    EXPECT_EQ(s, "abcd");
    EXPECT_EQ(GString("x") + GString("y"), "xy");
    EXPECT_EQ("x" + GString("y"), "xy");
    s.Clear();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(s.c_str(), "");
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s, "");
}

// The start may run from 0 to the length minus the sought length, here 6 - 3 = 3 for "abc".
// Outside that range, and for an empty sought text, the answer is -1, the same as for no match.
TEST(GString, Find)
{
    const GString s("abcabc");
    EXPECT_EQ(s.Find("bc"), 1);
    EXPECT_EQ(s.Find("bc", 2), 4);
    EXPECT_EQ(s.Find("abc", 3), 3);  // a match ending at the last character
    EXPECT_EQ(s.Find("abc", 4), -1); // start beyond length minus the sought length
    EXPECT_EQ(s.Find(""), -1);
    EXPECT_EQ(s.Find("a", -1), -1);
    EXPECT_EQ(s.Find("x"), -1);
    EXPECT_EQ(s.Find("abcabcd"), -1);
}

// The result is the index, counted from the left, where the last match begins: "ab" in "abab"
// gives 2. Unlike some string classes, an empty sought text is not found at the end but gives -1.
TEST(GString, ReverseFind)
{
    EXPECT_EQ(GString("C:\\dir\\").ReverseFind("\\"), 6);
    EXPECT_EQ(GString("name.").ReverseFind("."), 4);
    EXPECT_EQ(GString("abc").ReverseFind("abc"), 0);
    EXPECT_EQ(GString("abab").ReverseFind("ab"), 2);
    EXPECT_EQ(GString("ab").ReverseFind("abc"), -1);
    EXPECT_EQ(GString("ab").ReverseFind(""), -1);
}

// A count that runs past the end is cut to what is there, but a bad start is not moved into range:
// Mid(-1, 2) is empty and not "a". Negative counts give empty text in all three methods.
TEST(GString, MidLeftRight)
{
    const GString s("abcdef");
    EXPECT_EQ(s.Mid(2), "cdef");
    EXPECT_EQ(s.Mid(2, 2), "cd");
    EXPECT_EQ(s.Mid(2, 100), "cdef");
    EXPECT_EQ(s.Mid(6), "");
    EXPECT_EQ(s.Mid(7), "");      // start beyond the end
    EXPECT_EQ(s.Mid(-1, 2), "");
    EXPECT_EQ(s.Mid(1, -5), "");
    EXPECT_EQ(s.Left(2), "ab");
    EXPECT_EQ(s.Left(10), "abcdef");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Right(2), "ef");
    EXPECT_EQ(s.Right(6), "abcdef");
    EXPECT_EQ(s.Right(10), "abcdef");
    EXPECT_EQ(s.Right(-2), "");
}

// A separator ends a piece, so "a;;b;" gives "a", "" and "b" with nothing after the last one. Text
// behind the last separator counts only when it is not empty. Matching goes from left to right
// without overlap: "a:::b" split at "::" leaves ":b".
TEST(GString, Split)
{
    struct Case {
        const char* text;
        const char* separator;
        std::vector<std::string> pieces;
    };
    // The literals with \xC3 are broken before a and b because those letters are hex digits and
    // would become part of the escape.
    const Case cases[] = {
        {"a;;b;", ";", {"a", "", "b"}},
        {";a", ";", {"", "a"}},
        {";", ";", {""}},
        {"", ";", {}},
        {"abc", "", {"abc"}},
        {"abc", ";", {"abc"}},
        {"a::b::", "::", {"a", "b"}},
        {"a;b;;", ";", {"a", "b", ""}},
        {"a:::b", "::", {"a", ":b"}},
        {"x", "xyz", {"x"}},
        {"\xC3" "a\xC3\xC3" "b\xC3", "\xC3", {"", "a", "", "b"}},  // a byte above 127
        {"0123456789abcde;0123456789abcde;;", ";", {"0123456789abcde", "0123456789abcde", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pieces(GString(c.text).Split(c.separator)), c.pieces) << "'" << c.text << "'";
    // Lines of more pieces than a split makes before its vector, with and without a last piece:
    // the pieces and their capacities are those of Mid.
    for (const char* sep : {";", "::"})
        for (int fields : {63, 64, 65, 130})
            for (bool trailing : {false, true}) {
                std::string line;
                std::vector<std::string> want;
                for (int i = 0; i < fields; ++i) {
                    // Lengths run through 0 to 6. Field number 63 is empty since 63 % 7 = 0, so of
                    // the four field counts only 64 ends in an empty field; the others end with 6,
                    // 1 and 3 characters.
                    want.push_back(std::string(static_cast<std::size_t>(i % 7), 'a' + static_cast<char>(i % 26)));
                    line += want.back() + (i + 1 < fields || trailing ? sep : "");
                }
                // Happens for 64 fields without a trailing separator, where 63 pieces are
                // expected.
                if (!want.empty() && want.back().empty() && !trailing)
                    want.pop_back(); // an empty last field without separator is no piece
                const GStringVector pieces = GString(line.c_str()).Split(sep);
                EXPECT_EQ(Pieces(pieces), want) << fields << " fields, separator " << sep;
                for (std::size_t k = 0; k < pieces.size(); ++k) {
                    // Compared with a string made by Mid instead of fixed numbers, so the check
                    // follows the capacity rule if that changes.
                    EXPECT_EQ(pieces[k].GetCapacity(), GString(want[k].c_str()).Mid(0).GetCapacity()) << k;
                    EXPECT_EQ(std::strlen(pieces[k].c_str()), want[k].size()) << k; // NUL-terminated
                }
            }
}

// Separators go between pieces only, and empty pieces keep their place: "a", "" and "c" give "a, ,
// c". Contains compares whole pieces and respects case.
TEST(GString, JoinAndContains)
{
    GStringVector v;
    EXPECT_EQ(v.Join(","), "");
    v.push_back("a");
    EXPECT_EQ(v.Join(","), "a");
    v.push_back("");
    v.push_back("c");
    EXPECT_EQ(v.Join(", "), "a, , c");
    EXPECT_TRUE(v.Contains("c"));
    EXPECT_TRUE(v.Contains(""));
    EXPECT_FALSE(v.Contains("C"));
}

// The search goes on behind each match, so matches don't overlap: in "aaa" the first "aa" becomes
// "b" and the single "a" left over stays, giving "ba".
TEST(GString, ReplaceEveryOccurrence)
{
    struct Case {
        const char* text;
        const char* seek;
        const char* with;
        const char* expected;
    };
    const Case cases[] = {
        {"Save &As", "&", "", "Save As"},
        {"a,b,", ",", ";", "a;b;"},      // an occurrence at the very end is replaced too
        {"a", "a", "b", "b"},            // a text that is the sought text alone
        {",a", ",", ";", ";a"},
        {"abc", "", "x", "abc"},         // an empty sought text changes nothing
        {"aaa", "aa", "b", "ba"},
        {"x", "y", "z", "x"},
        {"", "a", "b", ""},
        {"a.b.c", ".", "::", "a::b::c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GString(c.text).Replace(c.seek, c.with), c.expected) << "'" << c.text << "'";
}

// Only the sign of the result is fixed. A text sorts before any longer text that begins with it,
// and capitals sort before small letters because 'B' is 0x42 and 'a' is 0x61.
TEST(GString, Compare)
{
    EXPECT_LT(GString("ab").Compare(GString("abc")), 0);
    EXPECT_LT(GString("abc").Compare(GString("abd")), 0);
    EXPECT_LT(GString("B").Compare(GString("a")), 0);
    EXPECT_GT(GString("abc").Compare(GString("ab")), 0);
    EXPECT_EQ(GString("abc").Compare(GString("abc")), 0);
    EXPECT_EQ(GString("").Compare(GString()), 0);
    // Bytes compare as unsigned values: UTF-8 lead bytes sort after ASCII.
    EXPECT_GT(GString("\xc3\xa4").Compare(GString("z")), 0);
    EXPECT_LT(GString("ab").Compare("abc"), 0);
    // Compare treats a null pointer as empty text, which the == operator does not do.
    EXPECT_EQ(GString("").Compare(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(GString("ABC").CompareNoCase(GString("abc")), 0);
    EXPECT_LT(GString("abc").CompareNoCase(GString("ABD")), 0);
    EXPECT_TRUE(GString("ab") < GString("abc"));
    EXPECT_FALSE(GString("abc") < GString("abc"));
}

// With a null pointer both == and != answer false, so one cannot be written as the negation of the
// other, and code that tests for null this way takes neither branch.
TEST(GString, EqualityAgainstNullIsAlwaysFalse)
{
    const char* none = nullptr;
    const GString empty("");
    EXPECT_FALSE(empty == none);
    EXPECT_FALSE(empty != none);
    EXPECT_FALSE(none == empty);
    EXPECT_FALSE(none != empty);
    EXPECT_TRUE(GString("a") == "a");
    EXPECT_TRUE("a" == GString("a"));
    EXPECT_TRUE(GString("a") != "A");
    EXPECT_FALSE(GString("ab") == "a");
}

// The bytes c3 84 and c3 a4 are the UTF-8 forms of one accented letter in both cases. They must
// pass unchanged, since altering single bytes could break a multi-byte character.
TEST(GString, CaseMappingChangesOnlyAsciiLetters)
{
    EXPECT_EQ(GString("AbC-9\xc3\x84").ToLower(), "abc-9\xc3\x84");
    EXPECT_EQ(GString("aBc-9\xc3\xa4").ToUpper(), "ABC-9\xc3\xa4");
}

// Both conversions return true even when there is no number and then store 0, so the result cannot
// tell "0" from "abc". Parsing skips leading blanks and stops at the first character that doesn't
// fit; integers out of range end at the nearest limit.
TEST(GString, ToIntAndToDouble)
{
    struct IntCase {
        const char* text;
        int value;
    };
    const IntCase ints[] = {{"42", 42}, {"  -17x", -17}, {"+5", 5}, {"abc", 0}, {"", 0},
                            {"12.9", 12}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
    for (const IntCase& c : ints) {
        // Starts at -1 so that a stored 0 can be told from a value never written.
        int v = -1;
        EXPECT_TRUE(GString(c.text).ToInt(v));
        EXPECT_EQ(v, c.value) << c.text;
    }
    double d = -1;
    EXPECT_TRUE(GString(" 2.5e1z").ToDouble(d));
    EXPECT_DOUBLE_EQ(d, 25.0);
    EXPECT_TRUE(GString("x").ToDouble(d));
    EXPECT_EQ(d, 0.0);
}

TEST(GString, NumbersUseTheDecimalPointInAnyLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(GString(1.5, 2), "1.50");
    // Negative digits select the six decimals that printf uses by default.
    EXPECT_EQ(GString(0.25, -1), "0.250000");
    double d = 0;
    GString("3.75").ToDouble(d);
    EXPECT_DOUBLE_EQ(d, 3.75);
    // Restored before the requirement check, so later tests get their locale back however that
    // check ends.
    std::setlocale(LC_ALL, previous.c_str());
    LW_REQUIRE_OUTSIDE(german, "locale de_DE.UTF-8 (checked in the C locale only)");
}

TEST(GString, NumberConstructors)
{
    EXPECT_EQ(GString(-12), "-12");
    // Above the signed 32-bit limit, so it comes out right only through the unsigned constructor.
    EXPECT_EQ(GString(4000000000u), "4000000000");
    EXPECT_EQ(GString(2.0 / 3.0, 3), "0.667");
    EXPECT_EQ(GString(2.5, 0), "2");  // round half to even, as the C library does
}

// The result is 5002 characters, which with the NUL take 8192 bytes. At the edge, 1023 characters
// and the NUL fill 1024 bytes exactly, and one more character forces a larger buffer.
TEST(GString, FormatLongResultsAreKeptWhole)
{
    const std::string longText(5000, 'q');
    GString s;
    s.Format("<%s>", longText.c_str());
    EXPECT_EQ(s.GetLength(), 5002);
    EXPECT_EQ(std::string(s.c_str()), "<" + longText + ">");
    EXPECT_EQ(s.GetCapacity(), 8192);
    // Exactly the edge of the first buffer.
    s.Format("%s", std::string(1023, 'a').c_str());
    EXPECT_EQ(s.GetLength(), 1023);
    s.Format("%s", std::string(1024, 'a').c_str());
    EXPECT_EQ(s.GetLength(), 1024);
    EXPECT_EQ(s.c_str()[1024], '\0');
}

// The arguments point into the string that receives the result, so the old text must stay readable
// until formatting is done. With 3000 characters the 4096-byte buffer is more than twice the 1024
// that Format asks for, so the shrink rule applies as well.
TEST(GString, FormatMayReadItsOwnText)
{
    GString s("abc");
    s.Format("%s-%s", s.c_str(), s.c_str());
    EXPECT_EQ(s, "abc-abc");
    GString big(std::string(3000, 'z').c_str());
    big.Format("%s!", big.c_str());
    EXPECT_EQ(big.GetLength(), 3001);
    EXPECT_EQ(big[3000], '!');
}

// The format is a four-byte length, lowest byte first, then the characters without a NUL: 4 + 3 =
// 7 bytes.
TEST(GStringStream, WriteProducesLengthThenBytes)
{
    unsigned char buffer[16] = {};
    GMemStream stream(buffer, static_cast<std::int32_t>(sizeof buffer));
    ASSERT_TRUE(GString("abc").Write(stream));
    EXPECT_EQ(stream.Tell(), 7);
    const unsigned char expected[7] = {0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63};
    EXPECT_EQ(std::memcmp(buffer, expected, 7), 0);

    ASSERT_TRUE(stream.Seek(0, 0));
    GString back("old");
    EXPECT_TRUE(back.Read(stream));
    EXPECT_EQ(back, "abc");
}

// "abc" needs seven bytes: with five the length fits but only one character does. With three, not
// even the length of an empty string fits.
TEST(GStringStream, WriteFailsWhenTheStreamIsFull)
{
    unsigned char buffer[5] = {};
    GMemStream stream(buffer, 5);
    EXPECT_FALSE(GString("abc").Write(stream));
    GMemStream tiny(buffer, 3);
    EXPECT_FALSE(GString("").Write(tiny));
}

TEST(GStringStream, RoundTripOfEmptyAndBinaryText)
{
    unsigned char buffer[64] = {};
    GMemStream stream(buffer, static_cast<std::int32_t>(sizeof buffer));
    GString binary("a");
    // The single-character append stores the NUL as data; in a literal passed as a C string it
    // would end the text.
    binary += '\0';
    binary += "b\xff";
    ASSERT_TRUE(GString("").Write(stream));
    ASSERT_TRUE(binary.Write(stream));
    ASSERT_TRUE(stream.Seek(0, 0));
    // Starts with text, so reading a length of 0 has to clear it. The second read works only if
    // the first consumed exactly four bytes.
    GString first("x"), second;
    EXPECT_TRUE(first.Read(stream));
    EXPECT_TRUE(second.Read(stream));
    EXPECT_EQ(first, "");
    EXPECT_EQ(second, binary);
    // Four bytes are a, NUL, b and ff, so a string cut at the NUL would fail here.
    EXPECT_EQ(second.GetLength(), 4);
}

// A failed read doesn't keep the old text or the part that did arrive. The prefix FFFFFFFF is -1
// as a signed length, and 7FFFFFF0 is positive but promises almost two gigabytes with three bytes
// behind it.
TEST(GStringStream, BadInputLeavesTheStringEmpty)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"nothing", ""},
        {"half a length", std::string("\x03\x00", 2)},
        {"ends after the length", LengthPrefix(3)},
        {"short text", LengthPrefix(3) + "ab"},
        {"negative length", LengthPrefix(0xFFFFFFFFu) + "abc"},
        {"length beyond the stream", LengthPrefix(0x7FFFFFF0u) + "abc"},
    };
    for (const Case& c : cases) {
        std::string data = c.bytes;
        GMemStream mem(data.data(), static_cast<std::int32_t>(data.size()), 0);
        GString s("previous text");
        EXPECT_FALSE(s.Read(mem)) << c.name;
        EXPECT_EQ(s, "") << c.name;

        OpaqueStream opaque(c.bytes);
        GString t("previous text");
        EXPECT_FALSE(t.Read(opaque)) << c.name << " (stream without a size)";
        EXPECT_EQ(t, "") << c.name;
        // A reader that trusted the prefix would ask for the whole promised length at once; 65536
        // bytes is the most it may request.
        EXPECT_LE(opaque.m_largestRequest, 1 << 16) << c.name;
    }
}

// 3 MiB and 5 bytes are 48 full blocks of 65536 and a rest of 5, so the text has to be joined from
// at least 49 reads, the last one partial.
TEST(GStringStream, StreamWithoutSizeReadsLongTextInSteps)
{
    const std::string text(3 * 1024 * 1024 + 5, 'k');
    OpaqueStream opaque(LengthPrefix(static_cast<std::uint32_t>(text.size())) + text);
    GString s;
    ASSERT_TRUE(s.Read(opaque));
    EXPECT_EQ(s.GetLength(), static_cast<int>(text.size()));
    EXPECT_EQ(std::string(s.c_str()), text);
    EXPECT_LE(opaque.m_largestRequest, 1 << 16);
}
