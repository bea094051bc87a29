// The lasso tool with the picture's real lasso session: clicked corners and freehand drags make
// one polygon selection with the panel's combine mode, Esc and Backspace, the snap of the points,
// the kind of lasso (name, icon and panel agree, a change ends the running lasso) and the magnetic
// lasso tracing a drawn edge.
#include "tests/tools/PictureToolTestSupport.h"

#include "document/LassoToolModalSession.h"
#include "document/Selection.h"
#include "kit/GcButton.h"
#include "tools/LiveWire.h"
#include "tools/OverlayObjects.h"
#include "tools/SelLassoToolMode.h"
#include "tools/SelToolPanels.h"

namespace {

class SelLassoToolTest : public PictureToolTest {
protected:
    SelLassoToolModeDlg& Panel() { return *static_cast<SelLassoToolModeDlg*>(tool.GetParamsDlg()); }
    int Selected(LW::Picture* picture, int x, int y) { return picture->GetSelection()->GetPixel(GPoint(x, y)); }
    // Clicks (press and release) at each point.
    void ClickAll(std::initializer_list<GPoint> points)
    {
        for (const GPoint& p : points) {
            Move(tool, &frame, p);
            Press(tool, &frame, p);
            Release(tool, &frame, p);
        }
    }

    SelLassoToolMode tool;
};

TEST_F(SelLassoToolTest, ClickedCornersAndADoubleClickSelectThePolygonAsOneStep)
{
    LW::Picture* picture = NewPicture(60, 40);
    ClickAll({GPoint(10, 10), GPoint(50, 10), GPoint(50, 30), GPoint(10, 30)});
    ASSERT_NE(tool.GetSession(), nullptr);
    EXPECT_EQ(picture->GetTopModalSession(), tool.GetSession());
    EXPECT_TRUE(frame.captured) << "the session holds the mouse for the lasso's length";
    EXPECT_EQ(tool.GetPolygonOvOb()->GetPointCount(), 4u);
    tool.DoubleClick(&frame, GPoint(10, 30), GPoint(10, 30));
    EXPECT_EQ(tool.GetSession(), nullptr);
    EXPECT_FALSE(frame.captured);
    EXPECT_EQ(Steps(picture), 1u);
    EXPECT_EQ(Selected(picture, 30, 20), 255);
    EXPECT_EQ(Selected(picture, 5, 5), 0);
    EXPECT_EQ(Selected(picture, 55, 35), 0);
    EXPECT_EQ(tool.GetPolygonOvOb()->GetPointCount(), 0u) << "the session empties the overlay";
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(Selected(picture, 30, 20), 0);
}

TEST_F(SelLassoToolTest, EnterAcceptsWithThePanelsCombineModeEscLeavesNoStep)
{
    LW::Picture* picture = NewPicture(60, 40);
    // A first lasso selects the left part; a second one, added, the right part.
    ClickAll({GPoint(2, 2), GPoint(20, 2), GPoint(20, 30)});
    EXPECT_TRUE(Key(tool, &frame, 13));
    Panel().SetSelMode(1);
    ClickAll({GPoint(40, 2), GPoint(58, 2), GPoint(58, 30)});
    EXPECT_TRUE(Key(tool, &frame, 13));
    EXPECT_EQ(Steps(picture), 2u);
    EXPECT_EQ(Selected(picture, 18, 10), 255);
    EXPECT_EQ(Selected(picture, 56, 10), 255);

    // Esc drops the lasso: no step, selection as it was.
    ClickAll({GPoint(25, 5), GPoint(38, 20), GPoint(25, 35)});
    ASSERT_NE(tool.GetSession(), nullptr);
    EXPECT_TRUE(Key(tool, &frame, 27));
    EXPECT_EQ(tool.GetSession(), nullptr);
    EXPECT_EQ(Steps(picture), 2u);
    EXPECT_EQ(Selected(picture, 30, 20), 0);
    // Without a lasso the keys are not the tool's.
    for (int key : {8, 13, 27, 46})
        EXPECT_FALSE(Key(tool, &frame, key)) << key;
}

TEST_F(SelLassoToolTest, BackspaceAndDeleteRemoveTheLastPointAndTheFirstOneEndsTheLasso)
{
    LW::Picture* picture = NewPicture(60, 40);
    ClickAll({GPoint(10, 10), GPoint(50, 10), GPoint(50, 30)});
    EXPECT_EQ(tool.GetSession()->GetAnchors().size(), 3u);
    EXPECT_TRUE(Key(tool, &frame, 8));
    EXPECT_EQ(tool.GetSession()->GetAnchors().size(), 2u);
    EXPECT_TRUE(Key(tool, &frame, 46));
    EXPECT_EQ(tool.GetSession()->GetAnchors().size(), 1u);
    EXPECT_TRUE(Key(tool, &frame, 8));
    EXPECT_EQ(tool.GetSession(), nullptr);
    EXPECT_EQ(Steps(picture), 0u);
}

TEST_F(SelLassoToolTest, AFreehandDragFollowsThePointer)
{
    LW::Picture* picture = NewPicture(60, 40);
    Press(tool, &frame, GPoint(10, 10));
    for (int i = 1; i <= 20; ++i)
        Move(tool, &frame, GPoint(10 + 2 * i, 10), 8);
    for (int i = 1; i <= 10; ++i)
        Move(tool, &frame, GPoint(50, 10 + 2 * i), 8);
    Release(tool, &frame, GPoint(50, 30));
    EXPECT_GE(tool.GetPolygonOvOb()->GetPointCount(), 30u);
    EXPECT_TRUE(Key(tool, &frame, 13));
    EXPECT_EQ(Steps(picture), 1u);
    EXPECT_EQ(Selected(picture, 45, 15), 255);
    EXPECT_EQ(Selected(picture, 15, 25), 0);
}

// A loop drawn in one drag and released back near its start (exactly there too) is selected at
// the release; a first drag released elsewhere, or a click, leaves the lasso running.
TEST_F(SelLassoToolTest, AFreehandLoopReleasedNearItsStartClosesAtTheRelease)
{
    const struct {
        const char* what;
        GPoint release;
        bool closes;
    } cases[] = {
        {"back at the start", GPoint(10, 10), true},
        {"within a few pixels of it", GPoint(14, 7), true},
        {"far from it", GPoint(10, 30), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LW::Picture* picture = NewPicture(60, 40);
        Press(tool, &frame, GPoint(10, 10));
        for (const GPoint& p : {GPoint(30, 10), GPoint(50, 10), GPoint(50, 30), GPoint(30, 30), GPoint(10, 30)})
            Move(tool, &frame, p, 8);
        if (!(c.release == GPoint(10, 30)))
            Move(tool, &frame, c.release, 8);
        Release(tool, &frame, c.release);
        EXPECT_EQ(tool.GetSession() == nullptr, c.closes);
        EXPECT_EQ(Steps(picture), c.closes ? 1u : 0u);
        if (c.closes) {
            EXPECT_EQ(Selected(picture, 30, 20), 255);
            EXPECT_EQ(Selected(picture, 55, 35), 0);
            EXPECT_FALSE(frame.captured);
        } else {
            EXPECT_TRUE(Key(tool, &frame, 27));
        }
    }
    // A click that starts a lasso is no loop: the lasso goes on with its corners.
    LW::Picture* picture = NewPicture(60, 40);
    ClickAll({GPoint(10, 10)});
    EXPECT_NE(tool.GetSession(), nullptr);
    EXPECT_TRUE(Key(tool, &frame, 27));
    EXPECT_EQ(Steps(picture), 0u);
}

TEST_F(SelLassoToolTest, APressOnAnObjectMakesItActiveAndStartsNoLasso)
{
    LW::Picture* picture = NewPicture(60, 40);
    LW::Layer* object = AddObject(picture, GRect(20, 10, 40, 30), 0xFF00FF00u);
    ASSERT_TRUE(picture->SetActiveIndex(0));
    Move(tool, &frame, GPoint(30, 20));
    EXPECT_EQ(frame.cursor, -7);
    Press(tool, &frame, GPoint(30, 20));
    EXPECT_EQ(tool.GetSession(), nullptr);
    EXPECT_EQ(picture->GetActiveObject(), object);
    EXPECT_EQ(frame.cursor, -7);
    Move(tool, &frame, GPoint(5, 5));
    EXPECT_EQ(frame.cursor, -3);
    // The middle and right buttons start nothing.
    Press(tool, &frame, GPoint(5, 5), ToolButtonMiddle);
    Press(tool, &frame, GPoint(5, 5), ToolButtonRight);
    EXPECT_EQ(tool.GetSession(), nullptr);
}

TEST_F(SelLassoToolTest, PointsAreSnappedToTheNearestPixelCornerInsideThePicture)
{
    NewPicture(60, 40);
    frame.zoom = 4;
    const struct {
        GPoint client;
        GPoint expected;
    } cases[] = {
        {GPoint(40 + 1, 20 + 1), GPoint(10, 5)}, // 1 screen pixel right of the left edge: this corner
        {GPoint(40 + 3, 20 + 1), GPoint(11, 5)}, // 3 pixels right: the next corner
        {GPoint(40 + 3, 20 + 3), GPoint(11, 6)},
        {GPoint(239, 20), GPoint(59, 5)},        // at the right edge x is held to width - 1
        {GPoint(300, 200), GPoint(59, 39)},      // beyond the picture: the last pixel
    };
    for (const auto& c : cases) {
        const GPoint p = frame.ClientToPicture(c.client);
        EXPECT_EQ(ToolMode::SnapPoint(&frame, c.client, p), c.expected) << c.client.x << "," << c.client.y;
        // The first point of a lasso is the snapped one.
        tool.MouseDown(&frame, c.client, p, 8, ToolButtonLeft);
        ASSERT_NE(tool.GetSession(), nullptr);
        EXPECT_EQ(tool.GetPolygonOvOb()->GetFirstPoint(), c.expected);
        EXPECT_TRUE(Key(tool, &frame, 27));
    }
}

TEST_F(SelLassoToolTest, NameIconAndPanelFollowTheKindAndAChangeEndsTheRunningLasso)
{
    LW::Picture* picture = NewPicture(60, 40);
    EXPECT_STREQ(tool.GetName().c_str(), "SelLasso");
    EXPECT_FALSE(Panel().IsMagnetic());
    // The panel's buttons: the tool's kind, the tools bar's icon.
    ClickControl(*Panel().GetMagneticButton());
    EXPECT_TRUE(tool.IsMagnetic());
    EXPECT_TRUE(Panel().IsMagnetic());
    EXPECT_STREQ(tool.GetName().c_str(), "SelMagnLasso");
    ClickControl(*Panel().GetFreehandButton());
    EXPECT_FALSE(tool.IsMagnetic());
    EXPECT_STREQ(tool.GetName().c_str(), "SelLasso");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"lasso 1", "lasso 0"}));

    // Set by another caller (the tutor's pages), the panel's buttons follow, so the name does.
    host.calls.clear();
    ClickAll({GPoint(10, 10), GPoint(50, 10)});
    ASSERT_NE(tool.GetSession(), nullptr);
    tool.SetMagnetic(true);
    EXPECT_TRUE(Panel().IsMagnetic());
    EXPECT_STREQ(tool.GetName().c_str(), "SelMagnLasso");
    EXPECT_EQ(tool.GetSession(), nullptr) << "a change of kind ends the lasso";
    EXPECT_EQ(picture->GetModalSessionCount(), 1);
    EXPECT_EQ(Steps(picture), 0u);
    tool.SetMagnetic(false);
    EXPECT_FALSE(Panel().IsMagnetic());
    for (const std::string& call : host.calls)
        EXPECT_EQ(call.rfind("lasso", 0), std::string::npos) << "only the panel's buttons update the tools bar";
}

