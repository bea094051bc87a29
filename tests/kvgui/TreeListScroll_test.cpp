// The tree list's scrolling on the injected clock: clamping and snapping, gliding, page, line and
// wheel steps, the scroll zones' repeat timeline, bringing items into view and the faders.
#include "TreeListTest.h"

#include "kvgui/Controls/KVScrollBar.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinClock.h"

#include <string>
#include <vector>

namespace {

using kvtest::TreeListTest;

// Many expected values below are plain numbers worked out for 20-pixel rows, such as 250 or 140,
// so a change here means recalculating them.
constexpr int kRowTreeListScroll = 20;

// Gives the tests a 200 x 150 item area with 20-pixel rows: seven rows fit, the eighth is half
// visible, and the scroll limit is rows x 20 - 150. GetScrollPosition is the target and
// GetScrollCurrent the position that glides towards it. AdvanceClock moves the clock alone, so
// those tests call GlideStep themselves, while kvtest::Advance also lets the list's timers work.
class TreeListScroll : public TreeListTest {
protected:
    void SetUp() override
    {
        TreeListTest::SetUp();
        // Without the button style positions snap to rows. Tests that expect exact pixel positions
        // turn that style on.
        tree->SetStyle(0);
        tree->SetItemHeight(kRowTreeListScroll);
        ItemArea(200, 150);
    }
    void TearDown() override
    {
        if (tree)
            tree->DeleteAllItems();
        TreeListTest::TearDown();
    }
    void ItemArea(int width, int height)
    {
        const RECT r{0, 0, width, height};
        tree->SetRect(0x80000003, &r);
    }
    // Appends to what is already there and returns just the new handles: Rows(3) followed by
    // Rows(17) makes a list of 20.
    std::vector<HTREEITEM> Rows(int n, HTREEITEM under = TVI_ROOT)
    {
        std::vector<HTREEITEM> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back(Add("row", under));
        return rows;
    }
    // Reads the target, which moves at once even while the visible position still glides.
    LONG Y() { return tree->GetScrollPosition().y; }
    // A negative delta is cut to the high word and read back as a signed value; negative scrolls
    // down, positive up.
    void Wheel(int delta) { ::SendMessageA(tree->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(50, 50)); }
};

TEST_F(TreeListScroll, PositionsAreClampedAndSnapToRows)
{
    Rows(3);
    // Three rows are 60 pixels in an area of 150, so the limit is 0 in both directions.
    tree->SetScrollPosition(POINT{40, 40}, TRUE);
    EXPECT_EQ(tree->GetScrollPosition().x, 0) << "content smaller than the item area";
    EXPECT_EQ(Y(), 0);

    Rows(17); // 20 rows: 400 pixels of content, a limit of 250
    tree->SetScrollY(1000, false);
    // 250 is not a multiple of 20: the limit takes precedence over snapping to a row.
    EXPECT_EQ(Y(), 250);
    EXPECT_EQ(tree->GetScrollCurrent().y, 250);
    tree->SetScrollY(-5, false);
    EXPECT_EQ(Y(), 0);

    // Inside a row the target moves to the next row's top, unless the list has buttons.
    tree->SetScrollY(25, false);
    EXPECT_EQ(Y(), 40);
    tree->SetStyle(KVTV_TVS_HASBUTTONS);
    tree->SetScrollY(25, false);
    EXPECT_EQ(Y(), 25);
}

// Drives the glide by hand in 30 ms ticks. A tick covers 30/150 of the remaining distance, cut to
// whole pixels but at least one.
TEST_F(TreeListScroll, GlidingCoversTheDistanceInShrinkingStepsWithoutOvershoot)
{
    tree->SetStyle(KVTV_TVS_HASBUTTONS | KVTV_USE_SMOOTH_SCROLLING);
    Rows(40);
    tree->SetScrollY(300, true);
    EXPECT_EQ(Y(), 300) << "the target moves at once";
    EXPECT_EQ(tree->GetScrollCurrent().y, 0) << "the position glides";
    tree->GlideStep(); // starts the stopwatch at the current reading
    std::vector<int> steps;
    LONG last = tree->GetScrollCurrent().y;
    // The starting step moved one pixel with no time elapsed, which leaves 299 for the first timed
    // tick.
    steps.push_back(last);
    // The tick count is capped so that a glide that stalls cannot hang the test.
    for (int tick = 0; tick < 200 && tree->GetScrollCurrent().y != 300; ++tick) {
        lwplatform::test::AdvanceClock(30);
        tree->GlideStep();
        const LONG now = tree->GetScrollCurrent().y;
        ASSERT_LE(now, 300);
        // Progress on every tick is required; a step rounded down to nothing would leave the glide
        // short of its target.
        ASSERT_GT(now, last);
        steps.push_back(now - last);
        last = now;
    }
    ASSERT_GE(steps.size(), 4u);
    // The first tick after the initial single pixel: 299 pixels left, covered in 0.15 s.
    EXPECT_EQ(steps[1], 59);
    // With 5 pixels left a fifth is exactly 1, and with fewer it would round to 0, so the minimum
    // of one pixel finishes the way.
    EXPECT_EQ(steps[steps.size() - 1], 1);
    EXPECT_EQ(steps[steps.size() - 2], 1);
    EXPECT_EQ(tree->GetScrollCurrent().y, 300);
}

TEST_F(TreeListScroll, GlidingAStraightDistanceOf300StartsWith60)
{
    tree->SetStyle(KVTV_TVS_HASBUTTONS | KVTV_USE_SMOOTH_SCROLLING);
    Rows(40);
    // The idle step that follows absorbs this second. Counted as gliding time, it would be far
    // more than the 150 ms in which the whole distance is covered.
    lwplatform::test::AdvanceClock(1000);
    tree->GlideStep(); // nothing to do; the stopwatch reads now
    tree->SetScrollY(300, true);
    lwplatform::test::AdvanceClock(30);
    tree->GlideStep();
    // 300 x 30 / 150, with no initial single pixel this time because the stopwatch was already
    // running.
    EXPECT_EQ(tree->GetScrollCurrent().y, 60);
}

TEST_F(TreeListScroll, PageAndLineStepsInTheLayoutModes)
{
    Rows(30);
    // The arguments are horizontal, forward and the number of steps.
    tree->ScrollLines(false, true, 1);
    EXPECT_EQ(Y(), kRowTreeListScroll);
    tree->ScrollLines(false, false, 1);
    EXPECT_EQ(Y(), 0) << "at a row boundary the row above is the step";
    // Rows 0 to 6 end at 140. The eighth row, 140 to 160, is cut by the page's bottom at 150 and
    // so moves to the top.
    tree->ScrollByPage(true, nullptr);
    EXPECT_EQ(Y(), 140) << "the row ending at the page's bottom becomes the top (snapped from 139)";
    // A page of 150 is more than the 140 pixels above, so the way back ends at 0.
    tree->ScrollByPage(false, nullptr);
    EXPECT_EQ(Y(), 0);

    tree->SetStyle(KVTV_TVS_HASBUTTONS);
    tree->ScrollByPage(true, nullptr);
    EXPECT_EQ(Y(), 139) << "no snapping with buttons";

    // Icons: whole tile rows per page (two 64-pixel rows fit in 150).
    tree->SetLayoutMode(1);
    // Returns to the start, so that the position left by the row mode does not enter the tile
    // arithmetic.
    tree->SetScrollY(0, false);
    tree->ScrollByPage(true, nullptr);
    EXPECT_EQ(Y(), 128);
    tree->ScrollLines(false, true, 1);
    EXPECT_EQ(Y(), 192) << "one tile row";
    // Columns flow: no vertical line steps, horizontal ones by the tile width.
    tree->SetFlow(2);
    tree->ScrollLines(false, true, 1);
    EXPECT_EQ(Y(), 0);
    tree->ScrollLines(true, true, 1);
    EXPECT_EQ(tree->GetScrollPosition().x, 64);
}

// Forward steps bring the end of the next cut-off column to the right edge, which here is the
// header's 150 pixels and not the item area's 200: 200 - 150 = 50, then 300 - 150 = 150.
TEST_F(TreeListScroll, HeaderColumnsAreTheHorizontalLineSteps)
{
    tree->SetStyle(KVTV_HEADERCTRL | KVTV_TVS_HASBUTTONS);
    const RECT header{0, 0, 150, 18};
    tree->SetRect(6, &header);
    CHeadCtrlEx* h = tree->GetHeaderCtrl();
    ASSERT_NE(h, nullptr);
    // One 200-pixel column exists; two more of 100 make the rows 400 wide.
    tree->InsertColumn(1, 1);
    tree->InsertColumn(2, 2);
    Rows(3);
    ASSERT_GE(tree->GetContentSize().cx, 400);
    tree->ScrollLines(true, true, 1);
    EXPECT_EQ(tree->GetScrollPosition().x, 50) << "the first column sticking out past 150 ends at 200";
    tree->ScrollLines(true, true, 1);
    EXPECT_EQ(tree->GetScrollPosition().x, 150) << "the next one ends at 300";
    // Position 150 lies inside the first column, 0 to 200, whose start is 0.
    tree->ScrollLines(true, false, 1);
    EXPECT_EQ(tree->GetScrollPosition().x, 0) << "back to the start of the column holding x";
}

// The number of lines for a notch depends on the milliseconds since the one before, t, as (t + 40)
// / (t + 6) in whole numbers. After 1000 ms that is 1040 / 1006, so one line.
TEST_F(TreeListScroll, WheelNotchesSpeedUpWhenQuick)
{
    tree->SetStyle(KVTV_TVS_HASBUTTONS);
    Rows(60);
    lwplatform::test::AdvanceClock(1000);
    Wheel(-120);
    EXPECT_EQ(Y(), kRowTreeListScroll) << "a slow notch: one line";
    lwplatform::test::AdvanceClock(5);
    Wheel(-120);
    // 45 / 11 is cut to 4, and those four lines are added to the one already scrolled.
    EXPECT_EQ(Y(), kRowTreeListScroll + 4 * kRowTreeListScroll) << "(5 + 40) / (5 + 6) = 4 lines";
    lwplatform::test::AdvanceClock(1000);
    Wheel(60);
    EXPECT_EQ(Y(), 5 * kRowTreeListScroll) << "half a notch waits";
    // No time passes between the two halves, yet together they count as a single slow notch and
    // move one line up.
    Wheel(60);
    EXPECT_EQ(Y(), 4 * kRowTreeListScroll);
}

TEST_F(TreeListScroll, PressedZoneRepeatsOnItsTimeline)
{
    tree->SetStyle(KVTV_TVS_HASBUTTONS);
    tree->SetNotify(kvtest::kTreeNotify, &parent);
    // Lies below the item area, which ends at 150, so the pointer is over the zone and not over a
    // row.
    const RECT zone{0, 170, 200, 200};
    tree->SetRect(8, &zone);
    // 2000 pixels of content leave a limit of 1850, far enough away that it cannot cut the repeats
    // short.
    Rows(100);
    ::SendMessageA(tree->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(100, 180));
    // Starts as TRUE so that the FALSE checked below must have been written by the call.
    BOOL pressed = TRUE;
    EXPECT_EQ(tree->GetZoneState(&pressed, nullptr), 4);
    EXPECT_FALSE(pressed);
    ::SendMessageA(tree->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 180));
    ASSERT_EQ(::GetFocus(), tree->m_hWnd);
    EXPECT_EQ(Y(), kRowTreeListScroll) << "one step at once";
    EXPECT_EQ(Notifications(TLCN_ZONESCROLLED), 1);
    std::vector<int> gaps;
    int since = 0;
    LONG last = Y();
    // Advances one millisecond at a time, so that the gap between two movements is measured
    // exactly.
    for (int ms = 0; ms < 1500; ++ms) {
        kvtest::Advance(1);
        ++since;
        if (Y() != last) {
            gaps.push_back(since);
            since = 0;
            last = Y();
        }
    }
    // The gaps match 600 divided by 1, 2, 4, 6, 8, 10, 12 and 14 in whole milliseconds, after
    // which 42 stays the shortest. They add up to 1419, within the 1500 simulated.
    const std::vector<int> expected{600, 300, 150, 100, 75, 60, 50, 42, 42};
    // Must be fatal: the comparison below copies that many elements and would read past the end of
    // a shorter vector.
    ASSERT_GE(gaps.size(), expected.size());
    EXPECT_EQ(std::vector<int>(gaps.begin(), gaps.begin() + expected.size()), expected);
    EXPECT_EQ(Notifications(TLCN_ZONESCROLLED), 1) << "repeats are not notified";

