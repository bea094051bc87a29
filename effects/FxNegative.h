// FxNegative (0): every selected pixel's blue, green and red become 255 minus themselves.
#pragma once

#include "effects/InternEffectNoParams.h"

class FxNegative : public InternEffectNoParams {
public:
    FxNegative() : InternEffectNoParams(EffectIdNegative, true) {}
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;
};
