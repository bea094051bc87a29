// Sine and cosine of eight doubles at once for the distortions' vector rows, and the test those
// rows use to tell whether a coordinate computed with them truncates the way the library's
// (scalar) result does.
#pragma once

#include <numbers>

#include <immintrin.h>

#include "effects/PixelPath.h"

namespace vecsine {

// c + z * acc, a step of a series by Horner's rule, rounded once.
LW_TARGET_AVX512 inline __m512d Step(__m512d acc, __m512d z, double c)
{
    return _mm512_fmadd_pd(z, acc, _mm512_set1_pd(c));
}

// The lanes whose v lies more than `margin` from every whole number and below `far` in size
// (a NaN lane is in neither).
LW_TARGET_AVX512 inline __mmask8 ClearOfWhole(__m512d v, __m512d margin, __m512d far)
{
    const __m512d whole = _mm512_maskz_roundscale_pd(0xFF, v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    return _mm512_cmp_pd_mask(_mm512_abs_pd(_mm512_sub_pd(v, whole)), margin, _CMP_GT_OQ) &
           _mm512_cmp_pd_mask(_mm512_abs_pd(v), far, _CMP_LT_OQ);
}

// sin a and cos a to within a few units in the last place for |a| below 2^20 (at most 1e-15
// from the exact values): a reduced by n * pi/2 in two parts (the first with 33 bits, so n * part
// is exact), then Taylor series to the 17th and 18th power on |t| <= pi/4 (the first term left out
// is below 1e-19).
LW_TARGET_AVX512 inline void SinCos(__m512d a, __m512d& sine, __m512d& cosine)
{
    const __m512d n = _mm512_maskz_roundscale_pd(0xFF, _mm512_mul_pd(a, _mm512_set1_pd(2 / std::numbers::pi)),
                                                 _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m512d t = _mm512_sub_pd(_mm512_sub_pd(a, _mm512_mul_pd(n, _mm512_set1_pd(1.57079632673412561417e+00))),
                                    _mm512_mul_pd(n, _mm512_set1_pd(6.07710050650619224932e-11)));
    const __m512d z = _mm512_mul_pd(t, t);
    __m512d sp = _mm512_set1_pd(1.0 / 355687428096000.0);
    sp = Step(sp, z, -1.0 / 1307674368000.0);
    sp = Step(sp, z, 1.0 / 6227020800.0);
    sp = Step(sp, z, -1.0 / 39916800.0);
    sp = Step(sp, z, 1.0 / 362880.0);
    sp = Step(sp, z, -1.0 / 5040.0);
    sp = Step(sp, z, 1.0 / 120.0);
    sp = Step(sp, z, -1.0 / 6.0);
    sp = _mm512_add_pd(t, _mm512_mul_pd(_mm512_mul_pd(t, z), sp));
    __m512d cp = _mm512_set1_pd(-1.0 / 6402373705728000.0);
    cp = Step(cp, z, 1.0 / 20922789888000.0);
    cp = Step(cp, z, -1.0 / 87178291200.0);
    cp = Step(cp, z, 1.0 / 479001600.0);
    cp = Step(cp, z, -1.0 / 3628800.0);
    cp = Step(cp, z, 1.0 / 40320.0);
    cp = Step(cp, z, -1.0 / 720.0);
    cp = Step(cp, z, 1.0 / 24.0);
    cp = Step(cp, z, -0.5);
    cp = Step(cp, z, 1.0);
    // The quadrant n mod 4: 1 and 3 swap sine and cosine; sine is negated in 2 and 3, cosine in 1 and 2.
    const __m512d q = _mm512_sub_pd(n, _mm512_mul_pd(_mm512_set1_pd(4.0),
                                                     _mm512_maskz_roundscale_pd(0xFF, _mm512_mul_pd(n, _mm512_set1_pd(0.25)),
                                                                                _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)));
    const __mmask8 odd = _mm512_cmp_pd_mask(q, _mm512_set1_pd(1.0), _CMP_EQ_OQ) |
                         _mm512_cmp_pd_mask(q, _mm512_set1_pd(3.0), _CMP_EQ_OQ);
    const __mmask8 sineDown = _mm512_cmp_pd_mask(q, _mm512_set1_pd(2.0), _CMP_GE_OQ);
    const __mmask8 cosineDown = _mm512_cmp_pd_mask(q, _mm512_set1_pd(1.0), _CMP_EQ_OQ) |
                                _mm512_cmp_pd_mask(q, _mm512_set1_pd(2.0), _CMP_EQ_OQ);
    const __m512d s = _mm512_mask_blend_pd(odd, sp, cp), c = _mm512_mask_blend_pd(odd, cp, sp);
    const __m512d zero = _mm512_setzero_pd();
    sine = _mm512_mask_sub_pd(s, sineDown, zero, s);
    cosine = _mm512_mask_sub_pd(c, cosineDown, zero, c);
}

} // namespace vecsine
