#include "effects/FxConcentricWaves.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <immintrin.h>

#include "effects/AreaFrame.h"
#include "effects/PixelPath.h"
#include "effects/VectorSine.h"

namespace {

// A wave length of 0 would divide by zero inside the sine.
const ParamTable<ConcentricWavesParams> kTableFxConcentricWaves{
    .params =
        {
            {.key = "Wave", .field = &ConcentricWavesParams::wave, .defaultValue = 20, .panelMin = 1, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 50179, 1, 100, 20}, .clamped = true, .neutral = std::nullopt},
            {.key = "Amplitude", .field = &ConcentricWavesParams::amplitude, .defaultValue = 10, .panelMin = 1, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 49224, 1, 100, 10}, .clamped = false, .neutral = std::nullopt},
            {.key = "HQ", .field = &ConcentricWavesParams::hq, .defaultValue = 1, .panelMin = 0, .panelMax = 1,
             .record = {RecordEntrySpec::Switch, 49577, 0, 1, 1}, .clamped = false, .neutral = std::nullopt},
        },
    .presets = {},
};

} // namespace

FxConcentricWaves::FxConcentricWaves() : ParamEffect(27, kTableFxConcentricWaves)
{
    InitParams();
}

const ParamTable<ConcentricWavesParams>& FxConcentricWaves::Params()
{
    return kTableFxConcentricWaves;
}

// The distance and the direction use the integer centre, the sample point the real half size.
void FxConcentricWaves::SamplePoint(const ConcentricWavesParams& p, int w, int h, int x, int y, int m, double& sx, double& sy)
{
    const int ci = w / 2, cj = h / 2;
    const double dx = x - ci, dy = y - cj;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double s = r + (m / 255.0) * p.amplitude * std::sin(r / (p.wave * 0.25));
    sx = w * 0.5 + (r == 0 ? s : s * dx / r);
    sy = h * 0.5 + (r == 0 ? s : s * dy / r);
}

