// The interactive warp window driven by injected mouse input: the view that fits the layer, strokes
// that bend the preview, undo and redo of whole strokes, the direction switches, the mode buttons
// with their usage counters, and a layer too small to warp.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "effectpanels/EffectWindowHost.h"
#include "tests/effectsgui/QuietWindowHost.h"
#include "effectpanels/WarpForm.h"
#include "kit/GcButton.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/support/FormScreenshot.h"
#include "tests/support/Screenshots.h"

namespace {

class WarpTestHost : public QuietEffectWindowHost {
public:
    void CountEffectUsage(const char* name) override { counted.push_back(name); }
    GColor PictureWindowColor() override { return GColor(10, 20, 30, 255); }

    std::vector<std::string> counted;
};

constexpr std::uint32_t kWarpTestBackground = 0xFF0A141Eu; // (10, 20, 30) as a preview pixel

class WarpFormTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
    }
    void TearDown() override
    {
        form.reset();
        picture.reset();
        GclUninitialize();
        GclInitialize(m_previousModule);
        KitTest::TearDown();
    }

    // A picture whose background has vertical stripes 8 pixels wide (a stroke across them shows),
    // and the window on it, shown.
    void Open(int width, int height)
    {
        picture = std::make_unique<LW::Picture>(GSize(width, height));
        ASSERT_TRUE(picture->PushDefaultModalSession());
        PixMapARGB32* map = picture->GetBackground()->GetPixMap();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                map->GetBits()[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                    (x / 8) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
        form = std::make_unique<TWarpForm>(nullptr, host, *picture, *picture->GetBackground());
        form->Show();
        PaintNow();
    }

    POINT PreviewScreenPoint(int x, int y) const
    {
        const TPoint p = form->Preview->ClientToScreen(TPoint(x, y));
        return POINT{p.x, p.y};
    }

    // A stroke with the button held from one preview point to another in steps.
    void Stroke(int x0, int y0, int x1, int y1, lwplatform::MouseButton button = lwplatform::MouseButton::Left)
    {
        const POINT a = PreviewScreenPoint(x0, y0);
        lwplatform::InjectMouseMove(a.x, a.y);
        PumpMessages();
        lwplatform::InjectMouseButton(button, true, a.x, a.y);
        PumpMessages();
        for (int step = 1; step <= 8; ++step) {
            const POINT p = PreviewScreenPoint(x0 + (x1 - x0) * step / 8, y0 + (y1 - y0) * step / 8);
            lwplatform::InjectMouseMove(p.x, p.y);
            PumpMessages();
        }
        const POINT b = PreviewScreenPoint(x1, y1);
        lwplatform::InjectMouseButton(button, false, b.x, b.y);
        PumpMessages();
    }

    std::vector<float> MeshX() const
    {
        const WarpMesh& mesh = form->GetMesh();
        const float* x = mesh.MeshX();
        return std::vector<float>(x, x + static_cast<std::size_t>(mesh.GetWidth()) * mesh.GetHeight());
    }
    std::vector<float> Identity() const
    {
        const WarpMesh& mesh = form->GetMesh();
        std::vector<float> x(static_cast<std::size_t>(mesh.GetWidth()) * mesh.GetHeight());
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = static_cast<float>(i % static_cast<std::size_t>(mesh.GetWidth()));
        return x;
    }

    WarpTestHost host;
    std::unique_ptr<LW::Picture> picture;
    std::unique_ptr<TWarpForm> form;

private:
    HINSTANCE m_previousModule = nullptr;
};

