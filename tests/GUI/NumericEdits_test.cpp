// The VCL numeric edits on typed text: clamping, the partial-entry rule, text that is no number,
// the setters' clamping, when OnChange fires (TIntEdit: typed changes only; TFloatEdit: every
// change of its text, twice for a corrected one) and the float edit's text under both decimal
// separators.
#include "kit/TFloatEdit.h"
#include "kit/TIntEdit.h"

#include "platform/vcl/SysUtils.h"
#include "tests/GUI/KitTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class NumericEditTest : public KitTest {
protected:
    void TearDown() override
    {
        DecimalSeparator = m_separator;
        KitTest::TearDown();
    }

    // Puts the edit in the form, focused with its text selected.
    template <class Edit>
    void Place(Edit& edit)
    {
        edit.SetParent(Form());
        edit.SetBounds(10, 10, 80, 21);
        edit.SetFocus();
        PumpMessages();
    }

    void Type(const char* text)
    {
        lwplatform::InjectText(text);
        PumpMessages();
    }

    char m_separator = DecimalSeparator;
};

std::string TextOf(TCustomEdit& edit)
{
    return edit.Text().str();
}

TEST_F(NumericEditTest, IntEditClampsTypedText)
{
    const struct {
        const char* typed;
        int position;
        const char* text;
        int changes;
    } cases[] = {
        {"250", 100, "100", 3},   // 2, 25, 250 -> 100
        {"abc", 42, "42", 3},     // each letter is refused and the last number returns
        {"-", 42, "-", 0},        // still typing: nothing read, nothing reported
        {"-0", 42, "-0", 0},
        {"-5", 0, "0", 1},        // below Min
        {"7", 7, "7", 1},
    };
    for (const auto& c : cases) {
        TIntEdit edit(nullptr);
        Place(edit);
        edit.SetPosition(42);
        edit.SelectAll();
        int changes = 0;
        edit.OnChange = [&](TObject* sender) {
            EXPECT_EQ(sender, &edit);
            ++changes;
        };
        Type(c.typed);
        EXPECT_EQ(edit.Position(), c.position) << c.typed;
        EXPECT_EQ(TextOf(edit), c.text) << c.typed;
        EXPECT_EQ(changes, c.changes) << c.typed;
    }
}

TEST_F(NumericEditTest, IntEditSettersClampAndStaySilent)
{
    TIntEdit edit(nullptr);
    EXPECT_EQ(TextOf(edit), "0");
    int changes = 0;
    edit.OnChange = [&](TObject*) { ++changes; };
    Place(edit);

    edit.SetPosition(50);
    EXPECT_EQ(TextOf(edit), "50");
    EXPECT_TRUE(edit.Modified());
    edit.SetMin(150);  // above Max: becomes Max and pulls Position up
    EXPECT_EQ(edit.Min(), 100);
    EXPECT_EQ(edit.Position(), 100);
    EXPECT_EQ(TextOf(edit), "100");
    edit.SetMin(0);
    edit.SetMax(-5);   // below Min: becomes Min and pulls Position down
    EXPECT_EQ(edit.Max(), 0);
    EXPECT_EQ(edit.Position(), 0);
    edit.SetMax(100);
    edit.SetPosition(1000);
    EXPECT_EQ(edit.Position(), 100);
    edit.SetPosition(-1000);
    EXPECT_EQ(edit.Position(), 0);
    EXPECT_EQ(changes, 0);

    edit.SelectAll();
    Type("9");
    EXPECT_EQ(changes, 1);
}

TEST_F(NumericEditTest, FloatEditReportsEveryChangeOfItsText)
{
    TFloatEdit edit(nullptr);
    Place(edit);
    edit.SetMax(10.0f);
    int changes = 0;
    edit.OnChange = [&](TObject*) { ++changes; };

    edit.SetPosition(2.5f);
    EXPECT_EQ(changes, 1);
    edit.SetPosition(2.5f);  // the same text: no message
    EXPECT_EQ(changes, 1);

    edit.SelectAll();
    Type("1");
    EXPECT_EQ(changes, 2);
    Type("2");               // 12 is corrected to 10: once for 10.00, once for the typed 12
    EXPECT_EQ(changes, 4);
    EXPECT_FLOAT_EQ(edit.Position(), 10.0f);
    EXPECT_EQ(TextOf(edit), "10.00");
    EXPECT_TRUE(edit.Modified());

    changes = 0;
    edit.SetMax(5.0f);       // moves the position: its text changes
    EXPECT_FLOAT_EQ(edit.Position(), 5.0f);
    EXPECT_EQ(TextOf(edit), "5.00");
    EXPECT_EQ(changes, 1);
    edit.SetMin(7.0f);       // above Max
    EXPECT_FLOAT_EQ(edit.Min(), 5.0f);
    EXPECT_EQ(changes, 1);
}

TEST_F(NumericEditTest, FloatEditPartialAndUnreadableEntries)
{
    const struct {
        const char* typed;
        float position;
        const char* text;
    } cases[] = {
        {"-", 3.0f, "-"},
        {"-0", 3.0f, "-0"},
        {"x", 3.0f, "3.00"},
        {"-7", 0.0f, "0.00"},
        {"1e99", 100.0f, "100.00"},   // beyond the float range: clamped like any large value
        {"0.125", 0.125f, "0.125"},   // in range: the typed text stays
    };
    for (const auto& c : cases) {
        TFloatEdit edit(nullptr);
        Place(edit);
        edit.SetPosition(3.0f);
        edit.SelectAll();
        Type(c.typed);
        EXPECT_FLOAT_EQ(edit.Position(), c.position) << c.typed;
        EXPECT_EQ(TextOf(edit), c.text) << c.typed;
    }
}

TEST_F(NumericEditTest, FloatEditTextFollowsTheDecimalSeparator)
{
    const struct {
        char separator;
        const char* shown;
        const char* typed;
        float read;
    } cases[] = {{'.', "2.50", "3.75", 3.75f}, {',', "2,50", "3,75", 3.75f}, {',', "2,50", ".", 2.5f}};
    for (const auto& c : cases) {
        DecimalSeparator = c.separator;
        TFloatEdit edit(nullptr);
        Place(edit);
        edit.SetPosition(2.5f);
        EXPECT_EQ(TextOf(edit), c.shown);
        edit.SelectAll();
        Type(c.typed);
        EXPECT_FLOAT_EQ(edit.Position(), c.read) << c.typed;
    }
    DecimalSeparator = '.';
    // Five digits before the separator come out in exponent form.
    EXPECT_NE(TFloatEdit::FormatValue(12345.0f).str().find_first_of("eE"), std::string::npos);
    EXPECT_EQ(TFloatEdit::FormatValue(1234.5f).str(), "1234.50");
}

} // namespace
