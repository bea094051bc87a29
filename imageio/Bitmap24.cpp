/*
 * Keeps a picture as 24-bit rows in a global memory block and converts it from and to 32-bit
 * pixels. Each constructor calls Allocate first, which sets the size and the pixel pointer, then
 * counts a pass and copies the pixels in. WriteTo goes the other way and counts a pass too. Each
 * object owns its block, so a copy gets a new one.
 */
#include "imageio/Bitmap24.h"

#include <cstring>

#include "document/Dib24.h"
#include "document/PixMapARGB32.h"
#include "imageio/ReadWork.h"
#include "libs/GCL/GExceptions.h"
#include "platform/win32/WinGlobal.h"

void Bitmap24::Allocate(int width, int height)
{
    // One bad side empties both, so no negative number reaches the unsigned sums below.
    if (width <= 0 || height <= 0)
        width = height = 0;
    // A width of 5 rounds to 8, giving 24 bytes a row, enough for its 15 bytes of pixels padded to
    // 16.
    const std::uint64_t rounded = (static_cast<std::uint64_t>(width) + 3) & ~std::uint64_t{3};
    const std::uint64_t bytes = static_cast<std::uint64_t>(height) * rounded * 3;
    m_block = GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes));
    if (!m_block)
        throw GExNoMemory();
    m_bits = static_cast<std::uint8_t*>(GlobalLock(m_block));
    m_width = width;
    m_height = height;
}

namespace {

// Copies of the pixels in and out count as passes of the sidecar's corrections over them.
void CountBitmap24Pass(int width, int height)
{
    readwork::Add(readwork::SidecarPixels, static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height));
}

} // namespace

Bitmap24::Bitmap24(int width, int height, const void* buffer)
{
    Allocate(width, height);
    CountBitmap24Pass(m_width, m_height);
    if (buffer)
        CopyRgb32ToDib24(buffer, m_bits, m_width, m_height);
}

Bitmap24::Bitmap24(const PixMapARGB32& map)
{
    Allocate(map.GetWidth(), map.GetHeight());
    CountBitmap24Pass(m_width, m_height);
    if (map.GetBytes())
        CopyRgb32ToDib24(map.GetBytes(), m_bits, m_width, m_height);
}

Bitmap24::Bitmap24(const Bitmap24& other)
{
    Allocate(other.m_width, other.m_height);
    CountBitmap24Pass(m_width, m_height);
    std::memcpy(m_bits, other.m_bits, GetStride() * static_cast<std::size_t>(m_height));
}

Bitmap24::~Bitmap24()
{
    GlobalUnlock(m_block);
    GlobalFree(m_block);
}

std::size_t Bitmap24::GetStride() const
{
    return Dib24Stride(m_width);
}

void Bitmap24::WriteTo(void* buffer) const
{
    if (!buffer)
        return;
    CountBitmap24Pass(m_width, m_height);
    CopyDib24ToRgb32(m_bits, buffer, m_width, m_height, 0);
}

void Bitmap24::WriteTo(PixMapARGB32& map) const
{
    if (map.GetWidth() != m_width || map.GetHeight() != m_height || !map.GetBytes())
        return;
    CountBitmap24Pass(m_width, m_height);
    CopyDib24ToRgb32(m_bits, map.GetBytes(), m_width, m_height, 255);
}
