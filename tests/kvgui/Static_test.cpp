// The skinned static: truncation, the scrolling timeline on the manual clock, alignment, the
// generic end-cap background, the caption static, text-only drawing, window texts and colours.
#include "KVControlTest.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVSkinExtent.h"
#include "kvgui/Controls/KVStatic.h"
#include "kvgui/Skin/KVStaticTemplates.h"

#include <string>

namespace {

// Drives CKV_Static as a real child window and checks what can be read back from it: text, scroll
// position, current colour, background bitmap and painted pixels. Tests create the static through
// the fixture's Make, or through Create or a template where creation itself matters, and then send
// a message, advance the clock, resize or notify before reading. The order is parent window, then
// Create, then Init, so SetUp makes the parent first. That parent also carries the designer
// listener list, which caption statics join and leave.
class DesignerParent : public kvtest::ParentWindow, public CKV_BeautyDialogDesignerListenerAccu {};

class Static : public kvtest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(100, 100, 400, 300));
    }
    // Width and height are the client size under test, since the default style has no border. A
    // failed ASSERT returns only from this helper, and the calling test goes on.
    void Make(CKV_Static& s, int width, int height, DWORD flags, const char* text = "Hello",
              DWORD style = WS_CHILD | WS_VISIBLE)
    {
        ASSERT_TRUE(s.Create("", style, RECT{10, 10, 10 + width, 10 + height}, &parent, 9));
        const RECT part{0, 0, width, height};
        s.Init(9, text, 14, RGB(10, 20, 30), flags, nullptr, &part);
    }
    // Measures with the font selected in the DC. The truncation test measures and truncates on the
    // same DC so that both widths can be compared.
    int TextWidth(CDC& dc, const std::string& text) { return dc.GetTextExtent(CString(text.c_str())).cx; }

    DesignerParent parent;
};

