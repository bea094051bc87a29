/*
 * Keeps running sums of pixel windows and turns them into average pixels, in three steps that can
 * be chained: UpdateColumns adds an entering row to per-column sums and takes a leaving row off
 * them, SlideRow gathers neighbouring columns into window sums, and DivideSums divides these by
 * their pixel counts. The sums pass between the steps in arrays the caller supplies, and nothing
 * is kept here between calls. The path argument picks a scalar or a vector loop for each step. The
 * vector updates and divisions hand the pixels left after their last full group to the scalar
 * loop.
 */
#include "effects/WindowSums.h"

#include <immintrin.h>

#include "effects/Avx512Ops.h"

namespace windowsums {

namespace {

// Byte c of a pixel feeds lane c, so a byte of 200 entering while one of 50 leaves raises the lane
// by 150.
void UpdateScalar(std::int32_t* lanes, const std::uint32_t* add, const std::uint32_t* drop, int n)
{
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c) {
            const int a = add ? static_cast<int>(add[i] >> (8 * c) & 0xFF) : 0;
            const int d = drop ? static_cast<int>(drop[i] >> (8 * c) & 0xFF) : 0;
            lanes[4 * i + c] += a - d;
        }
}

LW_TARGET_AVX2 void UpdateAvx2(std::int32_t* lanes, const std::uint32_t* add, const std::uint32_t* drop, int n)
{
    int i = 0;
    // Two pixels are eight bytes and widen to the eight lanes of one register. The 64-bit loads
    // take exactly those bytes, so nothing beyond the row is read.
    for (; i + 2 <= n; i += 2) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 4 * i));
        if (add)
            v = _mm256_add_epi32(v, _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(add + i))));
        if (drop)
            v = _mm256_sub_epi32(v, _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(drop + i))));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes + 4 * i), v);
    }
    // The scalar rest is compiled without AVX: clear the vector registers' upper halves first.
    _mm256_zeroupper();
    // A null row has to stay null: with i added it would pass the scalar loop's test and be read.
    // For n = 5 one pixel is left here.
    UpdateScalar(lanes + 4 * i, add ? add + i : nullptr, drop ? drop + i : nullptr, n - i);
}

LW_TARGET_AVX512 void UpdateAvx512(std::int32_t* lanes, const std::uint32_t* add, const std::uint32_t* drop, int n)
{
    int i = 0;
    // Four pixels widen to sixteen lanes a step; n = 7 takes one step and leaves three pixels to
    // the scalar loop.
    for (; i + 4 <= n; i += 4) {
        __m512i v = _mm512_loadu_si512(lanes + 4 * i);
        if (add)
            v = _mm512_add_epi32(v, avx512::WidenBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(add + i))));
        if (drop)
            v = _mm512_sub_epi32(v, avx512::WidenBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(drop + i))));
        _mm512_storeu_si512(lanes + 4 * i, v);
    }
    // The scalar rest is compiled without AVX: clear the vector registers' upper halves first.
    _mm256_zeroupper();
    UpdateScalar(lanes + 4 * i, add ? add + i : nullptr, drop ? drop + i : nullptr, n - i);
}

void SlideScalar(const std::int32_t* cols, int window, std::int32_t* out, int n)
{
    std::int32_t s[4] = {0, 0, 0, 0};
    // The first window is columns 1..window; column 0 is read neither here nor in the loop below.
    for (int j = 1; j <= window; ++j)
        for (int c = 0; c < 4; ++c)
            s[c] += cols[4 * j + c];
    for (int i = 0; i < n; ++i) {
        // With a window of 3, output 0 is columns 1 + 2 + 3, and output 1 adds column 4 and drops
        // column 1. The cost of a step does not grow with the window.
        if (i > 0)
            for (int c = 0; c < 4; ++c)
                s[c] += cols[4 * (i + window) + c] - cols[4 * i + c];
        for (int c = 0; c < 4; ++c)
            out[4 * i + c] = s[c];
    }
}