    ::SendMessageA(tree->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(100, 180));
    tree->GetZoneState(&pressed, nullptr);
    EXPECT_FALSE(pressed);
    // The position is taken after the release; half a second more would bring several repeats if
    // the zone were still held.
    const LONG stopped = Y();
    kvtest::Advance(500);
    EXPECT_EQ(Y(), stopped);
}

TEST_F(TreeListScroll, EnsureVisibleKeepsAMarginAndExpandsAncestors)
{
    const std::vector<HTREEITEM> rows = Rows(30);
    // 220 + 3 - 150 gives 73, which snaps up to the next row's top at 80.
    EXPECT_TRUE(tree->EnsureVisible(rows[10])); // 200 .. 220
    EXPECT_EQ(Y(), 80) << "the bottom 3 pixels above the view's bottom";
    // The return value tells whether the list had to scroll, not whether the item can be seen.
    EXPECT_FALSE(tree->EnsureVisible(rows[10])) << "already in view";
    EXPECT_TRUE(tree->EnsureVisible(rows[2])); // 40 .. 60
    // Coming from below, the list stops a whole row above the item's top at 40.
    EXPECT_EQ(Y(), 20);

    HTREEITEM child = Add("child", rows[29]);
    // The child is row 30, 600 to 620. With the margin the target would be 473, but 31 rows allow
    // 470 at most.
    EXPECT_TRUE(tree->EnsureVisible(child));
    EXPECT_TRUE(tree->GetItemState(rows[29]) & 0x04) << "the collapsed parent was expanded";
    RECT r{};
    tree->GetItemRect(child, &r, FALSE);
    EXPECT_LE(r.bottom, 150) << "at the end of the content the margin gives way to the limit";
    EXPECT_GE(r.top, 0);

    // A null item is refused with FALSE, and the reason is kept as E_POINTER for GetError.
    EXPECT_FALSE(tree->EnsureVisible(nullptr));
    EXPECT_EQ(tree->GetError(0), E_POINTER);
    EXPECT_FALSE(tree->SetTopItem(nullptr));
    EXPECT_EQ(tree->GetError(0), E_POINTER);
    // Unlike EnsureVisible this leaves no margin: row 5 starts at 5 x 20 and goes exactly to the
    // top.
    EXPECT_TRUE(tree->SetTopItem(rows[5]));
    EXPECT_EQ(Y(), 100);
    EXPECT_EQ(tree->GetScrollCurrent().y, 100) << "no glide";
}

