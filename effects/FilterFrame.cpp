#include "effects/FilterFrame.h"

namespace filterframe {

namespace {

void CombineScalar(const std::uint32_t* s, const std::uint32_t* v, std::uint32_t* d, const std::uint8_t* m, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = Put(d[i], v[i], s[i], m, static_cast<std::size_t>(i));
}

LW_TARGET_AVX2 void CombineAvx2(const std::uint32_t* s, const std::uint32_t* v, std::uint32_t* d,
                                const std::uint8_t* m, int n)
{
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(kAlpha));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i));
        if (m) {
            const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
            const __m256i bytes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + i)));
            t = _mm256_blendv_epi8(t, u, _mm256_cmpeq_epi32(bytes, _mm256_setzero_si256()));
        }
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_or_si256(_mm256_and_si256(old, alpha), _mm256_andnot_si256(alpha, t)));
    }
    CombineScalar(s + i, v + i, d + i, m ? m + i : nullptr, n - i);
}

LW_TARGET_AVX512 void CombineAvx512(const std::uint32_t* s, const std::uint32_t* v, std::uint32_t* d,
                                    const std::uint8_t* m, int n)
{
    constexpr __mmask64 alphaBytes = 0x8888888888888888ull;
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m512i t = _mm512_loadu_si512(v + i);
        if (m) {
            const __m512i bytes = avx512::WidenBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i)));
            t = _mm512_mask_blend_epi32(_mm512_test_epi32_mask(bytes, bytes), _mm512_loadu_si512(s + i), t);
        }
        _mm512_storeu_si512(d + i, _mm512_mask_blend_epi8(alphaBytes, t, _mm512_loadu_si512(d + i)));
    }
    CombineScalar(s + i, v + i, d + i, m ? m + i : nullptr, n - i);
}

} // namespace

void CombineRow(PixelPath path, const std::uint32_t* s, const std::uint32_t* v, std::uint32_t* d,
                const std::uint8_t* m, int n)
{
    switch (path) {
    case PixelPath::Avx512: CombineAvx512(s, v, d, m, n); break;
    case PixelPath::Avx2: CombineAvx2(s, v, d, m, n); break;
    default: CombineScalar(s, v, d, m, n); break;
    }
}

} // namespace filterframe
