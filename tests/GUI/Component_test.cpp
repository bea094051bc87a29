// The component base and its host control: bounds and constraints, mouse routing (left button
// only, capture, enter/leave, click), cursors, colours, parenting, painting with and without
// double buffering, the click-pending peek, and who deletes the host.
#include "kit/GcComponent.h"

#include "document/PixMapARGB32.h"
#include "kit/GCanvas.h"
#include "kit/GcContainer.h"
#include "kit/GcCursorMap.h"
#include "kit/XCustomControl.h"
#include "platform/win32/WinSystem.h"

#include "tests/GUI/KitTestSupport.h"

#include <string>
#include <vector>

namespace {

// A component that logs its mouse operations and paints an optional square.
class Recorder : public GcComponent {
public:
    explicit Recorder(GcContainer* owner = nullptr) : GcComponent(owner) {}

    std::vector<std::string> log;
    // Off by default, so the exact log comparisons below, such as a single "enter" after two
    // moves, are not disturbed by move events.
    bool logMoves = false;
    bool paintSquare = false;
    int paints = 0;
    // One entry for each press, in order and in step with the "down" entries of the log; the
    // double-click test reads entries 0 and 1.
    std::vector<TShiftState> downShifts;

    // The event is logged before the base class gets it, so whatever the base call sets off
    // appears after "down" in the log. The shift state is kept because the log holds only names.
    void MouseDown(TShiftState shift, const GPoint& p) override
    {
        log.push_back("down");
        downShifts.push_back(shift);
        GcComponent::MouseDown(shift, p);
    }
    void MouseUp(TShiftState shift, const GPoint& p) override
    {
        log.push_back("up");
        GcComponent::MouseUp(shift, p);
    }
    // Only logged, not passed to the base class. In the base mouse handling a click comes before
    // the up, so the order in the log is "down", "click", "up".
    void Click(TShiftState, const GPoint&) override { log.push_back("click"); }
    void MouseEnter() override { log.push_back("enter"); }
    void MouseLeave() override
    {
        log.push_back("leave");
        GcComponent::MouseLeave();
    }
    void MouseMove(TShiftState, const GPoint&) override
    {
        if (logMoves)
            log.push_back("move");
    }
    void DblClick() override { log.push_back("dblclick"); }
    // The rectangle's right and bottom edges are exclusive: (2, 2, 8, 8) fills pixels 2 to 7, so
    // the paint test finds green at (7, 7) and background at (8, 8).
    void Paint(GCanvas& canvas) override
    {
        ++paints;
        if (paintSquare)
            canvas.FillRect(GRect(2, 2, 8, 8), GColor(0, 200, 0, 255));
    }

