// The deformation frame: which zone a window point hits in each mode, the cursor codes, the quads
// that drags on each zone produce (checked against quads computed by hand), the degenerate quad of
// a click, and the handles it draws.
#include <gtest/gtest.h>

#include <cmath>

#include "document/PixMapARGB32.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/DeformationOvOb.h"

namespace {

DeformQuad DefTestQuad(const GRect& r)
{
    DeformQuad q;
    q.InitFromRect(r);
    return q;
}

DeformQuad DefTestQuad(const P2D& a, const P2D& b, const P2D& c, const P2D& d)
{
    DeformQuad q = DefTestQuad(GRect(0, 0, 10, 10));
    q.SetCorners(0, a, b, c, d);
    return q;
}

void DefExpectCorners(const DeformQuad& q, const std::vector<P2D>& corners, double tolerance = 1e-9)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(q.GetCorner(i).x, corners[i].x, tolerance) << "corner " << i;
        EXPECT_NEAR(q.GetCorner(i).y, corners[i].y, tolerance) << "corner " << i;
    }
}

class DeformationFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.frame = &window;
        frame.SetQuad(DefTestQuad(GRect(100, 100, 300, 200)));
    }
    // The index of a zone in the frame's list.
    int ZoneIndex(const GripperZone* zone) const
    {
        const GripperZoneVector& zones = frame.GetZones();
        for (std::size_t i = 0; i < zones.size(); ++i)
            if (zones[i] == zone)
                return static_cast<int>(i);
        return -1;
    }
    // Press at from, move (pressed) to to; the code of the move.
    GripperCursor DragFromTo(const GPoint& from, const GPoint& to, std::uint8_t shift = 0)
    {
        frame.BeginDrag(from, false);
        DeformQuad result;
        return frame.Drag(to, true, shift, result);
    }
    FakeToolHost host;
    FakeToolFrame window;
    DeformationOvOb frame;
};

TEST_F(DeformationFrameTest, HitTestsInListOrder)
{
    // The list: corners 0-3 (0..3), edges 0-3 (4..7), inside (8), outside (9); in rotate mode the
    // reference point stands first and the others move one place on.
    const struct {
        DeformMode mode;
        GPoint p;
        int zone;
    } cases[] = {
        {DeformScale, GPoint(105, 105), 0}, // corner 0 beats edges 0 and 3
        {DeformScale, GPoint(90, 90), 0},   // 10 pixels up-left is still the corner
        {DeformScale, GPoint(110, 100), 4}, // the first pixel outside the corner box: edge 0
        {DeformScale, GPoint(200, 90), 4}, // the band is 20 pixels wide: -10 inclusive
        {DeformScale, GPoint(200, 89), 9},
        {DeformScale, GPoint(200, 109), 4},
        {DeformScale, GPoint(200, 110), 8}, // +10 exclusive
        {DeformScale, GPoint(305, 150), 5},
        {DeformScale, GPoint(200, 195), 6},
        {DeformScale, GPoint(95, 150), 7},
        {DeformScale, GPoint(200, 150), 8},
        {DeformScale, GPoint(50, 50), 9},
        {DeformSkew, GPoint(200, 91), 4},
        {DeformRotate, GPoint(200, 150), 0}, // the reference point at the centre
        {DeformRotate, GPoint(105, 105), 1}, // corner 0
        {DeformRotate, GPoint(200, 95), 10}, // edges are never hit: outside
        {DeformRotate, GPoint(200, 105), 9}, // inside
    };
    for (const auto& c : cases) {
        frame.SetMode(c.mode);
        EXPECT_EQ(ZoneIndex(frame.FindZone(c.p)), c.zone) << int(c.mode) << " at " << c.p.x << "," << c.p.y;
    }
    // The reference point over a corner is hit first.
    frame.SetMode(DeformRotate);
    frame.SetRefPoint(2, P2D());
    EXPECT_EQ(ZoneIndex(frame.FindZone(GPoint(100, 100))), 0);
    frame.SetMode(DeformScale);
    EXPECT_EQ(frame.GetZones().size(), 10u);
    EXPECT_EQ(ZoneIndex(frame.FindZone(GPoint(100, 100))), 0) << "the corner again, outside rotate mode";
}

