// Levels, tone curve, colorize and colour gradient: their maps on single pixels and grey ramps,
// their parameter sets, records and presets, and the white points the white-balance tool sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "document/EffectParamRecord.h"
#include "effects/FxColorGradient.h"
#include "effects/FxColorize.h"
#include "effects/FxLevelBalance.h"
#include "effects/FxToneCurve.h"
#include "libs/GCL/GMemStream.h"
#include "libs/GCL/GParamSet.h"
#include "tests/document/FakeEffect.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

using efftest::OnPixel;
using efftest::Rgb;

// The buffer starts filled with 77, so a call of BuildTable that writes nothing can be told from
// one that writes zeros. The gamma 0 check at the end of the first test relies on that value.
std::vector<int> LevelsTable(std::int32_t inLow, std::int32_t inHigh, std::int32_t outLow, std::int32_t outHigh,
                             double gamma)
{
    std::uint8_t t[256];
    for (int i = 0; i < 256; ++i)
        t[i] = 77;
    FxLevelBalance::BuildTable(inLow, inHigh, outLow, outHigh, gamma, t);
    return std::vector<int>(t, t + 256);
}

// The levels table by its rule: ends limited, e = 1 / gamma, scale = 255 / (hi_in - lo_in),
// t = (i - lo_in) x scale mirrored below the black point, trunc(255 x (t x k)^e), then
// lo_out + (hi_out - lo_out) x t x k clamped and truncated; k the constant 1/255 as a multiplier.
std::vector<int> LevelsRule(int loIn, int hiIn, int loOut, int hiOut, double gamma)
{
    const double k = 1.0 / 255, e = 1 / gamma;
    // Limiting both ends before the subtraction keeps the divisor of scale at 1 or more. Equal
    // ends 100 and 100 become 99 and 100, and reversed output ends 255 and 0 become first 254 and
    // 1, then 0 and 1.
    loIn = std::clamp(loIn, 0, 254), hiIn = std::clamp(hiIn, 1, 255);
    loOut = std::clamp(loOut, 0, 254), hiOut = std::clamp(hiOut, 1, 255);
    if (loIn >= hiIn)
        loIn = hiIn - 1;
    if (loOut >= hiOut)
        loOut = hiOut - 1;
    const double scale = 255.0 / (hiIn - loIn);
    std::vector<int> table(256);
    for (int i = 0; i < 256; ++i) {
        const double t = (i - loIn) * scale;
        // pow gives NaN for a negative base with a fractional exponent, so inputs below the black
        // point are raised as positive numbers and get their sign back. With InLow 50 and gamma 1,
        // input 0 has t = -62.2 and curved = -62; output ends 100 and 255 then give 100 - 155 x 62
        // / 255 = 62.3, stored as 62.
        const double curved = t >= 0 ? std::trunc(255 * std::pow(t * k, e)) : -std::trunc(255 * std::pow(-t * k, e));
        // The clamp works on the double, before the cast, because converting a double outside the
        // int range is undefined. Gamma 0.1 means an exponent of 10, and a range one step wide
        // then gives values above 10^20.
        table[i] = static_cast<int>(std::clamp(loOut + (hiOut - loOut) * curved * k, 0.0, 255.0));
    }
    return table;
}

// Grey input i through the effect, one channel of the result.
std::vector<int> Response(LW::Effect& fx, int shift)
{
    // A map one row high holds the whole ramp, so a pixel's column is its input value. The tests
    // read red with shift 16 and green with shift 8.
    PixMapARGB32 src(GSize(256, 1)), dst(GSize(256, 1));
    for (int i = 0; i < 256; ++i)
        src.GetBits()[i] = Rgb(i, i, i);
    EXPECT_TRUE(fx.Apply(GRect(0, 0, 256, 1), dst, src, nullptr));
    std::vector<int> out;
    for (int i = 0; i < 256; ++i)
        out.push_back(static_cast<int>(dst.GetBits()[i] >> shift & 0xFF));
    return out;
}

GColor Picked(int r, int g, int b)
{
    return GColor(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), 255);
}

} // namespace

