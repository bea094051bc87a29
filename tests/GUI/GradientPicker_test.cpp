// The gradient picker: the current gradient drawn inside a black frame through the display
// tables, and the chooser run on a press (OK takes the chosen gradient; cancel keeps the current
// one; both repaint).
#include "kit/GcGradientPicker.h"

#include "document/Gradient.h"
#include "kit/DisplayGamma.h"
#include "tests/GUI/KitTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Gives one colour at every position, so a single pixel inside the frame tells which gradient was
// drawn.
class FlatGradient : public GradientBase {
public:
    explicit FlatGradient(COLORREF colour) : colour(colour) {}
    std::uint32_t ColorAt(int, int, int) const override { return colour; }
    COLORREF colour;
};

// The program's gradient services as the picker sees them: draws the gradient's flat colour and
// answers the chooser with a chosen result.
class FakeServices : public GradientPickerServices {
public:
    const GradientBase* CurrentGradient() override { return current; }
    void SetCurrentGradient(const GradientBase* gradient) override { current = gradient; }
    void DrawGradient(const GradientBase* gradient, HDC dc, const RECT& rect, const std::uint8_t* tables) override
    {
        drawn.push_back(rect);
        drawnTables = tables;
        // The cast holds only because these tests hand the services nothing but FlatGradient
        // objects. A null gradient draws black.
        HBRUSH brush = CreateSolidBrush(gradient ? static_cast<const FlatGradient*>(gradient)->colour : 0);
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    }
    int RunGradientDialog(const GradientBase*& chosen) override
    {
        ++dialogs;
        // The answer is filled in even when the result means cancel, so the picker has to go by
        // the result and not by whether it got a gradient.
        chosen = answer;
        return result;
    }

    const GradientBase* current = nullptr;
    const GradientBase* answer = nullptr;
    int result = 2;
    int dialogs = 0;
    std::vector<RECT> drawn;
    const std::uint8_t* drawnTables = nullptr;
};

class GradientPickerTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // Installed after the base set-up and put back before the base tear-down, so the fake is
        // in place only while a test runs. The previous services are kept because the setting is
        // shared by all pickers.
        previous = SetGradientPickerServices(&services);
    }
    void TearDown() override
    {
        SetGradientPickerServices(previous);
        KitTest::TearDown();
    }

    FakeServices services;
    GradientPickerServices* previous = nullptr;
};

TEST_F(GradientPickerTest, DrawsTheCurrentGradientInsideABlackFrame)
{
    FlatGradient red(RGB(255, 0, 0));
    services.current = &red;
    GcGradientPicker picker(nullptr);
    picker.SetBounds(10, 10, 60, 20);
    picker.SetParentWindow(Form());
    PaintNow();
    ASSERT_FALSE(services.drawn.empty());
    // A 60 x 20 control leaves (1, 1, 59, 19) for the gradient, one pixel less on each side for
    // the frame. The last recorded paint is the one on screen.
    const RECT r = services.drawn.back();
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.right, 59);
    EXPECT_EQ(r.bottom, 19);
    // Compares addresses: the picker must pass on the display tables themselves.
    EXPECT_EQ(services.drawnTables, GetDisplayGammaTables());
    EXPECT_EQ(ComponentPixel(picker, GPoint(0, 0)), RGB(0, 0, 0));
    EXPECT_EQ(ComponentPixel(picker, GPoint(59, 19)), RGB(0, 0, 0));
    EXPECT_EQ(ComponentPixel(picker, GPoint(30, 10)), RGB(255, 0, 0));
}

TEST_F(GradientPickerTest, PressRunsTheChooserAndRepaints)
{
    FlatGradient red(RGB(255, 0, 0));
    FlatGradient blue(RGB(0, 0, 255));
    services.current = &red;
    services.answer = &blue;
    GcGradientPicker picker(nullptr);
    picker.SetBounds(10, 10, 60, 20);
    picker.SetParentWindow(Form());
    PaintNow();

    // Taken before the click, so that a repaint shows as a higher count even when the gradient
    // stays the same.
    const std::size_t paints = services.drawn.size();
    services.result = 2; // cancelled
    ClickLeft(picker, GPoint(30, 10));
    PaintNow();
    EXPECT_EQ(services.dialogs, 1);
    EXPECT_EQ(services.current, &red);
    EXPECT_GT(services.drawn.size(), paints);

    // Keeps the next press from being taken as the second half of a double click.
    SeparateClicks();
    services.result = 1; // OK
    ClickLeft(picker, GPoint(30, 10));
    PaintNow();
    EXPECT_EQ(services.dialogs, 2);
    EXPECT_EQ(services.current, &blue);
    EXPECT_EQ(ComponentPixel(picker, GPoint(30, 10)), RGB(0, 0, 255));
}

} // namespace
