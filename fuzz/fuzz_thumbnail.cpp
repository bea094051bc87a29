// Fuzz target: the reduced-copy path of GImage over arbitrary bytes. The file is named without an
// extension, so every codec's header reader is tried in format order; the first input byte picks
// the box, so tiny and lopsided boxes are covered. A success must report a copy inside the box
// and leave the memory after the box untouched; pictures are capped in size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzCodecHarness.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderPool.h"
#include "libs/GCL/GFileStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    static GImageLoaderPool pool;
    const int boxWidth = 1 + (data[0] & 0x0F) * 5;   // 1 .. 76
    const int boxHeight = 1 + (data[0] >> 4) * 3;    // 1 .. 46
    ++data;
    --size;
    const GFileName input = lwfuzz::WriteInput("thumb", "input", data, size);

    constexpr std::uint32_t kGuard = 0x5A5A5A5Au;
    std::vector<std::uint32_t> box(static_cast<std::size_t>(boxWidth) * boxHeight + 16, kGuard);
    ThumbnailRequest request;
    request.boxWidth = boxWidth;
    request.boxHeight = boxHeight;
    request.buffer = box.data();
    std::unique_ptr<GImage> image(pool.NewImage());
    const GImageStatus status = image->Load(input, &request);
    if (status == ImgOk) {
        if (request.resultWidth < 0 || request.resultWidth > boxWidth || request.resultHeight < 0
            || request.resultHeight > boxHeight)
            std::abort();
        std::uint64_t pixels = 0;
        for (const GLayerDesc& desc : image->GetLayers())
            pixels += desc.PixelCount();
        if (image->GetLayerCount() < 1 || pixels > ImageMaxPixels)
            std::abort();
    }
    for (std::size_t i = static_cast<std::size_t>(boxWidth) * boxHeight; i < box.size(); ++i)
        if (box[i] != kGuard)
            std::abort();
    return 0;
}
