#include "document/PixChannelSoften.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <immintrin.h>

#include "document/GProgressListener.h"
#include "document/PixChannelParallel.h"

namespace {

struct GaussTable {
    double g[1024];
    GaussTable()
    {
        for (int i = 0; i < 1024; ++i) {
            const double x = i * 6.6 / 1024 - 3.3;
            g[i] = std::exp(-x * x / 2) * 0.15915494309189535;
        }
    }
};

const GaussTable& Gauss()
{
    static const GaussTable table;
    return table;
}

struct SoftenJob {
    const unsigned char* src; // width x height samples, one byte each (the channel itself when contiguous)
    unsigned char* bytes;     // the channel the output rows go to
    size_t step;              // 1, or 4 with the sample at `offset`
    int offset;
    int width;
    int height;
    int radius;
    const double* k; // 2R + 1 weights
    double s2;       // S * S
};

// A band of rows y0..y1-1 softened in place. The source rows of the bands beside it that its
// windows reach are copied (halo) before any band starts; its own output rows wait in a ring until
// no window of the band reads their source rows any more. A channel softened from a gathered copy
// needs no halo.
struct SoftenBand {
    int y0 = 0;
    int y1 = 0;
    int above = 0; // halo rows y0-above..y0-1, then y1..y1+below-1
    int below = 0;
    std::unique_ptr<unsigned char[]> halo;
};

const unsigned char* SoftenSourceRow(const SoftenJob& j, const SoftenBand& b, int r)
{
    const size_t w = static_cast<size_t>(j.width);
    if (b.halo && r < b.y0)
        return b.halo.get() + static_cast<size_t>(r - (b.y0 - b.above)) * w;
    if (b.halo && r >= b.y1)
        return b.halo.get() + static_cast<size_t>(b.above + r - b.y1) * w;
    return j.src + static_cast<size_t>(r) * w;
}

void StoreSoftenRow(const SoftenJob& j, int y, const unsigned char* row)
{
    const size_t w = static_cast<size_t>(j.width);
    if (j.step == 1) {
        std::memcpy(j.bytes + static_cast<size_t>(y) * w, row, w);
        return;
    }
    unsigned char* p = j.bytes + static_cast<size_t>(j.offset) + static_cast<size_t>(y) * w * j.step;
    for (size_t x = 0; x < w; ++x)
        p[x * j.step] = row[x];
}

// Column sums over `count` rows: col[c] = sum over i (ascending) of rows[i][c] * weights[i], the
// first term assigned (0 + a == a).
void ColumnPassScalar(const unsigned char* const* rows, const double* weights, int count, size_t w, double* col)
{
    const double k0 = weights[0];
    for (size_t c = 0; c < w; ++c)
        col[c] = rows[0][c] * k0;
    for (int i = 1; i < count; ++i) {
        const unsigned char* row = rows[i];
        const double kr = weights[i];
        for (size_t c = 0; c < w; ++c)
            col[c] += row[c] * kr;
    }
}

// Column sums of up to kSoftenRowsAtOnce output rows in one sweep over their source rows: output m
// gets col[m][c] = sum over i = 0..taps[m]-1 (ascending) of rows[first[m] + i][c] * weights[m][i].
// Each source row is read and widened once for all the outputs it belongs to; every output keeps
// its own order of sums, so its values are those of a sweep of its own.
constexpr int kSoftenRowsAtOnce = 4;

struct ColumnRows {
    const unsigned char* const* rows; // the source rows of all outputs, in ascending order
    int count;                        // their number
    int first[kSoftenRowsAtOnce];     // index in rows of output m's first row
    int taps[kSoftenRowsAtOnce];      // rows summed by output m (0: no output m)
    const double* weights[kSoftenRowsAtOnce];
    double* col[kSoftenRowsAtOnce];
};

void ColumnRowsScalar(const ColumnRows& j, size_t w)
{
    for (int m = 0; m < kSoftenRowsAtOnce; ++m)
        if (j.taps[m] > 0)
            ColumnPassScalar(j.rows + j.first[m], j.weights[m], j.taps[m], w, j.col[m]);
}

// An output row from the padded column sums pad[0..width + taps - 1): out[x] = trunc(V / S^2)
// with V = sum over t (ascending) of pad[x + t] * k[t], or 0 when S^2 <= 0.001.
void RowPassScalar(const double* pad, const double* k, int taps, double s2, int width, unsigned char* out)
{
    for (int x = 0; x < width; ++x) {
        double v = pad[x] * k[0];
        for (int t = 1; t < taps; ++t)
            v += pad[x + t] * k[t];
        out[x] = s2 > 0.001 ? static_cast<unsigned char>(static_cast<int>(v / s2)) : 0;
    }
}

// Truncation toward zero of V / S^2 without a division per sample: q = V * (1 / S^2) lies within
// 1e-13 of V / S^2 and of its rounded quotient (both below 256, two roundings of 2^-53 each), so
// where q is farther than 1e-9 from every whole number all three truncate alike. Lanes closer than
// that (flat areas, whose V is nearly a multiple of S^2) take the division itself; V == 0 gives 0
// either way.
constexpr double kSoftenNearWhole = 1e-9;

__attribute__((target("avx2"))) inline __m256d Widen4(const unsigned char* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(v)));
}

