// The table of panel makers, by effect number. It is empty until the program fills it at
// start-up, so effects made in headless runs have no panel object (they still answer HasPanel).
#pragma once

#include "document/Effect.h"

class EffectPanel;
class InternEffect;

// Makes the panel of an effect (the panel then reads and writes that effect).
using EffectPanelMaker = EffectPanel* (*)(InternEffect& effect);

// Installs the maker for one effect number (null removes it). Main thread, at start-up.
void SetEffectPanelMaker(EffectId id, EffectPanelMaker maker);
EffectPanelMaker GetEffectPanelMaker(EffectId id);
