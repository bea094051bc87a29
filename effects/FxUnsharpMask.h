// FxUnsharpMask (12): subtracts a Gaussian blur from the picture, leaving channels whose blur
// differs from them by no more than the threshold.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct UnsharpMaskParams {
    std::int32_t radius = 2;   // 1..30; the parameter set holds it as a float
    std::int32_t threshold = 0; // 0..255
};

class FxUnsharpMask : public ParamEffect<UnsharpMaskParams> {
public:
    FxUnsharpMask();
    bool IsNeutral() const override { return false; }
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<UnsharpMaskParams>& Params();
    // One channel: s the source, b its blur, t the threshold.
    static int Sharpen(int s, int b, int t);
};