TEST_F(DeformationFrameTest, CursorCodes)
{
    DeformQuad result;
    // Scale: corners by their diagonal, edges by their normal; skew: edges by themselves.
    const struct {
        DeformMode mode;
        GPoint p;
        GripperCursor code;
    } hover[] = {
        {DeformScale, GPoint(100, 100), 2}, {DeformScale, GPoint(300, 100), 3}, {DeformScale, GPoint(300, 200), 2},
        {DeformScale, GPoint(100, 200), 3}, {DeformScale, GPoint(200, 100), 1}, {DeformScale, GPoint(300, 150), 0},
        {DeformSkew, GPoint(200, 100), 0},  {DeformSkew, GPoint(300, 150), 1},  {DeformSkew, GPoint(100, 100), 12},
        {DeformFree, GPoint(200, 100), 12}, {DeformPerspective, GPoint(300, 150), 12},
        {DeformScale, GPoint(200, 150), 14}, {DeformScale, GPoint(10, 10), 15},
    };
    for (const auto& c : hover) {
        frame.SetMode(c.mode);
        EXPECT_EQ(frame.Drag(c.p, false, 0, result), c.code) << int(c.mode) << " at " << c.p.x << "," << c.p.y;
    }
    // An edge at 5 degrees from horizontal: 1 in scale mode, 0 in skew mode.
    const double rise = 200 * std::tan(5 * 3.14159265358979 / 180);
    frame.SetQuad(DefTestQuad(P2D(100, 100), P2D(300, 100 + rise), P2D(300, 200 + rise), P2D(100, 200)));
    const GPoint middle(200, static_cast<int>(100 + rise / 2));
    frame.SetMode(DeformScale);
    EXPECT_EQ(frame.Drag(middle, false, 0, result), 1);
    frame.SetMode(DeformSkew);
    EXPECT_EQ(frame.Drag(middle, false, 0, result), 0);

    // Rotate: the direction from the reference point to the corner in eighths, wrapping to 4.
    frame.SetQuad(DefTestQuad(GRect(100, 100, 300, 200)));
    frame.SetMode(DeformRotate);
    const GripperZone* corner0 = frame.GetZones()[1];
    const struct {
        double degrees;
        GripperCursor code;
    } rotate[] = {{0, 4}, {22, 4}, {23, 5}, {90, 6}, {180, 8}, {270, 10}, {330, 11}, {338, 4}, {350, 4}};
    for (const auto& c : rotate) {
        const double a = c.degrees * 3.14159265358979 / 180;
        // The reference point placed 100 pixels from corner 0, opposite the wanted direction.
        frame.SetRefPoint(0, P2D(100 - 100 * std::sin(a), 100 + 100 * std::cos(a)));
        EXPECT_EQ(corner0->GetCursor(frame), c.code) << c.degrees;
    }
    // The reference point zone and an invalid quad.
    frame.SetRefPoint(1, P2D());
    EXPECT_EQ(frame.Drag(GPoint(200, 150), false, 0, result), 13);
    frame.SetQuad(DefTestQuad(P2D(100, 100), P2D(300, 100), P2D(120, 120), P2D(100, 200)));
    EXPECT_FALSE(frame.GetQuad().IsValid());
    EXPECT_EQ(frame.Drag(GPoint(10, 10), false, 0, result), 16);
}

