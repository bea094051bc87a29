// The picture window: zoom texts and clamping, coordinates, window sizing at the panel, the
// invalidation and buffer rules, the three timers and the delivery of mouse and key events to the
// current tool; the memory a closed picture leaves.
#include "tests/app/PicFrameTestSupport.h"

#include "document/PixChannelSoften.h"
#include "document/Selection.h"
#include "libs/GCL/GTimer.h"
#include "libs/GCL/MemSrv.h"

#include <QImage>

#include <vector>

namespace {

// The zoom is held between 0.1 and 20, so 0.05 becomes 10.00% and 25 becomes 2000%. The text uses
// fewer decimals as the number grows, and exactly 1 is padded with a space instead of reading
// 100.0%.
TEST_F(PicFrameTest, ZoomIsClampedAndShownAsItsTextInTheCaption)
{
    TPicFrame* frame = NewFrame(SolidPicture(640, 480, 0xFF808080), GRect(0, 0, 300, 200));
    const struct {
        double asked;
        double zoom;
        const char* text;
    } cases[] = {
        {0.05, 0.1, "10.00%"}, {25, 20.0, "2000%"}, {1.0, 1.0, " 100%"},
        {1.3, 1.3, "130.0%"},  {13.78, 13.78, "1378%"}, {0.5, 0.5, "50.00%"},
    };
    for (const auto& c : cases) {
        frame->SetZoom(c.asked, false);
        EXPECT_DOUBLE_EQ(frame->GetZoom(), c.zoom) << c.asked;
        EXPECT_EQ(std::string(frame->GetZoomText().c_str()), c.text) << c.asked;
    }
    // The caption carries the zoom of the last row in the table, 0.5, so adding or moving rows
    // changes this expected text.
    EXPECT_EQ(std::string(frame->GetCaption().c_str()), "Foto, [640x480] 50.00%");

    int heard = 0;
    struct Listener : GFunctorBase1_void<TPicFrame*> {
        explicit Listener(int& n) : n(n) {}
        void operator()(TPicFrame*) override { ++n; }
        bool Equals(const GFunctorBase1_void<TPicFrame*>&) const override { return false; }
        int& n;
    };
    // The listener keeps a reference to the local counter, so the zoom must not change after the
    // test body has ended.
    frame->AddZoomListener(new Listener(heard));
    // A real change, from 0.5 to 2.0, is reported exactly once. The listener joined after the
    // table ran, so those earlier changes don't count.
    frame->SetZoom(2.0, false);
    EXPECT_EQ(heard, 1);
}

TEST_F(PicFrameTest, CoordinatesTruncateTowardZero)
{
    TPicFrame* frame = NewFrame(SolidPicture(1000, 1000, 0xFF808080), GRect(0, 0, 300, 200));
    frame->SetZoom(2.0, GPoint(0, 0), false);
    // With the scroll position at zero a client point is simply the picture point times the zoom,
    // which makes the numbers below easy to work out by hand.
    ASSERT_EQ(frame->GetHPos(), 0);
    EXPECT_EQ(frame->ClientToPicture(GPoint(3, 0)), GPoint(1, 0));
    // -1 / 2 is -0.5, which truncates to 0. Rounding down would give -1, a point outside the
    // picture.
    EXPECT_EQ(frame->ClientToPicture(GPoint(-1, 0)), GPoint(0, 0));
    EXPECT_EQ(frame->PictureToClient(GPoint(5, 7)), GPoint(10, 14));
    EXPECT_EQ(frame->PictureRectToClient(GRect(2, 3, 6, 5), false), GRect(4, 6, 12, 10));
    // Growing moves the left and top edges out by one and the right and bottom edges by two:
    // 4,6,12,10 becomes 3,5,14,12.
    EXPECT_EQ(frame->PictureRectToClient(GRect(2, 3, 6, 5), true), GRect(3, 5, 14, 12));
    // A rectangle that maps to one point is empty, also grown.
    frame->SetZoom(0.1, GPoint(0, 0), false);
    // At zoom 0.1 the corners 1 and 5 become 0.1 and 0.5, and both truncate to 0. The emptiness is
    // decided before growing, otherwise a small rectangle around the origin would come back.
    EXPECT_EQ(frame->PictureRectToClient(GRect(1, 1, 5, 5), true), GRect());
}

TEST_F(PicFrameTest, ResizingToTheZoomStopsAtThePanel)
{
    TPicFrame* frame = NewFrame(SolidPicture(640, 480, 0xFF808080), GRect(600, 400, 800, 560));
    frame->SetZoom(1.0, true);
    // At zoom 1 the picture alone needs 640 x 480, but from 600,400 the panel has just 400 x 300
    // left, so the window ends at the panel's edges.
    EXPECT_EQ(frame->GetSize(), GSize(1000 - 600, 700 - 400));
    frame->SetBoundsRect(GRect(10, 10, 110, 110));
    frame->SetZoom(0.25, true);
    // From 10,10 there is room enough, so the client area gets the full zoomed picture, 640 * 0.25
    // = 160 by 480 * 0.25 = 120, and the frame is added to that.
    EXPECT_EQ(frame->GetSize(), GSize(160 + frame->GetFrameWidth(false), 120 + frame->GetFrameHeight(false)));
}

TEST_F(PicFrameTest, ZoomAtPointKeepsThePicturePointUnderTheCursor)
{
    TPicFrame* frame = NewFrame(SolidPicture(2000, 1500, 0xFF808080), GRect(0, 0, 600, 500));
    frame->SetZoom(1.0, GPoint(1000, 750), false);
    // Chosen away from the middle of the window, so a zoom that merely kept the centre in place
    // would fail.
    const GPoint client(123, 77);
    const GPoint before = frame->ClientToPicture(client);
    // Both conversions truncate: the point stays within one picture pixel.
    const auto near = [&](const GPoint& p) { return std::abs(p.x - before.x) <= 1 && std::abs(p.y - before.y) <= 1; };
    frame->ZoomAtPoint(2.0, client, false);
    EXPECT_DOUBLE_EQ(frame->GetZoom(), 2.0);
    EXPECT_TRUE(near(frame->ClientToPicture(client)));
    // At 0.5 the picture is still 1000 x 750, larger than the window, so there is room to scroll
    // and the point can be kept.
    frame->ZoomAtPoint(0.5, client, false);
    EXPECT_TRUE(near(frame->ClientToPicture(client)));
    // The centre the frame reports must follow a zoom at a point, and agree with converting the
    // middle of the client area.
    EXPECT_EQ(frame->GetCentre(), frame->ClientToPicture(GPoint(frame->GetClientWidth() / 2, frame->GetClientHeight() / 2)));
}

TEST_F(PicFrameTest, DirtyRectanglesUniteClipAndRefreshRendersOnlyThePicturesDirtyArea)
{
    TPicFrame* frame = NewFrame(SolidPicture(400, 300, 0xFF808080), GRect(0, 0, 300, 250));
    frame->SetZoom(1.0, GPoint(0, 0), false);
    // Showing and zooming the frame may have marked areas already; the union checked below must
    // start from nothing.
    frame->ClearDirtyRect();
    frame->InvalidateRect(GRect(10, 10, 20, 20));
    frame->InvalidateRect(GRect(-50, 30, 5, 40));
    // The two rectangles unite to -50,10,20,40 and the client area cuts the left edge to 0. The
    // gap between them is included, since a single rectangle is kept.
    EXPECT_EQ(frame->GetDirtyRect(), GRect(0, 10, 20, 40));
    frame->InvalidateRect(GRect(5000, 5000, 5010, 5010));
    // A rectangle wholly outside the client area adds nothing. Uniting before clipping would have
    // stretched the area to the window's right and bottom edges.
    EXPECT_EQ(frame->GetDirtyRect(), GRect(0, 10, 20, 40));
    frame->RepaintDirty();
    EXPECT_TRUE(frame->GetDirtyRect().IsEmpty());

    // The buffer holds the picture; a change marked dirty is rendered there, the rest not.
    frame->RenderToBuffer(frame->GetClientRect());
    const PixMapARGB32& buffer = *frame->GetView()->GetBuffer();
    // Buffer and client area have the same size, and zoom 1 without scrolling makes client and
    // picture points equal, so the pixels below can be read with picture coordinates.
    ASSERT_EQ(buffer.GetSize(), frame->GetClientSize());
    LW::Picture& picture = *frame->GetPicture();
    PixMapARGB32& map = *picture.GetLayer(0)->GetPixMap();
    // The whole layer turns black but only a small part is announced as dirty. Pixels that stay
    // grey in the buffer therefore show where the rendering stopped.
    std::fill(map.GetBits(), map.GetBits() + 400 * 300, 0xFF000000u);
    picture.AddDirtyRect(GRect(50, 60, 70, 80));
    frame->Refresh();
    const auto at = [&](int x, int y) { return buffer.GetBits()[y * buffer.GetWidth() + x] & 0xFFFFFF; };
    // The dirty rectangle 50,60,70,80 grows to 49,59,72,82. Right and bottom are exclusive, so
    // 49,59 is the first rendered pixel and 71,81 the last.
    EXPECT_EQ(at(49, 59), 0u);     // grown by one
    EXPECT_EQ(at(71, 81), 0u);     // and two
    EXPECT_EQ(at(47, 59), 0x808080u);
    EXPECT_EQ(at(100, 100), 0x808080u);
    // Refresh uses up both the picture's dirty area and the window's; if one stayed, the same area
    // would be drawn again next time.
    EXPECT_TRUE(picture.GetDirtyRect().IsEmpty());
    EXPECT_TRUE(frame->GetDirtyRect().IsEmpty());
}

TEST_F(PicFrameTest, OutlinePhaseAdvancesEvery150MsOnlyWhileActive)
{
    TPicFrame* first = NewFrame(SolidPicture(100, 100, 0xFF808080), GRect(0, 0, 200, 200));
    // The selection must exist before the first tick, because a tick that finds no outline stops
    // the timer.
    ASSERT_TRUE(first->GetPicture()->SelectRectangleDirect(0, GRect(10, 10, 40, 40), 0));
    ASSERT_TRUE(first->IsActive());
    // Stops one millisecond short of the interval, so the next single millisecond has to bring the
    // first tick.
    Advance(149, 149);
    EXPECT_EQ(first->GetOutlinePhase(), 0);
    Advance(1, 1);
    EXPECT_EQ(first->GetOutlinePhase(), 1);
    // Two steps of one interval each, with messages pumped after both, give two ticks: the phase
    // goes from 1 to 3.
    Advance(300, 150);
    EXPECT_EQ(first->GetOutlinePhase(), 3);
    TPicFrame* second = NewFrame(SolidPicture(50, 50, 0xFF808080), GRect(300, 0, 500, 200));
    EXPECT_FALSE(first->IsActive());
    EXPECT_TRUE(second->IsActive());
    Advance(600, 150);
    // Losing the activation freezes the phase where it was; it isn't reset to 0, even after four
    // more intervals.
    EXPECT_EQ(first->GetOutlinePhase(), 3);
    // Without selection or active object the active window's phase stands still.
    EXPECT_EQ(second->GetOutlinePhase(), 0);
}

TEST_F(PicFrameTest, OutlineTimerRestsWithoutAnOutlineAndResumesWhenOneIsRepainted)
{
    TPicFrame* frame = NewFrame(SolidPicture(100, 100, 0xFF808080), GRect(0, 0, 200, 200));
    ASSERT_TRUE(frame->IsActive());
    // The first tick finds nothing to animate and stops the timer: an idle window gets no ticks.
    Advance(150, 150);
    EXPECT_FALSE(frame->GetOutlineTimer()->IsRunning());
    EXPECT_EQ(frame->GetOutlinePhase(), 0);

    // A new selection is repainted through the dirty area; from there the outline moves every 150 ms.
    ASSERT_TRUE(frame->GetPicture()->SelectRectangleDirect(0, GRect(10, 10, 40, 40), 0));
    // The area is marked and repainted by hand because it is the repaint of an outline that starts
    // the timer again.
    frame->InvalidateRect(GRect(10, 10, 40, 40));
    frame->RepaintDirty();
    EXPECT_TRUE(frame->GetOutlineTimer()->IsRunning());
    Advance(300, 150);
    // The interval counts anew from the repaint, so 300 ms bring two ticks, from 0 to 2.
    EXPECT_EQ(frame->GetOutlinePhase(), 2);

    // Without the selection it stops again.
    ASSERT_TRUE(frame->GetPicture()->ClearSelectionDirect());
    Advance(150, 150);
    EXPECT_FALSE(frame->GetOutlineTimer()->IsRunning());
    // The tick that finds the selection gone stops the timer without advancing the phase.
    EXPECT_EQ(frame->GetOutlinePhase(), 2);
}

TEST_F(PicFrameTest, BrushHoldDabsAfterTenThousandOverSpraySquaredOfRest)
{
    // The wait is 10000 / spray² ms: 10000 for spray 1, so none at 9950 and one by 10100, and 100
    // for spray 10, so ten in a second. Spray 0 gives no dabs at all. The steps are small against
    // the wait, so ticks aren't lumped together.
    const struct {
        int spray;
        int ms;
        int step;
        int dabs;
    } cases[] = {{0, 20000, 100, 0}, {1, 9950, 50, 0}, {1, 10100, 50, 1}, {10, 1000, 5, 10}};
    for (const auto& c : cases) {
        SprayBrush brush;
        brush.spray = c.spray;
        Tool().brush = &brush;
        TPicFrame* frame = NewFrame(SolidPicture(100, 100, 0xFF808080), GRect(0, 0, 200, 200));
        Button(*frame, lwplatform::MouseButton::Left, true, 50, 50);
        Move(*frame, 51, 50);
        // Enabled after the press and the move. The rows that expect zero also show that neither
        // of those resets the stroke by itself.
        frame->EnableBrushHoldTimer(true);
        Advance(c.ms, c.step);
        EXPECT_EQ(brush.resets, c.dabs) << "spray " << c.spray << " after " << c.ms;
        Button(*frame, lwplatform::MouseButton::Left, false, 51, 50);
        // Without a button held nothing more happens.
        const int held = brush.resets;
        // Longer than the 10000 ms wait of spray 1, so a timer that ignored the released button
        // would show in the nonzero spray rows.
        Advance(12000, 200);
        EXPECT_EQ(brush.resets, held);
        frame->EnableBrushHoldTimer(false);
        // The brush is local to this pass of the loop, so the tool must let go of it before the
        // pass ends.
        Tool().brush = nullptr;
        // Deleted here so that the next row starts with a new frame and no rest time carried over.
        delete frame;
    }
}

TEST_F(PicFrameTest, AutoScrollRunsInsideTheThirtyPixelBandWithTheButtonHeld)
{
    TPicFrame* frame = NewFrame(SolidPicture(2000, 2000, 0xFF808080), GRect(0, 0, 400, 400));
    frame->SetZoom(1.0, GPoint(1000, 1000), false);
    const int hpos = frame->GetHPos();
    // The view needs room on the left; near zero the scroll could stop short of the 20 pixels
    // expected below.
    ASSERT_GT(hpos, 100);
    // Without the button the tool wants no scrolling.
    Move(*frame, 10, 200);
    EXPECT_FALSE(frame->GetAutoScrollTimer()->IsRunning());
    // Pressed in the middle, outside the band, so it is the later move to x = 10 that starts the
    // scrolling.
    Button(*frame, lwplatform::MouseButton::Left, true, 200, 200);
    Move(*frame, 10, 200);
    EXPECT_TRUE(frame->GetAutoScrollTimer()->IsRunning());
    Advance(50, 50);
    // One 50 ms step moves the view 20 pixels to the left, towards the edge the pointer is near.
    EXPECT_EQ(frame->GetHPos(), hpos - 20);
    EXPECT_EQ(Tool().events.back().kind, "move"); // the tool hears of the new picture point
    Move(*frame, 200, 200);
    // Leaving the band stops the timer although the button is still down.
    EXPECT_FALSE(frame->GetAutoScrollTimer()->IsRunning());
    Button(*frame, lwplatform::MouseButton::Left, false, 200, 200);
}

TEST_F(PicFrameTest, AThresholdToolGetsNoMovesInsideTheSquareAroundThePress)
{
    Tool().threshold = true;
    TPicFrame* frame = NewFrame(SolidPicture(400, 400, 0xFF808080), GRect(0, 0, 400, 400));
    frame->SetZoom(1.0, GPoint(0, 0), false);
    // The square is not symmetric: 4 pixels to the left still lie inside, 4 to the right already
    // outside. Around a press at 100 it covers x from 96 to 103.
    const struct {
        int dx;
        bool delivered;
    } cases[] = {{3, false}, {-4, false}, {4, true}, {-5, true}};
    for (const auto& c : cases) {
        lwplatform::test::AdvanceClock(1000); // no double click with the last release
        Move(*frame, 100, 100);
        Button(*frame, lwplatform::MouseButton::Left, true, 100, 100);
        // Drops the hover move and the press, so the counts below hold just the moves made with
        // the button down.
        Tool().events.clear();
        Move(*frame, 100 + c.dx, 100);
        EXPECT_EQ(Tool().Count("move"), c.delivered ? 1 : 0) << c.dx;
        Move(*frame, 101, 101); // back inside: delivered once the drag has started
        EXPECT_EQ(Tool().Count("move"), c.delivered ? 2 : 0) << c.dx;
        // The release reaches the tool even when the moves were held back, with the point where it
        // happened, so a tool must cope with an "up" that had no move before it.
        Button(*frame, lwplatform::MouseButton::Left, false, 101, 101);
        ASSERT_FALSE(Tool().events.empty());
        EXPECT_EQ(Tool().events.back().kind, "up");
        EXPECT_EQ(Tool().events.back().picture, GPoint(101, 101));
    }
}

TEST_F(PicFrameTest, DoubleClicksAndSecondButtonsDoNotReachTheToolAsPresses)
{
    TPicFrame* frame = NewFrame(SolidPicture(400, 400, 0xFF808080), GRect(0, 0, 400, 400));
    frame->SetZoom(2.0, GPoint(0, 0), false);
    Move(*frame, 40, 60);
    Tool().events.clear();
    const POINT p = Screen(*frame, 40, 60);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, p.x, p.y);
    PumpMessages();
    // The clock hasn't moved since the first click, so this one counts as its double click. It
    // arrives as a single "double", with neither a second "down" nor an "up" for its release.
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, p.x, p.y);
    PumpMessages();
    EXPECT_EQ(Tool().Kinds(), (std::vector<std::string>{"down", "up", "double"}));
    // Client 40,60 at zoom 2 is picture point 20,30.
    EXPECT_EQ(Tool().events[0].picture, GPoint(20, 30));
    EXPECT_EQ(Tool().events[0].button, ToolButtonLeft);

    // A right press while the left is held, and its release, are ignored.
    lwplatform::test::AdvanceClock(1000);
    Tool().events.clear();
    Button(*frame, lwplatform::MouseButton::Left, true, 40, 60);
    Button(*frame, lwplatform::MouseButton::Right, true, 40, 60);
    Button(*frame, lwplatform::MouseButton::Right, false, 40, 60);
    Button(*frame, lwplatform::MouseButton::Left, false, 40, 60);
    // The left button keeps the drag from press to release; if the right release got through, the
    // tool would end its drag too early.
    EXPECT_EQ(Tool().Kinds(), (std::vector<std::string>{"down", "up"}));
}

