// The small controls of the effect panels: the histogram's columns and scale (with the guards for
// wide and tiny controls and for counts of large pictures), the direction dial's angles, the range
// bar's marker choice and drag, and the grey ramp.
#include "ControlsTestSupport.h"

#include "controls/DirectionControl.h"
#include "controls/GradientBar.h"
#include "controls/HiLoBar.h"
#include "controls/Histogram.h"

namespace {

constexpr COLORREF kHistogramBack = RGB(0xDD, 0xDD, 0xDD);

class PanelControlsTest : public ControlsTest {
protected:
    template <class T>
    T* Make(int left, int top, int width, int height)
    {
        TForm* form = Form(400, 300);
        auto* control = new T(form);
        control->SetParent(form);
        control->SetBounds(left, top, width, height);
        return control;
    }
};

// ---- Histogram --------------------------------------------------------------------------------

TEST_F(PanelControlsTest, EmptyHistogramDrawsFlatLines)
{
    auto* h = Make<THistogram>(10, 10, 258, 130);
    EXPECT_EQ(h->Width(), 258);
    h->SetRed(false);
    h->SetGreen(false);
    h->SetBlue(false);
    EXPECT_EQ(ControlPixel(h, 100, 128), RGB(0, 0, 0)); // the grey curve along H - 2
    EXPECT_EQ(ControlPixel(h, 100, 127), kHistogramBack);
    EXPECT_EQ(ControlPixel(h, 100, 64), kHistogramBack);
    h->SetGray(false);
    EXPECT_EQ(ControlPixel(h, 100, 128), kHistogramBack);
}

// 258 pixels wide: one level per inner column. Narrower: column j shows level ((j + 1) 256) / P - 1
// only. Wider: the first columns show level 0 (no read before the counts).
TEST_F(PanelControlsTest, HistogramColumnsShowTheirLevels)
{
    struct Case {
        int width;
        int level;  // the level with a count
        int column; // the pixel column that shows it
        bool shown;
    };
    const Case cases[] = {
        {258, 0, 1, true}, {258, 200, 201, true}, {130, 101, 51, true}, {130, 100, 51, false},
        {300, 0, 1, true}, {300, 0, 2, true},
    };
    for (const Case& c : cases) {
        auto* h = Make<THistogram>(10, 10, c.width, 130);
        h->SetGray(false);
        h->SetGreen(false);
        h->SetBlue(false);
        h->SetSolidRed(true);
        h->Counts()[c.level] = 1000;
        h->Counts()[255] = 1000;
        h->Invalidate();
        EXPECT_EQ(ControlPixel(h, c.column, 60) == RGB(255, 0, 0), c.shown) << c.width << " " << c.level;
        delete h;
    }
}

// All curves share the largest count; a level of 24 million counts (a flat 24 MP picture) still
// reaches the top instead of overflowing.
TEST_F(PanelControlsTest, HistogramScalesLargeCountsIn64Bits)
{
    auto* h = Make<THistogram>(10, 10, 258, 130);
    h->SetGray(false);
    h->SetSolidRed(true);
    h->SetSolidBlue(true);
    h->Counts()[5] = 24000000;            // red level 5
    h->Counts()[512 + 9] = 12000000;      // blue level 9: half the height
    h->Invalidate();
    EXPECT_EQ(ControlPixel(h, 6, 2), RGB(255, 0, 0));
    EXPECT_EQ(ControlPixel(h, 10, 66), RGB(0, 0, 255)); // v = 64: bar from H - 1 up to row 64
    EXPECT_EQ(ControlPixel(h, 10, 62), kHistogramBack);
}

// Controls of two pixels or less have no plot (nothing to scale by): the fill and frame alone.
TEST_F(PanelControlsTest, TinyHistogramPaintsOnlyItsFrame)
{
    for (int w : {1, 2}) {
        auto* h = Make<THistogram>(10, 10, w, w);
        h->Counts()[0] = 5;
        h->Invalidate();
        EXPECT_EQ(ControlPixel(h, 0, 0), w == 2 ? ColorToRGB(clBtnShadow) : kHistogramBack) << w;
        delete h;
    }
}

// ---- Direction control ----------------------------------------------------------------------

TEST_F(PanelControlsTest, DirectionOfAPointAroundTheCentre)
{
    struct Case {
        int dx, dy, low, high;
    };
    const Case cases[] = {
        {5, 0, 9000, 9000}, {0, 5, 18000, 18000}, {0, -5, 0, 0}, {-5, 0, 27000, 27000}, {0, 0, 9000, 9000},
        {5, 5, 13500, 13500}, {3, 9, 9001, 17999}, {-5, -5, 31500, 31500}, {-2, -9, 27001, 35999},
        {5, -5, 4500, 4500}, {-5, 5, 22500, 22500},
    };
    for (const Case& c : cases) {
        const int d = TDirectionControl::DirectionAt(c.dx, c.dy);
        EXPECT_GE(d, c.low) << c.dx << "," << c.dy;
        EXPECT_LE(d, c.high) << c.dx << "," << c.dy;
    }
}

TEST_F(PanelControlsTest, DirectionFollowsTheMouseAndSetDirectionKeepsTheSign)
{
    auto* dial = Make<TDirectionControl>(20, 20, 39, 39);
    int changes = 0;
    dial->OnChange = [&](TObject*) { ++changes; };
    PressAt(dial, 30, 19);
    EXPECT_EQ(dial->GetDirection(), 9000);
    EXPECT_EQ(changes, 1);
    MouseAt(dial, 19, 35);
    EXPECT_EQ(dial->GetDirection(), 18000);
    MouseAt(dial, 19, 2);
    EXPECT_EQ(dial->GetDirection(), 0);
    EXPECT_EQ(changes, 3);
    ReleaseAt(dial, 19, 2);
    MouseAt(dial, 2, 19);
    EXPECT_EQ(dial->GetDirection(), 0);
    EXPECT_EQ(changes, 3);

    // The pointer (length 13 from the centre (19, 19)) of 9000 points right; of -9000 left.
    dial->SetDirection(9000);
    EXPECT_EQ(ControlPixel(dial, 26, 19), RGB(0, 0, 0));
    EXPECT_NE(ControlPixel(dial, 12, 19), RGB(0, 0, 0));
    for (auto [value, stored] : {std::pair{36000, 0}, std::pair{-9000, -9000}, std::pair{45000, 9000}}) {
        dial->SetDirection(value);
        EXPECT_EQ(dial->GetDirection(), stored);
    }
    dial->SetDirection(-9000);
    EXPECT_EQ(ControlPixel(dial, 12, 19), RGB(0, 0, 0));
    EXPECT_NE(ControlPixel(dial, 26, 19), RGB(0, 0, 0));
    EXPECT_EQ(changes, 3);
}

// ---- Range bar --------------------------------------------------------------------------------

// 266 pixels wide: a level v lies at pixel 5 + v.
TEST_F(PanelControlsTest, RangeBarPressTakesTheNearMarkerLowFirst)
{
    auto* bar = Make<THiLoBar>(10, 10, 266, 20);
    int changes = 0;
    bar->OnChange = [&](TObject*) { ++changes; };
    struct Case {
        int lo, hi, press, lo2, hi2;
    };
    const Case cases[] = {
        {0, 255, 5 + 120, 0, 255},    // far from both: nothing moves
        {100, 104, 5 + 102, 102, 104}, // both in reach: the low one
        {100, 200, 5 + 196, 100, 196}, // the high one
        {100, 200, 5 + 105, 105, 200}, // 5 levels off still takes
        {100, 200, 5 + 106, 100, 200}, // 6 levels off does not
    };
    for (const Case& c : cases) {
        bar->SetPositionLo(c.lo);
        bar->SetPositionHi(c.hi);
        const int before = changes;
        PressAt(bar, c.press, 10);
        ReleaseAt(bar, c.press, 10);
        EXPECT_EQ(bar->PositionLo(), c.lo2) << c.press;
        EXPECT_EQ(bar->PositionHi(), c.hi2) << c.press;
        EXPECT_EQ(changes, before + 1);
    }
}

TEST_F(PanelControlsTest, RangeBarDragClampsAndSettersDoNotNotify)
{
    auto* bar = Make<THiLoBar>(10, 10, 266, 20);
    int changes = 0;
    bar->OnChange = [&](TObject*) { ++changes; };
    PressAt(bar, 5 + 250, 10);
    MouseAt(bar, 5 + 300, 10);
    EXPECT_EQ(bar->PositionHi(), 255);
    MouseAt(bar, -40, 10); // the high marker passes the low one
    EXPECT_EQ(bar->PositionHi(), 0);
    EXPECT_EQ(bar->PositionLo(), 0);
    ReleaseAt(bar, -40, 10);
    MouseAt(bar, 100, 10);
    EXPECT_EQ(bar->PositionHi(), 0);
    EXPECT_EQ(changes, 3);

    bar->SetPositionLo(300);
    EXPECT_EQ(bar->PositionLo(), 255);
    bar->SetPositionHi(-5);
    EXPECT_EQ(bar->PositionHi(), 0);
    EXPECT_EQ(changes, 3);
}

TEST_F(PanelControlsTest, RangeBarMarkersLowSolidHighHollow)
{
    auto* bar = Make<THiLoBar>(10, 10, 266, 20);
    bar->SetPositionLo(50);
    bar->SetPositionHi(150);
    const COLORREF back = RGB(0xD7, 0xDE, 0xEE);
    // Pointing up: apex at row 10, base on row 19.
    EXPECT_EQ(ControlPixel(bar, 55, 16), RGB(0, 0, 0));
    EXPECT_EQ(ControlPixel(bar, 155, 16), back);
    EXPECT_EQ(ControlPixel(bar, 155, 19), RGB(0, 0, 0));
    EXPECT_EQ(ControlPixel(bar, 55, 5), back);
    bar->SetDown(true); // pointing down: apex on row 19, base on row 10
    EXPECT_EQ(ControlPixel(bar, 155, 10), RGB(0, 0, 0));
    EXPECT_EQ(ControlPixel(bar, 151, 19), back);
    EXPECT_EQ(ControlPixel(bar, 53, 12), RGB(0, 0, 0));
}

TEST_F(PanelControlsTest, NarrowRangeBarDoesNotDivideByZero)
{
    for (int w : {11, 5, 0}) {
        auto* bar = Make<THiLoBar>(10, 10, w, 20);
        EXPECT_GE(bar->PositionAt(3), 0);
        EXPECT_LE(bar->PositionAt(3), 255);
        bar->Repaint();
        PaintNow();
        delete bar;
    }
}

// ---- Grey ramp --------------------------------------------------------------------------------

TEST_F(PanelControlsTest, GreyRampRunsBlackToWhiteAcrossAndWhiteToBlackDown)
{
    auto* bar = Make<TGradientBar>(10, 10, 100, 12);
    EXPECT_EQ(ControlPixel(bar, 1, 5), RGB(0, 0, 0));
    EXPECT_EQ(ControlPixel(bar, 98, 5), RGB(255, 255, 255));
    EXPECT_EQ(ControlPixel(bar, 50, 5), RGB(128, 128, 128)); // a = 49 x 255 / 97
    bar->SetBounds(10, 10, 12, 100);
    bar->SetOrientation(gbVertical);
    EXPECT_EQ(ControlPixel(bar, 5, 1), RGB(255, 255, 255));
    EXPECT_EQ(ControlPixel(bar, 5, 98), RGB(0, 0, 0));
    bar->SetBounds(10, 10, 3, 12);
    bar->SetOrientation(gbHorizontal);
    EXPECT_EQ(ControlPixel(bar, 1, 5), RGB(0, 0, 0)); // length 3: a = 0, then 255 under the frame
}

} // namespace
