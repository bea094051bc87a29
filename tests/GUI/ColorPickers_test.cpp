// The colour pickers: angle and value <-> position mappings of the wheel, the square, the ring
// with its square and the bar, the surfaces' pixels, and the controls driven with the mouse.
#include "kit/ColorPickers.h"
#include "document/ColorSpace.h"
#include "tests/GUI/KitTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Tests the colour pickers in two layers. The geometry tests call static functions that turn
// pointer positions into values, values into marker positions and coordinates into pixels, so they
// need no window. The control tests then place a picker on a form, inject mouse input and read
// back its values, its event count and the pixels on the screen. A press or a drag counts as one
// change each, while a release or a value set by the program counts as none. Most expected numbers
// follow from a picker's size and margin, so changing either shifts many of them together.
TEST(ColorPickerGeometry, AngleAroundTheCentre)
{
    // Screen rows grow downwards, so angles run clockwise: a point below the centre is at 90
    // degrees. The centre itself has no direction and gives 90. For 60, -1 the angle is 360 -
    // 0.955 = 359.045, so it wraps round and does not go negative.
    const struct {
        int dx, dy;
        float degrees;
    } cases[] = {{1, 0, 0}, {0, 1, 90}, {-1, 0, 180}, {0, -1, 270}, {0, 0, 90},
                 {1, 1, 45}, {-1, 1, 135}, {-1, -1, 225}, {1, -1, 315}, {60, -1, 359.045f}};
    for (const auto& c : cases)
        EXPECT_NEAR(PickerAngle(c.dx, c.dy), c.degrees, 0.01) << c.dx << ", " << c.dy;
}

TEST(ColorPickerGeometry, WheelOf129)
{
    const std::uint32_t back = 0x123456;
    EXPECT_EQ(TColorWheel::Pixel(129, 64, 64, 1, back), 0xFFFFFFu) << "centre is white";
    // With a size of 129 the centre is at 64 and the radius is 61. The wheel's pixels have red in
    // the high byte, unlike the colour references of the square and the ring.
    EXPECT_EQ(TColorWheel::Pixel(129, 64 + 61, 64, 1, back), 0xFF0000u) << "rim at hue 0 is red";
    // Hue 90 has about half red, whose exact value depends on rounding, so the mask leaves just
    // green and blue.
    EXPECT_EQ(TColorWheel::Pixel(129, 64, 64 + 61, 1, back) & 0x00FFFF, 0x00FF00u) << "below: hue 90";
    EXPECT_EQ(TColorWheel::Pixel(129, 64 + 62, 64, 1, back), back);
    EXPECT_EQ(TColorWheel::Pixel(129, 0, 0, 1, back), back);
    EXPECT_EQ(TColorWheel::Pixel(129, 64 + 61, 64, 0.5f, back) >> 16, 0x7Fu) << "brightness scales";

    // Positions to values: the distance is held at the rim, the angle follows the pointer.
    const struct {
        int x, y;
        float hue, saturation;
    } points[] = {{64, 64, 90, 0}, {125, 64, 0, 1}, {2000, 64, 0, 1}, {64, -900, 270, 1}, {64, 64 + 30, 90, 30.0f / 61}};
    for (const auto& p : points) {
        // Starts from values outside the valid range, so an output that is not written fails the
        // check.
        float hue = -1, saturation = -1;
        TColorWheel::FromPoint(129, p.x, p.y, hue, saturation);
        EXPECT_NEAR(hue, p.hue, 0.01) << p.x << ", " << p.y;
        EXPECT_NEAR(saturation, p.saturation, 0.001) << p.x << ", " << p.y;
    }
    // Values to the marker's centre.
    EXPECT_EQ(TColorWheel::Marker(129, 0, 1), GPoint(126, 65));
    EXPECT_EQ(TColorWheel::Marker(129, 90, 0.5f), GPoint(65, 95));
    EXPECT_EQ(TColorWheel::Marker(129, 0, 0), GPoint(65, 65));
}

