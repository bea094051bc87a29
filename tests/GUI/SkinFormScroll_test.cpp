// The skinned form's scroll bars: which bars a size and content show and where the content lies,
// the bar layout with its smallest thumb, scrolling by pages, thumb and arrows (with the repeat on
// the injected clock), and how the client area follows.
#include "tests/GUI/SkinFormTestSupport.h"

#include "kit/NcButton.h"
#include "platform/win32/WinClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

// Drives shown forms through SetScroll, ScrollBy, ScrollTo and injected mouse input, then reads
// the result back from the bars, the arrow buttons and the client area. A test makes a form with a
// known view, gives it a content size and a wanted position, and from these the form decides which
// bars show, where the content lies and how each bar is laid out. Expected numbers are worked out
// from the skin's own measures. Layouts are held by reference and show the state after the latest
// scroll, so a value from before a scroll must be copied first.
class SkinFormScrollTest : public SkinFormTest {
protected:
    // A sizeable form whose client area (without bars) is view wide and high, both bars enabled.
    std::unique_ptr<ResizeSkinForm> FormWithView(GSize view)
    {
        const GFormSkin* skin = PictureSkin();
        const int w = view.cx + skin->GetBorderLeft() + skin->GetBorderRight();
        // The title bar adds to the height only. No room is added for scroll bars, so a bar that
        // shows later takes its size out of the view.
        const int h = view.cy + skin->GetBorderTop() + skin->GetTitleBarHeight() + skin->GetBorderBottom();
        auto form = Make<ResizeSkinForm>(GRect(50, 60, 50 + w, 60 + h));
        // Enabling only permits a bar; whether it shows is decided when SetScroll compares the
        // content with the view.
        form->GetHorzScrollBar()->SetEnabled(true);
        form->GetVertScrollBar()->SetEnabled(true);
        return form;
    }
    int S() const { return PictureSkin()->GetScrollBarSize(); }
};

TEST_F(SkinFormScrollTest, BarsAndPositionsFollowTheContent)
{
    // One row gives SetScroll's two arguments and the expected result. A negative position means
    // that the content lies inside the view, with that much space before it.
    struct Case {
        const char* name;
        GSize content;
        GPoint wanted;
        bool horz, vert;
        GPoint position;
    };
    // The view is 500 x 400 without bars.
    const int s = S();
    // Content smaller than the view lies at (content - view) / 2: 300 in 500 gives -100, 100 in
    // 400 gives -150. Larger content is held between 0 and content - view, so 9000 becomes 800 -
    // 500 = 300. In the "follows" rows one bar shows because of the content alone; it takes s from
    // the other direction, where the content was only s / 2 smaller than the view, and so brings
    // up the second bar.
    const Case cases[] = {
        {"narrower content is centred", GSize(300, 100), GPoint(50, 50), false, false, GPoint(-100, -150)},
        {"content as wide as the view", GSize(500, 400), GPoint(7, 7), false, false, GPoint(0, 0)},
        {"wider content", GSize(800, 100), GPoint(120, 0), true, false, GPoint(120, (100 - (400 - s)) / 2)},
        {"wanted position clamped", GSize(800, 100), GPoint(9000, 0), true, false, GPoint(300, (100 - (400 - s)) / 2)},
        // The horizontal bar takes height: content that fitted no longer does.
        {"second bar follows the first", GSize(510, 400 - s / 2), GPoint(0, 0), true, true, GPoint(0, 0)},
        {"first bar follows the second", GSize(500 - s / 2, 900), GPoint(0, 0), true, true, GPoint(0, 0)},
        {"negative wanted position", GSize(900, 900), GPoint(-40, -40), true, true, GPoint(0, 0)},
    };
    for (const Case& c : cases) {
        auto form = FormWithView(GSize(500, 400));
        form->SetScroll(c.content, c.wanted);
        SkinScrollBar* h = form->GetHorzScrollBar();
        SkinScrollBar* v = form->GetVertScrollBar();
        EXPECT_EQ(h->IsShown(), c.horz) << c.name;
        EXPECT_EQ(v->IsShown(), c.vert) << c.name;
        EXPECT_EQ(GPoint(h->GetPosition(), v->GetPosition()), c.position) << c.name;
        // The bars take space crosswise: the vertical one narrows the client area, the horizontal
        // one lowers it.
        EXPECT_EQ(form->GetClientSize(), GSize(500 - (c.vert ? s : 0), 400 - (c.horz ? s : 0))) << c.name;
        EXPECT_EQ(form->GetArrowButton(SkinForm::ArrowLeft)->IsShown(), c.horz) << c.name;
        EXPECT_EQ(form->GetArrowButton(SkinForm::ArrowDown)->IsShown(), c.vert) << c.name;
        // The window's client area is the frame's.
        RECT client{};
        // GetClientRect gives a rectangle that starts at 0,0, so right and bottom are the width
        // and height.
        GetClientRect(form->Handle(), &client);
        EXPECT_EQ(client.right, form->GetClientWidth()) << c.name;
        EXPECT_EQ(client.bottom, form->GetClientHeight()) << c.name;
    }
}

