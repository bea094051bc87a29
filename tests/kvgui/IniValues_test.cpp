// The INI value readers: rectangles, colours, flag words, integers, delimited fields and anchored
// point lists, each with its default for missing readers, keys and values.
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVIniFileReader.h"
#include "kvgui/Skin/KVIniValues.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Loads one section of sample values for the tests that read many kinds of value by key. The plain
// TEST cases further down build their own input, and one of them depends on having no CKVGUIUtils
// object alive.
class ValueReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string text = "[v]\n"
                                 "two=5, 6\n"
                                 "four=1 2,3 4\n"
                                 "empty=\n"
                                 "color=255, 128, 0\n"
                                 "wide=300,256,-1\n"
                                 "hex=0x10\n"
                                 "int= -42abc\n"
                                 "huge=99999999999\n"
                                 "base=KVB_OPT_SUBCLASS | KVB_OPT_CREATE\n"
                                 "add=KVB_OPT_INIT\n"
                                 "remove=KVB_OPT_CREATE\n"
                                 "unknown=NO_SUCH_NAME\n";
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // keys being loaded.
        ASSERT_TRUE(reader.LoadFromText(text.c_str(), static_cast<int>(text.size())));
    }
    // Must exist for flag names to resolve; without such an object the flag readers give back
    // their default.
    CKVGUIUtils library;
    CKVIniFileReader reader;
};

TEST_F(ValueReaderTest, RectanglesFillInTextOrderAndDefaultWhenMissing)
{
    const RECT fallback{9, 8, 7, 6};
    struct Case {
        const char* key;
        bool present;
        // The fallback is taken whole or not at all: "5, 6" fills left and top and leaves zeros,
        // not the fallback's 7 and 6. A number too large for an int stops at INT_MAX.
        RECT expected;
    } const cases[] = {{"two", true, {5, 6, 0, 0}},
                       {"four", true, {1, 2, 3, 4}},
                       {"empty", false, fallback},
                       {"absent", false, fallback},
                       {"huge", true, {INT_MAX, 0, 0, 0}}};
    for (const Case& c : cases) {
        // Starts at -1, which no row expects, so a field left unwritten fails the comparison.
        RECT out{-1, -1, -1, -1};
        EXPECT_EQ(ReadRect(&reader, "v", c.key, &out, &fallback), c.present) << c.key;
        EXPECT_EQ(out.left, c.expected.left) << c.key;
        EXPECT_EQ(out.top, c.expected.top) << c.key;
        EXPECT_EQ(out.right, c.expected.right) << c.key;
        EXPECT_EQ(out.bottom, c.expected.bottom) << c.key;
    }
    EXPECT_FALSE(ReadRect(&reader, "v", "four", nullptr, &fallback));
    RECT out{};
    // Without a reader the result is false, but the output is still filled from the fallback: left
    // goes from 0 to 9.
    EXPECT_FALSE(ReadRect(nullptr, "v", "four", &out, &fallback));
    EXPECT_EQ(out.left, 9);
}

TEST_F(ValueReaderTest, ColoursIntegersAndFlags)
{
    EXPECT_EQ(ReadColor(&reader, "v", "color", 7), RGB(255, 128, 0));
    // Each part keeps only its low byte: 300 - 256 = 44, 256 gives 0 and -1 gives 255.
    EXPECT_EQ(ReadColor(&reader, "v", "wide", 7), RGB(44, 0, 255));
    EXPECT_EQ(ReadColor(&reader, "v", "empty", 7), 7u);
    EXPECT_EQ(ReadColor(nullptr, "v", "color", 7), 7u);

    // Digits are read as decimal and end at the x, which gives 0. The key has text, so the default
    // 5 is not used.
    EXPECT_EQ(ReadInt(&reader, "v", "hex", 5), 0);
    EXPECT_EQ(ReadInt(&reader, "v", "int", 5), -42);
    EXPECT_EQ(ReadInt(&reader, "v", "huge", 5), INT_MAX);
    EXPECT_EQ(ReadInt(&reader, "v", "absent", 5), 5);

    EXPECT_EQ(ReadFlags(&reader, "v", "base", 0x80), KVB_OPT_SUBCLASS | KVB_OPT_CREATE);
    // An unknown name adds no bits, and the default is not mixed in, because the key itself is
    // present.
    EXPECT_EQ(ReadFlags(&reader, "v", "unknown", 0x80), 0u);
    EXPECT_EQ(ReadFlags(&reader, "v", "absent", 0x80), 0x80u);
}

