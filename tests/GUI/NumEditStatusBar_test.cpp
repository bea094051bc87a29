// The kit's number edit on injected keys (its character filter, typed values clamped at once, the
// arrow steps with Ctrl, Shift and held keys) and the status bar's layout and progress display.
#include "kit/GcNumEdit.h"
#include "kit/GcStatusBar.h"

#include "kit/KitShellServices.h"
#include "platform/vcl/ComCtrls.h"
#include "tests/GUI/KitTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Drives a number edit and a status bar inside a real form and checks what they show and report.
// The edit tests set range and value first, then place the edit with focus and selected text,
// inject keys and pump messages so that the results are there before they are checked. Change
// callbacks land in a counter, which tells typed changes from silent ones. The status bar tests
// create its controls in the form, feed it captions and progress, and read the native controls
// back. Both fixtures undo what could leak into the next test before the base class tears down.
struct Reports {
    int count = 0;
    double last = 0.0;
    void OnChange(GcNumEdit* edit)
    {
        ++count;
        last = edit->GetValue();
    }
};

class NumEditTest : public KitTest {
protected:
    void TearDown() override
    {
        // A test may end with a key still down, as the held-key test does with Down. A negative
        // GetKeyState means the key is down; it is released here so that the next test does not
        // start with it held.
        for (int key : {VK_CONTROL, VK_SHIFT, VK_UP, VK_DOWN})
            if (GetKeyState(key) < 0)
                lwplatform::InjectKey(key, false);
        PumpMessages();
        KitTest::TearDown();
    }

    // A focused number edit with its text selected, reporting to reports.
    void Place(GcNumEdit& edit, Reports& reports)
    {
        edit.SetBounds(10, 10, 80, 23);
        edit.SetParentWindow(Form());
        edit.SetOnChange(new GFunctor1_void<Reports, GcNumEdit*>(&reports, &Reports::OnChange));
        // Focus needs a window, so this follows SetParentWindow. With all text selected, the first
        // typed character replaces the old value instead of joining it.
        edit.GetHostEdit()->SetFocus();
        edit.GetHostEdit()->SelectAll();
        PumpMessages();
    }

    // Pumping delivers the characters to the focused edit before the caller checks anything.
    static void Type(const char* text)
    {
        lwplatform::InjectText(text);
        PumpMessages();
    }
    // Down and up are separate calls so that a test can hold a modifier around another key, or
    // repeat a down without an up to imitate auto-repeat.
    static void Key(int key, bool down)
    {
        lwplatform::InjectKey(key, down);
        PumpMessages();
    }
};

std::string TextOf(GcNumEdit& edit)
{
    return edit.GetEditText().c_str();
}

TEST_F(NumEditTest, TypedValuesAreFilteredAndClampedAtOnce)
{
    // Each accepted character counts as one report, even when the value is then clamped: 9, 99 and
    // 999 (shown as 100) make three. "12" and Backspace also make three: 1, 12, 1. The last row
    // reports seven times, and %G keeps six significant digits, so 1234567 shows as 1.23457E+06.
    const struct {
        double min, max;
        const char* typed;
        const char* text;
        int reports;
    } cases[] = {
        {10, 100, "5", "10", 1},
        {0, 100, "1a2", "12", 2},         // the letter beeps and is dropped
        {0, 100, "12\b", "1", 3},         // Backspace passes
        {0, 100, "-.5+", "5", 1},         // nothing but digits gets through
        {0, 100, "999", "100", 3},
        {0, 1e9, "1234567", "1.23457E+06", 7},  // shown as "%G"
    };
    for (const auto& c : cases) {
        GcNumEdit edit(nullptr);
        Reports reports;
        // Must come before Place, which selects the text that the range leaves behind.
        edit.SetRange(c.min, c.max);
        Place(edit, reports);
        Type(c.typed);
        EXPECT_EQ(TextOf(edit), c.text) << c.typed;
        EXPECT_EQ(reports.count, c.reports) << c.typed;
    }
}

