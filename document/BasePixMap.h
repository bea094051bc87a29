// Pixel-map base classes: BasePixMap (size and pixel format code), PixMap (the pixel memory and its
// stream form), the channel interface PixMapChannel and SubPixChannel (a channel view without
// memory of its own), and the two routines every 8-bit channel shares.
//
// Stream form of a PixMap:
//   width  (signed 32-bit, big-endian)    height (signed 32-bit, big-endian)
//   format code (16-bit, little-endian)   byte count n (32-bit, little-endian)   n pixel bytes
#pragma once

#include <cstdint>
#include <memory>

#include "libs/GCL/GRect.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/MemChunk.h"

class GStream;
class GProgressListener;

// Pixel format codes used by the picture document.
constexpr std::uint16_t PixFormatARGB32 = 32;   // PixMapARGB32: B, G, R, A per pixel
constexpr std::uint16_t PixFormatChannel = 208; // 8-bit channel maps

class BasePixMap {
public:
    BasePixMap(std::uint16_t format, const GSize& size) : size(size), format(format) {}
    BasePixMap(const BasePixMap&) = default;
    BasePixMap& operator=(const BasePixMap&) = default;
    virtual ~BasePixMap() = default;

    const GSize& GetSize() const { return size; }
    std::int32_t GetWidth() const { return size.cx; }
    std::int32_t GetHeight() const { return size.cy; }
    // (0, 0, width, height)
    GRect GetRect() const { return GRect(size); }
    std::uint16_t GetFormat() const { return format; }

protected:
    GSize size;
    std::uint16_t format;
};

class PixMap : public BasePixMap {
public:
    // A map of that format and size without pixel memory; subclasses allocate it.
    PixMap(std::uint16_t format, const GSize& size);
    // Copies size and format code only.
    PixMap(const PixMap& other);
    PixMap& operator=(const PixMap&) = delete;
    ~PixMap() override;

    // A block of the new byte size when the size differs (pixels undefined afterwards). False for
    // a negative size or when memory could not be had; the map is then unchanged.
    virtual bool SetSize(const GSize& newSize);
    // The stream form; true only when every part was written.
    virtual bool Write(GStream& stream) const;
    // Reads the stream form. The stored format code must equal this map's, width and height must
    // be >= 0, and the byte count must equal width x height x bytes per pixel. The map changes only
    // when everything was read; on any failure it is left as it was.
    virtual bool Read(GStream& stream);
    virtual bool Rotate90() = 0;
    virtual bool FlipHorizontal() = 0;
    virtual bool FlipVertical() = 0;

    // FlipHorizontal then FlipVertical; true.
    bool Rotate180();
    // Rotate180 then Rotate90 (a net turn of 90 degrees clockwise); false, map unchanged, when the
    // quarter turn fails.
    bool Rotate270();

    // Scales the pixels to the new size with ResampleBitmap (filter 0 nearest, 1 linear, 2 cubic;
    // progress may be null). False, map unchanged, when memory could not be had or the resampler
    // failed (an empty source or target).
    bool Resample(const GSize& newSize, int filter, GProgressListener* progress);

    int GetBitsPerPixel() const;
    // width x height x bits >> 3.
    std::int64_t GetByteSize() const;
    unsigned char* GetBytes() { return pixels ? static_cast<unsigned char*>(pixels->GetData()) : nullptr; }
    const unsigned char* GetBytes() const
    {
        return pixels ? static_cast<const unsigned char*>(pixels->GetData()) : nullptr;
    }
    const MemChunk* GetChunk() const { return pixels.get(); }

    // Byte size of a map of that format and size, or -1 when a side is negative or the block
    // would not fit a memory chunk (2 GiB - 1).
    static std::int64_t ByteSizeFor(std::uint16_t format, const GSize& size);

protected:
    // A new chunk of the byte size of a map of this format and the given size (null for a size of
    // 0 bytes), zero when zero is asked for, else not initialised. False when the size is invalid
    // or memory could not be had. A zero large block fresh from the system is not touched to make
    // it zero: its pages cost nothing until they are used.
    bool NewChunkFor(const GSize& newSize, std::unique_ptr<MemChunk>& chunk, bool zero = false) const;
    // Takes the chunk (null only for a map of 0 bytes), deletes the old one and sets the size;
    // calls OnSizeChanged when the size changed.
    void ReplacePixels(std::unique_ptr<MemChunk> chunk, const GSize& newSize);
    // Called after every change of the size, so subclasses can drop what belongs to the old size.
    virtual void OnSizeChanged() {}

    // Null only while the map holds 0 bytes.
    std::unique_ptr<MemChunk> pixels;
};

// The channel interface: a map of 8-bit samples, or a view of one byte of each pixel of a map.
class PixMapChannel {
public:
    // Smallest rectangle holding every non-zero sample; (0, 0, 0, 0) when there is none.
    virtual GRect GetBounds() = 0;
    // Gaussian soften of the given radius; false only when memory ran out.
    virtual bool Soften(int radius, bool showProgress) = 0;
    virtual int GetPixel(const GPoint& p) = 0;

protected:
    ~PixMapChannel() = default;
};

// A channel view without memory of its own.
class SubPixChannel : public BasePixMap, public PixMapChannel {
public:
    SubPixChannel(std::uint16_t format, const GSize& size) : BasePixMap(format, size) {}
    ~SubPixChannel() override = default;
};

// Bounding box (right and bottom exclusive) of the non-zero samples of a channel whose sample
// (x, y) is the byte at offset + (y x width + x) x step; (0, 0, 0, 0) when none is non-zero.
GRect NonZeroBounds(const unsigned char* bytes, const GSize& size, int step, int offset);

// Gaussian soften of the samples of a channel in place (stride 1: one byte per sample; any other
// stride: four bytes per sample, the sample at offset within each). True when done or when the
// radius is <= 0; false when the work buffer could not be had or the radius exceeds the largest
// the column ring holds (127).
bool SoftenStridedChannel(int radius, bool showProgress, unsigned char* bytes, const GSize& size, int stride,
                          int offset);
