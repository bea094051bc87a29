// Fuzz target: skin bitmaps. The input is written as "in.bmp" and as "in.jpg" and loaded by
// extension; a picture that loads must describe itself consistently (rows inside the pixel
// memory), survive the depth conversions, a cut, a nine-part scaling and a drawing. JPEG headers
// claiming more than 4 million pixels are only read as far as the header, so memory stays
// bounded.
#include "FuzzCodecHarness.h"

#include "kvgui/Skin/KV_DIB.h"
#include "platform/standins/ijl10/ijl10.h"
#include "platform/win32/WinGdi.h"

#include <cstdlib>

namespace {

constexpr char kTag[] = "kvdib";
constexpr long long kMaxJpegPixels = 1LL << 22;

bool JpegWithinBounds(const char* path)
{
    JpegCoreProperties properties{};
    if (LwJpegInit(&properties) != 0)
        std::abort();
    properties.fileName = path;
    const bool header = LwJpegRead(&properties, LWJPEG_READ_PARAMS) == 0;
    LwJpegFree(&properties);
    return !header || static_cast<long long>(properties.jpegWidth) * properties.jpegHeight <= kMaxJpegPixels;
}

void Exercise(CKV_DIB& dib)
{
    if (dib.Width() <= 0 || dib.AbsHeight() <= 0 || !dib.RowPointer(dib.AbsHeight() - 1) || dib.RowPointer(dib.AbsHeight()))
        std::abort();
    for (int y = 0; y < dib.AbsHeight() && y < 64; ++y)
        for (int x = 0; x < dib.Width() && x < 64; ++x)
            dib.GetPixelColor(x, y);
    static HDC dc = [] {
        lwplatform::EnsureGuiApplication();
        HDC memory = CreateCompatibleDC(nullptr);
        SelectObject(memory, CreateCompatibleBitmap(memory, 16, 16));
        return memory;
    }();
    dib.Draw(dc, -2, -3);
    const RECT cut{0, 0, std::min(dib.Width(), 5), std::min(dib.AbsHeight(), 5)};
    CKV_DIB part;
    if (part.CopyRect(&dib, &cut) && (dib.BitCount() == 8 || dib.BitCount() == 24)) {
        const RECT borders{1, 1, 1, 1};
        CKV_DIB nine;
        if (!nine.CopyRectBordered(&part, &cut, &borders, 9, 7, 1, nullptr, 2))
            std::abort();
    }
    CKV_DIB grey;
    const RECT whole{0, 0, dib.Width(), dib.AbsHeight()};
    if (dib.ConvertBitDepth(24) && dib.ConvertBitDepth(8) && grey.CopyRect(&dib, &whole) && grey.BitCount() != 8)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    const GFileName bmp = lwfuzz::WriteInput(kTag, "in.bmp", data, size);
    CKV_DIB fromBmp;
    if (fromBmp.Load(bmp.c_str()))
        Exercise(fromBmp);
    const GFileName jpg = lwfuzz::WriteInput(kTag, "in.jpg", data, size);
    if (!JpegWithinBounds(jpg.c_str()))
        return 0;
    CKV_DIB fromJpeg;
    if (fromJpeg.Load(jpg.c_str()))
        Exercise(fromJpeg);
    return 0;
}
