// Drawing helpers shared by the skinned form's frame and its bars.
#pragma once

#include "kit/GBitmap.h"
#include "platform/win32/WinGdi.h"

#include <cstddef>
#include <cstdint>

namespace skinform {

// The colour of a bitmap pixel as a GDI colour.
inline COLORREF PixelColor(const GBitmap* bitmap, int x, int y)
{
    const std::uint32_t p = bitmap->GetPixels()[static_cast<std::size_t>(y) * bitmap->GetWidth() + x];
    return RGB((p >> 16) & 255, (p >> 8) & 255, p & 255);
}

// Fills [left, right) × [top, bottom) with a colour; an empty rectangle draws nothing.
inline void FillSolid(HDC dc, int left, int top, int right, int bottom, COLORREF color)
{
    if (right <= left || bottom <= top)
        return;
    HBRUSH brush = CreateSolidBrush(color);
    const RECT rect{left, top, right, bottom};
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

inline bool Usable(const GBitmap* bitmap)
{
    return bitmap && !bitmap->IsNull();
}

} // namespace skinform
