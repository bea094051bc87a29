/*
 * Manages the pixel block of a map and keeps its size and its memory in step. SetSize, Read and
 * Resample share one path: ByteSizeFor checks the size, NewChunkFor allocates, the new block is
 * filled if need be, and ReplacePixels installs it as the last step. A failure before that step
 * leaves the old pixels and size in place. The free functions at the end work on raw sample bytes
 * with a step and an offset, so they serve both channel maps and one byte of a wider pixel.
 */
#include "document/BasePixMap.h"

#include <cstring>
#include <limits>

#include "document/PixChannelSoften.h"
#include "document/Resample.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GStream.h"
#include "libs/GCL/MemSrv.h"

PixMap::PixMap(std::uint16_t format, const GSize& size) : BasePixMap(format, size) {}

// The base copy takes size and format; the pixel pointer stays null until a subclass allocates a
// block.
PixMap::PixMap(const PixMap& other) : BasePixMap(other) {}

PixMap::~PixMap() = default;

int PixMap::GetBitsPerPixel() const
{
    return BitsPerPixelOfColorMode(format);
}

std::int64_t PixMap::GetByteSize() const
{
    // The cast makes the whole product 64-bit, and the shift applies last: 10 x 10 pixels of 32
    // bits give 3200 >> 3 = 400 bytes.
    return static_cast<std::int64_t>(size.cx) * size.cy * GetBitsPerPixel() >> 3;
}

std::int64_t PixMap::ByteSizeFor(std::uint16_t format, const GSize& size)
{
    if (size.cx < 0 || size.cy < 0)
        return -1;
    // Width x height stays below 2^62; beyond 2^40 pixels no format fits a block, and below it the
    // product with the bits (at most 64) cannot overflow.
    const std::int64_t count = static_cast<std::int64_t>(size.cx) * size.cy;
    if (count > (std::int64_t(1) << 40))
        return -1;
    const std::int64_t bytes = count * BitsPerPixelOfColorMode(format) >> 3;
    // Chunk sizes are passed on as signed 32-bit values, so a larger count would not survive the
    // cast in NewChunkFor.
    if (bytes > std::numeric_limits<std::int32_t>::max())
        return -1;
    return bytes;
}

bool PixMap::NewChunkFor(const GSize& newSize, std::unique_ptr<MemChunk>& chunk, bool zero) const
{
    const std::int64_t bytes = ByteSizeFor(format, newSize);
    if (bytes < 0)
        return false;
    // A map of 0 bytes is valid and has no chunk, so callers must tell success by the result and
    // not by the pointer.
    if (bytes == 0) {
        chunk.reset();
        return true;
    }
    chunk.reset(MemSrv::Get().NewChunk(static_cast<std::int32_t>(bytes), zero));
    return chunk != nullptr;
}

void PixMap::ReplacePixels(std::unique_ptr<MemChunk> chunk, const GSize& newSize)
{
    pixels = std::move(chunk);
    // Compared before the size is overwritten. OnSizeChanged comes last, so an override sees the
    // new pixels and the new size together.
    const bool changed = !(newSize == size);
    size = newSize;
    if (changed)
        OnSizeChanged();
}

bool PixMap::SetSize(const GSize& newSize)
{
    // The same size keeps the block and its contents.
    if (newSize == size)
        return true;
    std::unique_ptr<MemChunk> chunk;
    if (!NewChunkFor(newSize, chunk))
        return false;
    ReplacePixels(std::move(chunk), newSize);
    return true;
}

bool PixMap::Write(GStream& stream) const
{
    if (!GPoint(size.cx, size.cy).Write(stream))
        return false;
    if (!WriteUInt16LE(stream, format))
        return false;
    // A map without pixel memory writes a count of 0 whatever its size says, and Read accepts that
    // only if the size also comes to 0 bytes.
    const std::int64_t bytes = pixels ? pixels->GetSize() : 0;
    if (!WriteUInt32LE(stream, static_cast<std::uint32_t>(bytes)))
        return false;
    if (bytes == 0)
        return stream.IsOk();
    return stream.Write(pixels->GetData(), static_cast<std::int32_t>(bytes)) == bytes && stream.IsOk();
}

