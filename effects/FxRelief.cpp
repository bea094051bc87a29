#include "effects/FxRelief.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <immintrin.h>

#include "effects/AreaFrame.h"
#include "effects/PixelPath.h"

namespace {

// A longer line would make the work per pixel unbounded and k x dx overflow.
const ParamTable<ReliefParams> kTableFxRelief{
    .params =
        {
            {.key = "Distance", .field = &ReliefParams::distance, .defaultValue = 2, .panelMin = 1, .panelMax = 20,
             .record = {RecordEntrySpec::Int, 50078, 1, 20, 2}, .clamped = true, .neutral = std::nullopt},
            {.key = "Direction", .field = &ReliefParams::direction, .defaultValue = 0, .panelMin = 0, .panelMax = 359,
             .record = {RecordEntrySpec::Int, 49958, 0, 359, 0}, .clamped = false, .neutral = std::nullopt},
            {.key = "Mode", .field = &ReliefParams::mode, .defaultValue = 0, .panelMin = 0, .panelMax = 2,
             .record = {RecordEntrySpec::Int, 49767, 0, 2, 0}, .clamped = false, .neutral = std::nullopt},
        },
    .presets = {{0, {2, 0, 0}}},
};

struct TapFxRelief {
    int dx;
    int dy;
    int sign; // -1 behind the pixel, +1 ahead (the pixel itself included)
};

// Columns x.. of a row sixteen at a time, up to in1, whose taps all lie inside the map: each
// tap's sixteen pixels widened to 16-bit lanes and summed there with their sign (20 taps of 255
// stay far below 2^15), then the mode's colour formed from those sums and written with the
// mask and the destination's alpha, as the column-by-column path below does. rows[j] is tap j's
// source row; the taps behind the pixel come first. Returns the end of the columns written.
LW_TARGET_AVX512 int ReliefRow512(const areaframe::Maps& m, const TapFxRelief* taps, const std::uint32_t* const* rows,
                                  std::size_t count, std::size_t behind, int mode, int x, int in1, int y)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(areaframe::kAlpha));
    // Weights 1, 1, 1, 0 for the blue, green, red and alpha lanes of each pixel.
    const __m512i colourLanes = _mm512_set1_epi64(0x0000000100010001LL);
    // The unpacked halves hold pixels 0, 1, 4, 5, ... and 2, 3, 6, 7, ...: back to 0..15.
    const __m512i inOrder = _mm512_setr_epi32(0, 2, 16, 18, 4, 6, 20, 22, 8, 10, 24, 26, 12, 14, 28, 30);
    const __m512 three = _mm512_set1_ps(3.0f);
    const __m512i half = _mm512_set1_epi16(128);
    const std::size_t rowStart = m.Index(0, y);
    for (; x + 16 <= in1; x += 16) {
        __m512i lo = zero, hi = zero;
        std::size_t j = 0;
        for (; j < behind; ++j) {
            const __m512i px = _mm512_loadu_si512(rows[j] + x + taps[j].dx);
            lo = _mm512_sub_epi16(lo, _mm512_unpacklo_epi8(px, zero));
            hi = _mm512_sub_epi16(hi, _mm512_unpackhi_epi8(px, zero));
        }
        for (; j < count; ++j) {
            const __m512i px = _mm512_loadu_si512(rows[j] + x + taps[j].dx);
            lo = _mm512_add_epi16(lo, _mm512_unpacklo_epi8(px, zero));
            hi = _mm512_add_epi16(hi, _mm512_unpackhi_epi8(px, zero));
        }
        const std::size_t i = rowStart + static_cast<std::size_t>(x);
        const __m512i own = _mm512_loadu_si512(m.src + i);
        __m512i colour;
        if (mode == 0) {
            // Grey: the three sums added (below 2^15 in size), divided by 3 in single precision
            // (exact for a multiple of 3, a third away from an integer otherwise, so truncation
            // matches the integer division), plus 128, clamped to 0..255.
            const __m512i pairsLo = _mm512_madd_epi16(lo, colourLanes), pairsHi = _mm512_madd_epi16(hi, colourLanes);
            const __m512i total = _mm512_permutex2var_epi32(_mm512_add_epi32(pairsLo, _mm512_maskz_srli_epi64(0xFF, pairsLo, 32)), inOrder,
                                                            _mm512_add_epi32(pairsHi, _mm512_maskz_srli_epi64(0xFF, pairsHi, 32)));
            const __m512 quotient = _mm512_div_ps(_mm512_maskz_cvtepi32_ps(0xFFFF, total), three);
            __m512i g = _mm512_add_epi32(_mm512_maskz_cvttps_epi32(0xFFFF, quotient), _mm512_set1_epi32(128));
            g = _mm512_maskz_min_epi32(0xFFFF, _mm512_maskz_max_epi32(0xFFFF, g, zero), _mm512_set1_epi32(255));
            colour = _mm512_or_si512(_mm512_or_si512(g, _mm512_maskz_slli_epi32(0xFFFF, g, 8)), _mm512_maskz_slli_epi32(0xFFFF, g, 16));
        } else {
            // The sums plus 128 (mode 1), plus the pixel's own bytes (mode 2) or alone, clamped to
            // 0..255 by the saturating pack; the alpha lane is dropped below.
            if (mode == 1) {
                lo = _mm512_add_epi16(lo, half);
                hi = _mm512_add_epi16(hi, half);
            } else if (mode == 2) {
                lo = _mm512_add_epi16(lo, _mm512_unpacklo_epi8(own, zero));
                hi = _mm512_add_epi16(hi, _mm512_unpackhi_epi8(own, zero));
            }
            colour = _mm512_packus_epi16(lo, hi);
        }
        if (m.mask) {
            const __m512i mk = _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.mask + i)));
            colour = _mm512_mask_mov_epi32(colour, _mm512_cmpeq_epi32_mask(mk, zero), own);
        }
        const __m512i old = _mm512_loadu_si512(m.dst + i);
        _mm512_storeu_si512(m.dst + i, _mm512_ternarylogic_epi32(alpha, old, colour, 0xCA));
    }
    return x;
}

} // namespace

