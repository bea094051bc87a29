/*
 * Maps an upright rectangle onto four movable corners and draws a source pixmap through that
 * mapping. The corner setters, the flips and the offset change the corners and then let Update
 * rebuild the validity flag, the matrix and its inverse; Rotate goes the other way and derives the
 * corners from the turned matrix. Render walks over destination pixels, sends each position
 * through the inverse and samples the source there. Vector routines draw the bulk of a row and a
 * scalar loop finishes it, so a change to the arithmetic of one has to be repeated in the others.
 */
#include "document/DeformQuad.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "document/BasePixMap.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GStream.h"

#include <immintrin.h>

namespace {

// Render reads both switches once, before it hands rows to threads, so one picture is never drawn
// by a mixture of paths.
bool g_forceScalar = false;
// From 512 up both vector widths are allowed, from 256 to 511 only the AVX2 routines, and below
// 256 only the scalar loop.
int g_vectorBits = 512;

bool HaveAvx2()
{
    // A function-local static is initialised once, even with several threads calling, so the
    // processor is queried on the first call only.
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

bool HaveAvx512DeformQuad()
{
    // Every feature named in LW_QUAD_AVX512 has to be tested here, because the compiler may use
    // any of them in those functions. The byte permute in QuadBiasedByte is what needs avx512vbmi.
    static const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vbmi");
    return have;
}

// Nearest-pixel rendering of one row, four pixels at a time, with the same operations in the same
// order as the scalar loop: w = (m6 x + m7 y) + m8, factor = 1 / w (1 for w == 0),
// u = factor ((m0 x + m1 y) + m2), v = factor ((m3 x + m4 y) + m5), rounded half to even.
// Returns the number of pixels done (a multiple of 4); the caller finishes the rest.
__attribute__((target("avx2"))) int NearestRowAvx2(const double* cx0, const double* cx3, const double* cx6, int count,
                                                   double my1, double my4, double my7, const double* m,
                                                   const std::uint32_t* in, int sw, int sh, std::uint32_t* row)
{
    const __m256d vmy1 = _mm256_set1_pd(my1), vmy4 = _mm256_set1_pd(my4), vmy7 = _mm256_set1_pd(my7);
    const __m256d m2 = _mm256_set1_pd(m[2]), m5 = _mm256_set1_pd(m[5]), m8 = _mm256_set1_pd(m[8]);
    const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
    // Without a source both limits are 0, so no lane can be inside and the pixels written are all
    // 0.
    const __m256d swd = _mm256_set1_pd(in ? sw : 0), shd = _mm256_set1_pd(in ? sh : 0);
    const __m256d swStride = _mm256_set1_pd(sw);
    int j = 0;
    // For a count of 10 the loop draws pixels 0 to 7 and returns 8; pixels 8 and 9 are left to the
    // caller.
    for (; j + 4 <= count; j += 4) {
        const __m256d w = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(cx6 + j), vmy7), m8);
        const __m256d wZero = _mm256_cmp_pd(w, zero, _CMP_EQ_OQ);
        // The division runs in every lane, also where w is 0, and the blend then replaces the
        // infinity of that lane with 1.
        const __m256d factor = _mm256_blendv_pd(_mm256_div_pd(one, w), one, wZero);
        const __m256d u = _mm256_mul_pd(factor, _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(cx0 + j), vmy1), m2));
        const __m256d v = _mm256_mul_pd(factor, _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(cx3 + j), vmy4), m5));
        // Half to even means that 2.5 goes to 2 and 3.5 to 4. A position of -0.5 rounds to -0,
        // which still passes the >= 0 test and so shows column 0.
        const __m256d ru = _mm256_round_pd(u, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m256d rv = _mm256_round_pd(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        // Ordered comparisons: NaN is never inside.
        const __m256d inside = _mm256_and_pd(
            _mm256_and_pd(_mm256_cmp_pd(ru, zero, _CMP_GE_OQ), _mm256_cmp_pd(ru, swd, _CMP_LT_OQ)),
            _mm256_and_pd(_mm256_cmp_pd(rv, zero, _CMP_GE_OQ), _mm256_cmp_pd(rv, shd, _CMP_LT_OQ)));
        // The index rv * width + ru is exact in double (below 2^31) for every inside lane; the
        // other lanes are replaced by 0 before the conversion and masked off in the gather.
        const __m256d index = _mm256_and_pd(_mm256_add_pd(_mm256_mul_pd(rv, swStride), ru), inside);
        const __m128i idx = _mm256_cvttpd_epi32(index);
        // The 64-bit comparison masks have to shrink to 32 bits for the gather. Anding with 1.0
        // leaves 1.0 or 0.0, which converts to 1 or 0, and 0 - 1 then sets every bit, including
        // the top bit that the gather tests.
        const __m128i mask = _mm256_cvtpd_epi32(_mm256_and_pd(inside, one)); // 1 where inside
        const __m128i maskBits = _mm_sub_epi32(_mm_setzero_si128(), mask);   // all ones where inside
        // A lane whose mask is clear takes its value from the zero operand and reads no memory, so
        // the replacement index 0 is never fetched.
        const __m128i pixels = in ? _mm_mask_i32gather_epi32(_mm_setzero_si128(), reinterpret_cast<const int*>(in),
                                                             idx, maskBits, 4)
                                  : _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + j), pixels);
    }
    return j;
}

