/*
 * Drives CKV_Edit windows with injected mouse, wheel, key and text input, or with direct calls,
 * and checks the text, the notifications and the painted pixels that result. The tests share a
 * fixture whose parent window counts EN_CHANGE, while a listener counts the calls the control
 * makes to its own observers. Injected input is followed by a pump or a clock advance before the
 * result is read. Counters are cleared after the set-up steps, so that each expectation covers
 * just the action under test. Tables of cases make a fresh edit per row and undo pressed keys and
 * windows before the next.
 */
#include "KVControlTest.h"
#include "kvgui/Controls/KVColorFrame.h"
#include "kvgui/Controls/KVEdit.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVScrollBar.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "platform/win32/WinInput.h"

#include <QImage>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace kvtest;

namespace {

// Observes the edit through its listener interface, separately from the EN_CHANGE that EditParent
// counts, so a test can tell whether both routes were notified.
class ChangeCounter : public CKV_EditListener {
public:
    void OnEditChange(CKV_Sender* s) override
    {
        ++changes;
        // The sender's value carries the control id, 11 for an edit made by the fixture's Make.
        lastId = s->value;
    }
    void OnEditDestroy(CKV_Sender*) override { ++destroys; }
    int changes = 0;
    int destroys = 0;
    int lastId = 0;
};

// Counts the change notifications its own handlers receive: what a dialog's code sees once the
// controls had their reflected share.
class EditParent : public ParentWindow {
    DECLARE_MESSAGE_MAP()
public:
    void OnEnChange() { ++changes; }
    int changes = 0;
};

// The range takes in every 16-bit control id, so one counter serves edits of whatever id a test
// gives them.
BEGIN_MESSAGE_MAP(EditParent, ParentWindow)
ON_CONTROL_RANGE(EN_CHANGE, 0, 0xFFFF, OnEnChange)
END_MESSAGE_MAP()

std::string EditText(const CKV_Edit& edit)
{
    // Reads the raw window text and not GetEditText, which may translate a shown text back into
    // its value. The zeroed buffer yields an empty string if nothing is copied, and text beyond
    // 255 characters is cut.
    char buffer[256] = {};
    ::GetWindowTextA(edit.GetSafeHwnd(), buffer, sizeof buffer);
    return buffer;
}

// Gives each test a parent window that outlives its edits: the edits are locals of the test body,
// while the parent is a member of the fixture.
class EditValue : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // Screen position (100, 100) matters to tests that inject the pointer in screen
        // coordinates: (5, 5), for instance, lies outside the parent and its edits.
        ASSERT_TRUE(parent.Make(100, 100, 300, 120));
    }
    // A value-mode edit at (20, 20) of the parent, 100 x 24, showing the text.
    void Make(CKV_Edit& edit, const char* text, DWORD flags = KVE_FLOAT_EDIT)
    {
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{20, 20, 120, 44}, &parent, 11));
        // The flags are set before the text, so the edit is already in the wanted mode when the
        // text arrives.
        edit.SetFlags(flags, 0);
        ::SetWindowTextA(edit.GetSafeHwnd(), text);
        // Setting the text can itself raise EN_CHANGE, so the count starts again here and a test
        // sees only what it causes.
        parent.changes = 0;
    }
    // Both bounds start at 0, which clamps every stepped or entered value to 0. A test that
    // expects other values has to lift them here or set its own maximum.
    static void NoBounds(CKV_Edit& edit)
    {
        edit.SetMaximum(CKV_Edit::kNoBound);
        edit.SetMinimum(CKV_Edit::kNoBound);
    }
    int Changes() const { return parent.changes; }
    // Screen point of a client point of the edit.
    static POINT At(const CKV_Edit& edit, int x, int y)
    {
        POINT p{x, y};
        ::ClientToScreen(edit.GetSafeHwnd(), &p);
        return p;
    }
    EditParent parent;
};

