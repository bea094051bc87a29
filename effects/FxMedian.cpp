/*
 * Replaces every colour channel by the median of a window around the pixel; the effect itself only
 * holds the two radii and passes them to the shared median routine.
 */
#include "effects/FxMedian.h"

namespace {

// The preset's radii differ from the defaults: 5 and 5 give an 11 x 11 window of 121 pixels, while
// the default 2 and 2 give 5 x 5, or 25.
const ParamTable<RankParams> kTableFxMedian{
    .params =
        {
            {.key = "RadiusX", .field = &RankParams::first, .defaultValue = 2, .panelMin = 0, .panelMax = 63,
             .record = {RecordEntrySpec::Int, 49582, 0, 63, 2}, .clamped = true, .neutral = std::nullopt},
            {.key = "RadiusY", .field = &RankParams::second, .defaultValue = 2, .panelMin = 0, .panelMax = 63,
             .record = {RecordEntrySpec::Int, 50144, 0, 63, 2}, .clamped = true, .neutral = std::nullopt},
        },
    .presets = {{0, {5, 5}}},
};

} // namespace

FxMedian::FxMedian() : RankParamEffect(EffectIdMedian, kTableFxMedian)
{
    InitParams();
}

const ParamTable<RankParams>& FxMedian::Params()
{
    return kTableFxMedian;
}

bool FxMedian::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const RankParams p = Values();
    return ApplyMedian(false, p.first, p.second, 0, rect, dst, src, mask);
}
