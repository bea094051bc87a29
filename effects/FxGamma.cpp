/*
 * Applies an independent gamma to each colour channel. Apply turns the three stored values into
 * lookup tables and hands them to the point operation, so the cost per pixel does not depend on
 * the gammas. Normalize enforces the lower limit on the values; Bind plays no part in the
 * calculation.
 */
#include "effects/FxGamma.h"

#include <algorithm>

#include "effects/GammaTable.h"
#include "effects/PointFrame.h"
#include "effects/TableLookup.h"

namespace {

// Each gamma x 100 in the record; Bind is not in it.
const ParamTable<GammaParams> kTableFxGamma{
    .params =
        {
            {.key = "Red", .field = &GammaParams::red, .defaultValue = 1.0, .panelMin = 0.25, .panelMax = 7,
             .record = {RecordEntrySpec::Int, 49961, 0, 700, 100, 0.01}, .clamped = true, .neutral = 1.0},
            {.key = "Green", .field = &GammaParams::green, .defaultValue = 1.0, .panelMin = 0.25, .panelMax = 7,
             .record = {RecordEntrySpec::Int, 49551, 0, 700, 100, 0.01}, .clamped = true, .neutral = 1.0},
            {.key = "Blue", .field = &GammaParams::blue, .defaultValue = 1.0, .panelMin = 0.25, .panelMax = 7,
             .record = {RecordEntrySpec::Int, 49339, 0, 700, 100, 0.01}, .clamped = true, .neutral = 1.0},
            {.key = "Bind", .field = &GammaParams::bind, .defaultValue = 1, .panelMin = 0, .panelMax = 1, .record = {},
             .clamped = false, .neutral = std::nullopt},
        },
    .presets = {{0, {2.8, 2.8, 2.8, 1}}},
};

} // namespace

FxGamma::FxGamma() : ParamEffect(EffectIdGamma, kTableFxGamma)
{
    // Called from this body because virtual calls made while the base constructor runs would not
    // reach FxGamma::Normalize.
    InitParams();
}

const ParamTable<GammaParams>& FxGamma::Params()
{
    return kTableFxGamma;
}

void FxGamma::Normalize(GammaParams& p, ParamSource) const
{
    // The record's range starts at 0, so a stored 0 is raised to 0.25 here. There is no upper
    // limit at this point.
    for (float* g : {&p.red, &p.green, &p.blue})
        *g = std::max(*g, 0.25f);
}

bool FxGamma::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const GammaParams p = Values();
    ChannelTables tables;
    BuildGammaTable(p.blue, tables.blue);
    BuildGammaTable(p.green, tables.green);
    BuildGammaTable(p.red, tables.red);
    return ApplyPointOp(*this, TableLookupOp(tables), rect, dst, src, mask);
}
