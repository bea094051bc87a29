// The skinned form's frame: hit testing by frame part, moving and resizing by dragging, the window
// states with their rectangles, closing through the caption buttons and double clicks on the title.
#include "tests/GUI/SkinFormTestSupport.h"

#include "libs/GCL/GColor.h"
#include "kit/NcButton.h"
#include "platform/com/Ole.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Adds nothing to SkinFormTest; it gives the tests below a suite name of their own, while window
// creation and pointer helpers come from the base fixture.
class SkinFormFrameTest : public SkinFormTest {};

// The picture-window skin's metrics.
struct Metrics {
    // The widths of the left, top, right and bottom border, then the title bar height and the
    // scroll bar size. PictureMetrics fills them by position, so reordering them here without
    // reordering the initializer there would mix them up silently.
    int l, t, r, b, th, s;
};

// Asks the program's skins at the moment of the call, so the expectations below follow the skin
// instead of repeating its pixel sizes. The picture skin must exist, since the pointer is used at
// once.
Metrics PictureMetrics()
{
    const GFormSkin* skin = ProgramSkins().GetPictureFormSkin();
    return Metrics{skin->GetBorderLeft(), skin->GetBorderTop(),      skin->GetBorderRight(),
                   skin->GetBorderBottom(), skin->GetTitleBarHeight(), skin->GetScrollBarSize()};
}

// Both forms end up 400 by 300 at (100, 100), so one table of window points serves both: the
// sizeable form has to name the edge or corner, while the dialog answers HTBORDER at the same
// point.
TEST_F(SkinFormFrameTest, HitTestAnswersThePartUnderThePointer)
{
    const Metrics m = PictureMetrics();
    auto sizeable = Make<ResizeSkinForm>(GRect(100, 100, 500, 400));
    auto dialog = Make<DialogSkinForm>(GRect(0, 0, 400, 300));
    dialog->SetPosition(GPoint(100, 100));
    ASSERT_TRUE(sizeable->IsSkinApplied());
    ASSERT_TRUE(dialog->IsSkinApplied());
    // The insets are a GRect used as four thicknesses, not as a rectangle: right and bottom count
    // inwards from those edges. The title bar is added to the top thickness.
    EXPECT_EQ(sizeable->GetInsets(), GRect(m.l, m.t + m.th, m.r, m.b));
    EXPECT_EQ(sizeable->GetClientSize(), GSize(400 - m.l - m.r, 300 - m.t - m.th - m.b));

    struct Case {
        int x, y;
        LRESULT sizeable;
        LRESULT dialog;
    };
    // The points sit on both sides of each change. Window columns run from 0 to 399 and rows from
    // 0 to 299. Row t + th - 1 is the last of the title and t + th the first of the client; 299 -
    // b and 399 - r are the last client row and column. With a bottom border of 4, for example,
    // row 295 is client and 296 to 299 are border.
    const Case cases[] = {
        {0, 0, HTTOPLEFT, HTBORDER},
        {0, 150, HTLEFT, HTBORDER},
        {200, 0, HTTOP, HTBORDER},
        {399, 0, HTTOPRIGHT, HTBORDER},
        {399, 150, HTRIGHT, HTBORDER},
        {399, 299, HTBOTTOMRIGHT, HTBORDER},
        {200, 299, HTBOTTOM, HTBORDER},
        {0, 299, HTBOTTOMLEFT, HTBORDER},
        {m.l, m.t, HTCAPTION, HTCAPTION},
        {200, m.t + m.th - 1, HTCAPTION, HTCAPTION},
        {200, m.t + m.th, HTCLIENT, HTCLIENT},
        {m.l, 299 - m.b, HTCLIENT, HTCLIENT},
        {399 - m.r, 150, HTCLIENT, HTCLIENT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HitAt(*sizeable, c.x, c.y), c.sizeable) << c.x << ", " << c.y;
        EXPECT_EQ(HitAt(*dialog, c.x, c.y), c.dialog) << c.x << ", " << c.y;
    }
    // The frame part is what the latest hit test left behind, so this holds because the last row
    // of the table is a client point. A new last row would change the expected value.
    EXPECT_EQ(sizeable->GetFramePart(), SkinForm::PartClient);

    // Maximized, the border of a sizeable form only borders.
    sizeable->SetWindowState(SkinForm::StateMaximized);
    // The far corner is computed from the size after maximizing, because that size comes from the
    // screen and not from the rectangle the form was made with.
    for (const GPoint p : {GPoint(0, 0), GPoint(0, 100), GPoint(sizeable->GetWidth() - 1, sizeable->GetHeight() - 1)})
        EXPECT_EQ(HitAt(*sizeable, p.x, p.y), HTBORDER) << p.x << ", " << p.y;
}

TEST_F(SkinFormFrameTest, ScrollBarsAndTheSquareBetweenThemHitTest)
{
    const Metrics m = PictureMetrics();
    auto form = Make<ResizeSkinForm>(GRect(100, 100, 500, 400));
    form->GetHorzScrollBar()->SetEnabled(true);
    form->GetVertScrollBar()->SetEnabled(true);
    // Contents of 2000 by 2000 exceed the client area both ways. Enabling a bar is not enough to
    // show it; it also needs something to scroll.
    form->SetScroll(GSize(2000, 2000), GPoint(0, 0));
    ASSERT_TRUE(form->GetHorzScrollBar()->IsShown());
    ASSERT_TRUE(form->GetVertScrollBar()->IsShown());
    // Visible bars count as frame: the vertical one widens the right inset and the horizontal one
    // the bottom inset, each by the scroll bar size.
    EXPECT_EQ(form->GetInsets(), GRect(m.l, m.t + m.th, m.r + m.s, m.b + m.s));
    const ScrollBarLayout& h = form->GetHorzScrollBar()->GetLayout();
    const ScrollBarLayout& v = form->GetVertScrollBar()->GetLayout();
    // The middle row of the horizontal bar, which lies directly inside the bottom border. With a
    // border of 4 and a bar of 16 it covers rows 280 to 295, and 300 - 4 - 8 - 1 gives 287. The
    // next line does the same for the column of the vertical bar.
    const int hy = 300 - m.b - m.s / 2 - 1;
    const int vx = 400 - m.r - m.s / 2 - 1;

    struct Case {
        int x, y;
        LRESULT code;
        std::uint8_t part;
    };
    // Layout positions are used directly as window coordinates. thumbStart is the first pixel of
    // the thumb and thumbEnd the first one past it, so the pixel at thumbEnd already belongs to
    // the part after the thumb.
    const Case cases[] = {
        {h.thumbStart - 1, hy, HTHSCROLL, SkinForm::PartHorzBefore},
        {h.thumbStart, hy, HTHSCROLL, SkinForm::PartHorzThumb},
        {h.thumbEnd, hy, HTHSCROLL, SkinForm::PartHorzAfter},
        {vx, v.thumbStart + 1, HTVSCROLL, SkinForm::PartVertThumb},
        {vx, v.thumbEnd + 5, HTVSCROLL, SkinForm::PartVertAfter},
        // The square between the bars resizes from the corner.
        {vx, hy, HTBOTTOMRIGHT, SkinForm::PartBottomRight},
        {200, 150, HTCLIENT, SkinForm::PartClient},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HitAt(*form, c.x, c.y), c.code) << c.x << ", " << c.y;
        // Read right after HitAt, which sets it. The hit code is the same along a whole bar; the
        // part is what tells the thumb from the stretches beside it.
        EXPECT_EQ(form->GetFramePart(), c.part) << c.x << ", " << c.y;
    }
}

