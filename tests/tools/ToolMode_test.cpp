// The tool base's shared operations: the status-line point, snapping to the nearer pixel corner,
// picking the object under a point, and taking a brush.
#include <gtest/gtest.h>

#include "document/BrushStroke.h"
#include "document/Object.h"
#include "document/PixMapARGB32.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

// A brush that counts its strokes and its deletion.
struct CountingToolBrush : LW::BrushBase {
    explicit CountingToolBrush(int* deleted) : deleted(deleted) {}
    ~CountingToolBrush() override { ++*deleted; }
    void BeginStroke() override { ++strokes; }
    void ResetStroke() override {}
    bool IsStrokeReset() const override { return true; }
    GRect GetSegmentRect(const GPoint&, const GPoint&, LW::Effect*) override { return GRect(); }
    int GetTipWidth() const override { return 1; }
    int GetTipHeight() const override { return 1; }
    bool PaintSegment(LW::Layer&, int, int, int, int, int, bool) override { return false; }
    int* deleted;
    int strokes = 0;
};

TEST(ToolModeBase, FormatPoint)
{
    const struct {
        GPoint p;
        const char* text;
    } cases[] = {
        {GPoint(12, -3), "  (12,-3)"},
        {GPoint(0, 0), "  (0,0)"},
        {GPoint(-40000, 123456), "  (-40000,123456)"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ToolMode::FormatPoint(c.p).c_str(), c.text);
}

TEST(ToolModeBase, SnapPointPicksTheNearerCornerAtZoomFourAndClamps)
{
    LW::Picture picture(GSize(10, 8));
    FakeToolFrame frame;
    frame.picture = &picture;
    frame.zoom = 4;
    const struct {
        GPoint client;
        int hpos;
        GPoint expected;
    } cases[] = {
        // Pixel 2 spans client x 8..11: 1 pixel right of its left edge stays, 3 pixels snap on.
        {GPoint(9, 9), 0, GPoint(2, 2)},
        {GPoint(11, 9), 0, GPoint(3, 2)},
        {GPoint(9, 11), 0, GPoint(2, 3)},
        {GPoint(10, 10), 0, GPoint(2, 2)}, // the middle: equal distances keep the pixel
        // The last column (9, client 36..39) cannot snap past the right edge.
        {GPoint(39, 31), 0, GPoint(9, 7)},
        // With a scroll offset the same pixel lies 8 client pixels further left.
        {GPoint(3, 9), 8, GPoint(3, 2)},
    };
    for (const auto& c : cases) {
        frame.hpos = c.hpos;
        const GPoint picturePoint = frame.ClientToPicture(c.client);
        EXPECT_EQ(ToolMode::SnapPoint(&frame, c.client, picturePoint), c.expected)
            << c.client.x << "," << c.client.y << " scrolled " << c.hpos;
    }
}

TEST(ToolModeBase, PickObjectMakesTheObjectUnderThePointActive)
{
    LW::Picture picture(GSize(40, 40));
    auto* object = new LW::Object(GPoint(5, 5), GSize(10, 10), &picture);
    object->GetPixMap()->Fill(GColor(200, 10, 10, 255));
    ASSERT_TRUE(picture.InsertLayer(object, -1));
    picture.SetActiveIndex(0);
    EXPECT_EQ(ToolMode::PickObject(&picture, GPoint(7, 7)), object);
    EXPECT_EQ(picture.GetActiveIndex(), picture.IndexOf(object));
    // The background: nothing picked, no object active.
    EXPECT_EQ(ToolMode::PickObject(&picture, GPoint(30, 30)), nullptr);
    EXPECT_EQ(picture.GetActiveIndex(), 0);
    EXPECT_EQ(ToolMode::PickObject(nullptr, GPoint(1, 1)), nullptr);
}

TEST(ToolModeBase, SetBrushNotifiesOnceAndKeepsTheBrushItHolds)
{
    FakeToolHost host;
    std::vector<std::string> log;
    int deleted = 0;
    {
        StandInTool tool(ToolPaintBrush, &log);
        auto* first = new CountingToolBrush(&deleted);
        tool.SetBrush(first);
        EXPECT_EQ(tool.GetBrush(), first);
        EXPECT_EQ(log, (std::vector<std::string>{"11 params"}));
        EXPECT_EQ(host.calls, (std::vector<std::string>{"brush"}));
        // The brush already held: neither deleted nor notified.
        tool.SetBrush(first);
        EXPECT_EQ(deleted, 0);
        EXPECT_EQ(log.size(), 1u);
        EXPECT_EQ(host.calls.size(), 1u);
        // A stroke begins on the own brush.
        tool.BeginDrag();
        EXPECT_TRUE(tool.IsPressed());
        EXPECT_EQ(first->strokes, 1);
        tool.EndDrag();
        EXPECT_FALSE(tool.IsPressed());
        // Another brush replaces and deletes the first.
        tool.SetBrush(new CountingToolBrush(&deleted));
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(host.calls.size(), 2u);
        log.clear();
    }
    EXPECT_EQ(deleted, 2) << "the tool deletes its own brush";
    // Without a host (tools built before the shell exists) the notification goes nowhere.
    SetToolHost(nullptr);
    StandInTool lone(ToolPen, nullptr);
    lone.SetBrush(new CountingToolBrush(&deleted));
    lone.SetBrush(nullptr);
    EXPECT_EQ(deleted, 3);
    lone.BeginDrag(); // no brush: just pressed
    EXPECT_TRUE(lone.IsPressed());
}

TEST(ToolModeBase, DefaultsOfTheDeliveryContract)
{
    FakeToolHost host;
    StandInTool tool(ToolZoom, nullptr);
    EXPECT_FALSE(tool.UsesDragThreshold());
    EXPECT_TRUE(tool.CapturesMouse());
    EXPECT_TRUE(tool.WantsAutoScroll(true));
    EXPECT_FALSE(tool.WantsAutoScroll(false));
    EXPECT_TRUE(tool.AllowsSpaceHand());
    EXPECT_FALSE(tool.IsBrushTool());
    ASSERT_NE(tool.GetOverlays(), nullptr);
    EXPECT_TRUE(tool.GetOverlays()->empty());
    FakeToolFrame frame;
    tool.PictureChanged(&frame);
    EXPECT_EQ(frame.clientInvalidations, 1);
    tool.PictureChanged(nullptr);
    ToolMode::ShowStatus(ToolMode::FormatPoint(GPoint(1, 2)));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"status   (1,2)"}));
}

} // namespace
