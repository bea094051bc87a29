// Fuzz target: the layered document codec over a file holding arbitrary bytes. The header read
// with a reduced copy must stay inside its box; a successful header read must describe layers of
// sane fields whose pixel read stays inside the memory they describe (pictures beyond a quarter of
// a million pixels in all are read only as far as the header); and what was read must write back
// and open again with the same layers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/FuzzCodecHarness.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderPSD.h"
#include "imageio/GImageLoaderPool.h"
#include "libs/GCL/GFileStream.h"

namespace {

constexpr std::uint64_t kMaxPixels = 1u << 18;
constexpr std::size_t kGuardWords = 8;

bool SameLayer(const GLayerDesc& a, const GLayerDesc& b)
{
    return a.width == b.width && a.height == b.height && a.x == b.x && a.y == b.y && a.visible == b.visible
           && a.transparency == b.transparency && a.blendMode == b.blendMode && a.name == b.name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    static GImageLoaderPool pool;
    const GFileName input = lwfuzz::WriteInput("psd", "input.psd", data, size);
    {
        GImageLoaderPSD codec;
        GFileStream stream(input, 0, 0);
        GImageSource source;
        source.stream = &stream;
        lwfuzz::CheckReducedHeader(codec, source);
    }

    std::unique_ptr<GImage> image(pool.NewImage());
    if (image->Load(input) != ImgOk)
        return 0;
    std::uint64_t pixels = 0;
    std::uint64_t widest = 0;
    for (const GLayerDesc& desc : image->GetLayers()) {
        widest = std::max<std::uint64_t>(widest, desc.width);
        if (desc.width == 0 || desc.height == 0 || desc.transparency < 0 || desc.transparency > 100 || desc.blendMode > 18)
            std::abort();
        pixels += desc.PixelCount();
    }
    if (image->GetLayerCount() < 1)
        std::abort();
    if (pixels > kMaxPixels)
        return 0;

    // Every layer's memory is followed by guard words that the pixel read must leave alone.
    std::vector<std::vector<std::uint32_t>> memory;
    for (GLayerDesc& desc : image->GetLayers()) {
        const auto count = static_cast<std::size_t>(desc.PixelCount());
        memory.emplace_back(count + kGuardWords, lwfuzz::kGuard);
        desc.pixels = reinterpret_cast<std::uint8_t*>(memory.back().data());
        desc.bitsPerPixel = 32;
    }
    const GImageStatus read = image->ReadPixels(input);
    for (std::size_t n = 0; n < memory.size(); ++n) {
        const std::size_t count = memory[n].size() - kGuardWords;
        for (std::size_t i = count; i < memory[n].size(); ++i)
            if (memory[n][i] != lwfuzz::kGuard)
                std::abort();
    }
    if (read != ImgOk)
        return 0;

    // What was read writes back, raw and PackBits, and opens with the same layers (the first one
    // is the canvas, which keeps only its size).
    for (int compression : {0, 1}) {
        image->GetEncoderParams()->SetInt("Compression", compression);
        const GFileName copy = lwfuzz::TheFolder("psd").windows + "copy.psd";
        const GImageStatus saved = image->Save(copy);
        // PackBits row lengths are 16-bit: the writer refuses rows that could pack longer.
        if (saved == ImgInvalidHeader && compression == 1 && widest + widest / 3 + 2 > 0xFFFF)
            continue;
        if (saved != ImgOk)
            std::abort();
        std::unique_ptr<GImage> again(pool.NewImage());
        if (again->Load(copy) != ImgOk || again->GetLayerCount() != image->GetLayerCount())
            std::abort();
        const GLayerDescs& before = image->GetLayers();
        const GLayerDescs& after = again->GetLayers();
        if (before[0].width != after[0].width || before[0].height != after[0].height)
            std::abort();
        for (std::size_t n = 1; n < before.size(); ++n)
            if (!SameLayer(before[n], after[n]))
                std::abort();
    }
    return 0;
}
