/*
 * Checks the blending of 0xAARRGGBB pixels in three layers that build on each other. Worked
 * examples pin down BlendPixel; PixMapARGB32::Blend, which lays an overlay over a map at an
 * offset, is then compared with a plain loop over BlendPixel. MixMaps, which combines two maps
 * into a third inside a rectangle, is compared with its rules written out here. The random data
 * comes from fixed seeds, so a failure repeats with the same pixels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "document/Blend.h"
#include "document/PixChannel.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GSize.h"

namespace {

// Each channel must lie in 0 to 255; nothing is masked, so a larger value would spill into the
// channel above it.
constexpr unsigned Argb(unsigned a, unsigned r, unsigned g, unsigned b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

TEST(BlendPixel, ModeExamplesWithOpaquePixels)
{
    // The overlay is larger in every channel, which makes subtraction stop at 0 and decides
    // lighten and darken without a tie.
    const unsigned under = Argb(255, 16, 32, 48);
    const unsigned over = Argb(255, 64, 80, 96);
    struct Case {
        unsigned char mode;
        int transparency;
        unsigned expected;
    };
    // Traced on red, 16 under 64: add gives 80, subtract stops at 0, difference gives 48, multiply
    // 1024 / 255 = 4. Invert uses the overlay alone: 255 - 64 = 191.
    const Case cases[] = {
        {BlendNormal, 0, over},
        {BlendAdd, 0, Argb(255, 80, 112, 144)},
        {BlendSubtract, 0, Argb(255, 0, 0, 0)},
        {BlendDifference, 0, Argb(255, 48, 48, 48)},
        {BlendNormal, 100, under},
        {BlendMultiply, 0, Argb(255, 16 * 64 / 255, 32 * 80 / 255, 48 * 96 / 255)},
        {BlendInvert, 0, Argb(255, 191, 175, 159)},
        {BlendAnd, 0, Argb(255, 16 & 64, 32 & 80, 48 & 96)},
        {BlendOr, 0, Argb(255, 16 | 64, 32 | 80, 48 | 96)},
        {BlendXor, 0, Argb(255, 16 ^ 64, 32 ^ 80, 48 ^ 96)},
        {BlendRed, 0, Argb(255, 64, 32, 48)},
        {BlendGreen, 0, Argb(255, 16, 80, 48)},
        {BlendBlue, 0, Argb(255, 16, 32, 96)},
        {BlendLighten, 0, over},
        {BlendDarken, 0, under},
        {200, 0, over},  // unknown modes behave like normal
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlendPixel(under, over, c.mode, c.transparency), c.expected) << "mode " << int(c.mode);
}

TEST(BlendPixel, DivideKeepsUnderWhereOverlayIsZero)
{
    // Red is 200 / 100 = 2 and blue 7 / 2 = 3, rounded down. Green would divide by zero and keeps
    // its 200.
    const unsigned res = BlendPixel(Argb(255, 200, 200, 7), Argb(255, 100, 0, 2), BlendDivide, 0);
    EXPECT_EQ(res, Argb(255, 2, 200, 3));
}

TEST(BlendPixel, AlphaCombination)
{
    // An opaque overlay over a transparent pixel is opaque; two transparent pixels give 1.
    EXPECT_EQ(BlendPixel(Argb(0, 1, 2, 3), Argb(255, 4, 5, 6), BlendNormal, 0) >> 24, 255u);
    EXPECT_EQ(BlendPixel(Argb(0, 1, 2, 3), Argb(0, 4, 5, 6), BlendNormal, 0) >> 24, 1u);
    // A transparent overlay leaves the colour of the underlying pixel.
    EXPECT_EQ(BlendPixel(Argb(255, 10, 20, 30), Argb(0, 200, 200, 200), BlendNormal, 0) & 0xFFFFFF,
              Argb(0, 10, 20, 30));
    // Half transparency over an opaque overlay: wU = 255 - ((127 * 256) >> 8) = 128.
    EXPECT_EQ(BlendPixel(Argb(255, 0, 0, 0), Argb(255, 255, 255, 255), BlendNormal, 50),
              Argb(255, 127, 127, 127));
}

TEST(BlendPixel, RgbFormClearsAlphaAndKeepsTheColour)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        const unsigned u = rng(), o = rng();
        // Modes 0 to 19 and transparencies 0 to 100 inclusive, with random alphas, so the two
        // forms are held together over far more cases than a table could list.
        const auto mode = static_cast<unsigned char>(rng() % 20);
        const int t = static_cast<int>(rng() % 101);
        EXPECT_EQ(BlendPixelRGB(u, o, mode, t), BlendPixel(u, o, mode, t) & 0xFFFFFF);
    }
}

TEST(BlendPixel, TransparencyOutsideTheRangeIsClamped)
{
    // An overlay alpha of 200, neither opaque nor clear, so that alpha and transparency both take
    // part in the result.
    const unsigned u = Argb(255, 10, 20, 30), o = Argb(200, 90, 180, 250);
    EXPECT_EQ(BlendPixel(u, o, BlendNormal, 150), BlendPixel(u, o, BlendNormal, 100));
    EXPECT_EQ(BlendPixel(u, o, BlendNormal, 1000000), BlendPixel(u, o, BlendNormal, 100));
    EXPECT_EQ(BlendPixel(u, o, BlendNormal, -20), BlendPixel(u, o, BlendNormal, 0));
    // Only the low 24 bits count.
    EXPECT_EQ(BlendPixel(u, o, BlendNormal, 0x01000032), BlendPixel(u, o, BlendNormal, 50));
    // The helper by itself: values below 0 become 0, values above 100 become 100, and those
    // between pass unchanged.
    EXPECT_EQ(ClampTransparency(-5), 0);
    EXPECT_EQ(ClampTransparency(101), 100);
    EXPECT_EQ(ClampTransparency(42), 42);
}

TEST(BlendPixel, HsvModesTakeTheNamedComponents)
{
    // Both colours are fully saturated and differ in hue and value: red has value 255, the green
    // 128. So each result tells which pixel a component came from; red's hue with value 128 is
    // (128, 0, 0).
    const unsigned red = Argb(255, 255, 0, 0);
    const unsigned darkGreen = Argb(255, 0, 128, 0);
    // Colour: hue and saturation of the overlay, value of the underlying pixel.
    EXPECT_EQ(BlendPixel(darkGreen, red, BlendColor, 0), Argb(255, 128, 0, 0));
    // Hue only: green's hue with red's saturation and value.
    EXPECT_EQ(BlendPixel(red, darkGreen, BlendHue, 0), Argb(255, 0, 255, 0));
    // Saturation of a grey overlay (0) turns the underlying pixel grey of its value.
    EXPECT_EQ(BlendPixel(red, Argb(255, 9, 9, 9), BlendSaturation, 0), Argb(255, 255, 255, 255));
    // Value: the overlay's largest channel.
    EXPECT_EQ(BlendPixel(red, darkGreen, BlendValue, 0), Argb(255, 128, 0, 0));
}

TEST(BlendPixel, LightenAndDarkenTiesDifferFromMapMixing)
{
    const unsigned u = Argb(255, 100, 50, 0), o = Argb(255, 0, 100, 20);  // both largest 100
    EXPECT_EQ(BlendModeColor(u, o, BlendLighten, BlendTie::KeepOverlay), o & 0xFFFFFF);
    EXPECT_EQ(BlendModeColor(u, o, BlendLighten, BlendTie::KeepUnder), u & 0xFFFFFF);
    EXPECT_EQ(BlendModeColor(u, o, BlendDarken, BlendTie::KeepOverlay), o & 0xFFFFFF);
    EXPECT_EQ(BlendModeColor(u, o, BlendDarken, BlendTie::KeepUnder), u & 0xFFFFFF);
    // BlendPixel resolves the tie for the overlay.
    EXPECT_EQ(BlendPixel(u, o, BlendLighten, 0), o);

    // MixMaps resolves the same tie the other way and keeps the source pixel. One-pixel maps
    // without a mask and with transparency 0 leave the tie rule as the sole influence.
    PixMapARGB32 shown(GSize(1, 1)), source(GSize(1, 1)), effect(GSize(1, 1));
    source.GetBits()[0] = u;
    effect.GetBits()[0] = o;
    ASSERT_TRUE(shown.MixMaps(source, effect, nullptr, 0, BlendLighten, 0, 0, 1, 1));
    EXPECT_EQ(shown.GetBits()[0], u);
    ASSERT_TRUE(shown.MixMaps(source, effect, nullptr, 0, BlendDarken, 0, 0, 1, 1));
    EXPECT_EQ(shown.GetBits()[0], u);
}

// Draws two numbers per pixel, one for the value and one for the choice of alpha. Adding or
// removing a draw changes all data that later calls take from the same generator.
void FillRandom(PixMapARGB32& map, std::mt19937& rng)
{
    std::uint32_t* bits = map.GetBits();
    // One factor is widened first, so the product is computed in size_t and not in int.
    const auto n = static_cast<std::size_t>(map.GetWidth()) * map.GetHeight();
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t p = rng();
        // Plenty of the alphas that matter: 0, 127, 128, 255.
        switch (rng() % 6) {
        case 0: p &= 0x00FFFFFF; break;
        case 1: p |= 0xFF000000; break;
        case 2: p = (p & 0x00FFFFFF) | 0x7F000000; break;
        case 3: p = (p & 0x00FFFFFF) | 0x80000000; break;
        // The remaining two of six choices keep the random alpha.
        default: break;
        }
        bits[i] = p;
    }
}

// Plain reference of the map blend: BlendPixel on every pixel of the overlay that lands inside.
void ReferenceBlend(PixMapARGB32& dst, const PixMapARGB32& over, int px, int py, int t, unsigned char mode)
{
    for (int y = 0; y < over.GetHeight(); ++y)
        for (int x = 0; x < over.GetWidth(); ++x) {
            // The sums stay within int for the places used: 2147483600 plus an x of at most 18 is
            // 2147483618, below the limit of 2147483647.
            const int dx = px + x, dy = py + y;
            if (dx < 0 || dy < 0 || dx >= dst.GetWidth() || dy >= dst.GetHeight())
                continue;
            std::uint32_t& d = dst.GetBits()[dy * dst.GetWidth() + dx];
            // The result goes back into the pixel it was computed from. Each target is visited
            // once, so the order of the loops does not matter.
            d = BlendPixel(d, over.GetBits()[y * over.GetWidth() + x], mode, t);
        }
}

TEST(PixMapBlend, MatchesPerPixelReferenceForEveryModeAndPlacement)
{
    std::mt19937 rng(11);
    // Odd widths leave a remainder after any group of 2, 4 or 8 pixels. The overlay is taller than
    // the base, 29 rows against 23, so it sticks out even at (0, 0).
    PixMapARGB32 base(GSize(37, 23)), mixed(GSize(19, 29));
    FillRandom(base, rng);
    FillRandom(mixed, rng);
    // Mostly opaque, in runs, with a few other alphas: the opaque runs take a shortcut.
    PixMapARGB32 opaque(mixed);
    // Every 23rd pixel keeps its random alpha, which leaves opaque runs of up to 22 pixels with an
    // interruption between them.
    for (int i = 0; i < 19 * 29; ++i)
        if (i % 23 != 5)
            opaque.GetBits()[i] |= 0xFF000000u;
    struct Place {
        int x, y;
    };
    // Inside, cut at the top left, cut at the right, then just outside: -19 is the overlay's whole
    // width and 37 the base's. The last two are far away, where careless sums with the position
    // would overflow.
    const Place places[] = {{0, 0}, {5, 3}, {-7, -4}, {30, 10}, {-19, 0}, {37, 0}, {-100000, 5}, {2147483600, 0}};
    for (bool wide : {true, false})
    for (const PixMapARGB32* overlay : {&mixed, &opaque})
    for (int mode = 0; mode < 20; ++mode)
        for (int t : {0, 1, 50, 99, 100, 130})
            for (const auto& p : places) {
                const PixMapARGB32& over = *overlay;
                PixMapARGB32 got(base), want(base);
                // The switch is global. It is turned back on right after the blend, before an
                // ASSERT can leave the test with it off.
                PixMapBlendUseWideVectors(wide);
                got.Blend(over, GPoint(p.x, p.y), t, static_cast<unsigned char>(mode));
                PixMapBlendUseWideVectors(true);
                ReferenceBlend(want, over, p.x, p.y, t, static_cast<unsigned char>(mode));
                // Compares the whole map, so a pixel written outside the overlay's area fails as
                // well.
                ASSERT_EQ(0, std::memcmp(got.GetBits(), want.GetBits(), 37 * 23 * 4))
                    << "mode " << mode << " t " << t << " at " << p.x << "," << p.y;
            }
}

TEST(PixMapBlend, ThreadCountDoesNotChangeTheResult)
{
    std::mt19937 rng(5);
    // Large maps give eight threads rows to share; the offset makes source and target rows differ.
    PixMapARGB32 base(GSize(700, 600)), over(GSize(700, 600));
    FillRandom(base, rng);
    FillRandom(over, rng);
    PixMapARGB32 one(base), many(base);
    // The thread count is global too, and is put back before the comparison.
    const int saved = GetPixelThreadCount();
    SetPixelThreadCount(1);
    one.Blend(over, GPoint(3, -2), 37, BlendNormal);
    SetPixelThreadCount(8);
    many.Blend(over, GPoint(3, -2), 37, BlendNormal);
    SetPixelThreadCount(saved);
    EXPECT_EQ(0, std::memcmp(one.GetBits(), many.GetBits(), 700 * 600 * 4));
}

// Plain reference of MixMaps written from its rules, pixel by pixel.
std::uint32_t ReferenceMix(std::uint32_t u, std::uint32_t o, int m, int transparency, unsigned char mode)
{
    // A mask of 0 gives the source pixel with its alpha, whatever the mode and the transparency.
    if (m == 0)
        return u;
    const unsigned res = BlendModeColor(u, o, mode, BlendTie::KeepUnder);
    // The fourth entry is the effect's alpha as it is; the mode works on the three colours alone.
    int mixed[4] = {int(res & 0xFF), int((res >> 8) & 0xFF), int((res >> 16) & 0xFF), int(o >> 24)};
    const int uc[4] = {int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF), int(u >> 24)};
    if (m != 255) {
        // The weight of the source in 256ths: a mask of 127 gives (128 << 8) / 255 = 128. The loop
        // covers the three colours, so a partial mask does not weaken the alpha.
        const int x = ((255 - m) << 8) / 255;
        for (int c = 0; c < 3; ++c)
            mixed[c] = mixed[c] + ((uc[c] - mixed[c]) * x >> 8);
    }
    // 40 percent gives 102 of 256, 0 gives 0 and 100 gives 256. With 256 parts in total the two
    // ends return the mixed or the source value exactly, and here the alpha is included.
    const int f = ClampTransparency(transparency) * 256 / 100;
    std::uint32_t out = 0;
    for (int c = 0; c < 4; ++c)
        out |= std::uint32_t((mixed[c] * (256 - f) + uc[c] * f) >> 8) << (8 * c);
    return out;
}

TEST(MixMaps, MatchesReferenceInsideTheRectangleAndLeavesTheRest)
{
    std::mt19937 rng(3);
    const GSize size(17, 13);
    PixMapARGB32 shown(size), source(size), effect(size);
    FillRandom(shown, rng);
    FillRandom(source, rng);
    FillRandom(effect, rng);
    PixChannel mask(size);
    // A third of the mask is 0, a third 255 and the rest random, so the two special values and the
    // weighted case occur side by side.
    for (int i = 0; i < 17 * 13; ++i)
        mask.GetBits()[i] = static_cast<unsigned char>(i % 3 == 0 ? 0 : (i % 3 == 1 ? 255 : rng()));
    // Numbers past the last mode mix as normal; the effect map may be the shown map itself (the
    // preview computes the effect into the map it shows).
    for (int mode = 0; mode < 21; ++mode)
        for (int t : {0, 40, 100, -3, 250})
            for (bool withMask : {false, true})
                for (bool inPlace : {false, true}) {
                    // In place, the target starts as a copy of the effect and is also passed as
                    // the effect. The untouched original remains for the expected values.
                    PixMapARGB32 got(inPlace ? effect : shown);
                    const PixMapARGB32& over = inPlace ? got : effect;
                    // The rectangle from (-2, 3) to (12, 40) sticks out on the left and at the
                    // bottom of a 17 by 13 map. Cut to the map, it covers x 0 to 11 and y 3 to 12.
                    ASSERT_TRUE(got.MixMaps(source, over, withMask ? &mask : nullptr, t,
                                            static_cast<unsigned char>(mode == 20 ? 200 : mode), -2, 3, 12, 40));
                    for (int y = 0; y < 13; ++y)
                        for (int x = 0; x < 17; ++x) {
                            const int i = y * 17 + x;
                            const bool inside = x < 12 && y >= 3;
                            // Without a mask each pixel counts as 255. Outside the rectangle the
                            // target must still hold what it started with, which is the effect
                            // when working in place.
                            const std::uint32_t want =
                                inside ? ReferenceMix(source.GetBits()[i], effect.GetBits()[i],
                                                      withMask ? mask.GetBits()[i] : 255, t,
                                                      static_cast<unsigned char>(mode == 20 ? 200 : mode))
                                       : (inPlace ? effect : shown).GetBits()[i];
                            ASSERT_EQ(got.GetBits()[i], want)
                                << mode << " " << t << " " << inPlace << " " << x << "," << y;
                        }
                }
}

TEST(MixMaps, MaskZeroAndFullTransparencyGiveTheSourceExactly)
{
    std::mt19937 rng(9);
    const GSize size(8, 8);
    PixMapARGB32 shown(size), source(size), effect(size);
    FillRandom(source, rng);
    FillRandom(effect, rng);
    PixChannel mask(size);
    mask.Fill(0);
    ASSERT_TRUE(shown.MixMaps(source, effect, &mask, 0, BlendAdd, 0, 0, 8, 8));
    EXPECT_EQ(0, std::memcmp(shown.GetBits(), source.GetBits(), 8 * 8 * 4));
    // The map equals the source after the first half, so it is filled with noise again; otherwise
    // the second comparison would pass even if nothing were written.
    FillRandom(shown, rng);
    ASSERT_TRUE(shown.MixMaps(source, effect, nullptr, 100, BlendDifference, 0, 0, 8, 8));
    EXPECT_EQ(0, std::memcmp(shown.GetBits(), source.GetBits(), 8 * 8 * 4));
}

TEST(MixMaps, RefusesMapsOfDifferentSizesAndIgnoresRectanglesOutside)
{
    PixMapARGB32 shown(GSize(4, 4)), source(GSize(4, 4)), effect(GSize(4, 4)), small(GSize(3, 4));
    // Three maps with different fills, so a write by one of the calls below would be visible.
    shown.Fill(GColor(1, 2, 3, 4));
    source.Fill(GColor(9, 9, 9, 9));
    effect.Fill(GColor(7, 7, 7, 7));
    const PixMapARGB32 before(shown);
    PixChannel smallMask(GSize(4, 3));
    smallMask.Fill(255);
    // A narrower source, a narrower effect and a lower mask are each refused.
    EXPECT_FALSE(shown.MixMaps(small, effect, nullptr, 0, 0, 0, 0, 4, 4));
    EXPECT_FALSE(shown.MixMaps(source, small, nullptr, 0, 0, 0, 0, 4, 4));
    EXPECT_FALSE(shown.MixMaps(source, effect, &smallMask, 0, 0, 0, 0, 4, 4));
    // A rectangle that misses the map is no failure: this one ends above the first row, the next
    // starts at x = 4, just past the last column.
    EXPECT_TRUE(shown.MixMaps(source, effect, nullptr, 0, 0, 0, -5, 4, -1));
    EXPECT_TRUE(shown.MixMaps(source, effect, nullptr, 0, 0, 4, 0, 9, 4));
    EXPECT_TRUE(shown.MixMaps(source, effect, nullptr, 0, 0, 3, 0, 1, 4));  // inverted: nothing
    // One comparison at the end covers the refused calls and the empty ones together.
    EXPECT_EQ(0, std::memcmp(shown.GetBits(), before.GetBits(), 4 * 4 * 4));
}

}  // namespace