// The outputs' sums of A * 4 columns from c on. The sums start at +0: every term is >= +0, and
// +0 + a == a, the same value as starting from the first term.
template <int A>
__attribute__((target("avx2"))) inline void ColumnRowsBlockAvx2(const ColumnRows& j, size_t c)
{
    __m256d acc[kSoftenRowsAtOnce][A];
    #pragma GCC unroll 8
    for (int m = 0; m < kSoftenRowsAtOnce; ++m)
        #pragma GCC unroll 8
        for (int a = 0; a < A; ++a)
            acc[m][a] = _mm256_setzero_pd();
    for (int r = 0; r < j.count; ++r) {
        const unsigned char* p = j.rows[r] + c;
        __m256d v[A];
        #pragma GCC unroll 8
        for (int a = 0; a < A; ++a)
            v[a] = Widen4(p + 4 * a);
        #pragma GCC unroll 8
        for (int m = 0; m < kSoftenRowsAtOnce; ++m) {
            const unsigned i = static_cast<unsigned>(r - j.first[m]);
            if (i < static_cast<unsigned>(j.taps[m])) {
                const __m256d k = _mm256_set1_pd(j.weights[m][i]);
                #pragma GCC unroll 8
                for (int a = 0; a < A; ++a)
                    acc[m][a] = _mm256_add_pd(acc[m][a], _mm256_mul_pd(v[a], k));
            }
        }
    }
    #pragma GCC unroll 8
    for (int m = 0; m < kSoftenRowsAtOnce; ++m)
        if (j.taps[m] > 0)
            #pragma GCC unroll 8
            for (int a = 0; a < A; ++a)
                _mm256_storeu_pd(j.col[m] + c + 4 * a, acc[m][a]);
}

// The last columns one at a time, in the vector function's own instruction set.
__attribute__((target("avx2"))) void ColumnRowsRestAvx2(const ColumnRows& j, size_t c, size_t w)
{
    #pragma GCC unroll 8
    for (int m = 0; m < kSoftenRowsAtOnce; ++m) {
        const unsigned char* const* rows = j.rows + (j.taps[m] > 0 ? j.first[m] : 0);
        for (size_t x = c; x < w && j.taps[m] > 0; ++x) {
            double a = rows[0][x] * j.weights[m][0];
            for (int i = 1; i < j.taps[m]; ++i)
                a += rows[i][x] * j.weights[m][i];
            j.col[m][x] = a;
        }
    }
}

__attribute__((target("avx2"))) void ColumnRowsAvx2(const ColumnRows& j, size_t w)
{
    size_t c = 0;
    for (; c + 8 <= w; c += 8)
        ColumnRowsBlockAvx2<2>(j, c);
    for (; c + 4 <= w; c += 4)
        ColumnRowsBlockAvx2<1>(j, c);
    ColumnRowsRestAvx2(j, c, w);
}

