// Box, Gaussian and selective Gaussian blur, motion, zoom and rotation blur against their
// definitions on small pictures, with the stated examples and edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "document/PixChannelParallel.h"
#include "document/PixChannelSoften.h"
#include "effects/FxBlur.h"
#include "effects/FxGaussBlur.h"
#include "effects/FxGaussBlurSel.h"
#include "effects/FxMotionBlur.h"
#include "effects/FxRotationBlur.h"
#include "effects/FxZoomBlur.h"
#include "libs/GCL/GParamSet.h"
#include "tests/document/ProgressFake.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

using efftest::At;
using efftest::RandomMap;
using efftest::Rgb;
using efftest::SameBytes;

int Channel(std::uint32_t p, int c)
{
    return static_cast<int>(p >> (8 * c) & 0xFF);
}

PixMapARGB32 Applied(LW::Effect& fx, const PixMapARGB32& src, const PixChannel* mask = nullptr)
{
    PixMapARGB32 dst(src);
    EXPECT_TRUE(fx.Apply(GRect(0, 0, src.GetWidth(), src.GetHeight()), dst, src, const_cast<PixChannel*>(mask)));
    return dst;
}

// The calls an Apply makes on a range of `total` steps over `rows` rows: the opening, then each
// row whose percentage is even.
std::vector<std::pair<int, int>> RowProgress(int rows, int total)
{
    std::vector<std::pair<int, int>> calls{{0, total}};
    for (int row = 0; row < rows; ++row)
        if (row * 100 / total % 2 == 0)
            calls.emplace_back(row, total);
    return calls;
}

// A map whose pixels are given by a function of the position.
template <class F>
PixMapARGB32 Picture(int w, int h, F f)
{
    PixMapARGB32 map(GSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map.GetBits()[y * w + x] = f(x, y);
    return map;
}

std::uint32_t Grey(int v)
{
    return Rgb(v, v, v);
}

} // namespace

TEST(BoxBlurTest, EachChannelIsTheTruncatedMeanOfTheBoxInsideTheMap)
{
    const auto src = RandomMap(23, 17, 3);
    struct Radii {
        int x, y;
    };
    for (const Radii r : {Radii{1, 1}, Radii{2, 0}, Radii{0, 3}, Radii{5, 4}, Radii{30, 63}}) {
        FxBlur fx;
        fx.SetValues({r.x, r.y});
        const PixMapARGB32 out = Applied(fx, *src);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 23; ++x) {
                int sum[3] = {0, 0, 0}, count = 0;
                for (int yy = std::max(0, y - r.y); yy <= std::min(16, y + r.y); ++yy)
                    for (int xx = std::max(0, x - r.x); xx <= std::min(22, x + r.x); ++xx, ++count)
                        for (int c = 0; c < 3; ++c)
                            sum[c] += Channel(At(*src, xx, yy), c);
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(Channel(At(out, x, y), c), sum[c] / count) << r.x << "," << r.y << " at " << x << "," << y;
            }
    }
    // On a row 10 wide with radius 2: pixel 9 is the mean of 7..9, pixel 0 of 0..2.
    const PixMapARGB32 row = Picture(10, 1, [](int x, int) { return Grey(x * 20); });
    FxBlur fx;
    fx.SetValues({2, 0});
    const PixMapARGB32 out = Applied(fx, row);
    EXPECT_EQ(At(out, 9, 0), Grey((140 + 160 + 180) / 3));
    EXPECT_EQ(At(out, 0, 0), Grey((0 + 20 + 40) / 3));
    // Both radii 0: neutral, and a copy.
    fx.SetValues({0, 0});
    EXPECT_TRUE(fx.IsNeutral());
    EXPECT_TRUE(SameBytes(Applied(fx, *src), *src));
    fx.SelectPreset(0);
    EXPECT_EQ(fx.Values().x, 3);
    EXPECT_FALSE(fx.IsNeutral());
}

