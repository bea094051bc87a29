#include "imageio/GImageLoaderRAS.h"

#include "document/GProgressListener.h"
#include "imageio/CodecIo.h"
#include "imageio/GImage.h"
#include "libs/GCL/GStream.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian words");

namespace {

// Raster types.
enum : std::uint32_t {
    kOld = 0,
    kStandard = 1,
    kByteEncoded = 2,
    kFormatRgb = 3,
};

constexpr std::uint32_t kRgbColorMap = 1;
constexpr std::uint64_t kMaxFileSizeGImageLoaderRAS = 0x7FFFFFFF;  // streams end at 2 GiB

using codecio::ByteReader;
using codecio::kChunkBytes;
using codecio::StorePixel;

struct RasInfo {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t depth = 0;
    std::uint32_t type = 0;
    std::uint64_t rowBytes = 0;
    std::uint32_t table[256] = {}; // depth 8: 0xAARRGGBB of each index
};

// The most bytes inputBytes of byte runs (below) can give: 256 for every three input bytes, one
// for each input byte left over.
std::uint64_t MaxRunOutput(std::uint64_t inputBytes)
{
    return inputBytes / 3 * 256 + inputBytes % 3;
}

// Header check and colour map, leaving the reader at the first row.
GImageStatus ReadRasHeader(ByteReader& in, RasInfo& info)
{
    std::uint8_t header[GImageLoaderRAS::HeaderSize];
    std::size_t got = 0;
    for (; got < sizeof header; ++got) {
        const int c = in.Get();
        if (c < 0)
            break;
        header[got] = static_cast<std::uint8_t>(c);
    }
    if (got < 4)
        return ImgReadWriteError;
    if (lw::LoadBE32(header) != GImageLoaderRAS::Magic)
        return ImgBadSignature;
    if (got < sizeof header)
        return ImgInvalidHeader;
    info.width = lw::LoadBE32(header + 4);
    info.height = lw::LoadBE32(header + 8);
    info.depth = lw::LoadBE32(header + 12);
    info.type = lw::LoadBE32(header + 20);
    const std::uint32_t mapType = lw::LoadBE32(header + 24);
    const std::uint32_t mapLength = lw::LoadBE32(header + 28);

    const GImageStatus size = CheckImageSize(info.width, info.height);
    if (size != ImgOk)
        return size;
    switch (info.depth) {
    case 1:
        info.rowBytes = (static_cast<std::uint64_t>(info.width) + 15) / 16 * 2;
        break;
    case 8:
        info.rowBytes = (static_cast<std::uint64_t>(info.width) + 1) & ~std::uint64_t{1};
        break;
    case 24:
        info.rowBytes = (static_cast<std::uint64_t>(info.width) * 3 + 1) & ~std::uint64_t{1};
        break;
    case 4:
    case 32:
        return ImgUnsupported;
    default:
        return ImgInvalidHeader;
    }
    if (info.type > kFormatRgb)
        return ImgInvalidHeader;

    // The colour map: length / 3 entries of red, then as many of green and of blue. Only an
    // 8-bit picture uses it; without a usable one its indices are grey levels.
    std::uint64_t toSkip = mapLength;
    for (std::uint32_t v = 0; v < 256; ++v)
        info.table[v] = 0xFF000000u | (v << 16) | (v << 8) | v;
    if (info.depth == 8 && mapType == kRgbColorMap && mapLength > 0) {
        const std::uint32_t entries = std::min<std::uint32_t>(mapLength / 3, 256);
        std::uint8_t map[768];
        if (!in.Read(map, entries * 3u))
            return ImgReadWriteError;
        for (std::uint32_t v = 0; v < 256; ++v) {
            info.table[v] = v < entries ? 0xFF000000u | (std::uint32_t{map[v]} << 16)
                                              | (std::uint32_t{map[entries + v]} << 8) | map[2 * entries + v]
                                        : 0xFF000000u;
        }
        toSkip -= entries * 3u;
    }
    if (!in.Skip(toSkip))
        return ImgReadWriteError;

    // The rows must all be there before anyone allocates for them: raw rows byte for byte, byte-run
    // rows as much as the runs left can give.
    const std::int64_t left = in.BytesLeft();
    if (left >= 0) {
        const auto present = static_cast<std::uint64_t>(left);
        const std::uint64_t most = info.type == kByteEncoded ? MaxRunOutput(present) : present;
        if (info.rowBytes * static_cast<std::uint64_t>(info.height) > most)
            return ImgReadWriteError;
    }
    return ImgOk;
}

// The byte-run scheme: 0x80 n v gives n + 1 bytes v (0x80 0 a single 0x80), any other byte
// stands for itself. A run may cross the end of a row.
class ByteRuns {
public:
    explicit ByteRuns(ByteReader& in) : m_in(in) {}