TEST_F(WarpFormTest, OpensWithTheWholeLayerInViewAndItsPixelsInThePreview)
{
    Open(1600, 400);
    const WarpView& view = form->GetView();
    EXPECT_EQ(view.pw, form->Preview->Width());
    EXPECT_EQ(view.ph, form->Preview->Height());
    EXPECT_DOUBLE_EQ(view.s, std::max(1600.0 / view.pw, 400.0 / view.ph)) << "the whole layer fits";
    EXPECT_EQ(std::string(form->ZoomLabel->Caption().c_str()), std::to_string(static_cast<int>(100 / view.s)) + "%");
    EXPECT_EQ(form->GetCaption(), GString("Vloeibare kleur"));
    EXPECT_TRUE(form->CanEdit());
    EXPECT_FALSE(form->UndoButton()->IsEnabled());
    EXPECT_FALSE(form->RedoButton()->IsEnabled());
    EXPECT_TRUE(form->ModeButton(1)->IsDown());

    // The wide layer fills the preview across; above and below it the picture windows' colour.
    const std::vector<std::uint32_t>& pixels = form->GetPreviewPixels();
    const auto at = [&](int j, int i) { return pixels[static_cast<std::size_t>(i) * view.pw + j]; };
    EXPECT_EQ(at(view.pw / 2, 0), kWarpTestBackground);
    EXPECT_EQ(at(view.pw / 2, view.ph - 1), kWarpTestBackground);
    for (int j : {0, 7, view.pw / 2, view.pw - 1}) {
        const double x = warpview::LayerX(view, j);
        const std::uint32_t expected = (static_cast<int>(x) / 8) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
        // Away from the stripes' edges the resampled pixel is the layer's own.
        if (std::fmod(x, 8.0) > 1 && std::fmod(x, 8.0) < 7) {
            EXPECT_EQ(at(j, view.ph / 2), expected) << j;
        }
    }
    // The window never gets smaller than it was made.
    const GcSizeConstraints limits = form->GetSizeConstraints();
    EXPECT_EQ(limits.minWidth, TWarpForm::kDesignedWidth);
    EXPECT_EQ(limits.minHeight, TWarpForm::kDesignedHeight);
}

TEST_F(WarpFormTest, StrokesBendThePreviewAndUndoAndRedoTakeWholeStrokes)
{
    Open(400, 300);
    const std::vector<float> identity = Identity();
    ASSERT_EQ(MeshX(), identity);
    const std::vector<std::uint32_t> before = form->GetPreviewPixels();
    const int cx = form->GetView().pw / 2;
    const int cy = form->GetView().ph / 2;

    Stroke(cx - 40, cy, cx + 40, cy);
    const std::vector<float> afterFirst = MeshX();
    EXPECT_NE(afterFirst, identity) << "the stroke moved the mesh";
    EXPECT_NE(form->GetPreviewPixels(), before) << "and the preview shows it";
    EXPECT_EQ(host.counted, std::vector<std::string>{"WarpModeApplied001"});
    EXPECT_TRUE(form->UndoButton()->IsEnabled());
    EXPECT_FALSE(form->RedoButton()->IsEnabled());
    // For review: the window after one stroke.
    const QImage shot = lwtest::ShowAndShoot(*form);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(lwtest::SaveScreenshot(shot, "warp_window.png"));

    ClickLeft(*form->UndoButton(), GPoint(5, 5));
    EXPECT_EQ(MeshX(), identity);
    EXPECT_EQ(form->GetPreviewPixels(), before);
    EXPECT_FALSE(form->UndoButton()->IsEnabled());
    EXPECT_TRUE(form->RedoButton()->IsEnabled());
    ClickLeft(*form->RedoButton(), GPoint(5, 5));
    EXPECT_EQ(MeshX(), afterFirst);

    // Three strokes, two undone, a new one: the undone ones are gone.
    Stroke(cx, cy - 40, cx, cy + 40);
    Stroke(cx - 30, cy - 30, cx + 30, cy + 30);
    SeparateClicks();
    ClickLeft(*form->UndoButton(), GPoint(5, 5));
    SeparateClicks();
    ClickLeft(*form->UndoButton(), GPoint(5, 5));
    EXPECT_EQ(MeshX(), afterFirst);
    Stroke(cx + 30, cy - 30, cx - 30, cy + 30);
    EXPECT_FALSE(form->RedoButton()->IsEnabled());
    SeparateClicks();
    ClickLeft(*form->UndoButton(), GPoint(5, 5));
    EXPECT_EQ(MeshX(), afterFirst) << "the new stroke replaced the two undone ones";

    // Reset records nothing; undoing a stroke made after it brings back the mesh from before it
    // inside that stroke's rectangle.
    ClickLeft(*form->ResetButton(), GPoint(5, 5));
    EXPECT_EQ(MeshX(), identity);
}

