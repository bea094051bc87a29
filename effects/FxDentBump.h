// FxDentBump (25): pushes the picture inside the largest centred circle towards its rim (dent,
// Faktor > 0) or its centre (bump, Faktor < 0), weighted by the mask value.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct DentBumpParams {
    std::int32_t faktor = 0; // -100..100
    bool hq = true;          // bilinear sampling
};

class FxDentBump : public ParamEffect<DentBumpParams> {
public:
    FxDentBump();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<DentBumpParams>& Params();
    // The sample radius of a pixel at distance r from the centre, for the largest circle's radius
    // R and mask value m.
    static double SampleRadius(std::int32_t faktor, double r, double bigR, int m);
};
