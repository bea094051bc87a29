/*
 * Runs the settings reader and writer against a real file in the temporary directory. Most tests
 * store text under a section and key, then read it back as a number, a flag or a string to show
 * how it is parsed and when the default is used. Each test gets a file of its own, removed before
 * and after it, so no key survives from one test to another.
 */
#include "libs/GCL/GIniFile.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinProfile.h"
#include "tests/support/OutsideTools.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace {

class GIniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[MAX_PATH + 1] = {};
        // The call returns 0 on failure. Stopping here keeps the test from using a path without a
        // directory.
        ASSERT_GT(::GetTempPathA(sizeof dir, dir), 0u);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The temporary path ends with a backslash, so the file name can be appended directly. The
        // test's name in it keeps the files of different tests apart, and a file left by an
        // interrupted run is deleted next.
        m_name = GFileName(dir) + "ini_" + info->name() + ".ini";
        ::DeleteFileA(m_name.c_str());
    }
    void TearDown() override { ::DeleteFileA(m_name.c_str()); }

    GFileName m_name;
};

} // namespace

TEST_F(GIniFileTest, ReadIntTable)
{
    GIniFile ini(m_name);
    struct Case {
        const char* text;  // null: key missing
        int def;
        int expected;
    };
    // The default applies only to a missing key. Text without a leading number gives 0, not the
    // default of 7, while "12px" gives the 12 in front. Numbers outside the 32-bit range stop at
    // its limits.
    const Case cases[] = {
        {nullptr, 7, 7},   {"abc", 7, 0},     {"12px", 7, 12},        {"-42", 7, -42},
        {" 15", 7, 15},    {"+3", 7, 3},      {"99999999999", 7, 2147483647},
        {"-99999999999", 7, -2147483647 - 1}, {nullptr, -5, -5},
    };
    for (const Case& c : cases) {
        // Removes the text of the previous case, so that a null entry really meets a missing key.
        // The result is ignored because there may be nothing to delete yet.
        ini.DeleteKey("S", "k");
        if (c.text) {
            ASSERT_TRUE(ini.WriteString("S", "k", c.text));
        }
        EXPECT_EQ(ini.ReadInt("S", "k", c.def), c.expected) << (c.text ? c.text : "(missing)");
    }
}

TEST_F(GIniFileTest, BoolsAreOneAndZero)
{
    GIniFile ini(m_name);
    ini.WriteBool("Misc", "on", true);
    ini.WriteBool("Misc", "off", false);
    EXPECT_EQ(ini.ReadString("Misc", "on", "?"), GString("1"));
    EXPECT_EQ(ini.ReadString("Misc", "off", "?"), GString("0"));

    struct Case {
        const char* text;
        bool def;
        bool expected;
    };
    // The text is read as a number and anything other than 0 is true, so "2" and "-1" count as
    // true. The word "true" isn't a number and gives false, even with a default of true.
    const Case cases[] = {
        {nullptr, true, true}, {nullptr, false, false}, {"2", false, true},  {"true", true, false},
        {"-1", false, true},   {"0", true, false},      {"1", false, true},
    };
    for (const Case& c : cases) {
        ini.DeleteKey("Misc", "b");
        if (c.text) {
            ASSERT_TRUE(ini.WriteString("Misc", "b", c.text));
        }
        EXPECT_EQ(ini.ReadBool("Misc", "b", c.def), c.expected) << (c.text ? c.text : "(missing)");
    }
}

TEST_F(GIniFileTest, DoublesUseSixDecimalsAndAPoint)
{
    GIniFile ini(m_name);
    // This value and the next are exact in binary and fit in six decimals, so the text can be
    // compared in full.
    ini.WriteDouble("D", "half", 0.5);
    ini.WriteDouble("D", "neg", -1234.125);
    EXPECT_EQ(ini.ReadString("D", "half", ""), GString("0.500000"));
    EXPECT_EQ(ini.ReadString("D", "neg", ""), GString("-1234.125000"));
    EXPECT_EQ(ini.ReadDouble("D", "half", 9.0), 0.5);
    EXPECT_EQ(ini.ReadDouble("D", "missing", 2.25), 2.25);
    ini.WriteString("D", "text", "abc");
    // As with integers, unreadable text gives 0 and not the default.
    EXPECT_EQ(ini.ReadDouble("D", "text", 3.0), 0.0);
    ini.WriteString("D", "unit", "1.5mm");
    EXPECT_EQ(ini.ReadDouble("D", "unit", 3.0), 1.5);
}