TEST(BoxBlurTest, UnmaskedPixelsAfterAMaskedGapGetTheFullBlur)
{
    const auto src = RandomMap(40, 9, 4);
    PixChannel mask(GSize(40, 9));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 40; ++x)
            mask.GetBits()[y * 40 + x] = x >= 10 && x < 25 ? 0 : 255;
    FxBlur fx;
    fx.SetValues({4, 2});
    const PixMapARGB32 all = Applied(fx, *src);
    const PixMapARGB32 gap = Applied(fx, *src, &mask);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(At(gap, x, y) & 0xFFFFFF, (x >= 10 && x < 25 ? At(*src, x, y) : At(all, x, y)) & 0xFFFFFF);
}

TEST(BoxBlurTest, ProgressCountsFromTheRectanglesTopAndOpensEarlierForTallBoxes)
{
    const auto src = RandomMap(300, 400, 5);
    PixMapARGB32 dst(*src);
    FxBlur fx;
    fx.SetValues({1, 0}); // limit 160 000 pixels
    {
        ProgressFake progress;
        ASSERT_TRUE(fx.Apply(GRect(0, 100, 300, 300), dst, *src, nullptr)); // 60 000 pixels
        EXPECT_TRUE(progress.calls.empty());
    }
    fx.SetValues({1, 9}); // limit 160 000 / 3
    for (int threads : {1, 8}) {
        SetPixelThreadCount(threads);
        ProgressFake progress;
        ASSERT_TRUE(fx.Apply(GRect(0, 100, 300, 300), dst, *src, nullptr));
        EXPECT_EQ(progress.calls, RowProgress(200, 199)) << threads;
    }
    SetPixelThreadCount(0);
}

namespace {

// The 1024-entry table the blur's taps come from.
std::vector<double> GaussTableOfTheDefinition()
{
    std::vector<double> g(1024);
    for (int i = 0; i < 1024; ++i) {
        const double x = i * 6.6 / 1024 - 3.3;
        g[static_cast<size_t>(i)] = std::exp(-x * x / 2) * 0.15915494309189535;
    }
    return g;
}

// The blur written out for channel c of pixel (x, y): taps from the table at the start of each of
// the 2r + 1 slices, column values over clamped rows, then the row over clamped columns.
int GaussOfTheDefinition(const PixMapARGB32& src, int x, int y, int c, int r)
{
    static const std::vector<double> g = GaussTableOfTheDefinition();
    const int n = 2 * r + 1;
    std::vector<double> k(static_cast<size_t>(n));
    double s = 0;
    for (int i = 0; i < n; ++i) {
        k[static_cast<size_t>(i)] = g[static_cast<size_t>(static_cast<double>(i) / n * 1024)];
        s += k[static_cast<size_t>(i)];
    }
    const int w = src.GetWidth(), h = src.GetHeight();
    double p = 0;
    for (int i = 0; i < n; ++i) {
        double column = 0;
        for (int l = 0; l < n; ++l)
            column += k[static_cast<size_t>(l)] * Channel(At(src, std::clamp(x - r + i, 0, w - 1), std::clamp(y - r + l, 0, h - 1)), c);
        p += k[static_cast<size_t>(i)] * column;
    }
    return static_cast<int>(p / (s * s));
}

} // namespace

TEST(GaussBlurTest, MatchesTheDefinitionWithEdgesRepeated)
{
    const auto src = RandomMap(19, 14, 6);
    for (float radius : {1.0f, 2.0f, 2.9995f, 6.0f}) {
        const int r = static_cast<int>(radius + 0.001);
        // The radius as a stored parameter set holds it, a float: the whole number the blur takes.
        FxGaussBlur fx;
        GParamSet set;
        set.SetFloat("Sigma", radius);
        fx.SetParams(set);
        ASSERT_EQ(fx.Values().radius, r) << radius;
        const PixMapARGB32 out = Applied(fx, *src);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 19; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(Channel(At(out, x, y), c), GaussOfTheDefinition(*src, x, y, c, r))
                        << radius << " " << x << "," << y;
    }
    // Radius 2 takes the entries 0, 204, 409, 614 and 819: the centre tap and the next are the
    // largest.
    const std::vector<double> g = GaussTableOfTheDefinition();
    double taps[5];
    SoftenKernel(2, taps);
    const int entries[5] = {0, 204, 409, 614, 819};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(taps[i], g[static_cast<size_t>(entries[i])]);
    EXPECT_GT(taps[3], taps[1]);
}

