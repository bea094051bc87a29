// The crop tool: the band of the first drag, the crop session with its frame and the four
// shading bands, Enter, double click and Esc.
#include <gtest/gtest.h>

#include "document/ToolSessions.h"
#include "tests/tools/ObjectToolTestSupport.h"
#include "tools/CropToolMode.h"

namespace {

class CropToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.picture = picture.get();
        host.frame = &frame;
    }
    // Press at a, one move to b, release at b (picture points; zoom 1, no scrolling).
    void Drag(const GPoint& a, const GPoint& b)
    {
        crop.MouseDown(&frame, a, a, 8, ToolButtonLeft);
        crop.MouseMove(&frame, b, b, 8);
        crop.MouseUp(&frame, b, b, 0, ToolButtonLeft);
    }
    std::unique_ptr<LW::Picture> picture = PictureWithObject();
    ObjToolFrame frame;
    ObjToolHost host;
    CropToolMode crop;
};

} // namespace

TEST_F(CropToolTest, FirstDragOpensASessionWithFrameAndShadingClippedToThePicture)
{
    EXPECT_FALSE(CropToolMode::IsCropSessionRunning(picture.get()));
    // The rectangle runs past the right edge of the 200 x 150 picture.
    Drag(GPoint(20, 30), GPoint(249, 99));
    ASSERT_TRUE(CropToolMode::IsCropSessionRunning(picture.get()));
    EXPECT_EQ(crop.GetCropRect(), GRect(20, 30, 250, 100));
    EXPECT_TRUE(crop.GetDeformationFrame()->IsVisible());
    EXPECT_FALSE(crop.GetBand().IsVisible());
    ASSERT_EQ(host.shown.size(), 4u);
    // Left, top, right, bottom, from the rectangle clipped to (0, 0, 200, 150).
    EXPECT_EQ(host.rects[0], GRect(0, 30, 20, 100));
    EXPECT_EQ(host.rects[1], GRect(0, 0, 200, 30));
    EXPECT_EQ(host.rects[2], GRect(200, 30, 200, 100));
    EXPECT_EQ(host.rects[3], GRect(0, 100, 200, 150));

    // A handle drag moves the right edge back in; the shading follows at the release.
    const GPoint edge(250, 65);
    crop.MouseDown(&frame, edge, edge, 8, ToolButtonLeft);
    crop.MouseMove(&frame, GPoint(150, 65), GPoint(150, 65), 8);
    crop.MouseUp(&frame, GPoint(150, 65), GPoint(150, 65), 0, ToolButtonLeft);
    EXPECT_EQ(crop.GetCropRect(), GRect(20, 30, 150, 100));
    EXPECT_EQ(host.rects[2], GRect(150, 30, 200, 100));

    // Enter crops in one undo step and removes frame and shading; the effects are kept.
    EXPECT_TRUE(crop.KeyDown(&frame, ToolKeyEvent{13, true, 0}));
    EXPECT_FALSE(CropToolMode::IsCropSessionRunning(picture.get()));
    EXPECT_EQ(picture->GetWidth(), 130);
    EXPECT_EQ(picture->GetHeight(), 70);
    EXPECT_FALSE(crop.GetDeformationFrame()->IsVisible());
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(frame.wholeRepaints, 1);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(picture->GetWidth(), 200);

    // The next crop reuses the four effects.
    Drag(GPoint(10, 10), GPoint(59, 59));
    EXPECT_EQ(host.made, 4);
    EXPECT_EQ(host.shown.size(), 4u);
    // Esc gives up: nothing cropped, frame and shading gone.
    EXPECT_TRUE(crop.KeyDown(&frame, ToolKeyEvent{27, true, 0}));
    EXPECT_EQ(picture->GetWidth(), 200);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_FALSE(crop.GetDeformationFrame()->IsVisible());
}

TEST_F(CropToolTest, ClickOpensAnEmptyRectangleAndDoubleClickCrops)
{
    // Enter without a session is not the tool's.
    EXPECT_FALSE(crop.KeyDown(&frame, ToolKeyEvent{13, true, 0}));
    crop.MouseDown(&frame, GPoint(70, 80), GPoint(70, 80), 8, ToolButtonLeft);
    crop.MouseUp(&frame, GPoint(70, 80), GPoint(70, 80), 0, ToolButtonLeft);
    ASSERT_TRUE(CropToolMode::IsCropSessionRunning(picture.get()));
    EXPECT_EQ(crop.GetCropRect(), GRect(70, 80, 70, 80));
    // The empty rectangle crops nothing.
    crop.DoubleClick(&frame, GPoint(70, 80), GPoint(70, 80));
    EXPECT_FALSE(CropToolMode::IsCropSessionRunning(picture.get()));
    EXPECT_EQ(picture->GetWidth(), 200);

    // One move inside the same pixel makes it 1 x 1; a double click crops to it.
    Drag(GPoint(70, 80), GPoint(70, 80));
    EXPECT_EQ(crop.GetCropRect(), GRect(70, 80, 71, 81));
    crop.DoubleClick(&frame, GPoint(70, 80), GPoint(70, 80));
    EXPECT_EQ(picture->GetWidth(), 1);
    EXPECT_EQ(picture->GetHeight(), 1);
}

