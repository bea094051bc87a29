// FxRelief (31): a directional difference along a line through every pixel, shown on middle grey,
// in colour on middle grey, or added to the picture.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct ReliefParams {
    std::int32_t distance = 2;  // half length of the difference line, 1..20
    std::int32_t direction = 0; // degrees: 0 along the rows, 90 down the columns
    std::int32_t mode = 0;      // 0 grey edges, 1 coloured edges, 2 added to the picture
};

class FxRelief : public ParamEffect<ReliefParams> {
public:
    FxRelief();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<ReliefParams>& Params();
};