// A step is ten whole pixels with the remainder dropped: 25 pixels give two steps and 35 give
// three, each step being 1.
TEST_F(EditValue, DragCountsStepsFromTheTextAtThePress)
{
    struct Case {
        // When true the case calls NoBounds; when false the edit keeps its default bounds.
        bool bounded;
        int firstMove;
        const char* afterFirst;
        int secondMove;
        const char* afterSecond;
    };
    const Case cases[] = {
        // Both default bounds are 0: every value is clamped to 0.
        {false, -25, "0.00", 35, "0.00"},
        // No bounds: 25 pixels up is two steps, 35 below the press is three steps down from 3.00.
        {true, -25, "5.00", 35, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bounded ? "no bounds" : "default bounds");
        CKV_Edit edit;
        Make(edit, "3.00");
        if (c.bounded)
            NoBounds(edit);
        const POINT start = At(edit, 30, 10);
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, start.x, start.y);
        Pump();
        lwplatform::InjectMouseMove(start.x, start.y + c.firstMove);
        Pump();
        EXPECT_EQ(EditText(edit), c.afterFirst);
        // The second move lies 60 pixels below the first. Counted from the press it is three steps
        // down from 3.00, giving 0.00; counted on from the 5.00 now shown, six steps would give
        // -1.00.
        lwplatform::InjectMouseMove(start.x, start.y + c.secondMove);
        Pump();
        EXPECT_EQ(EditText(edit), c.afterSecond);
        // The button is released before the window goes, so the next case starts with no drag in
        // progress.
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, start.x, start.y + c.secondMove);
        Pump();
        edit.DestroyWindow();
    }
}

// 9.50 plus a step of 1 would be 10.50 and is clamped to 10.00. The second notch leaves the text
// as it is, yet the parent is still told, so a notification does not imply a new value.
TEST_F(EditValue, WheelAtTheMaximumStillNotifies)
{
    CKV_Edit edit;
    Make(edit, "9.50");
    edit.SetMaximum(10);
    edit.SetStep(1);
    const POINT p = At(edit, 30, 10);
    edit.SetFocus();
    Pump();
    // Cleared once the focus change has been pumped, so that only the wheel notches are counted.
    parent.changes = 0;
    lwplatform::InjectMouseWheel(WHEEL_DELTA, p.x, p.y);
    Pump();
    EXPECT_EQ(EditText(edit), "10.00");
    EXPECT_EQ(Changes(), 1);
    lwplatform::InjectMouseWheel(WHEEL_DELTA, p.x, p.y);
    Pump();
    EXPECT_EQ(EditText(edit), "10.00");
    EXPECT_EQ(Changes(), 2);
}

// From 5.00 a plain notch adds 1, Ctrl makes the step ten times larger (15.00) and Shift ten times
// smaller (5.10). KVE_DONT_HANDLE_SHIFT makes Shift leave the step at 1.
TEST_F(EditValue, ModifierKeysScaleTheForwardedWheelStep)
{
    struct Case {
        bool ctrl;
        bool shift;
        DWORD flags;
        const char* expected;
    };
    const Case cases[] = {
        {false, false, 0, "6.00"},
        {true, false, 0, "15.00"},
        {false, true, 0, "5.10"},
        {false, true, KVE_DONT_HANDLE_SHIFT, "6.00"},
        {true, true, 0, "15.00"}, // Ctrl wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        CKV_Edit edit;
        Make(edit, "5.00", KVE_FLOAT_EDIT | c.flags);
        NoBounds(edit);
        edit.SetFocus();
        Pump();
        // The modifiers are injected as real key presses because the wheel message here carries
        // only the delta; the edit has to learn of them from the keyboard state.
        if (c.ctrl)
            lwplatform::InjectKey(VK_CONTROL, true);
        if (c.shift)
            lwplatform::InjectKey(VK_SHIFT, true);
        Pump();
        // The low word holds the delta, 120 for one notch up. The result 1 tells the sender that
        // the edit used the message, 0 that it did not.
        EXPECT_EQ(edit.SendMessage(CKV_Edit::kForwardedWheel, static_cast<WORD>(120), 0), 1);
        EXPECT_EQ(EditText(edit), c.expected);
        // Keys still held would carry over into the next case and scale its step too.
        if (c.ctrl)
            lwplatform::InjectKey(VK_CONTROL, false);
        if (c.shift)
            lwplatform::InjectKey(VK_SHIFT, false);
        Pump();
        edit.DestroyWindow();
    }
    // Outside value mode the message is not handled.
    CKV_Edit plain;
    Make(plain, "5.00", 0);
    EXPECT_EQ(plain.SendMessage(CKV_Edit::kForwardedWheel, static_cast<WORD>(-120), 0), 0);
    EXPECT_EQ(EditText(plain), "5.00");
}

