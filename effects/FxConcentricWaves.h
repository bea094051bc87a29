// FxConcentricWaves (27): moves every pixel along the line from the picture's centre by a sine of
// its distance, giving rings.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct ConcentricWavesParams {
    std::int32_t wave = 20;      // wave length: the ring period is wave x pi / 2 pixels
    std::int32_t amplitude = 10; // displacement at the crest in pixels
    bool hq = true;              // bilinear sampling
};

class FxConcentricWaves : public ParamEffect<ConcentricWavesParams> {
public:
    FxConcentricWaves();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<ConcentricWavesParams>& Params();
    // The sample point of pixel (x, y) with mask value m in a map of w x h.
    static void SamplePoint(const ConcentricWavesParams& p, int w, int h, int x, int y, int m, double& sx, double& sy);
};
