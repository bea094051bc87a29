// FxHSB (8): hue turned, saturation and brightness raised or lowered, per pixel through the float
// colour conversions.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct HSBParams {
    std::int32_t hue = 0;        // degrees 0..360
    std::int32_t saturation = 0; // -100..100
    std::int32_t brightness = 0; // -100..100
};

class FxHSB : public ParamEffect<HSBParams> {
public:
    FxHSB();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<HSBParams>& Params();
};
