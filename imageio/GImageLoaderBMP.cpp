#include "imageio/GImageLoaderBMP.h"

#include "document/GProgressListener.h"
#include "imageio/GImage.h"
#include "imageio/ReadWork.h"
#include "libs/GCL/GStream.h"
#include "platform/ByteOrder.h"
#include "platform/win32/WinBusy.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian words");

namespace {

// Compression values of the info header.
enum : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6,
};

constexpr std::uint64_t kChunkBytes = 1u << 20; // raw rows moved by one stream call
constexpr std::uint64_t kMaxFileSize = 0x7FFFFFFF; // streams end at 2 GiB

inline void StorePixelBMP(std::uint8_t* p, std::uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// Reads exactly count bytes, in steps the stream's 32-bit counts can carry.
bool ReadAll(GStream& stream, void* buffer, std::uint64_t count)
{
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        const auto step = static_cast<std::int32_t>(std::min<std::uint64_t>(count, kChunkBytes));
        if (stream.Read(p, step) != step)
            return false;
        p += step;
        count -= static_cast<std::uint64_t>(step);
    }
    return !stream.HasError();
}

bool WriteAll(GStream& stream, const void* buffer, std::uint64_t count)
{
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        const auto step = static_cast<std::int32_t>(std::min<std::uint64_t>(count, kChunkBytes));
        if (stream.Write(p, step) != step)
            return false;
        p += step;
        count -= static_cast<std::uint64_t>(step);
    }
    return !stream.HasError();
}

// Byte-wise reading of run-length data through a buffer (file streams read unbuffered).
class ByteReaderBMP {
public:
    explicit ByteReaderBMP(GStream& stream) : m_stream(stream), m_buffer(1u << 16) {}

    // The next byte, or -1 at the end of the data.
    int Get()
    {
        if (m_pos == m_end && !Fill())
            return -1;
        return m_buffer[m_pos++];
    }

private:
    bool Fill()
    {
        if (m_stream.HasError())
            return false;
        const std::int32_t got = m_stream.Read(m_buffer.data(), static_cast<std::int32_t>(m_buffer.size()));
        if (got <= 0)
            return false;
        m_pos = 0;
        m_end = static_cast<std::size_t>(got);
        return true;
    }

    GStream& m_stream;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
};

// One colour channel of a bit-field pixel: where its bits are and how many there are.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    void Set(std::uint32_t m)
    {
        mask = m;
        shift = m ? std::countr_zero(m) : 0;
        bits = m ? std::bit_width(m >> shift) : 0;
    }

    // The channel's value scaled to 8 bits: fewer bits are stretched over 0..255 (a 5-bit 31 is
    // white, 255, not 248), more bits keep their top 8.
    std::uint32_t Get(std::uint32_t v) const
    {
        if (bits == 0)
            return 0;
        const std::uint32_t raw = (v & mask) >> shift;
        if (bits >= 8)
            return (raw >> (bits - 8)) & 0xFF;
        const std::uint32_t top = (1u << bits) - 1;
        return (raw * 255u + top / 2) / top;
    }
};

// Everything the header check finds out.
struct BmpInfo {
    std::uint32_t dataOffset = 0;
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;     // absolute value
    bool topDown = false;        // negative height of an uncompressed file
    std::uint16_t bits = 0;
    std::uint32_t compression = 0;
    std::int32_t xPelsPerMetre = 0;
    std::int32_t yPelsPerMetre = 0;
    bool rle = false;
    bool masked = false;         // 16 or 32 bits with colour masks
    Channel red, green, blue, alpha;
    std::uint64_t stride = 0;
    // 0xAARRGGBB, alpha 255. Indices past the file's palette show its first entry, as other
    // readers show them; without any palette they are black.
    std::uint32_t palette[256] = {};

    bool IsRaw() const { return !rle; }
};

