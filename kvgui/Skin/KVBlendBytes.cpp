#include "kvgui/Skin/KVBlendBytes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KV_BLEND_HAVE_AVX2_PATH 1
#endif

namespace {

#if defined(KV_BLEND_HAVE_AVX2_PATH)
// Thirty-two bytes at a time: eight bytes of each side widened to eight floats, four times over.
// Answers how many bytes were blended.
__attribute__((target("avx2"))) std::size_t KVBlendAvx2(std::uint8_t* target, const std::uint8_t* source,
                                                           std::size_t n, float a)
{
    const __m256 wa = _mm256_set1_ps(a), wb = _mm256_set1_ps(1.0f - a);
    // packs and packus work within 128-bit halves; this puts the four quarters back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i q[4];
        for (int k = 0; k < 4; ++k) {
            const __m256i s = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + i + 8 * k)));
            const __m256i t = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(target + i + 8 * k)));
            q[k] = _mm256_cvttps_epi32(
                _mm256_add_ps(_mm256_mul_ps(wa, _mm256_cvtepi32_ps(s)), _mm256_mul_ps(wb, _mm256_cvtepi32_ps(t))));
        }
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(q[0], q[1]), _mm256_packs_epi32(q[2], q[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), _mm256_permutevar8x32_epi32(bytes, order));
    }
    return i;
}

// Sixty-four bytes at a time: sixteen bytes of each side widened to sixteen floats, four times
// over, each narrowed back to sixteen bytes. Answers how many bytes were blended.
__attribute__((target("avx512f"))) std::size_t KVBlendAvx512(std::uint8_t* target, const std::uint8_t* source,
                                                                std::size_t n, float a)
{
    const __m512 wa = _mm512_set1_ps(a), wb = _mm512_set1_ps(1.0f - a);
    // The zero-masked forms with every lane on: the plain ones start from an undefined vector,
    // which the compiler warns about.
    const __mmask16 all = 0xFFFF;
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        for (int k = 0; k < 4; ++k) {
            const __m512i s = _mm512_maskz_cvtepu8_epi32(all, _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 16 * k)));
            const __m512i t = _mm512_maskz_cvtepu8_epi32(all, _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i + 16 * k)));
            const __m512i q = _mm512_maskz_cvttps_epi32(
                all, _mm512_add_ps(_mm512_mul_ps(wa, _mm512_maskz_cvtepi32_ps(all, s)), _mm512_mul_ps(wb, _mm512_maskz_cvtepi32_ps(all, t))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i + 16 * k), _mm512_maskz_cvtusepi32_epi8(all, q));
        }
    }
    return i;
}

bool KVBlendHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

bool KVBlendHasAvx512()
{
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}
#endif

#if defined(__SSE2__)
// Sixteen bytes at a time. Answers how many bytes were blended.
std::size_t KVBlendSse2(std::uint8_t* target, const std::uint8_t* source, std::size_t n, float a)
{
    const __m128 wa = _mm_set1_ps(a), wb = _mm_set1_ps(1.0f - a);
    const __m128i zero = _mm_setzero_si128();
    // Four bytes of each as floats, blended and truncated.
    const auto blend4 = [&](__m128i s, __m128i t) {
        const __m128 fs = _mm_cvtepi32_ps(s), ft = _mm_cvtepi32_ps(t);
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(wa, fs), _mm_mul_ps(wb, ft)));
    };
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
        const __m128i sLow = _mm_unpacklo_epi8(s, zero), sHigh = _mm_unpackhi_epi8(s, zero);
        const __m128i tLow = _mm_unpacklo_epi8(t, zero), tHigh = _mm_unpackhi_epi8(t, zero);
        const __m128i q0 = blend4(_mm_unpacklo_epi16(sLow, zero), _mm_unpacklo_epi16(tLow, zero));
        const __m128i q1 = blend4(_mm_unpackhi_epi16(sLow, zero), _mm_unpackhi_epi16(tLow, zero));
        const __m128i q2 = blend4(_mm_unpacklo_epi16(sHigh, zero), _mm_unpacklo_epi16(tHigh, zero));
        const __m128i q3 = blend4(_mm_unpackhi_epi16(sHigh, zero), _mm_unpackhi_epi16(tHigh, zero));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), bytes);
    }
    return i;
}
#endif

} // namespace

void KVBlendBytes(std::uint8_t* target, const std::uint8_t* source, std::size_t n, float a, KVBlendPath path)
{
    std::size_t i = 0;
#if defined(KV_BLEND_HAVE_AVX2_PATH)
    if ((path == KVBlendPath::Avx512 || path == KVBlendPath::Best) && KVBlendHasAvx512())
        i = KVBlendAvx512(target, source, n, a);
    if ((path == KVBlendPath::Avx2 || path == KVBlendPath::Avx512 || path == KVBlendPath::Best) && KVBlendHasAvx2())
        i += KVBlendAvx2(target + i, source + i, n - i, a);
#endif
#if defined(__SSE2__)
    if (path != KVBlendPath::Plain)
        i += KVBlendSse2(target + i, source + i, n - i, a);
#endif
    for (; i < n; ++i)
        target[i] = static_cast<std::uint8_t>(a * source[i] + (1.0f - a) * target[i]);
}
