/*
 * Holds one global factory pointer without owning it; SetEffectFactory returns the former pointer,
 * so a caller can restore it.
 */
#include "document/EffectFactory.h"

namespace LW {

namespace {
EffectFactory* g_factory = nullptr;
}

EffectFactory* SetEffectFactory(EffectFactory* factory)
{
    EffectFactory* previous = g_factory;
    g_factory = factory;
    return previous;
}

EffectFactory* GetEffectFactory()
{
    return g_factory;
}

Effect* CreateEffect(EffectId id, int preset)
{
    return g_factory ? g_factory->CreateEffect(id, preset) : nullptr;
}

} // namespace LW
