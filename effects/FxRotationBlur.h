// FxRotationBlur (18): each pixel the mean of samples about one pixel apart along the circle
// about the picture's centre through it, over an arc that grows with the amount.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct RotationBlurParams {
    std::int32_t amount = 10; // 1..100; 100 spans pi / 16 each way
    std::int32_t mode = 0;    // 0 both ways, 1 turning left, 2 turning right
};

class FxRotationBlur : public ParamEffect<RotationBlurParams> {
public:
    FxRotationBlur();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<RotationBlurParams>& Params();
};
