// FxTwirl (26): turns the picture round its centre by an angle that grows with the square root of
// the distance and fades out at the rim of the largest centred circle; nearest neighbour.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct TwirlParams {
    std::int32_t factor = -20; // -500..500; positive turns clockwise on the screen
};

class FxTwirl : public ParamEffect<TwirlParams> {
public:
    FxTwirl();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<TwirlParams>& Params();
};
