// EffectProvider: the preview box renders through an effect (not owned). Render runs on the box's
// worker thread; the effect's own lock and setters keep each render's parameters whole.
#pragma once

#include "controls/EffectCallbackProvider.h"

namespace LW {
class Effect;
}

class EffectProvider : public EffectCallbackProvider {
public:
    explicit EffectProvider(LW::Effect& effect) : m_effect(effect) {}
    bool Render(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;
    EffectEnv& GetEnv() override;

private:
    LW::Effect& m_effect;
};
