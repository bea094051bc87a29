#include "effects/FxNoiseSurp.h"

#include <algorithm>
#include <cstdlib>

#include <immintrin.h>

#include "effects/AreaFrame.h"
#include "effects/Avx512Ops.h"
#include "effects/RankNetwork.h"

namespace {

using areaframe::Byte;
using areaframe::Maps;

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

LW_TARGET_AVX512 int Span512(const Maps& maps, int x, int y, int count, int t)
{
    const std::size_t w = static_cast<std::size_t>(maps.width);
    const __m512i colour = _mm512_set1_epi32(static_cast<int>(areaframe::kColour));
    const __m512i limit = _mm512_set1_epi8(static_cast<char>(std::clamp(t, 0, 255)));
    int done = 0;
    // A row end short of a whole vector takes the last 16 columns again: the columns already
    // done get the same bytes once more.
    for (bool last = false; !last && count >= 16; done += 16, x += 16) {
        if (done + 16 >= count) {
            x += count - 16 - done;
            done = count - 16;
            last = true;
        }
        __m512i v[9];
        ranknet::LoadWindow<1>(maps.src, w, x, y, v);
        const std::size_t i = maps.Index(x, y);
        const __m512i s = _mm512_loadu_si512(maps.src + i);
        const __m512i m = ranknet::Select<9, 5>(v);
        const __m512i diff = _mm512_or_si512(_mm512_subs_epu8(s, m), _mm512_subs_epu8(m, s));
        const __m512i over = _mm512_subs_epu8(diff, limit);
        __mmask16 take = t < 0 ? __mmask16(0xFFFF) : t > 255 ? __mmask16(0) : _mm512_test_epi32_mask(over, colour);
        if (maps.mask) {
            const __m512i mb = _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(maps.mask + i)));
            take &= _mm512_test_epi32_mask(mb, mb);
        }
        const __m512i out = _mm512_mask_blend_epi32(take, s, m);
        avx512::StoreColour(maps.dst + i, out);
    }
    return done;
}

LW_TARGET_AVX2 int Span256(const Maps& maps, int x, int y, int count, int t)
{
    const std::size_t w = static_cast<std::size_t>(maps.width);
    const __m256i colour = _mm256_set1_epi32(static_cast<int>(areaframe::kColour));
    const __m256i limit = _mm256_set1_epi8(static_cast<char>(std::clamp(t, 0, 255)));
    const __m256i zero = _mm256_setzero_si256();
    int done = 0;
    // A row end short of a whole vector takes the last 8 columns again: the columns already
    // done get the same bytes once more.
    for (bool last = false; !last && count >= 8; done += 8, x += 8) {
        if (done + 8 >= count) {
            x += count - 8 - done;
            done = count - 8;
            last = true;
        }
        __m256i v[9];
        ranknet::LoadWindow<1>(maps.src, w, x, y, v);
        const std::size_t i = maps.Index(x, y);
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(maps.src + i));
        const __m256i m = ranknet::Select<9, 5>(v);
        const __m256i diff = _mm256_or_si256(_mm256_subs_epu8(s, m), _mm256_subs_epu8(m, s));
        const __m256i over = _mm256_and_si256(_mm256_subs_epu8(diff, limit), colour);
        __m256i take = t < 0    ? _mm256_set1_epi32(-1)
                       : t > 255 ? zero
                                 : _mm256_xor_si256(_mm256_cmpeq_epi32(over, zero), _mm256_set1_epi32(-1));
        if (maps.mask) {
            const __m256i mb = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(maps.mask + i)));
            take = _mm256_andnot_si256(_mm256_cmpeq_epi32(mb, zero), take);
        }
        const __m256i out = _mm256_blendv_epi8(s, m, take);
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(maps.dst + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(maps.dst + i),
                            _mm256_or_si256(_mm256_andnot_si256(colour, old), _mm256_and_si256(colour, out)));
    }
    return done;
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
        for (int y = y0; y < y1; ++y) {
            int x = x0;
            if (y >= 1 && y + 1 < m.height) {
                const int xs = std::max(x0, 1), xe = std::min(x1, m.width - 1);
                for (; x < xs; ++x)
                    PutScalar(m, x, y, t);
                if (xs < xe && path == PixelPath::Avx512)
                    x += Span512(m, x, y, xe - xs, t);
                else if (xs < xe && path == PixelPath::Avx2)
                    x += Span256(m, x, y, xe - xs, t);
            }
            for (; x < x1; ++x)
                PutScalar(m, x, y, t);
        }
    });
}
