/*
 * Checks that the colour effects hold, convert and reset their values as their parameter tables
 * say, whichever way a value comes in. Values arrive through a GParamSet, through the live
 * EffectParamRecord or as the bytes of a stored record, and the tests read them back with
 * GetParams or Values. All effects that have a record share one storage, which GetParamRecord
 * refills with defaults, so each test edits the record right after asking for it and takes the
 * values before asking again. The later tests cover presets, defaults and the neutral check, which
 * decides by the values an effect holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "document/EffectParamRecord.h"
#include "effects/FxBrightContrast.h"
#include "effects/FxChannelSwap.h"
#include "effects/FxColorBalance.h"
#include "effects/FxGamma.h"
#include "effects/FxHSB.h"
#include "effects/FxNegative.h"
#include "effects/FxPosterize.h"
#include "effects/FxRGB.h"
#include "effects/FxThreshold.h"
#include "libs/GCL/GParamSet.h"
#include "tests/document/FakeEffect.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();

// Copies the record out, because the storage is shared and the next GetParamRecord call overwrites
// it. The bytes hold the effect's default values, not the ones it currently has. The pointer is
// used unchecked, so pass only effects that have a record; FxColorBalance returns null.
std::vector<unsigned char> RecordBytes(LW::Effect& fx)
{
    const EffectParamRecord* r = fx.GetParamRecord();
    return std::vector<unsigned char>(r->Bytes(), r->Bytes() + r->GetSize());
}

// Writes the low byte first, whatever the byte order of the machine. The cast to unsigned makes
// the shift of a negative value well defined: -40 becomes D8 FF FF FF. The caller must leave four
// bytes from the given offset.
void PutU32(std::vector<unsigned char>& b, std::size_t at, std::int32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (8 * k));
}

// Values that reach an effect through a parameter set: unsafe ones are held within the union of
// the panel and record ranges; those whose meaning outside the range is defined stay.
TEST(ParamTablesTest, ParameterSetsAreClampedWhereAValueWouldBeUnsafe)
{
    // The factory gives each row a new effect, so a value set by one row cannot reach the next.
    struct IntCase {
        std::function<std::unique_ptr<LW::Effect>()> make;
        const char* key;
        std::int32_t in;
        std::int32_t out;
    };
    const auto bc = [] { return std::make_unique<FxBrightContrast>(); };
    const auto rgb = [] { return std::make_unique<FxRGB>(); };
    const auto post = [] { return std::make_unique<FxPosterize>(); };
    const auto cb = [] { return std::make_unique<FxColorBalance>(); };
    const auto thr = [] { return std::make_unique<FxThreshold>(); };
    const auto hsb = [] { return std::make_unique<FxHSB>(); };
    // The rows probe both ends of a range and one step beyond them. Contrast keeps -128 although
    // its record starts at -127, so the lower end here comes from the panel. The Threshold and HSB
    // rows expect the value back unchanged, even at 999 or -300.
    const IntCase ints[] = {
        {bc, "Contrast", 1000, 128},     {bc, "Contrast", -129, -128},   {bc, "Contrast", kMinInt, -128},
        {bc, "Contrast", 128, 128},      {bc, "Contrast", -128, -128},   {bc, "Brightness", kMaxInt, 255},
        {bc, "Brightness", -256, -255},  {rgb, "Red", kMaxInt, 255},     {rgb, "Blue", kMinInt, -255},
        {post, "Levels", 1, 2},          {post, "Levels", 0, 2},         {post, "Levels", -5, 2},
        {post, "Levels", 257, 256},      {cb, "LowRed", kMaxInt, 100},   {cb, "HighBlue", -101, -100},
        {thr, "Max", 300, 300},          {thr, "Min", -1, -1},           {thr, "Threshold", 999, 999},
        {hsb, "Hue", 400, 400},          {hsb, "Saturation", -300, -300},
    };
    for (const IntCase& c : ints) {
        auto fx = c.make();
        GParamSet set;
        // Filling the set from the effect first gives SetParams a complete set in which just the
        // tested key differs from the defaults.
        fx->GetParams(set);
        set.SetInt(c.key, c.in);
        fx->SetParams(set);
        GParamSet out;
        fx->GetParams(out);
        std::int32_t v = 0;
        ASSERT_TRUE(out.GetInt(c.key, v));
        EXPECT_EQ(v, c.out) << c.key << " " << c.in;
        // Whatever was taken runs without fault.
        const auto map = efftest::RandomMap(7, 3, 1);
        // The target starts as a copy of the source and the rectangle covers the whole 7 x 3 map,
        // so the effect runs on every pixel with the value it kept.
        PixMapARGB32 dst(*map);
        EXPECT_TRUE(fx->Apply(GRect(0, 0, 7, 3), dst, *map, nullptr));
    }

    struct FloatCase {
        std::function<std::unique_ptr<LW::Effect>()> make;
        const char* key;
        float in;
        float out;
    };
    const auto gamma = [] { return std::make_unique<FxGamma>(); };
    // NaN compares false with any bound, so a plain minimum and maximum test could let it through;
    // the expected result is the neutral 1.0, not an end of the range. The two effects differ at
    // the low end: 0.1 stays for FxBrightContrast, whose range starts at 0, but FxGamma raises it
    // to 0.25.
    const FloatCase floats[] = {
        {bc, "Gamma", -1.0f, 0.0f}, {bc, "Gamma", kNaN, 1.0f}, {bc, "Gamma", kInf, 2.5f}, {bc, "Gamma", 0.1f, 0.1f},
        {gamma, "Red", 0.1f, 0.25f}, {gamma, "Green", kNaN, 1.0f}, {gamma, "Blue", 100.0f, 7.0f},
        {gamma, "Red", -kInf, 0.25f},
    };
    for (const FloatCase& c : floats) {
        auto fx = c.make();
        GParamSet set;
        fx->GetParams(set);
        set.SetFloat(c.key, c.in);
        fx->SetParams(set);
        GParamSet out;
        fx->GetParams(out);
        // Starts at a number that no row expects, so a value left unwritten cannot pass for a
        // result.
        float v = -5;
        ASSERT_TRUE(out.GetFloat(c.key, v));
        EXPECT_EQ(v, c.out) << c.key << " " << c.in;
        const auto map = efftest::RandomMap(7, 3, 2);
        PixMapARGB32 dst(*map);
        EXPECT_TRUE(fx->Apply(GRect(0, 0, 7, 3), dst, *map, nullptr));
    }
}

TEST(ParamTablesTest, ParameterSetsRoundTripUnderTheirKeys)
{
    FxGamma a, b;
    // These numbers are exact in binary, so the comparisons below need no tolerance. The second
    // effect sees them only through the set.
    a.SetValues({0.5f, 2.0f, 3.25f, false});
    GParamSet set;
    a.GetParams(set);
    EXPECT_EQ(set.GetCount(), 4);
    b.SetParams(set);
    const GammaParams p = b.Values();
    EXPECT_EQ(p.red, 0.5f);
    EXPECT_EQ(p.green, 2.0f);
    EXPECT_EQ(p.blue, 3.25f);
    EXPECT_FALSE(p.bind);
    FxColorBalance cb;
    GParamSet cbSet;
    cb.GetParams(cbSet);
    EXPECT_EQ(cbSet.GetCount(), 10);
    EXPECT_TRUE(cbSet.HasBool("KeepLum"));
}

TEST(ParamTablesTest, RecordsHaveTheirSizesEntriesAndDefaultValues)
{
    ProgramStrings strings;
    struct Entry {
        const char* name;
        std::int32_t min, max, value;
    };
    struct Case {
        std::function<std::unique_ptr<LW::Effect>()> make;
        std::uint32_t size;
        std::vector<Entry> entries;
    };
    // A record is a 16-byte header plus 80 bytes for each whole-number entry: three entries give
    // 16 + 3 * 80 = 256, one gives 96, none gives 16. Gamma is held in hundredths, so 250 stands
    // for 2.5 and 700 for 7.0.
    const Case cases[] = {
        {[] { return std::make_unique<FxBrightContrast>(); }, 256,
         {{"Contrast", -127, 128, 0}, {"Helderheid", -255, 255, 0}, {"Gamma", 0, 250, 100}}},
        {[] { return std::make_unique<FxRGB>(); }, 256,
         {{"Rood", -255, 255, 0}, {"Groen", -255, 255, 0}, {"Blauw", -255, 255, 0}}},
        {[] { return std::make_unique<FxHSB>(); }, 256,
         {{"Kleur schaduw", 0, 360, 0}, {"Intensiteit", -100, 100, 0}, {"Helderheid", -100, 100, 0}}},
        {[] { return std::make_unique<FxGamma>(); }, 256,
         {{"Rood (%)", 0, 700, 100}, {"Groen (%)", 0, 700, 100}, {"Blauw (%)", 0, 700, 100}}},
        {[] { return std::make_unique<FxThreshold>(); }, 256,
         {{"Maximum", 0, 255, 255}, {"Minimum", 0, 255, 0}, {"Waarde beperken", 0, 256, 127}}},
        {[] { return std::make_unique<FxPosterize>(); }, 96, {{"Lagen", 2, 256, 3}}},
        {[] { return std::make_unique<FxNegative>(); }, 16, {}},
        {[] { return std::make_unique<FxChannelR2B>(); }, 16, {}},
    };
    for (const Case& c : cases) {
        auto fx = c.make();
        EffectParamRecord* r = fx->GetParamRecord();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetSize(), c.size);
        EXPECT_EQ(r->GetType(), 1u);
        EXPECT_EQ(r->GetId(), fx->GetId());
        EXPECT_EQ(r->GetMixOp(), 0);
        EXPECT_EQ(r->GetMixTransp(), 0);
        // Stops the test when the counts differ, since the loop below uses the record's count to
        // index the expected entries.
        ASSERT_EQ(r->GetCount(), c.entries.size());
        for (std::uint32_t i = 0; i < r->GetCount(); ++i) {
            EXPECT_EQ(r->GetKind(i), EffectParamRecord::KindInt);
            EXPECT_EQ(r->GetName(i), GString(c.entries[i].name));
            EXPECT_EQ(r->GetMin(i), c.entries[i].min);
            EXPECT_EQ(r->GetMax(i), c.entries[i].max);
            EXPECT_EQ(r->GetValue(i), c.entries[i].value);
        }
    }
    // An effect may have parameters and still no record, so callers have to test for null.
    FxColorBalance cb;
    EXPECT_EQ(cb.GetParamRecord(), nullptr);
}

TEST(ParamTablesTest, TheRecordIsOneStorageRefilledWithDefaultsAtEveryCall)
{
    FxRGB a;
    EffectParamRecord* first = a.GetParamRecord();
    first->SetValue(0, 77);
    // Byte 10 of the header is the mix operation, which must be reset along with the entry values.
    first->Bytes()[10] = 5;
    FxRGB b;
    EffectParamRecord* second = b.GetParamRecord();
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->GetValue(0), 0);
    EXPECT_EQ(second->GetMixOp(), 0);
}

TEST(ParamTablesTest, RecordValuesReachTheParametersWithTheirConversions)
{
    FxBrightContrast bc;
    EffectParamRecord* r = bc.GetParamRecord();
    // Entries are addressed by position: 0 is contrast, 1 brightness, 2 gamma times 100. Another
    // GetParamRecord call before SetFromParamRecord would put the defaults back and lose these
    // edits.
    r->SetValue(0, -20);
    r->SetValue(1, 33);
    r->SetValue(2, 183);
    bc.SetFromParamRecord();
    EXPECT_EQ(bc.Values().contrast, -20);
    EXPECT_EQ(bc.Values().brightness, 33);
    // The product is formed in double and then rounded to float. Multiplying by 0.01f could differ
    // in the last bit and fail the exact comparison.
    EXPECT_EQ(bc.Values().gamma, static_cast<float>(183 * 0.01));
    // Gamma below 0.25 in the record is raised to 0.25; a parameter set takes it as it comes.
    bc.GetParamRecord()->SetValue(2, 10);
    bc.SetFromParamRecord();
    EXPECT_EQ(bc.Values().gamma, 0.25f);

    FxGamma g;
    g.SetValues({1.0f, 1.0f, 1.0f, false});
    EffectParamRecord* gr = g.GetParamRecord();
    // In hundredths: 0 gives 0.0 and is raised to 0.25, 280 gives 2.8, and 700 gives 7.0, the top
    // of the range.
    gr->SetValue(0, 0);
    gr->SetValue(1, 280);
    gr->SetValue(2, 700);
    g.SetFromParamRecord();
    EXPECT_EQ(g.Values().red, 0.25f);
    EXPECT_EQ(g.Values().green, static_cast<float>(280 * 0.01));
    EXPECT_EQ(g.Values().blue, 7.0f);
    EXPECT_FALSE(g.Values().bind); // not in the record: kept

    FxPosterize post;
    post.GetParamRecord()->SetValue(0, 0); // a caller wrote past the range
    // The lower limit of 2 holds for the value taken, whatever the caller put in the record.
    post.SetFromParamRecord();
    EXPECT_EQ(post.Values().levels, 2);
}

TEST(ParamTablesTest, StoredRecordsAreCheckedClampedAndTakenInOneStep)
{
    FxBrightContrast fx;
    std::vector<unsigned char> stored = RecordBytes(fx);
    // Entry i starts at 16 + 80 * i, so the three start at 16, 96 and 176. Within an entry the
    // value lies at offset 12 and the name at 16.
    PutU32(stored, 16 + 12, 500);      // Contrast far beyond the record's 128
    PutU32(stored, 96 + 12, -40);      // Brightness
    PutU32(stored, 176 + 12, 150);     // Gamma x 100
    std::memcpy(&stored[96 + 16], "Anders", 7); // another name: fine
    // Bytes 10 and 11 carry the mix operation and the transparency. Both are held to their upper
    // limits on the way out: 99 becomes 18 and 101 becomes 100.
    stored[10] = 99;
    stored[11] = 101;
    std::uint8_t mode = 0, transp = 0;
    ASSERT_TRUE(fx.SetFromStoredRecord(stored.data(), stored.size(), &mode, &transp));
    EXPECT_EQ(mode, 18);
    EXPECT_EQ(transp, 100);
    EXPECT_EQ(fx.Values().contrast, 128);
    EXPECT_EQ(fx.Values().brightness, -40);
    EXPECT_EQ(fx.Values().gamma, 1.5f);

    // Mismatches change nothing.
    const BrightContrastParams before = fx.Values();
    // The third entry spans bytes 176 to 255, so 200 bytes hold two whole entries and part of a
    // third. The record is still refused as a whole.
    std::vector<unsigned char> shortOne(stored.begin(), stored.begin() + 200);
    EXPECT_FALSE(fx.SetFromStoredRecord(shortOne.data(), shortOne.size()));
    std::vector<unsigned char> otherId = stored;
    // Byte 8 belongs to the effect id, so these bytes now claim to come from another effect.
    otherId[8] = 7;
    EXPECT_FALSE(fx.SetFromStoredRecord(otherId.data(), otherId.size()));
    EXPECT_EQ(fx.Values().contrast, before.contrast);
    EXPECT_EQ(fx.Values().brightness, before.brightness);

    FxColorBalance noRecord;
    EXPECT_FALSE(noRecord.SetFromStoredRecord(stored.data(), stored.size()));

    // A parameterless effect takes its 16-byte header.
    FxNegative neg;
    std::vector<unsigned char> header = RecordBytes(neg);
    header[11] = 30;
    // Either output pointer may be null, and the calls above leave both out.
    ASSERT_TRUE(neg.SetFromStoredRecord(header.data(), header.size(), nullptr, &transp));
    EXPECT_EQ(transp, 30);
}

TEST(ParamTablesTest, PresetsDefaultsAndNeutralTestsFollowTheTables)
{
    FxBrightContrast bc;
    EXPECT_TRUE(bc.IsNeutral());
    bc.SelectPreset(0);
    EXPECT_EQ(bc.Values().brightness, 7);
    EXPECT_EQ(bc.Values().contrast, 12);
    EXPECT_EQ(bc.Values().gamma, 1.83f);
    EXPECT_FALSE(bc.IsNeutral());
    bc.SelectPreset(1);
    EXPECT_EQ(bc.Values().brightness, 0);
    EXPECT_EQ(bc.Values().gamma, 1.5f);
    bc.SelectPreset(2); // unknown: unchanged
    EXPECT_EQ(bc.Values().gamma, 1.5f);

    FxRGB rgb;
    rgb.SelectPreset(0);
    EXPECT_EQ(rgb.Values().red, 77);
    EXPECT_EQ(rgb.Values().green, 10);
    EXPECT_EQ(rgb.Values().blue, -148);
    // FxRGB has no preset 1, so the values of preset 0 stay.
    rgb.SelectPreset(1);
    EXPECT_EQ(rgb.Values().blue, -148);

    FxHSB hsb;
    EXPECT_TRUE(hsb.IsNeutral());
    hsb.SelectPreset(0);
    EXPECT_EQ(hsb.Values().hue, 107);

    FxGamma gamma;
    EXPECT_TRUE(gamma.IsNeutral());
    gamma.SetValues({1.0f, 1.0f, 1.0f, false}); // Bind does not count
    EXPECT_TRUE(gamma.IsNeutral());
    gamma.SelectPreset(0);
    EXPECT_EQ(gamma.Values().blue, 2.8f);
    EXPECT_TRUE(gamma.Values().bind);
    // The neutral test has no tolerance: 1.0001 already counts as a change.
    gamma.SetValues({1.0f, 1.0001f, 1.0f, true});
    EXPECT_FALSE(gamma.IsNeutral());

    FxThreshold thr;
    EXPECT_FALSE(thr.IsNeutral());
    thr.SelectPreset(0);
    // A maximum below the minimum is a legal setting that this preset relies on. Sorting the two
    // values would break it.
    EXPECT_EQ(thr.Values().max, 0);
    EXPECT_EQ(thr.Values().min, 255);
    EXPECT_EQ(thr.Values().threshold, 187);

    FxPosterize post;
    EXPECT_EQ(post.Values().levels, 3);
    EXPECT_FALSE(post.IsNeutral());
    // With 256 levels every value a channel byte can have keeps its own level, so nothing changes.
    post.SetValues({256});
    EXPECT_TRUE(post.IsNeutral());
    post.SelectPreset(0);
    EXPECT_EQ(post.Values().levels, 3);

    FxColorBalance cb;
    EXPECT_TRUE(cb.IsNeutral());
    // The selected range is state of the effect besides its parameters, and SetDefaults must
    // return it to 0 too.
    cb.SetRange(2);
    cb.SetDefaults();
    EXPECT_EQ(cb.GetRange(), 0);
}

} // namespace
