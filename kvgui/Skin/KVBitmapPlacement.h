// How a skin bitmap is drawn into a rectangle, and the icon animation of buttons and statics:
// value records that the template readers fill and the skinned drawing uses.
#pragma once

#include "platform/win32/WinTypes.h"

struct BitmapPlacement {
    WORD type;             // KVDIB_IMG_ placement kind
    DWORD flags;           // KVDIB_IMG_FLAG_ bits; bit 0 draws with the transparency colour as key
    RECT source;           // in the bitmap; empty draws nothing
    RECT inner;            // the centre part inside the source; all zero for none
    RECT borders;          // widths of the left, top, right and bottom border strips
    DWORD left;            // drawing modes of the border strips (KVDIB_IMG_SPARE skips a strip,
    DWORD top;             // 0 uses the centre mode)
    DWORD right;
    DWORD bottom;
    WORD center;           // drawing mode of the centre part
    DWORD quality;
    DWORD ROP;
    COLORREF transparency;
    COLORREF centerColor;  // 0xFFFFFFFF: none

    // Everything 0 except quality 1, ROP SRCCOPY, transparency magenta and no centre colour.
    void Init();
};

struct IconAnimationSpec {
    int values[5];

    // All 0 but the last, 30.
    void Init();
};
