// One filter plug-in as its library describes itself, kept in the plug-in host's table under the
// number the registry gave it.
#pragma once

#include <cstdint>
#include <vector>

#include "libs/GCL/GString.h"
#include "platform/win32/FilterPlugin.h"
#include "platform/win32/WinTypes.h"

struct PSPluginInfo {
    // The version property's data (kept, not used).
    std::vector<std::uint8_t> version;
    // The supported image modes: bit kModeBitRGB of the first byte is RGB colour.
    std::uint8_t modes[4] = {0, 0, 0, 0};
    GString name;
    GString category;
    fplug::EntryProc entry = nullptr;
    HMODULE library = nullptr;
    // Per filter case 1 to 7: input handling, output handling, flags 1, flags 2.
    std::uint8_t cases[fplug::kFilterCaseCount][4] = {};

    bool SupportsRGB() const { return (modes[0] & fplug::kModeBitRGB) != 0; }
    // The case's table entry can filter: both its handling bytes are non-zero.
    bool CanFilter(int filterCase) const
    {
        return filterCase >= 1 && filterCase <= fplug::kFilterCaseCount && cases[filterCase - 1][0] != 0 &&
               cases[filterCase - 1][1] != 0;
    }
};
