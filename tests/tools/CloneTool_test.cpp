// The clone brush on real pictures, checked on pixels: defining the source, the offset the first
// stroke fixes and later strokes keep, Shift with the left button, a deleted source layer, source
// and destination in two windows with the marker in the source window, and a tool that dies before
// its source layer.
#include "tests/tools/BrushToolsSupport.h"

#include <algorithm>

#include "libs/GCL/GFunctor.h"
#include "tools/CloneToolMode.h"
#include "tools/OverlayObjects.h"

namespace {

// A window that keeps the overlays attached to it.
class CloneOverlayListFrame : public FakeToolFrame {
public:
    // Calls the base first, so whatever the fake frame records stays intact, then notes the
    // overlay. A second attach of the same overlay gives a second entry, which a size check of 1
    // would catch.
    void AddOverlay(OverlayObject* overlay) override
    {
        FakeToolFrame::AddOverlay(overlay);
        attached.push_back(overlay);
    }
    void RemoveOverlay(OverlayObject* overlay) override
    {
        FakeToolFrame::RemoveOverlay(overlay);
        // Drops each entry equal to the overlay and does nothing if it was not attached.
        attached.erase(std::remove(attached.begin(), attached.end(), overlay), attached.end());
    }
    // Plain pointers, not owned: the list only mirrors what is attached at the moment.
    std::vector<OverlayObject*> attached;
};

class CloneToolTest : public BrushToolTest {
protected:
    void SetUp() override
    {
        BrushToolTest::SetUp();
        tool = std::make_unique<CloneToolMode>();
        tool->SetBrush(HardBrush(5));
    }
    void TearDown() override
    {
        // The tool goes before the base fixture is torn down. A test that has already reset it is
        // fine, since resetting an empty pointer does nothing.
        tool.reset();
        BrushToolTest::TearDown();
    }
    static std::uint32_t At(const PixelsBrushTools& pixels, int x, int y)
    {
        // Row-major index for pictures exactly 200 pixels wide, with no range check: (151, 121) is
        // 121 * 200 + 151 = 24351.
        return pixels[static_cast<std::size_t>(y) * 200 + x];
    }
    // Reads the background afresh on each call, so it shows the latest stroke, while snapshots
    // taken earlier keep the old pixels.
    std::uint32_t Now(int x, int y) const { return At(LayerPixelsBrushTools(*picture->GetBackground()), x, y); }
    // A click: press and release at one point.
    void Click(const GPoint& p, int button, std::uint8_t shift = 0, ToolFrame* in = nullptr)
    {
        // Without an explicit window the click goes to the fixture's own frame.
        ToolFrame* f = in ? in : &frame;
        tool->MouseDown(f, p, p, shift, button);
        tool->MouseUp(f, p, p, shift, button);
    }
    // Asks by removing: a functor equal to the tool's registration is taken off, and the result
    // tells whether there was one. The question therefore changes the layer, and true followed by
    // false proves a single registration.
    bool ForgetSourceRegistered(LW::Layer& layer, CloneToolMode* which)
    {
        return layer.RemoveDestructionListener(
            GFunctor1_void<CloneToolMode, LW::Layer*>(which, &CloneToolMode::ForgetSource));
    }
    std::unique_ptr<CloneToolMode> tool;
};

TEST_F(CloneToolTest, TheFirstStrokeFixesTheOffsetAndLaterStrokesKeepIt)
{
    const PixelsBrushTools original = LayerPixelsBrushTools(*picture->GetBackground());
    const int steps = picture->GetStepCount();
    Click(GPoint(100, 100), ToolButtonRight);
    EXPECT_EQ(LayerPixelsBrushTools(*picture->GetBackground()), original) << "defining paints nothing";
    EXPECT_EQ(picture->GetStepCount(), steps);
    EXPECT_TRUE(tool->IsOffsetPending());
    EXPECT_EQ(tool->GetSourceLayer(), picture->GetBackground());

    // Press and release are sent separately here, because the effect and the marker exist only
    // between them.
    tool->MouseDown(&frame, GPoint(150, 120), GPoint(150, 120), 0, ToolButtonLeft);
    ASSERT_NE(picture->GetBackground()->GetEffect(), nullptr);
    EXPECT_EQ(picture->GetBackground()->GetEffect()->GetId(), 34);
    // The offset is source minus press point: (100, 100) - (150, 120) = (-50, -20).
    EXPECT_EQ(tool->GetOffset(), GPoint(-50, -20));
    EXPECT_FALSE(tool->IsOffsetPending());
    EXPECT_TRUE(tool->IsMarkerShown());
    EXPECT_EQ(tool->GetMarker()->GetPosition().x, 100);
    EXPECT_EQ(tool->GetMarker()->GetPosition().y, 100);
    tool->MouseUp(&frame, GPoint(150, 120), GPoint(150, 120), 0, ToolButtonLeft);
    EXPECT_FALSE(tool->IsMarkerShown());
    EXPECT_EQ(picture->GetStepCount(), steps + 1);
    EXPECT_STREQ(picture->GetUndoName().c_str(), LoadGStr(49639).c_str());
    EXPECT_EQ(Now(150, 120), At(original, 100, 100));
    // A neighbour under the same brush dab shows that the copy keeps its alignment, not just one
    // pixel.
    EXPECT_EQ(Now(151, 121), At(original, 101, 101));

    // Later strokes keep the offset: (60, 40) copies from (10, 20); (10, 10) would copy from
    // (-40, -10), outside the picture, so its pixels stay.
    PixelsBrushTools before = LayerPixelsBrushTools(*picture->GetBackground());
    Click(GPoint(60, 40), ToolButtonLeft);
    EXPECT_EQ(tool->GetOffset(), GPoint(-50, -20));
    EXPECT_EQ(Now(60, 40), At(before, 10, 20));
    // A new snapshot is needed, since the stroke at (60, 40) has just changed the background.
    before = LayerPixelsBrushTools(*picture->GetBackground());
    Click(GPoint(10, 10), ToolButtonLeft);
    EXPECT_EQ(LayerPixelsBrushTools(*picture->GetBackground()), before);
}

TEST_F(CloneToolTest, ShiftLeftDefinesAndPaintsAtOnceWithTheOffsetInForceBefore)
{
    Click(GPoint(100, 100), ToolButtonRight);
    Click(GPoint(150, 120), ToolButtonLeft);
    PixelsBrushTools before = LayerPixelsBrushTools(*picture->GetBackground());
    Click(GPoint(80, 60), ToolButtonLeft, 1);
    // The old offset still applies: (80 - 50, 60 - 20) = (30, 40).
    EXPECT_EQ(Now(80, 60), At(before, 30, 40)) << "painted with (-50, -20)";
    EXPECT_TRUE(tool->IsOffsetPending());
    EXPECT_EQ(tool->GetSourcePoint(), GPoint(80, 60));
    // Taken after the Shift stroke, because the next source point (80, 60) lies in the pixels that
    // stroke painted.
    before = LayerPixelsBrushTools(*picture->GetBackground());
    Click(GPoint(120, 100), ToolButtonLeft);
    // The new source point gives (80, 60) - (120, 100) = (-40, -40).
    EXPECT_EQ(tool->GetOffset(), GPoint(-40, -40));
    EXPECT_EQ(Now(120, 100), At(before, 80, 60));
    // Three definitions in this window on this layer: one listener.
    EXPECT_TRUE(ForgetSourceRegistered(*picture->GetBackground(), tool.get()));
    EXPECT_FALSE(ForgetSourceRegistered(*picture->GetBackground(), tool.get()));
}

TEST_F(CloneToolTest, ADeletedSourceLayerLeavesAStrokeWithoutMarkerAndPixels)
{
    LW::Object* object = AddObject(GPoint(100, 20), GSize(60, 60));
    // The source is taken from the active layer, so the object has to be active before the right
    // click.
    picture->SetActiveIndex(picture->IndexOf(object));
    Click(GPoint(120, 40), ToolButtonRight);
    ASSERT_EQ(tool->GetSourceLayer(), object);
    ASSERT_TRUE(picture->RemoveLayerDirect(object, true));
    EXPECT_EQ(tool->GetSourceLayer(), nullptr);
    EXPECT_EQ(tool->GetSourceFrame(), nullptr);
    // Losing the source also cancels the pending offset, so the next press has nothing to fix.
    EXPECT_FALSE(tool->IsOffsetPending());

    const PixelsBrushTools before = LayerPixelsBrushTools(*picture->GetBackground());
    tool->MouseDown(&frame, GPoint(30, 30), GPoint(30, 30), 0, ToolButtonLeft);
    EXPECT_FALSE(tool->IsMarkerShown());
    tool->MouseMove(&frame, GPoint(60, 30), GPoint(60, 30), kBrushToolsHeldLeft);
    tool->MouseUp(&frame, GPoint(60, 30), GPoint(60, 30), 0, ToolButtonLeft);
    EXPECT_EQ(LayerPixelsBrushTools(*picture->GetBackground()), before);
}

TEST_F(CloneToolTest, FromAnotherWindowTheMarkerShowsThereDuringTheStrokeOnly)
{
    CloneOverlayListFrame sourceFrame;
    LW::Picture source(GSize(200, 160));
    source.PushDefaultModalSession();
    // One flat colour tells this picture from the destination, so the pixel check proves which
    // picture was copied, not which position.
    source.GetBackground()->GetPixMap()->Fill(GColor(250, 20, 120, 255));
    sourceFrame.picture = &source;
    // The host's current window is switched along with the window clicked in, and back again
    // before the stroke.
    host.frame = &sourceFrame;
    Click(GPoint(100, 100), ToolButtonRight, 0, &sourceFrame);
    EXPECT_EQ(tool->GetSourceFrame(), &sourceFrame);

    host.frame = &frame;
    const std::uint32_t sourcePixel = LayerPixelsBrushTools(*source.GetBackground())[100 * 200 + 100];
    tool->MouseDown(&frame, GPoint(40, 50), GPoint(40, 50), 0, ToolButtonLeft);
    // Asserted, not expected, because the next line indexes the list.
    ASSERT_EQ(sourceFrame.attached.size(), 1u);
    EXPECT_EQ(sourceFrame.attached[0], tool->GetMarker());
    const int repaints = sourceFrame.repaints;
    tool->MouseMove(&frame, GPoint(41, 50), GPoint(41, 50), kBrushToolsHeldLeft);
    EXPECT_GT(sourceFrame.repaints, repaints) << "the source window follows the marker";
    // The offset is (100, 100) - (40, 50) = (60, 50), so a pointer at x 41 puts the marker at 101.
    EXPECT_EQ(tool->GetMarker()->GetPosition().x, 101);
    tool->MouseUp(&frame, GPoint(41, 50), GPoint(41, 50), 0, ToolButtonLeft);
    EXPECT_TRUE(sourceFrame.attached.empty());
    EXPECT_EQ(Now(40, 50), sourcePixel);
    // The source window's own picture is untouched.
    EXPECT_EQ(LayerPixelsBrushTools(*source.GetBackground())[100 * 200 + 100], sourcePixel);
    // The source window and picture are locals that die at the end of this test, before TearDown,
    // so the tool that refers to them has to go first.
    tool.reset();
}

TEST_F(CloneToolTest, AToolDeletedBeforeItsSourceLayerLeavesNoCallbackBehind)
{
    Click(GPoint(100, 100), ToolButtonRight);
    // Kept only as an address to compare registrations with; it is not followed once the tool is
    // gone.
    CloneToolMode* gone = tool.get();
    tool.reset();
    EXPECT_FALSE(ForgetSourceRegistered(*picture->GetBackground(), gone));
    // The layer dies after the tool: nothing calls into it.
    picture.reset();
    // The frame still holds the address of the destroyed picture, so it is cleared before
    // teardown.
    frame.picture = nullptr;
}

} // namespace
