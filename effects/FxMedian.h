// FxMedian (19): every colour channel becomes the median of a (2a + 1) x (2b + 1) window.
#pragma once

#include "effects/MedianEffect.h"

class FxMedian : public RankParamEffect {
public:
    FxMedian();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<RankParams>& Params();
};