// Lanes with 0 <= a < limit (NaN never).
__attribute__((target("avx2"))) inline __m256d InRange(__m256d a, __m256d limit)
{
    return _mm256_and_pd(_mm256_cmp_pd(a, _mm256_setzero_pd(), _CMP_GE_OQ), _mm256_cmp_pd(a, limit, _CMP_LT_OQ));
}

// The pixels (x, y) of the lanes marked inside, 0 for the others.
__attribute__((target("avx2"))) inline __m128i GatherPixels(const int* base, __m256d x, __m256d y, __m256d width,
                                                            __m256d inside)
{
    // Pixels are stored row after row: with a width of 100, x = 3 and y = 2 give index 203.
    const __m256d index = _mm256_and_pd(_mm256_add_pd(_mm256_mul_pd(y, width), x), inside);
    const __m128i idx = _mm256_cvttpd_epi32(index);
    const __m128i maskBits =
        _mm_sub_epi32(_mm_setzero_si128(), _mm256_cvtpd_epi32(_mm256_and_pd(inside, _mm256_set1_pd(1.0))));
    return _mm_mask_i32gather_epi32(_mm_setzero_si128(), base, idx, maskBits, 4);
}

// Bilinear rendering of one row, four pixels at a time; per byte the scalar expression
// (p00 + (p10 - p00) fu) (1 - fv) + fv (p01 + fu (p11 - p01)), truncated, in the same order.
__attribute__((target("avx2"))) int BilinearRowAvx2(const double* cx0, const double* cx3, const double* cx6,
                                                    int count, double my1, double my4, double my7, const double* m,
                                                    const std::uint32_t* in, int sw, int sh, std::uint32_t* row)
{
    // Reporting no pixels done leaves the whole row to the scalar loop, which fills it with zeros
    // because its limits are 0 without a source.
    if (!in)
        return 0;
    const __m256d vmy1 = _mm256_set1_pd(my1), vmy4 = _mm256_set1_pd(my4), vmy7 = _mm256_set1_pd(my7);
    const __m256d m2 = _mm256_set1_pd(m[2]), m5 = _mm256_set1_pd(m[5]), m8 = _mm256_set1_pd(m[8]);
    const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
    const __m256d swd = _mm256_set1_pd(sw), shd = _mm256_set1_pd(sh);
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const int* base = reinterpret_cast<const int*>(in);
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        const __m256d w = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(cx6 + j), vmy7), m8);
        const __m256d wZero = _mm256_cmp_pd(w, zero, _CMP_EQ_OQ);
        const __m256d factor = _mm256_blendv_pd(_mm256_div_pd(one, w), one, wZero);
        __m256d u = _mm256_mul_pd(factor, _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(cx0 + j), vmy1), m2));
        __m256d v = _mm256_mul_pd(factor, _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(cx3 + j), vmy4), m5));
        // Lanes whose position is not finite give transparent black, as in the scalar loop:
        // their weights become 0 and all four samples count as outside.
        const __m256d finite = _mm256_and_pd(_mm256_cmp_pd(_mm256_sub_pd(u, u), zero, _CMP_EQ_OQ),
                                             _mm256_cmp_pd(_mm256_sub_pd(v, v), zero, _CMP_EQ_OQ));
        // A finite value minus itself is 0, while infinity or NaN minus itself is NaN and fails
        // the comparison; that is how the mask was formed. Clearing the rejected lanes keeps NaN
        // out of the weights.
        u = _mm256_and_pd(u, finite);
        v = _mm256_and_pd(v, finite);
        // Floor is needed rather than truncation: u = -0.25 gives column -1 with weight 0.75 for
        // column 0, so the picture fades out across its left edge.
        const __m256d iu = _mm256_floor_pd(u), iv = _mm256_floor_pd(v);
        const __m256d fu = _mm256_sub_pd(u, iu), fv = _mm256_sub_pd(v, iv);
        const __m256d iu1 = _mm256_add_pd(iu, one), iv1 = _mm256_add_pd(iv, one);
        // A lane that was not finite now holds position 0, which would pass as a real pixel.
        // Masking the column tests is enough, since each sample needs both its column and its row
        // test.
        const __m256d u0 = _mm256_and_pd(InRange(iu, swd), finite), u1 = _mm256_and_pd(InRange(iu1, swd), finite);
        const __m256d v0 = InRange(iv, shd), v1 = InRange(iv1, shd);
        // The names give the column step and then the row step: q10 is the right neighbour, q01
        // the one below. Samples outside the source come back as 0, so edges blend towards
        // transparent black.
        const __m128i q00 = GatherPixels(base, iu, iv, swd, _mm256_and_pd(u0, v0));
        const __m128i q10 = GatherPixels(base, iu1, iv, swd, _mm256_and_pd(u1, v0));
        const __m128i q01 = GatherPixels(base, iu, iv1, swd, _mm256_and_pd(u0, v1));
        const __m128i q11 = GatherPixels(base, iu1, iv1, swd, _mm256_and_pd(u1, v1));
        const __m256d oneMinusFv = _mm256_sub_pd(one, fv);
        __m128i result = _mm_setzero_si128();
        // The four bytes of a pixel are blended independently, alpha like the colours, and put
        // back at the shift they came from.
        for (int shift = 0; shift < 32; shift += 8) {
            const __m128i sh128 = _mm_cvtsi32_si128(shift);
            const __m256d p00 = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srl_epi32(q00, sh128), byteMask));
            const __m256d p10 = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srl_epi32(q10, sh128), byteMask));
            const __m256d p01 = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srl_epi32(q01, sh128), byteMask));
            const __m256d p11 = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srl_epi32(q11, sh128), byteMask));
            // With p00 = 100, p10 = 200 and fu = 0.25, top is 125. If the lower row is 0 and fv is
            // 0.5, value is 62.5 and the stored byte is 62.
            const __m256d top = _mm256_add_pd(p00, _mm256_mul_pd(_mm256_sub_pd(p10, p00), fu));
            const __m256d bottom = _mm256_add_pd(p01, _mm256_mul_pd(fu, _mm256_sub_pd(p11, p01)));
            const __m256d value = _mm256_add_pd(_mm256_mul_pd(top, oneMinusFv), _mm256_mul_pd(fv, bottom));
            __m128i b = _mm256_cvttpd_epi32(value);
            // The clamp has to come before the shift, or a value outside 0..255 would spill into
            // the neighbouring bytes.
            b = _mm_min_epi32(_mm_max_epi32(b, _mm_setzero_si128()), byteMask);
            result = _mm_or_si128(result, _mm_sll_epi32(b, sh128));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + j), result);
    }
    return j;
}

