// The zoom and hand tools, the gradient tool and the horizon tool, driven through a picture
// window that converts like the real one.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "document/Effect.h"
#include "document/EffectFactory.h"
#include "effects/EffectSrv.h"
#include "kit/GcCheckBox.h"
#include "libs/GCL/GResource.h"
#include "tests/tools/ObjectToolTestSupport.h"
#include "tools/GradientToolMode.h"
#include "tools/Gradients.h"
#include "tools/HorizonToolMode.h"
#include "tools/ZoomToolMode.h"

namespace {

class ViewToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.picture = picture.get();
        host.frame = &frame;
    }
    LW::Object* object = nullptr;
    std::unique_ptr<LW::Picture> picture = PictureWithObject(&object);
    ObjToolFrame frame;
    ObjToolHost host;
};

void ClickAt(ToolMode& tool, ToolFrame& frame, const GPoint& p)
{
    const GPoint c = frame.PictureToClient(p);
    tool.MouseDown(&frame, c, p, 8, ToolButtonLeft);
    tool.MouseUp(&frame, c, p, 0, ToolButtonLeft);
}

void DragFromTo(ToolMode& tool, ToolFrame& frame, const GPoint& from, const GPoint& to)
{
    tool.MouseDown(&frame, frame.PictureToClient(from), from, 8, ToolButtonLeft);
    tool.MouseMove(&frame, frame.PictureToClient(to), to, 8);
    tool.MouseUp(&frame, frame.PictureToClient(to), to, 0, ToolButtonLeft);
}

// The program's effects, which the gradient fill paints through.
class GradientToolTest : public ViewToolTest {
protected:
    GradientToolTest() : effects("C:\\Program\\"), previous(LW::SetEffectFactory(&effects)) {}
    ~GradientToolTest() override { LW::SetEffectFactory(previous); }
    EffectSrv effects;
    LW::EffectFactory* previous;
};

} // namespace

TEST_F(ViewToolTest, ZoomClickTakesTheNextStepCentredOnThePoint)
{
    ZoomToolMode zoom;
    struct Case {
        double from;
        double expected;
    };
    const Case cases[] = {{1, 2}, {1.5, 2}, {0.3, 1.0 / 3.0}, {0.1, 0.25}, {15, 20}, {20, 20}};
    for (const Case& c : cases) {
        frame.zoom = c.from;
        ClickAt(zoom, frame, GPoint(30, 20));
        EXPECT_DOUBLE_EQ(frame.zoomAsked, c.expected) << "from " << c.from;
        EXPECT_EQ(frame.centre, GPoint(30, 20));
        EXPECT_FALSE(zoom.GetBand().IsVisible());
    }
    // The window follows the zoom when the setting says so.
    host.windowFit = true;
    frame.zoom = 1;
    ClickAt(zoom, frame, GPoint(1, 1));
    EXPECT_TRUE(frame.resized);
}

TEST_F(ViewToolTest, ZoomDragFillsTheClientAreaWithTheRectangle)
{
    ZoomToolMode zoom;
    struct Case {
        double zoom;
        GPoint from;
        GPoint to;
        double asked;
        GPoint centre;
    };
    const Case cases[] = {
        // 100 x 50 in 800 x 600: the width decides.
        {1, GPoint(10, 20), GPoint(110, 70), 8, GPoint(60, 45)},
        // Dragged backwards: the same rectangle.
        {1, GPoint(110, 70), GPoint(10, 20), 8, GPoint(60, 45)},
        // One pixel high: sy = 600, the width decides again.
        {1, GPoint(0, 0), GPoint(100, 1), 8, GPoint(50, 0)},
        // At 4, a small move inside one pixel: a drag of 0 x 0 (both ratios 10), 40 asked.
        {4, GPoint(5, 5), GPoint(5, 5), 40, GPoint(5, 5)},
    };
    for (const Case& c : cases) {
        frame.zoom = c.zoom;
        zoom.MouseDown(&frame, frame.PictureToClient(c.from), c.from, 8, ToolButtonLeft);
        zoom.MouseMove(&frame, frame.PictureToClient(c.to), c.to, 8);
        zoom.MouseUp(&frame, frame.PictureToClient(c.to), c.to, 0, ToolButtonLeft);
        EXPECT_DOUBLE_EQ(frame.zoomAsked, c.asked) << c.from.x << "," << c.from.y;
        EXPECT_EQ(frame.centre, c.centre);
    }
    EXPECT_DOUBLE_EQ(frame.zoom, 20);
    // The right button opens the view menu and zooms nothing.
    frame.zoomAsked = 0;
    zoom.MouseUp(&frame, GPoint(3, 3), GPoint(3, 3), 0, ToolButtonRight);
    EXPECT_EQ(frame.zoomAsked, 0);
}

