// FxMaximum (20): every colour channel becomes the largest value of a (2a + 1) x (2b + 1) window.
#pragma once

#include "effects/MedianEffect.h"

class FxMaximum : public RankParamEffect {
public:
    FxMaximum();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<RankParams>& Params();
};