// Calls HandleKey directly so that its answer can be checked: true means the edit consumed the
// key, false that it did nothing with it.
TEST_F(EditValue, KeysStepByTheirMaskAndBounds)
{
    struct Case {
        const char* name;
        int key;
        bool ctrl;
        // Each key is enabled by a bit of the mask. 0xEF is 0xFF without bit 0x10, and with that
        // bit clear the Up key is ignored.
        DWORD keyMask;
        bool unbounded;
        const char* expected;
        bool consumed;
    };
    const Case cases[] = {
        {"up", VK_UP, false, 0xFF, false, "4.00", true},
        {"down", VK_DOWN, false, 0xFF, false, "2.00", true},
        {"page up", VK_PRIOR, false, 0xFF, false, "10.00", true},
        {"page down", VK_NEXT, false, 0xFF, false, "0.00", true},
        {"ctrl home", VK_HOME, true, 0xFF, false, "10.00", true},
        {"ctrl end", VK_END, true, 0xFF, false, "0.00", true},
        {"up masked out", VK_UP, false, 0xEF, false, "3.00", false},
        // With no bound in that direction Ctrl+Home does nothing and is not consumed.
        {"ctrl home unbounded", VK_HOME, true, 0xFF, true, "3.00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKV_Edit edit;
        Make(edit, "3.00");
        // With the minimum left at its default 0 the range is 0 to 10, which is where page up and
        // page down from 3.00 come to rest.
        edit.SetMaximum(10);
        if (c.unbounded)
            NoBounds(edit);
        edit.SetKeyMask(c.keyMask);
        if (c.ctrl) {
            lwplatform::InjectKey(VK_CONTROL, true);
            Pump();
        }
        ::SetWindowTextA(edit.GetSafeHwnd(), "3.00");
        EXPECT_EQ(edit.HandleKey(c.key), c.consumed);
        if (c.ctrl) {
            lwplatform::InjectKey(VK_CONTROL, false);
            Pump();
        }
        EXPECT_EQ(EditText(edit), c.expected);
        edit.DestroyWindow();
    }
}

// Typing is not clamped: "1.5" stays as typed in both cases. Enter applies the bounds and the
// format, so it becomes 1.50 without bounds and 0.00 with the default ones.
TEST_F(EditValue, TypedCommaBecomesAPeriodAndEnterNormalizes)
{
    struct Case {
        bool unbounded;
        const char* typed;
        const char* afterEnter;
    };
    for (const Case c : {Case{true, "1.5", "1.50"}, Case{false, "1.5", "0.00"}}) {
        SCOPED_TRACE(c.afterEnter);
        CKV_Edit edit;
        Make(edit, "", KVE_FLOAT_EDIT | KVE_NOTIFY_ENTER);
        if (c.unbounded)
            NoBounds(edit);
        edit.SetFocus();
        Pump();
        ::SetWindowTextA(edit.GetSafeHwnd(), "");
        parent.changes = 0;
        lwplatform::InjectText("1,5");
        Pump();
        EXPECT_EQ(EditText(edit), c.typed);
        // Each typed character may have notified, so the count restarts and the single change seen
        // below belongs to Enter.
        parent.changes = 0;
        lwplatform::InjectKeyPress(VK_RETURN);
        Pump();
        EXPECT_EQ(EditText(edit), c.afterEnter);
        EXPECT_TRUE(edit.GetFlags() & KVE_ENTER_PRESSED);
        EXPECT_EQ(Changes(), 1);
        edit.DestroyWindow();
    }
}

// Every notch restarts the wait of about 50 ms. The last notch comes at 20 ms and the loop ends at
// 30 ms; 39 ms more make 49 since that notch and nothing is sent, while another 2 make 51 and the
// one change goes out.
TEST_F(EditValue, TimerGathersQuickNotchesIntoOneChange)
{
    CKV_Edit edit;
    Make(edit, "1.00", KVE_FLOAT_EDIT | KVE_USE_TIMER_FOR_UPDATES);
    NoBounds(edit);
    edit.SetFocus();
    // Lets any update still pending from the set-up run out before counting starts.
    Advance(60);
    parent.changes = 0;
    for (int i = 0; i < 3; ++i) {
        edit.SendMessage(CKV_Edit::kForwardedWheel, 120, 0);
        Advance(10);
    }
    EXPECT_EQ(EditText(edit), "4.00");
    EXPECT_EQ(Changes(), 0);
    Advance(39);
    EXPECT_EQ(Changes(), 0);
    Advance(2);
    EXPECT_EQ(Changes(), 1);
    // A longer wait brings no second change, so the timer does not repeat.
    Advance(200);
    EXPECT_EQ(Changes(), 1);
}

// The last argument asks for notification, and even then a value equal to the current one reaches
// neither the listener nor the parent.
TEST_F(EditValue, SetValueNotifiesOnlyForANewValue)
{
    CKV_Edit edit;
    Make(edit, "");
    NoBounds(edit);
    ChangeCounter counter;
    edit.AddListener(&counter);
    edit.SetValue(2.5, nullptr, true);
    EXPECT_EQ(EditText(edit), "2.50");
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(counter.lastId, 11);
    EXPECT_EQ(Changes(), 1);
    edit.SetValue(2.5, nullptr, true);
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(Changes(), 1);
    // A text that stands for the value is shown and read back as the value.
    edit.SetValue(7, "seven", false);
    EXPECT_EQ(EditText(edit), "seven");
    EXPECT_FLOAT_EQ(edit.GetControlValue(0, 0), 7.0f);
    // The counter is declared after the edit and is destroyed before it, so it is taken off the
    // listener list first.
    edit.RemoveListener(&counter);
}

// A format is used only if it holds exactly one plain floating conversion with short width and
// precision; otherwise "%.2f" takes its place. The value 2.5 lies halfway between two whole
// numbers, so "%.0f" writes the even one, 2.
TEST_F(EditValue, FormatStringsAreCutAndHostileOnesReplaced)
{
    struct Case {
        const char* format;
        const char* expected; // 2.5 written with it
    };
    const Case cases[] = {
        {"%.2f", "2.50"},
        {"%5.1lf dB", "  2.5 dB"},
        {"%%%.0f%%", "%2%"},
        {"%e", "2.500000e+00"},
        // Not one floating conversion: the default.
        {"%s", "2.50"},
        {"%n", "2.50"},
        {"%d", "2.50"},
        {"%f %f", "2.50"},
        {"plain", "2.50"},
        {"%100f", "2.50"},
        {"%.999f", "2.50"},
        {"%*f", "2.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(KVEditFormatValue(c.format, 2.5), c.expected);
    }
    // "%.9999999999f" is 13 characters: the two-digit precision limit refuses it.
    EXPECT_EQ(KVEditSafeFormat("%.9999999999f"), "%.2f");
    // A format of 30 characters keeps its first 19, and the cut one is still checked.
    CKV_Edit edit;
    Make(edit, "");
    NoBounds(edit);
    // The "%s" lies beyond the cut, so the 19 characters that remain (four of conversion, fifteen
    // dashes) form an acceptable format.
    edit.SetFormatString("%.1f-----------------tail-%s--");
    EXPECT_STREQ(edit.GetFormatString(), "%.1f---------------");
    // 1.25 is exact in binary, so one decimal is a true tie and rounds to the even digit: 1.2.
    edit.SetValue(1.25, nullptr, false);
    EXPECT_EQ(EditText(edit), "1.2---------------");
    // Short enough to be kept whole, but its second conversion makes it unacceptable, so the value
    // is written with two decimals.
    edit.SetFormatString("%.3f %s");
    edit.SetValue(1.25, nullptr, false);
    EXPECT_EQ(EditText(edit), "1.25");
    // Huge values stay within the bounded buffer.
    EXPECT_LT(KVEditFormatValue("%99.99f", 1e300).size(), 512u);
}

TEST_F(EditValue, NumbersUseAPeriodWhateverTheDesktopLanguage)
{
    // Run by its own test entry with LC_ALL=de_DE.UTF-8 as well: the window system puts the C
    // library's numbers back to the C convention once it exists.
    CKV_Edit edit;
    Make(edit, "", KVE_FLOAT_EDIT | KVE_NOTIFY_ENTER);
    NoBounds(edit);
    const char* wanted = std::getenv("LC_ALL");
    // Under the German entry the character locale must really be German; otherwise the period
    // found below would prove nothing.
    if (wanted && std::strncmp(wanted, "de_DE", 5) == 0) {
        EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)).substr(0, 5), "de_DE");
    }
    edit.SetFocus();
    Pump();
    ::SetWindowTextA(edit.GetSafeHwnd(), "");
    lwplatform::InjectText("1,5");
    lwplatform::InjectKeyPress(VK_RETURN);
    Pump();
    EXPECT_EQ(EditText(edit), "1.50");
    EXPECT_DOUBLE_EQ(edit.GetLastValue(), 1.5);
}

