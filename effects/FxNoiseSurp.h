// FxNoiseSurp (53): a pixel that stands out from its 3 x 3 neighbourhood by more than a threshold
// takes, in all three channels, the upper-middle value (the sixth smallest of nine) of the
// neighbourhood; neighbours beyond the map's edge repeat the edge pixels.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct NoiseSurpParams {
    std::int32_t amount = 80; // the threshold is 101 - amount
};

class FxNoiseSurp : public ParamEffect<NoiseSurpParams> {
public:
    FxNoiseSurp();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<NoiseSurpParams>& Params();
};
