// One-time set-up of the fuzz targets that draw or measure text, done from LLVMFuzzerInitialize so
// that it is not counted against the first input the replay times: the Qt GUI application, the
// font database (fontconfig scans the system's fonts) and the first faces loaded, as the platform's
// text drawing starts them. Nothing of what it makes stays selected or alive.
#pragma once

#include "platform/win32/WinGdi.h"

#include <cstdint>
#include <cstring>

namespace lwfuzz {

inline void WarmUpText()
{
    lwplatform::EnsureGuiApplication();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 64;
    info.bmiHeader.biHeight = -32;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!dc || !bitmap) {
        if (dc)
            DeleteDC(dc);
        return;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    // The faces dialogs, controls and metafiles ask for most: the GUI font, a sans face and a
    // fixed one, at the sizes they use.
    const HFONT fonts[] = {
        CreateFontA(-11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif"),
        CreateFontA(-20, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"),
        CreateFontA(-13, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New"),
    };
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const char text[] = "Ag Wy 0123";
    const int length = static_cast<int>(std::strlen(text));
    SIZE size{};
    GetTextExtentPoint32A(dc, text, length, &size);
    TextOutA(dc, 0, 0, text, length);
    for (HFONT font : fonts) {
        if (!font)
            continue;
        SelectObject(dc, font);
        GetTextExtentPoint32A(dc, text, length, &size);
        TextOutA(dc, 0, 0, text, length);
        RECT box{0, 0, 64, 32};
        DrawTextA(dc, text, length, &box, DT_LEFT | DT_WORDBREAK);
    }
    SelectObject(dc, oldFont);
    for (HFONT font : fonts)
        if (font)
            DeleteObject(font);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace lwfuzz