TEST_F(ViewToolTest, ZoomPanelButtonsRunTheMainWindowsCommands)
{
    ZoomToolMode zoom;
    auto* panel = static_cast<ZoomToolModeDlg*>(zoom.GetParamsDlg());
    ASSERT_EQ(panel->GetControls().size(), 2u);
    EXPECT_EQ(panel->GetActualSizeButton()->GetHint(), LoadGStr(50308));
    EXPECT_EQ(panel->GetWholePictureButton()->GetHint(), LoadGStr(50309));
    zoom.ZoomTo100();
    zoom.ZoomToFit();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"zoom 100", "zoom fit"}));
}

TEST_F(ViewToolTest, HandScrollsByThePointersTravelAtEveryZoom)
{
    HandToolMode hand;
    EXPECT_EQ(hand.GetParamsDlg(), nullptr);
    EXPECT_EQ(hand.GetName(), GString());
    for (double z : {0.25, 1.0, 3.0}) {
        frame.zoom = z;
        frame.hpos = 100;
        frame.vpos = 40;
        hand.MouseDown(&frame, GPoint(50, 50), GPoint(), 8, ToolButtonLeft);
        hand.MouseMove(&frame, GPoint(20, 70), GPoint(), 8);
        EXPECT_EQ(frame.GetScrollPosition(), GPoint(130, 20)) << z;
        // Without the button held nothing scrolls.
        hand.MouseMove(&frame, GPoint(0, 0), GPoint(), 0);
        EXPECT_EQ(frame.GetScrollPosition(), GPoint(130, 20));
        hand.MouseUp(&frame, GPoint(0, 0), GPoint(), 0, ToolButtonLeft);
        EXPECT_EQ(frame.cursor, -4);
    }
}

TEST_F(ViewToolTest, HorizonAngleAndStatusFollowTheLinesSlope)
{
    HorizonToolMode horizon;
    const GString left = LoadGStr(50391);
    const GString right = LoadGStr(50392);
    struct Case {
        GPoint a;
        GPoint p;
        double degrees;
        GString text;
    };
    const Case cases[] = {
        {GPoint(0, 0), GPoint(100, 10), 354.29, right + ": 5.71"},
        {GPoint(100, 10), GPoint(0, 0), 354.29, right + ": 5.71"},
        {GPoint(0, 10), GPoint(100, 0), 5.71, left + ": 5.71"},
        {GPoint(0, 5), GPoint(100, 5), 360, right + ": 0.00"},
        {GPoint(10, 0), GPoint(10, 50), 90, left + ": 90.00"},
        {GPoint(10, 50), GPoint(10, 0), 270, right + ": 90.00"},
    };
    for (const Case& c : cases) {
        const double d = HorizonToolMode::RotationAngle(c.a, c.p) * 180 / std::numbers::pi;
        EXPECT_NEAR(d, c.degrees, 0.005) << c.a.x << "," << c.a.y << " -> " << c.p.x << "," << c.p.y;
        host.calls.clear();
        horizon.MouseDown(&frame, c.a, c.a, 8, ToolButtonLeft);
        horizon.MouseMove(&frame, c.p, c.p, 8);
        ASSERT_FALSE(host.calls.empty());
        const std::string expected =
            std::string("status ") + ToolMode::FormatPoint(c.p).c_str() + "   " + c.text.c_str() + "\xC2\xB0";
        EXPECT_EQ(host.calls.back(), expected);
        EXPECT_EQ(frame.cursor, 10);
        horizon.MouseUp(&frame, c.p, c.p, 0, ToolButtonRight);
        horizon.EndDrag();
    }
}

TEST_F(ViewToolTest, HorizonReleaseRotatesTheWholePictureOnceUnlessLevel)
{
    HorizonToolMode horizon;
    const int steps = picture->GetStepCount();
    // Level: nothing.
    DragFromTo(horizon, frame, GPoint(10, 30), GPoint(150, 30));
    EXPECT_EQ(picture->GetStepCount(), steps);
    EXPECT_FALSE(horizon.GetLine().IsVisible());
    // Slanted, without the auto crop: one step, the picture grows to hold the turned corners.
    horizon.GetPanel()->GetAutoCropBox()->SetChecked(false);
    DragFromTo(horizon, frame, GPoint(0, 0), GPoint(100, 10));
    EXPECT_EQ(picture->GetStepCount(), steps + 1);
    EXPECT_GT(picture->GetWidth(), 200);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(picture->GetWidth(), 200);
    EXPECT_EQ(picture->GetHeight(), 150);
}