    // The log without the events in `skip`.
    std::vector<std::string> Without(std::initializer_list<const char*> skip) const
    {
        // Builds a copy and leaves the log itself alone. Order and repeats are kept, and an event
        // is dropped when its text equals one of the skipped names. An empty skip list returns the
        // whole log.
        std::vector<std::string> out;
        for (const auto& e : log) {
            bool drop = false;
            for (const char* s : skip)
                drop = drop || e == s;
            if (!drop)
                out.push_back(e);
        }
        return out;
    }
};

using Log = std::vector<std::string>;

class ComponentTest : public KitTest {};

TEST_F(ComponentTest, NewComponentHasItsDefaults)
{
    GcComponent c(nullptr);
    ASSERT_NE(c.GetHost(), nullptr);
    EXPECT_EQ(c.GetHost()->GetComponent(), &c);
    EXPECT_EQ(c.GetHost()->Parent(), nullptr);
    EXPECT_TRUE(c.IsVisible());
    EXPECT_TRUE(c.IsEnabled());
    EXPECT_EQ(c.GetName(), "Unnamed");
    EXPECT_EQ(c.GetLayoutRegion(), GcComponent::RegionNorth);
    EXPECT_TRUE(c.GetParentColor());
    // All four bytes are 0xFF, which is opaque white. The gradient test relies on this default
    // when it expects RGB(255, 255, 255) outside its bars.
    EXPECT_EQ(c.GetColor().ToColorRefAlpha(), 0xFFFFFFFFu);
    EXPECT_EQ(c.GetSizeConstraints(), GcSizeConstraints());
    // The line above only shows that two default objects agree; this one pins the numbers, no
    // minimum and a maximum of 65536 each way.
    EXPECT_EQ(c.GetSizeConstraints(), GcSizeConstraints(0, 0, 65536, 65536));
    EXPECT_EQ(c.GetCursor(), 0);
    EXPECT_EQ(c.GetPreferredSize(), GSize(0, 0));
    // The host's window class has no cursor and clips its children.
    c.SetParentWindow(Form());
    HWND h = c.GetHost()->Handle();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(GetWindowLongPtrA(h, GWL_STYLE) & WS_CLIPCHILDREN);
    // With a class cursor, Windows' default handling would set that cursor again on mouse moves
    // and undo the one the component chose.
    EXPECT_EQ(GetClassLongPtrA(h, GCLP_HCURSOR), 0u);
}

TEST_F(ComponentTest, SetBoundsClampsToTheConstraints)
{
    struct Case {
        GcSizeConstraints constraints;
        int width, height;
        int wantWidth, wantHeight;
    };
    // Each side is clamped on its own. With limits 10x20 to 50x60, a request of 5x100 gives 10x60:
    // the width rises to its minimum while the height falls to its maximum. The last row checks
    // that the two-size constructor takes the minimum first, then the maximum.
    const Case cases[] = {
        {GcSizeConstraints(), 70000, 10, 65536, 10},
        {GcSizeConstraints(), 10, 70000, 10, 65536},
        {GcSizeConstraints(10, 20, 50, 60), 5, 100, 10, 60},
        {GcSizeConstraints(10, 20, 50, 60), 30, 40, 30, 40},
        {GcSizeConstraints(GSize(10, 20), GSize(50, 60)), 70, 1, 50, 20},
    };
    for (const Case& k : cases) {
        GcComponent c(nullptr);
        c.SetSizeConstraints(k.constraints);
        c.SetBounds(3, 4, k.width, k.height);
        // The kept rectangle holds right and bottom edges, not sizes, so the clamped width and
        // height are added to the position (3, 4), which the constraints do not alter.
        EXPECT_EQ(c.GetBounds(), GRect(3, 4, 3 + k.wantWidth, 4 + k.wantHeight)) << k.width << "x" << k.height;
        EXPECT_EQ(c.GetWidth(), k.wantWidth);
        EXPECT_EQ(c.GetHeight(), k.wantHeight);
        // The raw, unclamped numbers go in again, because SetSize has to respect the same limits
        // as SetBounds.
        c.SetSize(k.width, k.height);
        EXPECT_EQ(c.GetSize(), GSize(k.wantWidth, k.wantHeight));
    }
}

TEST_F(ComponentTest, UnchangedBoundsMakeNoHostCall)
{
    GcComponent c(nullptr);
    c.SetBounds(10, 20, 30, 40);
    // Move the host behind the component's back: re-applying the kept bounds must not touch it.
    c.GetHost()->SetBounds(1, 2, 3, 4);
    c.SetBounds(10, 20, 30, 40);
    EXPECT_EQ(c.GetHost()->BoundsRect().left, 1);
    EXPECT_EQ(c.GetWidth(), 3) << "the getters report the host";
    EXPECT_EQ(c.GetBounds(), GRect(10, 20, 40, 60)) << "GetBounds reports the kept bounds";
    // Only the left edge differs from the kept bounds, yet the whole rectangle is applied: the
    // host goes from left 1, width 3 to left 11, width 30.
    c.SetBounds(11, 20, 30, 40);
    EXPECT_EQ(c.GetHost()->Left(), 11);
    EXPECT_EQ(c.GetHost()->Width(), 30);

    c.MoveTo(5, 6);
    EXPECT_EQ(c.GetPosition(), GPoint(5, 6));
    EXPECT_EQ(c.GetSize(), GSize(30, 40));
    // Moving up lowers the top: 6 - 2 = 4. The host and the kept bounds must both follow, as
    // GetTop reads the former and GetBounds the latter.
    c.MoveUp(2);
    EXPECT_EQ(c.GetTop(), 4);
    EXPECT_EQ(c.GetBounds().top, 4);
}

TEST_F(ComponentTest, FixedSizeSetsPreferredSizeAndConstraints)
{
    GcComponent c(nullptr);
    c.SetFixedSize(GSize(40, 12));
    EXPECT_EQ(c.GetPreferredSize(), GSize(40, 12));
    EXPECT_EQ(c.GetSizeConstraints(), GcSizeConstraints(40, 12, 40, 12));
    // Minimum and maximum are equal after SetFixedSize, so the request for 100x100 is clamped back
    // to 40x12.
    c.SetBounds(0, 0, 100, 100);
    EXPECT_EQ(c.GetSize(), GSize(40, 12));
    // The host's own constraints stay untouched by a fixed size.
    EXPECT_EQ(c.GetHost()->Constraints()->MaxWidth(), 0);
}

TEST_F(ComponentTest, OnlyTheLeftButtonReachesTheComponent)
{
    Recorder c;
    c.SetBounds(10, 10, 100, 50);
    c.SetParentWindow(Form());

    PressRight(c, GPoint(5, 5));
    EXPECT_FALSE(c.IsMouseCaptured());
    EXPECT_EQ(GetCapture(), nullptr);
    ReleaseRight(c, GPoint(5, 5));
    // Enter and leave come from mouse movement rather than from buttons, so they are filtered out
    // of the comparison.
    EXPECT_EQ(c.Without({"enter", "leave"}), Log{}) << "no down, no click, no up for the right button";

    c.log.clear();
    // Two presses close together at one spot count as a double click, as
    // DoubleClickReachesDblClick relies on, and that would add "dblclick" to the log compared
    // below.
    SeparateClicks();
    PressLeft(c, GPoint(5, 5));
    EXPECT_TRUE(c.IsMouseCaptured());
    EXPECT_EQ(GetCapture(), c.GetHost()->Handle());
    // The release is one pixel away from the press. A click needs the release inside the
    // component, not at the same point.
    ReleaseLeft(c, GPoint(6, 6));
    EXPECT_FALSE(c.IsMouseCaptured());
    EXPECT_EQ(GetCapture(), nullptr);
    // The click is reported before the up. A component deleted by its own click therefore never
    // sees the up, which AComponentItsOwnClickDeletesGetsNothingMore checks.
    EXPECT_EQ(c.Without({"enter", "leave"}), (Log{"down", "click", "up"}));
}

TEST_F(ComponentTest, DraggingOutAndBackDecidesTheClick)
{
    Recorder c;
    c.SetBounds(10, 10, 100, 50);
    c.SetParentWindow(Form());
    MoveMouse(c, GPoint(5, 5));
    EXPECT_TRUE(c.IsMouseInside());
    EXPECT_EQ(c.log, Log{"enter"});

    // Press inside, drag out, release outside: leave while dragging, no click, then up.
    c.log.clear();
    PressLeft(c, GPoint(5, 5));
    // The component is 100 wide, so x = 150 lies beyond its right edge. The capture taken on the
    // press keeps mouse messages coming here, so the leave is seen during the drag.
    MoveMouse(c, GPoint(150, 5));
    EXPECT_FALSE(c.IsMouseInside());
    ReleaseLeft(c, GPoint(150, 5));
    EXPECT_EQ(c.log, (Log{"down", "leave", "up"}));

    // Press inside, drag out and back in, release inside: enter again, then click and up.
    SeparateClicks();
    MoveMouse(c, GPoint(5, 5));
    c.log.clear();
    PressLeft(c, GPoint(5, 5));
    MoveMouse(c, GPoint(150, 5));
    MoveMouse(c, GPoint(20, 20));
    ReleaseLeft(c, GPoint(20, 20));
    // Nothing is skipped here: the exact place of "leave" and "enter" between the press and the
    // click is what is being tested.
    EXPECT_EQ(c.Without({}), (Log{"down", "leave", "enter", "click", "up"}));
}

TEST_F(ComponentTest, LeavingTheComponentWithoutButtonsNotifiesOnce)
{
    Recorder c;
    c.SetBounds(10, 10, 100, 50);
    c.SetParentWindow(Form());
    MoveMouse(c, GPoint(5, 5));
    MoveMouse(c, GPoint(6, 6));
    EXPECT_EQ(c.log, Log{"enter"}) << "one enter while the mouse stays inside";
    // No button is held, so there is no capture to deliver this move to the component; the leave
    // has to be noticed without one.
    MoveMouse(c, GPoint(200, 5));
    EXPECT_EQ(c.log, (Log{"enter", "leave"}));
    EXPECT_FALSE(c.IsMouseInside());
    MoveMouse(c, GPoint(5, 5));
    EXPECT_EQ(c.log, (Log{"enter", "leave", "enter"}));
}

TEST_F(ComponentTest, DoubleClickReachesDblClick)
{
    Recorder c;
    c.SetBounds(10, 10, 100, 50);
    c.SetParentWindow(Form());
    // The two clicks follow each other at the same point, without SeparateClicks, so that Windows
    // turns the second press into a double click.
    ClickLeft(c, GPoint(5, 5));
    ClickLeft(c, GPoint(5, 5));
    EXPECT_EQ(std::count(c.log.begin(), c.log.end(), "dblclick"), 1);
    // Asserted rather than expected, because the next lines index both entries. It also shows that
    // the second press still arrives as an ordinary MouseDown besides the DblClick.
    ASSERT_EQ(c.downShifts.size(), 2u);
    EXPECT_FALSE(c.downShifts[0] & ssDouble);
    EXPECT_TRUE(c.downShifts[1] & ssDouble) << "the second press carries the double-click flag";
}

TEST_F(ComponentTest, CursorIsAppliedOnEveryMove)
{
    // System cursors loaded with a null instance are shared: they must not be destroyed, and
    // loading one again gives the same handle, so cursors can be compared by handle.
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    const HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    ASSERT_TRUE(arrow && cross && wait);

    Recorder c;
    c.SetBounds(10, 10, 100, 50);
    c.SetParentWindow(Form());
    MoveMouse(c, GPoint(5, 5));
    EXPECT_EQ(GetCursor(), arrow) << "a component that never had SetCursor shows the arrow";

    // The mouse is already inside, so the new cursor has to show without waiting for another move.
    c.SetCursor(-3);
    EXPECT_EQ(GetCursor(), cross) << "applied at once";
    ::SetCursor(wait);
    // The wait cursor set just before stands for a change made elsewhere; only a component that
    // applies its cursor again on each move brings the cross back.
    MoveMouse(c, GPoint(6, 6));
    EXPECT_EQ(GetCursor(), cross) << "applied again on the move";

    // A positive icon without a table entry yields no cursor: the current one stays.
    ::SetCursor(wait);
    c.SetCursor(5);
    EXPECT_EQ(GetCursor(), wait);
    // The icon number is kept even though it yields no cursor.
    EXPECT_EQ(c.GetCursor(), 5);
    MoveMouse(c, GPoint(7, 7));
    EXPECT_EQ(GetCursor(), wait) << "and on the moves after it";
}

TEST_F(ComponentTest, CursorTableMapsIcons)
{
    struct Case {
        GMouseCursorIcon icon;
        LPCSTR id;
    };
    // Icons 0 and -2 both give the arrow. Zero is also what GetCursor returns on a new component,
    // which is why such a component shows the arrow.
    const Case cases[] = {
        {0, IDC_ARROW},       {-1, IDC_APPSTARTING}, {-2, IDC_ARROW},    {-3, IDC_CROSS},
        {-4, IDC_HAND},       {-5, IDC_HELP},        {-6, IDC_IBEAM},    {-7, IDC_NO},
        {-8, IDC_SIZEALL},    {-9, IDC_SIZENESW},    {-10, IDC_SIZENS},  {-11, IDC_SIZENWSE},
        {-12, IDC_SIZEWE},    {-13, IDC_UPARROW},    {-14, IDC_WAIT},
    };
    for (const Case& k : cases)
        EXPECT_EQ(LoadCursorOfIcon(k.icon), LoadCursorA(nullptr, k.id)) << int(k.icon);
    // The built-in icons run from 0 down to -14, so -15 is the first number past them. Positive
    // numbers are looked up in the cursor map instead.
    EXPECT_EQ(LoadCursorOfIcon(-15), nullptr);
    EXPECT_EQ(LoadCursorOfIcon(1), nullptr) << "the table starts empty";
    // Asserted because the map is dereferenced in the lines that follow.
    ASSERT_NE(GetCursorMap(), nullptr);
    EXPECT_TRUE(GetCursorMap()->empty());
    (*GetCursorMap())[1] = "NoSuchCursor";
    EXPECT_EQ(LoadCursorOfIcon(1), nullptr) << "an entry without a resource yields no cursor";
    // After this there is no map at all, not just an empty one. Looking up a positive icon must
    // cope with the null pointer and report that there is no cursor.
    FreeCursorMap();
    EXPECT_EQ(GetCursorMap(), nullptr);
    EXPECT_EQ(LoadCursorOfIcon(1), nullptr);
    EXPECT_FALSE(ApplyCursorIcon(1));
    // The map is global state, so it is built again for the tests that run after this one.
    BuildCursorMap();
}

TEST_F(ComponentTest, SetColorOverridesParentColor)
{
    // The parent is declared before its children on purpose. Locals are destroyed in reverse
    // order, so both children leave their owner's set before the parent goes; otherwise the
    // parent, as owner, would delete objects that live on the stack.
    GcContainer parent(nullptr, nullptr);
    parent.SetBounds(0, 0, 200, 100);
    parent.SetColor(GColor(255, 0, 0, 255));
    parent.SetParentWindow(Form());
    GcComponent inherits(&parent);
    GcComponent own(&parent);
    inherits.SetBounds(0, 0, 50, 50);
    own.SetBounds(60, 0, 50, 50);
    // Passing the container to the constructor makes it the owner, which decides deletion. Only
    // SetParent makes it the parent, which decides where the component shows and whose colour it
    // takes.
    inherits.SetParent(&parent);
    own.SetParent(&parent);
    own.SetColor(GColor(0, 0, 255, 255));

    // A colour reference has red in its lowest byte, so 0x0000FF is the parent's red and the
    // 0xFF0000 below is the child's own blue.
    EXPECT_EQ(inherits.GetEffectiveColor().ToColorRef(), 0x0000FFu);
    EXPECT_FALSE(own.GetParentColor());
    EXPECT_EQ(own.GetEffectiveColor().ToColorRef(), 0xFF0000u);
    PaintNow();
    EXPECT_EQ(ComponentPixel(inherits, GPoint(10, 10)), RGB(255, 0, 0));
    EXPECT_EQ(ComponentPixel(own, GPoint(10, 10)), RGB(0, 0, 255));
}

TEST_F(ComponentTest, SetParentNullHidesTheHost)
{
    GcContainer parent(nullptr, nullptr);
    parent.SetParentWindow(Form());
    GcComponent child(&parent);
    child.SetParent(&parent);
    ASSERT_EQ(child.GetHost()->Parent(), parent.GetHost());
    ASSERT_TRUE(child.GetHost()->Visible());
    ASSERT_EQ(parent.GetChildren().size(), 1u);

    // Only the parent is cleared. The owner given to the constructor is a separate link.
    child.SetParent(nullptr);
    EXPECT_FALSE(child.GetHost()->Visible());
    EXPECT_EQ(child.GetHost()->Parent(), nullptr);
    EXPECT_EQ(child.GetParent(), nullptr);
    EXPECT_TRUE(parent.GetChildren().empty()) << "the container forgets the child";
    // There are two visibility states: what the component wants and what the host shows. Keeping
    // the first lets the next SetParent bring the host back without a call to Show.
    EXPECT_TRUE(child.IsVisible()) << "the component's own visibility is kept";

    child.SetParent(&parent);
    EXPECT_TRUE(child.GetHost()->Visible()) << "a visible component shows again in its new parent";
}

// The parameter says whether the component paints through a bitmap or straight to its window. Both
// ways must give the same pixels.
class PaintTest : public KitTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PaintTest, PaintingLandsInTheWindowPixels)
{
    Recorder c;
    c.paintSquare = true;
    c.SetDoubleBuffered(GetParam());
    c.SetColor(GColor(10, 20, 30, 255));
    c.SetBounds(20, 30, 40, 20);
    c.SetParentWindow(Form());
    PaintNow();
    EXPECT_GE(c.paints, 1);
    EXPECT_EQ(ComponentPixel(c, GPoint(0, 0)), RGB(10, 20, 30)) << "background in the effective colour";
    // The last pixel of the 40x20 component, at 40 - 1 and 20 - 1, so the background is shown to
    // reach the far corner.
    EXPECT_EQ(ComponentPixel(c, GPoint(39, 19)), RGB(10, 20, 30));
    EXPECT_EQ(ComponentPixel(c, GPoint(2, 2)), RGB(0, 200, 0));
    EXPECT_EQ(ComponentPixel(c, GPoint(7, 7)), RGB(0, 200, 0));
    EXPECT_EQ(ComponentPixel(c, GPoint(8, 8)), RGB(10, 20, 30));

