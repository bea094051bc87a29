/*
 * Forwards rendering and environment lookups to the bound effect, returning its result and
 * environment unchanged.
 */
#include "effectpanels/EffectProvider.h"

#include "document/Effect.h"

bool EffectProvider::Render(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    return m_effect.Apply(rect, dst, src, mask);
}

EffectEnv& EffectProvider::GetEnv()
{
    return m_effect.GetEnv();
}
