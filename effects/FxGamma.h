// FxGamma (9): a gamma table per colour channel; no gamma stays below 0.25 after any load.
#pragma once

#include "effects/ParamEffect.h"

struct GammaParams {
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    bool bind = true; // the panel moves the three channels together
};

class FxGamma : public ParamEffect<GammaParams> {
public:
    FxGamma();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<GammaParams>& Params();

protected:
    void Normalize(GammaParams& p, ParamSource source) const override;
};