// Follows one form into the maximized state inside a panel and back, checking at each end the
// rectangle, the insets, the window region and what the panel was told.
TEST_F(SkinFormFrameTest, PictureWindowMaximizedInItsPanelIsFramelessAndTellsThePanel)
{
    FakeFramePanel panel;
    const int s = PictureMetrics().s;
    auto form = Make<PictureFrameSkinForm>(GRect(30, 40, 330, 240), &panel);
    form->GetHorzScrollBar()->SetEnabled(true);
    form->GetVertScrollBar()->SetEnabled(true);
    form->SetScroll(GSize(5000, 5000), GPoint(0, 0));
    form->SetWindowState(SkinForm::StateMaximized);

    EXPECT_TRUE(form->IsFrameless());
    EXPECT_EQ(form->GetBoundsRect(), GRect(0, 0, 640, 480));
    // Without borders and title the insets consist of the two scroll bars alone, so left and top
    // are zero.
    EXPECT_EQ(form->GetInsets(), GRect(0, 0, s, s));
    ASSERT_EQ(panel.maximized.size(), 1u);
    EXPECT_EQ(panel.maximized[0], form.get());
    // GetWindowRgn copies into a region that must exist beforehand, hence the empty one, which the
    // caller deletes. ERROR is its answer for a window without a region: frameless, the form has
    // given up its rounded outline.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(form->Handle(), region), ERROR);
    DeleteObject(region);
    // Only the scroll bars hit-test; the square between them is nowhere.
    EXPECT_EQ(HitAt(*form, 0, 0), HTCLIENT);
    EXPECT_EQ(HitAt(*form, 639, 200), HTVSCROLL);
    // The same square answers HTBOTTOMRIGHT on a sizeable form in the normal state. Here there is
    // no corner to drag, so it has a part of its own, PartCorner.
    EXPECT_EQ(HitAt(*form, 639, 479), HTNOWHERE);
    EXPECT_EQ(form->GetFramePart(), SkinForm::PartCorner);

    form->SetWindowState(SkinForm::StateNormal);
    EXPECT_FALSE(form->IsFrameless());
    EXPECT_EQ(form->GetBoundsRect(), GRect(30, 40, 330, 240));
    ASSERT_EQ(panel.restored.size(), 1u);
    region = CreateRectRgn(0, 0, 0, 0);
    // Back in the normal state the window has a region again, so the outline has to be rebuilt
    // together with the frame.
    EXPECT_NE(GetWindowRgn(form->Handle(), region), ERROR);
    DeleteObject(region);
}

TEST_F(SkinFormFrameTest, MaximizeFillsTheWorkAreaWhereverItStarts)
{
    // The work area starts at (60, 40), not at the origin, so a maximize that used the size but
    // ignored the offset would fail the rectangle check.
    WorkAreaHost host(RECT{60, 40, 1000, 700});
    auto form = Make<ResizeSkinForm>(GRect(200, 150, 500, 400));
    form->Maximize();
    EXPECT_TRUE(form->IsMaximized());
    EXPECT_EQ(form->GetBoundsRect(), GRect(60, 40, 1000, 700));
    // Maximized, dragging the title does not move the form.
    const int titleY = PictureMetrics().t + 2;
    // The press lands at screen x 60 + 300 = 360 and the pointer goes to 410, and 40 pixels down.
    // A normal form would follow by (50, 40); this one has to stay on the work area.
    PressAt(*form, 300, titleY);
    MoveToScreen(60 + 350, 40 + titleY + 40);
    ReleaseAtScreen(60 + 350, 40 + titleY + 40);
    EXPECT_EQ(form->GetBoundsRect(), GRect(60, 40, 1000, 700));

    // Maximize is a toggle: called on a maximized form it goes back to the normal state and to the
    // rectangle held before.
    form->Maximize();
    EXPECT_EQ(form->GetWindowState(), SkinForm::StateNormal);
    EXPECT_EQ(form->GetBoundsRect(), GRect(200, 150, 500, 400));
    // A state change that does not apply does nothing.
    form->SetWindowState(SkinForm::StateNormal);
    EXPECT_EQ(form->GetBoundsRect(), GRect(200, 150, 500, 400));
}

// A sizeable form (a tool window) opens over the middle of the form that owns it, with the size it
// has when it first shows, and stays on the work area where the middle would put it above it.
TEST_F(SkinFormFrameTest, AToolWindowOpensCentredOnItsOwnerInsideTheWorkArea)
{
    // The area begins at y = 30, so the upper limit differs from 0 and the second case can show
    // which of the two is used.
    WorkAreaHost host(RECT{0, 30, 1280, 1000});
    const struct {
        const char* what;
        GRect owner;
        GSize size;
        GRect expected;
    } cases[] = {
        {"owner in the middle", GRect(200, 150, 1000, 750), GSize(300, 200), GRect(450, 350, 750, 550)},
        {"owner near the top", GRect(100, 40, 700, 140), GSize(320, 400), GRect(240, 30, 560, 430)},
        {"owner near the right edge", GRect(1000, 300, 1280, 500), GSize(500, 120), GRect(780, 340, 1280, 460)},
    };
    // First case: the owner's centre is (600, 450), and half of 300 by 200 off it gives (450,
    // 350). Second: the centre (400, 90) minus half of 320 by 400 gives (240, -110), and the top
    // is moved down to 30. Third: the centre (1140, 400) gives a left of 890 and a right of 1390,
    // so the tool slides left until it ends at 1280, at 780. The size is kept in all three.
    for (const auto& c : cases) {
        auto owner = Make<ResizeSkinForm>(c.owner);
        auto tool = std::make_unique<ResizeSkinForm>(owner.get());
        // The form begins as 10 by 10 and gets its real size just before showing. Centring on the
        // earlier size would put it in the wrong place.
        tool->SetBoundsRect(GRect(0, 0, 10, 10));
        tool->SetSize(c.size);
        tool->Show();
        PumpMessages();
        EXPECT_EQ(tool->GetBoundsRect(), c.expected) << c.what;
        // The tool is destroyed before the owner whose pointer it was made with, so it does not
        // outlive it.
        tool.reset();
        owner.reset();
    }
}