// Whether the bytes that stand where a file header would are instead the start of a bitmap
// header (a packed bitmap, as the clipboard holds it and ".dib" files keep it): a header size the
// reader takes and one plane.
bool IsPackedBitmapStart(const std::uint8_t* bytes, std::int32_t count)
{
    if (count < GImageLoaderBMP::FileHeaderSize)
        return false;
    const std::uint32_t size = lw::LoadLE32(bytes);
    if (size == GImageLoaderBMP::CoreHeaderSize)
        return lw::LoadLE16(bytes + 8) == 1;
    return size >= GImageLoaderBMP::Os2HeaderMinSize && size <= GImageLoaderBMP::MaxInfoHeaderSize
           && lw::LoadLE16(bytes + 12) == 1;
}

// Header check and palette, leaving the stream at the first pixel row. decodeAlpha decides
// whether 32-bit pixels keep their alpha.
GImageStatus ReadBmpHeader(GStream& stream, BmpInfo& info, bool decodeAlpha)
{
    std::uint8_t fileHeader[GImageLoaderBMP::FileHeaderSize];
    const std::int32_t got = stream.Read(fileHeader, sizeof fileHeader);
    // A packed bitmap has no file header: its pixels follow its header, masks and colour table.
    const bool packed = got >= 2 && (fileHeader[0] != 'B' || fileHeader[1] != 'M') && IsPackedBitmapStart(fileHeader, got);
    if (got >= 2 && (fileHeader[0] != 'B' || fileHeader[1] != 'M') && !packed)
        return ImgBadSignature;
    if (got != static_cast<std::int32_t>(sizeof fileHeader) || stream.HasError())
        return ImgReadWriteError;
    if (packed && !stream.Seek(0, 0))
        return ImgReadWriteError;
    info.dataOffset = packed ? 0 : lw::LoadLE32(fileHeader + 10);

    std::uint32_t size = 0;
    if (!ReadUInt32LE(stream, size))
        return ImgReadWriteError;
    info.headerSize = size;
    // The header after its size field; the larger headers are read whole and used through
    // their first 36 bytes and their colour masks.
    std::uint8_t header[GImageLoaderBMP::MaxInfoHeaderSize] = {};
    std::uint16_t planes = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t entrySize = 4;
    if (size == GImageLoaderBMP::CoreHeaderSize) {
        if (!ReadAll(stream, header, 8))
            return ImgReadWriteError;
        info.width = static_cast<std::int16_t>(lw::LoadLE16(header));
        info.height = static_cast<std::int16_t>(lw::LoadLE16(header + 2));
        planes = lw::LoadLE16(header + 4);
        info.bits = lw::LoadLE16(header + 6);
        entrySize = 3;
    } else {
        // Below 40 bytes only the two-part OS/2 header, cut short after any of its fields (16 bytes
        // at least): the fields it leaves out count as 0.
        if (size < GImageLoaderBMP::Os2HeaderMinSize)
            return ImgInvalidHeader;
        if (size > GImageLoaderBMP::MaxInfoHeaderSize)
            return ImgUnsupported;
        if (!ReadAll(stream, header, size - 4))
            return ImgReadWriteError;
        info.width = static_cast<std::int32_t>(lw::LoadLE32(header));
        info.height = static_cast<std::int32_t>(lw::LoadLE32(header + 4));
        planes = lw::LoadLE16(header + 8);
        info.bits = lw::LoadLE16(header + 10);
        info.compression = lw::LoadLE32(header + 12);
        info.xPelsPerMetre = static_cast<std::int32_t>(lw::LoadLE32(header + 20));
        info.yPelsPerMetre = static_cast<std::int32_t>(lw::LoadLE32(header + 24));
        colorsUsed = lw::LoadLE32(header + 28);
    }

    if (info.width <= 0 || info.height == 0 || planes != 1)
        return ImgInvalidHeader;
    switch (info.bits) {
    case 1: case 4: case 8: case 16: case 24: case 32:
        break;
    case 2:
        return ImgUnsupported;
    default:
        return ImgInvalidHeader;
    }
    const bool indexed = info.bits <= 8;
    switch (info.compression) {
    case kRgb:
        break;
    case kRle8:
    case kRle4:
        // Run-length data of the file's own index size.
        if (!indexed)
            return ImgUnsupported;
        info.rle = true;
        break;
    case kBitFields:
    case kAlphaBitFields:
        if (indexed)
            return ImgUnsupported;
        info.masked = info.bits != 24;
        break;
    case kJpeg:
    case kPng:
        return ImgUnsupported;
    default:
        return ImgInvalidHeader;
    }
    if (info.height < 0) {
        // Top row first; run-length data has no top-down form.
        if (info.rle)
            return ImgInvalidHeader;
        info.topDown = true;
        info.height = -info.height;
    }
    const GImageStatus sizeStatus = CheckImageSize(info.width, info.height);
    if (sizeStatus != ImgOk)
        return sizeStatus;

    // Colour masks: after a 40-byte header they follow it, larger headers hold them.
    std::uint32_t maskBytes = 0;
    if (info.masked) {
        std::uint8_t masks[16] = {};
        if (size <= GImageLoaderBMP::InfoHeaderSize) {
            maskBytes = info.compression == kAlphaBitFields ? 16 : 12;
            if (!ReadAll(stream, masks, maskBytes))
                return ImgReadWriteError;
        } else {
            std::memcpy(masks, header + 36, std::min<std::uint32_t>(16, size - 4 - 36));
        }
        info.red.Set(lw::LoadLE32(masks));
        info.green.Set(lw::LoadLE32(masks + 4));
        info.blue.Set(lw::LoadLE32(masks + 8));
        info.alpha.Set(lw::LoadLE32(masks + 12));
    } else if (info.bits == 16) {
        info.masked = true;
        info.red.Set(0x7C00);
        info.green.Set(0x03E0);
        info.blue.Set(0x001F);
    }
    if (info.bits == 32 && !info.masked)
        info.alpha.Set(0xFF000000u);
    // The usual 8-8-8(-8) masks take the direct path.
    if (info.bits == 32 && info.red.mask == 0x00FF0000u && info.green.mask == 0x0000FF00u
        && info.blue.mask == 0x000000FFu && (info.alpha.mask == 0 || info.alpha.mask == 0xFF000000u))
        info.masked = false;
    // Alpha only on request; otherwise every pixel is opaque.
    if (!decodeAlpha)
        info.alpha.Set(0);

    // Palette: as many entries as the header's colours used, or when that is 0 as the gap before
    // the pixel data holds (at most the index range). A true-colour file's palette is only passed
    // over. The pixel data may begin anywhere after the headers, even inside the palette.
    const std::uint64_t headersEnd = std::uint64_t{packed ? 0u : GImageLoaderBMP::FileHeaderSize} + size + maskBytes;
    if (packed) {
        // The colour table holds the colours used, or when that is 0 the whole index range.
        if (indexed && colorsUsed > 256)
            return ImgInvalidHeader;
        const std::uint64_t entries = colorsUsed != 0 ? colorsUsed : indexed ? 1u << info.bits : 0u;
        const std::uint64_t dataOffset = headersEnd + entries * entrySize;
        if (dataOffset > UINT32_MAX)
            return ImgInvalidHeader;
        info.dataOffset = static_cast<std::uint32_t>(dataOffset);
    }
    if (info.dataOffset < headersEnd)
        return ImgInvalidHeader;
    std::uint32_t paletteCount = 0;
    if (indexed) {
        if (colorsUsed > 256)
            return ImgInvalidHeader;
        paletteCount = colorsUsed != 0
                           ? colorsUsed
                           : static_cast<std::uint32_t>(std::min<std::uint64_t>((info.dataOffset - headersEnd) / entrySize,
                                                                                1u << info.bits));
    }
    std::uint8_t entries[256 * 4];
    if (!ReadAll(stream, entries, static_cast<std::uint64_t>(paletteCount) * entrySize))
        return ImgReadWriteError;
    for (std::uint32_t i = 0; i < paletteCount; ++i) {
        const std::uint8_t* e = entries + i * entrySize;
        info.palette[i] = 0xFF000000u | (std::uint32_t{e[2]} << 16) | (std::uint32_t{e[1]} << 8) | e[0];
    }
    std::fill(info.palette + paletteCount, info.palette + 256, paletteCount ? info.palette[0] : 0xFF000000u);
    const std::int64_t position = stream.Tell();
    if (position < 0)
        return ImgReadWriteError;
    if (static_cast<std::uint64_t>(position) <= info.dataOffset) {
        if (!SkipBytes(stream, info.dataOffset - static_cast<std::uint64_t>(position)))
            return ImgReadWriteError;
    } else if (!stream.Seek(static_cast<std::int32_t>(info.dataOffset), 0)) {
        return ImgReadWriteError;
    }

    info.stride = ((static_cast<std::uint64_t>(info.bits) * static_cast<std::uint64_t>(info.width) - 1) / 32) * 4 + 4;
    // Uncompressed rows must all be there before anyone allocates for them.
    if (info.IsRaw() && !StreamHolds(stream, info.stride * static_cast<std::uint64_t>(info.height)))
        return ImgReadWriteError;
    return ImgOk;
}