    // A resize repaints at the new size (the paint bitmap follows it).
    c.SetBounds(20, 30, 80, 30);
    // Requests a repaint of the component, so that the pixels read below come from a pass at the
    // new size.
    c.Invalidate();
    PaintNow();
    // The last pixel of the new 80x30 size. It lies outside the former 40x20 area, so a paint
    // bitmap that had kept its old size could not supply it.
    EXPECT_EQ(ComponentPixel(c, GPoint(79, 29)), RGB(10, 20, 30));
    EXPECT_EQ(ComponentPixel(c, GPoint(3, 3)), RGB(0, 200, 0));
}

// Bool() supplies false and true, so each PaintTest runs once directly and once double buffered.
// The lambda turns the flag into a readable test name.
INSTANTIATE_TEST_SUITE_P(Buffering, PaintTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "DoubleBuffered" : "Direct"; });

// Paints a strip's colours as one-pixel bars.
class GradientPainter : public GcComponent {
public:
    GradientPainter() : GcComponent(nullptr), strip(GSize(3, 1)), column(GSize(1, 2))
    {
        // Each value is read as a colour reference with alpha: red in the lowest byte.
        strip.GetBits()[0] = 0xFF0000FFu;
        strip.GetBits()[1] = 0xFF00FF00u;
        strip.GetBits()[2] = 0xFFFF0000u;
        // The low byte 0x80 is red 128, and in the next value 0x80 one byte higher is green 128.
        // Half intensities keep these bars distinct from the full colours of the strip.
        column.GetBits()[0] = 0xFF000080u;
        column.GetBits()[1] = 0xFF008000u;
    }
    void Paint(GCanvas&) override
    {
        // Across: pixel i of the strip becomes a vertical bar at x = 4 + i, covering rows 1 to 4,
        // so the three bars stand at x = 4, 5 and 6.
        DrawEdgeGradient(true, strip, 1, 5, 4);
        // Down: pixel i of the column becomes a horizontal bar at y = 8 + i, covering x = 10 to
        // 13, so the two bars lie at y = 8 and 9.
        DrawEdgeGradient(false, column, 10, 14, 8);
    }
    PixMapARGB32 strip;
    PixMapARGB32 column;
};