TEST_F(PicFrameTest, SpaceLendsTheHandUnlessTheLeftButtonIsHeldAndIsConsumedEitherWay)
{
    TPicFrame* frame = NewFrame(SolidPicture(400, 400, 0xFF808080), GRect(0, 0, 400, 400));
    Move(*frame, 50, 50);
    lwplatform::InjectKey(VK_SPACE, true);
    PumpMessages();
    EXPECT_EQ(tools->GetTemporary(), tools->hand.get());
    // While the hand is lent the frame itself must resolve to it as well, not just the service.
    EXPECT_EQ(frame->GetCurrentTool(true), tools->hand.get());
    lwplatform::InjectKey(VK_SPACE, false);
    PumpMessages();
    EXPECT_EQ(tools->GetTemporary(), nullptr);
    // The space bar is used up by the frame, so the tool underneath never sees the key.
    EXPECT_EQ(Tool().Count("keydown32"), 0);

    Button(*frame, lwplatform::MouseButton::Left, true, 50, 50);
    lwplatform::InjectKey(VK_SPACE, true);
    PumpMessages();
    // Lending the hand in the middle of a drag would send the rest of that drag to another tool.
    // The key is still kept from the current one.
    EXPECT_EQ(tools->GetTemporary(), nullptr);
    EXPECT_EQ(Tool().Count("keydown32"), 0);
    lwplatform::InjectKey(VK_SPACE, false);
    PumpMessages();
    Button(*frame, lwplatform::MouseButton::Left, false, 50, 50);

    // Other keys go to the tool.
    lwplatform::InjectKeyPress('A');
    PumpMessages();
    EXPECT_EQ(Tool().Count("keydown65"), 1);
    EXPECT_EQ(Tool().Count("keyup65"), 1);
}

