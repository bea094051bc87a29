/*
 * Passes the effect's two settings to the shared median filter, which does the pixel work. Apply
 * takes one snapshot of both values, so a run uses a matching pair, and returns the filter's own
 * result.
 */
#include "effects/FxRemoveSpots.h"

namespace {

// The panel's threshold runs 1..63 while the record allows 0..255.
const ParamTable<RankParams> kTableFxRemoveSpots{
    .params =
        {
            {.key = "Radius", .field = &RankParams::first, .defaultValue = 5, .panelMin = 1, .panelMax = 63,
             .record = {RecordEntrySpec::Int, 49921, 1, 63, 16}, .clamped = true, .neutral = std::nullopt},
            {.key = "Threshold", .field = &RankParams::second, .defaultValue = 10, .panelMin = 1, .panelMax = 63,
             .record = {RecordEntrySpec::Int, 49541, 0, 255, 10}, .clamped = false, .neutral = std::nullopt},
        },
    .presets = {},
};

} // namespace

FxRemoveSpots::FxRemoveSpots() : RankParamEffect(EffectIdRemoveSpots, kTableFxRemoveSpots)
{
    InitParams();
}

const ParamTable<RankParams>& FxRemoveSpots::Params()
{
    return kTableFxRemoveSpots;
}

bool FxRemoveSpots::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const RankParams p = Values();
    // The radius is given for both window extents, which keeps the window square.
    return ApplyMedian(true, p.first, p.first, p.second, rect, dst, src, mask);
}