// Rows wide enough for the vector loops' whole blocks and every kind of tail, on every path: each
// selected pixel of the rectangle gets the blur's colour and a pixel whose mask byte is 0 the
// source's, both under the destination's own alpha; everything else keeps its bytes.
TEST(GaussBlurTest, WideRowsTakeTheBlurUnderTheMaskAndKeepTheDestinationsAlpha)
{
    const int w = 160, h = 9;
    const auto src = RandomMap(w, h, 31);
    const auto before = RandomMap(w, h, 32);
    const auto mask = efftest::RandomMask(w, h, 33);
    FxGaussBlur fx;
    fx.SetValues({2});
    for (const GRect& rect : {GRect(0, 0, w, h), GRect(3, 1, 150, 8), GRect(10, 2, 91, 5)})
        for (const PixChannel* m : {static_cast<const PixChannel*>(nullptr), static_cast<const PixChannel*>(mask.get())})
            for (PixelPath path : {PixelPath::Scalar, PixelPath::Avx2, PixelPath::Avx512}) {
                efftest::PathLimit limit(path);
                PixMapARGB32 dst(*before);
                ASSERT_TRUE(fx.Apply(rect, dst, *src, const_cast<PixChannel*>(m)));
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        std::uint32_t expected = At(*before, x, y);
                        if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) {
                            std::uint32_t colour = At(*src, x, y) & 0xFFFFFFu;
                            if (!m || m->GetBits()[static_cast<size_t>(y) * w + x] != 0)
                                colour = static_cast<std::uint32_t>(GaussOfTheDefinition(*src, x, y, 0, 2)) |
                                         static_cast<std::uint32_t>(GaussOfTheDefinition(*src, x, y, 1, 2)) << 8 |
                                         static_cast<std::uint32_t>(GaussOfTheDefinition(*src, x, y, 2, 2)) << 16;
                            expected = (expected & 0xFF000000u) | colour;
                        }
                        ASSERT_EQ(At(dst, x, y), expected) << "rect from " << rect.left << " mask " << (m != nullptr)
                                                           << " path " << static_cast<int>(path) << " at " << x << "," << y;
                    }
            }
}

TEST(GaussBlurTest, AFlatPictureKeepsItsLevelUpToTheCorners)
{
    const PixMapARGB32 flat = Picture(30, 20, [](int, int) { return Rgb(200, 100, 50); });
    FxGaussBlur fx;
    fx.SetValues({5});
    const PixMapARGB32 out = Applied(fx, flat);
    EXPECT_EQ(At(out, 0, 0), At(out, 15, 10));
    EXPECT_EQ(At(out, 29, 19), At(out, 15, 10));
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(Channel(At(out, 0, 0), c), Channel(Rgb(200, 100, 50), c), 2);
    EXPECT_FALSE(fx.IsNeutral());
    fx.SelectPreset(0);
    EXPECT_EQ(fx.Values().radius, 5.0f);
}

