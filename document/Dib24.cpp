/*
 * Converts pixel rows between an unpadded top-down 32-bit buffer and a bottom-up DIB with padded
 * rows; both functions flip the row order and differ only in direction and in the fourth byte.
 */
#include "document/Dib24.h"

void CopyDib24ToRgb32(const void* source, void* destination, int width, int height, std::uint8_t fourth)
{
    if (width <= 0 || height <= 0)
        return;
    const std::size_t stride = Dib24Stride(width);
    const auto* dib = static_cast<const std::uint8_t*>(source);
    auto* out = static_cast<std::uint8_t*>(destination);
    for (int y = 0; y < height; ++y) {
        // Row y of the picture is DIB row height - 1 - y. With width 5 the stride is 16, so in a
        // picture 4 rows high y = 0 starts at byte 48.
        const std::uint8_t* row = dib + static_cast<std::size_t>(height - 1 - y) * stride;
        std::uint8_t* to = out + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, row += 3, to += 4) {
            to[0] = row[0];
            to[1] = row[1];
            to[2] = row[2];
            to[3] = fourth;
        }
    }
}

void CopyRgb32ToDib24(const void* source, void* destination, int width, int height)
{
    // A negative width would become a huge size_t in the stride.
    if (width <= 0 || height <= 0)
        return;
    const std::size_t stride = Dib24Stride(width);
    const auto* in = static_cast<const std::uint8_t*>(source);
    auto* dib = static_cast<std::uint8_t*>(destination);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = dib + static_cast<std::size_t>(height - 1 - y) * stride;
        const std::uint8_t* from = in + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, row += 3, from += 4) {
            row[0] = from[0];
            row[1] = from[1];
            row[2] = from[2];
        }
    }
}
