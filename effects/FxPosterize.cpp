/*
 * Builds one 256-entry table from the level count, copies it to all three colours and runs it over
 * the pixels through ApplyPointOp.
 */
#include "effects/FxPosterize.h"

#include <algorithm>

#include "effects/PointFrame.h"
#include "effects/TableLookup.h"

namespace {

// Levels outside 2..256 would divide by zero.
const ParamTable<PosterizeParams> kTableFxPosterize{
    .params =
        {
            {.key = "Levels", .field = &PosterizeParams::levels, .defaultValue = 3, .panelMin = 2, .panelMax = 256,
             .record = {RecordEntrySpec::Int, 49677, 2, 256, 3}, .clamped = true, .neutral = 256.0},
        },
    .presets = {{0, {3}}},
};

} // namespace

FxPosterize::FxPosterize() : ParamEffect(EffectIdPosterize, kTableFxPosterize)
{
    InitParams();
}

const ParamTable<PosterizeParams>& FxPosterize::Params()
{
    return kTableFxPosterize;
}

void FxPosterize::BuildTable(std::int32_t levels, std::uint8_t table[256])
{
    // Bytes are stretched by (q + 255) / 255, then cut down to a multiple of q. For 3 levels q is
    // 127 and k is 98175: 84 scales to 125 and gives 0, 85 scales to 127 and stays.
    const int q = 255 / (levels - 1);
    const int k = (q + 255) * 65536 / 255;
    for (int i = 0; i < 256; ++i) {
        int v = i * k >> 16;
        v -= v % q;
        // At 3 levels byte 255 scales to 381, too large for the entry without the cap.
        table[i] = static_cast<std::uint8_t>(std::min(v, 255));
    }
}

bool FxPosterize::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    ChannelTables tables;
    BuildTable(Values().levels, tables.blue);
    std::copy(tables.blue, tables.blue + 256, tables.green);
    std::copy(tables.blue, tables.blue + 256, tables.red);
    return ApplyPointOp(*this, TableLookupOp(tables), rect, dst, src, mask);
}