FxRelief::FxRelief() : ParamEffect(EffectIdRelief, kTableFxRelief)
{
    InitParams();
}

const ParamTable<ReliefParams>& FxRelief::Params()
{
    return kTableFxRelief;
}

bool FxRelief::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const ReliefParams p = Values();
    const double a = p.direction * std::numbers::pi / 180;
    const int dx = static_cast<int>(std::cos(a) * 65536), dy = static_cast<int>(std::sin(a) * 65536);
    std::vector<TapFxRelief> taps;
    int left = 0, right = 0; // the farthest taps on either side
    for (int k = -p.distance; k < p.distance; ++k) {
        const TapFxRelief t{(k * dx) >> 16, (k * dy) >> 16, k < 0 ? -1 : 1};
        left = std::min(left, t.dx);
        right = std::max(right, t.dx);
        taps.push_back(t);
    }
    return ApplyArea(*this, rect, dst, src, mask, {}, [&](const areaframe::Maps& m, int y0, int y1) {
        const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, m.width);
        const int n = x1 - x0;
        // Blue, green, red and an unused lane per column, so a pixel's sums are one vector.
        std::vector<int> sums(static_cast<std::size_t>(n) * 4);
        // Columns whose taps all lie inside need no clamping.
        const int in0 = std::clamp(-left, x0, x1), in1 = std::clamp(m.width - right, in0, x1);
        // The taps come behind the pixel first (k < 0), then ahead of it.
        const std::size_t behind = static_cast<std::size_t>(p.distance);
        std::vector<const std::uint32_t*> rows(taps.size());
        const bool wide = ActivePixelPath() == PixelPath::Avx512;
        std::vector<std::uint32_t> colour(static_cast<std::size_t>(std::max(n, 0)));
        for (int y = y0; y < y1; ++y) {
            for (std::size_t j = 0; j < taps.size(); ++j)
                rows[j] = m.src + m.Index(0, std::clamp(y + taps[j].dy, 0, m.height - 1));
            // The inner columns from in0 to done are written by the wide path; the others take
            // their sums below, the inner ones from done to inner in one pass over all taps.
            const int done = wide ? ReliefRow512(m, taps.data(), rows.data(), taps.size(), behind, p.mode, in0, in1, y) : in0;
            std::fill(sums.begin(), sums.begin() + static_cast<std::ptrdiff_t>(in0 - x0) * 4, 0);
            std::fill(sums.begin() + static_cast<std::ptrdiff_t>(done - x0) * 4, sums.end(), 0);
            int inner = done;
#ifdef __SSE2__
            {
                // Four columns at a time, each pixel's bytes widened to 16-bit lanes and summed there
                // across the taps (20 taps of 255 stay far below 2^15), then widened with their sign
                // to the four lanes of each column's sums.
                const __m128i zero = _mm_setzero_si128();
                const std::size_t count = taps.size();
                for (; inner + 4 <= in1; inner += 4) {
                    __m128i lo = zero, hi = zero;
                    std::size_t j = 0;
                    for (; j < behind; ++j) {
                        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[j] + inner + taps[j].dx));
                        lo = _mm_sub_epi16(lo, _mm_unpacklo_epi8(px, zero));
                        hi = _mm_sub_epi16(hi, _mm_unpackhi_epi8(px, zero));
                    }
                    for (; j < count; ++j) {
                        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[j] + inner + taps[j].dx));
                        lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(px, zero));
                        hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(px, zero));
                    }
                    const __m128i acc[4] = {_mm_srai_epi32(_mm_unpacklo_epi16(lo, lo), 16), _mm_srai_epi32(_mm_unpackhi_epi16(lo, lo), 16),
                                            _mm_srai_epi32(_mm_unpacklo_epi16(hi, hi), 16), _mm_srai_epi32(_mm_unpackhi_epi16(hi, hi), 16)};
                    auto* out = reinterpret_cast<__m128i*>(&sums[static_cast<std::size_t>(inner - x0) * 4]);
                    for (int q = 0; q < 4; ++q)
                        _mm_storeu_si128(out + q, acc[q]);
                }
            }
