// The library's own resources of the tree list: the default state images (buttons and check
// boxes) as a bitmap resource of the library's module.
#pragma once

#include "platform/win32/WinTypes.h"

inline constexpr UINT kTreeListStateBitmapId = 150;

// Registers the resources with the module; false when the module does not take them.
bool RegisterTreeListResources(HINSTANCE module);