// Expanded, the list has 41 rows, 820 pixels, and a limit of 670. Collapsed, a single row fits the
// area and the limit drops to 0, which must pull back both the target and the visible position.
TEST_F(TreeListScroll, CollapsingBringsThePositionBackWithinTheLimit)
{
    HTREEITEM parentItem = Add("parent");
    Rows(40, parentItem);
    tree->Expand(parentItem, TVE_EXPAND);
    tree->SetScrollY(10000, false);
    EXPECT_EQ(Y(), 41 * kRowTreeListScroll - 150) << "the limit";
    tree->Expand(parentItem, TVE_COLLAPSE);
    EXPECT_EQ(Y(), 0);
    EXPECT_EQ(tree->GetScrollCurrent().y, 0);
}

TEST_F(TreeListScroll, ExpandingByDoubleClickScrollsTheNewChildrenIntoView)
{
    const std::vector<HTREEITEM> rows = Rows(10);
    // Row 6 covers 120 to 140, so the double click at y 125 lands on it.
    Rows(5, rows[6]);
    ::SendMessageA(tree->m_hWnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(50, 6 * kRowTreeListScroll + 5));
    EXPECT_TRUE(tree->GetItemState(rows[6]) & 0x04);
    // 5 rows below, 7 rows visible, 7 rows down to the item: 20 x (5 + 7 - 7 - 1).
    EXPECT_EQ(Y(), 80);
}

