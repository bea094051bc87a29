#include "effects/FxTwirl.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <immintrin.h>

#include "effects/AreaFrame.h"
#include "effects/PixelPath.h"
#include "effects/VectorSine.h"

namespace {

const ParamTable<TwirlParams> kTableFxTwirl{
    .params =
        {
            {.key = "Factor", .field = &TwirlParams::factor, .defaultValue = -20, .panelMin = -500, .panelMax = 500,
             .record = {RecordEntrySpec::Int, 49392, -500, 500, 0}, .clamped = true, .neutral = 0.0},
        },
    .presets = {},
};

// The twirl's centre, radius and turn divisor.
struct TwirlGeometry {
    int cx, cy, bigR;
    double k;
};

// One pixel inside the rectangle whose mask value is not 0, by the defining formula: the point
// at distance r from the centre is turned by phi = (mask / 255) * 10 sqrt(r) / k * cos^2(pi/2 r/R)
// and the pixel takes the colour at the truncated turned point (its own outside the circle or
// the map).
void TwirlPixel(const areaframe::Maps& m, const TwirlGeometry& g, int x, int y, std::size_t i)
{
    const int cx = g.cx, cy = g.cy, bigR = g.bigR;
    const double dx = cx - x, dy = cy - y;
    const double r = std::sqrt(dx * dx + dy * dy);
    // Only pixels inside the circle take a turned sample.
    if (!(r < bigR)) {
        m.PutColour(i, m.src[i]);
        return;
    }
    double phi = 10 * std::sqrt(r) / g.k;
    if (r <= bigR && bigR > 0) {
        const double c = std::cos((std::numbers::pi / 2) * (r / bigR));
        phi = (m.MaskAt(i) / 255.0) * phi * (c * c);
    }
    double theta = x == cx ? (dy < 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2) : std::atan(dy / dx);
    theta += phi;
    if (dx > 0)
        theta += std::numbers::pi;
    const int sx = areaframe::TruncIndex(cx + r * std::cos(theta));
    const int sy = areaframe::TruncIndex(cy + r * std::sin(theta));
    const bool inside = sx >= 0 && sx < m.width && sy >= 0 && sy < m.height;
    m.PutColour(i, inside ? m.Src(sx, sy) : m.src[i]);
}

// Pixels the vector row leaves to the formula.
constexpr int kTwirlDone = 0;
constexpr int kTwirlExact = 1;

// The pixels x0.. of row y eight at a time, with the turn written as a rotation of the offset
// from the centre, (x - cx, y - cy), by phi: its sine and cosine by the series above. The turned
// point lies within 1e-9 of the formula's (both within a few units in the last place of exact
// values below 2^15), so where it lies more than 1e-6 from a whole number in both coordinates,
// its truncation is the formula's; such pixels, those outside the circle and those whose mask
// value is 0 are written here, the others marked kTwirlExact in state and left to the formula.
// Returns the pixels handled, a multiple of 8 up to x1 - x0. The map holds fewer than 2^31 pixels.
LW_TARGET_AVX512 int TwirlRow512(const areaframe::Maps& m, const TwirlGeometry& g, int x0, int x1, int y, int* state)
{
    const __m512d lanes = _mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0);
    const double dy = g.cy - y, oy = y - g.cy;
    const __m512d dyv = _mm512_set1_pd(dy), oyv = _mm512_set1_pd(oy);
    const __m512d bigR = _mm512_set1_pd(g.bigR);
    const __m512d ringScale = _mm512_set1_pd(std::numbers::pi / 2 / g.bigR);
    const __m512d turnScale = _mm512_set1_pd(10.0 / g.k / 255.0);
    const __m512d cx = _mm512_set1_pd(g.cx), cy = _mm512_set1_pd(g.cy);
    const __m512d margin = _mm512_set1_pd(1e-6), far = _mm512_set1_pd(1 << 29);
    const __m512d below = _mm512_set1_pd(-1.0), width = _mm512_set1_pd(m.width), height = _mm512_set1_pd(m.height);
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(areaframe::kAlpha)), w32 = _mm512_set1_epi32(m.width);
    int n = 0;
    for (; x0 + n + 8 <= x1; n += 8) {
        const int x = x0 + n;
        const std::size_t i = m.Index(x, y);
        const __m512d xv = _mm512_add_pd(_mm512_set1_pd(x), lanes);
        const __m512d dx = _mm512_sub_pd(cx, xv), ox = _mm512_sub_pd(xv, cx);
        const __m512d r = _mm512_maskz_sqrt_pd(0xFF, _mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dyv, dyv)));
        const __mmask8 in = _mm512_cmp_pd_mask(r, bigR, _CMP_LT_OQ);
        __m512d mk = _mm512_set1_pd(255.0);
        __mmask8 selected = 0xFF;
        if (m.mask) {
            const __m128i mb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m.mask + i));
            mk = _mm512_maskz_cvtepi32_pd(0xFF, _mm256_cvtepu8_epi32(mb));
            selected = _mm512_cmp_pd_mask(mk, _mm512_setzero_pd(), _CMP_NEQ_OQ);
        }
        __m512d ring, unused;
        // Products with reciprocals where the formula divides: the point moves by far less than
        // the margin for it.
        vecsine::SinCos(_mm512_mul_pd(r, ringScale), unused, ring);
        const __m512d phi = _mm512_mul_pd(_mm512_mul_pd(mk, _mm512_mul_pd(_mm512_maskz_sqrt_pd(0xFF, r), turnScale)),
                                          _mm512_mul_pd(ring, ring));
        __m512d sp, cp;
        vecsine::SinCos(phi, sp, cp);
        const __m512d vx = _mm512_add_pd(cx, _mm512_sub_pd(_mm512_mul_pd(ox, cp), _mm512_mul_pd(oyv, sp)));
        const __m512d vy = _mm512_add_pd(cy, _mm512_add_pd(_mm512_mul_pd(ox, sp), _mm512_mul_pd(oyv, cp)));
        const __mmask8 sure = vecsine::ClearOfWhole(vx, margin, far) & vecsine::ClearOfWhole(vy, margin, far);
        const __mmask8 exact = in & selected & static_cast<__mmask8>(~sure);
        // trunc(v) lies in 0..size-1 exactly when -1 < v < size.
        const __mmask8 onMap = _mm512_cmp_pd_mask(vx, below, _CMP_GT_OQ) & _mm512_cmp_pd_mask(vx, width, _CMP_LT_OQ) &
                               _mm512_cmp_pd_mask(vy, below, _CMP_GT_OQ) & _mm512_cmp_pd_mask(vy, height, _CMP_LT_OQ);
        const __mmask8 take = in & selected & sure & onMap;
        const __m512i sx = _mm512_maskz_inserti64x4(0x0F, _mm512_setzero_si512(), _mm512_maskz_cvttpd_epi32(take, vx), 0);
        const __m512i sy = _mm512_maskz_inserti64x4(0x0F, _mm512_setzero_si512(), _mm512_maskz_cvttpd_epi32(take, vy), 0);
        const __m512i at = _mm512_add_epi32(_mm512_mullo_epi32(sy, w32), sx);
        const __m512i own = _mm512_maskz_loadu_epi32(0xFF, m.src + i);
        const __m512i colour = _mm512_mask_i32gather_epi32(own, take, at, m.src, 4);
        const __m512i old = _mm512_maskz_loadu_epi32(0xFF, m.dst + i);
        _mm512_mask_storeu_epi32(m.dst + i, static_cast<__mmask8>(~exact), _mm512_ternarylogic_epi32(alpha, old, colour, 0xCA));
        const __m512i st = _mm512_mask_mov_epi32(_mm512_set1_epi32(kTwirlDone), exact, _mm512_set1_epi32(kTwirlExact));
        _mm512_mask_storeu_epi32(state + n, 0x00FF, st);
    }
    return n;
}

} // namespace