TEST_P(PaintTest, DrawEdgeGradientPaintsOnePixelBars)
{
    GradientPainter c;
    c.SetDoubleBuffered(GetParam());
    c.SetBounds(0, 0, 30, 20);
    c.SetParentWindow(Form());
    PaintNow();
    for (int y = 1; y < 5; ++y) {
        EXPECT_EQ(ComponentPixel(c, GPoint(4, y)), RGB(255, 0, 0));
        EXPECT_EQ(ComponentPixel(c, GPoint(5, y)), RGB(0, 255, 0));
        EXPECT_EQ(ComponentPixel(c, GPoint(6, y)), RGB(0, 0, 255));
    }
    EXPECT_EQ(ComponentPixel(c, GPoint(4, 5)), RGB(255, 255, 255)) << "'to' is exclusive";
    // The strip has three pixels, so x = 7 is the first place after its last bar and keeps the
    // background.
    EXPECT_EQ(ComponentPixel(c, GPoint(7, 1)), RGB(255, 255, 255));
    for (int x = 10; x < 14; ++x) {
        EXPECT_EQ(ComponentPixel(c, GPoint(x, 8)), RGB(128, 0, 0));
        EXPECT_EQ(ComponentPixel(c, GPoint(x, 9)), RGB(0, 128, 0));
    }
    EXPECT_EQ(ComponentPixel(c, GPoint(14, 8)), RGB(255, 255, 255));
}

