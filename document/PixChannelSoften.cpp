#include "document/PixChannelSoften.h"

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
    const unsigned char* src; // width x height samples, one byte each
    unsigned char* out;       // width x height output samples
    int width;
    int height;
    int radius;
    const double* k; // 2R + 1 weights
    double s2;       // S * S
};

// Column sums of row y into col[0..width): ascending rows, the first term assigned (0 + a == a).
void ColumnSumsScalar(const SoftenJob& j, int y, double* col)
{
    const int r0 = std::max(0, y - j.radius);
    const int r1 = std::min(j.height - 1, y + j.radius);
    const size_t w = static_cast<size_t>(j.width);
    const unsigned char* row = j.src + static_cast<size_t>(r0) * w;
    const double k0 = j.k[r0 - y + j.radius];
    for (size_t c = 0; c < w; ++c)
        col[c] = row[c] * k0;
    for (int r = r0 + 1; r <= r1; ++r) {
        row = j.src + static_cast<size_t>(r) * w;
        const double kr = j.k[r - y + j.radius];
        for (size_t c = 0; c < w; ++c)
            col[c] += row[c] * kr;
    }
}

// Output row y from the zero-padded column sums pad[0..width + 2R): pad[R + c] is column c.
void RowOutputScalar(const SoftenJob& j, const double* pad, unsigned char* out)
{
    const int taps = 2 * j.radius + 1;
    for (int x = 0; x < j.width; ++x) {
        double v = pad[x] * j.k[0];
        for (int t = 1; t < taps; ++t)
            v += pad[x + t] * j.k[t];
        out[x] = j.s2 > 0.001 ? static_cast<unsigned char>(static_cast<int>(v / j.s2)) : 0;
    }
}

__attribute__((target("avx2"))) inline __m256d Widen4(const unsigned char* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(v)));
}

__attribute__((target("avx2"))) void ColumnSumsAvx2(const SoftenJob& j, int y, double* col)
{
    const int r0 = std::max(0, y - j.radius);
    const int r1 = std::min(j.height - 1, y + j.radius);
    const size_t w = static_cast<size_t>(j.width);
    size_t c = 0;
    // 16 columns at a time, the four sums kept in registers across all rows of the window.
    for (; c + 16 <= w; c += 16) {
        const unsigned char* p = j.src + static_cast<size_t>(r0) * w + c;
        __m256d kr = _mm256_set1_pd(j.k[r0 - y + j.radius]);
        __m256d a0 = _mm256_mul_pd(Widen4(p), kr);
        __m256d a1 = _mm256_mul_pd(Widen4(p + 4), kr);
        __m256d a2 = _mm256_mul_pd(Widen4(p + 8), kr);
        __m256d a3 = _mm256_mul_pd(Widen4(p + 12), kr);
        for (int r = r0 + 1; r <= r1; ++r) {
            p += w;
            kr = _mm256_set1_pd(j.k[r - y + j.radius]);
            a0 = _mm256_add_pd(a0, _mm256_mul_pd(Widen4(p), kr));
            a1 = _mm256_add_pd(a1, _mm256_mul_pd(Widen4(p + 4), kr));
            a2 = _mm256_add_pd(a2, _mm256_mul_pd(Widen4(p + 8), kr));
            a3 = _mm256_add_pd(a3, _mm256_mul_pd(Widen4(p + 12), kr));
        }
        _mm256_storeu_pd(col + c, a0);
        _mm256_storeu_pd(col + c + 4, a1);
        _mm256_storeu_pd(col + c + 8, a2);
        _mm256_storeu_pd(col + c + 12, a3);
    }
    for (; c < w; ++c) {
        double a = j.src[static_cast<size_t>(r0) * w + c] * j.k[r0 - y + j.radius];
        for (int r = r0 + 1; r <= r1; ++r)
            a += j.src[static_cast<size_t>(r) * w + c] * j.k[r - y + j.radius];
        col[c] = a;
    }
}