FxTwirl::FxTwirl() : ParamEffect(26, kTableFxTwirl)
{
    InitParams();
}

const ParamTable<TwirlParams>& FxTwirl::Params()
{
    return kTableFxTwirl;
}

bool FxTwirl::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const TwirlParams p = Values();
    const int cx = dst.GetWidth() / 2, cy = dst.GetHeight() / 2;
    // With Factor 0 the turn is still sqrt(r) / 10000.
    const TwirlGeometry g{cx, cy, std::min(cx, cy), p.factor != 0 ? -2500.0 / p.factor : 100000.0};
    const bool wide = ActivePixelPath() == PixelPath::Avx512 &&
                      static_cast<long long>(dst.GetWidth()) * dst.GetHeight() < (1LL << 31);
    return ApplyArea(*this, rect, dst, src, mask, {}, [&](const areaframe::Maps& m, int y0, int y1) {
        const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, m.width);
        if (!wide) {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const std::size_t i = m.Index(x, y);
                    if (m.MaskAt(i) == 0)
                        m.PutColour(i, m.src[i]);
                    else
                        TwirlPixel(m, g, x, y, i);
                }
            return;
        }
        // Tiles of the rectangle, so the samples of neighbouring rows, a turned tile of the
        // source, stay in the cache.
        constexpr int kTileW = 256, kTileH = 64;
        std::vector<int> state(kTileW);
        for (int ty = y0; ty < y1; ty += kTileH)
            for (int tx = x0; tx < x1; tx += kTileW) {
                const int tx1 = std::min(x1, tx + kTileW);
                for (int y = ty; y < std::min(y1, ty + kTileH); ++y) {
                    const int done = TwirlRow512(m, g, tx, tx1, y, state.data());
                    for (int at = 0; at < done; ++at)
                        if (state[static_cast<std::size_t>(at)] == kTwirlExact)
                            TwirlPixel(m, g, tx + at, y, m.Index(tx + at, y));
                    for (int x = tx + done; x < tx1; ++x) {
                        const std::size_t i = m.Index(x, y);
                        if (m.MaskAt(i) == 0)
                            m.PutColour(i, m.src[i]);
                        else
                            TwirlPixel(m, g, x, y, i);
                    }
                }
            }
    });
}
