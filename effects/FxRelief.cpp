#include "effects/FxRelief.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "effects/AreaFrame.h"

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

} // namespace

FxRelief::FxRelief() : ParamEffect(31, kTableFxRelief)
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
        std::vector<std::uint32_t> colour(static_cast<std::size_t>(std::max(n, 0)));
        for (int y = y0; y < y1; ++y) {
            std::fill(sums.begin(), sums.end(), 0);
            for (std::size_t j = 0; j < taps.size(); ++j)
                rows[j] = m.src + m.Index(0, std::clamp(y + taps[j].dy, 0, m.height - 1));
            // The inner columns from in0 to inner take their sums in one pass over all taps.
            int inner = in0;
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
#ifdef __SSE2__
            if (p.mode == 0 && n > 0) {
                // Grey four pixels at a time: the three sums added across lanes, divided by 3 in
                // single precision (the sums' magnitude stays below 2^15, so the quotient of a
                // multiple of 3 is exact and any other lies a third away from an integer, and
                // truncation matches the integer division), plus 128, clamped to 0..255.
                const __m128i zero = _mm_setzero_si128();
                const __m128 three = _mm_set1_ps(3.0f);
                int x = 0;
                for (; x + 4 <= n; x += 4) {
                    const auto* v = reinterpret_cast<const __m128i*>(&sums[static_cast<std::size_t>(x) * 4]);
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
                for (; x < n; ++x) {
                    const int* sum = &sums[static_cast<std::size_t>(x) * 4];
                    colour[static_cast<std::size_t>(x)] =
                        static_cast<std::uint32_t>(std::clamp((sum[0] + sum[1] + sum[2]) / 3 + 128, 0, 255)) * 0x010101u;
                }
                const std::size_t i = m.Index(x0, y);
                areaframe::PutColourRow(colour.data(), m.src + i, m.dst + i, m.mask ? m.mask + i : nullptr, n);
                continue;
            }
#endif
            int x = x0;
#ifdef __SSE2__
            if (p.mode == 1 || p.mode == 2) {
                // The sums plus 128 (mode 1) or plus the pixel's own bytes (mode 2), clamped to
                // 0..255 by the saturating packs; the unused lane is dropped.
                const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(128);
                for (; x < x1; ++x) {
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
                for (; x < x1; ++x) {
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
            for (; x < x1; ++x) {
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
        }
    });
}
