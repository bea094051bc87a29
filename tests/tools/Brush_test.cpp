/*
 * Checks a brush by painting small, hand-computable strokes and comparing every written value with
 * arithmetic repeated in the test. A parameter block and a square mask of bytes make the brush,
 * which turns them into a working tip; painting a segment then stamps that tip into a layer's
 * coverage and colour maps or into a picture's selection. BeginStroke comes before painting and
 * restores full intensity, while ResetStroke only forgets the last dab, so a further dab at the
 * same place is due while a fade goes on. Bounds kept up during painting are compared with a full
 * rescan, so they must be read before the rescan replaces them.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "document/ColorSpace.h"
#include "document/Effect.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/Selection.h"
#include "platform/vcl/Graphics.h"
#include "tests/document/FakeEffect.h"
#include "tests/support/Screenshots.h"
#include "tools/Brush.h"

namespace {

using LW::Brush;
using LW::BrushParams;
using LW::BrushPaintMode;
using LW::Layer;
using LW::Object;
using LW::Picture;
using Bytes = std::vector<std::uint8_t>;

// The painting calls take the mode as a plain integer, so the scoped enumerators are cast once
// here.
constexpr int kPaint = static_cast<int>(BrushPaintMode::Paint);
constexpr int kErase = static_cast<int>(BrushPaintMode::Erase);
constexpr int kSelAdd = static_cast<int>(BrushPaintMode::SelectionAdd);
constexpr int kSelSub = static_cast<int>(BrushPaintMode::SelectionSubtract);

// A block for a brush whose tip is exactly its mask (no scaling, flattening, softening, turn).
BrushParams PlainBlock(int side)
{
    // Size and maskSide must be equal or the mask would be rescaled, and the expected values
    // below, read straight from the mask, would no longer hold. Fields not set here keep the
    // defaults of BrushParams.
    BrushParams p;
    p.size = side;
    p.maskSide = side;
    p.tipSide = side;
    // Pressure is a percentage on the mask values with the fraction dropped: 255 stays 255 at 100,
    // becomes 127 at 50 and 2 at 1.
    p.pressure = 100;
    // The step is a percentage of the tip size. One percent of a tip below 100 pixels is less than
    // a pixel, so no visited position is skipped for spacing.
    p.step = 1;
    p.dots = 1;
    return p;
}

// No length is passed with the mask, so it must hold at least maskSide x maskSide bytes. A test
// that raises maskSide has to enlarge the mask too.
std::unique_ptr<Brush> MakeBrush(const BrushParams& p, const Bytes& mask)
{
    return std::make_unique<Brush>(p, mask.data(), "test");
}

// Gives each test a fresh effect host and a way to make a layer ready for painting. The layer
// belongs to no picture, so no selection can weaken the dabs.
class BrushDabTest : public ::testing::Test {
protected:
    // The brush is not handed this host, yet Paint takes its colour from the foreground set here.
    // Tests that look at colour set it before BeginStroke.
    FakeEffectHost host;

    // An object layer with the paint effect attached (coverage channel, colour map and source),
    // its colour map filled with fill.
    std::unique_ptr<Object> PaintLayer(const GSize& size, std::uint32_t fill = 0xFF000000u)
    {
        // The null picture matters: a layer in a picture could be subject to a selection, as the
        // background is in SelectionLimitsTheBackgroundOnly.
        auto obj = std::make_unique<Object>(GPoint(0, 0), size, nullptr);
        obj->GetPixMap()->FillRect(GRect(size), GColor(0, 0, 0, 255));
        // Attaching comes before the two fills below, which write into the colour map and coverage
        // channel that go with the effect. It is an EXPECT because ASSERT macros return without a
        // value and cannot be used in a function that returns one.
        EXPECT_TRUE(obj->AttachEffect(new FakeEffect(nullptr, EffectIdPaint), 0));
        std::fill(Work(*obj), Work(*obj) + size.cx * size.cy, fill);
        // Starting from zero coverage makes each value read later the sum of the dabs alone.
        obj->GetMaskChannel(false)->Fill(0);
        return obj;
    }

    // These four index row by row from the top left without a range check, so x and y must lie
    // inside the layer. The pointers lead into the layer's own maps, so writing through them
    // changes the layer but not any bounds it keeps.
    static std::uint8_t* Cover(Layer& layer) { return layer.GetMaskChannel(false)->GetBits(); }
    static std::uint32_t* Work(Layer& layer) { return layer.GetWorkPixMap(false)->GetBits(); }
    static int CoverAt(Layer& layer, int x, int y) { return Cover(layer)[y * layer.GetWidth() + x]; }
    static std::uint32_t WorkAt(Layer& layer, int x, int y) { return Work(layer)[y * layer.GetWidth() + x]; }
};

// --- the segment walk

TEST_F(BrushDabTest, SegmentWalkVisitsEachPixelOnceAndNeverTheEnd)
{
    // A 1 x 1 tip of value 2 (pressure 1): each visit adds 2 to the coverage, so the coverage
    // counts the visits; step 1 on a tip below 100 pixels paints at every visited pixel.
    struct Case {
        const char* what;
        int x0, y0, x1, y1;
        // The visits are a set of positions, not an order: the test adds them into a grid, so it
        // proves how often a pixel is hit but not when.
        std::vector<std::pair<int, int>> visits;
    };
    // The minor coordinate is the exact position with its fraction dropped. From (0, 0) to (5, 2)
    // y advances by 0.4, giving 0, 0.4, 0.8, 1.2, 1.6 and so rows 0, 0, 0, 1, 1. Backwards it runs
    // 2, 1.6, 1.2, 0.8, 0.4, which gives rows 2, 1, 1, 0, 0. Leaving out the end lets chained
    // segments share a joint without painting it twice; a segment of no length still paints its
    // one point.
    const Case cases[] = {
        {"a point to itself", 3, 3, 3, 3, {{3, 3}}},
        {"along x", 0, 0, 5, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"backwards along y", 2, 6, 2, 2, {{2, 6}, {2, 5}, {2, 4}, {2, 3}}},
        {"shallow slope", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
        {"shallow slope backwards", 5, 2, 0, 0, {{5, 2}, {4, 1}, {3, 1}, {2, 0}, {1, 0}}},
        {"steep slope", 1, 0, 3, 4, {{1, 0}, {1, 1}, {2, 2}, {2, 3}}},
        {"diagonal takes y as the major axis", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto layer = PaintLayer(GSize(8, 8));
        BrushParams p = PlainBlock(1);
        p.pressure = 1;
        const Bytes mask(1, 255);
        auto brush = MakeBrush(p, mask);
        // 255 x 1 / 100 is 2 in whole numbers. The count of visits rests on this unit, so the case
        // stops if the tip holds anything else.
        ASSERT_EQ(brush->GetTip()[0], 2);
        brush->BeginStroke();
        EXPECT_TRUE(brush->PaintSegment(*layer, c.x0, c.y0, c.x1, c.y1, kPaint, false));
        std::vector<int> expected(64, 0);
        // A position visited twice would need 4 here, so a repeated visit shows up as clearly as a
        // missed one.
        for (auto [x, y] : c.visits)
            expected[static_cast<std::size_t>(y * 8 + x)] += 2;
        // Copied into int so that a failure prints numbers rather than characters.
        const std::vector<int> got(Cover(*layer), Cover(*layer) + 64);
        EXPECT_EQ(got, expected);
    }
}

// Two places where 32-bit arithmetic would run out: the squared distance used for spacing, and a
// row number shifted left by 16 bits.
TEST_F(BrushDabTest, SpacingAndFarCoordinatesUseSixtyFourBits)
{
    const Bytes mask(1, 255);
    {
        // After a dab 65536 pixels away the next is due: the squared distance is 2^32.
        auto layer = PaintLayer(GSize(4, 4));
        BrushParams p = PlainBlock(1);
        // 5000 percent of a 1-pixel tip is 50 pixels, so another dab is due only at that distance
        // from the last one.
        p.step = 5000; // h = 50 pixels on a 1-pixel tip
        auto brush = MakeBrush(p, mask);
        brush->BeginStroke();
        // This dab lies far outside the layer and leaves no pixel, but it still becomes the point
        // from which the spacing is measured.
        brush->PaintSegment(*layer, -65536, 0, -65536, 0, kPaint, false);
        EXPECT_FALSE(brush->IsStrokeReset()) << "the first dab is painted wherever it lies";
        // The distance from the first dab is 65537 columns and 1 row, so its square is 65537 x
        // 65537 + 1 = 4295098370, more than 32 bits can hold.
        brush->PaintSegment(*layer, 1, 1, 1, 1, kPaint, false);
        EXPECT_EQ(CoverAt(*layer, 1, 1), 255);
        // A dab 10 pixels further is not due yet.
        brush->PaintSegment(*layer, 1, 3, 1, 3, kPaint, false);
        // The move is only 2 rows down against a spacing of 50 pixels, so the pixel stays
        // untouched.
        EXPECT_EQ(CoverAt(*layer, 1, 3), 0);
    }
    {
        // The minor coordinate of a row beyond 32767 in 16.16 fixed point.
        auto layer = PaintLayer(GSize(4, 40004));
        auto brush = MakeBrush(PlainBlock(1), mask);
        brush->BeginStroke();
        // 40000 x 65536 is 2621440000, above the largest signed 32-bit value of 2147483647. The
        // row advances by a third per column, 40000, 40000.33, 40000.67, so all three dabs fall on
        // row 40000.
        brush->PaintSegment(*layer, 0, 40000, 3, 40001, kPaint, false);
        EXPECT_EQ(CoverAt(*layer, 0, 40000), 255);
        EXPECT_EQ(CoverAt(*layer, 1, 40000), 255);
        EXPECT_EQ(CoverAt(*layer, 2, 40000), 255);
        // Right and bottom are exclusive: columns 0 to 2 on row 40000 give 3 and 40001.
        EXPECT_EQ(layer->GetMaskChannel(false)->GetSelectionBounds(), GRect(0, 40000, 3, 40001));
    }
}

// --- coverage and colour

// The blend of one colour byte toward its target, with the step when nothing would change.
int Blend(int w, int target, int old)
{
    // Adding 255 before the shift makes both ends exact: weight 255 gives the target itself and
    // weight 0 gives the old value.
    int n = (w * target + (255 - w) * old + 255) >> 8;
    // A small weight can be lost in the shift. With w 1, target 41 and old 40 the sum is 41 +
    // 10160 + 255 = 10456, which shifts to 40, so the value is moved one step to 41. If old
    // already equals the target the two comparisons cancel and nothing moves.
    if (w > 0 && n == old)
        n += (target > old) - (target < old);
    return n;
}

std::uint32_t Pixel(int a, int r, int g, int b)
{
    // Nothing is masked, so each argument must be 0 to 255 or it spills into the next channel;
    // callers cap the growing alpha first. The casts come before the shifts so that an alpha of
    // 128 or more does not run into the sign bit of an int.
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

// Paints one dab, then erases with the same tip shifted one column, so the two overlap in part and
// each pixel's expectation follows from its own history.
TEST_F(BrushDabTest, PaintAndEraseCoverageAndColour)
{
    // A 3 x 3 tip with a value of 1 in a corner, where the colour blend alone would not move.
    const Bytes mask = {1, 128, 0, 128, 255, 128, 0, 128, 64};
    host.foreground = GColor(200, 100, 10, 255);
    auto layer = PaintLayer(GSize(6, 6), Pixel(10, 20, 40, 250));
    // The source map, which Erase restores from.
    std::fill(layer->GetPixMap(true)->GetBits(), layer->GetPixMap(true)->GetBits() + 36, Pixel(255, 1, 2, 3));
    auto brush = MakeBrush(PlainBlock(3), mask);
    brush->BeginStroke();
    // The coordinates name the tip's top left corner, not its centre: the 3 x 3 tip at (2, 2)
    // fills columns and rows 2 to 4.
    brush->PaintSegment(*layer, 2, 2, 2, 2, kPaint, true);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // A tip value of 0 must leave the whole pixel alone, alpha included, which is why the
            // expectation below branches on it.
            const int t = mask[static_cast<std::size_t>(row * 3 + col)];
            SCOPED_TRACE("paint " + std::to_string(col) + "," + std::to_string(row));
            EXPECT_EQ(CoverAt(*layer, 2 + col, 2 + row), t);
            // Full intensity and no smear: the colour weight is the tip value.
            EXPECT_EQ(WorkAt(*layer, 2 + col, 2 + row),
                      t == 0 ? Pixel(10, 20, 40, 250)
                             : Pixel(std::min(10 + t, 255), Blend(t, 200, 20), Blend(t, 100, 40), Blend(t, 10, 250)));
        }
    EXPECT_EQ(CoverAt(*layer, 1, 1), 0);
    EXPECT_EQ(WorkAt(*layer, 1, 1), Pixel(10, 20, 40, 250));
    // The corner at (4, 2) received nothing, but other pixels reach column 4 and row 2, so the
    // bounds still span the whole tip.
    EXPECT_EQ(layer->GetMaskChannel(false)->GetSelectionBounds(), GRect(2, 2, 5, 5));

    // Erase one pixel to the right: coverage falls, colour moves toward the source.
    std::vector<std::uint32_t> before(Work(*layer), Work(*layer) + 36);
    // Both maps are copied before erasing, because the expected result is worked out from what the
    // paint dab left behind.
    std::vector<int> coverBefore(Cover(*layer), Cover(*layer) + 36);
    brush->ResetStroke();
    brush->PaintSegment(*layer, 3, 2, 3, 2, kErase, true);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const int t = mask[static_cast<std::size_t>(row * 3 + col)];
            const int x = 3 + col, y = 2 + row;
            SCOPED_TRACE("erase " + std::to_string(x) + "," + std::to_string(y));
            const std::uint32_t o = before[static_cast<std::size_t>(y * 6 + x)];
            // Coverage loses the tip value and stops at 0: at (3, 2) 128 - 1 leaves 127, at (4, 3)
            // 128 - 255 leaves 0.
            EXPECT_EQ(CoverAt(*layer, x, y), std::max(coverBefore[static_cast<std::size_t>(y * 6 + x)] - t, 0));
            // The intensity lost nothing (fader 0).
            const std::uint32_t expected =
                t == 0 ? o
                       : Pixel(std::min(static_cast<int>(o >> 24) + t, 255), Blend(t, 1, (o >> 16) & 0xFF),
                               Blend(t, 2, (o >> 8) & 0xFF), Blend(t, 3, o & 0xFF));
            EXPECT_EQ(WorkAt(*layer, x, y), expected);
        }
    // The coverage's bounds follow the lowering: column 4 is cleared, column 2 stays.
    EXPECT_EQ(layer->GetMaskChannel(false)->GetSelectionBounds(), GRect(2, 2, 4, 5));
    brush->ResetStroke();
    const Bytes full(9, 255);
    // The mask is swapped on the living brush and the next dab must use the new tip. With 255
    // everywhere it clears columns and rows 2 to 4, which hold all that is left, so the channel
    // ends up empty.
    brush->SetTipMask(full.data(), 3);
    brush->PaintSegment(*layer, 2, 2, 2, 2, kErase, false);
    EXPECT_TRUE(layer->GetMaskChannel(false)->IsEmpty());
}

TEST_F(BrushDabTest, WideTipCoverageAtFallingIntensity)
{
    // A 45-pixel tip of assorted values, dabs at one place while the intensity falls: the rows
    // run through the wide loops and their tails at every level.
    const int side = 45;
    // The tip is 45 wide in a 50 x 47 layer and is placed at (3, 1). That leaves untouched margins
    // on all four sides, where a write past the end of a row would show.
    Bytes mask(side * side);
    std::uint32_t state = 7;
    for (auto& m : mask) {
        // A fixed linear congruential sequence gives the same mask on every run. The top byte is
        // taken because the low bits of such a generator repeat after short periods.
        state = state * 1664525u + 1013904223u;
        m = static_cast<std::uint8_t>(state >> 24);
    }
    for (int mode : {kPaint, kErase}) {
        SCOPED_TRACE(mode);
        BrushParams p = PlainBlock(side);
        // Each dab lowers the intensity by the fader. From 65280, 22 dabs leave 65280 - 22 x 2900
        // = 1480, which is level 5, so 24 dabs run through the entire fade and past its end.
        p.fader = 2900;
        auto brush = MakeBrush(p, mask);
        auto layer = PaintLayer(GSize(50, 47));
        // Erase starts from full coverage and Paint from none, so each has room to move before it
        // meets its limit.
        std::fill(Cover(*layer), Cover(*layer) + 50 * 47, mode == kErase ? 255 : 0);
        // The fill wrote raw bytes behind the channel's back, so its bounds must be brought up to
        // date before the brush builds on them.
        layer->GetMaskChannel(false)->UpdateBounds();
        std::vector<int> expected(Cover(*layer), Cover(*layer) + 50 * 47);
        brush->BeginStroke();
        for (int dab = 0; dab < 24; ++dab) {
            // Read before the dab, which is painted at the present intensity and lowers it
            // afterwards.
            const int level = brush->GetIntensity() >> 8;
            // Forgets the last position so that the same place is due again. It must not restore
            // the intensity, or the dab would be stronger than the level just read.
            brush->ResetStroke();
            brush->PaintSegment(*layer, 3, 1, 3, 1, mode, false);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    int& v = expected[static_cast<std::size_t>((y + 1) * 50 + x + 3)];
                    // The product is divided only at the end and the fraction dropped, as the
                    // brush must do to match. A value of 100 at level 128 gives 12800 / 255 = 50.
                    const int b = mask[static_cast<std::size_t>(y * side + x)] * level / 255;
                    v = mode == kErase ? std::max(v - b, 0) : std::min(v + b, 255);
                }
            ASSERT_EQ(std::vector<int>(Cover(*layer), Cover(*layer) + 50 * 47), expected) << "dab " << dab;
            // The bounds the brush kept are saved first, because the next line replaces them with
            // those of a full scan.
            const GRect bounds = layer->GetMaskChannel(false)->GetSelectionBounds();
            layer->GetMaskChannel(false)->UpdateBounds();
            ASSERT_EQ(bounds, layer->GetMaskChannel(false)->GetSelectionBounds()) << "dab " << dab;
        }
    }
}

TEST_F(BrushDabTest, WideTipColourAtFallingIntensity)
{
    // As above with the colour map: rows long enough for the wide loops, every weight from 0 to
    // 255 and old values equal to the aim (where the blend alone does not move).
    const int side = 45;
    Bytes mask(side * side);
    std::uint32_t state = 11;
    // One generator feeds the mask and all the pixels in a fixed order, so adding or moving a call
    // changes every value drawn after it.
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state;
    };
    for (auto& m : mask)
        m = static_cast<std::uint8_t>(next() >> 24);
    struct Case {
        int mode;
        int smear; // (100 - smear) x 255 / 100 is the colour strength
    };
    // Both modes run with and without smear. Smear 37 leaves a colour strength of 63 x 255 / 100 =
    // 160 and smear 81 leaves 48.
    for (const Case c : {Case{kPaint, 0}, Case{kPaint, 37}, Case{kErase, 0}, Case{kErase, 81}}) {
        SCOPED_TRACE(std::to_string(c.mode) + " smear " + std::to_string(c.smear));
        host.foreground = GColor(200, 17, 90, 255);
        BrushParams p = PlainBlock(side);
        p.fader = 2300;
        p.smear = c.smear;
        auto brush = MakeBrush(p, mask);
        const int w = 50, h = 47;
        auto layer = PaintLayer(GSize(w, h));
        std::uint32_t* work = Work(*layer);
        std::uint32_t* source = layer->GetPixMap(true)->GetBits();
        for (int i = 0; i < w * h; ++i) {
            source[i] = next();
            // A quarter of the pixels already hold their aim.
            work[i] = i % 4 == 0 ? (c.mode == kErase ? source[i] : 0xFF5A11C8u) : next();
            // Random starting coverage makes some pixels reach 0 or 255 early and others late, so
            // the limits are met at many positions in a row.
            Cover(*layer)[i] = static_cast<std::uint8_t>(next() >> 24);
        }
        layer->GetMaskChannel(false)->UpdateBounds();
        std::vector<std::uint32_t> expected(work, work + w * h);
        std::vector<int> expectedCover(Cover(*layer), Cover(*layer) + w * h);
        const int strength = (100 - c.smear) * 255 / 100;
        brush->BeginStroke();
        // With a fader of 2300 the 29th dab still has 65280 - 28 x 2300 = 880, level 3; the 30th
        // has no strength left.
        for (int dab = 0; dab < 30; ++dab) {
            const int level = brush->GetIntensity() >> 8;
            brush->ResetStroke();
            brush->PaintSegment(*layer, 2, 1, 2, 1, c.mode, true);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const std::size_t i = static_cast<std::size_t>((y + 1) * w + x + 2);
                    const int t = mask[static_cast<std::size_t>(y * side + x)];
                    // Smear does not enter here: it weakens the colour only, while coverage and
                    // alpha use the tip value and the level alone.
                    const int b = t * level / 255;
                    // The order of the two divisions counts, since each drops its fraction. For t
                    // 3, strength 160 and level 246 the first gives 480 / 255 = 1 and the second
                    // 246 / 255 = 0, whereas a single division at the end would give 1.
                    const int weight = (t * strength / 255) * level / 255;
                    int& v = expectedCover[i];
                    v = c.mode == kErase ? std::max(v - b, 0) : std::min(v + b, 255);
                    // Coverage is already handled above. For a tip value of 0 the weight is 0 as
                    // well, so skipping leaves the expected colour as it is.
                    if (t == 0)
                        continue;
                    const std::uint32_t o = expected[i];
                    // Erase moves each pixel toward its own source pixel, Paint moves all of them
                    // toward the foreground, 200, 17, 90 in hexadecimal.
                    const std::uint32_t aim = c.mode == kErase ? source[i] : 0x00C8115Au;
                    // Alpha grows by the dab's strength in both modes, even while Erase lowers the
                    // coverage.
                    expected[i] = Pixel(std::min(static_cast<int>(o >> 24) + b, 255),
                                        Blend(weight, (aim >> 16) & 0xFF, (o >> 16) & 0xFF),
                                        Blend(weight, (aim >> 8) & 0xFF, (o >> 8) & 0xFF),
                                        Blend(weight, aim & 0xFF, o & 0xFF));
                }
            ASSERT_EQ(std::vector<std::uint32_t>(work, work + w * h), expected) << "dab " << dab;
            ASSERT_EQ(std::vector<int>(Cover(*layer), Cover(*layer) + w * h), expectedCover) << "dab " << dab;
            const GRect bounds = layer->GetMaskChannel(false)->GetSelectionBounds();
            layer->GetMaskChannel(false)->UpdateBounds();
            ASSERT_EQ(bounds, layer->GetMaskChannel(false)->GetSelectionBounds()) << "dab " << dab;
        }
    }
}

// The selection scales what a dab adds to the background's coverage, and an object in the same
// picture takes the dab whole.
TEST_F(BrushDabTest, SelectionLimitsTheBackgroundOnly)
{
    Picture picture(GSize(6, 4));
    Layer* bg = picture.GetBackground();
    bg->GetPixMap()->FillRect(GRect(0, 0, 6, 4), GColor(0, 0, 0, 255));
    ASSERT_TRUE(bg->AttachEffect(new FakeEffect(nullptr, EffectIdPaint), 0));
    bg->GetMaskChannel(false)->Fill(0);
    // Half strength over columns 0 to 2 only. The tip at column 1 reaches columns 1 to 4, so two
    // columns are limited and two are shut out.
    picture.GetSelection(false)->FillRect(GRect(0, 0, 3, 4), 128);
    const Bytes mask(16, 200);
    auto brush = MakeBrush(PlainBlock(4), mask);
    brush->BeginStroke();
    brush->PaintSegment(*bg, 1, 0, 1, 0, kPaint, false);
    // 200 x 128 / 255 is 100.
    EXPECT_EQ(CoverAt(*bg, 1, 1), 200 * 128 / 255);
    EXPECT_EQ(CoverAt(*bg, 2, 3), 200 * 128 / 255);
    EXPECT_EQ(CoverAt(*bg, 3, 1), 0);
    // Columns shut out by the selection must not widen the bounds: the tip spans columns 1 to 4,
    // but only 1 and 2 were written.
    EXPECT_EQ(bg->GetMaskChannel(false)->GetSelectionBounds(), GRect(1, 0, 3, 4));

    // An object on the same picture is not limited.
    auto* obj = new Object(GPoint(0, 0), GSize(6, 4), &picture);
    picture.InsertLayer(obj, -1);
    ASSERT_TRUE(obj->AttachEffect(new FakeEffect(nullptr, EffectIdPaint), 0));
    obj->GetMaskChannel(false)->Fill(0);
    // The next dab is at the same coordinates as the last, though on another layer, so the stroke
    // position is dropped to make it due.
    brush->ResetStroke();
    brush->PaintSegment(*obj, 1, 0, 1, 0, kPaint, false);
    // The same column that stayed 0 on the background takes the full tip value here.
    EXPECT_EQ(CoverAt(*obj, 3, 1), 200);
}

TEST_F(BrushDabTest, SmearCarriesColourInTheDirectionOfTravel)
{
    // Smear 100 gives the dots no colour of their own and copies the pixel under the last dab.
    const std::uint32_t a = Pixel(255, 10, 10, 10), b = Pixel(255, 20, 20, 20), c = Pixel(255, 30, 30, 30),
                        d = Pixel(255, 40, 40, 40);
    struct Case {
        const char* what;
        int from, to;
        std::vector<std::uint32_t> row; // row 0 after the second dab
    };
    // The step between dabs is one column, so a pixel copies the neighbour it is dragged from.
    // Moving right, column 2 must take b from column 1 before column 1 is overwritten with a. In
    // the other order column 2 would receive a as well, and one colour would run along the entire
    // tip.
    const Case cases[] = {
        // Moving right the columns are visited from the last down, so each takes its left neighbour.
        {"right", 0, 1, {a, a, b, d}},
        // Moving left from column 0 upward, each takes its right neighbour.
        {"left", 2, 1, {a, c, d, d}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto layer = PaintLayer(GSize(4, 2));
        std::uint32_t* work = Work(*layer);
        const std::uint32_t start[4] = {a, b, c, d};
        // Both rows are filled alike because the tip is 2 pixels high.
        for (int y = 0; y < 2; ++y)
            std::copy(start, start + 4, work + y * 4);
        BrushParams p = PlainBlock(2);
        p.smear = 100;
        const Bytes mask(4, 255);
        auto brush = MakeBrush(p, mask);
        brush->BeginStroke();
        brush->PaintSegment(*layer, k.from, 0, k.from, 0, kPaint, true);
        // The first dab has nothing to smear and paints no colour; only the alpha grows.
        EXPECT_EQ(std::vector<std::uint32_t>(work, work + 4), std::vector<std::uint32_t>(start, start + 4));
        // Each segment is a single point, so the direction can only come from the dab remembered
        // before it. A ResetStroke between the two would leave nothing to smear.
        brush->PaintSegment(*layer, k.to, 0, k.to, 0, kPaint, true);
        EXPECT_EQ(std::vector<std::uint32_t>(work, work + 4), k.row);
    }
}

TEST_F(BrushDabTest, VerticalSmearVisitsRowsAgainstTheMove)
{
    // The layer is one pixel wide and the tip two, so the tip's right column is clipped as well.
    auto layer = PaintLayer(GSize(1, 4));
    std::uint32_t* work = Work(*layer);
    for (int y = 0; y < 4; ++y)
        work[y] = Pixel(255, 10 * (y + 1), 0, 0);
    BrushParams p = PlainBlock(2);
    p.smear = 100;
    const Bytes mask(4, 255);
    auto brush = MakeBrush(p, mask);
    brush->BeginStroke();
    brush->PaintSegment(*layer, 0, 0, 0, 0, kPaint, true);
    // The tip now covers rows 1 and 2. Row 2 takes 20 from row 1 first, then row 1 takes 10 from
    // row 0, which gives 10, 10, 20, 40.
    brush->PaintSegment(*layer, 0, 1, 0, 1, kPaint, true);
    EXPECT_EQ(std::vector<std::uint32_t>(work, work + 4),
              (std::vector<std::uint32_t>{Pixel(255, 10, 0, 0), Pixel(255, 10, 0, 0), Pixel(255, 20, 0, 0),
                                          Pixel(255, 40, 0, 0)}));
}

// --- selection modes

TEST_F(BrushDabTest, SelectionAddAndSubtractKeepBothBoundsCurrent)
{
    Picture picture(GSize(10, 8));
    Layer* bg = picture.GetBackground();
    Selection* sel = picture.GetSelection(false);
    // A plus shape: its zero corners make overlapping dabs leave different sums side by side and
    // keep some pixels inside the tip's square unselected.
    const Bytes mask = {0, 100, 0, 100, 200, 100, 0, 100, 0};
    auto brush = MakeBrush(PlainBlock(3), mask);
    brush->BeginStroke();
    brush->PaintSegment(*bg, 1, 1, 5, 1, kSelAdd, false);
    // Dabs at x 1..4 (every pixel): the plus shapes overlap.
    EXPECT_EQ(sel->GetPixel(GPoint(2, 1)), 100);
    // The dabs at x 1, 2 and 3 all reach this pixel, with the right arm, the centre and the left
    // arm of the plus.
    EXPECT_EQ(sel->GetPixel(GPoint(3, 2)), 255); // 200 + 100 + 100, capped
    EXPECT_EQ(sel->GetPixel(GPoint(1, 2)), 100);
    EXPECT_EQ(sel->GetPixel(GPoint(1, 1)), 0);
    // Four dabs with corners at x 1 to 4 and a 3-pixel tip reach columns 1 to 6 and rows 1 to 3.
    EXPECT_EQ(sel->GetSelectionBounds(), GRect(1, 1, 7, 4));
    sel->UpdateBounds();
    EXPECT_EQ(sel->GetSelectionBounds(), GRect(1, 1, 7, 4)) << "the cheap update equals a full scan";

    brush->ResetStroke();
    const Bytes full(9, 255);
    // From here on the tip is a full square, so each subtracting dab clears everything beneath it.
    brush->SetTipMask(full.data(), 3);
    brush->PaintSegment(*bg, 0, 0, 0, 0, kSelSub, false);
    brush->ResetStroke();
    brush->PaintSegment(*bg, 4, 1, 4, 1, kSelSub, false);
    // Saved before UpdateBounds, which would hide any error in the bounds kept by the brush.
    const GRect afterSubtract = sel->GetSelectionBounds();
    sel->UpdateBounds();
    EXPECT_EQ(afterSubtract, sel->GetSelectionBounds());
    // The two dabs clear columns 0 to 2 in rows 0 to 2, and columns 4 to 6 in rows 1 to 3. What
    // remains is column 3 and the pixel at (2, 3), hence columns 2 to 3 and rows 1 to 3.
    EXPECT_EQ(afterSubtract, GRect(2, 1, 4, 4));
    brush->ResetStroke();
    brush->PaintSegment(*bg, 2, 1, 2, 1, kSelSub, false);
    EXPECT_TRUE(sel->IsEmpty());
}

TEST_F(BrushDabTest, SelectionWritesStayInsideTheMaskForALargerLayer)
{
    // An object larger than the picture and placed off it: the layer's size would let the writes
    // leave the selection mask.
    Picture picture(GSize(6, 5));
    // The object covers far more than the 6 x 5 picture, so limiting writes to the layer's size
    // would not keep them within the selection.
    auto* obj = new Object(GPoint(-3, -3), GSize(20, 20), &picture);
    picture.InsertLayer(obj, -1);
    const Bytes mask(16, 255);
    auto brush = MakeBrush(PlainBlock(4), mask);
    // Adding, subtracting and adding again takes both writing paths over the edge; the checks
    // below see the state after the last pass.
    for (int mode : {kSelAdd, kSelSub, kSelAdd}) {
        brush->BeginStroke();
        brush->PaintSegment(*obj, 4, 3, 12, 14, mode, false);
    }
    Selection* sel = picture.GetSelection(false);
    EXPECT_EQ(sel->GetPixel(GPoint(5, 4)), 255);
    EXPECT_EQ(sel->GetPixel(GPoint(3, 4)), 0);
    // The first dab at (4, 3) reaches columns 4 to 7 and rows 3 to 6, of which the picture holds
    // columns 4 to 5 and rows 3 to 4. Dab coordinates address the selection directly: the object's
    // offset of -3 is not added.
    EXPECT_EQ(sel->GetSelectionBounds(), GRect(4, 3, 6, 5));
}

// --- dots, orbits, colour

// The painted pixels of a selection: (x, y) -> value.
std::vector<std::pair<GPoint, int>> Painted(const Selection& sel)
{
    // Collected row by row, so an expected list must be ordered by y and then by x.
    std::vector<std::pair<GPoint, int>> out;
    for (int y = 0; y < sel.GetHeight(); ++y)
        for (int x = 0; x < sel.GetWidth(); ++x)
            if (int v = sel.GetBits()[y * sel.GetWidth() + x])
                out.push_back({GPoint(x, y), v});
    return out;
}

TEST_F(BrushDabTest, DotsScatterFromTheSeededGenerator)
{
    Picture picture(GSize(40, 40));
    Layer* bg = picture.GetBackground();
    BrushParams p = PlainBlock(1);
    p.dots = 5;
    p.dotRadius = 6;
    const Bytes mask(1, 10);
    auto brush = MakeBrush(p, mask);
    // The hand-made sequence below starts right after seeding, so neither BeginStroke nor anything
    // else before the first dot may consume a draw.
    brush->GetRandom().Seed(1234);
    brush->BeginStroke();
    brush->PaintSegment(*bg, 20, 20, 20, 20, kSelAdd, false);

    // The same draws by hand: radius below dotRadius + 1, angle in whole degrees.
    LW::BrushRandom random;
    random.Seed(1234);
    std::vector<int> expected(1600, 0);
    for (int dot = 0; dot < 5; ++dot) {
        // Each dot takes two draws, radius first and angle second. Swapping them, or adding a draw
        // in between, would move every following dot.
        const int r = random.Next() % 7;
        const double alpha = (random.Next() % 360) * std::numbers::pi / 180;
        // The cast drops the fraction toward zero before the centre is added, so an offset of -2.7
        // becomes -2.
        const int x = 20 + static_cast<int>(std::sin(alpha) * r);
        const int y = 20 + static_cast<int>(r * std::cos(alpha));
        // Dots may land on the same pixel and then add up. Five dots of 10 stay far below the cap
        // of 255.
        expected[static_cast<std::size_t>(y * 40 + x)] += 10;
    }
    const Selection* sel = picture.GetSelection(false);
    EXPECT_EQ(std::vector<int>(sel->GetBits(), sel->GetBits() + 1600), expected);
    EXPECT_FALSE(Painted(*sel).size() == 1 && Painted(*sel)[0].first == GPoint(20, 20)) << "the dots scatter";

    // dotRadius -1 paints every dot at the position itself.
    picture.GetSelection(false)->Clear();
    // At -1 the range of dotRadius + 1 radii is empty, so nothing scatters and the five dots of 10
    // add up to 50 in one pixel.
    brush->SetDotRadius(-1);
    brush->BeginStroke();
    brush->PaintSegment(*bg, 3, 4, 3, 4, kSelAdd, false);
    const auto painted = Painted(*sel);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0], std::make_pair(GPoint(3, 4), 50));
}

TEST_F(BrushDabTest, OrbitsWithoutTheCentrePaintExactlyTheirPositions)
{
    Picture picture(GSize(20, 20));
    Layer* bg = picture.GetBackground();
    BrushParams p = PlainBlock(1);
    p.orbitsOn = 1;
    // Mind the sense of this flag: 1 leaves the centre out, while 0 paints it besides the orbits,
    // as the second half of the test shows.
    p.orbitsMiddle = 1;
    p.orbitNum = 3;
    p.orbitRadius = 4;
    const Bytes mask(1, 9);
    auto brush = MakeBrush(p, mask);
    brush->BeginStroke();
    brush->PaintSegment(*bg, 10, 10, 10, 10, kSelAdd, false);
    // Angles 0, 120 and 240 degrees at radius 4 (128 / 32): x + (sin a r >> 5), y + (r cos a >> 5).
    const std::vector<std::pair<GPoint, int>> expected = {
        {GPoint(6, 8), 9}, {GPoint(13, 8), 9}, {GPoint(10, 14), 9}};
    // The shift by 5 rounds down, also for negative offsets, which makes the figure lopsided. At
    // 120 degrees x is 110 >> 5 = 3, giving 13, but at 240 degrees -110 >> 5 is -4, giving 6.
    EXPECT_EQ(Painted(*picture.GetSelection(false)), expected);

    // The same in Paint mode on a layer: three positions, none at the centre.
    auto layer = PaintLayer(GSize(20, 20));
    brush->BeginStroke();
    brush->PaintSegment(*layer, 10, 10, 10, 10, kPaint, false);
    EXPECT_EQ(CoverAt(*layer, 6, 8), 9);
    EXPECT_EQ(CoverAt(*layer, 13, 8), 9);
    EXPECT_EQ(CoverAt(*layer, 10, 14), 9);
    EXPECT_EQ(CoverAt(*layer, 10, 10), 0);
    EXPECT_EQ(layer->GetMaskChannel(false)->GetSelectionBounds(), GRect(6, 8, 14, 15));

    // A hostile orbit count paints at most 100 orbits and stays in the table.
    brush->SetOrbitNum(1000000);
    // Turning the flag off brings the centre dab back, hence 101 dabs in the sum below.
    brush->SetOrbitsMiddle(false);
    picture.GetSelection(false)->Clear();
    brush->BeginStroke();
    brush->PaintSegment(*bg, 10, 10, 10, 10, kSelAdd, false);
    // Values are summed because at radius 4 many of the orbits share a pixel. The sum counts dabs
    // only as long as no pixel reaches the cap of 255.
    int total = 0;
    for (const auto& [at, v] : Painted(*picture.GetSelection(false)))
        total += v;
    EXPECT_EQ(total, 9 * 101) << "the centre and 100 orbits";
    // The limit is applied while painting and is not written back, so reading the field returns
    // what was set.
    EXPECT_EQ(brush->GetOrbitNum(), 1000000) << "the stored value stays as given";
}

TEST_F(BrushDabTest, SegmentRectHoldsEveryDabOfGrowingOrbits)
{
    // Orbits whose radius passes its bound by up to 100/32 pixels before turning.
    Picture picture(GSize(60, 60));
    Layer* bg = picture.GetBackground();
    BrushParams p = PlainBlock(3);
    p.orbitsOn = 1;
    p.orbitNum = 7;
    p.orbitRadius = 5;
    p.orbitRotSpeed = 13;
    // The radius changes in steps of 1/32 pixel, so a growth of 100 can carry it a little over 3
    // pixels beyond its bound in a single dab.
    p.orbitSpeedGrow = 100;
    p.orbitGrowAm = 100;
    p.dots = 3;
    p.dotRadius = 2;
    const Bytes mask(9, 255);
    auto brush = MakeBrush(p, mask);
    brush->GetRandom().Seed(7);
    brush->BeginStroke();
    // 200 dabs at one place (tip corner 29, 29; centre 30, 30).
    for (int i = 0; i < 200; ++i) {
        // Without this the repeated dabs would depend on the spacing; the rotation and growth of
        // the orbits carry on from dab to dab.
        brush->ResetStroke();
        brush->PaintSegment(*bg, 29, 29, 29, 29, kSelAdd, false);
    }
    const GRect painted = picture.GetSelection(false)->GetSelectionBounds();
    // The rectangle is asked for with the centre of the tip, whereas painting takes its corner:
    // corner 29 and a 3-pixel tip put the centre at 30.
    const GRect rect = brush->GetSegmentRect(GPoint(30, 30), GPoint(30, 30), nullptr);
    EXPECT_GE(painted.left, rect.left);
    EXPECT_GE(painted.top, rect.top);
    EXPECT_LE(painted.right, rect.right);
    // This guards the test itself: if the orbits never passed their bound, the checks above would
    // hold even for a rectangle without the extra margin.
    EXPECT_LE(painted.bottom, rect.bottom);
    // Without the overshoot (m = dotRadius + orbitRadius + 1) the rectangle would miss dabs.
    EXPECT_LT(painted.left, 30 - 1 - (2 + 5 + 1));
}

TEST_F(BrushDabTest, SegmentRect)
{
    struct Case {
        const char* what;
        int orbitsOn, speedGrow, border;
        GRect expected;
    };
    // Tip 5 (h 2), dotRadius 3, orbitRadius 2: m 6; points (10, 20) and (4, 30).
    const Case cases[] = {
        {"plain", 0, 100, 0, GRect(-4, 12, 19, 39)},
        {"effect border", 0, 0, 3, GRect(-7, 9, 22, 42)},
        {"orbits on, overshoot ceil(100 / 32)", 1, 100, 0, GRect(-8, 8, 23, 43)},
        {"orbits on, overshoot ceil(33 / 32)", 1, 33, 0, GRect(-6, 10, 21, 41)},
        {"orbits on, no growth", 1, 0, 2, GRect(-6, 10, 21, 41)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrushParams p = PlainBlock(5);
        p.dotRadius = 3;
        p.orbitRadius = 2;
        p.orbitsOn = c.orbitsOn;
        p.orbitSpeedGrow = c.speedGrow;
        const Bytes mask(25, 255);
        auto brush = MakeBrush(p, mask);
        FakeEffect effect(nullptr, 3, c.border);
        // A null effect stands for no border; otherwise the border is added on all four sides.
        EXPECT_EQ(brush->GetSegmentRect(GPoint(10, 20), GPoint(4, 30), c.border ? &effect : nullptr), c.expected);
    }
}

// The colour painted by a full 1 x 1 dab onto a black pixel: the dab colour itself.
std::uint32_t DabColourAt(Layer& layer, int x)
{
    // Reads row 0 only. Alpha is masked off because it builds up separately from the colour.
    return layer.GetWorkPixMap(false)->GetBits()[x] & 0xFFFFFF;
}

std::uint32_t Rgb(float r, float g, float b)
{
    // The fraction is dropped, not rounded: 0.5 gives 127. Rounding here would put the expected
    // colours one off.
    const auto c = [](float v) { return static_cast<std::uint32_t>(v * 255.0f); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

TEST_F(BrushDabTest, LinearColourWanderSweepsAndTurnsAtTheBounds)
{
    host.foreground = GColor(255, 0, 0, 255); // hue 0, saturation 1, value 1
    BrushParams p = PlainBlock(1);
    p.dotHueMax = 28; // 28 x 360 / 255 = 39.5 degrees
    p.dotHue = 100;   // 10 degrees a dab
    p.dotLinear = 1;
    const Bytes mask(1, 255);
    auto brush = MakeBrush(p, mask);
    auto layer = PaintLayer(GSize(12, 1));
    brush->BeginStroke();
    // The end is not painted, so the walk to 12 makes exactly twelve dabs, one per column.
    brush->PaintSegment(*layer, 0, 0, 12, 0, kPaint, true);
    // Falling from 0 it turns at once; then rises by 10 to the upper bound and falls again.
    const float hi = 28 * 360.0f / 255.0f;
    // A step past a bound stops on the bound itself and is not reflected: 30 + 10 becomes 39.5,
    // and at the bottom 9.5 - 10 becomes 0. After either the direction turns.
    const float hues[12] = {0, 10, 20, 30, hi, hi - 10, hi - 20, hi - 30, 0, 10, 20, 30};
    for (int i = 0; i < 12; ++i) {
        float r = 0, g = 0, b = 0;
        HsvToRgb(hues[i], 1.0f, 1.0f, r, g, b);
        EXPECT_EQ(DabColourAt(*layer, i), Rgb(r, g, b)) << "dab " << i;
    }
}

TEST_F(BrushDabTest, RandomColourWanderStaysInItsBandAndRepeatsWithTheSeed)
{
    host.foreground = GColor(255, 0, 0, 255);
    BrushParams p = PlainBlock(1);
    p.dotBrightMax = 51; // value 0.8 .. 1
    p.dotHueMax = 0;
    const Bytes mask(1, 255);
    std::vector<std::uint32_t> runs[2];
    for (auto& run : runs) {
        // Wander state and generator belong to the brush, so each run builds a new one and seeds
        // it before the stroke.
        auto brush = MakeBrush(p, mask);
        brush->GetRandom().Seed(99);
        auto layer = PaintLayer(GSize(60, 1));
        brush->BeginStroke();
        brush->PaintSegment(*layer, 0, 0, 60, 0, kPaint, true);
        for (int i = 0; i < 60; ++i)
            run.push_back(DabColourAt(*layer, i));
    }
    EXPECT_EQ(runs[0], runs[1]);
    // Sorted because std::unique only drops equal neighbours. The first run is used up by this, so
    // the checks below read the second, which was compared as equal before.
    std::sort(runs[0].begin(), runs[0].end());
    EXPECT_GT(std::unique(runs[0].begin(), runs[0].end()) - runs[0].begin(), 5) << "the colour wanders";
    for (std::uint32_t c : runs[1]) {
        // With hue 0 and full saturation the red byte is the brightness itself. 0.8 x 255 is 204,
        // and one less is let through for dropped fractions.
        EXPECT_GE(static_cast<int>(c >> 16), static_cast<int>(0.8f * 255) - 1);
        EXPECT_EQ(c & 0xFFFF, 0u) << "hue and saturation stay";
    }
}

TEST_F(BrushDabTest, PickUpMixesTheColourUnderTheBrush)
{
    host.foreground = GColor(255, 0, 0, 255);
    struct Case {
        const char* what;
        int change, hold;
        GColor after;
    };
    // Pressure 50: tip value 127, weight 127: red (127 x 255 + 255) >> 8 = 127, blue 128 over blue.
    const Case cases[] = {
        {"change 100, hold 0", 100, 0, GColor(127, 0, 128, 0)},
        {"change 50, hold 0", 50, 0, GColor((255 * 50 + 50 * 127) / 100, 0, 64, 0)},
        {"hold 100 returns to the foreground", 100, 100, GColor(255, 0, 0, 0)},
        {"change 0 keeps the colour", 0, 0, GColor(255, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrushParams p = PlainBlock(2);
        p.pressure = 50;
        p.change = c.change;
        p.hold = c.hold;
        const Bytes mask(4, 255);
        auto brush = MakeBrush(p, mask);
        auto layer = PaintLayer(GSize(4, 4), Pixel(0, 0, 0, 255));
        brush->BeginStroke();
        brush->PaintSegment(*layer, 0, 0, 0, 0, kPaint, true);
        EXPECT_EQ(brush->GetStrokeColor().ToARGB(), c.after.ToARGB());
        // The next dab paints with the picked colour.
        brush->PaintSegment(*layer, 2, 2, 2, 2, kPaint, true);
        const std::uint32_t px = WorkAt(*layer, 2, 2);
        // The shift by 8 brings a channel of GColor back to the byte it was built from.
        EXPECT_EQ((px >> 16) & 0xFF, static_cast<std::uint32_t>(Blend(127, c.after.red >> 8, 0)));
        EXPECT_EQ(px & 0xFF, static_cast<std::uint32_t>(Blend(127, c.after.blue >> 8, 255)));
    }
}

TEST_F(BrushDabTest, FaderHundredStopsAtDab652)
{
    BrushParams p = PlainBlock(1);
    p.fader = 100;
    const Bytes mask(1, 255);
    auto brush = MakeBrush(p, mask);
    auto layer = PaintLayer(GSize(700, 1));
    brush->BeginStroke();
    brush->PaintSegment(*layer, 0, 0, 700, 0, kPaint, false);
    // Dab k lies at x = k - 1 and covers with the intensity (0xFF00 - 100 (k - 1)) >> 8.
    EXPECT_EQ(CoverAt(*layer, 0, 0), 255);
    // 65280 - 100 = 65180, which is level 254: the fade shows from the second dab on.
    EXPECT_EQ(CoverAt(*layer, 1, 0), (0xFF00 - 100) >> 8);
    // Here 65280 - 65000 = 280, level 1. One dab later 180 is left, which is level 0 and covers
    // nothing.
    EXPECT_EQ(CoverAt(*layer, 650, 0), 1) << "dab 651 paints";
    for (int x = 651; x < 700; ++x)
        ASSERT_EQ(CoverAt(*layer, x, 0), 0) << "dab " << x + 1;
    EXPECT_EQ(layer->GetMaskChannel(false)->GetSelectionBounds(), GRect(0, 0, 651, 1));
    // A new stroke starts at full intensity.
    brush->BeginStroke();
    EXPECT_EQ(brush->GetIntensity(), Brush::kFullIntensity);
}

TEST_F(BrushDabTest, HostileBlocksPaintSafelyAndKeepTheirValues)
{
    struct Case {
        const char* what;
        // An index into the parameter block as Field counts it; the label beside it tells which
        // parameter is meant.
        int field;
        std::int32_t value;
    };
    const Case cases[] = {
        {"flat negative", 6, -1000},      {"hue range -1", 23, -1},         {"saturation range -1", 24, -1},
        {"brightness range -1", 25, -1}, {"soft huge", 5, INT_MAX},        {"dots huge", 13, INT_MAX},
        {"step huge", 4, INT_MAX},        {"step negative", 4, INT_MIN},    {"pressure huge", 1, INT_MAX},
        {"fader huge", 21, INT_MAX},      {"fader negative", 21, INT_MIN},  {"orbit count huge", 28, INT_MAX},
        {"orbit radius huge", 29, INT_MAX}, {"orbit speed huge", 30, INT_MAX}, {"orbit growth huge", 32, INT_MAX},
        {"orbit variance huge", 33, INT_MAX}, {"dot radius huge", 15, INT_MAX}, {"dot radius negative", 15, INT_MIN},
        {"smear huge", 22, INT_MAX},      {"change negative", 10, INT_MIN}, {"hold huge", 9, INT_MAX},
        {"speeds huge", 16, INT_MAX},     {"rotate huge", 7, INT_MAX},      {"size huge", 12, INT_MAX},
    };
    host.foreground = GColor(10, 200, 30, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrushParams p = PlainBlock(4);
        p.orbitsOn = 1;
        p.dotRadius = 2;
        p.dotHueMax = p.dotSatMax = p.dotBrightMax = 20;
        p.change = 30;
        p.smear = 10;
        // Written last, so the extreme value replaces whatever was set above. The other settings
        // switch on orbits, scatter, colour wander, pick-up and smear, so the value meets those
        // paths as well.
        p.Field(c.field) = c.value;
        const Bytes mask(16, 255);
        auto brush = MakeBrush(p, mask);
        brush->GetRandom().Seed(5);
        auto layer = PaintLayer(GSize(16, 16));
        brush->BeginStroke();
        // The stroke starts outside the top left corner and so crosses the clipping there. No
        // pixel is checked: these calls have to return, whatever the parameter.
        brush->PaintSegment(*layer, -3, -3, 12, 9, kPaint, true);
        brush->PaintSegment(*layer, 12, 9, 0, 14, kErase, true);
        Picture picture(GSize(16, 16));
        brush->BeginStroke();
        brush->PaintSegment(*picture.GetBackground(), 0, 0, 14, 14, kSelAdd, false);
        const GRect r = brush->GetSegmentRect(GPoint(0, 0), GPoint(10, 10), nullptr);
        // A margin that overflowed could turn negative and pull the edges inside the segment, so
        // the rectangle must at least contain both ends.
        EXPECT_LE(r.left, 0);
        EXPECT_GE(r.right, 10);
        // Limits apply to the working values only, so the block gives back the number it was
        // given.
        EXPECT_EQ(brush->GetParams().Field(c.field), c.value);
    }
}

// --- preview, names, clones

// Counts calls of a brush's changed callback.
struct ChangeCounterForClone {
    void Changed(Brush*) { ++calls; }
    int calls = 0;
};

TEST(BrushPreview, TipInGreyAndTheScaleLabel)
{
    Bytes mask(10 * 10);
    // Each pixel gets its own value from 0 to 198, so a shifted or transposed picture cannot pass.
    for (int i = 0; i < 100; ++i)
        mask[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 2);
    Brush small(PlainBlock(10), mask.data(), "small");
    TBitmap bitmap;
    small.DrawPreview(bitmap);
    ASSERT_EQ(bitmap.Width(), 64);
    ASSERT_EQ(bitmap.Height(), 64);
    EXPECT_EQ(bitmap.TransparentColor(), static_cast<TColor>(0xFF00FF));
    // Reads a bitmap row as 32-bit pixels and drops the top byte, leaving red, green and blue in
    // hexadecimal order.
    const auto at = [&](int x, int y) { return static_cast<const std::uint32_t*>(bitmap.ScanLine(y))[x] & 0xFFFFFF; };
    // k = 1, offset (64 - 10) / 2 = 27.
    EXPECT_EQ(at(27, 27), 0xFFFFFFu);
    // Grey is 255 minus the tip value; the second pixel holds 2, so 255 - 2 = 253.
    EXPECT_EQ(at(28, 27), 0xFDFDFDu);
    EXPECT_EQ(at(36, 36), 0x393939u) << "255 - 198";
    EXPECT_EQ(at(26, 27), 0xFFFFFFu);
    EXPECT_EQ(at(50, 50), 0xFFFFFFu) << "no label at k = 1";

    // 130 pixels: k = 3, offset (192 - 130) / 2 = 31; the "3x" label in red lower right.
    BrushParams p = PlainBlock(1);
    // 130 pixels are more than 2 x 64, so the preview must shrink by 3. The mask is a single pixel
    // enlarged to that size.
    p.size = 130;
    const Bytes one(1, 255);
    Brush large(p, one.data(), "large");
    ASSERT_EQ(large.GetTipSide(), 130);
    large.DrawPreview(bitmap);
    // Tip columns 0 and 1 land on (0 + 31) / 3 = 10, column 129 on 160 / 3 = 53. The enlarged
    // one-pixel mask reads back 253 here and there: grey 0 to 2.
    EXPECT_EQ(at(9, 9), 0xFFFFFFu);
    // The bound of 2 per channel allows for the small loss from enlarging the mask.
    EXPECT_LE(at(10, 10), 0x020202u);
    EXPECT_LE(at(53, 11), 0x020202u);
    EXPECT_EQ(at(54, 11), 0xFFFFFFu);
    EXPECT_EQ(at(11, 54), 0xFFFFFFu);
    // Only pure red is counted and the bound is loose, so the test does not depend on the exact
    // shape of the letters.
    int red = 0;
    for (int y = 45; y < 64; ++y)
        for (int x = 46; x < 64; ++x)
            if (at(x, y) == 0xFF0000u)
                ++red;
    EXPECT_GT(red, 10);
    int redElsewhere = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
            redElsewhere += at(x, y) == 0xFF0000u;
    EXPECT_EQ(redElsewhere, 0);
    // The image only wraps the bitmap's memory, so copy() gives the screenshot pixels of its own.
    lwtest::SaveScreenshot(QImage(static_cast<const uchar*>(bitmap.ScanLine(0)), 64, 64, QImage::Format_RGB32).copy(),
                           "brush_preview_3x.png");
}

TEST(BrushNames, NamesAndClones)
{
    struct Case {
        const char* given;
        std::string kept;
    };
    // A name is kept up to its first dot, wherever that stands, and then cut to a maximum length.
    // A leading dot therefore leaves an empty name, and "a.b.c" loses more than its last part.
    const Case cases[] = {
        {"Soft round", "Soft round"},
        {"Soft round.brs", "Soft round"},
        {"a.b.c", "a"},
        {".hidden", ""},
        {"", ""},
        {"0123456789012345678901234567890123456789012345678901234567890123456789", std::string(
                                                                                     "0123456789012345678901234567890123456789012345678901234567890"
                                                                                     "12")},
    };
    const Bytes mask(9, 255);
    Brush brush(PlainBlock(3), mask.data(), "first.name");
    // The constructor applies the same rule as SetName.
    EXPECT_EQ(std::string(brush.GetName().c_str()), "first");
    for (const Case& c : cases) {
        brush.SetName(c.given);
        EXPECT_EQ(std::string(brush.GetName().c_str()), c.kept) << c.given;
    }

    BrushParams p = PlainBlock(3);
    p.soft = 40;
    p.reserved8 = 77;
    p.orbitNum = 12;
    Brush original(p, mask.data(), "orig");
    ChangeCounterForClone counter;
    original.SetChangedCallback(
        new GFunctor1_void<ChangeCounterForClone, Brush*>(&counter, &ChangeCounterForClone::Changed));
    FakeEffectHost host;
    Picture picture(GSize(8, 8));
    // The original is put in the middle of a stroke first; otherwise a clone without stroke state
    // could not be told from one that copied it.
    original.BeginStroke();
    original.PaintSegment(*picture.GetBackground(), 1, 1, 1, 1, kSelAdd, false);
    ASSERT_FALSE(original.IsStrokeReset());
    std::unique_ptr<Brush> clone(original.Clone());
    // Walks the entire block by index, so the reserved field and the derived tipSide are compared
    // too.
    for (int f = 0; f < BrushParams::kFieldCount; ++f)
        EXPECT_EQ(clone->GetParams().Field(f), original.GetParams().Field(f)) << "field " << f;
    EXPECT_EQ(std::string(clone->GetName().c_str()), "orig");
    EXPECT_EQ(Bytes(clone->GetTipMask(), clone->GetTipMask() + 9), mask);
    EXPECT_EQ(Bytes(clone->GetTip(), clone->GetTip() + 9), Bytes(original.GetTip(), original.GetTip() + 9));
    EXPECT_TRUE(clone->IsStrokeReset()) << "no stroke state";
    // The value differs from the original's 40, so this is a real change and would be reported if
    // the clone had taken over the callback.
    clone->SetSoft(10);
    EXPECT_EQ(counter.calls, 0) << "no callback";
    original.SetSoft(10);
    EXPECT_EQ(counter.calls, 1);
}

// --- for review

TEST(BrushGolden, SoftStrokeWithDotsAndOrbits)
{
    FakeEffectHost host;
    host.foreground = GColor(40, 90, 220, 255);
    // A round tip mask of 48 pixels.
    const int n = 48;
    Bytes mask(n * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The centre lies between pixels 23 and 24, so the disc is symmetrical in an
            // even-sided mask.
            const double r = std::hypot(x - 23.5, y - 23.5) / 24.0;
            mask[static_cast<std::size_t>(y * n + x)] = r < 1.0 ? 255 : 0;
        }
    BrushParams p;
    p.maskSide = n;
    p.size = 24;
    p.soft = 60;
    p.pressure = 60;
    p.step = 40;
    p.dots = 3;
    p.dotRadius = 6;
    p.orbitsOn = 1;
    p.orbitNum = 3;
    p.orbitRadius = 14;
    p.orbitRotSpeed = 11;
    p.orbitSpeedGrow = 6;
    p.orbitGrowAm = 40;
    p.dotHueMax = 40;
    p.dotHue = 60;
    p.dotLinear = 1;
    p.fader = 40;
    Brush brush(p, mask.data(), "golden");
    // Scatter draws from the generator, so a fixed seed is needed for the same picture on each
    // run.
    brush.GetRandom().Seed(2024);

    auto layer = std::make_unique<Object>(GPoint(0, 0), GSize(360, 180), nullptr);
    layer->GetPixMap()->FillRect(GRect(0, 0, 360, 180), GColor(255, 255, 255, 255));
    ASSERT_TRUE(layer->AttachEffect(new FakeEffect(nullptr, EffectIdPaint), 0));
    // The colour map starts white with no alpha, so edges blend from white and no dark fringe
    // appears.
    std::fill(layer->GetWorkPixMap(false)->GetBits(), layer->GetWorkPixMap(false)->GetBits() + 360 * 180,
              0x00FFFFFFu);
    layer->GetMaskChannel(false)->Fill(0);
    brush.BeginStroke();
    GPoint last(20, 120);
    for (int i = 1; i <= 64; ++i) {
        const GPoint next(20 + i * 5, 90 + static_cast<int>(50 * std::sin(i / 9.0)));
        const int h = brush.GetTipSide() / 2;
        // The points are centres and half the tip is taken off to get its corner. Each segment
        // starts where the last one ended, and since the end is not painted, the joints are not
        // doubled.
        brush.PaintSegment(*layer, last.x - h, last.y - h, next.x - h, next.y - h, kPaint, true);
        last = next;
    }
    // The colour over white where the coverage is.
    QImage image(360, 180, QImage::Format_RGB32);
    const std::uint32_t* work = layer->GetWorkPixMap(false)->GetBits();
    const std::uint8_t* cover = layer->GetMaskChannel(false)->GetBits();
    int covered = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 360; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * 360 + x);
            const int a = cover[i];
            covered += a != 0;
            // Lays the colour over white by coverage: 0 gives 255 and 255 gives the colour itself.
            const auto mix = [a](int c) { return (c * a + 255 * (255 - a)) / 255; };
            const std::uint32_t c = work[i];
            image.setPixel(x, y, qRgb(mix((c >> 16) & 0xFF), mix((c >> 8) & 0xFF), mix(c & 0xFF)));
        }
    // Only a rough check that the stroke was painted at all; its look is left to the saved
    // picture.
    EXPECT_GT(covered, 5000);
    EXPECT_TRUE(lwtest::SaveScreenshot(image, "brush_soft_stroke_dots_orbits.png"));
}

} // namespace

// A template read from a file builds its working tip only when it is first needed; from then on it
// is the brush an eager build gives, whatever is asked first.
TEST(BrushDeferredTip, ATipBuiltOnFirstUseEqualsTheOneBuiltAtOnce)
{
    struct Case {
        int side, size, soft, rotate;
    };
    // An unchanged tip, one enlarged with softening and a turn, and one reduced with full
    // softening.
    const Case cases[] = {{9, 9, 0, 0}, {16, 31, 50, 45}, {20, 12, 100, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << "/" << c.size << "/" << c.soft << "/" << c.rotate);
        BrushParams p = PlainBlock(c.side);
        p.size = c.size;
        p.soft = c.soft;
        p.rotate = c.rotate;
        Bytes mask(static_cast<std::size_t>(c.side) * static_cast<std::size_t>(c.side));
        // 37 is odd, so the values repeat only after 256 pixels and a misplaced row or column
        // shows.
        for (std::size_t i = 0; i < mask.size(); ++i)
            mask[i] = static_cast<std::uint8_t>((i * 37) & 255);
        const Brush eager(p, mask.data(), "eager");
        for (int first = 0; first < 3; ++first) {
            // A new brush for every round, since the first question builds the tip and leaves
            // nothing deferred for the next.
            Brush deferred(p, mask.data(), "deferred", Brush::DeferTip{});
            // Asking for the parameters does not trigger the build: tipSide still holds the side
            // given in the block. In the second and third case the size differs from it, so an
            // early build would show.
            EXPECT_EQ(deferred.GetParams().tipSide, c.side) << "nothing built before it is needed";
            // Whichever is asked first builds it.
            if (first == 0) {
                EXPECT_EQ(deferred.GetTipWidth(), eager.GetTipWidth());
            } else if (first == 1) {
                // The eager brush is const and GetSegmentRect is not, hence the cast. The
                // rectangle depends on the tip's side, so an unbuilt tip would give a wrong one.
                EXPECT_EQ(deferred.GetSegmentRect(GPoint(5, 5), GPoint(40, 9), nullptr),
                          const_cast<Brush&>(eager).GetSegmentRect(GPoint(5, 5), GPoint(40, 9), nullptr));
            } else {
                deferred.BeginStroke();
            }
            const int side = eager.GetTipSide();
            // An ASSERT because the comparison below reads side x side bytes from both tips, and a
            // smaller deferred tip would be read past its end.
            ASSERT_EQ(deferred.GetTipSide(), side);
            EXPECT_EQ(Bytes(deferred.GetTip(), deferred.GetTip() + side * side), Bytes(eager.GetTip(), eager.GetTip() + side * side));
        }
    }
}