TEST_F(SkinFormScrollTest, ScrollStepsStayInsideTheContent)
{
    auto form = FormWithView(GSize(500, 400));
    // Content exactly as large as the view leaves no distance to scroll, so the step of 10 must
    // end at 0 in both directions.
    form->SetScroll(GSize(500, 400), GPoint(0, 0));
    form->ScrollBy(10, 10);
    EXPECT_EQ(form->GetHorzScrollBar()->GetPosition(), 0);
    EXPECT_EQ(form->GetVertScrollBar()->GetPosition(), 0);

    form->SetScroll(GSize(1000, 300), GPoint(0, 0));
    // Read after SetScroll, since the content decides which bars take room from the view.
    const int view = form->GetClientWidth();
    form->ScrollBy(30, 10);
    EXPECT_EQ(form->GetHorzScrollBar()->GetPosition(), 30);
    // Content smaller than the view does not scroll.
    EXPECT_LT(form->GetVertScrollBar()->GetPosition(), 0);
    const int centred = form->GetVertScrollBar()->GetPosition();
    // The step of 5000 is cut to the last position, content minus view. The upward step must leave
    // the centred height alone rather than pull it towards 0 or further away.
    form->ScrollBy(5000, -10);
    EXPECT_EQ(form->GetHorzScrollBar()->GetPosition(), 1000 - view);
    EXPECT_EQ(form->GetVertScrollBar()->GetPosition(), centred);
    form->ScrollTo(GPoint(-50, 0));
    EXPECT_EQ(form->GetHorzScrollBar()->GetPosition(), 0);
}

TEST_F(SkinFormScrollTest, BarLayoutAndTheSmallestThumb)
{
    const GFormSkin* skin = PictureSkin();
    const int e = skin->GetScrollBarEndPartSize();
    const int a = skin->GetScrollBarButtonWidth();
    auto form = FormWithView(GSize(500, 400));
    form->SetScroll(GSize(1000, 100), GPoint(250, 0));
    // This reference stays in use after the second SetScroll below, where it must show the new
    // thumb.
    const ScrollBarLayout& l = form->GetHorzScrollBar()->GetLayout();
    const GRect insets = form->GetInsets();
    const int start = insets.left;
    const int end = form->GetWidth() - insets.right;
    const int len = end - start;
    // Each end of the bar loses an end part, an arrow button and a gap of 1 on both sides of the
    // arrow. That makes e + a + 2 per end, and so the 4 in total.
    const int track = len - 2 * e - 2 * a - 4;
    EXPECT_EQ(l.barStart, start);
    EXPECT_EQ(l.barEnd, end);
    EXPECT_EQ(l.rect, GRect(start, form->GetHeight() - insets.bottom, end, form->GetHeight() - insets.bottom + S()));
    EXPECT_EQ(l.trackStart, start + e + a + 2);
    EXPECT_EQ(l.trackEnd, end - e - a - 2);
    // The thumb takes the share of the track that the view takes of the content; its start is
    // scaled the same way, so position 250 of 1000 lies a quarter along the track.
    EXPECT_EQ(l.thumbLength, len * track / 1000);
    EXPECT_EQ(l.thumbShortfall, 0);
    EXPECT_EQ(l.thumbStart, l.trackStart + track * 250 / 1000);
    EXPECT_EQ(form->GetArrowButton(SkinForm::ArrowLeft)->GetX(), start + e + 1);
    EXPECT_EQ(form->GetArrowButton(SkinForm::ArrowRight)->GetX(), end - e - a - 1);
    EXPECT_EQ(form->GetArrowButton(SkinForm::ArrowRight)->GetY(), l.rect.top + (S() - skin->GetScrollBarButtonHeight()) / 2);

    // A thumb that would be 3 long is drawn 10 long; the track for positions shrinks by 7.
    const int range = len * track / 3;
    // With this range, len * track / range comes to 3 in whole numbers, which is under the
    // smallest length of 10 and leaves a shortfall of 10 - 3 = 7.
    form->SetScroll(GSize(range, 100), GPoint(range / 2, 0));
    EXPECT_EQ(l.thumbLength, 10);
    EXPECT_EQ(l.thumbShortfall, 7);
    // The start is scaled over track - 7. Over the full track, the lengthened thumb would run past
    // the track's end at the last position.
    EXPECT_EQ(l.thumbStart, l.trackStart + static_cast<int>(std::int64_t{track - 7} * (range / 2) / range));
}