TEST(LevelsTest, TablesFollowTheRangesGammaAndTheirRoundings)
{
    // Equal input ends act as InLow 99, InHigh 100.
    const std::vector<int> step = LevelsTable(100, 100, 0, 255, 1.0);
    // With the ends at 99 and 100 the scale is 255: input 99 gives t = 0, input 100 gives 255, and
    // everything below 99 is negative and clamped to 0.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(step[i], i <= 99 ? 0 : 255) << i;
    // Reversed output ends act as OutLow 0, OutHigh 1.
    EXPECT_EQ(LevelsTable(0, 255, 255, 0, 1.0), LevelsTable(0, 255, 0, 1, 1.0));
    // Below the black point the map is mirrored: input 0 with InLow 50 and OutLow 100 gives 62.
    EXPECT_EQ(LevelsTable(50, 255, 100, 255, 1.0)[0], 62);
    // At its defaults a channel lowers 24 inputs by one (i x 1/255 falls a hair below i / 255).
    const std::vector<int> plain = LevelsTable(0, 255, 0, 255, 1.0);
    // The exact count pins the truncation. A table that rounded to the nearest value would lower
    // no input, and one that lost more precision would lower other inputs as well.
    int lowered = 0;
    for (int i = 0; i < 256; ++i) {
        ASSERT_TRUE(plain[i] == i || plain[i] == i - 1) << i;
        lowered += plain[i] != i;
    }
    EXPECT_EQ(lowered, 24);
    EXPECT_EQ(plain[255], 255);
    // A narrow range with gamma 0.1 reaches values far beyond the int range before the clamp.
    const std::vector<int> steep = LevelsTable(127, 128, 0, 255, 0.1);
    EXPECT_EQ(steep[0], 0);
    EXPECT_EQ(steep[126], 0);
    EXPECT_EQ(steep[255], 255);
    // Gamma above 1 brightens the middle, below 1 darkens it.
    EXPECT_GT(LevelsTable(0, 255, 0, 255, 2.0)[128], 170);
    // Gamma 0.5 means an exponent of 2, so 128 falls to about 255 x 0.502^2 = 64. Gamma 2 takes
    // the square root instead and lifts 128 to about 180.
    EXPECT_LT(LevelsTable(0, 255, 0, 255, 0.5)[128], 70);
    // Gamma 0 leaves the table as it was.
    EXPECT_EQ(LevelsTable(10, 20, 30, 40, 0.0), std::vector<int>(256, 77));
}

TEST(LevelsTest, EachChannelGoesThroughItsTableThenTheGreyOne)
{
    FxLevelBalance fx;
    EXPECT_TRUE(fx.IsNeutral());
    LevelsParams p;
    // In the levels arrays the indices 0, 1 and 2 are red, green and blue, and 3 is the grey
    // channel. The tone curves below put grey at index 0 instead.
    p.inHigh[0] = 128;  // red doubles
    p.outHigh[3] = 128; // grey halves
    p.outLow[2] = 200;  // blue lifted
    fx.SetValues(p);
    EXPECT_FALSE(fx.IsNeutral());
    const std::uint32_t out = OnPixel(fx, Rgb(100, 100, 100));
    const std::vector<int> red = LevelsRule(0, 128, 0, 255, 1.0), green = LevelsRule(0, 255, 0, 255, 1.0);
    const std::vector<int> blue = LevelsRule(0, 255, 200, 255, 1.0), grey = LevelsRule(0, 255, 0, 128, 1.0);
    // The order of the two tables shows in the blue channel: 100 is lifted to 200 + 55 x 100 / 255
    // = 221 and then halved to 110. Grey first and blue second would give 210.
    EXPECT_EQ(out, Rgb(grey[red[100]], grey[green[100]], grey[blue[100]], 0x5A));
    // Every input of each channel, with gammas and ranges of every kind.
    LevelsParams r;
    // The four channels differ in every setting, so a table used for the wrong channel shows. Blue
    // has an input range one step wide, 200 to 201, which is nearly a threshold.
    r.inLow = {30, 0, 200, 10};
    r.inHigh = {220, 90, 201, 250};
    r.outLow = {0, 40, 10, 5};
    r.outHigh = {255, 250, 120, 240};
    r.gamma = {0.4, 1.0, 2.5, 1.3};
    fx.SetValues(r);
    std::vector<int> tables[4];
    for (int c = 0; c < 4; ++c)
        tables[c] = LevelsRule(r.inLow[c], r.inHigh[c], r.outLow[c], r.outHigh[c], r.gamma[c]);
    for (int i = 0; i < 256; ++i) {
        // Since 5 is odd, i x 5 modulo 256 takes each value once. The loop therefore runs each
        // colour channel through all its 256 inputs while the three values in a pixel mostly
        // differ.
        const int g = (i * 5) & 255, b = 255 - i;
        ASSERT_EQ(OnPixel(fx, Rgb(i, g, b)),
                  Rgb(tables[3][tables[0][i]], tables[3][tables[1][g]], tables[3][tables[2][b]], 0x5A))
            << i;
    }
    // Mode only chooses the panel's channel.
    LevelsParams q;
    q.mode = 2;
    fx.SetValues(q);
    EXPECT_TRUE(fx.IsNeutral());
}

