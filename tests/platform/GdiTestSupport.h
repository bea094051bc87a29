// Small helpers of the GDI tests: 32-bit DIB sections selected into memory DCs.
#pragma once

#include "platform/win32/WinGdi.h"

#include <cstdint>

struct GdiCanvas {
    // A width x height 32-bit section (top-down unless bottomUp), filled with `fill`.
    GdiCanvas(int width, int height, std::uint32_t fill = 0xFF000000u, bool bottomUp = false) : w(width), h(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = bottomUp ? height : -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint32_t*>(p);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        for (int i = 0; i < width * height; ++i)
            bits[i] = fill;
        this->bottomUp = bottomUp;
    }
    ~GdiCanvas()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;
    // Pixel (x, y) of the picture (y from the top).
    std::uint32_t& at(int x, int y) { return bits[(bottomUp ? h - 1 - y : y) * w + x]; }
    int w, h;
    bool bottomUp = false;
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
    std::uint32_t* bits = nullptr;
};
