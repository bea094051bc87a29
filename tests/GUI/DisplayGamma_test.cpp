/*
 * Checks how the display gamma tables are built, clamped and applied to colours. Build turns a
 * settings value into a private buffer holding the red, green and blue tables one after another,
 * 256 bytes each, so the tests on it leave the program's own tables alone. The apply functions are
 * then run on such buffers with both byte orders of a colour. One fixture test goes through the
 * shared program state instead: it installs a settings provider, calls InitDisplayGamma after each
 * change and reads the result from GetDisplayGammaTables.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "kit/DisplayGamma.h"

namespace {

using Tables = std::array<std::uint8_t, kDisplayGammaTableBytes>;

Tables Build(const DisplayGammaSettings& s)
{
    Tables t{};
    // The fill makes an entry the builder forgets stand out: 0xCD is 205, so in an identity check
    // a skipped entry would pass at index 205 of a table and nowhere else.
    t.fill(0xCD);
    BuildDisplayGammaTables(s, t.data());
    return t;
}

// A failed ASSERT returns from this helper at the first wrong entry; the calling test carries on.
void ExpectIdentity(const std::uint8_t* t)
{
    // The mask restarts the ramp for each channel's table: entry 300 is green 44 and must hold 44.
    for (int i = 0; i < kDisplayGammaTableBytes; ++i)
        ASSERT_EQ(t[i], i & 255) << "entry " << i;
}

// Restores the program's tables and provider whatever a test did.
class DisplayGammaGlobal : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The empty provider goes in before the tables are rebuilt. The test's provider holds a
        // reference to a local that is gone by the time this runs, so InitDisplayGamma must not
        // call it again.
        SetDisplayGammaSettingsProvider({});
        InitDisplayGamma();
    }
};

TEST(DisplayGammaTest, OffGivesIdentityWhateverTheGammas)
{
    ExpectIdentity(Build({false, 2.0, 0.3, 5.0}).data());
}

TEST(DisplayGammaTest, OnWithGammaOneIsIdentity)
{
    ExpectIdentity(Build({true, 1.0, 1.0, 1.0}).data());
}

TEST(DisplayGammaTest, RedGammaTwoShowsRed64As127AndLeavesOtherChannels)
{
    // The exponent is 1/gamma, so gamma 2 takes a square root. The 127.75 it gives must be cut to
    // 127, not rounded to 128.
    const Tables t = Build({true, 2.0, 1.0, 1.0});
    EXPECT_EQ(t[64], 127); // 255 x (64/255)^0.5 = 127.75
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[255], 255);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(t[256 + i], i);
        ASSERT_EQ(t[512 + i], i);
    }
}

TEST(DisplayGammaTest, EntriesAreTheIntegerPartOfTheCurve)
{
    struct Case {
        double gamma;
        int index;
        int expected;
    };
    const Case cases[] = {
        {0.5, 128, 64},   // 255 x (128/255)^2 = 64.25
        {2.2, 10, 58},    // 58.9
        {7.0, 1, 115},    // 115.5
        {0.25, 200, 96},  // 96.7
    };
    for (const Case& c : cases) {
        // All three channels get the same gamma, so one expected value checks the same index in
        // each table, at offsets 0, 256 and 512.
        const Tables t = Build({true, c.gamma, c.gamma, c.gamma});
        EXPECT_EQ(t[c.index], c.expected) << "gamma " << c.gamma;
        EXPECT_EQ(t[256 + c.index], c.expected) << "gamma " << c.gamma;
        EXPECT_EQ(t[512 + c.index], c.expected) << "gamma " << c.gamma;
    }
}

TEST(DisplayGammaTest, GammasAreClampedBeforeTheTablesAreBuilt)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double given;
        double used;
    };
    // Values outside 0.25 to 7.0 go to the nearer limit, infinities included, and the limits
    // themselves pass unchanged. NaN has no nearer limit and becomes 1.0, the identity.
    const Case cases[] = {{0.0, 0.25}, {-3.0, 0.25}, {0.1, 0.25}, {-inf, 0.25}, {7.5, 7.0},
                          {1e9, 7.0},  {inf, 7.0},   {nan, 1.0},  {0.25, 0.25}, {7.0, 7.0}};
    for (const Case& c : cases) {
        // Exact comparison of doubles works here because 0.25, 1.0 and 7.0 have exact binary
        // forms.
        EXPECT_EQ(ClampDisplayGamma(c.given), c.used) << c.given;
        // Green stays at 1.0 while red and blue take the value, so the whole-buffer comparison
        // also shows a clamp that spills into a neighbouring channel.
        const Tables got = Build({true, c.given, 1.0, c.given});
        const Tables want = Build({true, c.used, 1.0, c.used});
        EXPECT_EQ(got, want) << "gamma " << c.given;
        // A zero or negative gamma must not reach the curve (1/0 would give an all-0 or all-255
        // table): the darkest and brightest entries keep their place.
        EXPECT_EQ(got[0], 0);
        EXPECT_EQ(got[255], 255);
    }
}

TEST(DisplayGammaTest, ApplyLooksEachChannelUpInItsOwnTable)
{
    // Three different tables make a mixed-up channel visible. Red 0x10 gives 255 - 16 = 0xEF,
    // green 0x20 gives 0x10, and blue 0x30 ^ 0x55 gives 0x65.
    Tables t{};
    for (int i = 0; i < 256; ++i) {
        t[i] = static_cast<std::uint8_t>(255 - i);      // red
        t[256 + i] = static_cast<std::uint8_t>(i / 2);  // green
        t[512 + i] = static_cast<std::uint8_t>(i ^ 0x55); // blue
    }
    // Pixel colour 0x00RRGGBB; the alpha byte never survives.
    EXPECT_EQ(ApplyDisplayGamma(0x00102030, t.data()), 0x00EF1065);
    // With the top byte set the int is negative, so a plain right shift would carry sign bits into
    // the red index; the index has to be masked to 8 bits.
    EXPECT_EQ(ApplyDisplayGamma(static_cast<int>(0xFF102030u), t.data()), 0x00EF1065);
    // Colour reference 0x00BBGGRR: red is the low byte.
    EXPECT_EQ(ApplyDisplayGammaColorRef(0x00302010, t.data()), 0x006510EF);
    EXPECT_EQ(ApplyDisplayGammaColorRef(static_cast<int>(0x80302010u), t.data()), 0x006510EF);
}

TEST(DisplayGammaTest, IdentityTablesAndNullTablesShowColoursUnchanged)
{
    const Tables id = Build({false, 1.0, 1.0, 1.0});
    // The last colour has its top byte set: the null path must drop that byte just as the table
    // lookup does.
    for (std::uint32_t c : {0x00000000u, 0x00FFFFFFu, 0x00123456u, 0x00FF0080u, 0xFF123456u}) {
        const int pixel = static_cast<int>(c);
        EXPECT_EQ(ApplyDisplayGamma(pixel, id.data()), static_cast<int>(c & 0xFFFFFF));
        EXPECT_EQ(ApplyDisplayGamma(pixel, nullptr), static_cast<int>(c & 0xFFFFFF));
        EXPECT_EQ(ApplyDisplayGammaColorRef(pixel, id.data()), static_cast<int>(c & 0xFFFFFF));
        EXPECT_EQ(ApplyDisplayGammaColorRef(pixel, nullptr), static_cast<int>(c & 0xFFFFFF));
    }
}

TEST_F(DisplayGammaGlobal, InitReadsTheInstalledSettingsAndDefaultsToOff)
{
    SetDisplayGammaSettingsProvider({});
    InitDisplayGamma();
    ASSERT_NE(GetDisplayGammaTables(), nullptr);
    ExpectIdentity(GetDisplayGammaTables());

    // Blue gamma 0.0 lies outside the range on purpose. The expected tables use 0.25, which shows
    // that settings from the provider are clamped too.
    DisplayGammaSettings settings{true, 2.0, 1.0, 0.0};
    // The capture is by reference, so a later change to settings reaches the next InitDisplayGamma
    // without installing the provider again.
    SetDisplayGammaSettingsProvider([&settings] { return settings; });
    InitDisplayGamma();
    const std::uint8_t* t = GetDisplayGammaTables();
    EXPECT_EQ(t[64], 127);
    EXPECT_EQ(t[256 + 64], 64);
    const Tables want = Build({true, 2.0, 1.0, 0.25});
    for (int i = 0; i < kDisplayGammaTableBytes; ++i)
        ASSERT_EQ(t[i], want[i]) << "entry " << i;
    // A pixel colour of red 64 shows as red 127.
    EXPECT_EQ(ApplyDisplayGamma(0x00404040, t), (127 << 16) | (64 << 8) | want[512 + 64]);

    // Switching off again (the preferences command calls Init after every change).
    settings.on = false;
    InitDisplayGamma();
    ExpectIdentity(GetDisplayGammaTables());
}

} // namespace