// The helpers carry the same target as the row routine, so that they can be inlined into it. Code
// with this target may run only after HaveAvx512DeformQuad has returned true.
#define LW_QUAD_AVX512 __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512vbmi")))

// Lanes with 0 <= a < limit (NaN never).
LW_QUAD_AVX512 inline __mmask8 InRange512(__m512d a, __m512d limit)
{
    return _mm512_cmp_pd_mask(a, _mm512_setzero_pd(), _CMP_GE_OQ) & _mm512_cmp_pd_mask(a, limit, _CMP_LT_OQ);
}

// The pixels (x, y) of the lanes marked inside, 0 for the others.
LW_QUAD_AVX512 inline __m256i GatherPixels512(const int* base, __m512d x, __m512d y, __m512d width, __mmask8 inside)
{
    // The masked conversion itself zeroes the lanes that are not inside, so the index needs no
    // separate AND as in GatherPixels.
    const __m256i idx = _mm512_maskz_cvttpd_epi32(inside, _mm512_add_pd(_mm512_mul_pd(y, width), x));
    const __m256i lanes = _mm512_maskz_cvttpd_epi32(inside, _mm512_set1_pd(-1.0)); // all ones where inside
    return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, idx, lanes, 4);
}

// The pixel pairs at base + a and base + b in the two 64-bit lanes.
LW_QUAD_AVX512 inline __m128i QuadTwoPairs(const int* a, const int* b)
{
    // Each load takes exactly 8 bytes, two neighbouring pixels, and needs no alignment. The second
    // pixel of the pair must therefore lie inside the source too.
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(b)));
}

// The pixel pairs base[at[k] + offset], base[at[k] + offset + 1] of k = 0..7, a pair to each
// 64-bit lane.
LW_QUAD_AVX512 inline __m512i QuadPairs512(const int* base, const int* at, int offset)
{
    // Offset 0 reads the upper row of the samples and an offset of one source width reads the row
    // below, with the same positions in at.
    const int* p = base + offset;
    const __m256i low = _mm256_inserti128_si256(_mm256_castsi128_si256(QuadTwoPairs(p + at[0], p + at[1])),
                                                QuadTwoPairs(p + at[2], p + at[3]), 1);
    const __m256i high = _mm256_inserti128_si256(_mm256_castsi128_si256(QuadTwoPairs(p + at[4], p + at[5])),
                                                 QuadTwoPairs(p + at[6], p + at[7]), 1);
    // The masks count 64-bit lanes: 0x0F keeps pairs 0 to 3 in the lower half and 0xF0 puts pairs
    // 4 to 7 in the upper half, so lane k belongs to output pixel k.
    const __m512i lower = _mm512_maskz_inserti64x4(0x0F, _mm512_setzero_si512(), low, 0);
    return _mm512_mask_inserti64x4(lower, 0xF0, lower, high, 1);
}

