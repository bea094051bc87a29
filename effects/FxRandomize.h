// FxRandomize (24): every pixel is replaced by the whole pixel (alpha included) of a random
// position within a horizontal and a vertical range, positions beyond an edge mirrored back.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct RandomizeParams {
    std::int32_t x = 5; // horizontal range in pixels
    std::int32_t y = 5; // vertical range in pixels
};

class FxRandomize : public ParamEffect<RandomizeParams> {
public:
    FxRandomize();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<RandomizeParams>& Params();
    // The column (row) a pixel at x (y) takes for offset d in a map of n columns (rows): |x + d|,
    // mirrored back at the far edge; the pixel's own place when still outside.
    static int Mirror(int x, int d, int n);
};
