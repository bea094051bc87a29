// FxBarrelPin (55): bends the picture outwards into a barrel (Value > 0) or inwards into a
// pincushion (Value < 0); what falls outside the picture shows the background colour.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct BarrelPinParams {
    std::int32_t value = 0;            // -100..100
    bool avoidBorders = false;         // normalise so that no sample falls outside the picture
    std::int32_t color = 0x00FFFFFF;   // background 0x00RRGGBB
};

class FxBarrelPin : public ParamEffect<BarrelPinParams> {
public:
    FxBarrelPin();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<BarrelPinParams>& Params();

protected:
    // A record carries no colour: taking one sets white.
    void Normalize(BarrelPinParams& p, ParamSource source) const override;
};