TEST_F(Static, TruncationTable)
{
    kvtest::Canvas canvas(400, 40);
    const std::string text = "Skinned statics";
    // Client widths in the table derive from this measured width, so the cases hold whatever the
    // font's metrics are.
    const int full = TextWidth(canvas.dc, text);
    struct Case {
        const char* name;
        std::string text;
        int client;
        bool cut;
    };
    // A text exactly as wide as the client stays whole, and one pixel less cuts it. "WWW" stays
    // whole in 2 pixels although it cannot fit, because a text of three characters is not
    // shortened.
    const Case cases[] = {
        {"exactly as wide", text, full, false},
        {"wider than the client", text, full - 1, true},
        {"much wider", text, full / 2, true},
        {"three characters", "WWW", 2, false},
        {"narrow client", text, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKV_Static s;
        Make(s, c.client, 20, KVS_TRUNCATE_STRING);
        std::string buffer = c.text;
        s.Truncate(&canvas.dc, &buffer, true);
        if (!c.cut) {
            EXPECT_EQ(buffer, c.text);
            continue;
        }
        // Guards the subtractions below: size() is unsigned, so taking 3 from a shorter length
        // would wrap.
        ASSERT_GE(buffer.size(), 3u);
        EXPECT_EQ(buffer.substr(buffer.size() - 3), "...");
        const std::string kept = buffer.substr(0, buffer.size() - 3);
        EXPECT_EQ(c.text.compare(0, kept.size(), kept), 0);
        // With only the dots left there is nothing to measure, as the dots alone may be wider than
        // a client of 3 pixels.
        if (buffer.size() > 3) {
            EXPECT_LT(TextWidth(canvas.dc, buffer), c.client);
            // Putting back one more character of the original must reach the client width, which
            // shows that the cut is the longest possible. The cut text has to stay strictly below
            // that width, while an uncut one may equal it.
            EXPECT_GE(TextWidth(canvas.dc, c.text.substr(0, kept.size() + 1) + "..."), c.client)
                << "no longer text would fit";
        }
    }
}

TEST_F(Static, ScrollingTimeline)
{
    CKV_Static s;
    const char* text = "A text that is far too wide for its narrow static";
    Make(s, 100, 20, KVS_SCROLL_STRING | KVS_TEXTALIGN_LEFT, text);
    ASSERT_TRUE(s.IsScrolling());
    const int width = s.GetTextWidth();
    // The steps below rely on the text being wider than the 100-pixel client, as otherwise nothing
    // scrolls.
    ASSERT_GT(width, 100);
    kvtest::Advance(1990);
    EXPECT_EQ(s.GetScrollPosition(), 0) << "still within the first two seconds";
    // The clock now stands at 2020 ms: the two-second pause is over and the first step of one
    // pixel has been made. From here each 30 ms adds one pixel.
    kvtest::Advance(30);
    EXPECT_EQ(s.GetScrollPosition(), 1);
    kvtest::Advance(30 * 9);
    EXPECT_EQ(s.GetScrollPosition(), 10);
    // From position 10, width - 10 further steps reach the full text width, where the text has
    // left on the left side. The position then jumps to minus the client width.
    kvtest::Advance(30 * (width - 10));
    EXPECT_EQ(s.GetScrollPosition(), -100) << "enters again from the right edge";
    kvtest::Canvas canvas(100, 20);
    s.Paint(&canvas.dc);
    // The text is drawn at the negated position, so -100 puts it at x = 100, just past the right
    // edge.
    EXPECT_EQ(s.GetLastTextPosition().x, 100);
    kvtest::Advance(30);
    EXPECT_EQ(s.GetScrollPosition(), -99) << "no second pause";

    struct Case {
        const char* name;
        int width;
        const char* text;
    };
    // None of these may scroll: a text that fits, a client too small to scroll in, and an empty
    // text.
    for (const Case& c : {Case{"fits", 300, "Hi"}, Case{"client of 2", 2, "Hello"}, Case{"empty", 50, ""}}) {
        SCOPED_TRACE(c.name);
        CKV_Static still;
        Make(still, c.width, 20, KVS_SCROLL_STRING, c.text);
        EXPECT_FALSE(still.IsScrolling());
    }
}

TEST_F(Static, AlignmentFlags)
{
    struct Case {
        DWORD flags;
        // The draw state's code: 0 is centred, 1 is left, 2 is right.
        int alignment;
        int x;  // of a 100-pixel client
    };
    // Centre wins over either side and left wins over right, so a combination of flags still gives
    // one alignment. The x values are the anchor of the text: the middle, the left edge or the
    // right edge of 100 pixels.
    const Case cases[] = {
        {0, 0, 50},
        {KVS_TEXTALIGN_LEFT, 1, 0},
        {KVS_TEXTALIGN_RIGHT, 2, 100},
        {KVS_TEXTALIGN_LEFT | KVS_TEXTALIGN_CENTER, 0, 50},
        {KVS_TEXTALIGN_RIGHT | KVS_TEXTALIGN_CENTER, 0, 50},
        {KVS_TEXTALIGN_LEFT | KVS_TEXTALIGN_RIGHT, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        CKV_Static s;
        Make(s, 100, 20, c.flags);
        // The alignment is a two-bit field inside the draw state, hence the shift and the mask of
        // 3.
        EXPECT_EQ((s.GetDrawState() >> CKV_Static::kAlignShift) & 3, static_cast<DWORD>(c.alignment));
        kvtest::Canvas canvas(100, 20);
        s.Paint(&canvas.dc);
        EXPECT_EQ(s.GetLastTextPosition().x, c.x);
    }
}

TEST_F(Static, GenericBackgroundIsRebuiltOnlyAboveTheCaps)
{
    CKV_DIB source;
    source.Create(30, 8, 24, 0);
    // Three bands of 10 columns, red, green and blue, make the left cap, the middle and the right
    // cap recognisable by one pixel each.
    kvtest::Solid(10, 8, RGB(255, 0, 0))->CopyTo(&source, 0, 0);
    kvtest::Solid(10, 8, RGB(0, 255, 0))->CopyTo(&source, 10, 0);
    kvtest::Solid(10, 8, RGB(0, 0, 255))->CopyTo(&source, 20, 0);
    const RECT part{0, 0, 30, 8};
    CKV_Static s;
    Make(s, 100, 8, KVS_GENERIC_GRAPHICS);
    ASSERT_EQ(s.SetBackgroundBitmap(&source, &part), 1);
    const CKV_DIB* background = s.GetBackgroundBitmap();
    ASSERT_EQ(background->Width(), 100);
    EXPECT_EQ(background->GetPixelColor(0, 4), RGB(255, 0, 0));
    EXPECT_EQ(background->GetPixelColor(50, 4), RGB(0, 255, 0));
    EXPECT_EQ(background->GetPixelColor(99, 4), RGB(0, 0, 255));
    struct Step {
        int width;
        int expected;
    };
    // The two caps take 20 pixels. At 21 the bitmap built for 100 is kept, at 22 it is rebuilt to
    // the new width, and at 60 it is rebuilt again. The order matters, because the first step
    // expects the width left by the set-up above.
    for (const Step step : {Step{21, 100}, Step{22, 22}, Step{60, 60}}) {
        SCOPED_TRACE(step.width);
        s.SetWindowPos(nullptr, 0, 0, step.width, 20, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(s.GetBackgroundBitmap()->Width(), step.expected);
    }
    // The last column is still the blue cap after shrinking and growing, so the rebuild starts
    // from the source picture and not from the previous result.
    EXPECT_EQ(s.GetBackgroundBitmap()->GetPixelColor(59, 4), RGB(0, 0, 255));

    // Too narrow for the caps when the picture is set: the part as it is.
    CKV_Static narrow;
    Make(narrow, 15, 8, KVS_GENERIC_GRAPHICS);
    ASSERT_EQ(narrow.SetBackgroundBitmap(&source, &part), 1);
    EXPECT_EQ(narrow.GetBackgroundBitmap()->Width(), 30);
    // One column beyond the 30-pixel source, so the part is refused with 0.
    const RECT outside{0, 0, 31, 8};
    EXPECT_EQ(narrow.SetBackgroundBitmap(&source, &outside), 0);
}

TEST_F(Static, CaptionStaticFollowsItsDialog)
{
    parent.SetWindowText("First title");
    CKV_Static s;
    // Init gets an empty text, so the title read back below can only have come from the parent
    // window.
    Make(s, 200, 20, KVS_CAPTIONSTATIC, "");
    EXPECT_STREQ(s.GetText().GetString(), "First title");
    EXPECT_TRUE(s.IsActive());
    EXPECT_EQ(parent.GetCount(), 1u);
    parent.SetWindowText("Second title");
    CKV_Sender sender(&parent);
    // Event 15 makes the static read its dialog's title again.
    parent.NotifyEvent15(&sender, &parent);
    EXPECT_STREQ(s.GetText().GetString(), "Second title");
    // Colour slot 2 applies while the dialog is active. When it is inactive, the colour given to
    // Init is used.
    s.SetColor(RGB(200, 0, 0), 2);
    parent.NotifyEvent16(&sender, &parent, WA_INACTIVE, nullptr, FALSE);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(s.GetCurrentColor(), RGB(10, 20, 30));
    parent.NotifyEvent16(&sender, &parent, WA_CLICKACTIVE, nullptr, FALSE);
    EXPECT_TRUE(s.IsActive());
    EXPECT_EQ(s.GetCurrentColor(), RGB(200, 0, 0));
    s.DestroyWindow();
    // Destroying the window takes the static off the parent's list, so later events cannot reach
    // it.
    EXPECT_EQ(parent.GetCount(), 0u);

    CKV_Static plain;
    Make(plain, 200, 20, 0, "Own text");
    // Without the caption flag the static never joined the list, so this event leaves its text
    // alone.
    parent.NotifyEvent15(&sender, &parent);
    EXPECT_STREQ(plain.GetText().GetString(), "Own text");
    EXPECT_EQ(parent.GetCount(), 0u);
}

TEST_F(Static, NoBackgroundDrawsTheTextOnly)
{
    // A fill the static does not paint itself, so counting it afterwards tells how many pixels
    // were left untouched.
    const COLORREF fill = RGB(7, 200, 90);
    struct Case {
        DWORD flags;
        bool backgroundKept;
    };
    for (const Case c : {Case{KVS_NO_BACKGRND, true}, Case{KVS_USER_BACKGRND, false}, Case{KVS_BLACK_BACKGRND, false}}) {
        SCOPED_TRACE(c.flags);
        CKV_Static s;
        Make(s, 80, 20, c.flags, "Text");
        kvtest::Canvas canvas(80, 20, fill);
        s.Paint(&canvas.dc);
        const int kept = canvas.Count(fill);
        if (c.backgroundKept) {
            // Of 1600 pixels more than 800 must remain, yet not all of them: glyphs were drawn,
            // but no background.
            EXPECT_GT(kept, 80 * 20 / 2);
            EXPECT_LT(kept, 80 * 20) << "the text is drawn";
        } else {
            EXPECT_EQ(kept, 0);
        }
    }
}

TEST_F(Static, SetTextMessageAndTheWindowText)
{
    struct Case {
        DWORD flags;
        bool windowChanges;
    };
    // KVS_SET_HWND_TEXT overrides KVS_DONT_SET_HWND_TEXT when both are given.
    for (const Case c : {Case{0, true}, Case{KVS_DONT_SET_HWND_TEXT, false},
                         Case{KVS_DONT_SET_HWND_TEXT | KVS_SET_HWND_TEXT, true}}) {
        SCOPED_TRACE(c.flags);
        CKV_Static s;
        // The window text and the static's own text start out different, so the checks below can
        // tell which of the two the message changed.
        ASSERT_TRUE(s.Create("Window", WS_CHILD | WS_VISIBLE, RECT{0, 0, 80, 20}, &parent, 9));
        s.Init(9, "Shown", 14, 0, c.flags, nullptr, nullptr);
        // The message succeeds and changes the static's own text in every case. The flags decide
        // only whether the window text follows.
        EXPECT_EQ(s.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("New")), 1);
        EXPECT_STREQ(s.GetText().GetString(), "New");
        EXPECT_STREQ(s.GetWindowText().GetString(), c.windowChanges ? "New" : "Window");
    }
}

TEST_F(Static, DisabledColourOnlyWhenOneIsSet)
{
    CKV_Static s;
    Make(s, 80, 20, 0);
    s.EnableWindow(FALSE);
    // The argument means "disabled": true selects the disabled colour if there is one, and
    // otherwise the normal colour stays.
    s.UpdateEnabledState(true);
    EXPECT_EQ(s.GetCurrentColor(), RGB(10, 20, 30));
    // The previous value of slot 4 comes back, and -1 stands for a colour that was not set.
    EXPECT_EQ(s.SetColor(RGB(128, 128, 128), 4), static_cast<COLORREF>(-1));
    s.UpdateEnabledState(true);
    EXPECT_EQ(s.GetCurrentColor(), RGB(128, 128, 128));
    // The window itself is still disabled here, so the colour follows the argument alone.
    s.UpdateEnabledState(false);
    EXPECT_EQ(s.GetCurrentColor(), RGB(10, 20, 30));
}

TEST_F(Static, ApplyTemplateStepsAndFailures)
{
    StaticTemplate t;
    // Each option bit enables one step. The active colour shows below only because the template
    // both sets it and makes the static active.
    t.options = KVS_OPT_CREATE | KVS_OPT_INIT | KVS_OPT_ACTIVECOLOR | KVS_OPT_SETACTIVE;
    t.style = WS_CHILD | WS_VISIBLE;
    t.rect = RECT{5, 5, 105, 25};
    t.flags = KVS_TEXTALIGN_RIGHT;
    std::snprintf(t.text, sizeof t.text, "%s", "From the template");
    t.textColor = RGB(1, 1, 1);
    t.activeColor = RGB(2, 2, 2);
    CKV_Static s;
    ASSERT_EQ(s.ApplyTemplate(&parent, 31, &t), 1);
    EXPECT_EQ(s.GetDlgCtrlID(), 31);
    EXPECT_STREQ(s.GetText().GetString(), "From the template");
    EXPECT_EQ(s.GetCurrentColor(), RGB(2, 2, 2));
    CKV_Static missing;
    // Subclassing takes over an existing dialog item. The parent has none with id 404, so the
    // first step fails and Init, though requested, is not reached.
    t.options = KVS_OPT_SUBCLASS | KVS_OPT_INIT;
    EXPECT_EQ(missing.ApplyTemplate(&parent, 404, &t), 0);
    EXPECT_TRUE(missing.GetText().IsEmpty()) << "later options are not applied";
    EXPECT_EQ(missing.ApplyTemplate(nullptr, 31, &t), 0);
    EXPECT_EQ(missing.ApplyTemplate(&parent, 31, nullptr), 0);
}

// A template asking for a static far larger than any screen, by its place or by its text's
// insets and extents when it is sized to its text, gets a window no larger than the screens show
// (each paint draws into a bitmap of the window's size).
TEST_F(Static, SizesFromATemplateStayWithinTheScreen)
{
    const SIZE limit = SkinExtentLimit();
    // The width of the "place" rectangle, 2147483647 - (-2147483647), does not fit in a 32-bit
    // integer, so a plain subtraction would overflow before any limit applied. The other two cases
    // start from an ordinary rectangle and grow only through the text measurements.
    const struct {
        const char* what;
        RECT rect;
        DWORD options;
        RECT offset;
        int minimum;
    } cases[] = {
        {"place", RECT{-2147483647, 0, 2147483647, 900000}, 0, RECT{}, 0},
        {"insets", RECT{5, 5, 105, 25}, KVS_OPT_SETTEXTOFFSET | KVS_OPT_CENTERTOMINEXT, RECT{0, 0, 2000000000, 1000000},
         0},
        {"extents", RECT{5, 5, 105, 25}, KVS_OPT_MINTEXTEXT | KVS_OPT_CENTERTOMINEXT, RECT{}, 1000000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StaticTemplate t;
        t.options = KVS_OPT_CREATE | KVS_OPT_MOVEWINDOW | KVS_OPT_INIT | c.options;
        t.style = WS_CHILD | WS_VISIBLE;
        t.rect = c.rect;
        std::snprintf(t.text, sizeof t.text, "%s", "Sized");
        t.textOffset = c.offset;
        t.minimumTextExtent[0] = t.minimumTextExtent[1] = c.minimum;
        CKV_Static s;
        ASSERT_EQ(s.ApplyTemplate(&parent, 32, &t), 1);
        RECT r{};
        s.GetWindowRect(&r);
        // Limiting must not collapse the window either: an overflowed width could come out as zero
        // or negative and still pass the upper bound.
        EXPECT_GT(r.right - r.left, 0);
        EXPECT_LE(r.right - r.left, limit.cx);
        EXPECT_LE(r.bottom - r.top, limit.cy);
    }
}

} // namespace