bool PixMap::Read(GStream& stream)
{
    GPoint storedSize;
    std::uint16_t storedFormat = 0;
    std::uint32_t count = 0;
    if (!storedSize.Read(stream) || !ReadUInt16LE(stream, storedFormat) || !ReadUInt32LE(stream, count))
        return false;
    // The stored map must be one of ours and its block must match its size exactly.
    if (storedFormat != format)
        return false;
    const GSize newSize(storedSize.x, storedSize.y);
    const std::int64_t expected = ByteSizeFor(format, newSize);
    if (expected < 0 || static_cast<std::int64_t>(count) != expected)
        return false;
    // Refuse a block the stream cannot deliver before allocating it.
    const std::int64_t left = stream.BytesLeft();
    // A negative count from the stream skips this test; the read below then detects a short block.
    if (left >= 0 && left < expected)
        return false;
    std::unique_ptr<MemChunk> chunk;
    if (!NewChunkFor(newSize, chunk))
        return false;
    if (expected > 0 && stream.Read(chunk->GetData(), static_cast<std::int32_t>(expected)) != expected)
        return false;
    if (!stream.IsOk())
        return false;
    ReplacePixels(std::move(chunk), newSize);
    return true;
}

bool PixMap::Rotate180()
{
    FlipHorizontal();
    FlipVertical();
    return true;
}

bool PixMap::Rotate270()
{
    Rotate180();
    if (Rotate90())
        return true;
    // A quarter turn that ran out of memory: the half turn is taken back, so the map is as it was.
    Rotate180();
    // Two half turns cancel out, which relies on a failed Rotate90 leaving the pixels alone.
    return false;
}

bool PixMap::Resample(const GSize& newSize, int filter, GProgressListener* progress)
{
    // Whole bytes per pixel are needed; a format under 8 bits gives 0 here and is refused.
    const int bpp = GetBitsPerPixel() / 8;
    if (bpp <= 0 || !pixels)
        return false;
    std::unique_ptr<MemChunk> chunk;
    // The second test rejects a target of 0 bytes, for which NewChunkFor succeeds with a null
    // chunk.
    if (!NewChunkFor(newSize, chunk) || !chunk)
        return false;
    if (!ResampleBitmap(GetBytes(), static_cast<unsigned char*>(chunk->GetData()), newSize.cx, newSize.cy, size.cx,
                        size.cy, bpp, static_cast<char>(filter), progress))
        return false;
    ReplacePixels(std::move(chunk), newSize);
    return true;
}

namespace {

// The first non-zero byte of a run of n bytes, or -1; eight bytes at a time over zeros.
int FirstNonZero(const unsigned char* p, int n)
{
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + x, 8);
        // Stops at the start of the non-zero word and leaves the exact byte to the loop below.
        // With 20 bytes and the first non-zero at 13, x stops at 8 and the byte loop returns 13.
        if (word != 0)
            break;
    }
    for (; x < n; ++x)
        if (p[x])
            return x;
    return -1;
}

} // namespace

GRect NonZeroBounds(const unsigned char* bytes, const GSize& size, int step, int offset)
{
    if (!bytes || size.cx <= 0 || size.cy <= 0)
        return GRect();
    int minX = size.cx, minY = size.cy, maxX = -1, maxY = -1;
    const std::size_t rowStep = static_cast<std::size_t>(size.cx) * step;
    const unsigned char* row = bytes + offset;
    for (int y = 0; y < size.cy; ++y, row += rowStep) {
        int first = -1;
        if (step == 1) {
            first = FirstNonZero(row, size.cx);
        } else {
            for (int x = 0; x < size.cx; ++x)
                if (row[static_cast<std::size_t>(x) * step]) {
                    first = x;
                    break;
                }
        }
        if (first < 0)
            continue;
        int last = first;
        // Scans back from the right edge and stops short of first, so a row with one non-zero
        // sample keeps last equal to first.
        for (int x = size.cx - 1; x > first; --x)
            if (row[static_cast<std::size_t>(x) * step]) {
                last = x;
                break;
            }
        if (first < minX)
            minX = first;
        if (last > maxX)
            maxX = last;
        if (minY > y)
            minY = y;
        // Rows run downwards, so the latest row with a non-zero sample is the lowest so far.
        maxY = y;
    }
    if (maxX < 0)
        return GRect();
    // Adding 1 makes the right and bottom edges exclusive: a lone sample at (3, 2) gives (3, 2, 4,
    // 3).
    return GRect(minX, minY, maxX + 1, maxY + 1);
}

bool SoftenStridedChannel(int radius, bool showProgress, unsigned char* bytes, const GSize& size, int stride,
                          int offset)
{
    return SoftenChannelSamples(radius, showProgress, bytes, size, stride, offset);
}