// UpdateScrollParts copies the list's range, position and page into the fader. The vertical fader
// counts upwards, so its position is the maximum minus the scroll position.
TEST_F(TreeListScroll, FadersFollowThePositionAndEmptyListsHaveAFullThumb)
{
    const RECT strip{180, 0, 200, 150};
    tree->SetRect(4, &strip);
    tree->SetStyle(KVTV_VFADER | KVTV_TVS_HASBUTTONS);
    ItemArea(180, 150);
    CKV_Fader* fader = tree->GetFader(false);
    ASSERT_NE(fader, nullptr);
    tree->UpdateScrollParts();
    EXPECT_FLOAT_EQ(fader->GetThumbSizePercent(), 100.0f) << "no content: no division by zero";
    Rows(30); // 600 pixels, a limit of 450
    tree->UpdateScrollParts();
    EXPECT_EQ(fader->GetMax(), 450);
    EXPECT_EQ(fader->GetPos(), 450) << "the vertical fader runs from bottom to top";
    tree->SetScrollY(100, false);
    tree->UpdateScrollParts();
    // 450 - 100.
    EXPECT_EQ(fader->GetPos(), 350);
    EXPECT_EQ(fader->GetPageStep(), 150);
    // The area shows 150 of 600 pixels, so the thumb takes a quarter of the track, 25 percent.
    EXPECT_NEAR(fader->GetThumbSizePercent(), 150.0f * 150 / 600 * 100 / 150, 0.5f);

    tree->SetStyle(KVTV_TVS_HASBUTTONS);
    ItemArea(180, 150);
    // The pointer held in fader must not be used past this point.
    EXPECT_EQ(tree->GetFader(false), nullptr) << "a cleared direction loses its fader";
}