TEST_F(ComponentTest, EraseBackgroundIsEatenAndMouseLeaveHandled)
{
    Recorder c;
    c.SetBounds(0, 0, 20, 20);
    c.SetParentWindow(Form());
    HWND h = c.GetHost()->Handle();
    // A nonzero answer tells Windows that the background is dealt with. The component fills it
    // while painting, so a separate erase would only add flicker.
    EXPECT_EQ(SendMessageA(h, WM_ERASEBKGND, 0, 0), 1);
    MoveMouse(c, GPoint(3, 3));
    ASSERT_TRUE(c.IsMouseInside());
    c.log.clear();
    // Sent directly, with the mouse still over the component, so the leave can come only from
    // handling this message.
    EXPECT_EQ(SendMessageA(h, WM_MOUSELEAVE, 0, 0), 1);
    EXPECT_FALSE(c.IsMouseInside());
    EXPECT_EQ(c.log, Log{"leave"});
}

// Handles one private message itself.
class MessageEater : public GcComponent {
public:
    MessageEater() : GcComponent(nullptr) {}
    // Returning true ends the handling, and Result becomes the answer of SendMessage, here 42.
    // Returning false lets the message go on to the host's usual handling.
    bool HandleMessage(TMessage& m) override
    {
        if (m.Msg != WM_USER + 7)
            return false;
        m.Result = 42;
        return true;
    }
};

