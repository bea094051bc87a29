// Menus as the menu calls and the menu loop share them (not for use outside platform/win32).
#pragma once

#include "platform/win32/WinMenu.h"

#include <string>
#include <vector>

namespace lwplatform::detail {

struct MenuItem {
    UINT type = 0;           // MFT_ flags
    UINT state = 0;          // MFS_ flags
    UINT id = 0;             // the command; a popup entry's is its sub-menu's handle value
    HMENU subMenu = nullptr; // owned: destroyed with the menu
    std::string text;
    ULONG_PTR data = 0;
    bool measured = false;   // an owner-drawn entry's size is known
    SIZE ownerSize{0, 0};    // its answer to WM_MEASUREITEM
};

struct Menu {
    std::vector<MenuItem> items;
    bool popup = true;
    HBRUSH background = nullptr; // MIM_BACKGROUND (the caller's brush)
    DWORD style = 0;
    UINT maxHeight = 0;
    DWORD helpId = 0;
    ULONG_PTR menuData = 0;
};

// The menu behind a live handle, or null (stale or foreign handles).
Menu* FindMenu(HMENU menu);

bool IsSeparator(const MenuItem& item);
bool IsDisabled(const MenuItem& item);

} // namespace lwplatform::detail