TEST_F(SkinFormScrollTest, LongContentKeepsTheThumbOnItsTrack)
{
    // A browser of many thousand thumbnails: range times track overflows 32 bits.
    auto form = FormWithView(GSize(500, 400));
    const int range = 1500000000;
    // Start, middle and a place near the end. The last one lies 500 before the content's end, more
    // than the view is high, so it is still a valid position.
    for (const int position : {0, range / 2, range - 500}) {
        form->SetScroll(GSize(500, range), GPoint(0, position));
        const ScrollBarLayout& l = form->GetVertScrollBar()->GetLayout();
        const std::int64_t track = std::int64_t{l.trackEnd} - l.trackStart - l.thumbShortfall;
        // Multiplied in 64 bits before dividing: at the middle position even a track of 3 gives
        // 2250000000, above the 32-bit limit of 2147483647.
        EXPECT_EQ(l.thumbStart, l.trackStart + track * form->GetVertScrollBar()->GetPosition() / range) << position;
        EXPECT_GE(l.thumbStart, l.trackStart) << position;
        EXPECT_LE(l.thumbEnd, l.trackEnd) << position;
    }
    // Back at 0, position plus step is 1500000000 and still fits 32 bits; from the last loop
    // position the sum would be near 3000000000.
    form->ScrollTo(GPoint(0, 0));
    form->ScrollBy(0, range);
    EXPECT_EQ(form->GetVertScrollBar()->GetPosition(), range - form->GetClientHeight());
}