TEST_F(ValueReaderTest, FlagsWithChanges)
{
    // The default holds the create bit (2) and a bit no key names (0x10000).
    const DWORD fallback = 0x10000 | KVB_OPT_CREATE;
    // A base with text replaces the default whole, so row one loses 0x10000: SUBCLASS and CREATE,
    // plus INIT, minus CREATE. An absent or empty base starts from the default instead: in row two
    // 0x10002 gains INIT and loses 2, leaving 0x10000 | INIT.
    struct Case {
        const char* base;
        const char* add;
        const char* remove;
        DWORD expected;
    } const cases[] = {
        {"base", "add", "remove", KVB_OPT_SUBCLASS | KVB_OPT_INIT},
        {"absent", "add", "remove", 0x10000 | KVB_OPT_INIT},
        {"base", "absent", "absent", KVB_OPT_SUBCLASS | KVB_OPT_CREATE},
        {"absent", "absent", "absent", fallback},
        {"empty", "add", "absent", fallback | KVB_OPT_INIT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadFlagsWithChanges(&reader, "v", c.base, c.add, c.remove, fallback), c.expected)
            << c.base << " " << c.add << " " << c.remove;
    EXPECT_EQ(ReadFlagsWithChanges(nullptr, "v", "base", "add", "remove", 3), 3u);
}

TEST(ValueReaders, WithoutTheFlagTableFlagsAreTheDefault)
{
    const std::string text = "[v]\nbase=KVB_OPT_CREATE\n";
    CKVIniFileReader reader;
    ASSERT_TRUE(reader.LoadFromText(text.c_str(), static_cast<int>(text.size())));
    // The key is present with a known name, yet the default 9 comes back. This differs from an
    // unknown name while the table is loaded, which gives 0.
    EXPECT_EQ(ReadFlags(&reader, "v", "base", 9), 9u);
    EXPECT_EQ(ReadFlagsWithChanges(&reader, "v", "base", "a", "r", 9), 9u);
    EXPECT_EQ(ParseFlags("KVB_OPT_CREATE", 9), 9u);
}

TEST(ValueReaders, ParsersRefuseNullAndReadLongTextsWhole)
{
    RECT r{};
    COLORREF c = 0;
    EXPECT_FALSE(ParseFourInts(nullptr, &r));
    EXPECT_FALSE(ParseFourInts("1", nullptr));
    EXPECT_FALSE(ParseColor(nullptr, &c));
    // A text far longer than the readers' work buffers parses without harm.
    std::string longText = std::string(5000, ' ') + "1,2,3,4";
    EXPECT_TRUE(ParseFourInts(longText.c_str(), &r));
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.bottom, 4);
}

TEST(ValueReaders, DelimitedFields)
{
    // Fields are counted from 1, so n = 0 finds nothing. ";x;" has three fields, the first and
    // last of them empty but found. A text without the delimiter has no fields at all, not even a
    // first one, and an empty delimiter is refused.
    struct Case {
        const char* text;
        const char* delimiter;
        int n;
        bool found;
        const char* field;
    } const cases[] = {{"a::bb::ccc", "::", 1, true, "a"},   {"a::bb::ccc", "::", 2, true, "bb"},
                       {"a::bb::ccc", "::", 3, true, "ccc"}, {"a::bb::ccc", "::", 4, false, ""},
                       {"a::bb::ccc", "::", 0, false, ""},   {"no delimiter", ";", 1, false, ""},
                       {";x;", ";", 1, true, ""},            {";x;", ";", 3, true, ""},
                       {"abc", "", 1, false, ""}};
    for (const Case& c : cases) {
        char out[16];
        // The filler leaves no zero byte in the buffer, so a field written without its terminator
        // would fail the string comparison.
        std::memset(out, 'Z', sizeof out);
        EXPECT_EQ(GetDelimitedField(c.text, out, sizeof out, c.delimiter, c.n), c.found) << c.text << c.n;
        if (c.found) {
            EXPECT_STREQ(out, c.field);
        }
    }
    // The field is cut to the capacity.
    char small[4];
    // A capacity of 4 leaves room for three characters and the terminator; a cut field still
    // counts as found.
    EXPECT_TRUE(GetDelimitedField("abcdefgh;x", small, sizeof small, ";", 1));
    EXPECT_STREQ(small, "abc");

    int value = 0;
    EXPECT_TRUE(GetDelimitedInt("10|-20|x", &value, "|", 2));
    EXPECT_EQ(value, -20);
    // The third field exists but holds no digits, so the call succeeds and overwrites the earlier
    // -20 with 0.
    EXPECT_TRUE(GetDelimitedInt("10|-20|x", &value, "|", 3));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(GetDelimitedInt("10|-20", nullptr, "|", 1));
    // As with text fields, a number with no delimiter after it is not found.
    EXPECT_FALSE(GetDelimitedInt("10", &value, "|", 1));
}

