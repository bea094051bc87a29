// FxColorGradient (40): recolours each pixel from a 256-colour map, indexed by its brightness,
// hue, an intensity measure or one of its channels.
#pragma once

#include <array>
#include <cstdint>

#include "effects/ParamEffect.h"

struct ColorGradientParams {
    // Red in the low byte, then green, then blue; the top byte is a transparency only the panel's
    // preview uses. A grey ramp by default.
    std::array<std::uint32_t, 256> map = GreyRamp();
    bool reverse = false;  // look the map up backwards
    std::int32_t mode = 0; // 0 brightness, 1 hue, 2 intensity, 3 red, 4 green, 5 blue; others index 0

    static std::array<std::uint32_t, 256> GreyRamp()
    {
        std::array<std::uint32_t, 256> ramp{};
        for (std::uint32_t i = 0; i < 256; ++i)
            ramp[i] = i * 0x010101u;
        return ramp;
    }
};

class FxColorGradient : public ParamEffect<ColorGradientParams> {
public:
    FxColorGradient();

    void GetParams(GParamSet& set) const override;
    void SetParams(const GParamSet& set) override;
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<ColorGradientParams>& Params();
    // The map index of a pixel (0x..RRGGBB) in a mode.
    static int Index(std::uint32_t pixel, std::int32_t mode);
};