// Ctrl+A selects the whole text as in every text field, with the caret anywhere in it; what is
// typed next replaces it. The other control characters still beep and are dropped.
TEST_F(NumEditTest, CtrlASelectsTheWholeText)
{
    const struct {
        int caretKey; // where the caret stands before Ctrl+A
        const char* typed;
        const char* text;
    } cases[] = {{VK_END, "7", "7"}, {VK_HOME, "35", "35"}, {VK_LEFT, "", "4321"}};
    for (const auto& c : cases) {
        GcNumEdit edit(nullptr);
        Reports reports;
        edit.SetRange(0, 100000);
        edit.SetValue(4321);
        Place(edit, reports);
        // The caret key drops the selection made by Place. Without that, Ctrl+A would have nothing
        // to prove, hence the assertion on a length of 0.
        Key(c.caretKey, true);
        Key(c.caretKey, false);
        ASSERT_EQ(edit.GetHostEdit()->SelLength(), 0) << c.caretKey;
        // Ctrl has to stay down until A has been delivered, or a plain letter would arrive
        // instead.
        Key(VK_CONTROL, true);
        Key('A', true);
        Key('A', false);
        Key(VK_CONTROL, false);
        EXPECT_EQ(edit.GetHostEdit()->SelStart(), 0) << c.caretKey;
        EXPECT_EQ(edit.GetHostEdit()->SelLength(), 4) << c.caretKey;
        EXPECT_EQ(TextOf(edit), "4321") << c.caretKey;
        EXPECT_EQ(reports.count, 0) << c.caretKey;
        // For "35" the 3 replaces all of 4321 and the 5 is appended. The empty string types
        // nothing, so the old text stays.
        Type(c.typed);
        EXPECT_EQ(TextOf(edit), c.text) << c.caretKey;
    }
    // Ctrl+B (another control character) leaves text and selection alone.
    GcNumEdit edit(nullptr);
    Reports reports;
    // The upper limit leaves room for the fifth digit: 43215 would be clamped under a smaller
    // maximum such as 10000.
    edit.SetRange(0, 100000);
    edit.SetValue(4321);
    Place(edit, reports);
    Key(VK_END, true);
    Key(VK_END, false);
    Key(VK_CONTROL, true);
    Key('B', true);
    Key('B', false);
    Key(VK_CONTROL, false);
    EXPECT_EQ(edit.GetHostEdit()->SelLength(), 0);
    Type("5");
    EXPECT_EQ(TextOf(edit), "43215");
}

TEST_F(NumEditTest, TextThatIsNoWholeNumber)
{
    // Starting from 42, empty text, a lone minus and numbers that are too small end at the minimum
    // 10. Text with a point or an exponent is refused, so 42 stays and nothing is reported. A
    // digit string too long for an integer still ends at the maximum 100.
    const struct {
        const char* text;
        double value;
        int reports;
    } cases[] = {{"", 10, 1}, {"-", 10, 1}, {"-0", 10, 1}, {"3.5", 42, 0}, {"1e3", 42, 0}, {"-7", 10, 1},
                 {"77", 77, 1}, {"99999999999999999999999", 100, 1}};
    for (const auto& c : cases) {
        GcNumEdit edit(nullptr);
        Reports reports;
        edit.SetRange(10, 100);
        edit.SetValue(42);
        edit.SetOnChange(new GFunctor1_void<Reports, GcNumEdit*>(&reports, &Reports::OnChange));
        edit.SetCaption(c.text);   // the host edit's text changes as if typed
        EXPECT_DOUBLE_EQ(edit.GetValue(), c.value) << c.text;
        EXPECT_EQ(reports.count, c.reports) << c.text;
    }
}

TEST_F(NumEditTest, SettersReportNothing)
{
    GcNumEdit edit(nullptr);
    Reports reports;
    edit.SetOnChange(new GFunctor1_void<Reports, GcNumEdit*>(&reports, &Reports::OnChange));
    EXPECT_EQ(TextOf(edit), "0");
    EXPECT_TRUE(edit.SetValue(2.5));
    EXPECT_EQ(TextOf(edit), "2.5");
    // The result tells whether the value was taken as given. The initial range starts at 0, so
    // -2.7 is clamped and the call returns false.
    EXPECT_FALSE(edit.SetValue(-2.7));
    EXPECT_DOUBLE_EQ(edit.GetValue(), 0);
    edit.SetRange(-10, 10);
    // Widening the range does not bring back the -2.7 that was clamped earlier.
    EXPECT_DOUBLE_EQ(edit.GetValue(), 0);
    EXPECT_TRUE(edit.SetValue(-2.7));
    // The integer value is cut towards zero, so -2.7 gives -2 and not -3.
    EXPECT_EQ(edit.GetIntValue(), -2);
    EXPECT_FALSE(edit.SetValue(1e300));
    EXPECT_EQ(edit.GetIntValue(), 10);
    edit.SetRange(-1e300, 1e300);
    edit.SetValue(1e300);
    // A double beyond the int range must be limited before conversion, because a direct cast would
    // be undefined behaviour.
    EXPECT_EQ(edit.GetIntValue(), INT_MAX);
    EXPECT_EQ(reports.count, 0);
}

