/*
 * Blurs along circles about the map's centre by averaging samples turned through small angles.
 * Apply prepares the maps, derives the geometry and total angle, and builds the cosine and sine
 * table for the arc lengths the rectangle needs. The rows then run in threads that share this job
 * and only read it. For each selected pixel, RotationPixel picks the arc and its sample range, and
 * one of two summing routines adds the samples up, sixteen at a time or singly. The table must be
 * complete before the rows start.
 */
#include "effects/FxRotationBlur.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include <immintrin.h>

#include "effects/FilterFrame.h"

namespace {

// Far beyond 100 the samples per pixel grow without bound; modes outside 0..2 have no range.
const ParamTable<RotationBlurParams> kTableFxRotationBlur{
    .params =
        {
            {.key = "Distance", .field = &RotationBlurParams::amount, .defaultValue = 10, .panelMin = 1, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 49288, 1, 100, 10}, .clamped = true, .neutral = 1.0},
            {.key = "Mode", .field = &RotationBlurParams::mode, .defaultValue = 0, .panelMin = 0, .panelMax = 2,
             .record = {RecordEntrySpec::Int, 49765, 0, 2, 0}, .clamped = true, .neutral = std::nullopt},
        },
    .presets = {{0, {58, 0}}},
};

// Cosines and sines of the sample angles l x s (l = -n..n, s = a / n), single precision as the
// samples use them. Pixels at one arc length n share them, so each n is computed once; the table
// keeps at most kMaxEntries, and larger arcs compute their own.
class ArcTable {
public:
    // Counts the entries of one vector; the sines take as many again.
    static constexpr std::size_t kMaxEntries = 1 << 22;

    // Arc 0 has the single sample l = 0, so returning a there avoids dividing by zero and the
    // angle still comes out as 0.
    static float Step(float a, int n) { return n != 0 ? a / static_cast<float>(n) : a; }
    static float Cos(float a, int n, int l)
    {
        return static_cast<float>(std::cos(static_cast<double>(static_cast<float>(l) * Step(a, n))));
    }
    static float Sin(float a, int n, int l)
    {
        return static_cast<float>(std::sin(static_cast<double>(static_cast<float>(l) * Step(a, n))));
    }

    // Arcs nFirst..nLast of the total angle a.
    bool Build(float a, int nFirst, int nLast)
    {
        // Arc subtracts this from n to find the place in starts, so arcs are stored without gaps
        // from nFirst on.
        first = nFirst;
        try {
            // The size test counts the 2n + 1 entries of the arc before storing them, so building
            // stops at the first arc that does not fit and still reports success. Arcs 0, 1 and 2
            // take 1, 3 and 5 entries and start at 0, 1 and 4.
            for (int n = nFirst; n <= nLast && cosines.size() + 2 * static_cast<std::size_t>(n) + 1 <= kMaxEntries; ++n) {
                starts.push_back(cosines.size());
                for (int l = -n; l <= n; ++l) {
                    cosines.push_back(Cos(a, n, l));
                    sines.push_back(Sin(a, n, l));
                }
            }
        } catch (const std::bad_alloc&) {
            // Running out of memory makes Apply return false before the rows are run.
            return false;
        }
        return true;
    }

    // Arc n from l = -n on, or false when the table does not hold it.
    bool Arc(int n, const float*& c, const float*& s) const
    {
        // For n below first the cast wraps to a huge index, hence the separate test of n. On
        // false, c and s stay untouched: RotationPixel starts them as null, and AddSamples takes
        // null as the sign to compute each angle itself.
        const std::size_t i = static_cast<std::size_t>(n - first);
        if (n < first || i >= starts.size())
            return false;
        c = cosines.data() + starts[i];
        s = sines.data() + starts[i];
        return true;
    }

private:
    int first = 0;
    std::vector<std::size_t> starts;
    std::vector<float> cosines;
    std::vector<float> sines;
};

// The settings of one Apply call. The worker threads share it without a lock, so nothing in it may
// change once the rows run.
struct RotationJob {
    filterframe::Maps maps;
    int mode;
    int cx, cy, rmax;
    float a; // total angle
    ArcTable arcs;
    bool gather; // the AVX-512 path, whose 32-bit pixel indexes cover the map
};

