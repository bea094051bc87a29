// FxRGB (7): red, green and blue shifted by their own amounts, each clamped to 0..255.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct RGBParams {
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
};

class FxRGB : public ParamEffect<RGBParams> {
public:
    FxRGB();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<RGBParams>& Params();
};
