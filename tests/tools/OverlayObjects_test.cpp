// The overlay kinds against a window that converts like the picture window: their bounds and the
// pixels they invert at several zooms and scroll positions, what they invalidate, and that drawing
// twice restores the block.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "document/PixMapARGB32.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/Brush.h"
#include "tools/OverlayObjects.h"

namespace {

// The points of a block whose pixels were inverted from black (all bits now set), in row order.
std::vector<GPoint> OvInverted(const PixMapARGB32& map)
{
    std::vector<GPoint> points;
    for (int y = 0; y < map.GetHeight(); ++y)
        for (int x = 0; x < map.GetWidth(); ++x)
            if (map.GetBits()[y * map.GetWidth() + x] == 0xFFFFFFFFu)
                points.push_back(GPoint(x, y));
    return points;
}

std::vector<GPoint> OvRow(int x1, int x2, int y)
{
    std::vector<GPoint> points;
    for (int x = x1; x <= x2; ++x)
        points.push_back(GPoint(x, y));
    return points;
}

std::vector<GPoint> OvColumn(int x, int y1, int y2)
{
    std::vector<GPoint> points;
    for (int y = y1; y <= y2; ++y)
        points.push_back(GPoint(x, y));
    return points;
}

std::vector<GPoint> OvSorted(std::vector<GPoint> points)
{
    std::sort(points.begin(), points.end(), [](const GPoint& a, const GPoint& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    return points;
}

// A block of distinct pixel values, to show that drawing twice gives back every pixel.
std::unique_ptr<PixMapARGB32> OvPatterned(int w, int h)
{
    auto map = std::make_unique<PixMapARGB32>(GSize(w, h));
    for (int i = 0; i < w * h; ++i)
        map->GetBits()[i] = 0x01020304u * static_cast<std::uint32_t>(i + 1);
    return map;
}

void OvExpectDrawTwiceRestores(OverlayObject& overlay, int ox = 0, int oy = 0)
{
    auto map = OvPatterned(64, 64);
    const PixMapARGB32 before(*map);
    overlay.Paint(OverlayDrawContext{ox, oy, map.get()});
    EXPECT_FALSE(std::equal(before.GetBits(), before.GetBits() + 64 * 64, map->GetBits())) << "drew nothing";
    overlay.Paint(OverlayDrawContext{ox, oy, map.get()});
    EXPECT_TRUE(std::equal(before.GetBits(), before.GetBits() + 64 * 64, map->GetBits()));
}

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override { host.frame = &frame; }
    FakeToolHost host;
    FakeToolFrame frame;
};

TEST_F(OverlayTest, LineBoundsAndPixelsFollowZoomAndScroll)
{
    const struct {
        double zoom;
        int hpos, vpos;
        GPoint a, b;
        int ox, oy; // block origin
        GRect bounds;
        std::vector<GPoint> pixels; // block coordinates
    } cases[] = {
        {4, 2, 0, GPoint(1, 2), GPoint(4, 2), 0, 0, GRect(1, 7, 16, 10), OvRow(2, 13, 8)},
        {0.5, 0, 0, GPoint(1, 2), GPoint(9, 2), 0, 0, GRect(-1, 0, 6, 3), OvRow(0, 3, 1)},
        {1, 0, 5, GPoint(3, 10), GPoint(3, 20), 0, 0, GRect(2, 4, 5, 17), OvColumn(3, 5, 14)},
        // The same line in a block whose origin is (2, 4): everything moves up and left.
        {1, 0, 5, GPoint(3, 10), GPoint(3, 20), 2, 4, GRect(2, 4, 5, 17), OvColumn(1, 1, 10)},
        // Drawn from the second point back to the first (the end point is never drawn).
        {1, 0, 0, GPoint(9, 3), GPoint(2, 3), 0, 0, GRect(1, 2, 11, 5), OvRow(3, 9, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " scroll " << c.hpos << "," << c.vpos);
        frame.zoom = c.zoom;
        frame.hpos = c.hpos;
        frame.vpos = c.vpos;
        LineOvOb line;
        line.SetPoints(c.a, c.b);
        EXPECT_EQ(line.GetBounds(), c.bounds);
        PixMapARGB32 map(GSize(32, 32));
        map.Fill(GColor(0, 0, 0, 0));
        line.Paint(OverlayDrawContext{c.ox, c.oy, &map});
        EXPECT_EQ(OvInverted(map), OvSorted(c.pixels));
        EXPECT_EQ(line.GetLastBounds(), c.bounds);
    }
}

TEST_F(OverlayTest, InvalidationUnitesOldAndNewBoundsAndSkipsUnmovedOverlays)
{
    LineOvOb line;
    EXPECT_FALSE(line.IsVisible());
    line.SetPoints(GPoint(10, 10), GPoint(20, 12));
    EXPECT_TRUE(line.IsVisible());
    // The first union includes the all-zero last rectangle, which stretches it to the origin.
    ASSERT_EQ(frame.invalidated.size(), 1u);
    EXPECT_EQ(frame.invalidated[0], GRect(0, 0, 22, 14));
    line.SetPoints(GPoint(10, 10), GPoint(20, 12));
    EXPECT_EQ(frame.invalidated.size(), 1u) << "the same points twice invalidate once";
    line.SetEnd(GPoint(30, 12));
    ASSERT_EQ(frame.invalidated.size(), 2u);
    EXPECT_EQ(frame.invalidated[1], GRect(9, 9, 32, 14));
    // Hiding invalidates the current bounds; any change of shape shows it again.
    line.SetVisible(false);
    ASSERT_EQ(frame.invalidated.size(), 3u);
    EXPECT_EQ(frame.invalidated[2], GRect(9, 9, 32, 14));
    line.SetEnd(GPoint(30, 12));
    EXPECT_TRUE(line.IsVisible()) << "a hidden overlay given the same shape shows again";
    // A polygon invalidates on every change, moved or not.
    PolygonOvOb polygon;
    const std::size_t before = frame.invalidated.size();
    polygon.AddPoint(GPoint(1, 1));
    polygon.SetLastPoint(GPoint(1, 1));
    EXPECT_EQ(frame.invalidated.size(), before + 2);
}

TEST_F(OverlayTest, WithoutAWindowBoundsAreEmptyAndSettersOnlyStore)
{
    host.frame = nullptr;
    LineOvOb line;
    line.SetPoints(GPoint(1, 1), GPoint(5, 5));
    EXPECT_TRUE(line.GetBounds().IsEmpty());
    EXPECT_EQ(line.GetEnd(), GPoint(5, 5));
    RectOvOb rect;
    rect.SetRect(GRect(1, 1, 4, 4));
    EXPECT_TRUE(rect.GetBounds().IsEmpty());
    EXPECT_TRUE(frame.invalidated.empty());
    // A window of its own beats the active one.
    FakeToolFrame own;
    own.zoom = 2;
    line.SetFrame(&own);
    EXPECT_EQ(line.GetFrame(), &own);
    EXPECT_EQ(line.GetBounds(), GRect(1, 1, 12, 12));
}

TEST_F(OverlayTest, RectangleAndEllipse)
{
    RectOvOb rect;
    rect.SetRect(GRect(6, 5, 2, 2)); // corners in either order
    EXPECT_EQ(rect.GetBounds(), GRect(1, 1, 8, 7));
    PixMapARGB32 map(GSize(16, 16));
    map.Fill(GColor(0, 0, 0, 0));
    rect.Paint(OverlayDrawContext{0, 0, &map});
    PixMapARGB32 expected(GSize(16, 16));
    expected.Fill(GColor(0, 0, 0, 0));
    expected.InvertFrame(GRect(1, 1, 8, 7));
    EXPECT_EQ(OvInverted(map), OvInverted(expected));
    EXPECT_EQ(OvInverted(map).size(), 22u);

    // Centre (10, 10) and corner (20, 30) cover the picture rectangle (0, -10, 20, 30).
    RectOvOb ellipse;
    ellipse.SetEllipse(true);
    ellipse.SetRect(GRect(10, 10, 20, 30));
    EXPECT_EQ(ellipse.GetBounds(), frame.PictureRectToClient(GRect(0, -10, 20, 30), true));
    EXPECT_EQ(ellipse.GetBounds(), GRect(-1, -11, 22, 32));
    PixMapARGB32 drawn(GSize(40, 48));
    drawn.Fill(GColor(0, 0, 0, 0));
    ellipse.Paint(OverlayDrawContext{-4, -12, &drawn});
    PixMapARGB32 reference(GSize(40, 48));
    reference.Fill(GColor(0, 0, 0, 0));
    reference.InvertEllipse(GRect(3, 1, 26, 44));
    EXPECT_EQ(OvInverted(drawn), OvInverted(reference));
    EXPECT_FALSE(OvInverted(drawn).empty());
    OvExpectDrawTwiceRestores(rect);
    OvExpectDrawTwiceRestores(ellipse, -4, -12);
    // An ellipse whose corner lies above and left of its centre is the same figure.
    RectOvOb mirrored;
    mirrored.SetEllipse(true);
    mirrored.SetRect(GRect(10, 10, 0, -10));
    EXPECT_EQ(mirrored.GetBounds(), ellipse.GetBounds());
    PixMapARGB32 again(GSize(40, 48));
    again.Fill(GColor(0, 0, 0, 0));
    mirrored.Paint(OverlayDrawContext{-4, -12, &again});
    EXPECT_EQ(OvInverted(again), OvInverted(reference));
}

TEST_F(OverlayTest, PolygonIsAnOpenPolyline)
{
    PolygonOvOb polygon;
    EXPECT_TRUE(polygon.GetBounds().IsEmpty());
    // The empty polygon: SetLastPoint appends, the getters answer (0, 0), nothing is read past the end.
    EXPECT_EQ(polygon.GetFirstPoint(), GPoint());
    EXPECT_EQ(polygon.GetLastPoint(), GPoint());
    polygon.SetLastPoint(GPoint(4, 4));
    ASSERT_EQ(polygon.GetPointCount(), 1u);
    EXPECT_EQ(polygon.GetFirstPoint(), GPoint(4, 4));
    // One point draws nothing.
    PixMapARGB32 map(GSize(24, 24));
    map.Fill(GColor(0, 0, 0, 0));
    polygon.Paint(OverlayDrawContext{0, 0, &map});
    EXPECT_TRUE(OvInverted(map).empty());
    EXPECT_EQ(polygon.GetBounds(), GRect()) << "one point: both corners on one window point";

    polygon.Clear();
    GVector<GPoint> points{GPoint(0, 0), GPoint(10, 0), GPoint(10, 10)};
    polygon.SetPoints(points);
    EXPECT_EQ(polygon.GetBounds(), GRect(-1, -1, 12, 12));
    polygon.Paint(OverlayDrawContext{0, 0, &map});
    std::vector<GPoint> expected = OvRow(0, 9, 0);
    for (const GPoint& p : OvColumn(10, 0, 9))
        expected.push_back(p);
    EXPECT_EQ(OvInverted(map), OvSorted(expected)) << "the last point is not joined to the first";
    polygon.Paint(OverlayDrawContext{0, 0, &map});
    EXPECT_TRUE(OvInverted(map).empty());

    polygon.AppendPoints(points.begin(), points.begin() + 1);
    EXPECT_EQ(polygon.GetPointCount(), 4u);
    EXPECT_EQ(polygon.GetLastPoint(), GPoint(0, 0));
    polygon.EraseFrom(2);
    EXPECT_EQ(polygon.GetPointCount(), 2u);
    polygon.EraseFrom(9); // past the end: nothing erased
    EXPECT_EQ(polygon.GetPointCount(), 2u);
    polygon.SetLastPoint(GPoint(7, 3));
    EXPECT_EQ(polygon.GetPoints()[1], GPoint(7, 3));
    OvExpectDrawTwiceRestores(polygon);
}

TEST_F(OverlayTest, CloneMarkerCrossSitsOnePixelLeftOfAndAboveThePoint)
{
    for (double zoom : {1.0, 4.0}) {
        frame.zoom = zoom;
        CloneSrcOvOb marker;
        marker.SetPosition(P2D(20 / zoom, 20 / zoom)); // client (20, 20)
        EXPECT_EQ(marker.GetBounds(), GRect(10, 10, 29, 29));
        PixMapARGB32 map(GSize(40, 40));
        map.Fill(GColor(0, 0, 0, 0));
        marker.Paint(OverlayDrawContext{0, 0, &map});
        std::vector<GPoint> expected;
        for (const GPoint& p : OvRow(10, 28, 19))
            if (p.x != 19)
                expected.push_back(p);
        for (const GPoint& p : OvColumn(19, 10, 28))
            if (p.y != 19)
                expected.push_back(p);
        // The arms cross at (19, 19), inverted twice.
        EXPECT_EQ(OvInverted(map), OvSorted(expected)) << zoom;
        OvExpectDrawTwiceRestores(marker);
    }
}

class BrushOutlineTest : public OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        auto* tool = new StandInTool(ToolPaintBrush, nullptr);
        paint = tool;
        service = std::make_unique<ToolModeSrv>(ToolCreationTable{[tool] { return tool; },
                                                                  [] { return new StandInTool(ToolZoom, nullptr); }});
        host.service = service.get();
    }
    void GiveBrush(int side, std::uint8_t value = 255)
    {
        LW::BrushParams p;
        p.size = side;
        p.maskSide = side;
        p.tipSide = side;
        const std::vector<std::uint8_t> mask(static_cast<std::size_t>(side * side), value);
        paint->SetBrush(new LW::Brush(p, mask.data(), "outline"));
    }
    StandInTool* paint = nullptr;
    std::unique_ptr<ToolModeSrv> service;
};

TEST_F(BrushOutlineTest, NoCurrentToolOrNoBrushGivesEmptyBoundsAndDrawsNothing)
{
    GiveBrush(3);
    BrushOutlineOvOb outline;
    outline.SetPosition(P2D(10, 10));
    PixMapARGB32 map(GSize(24, 24));
    map.Fill(GColor(0, 0, 0, 0));
    // Before the first switch, then with a tool that has no brush.
    for (ToolModeID current : {ToolModeID(0), ToolModeID(ToolZoom)}) {
        if (current)
            service->SetCurrent(current);
        EXPECT_TRUE(outline.GetBounds().IsEmpty()) << int(current);
        outline.Paint(OverlayDrawContext{0, 0, &map});
        EXPECT_TRUE(OvInverted(map).empty()) << int(current);
    }
}

TEST_F(BrushOutlineTest, OutlineOfTheTipScaledToTheZoom)
{
    service->SetCurrent(ToolPaintBrush);
    const struct {
        int side;
        double zoom;
        GRect bounds;
        GRect frameDrawn; // the outline equals this inverted frame
    } cases[] = {
        // A 1-pixel brush: 2 x 2 bounds, a 1 x 1 outline.
        {1, 1, GRect(9, 9, 11, 11), GRect(10, 10, 11, 11)},
        {3, 1, GRect(9, 9, 12, 12), GRect(9, 9, 12, 12)},
        {3, 2, GRect(17, 17, 23, 23), GRect(18, 18, 24, 24)},
        {4, 0.5, GRect(4, 4, 6, 6), GRect(4, 4, 6, 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " zoom " << c.zoom);
        GiveBrush(c.side);
        frame.zoom = c.zoom;
        BrushOutlineOvOb outline;
        outline.SetPosition(P2D(10, 10));
        EXPECT_EQ(outline.GetBounds(), c.bounds);
        PixMapARGB32 map(GSize(40, 40));
        map.Fill(GColor(0, 0, 0, 0));
        outline.Paint(OverlayDrawContext{0, 0, &map});
        PixMapARGB32 expected(GSize(40, 40));
        expected.Fill(GColor(0, 0, 0, 0));
        expected.InvertFrame(c.frameDrawn);
        EXPECT_EQ(OvInverted(map), OvInverted(expected));
        OvExpectDrawTwiceRestores(outline);
    }
}

TEST_F(BrushOutlineTest, RingMaskOutlinesBothEdgesAndClipsToTheBlock)
{
    service->SetCurrent(ToolPaintBrush);
    // A 5 x 5 mask with a hole in the middle cell.
    LW::BrushParams p;
    p.size = 5;
    p.maskSide = 5;
    p.tipSide = 5;
    std::vector<std::uint8_t> mask(25, 255);
    mask[12] = 0;
    paint->SetBrush(new LW::Brush(p, mask.data(), "ring"));
    auto* brush = dynamic_cast<LW::Brush*>(paint->GetBrush());
    ASSERT_NE(brush, nullptr);
    ASSERT_EQ(brush->GetTipSide(), 5);
    ASSERT_EQ(brush->GetTip()[12], 0);
    BrushOutlineOvOb outline;
    outline.SetPosition(P2D(10, 10));
    PixMapARGB32 map(GSize(24, 24));
    map.Fill(GColor(0, 0, 0, 0));
    outline.Paint(OverlayDrawContext{0, 0, &map});
    const std::vector<GPoint> drawn = OvInverted(map);
    // The square runs 8..12; the hole's neighbours are inverted, the hole's left neighbour too.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), GPoint(9, 10)), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), GPoint(10, 9)), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), GPoint(10, 11)), drawn.end());
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), GPoint(11, 11)), drawn.end()) << "inside, no edge";
    // A block holding only the lower right part draws the same pixels there, moved.
    PixMapARGB32 part(GSize(6, 6));
    part.Fill(GColor(0, 0, 0, 0));
    outline.Paint(OverlayDrawContext{10, 10, &part});
    std::vector<GPoint> expected;
    for (const GPoint& q : drawn)
        if (q.x >= 10 && q.y >= 10 && q.x < 16 && q.y < 16)
            expected.push_back(GPoint(q.x - 10, q.y - 10));
    EXPECT_EQ(OvInverted(part), expected);

    // At zooms above 1 the walk starts near the block's edge: blocks of 7 x 7 pixels give the same
    // outline as one block holding it all.
    for (double zoom : {2.0, 3.0, 4.0, 1.5}) {
        frame.zoom = zoom;
        PixMapARGB32 whole(GSize(70, 70));
        whole.Fill(GColor(0, 0, 0, 0));
        outline.Paint(OverlayDrawContext{0, 0, &whole});
        ASSERT_FALSE(OvInverted(whole).empty());
        std::vector<GPoint> tiled;
        for (int by = 0; by < 70; by += 7)
            for (int bx = 0; bx < 70; bx += 7) {
                PixMapARGB32 tile(GSize(7, 7));
                tile.Fill(GColor(0, 0, 0, 0));
                outline.Paint(OverlayDrawContext{bx, by, &tile});
                for (const GPoint& q : OvInverted(tile))
                    tiled.push_back(GPoint(q.x + bx, q.y + by));
            }
        EXPECT_EQ(OvSorted(tiled), OvInverted(whole)) << zoom;
    }
}

} // namespace
