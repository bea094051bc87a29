// The convolution routine, the sharpen, unsharp-mask, bidirectional-sharpen and convolution
// effects: the stated kernels, examples and edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "effects/ConvolveRect.h"
#include "effects/FxBiDirSharpen.h"
#include "effects/FxConvolution.h"
#include "effects/FxGaussBlur.h"
#include "effects/FxSharpen.h"
#include "effects/FxUnsharpMask.h"
#include "libs/GCL/GParamSet.h"
#include "tests/document/ProgressFake.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

using efftest::At;
using efftest::RandomMap;
using efftest::Rgb;
using efftest::SameBytes;

// Channels count from the lowest byte, so c = 0 reads bits 0..7 and c = 3 would read the alpha
// byte. The shift binds tighter than the mask, so the byte is moved down before it is cut out.
int ChannelSharpenEffects(std::uint32_t p, int c)
{
    return static_cast<int>(p >> (8 * c) & 0xFF);
}

// Fills the picture by calling f(x, y) row by row. Storing at y * w + x relies on rows lying one
// after another without padding.
template <class F>
PixMapARGB32 PictureSharpenEffects(int w, int h, F f)
{
    PixMapARGB32 map(GSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map.GetBits()[y * w + x] = f(x, y);
    return map;
}

// The destination starts as a copy of the source, so bytes an effect leaves alone still equal the
// source and whole pictures can be compared. The check is an EXPECT because a fatal ASSERT cannot
// be used in a function that returns a value.
PixMapARGB32 AppliedSharpenEffects(LW::Effect& fx, const PixMapARGB32& src)
{
    PixMapARGB32 dst(src);
    EXPECT_TRUE(fx.Apply(GRect(0, 0, src.GetWidth(), src.GetHeight()), dst, src, nullptr));
    return dst;
}

// Calls the routine directly over the whole picture. Only the data pointer of k is passed on, so k
// must hold at least n * n weights.
PixMapARGB32 Convolved(int n, const std::vector<std::int32_t>& k, std::int32_t divisor, std::int32_t bias,
                       const PixMapARGB32& src)
{
    FxConvolution progressOwner;
    PixMapARGB32 dst(src);
    EXPECT_TRUE(ConvolveRect(n, k.data(), divisor, bias, progressOwner, GRect(0, 0, src.GetWidth(), src.GetHeight()),
                             dst, src, nullptr));
    return dst;
}

std::vector<std::int32_t> Centre(int n, std::int32_t w)
{
    std::vector<std::int32_t> k(static_cast<std::size_t>(n * n), 0);
    // n * n / 2 is the middle only for odd n: 25 / 2 = 12 is row 2, column 2 of a 5 x 5 kernel,
    // and 9 / 2 = 4 is row 1, column 1 of a 3 x 3 one.
    k[static_cast<std::size_t>(n * n / 2)] = w;
    return k;
}

} // namespace

TEST(ConvolveRectTest, WeightedSumsOfTheClampedNeighbourhoodAsWritten)
{
    const auto src = RandomMap(13, 9, 1);
    // The identity reproduces the source (alpha stays the destination's, which is the source's).
    EXPECT_TRUE(SameBytes(Convolved(5, Centre(5, 1), 1, 0, *src), *src));
    // All ones over 25: the mean of the neighbourhood with edge pixels repeated.
    const PixMapARGB32 mean = Convolved(5, std::vector<std::int32_t>(25, 1), 25, 0, *src);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x)
            for (int c = 0; c < 3; ++c) {
                // Clamping the coordinates repeats the edge pixels, so at (0, 0) the corner counts
                // nine times: dx and dy of -2, -1 and 0 all land on it. The integer division drops
                // the remainder, so a rounded mean would fail here.
                int sum = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        sum += ChannelSharpenEffects(At(*src, std::clamp(x + dx, 0, 12), std::clamp(y + dy, 0, 8)), c);
                ASSERT_EQ(ChannelSharpenEffects(At(mean, x, y), c), sum / 25) << x << "," << y;
            }
    // Weight 1 at row 2, column 4: each pixel takes the one two to its right (not mirrored).
    std::vector<std::int32_t> shift(25, 0);
    shift[2 * 5 + 4] = 1;
    const PixMapARGB32 shifted = Convolved(5, shift, 1, 0, *src);
    // Columns 10, 11 and 12 all expect column 12, because x + 2 is held at the last column.
    for (int x = 0; x < 13; ++x)
        EXPECT_EQ(At(shifted, x, 4) & 0xFFFFFF, At(*src, std::min(x + 2, 12), 4) & 0xFFFFFF) << x;
}

