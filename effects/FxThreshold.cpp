/*
 * Turns a picture into two grey levels by comparing each pixel's channel average with a threshold.
 * Apply builds a ThresholdOp from the current values and hands it to ApplyPointOp. The operation
 * holds both output colours ready made and offers the same decision in scalar, AVX2 and AVX-512
 * form, so the three must stay in agreement.
 */
#include "effects/FxThreshold.h"

#include <algorithm>

#include "effects/Avx512Ops.h"
#include "effects/PointFrame.h"

namespace {

// The threshold reaches 256 so that even white, average 255, can fall below it; at 0 no pixel
// does. The preset has max 0 and min 255, which makes dark pixels white and light ones black.
const ParamTable<ThresholdParams> kTableFxThreshold{
    .params =
        {
            {.key = "Max", .field = &ThresholdParams::max, .defaultValue = 255, .panelMin = 0, .panelMax = 255,
             .record = {RecordEntrySpec::Int, 49741, 0, 255, 255}, .clamped = false, .neutral = std::nullopt},
            {.key = "Min", .field = &ThresholdParams::min, .defaultValue = 0, .panelMin = 0, .panelMax = 255,
             .record = {RecordEntrySpec::Int, 49749, 0, 255, 0}, .clamped = false, .neutral = std::nullopt},
            {.key = "Threshold", .field = &ThresholdParams::threshold, .defaultValue = 127, .panelMin = 0, .panelMax = 256,
             .record = {RecordEntrySpec::Int, 49541, 0, 256, 127}, .clamped = false, .neutral = std::nullopt},
        },
    .presets = {{0, {0, 255, 187}}},
};

std::uint32_t Grey(std::int32_t level)
{
    // Levels outside a byte wrap and are not clamped: 300 becomes 44 and -1 becomes 255.
    const std::uint32_t v = static_cast<std::uint32_t>(level) & 0xFF;
    return v | v << 8 | v << 16;
}

// a = (B + G + R) / 3 < threshold, in the vector paths as B + G + R < 3 x threshold: for whole
// numbers both say the same, and a threshold outside 0..256 answers like its nearer end.
class ThresholdOp {
public:
    static constexpr std::uint32_t kWritten = 0x00FFFFFFu;

    explicit ThresholdOp(const ThresholdParams& p)
        : above(Grey(p.max)), below(Grey(p.min)), threshold(p.threshold),
          limit(3 * std::clamp(p.threshold, 0, 256))
    {
    }

    std::uint32_t Scalar(std::uint32_t p) const
    {
        const int a = static_cast<int>((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF)) / 3;
        // An average equal to the threshold counts as above.
        return a < threshold ? below : above;
    }

    pointframe::NoState BeginAvx2() const { return {}; }
    LW_TARGET_AVX2 __m256i Avx2(pointframe::NoState, __m256i p) const
    {
        const __m256i byte = _mm256_set1_epi32(0xFF);
        const __m256i sum = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_and_si256(p, byte), _mm256_and_si256(_mm256_srli_epi32(p, 8), byte)),
            _mm256_and_si256(_mm256_srli_epi32(p, 16), byte));
        // With threshold 127 the limit is 381: a sum of 380 averages 126 and is low, 381 averages
        // 127 and is not. Low lanes are all ones, so the byte blend takes the whole of below.
        const __m256i low = _mm256_cmpgt_epi32(_mm256_set1_epi32(limit), sum);
        return _mm256_blendv_epi8(_mm256_set1_epi32(static_cast<int>(above)), _mm256_set1_epi32(static_cast<int>(below)),
                                  low);
    }
    pointframe::NoState BeginAvx512() const { return {}; }
    LW_TARGET_AVX512 __m512i Avx512(pointframe::NoState, __m512i p) const
    {
        const __m512i byte = _mm512_set1_epi32(0xFF);
        const __m512i sum = _mm512_add_epi32(
            _mm512_add_epi32(_mm512_and_si512(p, byte), _mm512_and_si512(avx512::Srli(p, 8), byte)),
            _mm512_and_si512(avx512::Srli(p, 16), byte));
        const __mmask16 low = _mm512_cmplt_epi32_mask(sum, _mm512_set1_epi32(limit));
        return _mm512_mask_blend_epi32(low, _mm512_set1_epi32(static_cast<int>(above)),
                                       _mm512_set1_epi32(static_cast<int>(below)));
    }

private:
    std::uint32_t above;
    std::uint32_t below;
    std::int32_t threshold;
    // At most 768, just over the largest sum 765. Clamping before the multiplication also keeps
    // extreme thresholds from overflowing.
    int limit;
};

} // namespace

FxThreshold::FxThreshold() : ParamEffect(EffectIdThreshold, kTableFxThreshold)
{
    InitParams();
}

const ParamTable<ThresholdParams>& FxThreshold::Params()
{
    return kTableFxThreshold;
}

bool FxThreshold::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    return ApplyPointOp(*this, ThresholdOp(Values()), rect, dst, src, mask);
}
