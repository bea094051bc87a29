#include "effects/FxMinimum.h"

namespace {

using P = RankParams;

const ParamTable<P> kTable{
    .params =
        {
            {.key = "RadiusX", .field = &P::first, .defaultValue = 2, .panelMin = 0, .panelMax = 63,
             .record = {RecordEntrySpec::Int, 49582, 0, 63, 2}, .clamped = true, .neutral = std::nullopt},
            {.key = "RadiusY", .field = &P::second, .defaultValue = 2, .panelMin = 0, .panelMax = 63,
             .record = {RecordEntrySpec::Int, 50144, 0, 63, 2}, .clamped = true, .neutral = std::nullopt},
        },
    .presets = {{0, {2, 2}}},
};

} // namespace

FxMinimum::FxMinimum() : RankParamEffect(21, kTable)
{
    InitParams();
}

const ParamTable<P>& FxMinimum::Params()
{
    return kTable;
}

bool FxMinimum::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const P p = Values();
    return ApplyMinMax(false, p.first, p.second, rect, dst, src, mask);
}