// One uncompressed file row into width pixels (B, G, R, A bytes).
void DecodeRawRow(const BmpInfo& info, const std::uint8_t* src, std::uint8_t* dst)
{
    const std::int64_t width = info.width;
    switch (info.bits) {
    case 32:
        if (!info.masked) {
            const std::uint32_t alphaMask = info.alpha.bits ? 0u : 0xFF000000u;
            for (std::int64_t x = 0; x < width; ++x)
                StorePixelBMP(dst + 4 * x, lw::LoadLE32(src + 4 * x) | alphaMask);
            return;
        }
        for (std::int64_t x = 0; x < width; ++x) {
            const std::uint32_t v = lw::LoadLE32(src + 4 * x);
            const std::uint32_t a = info.alpha.bits ? info.alpha.Get(v) : 255u;
            StorePixelBMP(dst + 4 * x, (a << 24) | (info.red.Get(v) << 16) | (info.green.Get(v) << 8) | info.blue.Get(v));
        }
        return;
    case 24:
        for (std::int64_t x = 0; x < width; ++x) {
            const std::uint8_t* s = src + 3 * x;
            StorePixelBMP(dst + 4 * x, 0xFF000000u | (std::uint32_t{s[2]} << 16) | (std::uint32_t{s[1]} << 8) | s[0]);
        }
        return;
    case 16:
        for (std::int64_t x = 0; x < width; ++x) {
            const std::uint32_t v = lw::LoadLE16(src + 2 * x);
            const std::uint32_t a = info.alpha.bits ? info.alpha.Get(v) : 255u;
            StorePixelBMP(dst + 4 * x, (a << 24) | (info.red.Get(v) << 16) | (info.green.Get(v) << 8) | info.blue.Get(v));
        }
        return;
    case 8:
        for (std::int64_t x = 0; x < width; ++x)
            StorePixelBMP(dst + 4 * x, info.palette[src[x]]);
        return;
    case 4:
        for (std::int64_t x = 0; x < width; ++x) {
            const std::uint8_t b = src[x >> 1];
            StorePixelBMP(dst + 4 * x, info.palette[(x & 1) ? (b & 15) : (b >> 4)]);
        }
        return;
    case 1:
        for (std::int64_t x = 0; x < width; ++x)
            StorePixelBMP(dst + 4 * x, info.palette[(src[x >> 3] >> (7 - (x & 7))) & 1]);
        return;
    default:
        return;
    }
}

