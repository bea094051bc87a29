#include "effects/FxNoiseSurpSel.h"

#include <algorithm>

#include <immintrin.h>

#include "effects/AreaFrame.h"
#include "effects/Avx512Ops.h"
#include "effects/RankNetwork.h"

namespace {

using areaframe::Byte;
using areaframe::Maps;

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

template <int R>
LW_TARGET_AVX512 int Span512(const Maps& maps, int x, int y, int count, int tolerance)
{
    constexpr int N = (2 * R + 1) * (2 * R + 1);
    const std::size_t w = static_cast<std::size_t>(maps.width);
    const __m512i tol = _mm512_set1_epi8(static_cast<char>(tolerance));
    int done = 0;
    // A row end short of a whole vector takes the last 16 columns again: the columns already
    // done get the same bytes once more.
    for (bool last = false; !last && count >= 16; done += 16, x += 16) {
        if (done + 16 >= count) {
            x += count - 16 - done;
            done = count - 16;
            last = true;
        }
        __m512i v[N];
        ranknet::LoadWindow<R>(maps.src, w, x, y, v);
        const __m512i c = v[N / 2];
        // Where every colour byte of the window lies within the tolerance of its centre (the
        // common case on smooth pictures), k = N everywhere and the rank is N / 2 + 1, which a
        // selection network finds without the full sort. Alpha bytes are not written.
        const __m512i lo = _mm512_subs_epu8(c, tol), hi = _mm512_adds_epu8(c, tol);
        __mmask64 all = kColourBytesFxNoiseSurpSel, spare = kColourBytesFxNoiseSurpSel;
#pragma GCC unroll 25
        for (int j = 0; j < N; j += 2) {
            all = _mm512_mask_cmple_epu8_mask(_mm512_mask_cmpge_epu8_mask(all, v[j], lo), v[j], hi);
            if (j + 1 < N)
                spare = _mm512_mask_cmple_epu8_mask(_mm512_mask_cmpge_epu8_mask(spare, v[j + 1], lo), v[j + 1], hi);
        }
        const __m512i out = (all & spare) == kColourBytesFxNoiseSurpSel ? ranknet::Select<N, N / 2 + 1>(v)
                                                                          : GeneralFxNoiseSurpSel<N>(v, c, tol);
        StoreFxNoiseSurpSel(maps, maps.Index(x, y), out, c);
    }
    return done;
}

// One of the two rows of SpanPair512: its centre, its own row of three (the row above the pair
// for the upper one, below for the lower one) sorted, and the shared six sorted in a; the result
// where every colour byte of its window lies within the tolerance, the general rule elsewhere.
LW_TARGET_AVX512 inline __m512i PairRowFxNoiseSurpSel(const Maps& maps, int x, int y, const __m512i (&a)[6],
                                                      __m512i (&b)[3], __m512i c, __m512i tol)
{
    ranknet::Sort<3>(b);
    // Every value within the tolerance: the smallest and the largest of the nine are.
    const __m512i low = _mm512_min_epu8(a[0], b[0]), high = _mm512_max_epu8(a[5], b[2]);
    const __mmask64 within = _mm512_cmple_epu8_mask(_mm512_subs_epu8(c, low), tol) &
                             _mm512_cmple_epu8_mask(_mm512_subs_epu8(high, c), tol);
    if ((within & kColourBytesFxNoiseSurpSel) == kColourBytesFxNoiseSurpSel) {
        // Rank 5 of the sorted six and three: the least of a[5 - i] or b[i - 1] over the i values
        // taken from b, whichever is larger.
        const __m512i r1 = _mm512_max_epu8(a[4], b[0]), r2 = _mm512_max_epu8(a[3], b[1]);
        const __m512i r3 = _mm512_max_epu8(a[2], b[2]);
        return _mm512_min_epu8(_mm512_min_epu8(a[5], r1), _mm512_min_epu8(r2, r3));
    }
    __m512i v[9];
    ranknet::LoadWindow<1>(maps.src, static_cast<std::size_t>(maps.width), x, y, v);
    return GeneralFxNoiseSurpSel<9>(v, c, tol);
}

// Span512<1> for the rows y and y + 1 together: their windows share six values, which are sorted
// once for both.
LW_TARGET_AVX512 int SpanPair512(const Maps& maps, int x, int y, int count, int tolerance)
{
    const std::size_t w = static_cast<std::size_t>(maps.width);
    const __m512i tol = _mm512_set1_epi8(static_cast<char>(tolerance));
    int done = 0;
    for (bool last = false; !last && count >= 16; done += 16, x += 16) {
        if (done + 16 >= count) {
            x += count - 16 - done;
            done = count - 16;
            last = true;
        }
        const std::uint32_t* p = maps.src + maps.Index(x, y);
        const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(w);
        __m512i a[6] = {_mm512_loadu_si512(p - 1), _mm512_loadu_si512(p), _mm512_loadu_si512(p + 1),
                        _mm512_loadu_si512(p + stride - 1), _mm512_loadu_si512(p + stride),
                        _mm512_loadu_si512(p + stride + 1)};
        const __m512i upperCentre = a[1], lowerCentre = a[4];
        ranknet::Sort<6>(a);
        __m512i above[3] = {_mm512_loadu_si512(p - stride - 1), _mm512_loadu_si512(p - stride),
                            _mm512_loadu_si512(p - stride + 1)};
        __m512i below[3] = {_mm512_loadu_si512(p + 2 * stride - 1), _mm512_loadu_si512(p + 2 * stride),
                            _mm512_loadu_si512(p + 2 * stride + 1)};
        StoreFxNoiseSurpSel(maps, maps.Index(x, y), PairRowFxNoiseSurpSel(maps, x, y, a, above, upperCentre, tol),
                            upperCentre);
        StoreFxNoiseSurpSel(maps, maps.Index(x, y + 1),
                            PairRowFxNoiseSurpSel(maps, x, y + 1, a, below, lowerCentre, tol), lowerCentre);
    }
    return done;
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
    const bool vector = ActivePixelPath() == PixelPath::Avx512;
    return ApplyArea(*this, rect, dst, src, mask, {}, [&](const Maps& m, int y0, int y1) {
        const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, m.width);
        for (int y = y0; y < y1; ++y) {
            // Two inner rows at once where the window is 3 x 3: they share six values.
            const bool pair = vector && r == 1 && y >= 1 && y + 1 < y1 && y + 2 < m.height;
            int x = x0;
            if (vector && y >= r && y + r < m.height) {
                const int xs = std::max(x0, r), xe = std::min(x1, m.width - r);
                for (; x < xs; ++x) {
                    PutScalar(m, x, y, r, tolerance);
                    if (pair)
                        PutScalar(m, x, y + 1, r, tolerance);
                }
                if (xs < xe)
                    x += pair     ? SpanPair512(m, x, y, xe - xs, tolerance)
                         : r == 1 ? Span512<1>(m, x, y, xe - xs, tolerance)
                                  : Span512<2>(m, x, y, xe - xs, tolerance);
            }
            for (; x < x1; ++x) {
                PutScalar(m, x, y, r, tolerance);
                if (pair)
                    PutScalar(m, x, y + 1, r, tolerance);
            }
            if (pair)
                ++y;
        }
    });
}