int Distance(int dx, int dy)
{
    // The squares are formed in double, where large offsets cannot overflow an int. The root is
    // cut, not rounded: (3, 4) gives 5 and (2, 2) gives 2.
    return static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

int ArcLength(const RotationJob& j, int r)
{
    // The arc is radius times angle, cut to whole pixels. At amount 100, a is about 0.196, so r =
    // 500 gives n = 98 and 197 samples in mode 0. At amount 10, r = 50 gives 0.98, so n = 0 and
    // the pixel keeps its colour.
    return static_cast<int>(static_cast<float>(std::min(r, j.rmax)) * j.a);
}

std::uint32_t Mean(const int sum[3], int count)
{
    // The divisions cut the fraction, and count must not be 0. The top byte of the result is 0.
    return static_cast<std::uint32_t>(sum[0] / count) | static_cast<std::uint32_t>(sum[1] / count) << 8 |
           static_cast<std::uint32_t>(sum[2] / count) << 16;
}

// Samples first..last of arc n about the pixel at (dx, dy) from the centre, added to sum and count.
void AddSamples(const RotationJob& j, int n, int first, int last, float dx, float dy, const float* cs, const float* sn,
                int sum[3], int& count)
{
    const filterframe::Maps& m = j.maps;
    for (int l = first; l <= last; ++l) {
        // The tables begin at l = -n, so sample l sits at l + n in each mode.
        const float c = cs ? cs[l + n] : ArcTable::Cos(j.a, n, l);
        const float s = sn ? sn[l + n] : ArcTable::Sin(j.a, n, l);
        // The offset is cut toward zero before the centre is added, so offsets of -0.9 and 0.9
        // both land on the centre column. Adding the centre first would choose other pixels.
        const int sx = static_cast<int>(dx * c - dy * s) + j.cx;
        const int sy = static_cast<int>(dx * s + dy * c) + j.cy;
        // Samples off the map are left out of count too, so the mean does not darken near the
        // borders.
        if (sx < 0 || sy < 0 || sx >= m.width || sy >= m.height)
            continue;
        const std::uint32_t p = m.src[m.At(sx, sy)];
        sum[0] += static_cast<int>(p & 0xFF);
        sum[1] += static_cast<int>(p >> 8 & 0xFF);
        sum[2] += static_cast<int>(p >> 16 & 0xFF);
        ++count;
    }
}

LW_TARGET_AVX512 int Total(__m512i v)
{
    // Folds sixteen lanes to eight, four, two and one, adding the halves each time.
    const __m256i half = _mm256_add_epi32(_mm512_maskz_extracti64x4_epi64(0xF, v, 0), _mm512_maskz_extracti64x4_epi64(0xF, v, 1));
    const __m128i quarter = _mm_add_epi32(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
    const __m128i pairs = _mm_add_epi32(quarter, _mm_shuffle_epi32(quarter, 0x4E));
    return _mm_cvtsi128_si32(_mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 0xB1)));
}

// Sixteen samples at a time: the positions with the scalar code's single-precision operations,
// the pixels inside the map gathered and summed exactly.
LW_TARGET_AVX512 void AddSamples16(const RotationJob& j, int n, int first, int last, float dx, float dy,
                                   const float* cs, const float* sn, int sum[3], int& count)
{
    const filterframe::Maps& m = j.maps;
    const __m512 vdx = _mm512_set1_ps(dx), vdy = _mm512_set1_ps(dy);
    const __m512i cx = _mm512_set1_epi32(j.cx), cy = _mm512_set1_epi32(j.cy);
    const __m512i w = _mm512_set1_epi32(m.width), h = _mm512_set1_epi32(m.height);
    const __m512i byte = _mm512_set1_epi32(0xFF), zero = _mm512_setzero_si512();
    __m512i b = zero, g = zero, r = zero;
    int l = first;
    for (; l <= last; l += 16) {
        // The last round enables only the lanes still needed: with 5 samples left the mask is
        // 0x1F. The masked loads then do not read past the end of the table.
        const __mmask16 lanes = last - l >= 15 ? 0xFFFF : static_cast<__mmask16>((1u << (last - l + 1)) - 1);
        const __m512 c = _mm512_maskz_loadu_ps(lanes, cs + l + n), s = _mm512_maskz_loadu_ps(lanes, sn + l + n);
        // Products and sum are separate steps as in AddSamples; a fused operation rounds once and
        // could cut to a different pixel.
        const __m512i sx = _mm512_add_epi32(avx512::Truncate(_mm512_sub_ps(_mm512_mul_ps(vdx, c), _mm512_mul_ps(vdy, s))), cx);
        const __m512i sy = _mm512_add_epi32(avx512::Truncate(_mm512_add_ps(_mm512_mul_ps(vdx, s), _mm512_mul_ps(vdy, c))), cy);
        // Starting from lanes keeps the unused lanes out of the tests, the gather and the count.
        __mmask16 inside = _mm512_mask_cmpge_epi32_mask(lanes, sx, zero);
        inside = _mm512_mask_cmpge_epi32_mask(inside, sy, zero);
        inside = _mm512_mask_cmplt_epi32_mask(inside, sx, w);
        inside = _mm512_mask_cmplt_epi32_mask(inside, sy, h);
        const __m512i index = _mm512_add_epi32(_mm512_mullo_epi32(sy, w), sx);
        // Lanes outside the map are not read and yield 0, so the sums below need no mask.
        const __m512i p = _mm512_mask_i32gather_epi32(zero, inside, index, m.src, 4);
        b = _mm512_add_epi32(b, _mm512_and_si512(p, byte));
        g = _mm512_add_epi32(g, _mm512_and_si512(avx512::Srli(p, 8), byte));
        r = _mm512_add_epi32(r, _mm512_and_si512(avx512::Srli(p, 16), byte));
        count += __builtin_popcount(inside);
    }
    sum[0] += Total(b);
    sum[1] += Total(g);
    sum[2] += Total(r);
}

