/*
 * Gets a point effect from the factory and applies it in place, the map being both source and
 * target, within a rectangle clipped to that map.
 */
#include "effects/ViewEffect.h"

#include "document/EffectFactory.h"
#include "document/PixMapARGB32.h"

ViewEffect::ViewEffect(EffectId id, const GRect& rect, bool& made) : effect(LW::CreateEffect(id, -1)), rect(rect)
{
    made = effect != nullptr;
}

ViewEffect::~ViewEffect() = default;

bool ViewEffect::Render(const GRect& r, PixMapARGB32& map)
{
    if (r.IsEmpty())
        return true;
    if (!effect)
        return false;
    const GRect clipped = GRect::Intersect(r, GRect(map.GetSize()));
    return effect->Apply(clipped, map, map, nullptr);
}
