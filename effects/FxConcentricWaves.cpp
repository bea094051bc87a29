#include "effects/FxConcentricWaves.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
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

FxConcentricWaves::FxConcentricWaves() : ParamEffect(EffectIdConcentricWaves, kTableFxConcentricWaves)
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

// What the vector rows share: the centre, the wave's divisor, the displacement factor
// (m / 255) * amplitude of every mask value m, and how many rows ahead of its own a row brings
// into the cache (a pixel's corners lie at most the amplitude plus one row below it, so this is
// the first row the next row reads, for amplitudes up to 64).
struct WavesSetup {
    int ci, cj, ahead;
    double halfW, halfH, quarterWave;
    double factor[256];
};

// A row's distances r, sines sin(r / quarterWave) and reciprocals 1 / r by the column's distance
// |dx| from the centre column (the two halves of a row mirror each other), and the pixels of the
// row the vector row leaves to the formula, a bit each, sixteen to an element.
struct WavesScratch {
    std::vector<double> r, sine, inv;
    std::vector<std::uint16_t> byFormula;
};

// Fills the tables for |dx| = 0..count-1 (count a multiple of 8) in row distance dy. Where r or
// the sine's argument reaches 2^20, the reciprocal is NaN, which sends the pixel to the formula.
LW_TARGET_AVX512 void WavesFillTables(const WavesSetup& g, double dy, int count, WavesScratch& t)
{
    const __m512d lanes = _mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0);
    const __m512d dy2 = _mm512_set1_pd(dy * dy), quarter = _mm512_set1_pd(g.quarterWave);
    const __m512d one = _mm512_set1_pd(1.0), far = _mm512_set1_pd(1 << 20);
    const __m512d nan = _mm512_set1_pd(std::numeric_limits<double>::quiet_NaN());
    for (int k = 0; k < count; k += 8) {
        const __m512d dx = _mm512_add_pd(_mm512_set1_pd(k), lanes);
        const __m512d r = _mm512_maskz_sqrt_pd(0xFF, _mm512_add_pd(_mm512_mul_pd(dx, dx), dy2));
        const __m512d arg = _mm512_maskz_div_pd(0xFF, r, quarter);
        __m512d sine, unused;
        vecsine::SinCos(arg, sine, unused);
        const __mmask8 near = _mm512_cmp_pd_mask(r, far, _CMP_LT_OQ) & _mm512_cmp_pd_mask(arg, far, _CMP_LT_OQ);
        _mm512_storeu_pd(t.r.data() + k, r);
        _mm512_storeu_pd(t.sine.data() + k, sine);
        _mm512_storeu_pd(t.inv.data() + k, _mm512_mask_div_pd(nan, near, one, r));
    }
}

// The table entries of the columns dx0..dx0+7: straight for the right half, reversed for the
// left one, gathered where the lanes cross the centre.
LW_TARGET_AVX512 inline __m512d WavesTable(const double* table, int dx0)
{
    if (dx0 >= 0)
        return _mm512_loadu_pd(table + dx0);
    if (dx0 + 7 <= 0)
        return _mm512_maskz_permutexvar_pd(0xFF, _mm512_set_epi64(0, 1, 2, 3, 4, 5, 6, 7), _mm512_loadu_pd(table - (dx0 + 7)));
    const __m256i at = _mm256_abs_epi32(_mm256_add_epi32(_mm256_set1_epi32(dx0), _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0)));
    return _mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xFF, at, table, 8);
}

// Sixteen 32-bit lanes from two halves of eight.
LW_TARGET_AVX512 inline __m512i WavesJoin(__m256i lo, __m256i hi)
{
    return _mm512_mask_inserti64x4(_mm512_maskz_inserti64x4(0x0F, _mm512_setzero_si512(), lo, 0), 0xF0,
                                   _mm512_setzero_si512(), hi, 1);
}

LW_TARGET_AVX512 inline __m512 WavesJoin(__m256 lo, __m256 hi)
{
    return _mm512_castsi512_ps(WavesJoin(_mm256_castps_si256(lo), _mm256_castps_si256(hi)));
}

