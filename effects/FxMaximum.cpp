/*
 * Replaces every colour channel by the largest value in a window around the pixel, handing the two
 * stored radii to the min/max routine that FxMinimum also uses.
 */
#include "effects/FxMaximum.h"

namespace {

// Radii run from 0 to 63 and start at 2, a 5 x 5 window; radius 0 on both axes leaves a window of
// one pixel.
const ParamTable<RankParams> kTableFxMaximum{
    .params =
        {
            {.key = "RadiusX", .field = &RankParams::first, .defaultValue = 2, .panelMin = 0, .panelMax = 63,
             .record = {RecordEntrySpec::Int, 49582, 0, 63, 2}, .clamped = true, .neutral = std::nullopt},
            {.key = "RadiusY", .field = &RankParams::second, .defaultValue = 2, .panelMin = 0, .panelMax = 63,
             .record = {RecordEntrySpec::Int, 50144, 0, 63, 2}, .clamped = true, .neutral = std::nullopt},
        },
    .presets = {{0, {2, 2}}},
};

} // namespace

FxMaximum::FxMaximum() : RankParamEffect(EffectIdMaximum, kTableFxMaximum)
{
    InitParams();
}

const ParamTable<RankParams>& FxMaximum::Params()
{
    return kTableFxMaximum;
}

bool FxMaximum::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const RankParams p = Values();
    // The leading true selects the largest value; FxMinimum passes false here.
    return ApplyMinMax(true, p.first, p.second, rect, dst, src, mask);
}