TEST(ColorPickerGeometry, SquareOf129)
{
    const struct {
        int x, y;
        float saturation, brightness;
    } points[] = {{3, 3, 0, 1}, {130, 130, 1, 0}, {-20, 400, 0, 0}, {64, 64, 61.0f / 123, 1 - 61.0f / 123}};
    for (const auto& p : points) {
        float s = -1, v = -1;
        TColorRect::FromPoint(129, 129, p.x, p.y, s, v);
        EXPECT_NEAR(s, p.saturation, 0.001) << p.x << ", " << p.y;
        EXPECT_NEAR(v, p.brightness, 0.001) << p.x << ", " << p.y;
    }
    // The point is the marker's left edge and lowest row: x = 123 x saturation, y = 6 + 123 x (1 -
    // brightness). For 0.2 and 0.2 that is 24 and 104, cut to whole pixels.
    EXPECT_EQ(TColorRect::Marker(129, 129, 1, 0), GPoint(123, 129));
    EXPECT_EQ(TColorRect::Marker(129, 129, 0, 1), GPoint(0, 6));
    // Corners: white, the hue's colour (colour reference), black below.
    EXPECT_EQ(TColorRect::Pixel(123, 123, 0, 0, 120), 0xFFFFFFu);
    EXPECT_EQ(TColorRect::Pixel(123, 123, 122, 0, 120), 0x00FF00u);
    EXPECT_EQ(TColorRect::Pixel(123, 123, 122, 0, 240), 0xFF0000u);
    EXPECT_EQ(TColorRect::Pixel(123, 123, 0, 122, 240), 0u);
    // Halfway along both sides 255 is halved twice with the remainder dropped: 127 (0x7F) for red,
    // 63 (0x3F) for green and blue.
    EXPECT_EQ(TColorRect::Pixel(123, 123, 61, 61, 0), 0x3F3F7Fu) << "integer blend of the corners";
}

TEST(ColorPickerGeometry, CombinationOf131)
{
    const TColorCombination::Geometry g = TColorCombination::GeometryOf(131);
    EXPECT_EQ(g.b, 65);
    EXPECT_EQ(g.inner, 51);
    EXPECT_EQ(g.outer, 62);
    EXPECT_EQ(g.squareFrom, 29);
    EXPECT_EQ(g.squareTo, 101);
    // The square fits inside the ring's inner circle: a diagonal of 2 x 51 = 102 gives a side of
    // about 72, centred on 65 as 29 to 101.
    EXPECT_EQ(g.side, 72);

    const std::uint32_t back = 0xABCDEF;
    // A distance of 56 from the centre lies inside the ring, between the radii 51 and 62.
    EXPECT_EQ(TColorCombination::Pixel(131, 65 + 56, 65, 200, back), 0x0000FFu) << "ring at hue 0: red";
    EXPECT_EQ(TColorCombination::Pixel(131, 65, 65 - 56, 200, back) & 0xFFFF00, 0xFF0000u) << "ring above: hue 270";
    EXPECT_EQ(TColorCombination::Pixel(131, 65 + 63, 65, 200, back), back);
    EXPECT_EQ(TColorCombination::Pixel(131, 29, 29, 200, back), 0xFFFFFFu) << "square's top-left is white";
    EXPECT_EQ(TColorCombination::Pixel(131, 28, 40, 200, back), back) << "between square and ring";
    EXPECT_EQ(TColorCombination::Pixel(131, 101, 101, 200, back), 0u);

    EXPECT_EQ(TColorCombination::DragKind(131, 65, 65), TColorCombination::DragSquare);
    // Whatever lies outside the square starts a ring drag, even the empty gap between the two; 28
    // and 102 are the first positions beyond the square's edges 29 and 101.
    EXPECT_EQ(TColorCombination::DragKind(131, 28, 65), TColorCombination::DragRing);
    EXPECT_EQ(TColorCombination::DragKind(131, 65, 102), TColorCombination::DragRing);

    // A square drag keeps the hue wherever the pointer goes, a ring drag keeps saturation and
    // brightness.
    float hue = 33, s = 0.5f, v = 0.5f;
    TColorCombination::FromPoint(131, TColorCombination::DragSquare, 65 + 56, 65, hue, s, v);
    EXPECT_EQ(hue, 33);
    EXPECT_EQ(s, 1);
    // Drag values are measured from 32, three pixels inside the square's first pixel at 29, so y
    // 65 is 33 of 72 down.
    EXPECT_NEAR(v, 1 - 33.0f / 72, 0.001);
    TColorCombination::FromPoint(131, TColorCombination::DragSquare, 32, 32, hue, s, v);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(v, 1);
    TColorCombination::FromPoint(131, TColorCombination::DragRing, 65, 5, hue, s, v);
    EXPECT_NEAR(hue, 270, 0.01);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(v, 1);

    EXPECT_EQ(TColorCombination::SquareMarker(131, 131, 0, 1), GPoint(29, 30));
    EXPECT_EQ(TColorCombination::SquareMarker(131, 131, 1, 0), GPoint(101, 102));
    EXPECT_EQ(TColorCombination::RingMarker(131, 0), GPoint(65 + 1 + 57, 66));
}