TEST_F(NumEditTest, ArrowStepsWithModifiers)
{
    // All cases start at 0 with a step of 2. Shift multiplies the step by 10 and Ctrl by 100,
    // giving 20 and 200. Ctrl with Right shows that the modifier alone changes nothing.
    const struct {
        int modifier; // 0: none
        int key;
        double value;
    } cases[] = {
        {0, VK_UP, 2}, {0, VK_DOWN, -2}, {VK_SHIFT, VK_UP, 20}, {VK_CONTROL, VK_UP, 200},
        {VK_CONTROL, VK_DOWN, -200}, {VK_CONTROL, VK_RIGHT, 0},
    };
    for (const auto& c : cases) {
        GcNumEdit edit(nullptr);
        Reports reports;
        edit.SetRange(-1000, 1000);
        edit.SetStep(2);
        Place(edit, reports);
        if (c.modifier)
            Key(c.modifier, true);
        Key(c.key, true);
        Key(c.key, false);
        if (c.modifier)
            Key(c.modifier, false);
        EXPECT_DOUBLE_EQ(edit.GetValue(), c.value) << c.modifier << " " << c.key;
        EXPECT_EQ(reports.count, c.key == VK_RIGHT ? 0 : 1);
    }
}

TEST_F(NumEditTest, HeldKeysStepFaster)
{
    GcNumEdit edit(nullptr);
    Reports reports;
    // The range is wide enough that no step is clamped, so each sum below shows the step sizes
    // alone.
    edit.SetRange(-1e9, 1e9);
    Place(edit, reports);
    // The first 49 downs add 1 each. From the 50th on each adds 10, and the 100th adds 100: 49 +
    // 10 = 59, then 49 more tens give 549, then 649.
    for (int i = 1; i <= 49; ++i)
        Key(VK_UP, true);   // auto-repeat: each down after the first carries the repeat bit
    EXPECT_DOUBLE_EQ(edit.GetValue(), 49);
    Key(VK_UP, true);       // the 50th
    EXPECT_DOUBLE_EQ(edit.GetValue(), 59);
    for (int i = 51; i <= 99; ++i)
        Key(VK_UP, true);
    EXPECT_DOUBLE_EQ(edit.GetValue(), 59 + 49 * 10);
    Key(VK_UP, true);       // the 100th
    EXPECT_DOUBLE_EQ(edit.GetValue(), 549 + 100);
    EXPECT_EQ(reports.count, 100);
    Key(VK_UP, false);      // released: back to single steps
    Key(VK_DOWN, true);
    EXPECT_DOUBLE_EQ(edit.GetValue(), 648);
    // Shift or Ctrl steps leave the count alone.
    Key(VK_DOWN, false);
    Key(VK_SHIFT, true);
    // Sixty Shift steps of 10 take 600 from 648 and leave 48. If holding sped these up too, the
    // result would be lower.
    for (int i = 0; i < 60; ++i)
        Key(VK_DOWN, true);
    Key(VK_DOWN, false);
    Key(VK_SHIFT, false);
    EXPECT_DOUBLE_EQ(edit.GetValue(), 48);
    Key(VK_DOWN, true);
    EXPECT_DOUBLE_EQ(edit.GetValue(), 47);
}

TEST_F(NumEditTest, HostEditFollowsTheEnabledState)
{
    GcNumEdit edit(nullptr);
    edit.SetEnabled(false);
    EXPECT_FALSE(edit.GetHostEdit()->Enabled());
    edit.SetEnabled(true);
    EXPECT_TRUE(edit.GetHostEdit()->Enabled());
}

class StatusBarTest : public KitTest {
protected:
    void TearDown() override
    {
        // The provider is set through a free function and outlives the bar, so it is cleared for
        // the next test.
        SetPanelColorProvider(nullptr);
        KitTest::TearDown();
    }
    void Place(GcStatusBar& bar)
    {
        bar.SetBounds(0, 181, 300, 19);
        bar.SetParentWindow(Form());
        // The status bar and progress bar do not exist before this call, which comes after the
        // parent window is set.
        bar.CreateControls();
        PumpMessages();
    }
};

