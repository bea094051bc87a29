/*
 * Checks a family of image effects pixel by pixel through Apply, which takes a rectangle, a
 * destination map, a source map and an optional mask. Two tests run the factories of
 * ChangingEffects through shared rules: which bytes may be written, what a zero in the mask means,
 * and how rectangles are clipped or refused. The other tests mostly set parameters on one effect
 * and compare its output with literal values or with a plain formula worked out in the test. They
 * read that output through OnPixel for a single colour, or through GreyResponse, which turns a
 * grey ramp into a 256-entry table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "document/ColorSpace.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "effects/FxBrightContrast.h"
#include "effects/FxChannelSwap.h"
#include "effects/FxClone.h"
#include "effects/FxColorBalance.h"
#include "effects/FxGamma.h"
#include "effects/FxHSB.h"
#include "effects/FxNegative.h"
#include "effects/FxPaint.h"
#include "effects/FxPosterize.h"
#include "effects/FxRGB.h"
#include "effects/FxRedEyesRemoval.h"
#include "effects/FxThreshold.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

using efftest::At;
using efftest::OnPixel;
using efftest::RandomMap;
using efftest::Rgb;
using efftest::SameBytes;

// Grey input level i through the effect: the blue byte of the result (all three agree).
std::vector<int> GreyResponse(LW::Effect& effect)
{
    // One column per level, so a single Apply yields the whole response table.
    PixMapARGB32 src(GSize(256, 1)), dst(GSize(256, 1));
    for (int i = 0; i < 256; ++i)
        src.GetBits()[i] = Rgb(i, i, i);
    effect.Apply(GRect(0, 0, 256, 1), dst, src, nullptr);
    std::vector<int> out;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t p = dst.GetBits()[i];
        // Reading only blue is valid only if grey stays grey, so callers must choose parameters
        // that treat the three channels alike.
        EXPECT_EQ(p & 0xFF, p >> 8 & 0xFF);
        EXPECT_EQ(p & 0xFF, p >> 16 & 0xFF);
        out.push_back(static_cast<int>(p & 0xFF));
    }
    return out;
}

// Every effect of this family with a parameter set that changes pixels.
std::vector<std::function<std::unique_ptr<LW::Effect>()>> ChangingEffects()
{
    // Factories instead of finished effects: an initializer list copies its elements, which a
    // unique_ptr does not allow, and each test gets a fresh effect with no state left from another
    // run.
    return {
        [] { return std::make_unique<FxNegative>(); },
        [] { return std::make_unique<FxChannelRGB2GBR>(); },
        [] { return std::make_unique<FxRedEyesRemoval>(); },
        [] {
            auto fx = std::make_unique<FxBrightContrast>();
            fx->SetValues({30, 20, 1.3f});
            return fx;
        },
        [] {
            auto fx = std::make_unique<FxRGB>();
            fx->SetValues({40, -50, 60});
            return fx;
        },
        [] {
            auto fx = std::make_unique<FxHSB>();
            fx->SetValues({90, 20, -10});
            return fx;
        },
        [] {
            auto fx = std::make_unique<FxGamma>();
            fx->SetValues({0.5f, 1.5f, 2.5f, false});
            return fx;
        },
        [] { return std::make_unique<FxThreshold>(); },
        [] { return std::make_unique<FxPosterize>(); },
        [] {
            auto fx = std::make_unique<FxColorBalance>();
            ColorBalanceParams p;
            p.lowRed = 60;
            p.medGreen = -40;
            p.highBlue = 30;
            p.keepLum = true;
            fx->SetValues(p);
            return fx;
        },
    };
}

TEST(PointEffectsTest, MaskedPixelsKeepTheSourceColourAndAlphaIsNeverWritten)
{
    // Source and starting destination come from different seeds, so a byte copied from the source
    // can be told from one left alone.
    const auto src = RandomMap(23, 9, 1);
    const auto before = RandomMap(23, 9, 2);
    PixChannel mask(GSize(23, 9));
    // The width is not a multiple of 4, so the zeros move from row to row: columns 0, 4, 8 in row
    // 0, but 1, 5, 9 in row 1.
    for (int i = 0; i < 23 * 9; ++i)
        mask.GetBits()[i] = i % 4 == 0 ? 0 : 200;
    for (const auto& make : ChangingEffects()) {
        auto fx = make();
        PixMapARGB32 dst(*before);
        ASSERT_TRUE(fx->Apply(GRect(0, 0, 23, 9), dst, *src, &mask)) << fx->GetId();
        for (int i = 0; i < 23 * 9; ++i) {
            const std::uint32_t d = dst.GetBits()[i], s = src->GetBits()[i], b = before->GetBits()[i];
            if (fx->GetId() == 38) { // red-eye writes the red byte alone
                ASSERT_EQ(d & 0xFF00FFFFu, b & 0xFF00FFFFu);
            } else {
                ASSERT_EQ(d >> 24, b >> 24) << fx->GetId();
            }
            // A zero in the mask does not mean that the pixel is skipped: it receives the source's
            // colour and keeps the destination's alpha. Red-eye is left out because its green and
            // blue bytes stay the destination's and so cannot match the source.
            if (i % 4 == 0 && fx->GetId() != 38) {
                ASSERT_EQ(d & 0x00FFFFFFu, s & 0x00FFFFFFu) << fx->GetId();
            }
        }
    }
}

TEST(PointEffectsTest, RectanglesAreClippedAndEmptyOnesWriteNothing)
{
    const auto src = RandomMap(10, 6, 3);
    const auto before = RandomMap(10, 6, 4);
    for (const auto& make : ChangingEffects()) {
        auto fx = make();
        PixMapARGB32 dst(*before);
        // Right and bottom are exclusive, so equal left and right make an empty rectangle. That
        // counts as success and returns true, unlike the size mismatches below.
        EXPECT_TRUE(fx->Apply(GRect(4, 2, 4, 5), dst, *src, nullptr));
        EXPECT_TRUE(fx->Apply(GRect(7, 3, 2, 1), dst, *src, nullptr)); // inverted: empty
        EXPECT_TRUE(SameBytes(dst, *before)) << fx->GetId();
        // Partly outside: only the part inside changes.
        EXPECT_TRUE(fx->Apply(GRect(8, -3, 20, 2), dst, *src, nullptr));
        // On a 10 x 6 map the rectangle is cut to columns 8..9 and rows 0..1. The loop checks the
        // 56 pixels outside those four.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10; ++x)
                if (x < 8 || y >= 2) {
                    ASSERT_EQ(At(dst, x, y), At(*before, x, y)) << fx->GetId();
                }
        // Maps of different sizes, or a mask of another size: refused, nothing written.
        PixMapARGB32 other(GSize(9, 6));
        // A new copy is needed because dst may already hold changed pixels in its top right
        // corner.
        PixMapARGB32 copy(*before);
        PixChannel smallMask(GSize(3, 3));
        EXPECT_FALSE(fx->Apply(GRect(0, 0, 10, 6), copy, other, nullptr));
        EXPECT_FALSE(fx->Apply(GRect(0, 0, 10, 6), copy, *src, &smallMask));
        EXPECT_TRUE(SameBytes(copy, *before)) << fx->GetId();
    }
}

TEST(PointEffectsTest, NegativeTwiceAndTheChannelSwapsInvertThemselves)
{
    const auto src = RandomMap(17, 5, 5);
    // Both maps start as copies of the source, so their alpha already matches; the effects leave
    // it alone, which lets SameBytes compare whole pixels.
    const auto twice = [&](LW::Effect& a, LW::Effect& b) {
        PixMapARGB32 mid(*src), out(*src);
        a.Apply(GRect(0, 0, 17, 5), mid, *src, nullptr);
        b.Apply(GRect(0, 0, 17, 5), out, mid, nullptr);
        return SameBytes(out, *src);
    };
    FxNegative n1, n2;
    EXPECT_TRUE(twice(n1, n2));
    FxChannelRGB2GBR gbr;
    FxChannelRGB2BRG brg;
    // The two swaps are rotations in opposite directions, so they undo each other but not
    // themselves: (1, 2, 3) becomes (3, 1, 2) and then (1, 2, 3) again.
    EXPECT_TRUE(twice(gbr, brg));
    // Each colour byte becomes 255 minus itself, and the alpha is the destination's 0x77, not the
    // source's 0x33.
    EXPECT_EQ(OnPixel(n1, Rgb(10, 200, 255, 0x33), 0x77000000u), Rgb(245, 55, 0, 0x77));
}

TEST(PointEffectsTest, ChannelSwapsMoveTheBytesTheirNamesSay)
{
    // The 0x5A in the expected values is the alpha of the destination pixel OnPixel uses when none
    // is passed. The first two cases rotate all three channels; the others exchange two and leave
    // the third.
    struct Case {
        std::unique_ptr<LW::Effect> fx;
        std::uint32_t expected; // of R 1, G 2, B 3
    };
    Case cases[] = {
        {std::make_unique<FxChannelRGB2GBR>(), Rgb(3, 1, 2, 0x5A)},
        {std::make_unique<FxChannelRGB2BRG>(), Rgb(2, 3, 1, 0x5A)},
        {std::make_unique<FxChannelG2B>(), Rgb(1, 3, 2, 0x5A)},
        {std::make_unique<FxChannelR2G>(), Rgb(2, 1, 3, 0x5A)},
        {std::make_unique<FxChannelR2B>(), Rgb(3, 2, 1, 0x5A)},
    };
    for (Case& c : cases)
        EXPECT_EQ(OnPixel(*c.fx, Rgb(1, 2, 3)), c.expected) << static_cast<int>(c.fx->GetId());
}

TEST(PointEffectsTest, RedEyeLowersOnlyADominantRedAndWritesOnlyTheRedByte)
{
    FxRedEyesRemoval fx;
    struct Case {
        std::uint32_t in;
        int red;
    };
    // The expected red is min(red, max(green, blue)): 200 against 50 and 80 drops to 80, while 200
    // against 220 stays. The pair 90 and 91 against 90 pins the boundary.
    for (const Case c : {Case{Rgb(200, 220, 10), 200}, Case{Rgb(200, 50, 80), 80}, Case{Rgb(90, 90, 10), 90},
                         Case{Rgb(91, 90, 10), 90}}) {
        // The destination's blue, green and alpha stay whatever they were.
        EXPECT_EQ(OnPixel(fx, c.in, 0x12345678u), (0x12005678u | static_cast<std::uint32_t>(c.red) << 16));
    }
}

TEST(PointEffectsTest, PaintWritesNothingAndAnswersFalse)
{
    FxPaint fx;
    const auto src = RandomMap(4, 4, 6);
    PixMapARGB32 dst(GSize(4, 4));
    dst.FillRect(GRect(0, 0, 4, 4), GColor(1, 2, 3, 4));
    PixMapARGB32 before(dst);
    // The maps have equal sizes and the rectangle fits, so this false is the effect's own answer
    // and not a refusal of the arguments.
    EXPECT_FALSE(fx.Apply(GRect(0, 0, 4, 4), dst, *src, nullptr));
    EXPECT_TRUE(SameBytes(dst, before));
}

TEST(PointEffectsTest, CloneCopiesWholePixelsFromTheSourceObjectOrFromItsOwnSource)
{
    LW::Picture picture(GSize(8, 8));
    auto* object = new LW::Object(GPoint(0, 0), GSize(5, 4), &picture);
    picture.InsertLayer(object, -1);
    // Twenty distinct pixels, index y * 5 + x in the low bits, show which object pixel was read.
    // Alpha 0xC0 shows that it is copied along with the colour.
    for (int i = 0; i < 20; ++i)
        object->GetPixMap()->GetBits()[i] = 0xC0000000u + static_cast<std::uint32_t>(i);
    const auto src = RandomMap(6, 3, 7);
    const auto before = RandomMap(6, 3, 8);
    PixChannel mask(GSize(6, 3));
    // A mask value of 1 must already select the whole pixel, without blending. Pixel 7, at (1, 1),
    // is the one masked out.
    for (int i = 0; i < 18; ++i)
        mask.GetBits()[i] = i == 7 ? 0 : 1;

    FxClone fx;
    PixMapARGB32 dst(*before);
    EXPECT_FALSE(fx.Apply(GRect(0, 0, 6, 3), dst, *src, nullptr)); // no source object yet
    EXPECT_TRUE(SameBytes(dst, *before));

    fx.SetSource(object);
    fx.SetOffset(2, 1);
    ASSERT_TRUE(fx.Apply(GRect(0, 0, 6, 3), dst, *src, &mask));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) {
            // Destination (x, y) reads object pixel (x + 2, y + 1). The object is 5 x 4, so
            // columns 0..2 are cloned and columns 3..5 fall back to the source map, as does the
            // masked pixel.
            const bool inside = x + 2 < 5 && y + 1 < 4;
            const bool selected = y * 6 + x != 7;
            const std::uint32_t expected = inside && selected ? At(*object->GetPixMap(), x + 2, y + 1) : At(*src, x, y);
            EXPECT_EQ(At(dst, x, y), expected) << x << "," << y;
        }
    // Far outside: every pixel is the destination's own source pixel, alpha included.
    fx.SetOffset(-100, 0);
    // dst still holds the eight pixels cloned above, so this call has to overwrite them for the
    // maps to match.
    ASSERT_TRUE(fx.Apply(GRect(0, 0, 6, 3), dst, *src, nullptr));
    EXPECT_TRUE(SameBytes(dst, *src));
}

TEST(PointEffectsTest, BrightContrastFollowsTheContrastRampBrightnessAndGamma)
{
    FxBrightContrast fx;
    std::vector<int> up(256), mid(256, 128), identity(256), white(256, 255), black(256, 0);
    for (int i = 0; i < 256; ++i) {
        // Full contrast is a hard step: 127 goes to 0 and 128 to 255. At the other end, contrast
        // -128 flattens each level to 128.
        up[i] = i < 128 ? 0 : 255;
        identity[i] = i;
    }
    struct Case {
        BrightContrastParams p;
        const std::vector<int>* expected;
    };
    const Case cases[] = {
        {{127, 0, 1.0f}, &up},   {{128, 0, 1.0f}, &up},       {{-128, 0, 1.0f}, &mid},
        {{0, 255, 1.0f}, &white}, {{0, -255, 1.0f}, &black},
    };
    for (const Case& c : cases) {
        fx.SetValues(c.p);
        EXPECT_EQ(GreyResponse(fx), *c.expected) << c.p.contrast << " " << c.p.brightness;
    }
    // The record's Contrast 128 acts as 127.
    EffectParamRecord* record = fx.GetParamRecord();
    record->SetValue(0, 128);
    fx.SetFromParamRecord();
    // The parameter keeps the 128 it was given; the limit of 127 shows only in the response.
    EXPECT_EQ(fx.Values().contrast, 128);
    EXPECT_EQ(GreyResponse(fx), up);

    // Gamma 1 lowers the 24 values whose i x (1/255) falls below i / 255.
    fx.SetValues({0, 0, 1.0f});
    const std::vector<int> g1 = GreyResponse(fx);
    std::vector<int> lowered;
    for (int i = 0; i < 256; ++i) {
        // Truncation explains the loss of one level: a product just under 33 becomes 32. Nothing
        // may rise or fall by more than one.
        ASSERT_TRUE(g1[i] == i || g1[i] == i - 1) << i;
        if (g1[i] != i)
            lowered.push_back(i);
    }
    // This must be an ASSERT, because the next line reads three elements and would run past the
    // end of a shorter list. Rounding instead of truncating would leave the list empty.
    ASSERT_EQ(lowered.size(), 24u);
    EXPECT_EQ(std::vector<int>(lowered.begin(), lowered.begin() + 3), (std::vector<int>{33, 37, 41}));
}

TEST(PointEffectsTest, GammaTablesMapTheStatedValues)
{
    // T[i] = trunc(255 x (i x k)^(1 / gamma)), k the constant 1/255 used as a multiplier.
    const auto table = [](float gamma) {
        std::vector<int> t(256);
        // The multiplier is a double, and gamma is widened from float, so 1.83f enters as the
        // float's value and not as exactly 1.83. Changing either precision can move a product
        // across a whole number and shift an entry by one.
        const double k = 1.0 / 255;
        for (int i = 0; i < 256; ++i)
            t[i] = static_cast<int>(std::trunc(255 * std::pow(i * k, 1.0 / gamma)));
        return t;
    };
    FxGamma fx;
    fx.SetValues({0.25f, 0.25f, 0.25f, true});
    const std::vector<int> g = GreyResponse(fx);
    EXPECT_EQ(g[128], 16); // 255 x (128/255)^4 = 16.06
    for (float gamma : {0.25f, 0.7f, 1.0f, 1.83f, 2.8f, 7.0f}) {
        fx.SetValues({gamma, gamma, gamma, false});
        const std::vector<int> r = GreyResponse(fx);
        EXPECT_EQ(r, table(gamma)) << gamma;
        EXPECT_EQ(r[0], 0) << gamma;
        EXPECT_EQ(r[255], 255) << gamma;
    }
    // Each channel its own table.
    fx.SetValues({0.25f, 1.0f, 4.0f, false});
    // Red uses exponent 4 and gives 16, green exponent 1 keeps 128, and blue uses exponent 0.25:
    // 255 x 0.8417 = 214.6, cut to 214.
    const std::uint32_t p = OnPixel(fx, Rgb(128, 128, 128));
    EXPECT_EQ(p >> 16 & 0xFF, 16u);
    EXPECT_EQ(p >> 8 & 0xFF, 128u);
    EXPECT_EQ(p & 0xFF, static_cast<std::uint32_t>(255.0 * std::pow(128 * (1.0 / 255), 0.25)));
}

TEST(PointEffectsTest, RgbShiftsClampEachChannel)
{
    FxRGB fx;
    fx.SetValues({100, -100, 255});
    // 200 + 100 is held at 255 and 50 - 100 at 0; wrapping in a byte would give 44 and 206.
    EXPECT_EQ(OnPixel(fx, Rgb(200, 50, 0)), Rgb(255, 0, 255, 0x5A));
    EXPECT_EQ(OnPixel(fx, Rgb(10, 150, 0)), Rgb(110, 50, 255, 0x5A));
    fx.SetValues({-255, 0, -1});
    EXPECT_EQ(OnPixel(fx, Rgb(255, 7, 0)), Rgb(0, 7, 0, 0x5A));
}

TEST(PointEffectsTest, HsbTurnsTheWheelBackwardsAndScalesSaturationAndValue)
{
    FxHSB fx;
    fx.SetValues({120, 0, 0});
    // The hue is subtracted: red at 0 degrees minus 120 is 240, which is blue. Adding would give
    // green.
    EXPECT_EQ(OnPixel(fx, Rgb(255, 0, 0)) & 0xFFFFFF, Rgb(0, 0, 255, 0));
    fx.SetValues({0, -100, 0});
    const std::uint32_t grey = OnPixel(fx, Rgb(200, 40, 90));
    EXPECT_EQ(grey & 0xFF, grey >> 8 & 0xFF);
    EXPECT_EQ(grey & 0xFF, grey >> 16 & 0xFF);
    // Without saturation the channels all equal the value, which is the largest channel: 200 of
    // (200, 40, 90).
    EXPECT_EQ(grey & 0xFF, 200u);
    fx.SetValues({0, 0, -100});
    EXPECT_EQ(OnPixel(fx, Rgb(200, 40, 90)) & 0xFFFFFF, 0u);
    // Brightness 100: value 1, hue and saturation as they were.
    fx.SetValues({0, 0, 100});
    // Hue and saturation are compared with a tolerance because the result was stored in bytes:
    // half of 255 is 127.5, so a saturation of 0.5 cannot be kept exactly. The value can be
    // compared exactly, as its channel is a full 255.
    const std::uint32_t bright = OnPixel(fx, Rgb(100, 50, 50));
    float h0, s0, v0, h1, s1, v1, x, y, z;
    UnpackRGB(Rgb(100, 50, 50) & 0xFFFFFF, x, y, z);
    RgbToHsv(x, y, z, h0, s0, v0);
    UnpackRGB(bright & 0xFFFFFF, x, y, z);
    RgbToHsv(x, y, z, h1, s1, v1);
    EXPECT_EQ(v1, 1.0f);
    EXPECT_NEAR(h1, h0, 1.0f);
    EXPECT_NEAR(s1, s0, 0.01f);
}

TEST(PointEffectsTest, ThresholdPicksMaxOrMinByTheChannelAverage)
{
    FxThreshold fx;
    struct Case {
        // The order is Max, Min, threshold. The output is the low byte of Max where (R + G + B) /
        // 3, in whole numbers, is at least the threshold, and the low byte of Min otherwise. In
        // the last case 0 is below 187, so Min's 255 turns black into white.
        ThresholdParams p;
        std::uint32_t in;
        int out;
    };
    const Case cases[] = {
        {{255, 0, 0}, Rgb(0, 0, 0), 255},        // threshold 0: everything Max
        {{255, 0, 256}, Rgb(255, 255, 255), 0},  // threshold 256: everything Min
        {{200, 10, 100}, Rgb(100, 100, 100), 200}, // average equal to the threshold: Max
        {{200, 10, 100}, Rgb(99, 100, 101), 200},
        {{200, 10, 100}, Rgb(99, 100, 100), 10},   // 299 / 3 = 99
        {{256 + 7, -1, 50}, Rgb(60, 60, 60), 7},   // the low byte of Max
        {{256 + 7, -1, 50}, Rgb(0, 0, 0), 255},    // and of Min
        {{0, 255, 187}, Rgb(0, 0, 0), 255},        // preset 0 inverts
    };
    for (const Case& c : cases) {
        fx.SetValues(c.p);
        const std::uint32_t v = static_cast<std::uint32_t>(c.out);
        EXPECT_EQ(OnPixel(fx, c.in), 0x5A000000u | v | v << 8 | v << 16) << c.p.threshold;
    }
}

TEST(PointEffectsTest, PosterizeBands)
{
    FxPosterize fx;
    std::vector<int> identity(256), two(256), three(256);
    for (int i = 0; i < 256; ++i) {
        identity[i] = i;
        two[i] = i < 128 ? 0 : 255;
        // Three levels fit band i * 3 / 255 times a step of 255 / 2 = 127, both in whole numbers:
        // 84 gives band 0, 169 gives 127 and 254 gives 254. Only 255 reaches band 3, where 381 is
        // held at 255.
        three[i] = i < 85 ? 0 : i < 170 ? 127 : i < 255 ? 254 : 255;
    }
    fx.SetValues({256});
    EXPECT_EQ(GreyResponse(fx), identity);
    fx.SetValues({2});
    EXPECT_EQ(GreyResponse(fx), two);
    fx.SetValues({3});
    EXPECT_EQ(GreyResponse(fx), three);
}

TEST(PointEffectsTest, ColorBalanceShiftsByRangeWeights)
{
    FxColorBalance fx;
    struct Case {
        ColorBalanceParams p;
        // For lowRed 100, level 64 has shadow weight 255 - 128 = 127, and 100 * 127 / 255 = 49,
        // hence 113. For medRed -100, level 128 has midtone weight 254, and the shift of -99.6 is
        // cut to -99, hence 29.
        std::vector<std::pair<int, int>> redOrBlue; // input level -> output level of the shifted channel
        bool blue;
    };
    ColorBalanceParams lowRed, medRed, highBlue;
    lowRed.lowRed = 100;
    medRed.medRed = -100;
    highBlue.highBlue = 100;
    const Case cases[] = {
        {lowRed, {{0, 100}, {64, 113}, {127, 127}, {128, 128}, {255, 255}}, false},
        {medRed, {{128, 29}, {0, 0}, {255, 255}}, false},
        {highBlue, {{127, 127}, {0, 0}, {128, 128}, {255, 255}}, true},
    };
    for (const Case& c : cases) {
        fx.SetValues(c.p);
        for (const auto& [in, out] : c.redOrBlue) {
            const std::uint32_t px = OnPixel(fx, c.blue ? Rgb(9, 9, in) : Rgb(in, 9, 9));
            EXPECT_EQ(static_cast<int>(c.blue ? px & 0xFF : px >> 16 & 0xFF), out) << in;
        }
    }
    // Every level of each channel against the weights: shadows S[i] = max(0, 255 - 2i), midtones
    // M[i] = 255 - |255 - 2i|, highlights H[i] = max(0, 2i - 255); channel[i] = clamp(i + (low S[i]
    // + med M[i] + high H[i]) / 255), the division truncating toward zero.
    ColorBalanceParams mixed;
    mixed.lowRed = 37, mixed.medRed = -81, mixed.highRed = 100;
    mixed.lowGreen = -100, mixed.medGreen = 55, mixed.highGreen = -13;
    mixed.lowBlue = 99, mixed.medBlue = 100, mixed.highBlue = -100;
    fx.SetValues(mixed);
    const auto level = [](int i, int low, int med, int high) {
        const int s = std::max(0, 255 - 2 * i), m = 255 - std::abs(255 - 2 * i), h = std::max(0, 2 * i - 255);
        // The products are summed before the single division, and the order matters. Red level 100
        // has weights 55, 200 and 0: (37 * 55 - 81 * 200) / 255 = -55, giving 45. Dividing each
        // product separately would give 7 - 63 = -56, and so 44.
        return std::clamp(i + (low * s + med * m + high * h) / 255, 0, 255);
    };
    PixMapARGB32 src(GSize(256, 1)), dst(GSize(256, 1));
    // Each channel passes through all 256 levels once, since 7 is odd and i * 7 modulo 256 never
    // repeats. The channels run in different orders, so a mix-up between them would show.
    for (int i = 0; i < 256; ++i)
        src.GetBits()[i] = Rgb(i, 255 - i, (i * 7) & 255);
    ASSERT_TRUE(fx.Apply(GRect(0, 0, 256, 1), dst, src, nullptr));
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t got = dst.GetBits()[i] & 0xFFFFFF;
        const int g = 255 - i, b = (i * 7) & 255;
        ASSERT_EQ(got, Rgb(level(i, 37, -81, 100), level(g, -100, 55, -13), level(b, 99, 100, -100), 0)) << i;
    }
    // KeepLum with no shifts is not neutral and still converts every pixel: the round trip of its
    // colour through the float conversions.
    ColorBalanceParams keep;
    keep.keepLum = true;
    fx.SetValues(keep);
    EXPECT_FALSE(fx.IsNeutral());
    // The expected colour is produced by the same conversion calls and not taken to be (10, 200,
    // 77), since a float round trip may alter a byte.
    float x, y, z, h, s, v;
    UnpackRGB(Rgb(10, 200, 77) & 0xFFFFFF, x, y, z);
    RgbToHsv(x, y, z, h, s, v);
    HsvToRgb(h, s, v, x, y, z);
    EXPECT_EQ(OnPixel(fx, Rgb(10, 200, 77)) & 0xFFFFFF, PackRGB(x, y, z));
}

} // namespace
