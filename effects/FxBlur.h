// FxBlur (15): the box blur. Each colour channel becomes the mean of a box of (2X + 1) x (2Y + 1)
// pixels cut off at the map's edges, kept as running sums.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct BlurParams {
    std::int32_t x = 2; // horizontal radius, 0..63
    std::int32_t y = 2; // vertical radius, 0..63
};

class FxBlur : public ParamEffect<BlurParams> {
public:
    FxBlur();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<BlurParams>& Params();
};
