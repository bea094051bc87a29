// FxChromAbber (56): scales the red, green and blue channels about the centre by slightly
// different factors, as a lens with colour error does; outside the picture counts as white.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct ChromAbberParams {
    std::int32_t value = 0; // -100..100: strength and sign of the fringe
};

class FxChromAbber : public ParamEffect<ChromAbberParams> {
public:
    FxChromAbber();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<ChromAbberParams>& Params();
};
