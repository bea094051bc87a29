/*
 * Runs an integer convolution over a rectangle of pixels, in one scalar and two vector forms that
 * yield the same colour values. ConvolveRect checks and clamps its arguments into a ConvJob, gives
 * each thread a ConvWorker of its own and hands out ranges of rows. A worker builds each result
 * row in a private buffer, vector code first and ConvolvePixel for the pixels left over, then
 * passes it to CombineRow together with the source, destination and mask rows. The row buffers are
 * allocated before the first row runs, so a shortage there ends the call before any result is
 * written.
 */
#include "effects/ConvolveRect.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include <immintrin.h>

#include "effects/FilterFrame.h"

namespace {

// These enable the instruction sets for single functions, leaving the rest of the file at the
// build's baseline. Such a function may be entered only on a processor that has them, so the calls
// hang on the job's path.
#define LW_TARGET_AVX2_FMA __attribute__((target("avx2,fma")))
#define LW_TARGET_AVX512_FMA __attribute__((target("avx2,fma,avx512f,avx512bw,avx512vbmi")))

struct Tap {
    int row, col; // kernel position
    std::int32_t w;
};

// Filled by ConvolveRect before the threads start and only read after that, so the workers share
// it without locks.
struct ConvJob {
    filterframe::Maps maps;
    int n, half;
    std::vector<Tap> taps; // the non-zero weights
    std::vector<std::int32_t> kernel;
    std::int32_t divisor, bias;
    PixelPath path;
};

// The result for one pixel, with x and y in map coordinates. The largest possible sum is 225 taps
// x 255 x 255 = 14 630 625, far inside 32 bits. Weights 1, 2, 1 over bytes 10, 20, 40 sum to 90;
// divisor 4 and bias 0 give 22, and a sum of -90 would give -22 before the clamp to 0.
std::uint32_t ConvolvePixel(const ConvJob& j, int x, int y)
{
    const filterframe::Maps& m = j.maps;
    std::int32_t sum[3] = {0, 0, 0};
    for (const Tap& t : j.taps) {
        const int sx = std::clamp(x + t.col - j.half, 0, m.width - 1);
        const int sy = std::clamp(y + t.row - j.half, 0, m.height - 1);
        const std::uint32_t s = m.src[m.At(sx, sy)];
        for (int c = 0; c < 3; ++c)
            sum[c] += t.w * static_cast<std::int32_t>(s >> (8 * c) & 0xFF);
    }
    // The fourth byte stays 0 here, while the vector paths run the sum over it as well, so only
    // the three colour bytes agree between the paths.
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c)
        out |= static_cast<std::uint32_t>(std::clamp(sum[c] / j.divisor + j.bias, 0, 255)) << (8 * c);
    return out;
}

void ToFloats(std::uint32_t p, float* out)
{
    for (int c = 0; c < 4; ++c)
        out[c] = static_cast<float>(p >> (8 * c) & 0xFF);
}

LW_TARGET_AVX512_FMA void ToFloatsAvx512(const std::uint32_t* s, float* out, int n)
{
    // Four pixels are sixteen bytes, which as floats fill one 512-bit register; up to three
    // remaining pixels are converted singly.
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm512_storeu_ps(out + 4 * i, avx512::ToFloat(avx512::WidenBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)))));
    for (; i < n; ++i)
        ToFloats(s[i], out + 4 * i);
}

// The vector paths hold each pixel's four bytes as single-precision lanes: every weight times a
// byte and every partial sum is a whole number below 2^24, so the float sums are the integer sums.
// A sum is first held within 1000 x |divisor| (a larger quotient clamps to the same end with any
// bias), so the float quotient truncates to the integer quotient.
class ConvWorker {
public:
    // Must succeed before Rows is called. A rectangle 100 pixels wide with a 5 x 5 kernel gives
    // extended = 104, the two extra pixels on each side being what the outermost taps reach. The
    // non-throwing new turns a shortage into a null pointer and so into false.
    bool Allocate(const ConvJob& j)
    {
        const int n = j.maps.r.right - j.maps.r.left;
        extended = static_cast<std::size_t>(n + 2 * j.half);
        rows.reset(new (std::nothrow) float[static_cast<std::size_t>(j.n) * extended * 4 + 64]);
        // No source row is numbered -1, so every slot of the ring counts as unfilled at first.
        rowOf.assign(static_cast<std::size_t>(j.n), -1);
        out.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(n)]);
        return rows && out;
    }

    void Rows(const ConvJob& j, int y0, int y1)
    {
        const filterframe::Maps& m = j.maps;
        const GRect& r = m.r;
        const int n = r.right - r.left;
        for (int y = y0; y < y1; ++y) {
            if (j.path == PixelPath::Scalar) {
                for (int x = r.left; x < r.right; ++x)
                    out[static_cast<std::size_t>(x - r.left)] = ConvolvePixel(j, x, y);
            } else {
                // 15 is the largest kernel size ConvolveRect lets through.
                const float* k[15];
                // The clamped rows are consecutive, so filling one slot cannot overwrite a row
                // already placed in k. Moving down a line usually costs one new row: with n = 5, y
                // = 10 uses rows 8 to 12, and y = 11 only puts row 13 into slot 3, where row 8
                // was.
                for (int row = 0; row < j.n; ++row)
                    k[row] = Extended(j, std::clamp(y + row - j.half, 0, m.height - 1));
                const int done = j.path == PixelPath::Avx512 ? VectorRowAvx512(j, k, n) : VectorRowAvx2(j, k, n);
                for (int x = done; x < n; ++x)
                    out[static_cast<std::size_t>(x)] = ConvolvePixel(j, r.left + x, y);
            }
            const std::size_t at = m.At(r.left, y);
            // Source, destination and mask share one index. The mask pointer is advanced only if
            // there is a mask, as arithmetic on a null pointer is undefined.
            filterframe::CombineRow(j.path, m.src + at, out.get(), m.dst + at, m.mask ? m.mask + at : nullptr, n);
        }
    }