// Checks the form's own state and the window system's IsIconic side by side, since the two have to
// change together in both directions.
TEST_F(SkinFormFrameTest, MinimizedFormRestoresToItsRectangle)
{
    auto form = Make<ResizeSkinForm>(GRect(200, 150, 500, 400));
    form->SetWindowState(SkinForm::StateMinimized);
    EXPECT_TRUE(form->IsMinimized());
    EXPECT_TRUE(IsIconic(form->Handle()));
    form->SetWindowState(SkinForm::StateNormal);
    EXPECT_FALSE(IsIconic(form->Handle()));
    EXPECT_EQ(form->GetBoundsRect(), GRect(200, 150, 500, 400));
}

TEST_F(SkinFormFrameTest, WindowRegionRoundsTheCornersAndFollowsTheSize)
{
    auto form = Make<ResizeSkinForm>(GRect(100, 100, 500, 400));
    // The second, smaller size shows that the region is made anew on a size change; a region left
    // from 400 by 300 would have the wrong box.
    for (const GSize size : {GSize(400, 300), GSize(250, 180)}) {
        form->SetSize(size);
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(GetWindowRgn(form->Handle(), region), ERROR);
        RECT box{};
        GetRgnBox(region, &box);
        // The box reaches one past the window size, 401 by 301 for a form of 400 by 300. The right
        // and bottom of a region are exclusive, and the check at size.cy - 1 below confirms that
        // the last row is still inside.
        EXPECT_EQ(box.right, size.cx + 1);
        EXPECT_EQ(box.bottom, size.cy + 1);
        // The outermost corner pixel is cut away, while two pixels further in along the diagonal
        // the window already begins. This bounds the rounding from both sides.
        EXPECT_FALSE(PtInRegion(region, 0, 0));
        EXPECT_TRUE(PtInRegion(region, 2, 2));
        EXPECT_TRUE(PtInRegion(region, size.cx / 2, size.cy - 1));
        DeleteObject(region);
    }
}

// A screen that keeps the rectangles a window sends it after drawing.
class RepaintRecordingHost : public WorkAreaHost {
public:
    RepaintRecordingHost() : WorkAreaHost(RECT{0, 0, 1280, 1024}) {}
    // Records the rectangle whichever window it came from and does not pass the call on to the
    // base.
    void TopLevelRepainted(HWND, const RECT& dirty) override { repainted.push_back(dirty); }
    // The rectangles in the order they arrived. They accumulate until a test clears them.
    std::vector<RECT> repainted;
};

// Painting the frame sends the screen the frame and its bars, not the window's middle: a large
// window's frame costs the screen no more than its own pixels.
TEST_F(SkinFormFrameTest, PaintingTheFrameSendsTheScreenOnlyTheFrame)
{
    auto form = Make<ResizeSkinForm>(GRect(100, 100, 700, 600));
    RepaintRecordingHost host;
    for (const bool active : {true, false}) {
        host.repainted.clear();
        // WM_NCACTIVATE makes the window redraw its frame in the active or inactive look. Sending
        // both in turn covers both drawings without a real change of activation.
        SendMessageA(form->Handle(), WM_NCACTIVATE, active ? TRUE : FALSE, 0);
        // Without this check a form that reported no repaint at all would pass, because the loop
        // below would have nothing to look at.
        ASSERT_FALSE(host.repainted.empty());
        const GRect insets = form->GetInsets();
        // The client area in window coordinates, matching the recorded rectangles: the form is 600
        // by 500, and the insets come off its four sides.
        const RECT client{insets.left, insets.top, 600 - insets.right, 500 - insets.bottom};
        for (const RECT& r : host.repainted) {
            RECT overlap{};
            // IntersectRect answers FALSE when nothing is shared, so a rectangle that merely
            // touches the edge of the client area is accepted.
            EXPECT_FALSE(IntersectRect(&overlap, &r, &client))
                << r.left << "," << r.top << " - " << r.right << "," << r.bottom << " reaches into the client area";
        }
    }
}

