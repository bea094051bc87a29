// How large skin data can make what it describes. A skin's files give positions and sizes of
// dialogs, controls and the parts of their pictures; whatever is larger than the screens can show
// could not be seen whole, and building its windows, bitmaps and stretched pictures would only
// cost time and memory. Sizes are clamped to (or parts refused beyond) SkinExtentLimit().
#pragma once

#include "platform/win32/WinTypes.h"

// The largest width or height, in pixels, that skin data can give a window or a bitmap on any
// screen, and the largest coordinate or offset it can give.
inline constexpr int kMaxSkinExtent = 8192;

// The largest width and height skin data can give a window, a bitmap or a stretched picture here:
// what the screens show together (the virtual screen), at least 640 x 480 and at most
// kMaxSkinExtent a side.
SIZE SkinExtentLimit();

// Clamps a rectangle from skin data: coordinates to +-kMaxSkinExtent, width and height to
// 0..SkinExtentLimit().
RECT ClampSkinRect(const RECT& rect);