__attribute__((target("avx2"))) void RowOutputAvx2(const SoftenJob& j, const double* pad, unsigned char* out)
{
    const int taps = 2 * j.radius + 1;
    if (!(j.s2 > 0.001)) {
        std::memset(out, 0, static_cast<size_t>(j.width));
        return;
    }
    const __m256d s2 = _mm256_set1_pd(j.s2);
    int x = 0;
    for (; x + 16 <= j.width; x += 16) {
        const double* p = pad + x;
        __m256d k = _mm256_set1_pd(j.k[0]);
        __m256d a0 = _mm256_mul_pd(_mm256_loadu_pd(p), k);
        __m256d a1 = _mm256_mul_pd(_mm256_loadu_pd(p + 4), k);
        __m256d a2 = _mm256_mul_pd(_mm256_loadu_pd(p + 8), k);
        __m256d a3 = _mm256_mul_pd(_mm256_loadu_pd(p + 12), k);
        for (int t = 1; t < taps; ++t) {
            k = _mm256_set1_pd(j.k[t]);
            a0 = _mm256_add_pd(a0, _mm256_mul_pd(_mm256_loadu_pd(p + t), k));
            a1 = _mm256_add_pd(a1, _mm256_mul_pd(_mm256_loadu_pd(p + t + 4), k));
            a2 = _mm256_add_pd(a2, _mm256_mul_pd(_mm256_loadu_pd(p + t + 8), k));
            a3 = _mm256_add_pd(a3, _mm256_mul_pd(_mm256_loadu_pd(p + t + 12), k));
        }
        // Truncation toward zero of V / S^2, then narrowed to bytes (the values lie in 0..255).
        const __m128i i0 = _mm256_cvttpd_epi32(_mm256_div_pd(a0, s2));
        const __m128i i1 = _mm256_cvttpd_epi32(_mm256_div_pd(a1, s2));
        const __m128i i2 = _mm256_cvttpd_epi32(_mm256_div_pd(a2, s2));
        const __m128i i3 = _mm256_cvttpd_epi32(_mm256_div_pd(a3, s2));
        const __m128i w01 = _mm_packs_epi32(i0, i1);
        const __m128i w23 = _mm_packs_epi32(i2, i3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(w01, w23));
    }
    for (; x < j.width; ++x) {
        double v = pad[x] * j.k[0];
        for (int t = 1; t < taps; ++t)
            v += pad[x + t] * j.k[t];
        out[x] = static_cast<unsigned char>(static_cast<int>(v / j.s2));
    }
}

// The same two passes eight doubles at a time.
__attribute__((target("avx512f"))) inline __m512d Widen8(const unsigned char* p)
{
    const __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    return _mm512_maskz_cvtepi32_pd(0xFF, v);
}

__attribute__((target("avx512f"))) void ColumnSumsAvx512(const SoftenJob& j, int y, double* col)
{
    const int r0 = std::max(0, y - j.radius);
    const int r1 = std::min(j.height - 1, y + j.radius);
    const size_t w = static_cast<size_t>(j.width);
    size_t c = 0;
    for (; c + 32 <= w; c += 32) {
        const unsigned char* p = j.src + static_cast<size_t>(r0) * w + c;
        __m512d a0 = _mm512_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
        for (int r = r0; r <= r1; ++r, p += w) {
            const __m512d kr = _mm512_set1_pd(j.k[r - y + j.radius]);
            const __m512d s0 = _mm512_mul_pd(Widen8(p), kr);
            const __m512d s1 = _mm512_mul_pd(Widen8(p + 8), kr);
            const __m512d s2 = _mm512_mul_pd(Widen8(p + 16), kr);
            const __m512d s3 = _mm512_mul_pd(Widen8(p + 24), kr);
            // The sums start at +0, and +0 + a == a: the same values as starting from the first term.
            a0 = _mm512_add_pd(a0, s0);
            a1 = _mm512_add_pd(a1, s1);
            a2 = _mm512_add_pd(a2, s2);
            a3 = _mm512_add_pd(a3, s3);
        }
        _mm512_storeu_pd(col + c, a0);
        _mm512_storeu_pd(col + c + 8, a1);
        _mm512_storeu_pd(col + c + 16, a2);
        _mm512_storeu_pd(col + c + 24, a3);
    }
    for (; c < w; ++c) {
        double a = j.src[static_cast<size_t>(r0) * w + c] * j.k[r0 - y + j.radius];
        for (int r = r0 + 1; r <= r1; ++r)
            a += j.src[static_cast<size_t>(r) * w + c] * j.k[r - y + j.radius];
        col[c] = a;
    }
}

