// Fuzz target: the slideshow's load of a picture file and its edit sidecar, then its painting.
// The first byte chooses the file's extension and the display flags, the second the length of the
// sidecar text that follows (0: no sidecar); the rest is the picture file. A picture that loads
// must have the size it reports and be painted onto a small screen without reading outside its
// pixels; a refused one must leave nothing allocated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/Slideshow.h"
#include "document/Thumbnail.h"
#include "fuzz/FuzzCodecHarness.h"
#include "imageio/GImageLimits.h"
#include "imageio/LoaderSrv.h"
#include "kit/DisplayGamma.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "tests/support/MemoryScreen.h"

namespace {

const char* const kExtensions[] = {"bmp", "gif", "jpg", "pcx", "png", "ppm", "psd", "ras", "tga", "tif", "ico", "lbm"};

constexpr int kScreenWidth = 160;
constexpr int kScreenHeight = 120;

struct SlideScreen {
    lwtest::MemoryScreen screen{kScreenWidth, kScreenHeight};
    SlidePainter* painter = new SlidePainter(screen.dc);
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > lwfuzz::kMaxInputBytes)
        return 0;
    static LoaderSrv service;
    static SlideScreen& screen = *new SlideScreen; // kept to the end, never torn down
    const lwfuzz::FuzzPixelCap cap(1u << 20);
    const std::size_t sidecar = std::min<std::size_t>(data[1], size - 2);
    const std::string extension = kExtensions[data[0] % std::size(kExtensions)];
    const GFileName picture = lwfuzz::WriteInput("slideshow", ("slide." + extension).c_str(), data + 2 + sidecar,
                                                 size - 2 - sidecar);
    const GFileName jpx = lwfuzz::TheFolder("slideshow").windows + "slide.jpx";
    if (sidecar)
        lwfuzz::WriteInput("slideshow", "slide.jpx", data + 2, sidecar);
    else
        DeleteFileA(jpx.c_str());

    Thumbnail info;
    std::uint32_t* pixels = nullptr;
    int calls = 0;
    const bool loaded = LoadSlidePixels(service, picture, true, info, pixels, [&calls](bool) { ++calls; });
    if (loaded != (pixels != nullptr) || (calls != 0 && calls != 2))
        std::abort();
    if (!loaded)
        return 0;
    if (info.width < 1 || info.height < 1 || CheckImageSize(info.width, info.height) != ImgOk)
        std::abort();
    const int display = (data[0] / std::size(kExtensions)) & 3;
    const SlideLayout layout = SlideLayout::Of(kScreenWidth, kScreenHeight, info.width, info.height, display);
    screen.painter->Paint(screen.screen.dc, TRect(0, 0, kScreenWidth, kScreenHeight), layout, pixels, info.width,
                          info.height, GetDisplayGammaTables());
    FreeSlidePixels(pixels);
    return 0;
}