TEST_F(SkinFormScrollTest, PagesAndThumbDrag)
{
    auto form = FormWithView(GSize(500, 400));
    form->SetScroll(GSize(3000, 100), GPoint(1000, 0));
    const ScrollBarLayout& l = form->GetHorzScrollBar()->GetLayout();
    const int y = l.rect.top + S() / 2;
    const int view = form->GetClientWidth();

    // A press on the track beside the thumb turns a page of one view width: 1000 becomes 1500
    // here, and the press before the thumb below brings it back to 1000.
    PressAt(*form, l.thumbEnd + 3, y);
    EXPECT_EQ(form->GetDragMode(), SkinForm::DragPageRight);
    // The thumb has a new place once the page is turned, so the layout is read again and the
    // release point may differ from the press point.
    ReleaseAt(*form, l.thumbEnd + 3, y);
    EXPECT_EQ(form->GetHorzScrollBar()->GetPosition(), 1000 + view);
    SeparateClicks();
    PressAt(*form, l.thumbStart - 2, y);
    EXPECT_EQ(form->GetDragMode(), SkinForm::DragPageLeft);
    ReleaseAt(*form, l.thumbStart - 2, y);
    EXPECT_EQ(form->GetHorzScrollBar()->GetPosition(), 1000);
    SeparateClicks();

    // A copy, because thumbStart changes while the thumb is dragged and the later moves are
    // measured from the point first grabbed.
    const int grab = l.thumbStart + 4;
    PressAt(*form, grab, y);
    EXPECT_EQ(form->GetDragMode(), SkinForm::DragHorzThumb);
    const int start = l.thumbStart;
    // The pointer also leaves the bar by 30 downwards; the drag must go on and follow the
    // horizontal distance alone.
    MoveTo(*form, grab + 40, y + 30);
    const std::int64_t track = std::int64_t{l.trackEnd} - l.trackStart - l.thumbShortfall;
    // The reverse of the thumb formula: distance along the track times the range, divided by the
    // track.
    EXPECT_EQ(form->GetHorzScrollBar()->GetPosition(), 3000 * (start + 40 - l.trackStart) / track);
    // The thumb must have moved by exactly 40. Working it out again from the rounded-down position
    // could fall 1 short: with a track of 400, offset 101 gives position 757, and that gives
    // offset 100.
    EXPECT_EQ(l.thumbStart, start + 40);
    // Past the end the thumb stops at the track's end.
    MoveTo(*form, grab + 2000, y);
    EXPECT_EQ(l.thumbStart, l.trackEnd - l.thumbLength);
    ReleaseAt(*form, grab + 2000, y);
    EXPECT_EQ(form->GetDragMode(), SkinForm::DragNone);
    // The capture that lets a drag go on outside the bar must end with the release.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SkinFormScrollTest, ThumbOfABarShorterThanItsTrackDrags)
{
    // So narrow that the bar has no track left for positions.
    auto form = FormWithView(GSize(30, 400));
    form->SetScroll(GSize(5000, 100), GPoint(0, 0));
    ASSERT_TRUE(form->GetHorzScrollBar()->IsShown());
    const ScrollBarLayout& l = form->GetHorzScrollBar()->GetLayout();
    // Turning a thumb offset into a position divides by this length, so the drag below meets a
    // divisor of zero or less.
    ASSERT_LE(l.trackEnd - l.trackStart - l.thumbShortfall, 0);
    const int y = l.rect.top + S() / 2;
    // The arrows cover most of such a bar: a point of the thumb outside them.
    int x = std::min(l.thumbEnd, l.barEnd) - 1;
    // A point under an arrow would press the arrow instead of the thumb. It is replaced by -1,
    // which the check after the loop turns into a failure.
    for (int i = 0; i < 4; ++i)
        if (NcButton* arrow = form->GetArrowButton(i); arrow->Contains(GPoint(x, y)))
            x = -1;
    ASSERT_GE(x, l.thumbStart);
    PressAt(*form, x, y);
    ASSERT_EQ(form->GetDragMode(), SkinForm::DragHorzThumb);
    // Both directions are tried; with no usable track neither move may change the position.
    MoveTo(*form, x + 5, y);
    MoveTo(*form, x - 50, y);
    ReleaseAt(*form, x, y);
    EXPECT_EQ(form->GetHorzScrollBar()->GetPosition(), 0);
}

TEST_F(SkinFormScrollTest, HeldArrowRepeatsAfter300ThenEvery50Milliseconds)
{
    auto form = FormWithView(GSize(500, 400));
    form->SetScroll(GSize(100000, 100), GPoint(0, 0));
    NcButton* arrow = form->GetArrowButton(SkinForm::ArrowRight);
    // An arrow step is 16 thousandths of the range, here 1600.
    const int step = 100000 * 16 / 1000;
    const GPoint on(arrow->GetX() + arrow->GetWidth() / 2, arrow->GetY() + arrow->GetHeight() / 2);
    const auto position = [&] { return form->GetHorzScrollBar()->GetPosition(); };
    // Moving the clock alone delivers nothing; the messages must be pumped afterwards for a due
    // repeat to reach the form.
    const auto wait = [](std::uint32_t ms) {
        lwplatform::test::AdvanceClock(ms);
        PumpMessages();
    };

    PressAt(*form, on.x, on.y);
    EXPECT_EQ(arrow->GetState(), NcButton::StatePressed);
    EXPECT_EQ(position(), step);
    // The press itself has scrolled once. At 299 ms nothing more may happen; the next millisecond
    // completes the first delay and brings 3200.
    wait(299);
    EXPECT_EQ(position(), step);
    wait(1);
    EXPECT_EQ(position(), 2 * step);
    wait(50);
    EXPECT_EQ(position(), 3 * step);
    wait(50);
    EXPECT_EQ(position(), 4 * step);
    // Off the arrow the repeat pauses; back on, it scrolls at once and goes on every 50 ms.
    MoveTo(*form, on.x - 60, on.y);
    EXPECT_EQ(arrow->GetState(), NcButton::StateNormal);
    wait(50);
    wait(200);
    EXPECT_EQ(position(), 4 * step);
    MoveTo(*form, on.x, on.y);
    // Coming back does not start the 300 ms delay again: one step at once, the next after 50 ms.
    EXPECT_EQ(position(), 5 * step);
    EXPECT_EQ(arrow->GetState(), NcButton::StatePressed);
    wait(50);
    EXPECT_EQ(position(), 6 * step);
    ReleaseAt(*form, on.x, on.y);
    // Long enough for four repeats, had the release not ended them.
    wait(200);
    EXPECT_EQ(position(), 6 * step);
    EXPECT_EQ(form->GetPressedButton(), nullptr);

    // The left arrow scrolls back (towards zero by the same step).
    SeparateClicks();
    NcButton* left = form->GetArrowButton(SkinForm::ArrowLeft);
    // The clock stands still between press and release, so only the press's own step counts: 9600
    // goes back to 8000.
    PressAt(*form, left->GetX() + 2, left->GetY() + 2);
    ReleaseAt(*form, left->GetX() + 2, left->GetY() + 2);
    EXPECT_EQ(position(), 5 * step);
}

// A form that notes the scroll notifications and can take over the moving of its content.
template <class Base>
class ScrollRecorder : public Base {
public:
    using Base::Base;
    // The result tells the form whether the content has already been moved: true stops both the
    // window scroll and the Scrolled call. The amounts are noted in either case.
    bool ScrollClient(int dx, int dy) override
    {
        amounts.push_back(GPoint(dx, dy));
        return ownsContent;
    }
    void Scrolled() override { ++scrolled; }

    std::vector<GPoint> amounts;
    bool ownsContent = false;
    int scrolled = 0;
};

TEST_F(SkinFormScrollTest, SizeableFormsInvalidateTheUncoveredStripDialogsOnlyCopy)
{
    auto sizeable = Make<ScrollRecorder<ResizeSkinForm>>(GRect(50, 60, 450, 360));
    auto dialog = Make<ScrollRecorder<DialogSkinForm>>(GRect(0, 0, 400, 300));
    // The two forms have different types, so both are cast to the common base to stand in one
    // list.
    for (SkinForm* form : {static_cast<SkinForm*>(sizeable.get()), static_cast<SkinForm*>(dialog.get())}) {
        form->GetVertScrollBar()->SetEnabled(true);
        form->SetScroll(GSize(0, 5000), GPoint(0, 0));
    }
    PaintNow();
    for (SkinForm* form : {static_cast<SkinForm*>(sizeable.get()), static_cast<SkinForm*>(dialog.get())}) {
        RECT update{};
        // Nothing may be waiting for paint before the step, or an older update could pass for the
        // uncovered strip.
        EXPECT_FALSE(GetUpdateRect(form->Handle(), &update, FALSE));
        form->ScrollBy(0, 20);
    }
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(sizeable->Handle(), &update, FALSE));
    const int height = sizeable->GetClientHeight();
    // Scrolling down by 20 moves the picture up by 20, which is why the recorded amount is -20,
    // and leaves the lowest 20 rows to be painted.
    EXPECT_EQ(update.top, height - 20);
    EXPECT_EQ(update.bottom, height);
    EXPECT_FALSE(GetUpdateRect(dialog->Handle(), &update, FALSE));
    EXPECT_EQ(sizeable->amounts, std::vector<GPoint>({GPoint(0, -20)}));
    EXPECT_EQ(sizeable->scrolled, 1);
    EXPECT_EQ(dialog->scrolled, 1);

    // A form that moves its content itself: no window scroll, no Scrolled.
    PaintNow();
    sizeable->ownsContent = true;
    sizeable->ScrollBy(0, 30);
    EXPECT_FALSE(GetUpdateRect(sizeable->Handle(), &update, FALSE));
    EXPECT_EQ(sizeable->scrolled, 1);
    // The bar still moves when the form handles its own content: 20 + 30 = 50.
    EXPECT_EQ(sizeable->GetVertScrollBar()->GetPosition(), 50);
}

