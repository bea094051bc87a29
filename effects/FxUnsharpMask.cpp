/*
 * Sharpens a picture by pushing each channel away from its Gaussian blur. Apply has ApplyGaussRows
 * deliver the blurred rows, and its callback turns each into the sharpened row before CombineRow
 * merges it into the destination under the mask. Sharpen holds the rule for one channel; the
 * AVX-512 and AVX2 rows repeat it on whole vectors and leave the remaining pixels to the scalar
 * row, so a change to the rule has to be made in all three places.
 */
#include "effects/FxUnsharpMask.h"

#include <algorithm>
#include <cstdlib>

#include <immintrin.h>

#include "effects/FilterFrame.h"
#include "effects/FxGaussBlur.h"

namespace {

// The radius shares the Gaussian blur's limits; a threshold outside 0..255 would overflow.
const ParamTable<UnsharpMaskParams> kTableFxUnsharpMask{
    .params =
        {
            {.key = "Sigma", .field = &UnsharpMaskParams::radius, .defaultValue = 2.0, .panelMin = 1, .panelMax = 30,
             .record = {RecordEntrySpec::Int, 49921, 1, 30, 2}, .clamped = true, .neutral = std::nullopt,
             .floatInSet = true},
            {.key = "Threshold", .field = &UnsharpMaskParams::threshold, .defaultValue = 0, .panelMin = 0, .panelMax = 255,
             .record = {RecordEntrySpec::Int, 49541, 0, 255, 0}, .clamped = true, .neutral = std::nullopt},
        },
    .presets = {},
};

// The sharpened row: every byte of s against the same byte of its blur b (the alpha bytes too;
// the frame keeps the destination's).
void SharpenRowScalar(const std::uint32_t* s, const std::uint32_t* b, std::uint32_t* out, int n, int t)
{
    for (int x = 0; x < n; ++x) {
        std::uint32_t v = 0;
        for (int shift = 0; shift < 32; shift += 8)
            v |= static_cast<std::uint32_t>(FxUnsharpMask::Sharpen(s[x] >> shift & 0xFF, b[x] >> shift & 0xFF, t)) << shift;
        out[x] = v;
    }
}

// Eight pixels in 16-bit lanes: the differences and results fit, and each lane follows the
// scalar steps.
LW_TARGET_AVX512 void SharpenRowAvx512(const std::uint32_t* s, const std::uint32_t* b, std::uint32_t* out, int n,
                                       int t)
{
    const __m512i tv = _mm512_set1_epi16(static_cast<short>(t));
    const __m512i zero = _mm512_setzero_si512(), top = _mm512_set1_epi16(255);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m512i sv = _mm512_maskz_cvtepu8_epi16(~0u, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x)));
        const __m512i bv = _mm512_maskz_cvtepu8_epi16(~0u, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x)));
        const __m512i d = _mm512_sub_epi16(bv, sv);
        // Strictly greater, as in Sharpen: a difference equal to the threshold keeps the source
        // value.
        const __mmask32 far = _mm512_cmpgt_epi16_mask(_mm512_maskz_abs_epi16(~0u, d), tv);
        const __mmask32 up = _mm512_cmpgt_epi16_mask(d, zero);
        __m512i r = _mm512_sub_epi16(sv, d);
        r = _mm512_mask_add_epi16(r, up, r, tv);
        // Lanes with d == 0 also come here and lose t, but far is not set for them because t is
        // not negative, so they get the source back below.
        r = _mm512_mask_sub_epi16(r, static_cast<__mmask32>(~up), r, tv);
        // s - d runs from -255 to 510, and the narrowing at the store just drops the high byte
        // (256 would become 0), so the clamp has to come first.
        r = _mm512_min_epi16(_mm512_max_epi16(r, zero), top);
        r = _mm512_mask_mov_epi16(sv, far, r);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm512_maskz_cvtepi16_epi8(~0u, r));
    }
    SharpenRowScalar(s + x, b + x, out + x, n - x, t);
}

LW_TARGET_AVX2 void SharpenRowAvx2(const std::uint32_t* s, const std::uint32_t* b, std::uint32_t* out, int n, int t)
{
    const __m256i tv = _mm256_set1_epi16(static_cast<short>(t));
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255);
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m256i sv = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x)));
        const __m256i bv = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x)));
        const __m256i d = _mm256_sub_epi16(bv, sv);
        const __m256i far = _mm256_cmpgt_epi16(_mm256_abs_epi16(d), tv);
        const __m256i up = _mm256_cmpgt_epi16(d, zero);
        const __m256i back = _mm256_sub_epi16(sv, d);
        // Both directions are computed for every lane and up picks one; the byte-wise blend works
        // because a comparison fills its whole 16-bit lane with ones or zeros.
        __m256i r = _mm256_blendv_epi8(_mm256_sub_epi16(back, tv), _mm256_add_epi16(back, tv), up);
        r = _mm256_min_epi16(_mm256_max_epi16(r, zero), top);
        r = _mm256_blendv_epi8(sv, r, far);
        // packus works within each 128-bit half, which puts the low half's eight bytes in quadword
        // 0 and the high half's in quadword 2; 0x08 brings these two together in pixel order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(r, r), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(packed));
    }
    SharpenRowScalar(s + x, b + x, out + x, n - x, t);
}

void SharpenRow(PixelPath path, const std::uint32_t* s, const std::uint32_t* b, std::uint32_t* out, int n, int t)
{
    switch (path) {
    case PixelPath::Avx512: SharpenRowAvx512(s, b, out, n, t); break;
    case PixelPath::Avx2: SharpenRowAvx2(s, b, out, n, t); break;
    default: SharpenRowScalar(s, b, out, n, t); break;
    }
}

} // namespace

FxUnsharpMask::FxUnsharpMask() : ParamEffect(EffectIdUnsharpMask, kTableFxUnsharpMask)
{
    InitParams();
}

const ParamTable<UnsharpMaskParams>& FxUnsharpMask::Params()
{
    return kTableFxUnsharpMask;
}

// The sharpened value 2s - b moved back toward s by the threshold, when the difference exceeds it.
int FxUnsharpMask::Sharpen(int s, int b, int t)
{
    const int d = b - s;
    if (std::abs(d) <= t)
        return s;
    // With s = 100 and t = 4, a blur of 90 gives d = -10 and 100 + 10 - 4 = 106; a blur of 110
    // gives 100 - 10 + 4 = 94.
    return std::clamp(d > 0 ? s - d + t : s - d - t, 0, 255);
}

bool FxUnsharpMask::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const UnsharpMaskParams p = Values();
    const int t = p.threshold;
    const PixelPath path = ActivePixelPath();
    return ApplyGaussRows(*this, p.radius, rect, dst, src, mask,
                          [t, path](int, std::uint32_t* blurred, const std::uint32_t* s, std::uint32_t* d,
                                    const std::uint8_t* m, int width) {
                              // The blurred row is input and output at once: every path reads a
                              // pixel or vector of it before storing over the same place.
                              SharpenRow(path, s, blurred, blurred, width, t);
                              filterframe::CombineRow(path, s, blurred, d, m, width);
                          });
}
