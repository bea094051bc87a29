/*
 * Checks conversions between RGB and HSV, in floats from 0 to 1 with hue in degrees, and the
 * packing of colours into an integer with red in the lowest byte. Fixed tables pin primaries,
 * greys and unusual hues, while a grid of colours is sent to HSV and back. The float and packed
 * conversions treat a hue outside the circle differently, so each has its own table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "document/ColorSpace.h"

namespace {

// Input channels followed by the expected hue, saturation and value.
struct RgbHsvCase {
    float r, g, b;
    float h, s, v;
};

TEST(ColorSpace, RgbToHsvGivesExactValuesForPrimariesAndGreys)
{
    // Greys have no defined hue, so 0 is the agreed answer, with saturation 0; black also takes
    // saturation 0 although its maximum is 0.
    const RgbHsvCase cases[] = {
        {1, 0, 0, 0, 1, 1},       {0, 1, 0, 120, 1, 1}, {0, 0, 1, 240, 1, 1},
        {1, 0, 1, 300, 1, 1},     {0.5f, 0.5f, 0.5f, 0, 0, 0.5f}, {0, 0, 0, 0, 0, 0},
        {1, 1, 0, 60, 1, 1},      {0, 1, 1, 180, 1, 1},
    };
    for (const auto& c : cases) {
        // -1 lies outside the results' ranges, so an output left unwritten would show.
        float h = -1, s = -1, v = -1;
        RgbToHsv(c.r, c.g, c.b, h, s, v);
        EXPECT_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(s, c.s) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(v, c.v) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(ColorSpace, HsvToRgbTreatsHue360AsZero)
{
    float r, g, b;
    HsvToRgb(360, 1, 1, r, g, b);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 0.0f);
    // 60 degrees is where red and green are both full, the boundary between two sectors of the
    // circle.
    HsvToRgb(60, 1, 1, r, g, b);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 1.0f);
    EXPECT_EQ(b, 0.0f);
    HsvToRgb(77, 0, 0.25f, r, g, b);  // no saturation: grey of the value
    EXPECT_EQ(r, 0.25f);
    EXPECT_EQ(g, 0.25f);
    EXPECT_EQ(b, 0.25f);
}

TEST(ColorSpace, HsvToRgbWrapsOutOfRangeHuesAndTreatsNaNAsZero)
{
    struct Case {
        float hue, sameAs;
    };
    // Whole turns are added or removed: 420 less 360 is 60, and -300 plus 360 is also 60. NaN and
    // infinity have no position on the circle and fall back to 0.
    const Case cases[] = {{420, 60}, {-60, 300}, {720, 0}, {-360, 0}, {-300, 60},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {std::numeric_limits<float>::infinity(), 0}};
    for (const auto& c : cases) {
        float r1, g1, b1, r2, g2, b2;
        // Partial saturation and value keep the lowest channel at 0.125, so the comparison
        // involves no zero channel.
        HsvToRgb(c.hue, 0.75f, 0.5f, r1, g1, b1);
        HsvToRgb(c.sameAs, 0.75f, 0.5f, r2, g2, b2);
        EXPECT_EQ(r1, r2) << c.hue;
        EXPECT_EQ(g1, g2) << c.hue;
        EXPECT_EQ(b1, b2) << c.hue;
        for (float x : {r1, g1, b1}) {
            EXPECT_GE(x, 0.0f);
            EXPECT_LE(x, 1.0f);
        }
    }
}

TEST(ColorSpace, RoundTripThroughHsvStaysWithinRounding)
{
    // The steps 15, 17 and 51 divide 255, so both 0 and 255 are reached in each channel.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 51) {
                float h, s, v, r2, g2, b2;
                RgbToHsv(r / 255.0f, g / 255.0f, b / 255.0f, h, s, v);
                ASSERT_GE(h, 0.0f);
                ASSERT_LE(h, 360.0f);
                HsvToRgb(h, s, v, r2, g2, b2);
                EXPECT_NEAR(r2, r / 255.0f, 1e-5f);
                EXPECT_NEAR(g2, g / 255.0f, 1e-5f);
                EXPECT_NEAR(b2, b / 255.0f, 1e-5f);
            }
}

TEST(ColorSpace, HsvToRgbPackedPinsIntegerResults)
{
    struct Case {
        float h, s, v;
        unsigned packed;
    };
    // Hue -90 yields 0, which is black, whereas HsvToRgb would wrap it to 270. Hue 360 still
    // equals red, and yellow is 0x0000FFFF because red and green fill the two low bytes.
    const Case cases[] = {
        {0, 1, 1, 0x000000FF},   {120, 1, 1, 0x0000FF00}, {240, 1, 1, 0x00FF0000}, {360, 1, 1, 0x000000FF},
        {0, 0, 1, 0x00FFFFFF},   {200, 0, 1, 0x00FFFFFF}, {-90, 1, 1, 0},          {60, 1, 1, 0x0000FFFF},
        {300, 1, 1, 0x00FF00FF}, {0, 1, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HsvToRgbPacked(c.h, c.s, c.v), c.packed) << c.h << " " << c.s << " " << c.v;
}

TEST(ColorSpace, HsvToRgbPackedHoldsValuesOutsideTheIntRangeAtItsEnds)
{
    // No undefined float-to-int conversion: a value that is not a number counts as 0, values
    // beyond the int range are held at its ends (any value whose scaled form passes an end gives
    // the same colour as the first one that does).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(HsvToRgbPacked(nan, 1, 1), HsvToRgbPacked(0, 1, 1));
    EXPECT_EQ(HsvToRgbPacked(120, 1, nan), 0u);
    EXPECT_EQ(HsvToRgbPacked(1e30f, 1, 1), HsvToRgbPacked(8421504.0f, 1, 1));
    EXPECT_EQ(HsvToRgbPacked(-1e30f, 1e30f, 1), HsvToRgbPacked(-8421505.0f, 8421505.0f, 1));
}

TEST(ColorSpace, PackAndUnpack)
{
    // Half of 255 is 127.5, which is rounded up to 0x80.
    EXPECT_EQ(PackRGB(1, 0.5f, 0), 0x000080FFu);
    EXPECT_EQ(PackRGB(0, 0, 1), 0x00FF0000u);
    float r, g, b;
    UnpackRGB(0x000080FF, r, g, b);
    EXPECT_EQ(r, 1.0f);
    // Unpacking gives 128/255 and not the 0.5 that was packed, so the exact round trip below
    // starts from the integer.
    EXPECT_EQ(g, 128 / 255.0f);
    EXPECT_EQ(b, 0.0f);
    for (unsigned v : {0x00000000u, 0x00123456u, 0x00FFFFFFu, 0x0080FF01u}) {
        UnpackRGB(v, r, g, b);
        EXPECT_EQ(PackRGB(r, g, b), v);
    }
}

}  // namespace