namespace {

// One pixel whose mask value is not 0, by the sample point's formula: the bilinear sample with
// the own column and row for corners off the map, or the pixel at the truncated point (its own
// when that lies off the map).
void WavesPixel(const ConcentricWavesParams& p, const areaframe::Maps& m, int x, int y, std::size_t i)
{
    double sx, sy;
    FxConcentricWaves::SamplePoint(p, m.width, m.height, x, y, m.MaskAt(i), sx, sy);
    if (p.hq) {
        m.PutColour(i, areaframe::SampleOwnEdge(m, sx, sy, x, y));
        return;
    }
    const int ix = areaframe::TruncIndex(sx), iy = areaframe::TruncIndex(sy);
    const bool inside = ix >= 0 && ix < m.width && iy >= 0 && iy < m.height;
    m.dst[i] = inside ? m.Src(ix, iy) : m.src[i];
}

// Pixels the vector row leaves to the formula.
constexpr int kWavesDone = 0;
constexpr int kWavesExact = 1;

// What the vector rows share: the centre, the wave's divisor and the displacement factor
// (m / 255) * amplitude of every mask value m.
struct WavesSetup {
    int ci, cj;
    double halfW, halfH, quarterWave;
    double factor[256];
};

// The byte k of eight pixels (lower lanes of v) as doubles.
LW_TARGET_AVX512 inline __m512d WavesByte(__m512i v, int k)
{
    const __m512i b = _mm512_maskz_and_epi32(0xFFFF, _mm512_maskz_srli_epi32(0xFFFF, v, static_cast<unsigned>(8 * k)),
                                             _mm512_set1_epi32(0xFF));
    return _mm512_maskz_cvtepi32_pd(0xFF, _mm512_maskz_extracti64x4_epi64(0xF, b, 0));
}

// Eight 32-bit lanes widened with zero lanes above.
LW_TARGET_AVX512 inline __m512i WavesWiden(__m256i v)
{
    return _mm512_maskz_inserti64x4(0x0F, _mm512_setzero_si512(), v, 0);
}

// c where it lies in 0..last, own elsewhere.
LW_TARGET_AVX512 inline __m512i WavesOwnEdge(__m512i c, __m512i last, __m512i own)
{
    const __mmask16 off = _mm512_cmp_epi32_mask(c, _mm512_setzero_si512(), _MM_CMPINT_LT) |
                          _mm512_cmp_epi32_mask(c, last, _MM_CMPINT_GT);
    return _mm512_mask_mov_epi32(c, off, own);
}

// The pixels x0.. of row y eight at a time. Every step of the sample point is the formula's
// operation on the same doubles, except the sine (a series within 1e-15 of the library's) and the
// division by r (a product with 1 / r): with the amplitude at most 2^16 and the point below
// 2^20, the point lies within 1e-8 of the formula's and a blended byte within 1e-5. So where the
// point lies more than 1e-5 from a whole number in both coordinates (the same corners) and every
// colour byte is either alike in the four corners or more than 1e-5 from a whole number before
// truncation (the same byte), the result is the formula's; such pixels and those whose mask
// value is 0 are written here, the others marked kWavesExact in state and left to the formula.
// Returns the pixels handled, a multiple of 8 up to x1 - x0. The map holds fewer than 2^31 pixels.
LW_TARGET_AVX512 int WavesRow512(const areaframe::Maps& m, const WavesSetup& g, bool hq, int x0, int x1, int y,
                                 int* state)
{
    const __m512d lanes = _mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0);
    const double dy = y - g.cj;
    const __m512d dyv = _mm512_set1_pd(dy), dy2 = _mm512_set1_pd(dy * dy);
    const __m512d ci = _mm512_set1_pd(g.ci), halfW = _mm512_set1_pd(g.halfW), halfH = _mm512_set1_pd(g.halfH);
    const __m512d quarter = _mm512_set1_pd(g.quarterWave), one = _mm512_set1_pd(1.0);
    const __m512d margin = _mm512_set1_pd(1e-5), far = _mm512_set1_pd(1 << 20), zero = _mm512_setzero_pd();
    const __m512d below = _mm512_set1_pd(-1.0), width = _mm512_set1_pd(m.width), height = _mm512_set1_pd(m.height);
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(areaframe::kAlpha)), w32 = _mm512_set1_epi32(m.width);
    const __m512i ones32 = _mm512_set1_epi32(1), zero32 = _mm512_setzero_si512();
    const __m512i xLanes = _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i ownRow = _mm512_set1_epi32(y), lastCol = _mm512_set1_epi32(m.width - 1),
                  lastRow = _mm512_set1_epi32(m.height - 1);
    const __m512d fullFactor = _mm512_set1_pd(g.factor[255]);
    int n = 0;
    for (; x0 + n + 8 <= x1; n += 8) {
        const int x = x0 + n;
        const std::size_t i = m.Index(x, y);
        const __m512d dx = _mm512_sub_pd(_mm512_add_pd(_mm512_set1_pd(x), lanes), ci);
        const __m512d r = _mm512_maskz_sqrt_pd(0xFF, _mm512_add_pd(_mm512_mul_pd(dx, dx), dy2));
        const __m512d arg = _mm512_maskz_div_pd(0xFF, r, quarter);
        __m512d factor = fullFactor;
        __mmask8 selected = 0xFF;
        if (m.mask) {
            const __m512i mk = _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m.mask + i)));
            factor = _mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xFF, _mm512_maskz_extracti64x4_epi64(0xF, mk, 0), g.factor, 8);
            selected = static_cast<__mmask8>(_mm512_test_epi32_mask(mk, mk));
        }
        __m512d sine, unused;
        vecsine::SinCos(arg, sine, unused);
        const __m512d s = _mm512_add_pd(r, _mm512_mul_pd(factor, sine));
        const __m512d inv = _mm512_maskz_div_pd(0xFF, one, r);
        const __m512d sx = _mm512_add_pd(halfW, _mm512_mul_pd(_mm512_mul_pd(s, dx), inv));
        const __m512d sy = _mm512_add_pd(halfH, _mm512_mul_pd(_mm512_mul_pd(s, dyv), inv));
        __mmask8 sure = vecsine::ClearOfWhole(sx, margin, far) & vecsine::ClearOfWhole(sy, margin, far) &
                        _mm512_cmp_pd_mask(r, far, _CMP_LT_OQ) & _mm512_cmp_pd_mask(arg, far, _CMP_LT_OQ);
        const __m512i own = _mm512_maskz_loadu_epi32(0xFF, m.src + i);
        __m512i out;
        if (!hq) {
            // trunc(v) lies in 0..size-1 exactly when -1 < v < size.
            const __mmask8 onMap = _mm512_cmp_pd_mask(sx, below, _CMP_GT_OQ) & _mm512_cmp_pd_mask(sx, width, _CMP_LT_OQ) &
                                   _mm512_cmp_pd_mask(sy, below, _CMP_GT_OQ) & _mm512_cmp_pd_mask(sy, height, _CMP_LT_OQ);
            const __mmask8 take = selected & sure & onMap;
            const __m512i ix = WavesWiden(_mm512_maskz_cvttpd_epi32(take, sx));
            const __m512i iy = WavesWiden(_mm512_maskz_cvttpd_epi32(take, sy));
            out = _mm512_mask_i32gather_epi32(own, take, _mm512_add_epi32(_mm512_mullo_epi32(iy, w32), ix), m.src, 4);
        } else {
            // Corners by truncation, weights raised by 1 where negative; a corner column off the
            // map takes the pixel's own column, a row its own row.
            const __mmask8 live = selected & sure;
            const __m512d tx = _mm512_maskz_roundscale_pd(0xFF, sx, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
            const __m512d ty = _mm512_maskz_roundscale_pd(0xFF, sy, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
            __m512d fx = _mm512_sub_pd(sx, tx), fy = _mm512_sub_pd(sy, ty);
            fx = _mm512_mask_add_pd(fx, _mm512_cmp_pd_mask(fx, zero, _CMP_LT_OQ), fx, one);
            fy = _mm512_mask_add_pd(fy, _mm512_cmp_pd_mask(fy, zero, _CMP_LT_OQ), fy, one);
            const __m512i c0 = WavesWiden(_mm512_maskz_cvttpd_epi32(live, tx));
            const __m512i r0 = WavesWiden(_mm512_maskz_cvttpd_epi32(live, ty));
            const __m512i c1 = _mm512_add_epi32(c0, ones32), r1 = _mm512_add_epi32(r0, ones32);
            const __m512i ownCol = _mm512_add_epi32(_mm512_set1_epi32(x), xLanes);
            const __m512i xa = WavesOwnEdge(c0, lastCol, ownCol), xb = WavesOwnEdge(c1, lastCol, ownCol);
            const __m512i ya = _mm512_mullo_epi32(WavesOwnEdge(r0, lastRow, ownRow), w32);
            const __m512i yb = _mm512_mullo_epi32(WavesOwnEdge(r1, lastRow, ownRow), w32);
            const __m512i p00 = _mm512_mask_i32gather_epi32(zero32, live, _mm512_add_epi32(ya, xa), m.src, 4);
            const __m512i p10 = _mm512_mask_i32gather_epi32(zero32, live, _mm512_add_epi32(ya, xb), m.src, 4);
            const __m512i p01 = _mm512_mask_i32gather_epi32(zero32, live, _mm512_add_epi32(yb, xa), m.src, 4);
            const __m512i p11 = _mm512_mask_i32gather_epi32(zero32, live, _mm512_add_epi32(yb, xb), m.src, 4);
            const __m512i differ = _mm512_or_si512(_mm512_or_si512(_mm512_xor_si512(p00, p10), _mm512_xor_si512(p00, p01)),
                                                   _mm512_xor_si512(p00, p11));
            __m512i colour = zero32;
            for (int k = 0; k < 3; ++k) {
                const __m512d a00 = WavesByte(p00, k), a10 = WavesByte(p10, k);
                const __m512d a01 = WavesByte(p01, k), a11 = WavesByte(p11, k);
                const __m512d top = _mm512_add_pd(a00, _mm512_mul_pd(_mm512_sub_pd(a10, a00), fx));
                const __m512d bottom = _mm512_add_pd(a01, _mm512_mul_pd(_mm512_sub_pd(a11, a01), fx));
                const __m512d v = _mm512_add_pd(top, _mm512_mul_pd(_mm512_sub_pd(bottom, top), fy));
                const __mmask8 alike = static_cast<__mmask8>(
                    _mm512_testn_epi32_mask(differ, _mm512_set1_epi32(0xFF << (8 * k))));
                sure &= alike | vecsine::ClearOfWhole(v, margin, far);
                const __m512i b = WavesWiden(_mm512_maskz_cvttpd_epi32(0xFF, v));
                colour = _mm512_or_si512(colour, _mm512_maskz_slli_epi32(0xFFFF, b, static_cast<unsigned>(8 * k)));
            }
            const __m512i old = _mm512_maskz_loadu_epi32(0xFF, m.dst + i);
            out = _mm512_mask_mov_epi32(own, selected, _mm512_ternarylogic_epi32(alpha, old, colour, 0xCA));
        }
        const __mmask8 exact = selected & static_cast<__mmask8>(~sure);
        _mm512_mask_storeu_epi32(m.dst + i, static_cast<__mmask8>(~exact), out);
        const __m512i st = _mm512_mask_mov_epi32(_mm512_set1_epi32(kWavesDone), exact, _mm512_set1_epi32(kWavesExact));
        _mm512_mask_storeu_epi32(state + n, 0x00FF, st);
    }
    return n;
}

} // namespace

