// UnpackRGB, RgbToHsv, HsvToRgb and PackRGB of document/ColorSpace.h on sixteen pixels (AVX-512)
// or eight (AVX2) at a time.
// Every lane performs the scalar functions' float operations in their order (the build keeps
// multiplies and adds apart), so each lane gives the scalar functions' floats bit for bit. The one
// step not done here is HsvToRgb's wrapping of a hue outside 0..360 (or not finite): the lanes that
// would need it are reported, and the caller computes them with the scalar functions.
#pragma once

#include <immintrin.h>

#include "effects/Avx512Ops.h"
#include "effects/PixelPath.h"

namespace hsv16 {

// x = B / 255, y = G / 255, z = R / 255 of the pixels' low three bytes.
LW_TARGET_AVX512 inline void Unpack(__m512i p, __m512& x, __m512& y, __m512& z)
{
    const __m512i byte = _mm512_set1_epi32(0xFF);
    const __m512 d = _mm512_set1_ps(255.0f);
    x = _mm512_div_ps(avx512::ToFloat(_mm512_and_si512(p, byte)), d);
    y = _mm512_div_ps(avx512::ToFloat(_mm512_and_si512(avx512::Srli(p, 8), byte)), d);
    z = _mm512_div_ps(avx512::ToFloat(_mm512_and_si512(avx512::Srli(p, 16), byte)), d);
}

// Hue and saturation of (r, g, b); the value is the largest of the three.
LW_TARGET_AVX512 inline void RgbToHs(__m512 r, __m512 g, __m512 b, __m512& hue, __m512& saturation)
{
    const __m512 zero = _mm512_setzero_ps();
    // max = r; if (g > max) max = g; if (b > max) max = b; min likewise.
    const __m512 max = avx512::Max(b, avx512::Max(g, r));
    const __m512 min = avx512::Min(b, avx512::Min(g, r));
    const __m512 delta = _mm512_sub_ps(max, min);
    saturation = _mm512_mask_mov_ps(_mm512_div_ps(delta, max), _mm512_cmp_ps_mask(max, zero, _CMP_EQ_OQ), zero);
    // The hue's numerator by the channel that is the maximum, tested red, green, blue.
    const __mmask16 isR = _mm512_cmp_ps_mask(r, max, _CMP_EQ_OQ);
    const __mmask16 isG = static_cast<__mmask16>(_mm512_cmp_ps_mask(g, max, _CMP_EQ_OQ) & ~isR);
    const __mmask16 isB = static_cast<__mmask16>(~(isR | isG));
    __m512 diff = _mm512_sub_ps(r, g);
    diff = _mm512_mask_sub_ps(diff, isG, b, r);
    diff = _mm512_mask_sub_ps(diff, isR, g, b);
    const __m512 sixty = _mm512_set1_ps(60.0f), full = _mm512_set1_ps(360.0f);
    __m512 h = _mm512_div_ps(_mm512_mul_ps(diff, sixty), delta);
    h = _mm512_mask_add_ps(h, isG, h, _mm512_set1_ps(120.0f));
    h = _mm512_mask_add_ps(h, isB, h, _mm512_set1_ps(240.0f));
    h = _mm512_mask_add_ps(h, _mm512_cmp_ps_mask(h, zero, _CMP_LT_OQ), h, full);
    h = _mm512_mask_sub_ps(h, _mm512_cmp_ps_mask(h, full, _CMP_GT_OQ), h, full);
    hue = _mm512_mask_mov_ps(h, _mm512_cmp_ps_mask(saturation, zero, _CMP_EQ_OQ), zero);
}

LW_TARGET_AVX512 inline __mmask16 InSector(__m512i sector, int k)
{
    return _mm512_cmpeq_epi32_mask(sector, _mm512_set1_epi32(k));
}

// (r, g, b) of (hue, saturation, value). Returns the lanes whose hue needs the scalar wrapping;
// their results here are not to be used.
LW_TARGET_AVX512 inline __mmask16 HsvToRgb(__m512 hue, __m512 s, __m512 v, __m512& r, __m512& g, __m512& b)
{
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f), full = _mm512_set1_ps(360.0f);
    const __mmask16 grey = _mm512_cmp_ps_mask(s, zero, _CMP_EQ_OQ);
    const __mmask16 outside = _mm512_cmp_ps_mask(hue, zero, _CMP_NGE_UQ) | _mm512_cmp_ps_mask(hue, full, _CMP_NLE_UQ);
    __m512 w = _mm512_mask_mov_ps(hue, _mm512_cmp_ps_mask(hue, full, _CMP_EQ_OQ), zero);
    __m512 h = _mm512_mask_mov_ps(_mm512_div_ps(w, _mm512_set1_ps(60.0f)), _mm512_cmp_ps_mask(w, zero, _CMP_EQ_OQ), zero);
    __m512i sector = avx512::Truncate(h);
    __m512 f = _mm512_sub_ps(h, avx512::ToFloat(sector));
    const __mmask16 past = _mm512_cmpge_epi32_mask(sector, _mm512_set1_epi32(6));
    sector = _mm512_mask_mov_epi32(sector, past, _mm512_setzero_si512());
    f = _mm512_mask_mov_ps(f, past, zero);
    const __m512 p = _mm512_mul_ps(v, _mm512_sub_ps(one, s));
    const __m512 q = _mm512_mul_ps(v, _mm512_sub_ps(one, _mm512_mul_ps(s, f)));
    const __m512 t = _mm512_mul_ps(v, _mm512_sub_ps(one, _mm512_mul_ps(s, _mm512_sub_ps(one, f))));
    const __mmask16 s0 = InSector(sector, 0), s1 = InSector(sector, 1), s2 = InSector(sector, 2);
    const __mmask16 s3 = InSector(sector, 3), s4 = InSector(sector, 4);
    // Sectors 0..5: (v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q).
    r = _mm512_mask_mov_ps(_mm512_mask_mov_ps(_mm512_mask_mov_ps(v, s1, q), s2 | s3, p), s4, t);
    g = _mm512_mask_mov_ps(_mm512_mask_mov_ps(_mm512_mask_mov_ps(p, s0, t), s1 | s2, v), s3, q);
    b = _mm512_mask_mov_ps(_mm512_mask_mov_ps(_mm512_mask_mov_ps(q, s0 | s1, p), s2, t), s3 | s4, v);
    r = _mm512_mask_mov_ps(r, grey, v);
    g = _mm512_mask_mov_ps(g, grey, v);
    b = _mm512_mask_mov_ps(b, grey, v);
    return static_cast<__mmask16>(outside & ~grey);
}