// Pixel x of an uncompressed file row (B, G, R, A as a word).
std::uint32_t RawPixel(const BmpInfo& info, const std::uint8_t* src, std::int64_t x)
{
    switch (info.bits) {
    case 32: {
        const std::uint32_t v = lw::LoadLE32(src + 4 * x);
        if (!info.masked)
            return v | (info.alpha.bits ? 0u : 0xFF000000u);
        const std::uint32_t a = info.alpha.bits ? info.alpha.Get(v) : 255u;
        return (a << 24) | (info.red.Get(v) << 16) | (info.green.Get(v) << 8) | info.blue.Get(v);
    }
    case 24: {
        const std::uint8_t* s = src + 3 * x;
        return 0xFF000000u | (std::uint32_t{s[2]} << 16) | (std::uint32_t{s[1]} << 8) | s[0];
    }
    case 16: {
        const std::uint32_t v = lw::LoadLE16(src + 2 * x);
        const std::uint32_t a = info.alpha.bits ? info.alpha.Get(v) : 255u;
        return (a << 24) | (info.red.Get(v) << 16) | (info.green.Get(v) << 8) | info.blue.Get(v);
    }
    case 8:
        return info.palette[src[x]];
    case 4: {
        const std::uint8_t b = src[x >> 1];
        return info.palette[(x & 1) ? (b & 15) : (b >> 4)];
    }
    case 1:
        return info.palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
    default:
        return 0;
    }
}

