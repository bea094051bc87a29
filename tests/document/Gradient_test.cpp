/*
 * Checks the gradient fill of a layer by painting a gradient whose colour encodes its own table
 * position and reading that position back from the result pixels. The fixture builds a black layer
 * with an effect attached, because a layer without one refuses the fill. A test then calls
 * FillGradient with two points and a settings record and compares levels, mask values or progress
 * reports with worked figures. The last FillGradient argument decides whether the result map is
 * coloured in addition to the mask. Layers are locals of the tests, so they are destroyed before
 * the gradient and effect log that the fixture lends them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>

#include "FakeEffect.h"
#include "ProgressFake.h"
#include "document/Gradient.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"

namespace {

using LW::Layer;
using LW::Object;
using LW::Picture;

// An opaque gradient whose colour tells the table position back: red holds the low 8 bits, green
// the next 6.
FakeGradient PositionGradient()
{
    // The mask keeps the top byte at zero, and that byte is the transparency, so the colour stays
    // opaque. Fourteen bits suffice for the 16384 entries of an unlimited table: position 15383 is
    // 0x3C17 and becomes red 0x17 and green 0x3C.
    return FakeGradient([](int, int, int pos) { return static_cast<std::uint32_t>(pos & 0x3FFF); });
}

class GradientFillTest : public ::testing::Test {
protected:
    ProgramStrings strings;
    FakeEffectLog log;
    FakeGradient gradient = PositionGradient();

    std::unique_ptr<Object> LayerWithEffect(const GSize& size)
    {
        auto obj = std::make_unique<Object>(GPoint(0, 0), size, nullptr);
        // Opaque black gives partly transparent fills a known base to blend with.
        obj->GetPixMap()->FillRect(GRect(size), GColor(0, 0, 0, 255));
        // EXPECT rather than ASSERT, because the fatal macros need a function that returns void.
        EXPECT_TRUE(obj->AttachEffect(new FakeEffect(&log), 1));
        return obj;
    }

    // The level painted at (x, y): with opacity 255 the result pixel takes the colour exactly.
    static int Level(const Layer& layer, int x, int y)
    {
        // Rows are taken to lie exactly one layer width apart, and x and y must be inside the
        // layer.
        const std::uint32_t p = layer.GetWorkPixMap(false)->GetBits()[static_cast<std::size_t>(y) * layer.GetWidth() + x];
        // Joins the 14 bits again: red 0x17 and green 0x3C give 23 + 60 x 256 = 15383.
        return static_cast<int>(((p >> 16) & 0xFF) | (((p >> 8) & 0x3F) << 8));
    }

    static int MaskAt(const Layer& layer, int x, int y)
    {
        return layer.GetMaskChannel(false)->GetPixel(GPoint(x, y));
    }
};

// A colour count of 0 switches the limit off and so selects the full table of 16384 levels; the
// default of 256 gives levels 0 to 255.
GradientFillSettings Settings(int mode, int colours = 256, bool repeat = false, int repetitions = 0)
{
    GradientFillSettings s;
    s.fillMode = mode;
    s.colorCountLimited = colours > 0;
    s.colorCount = colours;
    s.repeat = repeat;
    s.repetitions = repetitions;
    return s;
}

TEST_F(GradientFillTest, LinearRisesFromStartToEndAndMirrorsOnlyWhenRepeating)
{
    auto obj = LayerWithEffect(GSize(200, 2));
    ASSERT_TRUE(obj->FillGradient(GPoint(50, 0), GPoint(150, 0), &gradient, Settings(GradientLinear), true));
    struct Case {
        int x;
        int level;
    };
    // The level is trunc((x - 50) x 255 / 100), held at 0 before the start and at 255 past the
    // end: x = 100 gives 127.5, cut to 127, and x = 149 gives 252.45, cut to 252.
    for (const Case c : {Case{0, 0}, Case{49, 0}, Case{50, 0}, Case{100, 127}, Case{149, 252}, Case{150, 255},
                         Case{199, 255}})
        EXPECT_EQ(Level(*obj, c.x, 1), c.level) << c.x;
    // The pixel lies before the start point and is still fully masked: the two points set the
    // slope, not the area that is filled.
    EXPECT_EQ(MaskAt(*obj, 10, 0), 255);
    EXPECT_EQ(GRect(obj->GetMaskChannel(false)->GetSelectionBounds()), GRect(0, 0, 200, 2));

    auto rep = LayerWithEffect(GSize(200, 1));
    ASSERT_TRUE(rep->FillGradient(GPoint(50, 0), GPoint(150, 0), &gradient, Settings(GradientLinear, 256, true), true));
    // With repeat on, the level depends on the distance from the start and not on the side, so
    // pixels at equal distance must match. The largest d of 50 reaches the left edge at x = 0.
    for (int d : {1, 20, 37, 50})
        EXPECT_EQ(Level(*rep, 50 - d, 0), Level(*rep, 50 + d, 0)) << d;
}

TEST_F(GradientFillTest, OneRepetitionRunsToTheMiddleAndBack)
{
    auto obj = LayerWithEffect(GSize(201, 1));
    ASSERT_TRUE(obj->FillGradient(GPoint(0, 0), GPoint(200, 0), &gradient, Settings(GradientLinear, 256, false, 1), true));
    // Level v = trunc(x x 255 / 200) x 2; the second run counts down from t.
    for (int x : {0, 40, 99, 100, 101, 150, 199, 200}) {
        // The division comes before the doubling, as in the fill. For x = 101 it gives 128 x 2 =
        // 256, the first step of the second run, which counts down from 255.
        const long long v = static_cast<long long>(x) * 255 / 200 * 2;
        const long long expected = (v / 256) % 2 ? 255 - v % 256 : v % 256;
        EXPECT_EQ(Level(*obj, x, 0), expected) << x;
    }
    EXPECT_EQ(Level(*obj, 100, 0), 254);
    // The way back ends near the first colour, not on it: 255 x 2 = 510 is 254 into the second
    // run, and 255 - 254 = 1.
    EXPECT_LT(Level(*obj, 200, 0), 5);
}

TEST_F(GradientFillTest, ShortDragWithManyRepetitionsKeepsEveryIndexInTheTable)
{
    // Level x x 16383 x 1001 exceeds 32 bits far from the start; the table index must stay exact.
    const int width = 3000;
    auto obj = LayerWithEffect(GSize(width, 1));
    ASSERT_TRUE(obj->FillGradient(GPoint(0, 0), GPoint(1, 0), &gradient, Settings(GradientLinear, 0, true, 1000), true));
    for (int x : {0, 1, 2, 777, 2999}) {
        // A count of 1000 repetitions makes 1001 runs. For x = 1 the product is 16399383, which is
        // 1000 whole runs and 15383 over; run 1000 is even, so the level is 15383. For x = 2 it
        // falls into odd run 2001 and is mirrored to 2001.
        const long long v = static_cast<long long>(x) * 16383 * 1001;
        const long long expected = (v / 16384) % 2 ? 16383 - v % 16384 : v % 16384;
        EXPECT_EQ(Level(*obj, x, 0), expected) << x;
    }
    // Start to the right of every pixel, absurd repetition counts: no index outside the table.
    auto far = LayerWithEffect(GSize(64, 1));
    EXPECT_TRUE(far->FillGradient(GPoint(2000000000, 0), GPoint(2000000001, 0), &gradient,
                                  Settings(GradientCircle, 0, true, 2000000000), true));
    EXPECT_TRUE(far->FillGradient(GPoint(0, 0), GPoint(1, 1), &gradient, Settings(GradientSquare, 0, true, -5), true));
}

TEST_F(GradientFillTest, ShapesGiveTheirLevels)
{
    struct Case {
        const char* what;
        int mode;
        GPoint start, end, pixel;
        int level;
    };
    // Levels are distance x 255 / reach, cut to a whole number. The circle takes the straight
    // distance, 30 of 40 giving 191. The cone takes the angle away from the drag direction, 90 of
    // 180 degrees giving 127. The square takes the larger axis, 8 of 10 giving 204. The rectangle
    // measures towards the layer's edges instead of the end point: at the corner 49 of 50 across
    // beats 24 of 25 down and gives 249.
    const Case cases[] = {
        {"circle", GradientCircle, {20, 10}, {60, 10}, {20, 30}, 127},
        {"circle diagonal", GradientCircle, {20, 10}, {60, 10}, {44, 28}, 191}, // distance 30
        {"circle beyond", GradientCircle, {20, 10}, {60, 10}, {80, 40}, 255},
        {"conical ahead", GradientConical, {20, 10}, {60, 10}, {40, 10}, 0},
        {"conical aside", GradientConical, {20, 10}, {60, 10}, {20, 40}, 127},
        {"conical behind", GradientConical, {20, 10}, {60, 10}, {0, 10}, 255},
        {"conical centre", GradientConical, {20, 10}, {60, 10}, {20, 10}, 0},
        {"square", GradientSquare, {10, 10}, {20, 15}, {15, 18}, 204},
        {"rectangle centre", GradientRectangle, {50, 25}, {60, 25}, {50, 25}, 0},
        {"rectangle right", GradientRectangle, {50, 25}, {60, 25}, {75, 25}, 127},
        {"rectangle top", GradientRectangle, {50, 25}, {60, 25}, {50, 0}, 255},
        {"rectangle left", GradientRectangle, {50, 25}, {60, 25}, {0, 25}, 255},
        {"rectangle corner", GradientRectangle, {50, 25}, {60, 25}, {99, 49}, 249},
    };
    for (const Case& c : cases) {
        // Guards the table itself, because Level reads the pixel without a range check.
        ASSERT_TRUE(GRect(0, 0, 100, 50).Contains(c.pixel)) << c.what;
        auto obj = LayerWithEffect(GSize(100, 50));
        ASSERT_TRUE(obj->FillGradient(c.start, c.end, &gradient, Settings(c.mode), true)) << c.what;
        EXPECT_EQ(Level(*obj, c.pixel.x, c.pixel.y), c.level) << c.what;
    }
}

TEST_F(GradientFillTest, ColourCountLimitsTheDistinctColours)
{
    auto obj = LayerWithEffect(GSize(300, 1));
    // The drag spans the whole row, so the last colour has a pixel to appear on: 299 x 3 / 299 =
    // 3.
    ASSERT_TRUE(obj->FillGradient(GPoint(0, 0), GPoint(299, 0), &gradient, Settings(GradientLinear, 4), true));
    std::set<int> levels;
    for (int x = 0; x < 300; ++x)
        levels.insert(Level(*obj, x, 0));
    EXPECT_EQ(levels, (std::set<int>{0, 1, 2, 3}));

    // A count below 1 counts as 1: one colour everywhere, no division by zero.
    for (int count : {0, -7}) {
        auto one = LayerWithEffect(GSize(30, 1));
        gradient.calls = 0;
        GradientFillSettings settings = Settings(GradientLinear, 1, true, 3);
        // Set directly, because Settings would read a count of 0 or less as no limit at all.
        settings.colorCount = count;
        ASSERT_TRUE(one->FillGradient(GPoint(0, 0), GPoint(29, 0), &gradient, settings, true));
        // The gradient is asked once per table entry, so one call proves that the table was built
        // with a single colour.
        EXPECT_EQ(gradient.calls, 1);
        for (int x = 0; x < 30; ++x)
            EXPECT_EQ(Level(*one, x, 0), 0);
    }
}

TEST_F(GradientFillTest, MaskAddsOpacityUpTo255AndColoursBlendByIt)
{
    // Transparency 155: opacity 100 per fill.
    FakeGradient half([](int, int, int) { return 0x9B0000FFu; }); // red 255
    auto obj = LayerWithEffect(GSize(4, 2));
    ASSERT_TRUE(obj->FillGradient(GPoint(0, 0), GPoint(3, 0), &half, Settings(GradientLinear), true));
    EXPECT_EQ(MaskAt(*obj, 2, 1), 100);
    // Red byte: (100 x 255 + 155 x 0 + 255) >> 8; alpha min(255, 255 + 100).
    const std::uint32_t p = obj->GetWorkPixMap(false)->GetBits()[0];
    // 25500 + 255 = 25755, and shifted right by 8 that is 100.
    EXPECT_EQ((p >> 16) & 0xFF, (100u * 255 + 255) >> 8);
    EXPECT_EQ(p & 0xFFFF, 0u);
    EXPECT_EQ(p >> 24, 255u);
    ASSERT_TRUE(obj->FillGradient(GPoint(0, 0), GPoint(3, 0), &half, Settings(GradientLinear), false));
    ASSERT_TRUE(obj->FillGradient(GPoint(0, 0), GPoint(3, 0), &half, Settings(GradientLinear), false));
    // Three fills of 100 would make 300; the mask stops at 255 instead of wrapping round to 44.
    EXPECT_EQ(MaskAt(*obj, 2, 1), 255);
    // Without the colour flag the result map stays.
    EXPECT_EQ(obj->GetWorkPixMap(false)->GetBits()[0], p);
}

TEST_F(GradientFillTest, RefusalsChangeNothing)
{
    ProgressFake progress;
    auto plain = std::make_unique<Object>(GPoint(0, 0), GSize(5, 5), nullptr);
    // No effect is attached to this layer, and that alone makes the fill fail.
    EXPECT_FALSE(plain->FillGradient(GPoint(0, 0), GPoint(4, 0), &gradient, Settings(GradientLinear), true));

    auto obj = LayerWithEffect(GSize(5, 5));
    EXPECT_FALSE(obj->FillGradient(GPoint(0, 0), GPoint(4, 0), nullptr, Settings(GradientLinear), true));
    EXPECT_FALSE(obj->FillGradient(GPoint(0, 0), GPoint(4, 0), &gradient, Settings(5), true));
    EXPECT_FALSE(obj->FillGradient(GPoint(0, 0), GPoint(4, 0), &gradient, Settings(-1), true));
    // Equal points: nothing drawn, yet a success.
    EXPECT_TRUE(obj->FillGradient(GPoint(2, 2), GPoint(2, 2), &gradient, Settings(GradientLinear), true));
    EXPECT_TRUE(obj->GetMaskChannel(false)->IsEmpty());
    // Neither the refusals nor the fill with equal points may report progress, so the count below
    // starts from zero.
    EXPECT_TRUE(progress.calls.empty());

    ASSERT_TRUE(obj->FillGradient(GPoint(0, 0), GPoint(4, 0), &gradient, Settings(GradientLinear), true));
    // Five rows give five reports, the last being row 4 of 5, and a closing (0, 1) follows them.
    ASSERT_EQ(progress.calls.size(), 6u);
    EXPECT_EQ(progress.calls[4], std::make_pair(4, 5));
    EXPECT_EQ(progress.calls.back(), std::make_pair(0, 1));
}

TEST_F(GradientFillTest, SelectionLimitsTheBackgroundOnly)
{
    Picture picture(GSize(6, 2));
    Layer* bg = picture.GetBackground();
    bg->GetPixMap()->FillRect(GRect(0, 0, 6, 2), GColor(0, 0, 0, 255));
    ASSERT_TRUE(bg->AttachEffect(new FakeEffect(&log), 1));
    Selection* selection = picture.GetSelection(false);
    selection->FillRect(GRect(0, 0, 3, 2), 128);
    ASSERT_TRUE(bg->FillGradient(GPoint(0, 0), GPoint(5, 0), &gradient, Settings(GradientLinear), false));
    // A half selected pixel gets its opacity scaled by the selection: 255 x 128 / 255 = 128.
    // Column 4 lies outside the selection and stays at 0.
    EXPECT_EQ(MaskAt(*bg, 1, 1), 255 * 128 / 255);
    EXPECT_EQ(MaskAt(*bg, 4, 1), 0);
    EXPECT_EQ(GRect(bg->GetMaskChannel(false)->GetSelectionBounds()), GRect(0, 0, 3, 2));

    auto* obj = new Object(GPoint(0, 0), GSize(6, 2), &picture);
    picture.InsertLayer(obj, -1);
    ASSERT_TRUE(obj->AttachEffect(new FakeEffect(&log), 1));
    ASSERT_TRUE(obj->FillGradient(GPoint(0, 0), GPoint(5, 0), &gradient, Settings(GradientLinear), false));
    // The same selection is still in place, yet the object layer is filled at full strength beyond
    // it.
    EXPECT_EQ(MaskAt(*obj, 4, 1), 255);
}

} // namespace