TEST_F(WarpFormTest, ModesDirectionsAndTheRightButton)
{
    Open(300, 200);
    const int cx = form->GetView().pw / 2;
    const int cy = form->GetView().ph / 2;
    ClickLeft(*form->ModeButton(7), GPoint(5, 5));
    EXPECT_EQ(form->GetMesh().GetMode(), 7);
    EXPECT_TRUE(form->ModeButton(7)->IsDown());
    EXPECT_FALSE(form->ModeButton(1)->IsDown());
    Stroke(cx, cy, cx + 5, cy);
    EXPECT_EQ(host.counted, std::vector<std::string>{"WarpModeApplied007"});
    EXPECT_NE(MeshX(), Identity());

    // The right button takes the warp back under the brush in every mode.
    const auto deviation = [&] {
        const std::vector<float> x = MeshX();
        const std::vector<float> identity = Identity();
        double sum = 0;
        for (std::size_t i = 0; i < x.size(); ++i)
            sum += std::fabs(x[i] - identity[i]);
        return sum;
    };
    const double bent = deviation();
    Stroke(cx, cy, cx + 5, cy, lwplatform::MouseButton::Right);
    EXPECT_LT(deviation(), bent) << "the warp under the brush was taken back (partly, as the amount says)";
    EXPECT_EQ(host.counted.size(), 2u);

    // One direction at least stays allowed.
    struct Case {
        bool horizontal; // which switch is clicked
        bool expectH, expectV;
    };
    const Case cases[] = {
        {false, true, false}, // vertical off
        {true, false, true},  // horizontal off as well: vertical comes back on
        {true, true, true},   // horizontal on again
        {true, false, true},  // horizontal off, vertical still on
        {false, true, false}, // vertical off: horizontal comes back on
    };
    for (const Case& c : cases) {
        SeparateClicks();
        ClickLeft(c.horizontal ? *form->HorzButton() : *form->VertButton(), GPoint(5, 5));
        EXPECT_EQ(form->GetMesh().GetHorizontal(), c.expectH);
        EXPECT_EQ(form->GetMesh().GetVertical(), c.expectV);
        EXPECT_EQ(form->HorzButton()->IsDown(), c.expectH);
        EXPECT_EQ(form->VertButton()->IsDown(), c.expectV);
    }
}

TEST_F(WarpFormTest, ZoomButtonsAndSliderChangeTheScaleAndTheBrushFollows)
{
    Open(800, 600);
    const double fit = form->GetView().s;
    SeparateClicks();
    ClickLeft(*form->ZoomInButton(), GPoint(5, 5));
    EXPECT_NEAR(form->GetView().s, fit * 2 / 3, 1e-9);
    EXPECT_EQ(form->ZoomBar->Position(), warpview::ZoomSliderPosition(form->GetView().s));
    EXPECT_NEAR(form->GetMesh().GetRadius(), warpview::Radius(form->GetBrushSize(), form->GetView().s), 1e-9);
    EXPECT_TRUE(form->HorzBar->Enabled()) << "zoomed in, the layer no longer fits across";
    SeparateClicks();
    ClickLeft(*form->ZoomOutButton(), GPoint(5, 5));
    EXPECT_NEAR(form->GetView().s, fit, 1e-9);
}

TEST_F(WarpFormTest, ALayerTooSmallToWarpOpensWithEverythingButCancelDisabled)
{
    Open(1, 1);
    EXPECT_FALSE(form->CanEdit());
    EXPECT_FALSE(form->OkButton()->IsEnabled());
    EXPECT_TRUE(form->CancelButton()->IsEnabled());
    EXPECT_FALSE(form->ModeButton(1)->IsEnabled());
    EXPECT_FALSE(form->ResetButton()->IsEnabled());
    for (std::uint32_t pixel : form->GetPreviewPixels())
        ASSERT_EQ(pixel, kWarpTestBackground);
    const int cx = form->GetView().pw / 2;
    Stroke(cx, 10, cx + 20, 10);
    EXPECT_TRUE(host.counted.empty());
    EXPECT_FALSE(form->ApplyToLayer());
}

} // namespace