TEST_F(SelLassoToolTest, TheMagneticLassoTracesADrawnEdge)
{
    const LW::LiveWireMaker previous = LW::SetLiveWireMaker([] { return std::make_unique<LiveWire>(); });
    LW::Picture* picture = NewPicture(80, 60, 0xFF203050u);
    FillRect(picture, GRect(20, 15, 60, 45), 0xFFE8D040u);
    tool.SetMagnetic(true);
    // Corners a little off the rectangle's edges; the segments between them snap to the edges.
    Move(tool, &frame, GPoint(21, 16));
    Press(tool, &frame, GPoint(21, 16));
    Release(tool, &frame, GPoint(21, 16));
    ASSERT_TRUE(tool.GetSession() && tool.GetSession()->IsMagnetic());
    for (const GPoint& p : {GPoint(59, 16), GPoint(59, 44), GPoint(21, 44)}) {
        Move(tool, &frame, p);
        tool.KeyUp(&frame, ToolKeyEvent{16, false, 0});
        Press(tool, &frame, p);
        Release(tool, &frame, p);
    }
    EXPECT_TRUE(Key(tool, &frame, 13));
    EXPECT_EQ(Steps(picture), 1u);
    const struct {
        int x, y, value;
    } probes[] = {{40, 30, 255}, {22, 30, 255}, {58, 20, 255}, {10, 10, 0}, {70, 50, 0}, {40, 5, 0}};
    for (const auto& probe : probes)
        EXPECT_EQ(Selected(picture, probe.x, probe.y), probe.value) << probe.x << "," << probe.y;
    LW::SetLiveWireMaker(previous);
}

TEST_F(SelLassoToolTest, TheToolKeepsItsOverlaysAndDoesNotHoldTheMouseItself)
{
    EXPECT_EQ(tool.GetID(), ToolLassoSelection);
    EXPECT_EQ(tool.GetGroup(), ToolGroupSelection);
    EXPECT_FALSE(tool.CapturesMouse());
    EXPECT_FALSE(tool.WantsAutoScroll(false));
    EXPECT_TRUE(tool.WantsAutoScroll(true));
    ASSERT_EQ(tool.GetOverlays()->size(), 2u);
    EXPECT_EQ((*tool.GetOverlays())[0], tool.GetPolygonOvOb());
    EXPECT_EQ((*tool.GetOverlays())[1], tool.GetLiveSegmentOvOb());
    EXPECT_TRUE(tool.GetPolygonOvOb()->IsVisible());
    // The panel: the two kinds, a divider, the three combine buttons.
    EXPECT_EQ(Panel().GetControls().size(), 6u);
    EXPECT_EQ(Panel().GetSelMode(), 0);
    NewPicture(30, 30);
    ClickAll({GPoint(5, 5)});
    EXPECT_TRUE(tool.WantsAutoScroll(false)) << "scrolls while a lasso runs";
}

} // namespace
