#include "effects/EffectPanelMakers.h"

namespace {
EffectPanelMaker g_makers[256] = {};
}

void SetEffectPanelMaker(EffectId id, EffectPanelMaker maker)
{
    g_makers[id] = maker;
}

EffectPanelMaker GetEffectPanelMaker(EffectId id)
{
    return g_makers[id];
}