// c where it lies in 0..last, own elsewhere.
LW_TARGET_AVX512 inline __m512i WavesOwnEdge(__m512i c, __m512i last, __m512i own)
{
    const __mmask16 off = _mm512_cmp_epi32_mask(c, _mm512_setzero_si512(), _MM_CMPINT_LT) |
                          _mm512_cmp_epi32_mask(c, last, _MM_CMPINT_GT);
    return _mm512_mask_mov_epi32(c, off, own);
}

// The sample points of eight pixels.
struct WavesPoints {
    __m512d sx, sy;
    __mmask8 clear; // both coordinates more than the margin from a whole number and below 2^20
};

LW_TARGET_AVX512 inline __attribute__((always_inline)) WavesPoints WavesPoints8(const areaframe::Maps& m, const WavesSetup& g, const WavesScratch& t,
                                                 int x, std::size_t i, __m512d dyv)
{
    const int dx0 = x - g.ci;
    const __m512d dx = _mm512_add_pd(_mm512_set1_pd(dx0), _mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0));
    __m512d factor = _mm512_set1_pd(g.factor[255]);
    if (m.mask) {
        const __m256i mk = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m.mask + i)));
        factor = _mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xFF, mk, g.factor, 8);
    }
    const __m512d r = WavesTable(t.r.data(), dx0), sine = WavesTable(t.sine.data(), dx0);
    const __m512d inv = WavesTable(t.inv.data(), dx0);
    const __m512d s = _mm512_add_pd(r, _mm512_mul_pd(factor, sine));
    WavesPoints p;
    p.sx = _mm512_add_pd(_mm512_set1_pd(g.halfW), _mm512_mul_pd(_mm512_mul_pd(s, dx), inv));
    p.sy = _mm512_add_pd(_mm512_set1_pd(g.halfH), _mm512_mul_pd(_mm512_mul_pd(s, dyv), inv));
    const __m512d margin = _mm512_set1_pd(1e-5), far = _mm512_set1_pd(1 << 20);
    p.clear = vecsine::ClearOfWhole(p.sx, margin, far) & vecsine::ClearOfWhole(p.sy, margin, far);
    return p;
}

// The lanes whose truncated point lies on the map: -1 < v < size.
LW_TARGET_AVX512 inline __mmask8 WavesOnMap(const WavesPoints& p, const areaframe::Maps& m)
{
    return _mm512_cmp_pd_mask(p.sx, _mm512_set1_pd(-1.0), _CMP_GT_OQ) &
           _mm512_cmp_pd_mask(p.sx, _mm512_set1_pd(m.width), _CMP_LT_OQ) &
           _mm512_cmp_pd_mask(p.sy, _mm512_set1_pd(-1.0), _CMP_GT_OQ) &
           _mm512_cmp_pd_mask(p.sy, _mm512_set1_pd(m.height), _CMP_LT_OQ);
}

// The bytes `pick` chooses from sixteen pixels as floats.
LW_TARGET_AVX512 inline __m512 WavesByte(__m512i v, __m512i pick)
{
    return _mm512_maskz_cvtepi32_ps(0xFFFF, _mm512_maskz_shuffle_epi8(~0ULL, v, pick));
}