// The bytes at `at` (0..7) of each 64-bit lane of the pairs as the doubles 2^52 + byte: the byte
// put into the low mantissa bits of 2^52 by one byte permute (the exponent bytes come from the
// second table). Differences of two such values are exact byte differences.
LW_QUAD_AVX512 inline __m512d QuadBiasedByte(__m512i pairs, int at)
{
    // Byte 0 of each lane from the pairs, bytes 1..5 zero, bytes 6 and 7 the exponent 0x43 0x30.
    const long long zero = 64, e1 = 65, e2 = 66;
    // Each byte of this value is a table index for one byte of the result, lowest first: 0 to 63
    // pick from the pairs, 64 and up from the exponent table.
    const long long lane = at | zero << 8 | zero << 16 | zero << 24 | zero << 32 | zero << 40 | e1 << 48 | e2 << 56;
    // Adding 8 per lane moves only the lowest index byte to that lane's own pair: for lane 3 and
    // at = 2 it becomes 26. The largest sum is 7 + 56 = 63, so no carry reaches the indices above
    // it, and all lanes share the same three table bytes.
    const __m512i index = _mm512_add_epi64(_mm512_set1_epi64(lane), _mm512_set_epi64(56, 48, 40, 32, 24, 16, 8, 0));
    // In memory order the first bytes of this table are 0x00, 0x30 and 0x43, found at indices 64,
    // 65 and 66. They give each double the top bits 0x4330, the encoding of 2^52.
    const __m512i exponent = _mm512_maskz_set1_epi32(0x0001, 0x00433000);
    return _mm512_castsi512_pd(_mm512_permutex2var_epi8(pairs, index, exponent));
}

// BilinearRowAvx2 eight pixels at a time, with the same operations in the same order.
LW_QUAD_AVX512 int BilinearRowAvx512(const double* cx0, const double* cx3, const double* cx6, int count, double my1,
                                     double my4, double my7, const double* m, const std::uint32_t* in, int sw, int sh,
                                     std::uint32_t* row)
{
    if (!in)
        return 0;
    const __m512d vmy1 = _mm512_set1_pd(my1), vmy4 = _mm512_set1_pd(my4), vmy7 = _mm512_set1_pd(my7);
    const __m512d m2 = _mm512_set1_pd(m[2]), m5 = _mm512_set1_pd(m[5]), m8 = _mm512_set1_pd(m[8]);
    const __m512d one = _mm512_set1_pd(1.0), zero = _mm512_setzero_pd();
    const __m512d swd = _mm512_set1_pd(sw), shd = _mm512_set1_pd(sh);
    const __m256i byteMax = _mm256_set1_epi32(0xFF), none = _mm256_setzero_si256();
    const int* base = reinterpret_cast<const int*>(in);
    int j = 0;
    // Up to seven pixels can remain; Render finishes them in the scalar loop, not with the AVX2
    // routine.
    for (; j + 8 <= count; j += 8) {
        const __m512d w = _mm512_add_pd(_mm512_add_pd(_mm512_loadu_pd(cx6 + j), vmy7), m8);
        // The masked move puts 1 into the lanes where w is 0, as the blend in BilinearRowAvx2
        // does.
        const __m512d factor =
            _mm512_mask_mov_pd(_mm512_maskz_div_pd(0xFF, one, w), _mm512_cmp_pd_mask(w, zero, _CMP_EQ_OQ), one);
        __m512d u = _mm512_mul_pd(factor, _mm512_add_pd(_mm512_add_pd(_mm512_loadu_pd(cx0 + j), vmy1), m2));
        __m512d v = _mm512_mul_pd(factor, _mm512_add_pd(_mm512_add_pd(_mm512_loadu_pd(cx3 + j), vmy4), m5));
        // Lanes whose position is not finite give transparent black, as in the scalar loop:
        // their weights become 0 and all four samples count as outside.
        const __mmask8 finite = _mm512_cmp_pd_mask(_mm512_sub_pd(u, u), zero, _CMP_EQ_OQ) &
                                _mm512_cmp_pd_mask(_mm512_sub_pd(v, v), zero, _CMP_EQ_OQ);
        u = _mm512_maskz_mov_pd(finite, u);
        v = _mm512_maskz_mov_pd(finite, v);
        const __m512d iu = _mm512_maskz_roundscale_pd(0xFF, u, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m512d iv = _mm512_maskz_roundscale_pd(0xFF, v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m512d fu = _mm512_sub_pd(u, iu), fv = _mm512_sub_pd(v, iv);
        const __m512d iu1 = _mm512_add_pd(iu, one), iv1 = _mm512_add_pd(iv, one);
        const __mmask8 u0 = InRange512(iu, swd) & finite, u1 = InRange512(iu1, swd) & finite;
        const __mmask8 v0 = InRange512(iv, shd), v1 = InRange512(iv1, shd);
        const __m512d oneMinusFv = _mm512_sub_pd(one, fv);
        __m256i result = none;
        // One outside sample or one position that is not finite in any of the eight lanes sends
        // the whole group to the masked gathers below. The test is what permits the unmasked pair
        // loads, which read all four samples of every lane.
        if ((u0 & u1 & v0 & v1) == 0xFF) {
            // All four samples inside: each pair of neighbours in a row is one 64-bit load.
            // The pairs are read one by one: a vector gather costs more than eight plain loads.
            alignas(32) int at[8];
            // This is the aligned store, which is why the array is declared with 32-byte
            // alignment.
            _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                               _mm512_maskz_cvttpd_epi32(0xFF, _mm512_add_pd(_mm512_mul_pd(iv, swd), iu)));
            const __m512i upper = QuadPairs512(base, at, 0), lower = QuadPairs512(base, at, sw);
            const __m512d bias = _mm512_set1_pd(4503599627370496.0); // 2^52
            // value lies in 0..255 + 1e-12 (a weighted mean of bytes), so it needs no clamping.
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k) {
                // Within a lane, bytes 0 to 3 belong to the left pixel and 4 to 7 to its right
                // neighbour, so k + 4 is the same channel one column further on.
                const __m512d b00 = QuadBiasedByte(upper, k), b10 = QuadBiasedByte(upper, k + 4);
                const __m512d b01 = QuadBiasedByte(lower, k), b11 = QuadBiasedByte(lower, k + 4);
                // Only the left samples are needed as plain values. In the differences below, the
                // two biases cancel, so the right samples never have 2^52 subtracted.
                const __m512d p00 = _mm512_sub_pd(b00, bias), p01 = _mm512_sub_pd(b01, bias);
                const __m512d top = _mm512_add_pd(p00, _mm512_mul_pd(_mm512_sub_pd(b10, b00), fu));
                const __m512d bottom = _mm512_add_pd(p01, _mm512_mul_pd(fu, _mm512_sub_pd(b11, b01)));
                const __m512d value = _mm512_add_pd(_mm512_mul_pd(top, oneMinusFv), _mm512_mul_pd(fv, bottom));
                result = _mm256_or_si256(result, _mm256_slli_epi32(_mm512_maskz_cvttpd_epi32(0xFF, value), 8 * k));
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + j), result);
            continue;
        }
        const __m256i q00 = GatherPixels512(base, iu, iv, swd, u0 & v0);
        const __m256i q10 = GatherPixels512(base, iu1, iv, swd, u1 & v0);
        const __m256i q01 = GatherPixels512(base, iu, iv1, swd, u0 & v1);
        const __m256i q11 = GatherPixels512(base, iu1, iv1, swd, u1 & v1);
        for (int shift = 0; shift < 32; shift += 8) {
            // Byte shift / 8 of every pixel into its low byte, the others zero.
            const int k = shift / 8;
            // The shuffle works within each 128-bit half, so the four selectors appear twice. A
            // selector byte of 0x80 writes zero, which leaves the chosen byte as a 32-bit number:
            // for k = 1 the sources are bytes 1, 5, 9 and 13 of each half.
            const __m256i pick = _mm256_set_epi32(
                static_cast<int>(0x80808000u | static_cast<unsigned>(12 + k)), static_cast<int>(0x80808000u | static_cast<unsigned>(8 + k)),
                static_cast<int>(0x80808000u | static_cast<unsigned>(4 + k)), static_cast<int>(0x80808000u | static_cast<unsigned>(k)),
                static_cast<int>(0x80808000u | static_cast<unsigned>(12 + k)), static_cast<int>(0x80808000u | static_cast<unsigned>(8 + k)),
                static_cast<int>(0x80808000u | static_cast<unsigned>(4 + k)), static_cast<int>(0x80808000u | static_cast<unsigned>(k)));
            const __m512d p00 = _mm512_maskz_cvtepi32_pd(0xFF, _mm256_shuffle_epi8(q00, pick));
            const __m512d p10 = _mm512_maskz_cvtepi32_pd(0xFF, _mm256_shuffle_epi8(q10, pick));
            const __m512d p01 = _mm512_maskz_cvtepi32_pd(0xFF, _mm256_shuffle_epi8(q01, pick));
            const __m512d p11 = _mm512_maskz_cvtepi32_pd(0xFF, _mm256_shuffle_epi8(q11, pick));
            const __m512d top = _mm512_add_pd(p00, _mm512_mul_pd(_mm512_sub_pd(p10, p00), fu));
            const __m512d bottom = _mm512_add_pd(p01, _mm512_mul_pd(fu, _mm512_sub_pd(p11, p01)));
            const __m512d value = _mm512_add_pd(_mm512_mul_pd(top, oneMinusFv), _mm512_mul_pd(fv, bottom));
            __m256i b = _mm512_maskz_cvttpd_epi32(0xFF, value);
            b = _mm256_min_epi32(_mm256_max_epi32(b, none), byteMax);
            result = _mm256_or_si256(result, _mm256_sll_epi32(b, _mm_cvtsi32_si128(shift)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + j), result);
    }
    return j;
}

