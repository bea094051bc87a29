#include "imageio/JpegWork.h"

#include "platform/ByteOrder.h"

#include <algorithm>

namespace jpegwork {

std::uint64_t CoefficientMemory(std::int64_t fileBytes, std::uint64_t cap)
{
    constexpr std::uint64_t kCoefficientBytesPerFileByte = 8 * 128;
    constexpr std::uint64_t kLeast = std::uint64_t{16} << 20;
    if (fileBytes < 0)
        return cap;
    const std::uint64_t held = static_cast<std::uint64_t>(fileBytes);
    if (held > cap / kCoefficientBytesPerFileByte)
        return cap;
    return std::min(cap, std::max(kLeast, held * kCoefficientBytesPerFileByte));
}

namespace {

bool IsFrameMarker(std::uint8_t m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool IsRestartMarker(std::uint8_t m)
{
    return m >= 0xD0 && m <= 0xD7;
}

// The blocks of one pass over a frame of width x height whose components have the sampling
// factors given (H, V pairs): each component's blocks in whole MCUs.
std::uint64_t BlocksOfFrame(std::uint32_t width, std::uint32_t height, const std::uint8_t* components, int count)
{
    int hMax = 1, vMax = 1;
    for (int c = 0; c < count; ++c) {
        hMax = std::max(hMax, components[3 * c + 1] >> 4);
        vMax = std::max(vMax, components[3 * c + 1] & 15);
    }
    const std::uint64_t mcuColumns = (std::uint64_t{width} + 8u * static_cast<unsigned>(hMax) - 1) / (8u * static_cast<unsigned>(hMax));
    const std::uint64_t mcuRows = (std::uint64_t{height} + 8u * static_cast<unsigned>(vMax) - 1) / (8u * static_cast<unsigned>(vMax));
    std::uint64_t perMcu = 0;
    for (int c = 0; c < count; ++c)
        perMcu += static_cast<std::uint64_t>(components[3 * c + 1] >> 4) * (components[3 * c + 1] & 15);
    return mcuColumns * mcuRows * std::max<std::uint64_t>(perMcu, 1);
}

} // namespace

StreamShape ShapeOf(const std::uint8_t* data, std::size_t length, bool frameOnly)
{
    StreamShape shape;
    std::size_t at = 0;
    while (at + 1 < length) {
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0 || marker == 0xD8 || marker == 0x01 || IsRestartMarker(marker))
            continue;
        if (marker == 0xD9 || at + 2 > length)
            break;
        const std::size_t segment = lw::LoadBE16(data + at);
        if (segment < 2 || at + segment > length)
            break;
        const std::uint8_t* body = data + at + 2;
        if (IsFrameMarker(marker) && segment >= 8) {
            const int count = body[5];
            if (segment >= 8 + 3 * static_cast<std::size_t>(count)) {
                shape.frame = true;
                shape.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
                shape.blocks = BlocksOfFrame(lw::LoadBE16(body + 3), lw::LoadBE16(body + 1), body + 6, count);
            }
            if (frameOnly)
                break;
        }
        at += segment;
        if (marker == 0xDA) {
            ++shape.scans;
            // The entropy-coded data runs to the next marker that is neither a stuffed byte nor a
            // restart marker.
            const std::size_t from = at;
            while (at + 1 < length && !(data[at] == 0xFF && data[at + 1] != 0 && !IsRestartMarker(data[at + 1])
                                        && data[at + 1] != 0xFF))
                ++at;
            shape.entropyBytes += at - from;
        }
    }
    return shape;
}

} // namespace jpegwork
