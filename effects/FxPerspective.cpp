/*
 * Draws the tilted picture backwards: for each target pixel it computes the source point that
 * lands there and blends the four pixels around it, with the background standing in for corners
 * outside the picture. MakePlane turns the parameters into three normals, and SamplePoint divides
 * two dot products with them by the third to get the point. Apply builds the plane once, then
 * fills each row sixteen pixels at a time through Run16 when AVX-512 is active and leaves the rest
 * to ScalarPixel. Both paths must keep the same order of arithmetic, or a seam could show where a
 * row changes over.
 */
#include "effects/FxPerspective.h"

#include <cstdlib>

#include <immintrin.h>

#include "effects/AreaFrame.h"
#include "effects/PixelPath.h"

namespace {

using areaframe::Maps;

// A depth beyond 45 would let the projection's denominator c py + H reach 0.
const ParamTable<PerspectiveParams> kTableFxPerspective{
    .params =
        {
            {.key = "Depth", .field = &PerspectiveParams::depth, .defaultValue = 15, .panelMin = 0, .panelMax = 45,
             .record = {RecordEntrySpec::Int, 49787, -45, 45, 15}, .clamped = true, .neutral = 0.0},
            {.key = "ToFront", .field = &PerspectiveParams::toFront, .defaultValue = 1, .panelMin = 0, .panelMax = 1, .record = {},
             .clamped = false, .neutral = std::nullopt},
            {.key = "BackgroundColor", .field = &PerspectiveParams::background, .defaultValue = -1, .panelMin = -2147483648.0,
             .panelMax = 2147483647.0, .record = {}, .clamped = false, .neutral = std::nullopt},
        },
    .presets = {{0, {15, 0, -1}}},
};

// out must not be the same array as a or b, since out[0] is written before a[0] and b[0] are read
// for the other components.
void Cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The pixel is the ray (px, py, 1). The sum is formed in double and narrowed once at the end; S1Of
// repeats this order so its lanes round alike.
float Dot(double px, double py, const double n[3])
{
    return static_cast<float>(px * n[0] + py * n[1] + 1 * n[2]);
}

// The sixteen pixels from x on of row y, whose rows iy and iy + 1 and row weight fy are shared
// (the projection keeps rows straight: s2 and s3 do not depend on the column).
struct RowSampler {
    const Maps* m;
    const FxPerspective::Plane* plane;
    std::uint32_t background;
    float s3;
    float fy;
    const std::uint32_t* row0; // null: the row lies outside
    // Null independently of row0: just above the picture row0 is null while row1 is row 0, so the
    // top edge blends into the background.
    const std::uint32_t* row1;
    double py;
};

LW_TARGET_AVX512 inline __m512i ByteOf(__m512i p, unsigned shift)
{
    return _mm512_and_si512(avx512::Srli(p, shift), _mm512_set1_epi32(0xFF));
}

// The bilinear blend of the sixteen lanes' four corners, byte by byte, in single precision.
LW_TARGET_AVX512 __m512i Blend16(__m512i c00, __m512i c10, __m512i c01, __m512i c11, __m512 fx, __m512 fy)
{
    __m512i out = _mm512_setzero_si512();
    for (int k = 0; k < 4; ++k) {
        const unsigned shift = 8u * static_cast<unsigned>(k);
        const __m512i a = ByteOf(c00, shift), b = ByteOf(c10, shift), c = ByteOf(c01, shift), d = ByteOf(c11, shift);
        const __m512 top = _mm512_add_ps(avx512::ToFloat(a), _mm512_mul_ps(avx512::ToFloat(_mm512_sub_epi32(b, a)), fx));
        const __m512 bottom =
            _mm512_add_ps(avx512::ToFloat(c), _mm512_mul_ps(avx512::ToFloat(_mm512_sub_epi32(d, c)), fx));
        // With weights in 0..1 the value stays in 0..255, so shifting it back cannot spill into
        // the next byte. The fraction is cut off: 10 and 20 at fx 0.25 and fy 0 give 12.5, stored
        // as 12.
        const __m512i v = avx512::Truncate(_mm512_add_ps(top, _mm512_mul_ps(_mm512_sub_ps(bottom, top), fy)));
        out = _mm512_or_si512(out, avx512::Slli(v, shift));
    }
    return out;
}

// s1 = (px n1x + py n1y) + n1z for eight columns, to single precision.
LW_TARGET_AVX512 inline __m256 S1Of(__m512d base, __m512d lanes, __m512d n1x, __m512d t, __m512d n1z)
{
    const __m512d px = _mm512_add_pd(base, lanes);
    return _mm512_maskz_cvtpd_ps(0xFF, _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(px, n1x), t), n1z));
}

