// The effect table: every effect number with its menu group, the string number of its display
// name and the maker of its class, and the registry order in which the Effects menu is built.
// Numbers are stored in batch scripts, undo records and sessions, so the assignment is fixed.
#pragma once

#include <cstdint>
#include <span>

#include "document/Effect.h"
#include "libs/GCL/GFileName.h"

// Effect numbers run from 0 to kEffectIdLimit - 1; 43, 48, 49 and 52 are not assigned.
constexpr int kEffectIdLimit = 58;

// Makes a new effect; effects that load data files find them in the program folder.
using EffectMaker = LW::Effect* (*)(const GFileName& programFolder);

struct EffectTableEntry {
    EffectId id;
    std::uint16_t group;
    int nameId;
    EffectMaker make; // null until the effect's class exists
};

// The entry of an assigned number; null for any other.
const EffectTableEntry* FindEffectEntry(EffectId id);

// The effects of the Effects menu in registry order.
std::span<const EffectId> EffectRegistryOrder();