#endif
            for (std::size_t j = 0; j < taps.size(); ++j) {
                const TapFxRelief& t = taps[j];
                const std::uint32_t* row = rows[j];
                auto add = [&](int x, std::uint32_t px) {
                    int* s = &sums[static_cast<std::size_t>(x - x0) * 4];
                    s[0] += t.sign * static_cast<int>(px & 0xFF);
                    s[1] += t.sign * static_cast<int>(px >> 8 & 0xFF);
                    s[2] += t.sign * static_cast<int>(px >> 16 & 0xFF);
                };
                for (int x = x0; x < in0; ++x)
                    add(x, row[std::clamp(x + t.dx, 0, m.width - 1)]);
                for (int x = inner; x < in1; ++x)
                    add(x, row[x + t.dx]);
                for (int x = in1; x < x1; ++x)
                    add(x, row[std::clamp(x + t.dx, 0, m.width - 1)]);
            }
            // The columns xa..xb from their sums.
            auto emit = [&](int xa, int xb) {
                const int na = xb - xa;
                if (na <= 0)
                    return;
#ifdef __SSE2__
                if (p.mode == 0) {
                    // Grey four pixels at a time: the three sums added across lanes, divided by 3 in
                    // single precision (the sums' magnitude stays below 2^15, so the quotient of a
                    // multiple of 3 is exact and any other lies a third away from an integer, and
                    // truncation matches the integer division), plus 128, clamped to 0..255.
                    const __m128i zero = _mm_setzero_si128();
                    const __m128 three = _mm_set1_ps(3.0f);
                    int x = 0;
                    for (; x + 4 <= na; x += 4) {
                        const auto* v = reinterpret_cast<const __m128i*>(&sums[static_cast<std::size_t>(x + xa - x0) * 4]);
                        const __m128i v0 = _mm_loadu_si128(v), v1 = _mm_loadu_si128(v + 1);
                        const __m128i v2 = _mm_loadu_si128(v + 2), v3 = _mm_loadu_si128(v + 3);
                        const __m128i bg01 = _mm_unpacklo_epi32(v0, v1), bg23 = _mm_unpacklo_epi32(v2, v3);
                        const __m128i r01 = _mm_unpackhi_epi32(v0, v1), r23 = _mm_unpackhi_epi32(v2, v3);
                        const __m128i total = _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi64(bg01, bg23), _mm_unpackhi_epi64(bg01, bg23)),
                                                            _mm_unpacklo_epi64(r01, r23));
                        const __m128i mean = _mm_add_epi32(_mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(total), three)), _mm_set1_epi32(128));
                        __m128i g = _mm_packs_epi32(mean, mean);
                        g = _mm_min_epi16(_mm_max_epi16(g, zero), _mm_set1_epi16(255));
                        const __m128i g32 = _mm_unpacklo_epi16(g, zero);
                        const __m128i grey = _mm_or_si128(_mm_or_si128(g32, _mm_slli_epi32(g32, 8)), _mm_slli_epi32(g32, 16));
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(colour.data() + x), grey);
                    }
                    for (; x < na; ++x) {
                        const int* sum = &sums[static_cast<std::size_t>(x + xa - x0) * 4];
                        colour[static_cast<std::size_t>(x)] =
                            static_cast<std::uint32_t>(std::clamp((sum[0] + sum[1] + sum[2]) / 3 + 128, 0, 255)) * 0x010101u;
                    }
                    const std::size_t i = m.Index(xa, y);
                    areaframe::PutColourRow(colour.data(), m.src + i, m.dst + i, m.mask ? m.mask + i : nullptr, na);
                    return;
                }
