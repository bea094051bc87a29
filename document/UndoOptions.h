// The limits of a picture's history, as the settings keep them.
#pragma once

#include <cstdint>

namespace LW {

struct UndoOptions {
    bool allowUndo = true;
    bool allowRedo = true;
    bool limitSteps = false;
    bool limitSize = false;
    std::int32_t maxSteps = 0;
    std::int32_t maxMegabytes = 0;

    // The settings' defaults: steps not limited (50), size limited to 200 megabytes.
    static UndoOptions SettingsDefaults()
    {
        UndoOptions o;
        o.limitSize = true;
        o.maxSteps = 50;
        o.maxMegabytes = 200;
        return o;
    }
};

} // namespace LW
