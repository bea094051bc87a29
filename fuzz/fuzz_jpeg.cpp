// Fuzz target: the JPEG codec, with an EXIF record asked for over a stream of arbitrary bytes. The header read with a reduced copy must stay
// inside the box; a successful header read must describe a picture whose pixel read stays inside
// the memory it describes. Pictures beyond a few million pixels are read only as far as the header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imageio/ExifTags.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderJPEG.h"
#include "libs/GCL/GMemStream.h"

namespace {

constexpr std::uint64_t kMaxPixels = 1u << 22;
constexpr std::uint32_t kGuard = 0xA5A5A5A5u;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    GImageLoaderJPG codec;
    {
        std::vector<std::uint32_t> box(16 * 12 + 8, kGuard);
        ThumbnailRequest request;
        request.boxWidth = 16;
        request.boxHeight = 12;
        request.buffer = box.data();
        GImage image(nullptr);
        image.SetReadExif(true);
        GMemStream stream(data, static_cast<std::int32_t>(size));
        GImageSource source;
        source.stream = &stream;
        if (codec.ReadHeader(source, image, &request) == ImgOk
            && (request.resultWidth < 1 || request.resultWidth > 16 || request.resultHeight < 1
                || request.resultHeight > 12))
            std::abort();
        delete image.GetExif();
        for (std::size_t i = 16 * 12; i < box.size(); ++i)
            if (box[i] != kGuard)
                std::abort();
    }

    GImage image(nullptr);
    GMemStream stream(data, static_cast<std::int32_t>(size));
    GImageSource source;
    source.stream = &stream;
    if (codec.ReadHeader(source, image, nullptr) != ImgOk)
        return 0;
    if (image.GetLayers().size() != 1)
        std::abort();
    GLayerDesc& layer = image.GetLayers()[0];
    if (layer.width == 0 || layer.height == 0 || layer.PixelCount() > kMaxPixels)
        return 0;
    std::vector<std::uint32_t> memory(static_cast<std::size_t>(layer.PixelCount()) + 8, 0);
    for (std::size_t i = static_cast<std::size_t>(layer.PixelCount()); i < memory.size(); ++i)
        memory[i] = kGuard;
    layer.pixels = reinterpret_cast<std::uint8_t*>(memory.data());
    layer.bitsPerPixel = 32;
    GMemStream again(data, static_cast<std::int32_t>(size));
    source.stream = &again;
    codec.ReadPixels(source, image);
    for (std::size_t i = static_cast<std::size_t>(layer.PixelCount()); i < memory.size(); ++i)
        if (memory[i] != kGuard)
            std::abort();
    return 0;
}