// An uncompressed file row into dst: every column, or with a sampler only its sampled columns.
void DecodeRawRow(const BmpInfo& info, const std::uint8_t* src, std::uint8_t* dst, const ThumbnailSampler* sampler)
{
    if (!sampler) {
        DecodeRawRow(info, src, dst);
        return;
    }
    for (std::int32_t i = 0; i < sampler->ResultWidth(); ++i)
        StorePixelBMP(dst + 4 * i, RawPixel(info, src, sampler->SourceColumn(i)));
}

// Run-length decoding (RLE8, RLE4, and the same rules for 1-bit indices), one file row per call.
// A delta moves the position right and up; the rows it passes stay as they were, and the
// decoding goes on in the row it lands in. End of bitmap and end of data leave every later
// row as it was. Pixels beyond the row's width are dropped, so no position can leave the row.
// With a sampler a row goes into the sampled columns of a reduced copy's row instead of a row of
// the picture's width, so the work stays with the bytes of the data.
class RleDecoder {
public:
    RleDecoder(GStream& stream, const BmpInfo& info, const ThumbnailSampler* sampler)
        : m_in(stream), m_info(info), m_sampler(sampler), m_bits(info.bits), m_mask((1u << info.bits) - 1)
    {
    }

    // True once the data has ended: every later row stays as it is.
    bool Ended() const { return m_ended; }

    // Decodes the next file row into dst, or only passes over it when dst is null.
    void NextRow(std::uint8_t* dst)
    {
        if (m_ended)
            return;
        if (m_rowsToPass > 0) {
            --m_rowsToPass;
            return;
        }
        std::int64_t x = m_startX;
        m_startX = 0;
        for (;;) {
            const int count = m_in.Get();
            const int value = m_in.Get();
            if (count < 0 || value < 0) {
                m_ended = true;
                return;
            }
            if (count > 0) {
                PutRun(dst, x, count, static_cast<std::uint32_t>(value));
                x += count;
                continue;
            }
            switch (value) {
            case 0: // end of line
                return;
            case 1: // end of bitmap
                m_ended = true;
                return;
            case 2: { // delta
                const int dx = m_in.Get();
                const int dy = m_in.Get();
                if (dx < 0 || dy < 0) {
                    m_ended = true;
                    return;
                }
                x += dx;
                if (dy > 0) {
                    m_rowsToPass = dy - 1;
                    m_startX = x;
                    return;
                }
                break;
            }
            default: { // absolute run of value pixels, padded to a 16-bit boundary
                const int perByte = 8 / m_bits;
                const int bytes = (value + perByte - 1) / perByte;
                readwork::Add(readwork::RunPixels, static_cast<std::uint64_t>(value));
                int pixel = 0;
                for (int b = 0; b < bytes; ++b) {
                    const int byte = m_in.Get();
                    if (byte < 0) {
                        m_ended = true;
                        return;
                    }
                    for (int k = 0; k < perByte && pixel < value; ++k, ++pixel, ++x)
                        Put(dst, x, Field(static_cast<std::uint32_t>(byte), k));
                }
                if ((bytes & 1) && m_in.Get() < 0) {
                    m_ended = true;
                    return;
                }
                break;
            }
            }
        }
    }

private:
    // Index field k of a byte, taken from the most significant bits down and repeating.
    std::uint32_t Field(std::uint32_t byte, int k) const
    {
        const int perByte = 8 / m_bits;
        const int shift = 8 - m_bits * (k % perByte + 1);
        return (byte >> shift) & m_mask;
    }

