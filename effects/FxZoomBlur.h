// FxZoomBlur (17): each pixel the mean of samples along the ray from the picture's centre through
// it, more of them the farther it lies from the centre.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct ZoomBlurParams {
    std::int32_t strength = 20; // samples per side at the corners, 1..100
    std::int32_t mode = 0;      // 0 both ways, 1 toward the centre, 2 away from it
};

class FxZoomBlur : public ParamEffect<ZoomBlurParams> {
public:
    FxZoomBlur();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<ZoomBlurParams>& Params();
};