TEST_F(DeformationFrameTest, DragsPerZoneAndMode)
{
    const struct {
        const char* what;
        DeformMode mode;
        GPoint from, to;
        std::uint8_t shift;
        GripperCursor code;
        DeformDragKind kind;
        std::vector<P2D> corners;
    } cases[] = {
        {"move inside", DeformScale, GPoint(150, 150), GPoint(170, 160), 0, 14, 0,
         {{120, 110}, {320, 110}, {320, 210}, {120, 210}}},
        {"scale corner", DeformScale, GPoint(300, 200), GPoint(340, 220), 0, 2, 2,
         {{100, 100}, {340, 100}, {340, 220}, {100, 220}}},
        // Keep aspect: the pointer is projected on the diagonal through the opposite corner.
        {"scale corner keep aspect", DeformScale, GPoint(300, 200), GPoint(340, 300), 1, 2, 2,
         {{100, 100}, {372, 100}, {372, 236}, {100, 236}}},
        {"scale edge", DeformScale, GPoint(300, 150), GPoint(350, 170), 0, 0, 2,
         {{100, 100}, {350, 100}, {350, 200}, {100, 200}}},
        // Scaled by 1.5 about the middle of the opposite edge.
        {"scale edge keep aspect", DeformScale, GPoint(300, 150), GPoint(400, 150), 1, 0, 2,
         {{100, 75}, {400, 75}, {400, 225}, {100, 225}}},
        // Past the opposite edge the factor turns negative and the quad mirrors.
        {"scale edge keep aspect mirrored", DeformScale, GPoint(200, 100), GPoint(200, 250), 1, 1, 2,
         {{250, 250}, {150, 250}, {150, 200}, {250, 200}}},
        // The corner slides along the edge nearer to the pointer.
        {"skew corner", DeformSkew, GPoint(300, 100), GPoint(330, 105), 0, 12, 2,
         {{130, 100}, {330, 100}, {300, 200}, {100, 200}}},
        {"skew corner other edge", DeformSkew, GPoint(300, 100), GPoint(305, 130), 0, 12, 2,
         {{100, 100}, {300, 130}, {300, 230}, {100, 200}}},
        {"perspective corner", DeformPerspective, GPoint(300, 100), GPoint(330, 105), 0, 12, 2,
         {{70, 100}, {330, 100}, {300, 200}, {100, 200}}},
        {"free corner", DeformFree, GPoint(300, 100), GPoint(330, 80), 0, 12, 2,
         {{100, 100}, {330, 80}, {300, 200}, {100, 200}}},
        {"skew edge", DeformSkew, GPoint(300, 150), GPoint(320, 170), 0, 1, 2,
         {{100, 100}, {300, 120}, {300, 220}, {100, 200}}},
        {"perspective edge", DeformPerspective, GPoint(300, 150), GPoint(320, 170), 0, 12, 2,
         {{100, 100}, {300, 120}, {300, 220}, {100, 200}}},
        {"free edge", DeformFree, GPoint(300, 150), GPoint(320, 170), 0, 12, 2,
         {{100, 100}, {320, 120}, {320, 220}, {100, 200}}},
        // Rotate a quarter turn clockwise about the centre.
        {"rotate corner", DeformRotate, GPoint(300, 100), GPoint(250, 250), 0, 5, 2,
         {{250, 50}, {250, 250}, {150, 250}, {150, 50}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frame.SetQuad(DefTestQuad(GRect(100, 100, 300, 200)));
        frame.ResetRefPoint();
        frame.SetMode(c.mode);
        EXPECT_EQ(frame.BeginDrag(c.from, false), c.code);
        EXPECT_EQ(frame.GetDragKind(), c.kind);
        DeformQuad result;
        frame.Drag(c.to, true, c.shift, result);
        DefExpectCorners(frame.GetQuad(), c.corners, c.mode == DeformRotate ? 1e-6 : 1e-9);
        DefExpectCorners(result, c.corners, c.mode == DeformRotate ? 1e-6 : 1e-9);
        DefExpectCorners(frame.GetSavedQuad(), {{100, 100}, {300, 100}, {300, 200}, {100, 200}});
    }
}

TEST_F(DeformationFrameTest, ForcedMoveAndSkewCornerSwitchingEdgesMidDrag)
{
    // A press on a corner with the force-move flag moves the layer.
    EXPECT_EQ(frame.BeginDrag(GPoint(100, 100), true), 14);
    DeformQuad result;
    frame.Drag(GPoint(110, 100), true, 0, result);
    DefExpectCorners(frame.GetQuad(), {{110, 100}, {310, 100}, {310, 200}, {110, 200}});
    // Skew: the first edge stays where it was last put when the drag moves to the other edge.
    frame.SetQuad(DefTestQuad(GRect(100, 100, 300, 200)));
    frame.SetMode(DeformSkew);
    frame.BeginDrag(GPoint(300, 100), false);
    frame.Drag(GPoint(330, 102), true, 0, result); // along edge 0: corners 0 and 1 by (30, 0)
    frame.Drag(GPoint(302, 140), true, 0, result); // along edge 1: corners 1 and 2 by (0, 40)
    DefExpectCorners(frame.GetQuad(), {{130, 100}, {300, 140}, {300, 240}, {100, 200}});
}

TEST_F(DeformationFrameTest, ReferencePointSnapsToTheLastQualifyingAnchor)
{
    frame.SetQuad(DefTestQuad(GRect(100, 100, 130, 110)));
    frame.SetMode(DeformRotate);
    const struct {
        GPoint to;
        RefAnchor anchor;
        P2D point;
    } cases[] = {
        // Near the centre (115, 105) and both long edges' middles: the centre wins.
        {GPoint(115, 104), 1, P2D(115, 105)},
        // Near corner 2 (130, 110) and the middle of edge 1 (130, 105): the edge middle wins.
        {GPoint(131, 112), 5, P2D(130, 105)},
        // Near corner 0 (100, 100) and the middle of edge 3 (100, 105): the edge middle wins.
        {GPoint(101, 99), 9, P2D(100, 105)},
        {GPoint(92, 93), 2, P2D(100, 100)},
        {GPoint(400, 300), 0, P2D(400, 300)},
    };
    for (const auto& c : cases) {
        frame.SetRefPoint(1, P2D());
        EXPECT_EQ(frame.BeginDrag(GPoint(115, 105), false), 13);
        EXPECT_EQ(frame.GetDragKind(), 1);
        DeformQuad result;
        frame.Drag(c.to, true, 0, result);
        EXPECT_EQ(frame.GetRefAnchor(), c.anchor) << c.to.x << "," << c.to.y;
        EXPECT_EQ(frame.GetRefPoint(), c.point) << c.to.x << "," << c.to.y;
        DefExpectCorners(frame.GetQuad(), {{100, 100}, {130, 100}, {130, 110}, {100, 110}});
    }
    // An anchored point follows the quad.
    frame.SetRefPoint(8, P2D());
    frame.SetQuad(DefTestQuad(GRect(10, 20, 30, 40)));
    EXPECT_EQ(frame.GetRefPoint(), P2D(10, 40));
}

TEST_F(DeformationFrameTest, ConcaveDragAnswersSixteenUntilConvexAndCanBeRestored)
{
    frame.SetMode(DeformFree);
    frame.BeginDrag(GPoint(100, 100), false);
    DeformQuad result;
    EXPECT_EQ(frame.Drag(GPoint(250, 180), true, 0, result), 16);
    EXPECT_FALSE(result.IsValid());
    EXPECT_EQ(frame.Drag(GPoint(260, 185), true, 0, result), 16);
    EXPECT_EQ(frame.Drag(GPoint(90, 90), true, 0, result), 12);
    EXPECT_EQ(frame.Drag(GPoint(250, 180), true, 0, result), 16);
    frame.RestoreIfInvalid();
    DefExpectCorners(frame.GetQuad(), {{100, 100}, {300, 100}, {300, 200}, {100, 200}});
    EXPECT_TRUE(frame.GetQuad().IsValid());
    frame.RestoreIfInvalid(); // a valid quad stays
    DefExpectCorners(frame.GetQuad(), {{100, 100}, {300, 100}, {300, 200}, {100, 200}});
}

TEST_F(DeformationFrameTest, TheDegenerateQuadOfAClickStaysFiniteInEveryMode)
{
    // The crop tool's first rectangle after a click: all four corners on one point.
    for (DeformMode mode = 0; mode <= 4; ++mode) {
        for (std::size_t z = 0; z < 9; ++z) {
            frame.SetMode(mode);
            frame.SetQuad(DefTestQuad(GRect(50, 60, 50, 60)));
            GripperZone* zone = frame.GetZones()[z];
            for (std::uint8_t shift : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " zone " << z << " shift " << int(shift));
                DeformQuad current = frame.GetQuad();
                const DeformQuad saved = current;
                zone->BeginDrag(frame, P2D(50, 60));
                zone->Drag(frame, current, saved, P2D(70, 75), shift);
                for (int i = 0; i < 4; ++i) {
                    EXPECT_TRUE(std::isfinite(current.GetCorner(i).x));
                    EXPECT_TRUE(std::isfinite(current.GetCorner(i).y));
                }
                const GripperCursor code = zone->GetCursor(frame);
                EXPECT_GE(code, 0);
                EXPECT_LE(code, 15);
            }
        }
        // Through the frame: a press on the point hits a corner (or the reference point).
        frame.SetQuad(DefTestQuad(GRect(50, 60, 50, 60)));
        const GripperCursor code = frame.BeginDrag(GPoint(50, 60), false);
        EXPECT_TRUE(code == 13 || (code >= 0 && code <= 12)) << code;
        DeformQuad result;
        const GripperCursor moved = frame.Drag(GPoint(80, 90), true, 1, result);
        EXPECT_TRUE(moved >= 0 && moved <= 16);
        const GRect bounds = frame.GetBounds();
        EXPECT_FALSE(bounds.IsEmpty());
    }
    // Scale mode leaves the quad as it was: every construction meets a zero-length line.
    frame.SetMode(DeformScale);
    frame.SetQuad(DefTestQuad(GRect(50, 60, 50, 60)));
    DragFromTo(GPoint(50, 60), GPoint(90, 95), 0);
    DefExpectCorners(frame.GetQuad(), {{50, 60}, {50, 60}, {50, 60}, {50, 60}});
    DragFromTo(GPoint(50, 60), GPoint(90, 95), 1);
    DefExpectCorners(frame.GetQuad(), {{50, 60}, {50, 60}, {50, 60}, {50, 60}});
}

class DeformationDrawTest : public DeformationFrameTest {
protected:
    int Count(const PixMapARGB32& map, std::uint32_t value, const GRect& area) const
    {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                n += map.GetBits()[y * map.GetWidth() + x] == value;
        return n;
    }
};

TEST_F(DeformationDrawTest, HandlesEdgesAndTheReferenceMark)
{
    frame.SetQuad(DefTestQuad(GRect(20, 20, 80, 60)));
    constexpr std::uint32_t kOrange = 0xFFFF8000u;
    const struct {
        DeformMode mode;
        int handles;
        bool mark;
    } cases[] = {{DeformScale, 8, false}, {DeformRotate, 4, true}, {DeformSkew, 8, false},
                 {DeformFree, 8, false},  {DeformPerspective, 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        frame.SetMode(c.mode);
        PixMapARGB32 map(GSize(100, 100));
        map.Fill(GColor(0, 0, 0, 0));
        frame.Paint(OverlayDrawContext{0, 0, &map});
        EXPECT_EQ(Count(map, kOrange, GRect(0, 0, 100, 100)), c.handles * 49);
        EXPECT_EQ(Count(map, kOrange, GRect(17, 17, 24, 24)), 49) << "7 x 7 at corner 0";
        EXPECT_EQ(Count(map, kOrange, GRect(16, 16, 25, 25)), 49);
        // The edges are inverted between the handles.
        EXPECT_EQ(map.GetBits()[20 * 100 + 30], 0xFFFFFFFFu);
        EXPECT_EQ(Count(map, 0xFFFFFFFFu, GRect(42, 32, 59, 49)), c.mark ? 53 : 0);
        EXPECT_EQ(frame.GetBounds(), c.mark ? GRect(16, 16, 84, 64) : GRect(16, 16, 84, 64));
    }
    // The mark of a reference point in a block whose origin is not zero, and its handle rectangle.
    frame.SetMode(DeformRotate);
    frame.SetRefPoint(0, P2D(150, 150));
    EXPECT_EQ(frame.GetBounds(), GRect(16, 16, 159, 159));
    PixMapARGB32 block(GSize(40, 40));
    block.Fill(GColor(0, 0, 0, 0));
    frame.Paint(OverlayDrawContext{130, 130, &block});
    EXPECT_EQ(Count(block, 0xFFFFFFFFu, GRect(0, 0, 40, 40)), 53);
    EXPECT_EQ(block.GetBits()[20 * 40 + 20], 0xFFFFFFFFu);
    EXPECT_EQ(block.GetBits()[16 * 40 + 21], 0xFFFFFFFFu) << "ring pixel (1, -4)";
}

// A frame small on the screen (a small object, or one far zoomed out) keeps its outline and shows
// only the handles it has room for: middle handles on edges of 32 pixels and more, corner handles
// while every edge is 16 pixels or more.
TEST_F(DeformationDrawTest, ASmallFrameShowsOnlyTheHandlesItHasRoomFor)
{
    constexpr std::uint32_t kOrange = 0xFFFF8000u;
    const struct {
        GRect rect;
        int handles;
    } cases[] = {{GRect(20, 20, 80, 60), 8}, {GRect(20, 20, 60, 40), 6}, {GRect(20, 20, 50, 50), 4},
                 {GRect(20, 20, 36, 36), 4}, {GRect(20, 20, 40, 30), 0}, {GRect(20, 20, 26, 24), 0}};
    frame.SetMode(DeformScale);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.right - c.rect.left << " x " << c.rect.bottom - c.rect.top);
        frame.SetQuad(DefTestQuad(c.rect));
        PixMapARGB32 map(GSize(100, 100));
        map.Fill(GColor(0, 0, 0, 0));
        frame.Paint(OverlayDrawContext{0, 0, &map});
        EXPECT_EQ(Count(map, kOrange, GRect(0, 0, 100, 100)), c.handles * 49);
        // The outline stays: the top edge is inverted right of the corner's place.
        EXPECT_EQ(map.GetBits()[20 * 100 + 22], c.handles ? kOrange : 0xFFFFFFFFu);
        EXPECT_EQ(map.GetBits()[20 * 100 + 25], 0xFFFFFFFFu);
    }
}

TEST_F(DeformationFrameTest, ModeChangesInvalidateOnlyAroundRotate)
{
    frame.SetVisible(true);
    const std::size_t before = window.invalidated.size();
    frame.SetMode(DeformSkew);
    EXPECT_EQ(window.invalidated.size(), before);
    frame.SetMode(DeformRotate);
    EXPECT_EQ(window.invalidated.size(), before + 1);
    EXPECT_EQ(frame.GetZones().size(), 11u);
    frame.SetMode(DeformRotate);
    EXPECT_EQ(window.invalidated.size(), before + 1);
    frame.SetMode(DeformPerspective);
    EXPECT_EQ(window.invalidated.size(), before + 2);
    EXPECT_EQ(frame.GetZones().size(), 10u);
}

} // namespace