TEST_F(ComponentTest, HandleMessageComesBeforeTheSavedWindowProcedure)
{
    MessageEater c;
    c.SetParentWindow(Form());
    HWND h = c.GetHost()->Handle();
    EXPECT_EQ(SendMessageA(h, WM_USER + 7, 0, 0), 42);
    // SetWindowText sends WM_SETTEXT, which HandleMessage declines, so the text must arrive at the
    // host as usual.
    SetWindowTextA(h, "passed on");
    EXPECT_EQ(c.GetHost()->Text(), "passed on") << "other messages reach the VCL's handling";
    c.SetCaption("Caption");
    EXPECT_EQ(c.GetCaption(), "Caption");
    EXPECT_EQ(c.GetHost()->Text(), "Caption");
}

TEST_F(ComponentTest, ClickPendingLooksWithoutRemoving)
{
    Recorder c;
    c.SetBounds(10, 10, 50, 50);
    c.SetParentWindow(Form());
    EXPECT_FALSE(c.IsClickPending());
    MoveMouse(c, GPoint(5, 5));
    // Mouse injection works in screen coordinates, while the tests speak in component coordinates.
    const POINT p = ScreenPointOf(c, GPoint(5, 5));
    // The press is only injected, with no message pumping yet, so it is still waiting when
    // IsClickPending looks for it.
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, p.x, p.y);
    EXPECT_TRUE(c.IsClickPending());
    EXPECT_TRUE(c.IsClickPending()) << "the peek leaves the press in the queue";
    PumpMessages();
    EXPECT_FALSE(c.IsClickPending());
    // A single "down" shows that the two peeks neither handled the press nor caused it to be
    // delivered twice.
    EXPECT_EQ(c.log, (Log{"enter", "down"}));
    ReleaseLeft(c, GPoint(5, 5));

    // A quick second press is queued as a double click: still a pending click.
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, p.x, p.y);
    EXPECT_TRUE(c.IsClickPending());
    PumpMessages();
    // The injected button must be let go again, or it would still be held down when the next test
    // starts.
    ReleaseLeft(c, GPoint(5, 5));
}