// Lanes not set in `in` are not read from memory and keep the background, so col may hold columns
// outside the row there.
LW_TARGET_AVX512 inline __m512i Gather(const std::uint32_t* row, __m512i col, __mmask16 in, __m512i background)
{
    return row ? _mm512_mask_i32gather_epi32(background, in, col, row, 4) : background;
}

// Sixteen pixels of a row whose rays all meet the plane; false leaves them to the scalar path
// (a lane beyond the reach of 32-bit columns).
LW_TARGET_AVX512 bool Run16(const RowSampler& rs, int x, std::size_t i)
{
    const FxPerspective::Plane& pl = *rs.plane;
    // _mm512_set_pd takes the highest lane first, so column x ends up in lane 0, matching the
    // pixel order of the load and store below.
    const __m512d lanes0 = _mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0);
    const __m512d lanes1 = _mm512_set_pd(15, 14, 13, 12, 11, 10, 9, 8);
    const __m512d base = _mm512_set1_pd(static_cast<double>(x) - pl.halfW);
    const __m512d t = _mm512_set1_pd(rs.py * pl.n1[1]);
    const __m512d n1x = _mm512_set1_pd(pl.n1[0]), n1z = _mm512_set1_pd(pl.n1[2]);
    const __m512 s1 = _mm512_castpd_ps(
        _mm512_maskz_insertf64x4(0xFF, _mm512_castpd256_pd512(_mm256_castps_pd(S1Of(base, lanes0, n1x, t, n1z))),
                           _mm256_castps_pd(S1Of(base, lanes1, n1x, t, n1z)), 1));
    // Multiplies before dividing, as SamplePoint does. rs.s3 must not be 0, which Apply checks
    // before building the sampler.
    const __m512 sx = _mm512_div_ps(_mm512_mul_ps(_mm512_set1_ps(pl.w), s1), _mm512_set1_ps(rs.s3));
    const __m512 far = _mm512_set1_ps(static_cast<float>(areaframe::kFar));
    const __mmask16 near = _mm512_cmp_ps_mask(sx, far, _CMP_LT_OQ) &
                           _mm512_cmp_ps_mask(sx, _mm512_sub_ps(_mm512_setzero_ps(), far), _CMP_GT_OQ);
    // One lane out of range refuses the whole block before anything is written. The ordered
    // comparisons are false for NaN, so that is refused too.
    if (near != 0xFFFF)
        return false;
    __m512i ix = avx512::Truncate(sx);
    __m512 fx = _mm512_sub_ps(sx, avx512::ToFloat(ix));
    // Truncation rounds towards zero, so negative points are moved to the column on their left:
    // -0.25 gives column 0 and fraction -0.25, corrected to column -1 and fraction 0.75.
    const __mmask16 negative = _mm512_cmp_ps_mask(sx, _mm512_setzero_ps(), _CMP_LT_OQ);
    fx = _mm512_mask_add_ps(fx, negative, fx, _mm512_set1_ps(1.0f));
    ix = _mm512_mask_sub_epi32(ix, negative, ix, _mm512_set1_epi32(1));
    const __m512i ix1 = _mm512_add_epi32(ix, _mm512_set1_epi32(1));
    const __m512i width = _mm512_set1_epi32(rs.m->width);
    // The two columns are tested separately so that the side edges blend: at ix = width - 1 the
    // left corner is a picture pixel and the right one is background.
    const __mmask16 in0 = _mm512_cmpge_epi32_mask(ix, _mm512_setzero_si512()) & _mm512_cmplt_epi32_mask(ix, width);
    const __mmask16 in1 = _mm512_cmpge_epi32_mask(ix1, _mm512_setzero_si512()) & _mm512_cmplt_epi32_mask(ix1, width);
    const __m512i bg = _mm512_set1_epi32(static_cast<int>(rs.background));
    const __m512i c00 = Gather(rs.row0, ix, in0, bg), c10 = Gather(rs.row0, ix1, in1, bg);
    const __m512i c01 = Gather(rs.row1, ix, in0, bg), c11 = Gather(rs.row1, ix1, in1, bg);
    const __m512i out = Blend16(c00, c10, c01, c11, fx, _mm512_set1_ps(rs.fy));
    const __m512i s = _mm512_loadu_si512(rs.m->src + i);
    __mmask16 take = 0xFFFF;
    // The mask is a switch here, not a weight: 0 keeps the source pixel, while 1 takes the blend
    // as fully as 255 does.
    if (rs.m->mask) {
        const __m512i mb = avx512::WidenBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rs.m->mask + i)));
        take = _mm512_test_epi32_mask(mb, mb);
    }
    _mm512_storeu_si512(rs.m->dst + i, _mm512_mask_blend_epi32(take, s, out));
    return true;
}