    // An encoded run of count pixels from column start: only the columns that land in the row (or
    // in the sampled columns) are visited, so a run reaching far past the row's end costs nothing.
    void PutRun(std::uint8_t* dst, std::int64_t start, int count, std::uint32_t byte) const
    {
        if (!dst)
            return;
        const std::int64_t end = std::min<std::int64_t>(start + count, m_info.width);
        if (start >= end)
            return;
        if (!m_sampler) {
            for (std::int64_t x = start; x < end; ++x)
                StorePixelBMP(dst + 4 * x, m_info.palette[Field(byte, static_cast<int>(x - start))]);
            readwork::Add(readwork::RunPixels, static_cast<std::uint64_t>(end - start));
            return;
        }
        // The sampled columns in [start, end): from the first output column at or after start.
        const std::int64_t step = m_sampler->StepX();
        if (step <= 0)
            return;
        std::uint64_t visited = 0;
        for (std::int64_t i = ((start << 16) + step - 1) / step; i < m_sampler->ResultWidth(); ++i, ++visited) {
            const std::int64_t x = m_sampler->SourceColumn(i);
            if (x >= end)
                break;
            StorePixelBMP(dst + 4 * i, m_info.palette[Field(byte, static_cast<int>(x - start))]);
        }
        readwork::Add(readwork::RunPixels, visited);
    }

    void Put(std::uint8_t* dst, std::int64_t x, std::uint32_t index) const
    {
        if (!dst)
            return;
        const std::int64_t slot = m_sampler ? m_sampler->OutputColumn(x) : x < m_info.width ? x : -1;
        if (slot >= 0)
            StorePixelBMP(dst + 4 * slot, m_info.palette[index]);
    }

    ByteReaderBMP m_in;
    const BmpInfo& m_info;
    const ThumbnailSampler* m_sampler;
    int m_bits;
    std::uint32_t m_mask;
    bool m_ended = false;
    std::int64_t m_rowsToPass = 0;
    std::int64_t m_startX = 0;
};

// Decodes the file rows in file order. rowTarget(fileRow) gives where the row goes (width
// pixels, or with a sampler the sampled columns only) or null to pass over it; rowDone(fileRow)
// follows every row. Raw rows are read in
// chunks of many rows; runs of rows nobody wants are skipped without reading. Run-length data
// that has ended leaves the later rows alone (the caller's memory is zeroed), so a short file
// that declares a tall picture costs nothing more.
template <class Target, class Done>
GImageStatus DecodeRows(GStream& stream, const BmpInfo& info, Target rowTarget, Done rowDone,
                        const ThumbnailSampler* sampler)
{
    const std::int64_t height = info.height;
    if (info.rle) {
        RleDecoder decoder(stream, info, sampler);
        for (std::int64_t r = 0; r < height && !decoder.Ended(); ++r) {
            decoder.NextRow(rowTarget(r));
            rowDone(r);
        }
        return ImgOk;
    }
    const std::uint64_t stride = info.stride;
    const std::int64_t rowsPerChunk = static_cast<std::int64_t>(std::max<std::uint64_t>(1, kChunkBytes / stride));
    std::vector<std::uint8_t> chunk;
    try {
        chunk.resize(static_cast<std::size_t>(stride * static_cast<std::uint64_t>(std::min(rowsPerChunk, height))));
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    for (std::int64_t first = 0; first < height; first += rowsPerChunk) {
        const std::int64_t rows = std::min(rowsPerChunk, height - first);
        bool wanted = false;
        for (std::int64_t r = first; r < first + rows && !wanted; ++r)
            wanted = rowTarget(r) != nullptr;
        const std::uint64_t bytes = stride * static_cast<std::uint64_t>(rows);
        if (!wanted) {
            if (!SkipBytes(stream, bytes))
                return ImgReadWriteError;
            for (std::int64_t r = first; r < first + rows; ++r)
                rowDone(r);
            continue;
        }
        if (!ReadAll(stream, chunk.data(), bytes))
            return ImgReadWriteError;
        for (std::int64_t r = first; r < first + rows; ++r) {
            if (std::uint8_t* dst = rowTarget(r))
                DecodeRawRow(info, chunk.data() + stride * static_cast<std::uint64_t>(r - first), dst, sampler);
            rowDone(r);
        }
    }
    return ImgOk;
}

bool DecodeAlphaOf(const GParamSet& params)
{
    bool value = false;
    return params.HasBool("DecodeAlpha") && params.GetBool("DecodeAlpha", value) && value;
}

std::uint32_t ToDpi(std::int32_t pelsPerMetre)
{
    return pelsPerMetre > 0 ? static_cast<std::uint32_t>(DpmToDpi(pelsPerMetre)) : 0u;
}

// The file's pixels per metre for dots per inch, truncated as the PNG writer does, so that what
// was read comes back as the same dots per inch (2834 and 2835 both read as 72, which writes
// 2834); the field is a signed 32-bit number.
std::uint32_t PelsPerMetreOfBmp(std::uint32_t dpi)
{
    const double perMetre = static_cast<double>(dpi) * 39.37007874015748;
    return perMetre >= 2147483647.0 ? 2147483647u : static_cast<std::uint32_t>(perMetre);
}

} // namespace