// Drives the states through window messages, the way the system menu and the application switch
// do, and then through the full-screen call. The steps build on each other: each starts from the
// state the previous one left.
TEST_F(SkinFormFrameTest, SystemCommandsActivationAndFullScreen)
{
    WorkAreaHost host(RECT{0, 30, 1280, 1000});
    auto form = Make<ResizeSkinForm>(GRect(200, 150, 500, 400));
    HWND h = form->Handle();
    SendMessageA(h, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(form->IsMaximized());
    EXPECT_EQ(form->GetBoundsRect(), GRect(0, 30, 1280, 1000));
    SendMessageA(h, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(form->GetBoundsRect(), GRect(200, 150, 500, 400));
    SendMessageA(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(form->IsMinimized());
    EXPECT_TRUE(IsIconic(h));
    // The application coming back restores a minimized form.
    SendMessageA(h, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_EQ(form->GetWindowState(), SkinForm::StateNormal);
    EXPECT_EQ(form->GetBoundsRect(), GRect(200, 150, 500, 400));

    // Full screen maximizes without any frame; leaving it while maximized brings the frame back.
    form->SetFullScreen(true);
    EXPECT_TRUE(form->IsMaximized());
    EXPECT_TRUE(form->IsFrameless());
    // All four insets are zero, which leaves the whole window to the client. In this state the
    // picture skin's border and title take no space.
    EXPECT_EQ(form->GetInsets(), GRect(0, 0, 0, 0));
    form->SetFullScreen(false);
    EXPECT_TRUE(form->IsMaximized());
    EXPECT_FALSE(form->IsFrameless());
    // The left inset is back at the skin's border width, so a maximized sizeable form keeps its
    // frame; full screen was what removed it.
    EXPECT_EQ(form->GetInsets().left, PictureMetrics().l);
}

TEST_F(SkinFormFrameTest, ComponentsAndDropTargetsUseTheFormsWindow)
{
    auto form = Make<DialogSkinForm>(GRect(0, 0, 300, 200));
    GcComponent component(nullptr);
    component.SetBounds(5, 5, 50, 20);
    EXPECT_TRUE(form->AttachComponent(&component));
    ASSERT_NE(component.GetHost(), nullptr);
    // The component does not hang on the form directly: attaching gives it a host, and the form is
    // the parent of that host.
    EXPECT_EQ(component.GetHost()->Parent(), form.get());
    // A null handler is turned down with false when adding and when removing, so callers can pass
    // one without checking first.
    EXPECT_FALSE(form->AddDropSourceHandler(nullptr));
    EXPECT_FALSE(form->RemoveDropSourceHandler(nullptr));
    EXPECT_FALSE(form->AddDropTargetHandler(nullptr));
    // Registering a window as a drop target requires OLE to be initialized on the thread, so this
    // has to come before RegisterDropTarget.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    EXPECT_TRUE(form->RegisterDropTarget());
    form->RevokeDropTarget();
    // The form goes while OLE is still initialized; the balancing OleUninitialize comes after it.
    // The attached component lives on until the end of the test, so it outlasts the form it was
    // attached to.
    form.reset();
    OleUninitialize();
}

TEST_F(SkinFormFrameTest, BoundsAndContentsAtTheEndsOfIntStayInsideTheLimits)
{
    auto form = Make<ResizeSkinForm>(GRect(100, 100, 500, 400));
    form->GetHorzScrollBar()->SetEnabled(true);
    form->GetVertScrollBar()->SetEnabled(true);
    const GcSizeConstraints limits = form->GetSizeConstraints();
    struct Case {
        GRect rect;
        GSize size;
    };
    // These differences do not fit an int. The first width is INT32_MAX - (INT32_MIN + 5) =
    // 4294967290, which would wrap to -6 but has to become the largest width. The second height is
    // -4294967292, which would wrap to 4 but has to become 0.
    const Case cases[] = {
        {GRect(INT32_MIN + 5, 0, INT32_MAX, 10), GSize(limits.maxWidth, 10)},
        {GRect(0, INT32_MAX - 3, 50, INT32_MIN), GSize(50, 0)},
        {GRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), GSize(limits.maxWidth, limits.maxHeight)},
    };
    for (const Case& c : cases) {
        form->SetBoundsRect(c.rect);
        EXPECT_EQ(form->GetSize(), c.size) << c.rect.left << ", " << c.rect.top;
        // Each pair puts the two extremes against each other: one axis gets the largest contents
        // with the smallest position, the other the reverse. ScrollBy then adds an extreme to
        // whatever position was stored.
        for (const GPoint p : {GPoint(INT32_MAX, INT32_MIN), GPoint(INT32_MIN, INT32_MAX)}) {
            form->SetScroll(GSize(p.x, p.y), GPoint(p.y, p.x));
            form->ScrollBy(p.x, p.y);
            form->ScrollTo(GPoint(p.y, p.x));
            const SkinScrollBar* h = form->GetHorzScrollBar();
            // The layout is checked just for a visible bar. There a position that wrapped would
            // turn negative, or the thumb would start before its track.
            if (h->IsShown()) {
                EXPECT_GE(h->GetPosition(), 0);
                EXPECT_GE(h->GetLayout().thumbStart, h->GetLayout().trackStart);
            }
        }
    }
    // SetBounds takes a position and a size, unlike SetBoundsRect. Both sizes are negative and
    // become 0, and x plus width, -2768207743, lies below the range of int, so the sum must not be
    // formed in 32 bits.
    form->SetBounds(-1962934271, INT32_MAX - 3, -805273472, INT32_MIN);
    EXPECT_EQ(form->GetSize(), GSize(0, 0));
}

// A sizeable form with a smallest size of its own.
class LimitedForm : public ResizeSkinForm {
public:
    using ResizeSkinForm::ResizeSkinForm;
    // Smallest width and height, then largest width and height. The drag cases below run into 250
    // and 600.
    GcSizeConstraints GetSizeConstraints() override { return GcSizeConstraints(250, 200, 700, 600); }
};

// Each case starts from a new form at (100, 100, 500, 400), so an edge that is not dragged has to
// keep its original value. A side border also ignores pointer movement along itself, such as the 7
// in the first case.
TEST_F(SkinFormFrameTest, DraggingBordersResizesByTheAnchorFormulas)
{
    struct Case {
        const char* name;
        GPoint press; // window point
        GPoint move;  // by how much the pointer moves
        GRect expected;
    };
    const Metrics m = PictureMetrics();
    // Two cases hit the limits. Dragging the left border by 300 would leave a width of 100; it is
    // held at 250, and since the right edge stays at 500 the left becomes 250. Dragging the bottom
    // by 600 would give a height of 900; 600 is kept, so the bottom ends at 100 + 600 = 700.
    const Case cases[] = {
        {"right border", GPoint(399, 150), GPoint(30, 7), GRect(100, 100, 530, 400)},
        {"left border", GPoint(0, 150), GPoint(-20, 0), GRect(80, 100, 500, 400)},
        {"top border", GPoint(200, 0), GPoint(0, 15), GRect(100, 115, 500, 400)},
        {"bottom border", GPoint(200, 299), GPoint(5, 40), GRect(100, 100, 500, 440)},
        // (The rounded corner leaves out the outermost pixel.)
        {"top-left corner", GPoint(1, 1), GPoint(-10, -12), GRect(90, 88, 500, 400)},
        {"bottom-right corner", GPoint(399, 299), GPoint(25, 35), GRect(100, 100, 525, 435)},
        // The constraints clamp: never narrower than 250, and the left edge stays with the right.
        {"left border past the minimum", GPoint(0, 150), GPoint(300, 0), GRect(250, 100, 500, 400)},
        {"bottom border past the maximum", GPoint(200, 299), GPoint(0, 600), GRect(100, 100, 500, 700)},
        // The title bar moves the form.
        {"title bar", GPoint(200, m.t + 3), GPoint(33, -22), GRect(133, 78, 533, 378)},
    };
    for (const Case& c : cases) {
        auto form = Make<LimitedForm>(GRect(100, 100, 500, 400));
        // The start is fixed in screen coordinates before the drag. Moving the left or top edge
        // shifts the window's origin, so window points worked out later would drift with it.
        const POINT start = ScreenOf(*form, c.press.x, c.press.y);
        PressAt(*form, c.press.x, c.press.y);
        // Two steps, as a pointer moves.
        MoveToScreen(start.x + c.move.x / 2, start.y + c.move.y / 2);
        // Measured from the start and not from the half step, so the rounding of that step, 7 / 2
        // = 3, does not reach the result.
        MoveToScreen(start.x + c.move.x, start.y + c.move.y);
        ReleaseAtScreen(start.x + c.move.x, start.y + c.move.y);
        EXPECT_EQ(form->GetBoundsRect(), c.expected) << c.name;
        // The release has to end the drag and give the capture back; otherwise later pointer
        // events would still go to this form.
        EXPECT_EQ(form->GetDragMode(), SkinForm::DragNone) << c.name;
        EXPECT_EQ(GetCapture(), nullptr) << c.name;
        form.reset();
        // Windows can take two quick presses close together for a double click, so the presses of
        // neighbouring cases have to be kept apart.
        SeparateClicks();
    }
}

// Three degrees of fixed frame: a dialog can be moved by its title but not resized, and a scroll
// form can be neither moved nor resized.
TEST_F(SkinFormFrameTest, DialogsAndBrowsersKeepTheirFrameFixed)
{
    const Metrics m = PictureMetrics();
    auto dialog = Make<DialogSkinForm>(GRect(0, 0, 400, 300));
    dialog->SetPosition(GPoint(100, 100));
    PressAt(*dialog, 399, 150);
    MoveToScreen(100 + 399 + 40, 250);
    ReleaseAtScreen(100 + 399 + 40, 250);
    EXPECT_EQ(dialog->GetBoundsRect(), GRect(100, 100, 500, 400));
    SeparateClicks();
    // The title still moves a dialog.
    PressAt(*dialog, 150, m.t + 2);
    MoveToScreen(100 + 150 + 10, 100 + m.t + 2 + 10);
    ReleaseAtScreen(100 + 150 + 10, 100 + m.t + 2 + 10);
    EXPECT_EQ(dialog->GetBoundsRect(), GRect(110, 110, 510, 410));
    SeparateClicks();

    auto browser = Make<ScrollSkinForm>(GRect(100, 100, 500, 400));
    // One point on the title and one on the right border. The rectangle is compared after each, so
    // the second drag starts from a position known to be unchanged.
    for (const GPoint p : {GPoint(150, m.t + 2), GPoint(399, 150)}) {
        PressAt(*browser, p.x, p.y);
        MoveToScreen(100 + p.x + 30, 100 + p.y + 30);
        ReleaseAtScreen(100 + p.x + 30, 100 + p.y + 30);
        EXPECT_EQ(browser->GetBoundsRect(), GRect(100, 100, 500, 400));
        SeparateClicks();
    }
}

// A form that records the operations called on it.
class RecordingForm : public DialogSkinForm {
public:
    using DialogSkinForm::DialogSkinForm;
    // What this returns decides how the press goes on: true would mean the form dealt with the
    // double click, while false lets the press act as an ordinary one on the title.
    bool TitleDoubleClick(TMessage&) override
    {
        calls.push_back("title double click");
        return titleAnswer;
    }
    // The question put before closing. A false answer stops the close before Closing is reached.
    bool MayClose() override
    {
        calls.push_back("may close");
        return mayClose;
    }
    // Like the others here this notes its name without calling the base, so the list shows which
    // notifications ran and in what order.
    void Closing() override { calls.push_back("closing"); }
    void MouseEnter() override { calls.push_back("enter"); }
    void MouseLeave() override { calls.push_back("leave"); }
    void CaptureEnter(TShiftState) override { calls.push_back("capture enter"); }
    void CaptureLeave(TShiftState) override { calls.push_back("capture leave"); }
    void Activated() override { calls.push_back("activated"); }
    void Deactivated() override { calls.push_back("deactivated"); }

    std::vector<std::string> calls;
    bool titleAnswer = false;
    bool mayClose = true;
};

TEST_F(SkinFormFrameTest, CloseButtonClosesOnlyWhenReleasedOverIt)
{
    auto form = Make<RecordingForm>(GRect(0, 0, 300, 200));
    form->SetPosition(GPoint(100, 100));
    NcButton* close = form->GetCloseButton();
    ASSERT_NE(close, nullptr);
    // The button's position is in window coordinates, as are the points the pointer helpers take,
    // so no conversion is needed.
    const GPoint centre(close->GetX() + close->GetWidth() / 2, close->GetY() + close->GetHeight() / 2);
    MoveTo(*form, centre.x, centre.y);
    EXPECT_EQ(form->GetHotButton(), close);
    EXPECT_EQ(close->GetState(), NcButton::StateHot);
    PressAt(*form, centre.x, centre.y);
    EXPECT_EQ(close->GetState(), NcButton::StatePressed);
    // Off the button it shows normal; released there, nothing happens.
    MoveTo(*form, 100, 100);
    EXPECT_EQ(close->GetState(), NcButton::StateNormal);
    ReleaseAt(*form, 100, 100);
    // Neither question nor notice was recorded: the button acts on the release, and a release
    // elsewhere cancels the press.
    EXPECT_TRUE(form->calls.empty());
    EXPECT_TRUE(form->IsVisible());
    SeparateClicks();

    // MayClose refusing keeps the form.
    form->mayClose = false;
    PressAt(*form, centre.x, centre.y);
    ReleaseAt(*form, centre.x, centre.y);
    // The exact list matters. With "closing" absent, the refusal came before any closing work
    // began.
    EXPECT_EQ(form->calls, std::vector<std::string>({"may close"}));
    EXPECT_TRUE(form->IsVisible());
    SeparateClicks();

    form->mayClose = true;
    form->calls.clear();
    PressAt(*form, centre.x, centre.y);
    ReleaseAt(*form, centre.x, centre.y);
    EXPECT_EQ(form->calls, std::vector<std::string>({"may close", "closing"}));
    // Closing hides the form but does not delete the object; the test still owns it and reads its
    // list afterwards.
    EXPECT_FALSE(form->IsVisible());
}

// A press is decided where it happens: with the pointer resting on the close button after a leave
// notice cleared its hot look (a window came and went over it), a click there still closes.
TEST_F(SkinFormFrameTest, APressOnTheCloseButtonCountsWithoutAMoveBeforeIt)
{
    auto form = Make<RecordingForm>(GRect(0, 0, 300, 200));
    form->SetPosition(GPoint(100, 100));
    NcButton* close = form->GetCloseButton();
    ASSERT_NE(close, nullptr);
    const GPoint centre(close->GetX() + close->GetWidth() / 2, close->GetY() + close->GetHeight() / 2);
    MoveTo(*form, centre.x, centre.y);
    // The button is part of the frame, so the notice is the non-client one. It clears the hot
    // button although the pointer has not moved.
    SendMessageA(form->Handle(), WM_NCMOUSELEAVE, 0, 0);
    ASSERT_EQ(form->GetHotButton(), nullptr);
    const POINT p = ScreenOf(*form, centre.x, centre.y);
    // No move is injected first, so the hot button is still null when the press arrives. The press
    // itself has to find the button under the point.
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, p.x, p.y);
    PumpMessages();
    EXPECT_EQ(close->GetState(), NcButton::StatePressed);
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, p.x, p.y);
    PumpMessages();
    EXPECT_EQ(form->calls, std::vector<std::string>({"may close", "closing"}));
    EXPECT_FALSE(form->IsVisible());
}

TEST_F(SkinFormFrameTest, ClosingAPictureWindowTakesItOutOfItsPanel)
{
    FakeFramePanel panel;
    auto form = Make<PictureFrameSkinForm>(GRect(30, 40, 330, 240), &panel);
    // A true result means the close went through. The panel must have been told once, with this
    // form, so that it does not keep a window that is closed.
    EXPECT_TRUE(form->CloseWindow());
    ASSERT_EQ(panel.removed.size(), 1u);
    EXPECT_EQ(panel.removed[0], form.get());
}

TEST_F(SkinFormFrameTest, TitleDoubleClickMaximizesOrAsksTheForm)
{
    const Metrics m = PictureMetrics();
    auto sizeable = Make<ResizeSkinForm>(GRect(100, 100, 500, 400));
    const POINT title = ScreenOf(*sizeable, 150, m.t + 2);
    // Two complete clicks at the same point are queued before messages are pumped, which makes the
    // second one a double click.
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, title.x, title.y);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, title.x, title.y);
    PumpMessages();
    EXPECT_TRUE(sizeable->IsMaximized());
    sizeable.reset();
    SeparateClicks();

    // Without double-click-maximizes the form is asked; answering false, the second press starts a
    // move of the title.
    auto dialog = Make<RecordingForm>(GRect(0, 0, 300, 200));
    dialog->SetPosition(GPoint(100, 100));
    const POINT p = ScreenOf(*dialog, 150, m.t + 2);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, p.x, p.y);
    PumpMessages();
    // Press and release were routed before either was handled: the release still ends the press.
    EXPECT_EQ(dialog->GetDragMode(), SkinForm::DragNone);
    // A capture left behind here would send the next press to the wrong state, so both the drag
    // mode and the capture are checked.
    EXPECT_EQ(GetCapture(), nullptr);
    // This press follows the click at the same point and so arrives as a double click. The button
    // stays down, so the drag it starts can be observed.
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, p.x, p.y);
    PumpMessages();
    EXPECT_EQ(dialog->calls, std::vector<std::string>({"title double click"}));
    EXPECT_EQ(dialog->GetDragMode(), SkinForm::DragMove);
    MoveToScreen(p.x + 20, p.y + 5);
    ReleaseAtScreen(p.x + 20, p.y + 5);
    // Moved by (20, 5) from (100, 100) with the size of 300 by 200 kept, which shows that the
    // refused double click became a real drag.
    EXPECT_EQ(dialog->GetBoundsRect(), GRect(120, 105, 420, 305));
    EXPECT_FALSE(dialog->IsMaximized());
}

