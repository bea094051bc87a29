/*
 * These tests check LW::Brush's working tip against a plain reference that recomputes it in the
 * same order: scale, flatten, soften twice, rotate. RefTip chains the steps, and each one hands a
 * square byte image to the next, so the truncations of one step feed the one after. The first test
 * compares side and bytes over a grid of settings, and any change in rounding or order shows up as
 * a mismatch. The later tests fix single properties with hand-computed values: the flattened row,
 * zero pixels under softening, a quarter turn, out-of-range settings and the setters'
 * notifications.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "document/SampleScaledMask.h"
#include "libs/GCL/GFunctor.h"
#include "tools/Brush.h"
#include "tools/BrushTip.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// --- a plain reference of the working tip, step by step as the rebuild is described

Bytes RefScale(const Bytes& mask, int n, int size, int pressure)
{
    Bytes out(static_cast<std::size_t>(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int s = SampleScaledMask(x, y, static_cast<double>(size) / n, mask.data(), n);
            // Pressure becomes a whole number first, then multiplies the sample, and both
            // divisions truncate. Pressure 90 gives 229, so a sample of 200 becomes 229 * 200 /
            // 255 = 179, while 200 * 90 / 100 would give 180 and break the byte match.
            out[static_cast<std::size_t>(y * size + x)] = static_cast<std::uint8_t>((pressure * 255 / 100) * s / 255);
        }
    return out;
}

// Squeezes the tip vertically into a centred band of a rows and leaves the other rows zero, so the
// side stays the same. Each band row averages a run of source rows found with 16.16 fixed-point
// steps.
Bytes RefFlatten(const Bytes& tip, int side, int flat)
{
    if (flat == 0)
        return tip;
    // Rounds to the nearest row count, and at least one row must remain because a divides below.
    // Side 64 with flat 50 gives 32 rows starting at row 16; flat 100 gives 0, raised to 1.
    int a = static_cast<int>((100 - flat) * side * 0.01 + 0.5);
    if (a < 1)
        a = 1;
    const int b = (side - a) / 2;
    const int c = side * 65536 / a;
    Bytes out(tip.size(), 0);
    for (int i = 0; i < a; ++i) {
        const int first = (i * c) >> 16;
        // The last row is included, so neighbouring runs share a row: at side 64 and flat 50 the
        // step is exactly 2, and band row 0 averages rows 0, 1 and 2.
        const int last = ((i + 1) * c) >> 16;
        for (int col = 0; col < side; ++col) {
            int sum = 0;
            for (int row = first; row <= last; ++row)
                if (row < side)
                    sum += tip[static_cast<std::size_t>(row * side + col)];
            // The divisor counts the whole run, even a row past the tip that added nothing, so the
            // final band row comes out darker.
            out[static_cast<std::size_t>((b + i) * side + col)] = static_cast<std::uint8_t>(sum / (last - first + 1));
        }
    }
    return out;
}

// One blur pass with a bell-shaped window, done on fourth roots of the pixels and raised back to
// the fourth power at the end. Summing columns first and then across them makes the cost per pixel
// grow with w rather than w * w.
Bytes RefSoftenPass(const Bytes& tip, int side, int soft)
{
    // The + 1 keeps the window at least 3 wide, even when soft * side / 200 truncates to 0. Soft
    // 50 at side 31 gives q = 8 and w = 17.
    const int q = soft * side / 200 + 1;
    const int w = 2 * q + 1;
    std::vector<double> g(1024);
    for (int t = 0; t < 1024; ++t) {
        const double u = t * 6.6 / 1024 - 3.3;
        // The constant factor has no effect on the result, since the weighted sum is divided by s
        // * s below.
        g[static_cast<std::size_t>(t)] = std::exp(-u * u / 2) / (2 * std::numbers::pi);
    }
    std::vector<double> k(static_cast<std::size_t>(w));
    double s = 0.0;
    for (int i = 0; i < w; ++i) {
        // Dividing by w, not w - 1, keeps the index below 1024 but makes the weights slightly
        // lopsided. For w = 3 the entries are 0, 341 and 682, which lie at about -3.3, -1.10 and
        // 1.10.
        k[static_cast<std::size_t>(i)] = std::sqrt(g[static_cast<std::size_t>(static_cast<int>(static_cast<double>(i) / w * 1024))]);
        s += k[static_cast<std::size_t>(i)];
    }
    const auto root = [&](int r, int c) {
        // Pixels outside the tip count as zero but their weights stay in s, so the blur darkens
        // towards the border.
        if (r < 0 || c < 0 || r >= side || c >= side)
            return 0.0;
        return std::pow(static_cast<double>(tip[static_cast<std::size_t>(r * side + c)]), 0.25);
    };
    Bytes out(tip.size(), 0);
    for (int r = 0; r < side; ++r) {
        // The window's column sums of this row, for every column the window can reach.
        std::vector<double> column(static_cast<std::size_t>(side + 2 * q));
        for (int c = -q; c < side + q; ++c) {
            double sum = 0.0;
            for (int i = 0; i < w; ++i)
                sum += k[static_cast<std::size_t>(i)] * root(r - q + i, c);
            column[static_cast<std::size_t>(c + q)] = sum;
        }
        for (int c = 0; c < side; ++c) {
            // A zero pixel stays zero however bright its neighbours are, so softening never
            // spreads the shape outwards. The test is on the input of this pass, not on the output
            // being written.
            if (tip[static_cast<std::size_t>(r * side + c)] == 0)
                continue;
            double a = 0.0;
            // Column c - q + j is stored q places further on, so the index runs from c to c + 2q
            // and stays inside the side + 2q entries.
            for (int j = 0; j < w; ++j)
                a += k[static_cast<std::size_t>(j)] * column[static_cast<std::size_t>(c - q + j + q)];
            const float v = s * s <= 0.001 ? 0.0f : static_cast<float>(a / (s * s));
            const float v2 = v * v;
            // The cap comes before the cast because rounding could lift the fourth power just
            // above 255, which does not fit a byte.
            out[static_cast<std::size_t>(r * side + c)] = static_cast<std::uint8_t>(std::min(v2 * v2, 255.0f));
        }
    }
    return out;
}

// Turns the tip about its centre into a larger grid, crops to the nonzero pixels and pads the crop
// to a square. newSide receives the resulting side, which can differ from s; with rotate 0 the tip
// is returned uncropped, even if it is all zero.
Bytes RefRotate(const Bytes& tip, int s, int rotate, int& newSide)
{
    newSide = s;
    if (rotate == 0)
        return tip;
    const double th = rotate * std::numbers::pi / 180;
    const int d = s - s / 2;
    std::vector<int> xs;
    for (int cx : {-d, d})
        for (int cy : {-d, d})
            xs.push_back(static_cast<int>(cx * std::cos(th) - cy * std::sin(th)));
    // The horizontal extent is enough for both directions, because a turned square is as high as
    // it is wide. Side 64 at 45 degrees has corners at -45 and 45 after truncation, so n = 92.
    const int n = *std::max_element(xs.begin(), xs.end()) - *std::min_element(xs.begin(), xs.end()) + 2;
    const auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= s || y >= s ? 0.0 : static_cast<double>(tip[static_cast<std::size_t>(y * s + x)]);
    };
    Bytes grid(static_cast<std::size_t>(n * n), 0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Works backwards from each grid pixel to a source position, so the turned image has
            // no holes as it could if source pixels were pushed forward.
            const double x = s / 2 + std::cos(th) * (j - n / 2) - std::sin(th) * (i - n / 2);
            const double y = s / 2 + std::sin(th) * (j - n / 2) + std::cos(th) * (i - n / 2);
            // Must come before the casts: they truncate towards zero, so -0.4 would otherwise land
            // on pixel 0 with a negative fraction.
            if (x < 0 || y < 0)
                continue;
            const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
            const double fx = x - x0, fy = y - y0;
            // Blends the four surrounding pixels, with those outside the tip as zero. The added
            // 0.5 turns the later truncation into rounding, and 255.5 still fits a byte.
            const double v = (1 - fx) * (1 - fy) * at(x0, y0) + fx * (1 - fy) * at(x0 + 1, y0) +
                             (1 - fx) * fy * at(x0, y0 + 1) + fx * fy * at(x0 + 1, y0 + 1) + 0.5;
            grid[static_cast<std::size_t>(i * n + j)] = static_cast<std::uint8_t>(v);
        }
    int l = n, t = n, r = -1, b = -1;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (grid[static_cast<std::size_t>(i * n + j)]) {
                l = std::min(l, j);
                r = std::max(r, j);
                t = std::min(t, i);
                b = std::max(b, i);
            }
    // No nonzero pixel was found, so the box is undefined and the result becomes a single zero
    // pixel.
    if (r < 0) {
        newSide = 1;
        return Bytes(1, 0);
    }
    const int bw = r - l + 1, bh = b - t + 1;
    newSide = std::max(bw, bh);
    // Centres the shorter direction: a box 5 wide and 21 high moves l left by 8. The start may
    // become negative, which is why the copy below checks its bounds.
    if (bw < bh)
        l -= (bh - bw) / 2;
    else
        t -= (bw - bh) / 2;
    Bytes out(static_cast<std::size_t>(newSide * newSide), 0);
    for (int i = 0; i < newSide; ++i)
        for (int j = 0; j < newSide; ++j) {
            const int y = t + i, x = l + j;
            if (x >= 0 && y >= 0 && x < n && y < n)
                out[static_cast<std::size_t>(i * newSide + j)] = grid[static_cast<std::size_t>(y * n + x)];
        }
    return out;
}

Bytes RefTip(const Bytes& mask, int n, int size, int pressure, int soft, int flat, int rotate, int& side)
{
    Bytes tip = RefScale(mask, n, size, pressure);
    tip = RefFlatten(tip, size, flat);
    // Soft 0 has to bypass the passes, as RefSoftenPass would still blur with a window of 3. The
    // second pass reads the truncated bytes of the first.
    if (soft > 0) {
        tip = RefSoftenPass(tip, size, soft);
        tip = RefSoftenPass(tip, size, soft);
    }
    return RefRotate(tip, size, rotate, side);
}

// A 37 x 37 mask: an off-centre ellipse with a falling edge and a ripple, some isolated zeros
// inside and a few stray pixels outside, so that every step has edges to work on.
Bytes TestMask(int& n)
{
    n = 37;
    Bytes mask(static_cast<std::size_t>(n * n), 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double dx = (x - 20.0) / 15.0, dy = (y - 17.0) / 9.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            // The ripple adds up to 10, so the centre can exceed 255: at (20, 17) it is 255 + 4,
            // which the clamp brings back.
            int v = r < 1.0 ? static_cast<int>(255 * (1.0 - r * r)) + (x * 7 + y * 3) % 11 : 0;
            if ((x * 13 + y * 5) % 17 == 0)
                v = r < 1.0 ? 0 : 90;
            mask[static_cast<std::size_t>(y * n + x)] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        }
    return mask;
}

// Leaves maskSide to the caller, which must set it to match its mask before building a brush.
LW::BrushParams Block(int size, int soft, int flat, int rotate, int pressure = 100)
{
    LW::BrushParams p;
    p.size = size;
    p.soft = soft;
    p.flat = flat;
    p.rotate = rotate;
    p.pressure = pressure;
    return p;
}

struct TipCase {
    int size, soft, flat, rotate;
};

std::vector<TipCase> TipCases()
{
    std::vector<TipCase> cases;
    // Side 1 with soft gives a window wider than the tip. Flat 99 and 100 both shrink to one row
    // at these sizes, while at 200 and 300 flat 99 leaves 2 and 3 rows.
    for (int size : {1, 2, 31, 64})
        for (int soft : {0, 1, 50, 100})
            for (int flat : {0, 50, 99, 100})
                for (int rotate : {0, 45, 90, 359})
                    cases.push_back({size, soft, flat, rotate});
    // The large sides on a smaller grid: soft 100 at 300 needs a window of 303.
    for (int size : {200, 300})
        for (int soft : {0, 50, 100})
            for (int flat : {0, 99})
                for (int rotate : {0, 45})
                    cases.push_back({size, soft, flat, rotate});
    return cases;
}

TEST(BrushTip, RebuildMatchesThePlainReferenceByteForByte)
{
    int n = 0;
    const Bytes mask = TestMask(n);
    for (const TipCase& c : TipCases()) {
        SCOPED_TRACE("size " + std::to_string(c.size) + " soft " + std::to_string(c.soft) + " flat " +
                     std::to_string(c.flat) + " rotate " + std::to_string(c.rotate));
        LW::BrushParams p = Block(c.size, c.soft, c.flat, c.rotate, 90);
        p.maskSide = n;
        LW::Brush brush(p, mask.data(), "tip");
        int side = 0;
        const Bytes expected = RefTip(mask, n, c.size, 90, c.soft, c.flat, c.rotate, side);
        // The side is asserted first because the copy below reads side * side bytes from the
        // brush.
        ASSERT_EQ(brush.GetTipSide(), side);
        ASSERT_EQ(brush.GetParams().tipSide, side);
        const Bytes got(brush.GetTip(), brush.GetTip() + side * side);
        ASSERT_EQ(got, expected);
    }
}

TEST(BrushTip, FlatNinetyNineOnThirtyOneLeavesRowFifteen)
{
    const Bytes full(31 * 31, 255);
    // 31 * 0.01 + 0.5 truncates to 0 and is raised to one row, placed at (31 - 1) / 2 = 15.
    LW::BrushParams p = Block(31, 0, 99, 0);
    p.maskSide = 31;
    LW::Brush brush(p, full.data(), "flat");
    ASSERT_EQ(brush.GetTipSide(), 31);
    for (int row = 0; row < 31; ++row)
        for (int col = 0; col < 31; ++col) {
            // The band row averages all 31 rows and the one past the tip: 255 x 31 / 32.
            const int expected = row == 15 ? 255 * 31 / 32 : 0;
            ASSERT_EQ(brush.GetTip()[row * 31 + col], expected) << row << "," << col;
        }
}

TEST(BrushTip, SoftNeverLightsAZeroPixel)
{
    int n = 0;
    const Bytes mask = TestMask(n);
    // At side 37 these give windows of 3, 13 and 39, the last wider than the tip. Size equals the
    // mask side and nothing is flattened or turned, so index i means the same pixel in both.
    for (int soft : {1, 30, 100}) {
        LW::BrushParams p = Block(n, soft, 0, 0);
        p.maskSide = n;
        LW::Brush brush(p, mask.data(), "soft");
        for (int i = 0; i < n * n; ++i) {
            if (mask[static_cast<std::size_t>(i)] == 0) {
                ASSERT_EQ(brush.GetTip()[i], 0) << soft << " at " << i;
            }
        }
    }
}

TEST(BrushTip, QuarterTurnOfAWideTipKeepsEveryPixel)
{
    // A bar 21 wide and 5 high in the middle of a 21 x 21 mask.
    const int n = 21;
    Bytes mask(n * n, 0);
    for (int y = 8; y < 13; ++y)
        for (int x = 0; x < n; ++x)
            mask[static_cast<std::size_t>(y * n + x)] = 200;
    LW::BrushParams p = Block(n, 0, 0, 90);
    p.maskSide = n;
    LW::Brush brush(p, mask.data(), "bar");
    const int side = brush.GetTipSide();
    int count = 0, left = side, right = -1, top = side, bottom = -1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (brush.GetTip()[y * side + x]) {
                ++count;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Standing upright now: 21 rows high, the square as high as the bar is long, all of it inside.
    EXPECT_EQ(bottom - top + 1, side);
    EXPECT_GE(side, 21);
    // The bar is 5 wide, and the looser limit leaves room for columns that interpolation lights
    // faintly at its edges.
    EXPECT_LT(right - left + 1, 8);
    EXPECT_GE(count, 21 * 5);
}

TEST(BrushTip, EdgeSettings)
{
    const Bytes full(16 * 16, 255);
    struct Case {
        const char* what;
        LW::BrushParams block;
        int side;
        int centre;
    };
    // Applies one change to a fresh 16 x 16 block, so the cases do not affect each other.
    auto with = [](auto change) {
        LW::BrushParams p = Block(16, 0, 0, 0);
        p.maskSide = 16;
        change(p);
        return p;
    };
    const Case cases[] = {
        // A record with size 0 takes tipSide.
        {"size 0", with([](LW::BrushParams& p) { p.size = 0; p.tipSide = 8; }), 8, 255},
        {"pressure 0", with([](LW::BrushParams& p) { p.pressure = 0; }), 16, 0},
        {"pressure 50", with([](LW::BrushParams& p) { p.pressure = 50; }), 16, 127},
        // Values outside the safe ranges are computed as their bounds.
        {"size huge", with([](LW::BrushParams& p) { p.size = 1 << 30; }), 1024, 255},
        {"size negative", with([](LW::BrushParams& p) { p.size = -5; }), 1, 255},
        {"flat negative", with([](LW::BrushParams& p) { p.flat = -400; }), 16, 255},
        {"flat huge", with([](LW::BrushParams& p) { p.flat = 1 << 30; }), 16, -1},
        {"soft huge", with([](LW::BrushParams& p) { p.soft = 1 << 30; }), 16, -1},
        {"pressure huge", with([](LW::BrushParams& p) { p.pressure = 1 << 30; }), 16, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LW::Brush brush(c.block, full.data(), "edge");
        ASSERT_EQ(brush.GetTipSide(), c.side);
        // A centre of -1 means that only the side and the stored fields are checked for that case.
        if (c.centre >= 0) {
            EXPECT_EQ(brush.GetTip()[(c.side / 2) * c.side + c.side / 2], c.centre);
        }
        // The stored block is what was given (apart from the size-0 rule and the derived side).
        for (int f = 1; f < LW::BrushParams::kFieldCount; ++f) {
            if (f != 12) {
                EXPECT_EQ(brush.GetParams().Field(f), c.block.Field(f)) << "field " << f;
            }
        }
    }
}

// Counts calls of the brush's changed callback.
struct ChangeCounter {
    void Changed(LW::Brush*) { ++calls; }
    int calls = 0;
};

TEST(BrushTip, SettersRebuildAndNotifyOnlyOnAChange)
{
    const Bytes full(16 * 16, 255);
    LW::BrushParams p = Block(16, 0, 0, 0);
    p.maskSide = 16;
    LW::Brush brush(p, full.data(), "setters");
    ChangeCounter counter;
    // Attached after construction, so the initial build is not counted.
    brush.SetChangedCallback(new GFunctor1_void<ChangeCounter, LW::Brush*>(&counter, &ChangeCounter::Changed));

    brush.SetFlat(99);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(brush.GetTip()[0], 0) << "flat rebuilds the tip";
    // One row remains, at (16 - 1) / 2 = 7, and averages 16 full rows over a run of 17: 240.
    EXPECT_EQ(brush.GetTip()[7 * 16], 255 * 16 / 17);
    brush.SetFlat(99);
    EXPECT_EQ(counter.calls, 1) << "an unchanged value does nothing";
    // Restores the full square first, so the corner can only fall below 255 through softening.
    // Both calls change a value, which takes the count from 1 to 3.
    brush.SetFlat(0);
    brush.SetSoft(40);
    EXPECT_EQ(counter.calls, 3);
    EXPECT_LT(brush.GetTip()[0], 255) << "soft rebuilds the tip";
    brush.SetSize(40);
    EXPECT_EQ(brush.GetTipSide(), 40);
    brush.SetStep(30);
    EXPECT_EQ(counter.calls, 5);
    brush.SetUserTemplate(true);
    EXPECT_TRUE(brush.IsUserTemplate());
    EXPECT_EQ(counter.calls, 5) << "the user flag is stored without notice";
    const Bytes small(4 * 4, 100);
    // A smaller mask shows that the mask side and the tip side are independent: 4 is stretched to
    // 40.
    brush.SetTipMask(small.data(), 4);
    EXPECT_EQ(counter.calls, 5) << "a new tip mask does not notify";
    EXPECT_EQ(brush.GetMaskSide(), 4);
    EXPECT_EQ(brush.GetTipSide(), 40) << "the tip keeps the requested size";
    // A null pointer, a zero side and an oversized side must leave the earlier mask in place. The
    // buffer holds 16 bytes, so side 5000 has to be rejected before the mask is read.
    brush.SetTipMask(nullptr, 4);
    brush.SetTipMask(small.data(), 0);
    brush.SetTipMask(small.data(), 5000);
    EXPECT_EQ(brush.GetMaskSide(), 4) << "unusable masks are refused";
}

} // namespace