GImageLoaderBMP::GImageLoaderBMP()
{
    m_loadParams.SetBool("DecodeAlpha", false);
    m_saveParams.SetBool("EncodeAlpha", false);
}

GImageStatus GImageLoaderBMP::ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request)
{
    BmpInfo info;
    const GImageStatus status = ReadBmpHeader(stream, info, DecodeAlphaOf(m_loadParams));
    if (status != ImgOk)
        return status;

    GLayerDesc desc;
    desc.width = static_cast<std::uint32_t>(info.width);
    desc.height = static_cast<std::uint32_t>(info.height);
    image.AddLayer(desc);
    std::uint32_t xDpi = ToDpi(info.xPelsPerMetre);
    std::uint32_t yDpi = ToDpi(info.yPelsPerMetre);
    if (yDpi == 0)
        yDpi = xDpi;
    image.SetResolution(xDpi, yDpi);
    image.SetColorMode(info.bits <= 8 ? static_cast<std::uint16_t>(100 + info.bits) : info.bits);
    // Raw rows take their stride; a run-length run gives at most 255 pixels of its row for two
    // bytes (what deltas and an early end pass over is not filled by the file).
    const auto rows = static_cast<std::uint64_t>(info.height);
    const std::uint64_t runsPerRow = (static_cast<std::uint64_t>(info.width) + 254) / 255;
    image.SetFillDemand({info.rle ? rows * runsPerRow * 2 : rows * info.stride, 0});
    if (!request)
        return ImgOk;

    FitThumbnail(info.width, info.height, request->boxWidth, request->boxHeight, request->resultWidth,
                 request->resultHeight);
    const ThumbnailSampler sampler(info.width, info.height, request->resultWidth, request->resultHeight);
    // The picture row each output row takes, ascending.
    std::vector<std::int64_t> sourceRows(static_cast<std::size_t>(sampler.ResultHeight()));
    for (std::int32_t j = 0; j < sampler.ResultHeight(); ++j)
        sourceRows[static_cast<std::size_t>(j)] = sampler.SourceRow(j);
    // Rows that run-length data never reaches give black.
    for (std::int32_t j = 0; j < sampler.ResultHeight(); ++j)
        std::fill_n(request->buffer + j * static_cast<std::int64_t>(request->boxWidth), sampler.ResultWidth(), 0u);
    const auto target = [&](std::int64_t fileRow) -> std::uint8_t* {
        const std::int64_t y = info.topDown ? fileRow : info.height - 1 - fileRow;
        const auto it = std::lower_bound(sourceRows.begin(), sourceRows.end(), y);
        if (it == sourceRows.end() || *it != y)
            return nullptr;
        return reinterpret_cast<std::uint8_t*>(request->buffer + (it - sourceRows.begin()) * static_cast<std::int64_t>(request->boxWidth));
    };
    // Each row decoded is a tick of the long work (a read on the GUI thread keeps the program shown).
    return DecodeRows(stream, info, target, [](std::int64_t) { lwplatform::BusyWork::TickCurrent(); }, &sampler);
}