// A form of the kind that counts its activations.
template <class Kind>
class CountingActivation : public Kind {
public:
    using Kind::Kind;
    // Replaces the notification of the kind and does not call it, so the count is the sole effect.
    void Activated() override { ++activations; }
    // Public so that a test can zero it after setting up, when activations may already have been
    // counted.
    int activations = 0;
};

// The screen point of a window point of a form placed inside another window.
POINT ScreenOfInside(SkinForm& form, int x, int y)
{
    // GetWindowRect gives screen coordinates for a child window too, while the form's own bounds
    // are relative to its parent and would miss the parent's position.
    RECT r{};
    GetWindowRect(form.Handle(), &r);
    return POINT{r.left + x, r.top + y};
}

TEST_F(SkinFormFrameTest, APressInsideTheMainWindowActivatesOnlyAPictureWindow)
{
    const Metrics m = PictureMetrics();
    FakeFramePanel panel;
    auto host = Make<ResizeSkinForm>(GRect(0, 0, 900, 600));
    // The parent is set first, because the rectangle is meant in the parent's coordinates.
    const auto inside = [&](SkinForm& form, const GRect& rect) {
        form.SetParent(host.get());
        form.SetBoundsRect(rect);
        form.Show();
    };
    CountingActivation<PictureFrameSkinForm> first(nullptr, &panel);
    CountingActivation<PictureFrameSkinForm> second(nullptr, &panel);
    CountingActivation<ResizeSkinForm> docked(nullptr);
    inside(first, GRect(10, 10, 310, 210));
    inside(second, GRect(320, 10, 620, 210));
    inside(docked, GRect(10, 300, 310, 500));
    second.SetActive(true);
    PumpMessages();
    // Making a picture window active leaves the main window as the system's active one. The two
    // kinds of activity are separate, and this is checked again after the click.
    ASSERT_EQ(GetActiveWindow(), host->Handle());
    // Showing the forms and activating the second may already have counted, so the numbers below
    // start from zero.
    first.activations = second.activations = docked.activations = 0;

    // A click on the inactive picture window's title (no move between press and release):
    // activated and raised, where it was.
    const POINT title = ScreenOfInside(first, 150, m.t + 2);
    lwplatform::InjectMouseMove(title.x, title.y);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, title.x, title.y);
    PumpMessages();
    EXPECT_TRUE(first.IsActive());
    EXPECT_EQ(first.activations, 1);
    // GetTopWindow gives the uppermost child, so this proves the raise separately from the
    // activation.
    EXPECT_EQ(GetTopWindow(host->Handle()), first.Handle());
    EXPECT_EQ(first.GetBoundsRect(), GRect(10, 10, 310, 210));
    EXPECT_EQ(first.GetDragMode(), SkinForm::DragNone);
    EXPECT_EQ(GetActiveWindow(), host->Handle());
    SeparateClicks();

    // A press in the client area of the other picture window (made inactive, as the panel does
    // when another window becomes the active one) activates that one.
    second.SetActive(false);
    // The insets lead past the border and title, so the point 40 pixels further in lies in the
    // client area and not on the frame.
    const GRect insets = second.GetInsets();
    const POINT client = ScreenOfInside(second, insets.left + 40, insets.top + 40);
    lwplatform::InjectMouseMove(client.x, client.y);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, client.x, client.y);
    PumpMessages();
    EXPECT_TRUE(second.IsActive());
    EXPECT_EQ(second.activations, 1);
    SeparateClicks();

    // Another form placed inside the main window takes no activation from a press.
    const POINT dockedTitle = ScreenOfInside(docked, 150, m.t + 2);
    lwplatform::InjectMouseMove(dockedTitle.x, dockedTitle.y);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, dockedTitle.x, dockedTitle.y);
    PumpMessages();
    // The same click on the title that activated the first window leaves this count at zero, and
    // the rectangle below shows that it did not move the form either.
    EXPECT_EQ(docked.activations, 0);
    EXPECT_FALSE(docked.IsActive());
    EXPECT_EQ(docked.GetBoundsRect(), GRect(10, 300, 310, 500));
    // The forms are taken out of the main window while it still exists, ahead of the destructors
    // that run at the end of the scope.
    first.SetParent(nullptr);
    second.SetParent(nullptr);
    docked.SetParent(nullptr);
}

