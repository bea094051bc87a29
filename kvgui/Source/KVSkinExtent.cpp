/*
 * Limits skin sizes to the virtual screen, but at least 640 x 480 and at most kMaxSkinExtent.
 */
#include "kvgui/Source/KVSkinExtent.h"

#include "platform/win32/WinUser.h"

#include <algorithm>

SIZE SkinExtentLimit()
{
    return SIZE{std::clamp(::GetSystemMetrics(SM_CXVIRTUALSCREEN), 640, kMaxSkinExtent),
                std::clamp(::GetSystemMetrics(SM_CYVIRTUALSCREEN), 480, kMaxSkinExtent)};
}
