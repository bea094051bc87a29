/*
 * Shifts each colour channel through a 256-entry table and can then restore the source's
 * brightness. BuildTables turns the nine shifts into the red, green and blue tables by way of
 * shared weights. Apply picks TableLookupOp for the plain shift, or KeepLumOp, which wraps the
 * same lookup, when keepLum is set. The scalar and vector forms of KeepLumOp must agree, as the
 * vector forms hand some lanes back to Scalar.
 */
#include "effects/FxColorBalance.h"

#include <algorithm>
#include <cstdlib>

#include "document/ColorSpace.h"
#include "effects/Avx512Ops.h"
#include "effects/HsvVector.h"
#include "effects/PointFrame.h"
#include "effects/TableLookup.h"

namespace {

constexpr RecordEntrySpec kNoRecord{};

// No batch record; the shifts would overflow far outside their range.
const ParamTable<ColorBalanceParams> kTableFxColorBalance{
    .params =
        {
            {"LowRed", &ColorBalanceParams::lowRed, 0, -100, 100, kNoRecord, true, 0.0},
            {"LowGreen", &ColorBalanceParams::lowGreen, 0, -100, 100, kNoRecord, true, 0.0},
            {"LowBlue", &ColorBalanceParams::lowBlue, 0, -100, 100, kNoRecord, true, 0.0},
            {"MedRed", &ColorBalanceParams::medRed, 0, -100, 100, kNoRecord, true, 0.0},
            {"MedGreen", &ColorBalanceParams::medGreen, 0, -100, 100, kNoRecord, true, 0.0},
            {"MedBlue", &ColorBalanceParams::medBlue, 0, -100, 100, kNoRecord, true, 0.0},
            {"HighRed", &ColorBalanceParams::highRed, 0, -100, 100, kNoRecord, true, 0.0},
            {"HighGreen", &ColorBalanceParams::highGreen, 0, -100, 100, kNoRecord, true, 0.0},
            {"HighBlue", &ColorBalanceParams::highBlue, 0, -100, 100, kNoRecord, true, 0.0},
            {"KeepLum", &ColorBalanceParams::keepLum, 0, 0, 1, kNoRecord, false, 0.0},
        },
    .presets = {},
};

// Shadow, midtone and highlight weights: S falls from 255 to 0 at the middle, H rises from 0 at
// the middle to 255, M peaks at 254 for 127 and 128.
struct Weights {
    int shadow[256];
    int mid[256];
    int high[256];
    Weights()
    {
        // The three weights add up to 255 for every i: 64 gives 127, 128 and 0, and 128 gives 0,
        // 254 and 1. Equal shifts in all three ranges therefore move a channel by exactly that
        // amount, up to the clamp.
        for (int i = 0; i < 256; ++i) {
            shadow[i] = std::max(0, 255 - 2 * i);
            mid[i] = 255 - std::abs(255 - 2 * i);
            high[i] = std::max(0, 2 * i - 255);
        }
    }
};

const Weights& TheWeights()
{
    // Built on the first call and shared by all later ones; C++ lets a single thread run the
    // initialisation while others wait.
    static const Weights weights;
    return weights;
}

void BuildChannel(int low, int med, int high, std::uint8_t table[256])
{
    const Weights& w = TheWeights();
    // With low = 50 and the other shifts 0, i = 64 adds 50 * 127 / 255 = 24 and becomes 88; low =
    // -50 gives 40, as integer division truncates towards zero. The clamp has to come before the
    // cast, which would wrap values outside 0..255.
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(
            std::clamp(i + (low * w.shadow[i] + med * w.mid[i] + high * w.high[i]) / 255, 0, 255));
}

// The shifted colour's hue and saturation with the source's value, through the float conversions
// of both colours.
class KeepLumOp {
public:
    static constexpr std::uint32_t kWritten = 0x00FFFFFFu;

    explicit KeepLumOp(const ChannelTables& tables) : lookup(tables) {}

    std::uint32_t Scalar(std::uint32_t p) const
    {
        float x, y, z, sh, ss, sv, nh, ns, nv;
        UnpackRGB(p & 0x00FFFFFFu, x, y, z);
        RgbToHsv(x, y, z, sh, ss, sv);
        UnpackRGB(lookup.Scalar(p), x, y, z);
        RgbToHsv(x, y, z, nh, ns, nv);
        // sv was taken from the untouched pixel, nh and ns from the shifted one; sh, ss and nv are
        // by-products of the two conversions.
        HsvToRgb(nh, ns, sv, x, y, z);
        return PackRGB(x, y, z);
    }

