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

// Values outside the tolerance become 255 and sort after those within (a value of 255 within
// gives 255 at its rank either way); the sorted list's rank (k + 1) / 2, or 0 for k = 1, is
// taken lane by lane.
template <int R>
LW_TARGET_AVX512 int Span512(const Maps& maps, int x, int y, int count, int tolerance)
{
    constexpr int N = (2 * R + 1) * (2 * R + 1);
    const std::size_t w = static_cast<std::size_t>(maps.width);
    const __m512i tol = _mm512_set1_epi8(static_cast<char>(tolerance));
    const __m512i ones = _mm512_set1_epi8(1);
    const __m512i full = _mm512_set1_epi8(static_cast<char>(0xFF));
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
        __m512i out;
        if ((all & spare) == kColourBytesFxNoiseSurpSel) {
            out = ranknet::Select<N, N / 2 + 1>(v);
        } else {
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
            out = v[0];
#pragma GCC unroll 25
            for (int rank = 1; rank <= N / 2 + 1; ++rank)
                out = _mm512_mask_blend_epi8(_mm512_cmpeq_epi8_mask(at, _mm512_set1_epi8(static_cast<char>(rank))), out,
                                             v[rank]);
        }
        const std::size_t i = maps.Index(x, y);
        if (maps.mask) {
            const __m512i mb = _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(maps.mask + i)));
            out = _mm512_mask_blend_epi32(_mm512_test_epi32_mask(mb, mb), c, out);
        }
        avx512::StoreColour(maps.dst + i, out);
    }
    return done;
}

} // namespace

FxNoiseSurpSel::FxNoiseSurpSel() : ParamEffect(54, kTableFxNoiseSurpSel)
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
            int x = x0;
            if (vector && y >= r && y + r < m.height) {
                const int xs = std::max(x0, r), xe = std::min(x1, m.width - r);
                for (; x < xs; ++x)
                    PutScalar(m, x, y, r, tolerance);
                if (xs < xe)
                    x += r == 1 ? Span512<1>(m, x, y, xe - xs, tolerance) : Span512<2>(m, x, y, xe - xs, tolerance);
            }
            for (; x < x1; ++x)
                PutScalar(m, x, y, r, tolerance);
        }
    });
}
