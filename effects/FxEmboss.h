// FxEmboss (46): lights the picture's brightness, read as a height field, with a directional
// light of a chosen colour and a gloss curve for steep slopes.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct EmbossParams {
    std::int32_t direction = 0;      // of the light, in hundredths of a degree
    std::int32_t depth = 75;         // relief depth 1..100
    std::int32_t envLight = 50;      // light intensity
    std::int32_t smooth = 100;       // share of the 3 x 3 neighbourhood in the height, percent
    std::int32_t glanz = 100;        // gloss exponent control
    std::int32_t inclination = 0;    // angle of incidence in degrees
    std::int32_t metal = 0;          // frequency of the gloss curve
    std::int32_t color = 0xFFFFFF;   // light colour 0x00RRGGBB
};

class FxEmboss : public ParamEffect<EmbossParams> {
public:
    FxEmboss();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<EmbossParams>& Params();
};