TEST_F(SkinFormScrollTest, EnablingAndRangesOfTheBars)
{
    auto form = FormWithView(GSize(500, 400));
    SkinScrollBar* h = form->GetHorzScrollBar();
    // Enabled with content that fits: the bar stays enabled but hidden; disabling it then does
    // nothing.
    form->SetScroll(GSize(100, 100), GPoint(0, 0));
    EXPECT_TRUE(h->IsEnabled());
    EXPECT_FALSE(h->IsShown());
    // Only a shown bar can be disabled; the same call works below, once SetRange has brought the
    // bar up.
    h->SetEnabled(false);
    EXPECT_TRUE(h->IsEnabled());
    // 2000 is wider than the view of 500, so the enabled bar shows at once, and 300 lies within
    // the last position of 1500.
    h->SetRange(2000, 300);
    EXPECT_TRUE(h->IsShown());
    EXPECT_EQ(h->GetPosition(), 300);
    EXPECT_EQ(form->GetInsets().bottom, PictureSkin()->GetBorderBottom() + S());
    h->SetEnabled(false);
    EXPECT_FALSE(h->IsEnabled());
    EXPECT_FALSE(h->IsShown());
    EXPECT_EQ(form->GetInsets().bottom, PictureSkin()->GetBorderBottom());
    // A disabled bar ignores ranges.
    h->SetRange(4000, 10);
    // The range from before the bar was disabled is kept.
    EXPECT_EQ(h->GetRange(), 2000);
}

} // namespace
