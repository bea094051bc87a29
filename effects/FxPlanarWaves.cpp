/*
 * Warps the picture with two sine displacements, one per row that moves pixels sideways and one
 * per column that moves them vertically. Apply works out the column shifts once before the area
 * pass and a row's shift as that row starts. Each pixel then reads the source at its displaced
 * position, as one truncated pixel or a blend of four corners, and the border mode decides what a
 * position outside the map yields. The mask scales the displacement instead of mixing colours.
 */
#include "effects/FxPlanarWaves.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "effects/AreaFrame.h"

namespace {

// The defaults repeat the member initialisers of PlanarWavesParams, so a change to one belongs in
// both.
const ParamTable<PlanarWavesParams> kTableFxPlanarWaves{
    .params =
        {
            {.key = "HWL", .field = &PlanarWavesParams::hwl, .defaultValue = 30, .panelMin = 0, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 49593, 0, 100, 30}, .clamped = false, .neutral = std::nullopt},
            {.key = "HA", .field = &PlanarWavesParams::ha, .defaultValue = 2, .panelMin = 0, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 49594, 0, 100, 2}, .clamped = false, .neutral = std::nullopt},
            {.key = "HOffset", .field = &PlanarWavesParams::hoffset, .defaultValue = 0, .panelMin = 0, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 49595, 0, 100, 0}, .clamped = false, .neutral = std::nullopt},
            {.key = "VWL", .field = &PlanarWavesParams::vwl, .defaultValue = 30, .panelMin = 0, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 50141, 0, 100, 30}, .clamped = false, .neutral = std::nullopt},
            {.key = "VA", .field = &PlanarWavesParams::va, .defaultValue = 2, .panelMin = 0, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 50142, 0, 100, 2}, .clamped = false, .neutral = std::nullopt},
            {.key = "VOffset", .field = &PlanarWavesParams::voffset, .defaultValue = 0, .panelMin = 0, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 50143, 0, 100, 0}, .clamped = false, .neutral = std::nullopt},
            {.key = "HQ", .field = &PlanarWavesParams::hq, .defaultValue = 1, .panelMin = 0, .panelMax = 1,
             .record = {RecordEntrySpec::Switch, 49577, 0, 1, 1}, .clamped = false, .neutral = std::nullopt},
            {.key = "Border", .field = &PlanarWavesParams::border, .defaultValue = 0, .panelMin = 0, .panelMax = 2,
             .record = {RecordEntrySpec::Int, 49763, 0, 2, 0}, .clamped = false, .neutral = std::nullopt},
        },
    .presets = {},
};

} // namespace

FxPlanarWaves::FxPlanarWaves() : ParamEffect(EffectIdPlanarWaves, kTableFxPlanarWaves)
{
    InitParams();
}

const ParamTable<PlanarWavesParams>& FxPlanarWaves::Params()
{
    return kTableFxPlanarWaves;
}

void FxPlanarWaves::Normalize(PlanarWavesParams& p, ParamSource) const
{
    if (p.border < 0 || p.border > 2)
        p.border = 2;
}

int FxPlanarWaves::Wrap(int c, int n)
{
    // The remainder takes the sign of c, so a negative one is raised once: with n = 10, -3 gives
    // -3 and then 7, while -10 gives 0. n must be above 0.
    const int r = c % n;
    return r < 0 ? r + n : r;
}

bool FxPlanarWaves::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const PlanarWavesParams p = Values();
    const int w = dst.GetWidth(), h = dst.GetHeight();
    const double ha = p.ha * 0.01 * w, va = p.va * 0.01 * h;
    // Degrees of phase per row and per column: HWL 30 on 900 rows gives 3, so a full wave spans
    // 120 rows.
    const double hk = p.hwl * 90.0 / h, vk = p.vwl * 90.0 / w;
    const double hp = p.hoffset * 0.01 * (2 * std::numbers::pi), vp = p.voffset * 0.01 * (2 * std::numbers::pi);
    // Dividing a sine by this limits the shift to about 0.64 of the amplitude: HA 2 on a width of
    // 1000 gives 20, hence at most 12.7 pixels.
    const float q = static_cast<float>(std::numbers::pi / 2);
    // sin(...) / q x amplitude per column; the mask weight multiplies it last.
    std::vector<double> colShift;
    try {
        colShift.resize(static_cast<std::size_t>(w));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Entries are indexed by map column, not by offset into rect, and the bounds match x0 and x1
    // below, so each entry read there has been filled here.
    for (int x = std::max(rect.left, 0); x < std::min(rect.right, w); ++x)
        colShift[static_cast<std::size_t>(x)] = std::sin(x * vk * std::numbers::pi / 180 + vp) / q * va;
    auto inX = [&](int c) { return c >= 0 && c < w; };
    auto inY = [&](int c) { return c >= 0 && c < h; };
    // The pixel at (x, y) sampling at (sx, sy).
    auto sample = [&](const areaframe::Maps& m, int x, int y, std::size_t i, double sx, double sy) {
        // This branch writes the whole word, so with border 0 a position outside clears the alpha
        // byte too.
        if (!p.hq) {
            const int ix = areaframe::TruncIndex(sx), iy = areaframe::TruncIndex(sy);
            if (inX(ix) && inY(iy))
                m.dst[i] = m.Src(ix, iy);
            else if (p.border == 0)
                m.dst[i] = 0;
            else
                m.dst[i] = p.border == 1 ? m.Src(Wrap(ix, w), Wrap(iy, h)) : m.src[i];
            return;
        }
        const auto cx = areaframe::CornerByTrunc(sx), cy = areaframe::CornerByTrunc(sy);
        auto corner = [&](int cxx, int cyy) -> std::uint32_t {
            if (p.border == 0)
                return inX(cxx) && inY(cyy) ? m.Src(cxx, cyy) : 0u;
            if (p.border == 1)
                return m.Src(Wrap(cxx, w), Wrap(cyy, h));
            // The two axes fall back separately: at x = 99 in a map 100 wide, a corner at column
            // 100, row 20 reads (99, 20). The unblended branch takes the pixel's own place as soon
            // as either axis is outside.
            return m.Src(inX(cxx) ? cxx : x, inY(cyy) ? cyy : y);
        };
        m.PutColour(i, areaframe::Blend4(corner(cx.c0, cy.c0), corner(cx.c0 + 1, cy.c0), corner(cx.c0, cy.c0 + 1),
                                         corner(cx.c0 + 1, cy.c0 + 1), cx.f, cy.f, 7));
    };
    return ApplyArea(*this, rect, dst, src, mask, {}, [&](const areaframe::Maps& m, int y0, int y1) {
        const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, w);
        for (int y = y0; y < y1; ++y) {
            // sin(...) / q x amplitude of the row; the mask weight multiplies it last.
            const double rowShift = std::sin(y * hk * std::numbers::pi / 180 + hp) / q * ha;
            for (int x = x0; x < x1; ++x) {
                const std::size_t i = m.Index(x, y);
                const int mv = m.MaskAt(i);
                if (mv == 0) {
                    m.dst[i] = m.src[i];
                    continue;
                }
                // A mask value of 51 is a weight of 0.2 and turns a shift of 10 pixels into 2.
                const double weight = mv / 255.0;
                sample(m, x, y, i, x + rowShift * weight, y + colShift[static_cast<std::size_t>(x)] * weight);
            }
        }
    });
}
