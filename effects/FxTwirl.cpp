#include "effects/FxTwirl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// The sample index of a pixel the vector row leaves to the formula.
constexpr int kTwirlExact = -1;

// The pixels x0.. of row y eight at a time, with the turn written as a rotation of the offset
// from the centre, (x - cx, y - cy), by phi: its sine and cosine by the series above. The turned
// point lies within 1e-9 of the formula's (both within a few units in the last place of exact
// values below 2^15), so where it lies more than 1e-6 from a whole number in both coordinates,
// its truncation is the formula's. For each pixel at[] receives the index of the source pixel
// it takes: the turned point's for such pixels inside the circle and on the map, its own for
// those outside the circle or off the map and those whose mask value is 0, and kTwirlExact for
// the others, left to the formula. Returns the pixels handled, a multiple of 8 up to x1 - x0.
// The map holds fewer than 2^31 pixels.
LW_TARGET_AVX512 int TwirlRow512(const areaframe::Maps& m, const TwirlGeometry& g, int x0, int x1, int y, int* at)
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
    const __m512i w32 = _mm512_set1_epi32(m.width), exactIndex = _mm512_set1_epi32(kTwirlExact);
    const __m512i ownLanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0);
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
        const __m512i own = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(i)), ownLanes);
        __m512i index = _mm512_mask_blend_epi32(take, own, _mm512_add_epi32(_mm512_mullo_epi32(sy, w32), sx));
        index = _mm512_mask_blend_epi32(exact, index, exactIndex);
        _mm512_mask_storeu_epi32(at + n, 0x00FF, index);
    }
    return n;
}

struct TwirlConsts512 {
    __m512d cx, cy, margin, far, below, width, height;
    __m512i w32, exactIndex;
};

// The source indices of eight pixels at offsets (ox, oy) from the centre turned by the angle
// whose sine and cosine are sp and cp, as TwirlRow512 forms them; in marks the lanes inside the
// circle, own holds the pixels' own indices.
LW_TARGET_AVX512 inline __m512i TwirlIndex512(const TwirlConsts512& k, __m512d ox, __m512d oy, __m512d sp, __m512d cp,
                                              __mmask8 in, __m512i own)
{
    const __m512d vx = _mm512_add_pd(k.cx, _mm512_sub_pd(_mm512_mul_pd(ox, cp), _mm512_mul_pd(oy, sp)));
    const __m512d vy = _mm512_add_pd(k.cy, _mm512_add_pd(_mm512_mul_pd(ox, sp), _mm512_mul_pd(oy, cp)));
    const __mmask8 sure = vecsine::ClearOfWhole(vx, k.margin, k.far) & vecsine::ClearOfWhole(vy, k.margin, k.far);
    const __mmask8 exact = in & static_cast<__mmask8>(~sure);
    const __mmask8 onMap = _mm512_cmp_pd_mask(vx, k.below, _CMP_GT_OQ) & _mm512_cmp_pd_mask(vx, k.width, _CMP_LT_OQ) &
                           _mm512_cmp_pd_mask(vy, k.below, _CMP_GT_OQ) & _mm512_cmp_pd_mask(vy, k.height, _CMP_LT_OQ);
    const __mmask8 take = in & sure & onMap;
    const __m512i sx = _mm512_maskz_inserti64x4(0x0F, _mm512_setzero_si512(), _mm512_maskz_cvttpd_epi32(take, vx), 0);
    const __m512i sy = _mm512_maskz_inserti64x4(0x0F, _mm512_setzero_si512(), _mm512_maskz_cvttpd_epi32(take, vy), 0);
    const __m512i at = _mm512_mask_blend_epi32(take, own, _mm512_add_epi32(_mm512_mullo_epi32(sy, k.w32), sx));
    return _mm512_mask_blend_epi32(exact, at, k.exactIndex);
}

