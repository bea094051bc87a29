/*
 * Bounds rectangles and sizes to what the screens can show. ClampSkinRect asks SkinExtentLimit on
 * each call, so a changed screen layout counts at once.
 */
#include "kvgui/Skin/KVSkinExtent.h"

#include "platform/win32/WinUser.h"

#include <algorithm>

SIZE SkinExtentLimit()
{
    return SIZE{std::clamp(::GetSystemMetrics(SM_CXVIRTUALSCREEN), 640, kMaxSkinExtent),
                std::clamp(::GetSystemMetrics(SM_CYVIRTUALSCREEN), 480, kMaxSkinExtent)};
}

RECT ClampSkinRect(const RECT& rect)
{
    auto clampCoordinate = [](LONG v) { return std::clamp<LONG>(v, -kMaxSkinExtent, kMaxSkinExtent); };
    RECT r{clampCoordinate(rect.left), clampCoordinate(rect.top), clampCoordinate(rect.right),
           clampCoordinate(rect.bottom)};
    const SIZE limit = SkinExtentLimit();
    // The coordinates already lie within +-8192, so the subtraction cannot overflow. The left edge
    // stays and the right one moves.
    if (r.right - r.left > limit.cx)
        r.right = r.left + limit.cx;
    if (r.bottom - r.top > limit.cy)
        r.bottom = r.top + limit.cy;
    return r;
}