private:
    // Source row sy from column left - half on, edges repeated, as four floats a pixel; kept in a
    // ring of n rows (consecutive source rows take different slots).
    const float* Extended(const ConvJob& j, int sy)
    {
        const std::size_t slot = static_cast<std::size_t>(sy % j.n);
        float* row = rows.get() + slot * extended * 4;
        if (rowOf[slot] == sy)
            return row;
        const std::uint32_t* s = j.maps.SrcRow(sy);
        // For left = 1, right = 3, half = 2 and a map 4 wide, first is -1 and count 6, so inside0
        // = 1 and inside1 = 5. The row then holds columns 0, 0, 1, 2, 3, 3.
        const int first = j.maps.r.left - j.half;
        const int count = static_cast<int>(extended);
        // Columns left of the map repeat its first pixel, those right of it its last.
        const int inside0 = std::clamp(-first, 0, count), inside1 = std::clamp(j.maps.width - first, inside0, count);
        for (int i = 0; i < inside0; ++i)
            ToFloats(s[0], row + 4 * i);
        if (j.path == PixelPath::Avx512)
            ToFloatsAvx512(s + first + inside0, row + 4 * inside0, inside1 - inside0);
        else
            for (int i = inside0; i < inside1; ++i)
                ToFloats(s[first + i], row + 4 * i);
        for (int i = inside1; i < count; ++i)
            ToFloats(s[j.maps.width - 1], row + 4 * i);
        rowOf[slot] = sy;
        return row;
    }

    // The taps as row starts (each already moved to its column) and float weights.
    void PrepareTaps(const ConvJob& j, const float* const* k)
    {
        for (std::size_t i = 0; i < j.taps.size(); ++i) {
            // The extended row starts half pixels left of the rectangle, so adding col alone puts
            // pixel x on source column left + x + col - half, the one ConvolvePixel reads.
            tapRows[i] = k[j.taps[i].row] + 4 * j.taps[i].col;
            tapWeights[i] = static_cast<float>(j.taps[i].w);
        }
    }

    // The pixels it did, from the row's start: sixteen at a time in four registers, so each tap's
    // weight serves four loads.
    LW_TARGET_AVX512_FMA int VectorRowAvx512(const ConvJob& j, const float* const* k, int n)
    {
        PrepareTaps(j, k);
        const std::size_t taps = j.taps.size();
        // The absolute value keeps lo below hi for a negative divisor. With divisor 1 a sum of
        // 50000 is held at 1000; even bias -255 leaves 745, which ends at 255 as the full sum
        // would.
        const float limit = 1000.0f * static_cast<float>(std::abs(j.divisor));
        const __m512 hi = _mm512_set1_ps(limit), lo = _mm512_set1_ps(-limit);
        const __m512 div = _mm512_set1_ps(static_cast<float>(j.divisor));
        const __m512 bias = _mm512_set1_ps(static_cast<float>(j.bias));
        const __m512 zero = _mm512_setzero_ps(), top = _mm512_set1_ps(255);
        int x = 0;
        for (; x + 16 <= n; x += 16) {
            __m512 a0 = _mm512_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
            for (std::size_t t = 0; t < taps; ++t) {
                const __m512 w = _mm512_set1_ps(tapWeights[t]);
                const float* p = tapRows[t] + 4 * x;
                a0 = _mm512_fmadd_ps(w, _mm512_loadu_ps(p), a0);
                a1 = _mm512_fmadd_ps(w, _mm512_loadu_ps(p + 16), a1);
                a2 = _mm512_fmadd_ps(w, _mm512_loadu_ps(p + 32), a2);
                a3 = _mm512_fmadd_ps(w, _mm512_loadu_ps(p + 48), a3);
            }
            const __m512 acc[4] = {a0, a1, a2, a3};
            for (int q = 0; q < 4; ++q) {
                const __m512 a = avx512::Min(avx512::Max(acc[q], lo), hi);
                // The quotient is truncated before the bias is added, as in the integer code: -90
                // / 4 becomes -22 and with bias 30 gives 8, whereas truncating -22.5 + 30 would
                // give 7.
                __m512 v = _mm512_add_ps(_mm512_maskz_roundscale_ps(0xFFFF, _mm512_div_ps(a, div), _MM_FROUND_TO_ZERO), bias);
                v = avx512::Min(avx512::Max(v, zero), top);
                // The lanes are whole numbers in 0..255 by now, so keeping the low byte of each
                // loses nothing; sixteen lanes become four pixels.
                const __m512i bytes = _mm512_maskz_cvttps_epi32(0xFFFF, v);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out.get() + x + 4 * q), _mm512_maskz_cvtepi32_epi8(0xFFFF, bytes));
            }
        }
        return x;
    }

    // Two pixels, or eight lanes, a step. It returns how many pixels it did, so an odd n leaves
    // the last one to ConvolvePixel.
    LW_TARGET_AVX2_FMA int VectorRowAvx2(const ConvJob& j, const float* const* k, int n)
    {
        const float limit = 1000.0f * static_cast<float>(std::abs(j.divisor));
        const __m256 hi = _mm256_set1_ps(limit), lo = _mm256_set1_ps(-limit);
        const __m256 div = _mm256_set1_ps(static_cast<float>(j.divisor));
        const __m256 bias = _mm256_set1_ps(static_cast<float>(j.bias));
        const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps(255);
        int x = 0;
        PrepareTaps(j, k);
        const std::size_t taps = j.taps.size();
        for (; x + 2 <= n; x += 2) {
            __m256 acc = _mm256_setzero_ps();
            for (std::size_t t = 0; t < taps; ++t)
                acc = _mm256_fmadd_ps(_mm256_set1_ps(tapWeights[t]), _mm256_loadu_ps(tapRows[t] + 4 * x), acc);
            acc = _mm256_min_ps(_mm256_max_ps(acc, lo), hi);
            __m256 v = _mm256_add_ps(_mm256_round_ps(_mm256_div_ps(acc, div), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), bias);
            v = _mm256_min_ps(_mm256_max_ps(v, zero), top);
            const __m256i q = _mm256_cvttps_epi32(v);
            // The packs work within each 128-bit half, so each half ends with its own pixel in its
            // lowest four bytes. That is why the second pixel is fetched from the upper half.
            const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(q, q), _mm256_setzero_si256());
            out[static_cast<std::size_t>(x)] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes)));
            out[static_cast<std::size_t>(x) + 1] =
                static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
        }
        return x;
    }

    std::size_t extended = 0;
    // Pointers into rows, set anew by PrepareTaps for each result row; they go stale once the ring
    // refills a slot.
    const float* tapRows[15 * 15];
    float tapWeights[15 * 15];
    std::unique_ptr<float[]> rows;
    std::vector<int> rowOf;
    std::unique_ptr<std::uint32_t[]> out;
};

} // namespace

