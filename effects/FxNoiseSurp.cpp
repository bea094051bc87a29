#include "effects/FxNoiseSurp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <immintrin.h>

#include "effects/AreaFrame.h"
#include "effects/Avx512Ops.h"
#include "effects/WindowRows.h"

namespace {

using areaframe::Byte;
using areaframe::Maps;
using windowrows::SortedColumns;
using windowrows::WindowRows;

const ParamTable<NoiseSurpParams> kTableFxNoiseSurp{
    .params =
        {
            {.key = "Amount", .field = &NoiseSurpParams::amount, .defaultValue = 80, .panelMin = 1, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 50049, 1, 100, 80}, .clamped = false, .neutral = std::nullopt},
        },
    .presets = {{0, {100}}},
};

// The pixel, or the reference values m of all three channels when one channel's |s - m| exceeds t.
std::uint32_t Decide(std::uint32_t s, std::uint32_t m, int t)
{
    int d = 0;
    for (int c = 0; c < 3; ++c)
        d = std::max(d, std::abs(Byte(s, c) - Byte(m, c)) - t);
    return d > 0 ? m : s;
}

std::uint32_t ScalarPixel(const Maps& maps, int x, int y, int t)
{
    std::uint8_t v[3][9];
    for (int k = 0; k < 9; ++k) {
        const int xx = std::clamp(x + k % 3 - 1, 0, maps.width - 1), yy = std::clamp(y + k / 3 - 1, 0, maps.height - 1);
        const std::uint32_t p = maps.Src(xx, yy);
        for (int c = 0; c < 3; ++c)
            v[c][k] = static_cast<std::uint8_t>(Byte(p, c));
    }
    std::uint32_t m = 0;
    for (int c = 0; c < 3; ++c) {
        std::nth_element(v[c], v[c] + 5, v[c] + 9);
        m |= static_cast<std::uint32_t>(v[c][5]) << (8 * c);
    }
    return Decide(maps.Src(x, y), m, t);
}

void PutScalar(const Maps& maps, int x, int y, int t)
{
    const std::size_t i = maps.Index(x, y);
    maps.PutColour(i, maps.MaskAt(i) == 0 ? maps.src[i] : ScalarPixel(maps, x, y, t));
}

// The outputs of a run of n pixels from column x0 of row y, 16 at a time: the sixth smallest of
// each window from its sorted columns, taken where a channel stands out from it by more than t.
LW_TARGET_AVX512 void SurpRun512(const Maps& maps, const WindowRows<1>& w, SortedColumns& sorted, int x0, int n, int y,
                             int t)
{
    windowrows::SortColumns512(w, n + 2, sorted);
    const __m512i colour = _mm512_set1_epi32(static_cast<int>(areaframe::kColour));
    const __m512i limit = _mm512_set1_epi8(static_cast<char>(std::clamp(t, 0, 255)));
    for (int q = 0; q < n; q += 16) {
        const __mmask16 lanes = windowrows::FirstLanes512(n - q);
        const __m512i m = windowrows::SixthOfNine512(sorted, q);
        const __m512i s = _mm512_maskz_loadu_epi32(lanes, w.row[1] + q + 1);
        const __m512i diff = _mm512_or_si512(_mm512_subs_epu8(s, m), _mm512_subs_epu8(m, s));
        const __m512i over = _mm512_subs_epu8(diff, limit);
        __mmask16 take = t < 0 ? __mmask16(0xFFFF) : t > 255 ? __mmask16(0) : _mm512_test_epi32_mask(over, colour);
        const std::size_t i = maps.Index(x0 + q, y);
        if (maps.mask) {
            // Byte p of the mask bytes is pixel p's.
            const __m512i bytes = _mm512_maskz_loadu_epi8(static_cast<__mmask64>(lanes), maps.mask + i);
            take &= static_cast<__mmask16>(_mm512_test_epi8_mask(bytes, bytes));
        }
        const __m512i out = _mm512_mask_blend_epi32(take, s, m);
        if (lanes == 0xFFFF) {
            avx512::StoreColour(maps.dst + i, out);
        } else {
            const __m512i old = _mm512_maskz_loadu_epi32(lanes, maps.dst + i);
            _mm512_mask_storeu_epi32(maps.dst + i, lanes,
                                     _mm512_ternarylogic_epi32(_mm512_set1_epi32(static_cast<int>(areaframe::kAlpha)),
                                                               old, out, 0xCA));
        }
    }
}

LW_TARGET_AVX2 void SurpRun256(const Maps& maps, const WindowRows<1>& w, SortedColumns& sorted, int x0, int n, int y,
                           int t)
{
    windowrows::SortColumns256(w, n + 2, sorted);
    const __m256i colour = _mm256_set1_epi32(static_cast<int>(areaframe::kColour));
    const __m256i limit = _mm256_set1_epi8(static_cast<char>(std::clamp(t, 0, 255)));
    const __m256i zero = _mm256_setzero_si256();
    for (int q = 0; q < n; q += 8) {
        const __m256i lanes = windowrows::FirstLanes256(n - q);
        const __m256i m = windowrows::SixthOfNine256(sorted, q);
        const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(w.row[1] + q + 1), lanes);
        const __m256i diff = _mm256_or_si256(_mm256_subs_epu8(s, m), _mm256_subs_epu8(m, s));
        const __m256i over = _mm256_and_si256(_mm256_subs_epu8(diff, limit), colour);
        __m256i take = t < 0    ? _mm256_set1_epi32(-1)
                       : t > 255 ? zero
                                 : _mm256_xor_si256(_mm256_cmpeq_epi32(over, zero), _mm256_set1_epi32(-1));
        const std::size_t i = maps.Index(x0 + q, y);
        if (maps.mask) {
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, maps.mask + i, static_cast<std::size_t>(std::min(n - q, 8)));
            const __m256i mb = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(bytes)));
            take = _mm256_andnot_si256(_mm256_cmpeq_epi32(mb, zero), take);
        }
        const __m256i out = _mm256_blendv_epi8(s, m, take);
        int* d = reinterpret_cast<int*>(maps.dst + i);
        const __m256i old = _mm256_maskload_epi32(d, lanes);
        _mm256_maskstore_epi32(d, lanes, _mm256_or_si256(_mm256_andnot_si256(colour, old), _mm256_and_si256(colour, out)));
    }
}

} // namespace

FxNoiseSurp::FxNoiseSurp() : ParamEffect(EffectIdNoiseSurp, kTableFxNoiseSurp)
{
    InitParams();
}

const ParamTable<NoiseSurpParams>& FxNoiseSurp::Params()
{
    return kTableFxNoiseSurp;
}

bool FxNoiseSurp::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const int t = 101 - std::clamp(Values().amount, -1000, 1000);
    const PixelPath path = ActivePixelPath();
    return ApplyArea(*this, rect, dst, src, mask, {}, [&](const Maps& m, int y0, int y1) {
        const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, m.width);
        if (path == PixelPath::Scalar) {
            windowrows::ForEachPixel(x0, x1, y0, y1, [&](int x, int y) { PutScalar(m, x, y, t); });
            return;
        }
        SortedColumns sorted{};
        windowrows::ForEachRun<1>(m, x0, x1, y0, y1, [&](const WindowRows<1>& window, int x, int n, int y) {
            if (path == PixelPath::Avx512)
                SurpRun512(m, window, sorted, x, n, y, t);
            else
                SurpRun256(m, window, sorted, x, n, y, t);
        });
    });
}
