// FxThreshold (10): every pixel becomes one of two grey levels by its channel average.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct ThresholdParams {
    std::int32_t max = 255;       // grey level at or above the threshold (its low byte)
    std::int32_t min = 0;         // grey level below it (its low byte)
    std::int32_t threshold = 127;
};

class FxThreshold : public ParamEffect<ThresholdParams> {
public:
    FxThreshold();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<ThresholdParams>& Params();
};
