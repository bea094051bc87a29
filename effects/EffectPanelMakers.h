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
// Null for every number while a NoEffectPanels of this thread lives.
EffectPanelMaker GetEffectPanelMaker(EffectId id);

// While it lives, effects made on this thread get no panel object: for code that makes effects
// only to ask their names and groups (the Effects menu), where making dozens of panels with their
// windows would cost far more than the effects themselves.
class NoEffectPanels {
public:
    NoEffectPanels();
    ~NoEffectPanels();
    NoEffectPanels(const NoEffectPanels&) = delete;
    NoEffectPanels& operator=(const NoEffectPanels&) = delete;
};
