// The Effects menu as it is built from an effect list: the effects sorted into their group
// submenus, the group-0 effects at the top, the repeat item, and the plug-in submenu with its
// settings item. Other windows read the finished shape: a leaf carries its effect id in the low
// byte of its Tag, separators have the caption "-", and the plug-in submenu follows the third
// top-level separator.
#pragma once

#include <span>

#include "document/Effect.h"
#include "platform/vcl/Menus.h"

namespace LW {
class EffectFactory;
}

struct EffectsMenuHandlers {
    TNotifyEvent effect;
    TNotifyEvent repeat;
    TNotifyEvent pluginPrefs;
};

struct EffectsMenuLayout {
    // The effect entries run from firstEffectItem to before endEffectItem.
    int firstEffectItem = 0;
    int endEffectItem = 0;
    TMenuItem* pluginMenu = nullptr;
};

// Replaces the menu's items. Each effect of the list is made once and deleted again; one that
// cannot be made, or that belongs to a tool only, gets no item. New items belong to owner.
EffectsMenuLayout FillEffectsMenu(TMenuItem& menu, std::span<const EffectId> effects, LW::EffectFactory* factory,
                                  const EffectsMenuHandlers& handlers, TComponent* owner);