// trunc(255 c + 0.5) held to 0..255; not a number gives 0.
LW_TARGET_AVX512 inline __m512i ChannelByte(__m512 c)
{
    const __m512 scale = _mm512_set1_ps(255.0f);
    const __m512 v = _mm512_add_ps(_mm512_mul_ps(c, scale), _mm512_set1_ps(0.5f));
    // max(v, 0) takes 0 for a v that is not a number, as !(v >= 0) does.
    return avx512::Truncate(avx512::Min(avx512::Max(v, _mm512_setzero_ps()), scale));
}

// The three channels packed, x in the low byte.
LW_TARGET_AVX512 inline __m512i Pack(__m512 x, __m512 y, __m512 z)
{
    return _mm512_or_si512(_mm512_or_si512(ChannelByte(x), avx512::Slli(ChannelByte(y), 8)),
                           avx512::Slli(ChannelByte(z), 16));
}

} // namespace hsv16

// The same on eight pixels with AVX2.
namespace hsv8 {

LW_TARGET_AVX2 inline __m256 Select(__m256 a, __m256 b, __m256 mask)
{
    return _mm256_blendv_ps(a, b, mask);
}

LW_TARGET_AVX2 inline void Unpack(__m256i p, __m256& x, __m256& y, __m256& z)
{
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256 d = _mm256_set1_ps(255.0f);
    x = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_and_si256(p, byte)), d);
    y = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 8), byte)), d);
    z = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 16), byte)), d);
}