TEST_F(SkinFormFrameTest, AWindowShrinkingOffItsNeighbourUncoversTheNeighboursWholeTitle)
{
    const Metrics m = PictureMetrics();
    FakeFramePanel panel;
    auto host = Make<ResizeSkinForm>(GRect(0, 0, 900, 600));
    PictureFrameSkinForm first(nullptr, &panel);
    PictureFrameSkinForm second(nullptr, &panel);
    for (PictureFrameSkinForm* form : {&second, &first}) {
        form->SetParent(host.get());
        form->Show();
    }
    // The second window covers host columns 400 to 799 and the first 0 to 699, so 400 to 699
    // overlap. In the second window's own coordinates that is columns 0 to 299.
    second.SetBoundsRect(GRect(400, 0, 800, 300));
    first.SetBoundsRect(GRect(0, 0, 700, 300));
    first.SetActive(true);
    PumpMessages();
    ASSERT_EQ(GetTopWindow(host->Handle()), first.Handle());
    // The title row of the second window where the first covered it, read back from the host's
    // picture once drawn.
    const auto titleRow = [&](int x0, int x1) {
        // The picture is that of the whole host, so the second window's position inside it is the
        // difference of the two screen rectangles.
        const QImage image = lwplatform::PresentedTopLevelImage(host->Handle());
        RECT r{};
        GetWindowRect(second.Handle(), &r);
        RECT h{};
        GetWindowRect(host->Handle(), &h);
        std::vector<QRgb> row;
        // Reads the middle row of the title bar, column by column. The mask drops the alpha byte
        // so that just the colours are compared.
        for (int x = x0; x < x1; ++x)
            row.push_back(image.pixel(r.left - h.left + x, r.top - h.top + m.t + m.th / 2) & 0xFFFFFF);
        return row;
    };
    // The first window shrinks off the second: the part of the second's title bar it uncovers is
    // drawn as the second's frame draws it when asked outright.
    first.SetBounds(0, 0, 400, 300);
    PumpMessages();
    // Taken before the explicit repaint, which would otherwise hide a part left undrawn. Columns
    // 20 to 279 lie inside the strip that was covered.
    const std::vector<QRgb> uncovered = titleRow(20, 280);
    // A wParam of 1 asks for the whole frame to be painted, so the second reading gives the
    // reference picture.
    SendMessageA(second.Handle(), WM_NCPAINT, 1, 0);
    PumpMessages();
    EXPECT_EQ(uncovered, titleRow(20, 280));
    first.SetParent(nullptr);
    second.SetParent(nullptr);
}