TEST_F(TreeListScroll, WindowsScrollBarsHideWhenTheContentFitsAndScrollByRows)
{
    const RECT strip{180, 0, 200, 150};
    tree->SetRect(4, &strip);
    tree->SetStyle(KVTV_DYNAMIC_WINCONTROLS | KVTV_DYNAMIC_FADER | KVTV_VFADER | KVTV_TVS_HASBUTTONS);
    ItemArea(180, 150);
    CKV_ScrollBar* bar = tree->GetScrollBarCtrl(1);
    ASSERT_NE(bar, nullptr);
    // The style names just the vertical direction, but the horizontal bar is created as well.
    EXPECT_EQ(tree->GetScrollBarCtrl(0) != nullptr, true) << "both directions are made";
    Rows(3);
    tree->UpdateScrollParts();
    RECT area{};
    tree->GetRect(3, &area);
    // Three rows need 60 of 150 pixels. The hidden bar gives up its strip, 180 to 200, to the
    // items.
    EXPECT_EQ(area.right, 200) << "the item area reaches over the hidden bar's column";
    EXPECT_FALSE(bar->IsWindowVisible());
    // Now 23 rows, 460 pixels, and a limit of 310: the bar is shown and the item area shrinks back
    // to 180.
    Rows(20);
    tree->UpdateScrollParts();
    tree->GetRect(3, &area);
    EXPECT_EQ(area.right, 180);
    EXPECT_TRUE(bar->IsWindowVisible());
    ::SendMessageA(tree->m_hWnd, WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar->m_hWnd));
    EXPECT_EQ(Y(), kRowTreeListScroll);
    ::SendMessageA(tree->m_hWnd, WM_VSCROLL, SB_BOTTOM, reinterpret_cast<LPARAM>(bar->m_hWnd));
    EXPECT_EQ(Y(), 23 * kRowTreeListScroll - 150) << "the bottom, within the limit";
    ::SendMessageA(tree->m_hWnd, WM_VSCROLL, SB_TOP, reinterpret_cast<LPARAM>(bar->m_hWnd));
    EXPECT_EQ(Y(), 0);
}

TEST_F(TreeListScroll, DraggingBelowTheAreaScrollsOnTheAutomaticTimer)
{
    tree->SetStyle(KVTV_TVS_HASBUTTONS);
    for (int i = 0; i < 40; ++i)
        tree->InsertItemWithState("movable", 0x10, TVI_ROOT, TVI_LAST);
    ::SendMessageA(tree->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 2 * kRowTreeListScroll + 5));
    // Injected mouse moves take screen coordinates, hence the conversion of this client point.
    POINT below{40, 150 + 25};
    ::ClientToScreen(tree->m_hWnd, &below);
    lwplatform::InjectMouseMove(below.x, below.y);
    // One period of the 100 ms timer. The pointer stays still meanwhile, so the movement comes
    // from the timer and not from mouse messages.
    kvtest::Advance(100);
    EXPECT_EQ(Y(), 2 * kRowTreeListScroll) << "25 pixels below: two steps of a row";
    kvtest::Advance(100);
    EXPECT_EQ(Y(), 4 * kRowTreeListScroll);
    ::SendMessageA(tree->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(40, 175));
    // Two more periods pass, enough to show a timer that kept scrolling after the release.
    kvtest::Advance(200);
    EXPECT_EQ(Y(), 4 * kRowTreeListScroll) << "the release ends it";
}

// Checks by timer id that a glide and a drag start a timer and that none is left once they end.
TEST_F(TreeListScroll, TimersRunOnlyWhileTheListHasWork)
{
    using lwplatform::test::RunningTimers;
    using Ids = std::vector<UINT_PTR>;
    tree->SetStyle(KVTV_TVS_HASBUTTONS | KVTV_USE_SMOOTH_SCROLLING);
    for (int i = 0; i < 40; ++i)
        tree->InsertItemWithState("movable", 0x10, TVI_ROOT, TVI_LAST);
    // Gives timers started while the list was being filled time to stop before the check.
    kvtest::Advance(100);
    EXPECT_EQ(RunningTimers(tree->m_hWnd), Ids{}) << "a list at rest";

    // A glide runs the 30 ms timer until the position reaches its target.
    tree->SetScrollY(300, true);
    EXPECT_EQ(RunningTimers(tree->m_hWnd), Ids{3});
    // The time is generous: at a fifth of the rest per 30 ms tick, 300 pixels take well under a
    // second.
    kvtest::Advance(3000);
    EXPECT_EQ(tree->GetScrollCurrent().y, 300);
    EXPECT_EQ(RunningTimers(tree->m_hWnd), Ids{});

    // A drag runs the automatic scrolling's 100 ms timer until the button is released.
    ::SendMessageA(tree->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 2 * kRowTreeListScroll + 5));
    // Pressing a movable item starts the timer even before the mouse moves.
    EXPECT_EQ(RunningTimers(tree->m_hWnd), Ids{1});
    ::SendMessageA(tree->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(40, 2 * kRowTreeListScroll + 5));
    // The check comes two periods after the release, so the timer may also stop on its next tick.
    kvtest::Advance(200);
    EXPECT_EQ(RunningTimers(tree->m_hWnd), Ids{});
}

