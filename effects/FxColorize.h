// FxColorize (51): tints each pixel by its brightest channel along a ramp from black through the
// colour to white.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct ColorizeParams {
    std::int32_t color = 0x80503C; // 0x00RRGGBB in the low 24 bits; the top byte is not used
};

class FxColorize : public ParamEffect<ColorizeParams> {
public:
    FxColorize();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;
    // The record carries the colour as three entries, red, green and blue.
    EffectParamRecord* GetParamRecord() override;
    void SetFromParamRecord() override;

    static const ParamTable<ColorizeParams>& Params();
    // ramp[i], 0x00RRGGBB: black at 0, the colour at 128, white at 255.
    static void BuildRamp(std::int32_t color, std::uint32_t ramp[256]);
};