TEST(LevelsTest, GammaZeroKeepsTheTableOfThePreviousApplyAndStartsFromTheIdentity)
{
    FxLevelBalance fx;
    LevelsParams p;
    // Zero is no usable gamma, as the exponent is 1 / gamma, but SetValues stores it unchanged. It
    // acts as a request to leave the tables alone.
    p.gamma = {0.0, 0.0, 0.0, 0.0};
    fx.SetValues(p);
    EXPECT_EQ(fx.Values().gamma[0], 0.0);
    // Never built: the identity, not undefined bytes.
    std::vector<int> identity(256);
    for (int i = 0; i < 256; ++i)
        identity[i] = i;
    EXPECT_EQ(Response(fx, 16), identity);
    // Built once with a range, then gamma 0 keeps that map although the range changes again.
    LevelsParams q;
    q.inLow[0] = 100;
    fx.SetValues(q);
    // This response is taken while gamma is still 1, so it records the map for InLow 100, in which
    // input 100 gives 0. Were the table built again after InLow returns to 0, input 100 would come
    // out near 100 and the last comparison would fail.
    const std::vector<int> stretched = Response(fx, 16);
    q.gamma[0] = 0.0;
    q.inLow[0] = 0;
    fx.SetValues(q);
    EXPECT_EQ(Response(fx, 16), stretched);
}

TEST(LevelsTest, ParameterSetsRoundTripAndUnsafeGammasAreHeldInThePanelRange)
{
    FxLevelBalance a, b;
    LevelsParams p;
    p.inLow = {1, 2, 3, 4};
    p.inHigh = {250, 251, 252, 253};
    p.outLow = {5, 6, 7, 8};
    p.outHigh = {240, 241, 242, 243};
    p.gamma = {0.5, 2.0, 0.0, 3.25};
    p.mode = 3;
    a.SetValues(p);
    GParamSet set;
    a.GetParams(set);
    // The six entries are the five arrays of four values and the mode. Every value differs from
    // its neighbours, so swapped arrays or channels would show in the comparisons below.
    EXPECT_EQ(set.GetCount(), 6);
    b.SetParams(set);
    const LevelsParams r = b.Values();
    EXPECT_EQ(r.inLow, p.inLow);
    EXPECT_EQ(r.inHigh, p.inHigh);
    EXPECT_EQ(r.outLow, p.outLow);
    EXPECT_EQ(r.outHigh, p.outHigh);
    EXPECT_EQ(r.gamma, p.gamma);
    EXPECT_EQ(r.mode, 3);

    // Gammas from a set are held between 0.1 and 10, yet the 0.0 above came through unchanged
    // because it has a meaning of its own. NaN compares false with every bound, so a plain clamp
    // would let it pass; it is expected to become 1.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double gammas[4] = {-2.0, nan, 0.01, 1e9};
    set.SetDoubleArray("Gamma", gammas, 4);
    b.SetParams(set);
    EXPECT_EQ(b.Values().gamma, (std::array<double, 4>{0.1, 1.0, 0.1, 10.0}));
    // Any input range is taken; the table limits it.
    const std::int32_t wild[4] = {-1000, 2000000000, 300, -2147483647 - 1};
    set.SetIntArray("InLow", wild, 4);
    set.SetIntArray("OutHigh", wild, 4);
    b.SetParams(set);
    PixMapARGB32 src(GSize(5, 2)), dst(GSize(5, 2));
    // Only the success of the call is checked here, not the pixels. The ends include the smallest
    // 32-bit integer, so a difference taken before they are limited could overflow.
    EXPECT_TRUE(b.Apply(GRect(0, 0, 5, 2), dst, src, nullptr));
}

