// Fuzz target: placement drawing. The input is a placement record (rectangles, border widths,
// edge and centre kinds, flags, raster operation, centre colour) and a destination rectangle,
// drawn from a 32 x 32 skin onto a 64 x 48 layer. Coordinates reach the int range, so work
// layers must stay bounded by what can show.
#include "FuzzWindowHarness.h"

#include "kvgui/Skin/KVDCLayer.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinUser.h"

#include <cstdint>
#include <cstring>

namespace {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::int32_t Int()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        // Most values small, some anywhere: the first byte's top bit chooses.
        if (!(v & 0x80u))
            return static_cast<std::int8_t>(v >> 8);
        return static_cast<std::int32_t>(v);
    }
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    RECT Rect() { return RECT{Int(), Int(), Int(), Int()}; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

struct Surfaces {
    Surfaces()
    {
        lwplatform::EnsureGuiApplication();
        library = new CKVGUIUtils;
        source = CreateCompatibleDC(nullptr);
        dest = CreateCompatibleDC(nullptr);
        HDC screen = GetDC(nullptr);
        SelectObject(source, CreateCompatibleBitmap(screen, 32, 32));
        SelectObject(dest, CreateCompatibleBitmap(screen, 64, 48));
        ReleaseDC(nullptr, screen);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                SetPixelV(source, x, y, (x + y) % 5 ? RGB(x * 8, y * 8, 90) : RGB(255, 0, 255));
    }
    CKVGUIUtils* library;
    HDC source;
    HDC dest;
};

constexpr DWORD kRops[] = {SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, NOTSRCCOPY};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Surfaces surfaces;
    Reader in(data, size);
    BitmapPlacement p;
    p.Init();
    p.flags = in.Byte() & 1;
    p.source = in.Rect();
    p.inner = in.Rect();
    p.borders = in.Rect();
    p.left = in.Byte() & 0xF;
    p.top = in.Byte() & 0xF;
    p.right = in.Byte() & 0xF;
    p.bottom = in.Byte() & 0xF;
    p.center = static_cast<WORD>(in.Byte() & 0xF);
    p.ROP = kRops[in.Byte() % 5];
    p.centerColor = (in.Byte() & 1) ? RGB(1, 2, 3) : 0xFFFFFFFFu;
    const RECT d = in.Rect();
    DrawImagePlacement(surfaces.dest, d, surfaces.source, p);
    const RECT m = in.Rect();
    DrawPartAroundMiddle(surfaces.dest, d, surfaces.source, p.source, m, p.center, p.ROP);
    return 0;
}