// One pixel's four lanes in a 128-bit register; the step's difference is independent of the
// running sum, so the loop carries one addition.
LW_TARGET_AVX2 void SlideVector(const std::int32_t* cols, int window, std::int32_t* out, int n)
{
    __m128i s = _mm_setzero_si128();
    for (int j = 1; j <= window; ++j)
        s = _mm_add_epi32(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cols + 4 * j)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), s);
    for (int i = 1; i < n; ++i) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cols + 4 * (i + window)));
        const __m128i gone = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cols + 4 * i));
        s = _mm_add_epi32(s, _mm_sub_epi32(in, gone));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), s);
    }
}

void DivideScalar(const std::int32_t* sums, const float* counts, std::uint32_t* out, int n)
{
    for (int i = 0; i < n; ++i) {
        // Counts are whole numbers held as floats, so the cast loses nothing. A count must not be
        // 0, as this is an integer division. A sum of 1000 over 9 pixels gives 111.
        const int count = static_cast<int>(counts[i]);
        std::uint32_t v = 0;
        for (int c = 0; c < 4; ++c)
            v |= static_cast<std::uint32_t>(sums[4 * i + c] / count & 0xFF) << (8 * c);
        out[i] = v;
    }
}

// A single-precision quotient of whole numbers below 2^24 that lies in 0..255 truncates to the
// integer quotient: its rounding error stays below the distance 1 / count to the next whole number.
LW_TARGET_AVX2 void DivideAvx2(const std::int32_t* sums, const float* counts, std::uint32_t* out, int n)
{
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m256 c = _mm256_set_m128(_mm_set1_ps(counts[i + 1]), _mm_set1_ps(counts[i]));
        const __m256 s = _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + 4 * i)));
        const __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(s, c));
        // The packs work within each 128-bit half, so pixel i ends in the lowest four bytes of the
        // low half and pixel i + 1 in those of the high half. Their saturation changes nothing for
        // quotients in 0..255.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(q, q), _mm256_setzero_si256());
        out[i] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes)));
        out[i + 1] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
    }
    // The scalar rest is compiled without AVX: clear the vector registers' upper halves first.
    _mm256_zeroupper();
    DivideScalar(sums + 4 * i, counts + i, out + i, n - i);
}

LW_TARGET_AVX512 void DivideAvx512(const std::int32_t* sums, const float* counts, std::uint32_t* out, int n)
{
    // The arguments run from the highest lane down: lanes 0..3 take the first count, lanes 4..7
    // the second, so that a pixel's four channels share its count.
    const __m512i spread = _mm512_set_epi32(3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m512 four = _mm512_maskz_broadcast_f32x4(avx512::kAll, _mm_loadu_ps(counts + i));
        const __m512 c = _mm512_maskz_permutexvar_ps(avx512::kAll, spread, four);
        const __m512 s = avx512::ToFloat(_mm512_loadu_si512(sums + 4 * i));
        const __m512i q = avx512::Truncate(_mm512_div_ps(s, c));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm512_maskz_cvtepi32_epi8(avx512::kAll, q));
    }
    // The scalar rest is compiled without AVX: clear the vector registers' upper halves first.
    _mm256_zeroupper();
    DivideScalar(sums + 4 * i, counts + i, out + i, n - i);
}

} // namespace

void UpdateColumns(PixelPath path, std::int32_t* lanes, const std::uint32_t* add, const std::uint32_t* drop, int n)
{
    if (!add && !drop)
        return;
    switch (path) {
    case PixelPath::Avx512: UpdateAvx512(lanes, add, drop, n); break;
    case PixelPath::Avx2: UpdateAvx2(lanes, add, drop, n); break;
    default: UpdateScalar(lanes, add, drop, n); break;
    }
}

void SlideRow(PixelPath path, const std::int32_t* cols, int window, std::int32_t* out, int n)
{
    // Both vector paths use the 128-bit loop: each output builds on the one before it, and one
    // pixel's lanes fill the register.
    if (path == PixelPath::Scalar)
        SlideScalar(cols, window, out, n);
    else
        SlideVector(cols, window, out, n);
}

void DivideSums(PixelPath path, const std::int32_t* sums, const float* counts, std::uint32_t* out, int n)
{
    switch (path) {
    case PixelPath::Avx512: DivideAvx512(sums, counts, out, n); break;
    case PixelPath::Avx2: DivideAvx2(sums, counts, out, n); break;
    default: DivideScalar(sums, counts, out, n); break;
    }
}

} // namespace windowsums