TEST(ColorPickerGeometry, BarEnds)
{
    const struct {
        // For a height of 100 and a margin of 4 the pointer moves over 92 rows, from 255 at the
        // top to 0 at the bottom. Row 50 is 46 rows down: 46 x 255 / 92 is cut to 127, giving 128.
        int y, position;
    } presses[] = {{4, 255}, {96, 0}, {-50, 255}, {500, 0}, {50, 255 - 46 * 255 / 92}};
    for (const auto& p : presses)
        EXPECT_EQ(TColorBar::PositionAt(100, 4, p.y), p.position) << p.y;
    EXPECT_EQ(TColorBar::PointerRow(100, 4, 255), 4);
    EXPECT_EQ(TColorBar::PointerRow(100, 4, 0), 96);
    EXPECT_EQ(TColorBar::EntryOfRow(100, 4, 4), 255);
    // 92 x 255 / 96 is cut to 244, leaving entry 11, although the pointer on this row means
    // position 0.
    EXPECT_EQ(TColorBar::EntryOfRow(100, 4, 96), 11) << "the gradient runs over h - m rows, the pointer over h - 2m";
    EXPECT_EQ(TColorBar::PositionAt(8, 4, 20), 255) << "no span: no division by zero";
}

class ColorPickerTest : public KitTest {
protected:
    POINT Screen(TControl& control, int x, int y)
    {
        // Assumes the control sits directly on the form, so that its Left and Top are in the
        // form's client coordinates.
        POINT p{control.Left() + x, control.Top() + y};
        ClientToScreen(Form()->Handle(), &p);
        return p;
    }
    void Press(TControl& c, int x, int y)
    {
        const POINT p = Screen(c, x, y);
        // The pointer is moved to the spot first, so that the button goes down over the control.
        lwplatform::InjectMouseMove(p.x, p.y);
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, p.x, p.y);
        PumpMessages();
    }
    // Just moves the pointer. It is a drag while an earlier Press is still held, and a plain move
    // after Release.
    void Drag(TControl& c, int x, int y)
    {
        const POINT p = Screen(c, x, y);
        lwplatform::InjectMouseMove(p.x, p.y);
        PumpMessages();
    }
    void Release(TControl& c, int x, int y)
    {
        const POINT p = Screen(c, x, y);
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, p.x, p.y);
        PumpMessages();
    }
    COLORREF Pixel(TControl& c, int x, int y)
    {
        // WindowPixel counts from the window's outer corner, not from its client area, so the
        // window's screen position is subtracted.
        RECT window{};
        GetWindowRect(Form()->Handle(), &window);
        const POINT p = Screen(c, x, y);
        return WindowPixel(Form()->Handle(), p.x - window.left, p.y - window.top);
    }
};

TEST_F(ColorPickerTest, WheelPaintsAndReportsOnlyTheUsersChanges)
{
    TColorWheel wheel(nullptr);
    wheel.SetBounds(10, 10, 129, 129);
    wheel.SetParent(Form(300, 200));
    wheel.SetBackColor(0x00FF00);
    int changes = 0;
    wheel.OnChange = [&](TObject*) { ++changes; };
    wheel.SetHSB(0, 0, 1);
    PaintNow();
    EXPECT_EQ(Pixel(wheel, 1, 1), RGB(0, 255, 0));
    const COLORREF rim = Pixel(wheel, 64 + 58, 64);
    EXPECT_EQ(GetRValue(rim), 255) << "near the rim at hue 0";
    // 58 of 61 is a saturation of about 0.95, which leaves green near 12.
    EXPECT_LT(GetGValue(rim), 20);

    Press(wheel, 64, 64 + 30);
    Drag(wheel, 64, 64 + 500);
    float hue, s, v;
    wheel.GetHSB(hue, s, v);
    EXPECT_NEAR(hue, 90, 0.01);
    EXPECT_EQ(s, 1) << "dragging far outside keeps the marker on the rim";
    EXPECT_EQ(v, 1);
    Release(wheel, 64, 64 + 500);
    // One change for the press and one for the drag; the release adds none.
    EXPECT_EQ(changes, 2);
    Drag(wheel, 64, 64);
    EXPECT_EQ(changes, 2) << "no change without the button";
    wheel.SetHSB(180, 0.5f, 0.25f);
    EXPECT_EQ(changes, 2);
    wheel.GetHSB(hue, s, v);
    EXPECT_EQ(v, 0.25f);
}