// The output byte of each lane of v (V of four samples), as the scalar pass gives it.
__attribute__((target("avx2"))) inline __m128i QuotientAvx2(__m256d v, __m256d inv, __m256d s2)
{
    __m256d q = _mm256_mul_pd(v, inv);
    const __m256d off = _mm256_sub_pd(q, _mm256_round_pd(q, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    const __m256d dist = _mm256_andnot_pd(_mm256_set1_pd(-0.0), off);
    const __m256d near = _mm256_cmp_pd(dist, _mm256_set1_pd(kSoftenNearWhole), _CMP_LT_OQ);
    if (_mm256_movemask_pd(near) != 0)
        q = _mm256_blendv_pd(q, _mm256_div_pd(v, s2), near);
    return _mm256_cvttpd_epi32(q);
}

__attribute__((target("avx2"))) void RowPassAvx2(const double* pad, const double* k, int taps, double s2v,
                                                 int width, unsigned char* out)
{
    if (!(s2v > 0.001)) {
        std::memset(out, 0, static_cast<size_t>(width));
        return;
    }
    const __m256d s2 = _mm256_set1_pd(s2v);
    const __m256d inv = _mm256_set1_pd(1.0 / s2v);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const double* p = pad + x;
        __m256d kt = _mm256_set1_pd(k[0]);
        __m256d a0 = _mm256_mul_pd(_mm256_loadu_pd(p), kt);
        __m256d a1 = _mm256_mul_pd(_mm256_loadu_pd(p + 4), kt);
        __m256d a2 = _mm256_mul_pd(_mm256_loadu_pd(p + 8), kt);
        __m256d a3 = _mm256_mul_pd(_mm256_loadu_pd(p + 12), kt);
        for (int t = 1; t < taps; ++t) {
            kt = _mm256_set1_pd(k[t]);
            a0 = _mm256_add_pd(a0, _mm256_mul_pd(_mm256_loadu_pd(p + t), kt));
            a1 = _mm256_add_pd(a1, _mm256_mul_pd(_mm256_loadu_pd(p + t + 4), kt));
            a2 = _mm256_add_pd(a2, _mm256_mul_pd(_mm256_loadu_pd(p + t + 8), kt));
            a3 = _mm256_add_pd(a3, _mm256_mul_pd(_mm256_loadu_pd(p + t + 12), kt));
        }
        // Narrowed to bytes (the values lie in 0..255).
        const __m128i w01 = _mm_packs_epi32(QuotientAvx2(a0, inv, s2), QuotientAvx2(a1, inv, s2));
        const __m128i w23 = _mm_packs_epi32(QuotientAvx2(a2, inv, s2), QuotientAvx2(a3, inv, s2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(w01, w23));
    }
    // The scalar rest is compiled without AVX: clear the vector registers' upper halves first.
    _mm256_zeroupper();
    RowPassScalar(pad + x, k, taps, s2v, width - x, out + x);
}

// The same two passes eight doubles at a time.
__attribute__((target("avx512f"))) inline __m512d Widen8(const unsigned char* p)
{
    const __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    return _mm512_maskz_cvtepi32_pd(0xFF, v);
}

template <int A>
__attribute__((target("avx512f"))) inline void ColumnRowsBlockAvx512(const ColumnRows& j, size_t c)
{
    __m512d acc[kSoftenRowsAtOnce][A];
    #pragma GCC unroll 8
    for (int m = 0; m < kSoftenRowsAtOnce; ++m)
        #pragma GCC unroll 8
        for (int a = 0; a < A; ++a)
            acc[m][a] = _mm512_setzero_pd();
    for (int r = 0; r < j.count; ++r) {
        const unsigned char* p = j.rows[r] + c;
        __m512d v[A];
        #pragma GCC unroll 8
        for (int a = 0; a < A; ++a)
            v[a] = Widen8(p + 8 * a);
        #pragma GCC unroll 8
        for (int m = 0; m < kSoftenRowsAtOnce; ++m) {
            const unsigned i = static_cast<unsigned>(r - j.first[m]);
            if (i < static_cast<unsigned>(j.taps[m])) {
                const __m512d k = _mm512_set1_pd(j.weights[m][i]);
                #pragma GCC unroll 8
                for (int a = 0; a < A; ++a)
                    acc[m][a] = _mm512_add_pd(acc[m][a], _mm512_mul_pd(v[a], k));
            }
        }
    }
    #pragma GCC unroll 8
    for (int m = 0; m < kSoftenRowsAtOnce; ++m)
        if (j.taps[m] > 0)
            #pragma GCC unroll 8
            for (int a = 0; a < A; ++a)
                _mm512_storeu_pd(j.col[m] + c + 8 * a, acc[m][a]);
}

__attribute__((target("avx512f"))) void ColumnRowsRestAvx512(const ColumnRows& j, size_t c, size_t w)
{
    for (int m = 0; m < kSoftenRowsAtOnce; ++m) {
        const unsigned char* const* rows = j.rows + (j.taps[m] > 0 ? j.first[m] : 0);
        for (size_t x = c; x < w && j.taps[m] > 0; ++x) {
            double a = rows[0][x] * j.weights[m][0];
            for (int i = 1; i < j.taps[m]; ++i)
                a += rows[i][x] * j.weights[m][i];
            j.col[m][x] = a;
        }
    }
}

__attribute__((target("avx512f"))) void ColumnRowsAvx512(const ColumnRows& j, size_t w)
{
    size_t c = 0;
    for (; c + 32 <= w; c += 32)
        ColumnRowsBlockAvx512<4>(j, c);
    for (; c + 8 <= w; c += 8)
        ColumnRowsBlockAvx512<1>(j, c);
    ColumnRowsRestAvx512(j, c, w);
}

__attribute__((target("avx512f"))) inline __m256i QuotientAvx512(__m512d v, __m512d inv, __m512d s2)
{
    __m512d q = _mm512_mul_pd(v, inv);
    const __m512d off = _mm512_sub_pd(q, _mm512_maskz_roundscale_pd(0xFF, q, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    const __mmask8 near = _mm512_cmp_pd_mask(_mm512_abs_pd(off), _mm512_set1_pd(kSoftenNearWhole), _CMP_LT_OQ);
    if (near != 0)
        q = _mm512_mask_div_pd(q, near, v, s2);
    return _mm512_maskz_cvttpd_epi32(0xFF, q);
}

__attribute__((target("avx512f"))) void RowPassAvx512(const double* pad, const double* k, int taps, double s2v,
                                                      int width, unsigned char* out)
{
    if (!(s2v > 0.001)) {
        std::memset(out, 0, static_cast<size_t>(width));
        return;
    }
    const __m512d s2 = _mm512_set1_pd(s2v);
    const __m512d inv = _mm512_set1_pd(1.0 / s2v);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const double* p = pad + x;
        __m512d kt = _mm512_set1_pd(k[0]);
        __m512d a0 = _mm512_mul_pd(_mm512_loadu_pd(p), kt);
        __m512d a1 = _mm512_mul_pd(_mm512_loadu_pd(p + 8), kt);
        __m512d a2 = _mm512_mul_pd(_mm512_loadu_pd(p + 16), kt);
        __m512d a3 = _mm512_mul_pd(_mm512_loadu_pd(p + 24), kt);
        for (int t = 1; t < taps; ++t) {
            kt = _mm512_set1_pd(k[t]);
            a0 = _mm512_add_pd(a0, _mm512_mul_pd(_mm512_loadu_pd(p + t), kt));
            a1 = _mm512_add_pd(a1, _mm512_mul_pd(_mm512_loadu_pd(p + t + 8), kt));
            a2 = _mm512_add_pd(a2, _mm512_mul_pd(_mm512_loadu_pd(p + t + 16), kt));
            a3 = _mm512_add_pd(a3, _mm512_mul_pd(_mm512_loadu_pd(p + t + 24), kt));
        }
        const __m512i i01 = _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(QuotientAvx512(a0, inv, s2)),
                                                     QuotientAvx512(a1, inv, s2), 1);
        const __m512i i23 = _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(QuotientAvx512(a2, inv, s2)),
                                                     QuotientAvx512(a3, inv, s2), 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm512_maskz_cvtepi32_epi8(0xFFFF, i01));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 16), _mm512_maskz_cvtepi32_epi8(0xFFFF, i23));
    }
    // The scalar rest is compiled without AVX: clear the vector registers' upper halves first.
    _mm256_zeroupper();
    RowPassScalar(pad + x, k, taps, s2v, width - x, out + x);
}