TEST_F(EditValue, LevelBarStaysWithinTheStrip)
{
    CKV_Edit edit;
    Make(edit, "");
    edit.SetMinimum(0);
    // With no maximum the bar is scaled against 100000, which puts 50000 at half the strip.
    edit.SetMaximum(CKV_Edit::kNoBound);
    struct Case {
        const char* text;
        int expected;
    };
    // Strip 100 wide over 0 .. 100000.
    const Case cases[] = {{"50000", 50}, {"-5", 0}, {"1e300", 100}, {"-1e300", 0}, {"inf", 100}, {"nan", 0}};
    // Infinities and huge values end at an edge of the strip, and a text that reads as
    // not-a-number gives no bar.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ::SetWindowTextA(edit.GetSafeHwnd(), c.text);
        EXPECT_EQ(edit.LevelBarWidth(100), c.expected);
    }
    edit.SetMaximum(0);
    EXPECT_EQ(edit.LevelBarWidth(100), 0); // maximum equals minimum: no bar
}

TEST_F(EditValue, OwnerDrawnBorderAndLevelStripSitAroundTheText)
{
    CKV_Edit edit;
    ASSERT_TRUE(edit.CreateEx(WS_EX_CLIENTEDGE, "Edit", "50", WS_CHILD | WS_VISIBLE, 30, 30, 104, 24,
                              parent.GetSafeHwnd(), 13));
    // The third number is the strip's height and the fourth the bar's: the strip adds 5 to the
    // bottom delta (5 + 5 = 10), and the bar fills rows 20 and 21, leaving row 22 in the strip's
    // colour.
    edit.SetLevelDisplay(RGB(0, 0, 220), RGB(255, 255, 255), 5, 2);
    edit.SetColors(RGB(240, 240, 200), RGB(0, 0, 0), CLR_INVALID);
    edit.SetMaximum(100);
    edit.SetFlags(KVE_FLOAT_EDIT | KVE_BORDER_OWNERDRAWN | KVE_LEVELDISPLAY, 0);
    ASSERT_NE(edit.GetColorFrame(), nullptr);
    EXPECT_EQ(edit.GetColorFrame()->GetFlags(), static_cast<DWORD>(KVCOLF_FLG_EDIT));
    // The window grew by the border indent (3) on each side.
    RECT window{};
    edit.GetWindowRect(&window);
    // From here the rectangle is in the parent's client coordinates, which are also those of the
    // image read below.
    parent.ScreenToClient(&window);
    EXPECT_EQ(window.left, 27);
    EXPECT_EQ(window.top, 27);
    EXPECT_EQ(window.right - window.left, 110);
    EXPECT_EQ(window.bottom - window.top, 30);
    // Client edge 2 plus indent 3 on each side, and the strip below.
    const RECT delta = edit.GetNonClientDelta();
    EXPECT_EQ(delta.left, 5);
    EXPECT_EQ(delta.top, 5);
    EXPECT_EQ(delta.right, 5);
    EXPECT_EQ(delta.bottom, 10);
    lwplatform::PaintPendingWindows();
    const QImage shown = lwplatform::PresentedTopLevelImage(parent.GetSafeHwnd());
    ASSERT_FALSE(shown.isNull());
    // Takes coordinates relative to the edit's window and turns Qt's pixel order into a COLORREF
    // for comparison.
    auto at = [&](int x, int y) {
        const QRgb v = shown.pixel(window.left + x, window.top + y);
        return RGB(qRed(v), qGreen(v), qBlue(v));
    };
    // The sunken edge drawn outside the indented rectangle: shadow, then dark shadow.
    EXPECT_EQ(at(1, 10), ::GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(at(2, 10), ::GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(at(0, 10), RGB(240, 240, 200));
    // Strip 100 wide at row 20 (30 - 10): the bar covers half of it, two rows high.
    EXPECT_EQ(at(5, 20), RGB(0, 0, 220));
    // The text 50 against a maximum of 100 fills 50 of the strip's 100 pixels, columns 5 to 54, so
    // column 55 is the first without the bar.
    EXPECT_EQ(at(54, 21), RGB(0, 0, 220));
    EXPECT_EQ(at(55, 20), RGB(255, 255, 255));
    EXPECT_EQ(at(5, 22), RGB(255, 255, 255));
    // A typed value far outside the range fills the strip, no more.
    ::SetWindowTextA(edit.GetSafeHwnd(), "1e300");
    EXPECT_EQ(edit.LevelBarWidth(100), 100);
}

TEST_F(EditValue, OwnScrollBarsFollowTheText)
{
    ScrollBarTemplate bar;
    EditTemplate t;
    t.options = KVE_OPT_CREATE | KVE_OPT_INITFLAGS | KVE_OPT_HIDESCROLLBARS | KVE_OPT_KVSCROLLBARV |
                KVE_OPT_CREATEKVSCROLLBARS;
    t.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL;
    t.rect = {20, 20, 160, 80};
    // Only the vertical kind is enabled, so bar 1 exists after ApplyTemplate and bar 0 stays null.
    t.extendedFlags = KVE_XFLG_USEKVSCROLLBARV;
    t.scrollBarV.templateData = &bar;
    t.scrollBarV.style = WS_CHILD | WS_VISIBLE | SBS_VERT;
    CKV_Edit edit;
    ASSERT_TRUE(edit.ApplyTemplate(&parent, 14, &t));
    CKV_ScrollBar* own = edit.GetOwnScrollBar(1, false);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->GetSafeHwnd(), nullptr);
    EXPECT_EQ(edit.GetOwnScrollBar(0, false), nullptr);
    // Without the extended flag of that kind no bar is made.
    EXPECT_FALSE(edit.CreateOwnScrollBar(0, &bar));
    // The frame's own bar is clipped away by the window region.
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(::GetWindowRgn(edit.GetSafeHwnd(), region), ERROR);
    ::DeleteObject(region);
    edit.SetFocus();
    Pump();
    for (int i = 0; i < 12; ++i) {
        lwplatform::InjectText("line");
        lwplatform::InjectKeyPress(VK_RETURN);
    }
    Pump();
    // The text must really have scrolled; with every position still 0 the comparison of the two
    // bars would show little.
    ASSERT_GT(edit.GetFirstVisibleLine(), 0);
    SCROLLINFO native{};
    native.cbSize = sizeof native;
    native.fMask = SIF_ALL;
    ASSERT_TRUE(::GetScrollInfo(edit.GetSafeHwnd(), SB_VERT, &native));
    SCROLLINFO mirrored{};
    mirrored.cbSize = sizeof mirrored;
    own->GetScrollInfo(&mirrored, SIF_ALL);
    EXPECT_EQ(mirrored.nPos, native.nPos);
    EXPECT_EQ(mirrored.nMax, native.nMax);
    EXPECT_EQ(mirrored.nPage, native.nPage);
    // New flags drop the own bars.
    edit.SetFlags(0, 0);
    EXPECT_EQ(edit.GetOwnScrollBar(1, false), nullptr);
}

// A null picture, or a source rectangle that misses the picture, is refused and leaves no
// background behind. The rectangle "outside" starts at x = 70 of a picture 60 wide, so nothing of
// it remains after clipping.
TEST_F(EditValue, BackgroundPictureFillsTheFieldAndSizesIt)
{
    CKV_Edit edit;
    Make(edit, "", KVE_BITMAPSIZE);
    auto picture = Solid(60, 30, RGB(20, 90, 160));
    const RECT outside{70, 0, 90, 10};
    EXPECT_FALSE(edit.SetBackground(1, nullptr, nullptr, nullptr));
    EXPECT_FALSE(edit.SetBackground(1, picture.get(), &outside, nullptr));
    EXPECT_FALSE(edit.HasBackground());
    // A source reaching past the picture is clipped to it: 50 x 30.
    const RECT source{10, 0, 200, 30};
    ASSERT_TRUE(edit.SetBackground(1, picture.get(), &source, nullptr));
    RECT window{};
    edit.GetWindowRect(&window);
    EXPECT_EQ(window.right - window.left, 50);
    EXPECT_EQ(window.bottom - window.top, 30);
    edit.Invalidate(TRUE);
    edit.UpdateWindow();
    // The brush made by the first paint must serve the second as well, so repainting does not
    // create a new one each time.
    HBRUSH first = edit.CurrentBackgroundBrush();
    ASSERT_NE(first, nullptr);
    edit.Invalidate(TRUE);
    edit.UpdateWindow();
    EXPECT_EQ(edit.CurrentBackgroundBrush(), first);
    lwplatform::PaintPendingWindows();
    const QImage shown = lwplatform::PresentedTopLevelImage(parent.GetSafeHwnd());
    POINT inside{40, 20};
    ::ClientToScreen(edit.GetSafeHwnd(), &inside);
    ::ScreenToClient(parent.GetSafeHwnd(), &inside);
    EXPECT_EQ(shown.pixel(inside.x, inside.y) & 0xFFFFFFu, 0x145AA0u);
}

// A number is looked up by value, so "0.0" finds the entry 0, and the template builds the shown
// text. Reading goes the other way: "full volume" matches the entry Full regardless of case and
// gives 100, 42.4 has no entry and is written with "%.0f", and unknown words come back unchanged.
TEST_F(EditValue, ValueTextTableShowsAndReadsEntries)
{
    CKV_Edit edit;
    Make(edit, "");
    KVEditValueTextTable table;
    table.entries = {{0, "Off"}, {100, "Full"}, {100, "Second"}};
    table.displayTemplate = "<STR> (<VAL>)";
    table.numberFormat = "%.0f";
    edit.SetValueTextTable(&table);
    struct Case {
        const char* set;
        const char* shown;
        const char* read;
    };
    const Case cases[] = {
        {"100", "Full (100)", "100"}, // the first matching entry wins
        {"0.0", "Off (0)", "0"},
        {"42.4", "42.4", "42"},
        {"full volume", "full volume", "100"},
        {"loud", "loud", "loud"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        edit.SetEditText(c.set);
        EXPECT_EQ(EditText(edit), c.shown);
        EXPECT_EQ(edit.GetEditText(), c.read);
    }
}

TEST_F(EditValue, ColoursKeepOneBrushPerColour)
{
    CKV_Edit edit;
    Make(edit, "text", 0);
    // What the first paint creates once (fonts, caches) is not the edit's.
    edit.Invalidate(TRUE);
    edit.UpdateWindow();
    // The baseline for the counts below: one brush may be added for the edit, a change of colour
    // must free the old brush, and destroying the window must free the last one.
    const int before = lwplatform::GdiObjectCount();
    edit.SetColors(RGB(10, 20, 30), RGB(200, 200, 200), CLR_INVALID);
    HBRUSH first = nullptr;
    for (int i = 0; i < 20; ++i) {
        edit.Invalidate(TRUE);
        edit.UpdateWindow();
        if (!first)
            first = edit.CurrentBackgroundBrush();
        EXPECT_EQ(edit.CurrentBackgroundBrush(), first);
    }
    ASSERT_NE(first, nullptr);
    EXPECT_LE(lwplatform::GdiObjectCount(), before + 1);
    edit.SetColors(RGB(40, 50, 60), RGB(0, 0, 0), CLR_INVALID);
    edit.Invalidate(TRUE);
    edit.UpdateWindow();
    EXPECT_LE(lwplatform::GdiObjectCount(), before + 1);
    // The client shows the colour.
    lwplatform::PaintPendingWindows();
    const QImage shown = lwplatform::PresentedTopLevelImage(parent.GetSafeHwnd());
    ASSERT_FALSE(shown.isNull());
    // Column 90 of the edit lies well to the right of the short text, so the pixel shows the
    // background (40, 50, 60), here in red-green-blue order.
    EXPECT_EQ(shown.pixel(20 + 90, 20 + 12) & 0xFFFFFFu, 0x28323Cu);
    edit.DestroyWindow();
    EXPECT_EQ(edit.CurrentBackgroundBrush(), nullptr);
    EXPECT_LE(lwplatform::GdiObjectCount(), before);
}

TEST_F(EditValue, LikeStaticShowsItsFrameOnHoverAndFocus)
{
    CKV_Edit edit;
    Make(edit, "static", KVE_LIKE_STATIC);
    const COLORREF face = RGB(90, 91, 92);
    edit.SetColors(CLR_INVALID, CLR_INVALID, face);
    EXPECT_FALSE(edit.GetRuntime() & KVE_RUNTIME_HAS_EDITFRAME);
    lwplatform::PaintPendingWindows();
    // Samples the top left corner of the edit, where a frame would be drawn. Pending paints are
    // flushed first so that the image reflects the latest state.
    auto borderPixel = [&] {
        lwplatform::PaintPendingWindows();
        const QImage shown = lwplatform::PresentedTopLevelImage(parent.GetSafeHwnd());
        const QRgb v = shown.pixel(20, 20);
        return RGB(qRed(v), qGreen(v), qBlue(v));
    };
    EXPECT_EQ(borderPixel(), face);
    const POINT inside = At(edit, 10, 5);
    lwplatform::InjectMouseMove(inside.x, inside.y);
    Pump();
    EXPECT_TRUE(edit.GetRuntime() & KVE_RUNTIME_MOUSE_ON_EDIT);
    EXPECT_TRUE(edit.GetRuntime() & KVE_RUNTIME_HAS_EDITFRAME);
    EXPECT_NE(borderPixel(), face);
    lwplatform::InjectMouseMove(5, 5);
    Pump();
    EXPECT_FALSE(edit.GetRuntime() & KVE_RUNTIME_HAS_EDITFRAME);
    EXPECT_EQ(borderPixel(), face);
    // The pointer has already left, so the frame that returns here is owed to the focus alone.
    edit.SetFocus();
    Pump();
    EXPECT_TRUE(edit.GetRuntime() & KVE_RUNTIME_HAS_EDITFRAME);
}

// The window disappears while the C++ object lives on, so the handle can be checked for null
// afterwards and the listener must have been told exactly once.
TEST_F(EditValue, TemporaryEditDestroysItselfOnEnterAndFocusLoss)
{
    for (bool byEnter : {true, false}) {
        SCOPED_TRACE(byEnter ? "enter" : "focus loss");
        // As the dialog factory makes it.
        CKV_Edit edit(nullptr, KVE_FLG_TEMPEDIT, 0);
        EXPECT_EQ(edit.GetFlags(), static_cast<DWORD>(KVE_FLG_TEMPEDIT));
        EXPECT_EQ(edit.GetExtendedFlags(), 0u);
        ChangeCounter counter;
        edit.AddListener(&counter);
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{20, 20, 120, 44}, &parent, 12));
        edit.SetFocus();
        Pump();
        if (byEnter)
            lwplatform::InjectKeyPress(VK_RETURN);
        else
            parent.SetFocus();
        Pump();
        EXPECT_EQ(edit.GetSafeHwnd(), nullptr);
        EXPECT_EQ(counter.destroys, 1);
    }
}

