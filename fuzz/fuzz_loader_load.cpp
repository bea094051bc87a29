// Fuzz target: the load service's file load over arbitrary bytes under every extension of the
// pool (the first byte chooses it), so each codec's header and the layer descriptions become a
// picture: positions, sizes and counts of objects, the decoder set, the EXIF block and the edit
// sidecar. The load must never crash, overrun or leak, and a picture it hands out must match the
// layers the file describes. The framework's pixel cap keeps every accepted picture small enough
// to be decoded whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "fuzz/FuzzCodecHarness.h"
#include "imageio/GImageLimits.h"
#include "imageio/LoaderSrv.h"

namespace {

const char* const kExtensions[] = {"bmp", "wmf", "ico", "gif", "jpg", "kvb", "vmi", "pcd", "pcx", "png",
                                   "ppm", "pgm", "pbm", "psd", "ras", "lbm", "tga", "tif", "vmm", "bin"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > lwfuzz::kMaxInputBytes)
        return 0;
    static LoaderSrv service;
    const lwfuzz::FuzzPixelCap cap(1u << 20);
    const std::string name = std::string("input.") + kExtensions[data[0] % std::size(kExtensions)];
    const GFileName input = lwfuzz::WriteInput("loader", name.c_str(), data + 1, size - 1);
    std::unique_ptr<LW::Picture> picture;
    const std::uint8_t result = service.Load(input, picture, data[0] / 64 == 3 ? 3 : 0, true, false, nullptr);
    if ((result == LoaderSrv::Loaded) != (picture != nullptr) || result > LoaderSrv::Cancelled)
        std::abort();
    if (!picture)
        return 0;
    if (picture->GetLayerCount() < 1 || picture->GetActiveIndex() != 0 || picture->IsModified()
        || picture->GetXResolution() <= 0 || picture->GetYResolution() <= 0)
        std::abort();
    for (int i = 0; i < picture->GetLayerCount(); ++i) {
        const LW::Layer* layer = picture->GetLayer(i);
        if (layer->GetWidth() < 1 || layer->GetHeight() < 1 || !layer->GetPixMap()->GetBits())
            std::abort();
    }
    return 0;
}