TEST_F(ColorPickerTest, SquareMovesOnlyItsMarkerForTheSameHue)
{
    TColorRect square(nullptr);
    square.SetBounds(10, 10, 129, 129);
    square.SetParent(Form(300, 200));
    int changes = 0;
    square.OnChange = [&](TObject*) { ++changes; };
    PaintNow();
    // The marker of (0.2, 0.2) has its left edge at x 24 from y 99 to 104.
    const COLORREF before = Pixel(square, 24, 102);
    square.SetHSB(0, 0.2f, 0.2f);
    PaintNow();
    EXPECT_NE(Pixel(square, 24, 102), before) << "the marker moved there without a repaint";
    // Sends the marker to the top right corner, clear of the pixels read below.
    square.SetHSB(0, 1, 1);
    PaintNow();
    EXPECT_EQ(Pixel(square, 24, 102), before) << "drawn twice, the marker leaves the surface as it was";
    EXPECT_EQ(Pixel(square, 1, 1), ColorToRGB(clBtnFace) & 0xFFFFFF);
    EXPECT_EQ(Pixel(square, 3, 3), RGB(255, 255, 255));
    Press(square, 3, 3);
    Release(square, 3, 3);
    float hue, s, v;
    square.GetHSB(hue, s, v);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(changes, 1);
}

TEST_F(ColorPickerTest, CombinationSquareDragStaysASquareDrag)
{
    TColorCombination combination(nullptr);
    combination.SetBounds(10, 10, 131, 131);
    combination.SetParent(Form(300, 200));
    combination.SetHSB(40, 0.5f, 0.5f);
    PaintNow();
    Press(combination, 65, 65);
    // This point is on the ring, but the kind of drag was decided at the press inside the square,
    // so the hue stays 40 and the saturation stops at 1.
    Drag(combination, 65 + 56, 65);
    Release(combination, 65 + 56, 65);
    float hue, s, v;
    combination.GetHSB(hue, s, v);
    EXPECT_EQ(hue, 40);
    EXPECT_EQ(s, 1);
    // A new press at the same point decides again and now starts a ring drag, which sets the hue
    // to 0.
    Press(combination, 65 + 56, 65);
    Release(combination, 65 + 56, 65);
    combination.GetHSB(hue, s, v);
    EXPECT_NEAR(hue, 0, 0.01);
}

TEST_F(ColorPickerTest, BarFollowsPressesAndDrawsItsColours)
{
    TColorBar bar(nullptr);
    bar.SetBounds(10, 10, 32, 108);
    bar.SetParent(Form(300, 200));
    // Each entry gets a colour of its own, so a pixel read back tells which entry was drawn.
    for (int i = 0; i < 256; ++i)
        bar.Colors[i] = RGB(i, 0, 255 - i);
    int changes = 0;
    bar.OnChange = [&](TObject*) { ++changes; };
    PaintNow();
    EXPECT_EQ(Pixel(bar, 10, 4), RGB(255, 0, 0)) << "the top row shows entry 255";
    EXPECT_EQ(Pixel(bar, 10, 104), RGB(10, 0, 245)) << "the bottom row shows entry 255 - 100 x 255 / 104";
    bar.SetPosition(900);
    EXPECT_EQ(bar.GetPosition(), 255);
    EXPECT_EQ(changes, 0);
    // Row 104 is the pointer's lowest, 108 - 4, so the position is 0 even though the colour drawn
    // there is entry 10.
    Press(bar, 10, 104);
    EXPECT_EQ(bar.GetPosition(), 0);
    Drag(bar, 10, -40);
    EXPECT_EQ(bar.GetPosition(), 255);
    Release(bar, 10, -40);
    EXPECT_EQ(changes, 2);
}

} // namespace