TEST_F(PicFrameTest, TheWheelZoomsByThirtyPercentAtThePointer)
{
    core->adaptWindowSize.Set(false);
    TPicFrame* frame = NewFrame(SolidPicture(1000, 1000, 0xFF808080), GRect(0, 0, 400, 400));
    frame->SetZoom(1.0, GPoint(500, 500), false);
    Move(*frame, 100, 120);
    const GPoint before = frame->ClientToPicture(GPoint(100, 120));
    const POINT p = Screen(*frame, 100, 120);
    lwplatform::InjectMouseWheel(120, p.x, p.y);
    PumpMessages();
    // One notch of 120 multiplies the zoom by 1.3.
    EXPECT_DOUBLE_EQ(frame->GetZoom(), 1.3);
    const GPoint after = frame->ClientToPicture(GPoint(100, 120));
    // Both conversions truncate, so the point under the pointer may differ by one picture pixel.
    EXPECT_LE(std::abs(after.x - before.x), 1);
    EXPECT_LE(std::abs(after.y - before.y), 1);
    lwplatform::InjectMouseWheel(-120, p.x, p.y);
    PumpMessages();
    // The factor for a notch back is 1 / 1.3, so one notch up and one down return to 1.0 apart
    // from rounding. The expected value is written as the same product for that reason.
    EXPECT_DOUBLE_EQ(frame->GetZoom(), 1.3 * 0.7692307692307692);
}