TEST(SelectiveGaussTest, NeighboursCountOnlyWithinTheThresholdPerChannel)
{
    const auto src = RandomMap(16, 12, 7);
    FxGaussBlurSel fx;
    // Radius 1: a one-pixel window.
    fx.SetValues({1, 255});
    EXPECT_TRUE(SameBytes(Applied(fx, *src), *src));
    // Threshold 0 on a picture where every channel differs from all its neighbours': unchanged.
    const PixMapARGB32 unique = Picture(12, 12, [](int x, int y) { return Rgb(x + 13 * y, 2 * x + 29 * y, 3 * x + 41 * y); });
    fx.SetValues({3, 0});
    EXPECT_TRUE(SameBytes(Applied(fx, unique), unique));
    // A checker of (10, 20, 30) and (40, 50, 60): threshold 29 keeps each pixel to its own colour,
    // threshold 30 mixes the two.
    const PixMapARGB32 checker = Picture(12, 12, [](int x, int y) { return (x + y) % 2 ? Rgb(10, 20, 30) : Rgb(40, 50, 60); });
    fx.SetValues({3, 29});
    const PixMapARGB32 kept = Applied(fx, checker);
    fx.SetValues({3, 30});
    const PixMapARGB32 mixed = Applied(fx, checker);
    for (int c = 0; c < 3; ++c) {
        // Channel c of (40, 50, 60) is 60 - 10c, of (10, 20, 30) 30 - 10c.
        EXPECT_NEAR(Channel(At(kept, 5, 5), c), 60 - 10 * c, 1);
        EXPECT_GT(Channel(At(mixed, 5, 5), c), 30 - 10 * c + 5);
        EXPECT_LT(Channel(At(mixed, 5, 5), c), 60 - 10 * c - 5);
    }
    // Three pixels in a row, radius 2, threshold 255: the middle one is the weighted mean of all
    // three, the ends of two.
    const PixMapARGB32 three = Picture(3, 1, [](int x, int) { return Grey(x == 1 ? 200 : x * 30); });
    fx.SetValues({2, 255});
    // The weights of radius 2 by their rule: sigma = 2 x 0.30303030303030304 and f = 1 / sqrt(2 pi
    // sigma), each a 32-bit float; W[a][b] = e^((a^2 + b^2) / (-2 sigma^2)) x f.
    const float sigma = static_cast<float>(2 * 0.30303030303030304);
    const float f = static_cast<float>(1 / std::sqrt(2 * 3.141592653589793 * sigma));
    double w[2][2];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            w[a][b] = std::exp((a * a + b * b) / (-2.0 * sigma * sigma)) * f;
    const PixMapARGB32 out = Applied(fx, three);
    EXPECT_EQ(Channel(At(out, 1, 0), 0), static_cast<int>((w[1][0] * 0 + w[0][0] * 200 + w[1][0] * 60) /
                                                          (w[1][0] + w[0][0] + w[1][0])));
    EXPECT_EQ(Channel(At(out, 0, 0), 0), static_cast<int>((w[0][0] * 0 + w[1][0] * 200) / (w[0][0] + w[1][0])));
    // Threshold 100: the middle pixel only mixes with the right one (60 lies 140 away from 200,
    // 0 lies 200 away); the right one mixes with the middle one.
    fx.SetValues({2, 140});
    const PixMapARGB32 near = Applied(fx, three);
    EXPECT_EQ(Channel(At(near, 1, 0), 0), static_cast<int>((w[0][0] * 200 + w[1][0] * 60) / (w[0][0] + w[1][0])));
    EXPECT_EQ(Channel(At(near, 0, 0), 0), 0);
}

