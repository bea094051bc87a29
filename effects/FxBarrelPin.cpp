/*
 * Redraws each pixel from a point on its own ray from the centre, at a distance given by a cubic
 * in its own distance. Apply derives the bend f and a fixed radius from the parameters, then hands
 * a per-pixel function to ApplyAreaPixels. With Value 0 each pixel samples its own place.
 */
#include "effects/FxBarrelPin.h"

#include <cmath>

#include "effects/AreaFrame.h"

namespace {

const ParamTable<BarrelPinParams> kTableFxBarrelPin{
    .params =
        {
            {.key = "Value", .field = &BarrelPinParams::value, .defaultValue = 0, .panelMin = -100, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 50195, -100, 100, 0}, .clamped = false, .neutral = 0.0},
            {.key = "AvoidBorders", .field = &BarrelPinParams::avoidBorders, .defaultValue = 0, .panelMin = 0, .panelMax = 1,
             .record = {RecordEntrySpec::Switch, 49632, 0, 1, 0}, .clamped = false, .neutral = std::nullopt},
            {.key = "Color", .field = &BarrelPinParams::color, .defaultValue = 0x00FFFFFF, .panelMin = 0, .panelMax = 0x00FFFFFF,
             .record = {}, .clamped = false, .neutral = std::nullopt},
        },
    .presets = {},
};

} // namespace

FxBarrelPin::FxBarrelPin() : ParamEffect(EffectIdBarrelPin, kTableFxBarrelPin)
{
    InitParams();
}

const ParamTable<BarrelPinParams>& FxBarrelPin::Params()
{
    return kTableFxBarrelPin;
}

void FxBarrelPin::Normalize(BarrelPinParams& p, ParamSource source) const
{
    if (source == ParamSource::Record)
        p.color = 0x00FFFFFF;
}

bool FxBarrelPin::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const BarrelPinParams p = Values();
    const double cx = dst.GetWidth() * 0.5, cy = dst.GetHeight() * 0.5;
    const double f = p.value / 750.0;
    // For f > 0 samples inside bigR move inwards and those beyond it outwards, so the half
    // diagonal, which no pixel exceeds, keeps them all in the picture.
    const bool diagonal = (p.avoidBorders && f > 0) || (!p.avoidBorders && f < 0);
    double bigR = diagonal ? std::sqrt(cx * cx + cy * cy) : std::min(dst.GetWidth(), dst.GetHeight()) * 0.5;
    if (bigR == 0)
        bigR = 1;
    const std::uint32_t background = static_cast<std::uint32_t>(p.color) | areaframe::kAlpha;
    areaframe::Options opt;
    opt.maskedWhole = true;
    return ApplyAreaPixels(
        *this, rect, dst, src, mask,
        [&](const areaframe::Maps& m, int x, int y, std::size_t i) {
            const double dx = x - cx, dy = y - cy;
            const double r = std::sqrt(dx * dx + dy * dy);
            // The exact centre has no direction and would give 0 / 0; s is 0 there, so the
            // direction chosen doesn't matter.
            const double ux = r == 0 ? 1 : dx / r, uy = r == 0 ? 1 : dy / r;
            const double a = r / bigR;
            // The factor is 1 at a = 1. Value 100 gives f = 0.133: 0.867 near the centre, 0.9 at a
            // = 0.5.
            const double s = bigR * a * ((1 - f) + f * (a * a));
            m.dst[i] = areaframe::SampleBackground(m, cx + s * ux, cy + s * uy, background, 15);
        },
        opt);
}
