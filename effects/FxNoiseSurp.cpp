#include "effects/FxNoiseSurp.h"

#include <algorithm>

#include "effects/AreaFrame.h"
#include "effects/NeighbourKernels.h"

namespace {

const ParamTable<NoiseSurpParams> kTableFxNoiseSurp{
    .params =
        {
            {.key = "Amount", .field = &NoiseSurpParams::amount, .defaultValue = 80, .panelMin = 1, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 50049, 1, 100, 80}, .clamped = false, .neutral = std::nullopt},
        },
    .presets = {{0, {100}}},
};

} // namespace

FxNoiseSurp::FxNoiseSurp() : ParamEffect(EffectIdNoiseSurp, kTableFxNoiseSurp)
{
    InitParams();
}

const ParamTable<NoiseSurpParams>& FxNoiseSurp::Params()
{
    return kTableFxNoiseSurp;
}

// Each colour byte's sixth smallest of the 3 x 3 window (the map's edge pixels repeated beyond
// it) replaces the pixel where one channel stands out from it by more than 101 - amount.
bool FxNoiseSurp::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const int t = 101 - std::clamp(Values().amount, -1000, 1000);
    return ApplyArea(*this, rect, dst, src, mask, {}, [&](const areaframe::Maps& m, int y0, int y1) {
        const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, m.width);
        for (int y = y0; y < y1; ++y) {
            const nbkernels::Rows3 rows{m.src + m.Index(0, std::max(y - 1, 0)), m.src + m.Index(0, y),
                                        m.src + m.Index(0, std::min(y + 1, m.height - 1)), m.width};
            nbkernels::SixthOfNineRow(rows, x0, x1, t, {m.dst + m.Index(0, y), m.mask ? m.mask + m.Index(0, y) : nullptr});
        }
    });
}