TEST(LevelsTest, TheWhitePointSetsTheColourChannelsAndNotifies)
{
    FakeEffectHost host;
    FxLevelBalance fx;
    LevelsParams p;
    p.inLow = {10, 20, 30, 40};
    p.outLow[1] = 9;
    p.gamma = {1.5, 1.5, 1.5, 0.7};
    p.outHigh[3] = 100;
    fx.SetValues(p);
    // The listener is made after SetValues, so the count below holds only what SetWhitePoint
    // reports.
    EffectNotices heard(fx);
    fx.SetWhitePoint(Picked(200, 100, 50));
    const LevelsParams r = fx.Values();
    // The picked colour becomes the upper input end of red, green and blue, whose other range ends
    // go back to 0 and 255. The grey channel keeps its 40 and 100, and all four gammas stay as
    // they were.
    EXPECT_EQ(r.inLow, (std::array<std::int32_t, 4>{0, 0, 0, 40}));
    EXPECT_EQ(r.inHigh, (std::array<std::int32_t, 4>{200, 100, 50, 255}));
    EXPECT_EQ(r.outLow, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(r.outHigh, (std::array<std::int32_t, 4>{255, 255, 255, 100}));
    EXPECT_EQ(r.gamma, p.gamma);
    ASSERT_EQ(heard.edits.size(), 1u);
    EXPECT_EQ(heard.edits[0], &fx);
    // The current parameter set is the new one: the same pick again reports nothing.
    fx.SetWhitePoint(Picked(200, 100, 50));
    EXPECT_EQ(heard.edits.size(), 1u);
}

TEST(ToneCurveTest, EachChannelGoesThroughItsCurveThenTheGreyCurve)
{
    FxToneCurve fx;
    EXPECT_TRUE(fx.IsNeutral());
    // Curve 0 is grey, and 1, 2 and 3 are red, green and blue. Starting from the effect's own
    // values gives curves that already have their points and tables.
    ToneCurveParams p = fx.Values();
    p.curves[1].SetWhitePoint(128); // red doubled
    p.curves[0].Points() = {GPoint(0, 255), GPoint(255, 0)}; // grey inverted
    // Points and table are separate state: changing the points does not change the table, so it
    // has to be built again before SetValues.
    p.curves[0].RebuildTable(CurveChannel::kStraight);
    fx.SetValues(p);
    EXPECT_FALSE(fx.IsNeutral());
    // Red 64 becomes 64 x 255 / 128 = 127.5, which the curve stores as 128, and the inverted grey
    // curve turns that into 127. Green and blue pass straight curves and are only inverted.
    EXPECT_EQ(OnPixel(fx, Rgb(64, 64, 10)), Rgb(255 - 128, 255 - 64, 255 - 10, 0x5A));
    // Back to the identity on every table: neutral again, whatever the points.
    p.curves[0].ResetPoints();
    // No RebuildTable follows ResetPoints, so it has to restore the table as well. For red the
    // points are left odd on purpose and the table is filled by hand, which shows that IsNeutral
    // goes by the tables.
    p.curves[1].Points().push_back(GPoint(250, 250));
    for (int i = 0; i < 256; ++i)
        p.curves[1].Table()[i] = static_cast<std::uint8_t>(i);
    fx.SetValues(p);
    EXPECT_TRUE(fx.IsNeutral());
}

TEST(ToneCurveTest, DataRoundTripsAndDefaultsKeepTheCurves)
{
    FxToneCurve a, b;
    ToneCurveParams p = a.Values();
    p.mode = 2;
    p.curves[2].Points() = {GPoint(0, 30), GPoint(90, 160), GPoint(255, 220)};
    p.curves[2].RebuildTable(CurveChannel::kSmooth);
    // This byte belongs to no point of the curve. It survives the round trip only if the table
    // itself is stored, not built again from the points on reading.
    p.curves[3].Table()[5] = 99;
    a.SetValues(p);
    GParamSet set;
    a.GetParams(set);
    const auto* data = static_cast<const GParamUChar*>(set.Find("Data"));
    ASSERT_NE(data, nullptr);
    // A curve takes 256 table bytes, 4 for the number of points and 8 for each point. With 2, 2, 3
    // and 2 points that is 1040 + 72 = 1112 bytes.
    EXPECT_EQ(data->GetCount(), 4 * 260 + 8 * (2 + 2 + 3 + 2));
    b.SetParams(set);
    const ToneCurveParams r = b.Values();
    EXPECT_EQ(r.mode, 2);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(std::vector<int>(r.curves[c].Table(), r.curves[c].Table() + 256),
                  std::vector<int>(p.curves[c].Table(), p.curves[c].Table() + 256))
            << c;
        EXPECT_EQ(r.curves[c].Points(), p.curves[c].Points()) << c;
        EXPECT_EQ(r.curves[c].GetChannelIndex(), c);
    }
    b.SetDefaults();
    // SetDefaults puts the mode back from 2 to 1 but leaves the curves alone, so a user of this
    // class cannot rely on it to clear them.
    EXPECT_EQ(b.Values().mode, 1);
    EXPECT_EQ(b.Values().curves[2].Points(), p.curves[2].Points());
}