TEST_F(CropToolTest, StatusAndCursorsFollowTheBandAndTheFrame)
{
    crop.MouseDown(&frame, GPoint(5, 6), GPoint(5, 6), 8, ToolButtonLeft);
    EXPECT_EQ(frame.cursor, -3);
    crop.MouseMove(&frame, GPoint(15, 26), GPoint(15, 26), 8);
    EXPECT_EQ(frame.cursor, 8);
    // The status shows the band before the move.
    EXPECT_EQ(host.calls.back(), "status (5,6) -> (5,6)  [0,0]");
    crop.MouseMove(&frame, GPoint(25, 26), GPoint(25, 26), 8);
    EXPECT_EQ(host.calls.back(), "status (5,6) -> (16,27)  [11,21]");
    crop.MouseUp(&frame, GPoint(25, 26), GPoint(25, 26), 0, ToolButtonLeft);
    // A corner drag in the session: the resize cursor, and with the button held the status
    // shows the crop rectangle.
    crop.MouseDown(&frame, GPoint(26, 27), GPoint(26, 27), 8, ToolButtonLeft);
    crop.MouseMove(&frame, GPoint(40, 50), GPoint(40, 50), 8);
    EXPECT_EQ(frame.cursor, -11);
    EXPECT_EQ(host.calls.back(), "status (5,6) -> (40,50)  [35,44]");
    crop.MouseUp(&frame, GPoint(40, 50), GPoint(40, 50), 0, ToolButtonLeft);
    EXPECT_EQ(crop.GetCropRect(), GRect(5, 6, 40, 50));
    crop.MouseMove(&frame, GPoint(90, 90), GPoint(90, 90), 0);
    EXPECT_EQ(host.calls.back(), "status   (90,90)");
}

TEST_F(CropToolTest, RefusedSessionLeavesNoShading)
{
    // A crop session lies under another session: a second one is refused.
    ASSERT_TRUE(picture->PushModalSession(new LW::CropModalSession(picture.get(), nullptr, nullptr)));
    ASSERT_TRUE(picture->PushModalSession(new LW::ToolModalSession(picture.get(), GString("tool"))));
    Drag(GPoint(20, 20), GPoint(60, 60));
    EXPECT_FALSE(CropToolMode::IsCropSessionRunning(picture.get()));
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(host.made, 0);
    EXPECT_FALSE(crop.GetDeformationFrame()->IsVisible());
}

TEST_F(CropToolTest, PanelIsEmptyAndTheToolIsTheObjectGroupsCrop)
{
    EXPECT_TRUE(crop.GetParamsDlg()->GetControls().empty());
    EXPECT_TRUE(crop.GetParamsDlg()->GetExtraControls().empty());
    EXPECT_EQ(crop.GetID(), 8);
    EXPECT_EQ(crop.GetGroup(), ToolGroupObject);
    EXPECT_EQ(crop.GetName(), GString("Crop"));
    // The frame's codes as cursors.
    const std::pair<int, int> codes[] = {{0, -12}, {1, -10}, {2, -11}, {3, -9}, {4, 12}, {11, 19}, {12, 20},
                                         {13, 21}, {14, -8}, {15, -3}, {16, -7}, {17, -3}, {-1, -3}};
    for (const auto& [code, cursor] : codes)
        EXPECT_EQ(DeformToolMode::GetCursor(code), cursor) << code;
}

TEST_F(CropToolTest, SessionOutlivingItsToolCallsNothingBack)
{
    auto gone = std::make_unique<CropToolMode>();
    gone->MouseDown(&frame, GPoint(20, 20), GPoint(20, 20), 8, ToolButtonLeft);
    gone->MouseMove(&frame, GPoint(60, 60), GPoint(60, 60), 8);
    gone->MouseUp(&frame, GPoint(60, 60), GPoint(60, 60), 0, ToolButtonLeft);
    ASSERT_TRUE(CropToolMode::IsCropSessionRunning(picture.get()));
    gone.reset();
    // The tool took its shading with it; accepting the orphaned session crops nothing.
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(picture->CloseModalSession(1));
    EXPECT_EQ(picture->GetWidth(), 200);
}
