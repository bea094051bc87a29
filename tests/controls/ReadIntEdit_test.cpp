/*
 * Runs a table of edit texts through ReadIntEdit, each in a fresh edit on one shared form, and
 * checks the returned flag, the value and the text left behind.
 */
#include "controls/ReadIntEdit.h"

#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinWindowHost.h"

namespace {

TEST(ReadIntEdit, RepairsTheTextAndAnswersTheModifiedFlag)
{
    lwplatform::test::ResetWindowSystem();
    TForm form(nullptr);
    const struct {
        const char* text;
        bool typed;
        int minimum;
        int maximum;
        // Used for unparsable or overflowing text and not clamped: "4x2" gives 500 despite a
        // maximum of 100. Empty text counts as 0 instead, then clamps to 1.
        int def;
        int value;
        const char* shown;
        // True if the flag was already set or the text was rewritten; " 7 " keeps its spaces and
        // stays false.
        bool modified;
    } cases[] = {
        {"", false, 1, 100, 50, 1, "1", true},
        {"-0", false, -5, 5, 3, 0, "-0", false},
        {"-", true, -5, 5, 3, 0, "-", true},
        {"42", false, 1, 100, 50, 42, "42", false},
        {"42", true, 1, 100, 50, 42, "42", true},
        {"4x2", false, 1, 100, 500, 500, "500", true},
        {"abc", false, 1, 100, -7, -7, "-7", true},
        {"0", false, 1, 100, 50, 1, "1", true},
        {"101", false, 1, 100, 50, 100, "100", true},
        {"2147483648", false, 1, 100, 9, 9, "9", true},
        {"-2147483649", false, -100, 100, 9, 9, "9", true},
        {"-2147483648", false, -100, 100, 9, -100, "-100", true},
        {" 7 ", false, 1, 100, 50, 7, " 7 ", false},
    };
    for (const auto& c : cases) {
        TEdit edit(&form);
        edit.SetParent(&form);
        edit.SetText(c.text);
        edit.SetModified(c.typed);
        // Matches no expected value, so a call that leaves it unwritten fails.
        int value = 12345;
        EXPECT_EQ(ReadIntEdit(&edit, value, c.minimum, c.maximum, c.def), c.modified) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(std::string(edit.Text().c_str()), c.shown) << c.text;
    }
}

} // namespace
