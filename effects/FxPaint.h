// FxPaint (36): marks the paint mode of the painting tools. The layer recognises the effect and
// fills its work map with the drawing colour itself; the effect's Apply writes nothing.
#pragma once

#include "effects/InternEffectNoParams.h"

class FxPaint : public InternEffectNoParams {
public:
    FxPaint() : InternEffectNoParams(EffectIdPaint, false) {}
};
