/*
 * Convolves the three colour channels with a small square kernel whose size and weights come from
 * one signed strength. Apply prepares the maps, builds the kernel and one row buffer per worker,
 * then runs bands of rows. Within a row the pixels whose whole kernel lies inside the map go
 * through the AVX-512 or AVX2 routine when that path is active, and the rest through BiDirPixel.
 * The finished row is then passed to CombineRow with the source and the mask. The three pixel
 * routines must keep giving the same results, as they meet within one row.
 */
#include "effects/FxBiDirSharpen.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>

#include <immintrin.h>

#include "effects/FilterFrame.h"

namespace {

// Outside the 16-bit range the kernel-size formula overflows.
const ParamTable<BiDirSharpenParams> kTableFxBiDirSharpen{
    .params = {{.key = "Sharp", .field = &BiDirSharpenParams::strength, .defaultValue = 2, .panelMin = -32768, .panelMax = 32767,
                .record = {}, .clamped = true, .neutral = std::nullopt}},
    .presets = {{0, {0}}},
};

// Shared by the workers and only read while they run. k points into the kernel vector owned by
// Apply, which has to outlive RunRows; half is q / 2, the distance from the centre cell to the
// edge.
struct BiDirJob {
    filterframe::Maps maps;
    int q, half;
    const float* k;
    PixelPath path;

    // The source pixel at (x, y), which lies inside the map.
    const std::uint32_t* Ptr(int x, int y) const { return maps.src + maps.At(x, y); }
};

// Cells row by row, each weight times the byte added to a single-precision sum; cells outside the
// map are left out and the others keep their weights.
std::uint32_t BiDirPixel(const BiDirJob& j, int x, int y)
{
    float sum[3] = {0, 0, 0};
    for (int i = 0; i < j.q; ++i) {
        const int sy = y + i - j.half;
        // Missing cells are not made up for: with softening weights, which are all positive or
        // zero, a pixel at the map's edge comes out darker.
        if (sy < 0 || sy >= j.maps.height)
            continue;
        for (int c = 0; c < j.q; ++c) {
            const int sx = x + c - j.half;
            if (sx < 0 || sx >= j.maps.width)
                continue;
            const float w = j.k[i * j.q + c];
            const std::uint32_t s = *j.Ptr(sx, sy);
            for (int ch = 0; ch < 3; ++ch)
                sum[ch] += w * static_cast<float>(s >> (8 * ch) & 0xFF);
        }
    }
    std::uint32_t out = 0;
    // Sharpening can leave the byte range: at strength 16384 a 200 among eight 100s gives 5 x 200
    // - 4 x 100 = 600, stored as 255. The sums stay between -2040 and 2295, so the conversion to
    // int cannot overflow. The top byte of the result stays 0.
    for (int ch = 0; ch < 3; ++ch)
        out |= static_cast<std::uint32_t>(std::clamp(static_cast<int>(sum[ch]), 0, 255)) << (8 * ch);
    return out;
}

// Sixteen pixels whose whole kernel lies inside the map, lane by lane the scalar operations.
LW_TARGET_AVX512 void BiDirSixteen(const BiDirJob& j, int x, int y, std::uint32_t* out)
{
    const __m512i byte = _mm512_set1_epi32(0xFF);
    __m512 sum[3] = {_mm512_setzero_ps(), _mm512_setzero_ps(), _mm512_setzero_ps()};
    for (int i = 0; i < j.q; ++i) {
        // No bounds checks here: the caller guarantees that rows y - half to y + half and columns
        // x - half to x + 15 + half are inside the map.
        const std::uint32_t* row = j.Ptr(x - j.half, y + i - j.half);
        for (int c = 0; c < j.q; ++c) {
            const __m512i s = _mm512_loadu_si512(row + c);
            const __m512 w = _mm512_set1_ps(j.k[i * j.q + c]);
#pragma GCC unroll 3
            for (int ch = 0; ch < 3; ++ch) {
                const __m512 v = avx512::ToFloat(_mm512_and_si512(avx512::Srli(s, 8 * static_cast<unsigned>(ch)), byte));
                // Multiply and add stay separate: a fused operation rounds once instead of twice
                // and could differ from the scalar sum.
                sum[ch] = _mm512_add_ps(sum[ch], _mm512_mul_ps(w, v));
            }
        }
    }
    __m512i result = _mm512_setzero_si512();
#pragma GCC unroll 3
    for (int ch = 0; ch < 3; ++ch) {
        const __m512i v = avx512::Min(avx512::Max(avx512::Truncate(sum[ch]), _mm512_setzero_si512()), byte);
        result = _mm512_or_si512(result, avx512::Slli(v, 8 * static_cast<unsigned>(ch)));
    }
    _mm512_storeu_si512(out, result);
}

// The same steps for eight pixels. The kernel must fit for the last of them too, so column x + 7 +
// half has to be inside the map.
LW_TARGET_AVX2 void BiDirEight(const BiDirJob& j, int x, int y, std::uint32_t* out)
{
    const __m256i byte = _mm256_set1_epi32(0xFF);
    __m256 sum[3] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    for (int i = 0; i < j.q; ++i) {
        const std::uint32_t* row = j.Ptr(x - j.half, y + i - j.half);
        for (int c = 0; c < j.q; ++c) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + c));
            const __m256 w = _mm256_set1_ps(j.k[i * j.q + c]);
#pragma GCC unroll 3
            for (int ch = 0; ch < 3; ++ch) {
                const __m256 v = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(s, 8 * ch), byte));
                sum[ch] = _mm256_add_ps(sum[ch], _mm256_mul_ps(w, v));
            }
        }
    }
    __m256i result = _mm256_setzero_si256();