TEST(SelectiveGaussTest, WeightsAreTheGaussianOfRadiusOver3Point3AndProgressCountsAllRows)
{
    double w[FxGaussBlurSel::kMaxRadius][FxGaussBlurSel::kMaxRadius];
    FxGaussBlurSel::BuildWeights(20, w);
    const float sigma = static_cast<float>(20 * 0.30303030303030304);
    EXPECT_EQ(w[0][0], static_cast<float>(1 / std::sqrt(2 * 3.141592653589793 * sigma)));
    EXPECT_EQ(w[19][3], w[3][19]);
    EXPECT_LT(w[19][19], w[0][0] * 0.01);
    // Radius 4: the limit is 160 000 / 2 pixels and the range has as many steps as rows.
    const auto src = RandomMap(300, 400, 8);
    PixMapARGB32 dst(*src);
    FxGaussBlurSel fx;
    {
        ProgressFake progress;
        ASSERT_TRUE(fx.Apply(GRect(0, 50, 300, 315), dst, *src, nullptr)); // 79 500 pixels
        EXPECT_TRUE(progress.calls.empty());
    }
    ProgressFake progress;
    ASSERT_TRUE(fx.Apply(GRect(0, 50, 300, 350), dst, *src, nullptr));
    EXPECT_EQ(progress.calls, RowProgress(300, 300));
}

TEST(MotionBlurTest, SamplesRunAlongTheDirectionWithMoreBehindThanAhead)
{
    // The samples by their rule: theta = d x pi x (1/180) as a 32-bit float, A = trunc(cos theta x
    // 65536), B = trunc(sin theta x 65536); steps k = -floor(e/2) .. ceil(e/2) - 1 at
    // (x + (A k >> 16), y + (B k >> 16)).
    const auto offsets = [](int direction, int distance, int* ox, int* oy) {
        const float theta = static_cast<float>(direction * 3.141592653589793 * (1.0 / 180));
        const int a = static_cast<int>(std::cos(static_cast<double>(theta)) * 65536);
        const int b = static_cast<int>(std::sin(static_cast<double>(theta)) * 65536);
        int i = 0;
        for (int k = -(distance / 2); k <= (distance + 1) / 2 - 1; ++k, ++i) {
            ox[i] = (a * k) >> 16;
            oy[i] = (b * k) >> 16;
        }
    };
    int dx[63], dy[63];
    FxMotionBlur::SampleOffsets(0, 4, dx, dy);
    EXPECT_EQ(std::vector<int>(dx, dx + 4), (std::vector<int>{-2, -1, 0, 1}));
    EXPECT_EQ(std::vector<int>(dy, dy + 4), (std::vector<int>{0, 0, 0, 0}));
    // At 90 degrees the sine lies just below 1: rows y - 2, y - 1, y and y again.
    FxMotionBlur::SampleOffsets(90, 4, dx, dy);
    EXPECT_EQ(std::vector<int>(dx, dx + 4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<int>(dy, dy + 4), (std::vector<int>{-2, -1, 0, 0}));
    FxMotionBlur::SampleOffsets(45, 5, dx, dy);
    EXPECT_EQ(std::vector<int>(dx, dx + 5), (std::vector<int>{-2, -1, 0, 0, 1}));
    int ruleX[63], ruleY[63];
    for (int direction = 0; direction < 360; ++direction)
        for (int distance : {2, 5, 8, 63}) {
            FxMotionBlur::SampleOffsets(direction, distance, dx, dy);
            offsets(direction, distance, ruleX, ruleY);
            ASSERT_EQ(std::vector<int>(dx, dx + distance), std::vector<int>(ruleX, ruleX + distance)) << direction;
            ASSERT_EQ(std::vector<int>(dy, dy + distance), std::vector<int>(ruleY, ruleY + distance)) << direction;
        }

    const PixMapARGB32 ramp = Picture(10, 3, [](int x, int y) { return Grey(x * 20 + y); });
    FxMotionBlur fx;
    fx.SetValues({0, 4});
    const PixMapARGB32 out = Applied(fx, ramp);
    EXPECT_EQ(At(out, 5, 1), Grey((61 + 81 + 101 + 121) / 4));
    EXPECT_EQ(At(out, 0, 1), Grey((1 + 21) / 2));    // x - 2, x - 1 fall outside
    EXPECT_EQ(At(out, 9, 1), Grey((141 + 161 + 181) / 3)); // x + 1 falls outside
    // Every pixel of a random picture: the mean of its samples inside the map.
    const auto src = RandomMap(21, 15, 9);
    for (int direction : {0, 33, 90, 180, 251, 359}) {
        fx.SetValues({direction, 7});
        offsets(direction, 7, dx, dy);
        const PixMapARGB32 blurred = Applied(fx, *src);
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 21; ++x) {
                int sum[3] = {0, 0, 0}, count = 0;
                for (int k = 0; k < 7; ++k) {
                    const int sx = x + dx[k], sy = y + dy[k];
                    if (sx < 0 || sy < 0 || sx >= 21 || sy >= 15)
                        continue;
                    ++count;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += Channel(At(*src, sx, sy), c);
                }
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(Channel(At(blurred, x, y), c), sum[c] / count) << direction << " " << x << "," << y;
            }
    }
    // Distance 1: neutral and a copy.
    fx.SetValues({123, 1});
    EXPECT_TRUE(fx.IsNeutral());
    EXPECT_TRUE(SameBytes(Applied(fx, *src), *src));
    fx.SelectPreset(0);
    EXPECT_EQ(fx.Values().direction, 270);
    EXPECT_EQ(fx.Values().distance, 27);
}

