#include "effects/FxRemoveSpots.h"

#include "effects/PanelRows.h"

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

// The rank filters' panel (see the median's rows) with this filter's texts: radius and threshold.
const PanelSpec kRowsFxRemoveSpots = [] {
    const PanelRowMaker<RankParams> p(kTableFxRemoveSpots);
    return PanelSpec{"TFxMinMaxMedDlg", 0, 210, 92,
                     {
                         PanelLabel("Label2", 16, 4, 49921),
                         p.Bar("HorzBar", 0, 20, 177, &RankParams::first).Ticks(4),
                         p.Edit("HorzEdit", 178, 20, 25, &RankParams::first).Tab(3),
                         PanelLabel("Label1", 16, 46, 49541),
                         p.Bar("VertBar", 0, 60, 177, &RankParams::second).Ticks(4),
                         p.Edit("VertEdit", 178, 60, 25, &RankParams::second).Tab(2),
                     }};
}();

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
    return ApplyMedian(true, p.first, p.first, p.second, rect, dst, src, mask);
}

const PanelSpec& FxRemoveSpots::PanelRows()
{
    return kRowsFxRemoveSpots;
}