TEST_F(TreeListScroll, SetFaderFlagsRemovesBeforeAdding)
{
    EXPECT_EQ(tree->GetFaderFlags(FALSE, FALSE), 0x4028u);
    // The third argument is removed first, then the fourth is added: 0x4028 without 0x8 is 0x4020,
    // and adding 0x8 restores 0x4028. The other order would leave 0x4020.
    EXPECT_EQ(tree->SetFaderFlags(FALSE, FALSE, 0x8, 0x8), 0x4028u);
    EXPECT_EQ(tree->GetFaderFlags(FALSE, FALSE), 0x4028u) << "a bit both removed and added stays";
}

// The window itself gets narrower when the fader is hidden, while the layout rectangle stays 200
// wide. Rectangle 19 reports the difference, and the two widths must add up to 200.
TEST_F(TreeListScroll, DynamicFadersShrinkTheWindowWhileTheContentFits)
{
    const RECT strip{180, 0, 200, 150};
    tree->SetRect(4, &strip);
    tree->SetStyle(KVTV_VFADER | KVTV_TVS_HASBUTTONS);
    tree->SetExStyle(KVTVX_DYNAMIC_GRAPHICAL_FADERS);
    ItemArea(180, 150);
    auto windowWidth = [&] {
        RECT r{};
        tree->GetWindowRect(&r);
        return r.right - r.left;
    };
    auto extra = [&] {
        // Filled with ones so that the zeros expected later prove that the call wrote the
        // rectangle.
        RECT r{1, 1, 1, 1};
        EXPECT_TRUE(tree->GetRect(19, &r));
        return r;
    };
    ASSERT_EQ(windowWidth(), 200);
    struct Step {
        const char* name;
        int rows;
        DWORD exStyle;
        // An empty extent makes the strip's own width of 20 count; otherwise the extent's width
        // does, here 16.
        RECT faderExtent;
        LONG extraWidth;
    };
    // Fitting content hides the fader: the window loses the strip (or the fader extent's width);
    // content that needs it, or the bit that keeps it, brings it back.
    const Step steps[] = {
        {"fits", 3, 0, {}, 20},
        {"needed", 30, 0, {}, 0},
        {"fits, extent given", 3, 0, {0, 0, 16, 16}, 16},
        {"kept", 3, 0x10000, {0, 0, 16, 16}, 0},
    };
    for (const Step& step : steps) {
        // Each step starts from an empty list, so its row count is the whole content.
        tree->DeleteAllItems();
        tree->SetExStyle(KVTVX_DYNAMIC_GRAPHICAL_FADERS | step.exStyle);
        tree->SetRect(18, &step.faderExtent);
        Rows(step.rows);
        tree->UpdateScrollParts();
        const RECT r = extra();
        EXPECT_EQ(r.left, 0) << step.name;
        EXPECT_EQ(r.top, 0) << step.name;
        EXPECT_EQ(r.right, step.extraWidth) << step.name;
        EXPECT_EQ(r.bottom, 0) << step.name;
        // Gives 180, 200, 184 and 200 for the four steps.
        EXPECT_EQ(windowWidth(), 200 - step.extraWidth) << step.name;
        RECT outer{};
        tree->GetRect(1, &outer);
        EXPECT_EQ(outer.right - outer.left, 200) << step.name << ": the layout keeps its size";
        EXPECT_EQ(Y(), 0) << step.name;
    }
}

