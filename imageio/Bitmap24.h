// Bitmap24: the 24-bit working bitmap the sidecar corrections are defined on (the sidecar itself
// runs them straight on 32-bit pixels with the same result, JpxCorrections.h; its copies in and
// out count as passes of the corrections, imageio/ReadWork.h). A zero-filled global block of
// height x (width rounded up to a multiple of 4) x 3 bytes; rows bottom-up (the first row in memory
// is the picture's last), 3 bytes a pixel (c0, c1, c2), each row padded to a multiple of 4 bytes.
//
// Both sources give the bytes in the order of a 24-bit bitmap: c0, c1, c2 are the first three
// bytes of a 32-bit pixel, which are blue, green and red in a pixel map and in a picture buffer
// alike, so one sidecar gives the same colours on a loaded picture and on a thumbnail buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/WinTypes.h"

class PixMapARGB32;

class Bitmap24 {
public:
    // From width x height pixels of 4 bytes each, rows top-down. Sizes of 0 or less give an empty
    // bitmap. All constructors throw GExNoMemory when the block cannot be had.
    Bitmap24(int width, int height, const void* buffer);
    explicit Bitmap24(const PixMapARGB32& map);
    Bitmap24(const Bitmap24& other);
    Bitmap24& operator=(const Bitmap24&) = delete;
    ~Bitmap24();

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    std::size_t GetStride() const;
    // Row i counted from the bottom of the picture.
    std::uint8_t* Row(int i) { return m_bits + static_cast<std::size_t>(i) * GetStride(); }
    const std::uint8_t* Row(int i) const { return m_bits + static_cast<std::size_t>(i) * GetStride(); }

    // Writes the pixels back into a buffer of the same size (fourth byte 0) or a pixel map of the
    // same size (alpha 255). A map of another size is left as it is.
    void WriteTo(void* buffer) const;
    void WriteTo(PixMapARGB32& map) const;

private:
    void Allocate(int width, int height);

    HGLOBAL m_block = nullptr;
    std::uint8_t* m_bits = nullptr;
    int m_width = 0;
    int m_height = 0;
};