bool HaveAvx512()
{
    static const bool have = __builtin_cpu_supports("avx512f");
    return have;
}

bool HaveAvx2PixChannelSoften()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

enum class Path { Scalar, Avx2, Avx512 };

void ColumnRowsPass(Path path, const ColumnRows& j, size_t w)
{
    if (path == Path::Avx512)
        ColumnRowsAvx512(j, w);
    else if (path == Path::Avx2)
        ColumnRowsAvx2(j, w);
    else
        ColumnRowsScalar(j, w);
}

void RowPass(Path path, const double* pad, const double* k, int taps, double s2, int width, unsigned char* out)
{
    if (path == Path::Avx512)
        RowPassAvx512(pad, k, taps, s2, width, out);
    else if (path == Path::Avx2)
        RowPassAvx2(pad, k, taps, s2, width, out);
    else
        RowPassScalar(pad, k, taps, s2, width, out);
}

// The band's rows kSoftenRowsAtOnce at a time; pads holds kSoftenRowsAtOnce padded rows of
// width + 2R column sums whose R places at either end stay 0, ring R + kSoftenRowsAtOnce rows.
void SoftenBandRows(const SoftenJob& j, const SoftenBand& b, double* const* pads, unsigned char* ring, Path path)
{
    const unsigned char* rows[2 * kMaxSoftenRadius + kSoftenRowsAtOnce];
    const size_t w = static_cast<size_t>(j.width);
    const int ringRows = j.radius + kSoftenRowsAtOnce;
    int pending = b.y0; // the first output row not yet stored
    for (int y = b.y0; y < b.y1; y += kSoftenRowsAtOnce) {
        const int outputs = std::min(kSoftenRowsAtOnce, b.y1 - y);
        // The source rows of all the outputs' windows that lie inside the channel.
        const int lo = std::max(0, y - j.radius);
        const int hi = std::min(j.height - 1, y + outputs - 1 + j.radius);
        for (int r = lo; r <= hi; ++r)
            rows[r - lo] = SoftenSourceRow(j, b, r);
        ColumnRows job{rows, hi - lo + 1, {}, {}, {}, {}};
        for (int m = 0; m < outputs; ++m) {
            const int r0 = std::max(0, y + m - j.radius);
            const int r1 = std::min(j.height - 1, y + m + j.radius);
            job.first[m] = r0 - lo;
            job.taps[m] = r1 - r0 + 1;
            job.weights[m] = j.k + (r0 - (y + m) + j.radius);
            job.col[m] = pads[m] + j.radius;
        }
        ColumnRowsPass(path, job, w);
        for (int m = 0; m < outputs; ++m)
            RowPass(path, pads[m], j.k, 2 * j.radius + 1, j.s2, j.width,
                    ring + static_cast<size_t>((y + m) % ringRows) * w);
        // The next outputs read source rows from next - R on.
        const int next = y + outputs;
        const int keep = next < b.y1 ? next - j.radius : b.y1;
        for (; pending < keep; ++pending)
            StoreSoftenRow(j, pending, ring + static_cast<size_t>(pending % ringRows) * w);
    }
}

