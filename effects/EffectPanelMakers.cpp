/*
 * Keeps one process-wide maker slot per effect number, and a per-thread nesting count that makes
 * lookups return null while above zero.
 */
#include "effects/EffectPanelMakers.h"

namespace {
EffectPanelMaker g_makers[256] = {};
thread_local int g_noPanelsDepth = 0;
}

NoEffectPanels::NoEffectPanels()
{
    ++g_noPanelsDepth;
}

NoEffectPanels::~NoEffectPanels()
{
    --g_noPanelsDepth;
}

void SetEffectPanelMaker(EffectId id, EffectPanelMaker maker)
{
    g_makers[id] = maker;
}

EffectPanelMaker GetEffectPanelMaker(EffectId id)
{
    return g_noPanelsDepth > 0 ? nullptr : g_makers[id];
}
