// The level meter: level-to-pixel scales, bars with separation, reduction and peak markers coloured
// from the table, the fall-off on the clock, resizing, and the analog needle.
#include "KVControlTest.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVPeakMeterCtrl.h"

#include <climits>
#include <cmath>

namespace {

constexpr COLORREF kMeterBack = RGB(0, 0, 90), kMeterLit = RGB(0, 220, 0), kMeterSeparation = RGB(220, 0, 0);

class PeakMeterTest : public kvtest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(0, 0, 400, 300));
        back = kvtest::Solid(200, 200, kMeterBack);
        lit = kvtest::Solid(200, 200, kMeterLit);
    }
    // A meter of the size at (10, 10) with the whole pictures of that size.
    void Make(CKV_PeakMeterCtrl& meter, int width, int height, DWORD flags, float fullScale = 1.0f)
    {
        ASSERT_TRUE(meter.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 10 + width, 10 + height}, &parent, 9));
        ASSERT_TRUE(meter.Init(9, fullScale, back.get(), lit.get(), flags, RECT{0, 0, width, height}));
    }

    kvtest::ParentWindow parent;
    std::unique_ptr<CKV_DIB> back, lit;
};

TEST_F(PeakMeterTest, LevelsMapToPixelsOnTheThreeScales)
{
    struct Case {
        const char* what;
        DWORD flags;
        float fullScale;
        int endOffset, upperThreshold, lowerThreshold;
        float value;
        int pixel; // on a meter 100 long
    };
    const Case cases[] = {
        {"linear full scale", 0, 1.0f, 10, -10, -70, 1.0f, 90},
        {"linear half", 0, 1.0f, 10, -10, -70, 0.5f, 45},
        {"linear twice the full scale", 0, 1.0f, 10, -10, -70, 2.0f, 100},
        {"linear below 0", 0, 1.0f, 0, -10, -70, -3.0f, 0},
        {"linear not a number", 0, 1.0f, 0, -10, -70, std::nanf(""), 0},
        {"decibels at 0", KVP_LOGARITHMIC, 1.0f, 10, -10, -70, 0.0f, 0},
        {"decibels at -20", KVP_LOGARITHMIC, 1.0f, 10, -10, -70, 0.1f, 54},
        {"decibels at full scale", KVP_LOGARITHMIC, 1.0f, 10, -10, -70, 1.0f, 90},
        {"three zones: 90 of 100", KVP_QELPEAK, 100.0f, 0, -10, -70, 90.0f, 70},
        {"three zones: 30 of 100", KVP_QELPEAK, 100.0f, 0, -10, -70, 30.0f, 10},
        {"three zones: full", KVP_QELPEAK, 100.0f, 0, -10, -70, 100.0f, 100},
        {"three zones: 95 in the upper zone", KVP_QELPEAK, 100.0f, 0, -10, -70, 95.0f, 85},
        {"three zones: 0", KVP_QELPEAK, 100.0f, 0, -10, -70, 0.0f, 0},
        // Thresholds that would divide by zero put the level at the edge of its zone.
        {"three zones: lower threshold at minus full scale", KVP_QELPEAK, 100.0f, 0, -10, -100, 0.0f, 0},
        {"three zones: upper threshold 0", KVP_QELPEAK, 100.0f, 0, 0, -70, 100.0f, 70},
        {"three zones: equal thresholds", KVP_QELPEAK, 100.0f, 0, -40, -40, 60.0f, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKV_PeakMeterCtrl meter;
        Make(meter, 20, 100, c.flags, c.fullScale);
        meter.SetScalePositions(c.endOffset, 0, 0, c.upperThreshold, c.lowerThreshold);
        EXPECT_EQ(meter.LevelToPixel(c.value), c.pixel);
    }
}

TEST_F(PeakMeterTest, BarsLightUpWithSeparationAndPeakMarkersFromTheColourTable)
{
    CKV_PeakMeterCtrl meter;
    Make(meter, 100, 20, KVP_HORIZONTAL | KVP_DRAWSEPARATION | KVP_DRAWPEAKMAX);
    // 0 or 15 bars change nothing.
    meter.SetBars(0, 8, 4, 0, kMeterSeparation);
    meter.SetBars(15, 8, 4, 0, kMeterSeparation);
    EXPECT_EQ(meter.GetBarCount(), 1);
    EXPECT_EQ(meter.GetSeparationColor(), CLR_INVALID);
    meter.SetBars(2, 8, 4, 0, kMeterSeparation);
    ASSERT_EQ(meter.GetBarCount(), 2);
    EXPECT_EQ(meter.GetBar(1).position, 12);
    meter.SetPeakStyle(RGB(255, 255, 0), 5, 1);
    const CKV_PeakMeterCtrl::ColourEntry table[] = {{RGB(255, 0, 255), 30}, {RGB(0, 255, 255), 80}};
    meter.SetColorTable(table, 2);
    EXPECT_EQ(meter.PeakColourAt(20), RGB(255, 0, 255));
    EXPECT_EQ(meter.PeakColourAt(50), RGB(0, 255, 255));
    EXPECT_EQ(meter.PeakColourAt(90), RGB(255, 255, 0));

    meter.SetBarValue(0, 0.5f);
    meter.SetBarColour(1, RGB(200, 100, 0));
    meter.SetBarValue(1, 0.2f);
    kvtest::Canvas canvas(100, 20);
    meter.PaintTo(canvas.dc.GetSafeHdc());
    // Bar 0 (rows 0-7): lit from the lit picture up to 50 except under its marker (45-49), whose
    // inside (inset 1) has the table's colour for 50.
    EXPECT_EQ(canvas.Pixel(10, 3), kMeterLit);
    EXPECT_EQ(canvas.Pixel(44, 3), kMeterLit);
    EXPECT_EQ(canvas.Pixel(45, 3), kMeterBack);
    EXPECT_EQ(canvas.Pixel(47, 3), RGB(0, 255, 255));
    EXPECT_EQ(canvas.Pixel(47, 0), kMeterBack);
    EXPECT_EQ(canvas.Pixel(60, 3), kMeterBack);
    // The separation strip (rows 8-11), then bar 1 in its own colour up to 20 with a marker of the
    // table's colour for 20.
    EXPECT_EQ(canvas.Count(RECT{0, 8, 100, 12}, kMeterSeparation), 400);
    EXPECT_EQ(canvas.Pixel(5, 15), RGB(200, 100, 0));
    EXPECT_EQ(canvas.Pixel(17, 15), RGB(255, 0, 255));
    EXPECT_EQ(canvas.Pixel(30, 15), kMeterBack);
}

TEST_F(PeakMeterTest, ExtremeSizesFromASkinAreKeptToScreenPixels)
{
    CKV_PeakMeterCtrl meter;
    Make(meter, 100, 20, KVP_HORIZONTAL | KVP_DRAWSEPARATION | KVP_DRAWPEAKMAX);
    meter.SetBars(3, INT_MAX, INT_MAX, INT_MAX, kMeterSeparation);
    EXPECT_EQ(meter.GetBar(0).position, 65536);
    EXPECT_EQ(meter.GetBar(0).thickness, 65536);
    meter.SetPeakStyle(RGB(1, 2, 3), INT_MIN, INT_MAX);
    EXPECT_EQ(meter.GetPeakThickness(), -65536);
    meter.SetPeakInset(INT_MAX, INT_MIN, INT_MAX, INT_MIN);
    meter.SetScalePositions(INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN);
    meter.SetBarValue(0, 1.0e30f);
    kvtest::Canvas canvas(100, 20);
    meter.PaintTo(canvas.dc.GetSafeHdc()); // nothing runs over (the sanitizers watch)
    meter.FallOff();
    EXPECT_GE(meter.GetBar(0).litLevel, 0);
}

TEST_F(PeakMeterTest, VerticalReversedAndReducedBarsLightTheirOwnStretch)
{
    struct Case {
        DWORD flags;
        int firstLitRow, lastLitRow; // of 100 rows, the level at 30
    };
    const Case cases[] = {{0, 70, 99}, {KVP_REVERSE, 0, 29}, {KVP_REDUCTION, 50, 69}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        CKV_PeakMeterCtrl meter;
        Make(meter, 10, 100, c.flags);
        meter.SetBarValue(0, 0.3f);
        kvtest::Canvas canvas(10, 100);
        meter.PaintTo(canvas.dc.GetSafeHdc());
        for (int y = 0; y < 100; ++y)
            EXPECT_EQ(canvas.Pixel(5, y) == kMeterLit, y >= c.firstLitRow && y <= c.lastLitRow) << "row " << y;
    }
}

TEST_F(PeakMeterTest, LitLevelsFallOffOnTheTimerAndScaleWithTheSize)
{
    CKV_PeakMeterCtrl meter;
    Make(meter, 100, 10, KVP_HORIZONTAL | KVP_TIMED_RECOIL);
    meter.SetBarValue(0, 0.5f);
    EXPECT_EQ(meter.GetBar(0).litLevel, 50);
    kvtest::Advance(79);
    EXPECT_EQ(meter.GetBar(0).litLevel, 50);
    kvtest::Advance(1);
    EXPECT_EQ(meter.GetBar(0).litLevel, 45); // 5 % of the length per tick
    kvtest::Advance(80 * 8);
    EXPECT_EQ(meter.GetBar(0).litLevel, 5);
    kvtest::Advance(80);
    EXPECT_EQ(meter.GetBar(0).litLevel, 0);
    EXPECT_FLOAT_EQ(meter.GetBar(0).barValue, 0.5f); // the peak marker stays

    meter.SetBarValue(0, 0.4f);
    meter.SetWindowPos(nullptr, 0, 0, 250, 10, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(meter.GetLength(), 250);
    EXPECT_EQ(meter.GetBar(0).litLevel, 100);
}

TEST_F(PeakMeterTest, TheAnalogNeedleRisesAtOnceFallsByStepsAndIsDrawnBetweenTheArcs)
{
    CKV_PeakMeterCtrl meter;
    Make(meter, 120, 60, KVP_VOLTMETER, 1000.0f);
    struct Case {
        float value;
        int index;
    };
    // -15 dB of 1000 is 177.8279; 0 dB gives 256 (drawn at 255); -40 dB is on the lower slope;
    // below 2 the index is 0.
    const Case cases[] = {{177.82794f, 128}, {1000.0f, 256}, {10.0f, 85}, {2.0f, 61}, {1.99f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(meter.NeedleIndexFor(c.value), c.index) << c.value;

    meter.SetNeedleValue(177.82794f);
    EXPECT_EQ(meter.GetNeedleIndex(), 128);
    meter.SetNeedleValue(20.0f); // lower: the needle does not drop at once
    EXPECT_EQ(meter.GetNeedleIndex(), 128);
    kvtest::Advance(50);
    EXPECT_EQ(meter.GetNeedleIndex(), 123);

    // The needle is a white line from the first arc's point to the second arc's.
    kvtest::Canvas canvas(120, 60);
    meter.PaintTo(canvas.dc.GetSafeHdc());
    const auto [inner, outer] = meter.NeedlePoints(meter.GetNeedleIndex());
    EXPECT_EQ(canvas.Pixel(inner.x, inner.y), RGB(255, 255, 255));
    EXPECT_GT(canvas.Count(RGB(255, 255, 255)), 20);
    EXPECT_LT(outer.y, inner.y); // the tip lies above the pivot's side
    // The start of the dial is at the left, its end at the right.
    EXPECT_LT(meter.NeedlePoints(0).second.x, 60);
    EXPECT_GT(meter.NeedlePoints(255).second.x, 60);
}

// Per channel within one step of the rounding.
bool PeakMeterNear(COLORREF a, COLORREF b, int tolerance = 1)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

COLORREF PeakMeterMix(COLORREF over, COLORREF under, int alpha)
{
    auto mix = [&](int o, int u) { return (o * alpha + u * (255 - alpha) + 127) / 255; };
    return RGB(mix(GetRValue(over), GetRValue(under)), mix(GetGValue(over), GetGValue(under)),
               mix(GetBValue(over), GetBValue(under)));
}

TEST_F(PeakMeterTest, TheLitLayerIsBlendedOverTheBackgroundWhereTheSystemBlends)
{
    struct Case {
        const char* what;
        DWORD flags;
        bool systemBlends;
        COLORREF litPixel;
    };
    const Case cases[] = {
        {"blended with 140", KVP_HORIZONTAL | KVP_USE_ALPHABLENDING, true, PeakMeterMix(kMeterLit, kMeterBack, 140)},
        {"no system blending: opaque", KVP_HORIZONTAL | KVP_USE_ALPHABLENDING, false, kMeterLit},
        {"not asked for", KVP_HORIZONTAL, true, kMeterLit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        library.reset(); // the library looks the optional functions up when it starts
        lwplatform::SetOptionalFunctionAvailable("AlphaBlend", c.systemBlends);
        library = std::make_unique<CKVGUIUtils>();
        CKV_PeakMeterCtrl meter;
        Make(meter, 100, 20, c.flags);
        meter.SetBarValue(0, 0.5f);
        kvtest::Canvas canvas(100, 20);
        meter.PaintTo(canvas.dc.GetSafeHdc());
        EXPECT_TRUE(PeakMeterNear(canvas.Pixel(20, 10), c.litPixel)) << std::hex << canvas.Pixel(20, 10);
        EXPECT_EQ(canvas.Pixel(70, 10), kMeterBack);
    }
    lwplatform::SetOptionalFunctionAvailable("AlphaBlend", true);
}

TEST_F(PeakMeterTest, WithFadingOldLitPartsFadeIntoTheBackgroundPaintByPaint)
{
    CKV_PeakMeterCtrl meter;
    Make(meter, 100, 20, KVP_HORIZONTAL | KVP_ANALOGFADING);
    meter.SetBarValue(0, 0.5f);
    kvtest::Canvas canvas(100, 20);
    meter.PaintTo(canvas.dc.GetSafeHdc()); // the background once, the lit part over it
    EXPECT_EQ(canvas.Pixel(40, 10), kMeterLit);
    EXPECT_EQ(canvas.Pixel(80, 10), kMeterBack);
    meter.FallOff(); // 50 - 5 = 45
    ASSERT_EQ(meter.GetBar(0).litLevel, 45);
    meter.PaintTo(canvas.dc.GetSafeHdc());
    // Pixels no longer lit keep the last picture with the background laid over it at 27 of 255.
    EXPECT_TRUE(PeakMeterNear(canvas.Pixel(47, 10), PeakMeterMix(kMeterBack, kMeterLit, 27)))
        << std::hex << canvas.Pixel(47, 10);
    EXPECT_EQ(canvas.Pixel(40, 10), kMeterLit); // still lit: drawn over the faded picture
    for (int i = 0; i < 60; ++i)
        meter.PaintTo(canvas.dc.GetSafeHdc());
    EXPECT_TRUE(PeakMeterNear(canvas.Pixel(47, 10), kMeterBack, 5)) << std::hex << canvas.Pixel(47, 10);
}

} // namespace
