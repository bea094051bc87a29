/*
 * Holds the arithmetic that refuses a picture before memory is taken for it. Size checks measure
 * sides and pixel totals against one process-wide cap; the fill functions weigh the pixels a
 * header declares against the bytes present. The stream helpers at the end answer from the
 * stream's remaining length and position.
 */
#include "imageio/GImageLimits.h"

#include "imageio/GLayerDesc.h"
#include "libs/GCL/GStream.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<std::uint64_t> g_pixelCap{ImageMaxPixels};

} // namespace

std::uint64_t ImagePixelCap()
{
    return g_pixelCap.load(std::memory_order_relaxed);
}

void SetFuzzingPixelCap(std::uint64_t pixels)
{
    // The minimum means a call can lower the cap but not lift it above ImageMaxPixels.
    g_pixelCap.store(pixels == 0 ? ImageMaxPixels : std::min(pixels, ImageMaxPixels), std::memory_order_relaxed);
}

GImageStatus CheckImageSize(std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0)
        return ImgInvalidHeader;
    // Each side alone is below 2^63; the product is compared by division so it cannot overflow.
    const std::uint64_t w = static_cast<std::uint64_t>(width);
    const std::uint64_t h = static_cast<std::uint64_t>(height);
    const std::uint64_t cap = ImagePixelCap();
    // With a cap of 2^28 and a width of 2^20, cap / w is 256: height 256 passes, 257 is refused.
    // The width is at least 1 here, so the division is defined.
    if (w > cap || h > cap / w)
        return ImgNoMemory;
    return ImgOk;
}

std::uint64_t FilledPixels(std::uint64_t pixels, const GFillDemand& demand, std::int64_t bytesHeld)
{
    const std::uint64_t fillable = pixels - std::min(pixels, demand.unfillablePixels);
    // Returning on leastBytes 0 also keeps the division below from dividing by zero.
    if (demand.leastBytes == 0 || bytesHeld < 0 || static_cast<std::uint64_t>(bytesHeld) >= demand.leastBytes)
        return fillable;
    // The share the bytes pay for (in floating point: the product may pass 64 bits).
    const double share = static_cast<double>(fillable) * static_cast<double>(bytesHeld) / static_cast<double>(demand.leastBytes);
    // 1000 pixels with 100 unfillable, leastBytes 200 and 50 bytes held give 900 * 50 / 200 = 225.
    return std::min(fillable, static_cast<std::uint64_t>(share));
}

GImageStatus CheckPixelFill(std::uint64_t pixels, std::uint64_t filled)
{
    return pixels - std::min(pixels, filled) <= UnfilledMaxPixels ? ImgOk : ImgReadWriteError;
}

GImageStatus CheckLayerSizes(const GLayerDescs& layers)
{
    std::uint64_t total = 0;
    for (const GLayerDesc& desc : layers) {
        const GImageStatus status = CheckImageSize(desc.width, desc.height);
        if (status != ImgOk)
            return status;
        total += desc.PixelCount();
        // Testing after each addition keeps the sum below twice the cap, so it cannot wrap. An
        // empty list passes.
        if (total > ImagePixelCap())
            return ImgNoMemory;
    }
    return ImgOk;
}

GImageStatus CheckSingleLayerToWrite(const GLayerDescs& layers)
{
    if (layers.size() != 1)
        return ImgLayerCount;
    const GLayerDesc& layer = layers[0];
    if (layer.bitsPerPixel != 32)
        return ImgNot32Bit;
    if (!layer.pixels)
        return ImgNoPixelMemory;
    return CheckImageSize(layer.width, layer.height);
}

bool StreamHolds(const GStream& stream, std::uint64_t byteCount)
{
    const std::int64_t left = stream.BytesLeft();
    if (left < 0)
        return true;
    return byteCount <= static_cast<std::uint64_t>(left);
}

bool SkipBytes(GStream& stream, std::uint64_t byteCount)
{
    constexpr std::uint64_t kMaxPosition = 0x7FFFFFFF;
    if (byteCount > kMaxPosition || !StreamHolds(stream, byteCount))
        return false;
    // StreamHolds passes a stream of unknown length, so the position needs its own test.
    if (static_cast<std::uint64_t>(stream.Tell()) + byteCount > kMaxPosition)
        return false;
    return stream.Seek(static_cast<std::int32_t>(byteCount), 1);
}
