#include "effects/FxNoiseSurpSel.h"

#include <algorithm>

#include <immintrin.h>

#include "effects/AreaFrame.h"
#include "effects/Avx512Ops.h"
#include "effects/NeighbourKernels.h"
#include "effects/RankNetwork.h"
#include "effects/WindowRows.h"

namespace {

using areaframe::Byte;
using areaframe::Maps;
using windowrows::WindowRows;

// An amount below 1 would leave no value within the tolerance, not even the pixel's own.
const ParamTable<NoiseSurpSelParams> kTableFxNoiseSurpSel{
    .params =
        {
            {.key = "Amount", .field = &NoiseSurpSelParams::amount, .defaultValue = 60, .panelMin = 1, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 50195, 1, 100, 60}, .clamped = true, .neutral = std::nullopt},
            {.key = "HQ", .field = &NoiseSurpSelParams::strong, .defaultValue = 0, .panelMin = 0, .panelMax = 1,
             .record = {RecordEntrySpec::Switch, 50002, 0, 1, 0}, .clamped = false, .neutral = std::nullopt},
        },
    .presets = {{0, {88, 1}}},
};

std::uint32_t ScalarPixel(const Maps& maps, int x, int y, int r, int tolerance)
{
    const std::uint32_t centre = maps.Src(x, y);
    std::uint8_t v[3][25];
    int k[3] = {0, 0, 0};
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const std::uint32_t p =
                maps.Src(std::clamp(x + dx, 0, maps.width - 1), std::clamp(y + dy, 0, maps.height - 1));
            for (int c = 0; c < 3; ++c) {
                const int d = Byte(centre, c) - Byte(p, c);
                if (d >= -tolerance && d <= tolerance)
                    v[c][k[c]++] = static_cast<std::uint8_t>(Byte(p, c));
            }
        }
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const int at = k[c] > 1 ? (k[c] + 1) / 2 : 0;
        std::nth_element(v[c], v[c] + at, v[c] + k[c]);
        out |= static_cast<std::uint32_t>(v[c][at]) << (8 * c);
    }
    return out;
}

void PutScalar(const Maps& maps, int x, int y, int r, int tolerance)
{
    const std::size_t i = maps.Index(x, y);
    maps.PutColour(i, maps.MaskAt(i) == 0 ? maps.src[i] : ScalarPixel(maps, x, y, r, tolerance));
}

// The colour bytes of sixteen pixels (not their alpha bytes).
constexpr __mmask64 kColourBytesFxNoiseSurpSel = 0x7777777777777777ULL;

// The general rule for sixteen pixels whose window is v (centre c): values outside the tolerance
// become 255 and sort after those within (a value of 255 within gives 255 at its rank either way);
// the sorted list's rank (k + 1) / 2, or 0 for k = 1, is taken lane by lane.
template <int N>
LW_TARGET_AVX512 inline __m512i GeneralFxNoiseSurpSel(__m512i (&v)[N], __m512i c, __m512i tol)
{
    const __m512i ones = _mm512_set1_epi8(1);
    const __m512i full = _mm512_set1_epi8(static_cast<char>(0xFF));
    __m512i k = _mm512_setzero_si512();
#pragma GCC unroll 25
    for (int j = 0; j < N; ++j) {
        const __m512i diff = _mm512_or_si512(_mm512_subs_epu8(c, v[j]), _mm512_subs_epu8(v[j], c));
        const __mmask64 within = _mm512_cmple_epu8_mask(diff, tol);
        k = _mm512_mask_add_epi8(k, within, k, ones);
        v[j] = _mm512_mask_blend_epi8(within, full, v[j]);
    }
    ranknet::Sort<N>(v);
    const __m512i at = _mm512_maskz_avg_epu8(~_mm512_cmpeq_epi8_mask(k, ones), k, _mm512_setzero_si512());
    __m512i out = v[0];
#pragma GCC unroll 25
    for (int rank = 1; rank <= N / 2 + 1; ++rank)
        out = _mm512_mask_blend_epi8(_mm512_cmpeq_epi8_mask(at, _mm512_set1_epi8(static_cast<char>(rank))), out, v[rank]);
    return out;
}

// Stores sixteen results at pixel i; where the mask is 0 the centre's colour stays.
LW_TARGET_AVX512 inline void StoreFxNoiseSurpSel(const Maps& maps, std::size_t i, __m512i out, __m512i c)
{
    if (maps.mask) {
        const __m512i mb = _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(maps.mask + i)));
        out = _mm512_mask_blend_epi32(_mm512_test_epi32_mask(mb, mb), c, out);
    }
    avx512::StoreColour(maps.dst + i, out);
}

// The window of outputs q .. q + 15 of a run: vector k the pixels at row offset k / (2R + 1) - R
// and column offset k % (2R + 1) - R; lanes past the run's end hold 0.
template <int R, int N>
LW_TARGET_AVX512 inline void LoadRunWindow(const WindowRows<R>& w, int q, __mmask16 lanes, __m512i (&v)[N])
{
    constexpr int side = 2 * R + 1;
#pragma GCC unroll 25
    for (int k = 0; k < N; ++k)
        v[k] = _mm512_maskz_loadu_epi32(lanes, w.row[k / side] + q + k % side);
}

