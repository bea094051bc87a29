// FxNoiseSurpSel (54): every colour channel takes the upper-middle value of those neighbours, in a
// 3 x 3 (or, strong, 5 x 5) window, that lie within a tolerance of the pixel's own value;
// neighbours beyond the map's edge repeat the edge pixels.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct NoiseSurpSelParams {
    std::int32_t amount = 60; // the tolerance is amount x 128 / 100
    bool strong = false;      // 5 x 5 instead of 3 x 3
};

class FxNoiseSurpSel : public ParamEffect<NoiseSurpSelParams> {
public:
    FxNoiseSurpSel();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<NoiseSurpSelParams>& Params();
};
