// FxPixelize (32): a grid of cells aligned to the map's origin, each filled with the colour of its
// top-left pixel.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct PixelizeParams {
    std::int32_t x = 5; // cell width, 1..200
    std::int32_t y = 5; // cell height, 1..200
};

class FxPixelize : public ParamEffect<PixelizeParams> {
public:
    FxPixelize();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<PixelizeParams>& Params();
};