__attribute__((target("avx512f"))) void RowOutputAvx512(const SoftenJob& j, const double* pad, unsigned char* out)
{
    const int taps = 2 * j.radius + 1;
    if (!(j.s2 > 0.001)) {
        std::memset(out, 0, static_cast<size_t>(j.width));
        return;
    }
    const __m512d s2 = _mm512_set1_pd(j.s2);
    int x = 0;
    for (; x + 32 <= j.width; x += 32) {
        const double* p = pad + x;
        __m512d k = _mm512_set1_pd(j.k[0]);
        __m512d a0 = _mm512_mul_pd(_mm512_loadu_pd(p), k);
        __m512d a1 = _mm512_mul_pd(_mm512_loadu_pd(p + 8), k);
        __m512d a2 = _mm512_mul_pd(_mm512_loadu_pd(p + 16), k);
        __m512d a3 = _mm512_mul_pd(_mm512_loadu_pd(p + 24), k);
        for (int t = 1; t < taps; ++t) {
            k = _mm512_set1_pd(j.k[t]);
            a0 = _mm512_add_pd(a0, _mm512_mul_pd(_mm512_loadu_pd(p + t), k));
            a1 = _mm512_add_pd(a1, _mm512_mul_pd(_mm512_loadu_pd(p + t + 8), k));
            a2 = _mm512_add_pd(a2, _mm512_mul_pd(_mm512_loadu_pd(p + t + 16), k));
            a3 = _mm512_add_pd(a3, _mm512_mul_pd(_mm512_loadu_pd(p + t + 24), k));
        }
        const __m512i i01 = _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(_mm512_maskz_cvttpd_epi32(0xFF, _mm512_div_pd(a0, s2))),
                                               _mm512_maskz_cvttpd_epi32(0xFF, _mm512_div_pd(a1, s2)), 1);
        const __m512i i23 = _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(_mm512_maskz_cvttpd_epi32(0xFF, _mm512_div_pd(a2, s2))),
                                               _mm512_maskz_cvttpd_epi32(0xFF, _mm512_div_pd(a3, s2)), 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm512_maskz_cvtepi32_epi8(0xFFFF, i01));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 16), _mm512_maskz_cvtepi32_epi8(0xFFFF, i23));
    }
    for (; x < j.width; ++x) {
        double v = pad[x] * j.k[0];
        for (int t = 1; t < taps; ++t)
            v += pad[x + t] * j.k[t];
        out[x] = static_cast<unsigned char>(static_cast<int>(v / j.s2));
    }
}

bool HaveAvx512()
{
    static const bool have = __builtin_cpu_supports("avx512f");
    return have;
}

bool HaveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

enum class Path { Scalar, Avx2, Avx512 };

void SoftenRows(const SoftenJob& j, int y0, int y1, double* pad, Path path)
{
    double* col = pad + j.radius;
    for (int y = y0; y < y1; ++y) {
        unsigned char* out = j.out + static_cast<size_t>(y) * static_cast<size_t>(j.width);
        if (path == Path::Avx512) {
            ColumnSumsAvx512(j, y, col);
            RowOutputAvx512(j, pad, out);
        } else if (path == Path::Avx2) {
            ColumnSumsAvx2(j, y, col);
            RowOutputAvx2(j, pad, out);
        } else {
            ColumnSumsScalar(j, y, col);
            RowOutputScalar(j, pad, out);
        }
    }
}

// Test hook: 0 the best path the processor has, 1 no wider than AVX2, 2 portable only.
int g_pathLimit = 0;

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

    std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[count]);
    if (!out)
        return false;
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
    const SoftenJob job{src, out.get(), width, height, radius, weights, sum * sum};

    const int threads = PixelThreadsFor(static_cast<long long>(count) * (2 * radius + 1), 1 << 20);
    const size_t padLen = static_cast<size_t>(width) + 2 * static_cast<size_t>(radius);
    std::vector<std::unique_ptr<double[]>> pads;
    try {
        pads.resize(static_cast<size_t>(threads));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (auto& pad : pads) {
        pad.reset(new (std::nothrow) double[padLen]);
        if (!pad)
            return false;
        std::fill(pad.get(), pad.get() + padLen, 0.0);
    }
    Path path = Path::Scalar;
    if (g_pathLimit == 0 && HaveAvx512())
        path = Path::Avx512;
    else if (g_pathLimit <= 1 && HaveAvx2())
        path = Path::Avx2;

    ParallelRows(threads, height, 8, showProgress, [&](int worker, int y0, int y1) {
        SoftenRows(job, y0, y1, pads[static_cast<size_t>(worker)].get(), path);
    });

    if (step == 1) {
        std::memcpy(bytes, out.get(), count);
    } else {
        unsigned char* p = bytes + offset;
        for (size_t i = 0; i < count; ++i)
            p[i * step] = out[i];
    }
    return true;
}