#pragma GCC unroll 3
    for (int ch = 0; ch < 3; ++ch) {
        const __m256i v = _mm256_min_epi32(_mm256_max_epi32(_mm256_cvttps_epi32(sum[ch]), _mm256_setzero_si256()), byte);
        result = _mm256_or_si256(result, _mm256_slli_epi32(v, 8 * ch));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), result);
}

} // namespace

FxBiDirSharpen::FxBiDirSharpen() : ParamEffect(EffectIdBiDirSharpen, kTableFxBiDirSharpen)
{
    InitParams();
}

const ParamTable<BiDirSharpenParams>& FxBiDirSharpen::Params()
{
    return kTableFxBiDirSharpen;
}

std::vector<float> FxBiDirSharpen::Kernel(std::int32_t strength, int& q)
{
    // Kernel is public and can be called with values that never went through the table's clamping.
    const int s = std::clamp(strength, -32768, 32767);
    // Softening widens the box with each third of the range: -10922 still gives 3, -10923 gives 5,
    // and -32768 gives 9.
    q = s > 0 ? 3 : std::abs(3 * s) / 32768 * 2 + 3;
    const float inner = static_cast<float>((q - 2) * (q - 2) - 1);
    const float border = static_cast<float>(4 * q - 4);
    float wCentre, wInner, wBorder;
    if (s > 0) {
        float t = static_cast<float>(s) * (1.0f / 32768);
        t -= std::floor(t);
        wInner = -1;
        wBorder = -t;
        // The centre takes what brings the sum of the weights to 1, so flat areas keep their
        // value. With q = 3 there is no inner ring and inner is 0: strength 16384 gives t = 0.5, a
        // border of -0.5 and a centre of 5.
        wCentre = 1 - inner * wInner - border * wBorder;
    } else {
        float t = static_cast<float>(std::abs(s)) * 4 * (1.0f / 32768);
        t -= std::floor(t);
        // Inner cells count fully and border cells by the fraction t, and m is their total, so the
        // weights again add up to 1. Strength -12288 gives q = 5 and t = 0.5: m = 9 + 16 x 0.5 =
        // 17, hence 1/17 inside and 1/34 on the border. Strength 0 gives the identity.
        const float m = inner + 1 + border * t;
        wCentre = 1 / m;
        wInner = 1 / m;
        wBorder = t / m;
    }
    std::vector<float> k(static_cast<std::size_t>(q * q), wInner);
    for (int i = 0; i < q; ++i)
        for (int c = 0; c < q; ++c)
            if (i == 0 || c == 0 || i == q - 1 || c == q - 1)
                k[static_cast<std::size_t>(i * q + c)] = wBorder;
    k[static_cast<std::size_t>(q / 2 * q + q / 2)] = wCentre;
    return k;
}

bool FxBiDirSharpen::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    using namespace filterframe;
    BiDirJob j;
    std::unique_ptr<PixMapARGB32> alias;
    const Prepared prepared = Prepare(rect, dst, src, mask, j.maps, alias);
    // An empty area counts as success; any other outcome but Run is a failure.
    if (prepared != Prepared::Run)
        return prepared == Prepared::Empty;
    const GRect r = j.maps.r;
    // The source is read as it stands (a copy only when it is the destination, Prepare).
    std::vector<float> kernel;
    try {
        kernel = Kernel(Values().strength, j.q);
    } catch (const std::bad_alloc&) {
        return false;
    }
    j.half = j.q / 2;
    j.k = kernel.data();
    j.path = ActivePixelPath();

    const int n = r.right - r.left;
    const int threads = ThreadsFor(r, static_cast<long long>(n) * (r.bottom - r.top) * j.q * j.q, 1 << 20);
    std::vector<std::unique_ptr<std::uint32_t[]>> rows(static_cast<std::size_t>(threads));
    // Each worker writes to a buffer of its own. All are allocated before RunRows starts, so
    // running out of memory here leaves no partly filtered rectangle.
    for (auto& row : rows) {
        row.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(n)]);
        if (!row)
            return false;
    }
    // Progress by the whole map, each row reporting its own coordinate.
    const long long mapPixels = static_cast<long long>(j.maps.width) * j.maps.height;
    const ProgressPlan plan{mapPixels > 160000 ? -1 : LLONG_MAX, j.maps.height - 1, 0};
    // Pixels whose whole kernel lies inside the map, by column.
    const int from = std::max(r.left, j.half), to = std::min(r.right, j.maps.width - j.half);
    RunRows(*this, r, plan, threads, 4, [&](int worker, int y0, int y1) {
        std::uint32_t* out = rows[static_cast<std::size_t>(worker)].get();
        for (int y = y0; y < y1; ++y) {
            const bool rowInside = y >= j.half && y < j.maps.height - j.half;
            int x = r.left;
            // The smaller bound matters when the rectangle ends left of column half; without it
            // the loop would write past the row buffer.
            for (; x < std::min(from, r.right); ++x)
                out[x - r.left] = BiDirPixel(j, x, y);
            if (rowInside && j.path == PixelPath::Avx512)
                for (; x + 16 <= to; x += 16)
                    BiDirSixteen(j, x, y, out + (x - r.left));
            else if (rowInside && j.path == PixelPath::Avx2)
                for (; x + 8 <= to; x += 8)
                    BiDirEight(j, x, y, out + (x - r.left));
            // Finishes what the vector loops left, which is the remainder of the row when it lies
            // too near the top or bottom or when neither vector path is active.
            for (; x < r.right; ++x)
                out[x - r.left] = BiDirPixel(j, x, y);
            const std::size_t at = j.maps.At(r.left, y);
            CombineRow(j.path, j.maps.src + at, out, j.maps.dst + at, j.maps.mask ? j.maps.mask + at : nullptr, n);
        }
    });
    return true;
}
