/*
 * Checks how colours move between 16-bit channels and packed 32-bit values, how two colours blend,
 * and how hue, saturation, brightness and bit depth are derived. An eight-bit channel value is
 * kept in the high byte of its 16-bit channel, so expected channels are multiples of 256 and
 * packing takes the high byte back out. The later tests build on that scaling, which is why the
 * blend and brightness figures are worked out in units of 256. Each test makes its own colours, so
 * their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "libs/GCL/GColor.h"

namespace {

TEST(GColorTest, PackedFormsOfEightBitChannels)
{
    // Four different bytes make any swapped channel visible: the ARGB form has red above blue, the
    // colour-ref form has blue above red.
    const GColor c(0x12, 0x34, 0x56, 0x78);
    EXPECT_EQ(c.red, 0x1200);
    EXPECT_EQ(c.green, 0x3400);
    EXPECT_EQ(c.blue, 0x5600);
    EXPECT_EQ(c.alpha, 0x7800);
    EXPECT_EQ(c.ToARGB(), 0x78123456u);
    EXPECT_EQ(c.ToColorRefAlpha(), 0x78563412u);
    EXPECT_EQ(c.ToRGB(), 0x00123456u);
    EXPECT_EQ(c.ToColorRef(), 0x00563412u);
}

TEST(GColorTest, DefaultIsTransparentBlack)
{
    const GColor c;
    EXPECT_EQ(c.ToARGB(), 0u);
    EXPECT_EQ(c.userData, 0u);
}

TEST(GColorTest, SetAndReadBackPackedForms)
{
    // 0x80402010 has four different bytes; as ARGB it must give alpha 0x8000 and red 0x4000, as a
    // colour ref red 0x1000.
    for (std::uint32_t v : {0x00000000u, 0xFFFFFFFFu, 0x80402010u, 0x01FEA55Au, 0x7F000080u}) {
        GColor c;
        c.SetARGB(v);
        EXPECT_EQ(c.ToARGB(), v);
        EXPECT_EQ(c.alpha, static_cast<std::uint16_t>((v >> 24) << 8));
        EXPECT_EQ(c.red, static_cast<std::uint16_t>(((v >> 16) & 0xFF) << 8));
        GColor d;
        d.SetColorRef(v);
        EXPECT_EQ(d.ToColorRefAlpha(), v);
        EXPECT_EQ(d.red, static_cast<std::uint16_t>((v & 0xFF) << 8));
        // The one-argument constructor reads its value in colour-ref order, not as ARGB.
        EXPECT_EQ(GColor(v).ToColorRefAlpha(), v);
        // The two packed forms differ only in the order of red and blue.
        EXPECT_EQ(c.ToColorRefAlpha(),
                  (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16));
    }
}

TEST(GColorTest, PackedFormsDropLowByteOfSixteenBitChannels)
{
    GColor c;
    // Low bytes are cut, not rounded: 0x12FF packs as 0x12, where rounding would give 0x13.
    c.Set16(0x12FF, 0x3401, 0x56AB, 0xFFFF);
    EXPECT_EQ(c.ToARGB(), 0xFF123456u);
    EXPECT_EQ(c.ToColorRef(), 0x00563412u);
}

TEST(GColorTest, CopyCarriesUserMembers)
{
    GColor c(1, 2, 3, 4);
    // Neither member is part of the packed value, so comparing ToARGB alone would not notice a
    // copy that lost them.
    c.userData = 0xDEADBEEF;
    c.userTag = 77;
    const GColor d(c);
    EXPECT_EQ(d.userData, 0xDEADBEEFu);
    EXPECT_EQ(d.userTag, 77);
    EXPECT_EQ(d.ToARGB(), c.ToARGB());
}

TEST(GColorTest, InterpolateChannelsWithTruncation)
{
    const GColor black(0, 0, 0, 0);
    const GColor white(255, 255, 255, 0);
    // White is 255 * 256 = 65280 per channel, and half of that is 32640, or 0x7F80. Alpha comes
    // out as 0xFFFF although both ends have alpha 0, so it is not interpolated.
    const GColor mid = GColor::Interpolate(black, white, 0, 10, 5);
    EXPECT_EQ(mid.red, 0x7F80);
    EXPECT_EQ(mid.green, 0x7F80);
    EXPECT_EQ(mid.blue, 0x7F80);
    EXPECT_EQ(mid.alpha, 0xFFFF);
    EXPECT_EQ(mid.ToARGB(), 0xFF7F7F7Fu);
    EXPECT_EQ(mid.ToColorRef(), 0x007F7F7Fu);

    // Ends of the range give the end colours (alpha aside).
    const GColor a(10, 200, 30, 0);
    const GColor b(250, 20, 130, 0);
    // The range starts at 3, so the blend must use the distance from the start and not the
    // position itself.
    EXPECT_EQ(GColor::Interpolate(a, b, 3, 9, 3).ToRGB(), a.ToRGB());
    EXPECT_EQ(GColor::Interpolate(a, b, 3, 9, 9).ToRGB(), b.ToRGB());
    // Decreasing channel: truncation toward zero, not toward minus infinity.
    // green: (1 * (5120 - 51200)) / 3 = -15360 -> 51200 - 15360 = 35840
    EXPECT_EQ(GColor::Interpolate(a, b, 0, 3, 1).green, 35840);
    // -46080 / 7 = -6582.857... -> -6582
    EXPECT_EQ(GColor::Interpolate(a, b, 0, 7, 1).green, 51200 - 6582);
    // A reversed range works the same way.
    EXPECT_EQ(GColor::Interpolate(black, white, 10, 0, 5).red, 0x7F80);
}

TEST(GColorTest, InterpolateOverEmptyRangeIsAllZero)
{
    // Equal ends would mean dividing by zero. The result is zero in every channel, alpha included,
    // unlike the 0xFFFF of an ordinary blend.
    const GColor c = GColor::Interpolate(GColor(1, 2, 3, 4), GColor(5, 6, 7, 8), 4, 4, 4);
    EXPECT_EQ(c.red, 0);
    EXPECT_EQ(c.green, 0);
    EXPECT_EQ(c.blue, 0);
    EXPECT_EQ(c.alpha, 0);
}

TEST(GColorTest, InterpolateExtrapolatesOutsideRange)
{
    // Position 20 in the range 0 to 10 goes twice the distance: 2 * 25600 = 51200, which still
    // fits 16 bits.
    const GColor c = GColor::Interpolate(GColor(0, 0, 0, 0), GColor(100, 0, 0, 0), 0, 10, 20);
    EXPECT_EQ(c.red, 200 * 256);
    // Beyond 16 bits the sum wraps.
    const GColor w = GColor::Interpolate(GColor(0, 0, 0, 0), GColor(255, 0, 0, 0), 0, 1, 2);
    // 2 * 65280 = 130560, and less 65536 that leaves 65024.
    EXPECT_EQ(w.red, static_cast<std::uint16_t>(2 * 255 * 256));
}

TEST(HSBTest, HueSaturationBrightness)
{
    const HSB red(GColor(255, 0, 0, 255));
    EXPECT_EQ(red.hue, 0.0);
    EXPECT_EQ(red.saturation, 1.0);
    // Brightness is the largest channel over 65536, here 65280 / 65536, so an eight-bit 255 stays
    // just below 1.
    EXPECT_EQ(red.brightness, 0.99609375);

    const HSB blue(GColor(0, 0, 255, 255));
    EXPECT_DOUBLE_EQ(blue.hue, 2.0 / 3.0);
    const HSB green(GColor(0, 255, 0, 255));
    EXPECT_DOUBLE_EQ(green.hue, 1.0 / 3.0);
    // Magenta: max is red, (g - b) negative, so 1 is added: 5/6.
    const HSB magenta(GColor(255, 0, 255, 255));
    EXPECT_DOUBLE_EQ(magenta.hue, 5.0 / 6.0);

    // Equal channels have no spread between largest and smallest, so saturation and hue must both
    // fall back to 0.
    const HSB grey(GColor(128, 128, 128, 255));
    EXPECT_EQ(grey.saturation, 0.0);
    EXPECT_EQ(grey.hue, 0.0);
    EXPECT_EQ(grey.brightness, 0.5);

    const HSB black(GColor(0, 0, 0, 255));
    EXPECT_EQ(black.saturation, 0.0);
    EXPECT_EQ(black.brightness, 0.0);
}

TEST(ColorModeTest, BitsPerPixel)
{
    // A mode outside the known set gives 0 bits. The depth cannot simply be read from the last two
    // digits: 400 means 32 bits, while 203 is unknown although 103 is known.
    struct Case { std::uint16_t mode; int bits; } cases[] = {
        {101, 1}, {201, 1}, {301, 1}, {102, 2}, {302, 2}, {103, 3}, {204, 4}, {105, 5}, {106, 6},
        {107, 7}, {108, 8}, {208, 8}, {308, 8}, {15, 15}, {16, 16}, {316, 16}, {24, 24}, {32, 32},
        {400, 32}, {48, 48}, {64, 64}, {8, 0}, {0, 0}, {203, 0}, {0xFFFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BitsPerPixelOfColorMode(c.mode), c.bits) << c.mode;
}

} // namespace
