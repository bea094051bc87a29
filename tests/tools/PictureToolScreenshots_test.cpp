// Screenshots for review: the tool-parameter bar with the text tool's and with the lasso's panel,
// and a picture with a magnetic lasso in progress (its fixed outline and the live segment that
// follows the picture's edge to the pointer).
#include "tests/support/ControlScreenshotChecks.h"
#include "tests/support/Screenshots.h"
#include "tests/tools/PictureToolTestSupport.h"

#include "document/LassoToolModalSession.h"
#include "tools/LiveWire.h"
#include "tools/OverlayObjects.h"
#include "tools/SelLassoToolMode.h"
#include "tools/TextToolMode.h"
#include "tools/ToolParamsDlg.h"
#include "tools/ToolParamsTb.h"

namespace {

class PictureToolScreenshotTest : public PictureToolTest {
protected:
    // The bar with the tool's panel, 900 pixels wide, as the main window shows it.
    QImage BarWith(ToolMode& tool)
    {
        ToolParamsTb bar(nullptr);
        Form()->SetBounds(0, 0, 900, 33);
        bar.SetBounds(0, 0, 900, 33);
        bar.SetParentWindow(Form());
        bar.SetToolMode(&tool);
        PaintNow();
        QRect area;
        QImage shot = lwtest::ComposeTopLevels({Form()->Handle()}, &area);
        // The controls stand in one row from 52, left to right in the panel's order, each drawn
        // where it stands: more than its ground shows there.
        int left = 0;
        int drawn = 0;
        for (GcComponent* control : tool.GetParamsDlg()->GetControls()) {
            EXPECT_GT(control->GetLeft(), left);
            left = control->GetLeft();
            if (!control->IsVisible())
                continue;
            const GPoint at = control->ClientToScreen(GPoint(0, 0));
            const QRect place(at.x - area.left(), at.y - area.top(), control->GetWidth(), control->GetHeight());
            EXPECT_GT(lwtest::InkOnGround(shot, place), 6)
                << "the control at " << control->GetLeft() << " (\"" << control->GetCaption().c_str() << "\")";
            ++drawn;
        }
        EXPECT_GE(drawn, 2);
        bar.SetToolMode(nullptr);
        bar.SetParentWindow(nullptr);
        return shot;
    }
};

TEST_F(PictureToolScreenshotTest, TheBarWithTheTextPanelAndWithTheLassoPanel)
{
    TextToolMode text;
    const QImage textShot = BarWith(text);
    ASSERT_FALSE(textShot.isNull());
    EXPECT_EQ(text.GetParamsDlg()->GetControls()[0]->GetLeft(), 52);
    EXPECT_TRUE(lwtest::SaveScreenshot(textShot, "tool_params_text.png"));

    SelLassoToolMode lasso;
    const QImage lassoShot = BarWith(lasso);
    ASSERT_FALSE(lassoShot.isNull());
    EXPECT_TRUE(lwtest::SaveScreenshot(lassoShot, "tool_params_lasso.png"));
}

TEST_F(PictureToolScreenshotTest, APictureWithAMagneticLassoInProgress)
{
    const LW::LiveWireMaker previous = LW::SetLiveWireMaker([] { return std::make_unique<LiveWire>(); });
    LW::Picture* picture = NewPicture(160, 120, 0xFF2A3A5Au);
    // A light disc on a dark ground.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            if ((x - 80) * (x - 80) + (y - 60) * (y - 60) <= 45 * 45)
                FillRect(picture, GRect(x, y, x + 1, y + 1), 0xFFE8C850u);
    SelLassoToolMode tool;
    tool.SetMagnetic(true);
    const GPoint clicks[] = {GPoint(125, 60), GPoint(80, 15), GPoint(35, 60)};
    for (const GPoint& p : clicks) {
        Move(tool, &frame, p);
        Press(tool, &frame, p);
        Release(tool, &frame, p);
    }
    Move(tool, &frame, GPoint(80, 105));
    ASSERT_NE(tool.GetSession(), nullptr);
    EXPECT_GE(tool.GetPolygonOvOb()->GetPointCount(), 60u) << "the outline follows the rim";
    EXPECT_GE(tool.GetLiveSegmentOvOb()->GetPointCount(), 20u);

    // The picture with the tool's overlays, as the renderer draws them, at zoom 2.
    frame.zoom = 2;
    PixMapARGB32 block(GSize(320, 240));
    const PixMapARGB32* source = picture->GetBackground()->GetPixMap();
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            block.GetBits()[y * 320 + x] = source->GetBits()[(y / 2) * 160 + x / 2];
    const OverlayDrawContext context{0, 0, &block};
    for (OverlayObject* overlay : *tool.GetOverlays())
        overlay->Paint(context);
    QImage shot(320, 240, QImage::Format_ARGB32);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            shot.setPixel(x, y, block.GetBits()[y * 320 + x] | 0xFF000000u);
    EXPECT_TRUE(lwtest::SaveScreenshot(shot, "magnetic_lasso_in_progress.png"));
    EXPECT_TRUE(Key(tool, &frame, 27));
    LW::SetLiveWireMaker(previous);
}

} // namespace