TEST_F(GradientToolTest, GradientFillsTheActiveLayerAlongTheDraggedLine)
{
    GradientToolMode gradient;
    std::unique_ptr<Gradient> colours(Gradients::NewDefault());
    host.gradient = colours.get();
    // The background is the layer filled: the object's cursor says "not allowed" over it.
    picture->SetActiveIndex(0);
    gradient.MouseDown(&frame, GPoint(10, 10), GPoint(10, 10), 8, ToolButtonLeft);
    gradient.MouseMove(&frame, GPoint(60, 50), GPoint(60, 50), 8);
    EXPECT_EQ(frame.cursor, -7);
    gradient.MouseMove(&frame, GPoint(150, 120), GPoint(150, 120), 8);
    EXPECT_EQ(frame.cursor, 7);
    EXPECT_EQ(gradient.GetLine().GetStart(), GPoint(10, 10));
    EXPECT_EQ(gradient.GetLine().GetEnd(), GPoint(150, 120));
    const int steps = picture->GetStepCount();
    PixMapARGB32* shown = picture->GetBackground()->GetPixMap();
    const std::uint32_t before = shown->GetBits()[130 * 200 + 160];
    gradient.MouseUp(&frame, GPoint(60, 50), GPoint(60, 50), 0, ToolButtonLeft);
    EXPECT_EQ(picture->GetStepCount(), steps + 1);
    EXPECT_FALSE(gradient.GetLine().IsVisible());
    // The default gradient ends in opaque black: past the line's end the white turned black.
    EXPECT_NE(shown->GetBits()[130 * 200 + 160], before);
    // A click without a move: a line of length 0 still reaches the fill.
    ClickAt(gradient, frame, GPoint(40, 40));
    EXPECT_EQ(gradient.GetLine().GetStart(), gradient.GetLine().GetEnd());
    EXPECT_EQ(picture->GetStepCount(), steps + 2);
}

TEST_F(GradientToolTest, GradientInAnEffectSessionTellsOnlyTransparencyShowsAndFillsALayerWithoutEffectPlainly)
{
    GradientToolMode gradient;
    std::unique_ptr<Gradient> colours(Gradients::NewDefault());
    host.gradient = colours.get();
    host.effectSession = true;
    gradient.MouseMove(&frame, GPoint(3, 4), GPoint(3, 4), 0);
    EXPECT_EQ(host.calls.back(), std::string("status ") + ToolMode::FormatPoint(GPoint(3, 4)).c_str() +
                                     LoadGStr(49275).c_str());
    // The active layer carries no effect: the fill goes in as outside a session.
    ASSERT_EQ(picture->GetCurrentLayer()->GetEffect(), nullptr);
    const int steps = picture->GetStepCount();
    DragFromTo(gradient, frame, GPoint(0, 0), GPoint(100, 0));
    EXPECT_EQ(picture->GetStepCount(), steps + 1);
}

TEST_F(GradientToolTest, GradientInAnEffectSessionPaintsIntoTheLayersOwnEffect)
{
    GradientToolMode gradient;
    std::unique_ptr<Gradient> colours(Gradients::NewDefault());
    host.gradient = colours.get();
    host.effectSession = true;
    // The object carries the session's effect (brightness and contrast, painted in).
    ASSERT_TRUE(object->AttachEffect(LW::CreateEffect(6, -1), 1));
    const LW::Effect* sessionEffect = object->GetEffect();
    ASSERT_NE(sessionEffect, nullptr);
    const int steps = picture->GetStepCount();
    // A click: a line of length 0 goes to the fill.
    ClickAt(gradient, frame, GPoint(60, 50));
    EXPECT_EQ(gradient.GetLine().GetStart(), gradient.GetLine().GetEnd());
    EXPECT_EQ(picture->GetStepCount(), steps + 1);
    // Filled into that effect: it is still the layer's effect (a fill outside a session attaches
    // a paint effect of its own and takes it off again, and with it the layer's effect).
    EXPECT_EQ(object->GetEffect(), sessionEffect);
}
