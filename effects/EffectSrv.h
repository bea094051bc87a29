// EffectSrv: the effect registry. It makes effects by number (the document reaches it through
// LW::EffectFactory once it is installed) and keeps the list from which the Effects menu is
// built. Effects that load data files find them in the program folder it is given, never through
// the current folder.
#pragma once

#include <span>

#include "document/EffectFactory.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"

class EffectSrv : public LW::EffectFactory {
public:
    // programFolder: the folder of the program file (tests: a private folder).
    explicit EffectSrv(const GFileName& programFolder);
    EffectSrv(const EffectSrv&) = delete;
    EffectSrv& operator=(const EffectSrv&) = delete;
    virtual ~EffectSrv() = default;

    // A new effect of that number (the caller owns it) with built-in preset `preset` applied
    // unless it is -1; null for numbers without effect, whatever the preset. Only running out of
    // memory throws (GExNoMemory).
    LW::Effect* CreateEffect(EffectId id, int preset) override;

    // The display name of a filter plug-in; empty for numbers not in the plug-in table.
    GString GetPluginName(int number) const override;

    // The built-in effects of the Effects menu, in registry order.
    std::span<const EffectId> GetEffectList() const;

    const GFileName& GetProgramFolder() const { return programFolder; }

private:
    GFileName programFolder;
};