GImageStatus GImageLoaderBMP::ReadStreamPixels(GStream& stream, GImage& image)
{
    GLayerDescs& layers = image.GetLayers();
    if (layers.empty() || !layers[0].pixels)
        return ImgNoPixelMemory;
    BmpInfo info;
    const GImageStatus status = ReadBmpHeader(stream, info, DecodeAlphaOf(m_loadParams));
    if (status != ImgOk)
        return status;
    GLayerDesc& layer = layers[0];
    if (layer.width != info.width || layer.height != info.height)
        return ImgInvalidHeader;

    GProgressListener* progress = image.GetProgressListener();
    if (progress)
        progress->Begin(static_cast<unsigned>(info.height));
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(info.width) * 4u;
    const auto target = [&](std::int64_t fileRow) -> std::uint8_t* {
        const std::int64_t y = info.topDown ? fileRow : info.height - 1 - fileRow;
        return layer.pixels + static_cast<std::uint64_t>(y) * rowBytes;
    };
    const auto done = [&](std::int64_t fileRow) {
        if (progress)
            progress->Step(static_cast<unsigned>(fileRow));
    };
    return DecodeRows(stream, info, target, done, nullptr);
}

GImageStatus GImageLoaderBMP::WriteStream(GStream& stream, GImage& image)
{
    const GImageStatus accepted = CheckSingleLayerToWrite(image.GetLayers());
    if (accepted != ImgOk)
        return accepted;
    const GLayerDesc& layer = image.GetLayers()[0];

    bool encodeAlpha = false;
    if (m_saveParams.HasBool("EncodeAlpha"))
        m_saveParams.GetBool("EncodeAlpha", encodeAlpha);
    const std::uint32_t depth = encodeAlpha ? 32 : 24;
    const std::uint64_t width = layer.width;
    const std::uint64_t height = layer.height;
    const std::uint64_t stride = ((depth * width + 31) / 32) * 4;
    const std::uint64_t fileSize = 54 + stride * height;
    // The size fields are 32-bit and streams end at 2 GiB.
    if (fileSize > kMaxFileSize || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return ImgInvalidHeader;

    std::uint8_t header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    lw::StoreLE32(header + 2, static_cast<std::uint32_t>(fileSize));
    lw::StoreLE32(header + 10, 54);
    lw::StoreLE32(header + 14, InfoHeaderSize);
    lw::StoreLE32(header + 18, static_cast<std::uint32_t>(width));
    lw::StoreLE32(header + 22, static_cast<std::uint32_t>(height));
    lw::StoreLE16(header + 26, 1);
    lw::StoreLE16(header + 28, static_cast<std::uint16_t>(depth));
    // The picture's resolution, as read from its file or set by the user (0 when it has none).
    lw::StoreLE32(header + 38, PelsPerMetreOfBmp(image.GetXResolution()));
    lw::StoreLE32(header + 42, PelsPerMetreOfBmp(image.GetYResolution()));
    if (!WriteAll(stream, header, sizeof header))
        return ImgReadWriteError;

    const std::uint64_t rowsPerChunk = std::max<std::uint64_t>(1, kChunkBytes / stride);
    std::vector<std::uint8_t> chunk;
    try {
        chunk.assign(static_cast<std::size_t>(stride * std::min(rowsPerChunk, height)), 0);
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    GProgressListener* progress = image.GetProgressListener();
    if (progress)
        progress->Begin(static_cast<unsigned>(height));
    const std::uint64_t rowBytes = width * 4u;
    std::uint64_t written = 0;
    while (written < height) {
        const std::uint64_t rows = std::min(rowsPerChunk, height - written);
        for (std::uint64_t k = 0; k < rows; ++k) {
            // Bottom row first.
            const std::uint8_t* src = layer.pixels + (height - 1 - (written + k)) * rowBytes;
            std::uint8_t* dst = chunk.data() + k * stride;
            if (depth == 32) {
                std::memcpy(dst, src, static_cast<std::size_t>(rowBytes));
            } else {
                for (std::uint64_t x = 0; x < width; ++x) {
                    dst[3 * x] = src[4 * x];
                    dst[3 * x + 1] = src[4 * x + 1];
                    dst[3 * x + 2] = src[4 * x + 2];
                }
            }
        }
        if (!WriteAll(stream, chunk.data(), stride * rows))
            return ImgReadWriteError;
        for (std::uint64_t k = 0; k < rows; ++k) {
            ++written;
            if (progress)
                progress->Step(static_cast<unsigned>(written));
        }
    }
    return stream.Flush() && !stream.HasError() ? ImgOk : ImgReadWriteError;
}