// The weight of a coordinate (v minus v truncated, raised by 1 when negative) in single precision
// and the truncated coordinate.
LW_TARGET_AVX512 inline __m256 WavesWeight(__m512d v, __m256i& whole)
{
    const __m512d t = _mm512_maskz_roundscale_pd(0xFF, v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    __m512d f = _mm512_sub_pd(v, t);
    f = _mm512_mask_add_pd(f, _mm512_cmp_pd_mask(f, _mm512_setzero_pd(), _CMP_LT_OQ), f, _mm512_set1_pd(1.0));
    whole = _mm512_maskz_cvttpd_epi32(0xFF, t);
    return _mm512_maskz_cvtpd_ps(0xFF, f);
}

// The four corners of sixteen pixels whose top-left corners are at `top` (indices into src) and
// whose right and lower corners are their neighbours: each pair of neighbours read as one 64-bit
// word by scalar loads (on some processors far cheaper than gathering the pixels), then the left
// and right corners split into lanes of their own.
LW_TARGET_AVX512 inline void WavesCorners(const std::uint32_t* src, int width, __m512i top, __m512i& p00, __m512i& p10,
                                          __m512i& p01, __m512i& p11)
{
    alignas(64) std::int32_t at[16];
    alignas(64) std::uint64_t upper[16], lower[16];
    _mm512_store_si512(at, top);
    const std::uint32_t* below = src + width;
    for (int k = 0; k < 16; ++k) {
        std::memcpy(&upper[k], src + at[k], sizeof upper[k]);
        std::memcpy(&lower[k], below + at[k], sizeof lower[k]);
    }
    const __m512i even = _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i odd = _mm512_add_epi32(even, _mm512_set1_epi32(1));
    const __m512i u0 = _mm512_load_si512(upper), u1 = _mm512_load_si512(upper + 8);
    const __m512i l0 = _mm512_load_si512(lower), l1 = _mm512_load_si512(lower + 8);
    p00 = _mm512_permutex2var_epi32(u0, even, u1);
    p10 = _mm512_permutex2var_epi32(u0, odd, u1);
    p01 = _mm512_permutex2var_epi32(l0, even, l1);
    p11 = _mm512_permutex2var_epi32(l0, odd, l1);
}

// The pixels x0.. of row y sixteen at a time. Every step of the sample point is the formula's
// operation on the same doubles, except the sine (a series within 1e-15 of the library's) and the
// division by r (a product with 1 / r): with the amplitude at most 2^16 and the point below
// 2^20, the point lies within 1e-8 of the formula's. The blend runs in single precision, within
// 2e-4 of the formula's double result for bytes of 0..255. So where the point lies more than 1e-5
// from a whole number in both coordinates (the same corners) and every colour byte is either alike
// in the four corners (exact in both) or more than 1/2048 from a whole number before truncation
// (the same byte), the result is the formula's; such pixels and those whose mask value is 0 are
// written here, the others marked in byFormula (bit k of element n / 16 for pixel x0 + n + k)
// and left to the formula. The tables hold the row's columns. Returns the pixels handled, a
// multiple of 16 up to x1 - x0. The map holds fewer than 2^31 pixels.
LW_TARGET_AVX512 int WavesRow512(const areaframe::Maps& m, const WavesSetup& g, const WavesScratch& t, bool hq,
                                 int x0, int x1, int y, std::uint16_t* byFormula)
{
    const __m512d dyv = _mm512_set1_pd(y - g.cj);
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(areaframe::kAlpha)), w32 = _mm512_set1_epi32(m.width);
    const __m512i ones32 = _mm512_set1_epi32(1), zero32 = _mm512_setzero_si512();
    const __m512i xLanes = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i ownRow = _mm512_set1_epi32(y), lastCol = _mm512_set1_epi32(m.width - 1),
                  lastRow = _mm512_set1_epi32(m.height - 1);
    const __m512 marginF = _mm512_set1_ps(1.0f / 2048);
    const bool prefetch = y + g.ahead < m.height;
    const std::size_t ahead = static_cast<std::size_t>(g.ahead) * static_cast<std::size_t>(m.width);
    int n = 0;
    for (; x0 + n + 16 <= x1; n += 16) {
        const int x = x0 + n;
        const std::size_t i = m.Index(x, y);
        // The rows the next rows first sample come into the cache before they are needed: their
        // points scatter too much for the processor to foresee.
        if (prefetch)
            _mm_prefetch(reinterpret_cast<const char*>(m.src + i + ahead), _MM_HINT_T0);
        const WavesPoints lo = WavesPoints8(m, g, t, x, i, dyv), hi = WavesPoints8(m, g, t, x + 8, i + 8, dyv);
        __mmask16 sure = static_cast<__mmask16>(lo.clear | (hi.clear << 8));
        __mmask16 selected = 0xFFFF;
        if (m.mask) {
            const __m512i mk = _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.mask + i)));
            selected = _mm512_test_epi32_mask(mk, mk);
        }
        const __m512i own = _mm512_loadu_si512(m.src + i);
        __m512i out;
        if (!hq) {
            const __mmask16 take = selected & sure & static_cast<__mmask16>(WavesOnMap(lo, m) | (WavesOnMap(hi, m) << 8));
            const __m512i ix = WavesJoin(_mm512_maskz_cvttpd_epi32(static_cast<__mmask8>(take), lo.sx),
                                         _mm512_maskz_cvttpd_epi32(static_cast<__mmask8>(take >> 8), hi.sx));
            const __m512i iy = WavesJoin(_mm512_maskz_cvttpd_epi32(static_cast<__mmask8>(take), lo.sy),
                                         _mm512_maskz_cvttpd_epi32(static_cast<__mmask8>(take >> 8), hi.sy));
            out = _mm512_mask_i32gather_epi32(own, take, _mm512_add_epi32(_mm512_mullo_epi32(iy, w32), ix), m.src, 4);
        } else {
            // Corners by truncation, weights raised by 1 where negative; a corner column off the
            // map takes the pixel's own column, a row its own row.
            const __mmask16 live = selected & sure;
            __m256i cLo, cHi, rLo, rHi;
            const __m512 fx = WavesJoin(WavesWeight(lo.sx, cLo), WavesWeight(hi.sx, cHi));
            const __m512 fy = WavesJoin(WavesWeight(lo.sy, rLo), WavesWeight(hi.sy, rHi));
            const __m512i c0 = _mm512_maskz_mov_epi32(live, WavesJoin(cLo, cHi));
            const __m512i r0 = _mm512_maskz_mov_epi32(live, WavesJoin(rLo, rHi));
            __m512i p00, p10, p01, p11;
            // Where every live corner lies on the map, the right and lower corners are the neighbours
            // of the top-left ones (and the lanes not live read the map's first corners).
            const __mmask16 inside = _mm512_mask_cmp_epi32_mask(live, c0, _mm512_setzero_si512(), _MM_CMPINT_NLT) &
                                     _mm512_mask_cmp_epi32_mask(live, c0, lastCol, _MM_CMPINT_LT) &
                                     _mm512_mask_cmp_epi32_mask(live, r0, _mm512_setzero_si512(), _MM_CMPINT_NLT) &
                                     _mm512_mask_cmp_epi32_mask(live, r0, lastRow, _MM_CMPINT_LT);
            if (live != 0 && inside == live) {
                WavesCorners(m.src, m.width, _mm512_add_epi32(_mm512_mullo_epi32(r0, w32), c0), p00, p10, p01, p11);
            } else {
                const __m512i c1 = _mm512_add_epi32(c0, ones32), r1 = _mm512_add_epi32(r0, ones32);
                const __m512i ownCol = _mm512_add_epi32(_mm512_set1_epi32(x), xLanes);
                const __m512i xa = WavesOwnEdge(c0, lastCol, ownCol), xb = WavesOwnEdge(c1, lastCol, ownCol);
                const __m512i ya = _mm512_mullo_epi32(WavesOwnEdge(r0, lastRow, ownRow), w32);
                const __m512i yb = _mm512_mullo_epi32(WavesOwnEdge(r1, lastRow, ownRow), w32);
                p00 = _mm512_mask_i32gather_epi32(zero32, live, _mm512_add_epi32(ya, xa), m.src, 4);
                p10 = _mm512_mask_i32gather_epi32(zero32, live, _mm512_add_epi32(ya, xb), m.src, 4);
                p01 = _mm512_mask_i32gather_epi32(zero32, live, _mm512_add_epi32(yb, xa), m.src, 4);
                p11 = _mm512_mask_i32gather_epi32(zero32, live, _mm512_add_epi32(yb, xb), m.src, 4);
            }
            const __m512i differ = _mm512_ternarylogic_epi32(_mm512_xor_si512(p00, p10), _mm512_xor_si512(p00, p01),
                                                             _mm512_xor_si512(p00, p11), 0xFE);
            __m512i colour = zero32;
            for (unsigned k = 0; k < 3; ++k) {
                // Byte k of every 32-bit lane into its low byte, the others zero.
                const __m512i pick = _mm512_set4_epi32(static_cast<int>(0x80808000u | (12u + k)), static_cast<int>(0x80808000u | (8u + k)),
                                                       static_cast<int>(0x80808000u | (4u + k)), static_cast<int>(0x80808000u | k));
                const __m512 a00 = WavesByte(p00, pick), a10 = WavesByte(p10, pick);
                const __m512 a01 = WavesByte(p01, pick), a11 = WavesByte(p11, pick);
                const __m512 top = _mm512_add_ps(a00, _mm512_mul_ps(_mm512_sub_ps(a10, a00), fx));
                const __m512 bottom = _mm512_add_ps(a01, _mm512_mul_ps(_mm512_sub_ps(a11, a01), fx));
                const __m512 v = _mm512_add_ps(top, _mm512_mul_ps(_mm512_sub_ps(bottom, top), fy));
                const __m512 whole = _mm512_maskz_roundscale_ps(0xFFFF, v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
                const __mmask16 alike = _mm512_testn_epi32_mask(differ, _mm512_set1_epi32(static_cast<int>(0xFFu << (8 * k))));
                sure &= alike | _mm512_cmp_ps_mask(_mm512_abs_ps(_mm512_sub_ps(v, whole)), marginF, _CMP_GT_OQ);
                // Below a whole number by less than the margin truncates to the number below it;
                // those lanes are the formula's anyway.
                const __m512i b = _mm512_maskz_cvttps_epi32(0xFFFF, v);
                colour = _mm512_or_si512(colour, _mm512_maskz_slli_epi32(0xFFFF, b, 8 * k));
            }
            const __m512i old = _mm512_loadu_si512(m.dst + i);
            out = _mm512_mask_mov_epi32(own, selected, _mm512_ternarylogic_epi32(alpha, old, colour, 0xCA));
        }
        const __mmask16 formula = selected & static_cast<__mmask16>(~sure);
        byFormula[n / 16] = formula;
        _mm512_mask_storeu_epi32(m.dst + i, static_cast<__mmask16>(~formula), out);
    }
    return n;
}

} // namespace