// Test hook: 0 the best path the processor has, 1 no wider than AVX2, 2 portable only.
int g_pathLimit = 0;

Path ChosenPath()
{
    if (g_pathLimit == 0 && HaveAvx512())
        return Path::Avx512;
    if (g_pathLimit <= 1 && HaveAvx2PixChannelSoften())
        return Path::Avx2;
    return Path::Scalar;
}

// The rectangle form: each thread keeps the source rows of its window split into blue, green and
// red planes (a ring of 2R + 1 rows, a row's slot being its index modulo 2R + 1), the column sums
// of one plane, the padded row and the three output planes.
struct RectJob {
    const std::uint32_t* pixels;
    int width;  // of the map
    int height;
    GRect r;    // inside the map, not empty
    int radius;
    const double* k;
    double s2;
    int c0, c1; // the columns the window reaches, clamped to the map
    Path path;
};

// Blue, green and red bytes of pixels into three planes, and back (alpha 0).
void SplitScalar(const std::uint32_t* s, unsigned char* b, unsigned char* g, unsigned char* r, size_t n)
{
    for (size_t c = 0; c < n; ++c) {
        b[c] = static_cast<unsigned char>(s[c]);
        g[c] = static_cast<unsigned char>(s[c] >> 8);
        r[c] = static_cast<unsigned char>(s[c] >> 16);
    }
}

