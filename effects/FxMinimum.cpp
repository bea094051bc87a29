/*
 * Replaces every colour channel by the smallest value in a window around the pixel, as the
 * counterpart of FxMaximum with the same radii, ranges and preset.
 */
#include "effects/FxMinimum.h"

namespace {

// Each radius counts pixels on either side of the centre, so the upper limit of 63 means a window
// 127 pixels wide or high.
const ParamTable<RankParams> kTableFxMinimum{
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

FxMinimum::FxMinimum() : RankParamEffect(EffectIdMinimum, kTableFxMinimum)
{
    InitParams();
}

const ParamTable<RankParams>& FxMinimum::Params()
{
    return kTableFxMinimum;
}

bool FxMinimum::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const RankParams p = Values();
    // The leading false selects the smallest value; FxMaximum passes true.
    return ApplyMinMax(false, p.first, p.second, rect, dst, src, mask);
}