TEST_F(ComponentTest, VisibilityAndEnabledFollowTheHost)
{
    GcComponent c(nullptr);
    c.SetParentWindow(Form());
    c.Hide();
    EXPECT_FALSE(c.IsVisible());
    EXPECT_FALSE(c.GetHost()->Visible());
    c.Show();
    EXPECT_TRUE(c.GetHost()->Visible());
    c.Disable();
    EXPECT_FALSE(c.IsEnabled());
    EXPECT_FALSE(c.GetHost()->Enabled());
    c.SetHint("Short|Long");
    EXPECT_EQ(c.GetHost()->Hint(), "Short|Long");
    // Setting a hint text also switches its display on; no separate call is made here.
    EXPECT_TRUE(c.GetHost()->ShowHint());

    c.SetParentWindow(nullptr);
    EXPECT_FALSE(c.GetHost()->Visible());
    EXPECT_EQ(c.GetHost()->Parent(), nullptr);
}

// Counts destructions.
class Counted : public GcComponent {
public:
    // The counter is held by reference and must outlive the component, since the destructor is
    // what writes to it.
    Counted(GcContainer* owner, int& deaths) : GcComponent(owner), m_deaths(deaths) {}
    ~Counted() override { ++m_deaths; }

private:
    int& m_deaths;
};

