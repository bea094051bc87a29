#include "effects/FxMedian.h"

#include "effects/PanelRows.h"

namespace {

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

// The one panel of the rank filters: median, maximum, minimum and spot removal share these rows
// (their records are RankParams with first and second at the same places of their tables); the
// panel reaches the two through MedianEffect's operations and takes each filter's panel ranges.
const PanelSpec kRowsFxMedian = [] {
    const PanelRowMaker<RankParams> p(kTableFxMedian);
    return PanelSpec{"TFxMinMaxMedDlg", 0, 210, 92,
                     {
                         PanelLabel("Label2", 16, 4, 49592),
                         p.Bar("HorzBar", 0, 20, 177, &RankParams::first).Ticks(4),
                         p.Edit("HorzEdit", 178, 20, 25, &RankParams::first).Tab(3),
                         PanelLabel("Label1", 16, 46, 50154),
                         p.Bar("VertBar", 0, 60, 177, &RankParams::second).Ticks(4),
                         p.Edit("VertEdit", 178, 60, 25, &RankParams::second).Tab(2),
                     }};
}();

} // namespace

FxMedian::FxMedian() : RankParamEffect(EffectIdMedian, kTableFxMedian)
{
    InitParams();
}

const ParamTable<RankParams>& FxMedian::Params()
{
    return kTableFxMedian;
}

const PanelSpec& FxMedian::PanelRows()
{
    return kRowsFxMedian;
}

bool FxMedian::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const RankParams p = Values();
    return ApplyMedian(false, p.first, p.second, 0, rect, dst, src, mask);
}
