// Fuzz target: the VMI codec over a file holding arbitrary bytes. The header read (with and
// without a reduced copy) must never overrun; when it succeeds, the layers must fit the file
// (raw pixels), the pixel read must fill the memory the descriptions call for, and what was read
// must write back and open again with the same layers.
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
    if (size > (1u << 20))
        return 0;
    static GImageLoaderPool pool;
    const GFileName input = lwfuzz::WriteInput("vmi", "input.vmi", data, size);

    // A reduced copy into a small box; nothing may be written outside the box.
    {
        std::vector<std::uint32_t> box(16 * 12 + 8, 0xA5A5A5A5u);
        ThumbnailRequest request;
        request.boxWidth = 16;
        request.boxHeight = 12;
        request.buffer = box.data();
        std::unique_ptr<GImage> image(pool.NewImage());
        if (image->Load(input, &request) == ImgOk) {
            if (request.resultWidth < 1 || request.resultWidth > 16 || request.resultHeight < 1
                || request.resultHeight > 12)
                std::abort();
        }
        for (std::size_t i = 16 * 12; i < box.size(); ++i)
            if (box[i] != 0xA5A5A5A5u)
                std::abort();
    }

    std::unique_ptr<GImage> image(pool.NewImage());
    if (image->Load(input) != ImgOk)
        return 0;
    std::uint64_t bytes = 0;
    for (const GLayerDesc& desc : image->GetLayers())
        bytes += desc.ByteCount();
    // Raw pixels: the layers cannot hold more bytes than the file.
    if (image->GetLayerCount() < 1 || bytes > size)
        std::abort();
    std::vector<std::vector<std::uint8_t>> memory;
    for (GLayerDesc& desc : image->GetLayers()) {
        memory.emplace_back(static_cast<std::size_t>(desc.ByteCount()));
        desc.pixels = memory.back().data();
        desc.bitsPerPixel = 32;
        if (desc.transparency < 0 || desc.transparency > 100 || desc.blendMode > 18)
            std::abort();
    }
    if (image->ReadPixels(input) != ImgOk)
        std::abort(); // the header read kept only complete layers

    const GFileName copy = lwfuzz::TheFolder("vmi").windows + "copy.vmi";
    if (image->Save(copy) != ImgOk)
        std::abort();
    std::unique_ptr<GImage> again(pool.NewImage());
    if (again->Load(copy) != ImgOk || again->GetLayerCount() != image->GetLayerCount())
        std::abort();
    for (int i = 0; i < image->GetLayerCount(); ++i) {
        const GLayerDesc& a = image->GetLayers()[i];
        const GLayerDesc& b = again->GetLayers()[i];
        if (a.width != b.width || a.height != b.height || a.x != b.x || a.y != b.y || a.visible != b.visible
            || a.transparency != b.transparency || a.blendMode != b.blendMode || !(a.name == b.name))
            std::abort();
    }
    return 0;
}
