// Rows between top-down 32-bit pixels and a bottom-up 24-bit DIB (bytes blue, green, red a pixel,
// each row padded to a multiple of 4 bytes). The first three bytes of a 32-bit pixel and the three
// bytes of a DIB pixel are the same bytes in the same order.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of one DIB row: 3 x width rounded up to a multiple of 4.
constexpr std::size_t Dib24Stride(int width)
{
    return (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3);
}

// Reads a bottom-up 24-bit DIB of width x height pixels and writes top-down 32-bit pixels whose
// fourth byte is fourth (0 for a picture buffer, 255 for an opaque pixel map).
void CopyDib24ToRgb32(const void* source, void* destination, int width, int height, std::uint8_t fourth = 0);

// The reverse: top-down 32-bit pixels to a bottom-up 24-bit DIB; the fourth byte is dropped and
// the padding bytes are left as they are.
void CopyRgb32ToDib24(const void* source, void* destination, int width, int height);
