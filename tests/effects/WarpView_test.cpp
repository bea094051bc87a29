// The warp dialog's view arithmetic: fitting scale, zoom label and slider, scroll bars, clamping,
// the wheel keeping its point, the mouse's layer point, partial redraws and the checkerboard.
#include <gtest/gtest.h>

#include "effects/WarpView.h"

namespace {

// Checks the warp dialog's view arithmetic without a window: each test fills a WarpView and passes
// it to functions that read it or change its scale and centre. Lw and Lh are the layer size, pw
// and ph the preview size, s the layer pixels per preview pixel, and cx and cy the view centre as
// fractions of the layer. A larger s therefore shows the layer smaller.
WarpView View(int lw, int lh, int pw, int ph, double s = 1)
{
    WarpView v;
    v.Lw = lw;
    v.Lh = lh;
    v.pw = pw;
    v.ph = ph;
    v.s = s;
    return v;
}

TEST(WarpViewTest, TheWholeLayerFitsWithinTheScaleLimits)
{
    const struct {
        int lw, lh, pw, ph;
        double s;
        const char* label;
        int slider;
    } cases[] = {
        {1000, 800, 500, 400, 2, "50%", 34},
        {1000, 900, 500, 400, 2.25, "44%", 32},
        {100, 100, 500, 400, 0.25, "400%", 80},
        {10, 10, 500, 400, 0.1, "1000%", 100},   // shown enlarged, at most 1000 %
        {20000, 100, 500, 400, 10, "10%", 0},    // at most 10 layer pixels a preview pixel
        {500, 400, 500, 400, 1, "100%", 50},
    };
    // The larger of the two side ratios wins, within 0.1 to 10: 1000 x 900 in 500 x 400 gives
    // max(2, 2.25) = 2.25, labelled 100 / 2.25 = 44 %. The slider is logarithmic, 50 - 50 x
    // log10(s) cut to an integer, so s = 2 gives 34.9 and thus 34.
    for (const auto& c : cases) {
        const WarpView v = View(c.lw, c.lh, c.pw, c.ph);
        const double s = warpview::FittingScale(v);
        EXPECT_DOUBLE_EQ(s, c.s) << c.lw;
        EXPECT_EQ(warpview::ZoomLabel(s), GString(c.label)) << c.lw;
        EXPECT_EQ(warpview::ZoomSliderPosition(s), c.slider) << c.lw;
    }
    EXPECT_DOUBLE_EQ(warpview::ZoomOfSlider(50), 1);
    EXPECT_DOUBLE_EQ(warpview::ZoomOfSlider(0), 10);
    EXPECT_NEAR(warpview::ZoomOfSlider(100), 0.1, 1e-12);
    EXPECT_DOUBLE_EQ(warpview::Radius(50, 0.5), 25);
    // The product 10 x 0.05 = 0.5 is raised to 1; below, 100 x 2 comes back as 100.
    EXPECT_DOUBLE_EQ(warpview::Radius(10, 0.05), 1);
    EXPECT_DOUBLE_EQ(warpview::Radius(100, 2), 100);
}

TEST(WarpViewTest, ScrollBarsAppearWhenTheLayerIsWiderThanThePreview)
{
    WarpView v = View(1000, 300, 500, 400);
    const WarpScrollBar h = warpview::HorizontalBar(v);
    EXPECT_TRUE(h.enabled);
    EXPECT_EQ(h.max, 1000);
    EXPECT_EQ(h.page, 500);
    EXPECT_EQ(h.position, 250);
    EXPECT_EQ(h.step, 50);
    EXPECT_FALSE(warpview::VerticalBar(v).enabled);
    v.cx = 0.9;
    // The position is 0.9 x 1000 - 250 = 650. It isn't limited to max - page = 500; keeping the
    // centre in range is left to ClampView.
    EXPECT_EQ(warpview::HorizontalBar(v).position, 650);
    v.s = 2;
    // At scale 2 the layer is exactly 500 preview pixels wide, and an exact fit needs no bar.
    EXPECT_FALSE(warpview::HorizontalBar(v).enabled);

    // Scrolling sets the centre from the position, unless the page would pass the end.
    v = View(1000, 300, 500, 400);
    EXPECT_TRUE(warpview::HorizontalScroll(v, 100, 1000, 500, false));
    EXPECT_DOUBLE_EQ(v.cx, (250 + 100) / 1000.0);
    // Position 500 plus page 500 only reaches the end of 1000, and that is already refused; cx
    // keeps its 0.35.
    EXPECT_FALSE(warpview::HorizontalScroll(v, 500, 1000, 500, false));
    EXPECT_FALSE(warpview::HorizontalScroll(v, 10, 1000, 500, true));
    EXPECT_DOUBLE_EQ(v.cx, 0.35);
    EXPECT_TRUE(warpview::VerticalScroll(v, 0, 900, 401, false));
    // Half of the odd page 401 is cut to 200.
    EXPECT_DOUBLE_EQ(v.cy, 200 / 900.0);
}

TEST(WarpViewTest, TheViewStaysOnTheLayerAndSmallLayersAreCentred)
{
    WarpView v = View(1000, 1000, 500, 400);
    v.cx = 0.1;
    v.cy = 0.95;
    warpview::ClampView(v);
    // Half the preview covers 250 of 1000 columns, so cx can't go below 0.25; vertically 200 of
    // 1000 rows put the upper limit at 0.8.
    EXPECT_DOUBLE_EQ(v.cx, 0.25);
    EXPECT_DOUBLE_EQ(v.cy, 0.8);
    v.s = 4; // the layer is narrower than the preview now
    warpview::ClampView(v);
    EXPECT_DOUBLE_EQ(v.cx, 0.5);
    EXPECT_DOUBLE_EQ(v.cy, 0.5);
    // Zooming by the buttons re-clamps, the slider does not.
    v = View(1000, 1000, 500, 400, 1);
    v.cx = 0.3;
    warpview::ZoomOut(v);
    EXPECT_DOUBLE_EQ(v.s, 1.5);
    // At scale 1.5 half the preview covers 375 columns, which lifts 0.3 to 0.375.
    EXPECT_DOUBLE_EQ(v.cx, 0.375);
    v.cx = 0.3;
    warpview::ZoomSlider(v, 50);
    EXPECT_DOUBLE_EQ(v.cx, 0.3);
    warpview::ZoomIn(v);
    EXPECT_DOUBLE_EQ(v.s, 2.0 / 3);
}

TEST(WarpViewTest, TheWheelKeepsTheLayerPointUnderTheMouse)
{
    WarpView v = View(4000, 3000, 500, 400, 2);
    const double before = warpview::LayerX(v, 120), beforeY = warpview::LayerY(v, 300);
    // One notch divides the scale by 1.5. Preview column 120 shows layer column 1500 + 120 x 2 =
    // 1740; to keep it there the centre has to move from 2000 to about 1913.
    warpview::Wheel(v, 120, 120, 300);
    EXPECT_DOUBLE_EQ(v.s, 2 / 1.5);
    EXPECT_NEAR(warpview::LayerX(v, 120), before, 1e-9);
    EXPECT_NEAR(warpview::LayerY(v, 300), beforeY, 1e-9);
    warpview::Wheel(v, -120, 120, 300);
    EXPECT_NEAR(v.s, 2, 1e-12);
    EXPECT_NEAR(warpview::LayerX(v, 120), before, 1e-9);
}

TEST(WarpViewTest, TheMouseGivesAClampedLayerPoint)
{
    const WarpView v = View(1000, 800, 500, 400, 2); // L = 500 - 500 = 0, T = 0
    EXPECT_EQ(warpview::ViewToLayer(v, 10, 20), GPoint(20, 40));
    EXPECT_EQ(warpview::ViewToLayer(v, 499, 399), GPoint(998, 798));
    // Column 1200 is held at the last one, 999, and row -10 at 0.
    EXPECT_EQ(warpview::ViewToLayer(v, 600, -5), GPoint(999, 0));
}

TEST(WarpViewTest, APartialRedrawCoversThePreviewPixelsOfTheRectangle)
{
    WarpView v = View(1000, 800, 500, 400, 2);
    WarpSpan c = warpview::RedrawColumns(v, WarpRect{100, 50, 199, 80});
    EXPECT_EQ(c.first, 50);
    // 199 / 2 = 99.5 is cut to 99.
    EXPECT_EQ(c.last, 99);
    const WarpSpan r = warpview::RedrawRows(v, WarpRect{100, 50, 199, 80});
    EXPECT_EQ(r.first, 25);
    EXPECT_EQ(r.last, 40);
    c = warpview::RedrawColumns(v, WarpRect{-50, 0, 5000, 0}); // clamped to the preview
    EXPECT_EQ(c.first, 0);
    // The upper clamp is the preview width itself, one past the last column, 499.
    EXPECT_EQ(c.last, 500);
}

TEST(WarpViewTest, TransparentPixelsLieOverAnEightPixelCheckerboard)
{
    EXPECT_EQ(warpview::CheckerValue(0, 0), 144);
    EXPECT_EQ(warpview::CheckerValue(8, 0), 255);
    EXPECT_EQ(warpview::CheckerValue(8, 8), 144);
    // 7 / 8 + 15 / 8 = 0 + 1 is odd, which gives the light square; even sums give 144.
    EXPECT_EQ(warpview::CheckerValue(7, 15), 255);
    EXPECT_EQ(warpview::OverChecker(255, 0, 0), 255);
    // Alpha 128 weighs the colour and the remaining 127 the checkerboard: 43888 / 255 = 172.
    EXPECT_EQ(warpview::OverChecker(144, 200, 128), (144 * 127 + 200 * 128) / 255);
}

} // namespace