// Truncation toward zero, compared in double first: saturated to the 32-bit range, NaN as 0.
std::int32_t TruncSaturated(double v)
{
    if (!(v == v))
        return 0;
    // Converting a double outside the 32-bit range is undefined in C++, so the limits are tested
    // before the cast: 3e9 gives 2147483647, and infinities end at the limits as well.
    if (v >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

bool Finite(const P2D& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

// A Render call already under way keeps the path it chose; the new setting counts from the next
// call.
void DeformQuadForceScalarPath(bool scalar)
{
    g_forceScalar = scalar;
}

void DeformQuadLimitVectorBits(int bits)
{
    g_vectorBits = bits;
}

void DeformQuad::InitFromRect(const GRect& r)
{
    // The edges are widened to 64 bits before subtracting, since the difference may not fit in 32:
    // from -2000000000 to 2000000000 is 4000000000.
    width = static_cast<double>(static_cast<std::int64_t>(r.right) - r.left);
    height = static_cast<double>(static_cast<std::int64_t>(r.bottom) - r.top);
    // The corners run around the outline: left top, right top, right bottom, left bottom. The turn
    // test and the matrix setup in Update rely on this order.
    corners[0] = P2D(r.left, r.top);
    corners[1] = P2D(r.right, r.top);
    corners[2] = P2D(r.right, r.bottom);
    corners[3] = P2D(r.left, r.bottom);
    Update();
}

// The new position is kept even when Update finds the quad invalid, so a later move can make it
// drawable again. The same holds for the other setters.
void DeformQuad::SetCorner(int i, const P2D& p)
{
    corners[Wrap(i)] = p;
    Update();
}

// Edge i runs from corner i to the next one, so edge 3 joins corner 3 to corner 0.
void DeformQuad::SetEdge(int i, const P2D& p, const P2D& q)
{
    corners[Wrap(i)] = p;
    corners[Wrap(i + 1)] = q;
    Update();
}

void DeformQuad::SetThreeCorners(int i, const P2D& p, const P2D& q, const P2D& r)
{
    corners[Wrap(i)] = p;
    corners[Wrap(i + 1)] = q;
    corners[Wrap(i + 2)] = r;
    Update();
}

void DeformQuad::SetCorners(int i, const P2D& p0, const P2D& p1, const P2D& p2, const P2D& p3)
{
    corners[Wrap(i)] = p0;
    corners[Wrap(i + 1)] = p1;
    corners[Wrap(i + 2)] = p2;
    corners[Wrap(i + 3)] = p3;
    Update();
}

// Width and height stay as they are, because they describe the rectangle being mapped and not the
// size at which it is drawn.
void DeformQuad::Offset(const P2D& v)
{
    for (P2D& c : corners)
        c = c + v;
    Update();
}

// Mirrors about the middle of the corners' extent: with x from 10 to 30 the middle is 20, so 10
// becomes 30 and 25 becomes 15. The corners keep their numbers, which reverses all four turns
// together, and Update still finds them equal in direction.
void DeformQuad::FlipHorizontal()
{
    double lo = corners[0].x, hi = corners[0].x;
    for (const P2D& c : corners) {
        // When one operand is NaN, fmin and fmax return the other, so a NaN corner does not spoil
        // the extent of the rest.
        lo = std::fmin(lo, c.x);
        hi = std::fmax(hi, c.x);
    }
    const double mid = lo + (hi - lo) * 0.5;
    for (P2D& c : corners)
        c.x = 2 * mid - c.x;
    Update();
}

void DeformQuad::FlipVertical()
{
    double lo = corners[0].y, hi = corners[0].y;
    for (const P2D& c : corners) {
        lo = std::fmin(lo, c.y);
        hi = std::fmax(hi, c.y);
    }
    const double mid = lo + (hi - lo) * 0.5;
    // Only y changes, so the extent from top to bottom remains the same while the picture turns
    // upside down.
    for (P2D& c : corners)
        c.y = 2 * mid - c.y;
    Update();
}

// Turns the existing matrix about centre: shift centre to the origin, rotate, shift back. Update
// is not called, so the validity flag stays as it was, and width and height are unchanged.
void DeformQuad::Rotate(double angle, const P2D& centre)
{
    matrix.Translate(-centre.x, -centre.y);
    matrix.Rotate(angle);
    matrix.Translate(centre.x, centre.y);
    // The inverse must follow every change of the matrix: Render takes its bounds from one and its
    // sampling positions from the other.
    inverse = matrix;
    inverse.Invert();
    // The corners are recomputed as the images of the rectangle's own corners, in the order
    // InitFromRect uses, so that later edits start from the turned shape.
    corners[0] = matrix.Transform(P2D(0, 0));
    corners[1] = matrix.Transform(P2D(width, 0));
    corners[2] = matrix.Transform(P2D(width, height));
    corners[3] = matrix.Transform(P2D(0, height));
}

GRect DeformQuad::GetBounds() const
{
    const P2D pts[4] = {matrix.Transform(P2D(0, 0)), matrix.Transform(P2D(width, 0)),
                        matrix.Transform(P2D(width, height)), matrix.Transform(P2D(0, height))};
    // Starting from opposite infinities lets the first comparable point set both extremes. If
    // every coordinate is NaN, the minimum saturates to the largest integer and the maximum to the
    // smallest, a negative size that BoundsFitMap rejects.
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const P2D& p : pts) {
        // NaN fails every comparison and so never becomes an extreme.
        if (p.x < minX)
            minX = p.x;
        if (p.x > maxX)
            maxX = p.x;
        if (p.y < minY)
            minY = p.y;
        if (p.y > maxY)
            maxY = p.y;
    }
    // Truncation goes toward zero, so 10.7 becomes 10 and -10.7 becomes -10. Render uses the
    // resulting left and top as the position of its first pixel.
    return GRect(TruncSaturated(minX), TruncSaturated(minY), TruncSaturated(maxX), TruncSaturated(maxY));
}

bool DeformQuad::BoundsFitMap() const
{
    // Saturated bounds can span from -2147483648 to 2147483647, a width of 4294967295, hence the
    // 64-bit differences and the range test before narrowing.
    const GRect b = GetBounds();
    const std::int64_t w = static_cast<std::int64_t>(b.right) - b.left;
    const std::int64_t h = static_cast<std::int64_t>(b.bottom) - b.top;
    if (w < 0 || h < 0 || w > std::numeric_limits<std::int32_t>::max() || h > std::numeric_limits<std::int32_t>::max())
        return false;
    return PixMap::ByteSizeFor(PixFormatARGB32, GSize(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h))) >= 0;
}

// Compares corners and size only, not the matrices or the validity flag. NaN equals nothing, so a
// quad with a NaN corner differs even from itself.
bool DeformQuad::Differs(const DeformQuad& other) const
{
    for (int i = 0; i < 4; ++i)
        if (!(corners[i].x == other.corners[i].x) || !(corners[i].y == other.corners[i].y))
            return true;
    return !(width == other.width) || !(height == other.height);
}

// A quad is valid when its corners are finite and all four turns go the same way, which makes it
// strictly convex. A square of side 10 gives a cross of 100 at each step. Pulling its corner 2
// from (10, 10) to (2, 2) gives 20 and then -60, so it becomes invalid.
void DeformQuad::Update()
{
    valid = true;
    double firstCross = 0;
    for (int i = 0; i < 4 && valid; ++i) {
        const P2D p = corners[i];
        const P2D q = corners[Wrap(i + 1)];
        const P2D r = corners[Wrap(i + 2)];
        // Each corner is tested when its turn as p comes. Until then q or r may still be infinite,
        // which is why the cross has its own NaN test.
        if (!Finite(p)) {
            valid = false; // a corner at no finite place cannot be drawn
            break;
        }
        const P2D a = p - q;
        const P2D b = q - r;
        const double cross = a.x * b.y - a.y * b.x;
        // A cross that is not a number (infinite sides cancelling) has no turn direction.
        if (cross == 0 || cross != cross)
            valid = false;
        else if (i == 0)
            firstCross = cross;
        else if ((cross > 0) != (firstCross > 0))
            valid = false;
    }
    // An invalid quad keeps the matrix and inverse of its last valid state; Render checks the flag
    // before it uses them.
    if (!valid)
        return;
    const GRect rect(0, 0, TruncSaturated(width), TruncSaturated(height));
    // The corners are passed row by row, top pair and then bottom pair, so 3 comes before 2
    // although the array runs around the outline.
    matrix.SetRectToQuad(rect, corners[0], corners[1], corners[3], corners[2]);
    inverse = matrix;
    inverse.Invert();
}

// Pixel (0, 0) of dst stands for the left top of GetBounds, and the size of dst decides how much
// is drawn. Quality 0 takes the nearest pixel and 1 blends four; other values leave dst untouched
// if the quad is valid.
void DeformQuad::Render(PixMapARGB32& dst, const PixMapARGB32& src, char quality) const
{
    const int dw = dst.GetWidth();
    const int dh = dst.GetHeight();
    std::uint32_t* out = dst.GetBits();
    if (!out || dw <= 0 || dh <= 0)
        return;
    if (!valid) {
        std::memset(out, 0, static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4);
        return;
    }
    if (quality != 0 && quality != 1)
        return;

    const GRect b = GetBounds();
    const double* m = inverse.m;
    // The products of the column and row coordinates are the same for every row and column;
    // precomputing them keeps each pixel's sums in the stated order: (m6 x + m7 y) + m8, and so on.
    std::vector<double> cols;
    // Nothing has been written to dst yet, so a failed allocation leaves its contents as they
    // were.
    try {
        cols.resize(static_cast<size_t>(dw) * 3);
    } catch (const std::bad_alloc&) {
        return;
    }
    // One block holds three tables of dw entries each: the column terms for u, for v and for the
    // divisor w.
    double* cx0 = cols.data();
    double* cx3 = cx0 + dw;
    double* cx6 = cx3 + dw;
    for (int j = 0; j < dw; ++j) {
        const double x = static_cast<double>(static_cast<std::int64_t>(b.left) + j);
        cx0[j] = m[0] * x;
        cx3[j] = m[3] * x;
        cx6[j] = m[6] * x;
    }
    const bool avx2 = HaveAvx2() && !g_forceScalar && g_vectorBits >= 256;
    // The wider path also requires the AVX2 one, so forcing the scalar loop switches off both. It
    // serves only the bilinear quality; nearest-pixel rows stay with AVX2.
    const bool avx512 = avx2 && HaveAvx512DeformQuad() && g_vectorBits >= 512;
    const int sw = src.GetWidth();
    const int sh = src.GetHeight();
    const std::uint32_t* in = src.GetBits();
    const double swd = in ? sw : 0;
    const double shd = in ? sh : 0;

    // Calls on different row ranges may run at the same time: the tables, the matrix and the
    // source are only read, and each call writes just its own rows of dst.
    auto renderRows = [&](int y0, int y1) {
        for (int i = y0; i < y1; ++i) {
            const double y = static_cast<double>(static_cast<std::int64_t>(b.top) + i);
            const double my1 = m[1] * y, my4 = m[4] * y, my7 = m[7] * y;
            std::uint32_t* row = out + static_cast<size_t>(i) * static_cast<size_t>(dw);
            int first = 0;
            if (quality == 0 && avx2)
                first = NearestRowAvx2(cx0, cx3, cx6, dw, my1, my4, my7, m, in, sw, sh, row);
            else if (quality == 1 && avx512)
                first = BilinearRowAvx512(cx0, cx3, cx6, dw, my1, my4, my7, m, in, sw, sh, row);
            else if (quality == 1 && avx2)
                first = BilinearRowAvx2(cx0, cx3, cx6, dw, my1, my4, my7, m, in, sw, sh, row);
            // Starts where the vector routine stopped, or at 0 when none ran.
            for (int j = first; j < dw; ++j) {
                const double w = cx6[j] + my7 + m[8];
                const double factor = w == 0 ? 1.0 : 1 / w;
                const double u = factor * (cx0[j] + my1 + m[2]);
                const double v = factor * (cx3[j] + my4 + m[5]);
                if (quality == 0) {
                    const double ru = std::nearbyint(u);
                    const double rv = std::nearbyint(v);
                    // Compared as doubles, so huge and non-finite positions are simply outside.
                    if (ru >= 0 && ru < swd && rv >= 0 && rv < shd)
                        row[j] = in[static_cast<size_t>(rv) * sw + static_cast<size_t>(ru)];
                    else
                        row[j] = 0;
                    continue;
                }
                if (!std::isfinite(u) || !std::isfinite(v)) {
                    row[j] = 0;
                    continue;
                }
                const double iu = std::floor(u);
                const double iv = std::floor(v);
                const double fu = u - iu;
                const double fv = v - iv;
                const bool u0 = iu >= 0 && iu < swd, u1 = iu + 1 >= 0 && iu + 1 < swd;
                const bool v0 = iv >= 0 && iv < shd, v1 = iv + 1 >= 0 && iv + 1 < shd;
                // Besides saving work, this exit bounds the conversions below: past it, iu lies
                // between -1 and the last column and iv between -1 and the last row, so both fit
                // an integer.
                if (!((u0 || u1) && (v0 || v1))) {
                    row[j] = 0;
                    continue;
                }
                const std::int64_t ku = static_cast<std::int64_t>(iu);
                const std::int64_t kv = static_cast<std::int64_t>(iv);
                // The source is indexed only when the sample is inside; its coordinates may
                // otherwise be -1 or one past the end.
                auto at = [&](bool inside, std::int64_t x, std::int64_t yy) -> std::uint32_t {
                    return inside ? in[yy * sw + x] : 0u;
                };
                const std::uint32_t q00 = at(u0 && v0, ku, kv);
                const std::uint32_t q10 = at(u1 && v0, ku + 1, kv);
                const std::uint32_t q01 = at(u0 && v1, ku, kv + 1);
                const std::uint32_t q11 = at(u1 && v1, ku + 1, kv + 1);
                std::uint32_t pixel = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const int p00 = (q00 >> shift) & 0xFF, p10 = (q10 >> shift) & 0xFF;
                    const int p01 = (q01 >> shift) & 0xFF, p11 = (q11 >> shift) & 0xFF;
                    const double value = (p00 + (p10 - p00) * fu) * (1 - fv) + fv * (p01 + fu * (p11 - p01));
                    int byte = static_cast<int>(value);
                    byte = byte < 0 ? 0 : byte > 255 ? 255 : byte;
                    pixel |= static_cast<std::uint32_t>(byte) << shift;
                }
                row[j] = pixel;
            }
        }
    };
    // The pixel count is multiplied in 64 bits, because the product of width and height can exceed
    // an int.
    const int threads = PixelThreadsFor(static_cast<long long>(dw) * dh, 1 << 17);
    ParallelChunks(threads, dh, 16, [&](int, int y0, int y1) { renderRows(y0, y1); });
}