TEST_F(SkinFormFrameTest, PointerAndCaptureNotifications)
{
    auto form = Make<RecordingForm>(GRect(0, 0, 300, 200));
    form->SetPosition(GPoint(100, 100));
    const GRect insets = form->GetInsets();
    MoveTo(*form, insets.left + 50, insets.top + 50);
    EXPECT_TRUE(form->IsPointerInClient());
    // Onto the frame: the client is left.
    MoveTo(*form, 150, 1);
    // The whole form is not left, just its client area: moving onto the border is enough for the
    // leave notification.
    EXPECT_EQ(form->calls, std::vector<std::string>({"enter", "leave"}));
    form->calls.clear();

    EXPECT_TRUE(form->CaptureMouse());
    // The second call answers false because the form already holds the capture, so a caller can
    // tell who has to release it.
    EXPECT_FALSE(form->CaptureMouse());
    // While captured, the move from the frame into the client records nothing. The two points
    // outside give one leave, and coming back gives one enter, so the notices mark crossings and
    // not moves.
    MoveTo(*form, insets.left + 10, insets.top + 10);
    MoveToScreen(10, 10);
    MoveToScreen(20, 20);
    MoveTo(*form, insets.left + 20, insets.top + 20);
    EXPECT_EQ(form->calls, std::vector<std::string>({"capture leave", "capture enter"}));
    EXPECT_TRUE(form->ReleaseMouse());
    EXPECT_FALSE(form->ReleaseMouse());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SkinFormFrameTest, ActivationRunsOnceEachWay)
{
    auto form = Make<RecordingForm>(GRect(0, 0, 300, 200));
    // Shown, the form is active already (without the notification).
    EXPECT_TRUE(form->IsActive());
    // Switches the form off and drops what that recorded, so the pairs of calls below start from a
    // known inactive state.
    form->SetActive(false);
    form->calls.clear();
    form->SetActive(true);
    form->SetActive(true);
    EXPECT_TRUE(form->IsActive());
    form->SetActive(false);
    form->SetActive(false);
    // The repeated call in each direction adds nothing: a notification goes with a change of
    // state, not with the call.
    EXPECT_EQ(form->calls, std::vector<std::string>({"activated", "deactivated"}));
}