TEST(ToneCurveTest, DataCutShortOrUnsoundStopsTheReadingAndLaterCurvesKeepTheirState)
{
    FxToneCurve source;
    ToneCurveParams p = source.Values();
    for (int c = 0; c < 4; ++c)
        p.curves[c].SetWhitePoint(static_cast<std::uint8_t>(100 + 20 * c));
    source.SetValues(p);
    GParamSet set;
    source.GetParams(set);
    const auto* data = static_cast<const GParamUChar*>(set.Find("Data"));
    const std::vector<unsigned char> full(data->GetValues(), data->GetValues() + data->GetCount());
    // A white point away from 255 gives a curve three points, so all four records here are 260 +
    // 24 = 284 bytes long, and record k starts at k x 284.
    const std::size_t record = 260 + 3 * 8;

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        int taken; // curves read before the reading stops
    };
    std::vector<Case> cases;
    cases.push_back({"three records", std::vector<unsigned char>(full.begin(), full.begin() + 3 * record), 3});
    cases.push_back({"cut inside the second", std::vector<unsigned char>(full.begin(), full.begin() + record + 100), 1});
    cases.push_back({"empty", {}, 0});
    auto bad = full;
    // Offset 256 in a record is the low byte of its point count. The bytes after it still hold
    // three points, so only the count makes the record unsound.
    bad[record + 256] = 1; // the second record claims one point
    cases.push_back({"one point", bad, 1});
    auto far = full;
    // Past the 260 fixed bytes and the first point of 8 lies the second point's x, low byte first.
    // Its bytes become 0 and 1, so x is 0 + 1 x 256, just above the largest allowed 255.
    far[2 * record + 260 + 8] = 0;
    far[2 * record + 260 + 8 + 1] = 1; // the third record's second x is 256
    cases.push_back({"point outside", far, 2});
    for (const Case& c : cases) {
        FxToneCurve target;
        ToneCurveParams before = target.Values();
        // Curves 1 and 3 get a state that is neither the default nor the source's. A curve that
        // was reset instead of kept would then be noticed.
        before.curves[3].SetWhitePoint(7);
        before.curves[1].SetWhitePoint(7);
        target.SetValues(before);
        GParamSet in;
        in.SetInt("Mode", 0);
        in.SetUCharArray("Data", c.bytes.data(), static_cast<int>(c.bytes.size()));
        target.SetParams(in);
        const ToneCurveParams after = target.Values();
        // The mode is taken even when the curve data is refused, so one bad entry does not discard
        // the whole set.
        EXPECT_EQ(after.mode, 0) << c.what;
        for (int k = 0; k < 4; ++k) {
            // A record counts as a whole: the curve in which reading stops must keep its old
            // points and table, with no part of the broken record in it.
            const CurveChannel& expected = k < c.taken ? p.curves[k] : before.curves[k];
            EXPECT_EQ(after.curves[k].Points(), expected.Points()) << c.what << " curve " << k;
            EXPECT_EQ(std::vector<int>(after.curves[k].Table(), after.curves[k].Table() + 256),
                      std::vector<int>(expected.Table(), expected.Table() + 256))
                << c.what << " curve " << k;
        }
    }
}

