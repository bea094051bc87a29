// FxRemoveSpots (22): a colour channel becomes the median of a square window where it differs from
// that median by more than a threshold.
#pragma once

#include "effects/MedianEffect.h"

class FxRemoveSpots : public RankParamEffect {
public:
    FxRemoveSpots();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<RankParams>& Params();
};