__attribute__((target("avx512f"))) void SplitAvx512(const std::uint32_t* s, unsigned char* b, unsigned char* g,
                                                    unsigned char* r, size_t n)
{
    size_t c = 0;
    for (; c + 16 <= n; c += 16) {
        const __m512i p = _mm512_loadu_si512(s + c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + c), _mm512_maskz_cvtepi32_epi8(0xFFFF, p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(g + c), _mm512_maskz_cvtepi32_epi8(0xFFFF, _mm512_maskz_srli_epi32(0xFFFF, p, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r + c), _mm512_maskz_cvtepi32_epi8(0xFFFF, _mm512_maskz_srli_epi32(0xFFFF, p, 16)));
    }
    SplitScalar(s + c, b + c, g + c, r + c, n - c);
}

void JoinScalar(const unsigned char* b, const unsigned char* g, const unsigned char* r, std::uint32_t* out, int n)
{
    for (int x = 0; x < n; ++x)
        out[x] = static_cast<std::uint32_t>(b[x]) | static_cast<std::uint32_t>(g[x]) << 8 | static_cast<std::uint32_t>(r[x]) << 16;
}

__attribute__((target("avx512f"))) void JoinAvx512(const unsigned char* b, const unsigned char* g,
                                                   const unsigned char* r, std::uint32_t* out, int n)
{
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m512i vb = _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x)));
        const __m512i vg = _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x)));
        const __m512i vr = _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x)));
        const __m512i v = _mm512_or_si512(vb, _mm512_or_si512(_mm512_maskz_slli_epi32(0xFFFF, vg, 8),
                                                              _mm512_maskz_slli_epi32(0xFFFF, vr, 16)));
        _mm512_storeu_si512(out + x, v);
    }
    JoinScalar(b + x, g + x, r + x, out + x, n - x);
}

class RectWorker {
public:
    bool Allocate(const RectJob& j)
    {
        const size_t cols = static_cast<size_t>(j.c1 - j.c0 + 1);
        const size_t out = static_cast<size_t>(j.r.right - j.r.left);
        // The windows of kSoftenRowsAtOnce rows in the ring, a padded row of column sums and the
        // three output planes for each of those rows.
        slots = 2 * j.radius + kSoftenRowsAtOnce;
        padLen = out + 2 * static_cast<size_t>(j.radius);
        outLen = out;
        planes.reset(new (std::nothrow) unsigned char[static_cast<size_t>(slots) * 3 * cols]);
        pad.reset(new (std::nothrow) double[padLen * kSoftenRowsAtOnce]);
        result.reset(new (std::nothrow) unsigned char[3 * out * kSoftenRowsAtOnce]);
        row.reset(new (std::nothrow) std::uint32_t[out]);
        return planes && pad && result && row;
    }

    void Rows(const RectJob& j, int y0, int y1, const SoftenRowSink& sink)
    {
        const size_t cols = static_cast<size_t>(j.c1 - j.c0 + 1);
        const int n = j.r.right - j.r.left;
        const size_t plane = static_cast<size_t>(n);
        const int taps = 2 * j.radius + 1;
        int loaded = std::max(0, y0 - j.radius); // source rows below this one are in the ring
        const unsigned char* rows[2 * kMaxSoftenRadius + kSoftenRowsAtOnce];
        // pad[i] is the sum of column left - R + i: the columns inside the map are summed into
        // their places, those outside repeat the edge column's sum.
        const int inside0 = j.c0 - (j.r.left - j.radius), inside1 = j.c1 - (j.r.left - j.radius);
        for (int y = y0; y < y1; y += kSoftenRowsAtOnce) {
            const int outputs = std::min(kSoftenRowsAtOnce, y1 - y);
            for (; loaded <= std::min(j.height - 1, y + outputs - 1 + j.radius); ++loaded)
                Split(j, loaded);
            // Output m sums the rows y + m - R .. y + m + R, edge rows repeated: rows[m .. m + 2R].
            ColumnRows job{rows, taps + outputs - 1, {}, {}, {}, {}};
            for (int m = 0; m < outputs; ++m) {
                job.first[m] = m;
                job.taps[m] = taps;
                job.weights[m] = j.k;
                job.col[m] = Pad(m) + inside0;
            }
            for (int p = 0; p < 3; ++p) {
                for (int l = 0; l < job.count; ++l) {
                    const int ry = std::clamp(y - j.radius + l, 0, j.height - 1);
                    rows[l] = Plane(ry % slots, p, cols);
                }
                ColumnRowsPass(j.path, job, cols);
                for (int m = 0; m < outputs; ++m) {
                    double* pads = Pad(m);
                    std::fill(pads, pads + inside0, pads[inside0]);
                    std::fill(pads + inside1 + 1, pads + n + 2 * j.radius, pads[inside1]);
                    RowPass(j.path, pads, j.k, taps, j.s2, n, Result(m) + static_cast<size_t>(p) * plane);
                }
            }
            for (int m = 0; m < outputs; ++m) {
                const unsigned char* b = Result(m);
                if (j.path == Path::Avx512)
                    JoinAvx512(b, b + n, b + 2 * n, row.get(), n);
                else
                    JoinScalar(b, b + n, b + 2 * n, row.get(), n);
                sink(y + m, row.get());
            }
        }
    }

private:
    double* Pad(int m) { return pad.get() + static_cast<size_t>(m) * padLen; }
    unsigned char* Result(int m) { return result.get() + static_cast<size_t>(m) * 3 * outLen; }