std::uint32_t RotationPixel(const RotationJob& j, int x, int y)
{
    const filterframe::Maps& m = j.maps;
    const int n = ArcLength(j, Distance(x - j.cx, y - j.cy));
    const float dx = static_cast<float>(x - j.cx), dy = static_cast<float>(y - j.cy);
    // Sample l = 0, the pixel itself, belongs to the range in all three modes. Mode 0 takes 2n + 1
    // samples, modes 1 and 2 take n + 1.
    const int first = j.mode == 1 ? 0 : -n, last = j.mode == 2 ? 0 : n;
    const float* cs = nullptr;
    const float* sn = nullptr;
    const bool tabled = j.arcs.Arc(n, cs, sn);
    int sum[3] = {0, 0, 0}, count = 0;
    // AddSamples16 reads the tables without a null test, so arcs missing from the table must go to
    // AddSamples.
    if (tabled && j.gather)
        AddSamples16(j, n, first, last, dx, dy, cs, sn, sum, count);
    else
        AddSamples(j, n, first, last, dx, dy, cs, sn, sum, count);
    // The test for 0 keeps Mean from dividing by zero.
    return count == 0 ? m.src[m.At(x, y)] : Mean(sum, count);
}

} // namespace

FxRotationBlur::FxRotationBlur() : ParamEffect(EffectIdRotationBlur, kTableFxRotationBlur)
{
    InitParams();
}

const ParamTable<RotationBlurParams>& FxRotationBlur::Params()
{
    return kTableFxRotationBlur;
}

bool FxRotationBlur::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    using namespace filterframe;
    const RotationBlurParams p = Values();
    auto j = std::make_unique<RotationJob>();
    // Declared at this level so that a copy made by Prepare lives until the rows are done.
    std::unique_ptr<PixMapARGB32> copy;
    // An empty area counts as success; any other result that is not Run makes Apply fail.
    const Prepared prepared = Prepare(rect, dst, src, mask, j->maps, copy);
    if (prepared != Prepared::Run)
        return prepared == Prepared::Empty;
    const filterframe::Maps& m = j->maps;
    const GRect r = m.r;
    j->mode = p.mode;
    j->cx = m.width / 2;
    j->cy = m.height / 2;
    j->rmax = Distance(j->cx, j->cy);
    // The factors are pi / 16 and a hundredth, so amount 10 gives about 0.0196 radians each way.
    j->a = static_cast<float>(p.amount * 0.19634954084936207 * 0.01);
    // The arcs the rectangle's pixels need: from its nearest to its farthest point.
    const int nearX = std::clamp(j->cx, r.left, r.right - 1), nearY = std::clamp(j->cy, r.top, r.bottom - 1);
    // The right edge is exclusive, hence the - 1. With the centre at 50 and columns 10..99 the
    // farthest offset is 49.
    const int farX = std::max(std::abs(r.left - j->cx), std::abs(r.right - 1 - j->cx));
    const int farY = std::max(std::abs(r.top - j->cy), std::abs(r.bottom - 1 - j->cy));
    j->gather = ActivePixelPath() == PixelPath::Avx512 && static_cast<long long>(m.width) * m.height <= INT_MAX;
    // ArcLength does not fall as the radius grows, so the arcs of the nearest and farthest points
    // bound those of all pixels between. It reads rmax and a, which must be set by now.
    if (!j->arcs.Build(j->a, ArcLength(*j, Distance(nearX - j->cx, nearY - j->cy)), ArcLength(*j, Distance(farX, farY))))
        return false;
    const long long pixels = static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
    // The work is estimated from above, as if each pixel had the longest arc in both directions.
    const int threads = ThreadsFor(r, pixels * (2 * ArcLength(*j, j->rmax) + 1), 1 << 20);
    RunRows(*this, r, RowPlan(r, 40000), threads, 2, [&](int, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const std::size_t i = m.At(x, y);
                // The mask acts as a switch here: any value but 0 gives the full blur, and Put
                // receives no mask to blend with.
                const bool selected = !m.mask || m.mask[i] != 0;
                m.dst[i] = filterframe::Put(m.dst[i], selected ? RotationPixel(*j, x, y) : m.src[i], m.src[i], nullptr, 0);
            }
    });
    return true;
}