TEST_F(PicFrameTest, KeypadZoomKeysShowThePicturePointInTheStatusBar)
{
    // Registers itself as the main form, so it must exist before the key is handled or the status
    // text has nowhere to go.
    RecordingMainForm main;
    TPicFrame* frame = NewFrame(SolidPicture(400, 400, 0xFF808080), GRect(0, 0, 400, 400));
    frame->SetZoom(2.0, GPoint(0, 0), false);
    Move(*frame, 21, 41);
    TWMKey key;
    key.CharCode = VK_ADD;
    bool handled = false;
    frame->FormShortCut(key, handled);
    // The key carries no position, so the point comes from where the pointer was moved: 21,41 at
    // zoom 2 is 10.5,20.5, truncated to 10,20.
    EXPECT_EQ(main.status, "10,20");
    EXPECT_FALSE(handled); // the zoom command still runs
    // Emptied so that text left by the first key can't be taken for output of the second.
    main.status.clear();
    key.CharCode = 'A';
    frame->FormShortCut(key, handled);
    EXPECT_EQ(main.status, "");
}

TEST_F(PicFrameTest, TheRepaintDrawsTheBufferWithTheOutlineIntoTheWindow)
{
    TPicFrame* frame = NewFrame(SolidPicture(200, 800, 0xFF3060C0), GRect(20, 20, 420, 260));
    frame->SetZoom(1.0, GPoint(0, 0), false);
    // Paints still waiting from showing the window are finished first, so the image read below
    // results from the explicit repaint.
    lwplatform::PaintPendingWindows();
    frame->RenderToBuffer(frame->GetClientRect());
    frame->InvalidateClient();
    frame->RepaintDirty();
    const QImage* image = lwplatform::TopLevelImage(host->Handle());
    ASSERT_NE(image, nullptr);
    const GPoint origin = frame->ClientToScreen(GPoint(0, 0));
    RECT hostRect{};
    GetWindowRect(host->Handle(), &hostRect);
    // The image covers the whole host form, so a client point is turned into a screen point and
    // the form's own screen origin taken off. The mask drops the alpha byte.
    const auto rgb = [&](int x, int y) { return image->pixel(origin.x - hostRect.left + x, origin.y - hostRect.top + y) & 0xFFFFFF; };
    // A picture narrower than the window stands in its middle, the background beside it.
    const GPoint corner = frame->PictureToClient(GPoint(0, 0));
    // Leaves a margin at the side, so the sample 5 pixels left of the picture still falls on
    // background inside the window.
    ASSERT_GT(corner.x, 10);
    EXPECT_EQ(rgb(corner.x + 5, corner.y + 5), 0x3060C0u);
    EXPECT_EQ(rgb(corner.x - 5, corner.y + 5), 0x777777u);
}

