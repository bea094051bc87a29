// Fuzz target: window regions cut out of skin pictures. The input gives the rectangle, the border
// insets, a placement (source, inner, borders, kinds, flags), the key colour and the tolerances;
// the region is built from a 24 x 24 ragged skin, on a 32-bit or a 16-bit screen. Scans stay inside
// the picture and the layer.
#include "FuzzWindowHarness.h"

#include "kvgui/Skin/KVDialogUtilities.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/mfc/CDC.h"
#include "platform/win32/WinGdi.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // Small values mostly; a set top bit in the first byte takes the next four bytes whole.
    std::int32_t Int()
    {
        const std::uint8_t b = Byte();
        if (!(b & 0x80))
            return static_cast<std::int8_t>(b << 1) / 2;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return static_cast<std::int32_t>(v);
    }
    RECT Rect() { return RECT{Int(), Int(), Int(), Int()}; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

struct Skin {
    Skin()
    {
        lwplatform::EnsureGuiApplication();
        library = new CKVGUIUtils;
        dib.Create(24, 24, 24, 0);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                BYTE* p = dib.RowPointer(y) + x * 3;
                const bool opaque = x >= y % 4 && x < 24 - y % 5;
                p[0] = opaque ? 40 : 255;
                p[1] = opaque ? 80 : 0;
                p[2] = opaque ? 120 : 255;
            }
    }
    CKVGUIUtils* library;
    CKV_DIB dib;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Skin skin;
    Reader in(data, size);
    RECT rect = in.Rect();
    // The region's layer is as large as the rectangle's right and bottom: keep it small.
    rect.right = std::clamp<LONG>(rect.right, -64, 64);
    rect.bottom = std::clamp<LONG>(rect.bottom, -64, 64);
    const RECT insets = in.Rect();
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
    const COLORREF key = RGB(in.Byte(), in.Byte(), in.Byte());
    const DWORD tolerance = RGB(in.Byte(), in.Byte(), in.Byte());
    const RECT scan = in.Rect();
    const bool rowWise = (in.Byte() & 1) != 0;
    // A 16-bit screen reads the drawn layer through the DC instead of a read-back picture.
    lwplatform::SetSixteenBitScreenForTesting((in.Byte() & 1) != 0);
    CRgn region;
    if (!CreateRegionFromDIB(&region, rect, insets, &skin.dib, &p, key, tolerance))
        std::abort();
    lwplatform::SetSixteenBitScreenForTesting(false);
    CRgn scanned;
    AddRegionFromDIB(&scanned, &skin.dib, scan, key, tolerance, rowWise);
    return 0;
}