    // Exactly count decoded bytes, else false (the data ended).
    bool Read(std::uint8_t* dst, std::size_t count)
    {
        while (count > 0) {
            if (m_count == 0) {
                const int b = m_in.Get();
                if (b < 0)
                    return false;
                if (b == 0x80) {
                    const int n = m_in.Get();
                    if (n < 0)
                        return false;
                    if (n != 0) {
                        const int v = m_in.Get();
                        if (v < 0)
                            return false;
                        m_count = static_cast<std::size_t>(n) + 1;
                        m_value = static_cast<std::uint8_t>(v);
                    } else {
                        m_count = 1;
                        m_value = 0x80;
                    }
                } else {
                    m_count = 1;
                    m_value = static_cast<std::uint8_t>(b);
                }
            }
            const std::size_t n = std::min(count, m_count);
            std::memset(dst, m_value, n);
            dst += n;
            count -= n;
            m_count -= n;
        }
        return true;
    }

private:
    ByteReader& m_in;
    std::size_t m_count = 0;
    std::uint8_t m_value = 0;
};

// Pixel x of row data src.
std::uint32_t PixelAt(const RasInfo& info, const std::uint8_t* src, std::int64_t x)
{
    switch (info.depth) {
    case 1:
        return (src[x >> 3] >> (7 - (x & 7))) & 1 ? 0xFF000000u : 0xFFFFFFFFu;
    case 8:
        return info.table[src[x]];
    default: {
        const std::uint8_t* s = src + 3 * x;
        return info.type == kFormatRgb
                   ? 0xFF000000u | (std::uint32_t{s[0]} << 16) | (std::uint32_t{s[1]} << 8) | s[2]
                   : 0xFF000000u | (std::uint32_t{s[2]} << 16) | (std::uint32_t{s[1]} << 8) | s[0];
    }
    }
}

// count pixels from src (pixel 0 at its start) into dst.
void DecodePixels(const RasInfo& info, const std::uint8_t* src, std::int64_t count, std::uint8_t* dst)
{
    switch (info.depth) {
    case 1:
        for (std::int64_t x = 0; x < count; ++x) {
            const bool set = (src[x >> 3] >> (7 - (x & 7))) & 1;
            StorePixel(dst + 4 * x, set ? 0xFF000000u : 0xFFFFFFFFu);
        }
        return;
    case 8:
        for (std::int64_t x = 0; x < count; ++x)
            StorePixel(dst + 4 * x, info.table[src[x]]);
        return;
    default:
        if (info.type == kFormatRgb) {
            for (std::int64_t x = 0; x < count; ++x) {
                const std::uint8_t* s = src + 3 * x;
                StorePixel(dst + 4 * x, 0xFF000000u | (std::uint32_t{s[0]} << 16) | (std::uint32_t{s[1]} << 8) | s[2]);
            }
        } else {
            for (std::int64_t x = 0; x < count; ++x) {
                const std::uint8_t* s = src + 3 * x;
                StorePixel(dst + 4 * x, 0xFF000000u | (std::uint32_t{s[2]} << 16) | (std::uint32_t{s[1]} << 8) | s[0]);
            }
        }
        return;
    }
}

// The pixels [first, end) of a row, src holding their bytes from pixel first on, into the slots of
// dst whose columns lie there; slot is the first slot not yet written and moves on.
template <class Columns>
void PutPixels(const RasInfo& info, const std::uint8_t* src, std::int64_t first, std::int64_t end, std::uint8_t* dst,
               const Columns& columns, std::int64_t& slot)
{
    if constexpr (std::is_same_v<Columns, codecio::AllColumns>) {
        DecodePixels(info, src, end - first, dst + 4 * first);
        slot = end;
    } else {
        for (; slot < columns.Count() && columns.Column(slot) < end; ++slot)
            StorePixel(dst + 4 * slot, PixelAt(info, src, columns.Column(slot) - first));
    }
}

// The first pixel whose bytes start at or after byte b of a row (pieces start at multiples of
// kPieceBytes, which every pixel size divides).
std::int64_t PixelAtByte(const RasInfo& info, std::uint64_t b)
{
    return static_cast<std::int64_t>(info.depth == 1 ? b * 8 : info.depth == 8 ? b : b / 3);
}

constexpr std::uint64_t kPieceBytes = 3u << 16; // byte-run rows are decoded this much at a time

// Decodes the rows top to bottom; rowTarget(row) gives where a row goes or null (raw rows nobody
// wants are skipped unread); rowDone(row) follows every row; columns says which columns a row
// takes. Byte-run rows are decoded a piece at a time, so memory stays small whatever width the
// file declares. Data that ends early fails the read.
template <class Target, class Done, class Columns>
GImageStatus DecodeRows(ByteReader& in, const RasInfo& info, Target rowTarget, Done rowDone, const Columns& columns)
{
    const std::uint64_t rowBytes = info.rowBytes;
    const bool encoded = info.type == kByteEncoded;
    const std::int64_t rowsPerChunk =
        encoded ? 1 : static_cast<std::int64_t>(std::max<std::uint64_t>(1, kChunkBytes / rowBytes));
    std::vector<std::uint8_t> chunk;
    try {
        chunk.resize(encoded ? static_cast<std::size_t>(std::min(rowBytes, kPieceBytes))
                             : static_cast<std::size_t>(rowBytes * static_cast<std::uint64_t>(std::min(rowsPerChunk, info.height))));
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    ByteRuns runs(in);
    for (std::int64_t first = 0; first < info.height; first += rowsPerChunk) {
        if (encoded) {
            // Runs are decoded whatever happens to the row.
            std::uint8_t* dst = rowTarget(first);
            std::int64_t slot = 0;
            for (std::uint64_t b = 0; b < rowBytes; b += kPieceBytes) {
                const std::uint64_t bytes = std::min(kPieceBytes, rowBytes - b);
                if (!runs.Read(chunk.data(), static_cast<std::size_t>(bytes)))
                    return ImgReadWriteError;
                if (dst)
                    PutPixels(info, chunk.data(), PixelAtByte(info, b),
                              std::min(info.width, PixelAtByte(info, b + bytes)), dst, columns, slot);
            }
            rowDone(first);
            continue;
        }
        const std::int64_t rows = std::min(rowsPerChunk, info.height - first);
        const std::uint64_t bytes = rowBytes * static_cast<std::uint64_t>(rows);
        bool wanted = false;
        for (std::int64_t r = first; r < first + rows && !wanted; ++r)
            wanted = rowTarget(r) != nullptr;
        if (!(wanted ? in.Read(chunk.data(), static_cast<std::size_t>(bytes)) : in.Skip(bytes)))
            return ImgReadWriteError;
        for (std::int64_t r = first; r < first + rows; ++r) {
            if (wanted) {
                if (std::uint8_t* dst = rowTarget(r)) {
                    std::int64_t slot = 0;
                    PutPixels(info, chunk.data() + rowBytes * static_cast<std::uint64_t>(r - first), 0, info.width,
                              dst, columns, slot);
                }
            }
            rowDone(r);
        }
    }
    return ImgOk;
}

} // namespace

GImageStatus GImageLoaderRAS::ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request)
{
    ByteReader in(stream);
    RasInfo info;
    const GImageStatus status = ReadRasHeader(in, info);
    if (status != ImgOk)
        return status;
    GLayerDesc desc;
    desc.width = static_cast<std::uint32_t>(info.width);
    desc.height = static_cast<std::uint32_t>(info.height);
    image.AddLayer(desc);
    image.SetColorMode(info.depth == 1 ? 101 : info.depth == 8 ? 108 : 24);
    // The header read has checked what the rows need: raw bytes, or three bytes a run of 256.
    const std::uint64_t rowData = info.rowBytes * static_cast<std::uint64_t>(info.height);
    image.SetFillDemand({info.type == kByteEncoded ? (rowData + 255) / 256 * 3 : rowData, 0});
    if (!request)
        return ImgOk;

    return codecio::DecodeThumbnail(info.width, info.height, *request, [&](auto target, auto done, auto columns) {
        return DecodeRows(in, info, target, done, columns);
    });
}

