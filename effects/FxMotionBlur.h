// FxMotionBlur (16): each pixel the mean of `distance` samples along one direction through it.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct MotionBlurParams {
    std::int32_t direction = 0; // degrees; 0 runs to the right, 90 down the picture
    std::int32_t distance = 4;  // samples, 1..63
};

class FxMotionBlur : public ParamEffect<MotionBlurParams> {
public:
    FxMotionBlur();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<MotionBlurParams>& Params();
    // The sample offsets of a direction and distance: sample k lies at (dx[k], dy[k]).
    static void SampleOffsets(std::int32_t direction, std::int32_t distance, int* dx, int* dy);
};