TEST(ZoomBlurTest, SamplesRunAlongTheRayFromTheCentre)
{
    // Horizontal stripes: a pixel on the centre row is blurred along it and keeps its colour, a
    // pixel on the centre column is blurred across the stripes.
    const PixMapARGB32 stripes = Picture(41, 31, [](int, int y) { return Grey(y * 8); });
    FxZoomBlur fx;
    fx.SetValues({20, 0});
    const PixMapARGB32 out = Applied(fx, stripes);
    EXPECT_EQ(At(out, 20, 15), At(stripes, 20, 15)); // the centre: no samples but itself
    EXPECT_EQ(At(out, 3, 15), At(stripes, 3, 15));
    EXPECT_EQ(At(out, 38, 15), At(stripes, 38, 15));
    // Above the centre: rows outside the top are dropped, so the brighter rows below weigh more.
    EXPECT_GT(Channel(At(out, 20, 2), 0), 16);
    EXPECT_EQ(At(out, 20, 2), Grey(Channel(At(out, 20, 2), 0)));
    // A ramp across: toward the centre (mode 1) darkens the right half, away from it (mode 2)
    // brightens it.
    const PixMapARGB32 ramp = Picture(41, 31, [](int x, int) { return Grey(x * 6); });
    fx.SetValues({20, 1});
    const PixMapARGB32 inward = Applied(fx, ramp);
    EXPECT_LT(Channel(At(inward, 35, 15), 0), 35 * 6);
    EXPECT_GT(Channel(At(inward, 5, 15), 0), 5 * 6);
    fx.SetValues({20, 2});
    const PixMapARGB32 outward = Applied(fx, ramp);
    EXPECT_GT(Channel(At(outward, 35, 15), 0), 35 * 6);
    EXPECT_LT(Channel(At(outward, 5, 15), 0), 5 * 6);
    // A one-pixel picture keeps its pixel; strength 1 is neutral.
    const PixMapARGB32 one = Picture(1, 1, [](int, int) { return Rgb(1, 2, 3); });
    fx.SetValues({100, 0});
    EXPECT_EQ(At(Applied(fx, one), 0, 0), Rgb(1, 2, 3));
    EXPECT_FALSE(fx.IsNeutral());
    fx.SetValues({1, 2});
    EXPECT_TRUE(fx.IsNeutral());
}

