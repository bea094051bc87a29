/*
 * Turns contrast, brightness and gamma into one 256-entry table and maps the colour bytes through
 * it. BuildTable makes the contrast ramp, adds the brightness, clamps and then looks up the gamma;
 * Apply copies the result to all three channels and leaves the pixels to ApplyPointOp.
 */
#include "effects/FxBrightContrast.h"

#include <algorithm>

#include "effects/GammaTable.h"
#include "effects/PointFrame.h"
#include "effects/TableLookup.h"

namespace {

// Parameters in the order of the record's entries.
const ParamTable<BrightContrastParams> kTableFxBrightContrast{
    .params =
        {
            {.key = "Contrast", .field = &BrightContrastParams::contrast, .defaultValue = 0, .panelMin = -128, .panelMax = 127,
             .record = {RecordEntrySpec::Int, 49648, -127, 128, 0}, .clamped = true, .neutral = 0.0},
            {.key = "Brightness", .field = &BrightContrastParams::brightness, .defaultValue = 0, .panelMin = -255, .panelMax = 255,
             .record = {RecordEntrySpec::Int, 49556, -255, 255, 0}, .clamped = true, .neutral = 0.0},
            // Gamma x 100 in the record.
            {.key = "Gamma", .field = &BrightContrastParams::gamma, .defaultValue = 1.0, .panelMin = 0.25, .panelMax = 2.5,
             .record = {RecordEntrySpec::Int, 49524, 0, 250, 100, 0.01}, .clamped = true, .neutral = 1.0},
        },
    .presets = {{0, {12, 7, 1.83}}, {1, {0, 0, 1.5}}},
};

// table[start..end] = a 16.16 fixed-point ramp from `from` towards `to` + 1; nothing when
// start == end.
void Ramp(int table[256], int start, int end, int from, int to)
{
    if (start == end)
        return;
    // Aiming at to + 1 lets the shift reach the value `to` at the end: from 0 to 255 over 255
    // steps the step is 65793, and entry i becomes exactly i.
    const int step = (to - from + 1) * 65536 / (end - start);
    int acc = from * 65536;
    for (int i = start; i <= end; ++i) {
        table[i] = acc >> 16;
        acc += step;
    }
}

} // namespace

FxBrightContrast::FxBrightContrast() : ParamEffect(EffectIdBrightContrast, kTableFxBrightContrast)
{
    InitParams();
}

const ParamTable<BrightContrastParams>& FxBrightContrast::Params()
{
    return kTableFxBrightContrast;
}

void FxBrightContrast::Normalize(BrightContrastParams& p, ParamSource source) const
{
    // The record's range starts at 0, below the panel's minimum of 0.25.
    if (source == ParamSource::Record && p.gamma < 0.25f)
        p.gamma = 0.25f;
}

void FxBrightContrast::BuildTable(const BrightContrastParams& p, std::uint8_t table[256])
{
    int ramp[256];
    // Contrast 128 would start the ramp at 128 and end it at 127.
    const int c = std::min(p.contrast, 127);
    if (c < 0) {
        Ramp(ramp, 0, 255, -c, 256 + c);
    } else {
        std::fill(ramp, ramp + c, 0);
        Ramp(ramp, c, 255 - c, 0, 255);
        std::fill(ramp + 256 - c, ramp + 256, 255);
    }
    std::uint8_t gamma[256];
    BuildGammaTable(p.gamma, gamma);
    // The ramp is kept in int, so the sum can leave the byte range before the clamp makes it a
    // valid index. The clamp also catches the 256 that contrast 127 puts at entry 128.
    for (int i = 0; i < 256; ++i)
        table[i] = gamma[std::clamp(ramp[i] + p.brightness, 0, 255)];
}

bool FxBrightContrast::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    ChannelTables tables;
    BuildTable(Values(), tables.blue);
    std::copy(tables.blue, tables.blue + 256, tables.green);
    std::copy(tables.blue, tables.blue + 256, tables.red);
    return ApplyPointOp(*this, TableLookupOp(tables), rect, dst, src, mask);
}
