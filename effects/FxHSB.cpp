/*
 * Shifts hue and scales saturation and brightness of each pixel independently. Apply builds one
 * HsbOp from the current values, which works out its factors once, and ApplyPointOp runs it over
 * the rectangle. Scalar defines the result; the AVX2 and AVX-512 routines repeat its float steps
 * in the same order and fall back to it for lanes that their hue conversion flags.
 */
#include "effects/FxHSB.h"

#include "document/ColorSpace.h"
#include "effects/Avx512Ops.h"
#include "effects/HsvVector.h"
#include "effects/PointFrame.h"

namespace {

const ParamTable<HSBParams> kTableFxHSB{
    .params =
        {
            {.key = "Hue", .field = &HSBParams::hue, .defaultValue = 0, .panelMin = 0, .panelMax = 360,
             .record = {RecordEntrySpec::Int, 49481, 0, 360, 0}, .clamped = false, .neutral = 0.0},
            {.key = "Saturation", .field = &HSBParams::saturation, .defaultValue = 0, .panelMin = -100, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 49973, -100, 100, 0}, .clamped = false, .neutral = 0.0},
            {.key = "Brightness", .field = &HSBParams::brightness, .defaultValue = 0, .panelMin = -100, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 49556, -100, 100, 0}, .clamped = false, .neutral = 0.0},
        },
    .presets = {{0, {107, 0, 0}}},
};

// Pixels go through the conversions with blue in the first (red) place, so a positive hue shift
// turns the usual colour wheel backwards: red + 120 becomes blue.
//   h += Hue, less 360 when it reaches 360;
//   s = (100 + Sat) x s x 0.01 for Sat < 0, else (1 - s) x Sat x 0.01 + s; v likewise with Bri;
// all in float, left to right.
class HsbOp {
public:
    // The pixel bits that the operation produces; the alpha byte is not among them.
    static constexpr std::uint32_t kWritten = 0x00FFFFFFu;

    explicit HsbOp(const HSBParams& p)
        : hue(static_cast<float>(p.hue)), sat(Factor(p.saturation)), bri(Factor(p.brightness)),
          satLowers(p.saturation < 0), briLowers(p.brightness < 0)
    {
    }

    std::uint32_t Scalar(std::uint32_t p) const
    {
        float x, y, z, h, s, v;
        UnpackRGB(p & 0x00FFFFFFu, x, y, z);
        RgbToHsv(x, y, z, h, s, v);
        h += hue;
        // One subtraction is enough for hue settings up to 360, as the sum stays below 720: 300 +
        // 120 = 420 becomes 60.
        if (h >= 360.0f)
            h -= 360.0f;
        // Lowering scales towards 0 and raising closes part of the gap to 1, so settings within
        // -100..100 can't leave the range. From s = 0.5, -30 gives 70 * 0.5 * 0.01 = 0.35 and +30
        // gives 0.5 * 30 * 0.01 + 0.5 = 0.65.
        s = satLowers ? sat * s * 0.01f : (1.0f - s) * sat * 0.01f + s;
        v = briLowers ? bri * v * 0.01f : (1.0f - v) * bri * 0.01f + v;
        HsvToRgb(h, s, v, x, y, z);
        return PackRGB(x, y, z);
    }

    pointframe::NoState BeginAvx2() const { return {}; }
    LW_TARGET_AVX2 __m256i Avx2(pointframe::NoState, __m256i p) const
    {
        __m256 x, y, z, h, s;
        hsv8::Unpack(p, x, y, z);
        // RgbToHs delivers only hue and saturation, so the value is taken here as the largest
        // channel, before HsvToRgb overwrites x, y and z.
        const __m256 v = _mm256_max_ps(z, _mm256_max_ps(y, x));
        hsv8::RgbToHs(x, y, z, h, s);
        const __m256 full = _mm256_set1_ps(360.0f);
        h = _mm256_add_ps(h, _mm256_set1_ps(hue));
        h = _mm256_blendv_ps(h, _mm256_sub_ps(h, full), _mm256_cmp_ps(h, full, _CMP_GE_OQ));
        const int wrap = hsv8::HsvToRgb(h, Adjust(s, sat, satLowers), Adjust(v, bri, briLowers), x, y, z);
        const __m256i out = hsv8::Pack(x, y, z);
        // A set bit in wrap marks a lane to be redone by Scalar from the untouched input p; the
        // other lanes keep the vector result.
        return wrap ? pointframe::ScalarLanes(*this, p, out, static_cast<unsigned>(wrap)) : out;
    }

    pointframe::NoState BeginAvx512() const { return {}; }
    LW_TARGET_AVX512 __m512i Avx512(pointframe::NoState, __m512i p) const
    {
        __m512 x, y, z, h, s;
        hsv16::Unpack(p, x, y, z);
        const __m512 v = avx512::Max(z, avx512::Max(y, x));
        hsv16::RgbToHs(x, y, z, h, s);
        const __m512 full = _mm512_set1_ps(360.0f);
        h = _mm512_add_ps(h, _mm512_set1_ps(hue));
        // The masked subtract changes only lanes at 360 or more and passes the rest through.
        h = _mm512_mask_sub_ps(h, _mm512_cmp_ps_mask(h, full, _CMP_GE_OQ), h, full);
        const __m512 s2 = Adjust(s, sat, satLowers), v2 = Adjust(v, bri, briLowers);
        const __mmask16 wrap = hsv16::HsvToRgb(h, s2, v2, x, y, z);
        const __m512i out = hsv16::Pack(x, y, z);
        return wrap ? pointframe::ScalarLanes(*this, p, out, wrap) : out;
    }

private:
    // (100 + amount) when lowering, the amount itself when raising.
    static float Factor(std::int32_t amount)
    {
        // An amount of -30 becomes 70 and -100 becomes 0, which wipes the channel out.
        return static_cast<float>(amount < 0 ? static_cast<long long>(amount) + 100 : amount);
    }

    LW_TARGET_AVX2 static __m256 Adjust(__m256 c, float factor, bool lowers)
    {
        const __m256 f = _mm256_set1_ps(factor), hundredth = _mm256_set1_ps(0.01f);
        // The direction is the same for all lanes, so a plain branch does. The products are
        // grouped as in Scalar, because regrouping could change the float rounding.
        if (lowers)
            return _mm256_mul_ps(_mm256_mul_ps(f, c), hundredth);
        return _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), c), f), hundredth), c);
    }

    LW_TARGET_AVX512 static __m512 Adjust(__m512 c, float factor, bool lowers)
    {
        const __m512 f = _mm512_set1_ps(factor), hundredth = _mm512_set1_ps(0.01f);
        if (lowers)
            return _mm512_mul_ps(_mm512_mul_ps(f, c), hundredth);
        return _mm512_add_ps(_mm512_mul_ps(_mm512_mul_ps(_mm512_sub_ps(_mm512_set1_ps(1.0f), c), f), hundredth), c);
    }

    float hue;
    float sat;
    float bri;
    // The factor alone can't tell the direction: 70 stands for both -30 and +70.
    bool satLowers;
    bool briLowers;
};

} // namespace

FxHSB::FxHSB() : ParamEffect(EffectIdHSB, kTableFxHSB)
{
    InitParams();
}

const ParamTable<HSBParams>& FxHSB::Params()
{
    return kTableFxHSB;
}

bool FxHSB::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    return ApplyPointOp(*this, HsbOp(Values()), rect, dst, src, mask);
}
