// FxBumpMap (44): lights the picture's brightness, read as a height field, with a spot light
// placed on the picture; it modulates the picture's colours or, metallic, replaces them with
// shades of the light colour.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct BumpMapParams {
    std::int32_t horzPos = 50;     // light position in percent of the width
    std::int32_t vertPos = 50;     // in percent of the height
    std::int32_t lightWidth = 90;  // beam width
    std::int32_t lightHeight = 90; // beam height
    std::int32_t roughness = 20;   // strength of the bumps
    std::int32_t intensity = 30;   // fall-off of the light with distance
    bool metallic = true;          // shades of the light colour
    std::int32_t color = 0xFFFFFF; // light colour 0x00RRGGBB (metallic only)
};

class FxBumpMap : public ParamEffect<BumpMapParams> {
public:
    FxBumpMap();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<BumpMapParams>& Params();
};
