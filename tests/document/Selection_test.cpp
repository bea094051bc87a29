/*
 * Checks the selection mask: one byte per sample from 0 to 255, plus a stored bounding box of the
 * non-zero samples. ReferencePlain and ReferenceFeather draw the same shapes sample by sample, and
 * PlainBounds finds the box by a full scan, so results and bounds are compared with independent
 * values. Samples written straight through GetBits need an UpdateBounds call before the selection
 * is used. The later tests deal with copies, base class calls, reused and untouched memory, stream
 * records and extreme sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GMemStream.h"
#include "libs/GCL/MemSrv.h"
#include "tests/document/ProgressFake.h"

namespace {

// Copies the samples out as one block, the rows following each other without gaps. The cast keeps
// the product from being computed as an int.
std::vector<unsigned char> SamplesSelection(const Selection& s)
{
    const unsigned char* p = s.GetBits();
    return std::vector<unsigned char>(p, p + static_cast<size_t>(s.GetWidth()) * s.GetHeight());
}

// v has to hold one byte for each sample of s. The copy bypasses the selection, so the bounds are
// brought up to date afterwards.
void SetSamples(Selection& s, const std::vector<unsigned char>& v)
{
    std::memcpy(s.GetBits(), v.data(), v.size());
    s.UpdateBounds();
}

// About a third of the samples are 0, a third 255 and the rest arbitrary, so adding and
// subtracting meet both limits as well as values between them.
std::vector<unsigned char> RandomMaskSelection(int w, int h, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<unsigned char> v(static_cast<size_t>(w) * h);
    for (auto& b : v) {
        const unsigned k = gen() % 3;
        b = k == 0 ? 0 : k == 1 ? 255 : static_cast<unsigned char>(gen());
    }
    return v;
}

// The bounding box of the non-zero samples, computed the plain way.
GRect PlainBounds(const Selection& s)
{
    // The left and top start at the far side and the right and bottom at 0, so the first non-zero
    // sample sets all four.
    int l = s.GetWidth(), t = s.GetHeight(), r = 0, b = 0;
    bool any = false;
    for (int y = 0; y < s.GetHeight(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x)
            if (s.GetBits()[static_cast<size_t>(y) * s.GetWidth() + x]) {
                any = true;
                l = std::min(l, x);
                t = std::min(t, y);
                // Right and bottom are one past the last sample: a lone sample at (3, 0) gives (3,
                // 0, 4, 1).
                r = std::max(r, x + 1);
                b = std::max(b, y + 1);
            }
    // With nothing selected the starting values would form an inverted rectangle, so the empty one
    // is returned instead.
    return any ? GRect(l, t, r, b) : GRect();
}

// The Gaussian feather written out as it is defined: a table of 1024 Gaussian values, 2r+1 taps,
// an indicator with coordinates clamped into the mask, per row a ring of 256 column sums, the
// region the shape grown by r + 2 and limited to the mask, then add or subtract.
void ReferenceFeather(std::vector<unsigned char>& mask, int w, int h, unsigned char mode, const GRect& shape,
                      int f, bool ellipse)
{
    // f is a whole number, so r equals it: 3.001 truncates to 3.
    const int r = static_cast<int>(f + 0.001);
    // A new selection clears the whole mask, including the samples outside the region worked on
    // below.
    if (mode == 0)
        std::fill(mask.begin(), mask.end(), 0);
    // The sums are done in 64 bits so that shapes far outside the mask cannot overflow. For a
    // shape beyond the edge the first index ends up above the last and the loops do nothing:
    // columns 100 to 120 with f = 5 on a mask 61 wide give 93 to 60.
    long long rowFirst = static_cast<long long>(shape.top) - f - 2, rowLast = static_cast<long long>(shape.bottom) + f + 2;
    long long colFirst = static_cast<long long>(shape.left) - f - 2, colLast = static_cast<long long>(shape.right) + f + 2;
    if (rowFirst < 0) rowFirst = 0;
    if (colFirst < 0) colFirst = 0;
    if (rowLast > h - 1) rowLast = h - 1;
    if (colLast > w - 1) colLast = w - 1;
    // The table covers -3.3 to just under 3.3. The constant factor cancels, apart from rounding,
    // when the sum is divided by S * S.
    double G[1024];
    for (int j = 0; j < 1024; ++j) {
        const double x = j * 6.6 / 1024 - 3.3;
        G[j] = std::exp(-0.5 * x * x) * 0.15915494309189535;
    }
    const int n = 2 * r + 1;
    std::vector<double> K(n);
    double S = 0;
    for (int k = 0; k < n; ++k) {
        // For f = 3 the seven taps use the entries 0, 146, 292, 438, 585, 731 and 877. They run
        // from -3.3 to about 2.35, so the weights are not symmetric and the direction in which
        // they are applied matters.
        K[k] = G[static_cast<int>(static_cast<double>(k) / n * 1024)];
        S += K[k];
    }
    auto inside = [&](long long x, long long y) -> int {
        // Clamping repeats the mask's border samples outwards, so a shape that reaches the border
        // does not fade there.
        const long long cx = std::clamp<long long>(x, 0, w - 1), cy = std::clamp<long long>(y, 0, h - 1);
        // The right column and the bottom row count as inside here, unlike in the plain rectangle.
        if (!ellipse)
            return shape.left <= cx && cx <= shape.right && shape.top <= cy && cy <= shape.bottom ? 255 : 0;
        // Scaling dy by rx / ry turns the ellipse into a circle of radius rx, and the 0.5 moves
        // the test to sample centres. A height of 0 would divide by zero, so callers keep such
        // ellipses away from this function.
        const double rx = (shape.right - shape.left) / 2.0, ry = (shape.bottom - shape.top) / 2.0;
        const double q = rx / ry, limit = rx * rx - 0.5;
        const double dx = (cx - shape.left) - rx + 0.5;
        const double dy = ((cy - shape.top) - ry + 0.5) * q;
        return dx * dx + dy * dy <= limit ? 255 : 0;
    };
    // The vertical half of the blur: the weighted sum of column c around row y. The horizontal
    // half below combines these sums.
    auto colSum = [&](long long c, long long y) {
        double s = 0;
        for (int k = 0; k < n; ++k)
            s += K[k] * inside(c, y - r + k);
        return s;
    };
    for (long long y = rowFirst; y <= rowLast; ++y) {
        // A column's slot is its number modulo 256, and the extra 256 keeps it positive: column -3
        // uses slot 253. A window of 2r + 1 columns fits as long as r is at most 127.
        double ring[256] = {};
        for (long long x = colFirst; x <= colLast; ++x) {
            if (x == colFirst) {
                for (long long c = x - r; c <= x + r; ++c)
                    ring[((c % 256) + 256) % 256] = colSum(c, y);
            } else {
                // Moving one column to the right drops the sum that left the window and computes
                // the one that entered. The other sums are reused.
                ring[(((x - r - 1) % 256) + 256) % 256] = 0;
                ring[(((x + r) % 256) + 256) % 256] = colSum(x + r, y);
            }
            double V = 0;
            for (int k = 0; k < n; ++k)
                V += K[k] * ring[(((x - r + k) % 256) + 256) % 256];
            // Both passes weigh by K, so full coverage gives 255 times S * S and the division
            // brings it back to at most about 255. The guard avoids dividing by a vanishing sum.
            const int v = S * S > 0.001 ? static_cast<int>(V / (S * S)) : 0;
            unsigned char& s = mask[static_cast<size_t>(y) * w + x];
            // Mode 2 subtracts and stops at 0; the other modes add and stop at 255. For mode 0 the
            // mask was cleared first, so adding amounts to setting.
            s = static_cast<unsigned char>(mode == 2 ? std::max(0, s - v) : std::min(255, s + v));
        }
    }
}

// Plain shapes: the rectangle's columns left..right-1 and rows top..bottom-1 as given, the ellipse
// after normalising, tested at sample centres.
void ReferencePlain(std::vector<unsigned char>& mask, int w, int h, unsigned char mode, GRect shape, bool ellipse)
{
    // A rectangle keeps its given order, so an inverted one makes the loops below run zero times
    // and selects nothing.
    if (ellipse)
        shape.Normalize();
    if (mode == 0)
        std::fill(mask.begin(), mask.end(), 0);
    // Comes after the clearing, so a new selection with a flat ellipse still empties the mask,
    // while adding or subtracting one changes nothing. It also keeps ry from being 0 further down.
    if (ellipse && (shape.right == shape.left || shape.bottom == shape.top))
        return;
    // Plain shapes overwrite the samples instead of adding to them.
    const unsigned char value = mode == 2 ? 0 : 255;
    for (long long y = shape.top; y < shape.bottom; ++y)
        for (long long x = shape.left; x < shape.right; ++x) {
            if (x < 0 || y < 0 || x >= w || y >= h)
                continue;
            if (ellipse) {
                const double rx = (shape.right - shape.left) / 2.0, ry = (shape.bottom - shape.top) / 2.0;
                // A 3 x 3 ellipse has rx = 1.5 and limit 1.75. The corner samples are at squared
                // distance 2 and drop out, the other five remain.
                const double q = rx / ry, limit = rx * rx - 0.5;
                const double dx = (x - shape.left) - rx + 0.5;
                const double dy = ((y - shape.top) - ry + 0.5) * q;
                if (!(dx * dx + dy * dy <= limit))
                    continue;
            }
            mask[static_cast<size_t>(y) * w + x] = value;
        }
}

struct ShapeCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    bool ellipse;
    // 0 replaces the selection, 1 adds to it, 2 subtracts from it.
    unsigned char mode;
    // May be inverted or lie partly or wholly outside the mask.
    GRect rect;
    // The blur radius in samples; 0 asks for the plain shape with hard edges.
    int feather;
};

class SelectionShapes : public ::testing::TestWithParam<ShapeCase> {};

// Draws one shape over a random mask with the selection and with the reference, then compares the
// samples and the stored bounds. The random start shows whether samples outside the shape are left
// alone or cleared as the mode asks.
TEST_P(SelectionShapes, MatchTheSamplesAsDefined)
{
    const ShapeCase& c = GetParam();
    const int w = 61, h = 47;
    for (unsigned seed : {1u, 2u}) {
        Selection sel(GSize(w, h));
        std::vector<unsigned char> expected = RandomMaskSelection(w, h, seed);
        SetSamples(sel, expected);
        const bool ok = c.ellipse ? sel.SelectEllipse(c.mode, c.rect, c.feather)
                                  : sel.SelectRectangle(c.mode, c.rect, c.feather);
        ASSERT_TRUE(ok);
        // A flat ellipse goes to ReferencePlain even with a feather, because ReferenceFeather
        // would divide by its zero height. Ellipses are normalised before feathering, rectangles
        // are passed on as given.
        if (c.feather > 0 && !(c.ellipse && (c.rect.Normalized().Size().cx == 0 || c.rect.Normalized().Size().cy == 0)))
            ReferenceFeather(expected, w, h, c.mode, c.ellipse ? c.rect.Normalized() : c.rect, c.feather, c.ellipse);
        else
            ReferencePlain(expected, w, h, c.mode, c.rect, c.ellipse);
        EXPECT_EQ(SamplesSelection(sel), expected) << c.name << " seed " << seed;
        EXPECT_EQ(GRect(sel.GetSelectionBounds()), PlainBounds(sel)) << c.name;
    }
}

// The cases pair each mode with shapes inside, across and outside the 61 x 47 mask. With a feather
// of 40 the window of 81 samples is wider than the mask itself, so clamped columns fill part of
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionShapes,
    ::testing::Values(ShapeCase{"rect_new", false, 0, GRect(5, 7, 30, 20), 0},
                      ShapeCase{"rect_add", false, 1, GRect(5, 7, 30, 20), 0},
                      ShapeCase{"rect_sub", false, 2, GRect(5, 7, 30, 20), 0},
                      ShapeCase{"rect_inverted_is_not_normalised", false, 0, GRect(30, 20, 5, 7), 0},
                      ShapeCase{"rect_outside_left", false, 1, GRect(-40, -9, 12, 70), 0},
                      ShapeCase{"rect_f1", false, 0, GRect(10, 10, 30, 25), 1},
                      ShapeCase{"rect_f3_add", false, 1, GRect(10, 10, 30, 25), 3},
                      ShapeCase{"rect_f3_sub", false, 2, GRect(10, 10, 30, 25), 3},
                      ShapeCase{"rect_f10_over_edges", false, 1, GRect(-5, -8, 70, 30), 10},
                      ShapeCase{"rect_f40_wider_than_mask", false, 0, GRect(20, 15, 25, 18), 40},
                      ShapeCase{"rect_f5_outside", false, 1, GRect(100, 100, 120, 130), 5},
                      ShapeCase{"ellipse_new", true, 0, GRect(3, 4, 40, 31), 0},
                      ShapeCase{"ellipse_sub", true, 2, GRect(40, 31, 3, 4), 0},
                      ShapeCase{"ellipse_partly_outside", true, 1, GRect(-20, 30, 50, 80), 0},
                      ShapeCase{"ellipse_f2", true, 0, GRect(3, 4, 40, 31), 2},
                      ShapeCase{"ellipse_f7_add", true, 1, GRect(10, 2, 55, 45), 7},
                      ShapeCase{"ellipse_f7_sub", true, 2, GRect(55, 45, 10, 2), 7},
                      ShapeCase{"ellipse_f20_edges", true, 1, GRect(-10, -10, 30, 60), 20},
                      ShapeCase{"ellipse_zero_width_add", true, 1, GRect(10, 5, 10, 40), 4},
                      ShapeCase{"ellipse_zero_height_add", true, 1, GRect(10, 5, 30, 5), 0}),
    [](const ::testing::TestParamInfo<ShapeCase>& i) { return std::string(i.param.name); });

// Shapes large enough that the feather works in several bands of rows, with stretches whose
// windows lie wholly inside.
TEST(Selection, LargeFeatheredShapesMatchTheSamplesAsDefined)
{
    const int w = 330, h = 290;
    struct Case {
        bool ellipse;
        unsigned char mode;
        GRect rect;
        int feather;
    };
    // Some shapes extend past the mask to the left or at the far edges. The last rectangle ends on
    // the last column and row, which a feathered shape counts as inside, so it subtracts from the
    // whole mask.
    const Case cases[] = {
        {true, 0, GRect(20, 10, 310, 280), 5},   {true, 1, GRect(-30, 40, 250, 400), 12},
        {true, 2, GRect(5, 5, 325, 285), 3},     {false, 0, GRect(30, 20, 300, 270), 4},
        {false, 1, GRect(-5, 100, 500, 200), 9}, {false, 2, GRect(0, 0, 329, 289), 2},
    };
    for (const Case& c : cases) {
        Selection sel(GSize(w, h));
        std::vector<unsigned char> expected = RandomMaskSelection(w, h, 5);
        SetSamples(sel, expected);
        ASSERT_TRUE(c.ellipse ? sel.SelectEllipse(c.mode, c.rect, c.feather) : sel.SelectRectangle(c.mode, c.rect, c.feather));
        // The rectangles here are already in normal order, so they need no normalising before the
        // reference.
        ReferenceFeather(expected, w, h, c.mode, c.rect, c.feather, c.ellipse);
        EXPECT_EQ(SamplesSelection(sel), expected) << (c.ellipse ? "ellipse" : "rectangle") << " feather " << c.feather;
        EXPECT_EQ(GRect(sel.GetSelectionBounds()), PlainBounds(sel));
    }
}

// Draws the same feathered ellipse with one thread and with eight. Rows divided among threads must
// not change a single byte.
TEST(Selection, FeatherIsTheSameOnOneThreadAndOnMany)
{
    const int w = 300, h = 200;
    std::vector<unsigned char> results[2];
    for (int t = 0; t < 2; ++t) {
        SetPixelThreadCount(t == 0 ? 1 : 8);
        Selection sel(GSize(w, h));
        sel.SelectEllipse(0, GRect(20, 10, 280, 190), 25);
        results[t] = SamplesSelection(sel);
    }
    // The thread count is shared by the whole process, so it is set back for later tests.
    SetPixelThreadCount(0);
    EXPECT_EQ(results[0], results[1]);
}

TEST(Selection, FeatheredRectangleOfThreeReachesFiveSamplesOutAndStaysFullInside)
{
    Selection sel(GSize(60, 50));
    const GRect r(20, 15, 40, 35);
    ASSERT_TRUE(sel.SelectRectangle(0, r, 3));
    // Nothing beyond 5 samples from the rectangle's edges (right and bottom counted inside).
    const ClipRect& b = sel.GetSelectionBounds();
    // The region worked on is the shape grown by the feather plus 2, here 5. On the right the edge
    // column 40 counts as inside, so the last possible column is 45 and the exclusive bound 46.
    EXPECT_GE(b.left, r.left - 5);
    EXPECT_GE(b.top, r.top - 5);
    EXPECT_LE(b.right, r.right + 1 + 5);
    EXPECT_LE(b.bottom, r.bottom + 1 + 5);
    // Row 25 is halfway down, away from the corners, so this sample shows the fading at the left
    // edge alone.
    EXPECT_GT(sel.GetPixel(GPoint(r.left - 1, 25)), 0);
    EXPECT_LT(sel.GetPixel(GPoint(r.left - 1, 25)), 255);
    // Four samples in from the edge a window of radius 3 lies wholly inside, so the weights add up
    // to full coverage.
    for (int y = r.top + 4; y < r.bottom - 4; ++y)
        for (int x = r.left + 4; x < r.right - 4; ++x)
            ASSERT_EQ(sel.GetPixel(GPoint(x, y)), 255) << x << "," << y;

    // Subtract lowers an existing selection by the same amounts, never below 0.
    Selection full(GSize(60, 50));
    // Starting from 255 everywhere, subtracting leaves 255 - v where the new selection got v, so
    // both modes must compute the same v.
    full.SelectAll();
    ASSERT_TRUE(full.SelectRectangle(2, r, 3));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(full.GetPixel(GPoint(x, y)), 255 - sel.GetPixel(GPoint(x, y)));
}

TEST(Selection, FeatheredRectangleCountsRightColumnAndBottomRowPlainOneDoesNot)
{
    Selection plain(GSize(20, 20));
    plain.SelectRectangle(0, GRect(4, 5, 10, 9), 0);
    EXPECT_EQ(GRect(plain.GetSelectionBounds()), GRect(4, 5, 10, 9));
    int count = 0;
    for (unsigned char v : SamplesSelection(plain))
        count += v == 255;
    // Columns 4 to 9 and rows 5 to 8 are selected; column 10 and row 9 are not.
    EXPECT_EQ(count, 6 * 4);

    // Feathered, the same rectangle edges count the last column and row inside: a rectangle
    // ending on the mask's last column and row covers the whole mask, and with the edges
    // repeating outside every sample comes out full.
    Selection feathered(GSize(20, 6));
    feathered.SelectRectangle(0, GRect(0, 0, 19, 5), 3);
    for (unsigned char v : SamplesSelection(feathered))
        ASSERT_EQ(v, 255);
    Selection exclusive(GSize(20, 6));
    exclusive.SelectRectangle(0, GRect(0, 0, 19, 5), 0);
    EXPECT_EQ(GRect(exclusive.GetSelectionBounds()), GRect(0, 0, 19, 5));
}

// A flat ellipse is accepted, not refused: adding it leaves samples and bounds alone with or
// without a feather, while selecting it anew leaves nothing selected.
TEST(Selection, ZeroWidthEllipse)
{
    Selection sel(GSize(30, 30));
    sel.SelectRectangle(0, GRect(2, 2, 9, 9), 0);
    const std::vector<unsigned char> before = SamplesSelection(sel);
    for (int feather : {0, 5}) {
        EXPECT_TRUE(sel.SelectEllipse(1, GRect(10, 3, 10, 25), feather));
        EXPECT_EQ(SamplesSelection(sel), before);
        EXPECT_EQ(GRect(sel.GetSelectionBounds()), GRect(2, 2, 9, 9));
    }
    EXPECT_TRUE(sel.SelectEllipse(0, GRect(10, 3, 10, 25), 0));
    EXPECT_TRUE(sel.IsEmpty());
    EXPECT_EQ(GRect(sel.GetSelectionBounds()), GRect());
}

// A feather of 127 is the largest accepted. The refusal has to come before the mask is cleared for
// mode 0, or the old selection would be lost.
TEST(Selection, FeatherAboveTheLimitIsRefusedAndChangesNothing)
{
    Selection sel(GSize(30, 30));
    sel.SelectRectangle(0, GRect(2, 2, 9, 9), 0);
    const std::vector<unsigned char> before = SamplesSelection(sel);
    EXPECT_FALSE(sel.SelectRectangle(0, GRect(0, 0, 20, 20), 128));
    EXPECT_FALSE(sel.SelectEllipse(0, GRect(0, 0, 20, 20), 200));
    EXPECT_EQ(SamplesSelection(sel), before);
    EXPECT_TRUE(sel.SelectRectangle(1, GRect(0, 0, 20, 20), 127));
}

// The progress starts at 0, climbs in multiples of 5 and returns to 0 at the end.
TEST(Selection, FeatherProgressRunsFromZeroToZero)
{
    ProgressFake fake;
    Selection sel(GSize(50, 50));
    sel.SelectEllipse(0, GRect(10, 10, 40, 40), 4);
    const std::vector<int> p = fake.Percents();
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p.front(), 0);
    EXPECT_EQ(p.back(), 0);
    // Stops before the last entry, because that one falls back to 0 and would break the rising
    // order.
    for (size_t i = 1; i + 1 < p.size(); ++i) {
        EXPECT_EQ(p[i] % 5, 0);
        EXPECT_LE(p[i - 1] == 0 && i == 1 ? 0 : p[i - 1], p[i]);
    }
}

TEST(Selection, AllClearInvert)
{
    Selection sel(GSize(7, 5));
    EXPECT_TRUE(sel.IsEmpty());
    EXPECT_TRUE(sel.Invert());
    EXPECT_EQ(GRect(sel.GetSelectionBounds()), GRect(0, 0, 7, 5));
    for (unsigned char v : SamplesSelection(sel))
        EXPECT_EQ(v, 255);
    // Index 3 lies in the first row, so it is the sample (3, 0). Inverting turns its 200 into 55
    // and the 255s around it into 0, which shrinks the bounds to that single sample.
    sel.GetBits()[3] = 200;
    sel.UpdateBounds();
    sel.Invert();
    EXPECT_EQ(sel.GetPixel(GPoint(3, 0)), 55);
    EXPECT_EQ(GRect(sel.GetSelectionBounds()), GRect(3, 0, 4, 1));
    EXPECT_TRUE(sel.Clear());
    EXPECT_TRUE(sel.IsEmpty());
    EXPECT_TRUE(sel.SelectAll());
    EXPECT_EQ(GRect(sel.GetSelectionBounds()), GRect(0, 0, 7, 5));
}

// The bounds are stored beside the samples, so a copy has to carry both over.
TEST(Selection, CopiesKeepSamplesAndBounds)
{
    Selection sel(GSize(9, 9));
    sel.SelectRectangle(0, GRect(2, 3, 5, 7), 0);
    Selection copy(sel);
    EXPECT_EQ(SamplesSelection(copy), SamplesSelection(sel));
    EXPECT_EQ(GRect(copy.GetSelectionBounds()), GRect(2, 3, 5, 7));
    // Clone hands over a new object that the caller owns; the unique_ptr frees it.
    std::unique_ptr<Selection> clone(sel.Clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(SamplesSelection(*clone), SamplesSelection(sel));
    EXPECT_EQ(GRect(clone->GetSelectionBounds()), GRect(2, 3, 5, 7));
}

// Every operation that changes samples leaves the bounds equal to the bounding box of the
// non-zero samples, also when called through the channel base class where that is possible.
TEST(Selection, BoundsFollowEveryChannelOperation)
{
    struct Op {
        const char* name;
        // Gets a freshly prepared selection and may change its size as well as its samples.
        std::function<void(Selection&)> run;
    };
    // The entries marked "via base" call through a reference to a base class, as code that knows
    // only channels or maps would. The bounds have to be kept up on that way too.
    const std::vector<Op> ops = {
        {"Rotate90", [](Selection& s) { s.Rotate90(); }},
        {"Rotate180", [](Selection& s) { s.Rotate180(); }},
        {"Rotate270", [](Selection& s) { s.Rotate270(); }},
        {"FlipHorizontal", [](Selection& s) { s.FlipHorizontal(); }},
        {"FlipVertical", [](Selection& s) { s.FlipVertical(); }},
        {"FlipHorizontal via base", [](Selection& s) { static_cast<PixChannel&>(s).FlipHorizontal(); }},
        {"Rotate180 via base", [](Selection& s) { static_cast<PixMap&>(s).Rotate180(); }},
        {"Crop", [](Selection& s) { s.Crop(GRect(4, 2, 30, 20)); }},
        {"Crop via base", [](Selection& s) { static_cast<PixChannel&>(s).Crop(GRect(4, 2, 30, 20)); }},
        {"ResizeCanvas", [](Selection& s) { s.ResizeCanvas(GSize(50, 40), 4, 0); }},
        {"ResizeCanvas via base", [](Selection& s) { static_cast<PixChannel&>(s).ResizeCanvas(GSize(20, 10), 8, 0); }},
        {"FillRect", [](Selection& s) { s.FillRect(GRect(0, 0, 3, 3), 9); }},
        {"FillRect clear", [](Selection& s) { s.FillRect(GRect(0, 0, 40, 40), 0); }},
        {"Fill", [](Selection& s) { s.Fill(0); }},
        {"CopyRect", [](Selection& s) {
             PixChannel src(GSize(4, 4));
             src.Fill(77);
             s.CopyRect(src, GRect(0, 0, 4, 4), GPoint(30, 1));
         }},
        {"Assign", [](Selection& s) {
             // The source holds one non-zero sample at index 20, which in rows of 12 is (8, 1).
             // Bounds left from before the call would not match it.
             PixChannel src(GSize(12, 6));
             src.Fill(0);
             src.GetBits()[20] = 1;
             s.Assign(src);
         }},
        {"Resample", [](Selection& s) { s.Resample(GSize(17, 9), 1, nullptr); }},
        {"Resample via base", [](Selection& s) { static_cast<PixMap&>(s).Resample(GSize(80, 60), 0, nullptr); }},
        {"Soften", [](Selection& s) { s.Soften(3, false); }},
        {"GrowShrink", [](Selection& s) { s.GrowShrink(2); }},
        {"GrowShrink shrink", [](Selection& s) { static_cast<PixChannel&>(s).GrowShrink(-3); }},
        {"SetSize", [](Selection& s) { s.SetSize(GSize(5, 5)); }},
        {"ReadRect", [](Selection& s) {
             // Four bytes fill the 2 x 2 rectangle, and a single one of them is non-zero.
             unsigned char bytes[4] = {0, 5, 0, 0};
             GMemStream in(bytes, 4);
             s.ReadRect(in, GRect(35, 20, 37, 22));
         }},
        {"Free rotation as mask", [](Selection& s) {
             // The map takes the selection's size because Rotate refuses a mask of another size.
             PixMapARGB32 map(s.GetSize());
             map.Fill(GColor(1, 2, 3, 255));
             map.Rotate(false, 0.4, 0, 100, GColor(0, 0, 0, 0), &s);
         }},
        {"Free rotation as mask, inner", [](Selection& s) {
             PixMapARGB32 map(s.GetSize());
             map.Fill(GColor(1, 2, 3, 255));
             map.Rotate(true, -1.1, 0, 100, GColor(0, 0, 0, 0), &s);
         }},
    };
    for (const Op& op : ops) {
        // A new selection for each operation keeps one from affecting the next.
        Selection sel(GSize(40, 24));
        sel.SelectEllipse(0, GRect(6, 3, 25, 19), 2);
        // A lone sample in the last corner stretches the bounds to the mask's far edges.
        // Operations that drop it, such as the crop to (4, 2, 30, 20), then have to pull the
        // bounds in again.
        sel.GetBits()[static_cast<size_t>(23) * 40 + 39] = 255;
        sel.UpdateBounds();
        op.run(sel);
        EXPECT_EQ(GRect(sel.GetSelectionBounds()), PlainBounds(sel)) << op.name;
        EXPECT_EQ(sel.IsEmpty(), PlainBounds(sel).IsEmpty()) << op.name;
    }
}

// Shrinks a fully selected mask. The new one has to start out empty instead of keeping samples
// from the old one.
TEST(Selection, NewSizeHoldsNoOldSamples)
{
    Selection sel(GSize(600, 600));
    sel.SelectAll();
    ASSERT_TRUE(sel.SetSize(GSize(100, 90)));
    EXPECT_TRUE(sel.IsEmpty());
    for (unsigned char v : SamplesSelection(sel))
        ASSERT_EQ(v, 0);
}

// Masks large enough for the memory service's large blocks, which it keeps when freed and hands
// out again dirty: a new mask is zero there too, whether made at that size or resized to it.
TEST(Selection, NewMasksInReusedLargeBlocksAreZero)
{
    const GSize big(1500, 1000);
    // Two ways to arrive at a large mask: made at that size, or made small and resized.
    const std::function<std::unique_ptr<Selection>()> ways[] = {
        [&] { return std::make_unique<Selection>(big); },
        [&] {
            auto sel = std::make_unique<Selection>(GSize(10, 10));
            EXPECT_TRUE(sel->SetSize(big));
            return sel;
        },
    };
    for (std::size_t way = 0; way < std::size(ways); ++way) {
        SCOPED_TRACE(way);
        // Dirty blocks of that size go back to the service, to be kept for the next request.
        for (int i = 0; i < 2; ++i) {
            // Filled with 255 and destroyed at the end of the pass, so a block that is reused
            // without clearing would show up in the count below.
            Selection dirty(big);
            dirty.SelectAll();
        }
        const std::unique_ptr<Selection> sel = ways[way]();
        EXPECT_TRUE(sel->IsEmpty());
        const std::vector<unsigned char> samples = SamplesSelection(*sel);
        EXPECT_EQ(std::count(samples.begin(), samples.end(), 0), static_cast<std::ptrdiff_t>(samples.size()));
    }
}

// A new mask in memory fresh from the system is not written to be made zero: none of its pages is
// in memory until something is selected.
TEST(Selection, ANewMaskTakesNoMemoryUntilSomethingIsSelected)
{
    // Blocks kept from earlier tests have been written to and may still be in memory, so they are
    // given up first and the mask gets untouched ones.
    MemSrv::Get().ReleaseKeptBlocks();
    Selection sel(GSize(4096, 2048));
    EXPECT_TRUE(sel.IsEmpty());
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Counts the pages of the mask that are in memory. mincore wants an address on a page
    // boundary, so the start is rounded down and the length grows by the same amount.
    const auto residentPages = [&] {
        const auto begin = reinterpret_cast<std::uintptr_t>(sel.GetBits());
        const std::uintptr_t first = begin / page * page;
        const std::size_t length = begin + static_cast<std::size_t>(sel.GetByteSize()) - first;
        // One byte for each page, with a started last page counted as a whole one.
        std::vector<unsigned char> in((length + page - 1) / page);
        EXPECT_EQ(mincore(reinterpret_cast<void*>(first), length, in.data()), 0);
        // The lowest bit of each byte says whether the page is in memory; the other bits have no
        // defined meaning here.
        return std::count_if(in.begin(), in.end(), [](unsigned char v) { return (v & 1) != 0; });
    };
    EXPECT_EQ(residentPages(), 0);
    // Selecting the whole mask has to write samples, so this also shows that the counting above
    // can see pages once they are used.
    EXPECT_TRUE(sel.SelectRectangle(SelModeNew, GRect(0, 0, 4096, 2048), 0));
    EXPECT_GT(residentPages(), 0);
}

// Returns the stream record of a selection. The buffer of 64 KiB is ample for the small masks used
// here, and it is cut to the length written.
std::vector<unsigned char> Written(const Selection& sel)
{
    std::vector<unsigned char> buf(1 << 16);
    GMemStream out(buf.data(), static_cast<std::int32_t>(buf.size()));
    EXPECT_TRUE(sel.Write(out));
    buf.resize(static_cast<size_t>(out.Tell()));
    return buf;
}

TEST(Selection, StreamRoundTrip)
{
    Selection sel(GSize(13, 11));
    sel.SelectEllipse(0, GRect(1, 2, 12, 10), 1);
    const std::vector<unsigned char> bytes = Written(sel);
    // Bounds big-endian first, then size, format 208 and the samples.
    ASSERT_EQ(bytes.size(), 16u + 8 + 2 + 4 + 13 * 11);
    const GRect b = sel.GetSelectionBounds();
    // The bounds are big-endian, so the small value of left is in the fourth byte. The format's
    // low byte comes first, at offset 24.
    EXPECT_EQ(bytes[3], static_cast<unsigned char>(b.left));
    EXPECT_EQ(bytes[16 + 8], 208);

    // The stream takes a pointer to writable bytes, although they are only read from here.
    GMemStream in(const_cast<unsigned char*>(bytes.data()), static_cast<std::int32_t>(bytes.size()));
    bool ok = false;
    // A constructor cannot return a result, so success is reported through ok.
    Selection back(in, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.GetSize(), GSize(13, 11));
    EXPECT_EQ(SamplesSelection(back), SamplesSelection(sel));
    EXPECT_EQ(GRect(back.GetSelectionBounds()), b);
}

TEST(Selection, LyingOrShortRecordsAreRefusedAndChangeNothing)
{
    Selection source(GSize(6, 4));
    source.SelectRectangle(0, GRect(1, 1, 3, 3), 0);
    const std::vector<unsigned char> good = Written(source);

    // Takes the bytes by value, so the caller's record stays intact and the stream has a writable
    // buffer of its own.
    auto readInto = [](Selection& target, std::vector<unsigned char> bytes) {
        GMemStream in(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        return target.Read(in);
    };
    // The target differs from the record in size and content, so a read that fails halfway would
    // be noticed.
    Selection target(GSize(3, 3));
    target.SelectRectangle(0, GRect(0, 0, 1, 1), 0);
    const std::vector<unsigned char> before = SamplesSelection(target);

    // Every cut-short record.
    for (size_t n = 0; n < good.size(); ++n) {
        // Starts with an empty stream and ends one byte short of the full record, so a cut in each
        // field and among the samples is tried.
        EXPECT_FALSE(readInto(target, std::vector<unsigned char>(good.begin(), good.begin() + n))) << n;
        EXPECT_EQ(target.GetSize(), GSize(3, 3));
        EXPECT_EQ(SamplesSelection(target), before);
        EXPECT_EQ(GRect(target.GetSelectionBounds()), GRect(0, 0, 1, 1));
    }
    struct Lie {
        const char* name;
        size_t offset;
        unsigned char value;
    };
    // Each entry changes one byte of a good record, at an offset counted from the start with the
    // 16 bytes of bounds included.
    const Lie lies[] = {{"format", 24, 32}, {"width", 16 + 3, 200}, {"height negative", 20, 0xFF},
                        {"count", 26, 99}};
    for (const Lie& lie : lies) {
        std::vector<unsigned char> bad = good;
        bad[lie.offset] = lie.value;
        EXPECT_FALSE(readInto(target, bad)) << lie.name;
        EXPECT_EQ(SamplesSelection(target), before) << lie.name;
    }
    // Stored bounds that disagree with the samples: the samples win.
    std::vector<unsigned char> wrongBounds = good;
    // Fills the stored bounds with huge coordinates far beyond the 6 x 4 mask.
    for (int i = 0; i < 16; ++i)
        wrongBounds[i] = 0x7F;
    EXPECT_TRUE(readInto(target, wrongBounds));
    EXPECT_EQ(GRect(target.GetSelectionBounds()), GRect(1, 1, 3, 3));
}

TEST(Selection, OnePixelAndEmptyMasks)
{
    Selection one(GSize(1, 1));
    // The ellipse of a 1 x 1 rectangle holds no sample centre (rx^2 - 0.5 < 0); the plain
    // rectangle holds its one sample.
    EXPECT_TRUE(one.SelectEllipse(0, GRect(0, 0, 1, 1), 0));
    EXPECT_TRUE(one.IsEmpty());
    EXPECT_TRUE(one.SelectRectangle(0, GRect(0, 0, 1, 1), 0));
    EXPECT_EQ(one.GetPixel(GPoint(0, 0)), 255);
    // Follows the one sample through two feathered steps, first subtracting and then adding, so
    // the second step starts from the result of the first.
    std::vector<unsigned char> expected{255};
    EXPECT_TRUE(one.SelectRectangle(2, GRect(0, 0, 1, 1), 3));
    ReferenceFeather(expected, 1, 1, 2, GRect(0, 0, 1, 1), 3, false);
    EXPECT_EQ(SamplesSelection(one), expected);
    EXPECT_EQ(GRect(one.GetSelectionBounds()), PlainBounds(one));
    EXPECT_TRUE(one.SelectEllipse(1, GRect(-3, -3, 4, 4), 2));
    ReferenceFeather(expected, 1, 1, 1, GRect(-3, -3, 4, 4), 2, true);
    EXPECT_EQ(SamplesSelection(one), expected);
    // The division in the feather can land just under 255 and truncate to 254, so both values are
    // accepted.
    EXPECT_GE(one.GetPixel(GPoint(0, 0)), 254);

    // A mask without samples accepts these operations and reports success, and it stays empty even
    // after SelectAll and Invert.
    Selection empty(GSize(0, 0));
    EXPECT_TRUE(empty.SelectAll());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.SelectRectangle(0, GRect(0, 0, 5, 5), 4));
    EXPECT_TRUE(empty.SelectEllipse(1, GRect(0, 0, 5, 5), 0));
    EXPECT_TRUE(empty.SelectPolygon(0, {GPoint(0, 0), GPoint(4, 0), GPoint(0, 4)}));
    EXPECT_TRUE(empty.Invert());
    EXPECT_TRUE(empty.IsEmpty());
}

// The columns used lie above the largest signed 16-bit number, so a coordinate held in 16 bits
// would wrap and put the shape elsewhere.
TEST(Selection, ShapesOnAMaskWiderThan32767)
{
    const int w = 40000, h = 3;
    Selection sel(GSize(w, h));
    ASSERT_TRUE(sel.SelectRectangle(0, GRect(39990, 0, 39995, 2), 0));
    EXPECT_EQ(GRect(sel.GetSelectionBounds()), GRect(39990, 0, 39995, 2));
    // The rectangle's samples are the starting point, since the ellipse is added to them.
    std::vector<unsigned char> expected = SamplesSelection(sel);
    ASSERT_TRUE(sel.SelectEllipse(1, GRect(35000, -10, 36000, 13), 2));
    ReferenceFeather(expected, w, h, 1, GRect(35000, -10, 36000, 13), 2, true);
    EXPECT_EQ(SamplesSelection(sel), expected);
    EXPECT_EQ(GRect(sel.GetSelectionBounds()), PlainBounds(sel));
}

} // namespace