    pointframe::NoState BeginAvx2() const { return {}; }
    LW_TARGET_AVX2 __m256i Avx2(pointframe::NoState none, __m256i p) const
    {
        __m256 x, y, z, h, s;
        hsv8::Unpack(lookup.Avx2(none, p), x, y, z);
        hsv8::RgbToHs(x, y, z, h, s);
        const __m256i byte = _mm256_set1_epi32(0xFF);
        // Of the source only the value is needed, so its largest channel is taken straight from
        // the bytes, without a second conversion to hue and saturation.
        const __m256i top = _mm256_max_epi32(_mm256_and_si256(p, byte),
                                             _mm256_max_epi32(_mm256_and_si256(_mm256_srli_epi32(p, 8), byte),
                                                              _mm256_and_si256(_mm256_srli_epi32(p, 16), byte)));
        const __m256 v = _mm256_div_ps(_mm256_cvtepi32_ps(top), _mm256_set1_ps(255.0f));
        const int wrap = hsv8::HsvToRgb(h, s, v, x, y, z);
        const __m256i out = hsv8::Pack(x, y, z);
        // The lanes flagged in wrap are redone by the scalar code. ScalarLanes gets the original
        // p, since Scalar does its own table lookup and would shift an already shifted colour
        // twice.
        return wrap ? pointframe::ScalarLanes(*this, p, out, static_cast<unsigned>(wrap)) : out;
    }

    LW_TARGET_AVX512 TableLookupOp::Tables512 BeginAvx512() const { return lookup.BeginAvx512(); }
    LW_TARGET_AVX512 __m512i Avx512(const TableLookupOp::Tables512& k, __m512i p) const
    {
        __m512 x, y, z, h, s;
        hsv16::Unpack(lookup.Avx512(k, p), x, y, z);
        hsv16::RgbToHs(x, y, z, h, s);
        // The source's value: its largest channel / 255 (division keeps the order of its operands).
        const __m512i byte = _mm512_set1_epi32(0xFF);
        const __m512i top = avx512::Max(_mm512_and_si512(p, byte),
                                             avx512::Max(_mm512_and_si512(avx512::Srli(p, 8), byte),
                                                              _mm512_and_si512(avx512::Srli(p, 16), byte)));
        const __m512 v = _mm512_div_ps(avx512::ToFloat(top), _mm512_set1_ps(255.0f));
        const __mmask16 wrap = hsv16::HsvToRgb(h, s, v, x, y, z);
        const __m512i out = hsv16::Pack(x, y, z);
        return wrap ? pointframe::ScalarLanes(*this, p, out, wrap) : out;
    }

private:
    TableLookupOp lookup;
};

} // namespace

FxColorBalance::FxColorBalance() : ParamEffect(EffectIdColorBalance, kTableFxColorBalance)
{
    InitParams();
}

const ParamTable<ColorBalanceParams>& FxColorBalance::Params()
{
    return kTableFxColorBalance;
}

void FxColorBalance::SetDefaults()
{
    ParamEffect::SetDefaults();
    // range is not in the parameter table, so it needs its own reset.
    range = 0;
}

void FxColorBalance::BuildTables(const ColorBalanceParams& p, std::uint8_t red[256], std::uint8_t green[256], std::uint8_t blue[256])
{
    BuildChannel(p.lowRed, p.medRed, p.highRed, red);
    BuildChannel(p.lowGreen, p.medGreen, p.highGreen, green);
    BuildChannel(p.lowBlue, p.medBlue, p.highBlue, blue);
}

bool FxColorBalance::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const ColorBalanceParams p = Values();
    // The tables live in this stack frame and stay valid until ApplyPointOp returns, however the
    // operation holds them.
    ChannelTables tables;
    BuildTables(p, tables.red, tables.green, tables.blue);
    if (p.keepLum)
        return ApplyPointOp(*this, KeepLumOp(tables), rect, dst, src, mask);
    return ApplyPointOp(*this, TableLookupOp(tables), rect, dst, src, mask);
}
