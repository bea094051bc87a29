/*
 * Inverts the colour bytes of pixels by handing one stateless operation, in scalar, AVX2 and
 * AVX-512 forms, to the shared point-operation frame.
 */
#include "effects/FxNegative.h"

#include "effects/PointFrame.h"

namespace {

struct NegateOp {
    // The forms are sure to agree only in these bits: Scalar returns a top byte of 0, the vector
    // forms keep that of p.
    static constexpr std::uint32_t kWritten = 0x00FFFFFFu;
    std::uint32_t Scalar(std::uint32_t p) const
    {
        const std::uint32_t b = 255 - (p & 0xFF), g = 255 - (p >> 8 & 0xFF), r = 255 - (p >> 16 & 0xFF);
        return b | g << 8 | r << 16;
    }
    pointframe::NoState BeginAvx2() const { return {}; }
    LW_TARGET_AVX2 __m256i Avx2(pointframe::NoState, __m256i p) const
    {
        // For a byte, XOR with 255 equals 255 minus it, so no lane needs unpacking: 0x30 gives
        // 0xCF either way.
        return _mm256_xor_si256(p, _mm256_set1_epi32(0x00FFFFFF));
    }
    pointframe::NoState BeginAvx512() const { return {}; }
    LW_TARGET_AVX512 __m512i Avx512(pointframe::NoState, __m512i p) const
    {
        return _mm512_xor_si512(p, _mm512_set1_epi32(0x00FFFFFF));
    }
};

} // namespace

bool FxNegative::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    return ApplyPointOp(*this, NegateOp{}, rect, dst, src, mask, pointframe::Progress::Silent);
}