GImageStatus GImageLoaderRAS::ReadStreamPixels(GStream& stream, GImage& image)
{
    GLayerDescs& layers = image.GetLayers();
    if (layers.empty() || !layers[0].pixels)
        return ImgNoPixelMemory;
    ByteReader in(stream);
    RasInfo info;
    const GImageStatus status = ReadRasHeader(in, info);
    if (status != ImgOk)
        return status;
    GLayerDesc& layer = layers[0];
    if (layer.width != info.width || layer.height != info.height)
        return ImgInvalidHeader;
    return codecio::DecodeIntoLayer(layer, image.GetProgressListener(), info.width, info.height,
                                    [&](auto target, auto done, auto columns) {
                                        return DecodeRows(in, info, target, done, columns);
                                    });
}

GImageStatus GImageLoaderRAS::WriteStream(GStream& stream, GImage& image)
{
    const GImageStatus accepted = CheckSingleLayerToWrite(image.GetLayers());
    if (accepted != ImgOk)
        return accepted;
    const GLayerDesc& layer = image.GetLayers()[0];
    const std::uint64_t width = layer.width;
    const std::uint64_t height = layer.height;
    const std::uint64_t rowBytes = (width * 3 + 1) & ~std::uint64_t{1};
    const std::uint64_t length = rowBytes * height;
    // The length field is 32-bit and streams end at 2 GiB.
    if (HeaderSize + length > kMaxFileSizeGImageLoaderRAS)
        return ImgInvalidHeader;

    std::uint8_t header[HeaderSize];
    lw::StoreBE32(header, Magic);
    lw::StoreBE32(header + 4, static_cast<std::uint32_t>(width));
    lw::StoreBE32(header + 8, static_cast<std::uint32_t>(height));
    lw::StoreBE32(header + 12, 24);
    lw::StoreBE32(header + 16, static_cast<std::uint32_t>(length));
    lw::StoreBE32(header + 20, kStandard);
    lw::StoreBE32(header + 24, 0);
    lw::StoreBE32(header + 28, 0);
    if (stream.Write(header, HeaderSize) != HeaderSize || stream.HasError())
        return ImgReadWriteError;

    const std::uint64_t rowsPerChunk = std::max<std::uint64_t>(1, kChunkBytes / rowBytes);
    std::vector<std::uint8_t> chunk;
    try {
        // Zero-filled, so the pad byte of odd rows is 0.
        chunk.assign(static_cast<std::size_t>(rowBytes * std::min(rowsPerChunk, height)), 0);
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    GProgressListener* progress = image.GetProgressListener();
    if (progress)
        progress->Begin(static_cast<unsigned>(height));
    std::uint64_t written = 0;
    while (written < height) {
        const std::uint64_t rows = std::min(rowsPerChunk, height - written);
        for (std::uint64_t k = 0; k < rows; ++k) {
            const std::uint8_t* src = layer.pixels + (written + k) * width * 4u;
            std::uint8_t* dst = chunk.data() + k * rowBytes;
            for (std::uint64_t x = 0; x < width; ++x) {
                dst[3 * x] = src[4 * x];
                dst[3 * x + 1] = src[4 * x + 1];
                dst[3 * x + 2] = src[4 * x + 2];
            }
        }
        const auto bytes = static_cast<std::int32_t>(rowBytes * rows);
        if (stream.Write(chunk.data(), bytes) != bytes || stream.HasError())
            return ImgReadWriteError;
        for (std::uint64_t k = 0; k < rows; ++k) {
            ++written;
            if (progress)
                progress->Step(static_cast<unsigned>(written));
        }
    }
    return stream.Flush() && !stream.HasError() ? ImgOk : ImgReadWriteError;
}