// The order is size, corners, matrix, inverse and one flag byte, and Read depends on it. A failure
// stops at once, with the earlier parts already in the stream.
bool DeformQuad::Write(GStream& stream) const
{
    if (!WriteDoubleLE(stream, width) || !WriteDoubleLE(stream, height))
        return false;
    for (const P2D& c : corners)
        if (!c.Write(stream))
            return false;
    if (!matrix.Write(stream) || !inverse.Write(stream))
        return false;
    const unsigned char flag = valid ? 1 : 0;
    return stream.Write(&flag, 1) == 1;
}

// Everything is read into a temporary that replaces this quad only at the end, so a short or
// failed read leaves the quad unchanged.
bool DeformQuad::Read(GStream& stream)
{
    DeformQuad q;
    if (!ReadDoubleLE(stream, q.width) || !ReadDoubleLE(stream, q.height))
        return false;
    for (P2D& c : q.corners)
        if (!c.Read(stream))
            return false;
    if (!q.matrix.Read(stream) || !q.inverse.Read(stream))
        return false;
    unsigned char flag = 0;
    if (stream.Read(&flag, 1) != 1)
        return false;
    q.valid = flag != 0;
    // The stored flag can be lowered here but not raised: a size or corner that is not finite
    // makes the quad invalid whatever the stream says. The matrices are taken as stored, without a
    // call to Update.
    if (!std::isfinite(q.width) || !std::isfinite(q.height))
        q.valid = false;
    for (const P2D& c : q.corners)
        if (!Finite(c))
            q.valid = false;
    *this = q;
    return true;
}