TEST_F(GIniFileTest, DoublesIgnoreTheDesktopLocale)
{
    // A locale with a decimal comma must not change what is written or read.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    LW_REQUIRE_OUTSIDE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr, "locale de_DE.UTF-8");
    GIniFile ini(m_name);
    ini.WriteDouble("D", "x", 0.5);
    const GString text = ini.ReadString("D", "x", "");
    const double value = ini.ReadDouble("D", "x", 9.0);
    // The write and both reads have to happen before this line, while the decimal comma is in
    // force. The locale belongs to the whole process, so it is put back before the results are
    // compared.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, GString("0.500000"));
    EXPECT_EQ(value, 0.5);
}

TEST_F(GIniFileTest, StringsAndDefaults)
{
    GIniFile ini(m_name);
    EXPECT_EQ(ini.ReadString("None", "k", "dflt"), GString("dflt"));  // no file at all
    EXPECT_TRUE(ini.WriteString("Paths", "Last", "Z:\\home\\u\\a.jpg"));
    // Section and key names are matched without regard to case.
    EXPECT_EQ(ini.ReadString("paths", "LAST", ""), GString("Z:\\home\\u\\a.jpg"));
    ini.WriteInt("Paths", "Count", -17);
    EXPECT_EQ(ini.ReadString("Paths", "Count", ""), GString("-17"));

    // Two objects on one file see each other's writes at once.
    GIniFile other(m_name);
    EXPECT_EQ(other.ReadInt("Paths", "Count", 0), -17);
    other.WriteInt("Paths", "Count", 3);
    EXPECT_EQ(ini.ReadInt("Paths", "Count", 0), 3);

    // Text with a line break cannot be stored as one value.
    EXPECT_FALSE(ini.WriteString("Paths", "Bad", "a\nb"));
    // The refused write leaves no key behind, so the default comes back.
    EXPECT_EQ(ini.ReadString("Paths", "Bad", "none"), GString("none"));
}

TEST_F(GIniFileTest, LongValuesAreCut)
{
    GIniFile ini(m_name);
    const std::string longText(5000, 'v');
    ASSERT_TRUE(ini.WriteString("L", "k", longText.c_str()));
    const GString back = ini.ReadString("L", "k", "");
    // The write succeeds, but reading returns just the first 4093 of the 5000 characters, without
    // any sign that the rest was dropped.
    EXPECT_EQ(back.GetLength(), 4093);
    EXPECT_EQ(back, GString(longText.substr(0, 4093).c_str()));
}

TEST_F(GIniFileTest, GetKeysAndDeleteKey)
{
    GIniFile ini(m_name);
    GStringVector keys;
    ini.GetKeys("Missing", keys);
    // A missing section adds nothing.
    EXPECT_TRUE(keys.empty());

    ini.WriteInt("K", "zeta", 1);
    ini.WriteInt("K", "alpha", 2);
    ini.WriteInt("K", "Mid", 3);
    ini.WriteInt("Other", "x", 4);
    // GetKeys appends to the list it is given, so a caller who wants just the keys of one section
    // must pass an empty one.
    keys.push_back("already");
    ini.GetKeys("k", keys);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0], GString("already"));
    // Keys come in the order of the file, not sorted, and keep the case they were written in.
    EXPECT_EQ(keys[1], GString("zeta"));
    EXPECT_EQ(keys[2], GString("alpha"));
    EXPECT_EQ(keys[3], GString("Mid"));

    EXPECT_TRUE(ini.DeleteKey("K", "ALPHA"));
    EXPECT_EQ(ini.ReadInt("K", "alpha", -1), -1);
    GStringVector after;
    ini.GetKeys("K", after);
    // With alpha gone, zeta and Mid remain in their old order.
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1], GString("Mid"));
}

TEST_F(GIniFileTest, GetKeysOfAHugeSectionStaysInItsBuffer)
{
    GIniFile ini(m_name);
    // About 20000 bytes of key names: more than the list buffer holds.
    std::string list;
    for (int i = 0; i < 1000; ++i) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "key_number_%05d=%d", i, i);
        list += entry;
        // The block is a row of "name=value" strings, each ended by a zero byte. One more zero
        // byte after the last string ends the block.
        list += '\0';
    }
    list += '\0';
    ASSERT_TRUE(::WritePrivateProfileSectionA("Big", list.data(), m_name.c_str()));
    GStringVector keys;
    ini.GetKeys("Big", keys);
    ASSERT_FALSE(keys.empty());
    EXPECT_LT(keys.size(), 1000u);
    EXPECT_EQ(keys[0], GString("key_number_00000"));
    // A full name is 11 + 5 = 16 characters. Anything longer would mean that two names had run
    // together at the cut, while a name cut short is accepted.
    for (const GString& k : keys)
        EXPECT_LE(k.GetLength(), 16);
}