TEST(RotationBlurTest, ArcLengthSetsTheNumberOfSamples)
{
    // One bright pixel 100 to the right of the centre of a black picture: amount 100 gives it
    // n = trunc(100 x pi / 16) = 19, 39 samples in mode 0 (20 in modes 1 and 2), the pixel
    // itself among them once; 234 / 39 = 6 (40 would give 5) and 77 / 39 = 1 (38 would give 2).
    const auto spot = [](int v) { return Picture(301, 301, [v](int x, int y) { return x == 250 && y == 150 ? Grey(v) : Grey(0); }); };
    FxRotationBlur fx;
    fx.SetValues({100, 0});
    EXPECT_EQ(At(Applied(fx, spot(234)), 250, 150), Grey(6));
    EXPECT_EQ(At(Applied(fx, spot(77)), 250, 150), Grey(1));
    fx.SetValues({100, 1});
    EXPECT_EQ(At(Applied(fx, spot(77)), 250, 150), Grey(77 / 20));
    fx.SetValues({100, 2});
    EXPECT_EQ(At(Applied(fx, spot(77)), 250, 150), Grey(77 / 20));
    // The centre keeps its colour; amount 1 is neutral.
    const auto src = RandomMap(31, 21, 10);
    fx.SetValues({100, 0});
    EXPECT_EQ(At(Applied(fx, *src), 15, 10), At(*src, 15, 10));
    fx.SetValues({1, 0});
    EXPECT_TRUE(fx.IsNeutral());
    fx.SelectPreset(0);
    EXPECT_EQ(fx.Values().amount, 58);
    // Progress opens at 40 000 pixels already.
    PixMapARGB32 dst(GSize(250, 200));
    const PixMapARGB32 big = Picture(250, 200, [](int x, int) { return Grey(x); });
    ProgressFake progress;
    ASSERT_TRUE(fx.Apply(GRect(0, 0, 250, 200), dst, big, nullptr));
    EXPECT_EQ(progress.calls, RowProgress(200, 199));
}

TEST(BlurParamsTest, UnsafeValuesFromParameterSetsAreHeldInTheirRanges)
{
    struct Case {
        LW::Effect* fx;
        const char* key;
        double in;
        double out;
        bool isFloat;
    };
    FxBlur box;
    FxGaussBlur gauss;
    FxGaussBlurSel selective;
    FxMotionBlur motion;
    FxZoomBlur zoom;
    FxRotationBlur rotation;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {&box, "X", -1, 0, false},           {&box, "Y", 1000, 63, false},
        {&gauss, "Sigma", 0.5, 1, true},     {&gauss, "Sigma", 200, 100, true},    {&gauss, "Sigma", nan, 2, true},
        {&selective, "Sigma", 21, 20, true}, {&selective, "Sigma", -3, 1, true},
        {&selective, "Threshold", -5, 0, false}, {&selective, "Threshold", 2147483647, 255, false},
        {&motion, "Distance", 0, 1, false},  {&motion, "Distance", 100000, 63, false},
        {&motion, "Degree", 720, 720, false},
        {&zoom, "Distance", 2147483647, 100, false}, {&zoom, "Mode", 3, 2, false}, {&zoom, "Mode", -1, 0, false},
        {&rotation, "Distance", -7, 1, false}, {&rotation, "Mode", 99, 2, false},
    };
    const auto src = RandomMap(9, 7, 11);
    for (const Case& c : cases) {
        GParamSet set;
        c.fx->GetParams(set);
        if (c.isFloat)
            set.SetFloat(c.key, static_cast<float>(c.in));
        else
            set.SetInt(c.key, static_cast<std::int32_t>(c.in));
        c.fx->SetParams(set);
        GParamSet out;
        c.fx->GetParams(out);
        if (c.isFloat) {
            float v = 0;
            ASSERT_TRUE(out.GetFloat(c.key, v));
            EXPECT_EQ(v, static_cast<float>(c.out)) << c.key << " " << c.in;
        } else {
            std::int32_t v = 0;
            ASSERT_TRUE(out.GetInt(c.key, v));
            EXPECT_EQ(v, static_cast<std::int32_t>(c.out)) << c.key << " " << c.in;
        }
        PixMapARGB32 dst(*src);
        EXPECT_TRUE(c.fx->Apply(GRect(0, 0, 9, 7), dst, *src, nullptr));
    }
}