// The scroll position follows the fader on every move, but with the line-by-line style the repaint
// waits until a row's height has been covered since the last one.
TEST_F(TreeListScroll, LineByLineDragRepaintsOnlyAfterARowOfMovement)
{
    const RECT strip{180, 0, 200, 150};
    tree->SetRect(4, &strip);
    ItemArea(180, 150);
    Rows(30); // 600 pixels, a fader maximum of 450
    struct Move {
        int row; // scroll position asked for: the fader at 450 - row
        bool repainted;
    };
    struct Case {
        const char* name;
        DWORD style;
        std::vector<Move> moves;
    };
    // In the first case 30 repaints, being 30 away from 0. 40 is just 10 further and does not; 55
    // is 25 past 30 and does. The return to 0 is taken over without a repaint, and 200 repaints
    // again.
    const Case cases[] = {
        {"line by line",
         KVTV_SCROLL_LINE_BY_LINE,
         {{5, false}, {30, true}, {40, false}, {55, true}, {0, false}, {200, true}}},
        {"every move", 0, {{5, true}, {6, true}, {0, true}}},
    };
    // Pictures for the faders' looks, so that the thumb has its width.
    auto background = kvtest::Solid(200, 200, RGB(0, 0, 90));
    auto highlight = kvtest::Solid(200, 200, RGB(0, 0, 200));
    ASSERT_TRUE(tree->SetBackgroundBitmap(background->GetHeader(), background->GetBits(), 0));
    ASSERT_TRUE(tree->SetBackgroundBitmap(highlight->GetHeader(), highlight->GetBits(), 1));
    for (const Case& c : cases) {
        tree->SetStyle(KVTV_VFADER | KVTV_TVS_HASBUTTONS | KVTV_USE_SMOOTH_SCROLLING | c.style);
        ItemArea(180, 150);
        tree->SetScrollY(0, false);
        tree->UpdateScrollParts();
        // Fetched after SetStyle, since the style decides whether the direction has a fader at
        // all.
        CKV_Fader* fader = tree->GetFader(false);
        ASSERT_NE(fader, nullptr);
        const RECT thumb = fader->GetThumbRect();
        // Pressing the middle of the thumb puts the fader into its dragging state, in which the
        // moves below are to be handled.
        fader->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON,
                           MAKELPARAM((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2));
        ASSERT_TRUE(fader->IsDragging()) << thumb.left << "," << thumb.top << "," << thumb.right << "," << thumb.bottom;
        CKV_Sender sender(static_cast<void*>(fader));
        for (const Move& m : c.moves) {
            ::ValidateRect(tree->m_hWnd, nullptr);
            // The update region was emptied just before, so whatever GetUpdateRect finds
            // afterwards stems from this move. Row 30 is sent as 450 - 30 = 420.
            tree->OnFaderPosition(&sender, fader->GetMax() - m.row, 0);
            RECT update{};
            EXPECT_EQ(::GetUpdateRect(tree->m_hWnd, &update, FALSE) != FALSE, m.repainted) << c.name << " " << m.row;
            EXPECT_EQ(Y(), m.row) << c.name;
        }
        // Ends the drag before the next case changes the style.
        fader->SendMessage(WM_LBUTTONUP, 0, 0);
    }
}

TEST_F(TreeListScroll, HorizontalScrollBarMessagesMoveWithinTheRange)
{
    const RECT strip{0, 130, 180, 150};
    tree->SetRect(5, &strip);
    tree->SetStyle(KVTV_DYNAMIC_WINCONTROLS | KVTV_HFADER | KVTV_TVS_HASBUTTONS);
    ItemArea(180, 130);
    Add(std::string(60, 'W').c_str());
    tree->UpdateScrollParts();
    CKV_ScrollBar* bar = tree->GetScrollBarCtrl(0);
    ASSERT_NE(bar, nullptr);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    bar->GetScrollInfo(&info, SIF_ALL);
    ASSERT_GT(info.nMax, 400) << "a label far wider than the area";
    ASSERT_EQ(info.nPage, 180u);
    // The label's exact width depends on the font, so the limit is derived from the bar's range
    // instead of being written as a number.
    const LONG limit = info.nMax - 180;
    struct Case {
        WORD code;
        short thumb;
        LONG x;
    };
    // The cases form one sequence, each starting where the one before ended. A line is 1 pixel and
    // a page the area's 180: 2 + 180 = 182, back to 181, then 1, then held at 0. SB_ENDSCROLL
    // leaves the position alone.
    const Case cases[] = {
        {SB_LINERIGHT, 0, 1},     {SB_LINERIGHT, 0, 2},  {SB_PAGERIGHT, 0, 182},   {SB_LINELEFT, 0, 181},
        {SB_PAGELEFT, 0, 1},      {SB_PAGELEFT, 0, 0},   {SB_THUMBTRACK, 30, 30},  {SB_ENDSCROLL, 0, 30},
        {SB_THUMBPOSITION, 90, 90}, {SB_RIGHT, 0, limit}, {SB_LEFT, 0, 0},
    };
    for (const Case& c : cases) {
        ::SendMessageA(tree->m_hWnd, WM_HSCROLL, MAKEWPARAM(c.code, static_cast<WORD>(c.thumb)),
                       reinterpret_cast<LPARAM>(bar->m_hWnd));
        EXPECT_EQ(tree->GetScrollPosition().x, c.x) << c.code;
    }
    // From anything but its own bar the message changes nothing.
    ::SendMessageA(tree->m_hWnd, WM_HSCROLL, SB_LINERIGHT, 0);
    // The sender is identified by the bar's handle in lParam, which is null in this message.
    EXPECT_EQ(tree->GetScrollPosition().x, 0);
}

