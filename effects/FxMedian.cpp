#include "effects/FxMedian.h"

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
    .presets = {{0, {5, 5}}},
};

} // namespace

FxMedian::FxMedian() : RankParamEffect(19, kTable)
{
    InitParams();
}

const ParamTable<P>& FxMedian::Params()
{
    return kTable;
}

bool FxMedian::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const P p = Values();
    return ApplyMedian(false, p.first, p.second, 0, rect, dst, src, mask);
}