TEST(ToneCurveTest, TheWhitePointResetsGreyAndRampsTheColourCurves)
{
    FakeEffectHost host;
    FxToneCurve fx;
    ToneCurveParams p = fx.Values();
    // Grey is bent first, so that the identity expected after the pick proves a reset and not
    // merely an untouched curve.
    p.curves[0].SetWhitePoint(10);
    fx.SetValues(p);
    EffectNotices heard(fx);
    fx.SetWhitePoint(Picked(200, 100, 50));
    const ToneCurveParams r = fx.Values();
    EXPECT_EQ(r.curves[0].Points(), (GVector<GPoint>{GPoint(0, 0), GPoint(255, 255)}));
    EXPECT_TRUE(r.curves[0].IsIdentity());
    EXPECT_EQ(r.curves[1].Points(), (GVector<GPoint>{GPoint(0, 0), GPoint(200, 255), GPoint(255, 255)}));
    EXPECT_EQ(r.curves[2].Points(), (GVector<GPoint>{GPoint(0, 0), GPoint(100, 255), GPoint(255, 255)}));
    EXPECT_EQ(r.curves[3].Points(), (GVector<GPoint>{GPoint(0, 0), GPoint(50, 255), GPoint(255, 255)}));
    EXPECT_EQ(r.curves[3].Table()[50], 255);
    EXPECT_EQ(heard.edits.size(), 1u);
}

TEST(ColorizeTest, TheRampRunsFromBlackThroughTheColourToWhite)
{
    FxColorize fx;
    struct Case {
        std::uint32_t in, out;
    };
    // The pixel's largest component m selects the place on the ramp, and X in the row notes is a
    // component of the colour. Up to 128 the result is (X x m) >> 7; above it, m - 128 steps of
    // 127 lead to white. For m = 192 and X = 80 that is (63 x 80 + 255 x 64) / 127 = 168.
    const Case cases[] = {
        {Rgb(128, 0, 0), Rgb(128, 80, 60, 0x5A)},   {Rgb(0, 0, 128), Rgb(128, 80, 60, 0x5A)},
        {Rgb(1, 128, 2), Rgb(128, 80, 60, 0x5A)},   {Rgb(0, 0, 0), Rgb(0, 0, 0, 0x5A)},
        {Rgb(255, 3, 3), Rgb(255, 255, 255, 0x5A)}, {Rgb(9, 9, 255), Rgb(255, 255, 255, 0x5A)},
        {Rgb(64, 10, 10), Rgb(64, 40, 30, 0x5A)},    // (X x 64) >> 7
        {Rgb(192, 0, 0), Rgb(192, 168, 158, 0x5A)}, // ((127 - 64) X + 255 x 64) / 127
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnPixel(fx, c.in), c.out) << std::hex << c.in;
    // Which channel is brightest does not matter.
    EXPECT_EQ(OnPixel(fx, Rgb(200, 0, 0)), OnPixel(fx, Rgb(0, 0, 200)));
    // The top byte of the colour is ignored.
    fx.SetValues({static_cast<std::int32_t>(0xFF102030u)});
    EXPECT_EQ(OnPixel(fx, Rgb(128, 0, 0)), Rgb(0x10, 0x20, 0x30, 0x5A));
}

TEST(ColorizeTest, TheRecordCarriesTheColourAsThreeEntries)
{
    ProgramStrings strings;
    FxColorize fx;
    EffectParamRecord* r = fx.GetParamRecord();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetSize(), 256u);
    ASSERT_EQ(r->GetCount(), 3u);
    const char* names[3] = {"Rood", "Groen", "Blauw"};
    const std::int32_t values[3] = {128, 80, 60};
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r->GetName(i), GString(names[i]));
        EXPECT_EQ(r->GetMin(i), 0);
        EXPECT_EQ(r->GetMax(i), 255);
        EXPECT_EQ(r->GetValue(i), values[i]);
    }
    // The three entries are packed with red highest, so 1, 2 and 3 become 0x010203.
    // SetFromParamRecord carries the edited record into the effect.
    r->SetValue(0, 1);
    r->SetValue(1, 2);
    r->SetValue(2, 3);
    fx.SetFromParamRecord();
    EXPECT_EQ(fx.Values().color, 0x010203);
    // Preset 0 brings back the default colour 128, 80, 60, which is 0x80503C. Preset 1 must leave
    // the colour as it is.
    fx.SelectPreset(0);
    EXPECT_EQ(fx.Values().color, 0x80503C);
    fx.SetValues({5});
    fx.SelectPreset(1);
    EXPECT_EQ(fx.Values().color, 5);
    EXPECT_FALSE(fx.IsNeutral());
}

