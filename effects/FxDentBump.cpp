/*
 * Shifts what each pixel shows along the ray from the picture's centre. Apply turns a pixel into a
 * distance and a direction, SampleRadius answers at which distance to read instead, and the colour
 * found there is written, sampled or taken from one pixel. The mask value scales the shift, and
 * beyond the circle the distance stays as it is.
 */
#include "effects/FxDentBump.h"

#include <cmath>
#include <numbers>

#include "effects/AreaFrame.h"

namespace {

const ParamTable<DentBumpParams> kTableFxDentBump{
    .params =
        {
            {.key = "Faktor", .field = &DentBumpParams::faktor, .defaultValue = 0, .panelMin = -100, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 49369, -100, 100, 0}, .clamped = true, .neutral = 0.0},
            {.key = "HQ", .field = &DentBumpParams::hq, .defaultValue = 1, .panelMin = 0, .panelMax = 1,
             .record = {RecordEntrySpec::Switch, 49577, 0, 1, 1}, .clamped = false, .neutral = std::nullopt},
        },
    .presets = {{0, {-92, 1}}},
};

} // namespace

FxDentBump::FxDentBump() : ParamEffect(EffectIdDentBump, kTableFxDentBump)
{
    InitParams();
}

const ParamTable<DentBumpParams>& FxDentBump::Params()
{
    return kTableFxDentBump;
}

double FxDentBump::SampleRadius(std::int32_t faktor, double r, double bigR, int m)
{
    const double k = faktor > 0 ? faktor * 0.00625 : faktor * 0.01;
    // The cosine reaches 0 at the rim, so the shift meets the unchanged surroundings without a
    // jump. With Faktor 100, mask 255 and r at half of bigR, r grows by 0.625 x 0.5 x 0.707, about
    // 22 percent.
    if (faktor > 0)
        return r <= bigR && bigR > 0 ? r * (1 + (m / 255.0) * k * (r / bigR) * std::cos((std::numbers::pi / 2) * (r / bigR))) : r;
    const double v = -k, e = r / bigR;
    if (!(e <= 1))
        return r;
    // With Faktor -100, mask 255 and r at half of bigR, asin gives 30 degrees, and 30 / 90 puts
    // the sample at a third of bigR.
    return (m * (v * bigR * std::asin(e) * 180 / std::numbers::pi / 90 + (1 - v) * r) + (255 - m) * r) / 255;
}

// A pixel whose mask value is 0 takes the source's colour, as every effect does there (it is
// otherwise left out of the loop, which would leave the destination's stale bytes).
bool FxDentBump::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const DentBumpParams p = Values();
    const double cx = dst.GetWidth() * 0.5, cy = dst.GetHeight() * 0.5;
    const double bigR = std::min(dst.GetWidth(), dst.GetHeight()) * 0.5;
    return ApplyAreaPixels(*this, rect, dst, src, mask, [&](const areaframe::Maps& m, int x, int y, std::size_t i) {
        const double dx = x - cx, dy = y - cy;
        const double r = std::sqrt(dx * dx + dy * dy);
        // Avoids 0 / 0 at the centre; the direction chosen does not matter because s is 0 there.
        const double ux = r == 0 ? 1 : dx / r, uy = r == 0 ? 1 : dy / r;
        const double s = SampleRadius(p.faktor, r, bigR, m.MaskAt(i));
        const double sx = cx + s * ux, sy = cy + s * uy;
        if (p.hq) {
            m.PutColour(i, areaframe::SampleOwnEdge(m, sx, sy, x, y));
            return;
        }
        const int ix = areaframe::TruncIndex(sx), iy = areaframe::TruncIndex(sy);
        const bool inside = !(s >= bigR) && ix >= 0 && ix < m.width && iy >= 0 && iy < m.height;
        m.dst[i] = inside ? m.Src(ix, iy) : m.src[i];
    });
}