#endif
                int x = xa;
#ifdef __SSE2__
                if (p.mode == 1 || p.mode == 2) {
                    // The sums plus 128 (mode 1) or plus the pixel's own bytes (mode 2), clamped to
                    // 0..255 by the saturating packs; the unused lane is dropped.
                    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(128);
                    for (; x < xb; ++x) {
                        const std::size_t i = m.Index(x, y);
                        const std::uint32_t s = m.src[i];
                        if (m.MaskAt(i) == 0) {
                            m.PutColour(i, s);
                            continue;
                        }
                        const __m128i sum =
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(&sums[static_cast<std::size_t>(x - x0) * 4]));
                        const __m128i own = p.mode == 1 ? half
                                                        : _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(s)), zero), zero);
                        const __m128i v = _mm_add_epi32(sum, own);
                        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v, v), zero);
                        m.PutColour(i, static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes)) & 0xFFFFFFu);
                    }
                }
#endif
                if (p.mode == 0) {
                    // Grey: the mean of the three sums plus 128 in every channel.
                    for (; x < xb; ++x) {
                        const std::size_t i = m.Index(x, y);
                        if (m.MaskAt(i) == 0) {
                            m.PutColour(i, m.src[i]);
                            continue;
                        }
                        const int* sum = &sums[static_cast<std::size_t>(x - x0) * 4];
                        const auto g = static_cast<std::uint32_t>(std::clamp((sum[0] + sum[1] + sum[2]) / 3 + 128, 0, 255));
                        m.PutColour(i, g * 0x010101u);
                    }
                }
                for (; x < xb; ++x) {
                    const std::size_t i = m.Index(x, y);
                    const std::uint32_t s = m.src[i];
                    if (m.MaskAt(i) == 0) {
                        m.PutColour(i, s);
                        continue;
                    }
                    const int* sum = &sums[static_cast<std::size_t>(x - x0) * 4];
                    int v[3] = {sum[0], sum[1], sum[2]};
                    if (p.mode == 0)
                        v[0] = v[1] = v[2] = (sum[0] + sum[1] + sum[2]) / 3 + 128;
                    for (int c = 0; c < 3; ++c) {
                        if (p.mode == 1)
                            v[c] += 128;
                        else if (p.mode == 2)
                            v[c] += areaframe::Byte(s, c);
                    }
                    m.PutColour(i, static_cast<std::uint32_t>(std::clamp(v[0], 0, 255) | std::clamp(v[1], 0, 255) << 8 |
                                                              std::clamp(v[2], 0, 255) << 16));
                }
            };
            emit(x0, in0);
            emit(done, x1);
        }
    });
}
