/*
 * Replaces each pixel's colour channels by a Gaussian mean over those neighbours that are close to
 * it in value. Apply takes one copy of the parameters, fills a SelJob with the maps and the weight
 * table, and allocates a scratch row per worker before the rows are handed out. SelectiveRow
 * computes the colours of one row into the scratch, using vector code where the window's columns
 * fit inside the map and SelectivePixel elsewhere, and CombineRow then merges that row into the
 * destination under the mask. The scalar and vector routines must add up in the same order to
 * agree.
 */
#include "effects/FxGaussBlurSel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include <immintrin.h>

#include "effects/FilterFrame.h"

namespace {

// The weight table holds radii up to 20; a threshold outside 0..255 would overflow its test.
const ParamTable<GaussBlurSelParams> kTableFxGaussBlurSel{
    .params =
        {
            {.key = "Sigma", .field = &GaussBlurSelParams::radius, .defaultValue = 4.0, .panelMin = 1, .panelMax = 20,
             .record = {RecordEntrySpec::Int, 49921, 1, 20, 4}, .clamped = true, .neutral = std::nullopt,
             .floatInSet = true},
            {.key = "Threshold", .field = &GaussBlurSelParams::threshold, .defaultValue = 40, .panelMin = 0, .panelMax = 255,
             .record = {RecordEntrySpec::Int, 49541, 0, 255, 40}, .clamped = true, .neutral = std::nullopt},
        },
    .presets = {},
};

// Filled completely by Apply before the rows start; the row code gets it as const, so the workers
// can share it without a lock.
struct SelJob {
    filterframe::Maps maps;
    int radius; // the window reaches radius - 1 pixels each way
    int threshold;
    // Only indexes below radius are filled by BuildWeights. The row code stays within them because
    // its offsets never exceed radius - 1.
    double w[FxGaussBlurSel::kMaxRadius][FxGaussBlurSel::kMaxRadius];
    PixelPath path;
};

// One pixel: for each channel the weighted mean of the window's pixels whose channel lies within
// the threshold of the centre's; offsets go row by row, left to right; outside the map skipped.
std::uint32_t SelectivePixel(const SelJob& j, int x, int y)
{
    const filterframe::Maps& m = j.maps;
    const std::uint32_t c = m.src[m.At(x, y)];
    double ws[3] = {0, 0, 0}, vs[3] = {0, 0, 0};
    const int reach = j.radius - 1;
    // The window is cut at the map's borders, not padded. Dividing by the sum of the weights
    // actually used makes up for the missing neighbours.
    for (int yy = std::max(0, y - reach); yy <= std::min(m.height - 1, y + reach); ++yy) {
        const std::uint32_t* row = m.SrcRow(yy);
        for (int xx = std::max(0, x - reach); xx <= std::min(m.width - 1, x + reach); ++xx) {
            const std::uint32_t n = row[xx];
            const double w = j.w[std::abs(xx - x)][std::abs(yy - y)];
            for (int ch = 0; ch < 3; ++ch) {
                const int cv = static_cast<int>(c >> (8 * ch) & 0xFF), nv = static_cast<int>(n >> (8 * ch) & 0xFF);
                // Each channel decides for itself, so a neighbour may count for blue and not for
                // red. The limit is inclusive: with threshold 40 and a centre of 100, a neighbour
                // of 140 counts and one of 141 does not.
                if (std::abs(cv - nv) <= j.threshold) {
                    ws[ch] += w;
                    vs[ch] += w * nv;
                }
            }
        }
    }
    std::uint32_t out = 0;
    for (int ch = 0; ch < 3; ++ch) {
        // With no weight collected the centre's value is kept, which avoids a division by zero.
        // The mean is truncated, not rounded: 99.9 becomes 99.
        const std::uint32_t v = ws[ch] == 0 ? c >> (8 * ch) & 0xFF : static_cast<std::uint32_t>(vs[ch] / ws[ch]);
        out |= v << (8 * ch);
    }
    return out;
}

// Eight pixels whose window columns all lie inside the map, with the scalar code's operations in
// its order lane by lane.
LW_TARGET_AVX512 void SelectiveEight(const SelJob& j, int x, int y, std::uint32_t* out)
{
    const filterframe::Maps& m = j.maps;
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i t = _mm256_set1_epi32(j.threshold);
    // Loads the centres x to x + 7. The caller must ensure x - reach >= 0 and x + 7 + reach <
    // width, as the loads below check no columns.
    const __m256i centre = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m.src + m.At(x, y)));
    __m256i cv[3];
    __m512d ws[3], vs[3];