TEST(ConvolveRectTest, QuotientsTruncateTowardZeroBeforeTheBiasAndOddValuesAreMadeSafe)
{
    // With every colour byte at 1 and a single non-zero weight, the middle pixel is just weight /
    // divisor + bias, limited to 0..255. That makes each case a direct check of the arithmetic.
    const PixMapARGB32 one = PictureSharpenEffects(3, 3, [](int, int) { return Rgb(1, 1, 1); });
    struct Case {
        std::int32_t centre, divisor, bias;
        int out;
    };
    const Case cases[] = {
        {-7, 2, 0, 0},      // -3, limited to 0
        {-7, 2, 4, 1},      // -3 + 4 (flooring would give 0)
        {7, -2, 4, 1},      // a negative divisor
        {9, 0, 0, 9},       // divisor 0 counts as 1
        {1000, 1, 0, 255},  // weights are held in -255..255
        {-1000, 1, 300, 0}, // -255 + 300 with the bias held at 255: 0
        {5, 1, -999, 0},
    };
    for (const Case& c : cases) {
        const PixMapARGB32 out = Convolved(3, Centre(3, c.centre), c.divisor, c.bias, one);
        EXPECT_EQ(ChannelSharpenEffects(At(out, 1, 1), 0), c.out) << c.centre << " / " << c.divisor << " + " << c.bias;
    }
    // Sizes that are no odd 1..15 are refused.
    FxConvolution owner;
    PixMapARGB32 dst(one);
    // These 256 weights are fewer than the 17 * 17 = 289 a size of 17 would need, so that size has
    // to be refused before any weight is read.
    const std::vector<std::int32_t> k(16 * 16, 1);
    for (int n : {0, 2, 17, -3})
        EXPECT_FALSE(ConvolveRect(n, k.data(), 1, 0, owner, GRect(0, 0, 3, 3), dst, one, nullptr)) << n;
    EXPECT_TRUE(ConvolveRect(1, k.data(), 1, 0, owner, GRect(0, 0, 3, 3), dst, one, nullptr));
}

TEST(ConvolveRectTest, ProgressStepsCountFromTheRectanglesTop)
{
    const auto src = RandomMap(410, 700, 2);
    PixMapARGB32 dst(*src);
    FxConvolution fx;
    // The fake is not handed to the effect, so it must exist before Apply runs to catch the calls.
    // The rectangle covers rows 300 to 699, which are 400 rows counted 0 to 399.
    ProgressFake progress;
    ASSERT_TRUE(fx.Apply(GRect(0, 300, 410, 700), dst, *src, nullptr)); // 164 000 pixels
    ASSERT_FALSE(progress.calls.empty());
    EXPECT_EQ(progress.calls.front(), std::make_pair(0, 399));
    EXPECT_EQ(progress.calls[1], std::make_pair(0, 399));
    EXPECT_EQ(progress.calls.back(), std::make_pair(399, 399));
}

TEST(SharpenTest, ThreeKernelsThatKeepFlatAreas)
{
    const PixMapARGB32 flat = PictureSharpenEffects(7, 5, [](int, int) { return Rgb(90, 160, 20); });
    // A single bright pixel on grey 100: centre weight over the divisor, neighbours lowered.
    const PixMapARGB32 spot = PictureSharpenEffects(7, 5, [](int x, int y) { return x == 3 && y == 2 ? Rgb(140, 140, 140) : Rgb(100, 100, 100); });
    struct Case {
        std::int32_t strength;
        int centre, beside;
    };
    // The spot gives (1120 - 400) / 4 = 180, (840 - 400) / 2 = 220 and 700 - 400 = 300, the last
    // limited to 255. The pixel beside it has one neighbour of 140 and three of 100, together 440,
    // which gives 90, 80 and 60.
    const Case cases[] = {
        {0, (8 * 140 - 400) / 4, (8 * 100 - 440) / 4}, // 0 -1 0 / -1 8 -1 / 0 -1 0, over 4
        {1, (6 * 140 - 400) / 2, (6 * 100 - 440) / 2}, // ... 6 ..., over 2
        {2, 5 * 140 - 400, 5 * 100 - 440},             // ... 5 ..., over 1
    };
    FxSharpen fx;
    for (const Case& c : cases) {
        fx.SetValues({c.strength});
        EXPECT_TRUE(SameBytes(AppliedSharpenEffects(fx, flat), flat)) << c.strength;
        const PixMapARGB32 out = AppliedSharpenEffects(fx, spot);
        EXPECT_EQ(ChannelSharpenEffects(At(out, 3, 2), 1), std::min(255, c.centre)) << c.strength;
        EXPECT_EQ(ChannelSharpenEffects(At(out, 4, 2), 1), c.beside) << c.strength;
        EXPECT_EQ(At(out, 0, 0), At(spot, 0, 0));
    }
    EXPECT_FALSE(fx.IsNeutral());
    fx.SelectPreset(0);
    EXPECT_EQ(fx.Values().strength, 0);
    // The set is filled from the effect first and then one entry is overwritten. Out of range
    // strengths go to the nearest end of 0..2 instead of being rejected.
    GParamSet set;
    fx.GetParams(set);
    set.SetInt("Sharp", 7);
    fx.SetParams(set);
    EXPECT_EQ(fx.Values().strength, 2);
    set.SetInt("Sharp", -1);
    fx.SetParams(set);
    EXPECT_EQ(fx.Values().strength, 0);
}

