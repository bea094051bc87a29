/*
 * Darkens a random share of the pixels: noise is only ever subtracted, either separately per
 * channel or equally from all three. Draws are addressed by the pixel's index in the map, not by a
 * running count.
 */
#include "effects/FxAddNoise.h"

#include <algorithm>

#include "effects/AreaFrame.h"
#include "libs/GCL/GRandom.h"

namespace {

using P = AddNoiseParams;

// Preset 0 turns the coloured flag on: the value the class record carries once filled.
const ParamTable<P> kTableFxAddNoise{
    .params =
        {
            {.key = "Amount", .field = &P::amount, .defaultValue = 50, .panelMin = 1, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 50049, 1, 100, 50}, .clamped = true, .neutral = std::nullopt},
            {.key = "Density", .field = &P::density, .defaultValue = 80, .panelMin = 1, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 49378, 1, 100, 80}, .clamped = false, .neutral = std::nullopt},
            {.key = "Color", .field = &P::coloured, .defaultValue = 1, .panelMin = 0, .panelMax = 1,
             .record = {RecordEntrySpec::Switch, 49479, 0, 1, 1}, .clamped = false, .neutral = std::nullopt},
        },
    .presets = {{0, {40, 42, 1}}},
};

inline int Darken(int channel, std::uint32_t noise)
{
    // Half the noise is taken off, stopping at 0: noise 101 lowers a channel of 200 to 150.
    return std::max(channel - static_cast<int>(noise >> 1), 0);
}

} // namespace

FxAddNoise::FxAddNoise() : ParamEffect(EffectIdAddNoise, kTableFxAddNoise)
{
    InitParams();
}

const ParamTable<P>& FxAddNoise::Params()
{
    return kTableFxAddNoise;
}

bool FxAddNoise::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const P p = Values();
    // Used as a modulus below, so the amount must not be 0: 1 gives 2, 50 gives 127.
    const std::uint32_t a = static_cast<std::uint32_t>(p.amount * 255 / 100);
    const GRandom random(kSeed);
    return ApplyAreaPixels(*this, rect, dst, src, mask, [&](const areaframe::Maps& m, int, int, std::size_t i) {
        const std::uint32_t s = m.src[i];
        const std::uint32_t index = static_cast<std::uint32_t>(i);
        if (static_cast<std::int64_t>(random.Next(100, index)) >= p.density) {
            // The source colour is still written, because dst may be another map.
            m.PutColour(i, s);
            return;
        }
        std::uint32_t nb, ng, nr;
        if (p.coloured) {
            // One 24-bit draw serves three channels through overlapping shifts: 0x123456 with a =
            // 127 gives nb 18, ng 88 and nr 8.
            const std::uint32_t g = random.Next(16777216, index);
            nb = (g >> 16) % a;
            ng = (g >> 8) % a;
            nr = g % a;
        } else {
            nb = ng = nr = random.Next(a, index);
        }
        const int b = Darken(areaframe::Byte(s, 0), nb), g = Darken(areaframe::Byte(s, 1), ng),
                  r = Darken(areaframe::Byte(s, 2), nr);
        m.PutColour(i, static_cast<std::uint32_t>(b | g << 8 | r << 16));
    });
}