TEST_F(TreeListScroll, CornerBetweenTwoBarsAndThePressedZoneLook)
{
    const RECT vStrip{180, 0, 200, 130}, hStrip{0, 130, 180, 150};
    tree->SetRect(4, &vStrip);
    tree->SetRect(5, &hStrip);
    tree->SetStyle(KVTV_DYNAMIC_WINCONTROLS | KVTV_VFADER | KVTV_HFADER | KVTV_DYNAMIC_FADER | KVTV_TVS_HASBUTTONS);
    ItemArea(180, 130);
    tree->SetBkColor(RGB(1, 2, 3));
    // Twenty rows are 400 pixels against a height of 130, and the labels are wider than 180, so
    // both bars are needed and the corner between them exists.
    for (int i = 0; i < 20; ++i)
        Add(std::string(60, 'W').c_str());
    tree->UpdateScrollParts();
    ASSERT_TRUE(tree->GetScrollBarCtrl(1)->IsWindowVisible());
    ASSERT_TRUE(tree->GetScrollBarCtrl(0)->IsWindowVisible());
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    struct Case {
        const char* name;
        DWORD exStyle;
        bool corner;
    };
    // The square right of the horizontal and below the vertical part (window 180..200 x 130..150).
    for (const Case& c : {Case{"custom window controls", KVTVX_CUSTOM_WINCONTROLS, false}, Case{"both bars", 0, true}}) {
        tree->SetExStyle(c.exStyle);
        // Filled with the list's own background colour, so that the button face colour can only
        // come from the painting of the corner.
        kvtest::Canvas canvas(200, 200, RGB(1, 2, 3));
        tree->PaintTo(canvas.dc);
        EXPECT_EQ(canvas.Pixel(185, 135) == face, c.corner) << c.name;
        // The last pixel inside the square, which shows that it is filled right to its edge.
        EXPECT_EQ(canvas.Pixel(199, 149) == face, c.corner) << c.name;
        EXPECT_NE(canvas.Pixel(100, 60), face) << c.name;
    }

    // A pressed zone shows the same part of the highlight picture; released, the background.
    tree->SetExStyle(0);
    // Drops both bar styles, so that the second half of the test paints just the pictures, the
    // zone and the items.
    tree->SetStyle(KVTV_TVS_HASBUTTONS);
    auto background = kvtest::Solid(200, 200, RGB(0, 0, 90));
    auto highlight = kvtest::Solid(200, 200, RGB(200, 0, 0));
    ASSERT_TRUE(tree->SetBackgroundBitmap(background->GetHeader(), background->GetBits(), 0));
    ASSERT_TRUE(tree->SetBackgroundBitmap(highlight->GetHeader(), highlight->GetBits(), 1));
    const RECT zone{0, 0, 180, 10}, items{0, 10, 180, 130};
    tree->SetRect(0x80000007, &zone);
    tree->SetRect(0x80000003, &items);
    ::SendMessageA(tree->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(50, 5));
    ::SendMessageA(tree->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 5));
    // The press follows a mouse move to the same point, as it would with a real mouse.
    BOOL pressed = FALSE;
    ASSERT_EQ(tree->GetZoneState(&pressed, nullptr), 2);
    ASSERT_TRUE(pressed);
    kvtest::Canvas down(200, 200, RGB(1, 2, 3));
    tree->PaintTo(down.dc);
    EXPECT_EQ(down.Pixel(50, 5), RGB(200, 0, 0));
    // Far from the pointer but in the same zone: the highlight covers its whole width.
    EXPECT_EQ(down.Pixel(100, 5), RGB(200, 0, 0));
    EXPECT_EQ(down.Pixel(100, 15), RGB(0, 0, 90)) << "only the zone";
    ::SendMessageA(tree->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(50, 5));
    // A fresh canvas, so that nothing of the pressed picture can remain in the result.
    kvtest::Canvas up(200, 200, RGB(1, 2, 3));
    tree->PaintTo(up.dc);
    EXPECT_EQ(up.Pixel(50, 5), RGB(0, 0, 90));
}

} // namespace
