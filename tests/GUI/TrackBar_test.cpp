// The kit's track bar on injected input: the thumb's geometry (degenerate ranges and widths
// included), the tracking and finished callbacks with the press position, the default position on
// a double click, wheel and arrow steps, and the bar painted from the program's bitmaps.
#include "kit/GcTrackBar.h"

#include "platform/vcl/Graphics.h"
#include "platform/win32/WinResource.h"
#include "tests/GUI/KitTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

namespace {

// Keeps the order of the reports as well as their values, so a test can compare a whole gesture at
// once. The position is read inside the callback, so the bar must already hold the new value when
// it reports.
struct Changes {
    std::vector<std::pair<int, bool>> calls; // position, tracking
    void OnChange(GcTrackBar* bar, bool tracking) { calls.emplace_back(bar->GetPosition(), tracking); }
};

// 111 pixels wide with the 11-pixel thumb: 100 pixels of travel, so on the range 0..100 a thumb x
// is its position.
constexpr int kWidth = 111;

class TrackBarTest : public KitTest {
protected:
    // The bar sits at (10, 10), so points relative to the bar and to the form differ. The functor
    // keeps the address of changes, which has to be there whenever the bar reports. Waiting
    // messages are handled before a test injects input.
    void Place(GcTrackBar& bar, Changes& changes, int width = kWidth, int height = 20)
    {
        bar.SetBounds(10, 10, width, height);
        bar.SetParentWindow(Form());
        bar.SetOnChange(new GFunctor2_void<Changes, GcTrackBar*, bool>(&changes, &Changes::OnChange));
        PumpMessages();
    }
};

std::unique_ptr<TBitmap> ProgramBitmap(const char* name)
{
    auto bitmap = std::make_unique<TBitmap>();
    // The resource comes from the running program's own module. A failed load is recorded with its
    // name but does not stop the test.
    EXPECT_TRUE(bitmap->LoadFromResourceName(GetModuleHandleA(nullptr), name)) << name;
    return bitmap;
}

COLORREF BitmapPixel(const TBitmap& bitmap, int x, int y)
{
    // Reads 4 bytes a pixel in the order blue, green, red and makes a COLORREF of them, to compare
    // with window pixels. The coordinates are not checked and must lie within the bitmap.
    const auto* p = static_cast<const unsigned char*>(bitmap.ScanLine(y)) + x * 4;
    return RGB(p[2], p[1], p[0]);
}

TEST_F(TrackBarTest, BitmapsAreProgramResources)
{
    const auto rail = ProgramBitmap("BMP_TRACKBAR_RAIL");
    const auto thumb = ProgramBitmap("BMP_TRACKBAR_THUMB");
    const auto gradient = ProgramBitmap("BMP_TRACKBAR_THUMB_GRAD");
    EXPECT_GE(rail->Width(), 2 * GcTrackBar::kCapWidth);
    EXPECT_GE(rail->Height(), GcTrackBar::kRailHeight);
    EXPECT_EQ(thumb->Width(), gradient->Width());
    EXPECT_EQ(thumb->Height(), gradient->Height());
    GcTrackBar bar(nullptr);
    EXPECT_EQ(bar.GetThumbWidth(), 11);
}

TEST_F(TrackBarTest, ThumbPlacement)
{
    // The expected thumb x is (position - min) * (width - 11) / (max - min): for width 61 it is 30
    // * 50 / 100 = 15. The full int range has a span of 2^32 - 1, too large for an int, and
    // position 0 still has to come out in the middle at 50.
    const struct {
        int width, min, max, position;
        int thumbX;
    } cases[] = {
        {kWidth, 0, 100, 30, 30},
        {61, 0, 100, 30, 15},          // 50 pixels of travel
        {kWidth, -50, 50, 0, 50},
        {kWidth, 5, 5, 5, 0},          // no range: no division by zero
        {8, 0, 100, 70, 0},            // narrower than the thumb
        {11, 0, 100, 70, 0},           // as wide as the thumb
        {kWidth, INT_MIN, INT_MAX, 0, 50},
    };
    for (const auto& c : cases) {
        GcTrackBar bar(nullptr);
        bar.SetMin(c.min);
        bar.SetMax(c.max);
        bar.SetBounds(0, 0, c.width, 20);
        bar.SetPosition(c.position, false);
        EXPECT_EQ(bar.GetPosition(), c.position) << c.width << " " << c.min << ".." << c.max;
        EXPECT_EQ(bar.GetThumbX(), c.thumbX) << c.width << " " << c.min << ".." << c.max;
        EXPECT_EQ(bar.GetThumbY(), 2);
    }
}

TEST_F(TrackBarTest, SetPositionClampsAndReportsFinishedChanges)
{
    GcTrackBar bar(nullptr);
    Changes changes;
    Place(bar, changes);
    bar.SetPosition(50, true);   // the position already: nothing
    EXPECT_TRUE(changes.calls.empty());
    // 250 is clamped to the end of the range and reported as 100. The false with -3 keeps that
    // change silent, so the list goes straight from 100 to 40. Both entries have tracking false,
    // as a position set by code is a finished change.
    bar.SetPosition(250, true);
    bar.SetPosition(-3, false);
    bar.SetPosition(40, true);
    const std::vector<std::pair<int, bool>> expected{{100, false}, {40, false}};
    EXPECT_EQ(changes.calls, expected);
    EXPECT_EQ(bar.GetPosition(), 40);
}

TEST_F(TrackBarTest, StoredTemplateValuesAreTakenUnchanged)
{
    GcTrackBar bar(nullptr);
    bar.SetBounds(0, 0, kWidth, 20);
    // Leaves the range reversed, from 20 down to 10, with the position and the default outside it.
    // These setters and StorePosition keep each value as given, unlike SetPosition, which clamps,
    // and the thumb falls back to 0.
    bar.SetMax(10);
    bar.SetMin(20);
    bar.StorePosition(300);
    bar.SetDefaultPosition(-4);
    EXPECT_EQ(bar.GetMin(), 20);
    EXPECT_EQ(bar.GetMax(), 10);
    EXPECT_EQ(bar.GetPosition(), 300);
    EXPECT_EQ(bar.GetDefaultPosition(), -4);
    EXPECT_EQ(bar.GetThumbX(), 0);
}

TEST_F(TrackBarTest, ClickJumpsAndReleaseFinishes)
{
    GcTrackBar bar(nullptr);
    Changes changes;
    Place(bar, changes);
    // The thumb is centred under the mouse: 35 less 5, half of its 11 pixels, gives x 30, which is
    // also the position with 100 pixels of travel. In the same way 60 gives 55, and 400 is held at
    // 100.
    PressLeft(bar, GPoint(35, 10));
    EXPECT_TRUE(bar.IsFocused());
    EXPECT_EQ(bar.GetPosition(), 30);
    EXPECT_EQ(bar.GetPressPosition(), 30);
    EXPECT_EQ(bar.GetThumbX(), 30);
    MoveMouse(bar, GPoint(60, 10));
    MoveMouse(bar, GPoint(400, 10));   // beyond the right end
    ReleaseLeft(bar, GPoint(400, 10));
    // Changes made with the button down are reported as tracking, and the release adds one
    // finished report with the last position. The press position stays at 30 through the drag.
    const std::vector<std::pair<int, bool>> expected{{30, true}, {55, true}, {100, true}, {100, false}};
    EXPECT_EQ(changes.calls, expected);
    EXPECT_EQ(bar.GetPressPosition(), 30);

    // A click at the thumb's own place changes nothing but still finishes.
    changes.calls.clear();
    // Without this, the next press could count as the second half of a double click and set the
    // default position.
    SeparateClicks();
    ClickLeft(bar, GPoint(105, 10));
    EXPECT_EQ(changes.calls, (std::vector<std::pair<int, bool>>{{100, false}}));
    // Moving without the button does nothing.
    MoveMouse(bar, GPoint(20, 10));
    EXPECT_EQ(bar.GetPosition(), 100);
}

TEST_F(TrackBarTest, DoubleClickRestoresTheDefault)
{
    GcTrackBar bar(nullptr);
    Changes changes;
    Place(bar, changes);
    bar.SetDefaultPosition(20);
    ClickLeft(bar, GPoint(85, 10));
    // Nothing separates the two clicks, so this press is the double click. The first click has
    // reported 80 as tracking and as finished; the second puts back 20 as a finished change, and
    // its release must not return to 80 although the mouse is still at 85.
    ClickLeft(bar, GPoint(85, 10));
    EXPECT_EQ(bar.GetPosition(), 20);
    ASSERT_GE(changes.calls.size(), 3u);
    EXPECT_EQ(changes.calls[0], std::make_pair(80, true));
    EXPECT_EQ(changes.calls[1], std::make_pair(80, false));
    EXPECT_EQ(changes.calls[2], std::make_pair(20, false));
    for (const auto& call : changes.calls)
        EXPECT_TRUE(call.first == 80 || call.first == 20);
}

TEST_F(TrackBarTest, WheelAndArrowsStepByOne)
{
    GcTrackBar bar(nullptr);
    Changes changes;
    Place(bar, changes);
    bar.SetFocus();
    PumpMessages();
    const POINT at = ScreenPointOf(bar, GPoint(20, 10));
    // Each position is the result of the steps so far, counted from the initial 50. One
    // WHEEL_DELTA moves by one position. The Home key must neither move the thumb nor cause a
    // report.
    const struct {
        int key;    // 0: the wheel
        int wheel;
        int position;
    } steps[] = {
        {0, WHEEL_DELTA, 51}, {0, -WHEEL_DELTA, 50}, {0, -WHEEL_DELTA, 49},
        {VK_RIGHT, 0, 50}, {VK_UP, 0, 51}, {VK_LEFT, 0, 50}, {VK_DOWN, 0, 49}, {VK_HOME, 0, 49},
    };
    std::size_t reported = 0;
    for (const auto& s : steps) {
        if (s.key)
            lwplatform::InjectKeyPress(s.key);
        else
            lwplatform::InjectMouseWheel(s.wheel, at.x, at.y);
        PumpMessages();
        EXPECT_EQ(bar.GetPosition(), s.position) << s.key << " " << s.wheel;
        if (s.key != VK_HOME) {
            ++reported;
            ASSERT_EQ(changes.calls.size(), reported);
            EXPECT_FALSE(changes.calls.back().second);
        }
    }
    EXPECT_EQ(changes.calls.size(), reported);
    bar.SetPosition(100, false);
    lwplatform::InjectKeyPress(VK_RIGHT);
    PumpMessages();
    EXPECT_EQ(bar.GetPosition(), 100);
}

TEST_F(TrackBarTest, PaintsRailAndThumbFromTheBitmaps)
{
    const auto rail = ProgramBitmap("BMP_TRACKBAR_RAIL");
    const auto thumb = ProgramBitmap("BMP_TRACKBAR_THUMB");
    GcTrackBar bar(nullptr);
    Changes changes;
    Place(bar, changes, 161);
    bar.SetPosition(0, false);
    PaintNow();
    const int w = 161;
    // Picture columns 0 to 6 are the left cap and 7 to 13 the right one, which ends at the bar's
    // last pixel: w - 7 shows 7 and w - 1 shows 13. Between the caps column 6 is repeated, up to w
    // - 8.
    for (int row = 0; row < GcTrackBar::kRailHeight; ++row) {
        const int y = GcTrackBar::kRailTop + row;
        EXPECT_EQ(ComponentPixel(bar, GPoint(w - 7, y)), BitmapPixel(*rail, 7, row)) << row;
        EXPECT_EQ(ComponentPixel(bar, GPoint(w - 1, y)), BitmapPixel(*rail, 13, row)) << row;
        for (int x : {20, 80, w - 8})
            EXPECT_EQ(ComponentPixel(bar, GPoint(x, y)), BitmapPixel(*rail, 6, row)) << x << " " << row;
    }
    // The thumb at 0 covers the left cap.
    EXPECT_EQ(ComponentPixel(bar, GPoint(3, 9)), BitmapPixel(*thumb, 3, 7));
    // The background is the component's colour (white) outside the rail and thumb.
    EXPECT_EQ(ComponentPixel(bar, GPoint(80, 0)), RGB(255, 255, 255));

    // With the thumb moved to x = 161 - 11 = 150 the left cap lies open. The thumb's top is 2, so
    // bar pixel (155, 12) is its pixel (5, 10).
    bar.SetPosition(100, false);
    PaintNow();
    for (int x : {0, 3, 6})
        EXPECT_EQ(ComponentPixel(bar, GPoint(x, 8)), BitmapPixel(*rail, x, 1)) << x;
    EXPECT_EQ(ComponentPixel(bar, GPoint(w - 11 + 5, 2 + 10)), BitmapPixel(*thumb, 5, 10));
}

TEST_F(TrackBarTest, GradientBackgroundRows)
{
    GcTrackBar bar(nullptr);
    Changes changes;
    Place(bar, changes, kWidth, 20);
    bar.SetPosition(0, false);
    bar.SetGradientThumb(true);
    EXPECT_TRUE(bar.IsGradientThumb());
    PaintNow();
    const auto thumb = ProgramBitmap("BMP_TRACKBAR_THUMB_GRAD");
    EXPECT_EQ(ComponentPixel(bar, GPoint(5, 5)), BitmapPixel(*thumb, 5, 3));
    // The colours run from the first row to the last in height - 1 = 19 steps. Red falls by 35
    // over them, so row 12 has 254 - 35 * 12 / 19 = 254 - 22 = 232 in whole numbers.
    const struct {
        int row;
        COLORREF colour;
    } rows[] = {{0, RGB(254, 254, 254)}, {12, RGB(232, 234, 239)}, {19, RGB(219, 222, 229)}};
    for (const auto& r : rows)
        EXPECT_EQ(ComponentPixel(bar, GPoint(60, r.row)), r.colour) << r.row;

    // One row: no division by zero.
    bar.SetSize(kWidth, 1);
    PaintNow();
    EXPECT_EQ(ComponentPixel(bar, GPoint(60, 0)), RGB(254, 254, 254));
}

} // namespace
