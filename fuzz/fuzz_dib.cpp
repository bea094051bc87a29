// A packed DIB (header, colour table, pixels) as it arrives from the clipboard or a drop: the
// sizes are checked against the bytes held, then the DIB is drawn, stretched and unstretched,
// into a small 32-bit DIB section; made into a bitmap with its rows, copied from there into the
// section, and its rows set into a small bitmap a band at a time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win32/WinGdi.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    lwplatform::EnsureGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < sizeof(BITMAPINFOHEADER))
        return 0;
    // Aligned copy: the clipboard hands out global memory, which is aligned.
    std::vector<std::uint64_t> buffer((size + 7) / 8);
    std::memcpy(buffer.data(), data, size);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(buffer.data());

    std::size_t headerBytes = 0;
    std::size_t imageBytes = 0;
    if (!lwplatform::DibSizes(&info->bmiHeader, DIB_RGB_COLORS, &headerBytes, &imageBytes))
        return 0;
    if (headerBytes > size || imageBytes > size - headerBytes)
        return 0;
    // Pictures the size of a screen are fine; larger ones only make the fuzzer slow.
    const std::int64_t width = info->bmiHeader.biWidth;
    const std::int64_t height = std::abs(static_cast<std::int64_t>(info->bmiHeader.biHeight));
    if (width * height > (1 << 20))
        return 0;
    const auto* bits = reinterpret_cast<const std::uint8_t*>(buffer.data()) + headerBytes;

    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO target{};
    target.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    target.bmiHeader.biWidth = 48;
    target.bmiHeader.biHeight = -32;
    target.bmiHeader.biPlanes = 1;
    target.bmiHeader.biBitCount = 32;
    target.bmiHeader.biCompression = BI_RGB;
    void* targetBits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &target, DIB_RGB_COLORS, &targetBits, nullptr, 0);
    if (dc && section) {
        HGDIOBJ old = SelectObject(dc, section);
        StretchDIBits(dc, 0, 0, 48, 32, 0, 0, static_cast<int>(width), static_cast<int>(height), bits, info,
                      DIB_RGB_COLORS, SRCCOPY);
        SetDIBitsToDevice(dc, 3, 2, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                          static_cast<UINT>(height), bits, info, DIB_RGB_COLORS);
        HBITMAP made = CreateDIBitmap(nullptr, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
        HDC from = made ? CreateCompatibleDC(nullptr) : nullptr;
        if (from) {
            HGDIOBJ oldFrom = SelectObject(from, made);
            BitBlt(dc, -5, 3, 60, 40, from, 2, -1, SRCCOPY);
            SelectObject(from, oldFrom);
            DeleteDC(from);
        }
        if (made)
            DeleteObject(made);
        HBITMAP small = CreateBitmap(40, 24, 1, 32, nullptr);
        if (small) {
            const UINT half = static_cast<UINT>(height / 2);
            SetDIBits(nullptr, small, half, static_cast<UINT>(height) - half, bits, info, DIB_RGB_COLORS);
            DeleteObject(small);
        }
        SelectObject(dc, old);
    }
    if (section)
        DeleteObject(section);
    if (dc)
        DeleteDC(dc);
    return 0;
}