TEST_F(ComponentTest, OwnerDeletesWhatItOwns)
{
    int deaths = 0;
    auto* owner = new GcContainer(nullptr, nullptr);
    auto* a = new Counted(owner, deaths);
    auto* b = new Counted(owner, deaths);
    // No pointer to this one is kept. It is reached only through its owner, whose destructor has
    // to delete it.
    new Counted(b->GetOwner(), deaths);
    EXPECT_EQ(owner->GetOwnedComponents().size(), 3u);
    delete a;
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(owner->GetOwnedComponents().size(), 2u) << "a deleted component leaves its owner's set";

    GcContainer other(nullptr, nullptr);
    b->SetOwner(&other);
    EXPECT_EQ(owner->GetOwnedComponents().size(), 1u);
    EXPECT_EQ(other.GetOwnedComponents().size(), 1u);
    // Of the three, a is already gone and b has moved to the other owner, so just the unnamed one
    // is deleted here and the count goes from 1 to 2.
    delete owner;
    EXPECT_EQ(deaths, 2);
    // Takes b out of the other owner's set first, so the delete that follows concerns a component
    // nobody owns.
    b->SetOwner(nullptr);
    delete b;
    EXPECT_EQ(deaths, 3);
}

// A component whose click deletes it (a close button taking its panel with it).
class SelfDeleting : public Counted {
public:
    // Both counters live in the test, not in the object, so they can still be read after the
    // component has deleted itself.
    SelfDeleting(int& deaths, int& ups) : Counted(nullptr, deaths), m_ups(ups) {}

protected:
    // The base mouse handling that called Click is still running when the object disappears. It
    // must not touch the component after this call returns.
    void Click(TShiftState, const GPoint&) override { delete this; }
    void MouseUp(TShiftState shift, const GPoint& p) override
    {
        ++m_ups;
        Counted::MouseUp(shift, p);
    }

private:
    int& m_ups;
};

TEST_F(ComponentTest, AComponentItsOwnClickDeletesGetsNothingMore)
{
    int deaths = 0;
    int ups = 0;
    // On the heap because the click deletes it. After ClickLeft the pointer is stale and is not
    // used again.
    auto* c = new SelfDeleting(deaths, ups);
    c->SetBounds(10, 10, 100, 50);
    c->SetParentWindow(Form());
    ClickLeft(*c, GPoint(5, 5));
    // Delivers whatever is still queued, so a late message to the deleted component would show up
    // here.
    PumpMessages();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(ups, 0);
    EXPECT_EQ(Form()->ControlCount(), 0) << "the host left the form";
}

TEST_F(ComponentTest, HostDestroyedByItsParentIsNotDeletedAgain)
{
    // The VCL parent goes first and takes the host with it; the component keeps working without
    // a host and its destructor does not delete the host a second time (run under ASan).
    auto* c = new Recorder;
    c->SetBounds(0, 0, 20, 20);
    c->SetParentWindow(Form());
    ASSERT_NE(c->GetHost(), nullptr);
    DestroyForm();
    EXPECT_EQ(c->GetHost(), nullptr);
    // Without a host the component still records its bounds, so GetBounds can answer below: 1 + 5
    // = 6 for the right and bottom edges.
    c->SetBounds(1, 1, 5, 5);
    c->SetCaption("x");
    c->Invalidate();
    c->SetVisible(false);
    EXPECT_FALSE(c->CaptureMouse());
    EXPECT_FALSE(c->IsClickPending());
    EXPECT_EQ(c->GetBounds(), GRect(1, 1, 6, 6));
    delete c;
}

TEST_F(ComponentTest, ContainerHostDestroyedWithChildrenInside)
{
    int deaths = 0;
    auto* parent = new GcContainer(nullptr, nullptr);
    auto* child = new Counted(parent, deaths);
    // Puts the child's host inside the parent's host, so destroying the form takes both hosts, the
    // child's by way of its parent.
    child->SetParent(parent);
    parent->SetParentWindow(Form());
    DestroyForm();
    EXPECT_EQ(parent->GetHost(), nullptr);
    EXPECT_EQ(child->GetHost(), nullptr) << "the child's host went with its VCL parent";
    // Losing the hosts does not end ownership: the child component still exists, and its owner
    // deletes it here.
    delete parent;
    EXPECT_EQ(deaths, 1);
}

} // namespace
