// FxRedEyesRemoval (38, hidden; used by the red-eye brush): where red is larger than both green
// and blue it drops to the larger of the two. Only the red byte of the destination is written.
#pragma once

#include "effects/InternEffectNoParams.h"

class FxRedEyesRemoval : public InternEffectNoParams {
public:
    FxRedEyesRemoval() : InternEffectNoParams(EffectIdRedEyesRemoval, false) {}
    bool IsHidden() const override { return true; }
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;
};
