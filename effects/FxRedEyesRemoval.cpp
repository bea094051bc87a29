/*
 * Lowers a dominant red to the stronger of green and blue, pixel by pixel through ApplyPointOp.
 * RedEyeOp holds the rule once as a plain comparison and twice as a vector minimum, and the three
 * must agree on the red byte.
 */
#include "effects/FxRedEyesRemoval.h"

#include "effects/Avx512Ops.h"
#include "effects/PointFrame.h"

namespace {

struct RedEyeOp {
    static constexpr std::uint32_t kWritten = 0x00FF0000u;

    std::uint32_t Scalar(std::uint32_t p) const
    {
        // Red 200, green 80, blue 90 gives 90. When red only equals the larger of the others it
        // stays, which is also what the minimum yields.
        const std::uint32_t b = p & 0xFF, g = p >> 8 & 0xFF, r = p >> 16 & 0xFF;
        const std::uint32_t out = r > g && r > b ? std::max(g, b) : r;
        return out << 16;
    }
    // red > green and red > blue is red > max(green, blue), so the new red is min(red, max(green, blue)).
    pointframe::NoState BeginAvx2() const { return {}; }
    LW_TARGET_AVX2 __m256i Avx2(pointframe::NoState, __m256i p) const
    {
        // Each channel is moved to the low byte of its 32-bit lane, so the signed comparisons see
        // only 0..255.
        const __m256i byte = _mm256_set1_epi32(0xFF);
        const __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 16), byte);
        const __m256i gb = _mm256_max_epi32(_mm256_and_si256(_mm256_srli_epi32(p, 8), byte), _mm256_and_si256(p, byte));
        return _mm256_slli_epi32(_mm256_min_epi32(r, gb), 16);
    }
    pointframe::NoState BeginAvx512() const { return {}; }
    LW_TARGET_AVX512 __m512i Avx512(pointframe::NoState, __m512i p) const
    {
        const __m512i byte = _mm512_set1_epi32(0xFF);
        const __m512i r = _mm512_and_si512(avx512::Srli(p, 16), byte);
        const __m512i gb = avx512::Max(_mm512_and_si512(avx512::Srli(p, 8), byte), _mm512_and_si512(p, byte));
        return avx512::Slli(avx512::Min(r, gb), 16);
    }
};

} // namespace

bool FxRedEyesRemoval::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    return ApplyPointOp(*this, RedEyeOp{}, rect, dst, src, mask, pointframe::Progress::Silent);
}