#pragma GCC unroll 3
    for (int ch = 0; ch < 3; ++ch) {
        cv[ch] = _mm256_and_si256(_mm256_srli_epi32(centre, 8 * ch), byte);
        ws[ch] = _mm512_setzero_pd();
        vs[ch] = _mm512_setzero_pd();
    }
    const int reach = j.radius - 1;
    // Rows are still clipped here, since only the columns are known to fit.
    for (int yy = std::max(0, y - reach); yy <= std::min(m.height - 1, y + reach); ++yy) {
        const std::uint32_t* row = m.SrcRow(yy);
        const int dy = std::abs(yy - y);
        for (int dx = -reach; dx <= reach; ++dx) {
            // Lane k holds pixel x + k + dx, so all eight lanes share the same offset from their
            // centres and one weight serves them all.
            const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + dx));
            const __m512d w = _mm512_set1_pd(j.w[std::abs(dx)][dy]);
#pragma GCC unroll 3
            for (int ch = 0; ch < 3; ++ch) {
                const __m256i nv = _mm256_and_si256(_mm256_srli_epi32(n, 8 * ch), byte);
                const __m256i far = _mm256_cmpgt_epi32(_mm256_abs_epi32(_mm256_sub_epi32(cv[ch], nv)), t);
                // The compare only offers greater-than, so the lanes within the threshold are its
                // complement. The cast keeps the low 8 bits, one per lane.
                const auto near = static_cast<__mmask8>(~_mm256_movemask_ps(_mm256_castsi256_ps(far)));
                // Lanes beyond the threshold keep their old sum, which matches the skipped
                // additions of the scalar code.
                ws[ch] = _mm512_mask_add_pd(ws[ch], near, ws[ch], w);
                vs[ch] = _mm512_mask_add_pd(vs[ch], near, vs[ch], _mm512_mul_pd(w, _mm512_maskz_cvtepi32_pd(0xFF, nv)));
            }
        }
    }
    __m256i result = _mm256_setzero_si256();
#pragma GCC unroll 3
    for (int ch = 0; ch < 3; ++ch) {
        // The centre always takes part, so no weight sum is 0.
        const __m256i q = _mm512_maskz_cvttpd_epi32(0xFF, _mm512_div_pd(vs[ch], ws[ch]));
        // Each mean fits in 8 bits, so the shifted channels can't overlap. The top byte stays 0.
        result = _mm256_or_si256(result, _mm256_slli_epi32(q, 8 * ch));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), result);
}

LW_TARGET_AVX2 void SelectiveFour(const SelJob& j, int x, int y, std::uint32_t* out)
{
    const filterframe::Maps& m = j.maps;
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i t = _mm_set1_epi32(j.threshold);
    // The same column condition as for eight pixels, for the centres x to x + 3.
    const __m128i centre = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.src + m.At(x, y)));
    __m128i cv[3];
    __m256d ws[3], vs[3];
#pragma GCC unroll 3
    for (int ch = 0; ch < 3; ++ch) {
        cv[ch] = _mm_and_si128(_mm_srli_epi32(centre, 8 * ch), byte);
        ws[ch] = _mm256_setzero_pd();
        vs[ch] = _mm256_setzero_pd();
    }
    const int reach = j.radius - 1;
    for (int yy = std::max(0, y - reach); yy <= std::min(m.height - 1, y + reach); ++yy) {
        const std::uint32_t* row = m.SrcRow(yy);
        const int dy = std::abs(yy - y);
        for (int dx = -reach; dx <= reach; ++dx) {
            const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + dx));
            const __m256d w = _mm256_set1_pd(j.w[std::abs(dx)][dy]);
#pragma GCC unroll 3
            for (int ch = 0; ch < 3; ++ch) {
                const __m128i nv = _mm_and_si128(_mm_srli_epi32(n, 8 * ch), byte);
                const __m128i far = _mm_cmpgt_epi32(_mm_abs_epi32(_mm_sub_epi32(cv[ch], nv)), t);
                // The 32-bit lane masks are sign-extended to 64 bits to cover the double lanes: -1
                // becomes all ones and 0 stays 0.
                const __m256d near = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_andnot_si128(far, _mm_set1_epi32(-1))));
                // ANDing with an all-zero lane gives +0.0, so adding it leaves the sum unchanged
                // and no masked add is needed.
                ws[ch] = _mm256_add_pd(ws[ch], _mm256_and_pd(near, w));
                vs[ch] = _mm256_add_pd(vs[ch], _mm256_and_pd(near, _mm256_mul_pd(w, _mm256_cvtepi32_pd(nv))));
            }
        }
    }
    __m128i result = _mm_setzero_si128();
#pragma GCC unroll 3
    for (int ch = 0; ch < 3; ++ch) {
        // The centre passes its own test with a difference of 0, so the divisor is not 0. The
        // conversion truncates like the scalar cast.
        const __m128i q = _mm256_cvttpd_epi32(_mm256_div_pd(vs[ch], ws[ch]));
        result = _mm_or_si128(result, _mm_slli_epi32(q, 8 * ch));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), result);
}