bool ConvolveRect(int n, const std::int32_t* kernel, std::int32_t divisor, std::int32_t bias, LW::Effect& effect,
                  const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, const PixChannel* mask)
{
    using namespace filterframe;
    if (n < 1 || n > 15 || n % 2 == 0 || !kernel)
        return false;
    auto job = std::make_unique<ConvJob>();
    std::unique_ptr<PixMapARGB32> copy;
    const Prepared prepared = Prepare(rect, dst, src, mask, job->maps, copy);
    // An empty rectangle counts as success with nothing to do; any other outcome but Run is a
    // failure.
    if (prepared != Prepared::Run)
        return prepared == Prepared::Empty;
    try {
        job->kernel.assign(kernel, kernel + n * n);
        // Zero weights add nothing and are left out, so the cost follows the number of non-zero
        // ones. A kernel of zeros leaves no taps, and every colour becomes the clamped bias.
        for (int row = 0; row < n; ++row)
            for (int col = 0; col < n; ++col)
                if (const std::int32_t w = std::clamp(job->kernel[static_cast<std::size_t>(row * n + col)], -255, 255))
                    job->taps.push_back({row, col, w});
    } catch (const std::bad_alloc&) {
        return false;
    }
    job->n = n;
    job->half = n / 2;
    // ConvolvePixel and the vector code divide without a test of their own, so 0 has to be
    // replaced here.
    job->divisor = divisor == 0 ? 1 : std::clamp(divisor, -255, 255);
    job->bias = std::clamp(bias, -255, 255);
    job->path = ActivePixelPath();
    const GRect r = job->maps.r;
    const long long pixels = static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
    // The work estimate is pixels times taps, in 64 bits because a large rectangle would overflow
    // 32. The added 1 keeps a kernel without taps from counting as no work.
    const int threads = ThreadsFor(r, pixels * static_cast<long long>(job->taps.size() + 1), 1 << 20);
    // One worker for each thread, since the ring, the tap pointers and the output row are all
    // written while rows run.
    std::vector<ConvWorker> workers(static_cast<std::size_t>(threads));
    for (ConvWorker& w : workers)
        if (!w.Allocate(*job))
            return false;
    // The lambda holds workers and job by reference, so every row must be finished before this
    // call returns.
    RunRows(effect, r, RowPlan(r), threads, 16,
            [&](int worker, int y0, int y1) { workers[static_cast<std::size_t>(worker)].Rows(*job, y0, y1); });
    return true;
}