// A form that notes its keys and takes 'A'.
class KeyForm : public DialogSkinForm {
public:
    using DialogSkinForm::DialogSkinForm;
    // Keeps a copy of each key and answers true for 'A', which marks it as taken; other keys are
    // recorded but left to others.
    bool KeyDown(const SkinKeyRecord& key) override
    {
        downs.push_back(key);
        return key.key == 'A';
    }
    bool KeyUp(const SkinKeyRecord& key) override
    {
        ups.push_back(key);
        return key.key == 'A';
    }
    std::vector<SkinKeyRecord> downs;
    std::vector<SkinKeyRecord> ups;
};

TEST_F(SkinFormFrameTest, KeysReachTheFormWithTheirFirstPressAndShiftState)
{
    auto form = Make<KeyForm>(GRect(0, 0, 300, 200));
    ::SetFocus(form->Handle());
    // Two presses of 'A' without a release between them imitate a held key. Shift goes down first
    // and up last, so it is held during both.
    lwplatform::InjectKey(VK_SHIFT, true);
    lwplatform::InjectKey('A', true);
    lwplatform::InjectKey('A', true);
    lwplatform::InjectKey('A', false);
    lwplatform::InjectKey(VK_SHIFT, false);
    PumpMessages();
    // The count is asserted before indexing, since reading past the end of the vector would be
    // undefined.
    ASSERT_GE(form->downs.size(), 3u);
    EXPECT_EQ(form->downs[0].key, VK_SHIFT);
    EXPECT_EQ(form->downs[1].key, 'A');
    // The first press carries the mark and the repeat at index 2 does not, which is how a handler
    // can ignore a held key.
    EXPECT_TRUE(form->downs[1].firstPress);
    EXPECT_NE(form->downs[1].shift & ssShift, 0);
    EXPECT_EQ(form->downs[2].key, 'A');
    EXPECT_FALSE(form->downs[2].firstPress);
    ASSERT_GE(form->ups.size(), 2u);
    EXPECT_EQ(form->ups[0].key, 'A');
    EXPECT_EQ(form->ups[1].key, VK_SHIFT);
}

TEST_F(SkinFormFrameTest, FormsTakeTheWindowColourOfTheSettings)
{
    GColor setting(10, 20, 30, 255);
    // The provider is shared by the forms and keeps a reference to the local variable, so it has
    // to be removed before this test ends.
    SkinForm::SetWindowColorProvider([&setting] { return setting; });
    DialogSkinForm first(nullptr);
    // The colour is read while the form is constructed. The mask leaves the three colour bytes,
    // which is what RGB produces.
    EXPECT_EQ(static_cast<COLORREF>(first.Color()) & 0xFFFFFF, RGB(10, 20, 30));
    // A changed setting reaches the forms made after the change.
    setting = GColor(40, 50, 60, 255);
    DialogSkinForm second(nullptr);
    EXPECT_EQ(static_cast<COLORREF>(second.Color()) & 0xFFFFFF, RGB(40, 50, 60));
    // An empty provider switches back to the system's window colour and drops the reference to the
    // local.
    SkinForm::SetWindowColorProvider({});
    DialogSkinForm plain(nullptr);
    EXPECT_EQ(static_cast<COLORREF>(plain.Color()) & 0xFFFFFF, GetSysColor(COLOR_WINDOW) & 0xFFFFFF);
}

TEST_F(SkinFormFrameTest, MouseCursorsByIcon)
{
    EXPECT_FALSE(SkinForm::RegisterMouseCursor(-1, "X"));
    // Registering stores the name without looking for the resource, so a name that cannot be
    // loaded is accepted here and fails when the cursor is set.
    EXPECT_TRUE(SkinForm::RegisterMouseCursor(77, "NOSUCHCURSOR"));
    // A number that is taken keeps its first name; the second registration is refused and does not
    // replace it.
    EXPECT_FALSE(SkinForm::RegisterMouseCursor(77, "OTHER"));
    EXPECT_FALSE(SkinForm::SetMouseCursor(-15));
    EXPECT_FALSE(SkinForm::SetMouseCursor(78));
    // A registered name whose resource the program lacks loads nothing.
    EXPECT_FALSE(SkinForm::SetMouseCursor(77));
    // Zero and the negative numbers down to -14 work without registration, whereas -15 was refused
    // above. The result is compared with the cursor that is actually in force.
    for (GMouseCursorIcon icon : {0, -1, -3, -14}) {
        EXPECT_TRUE(SkinForm::SetMouseCursor(icon)) << int(icon);
        EXPECT_EQ(GetCursor(), LoadCursorOfIcon(icon)) << int(icon);
    }
}

TEST_F(SkinFormFrameTest, NullSkinLeavesTheFormPlain)
{
    // The plain base class brings no skin, unlike ResizeSkinForm below, which has one as soon as
    // it is constructed.
    SkinForm form(nullptr);
    EXPECT_FALSE(form.ApplySkin(nullptr));
    EXPECT_FALSE(form.IsSkinApplied());
    form.SetBounds(10, 20, 200, 100);
    EXPECT_EQ(form.GetBoundsRect(), GRect(10, 20, 210, 120));
    // With no frame drawn there are no insets, so the client area is the full 200 by 100.
    EXPECT_EQ(form.GetClientSize(), GSize(200, 100));

    // A second skin is refused: the frame buttons stay the ones of the first.
    ResizeSkinForm sizeable(nullptr);
    ASSERT_TRUE(sizeable.IsSkinApplied());
    NcButton* close = sizeable.GetCloseButton();
    // A valid but different skin is offered, so the refusal is due to the one already in place.
    // The skin and the close button pointer must both be unchanged, since callers may hold on to
    // the button.
    EXPECT_FALSE(sizeable.ApplySkin(ProgramSkins().GetMainFormSkin()));
    EXPECT_EQ(sizeable.GetSkin(), ProgramSkins().GetPictureFormSkin());
    EXPECT_EQ(sizeable.GetCloseButton(), close);
}

} // namespace