void SelectiveRow(const SelJob& j, int y, std::uint32_t* out)
{
    const GRect& r = j.maps.r;
    const int reach = j.radius - 1;
    // Pixels whose window columns lie inside the map: from..to-1.
    const int from = std::max(r.left, reach), to = std::min(r.right, j.maps.width - reach);
    // With width 100, radius 4 and the whole row selected, from is 3 and to is 97. Pixels 0..2 go
    // scalar, eleven groups of eight cover 3..90, and 91..99 are scalar again.
    int x = r.left;
    // The bound by r.right matters when the rectangle ends before the first column whose window
    // fits.
    for (; x < std::min(from, r.right); ++x)
        out[x - r.left] = SelectivePixel(j, x, y);
    // In a map narrower than the window, to falls below from and neither vector loop runs.
    if (j.path == PixelPath::Avx512)
        for (; x + 8 <= to; x += 8)
            SelectiveEight(j, x, y, out + (x - r.left));
    else if (j.path == PixelPath::Avx2)
        for (; x + 4 <= to; x += 4)
            SelectiveFour(j, x, y, out + (x - r.left));
    for (; x < r.right; ++x)
        out[x - r.left] = SelectivePixel(j, x, y);
}

} // namespace

FxGaussBlurSel::FxGaussBlurSel() : ParamEffect(EffectIdGaussBlurSel, kTableFxGaussBlurSel)
{
    InitParams();
}

const ParamTable<GaussBlurSelParams>& FxGaussBlurSel::Params()
{
    return kTableFxGaussBlurSel;
}

void FxGaussBlurSel::BuildWeights(int radius, double w[kMaxRadius][kMaxRadius])
{
    // The deviation grows with the radius: radius 4 gives about 1.21, so a weight 3 pixels away on
    // an axis is about 0.047 of the centre's.
    const float sigma = static_cast<float>(radius * 0.30303030303030304);
    // A factor common to all weights; it appears in both sums of the mean and cancels there apart
    // from rounding.
    const float f = static_cast<float>(1 / std::sqrt(2 * std::numbers::pi * sigma));
    // The weight depends on a * a + b * b alone, so one triangle is computed and mirrored.
    for (int a = 0; a < radius; ++a)
        for (int b = 0; b <= a; ++b)
            w[a][b] = w[b][a] = std::exp((a * a + b * b) / (-2.0 * sigma * sigma)) * f;
}

bool FxGaussBlurSel::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    using namespace filterframe;
    const GaussBlurSelParams p = Values();
    auto job = std::make_unique<SelJob>();
    // Windows read neighbouring rows, so writing into the map being read would feed blurred pixels
    // into later windows. The copy has to outlive RunRows.
    std::unique_ptr<PixMapARGB32> copy;
    const Prepared prepared = Prepare(rect, dst, src, mask, job->maps, copy);
    if (prepared != Prepared::Run)
        return prepared == Prepared::Empty;
    const GRect r = job->maps.r;
    job->radius = p.radius;
    job->threshold = p.threshold;
    job->path = ActivePixelPath();
    BuildWeights(job->radius, job->w);
    const int n = r.right - r.left;
    // Here reach is the full window width, 7 for radius 4, or 49 neighbours per pixel. It is
    // 64-bit because the product below soon passes the int range.
    const long long reach = 2LL * job->radius - 1;
    const int threads = ThreadsFor(r, static_cast<long long>(n) * (r.bottom - r.top) * reach * reach, 1 << 20);
    std::vector<std::unique_ptr<std::uint32_t[]>> rows(static_cast<std::size_t>(threads));
    // All rows are allocated before the first one is computed, so running out of memory here
    // returns false before any blurred row is written.
    for (auto& row : rows) {
        row.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(n)]);
        if (!row)
            return false;
    }
    // The divisions are integer ones: radius 4 gives 160000 / 2 = 80000, radius 20 gives 160000 /
    // 5 = 32000.
    const ProgressPlan plan{160000 / ((job->radius + 1) / 5 + 1), r.bottom - r.top, r.top};
    const Maps& m = job->maps;
    RunRows(*this, r, plan, threads, 2, [&](int worker, int y0, int y1) {
        // Indexed by worker, not by band, so a worker reuses its row and no two workers share one.
        std::uint32_t* out = rows[static_cast<std::size_t>(worker)].get();
        for (int y = y0; y < y1; ++y) {
            SelectiveRow(*job, y, out);
            const std::size_t at = m.At(r.left, y);
            CombineRow(job->path, m.src + at, out, m.dst + at, m.mask ? m.mask + at : nullptr, n);
        }
    });
    return true;
}