// The colour bytes of the pixels in `lanes`.
LW_TARGET_AVX512 inline __mmask64 ColourBytesOf(__mmask16 lanes)
{
    if (lanes == 0xFFFF)
        return kColourBytesFxNoiseSurpSel;
    return kColourBytesFxNoiseSurpSel & _mm512_movepi8_mask(_mm512_maskz_mov_epi32(lanes, _mm512_set1_epi32(-1)));
}

// Stores the results of the pixels in `lanes` from pixel i on; where the mask is 0 the centre's
// colour stays.
LW_TARGET_AVX512 inline void StoreRunFxNoiseSurpSel(const Maps& maps, std::size_t i, __mmask16 lanes, __m512i out,
                                                    __m512i c)
{
    if (lanes == 0xFFFF) {
        StoreFxNoiseSurpSel(maps, i, out, c);
        return;
    }
    if (maps.mask) {
        // Byte p of the mask bytes is pixel p's.
        const __m512i bytes = _mm512_maskz_loadu_epi8(static_cast<__mmask64>(lanes), maps.mask + i);
        out = _mm512_mask_blend_epi32(static_cast<__mmask16>(_mm512_test_epi8_mask(bytes, bytes)), c, out);
    }
    const __m512i old = _mm512_maskz_loadu_epi32(lanes, maps.dst + i);
    _mm512_mask_storeu_epi32(maps.dst + i, lanes,
                             _mm512_ternarylogic_epi32(_mm512_set1_epi32(static_cast<int>(areaframe::kAlpha)), old,
                                                       out, 0xCA));
}

// The 5 x 5 rule over a run of n outputs from column x0 of row y.
LW_TARGET_AVX512 void StrongRun512(const Maps& maps, const WindowRows<2>& w, int x0, int n, int y, int tolerance)
{
    constexpr int N = 25;
    const __m512i tol = _mm512_set1_epi8(static_cast<char>(tolerance));
    for (int q = 0; q < n; q += 16) {
        const __mmask16 lanes = windowrows::FirstLanes512(n - q);
        __m512i v[N];
        LoadRunWindow<2>(w, q, lanes, v);
        const __m512i c = v[N / 2];
        // Where every colour byte of the window lies within the tolerance of its centre, k = N
        // everywhere and the rank is N / 2 + 1, which a selection network finds without the full
        // sort. Alpha bytes are not written.
        const __m512i lo = _mm512_subs_epu8(c, tol), hi = _mm512_adds_epu8(c, tol);
        const __mmask64 bytes = ColourBytesOf(lanes);
        __mmask64 all = bytes, spare = bytes;
#pragma GCC unroll 25
        for (int j = 0; j < N; j += 2) {
            all = _mm512_mask_cmple_epu8_mask(_mm512_mask_cmpge_epu8_mask(all, v[j], lo), v[j], hi);
            if (j + 1 < N)
                spare = _mm512_mask_cmple_epu8_mask(_mm512_mask_cmpge_epu8_mask(spare, v[j + 1], lo), v[j + 1], hi);
        }
        const __m512i out = (all & spare) == bytes ? ranknet::Select<N, N / 2 + 1>(v) : GeneralFxNoiseSurpSel<N>(v, c, tol);
        StoreRunFxNoiseSurpSel(maps, maps.Index(x0 + q, y), lanes, out, c);
    }
}

} // namespace

FxNoiseSurpSel::FxNoiseSurpSel() : ParamEffect(EffectIdNoiseSurpSel, kTableFxNoiseSurpSel)
{
    InitParams();
}

const ParamTable<NoiseSurpSelParams>& FxNoiseSurpSel::Params()
{
    return kTableFxNoiseSurpSel;
}

bool FxNoiseSurpSel::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const NoiseSurpSelParams p = Values();
    const int r = p.strong ? 2 : 1;
    const int tolerance = p.amount * 128 / 100;
    const bool vectors = ActivePixelPath() == PixelPath::Avx512;
    return ApplyArea(*this, rect, dst, src, mask, {}, [&](const Maps& m, int y0, int y1) {
        const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, m.width);
        if (r == 1) {
            for (int y = y0; y < y1; ++y) {
                const nbkernels::Rows3 rows{m.src + m.Index(0, std::max(y - 1, 0)), m.src + m.Index(0, y),
                                            m.src + m.Index(0, std::min(y + 1, m.height - 1)), m.width};
                nbkernels::SelectiveRow(rows, x0, x1, tolerance,
                                        {m.dst + m.Index(0, y), m.mask ? m.mask + m.Index(0, y) : nullptr});
            }
            return;
        }
        if (!vectors) {
            windowrows::ForEachPixel(x0, x1, y0, y1, [&](int x, int y) { PutScalar(m, x, y, r, tolerance); });
            return;
        }
        windowrows::ForEachRun<2>(m, x0, x1, y0, y1, [&](const WindowRows<2>& window, int x, int n, int y) {
            StrongRun512(m, window, x, n, y, tolerance);
        });
    });
}
