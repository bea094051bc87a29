// FxSharpen (13): one of three fixed 3 x 3 sharpening kernels, light, medium and strong.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct SharpenParams {
    std::int32_t strength = 2; // 0 light, 1 medium, 2 strong
};

class FxSharpen : public ParamEffect<SharpenParams> {
public:
    FxSharpen();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<SharpenParams>& Params();
};
