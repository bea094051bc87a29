// The effect factory as the document reaches it: effect sessions and the picture operations ask
// it for effects by number. The program installs its effect registry at start-up; tests install
// theirs.
#pragma once

#include "document/Effect.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GString.h"

namespace LW {

class Layer;

class EffectFactory {
public:
    // A new effect of that number (the caller owns it), with the built-in preset applied unless
    // preset is -1; null for a number without effect.
    virtual Effect* CreateEffect(EffectId id, int preset) = 0;
    // Runs the filter plug-in with the id on the layer's pixels within the rectangle (layer
    // coordinates); false when it did not run. Without a plug-in host nothing runs.
    virtual bool ApplyPlugin(Layer& layer, const GRect& rect, int pluginId)
    {
        (void)layer;
        (void)rect;
        (void)pluginId;
        return false;
    }
    // The display name of the filter plug-in with the id; empty for an unknown id or without a
    // plug-in host.
    virtual GString GetPluginName(int pluginId) const
    {
        (void)pluginId;
        return GString();
    }

protected:
    ~EffectFactory() = default;
};

// Installs the factory (null: none) and returns the one installed before. Main thread only.
EffectFactory* SetEffectFactory(EffectFactory* factory);
EffectFactory* GetEffectFactory();
// The installed factory's effect; null without a factory.
Effect* CreateEffect(EffectId id, int preset);

} // namespace LW