bool FxConcentricWaves::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const ConcentricWavesParams p = Values();
    areaframe::Options opt;
    opt.maskedWhole = true;
    const bool wide = ActivePixelPath() == PixelPath::Avx512 && std::abs(static_cast<long long>(p.amplitude)) <= (1 << 16) &&
                      static_cast<long long>(dst.GetWidth()) * dst.GetHeight() < (1LL << 31);
    if (!wide)
        return ApplyAreaPixels(
            *this, rect, dst, src, mask,
            [&](const areaframe::Maps& m, int x, int y, std::size_t i) { WavesPixel(p, m, x, y, i); }, opt);
    WavesSetup g{};
    g.ci = dst.GetWidth() / 2;
    g.cj = dst.GetHeight() / 2;
    g.halfW = dst.GetWidth() * 0.5;
    g.halfH = dst.GetHeight() * 0.5;
    g.quarterWave = p.wave * 0.25;
    for (int v = 0; v < 256; ++v)
        g.factor[v] = (v / 255.0) * p.amplitude;
    return ApplyArea(*this, rect, dst, src, mask, opt, [&](const areaframe::Maps& m, int y0, int y1) {
        const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, m.width);
        std::vector<int> state(static_cast<std::size_t>(std::max(x1 - x0, 0)) + 8);
        for (int y = y0; y < y1; ++y) {
            const int done = WavesRow512(m, g, p.hq, x0, x1, y, state.data());
            for (int at = 0; at < done; ++at)
                if (state[static_cast<std::size_t>(at)] == kWavesExact)
                    WavesPixel(p, m, x0 + at, y, m.Index(x0 + at, y));
            for (int x = x0 + done; x < x1; ++x) {
                const std::size_t i = m.Index(x, y);
                if (m.MaskAt(i) != 0)
                    WavesPixel(p, m, x, y, i);
                else
                    m.dst[i] = m.src[i];
            }
        }
    });
}