TEST(ValueReaders, PointListsInGroupsOfFour)
{
    std::vector<PointAnchorRecord> list;
    // Brackets, commas, blanks and semicolons all merely separate numbers, so this text and the
    // next one give the same records.
    EXPECT_EQ(ParsePointList("(1,2,3,4) (5,6,7,8)", &list), 2);
    std::vector<PointAnchorRecord> same;
    EXPECT_EQ(ParsePointList("1 2 3 4;5 6 7 8", &same), 2);
    ASSERT_EQ(same.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(list[i].x, same[i].x);
        EXPECT_EQ(list[i].bottomOffset, same[i].bottomOffset);
    }
    EXPECT_EQ(list[1].x, 5);
    EXPECT_EQ(list[1].bottomOffset, 8);
    // The last number without a separator counts; an incomplete group is dropped.
    EXPECT_EQ(ParsePointList("\t\n 1 2 3 4", &list), 1);
    EXPECT_EQ(list[0].bottomOffset, 4);
    // Six numbers make one full group of four; 5 and 6 are left over.
    EXPECT_EQ(ParsePointList("1 2 3 4 5 6", &list), 1);
    EXPECT_EQ(ParsePointList("", &list), 0);
    EXPECT_EQ(ParsePointList("1 2 3 4", nullptr), 0);
}

TEST(ValueReaders, AnchoredPoints)
{
    // A coordinate of -1 means that the point is measured from the far edge with the matching
    // offset: x = 100 - 5 = 95 for the first point, y = 50 - 7 = 43 for the second.
    const std::vector<PointAnchorRecord> list = {{-1, 10, 5, 0}, {20, -1, 0, 7}};
    const RECT rect{0, 0, 100, 50};
    // The block has room for one point while the list needs two. The array is passed by address so
    // that the call can replace it, and it comes from malloc because the caller releases it with
    // free.
    POINT* points = static_cast<POINT*>(std::malloc(sizeof(POINT)));
    EXPECT_EQ(MakeAnchoredPoints(&points, list, rect), 2);
    EXPECT_EQ(points[0].x, 95);
    EXPECT_EQ(points[0].y, 10);
    EXPECT_EQ(points[1].x, 20);
    EXPECT_EQ(points[1].y, 43);
    POINT* kept = points;
    // An empty list leaves the caller's array in place, neither freed nor moved.
    EXPECT_EQ(MakeAnchoredPoints(&points, {}, rect), 0);
    EXPECT_EQ(points, kept);
    EXPECT_EQ(MakeAnchoredPoints(nullptr, list, rect), 0);
    std::free(points);
    // Coordinates beyond the int range end at its edge.
    POINT* far = nullptr;
    // A plain coordinate counts from the near edge, so x is 10 + INT_MAX and is held at INT_MAX. y
    // is -10 - INT_MAX, which lies below INT_MIN and is held there.
    EXPECT_EQ(MakeAnchoredPoints(&far, {{INT_MAX, -1, 0, INT_MAX}}, RECT{10, INT_MIN + 5, 20, -10}), 1);
    EXPECT_EQ(far[0].x, INT_MAX);
    EXPECT_EQ(far[0].y, INT_MIN);
    std::free(far);
}

} // namespace