TEST(UnsharpMaskTest, TheSharpenedValueMovesBackTowardTheSourceByTheThreshold)
{
    struct Case {
        int s, b, t, out;
    };
    // The difference s - b is shortened by t and added to s, and a difference no larger than t
    // leaves s as it is. For 100, 90, 4 the difference is 10, of which 6 remain, giving 106.
    const Case cases[] = {
        {100, 110, 4, 94}, // the blur 10 above: down by 6
        {100, 90, 4, 106},
        {100, 104, 4, 100}, // within the threshold
        {100, 96, 4, 100},
        {100, 120, 0, 80},  // 2s - b
        {250, 200, 0, 255}, // limited
        {5, 60, 0, 0},
        {0, 255, 255, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FxUnsharpMask::Sharpen(c.s, c.b, c.t), c.out) << c.s << " " << c.b << " " << c.t;

    // Through the effect: each channel of the source against the Gaussian of the same radius.
    const auto src = RandomMap(21, 15, 3);
    FxGaussBlur gauss;
    gauss.SetValues({3});
    const PixMapARGB32 blurred = AppliedSharpenEffects(gauss, *src);
    FxUnsharpMask fx;
    for (int t : {0, 9, 255}) {
        fx.SetValues({3, t});
        const PixMapARGB32 out = AppliedSharpenEffects(fx, *src);
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 21; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(ChannelSharpenEffects(At(out, x, y), c),
                              FxUnsharpMask::Sharpen(ChannelSharpenEffects(At(*src, x, y), c), ChannelSharpenEffects(At(blurred, x, y), c), t));
    }
    // No two bytes differ by more than 255, so this threshold swallows every difference and the
    // source must come back unchanged.
    fx.SetValues({3, 255});
    EXPECT_TRUE(SameBytes(AppliedSharpenEffects(fx, *src), *src));
    EXPECT_FALSE(fx.IsNeutral());
}

TEST(BiDirSharpenTest, KernelsByStrength)
{
    struct Case {
        std::int32_t strength;
        int q;
        float centre, inner, border;
    };
    // A centre of 0 marks rows that check only the size. Those strengths sit around thirds of
    // 32768: -10922 still gives 3, -10923 is past 10922.67 and gives 5, -21846 is past 21845.33
    // and gives 7.
    const Case cases[] = {
        {0, 3, 1, 1, 0},                        // a copy
        {-8192, 3, 1, 1, 0},                    // t = 0 again
        {16384, 3, 5, -1, -0.5f},               // sharpening
        {-32768, 9, 1.0f / 49, 1.0f / 49, 0},  // a 7 x 7 mean in a 9 x 9 kernel
        {-10922, 3, 0, 0, 0},
        {-10923, 5, 0, 0, 0},
        {-21846, 7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int q = 0;
        const std::vector<float> k = FxBiDirSharpen::Kernel(c.strength, q);
        EXPECT_EQ(q, c.q) << c.strength;
        ASSERT_EQ(k.size(), static_cast<std::size_t>(q * q));
        if (c.centre == 0)
            continue;
        EXPECT_FLOAT_EQ(k[static_cast<std::size_t>(q / 2 * q + q / 2)], c.centre) << c.strength;
        EXPECT_FLOAT_EQ(k[0], c.border) << c.strength;
        if (q > 3) {
            // Index q + 1 is row 1, column 1, the first weight inside the outer ring. In a 3 x 3
            // kernel that would be the centre, already checked above.
            EXPECT_FLOAT_EQ(k[static_cast<std::size_t>(q + 1)], c.inner) << c.strength;
        }
        // Weights that add up to 1 keep the brightness of flat areas. For 16384 this is 5 - 8 *
        // 0.5 = 1.
        float sum = 0;
        for (float w : k)
            sum += w;
        EXPECT_NEAR(sum, 1.0f, 1e-5f) << c.strength;
    }
    // -8191 is nearly a full 3 x 3 mean, -8193 nearly the centre alone.
    int q = 0;
    const std::vector<float> nearMean = FxBiDirSharpen::Kernel(-8191, q);
    EXPECT_NEAR(nearMean[4], 1.0f / 9, 1e-3f);
    EXPECT_NEAR(nearMean[0], 1.0f / 9, 1e-3f);
    const std::vector<float> nearCopy = FxBiDirSharpen::Kernel(-8193, q);
    EXPECT_NEAR(nearCopy[4], 1.0f, 1e-3f);
    EXPECT_NEAR(nearCopy[0], 0.0f, 1e-3f);
}

TEST(BiDirSharpenTest, SharpeningBrightensBordersWhereTapsFallOutside)
{
    const PixMapARGB32 flat = PictureSharpenEffects(6, 5, [](int, int) { return Rgb(50, 50, 50); });
    FxBiDirSharpen fx;
    fx.SetValues({16384});
    const PixMapARGB32 out = AppliedSharpenEffects(fx, flat);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool edgeX = x == 0 || x == 5, edgeY = y == 0 || y == 4;
            // Outside taps add nothing and the remaining weights are not rescaled. An edge pixel
            // loses three taps of -0.5, so (5 - 2.5) * 50 = 125; a corner loses five, so (5 - 1.5)
            // * 50 = 175.
            const int expected = edgeX && edgeY ? 175 : edgeX || edgeY ? 125 : 50;
            EXPECT_EQ(At(out, x, y), Rgb(expected, expected, expected)) << x << "," << y;
        }
    const auto src = RandomMap(17, 11, 4);
    for (std::int32_t copy : {0, -8192}) {
        fx.SetValues({copy});
        EXPECT_TRUE(SameBytes(AppliedSharpenEffects(fx, *src), *src)) << copy;
    }
    EXPECT_FALSE(fx.IsNeutral());
    EXPECT_EQ(fx.GetParamRecord(), nullptr);
    fx.SelectPreset(0);
    EXPECT_EQ(fx.Values().strength, 0);
    GParamSet set;
    fx.GetParams(set);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    set.SetInt("Sharp", -2147483647 - 1);
    fx.SetParams(set);
    EXPECT_EQ(fx.Values().strength, -32768);
}

TEST(ConvolutionEffectTest, DefaultsParameterSetsAndTheirRanges)
{
    FxConvolution fx;
    EXPECT_FALSE(fx.IsNeutral());
    EXPECT_EQ(fx.GetParamRecord(), nullptr);
    const auto src = RandomMap(9, 8, 5);
    EXPECT_TRUE(SameBytes(AppliedSharpenEffects(fx, *src), *src));
    GParamSet set;
    fx.GetParams(set);
    EXPECT_EQ(set.GetCount(), 3);
    std::int32_t kernel[25];
    // Odd entries are too large and even ones, -400 to -376, too small, so every weight has to be
    // limited at one end or the other.
    for (int i = 0; i < 25; ++i)
        kernel[i] = i % 2 ? 300 : -400 + i;
    set.SetIntArray("Kernel", kernel, 25);
    set.SetInt("Divisor", 0);
    set.SetInt("Bias", 1000);
    fx.SetParams(set);
    const ConvolutionParams p = fx.Values();
    EXPECT_EQ(p.kernel[1], 255);
    EXPECT_EQ(p.kernel[0], -255);
    EXPECT_EQ(p.kernel[24], -255);
    EXPECT_EQ(p.divisor, 1);
    EXPECT_EQ(p.bias, 255);
    // A second effect loaded from the exported set must end with the same kernel, which shows that
    // the limited weights survive the round trip.
    FxConvolution other;
    GParamSet back;
    fx.GetParams(back);
    other.SetParams(back);
    EXPECT_EQ(other.Values().kernel, p.kernel);
    fx.SetDefaults();
    EXPECT_EQ(fx.Values().kernel[12], 1);
    EXPECT_EQ(fx.Values().kernel[11], 0);
}
