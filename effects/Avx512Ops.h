// AVX-512 operations in their zero-masking form with every lane selected: the same instructions
// as the plain intrinsics, whose header implementations start from an undefined register that
// g++ 12 reports as uninitialised.
#pragma once

#include <immintrin.h>

#include "effects/PixelPath.h"

namespace avx512 {

constexpr __mmask16 kAll = 0xFFFF;

LW_TARGET_AVX512 inline __m512i Srli(__m512i a, unsigned n)
{
    return _mm512_maskz_srli_epi32(kAll, a, n);
}
LW_TARGET_AVX512 inline __m512i Slli(__m512i a, unsigned n)
{
    return _mm512_maskz_slli_epi32(kAll, a, n);
}
LW_TARGET_AVX512 inline __m512i WidenBytes(__m128i a)
{
    return _mm512_maskz_cvtepu8_epi32(kAll, a);
}
LW_TARGET_AVX512 inline __m512 ToFloat(__m512i a)
{
    return _mm512_maskz_cvtepi32_ps(kAll, a);
}
LW_TARGET_AVX512 inline __m512i Truncate(__m512 a)
{
    return _mm512_maskz_cvttps_epi32(kAll, a);
}
LW_TARGET_AVX512 inline __m512 Max(__m512 a, __m512 b)
{
    return _mm512_maskz_max_ps(kAll, a, b);
}
LW_TARGET_AVX512 inline __m512 Min(__m512 a, __m512 b)
{
    return _mm512_maskz_min_ps(kAll, a, b);
}
LW_TARGET_AVX512 inline __m512i Max(__m512i a, __m512i b)
{
    return _mm512_maskz_max_epi32(kAll, a, b);
}
LW_TARGET_AVX512 inline __m512i Min(__m512i a, __m512i b)
{
    return _mm512_maskz_min_epi32(kAll, a, b);
}
LW_TARGET_AVX512 inline __m512i Broadcast4(__m128i a)
{
    return _mm512_maskz_broadcast_i32x4(kAll, a);
}

} // namespace avx512