    unsigned char* Plane(int slot, int plane, size_t cols)
    {
        return planes.get() + (static_cast<size_t>(slot) * 3 + static_cast<size_t>(plane)) * cols;
    }

    void Split(const RectJob& j, int y)
    {
        const size_t cols = static_cast<size_t>(j.c1 - j.c0 + 1);
        const std::uint32_t* s = j.pixels + static_cast<size_t>(y) * static_cast<size_t>(j.width) + static_cast<size_t>(j.c0);
        unsigned char* b = Plane(y % slots, 0, cols);
        if (j.path == Path::Avx512)
            SplitAvx512(s, b, b + cols, b + 2 * cols, cols);
        else
            SplitScalar(s, b, b + cols, b + 2 * cols, cols);
    }

    int slots = 0;
    size_t padLen = 0;
    size_t outLen = 0;
    std::unique_ptr<unsigned char[]> planes;
    std::unique_ptr<double[]> pad;
    std::unique_ptr<unsigned char[]> result;
    std::unique_ptr<std::uint32_t[]> row;
};

} // namespace

// Test hook: runs the portable path even where the vector path is available.
void SoftenForceScalarPath(bool scalar)
{
    g_pathLimit = scalar ? 2 : 0;
}

void SoftenLimitToAvx2Path(bool limit)
{
    g_pathLimit = limit ? 1 : 0;
}

double SoftenKernel(int radius, double* weights)
{
    const int taps = 2 * radius + 1;
    const GaussTable& g = Gauss();
    double sum = 0;
    for (int k = 0; k < taps; ++k) {
        weights[k] = g.g[static_cast<int>(static_cast<double>(k) / taps * 1024)];
        sum += weights[k];
    }
    return sum;
}