TEST(ColorGradientTest, EachModeIndexesTheMap)
{
    struct Case {
        std::int32_t mode;
        std::uint32_t in;
        int index;
    };
    // Mode 0 takes the largest component and mode 1 the hue, scaled from 360 degrees to 255 and
    // cut down: yellow at 60 degrees gives 42.5, so 42. Modes 3, 4 and 5 take red, green and blue.
    // Greys have no hue and give 0, as do modes outside the list.
    const Case cases[] = {
        {0, Rgb(10, 200, 30), 200}, {0, Rgb(0, 0, 0), 0},
        {1, Rgb(255, 0, 0), 0},     {1, Rgb(0, 255, 0), 85},     {1, Rgb(0, 0, 255), 170},
        {1, Rgb(90, 90, 90), 0},    {1, Rgb(255, 255, 0), 42},   {1, Rgb(0, 255, 255), 127},
        {1, Rgb(255, 0, 255), 212}, {1, Rgb(255, 0, 1), 254},    {1, Rgb(0, 0, 0), 0},
        {2, Rgb(255, 0, 0), 0},     {2, Rgb(0, 255, 0), 0},      {2, Rgb(0, 0, 255), 255},
        {2, Rgb(100, 50, 75), 63},  {2, Rgb(0, 0, 0), 0},        {3, Rgb(7, 8, 9), 7},
        {4, Rgb(7, 8, 9), 8},       {5, Rgb(7, 8, 9), 9},        {6, Rgb(7, 8, 9), 0},
        {-1, Rgb(7, 8, 9), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FxColorGradient::Index(c.in, c.mode), c.index) << c.mode << " " << std::hex << c.in;

    // Through the effect: the map's red is its low byte, and Reverse reads it backwards.
    FxColorGradient fx;
    ColorGradientParams p;
    // Each channel of the map follows a different rule, so swapped channels show. Index 200 gives
    // red 200, green 100, blue 55; reversed, entry 55 is read and gives 55, 27, 200.
    for (std::uint32_t i = 0; i < 256; ++i)
        p.map[i] = 0x7F000000u | (255 - i) << 16 | (i / 2) << 8 | i; // blue, green, red
    for (const Case& c : cases) {
        p.mode = c.mode;
        p.reverse = false;
        fx.SetValues(p);
        const std::uint32_t e = static_cast<std::uint32_t>(c.index);
        EXPECT_EQ(OnPixel(fx, c.in), Rgb(e, e / 2, 255 - e, 0x5A)) << c.mode;
        p.reverse = true;
        fx.SetValues(p);
        const std::uint32_t f = 255 - e;
        EXPECT_EQ(OnPixel(fx, c.in), Rgb(f, f / 2, 255 - f, 0x5A)) << c.mode;
    }
}

TEST(ColorGradientTest, DefaultsPresetsAndParameterSets)
{
    FxColorGradient fx;
    // The default map leaves a grey ramp unchanged, but the effect is still not neutral, because
    // coloured pixels are replaced by map entries.
    EXPECT_FALSE(fx.IsNeutral());
    std::vector<int> grey(256), inverted(256);
    for (int i = 0; i < 256; ++i) {
        grey[i] = i;
        inverted[i] = 255 - i;
    }
    EXPECT_EQ(Response(fx, 8), grey);
    ColorGradientParams p;
    p.mode = 4;
    fx.SetValues(p);
    // Preset 0 only turns Reverse on; the mode chosen before stays. On a grey ramp mode 4 reads
    // the same value as the default mode, so the response is simply inverted.
    fx.SelectPreset(0);
    EXPECT_TRUE(fx.Values().reverse);
    EXPECT_EQ(fx.Values().mode, 4);
    EXPECT_EQ(Response(fx, 16), inverted);
    fx.SelectPreset(3);
    EXPECT_TRUE(fx.Values().reverse);

    // One entry is made unlike its neighbours, so the comparison after the round trip cannot be
    // met by a default map.
    p.map[17] = 0x00ABCDEFu;
    p.reverse = true;
    fx.SetValues(p);
    GParamSet set;
    fx.GetParams(set);
    EXPECT_EQ(set.GetCount(), 3);
    FxColorGradient other;
    other.SetParams(set);
    EXPECT_EQ(other.Values().map, p.map);
    EXPECT_EQ(other.Values().mode, 4);
    EXPECT_TRUE(other.Values().reverse);
    EXPECT_EQ(other.GetParamRecord(), nullptr);
}