// Without a mask, pixels x and 2 cx - x of a row lie at the same distance from the centre and
// turn by the same angle, so one evaluation of the series serves both: the mirrored pixel's
// offset is the negated one, and every product with it the negated product, so its turned point
// is exactly the one TwirlRow512 would form for it. Fills right[k] for pixels xr + k (xr > cx)
// and left[k] for pixels 2 cx - xr - count + 1 + k, k < count (a multiple of 8), as TwirlRow512
// fills at[]; pixels beyond the map get values that are never used.
LW_TARGET_AVX512 void TwirlPairRow512(const areaframe::Maps& m, const TwirlGeometry& g, int xr, int count, int y,
                                      int* right, int* left)
{
    const __m512d lanes = _mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0);
    const double dy = g.cy - y, oy = y - g.cy;
    const __m512d dyv = _mm512_set1_pd(dy), oyv = _mm512_set1_pd(oy);
    const __m512d bigR = _mm512_set1_pd(g.bigR);
    const __m512d ringScale = _mm512_set1_pd(std::numbers::pi / 2 / g.bigR);
    const __m512d turnScale = _mm512_set1_pd(10.0 / g.k / 255.0);
    const __m512d cx = _mm512_set1_pd(g.cx), twoCx = _mm512_set1_pd(2.0 * g.cx);
    const TwirlConsts512 k{cx,
                           _mm512_set1_pd(g.cy),
                           _mm512_set1_pd(1e-6),
                           _mm512_set1_pd(1 << 29),
                           _mm512_set1_pd(-1.0),
                           _mm512_set1_pd(m.width),
                           _mm512_set1_pd(m.height),
                           _mm512_set1_epi32(m.width),
                           _mm512_set1_epi32(kTwirlExact)};
    const __m512i ownLanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m512i reversed = _mm512_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512d full = _mm512_set1_pd(255.0);
    // Indices of pixels beyond the map may pass 2^31 - 1: formed in 64 bits, they wrap unused.
    const auto rowStart = static_cast<std::int64_t>(m.Index(0, y));
    for (int n = 0; n < count; n += 8) {
        const int x = xr + n;
        const __m512d xv = _mm512_add_pd(_mm512_set1_pd(x), lanes);
        const __m512d dx = _mm512_sub_pd(cx, xv), ox = _mm512_sub_pd(xv, cx);
        const __m512d r = _mm512_maskz_sqrt_pd(0xFF, _mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dyv, dyv)));
        const __mmask8 in = _mm512_cmp_pd_mask(r, bigR, _CMP_LT_OQ);
        __m512d ring, unused;
        vecsine::SinCos(_mm512_mul_pd(r, ringScale), unused, ring);
        const __m512d phi = _mm512_mul_pd(_mm512_mul_pd(full, _mm512_mul_pd(_mm512_maskz_sqrt_pd(0xFF, r), turnScale)),
                                          _mm512_mul_pd(ring, ring));
        __m512d sp, cp;
        vecsine::SinCos(phi, sp, cp);
        const __m512i ownRight = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(rowStart + x)), ownLanes);
        _mm512_mask_storeu_epi32(right + n, 0x00FF, TwirlIndex512(k, ox, oyv, sp, cp, in, ownRight));
        // Lane l of the mirrored group is pixel 2 cx - x - l: reversed into pixel order.
        const __m512d oxMirror = _mm512_sub_pd(_mm512_sub_pd(twoCx, xv), cx);
        const __m512i ownLeft = _mm512_sub_epi32(_mm512_set1_epi32(static_cast<int>(rowStart + 2 * g.cx - x)), ownLanes);
        const __m512i mirror = TwirlIndex512(k, oxMirror, oyv, sp, cp, in, ownLeft);
        _mm512_mask_storeu_epi32(left + (count - n - 8), 0x00FF, _mm512_maskz_permutexvar_epi32(0xFFFF, reversed, mirror));
    }
}

// Pixels i0..i0+n-1 take the colour of the source pixels at[] names (kTwirlExact: left alone),
// sixteen at a time. The gathers of a whole row follow one another, so many of their loads are
// under way at once.
LW_TARGET_AVX512 void TwirlGather512(const areaframe::Maps& m, std::size_t i0, const int* at, int n)
{
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(areaframe::kAlpha));
    const __m512i none = _mm512_set1_epi32(kTwirlExact);
    for (int k = 0; k < n; k += 16) {
        const __mmask16 lanes = n - k >= 16 ? __mmask16(0xFFFF) : static_cast<__mmask16>((1u << (n - k)) - 1);
        const __m512i index = _mm512_maskz_loadu_epi32(lanes, at + k);
        const __mmask16 put = _mm512_mask_cmpneq_epi32_mask(lanes, index, none);
        const __m512i colour = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), put, index, m.src, 4);
        const __m512i old = _mm512_maskz_loadu_epi32(put, m.dst + i0 + k);
        _mm512_mask_storeu_epi32(m.dst + i0 + k, put, _mm512_ternarylogic_epi32(alpha, old, colour, 0xCA));
    }
}

} // namespace

FxTwirl::FxTwirl() : ParamEffect(EffectIdTwirl, kTableFxTwirl)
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
        std::vector<int> at(kTileW);
        if (!m.mask) {
            // Tiles right of the centre column with their mirror images: the right ones reach
            // as far as the rectangle or the mirror of its left edge.
            std::vector<int> left(kTileW);
            const int cx = g.cx, lo = cx + 1, hi = std::max(x1, 2 * cx - x0 + 1);
            // The pixels of buffer buf (pixels start.., count of them) inside the rectangle.
            auto put = [&](const int* buf, int start, int count, int y) {
                const int a = std::max(start, x0), b = std::min(start + count, x1);
                if (a >= b)
                    return;
                TwirlGather512(m, m.Index(a, y), buf + (a - start), b - a);
                for (int x = a; x < b; ++x)
                    if (buf[x - start] == kTwirlExact)
                        TwirlPixel(m, g, x, y, m.Index(x, y));
            };
            for (int ty = y0; ty < y1; ty += kTileH)
                for (int tx = lo; tx < hi; tx += kTileW) {
                    const int count = (std::min(kTileW, hi - tx) + 7) / 8 * 8;
                    for (int y = ty; y < std::min(y1, ty + kTileH); ++y) {
                        TwirlPairRow512(m, g, tx, count, y, at.data(), left.data());
                        put(at.data(), tx, count, y);
                        put(left.data(), 2 * cx - tx - count + 1, count, y);
                    }
                }
            if (cx >= x0 && cx < x1)
                for (int y = y0; y < y1; ++y)
                    TwirlPixel(m, g, cx, y, m.Index(cx, y));
            return;
        }
        for (int ty = y0; ty < y1; ty += kTileH)
            for (int tx = x0; tx < x1; tx += kTileW) {
                const int tx1 = std::min(x1, tx + kTileW);
                for (int y = ty; y < std::min(y1, ty + kTileH); ++y) {
                    const int done = TwirlRow512(m, g, tx, tx1, y, at.data());
                    TwirlGather512(m, m.Index(tx, y), at.data(), done);
                    for (int k = 0; k < done; ++k)
                        if (at[static_cast<std::size_t>(k)] == kTwirlExact)
                            TwirlPixel(m, g, tx + k, y, m.Index(tx + k, y));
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