// Applying fails without a parent, and also when it is to subclass a control the parent does not
// have. On success the template's flags replace those given to the constructor.
TEST_F(EditValue, ApplyTemplateSetsFlagsBoundsAndFormat)
{
    CKV_Edit edit(nullptr, KVE_FLG_TEMPEDIT, 0);
    EditTemplate t;
    EXPECT_FALSE(edit.ApplyTemplate(nullptr, 5, &t));
    t.options = KVE_OPT_SUBCLASS;
    EXPECT_FALSE(edit.ApplyTemplate(&parent, 5, &t));
    t.options = KVE_OPT_CREATE | KVE_OPT_INIT | KVE_OPT_FORMATSTRING;
    t.style = WS_CHILD | WS_VISIBLE | WS_BORDER;
    t.rect = {10, 10, 110, 34};
    t.flags = KVE_FLOAT_EDIT;
    const float numbers[3] = {0.5f, 4.0f, 1.0f};
    // The bounds travel as raw floats in the reserved field: the second number comes back as the
    // maximum and the third as the minimum.
    std::memcpy(t.reserved1, numbers, sizeof numbers);
    std::strcpy(t.formatText, "%.1f");
    ASSERT_TRUE(edit.ApplyTemplate(&parent, 5, &t));
    EXPECT_EQ(edit.GetFlags(), static_cast<DWORD>(KVE_FLOAT_EDIT));
    EXPECT_FLOAT_EQ(edit.GetMaximum(), 4.0f);
    EXPECT_FLOAT_EQ(edit.GetMinimum(), 1.0f);
    // Both steps stop at a bound, 3.9 at 4.0 and 1.2 at 1.0, and are written with the template's
    // one-decimal format.
    EXPECT_EQ(edit.StepUp("3.9", 0x8), "4.0");
    EXPECT_EQ(edit.StepDown("1.2", 0x8), "1.0");
}

} // namespace