void ScalarPixel(const Maps& m, const FxPerspective::Plane& plane, std::uint32_t background, int x, int y)
{
    const std::size_t i = m.Index(x, y);
    if (m.MaskAt(i) == 0) {
        m.dst[i] = m.src[i];
        return;
    }
    float sx, sy;
    FxPerspective::SamplePoint(plane, x, y, sx, sy);
    m.dst[i] = areaframe::SampleBackground(m, sx, sy, background, 15);
}

} // namespace

FxPerspective::FxPerspective() : ParamEffect(EffectIdPerspective, kTableFxPerspective)
{
    InitParams();
}

const ParamTable<PerspectiveParams>& FxPerspective::Params()
{
    return kTableFxPerspective;
}

void FxPerspective::Normalize(PerspectiveParams& p, ParamSource source) const
{
    if (source != ParamSource::Record)
        return;
    // The sign has to be read before the next line removes it: a record value of -20 becomes
    // toFront = false with depth 20.
    p.toFront = p.depth >= 0;
    p.depth = std::abs(p.depth);
    p.background = -1;
}

FxPerspective::Plane FxPerspective::MakePlane(const PerspectiveParams& p, int w, int h)
{
    // c runs from -1 to 1 for depths up to 45. At c = -1 the top row steps a third of a source
    // pixel per column, so it appears three times as wide, while the bottom row keeps its scale.
    double c = p.depth / 45.0;
    if (p.toFront)
        c = -c;
    Plane plane;
    plane.halfW = w * 0.5;
    plane.halfH = h * 0.5;
    plane.w = static_cast<float>(w);
    plane.h = static_cast<float>(h);
    const double p0[3] = {-plane.halfW, -plane.halfH, 1 + c}, p1[3] = {plane.halfW, -plane.halfH, 1 + c};
    const double p3[3] = {-plane.halfW, plane.halfH, 1};
    // These come to e1 = (w, 0, 0) and e2 = (0, h, -c). The zeros make n2[0] and n3[0] zero, which
    // Apply's vector path depends on.
    const double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double e2[3] = {p3[0] - p0[0], p3[1] - p0[1], p3[2] - p0[2]};
    // The operand order fixes the signs, which must cancel in the quotients of SamplePoint: at
    // depth 0 pixel (x, y) then samples exactly (x, y).
    Cross(p0, e2, plane.n1);
    Cross(e1, p0, plane.n2);
    Cross(e2, e1, plane.n3);
    return plane;
}

void FxPerspective::SamplePoint(const Plane& plane, int x, int y, float& sx, float& sy)
{
    const double px = x - plane.halfW, py = y - plane.halfH;
    const float s1 = Dot(px, py, plane.n1), s2 = Dot(px, py, plane.n2), s3 = Dot(px, py, plane.n3);
    if (s3 == 0) {
        sx = sy = -1;
        return;
    }
    sx = plane.w * s1 / s3;
    sy = plane.h * s2 / s3;
}

bool FxPerspective::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const PerspectiveParams p = Values();
    // Sized by the whole picture rather than by rect, so a partial area shows the same piece of
    // the projection as a full run.
    const Plane plane = MakePlane(p, dst.GetWidth(), dst.GetHeight());
    const std::uint32_t background = static_cast<std::uint32_t>(p.background);
    const bool vector = ActivePixelPath() == PixelPath::Avx512;
    return ApplyArea(*this, rect, dst, src, mask, {}, [&](const Maps& m, int y0, int y1) {
        const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, m.width);
        for (int y = y0; y < y1; ++y) {
            int x = x0;
            float sx, sy;
            SamplePoint(plane, x0, y, sx, sy);
            const double py = y - plane.halfH;
            const float s3 = Dot(x0 - plane.halfW, py, plane.n3);
            // The rows stay straight: s2 and s3 do not depend on the column.
            if (vector && s3 != 0 && plane.n2[0] == 0 && plane.n3[0] == 0) {
                const auto cy = areaframe::CornerByFloor(sy);
                auto rowAt = [&](int r) { return r >= 0 && r < m.height ? m.src + m.Index(0, r) : nullptr; };
                const RowSampler rs{&m, &plane, background, s3, cy.f, rowAt(cy.c0), rowAt(cy.c0 + 1), py};
                // x advances only after a block succeeds, and the first refusal ends the loop,
                // leaving the rest of the row to ScalarPixel. For columns 0 to 99 the blocks cover
                // 0..95 and the scalar loop 96..99.
                for (; x + 16 <= x1 && Run16(rs, x, m.Index(x, y)); x += 16) {
                }
            }
            for (; x < x1; ++x)
                ScalarPixel(m, plane, background, x, y);
        }
    });
}