TEST_F(StatusBarTest, ControlsAndLayout)
{
    // Set before the controls are created, so that the new status bar comes up in this colour.
    SetPanelColorProvider([] { return GColor(10, 20, 30, 255); });
    GcStatusBar bar(nullptr);
    EXPECT_EQ(bar.GetPreferredSize(), GSize(0, 19));
    EXPECT_EQ(bar.GetStatusBar(), nullptr);
    // Progress and caption calls must cope with controls that are still null.
    bar.SetProgress(1, 2);   // nothing to show yet
    bar.SetCaption("x");
    Place(bar);
    TStatusBar* status = bar.GetStatusBar();
    TProgressBar* progress = bar.GetProgressBar();
    ASSERT_TRUE(status && progress);
    // The progress bar is a child of the status bar and not of the host, so it is not counted
    // here.
    EXPECT_EQ(bar.GetWinControls().size(), 1u);
    EXPECT_TRUE(status->SimplePanel());
    EXPECT_EQ(ColorToRGB(status->Color()), RGB(10, 20, 30));
    EXPECT_EQ(status->Parent(), bar.GetHost());
    EXPECT_EQ(progress->Parent(), status);
    EXPECT_FALSE(progress->Visible());
    EXPECT_TRUE(progress->Smooth());
    EXPECT_TRUE(progress->DoubleBuffered());
    EXPECT_EQ(GetWindowLongPtrA(progress->Handle(), GWL_EXSTYLE) & WS_EX_STATICEDGE, 0);

    // The status bar fills its host from (0, 0), whatever the bar's own top is. The progress bar
    // keeps 2 pixels free on the left, 6 on the right and 1 each above and below.
    bar.SetBounds(0, 170, 240, 30);
    const RECT s = status->BoundsRect();
    EXPECT_EQ(s.left, 0);
    EXPECT_EQ(s.top, 0);
    EXPECT_EQ(s.right, 240);
    EXPECT_EQ(s.bottom, 30);
    EXPECT_EQ(progress->Left(), 2);
    EXPECT_EQ(progress->Top(), 1);
    EXPECT_EQ(progress->Width(), status->ClientWidth() - 8);
    EXPECT_EQ(progress->Height(), status->ClientHeight() - 2);

    bar.SetCaption("Ready");
    EXPECT_EQ(status->SimpleText().str(), "Ready");
    bar.ClearText();
    EXPECT_EQ(status->SimpleText().str(), "");
}

TEST_F(StatusBarTest, ProgressShowsBetweenOneAndNinetyNinePercent)
{
    GcStatusBar bar(nullptr);
    Place(bar);
    TProgressBar* progress = bar.GetProgressBar();
    ASSERT_NE(progress, nullptr);
    // The position is the whole percentage, cut and not rounded: INT_MAX / 2 of INT_MAX is just
    // under 50 and gives 49. Results below 0 and a total of 0 count as 0 percent. At 0 and 100 the
    // progress bar is hidden.
    const struct {
        int done, total;
        bool shown;
        int position;
        const char* text; // after the step, the text set before it being "Busy"
    } steps[] = {
        {0, 10, false, 0, "Busy"},
        {10, 10, false, 100, "Busy"},
        {1, 2, true, 50, ""},                  // shown: the text is cleared
        {3, 4, true, 75, "Busy"},              // already shown: the text stays
        {99, 100, true, 99, "Busy"},
        {100, 100, false, 100, "Busy"},
        {5, 0, false, 0, "Busy"},              // no total: nothing done
        {INT_MAX / 2, INT_MAX, true, 49, ""},  // done x 100 beyond 32 bits
        {INT_MAX, INT_MAX, false, 100, "Busy"},
        {-5, 10, false, 0, "Busy"},
    };
    // All steps run on one bar, so their order matters: the text is cleared only when the progress
    // bar goes from hidden to shown. That is why 3/4 after 1/2 keeps "Busy".
    for (const auto& s : steps) {
        bar.SetCaption("Busy");
        bar.SetProgress(s.done, s.total);
        EXPECT_EQ(progress->Visible(), s.shown) << s.done << "/" << s.total;
        EXPECT_EQ(progress->Position(), s.position) << s.done << "/" << s.total;
        EXPECT_EQ(bar.GetStatusBar()->SimpleText().str(), s.text) << s.done << "/" << s.total;
    }
}

TEST_F(StatusBarTest, SurvivesItsControlsDyingWithTheForm)
{
    GcStatusBar bar(nullptr);
    Place(bar);
    // The form takes the native controls with it while the bar object lives on. Its pointers must
    // become null, or the two calls at the end would reach freed controls.
    DestroyForm();
    EXPECT_EQ(bar.GetStatusBar(), nullptr);
    EXPECT_EQ(bar.GetProgressBar(), nullptr);
    bar.SetProgress(1, 2);
    bar.SetCaption("gone");
}

} // namespace