bool SoftenChannelSamples(int radius, bool showProgress, unsigned char* bytes, const GSize& size, int stride,
                          int offset)
{
    if (radius <= 0)
        return true;
    if (radius > kMaxSoftenRadius)
        return false;
    const int width = size.cx;
    const int height = size.cy;
    if (width <= 0 || height <= 0 || !bytes)
        return true;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t step = stride == 1 ? 1 : 4;

    // A strided channel is gathered into one byte per sample first, so both passes read
    // contiguous rows.
    std::unique_ptr<unsigned char[]> gathered;
    const unsigned char* src = bytes;
    if (step != 1) {
        gathered.reset(new (std::nothrow) unsigned char[count]);
        if (!gathered)
            return false;
        const unsigned char* p = bytes + offset;
        for (size_t i = 0; i < count; ++i)
            gathered[i] = p[i * step];
        src = gathered.get();
    }

    double weights[2 * kMaxSoftenRadius + 1];
    const double sum = SoftenKernel(radius, weights);
    const SoftenJob job{src, bytes, step, offset, width, height, radius, weights, sum * sum};

    const int threads = PixelThreadsFor(static_cast<long long>(count) * (2 * radius + 1), 1 << 20);
    // Up to four bands per thread, so a thread held up elsewhere leaves its later bands to the
    // others, but bands at least 4R rows tall (when there are rows enough), so that the halos
    // copied stay small beside the rows softened.
    int bandRows = (height + threads - 1) / threads;
    if (threads > 1)
        bandRows = std::max((height + 4 * threads - 1) / (4 * threads), std::min(4 * radius, bandRows));
    const int bandCount = (height + bandRows - 1) / bandRows;
    const size_t w = static_cast<size_t>(width);
    const size_t padLen = w + 2 * static_cast<size_t>(radius);
    // kSoftenRowsAtOnce padded rows and the ring of output rows per thread, one block each.
    const size_t block = padLen * kSoftenRowsAtOnce;
    const size_t ringLen = w * static_cast<size_t>(radius + kSoftenRowsAtOnce);
    std::vector<std::unique_ptr<double[]>> pads;
    std::vector<std::unique_ptr<unsigned char[]>> rings;
    std::vector<SoftenBand> bands;
    try {
        pads.resize(static_cast<size_t>(threads));
        rings.resize(static_cast<size_t>(threads));
        bands.resize(static_cast<size_t>(bandCount));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (auto& pad : pads) {
        pad.reset(new (std::nothrow) double[block]);
        if (!pad)
            return false;
        std::fill(pad.get(), pad.get() + block, 0.0);
    }
    for (auto& ring : rings) {
        ring.reset(new (std::nothrow) unsigned char[ringLen]);
        if (!ring)
            return false;
    }
    for (int i = 0; i < bandCount; ++i) {
        SoftenBand& b = bands[static_cast<size_t>(i)];
        b.y0 = i * bandRows;
        b.y1 = std::min(height, b.y0 + bandRows);
        if (step != 1)
            continue;
        b.above = b.y0 - std::max(0, b.y0 - radius);
        b.below = std::min(height, b.y1 + radius) - b.y1;
        if (b.above + b.below == 0)
            continue;
        b.halo.reset(new (std::nothrow) unsigned char[static_cast<size_t>(b.above + b.below) * w]);
        if (!b.halo)
            return false;
    }
    // Every band's halo is copied before any band writes its rows.
    for (SoftenBand& b : bands) {
        if (!b.halo)
            continue;
        std::memcpy(b.halo.get(), src + static_cast<size_t>(b.y0 - b.above) * w, static_cast<size_t>(b.above) * w);
        std::memcpy(b.halo.get() + static_cast<size_t>(b.above) * w, src + static_cast<size_t>(b.y1) * w,
                    static_cast<size_t>(b.below) * w);
    }
    const Path path = ChosenPath();

    ParallelRows(threads, height, bandRows, showProgress, [&](int worker, int y0, int) {
        double* rowsOfPads[kSoftenRowsAtOnce];
        for (int m = 0; m < kSoftenRowsAtOnce; ++m)
            rowsOfPads[m] = pads[static_cast<size_t>(worker)].get() + static_cast<size_t>(m) * padLen;
        SoftenBandRows(job, bands[static_cast<size_t>(y0 / bandRows)], rowsOfPads,
                       rings[static_cast<size_t>(worker)].get(), path);
    });
    return true;
}

bool SoftenPixelsRect(int radius, const std::uint32_t* pixels, const GSize& size, const GRect& rect,
                      const SoftenRowSink& sink, const SoftenRowTaken& taken)
{
    if (radius <= 0 || radius > kMaxSoftenRadius || !pixels)
        return false;
    const GRect r(std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, size.cx),
                  std::min(rect.bottom, size.cy));
    if (r.left >= r.right || r.top >= r.bottom)
        return true;
    double weights[2 * kMaxSoftenRadius + 1];
    const double sum = SoftenKernel(radius, weights);
    const RectJob job{pixels, size.cx, size.cy, r, radius, weights, sum * sum,
                      std::max(0, r.left - radius), std::min(size.cx - 1, r.right - 1 + radius), ChosenPath()};

    const int height = r.bottom - r.top;
    const long long work = static_cast<long long>(r.right - r.left) * height * (2 * radius + 1) * 3;
    const int threads = std::min(PixelThreadsFor(work, 1 << 20), height);
    std::vector<RectWorker> workers;
    try {
        workers.resize(static_cast<size_t>(threads));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (RectWorker& w : workers)
        if (!w.Allocate(job))
            return false;
    // Each chunk first reads the window rows above its first row, so chunks are a few windows tall.
    const int chunk = std::max(16, 2 * (2 * radius + 1));
    int reported = r.top;
    ParallelChunks(threads, height, std::min(chunk, (height + threads - 1) / threads), [&](int worker, int y0, int y1) {
        if (worker == 0)
            for (; reported < r.top + y1; ++reported)
                taken(reported);
        workers[static_cast<size_t>(worker)].Rows(job, r.top + y0, r.top + y1, sink);
    });
    for (; reported < r.bottom; ++reported)
        taken(reported);
    return true;
}