// Pixel blocks freed by a closed picture are kept for the next picture while another is open; the
// last picture closed gives them back to the system.
TEST_F(PicFrameTest, ClosingTheLastPictureReturnsTheMemoryKeptForPictures)
{
    MemSrv& memory = MemSrv::Get();
    // Drops blocks kept from earlier work, so the amounts below come from this test.
    memory.ReleaseKeptBlocks();
    // 4 MB of pixels each: large blocks, which the memory service keeps when they are freed.
    TPicFrame* first = NewFrame(SolidPicture(1000, 1000, 0xFF808080), GRect(0, 0, 300, 200));
    TPicFrame* second = NewFrame(SolidPicture(1000, 1000, 0xFF404040, "Tweede"), GRect(300, 0, 600, 200));
    ASSERT_EQ(panel->GetFrameCount(), 2);
    // A soften keeps its work memory for the next one while there is a picture to soften.
    std::vector<unsigned char> samples(400 * 300, 0x80);
    // One differing sample in an otherwise even field, at column 200 of row 150.
    samples[150 * 400 + 200] = 0;
    ASSERT_TRUE(SoftenChannelSamples(3, false, samples.data(), GSize(400, 300), 1, 0));
    // Without work memory kept at this point, the zero expected at the end would prove nothing.
    ASSERT_GT(SoftenKeptMemoryBytes(), 0u);

    ASSERT_TRUE(first->CloseWindow());
    PumpMessages();
    EXPECT_EQ(panel->GetFrameCount(), 1);
    // A lower bound: 1000 x 1000 pixels of 4 bytes are 4,000,000 bytes, and other freed blocks may
    // be kept besides.
    EXPECT_GE(memory.GetKeptBytes(), 4000000u) << "with a picture still open the freed blocks stay for the next";

    ASSERT_TRUE(second->CloseWindow());
    PumpMessages();
    EXPECT_EQ(panel->GetFrameCount(), 0);
    // Exactly zero, not just less: with no picture open, blocks from both pictures must have gone
    // back.
    EXPECT_EQ(memory.GetKeptBytes(), 0u) << "the last picture closed left its memory kept";
    EXPECT_EQ(SoftenKeptMemoryBytes(), 0u) << "the last picture closed left the soften's work memory kept";
}

} // namespace
