/*
 * Scatters pixels by copying each from a nearby source position. Apply draws a horizontal and a
 * vertical offset keyed by the pixel's index under a fixed seed, and Mirror folds the resulting
 * column and row back into the map.
 */
#include "effects/FxRandomize.h"

#include <cstdlib>

#include "effects/AreaFrame.h"
#include "effects/FxAddNoise.h"
#include "libs/GCL/GRandom.h"

namespace {

const ParamTable<RandomizeParams> kTableFxRandomize{
    .params =
        {
            {.key = "X", .field = &RandomizeParams::x, .defaultValue = 5, .panelMin = 0, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 49582, 0, 100, 5}, .clamped = true, .neutral = 0.0},
            {.key = "Y", .field = &RandomizeParams::y, .defaultValue = 5, .panelMin = 0, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 50144, 0, 100, 5}, .clamped = true, .neutral = 0.0},
        },
    .presets = {{0, {8, 8}}},
};

} // namespace

FxRandomize::FxRandomize() : ParamEffect(EffectIdRandomize, kTableFxRandomize)
{
    InitParams();
}

const ParamTable<RandomizeParams>& FxRandomize::Params()
{
    return kTableFxRandomize;
}

int FxRandomize::Mirror(int x, int d, int n)
{
    // With n = 10, 2 - 5 folds to 3, and 8 + 5 = 13 folds to 20 - 13 - 1 = 6. In a map of 3
    // columns, 0 + 8 would fold to -3, so x itself is returned.
    int s = std::abs(x + d);
    if (s >= n)
        s = 2 * n - s - 1;
    return s < 0 ? x : s;
}

bool FxRandomize::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const RandomizeParams p = Values();
    const GRandom random(FxAddNoise::kSeed);
    // A range of 5 needs 11 values, which taking 5 off the draw centres on 0 as -5..5.
    const std::uint32_t spanX = static_cast<std::uint32_t>(2 * p.x + 1), spanY = static_cast<std::uint32_t>(2 * p.y + 1);
    areaframe::Options opt;
    opt.maskedWhole = true;
    return ApplyAreaPixels(
        *this, rect, dst, src, mask,
        [&](const areaframe::Maps& m, int x, int y, std::size_t i) {
            const std::uint32_t index = static_cast<std::uint32_t>(i);
            const int dx = static_cast<int>(random.Next(spanX, index)) - p.x;
            const int dy = static_cast<int>(random.Next(spanY, index)) - p.y;
            m.dst[i] = m.Src(Mirror(x, dx, m.width), Mirror(y, dy, m.height));
        },
        opt);
}
