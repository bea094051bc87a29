/*
 * Adds a signed amount to each colour byte and saturates the sum. FxRGB::Apply builds a ShiftOp
 * from the current values and hands it to ApplyPointOp. The constructor packs positive and
 * negative amounts into two words for the vector methods, while Scalar works from the signed
 * amounts, and all three must agree on the colour bytes.
 */
#include "effects/FxRGB.h"

#include <algorithm>

#include "effects/PointFrame.h"

namespace {

const ParamTable<RGBParams> kTableFxRGB{
    .params =
        {
            {.key = "Red", .field = &RGBParams::red, .defaultValue = 0, .panelMin = -255, .panelMax = 255,
             .record = {RecordEntrySpec::Int, 49960, -255, 255, 0}, .clamped = true, .neutral = 0.0},
            {.key = "Green", .field = &RGBParams::green, .defaultValue = 0, .panelMin = -255, .panelMax = 255,
             .record = {RecordEntrySpec::Int, 49549, -255, 255, 0}, .clamped = true, .neutral = 0.0},
            {.key = "Blue", .field = &RGBParams::blue, .defaultValue = 0, .panelMin = -255, .panelMax = 255,
             .record = {RecordEntrySpec::Int, 49338, -255, 255, 0}, .clamped = true, .neutral = 0.0},
        },
    .presets = {{0, {77, 10, -148}}},
};

// Saturating byte arithmetic: a shift s >= 0 adds s with a ceiling of 255, a shift s < 0
// subtracts -s with a floor of 0, which is clamp(byte + s, 0, 255) either way.
class ShiftOp {
public:
    // Alpha is left out of the written bits, so Scalar may return 0 there while the vector methods
    // carry the alpha of p through.
    static constexpr std::uint32_t kWritten = 0x00FFFFFFu;

    explicit ShiftOp(const RGBParams& p) : shift{p.blue, p.green, p.red}
    {
        // A shift beyond 255 in size would spill into the next byte. Red 77, green 10, blue -148
        // pack to add 0x004D0A00 and sub 0x00000094.
        for (int c = 0; c < 3; ++c) {
            add |= static_cast<std::uint32_t>(std::max(shift[c], 0)) << (8 * c);
            sub |= static_cast<std::uint32_t>(std::max(-shift[c], 0)) << (8 * c);
        }
    }

    std::uint32_t Scalar(std::uint32_t p) const
    {
        std::uint32_t out = 0;
        for (int c = 0; c < 3; ++c)
            out |= static_cast<std::uint32_t>(std::clamp(static_cast<int>(p >> (8 * c) & 0xFF) + shift[c], 0, 255))
                   << (8 * c);
        return out;
    }

    pointframe::NoState BeginAvx2() const { return {}; }
    LW_TARGET_AVX2 __m256i Avx2(pointframe::NoState, __m256i p) const
    {
        // At least one of the two amounts is 0 in each byte, so the first saturation cannot
        // distort the second step: blue 100 with -148 stays 100, then stops at 0.
        const __m256i up = _mm256_adds_epu8(p, _mm256_set1_epi32(static_cast<int>(add)));
        return _mm256_subs_epu8(up, _mm256_set1_epi32(static_cast<int>(sub)));
    }
    pointframe::NoState BeginAvx512() const { return {}; }
    LW_TARGET_AVX512 __m512i Avx512(pointframe::NoState, __m512i p) const
    {
        const __m512i up = _mm512_adds_epu8(p, _mm512_set1_epi32(static_cast<int>(add)));
        return _mm512_subs_epu8(up, _mm512_set1_epi32(static_cast<int>(sub)));
    }

private:
    int shift[3]; // blue, green, red: -255..255
    std::uint32_t add = 0;
    std::uint32_t sub = 0;
};

} // namespace

FxRGB::FxRGB() : ParamEffect(EffectIdRGB, kTableFxRGB)
{
    InitParams();
}

const ParamTable<RGBParams>& FxRGB::Params()
{
    return kTableFxRGB;
}

bool FxRGB::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    return ApplyPointOp(*this, ShiftOp(Values()), rect, dst, src, mask);
}