bool FxConcentricWaves::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const ConcentricWavesParams p = Values();
    areaframe::Options opt;
    opt.maskedWhole = true;
    // A band's first rows sample rows that no earlier row of the band brought into the cache.
    opt.minBandRows = 32;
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
    g.ahead = static_cast<int>(std::min(std::abs(static_cast<long long>(p.amplitude)), 64LL)) + 2;
    for (int v = 0; v < 256; ++v)
        g.factor[v] = (v / 255.0) * p.amplitude;
    return ApplyAreaWith<WavesScratch>(
        *this, rect, dst, src, mask, opt, [&](const areaframe::Maps& m, WavesScratch& t, int y0, int y1) {
            const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, m.width);
            // The farthest column from the centre, rounded up to whole vectors.
            const int reach = std::max(std::abs(x0 - g.ci), std::abs(x1 - 1 - g.ci)) + 1;
            const std::size_t count = static_cast<std::size_t>((reach + 7) / 8 * 8);
            t.r.resize(count);
            t.sine.resize(count);
            t.inv.resize(count);
            t.byFormula.resize(static_cast<std::size_t>(x1 - x0) / 16 + 1);
            for (int y = y0; y < y1; ++y) {
                WavesFillTables(g, y - g.cj, static_cast<int>(count), t);
                const int done = WavesRow512(m, g, t, p.hq, x0, x1, y, t.byFormula.data());
                for (int block = 0; block < done / 16; ++block)
                    for (unsigned bits = t.byFormula[static_cast<std::size_t>(block)]; bits != 0; bits &= bits - 1) {
                        const int x = x0 + block * 16 + std::countr_zero(bits);
                        WavesPixel(p, m, x, y, m.Index(x, y));
                    }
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