LW_TARGET_AVX2 inline void RgbToHs(__m256 r, __m256 g, __m256 b, __m256& hue, __m256& saturation)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 max = _mm256_max_ps(b, _mm256_max_ps(g, r));
    const __m256 min = _mm256_min_ps(b, _mm256_min_ps(g, r));
    const __m256 delta = _mm256_sub_ps(max, min);
    saturation = Select(_mm256_div_ps(delta, max), zero, _mm256_cmp_ps(max, zero, _CMP_EQ_OQ));
    const __m256 isR = _mm256_cmp_ps(r, max, _CMP_EQ_OQ);
    const __m256 isG = _mm256_andnot_ps(isR, _mm256_cmp_ps(g, max, _CMP_EQ_OQ));
    const __m256 isB = _mm256_andnot_ps(_mm256_or_ps(isR, isG), _mm256_castsi256_ps(_mm256_set1_epi32(-1)));
    __m256 diff = _mm256_sub_ps(r, g);
    diff = Select(diff, _mm256_sub_ps(b, r), isG);
    diff = Select(diff, _mm256_sub_ps(g, b), isR);
    const __m256 full = _mm256_set1_ps(360.0f);
    __m256 h = _mm256_div_ps(_mm256_mul_ps(diff, _mm256_set1_ps(60.0f)), delta);
    h = Select(h, _mm256_add_ps(h, _mm256_set1_ps(120.0f)), isG);
    h = Select(h, _mm256_add_ps(h, _mm256_set1_ps(240.0f)), isB);
    h = Select(h, _mm256_add_ps(h, full), _mm256_cmp_ps(h, zero, _CMP_LT_OQ));
    h = Select(h, _mm256_sub_ps(h, full), _mm256_cmp_ps(h, full, _CMP_GT_OQ));
    hue = Select(h, zero, _mm256_cmp_ps(saturation, zero, _CMP_EQ_OQ));
}

LW_TARGET_AVX2 inline __m256 InSector(__m256i sector, int k)
{
    return _mm256_castsi256_ps(_mm256_cmpeq_epi32(sector, _mm256_set1_epi32(k)));
}

// Returns a bit per lane whose hue needs the scalar wrapping.
LW_TARGET_AVX2 inline int HsvToRgb(__m256 hue, __m256 s, __m256 v, __m256& r, __m256& g, __m256& b)
{
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), full = _mm256_set1_ps(360.0f);
    const __m256 grey = _mm256_cmp_ps(s, zero, _CMP_EQ_OQ);
    const __m256 outside = _mm256_or_ps(_mm256_cmp_ps(hue, zero, _CMP_NGE_UQ), _mm256_cmp_ps(hue, full, _CMP_NLE_UQ));
    const __m256 w = Select(hue, zero, _mm256_cmp_ps(hue, full, _CMP_EQ_OQ));
    const __m256 h = Select(_mm256_div_ps(w, _mm256_set1_ps(60.0f)), zero, _mm256_cmp_ps(w, zero, _CMP_EQ_OQ));
    __m256i sector = _mm256_cvttps_epi32(h);
    __m256 f = _mm256_sub_ps(h, _mm256_cvtepi32_ps(sector));
    const __m256i past = _mm256_cmpgt_epi32(sector, _mm256_set1_epi32(5));
    sector = _mm256_andnot_si256(past, sector);
    f = Select(f, zero, _mm256_castsi256_ps(past));
    const __m256 p = _mm256_mul_ps(v, _mm256_sub_ps(one, s));
    const __m256 q = _mm256_mul_ps(v, _mm256_sub_ps(one, _mm256_mul_ps(s, f)));
    const __m256 t = _mm256_mul_ps(v, _mm256_sub_ps(one, _mm256_mul_ps(s, _mm256_sub_ps(one, f))));
    const __m256 s0 = InSector(sector, 0), s1 = InSector(sector, 1), s2 = InSector(sector, 2);
    const __m256 s3 = InSector(sector, 3), s4 = InSector(sector, 4);
    r = Select(Select(Select(v, q, s1), p, _mm256_or_ps(s2, s3)), t, s4);
    g = Select(Select(Select(p, t, s0), v, _mm256_or_ps(s1, s2)), q, s3);
    b = Select(Select(Select(q, p, _mm256_or_ps(s0, s1)), t, s2), v, _mm256_or_ps(s3, s4));
    r = Select(r, v, grey);
    g = Select(g, v, grey);
    b = Select(b, v, grey);
    return _mm256_movemask_ps(_mm256_andnot_ps(grey, outside));
}

LW_TARGET_AVX2 inline __m256i ChannelByte(__m256 c)
{
    const __m256 scale = _mm256_set1_ps(255.0f);
    const __m256 v = _mm256_add_ps(_mm256_mul_ps(c, scale), _mm256_set1_ps(0.5f));
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), scale));
}

LW_TARGET_AVX2 inline __m256i Pack(__m256 x, __m256 y, __m256 z)
{
    return _mm256_or_si256(_mm256_or_si256(ChannelByte(x), _mm256_slli_epi32(ChannelByte(y), 8)),
                           _mm256_slli_epi32(ChannelByte(z), 16));
}

} // namespace hsv8
