#include "imageio/GImageLoaderTGA.h"

#include "document/GProgressListener.h"
#include "imageio/CodecIo.h"
#include "imageio/GImage.h"
#include "libs/GCL/GStream.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian words");

namespace {

using codecio::ByteReader;
using codecio::StorePixel;

constexpr std::uint32_t kMaxSide = 0xFFFF;
constexpr std::uint8_t kTopDown = 0x20;
constexpr std::uint8_t kRightToLeft = 0x10;
constexpr std::uint32_t kOpaqueGImageLoaderTGA = 0xFF000000u;

// Image types without the run-length flag (8).
enum : int {
    kMapped = 1,
    kTrueColour = 2,
    kGreyTGA = 3,
};
constexpr int kRunLengthFlag = 8;

struct TgaInfo {
    std::int64_t width = 0;
    std::int64_t height = 0;
    int kind = 0;
    bool runLength = false;
    int bytesPerPixel = 0;
    bool bottomUp = false;
    bool rightToLeft = false;
    // The alpha byte of the pixels or map entries is the pixel's alpha: 32-bit true colour always
    // (many writers leave the descriptor's alpha bits 0, and other readers take the fourth byte as
    // alpha all the same); map entries and 16-bit grey when the descriptor declares 8 alpha bits.
    bool alpha = false;
    std::uint32_t table[256] = {}; // colour-mapped: 0xAARRGGBB of each index, opaque black beyond the map
};

// The colour map of a colour-mapped file: entries of 3 or 4 bytes (blue, green, red, alpha kept
// when the file declares it) stored from firstEntry on; only indices below 256 can be used by 8-bit pixels.
GImageStatus ReadColourMap(ByteReader& in, unsigned firstEntry, unsigned length, unsigned entryBytes, TgaInfo& info)
{
    std::fill(std::begin(info.table), std::end(info.table), kOpaqueGImageLoaderTGA);
    const unsigned used = firstEntry < 256 ? std::min(length, 256 - firstEntry) : 0;
    std::uint8_t entry[4];
    for (unsigned k = 0; k < used; ++k) {
        if (!in.Read(entry, entryBytes))
            return ImgReadWriteError;
        const std::uint32_t alpha = entryBytes == 4 && info.alpha ? std::uint32_t{entry[3]} << 24 : kOpaqueGImageLoaderTGA;
        info.table[firstEntry + k] = alpha | (std::uint32_t{entry[2]} << 16) | (std::uint32_t{entry[1]} << 8) | entry[0];
    }
    return in.Skip(static_cast<std::uint64_t>(length - used) * entryBytes) ? ImgOk : ImgReadWriteError;
}

// Header checks and colour map, leaving the reader at the first pixel.
GImageStatus ReadTgaHeader(ByteReader& in, TgaInfo& info)
{
    std::uint8_t h[GImageLoaderTGA::HeaderSize];
    if (!in.Read(h, sizeof h))
        return ImgReadWriteError;
    const int type = h[2];
    info.kind = type & ~kRunLengthFlag;
    info.runLength = (type & kRunLengthFlag) != 0;
    if (info.kind < kMapped || info.kind > kGreyTGA)
        return ImgUnsupported;
    info.width = lw::LoadLE16(h + 12);
    info.height = lw::LoadLE16(h + 14);
    const GImageStatus size = CheckImageSize(info.width, info.height);
    if (size != ImgOk)
        return size;
    if (!in.Skip(h[0]))
        return ImgReadWriteError;

    const int mapType = h[1];
    const unsigned firstEntry = lw::LoadLE16(h + 3);
    const unsigned mapLength = lw::LoadLE16(h + 5);
    const int entrySize = h[7];
    const int depth = h[16];
    int alphaBits = h[17] & 0x0F;
    int colourBits = info.kind == kTrueColour ? std::min(depth, 24) : alphaBits < depth ? depth - alphaBits : depth;
    if (alphaBits + colourBits != depth)
        alphaBits = depth - colourBits;
    switch (info.kind) {
    case kMapped:
        colourBits = std::min(entrySize, 24);
        alphaBits = entrySize > 24 ? entrySize - 24 : 0;
        if (depth != 8 || colourBits != 24)
            return ImgUnsupported;
        break;
    case kTrueColour:
        if (colourBits != 16 && colourBits != 24)
            return ImgUnsupported;
        break;
    default:
        if (colourBits != 8)
            return ImgUnsupported;
        break;
    }
    if ((alphaBits != 0 && alphaBits != 8) || mapType != (info.kind == kMapped ? 1 : 0))
        return ImgUnsupported;
    info.bytesPerPixel = info.kind == kMapped ? 1 : depth / 8;
    info.alpha = alphaBits == 8 && ((h[17] & 0x0F) == 8 || info.kind == kTrueColour);
    info.bottomUp = (h[17] & kTopDown) == 0;
    info.rightToLeft = (h[17] & kRightToLeft) != 0;
    if (info.kind != kMapped)
        return ImgOk;
    if (mapLength == 0)
        return ImgUnsupported;
    return ReadColourMap(in, firstEntry, mapLength, static_cast<unsigned>(entrySize + 7) / 8, info);
}

// Pixel values of the file, raw or in run-length packets; a packet may run on into the next row.
class PixelSource {
public:
    PixelSource(ByteReader& in, const TgaInfo& info)
        : m_in(in), m_bytes(static_cast<std::size_t>(info.bytesPerPixel)), m_runLength(info.runLength)
    {
    }

    // The next count pixel values into dst; false when the data ended first (dst then holds what
    // had come).
    bool Read(std::uint8_t* dst, std::size_t count)
    {
        if (!m_runLength)
            return m_in.Read(dst, count * m_bytes);
        while (count > 0) {
            if (m_left == 0 && !NextPacket())
                return false;
            const std::size_t n = std::min(count, m_left);
            if (m_run) {
                for (std::size_t i = 0; i < n; ++i)
                    std::memcpy(dst + i * m_bytes, m_value, m_bytes);
            } else if (!m_in.Read(dst, n * m_bytes)) {
                return false;
            }
            dst += n * m_bytes;
            count -= n;
            m_left -= n;
        }
        return true;
    }

    // Passes over count pixel values of raw data unread.
    bool Skip(std::size_t count) { return m_in.Skip(count * m_bytes); }

private:
    bool NextPacket()
    {
        const int header = m_in.Get();
        if (header < 0)
            return false;
        m_left = static_cast<std::size_t>(header & 0x7F) + 1;
        m_run = (header & 0x80) != 0;
        return !m_run || m_in.Read(m_value, m_bytes);
    }

    ByteReader& m_in;
    std::size_t m_bytes;
    bool m_runLength;
    std::size_t m_left = 0;
    bool m_run = false;
    std::uint8_t m_value[4] = {};
};

// One row of pixel values into 32-bit pixels, opaque; reverse stores it right to left.
void ConvertRow(const TgaInfo& info, const std::uint8_t* src, std::uint8_t* dst, bool reverse)
{
    const std::int64_t width = info.width;
    std::uint8_t* out = reverse ? dst + 4 * (width - 1) : dst;
    const std::int64_t step = reverse ? -4 : 4;
    switch (info.bytesPerPixel) {
    case 1:
        if (info.kind == kMapped) {
            for (std::int64_t x = 0; x < width; ++x, out += step)
                StorePixel(out, info.table[src[x]]);
        } else {
            for (std::int64_t x = 0; x < width; ++x, out += step)
                StorePixel(out, kOpaqueGImageLoaderTGA | src[x] * 0x010101u);
        }
        return;
    case 2:
        if (info.kind == kGreyTGA) {
            // Grey and alpha: the grey byte comes first.
            for (std::int64_t x = 0; x < width; ++x, out += step) {
                const std::uint32_t alpha = info.alpha ? std::uint32_t{src[2 * x + 1]} << 24 : kOpaqueGImageLoaderTGA;
                StorePixel(out, alpha | src[2 * x] * 0x010101u);
            }
        } else {
            for (std::int64_t x = 0; x < width; ++x, out += step) {
                const std::uint32_t v = lw::LoadLE16(src + 2 * x);
                StorePixel(out, kOpaqueGImageLoaderTGA | (((v >> 10) & 0x1F) << 19) | (((v >> 5) & 0x1F) << 11) | ((v & 0x1F) << 3));
            }
        }
        return;
    default: {
        const std::size_t bytes = static_cast<std::size_t>(info.bytesPerPixel);
        const bool alpha = info.alpha && bytes == 4;
        for (std::int64_t x = 0; x < width; ++x, out += step, src += bytes) {
            const std::uint32_t a = alpha ? std::uint32_t{src[3]} << 24 : kOpaqueGImageLoaderTGA;
            StorePixel(out, a | (std::uint32_t{src[2]} << 16) | (std::uint32_t{src[1]} << 8) | src[0]);
        }
        return;
    }
    }
}

// Decodes the rows in file order; rowTarget(row) gives where a row goes or null, rowDone(row)
// follows every row. When the data ends inside a row nothing more is read, and that row and every
// later one show what the row buffer holds (the status stays 0).
template <class Target, class Done>
GImageStatus DecodeRows(ByteReader& in, const TgaInfo& info, bool reverse, Target rowTarget, Done rowDone)
{
    const auto width = static_cast<std::size_t>(info.width);
    std::vector<std::uint8_t> values;
    try {
        values.assign(width * static_cast<std::size_t>(info.bytesPerPixel), 0);
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    PixelSource source(in, info);
    for (std::int64_t r = 0; r < info.height; ++r) {
        std::uint8_t* dst = rowTarget(r);
        const bool complete = !dst && !info.runLength ? source.Skip(width) : source.Read(values.data(), width);
        if (!complete) {
            std::vector<std::uint8_t> last;
            try {
                last.resize(width * 4);
            } catch (const std::bad_alloc&) {
                return ImgNoMemory;
            }
            ConvertRow(info, values.data(), last.data(), reverse);
            for (; r < info.height; ++r) {
                if (std::uint8_t* rest = rowTarget(r))
                    std::memcpy(rest, last.data(), last.size());
                rowDone(r);
            }
            return ImgOk;
        }
        if (dst)
            ConvertRow(info, values.data(), dst, reverse);
        rowDone(r);
    }
    return ImgOk;
}

// The reduced copy samples the picture's rows and columns where the pixel read places them, so a
// bottom-up or right-to-left file gives the copy of a top-down, left-to-right one: the rows of a
// bottom-up file meet their output rows from the last one up, and every sampled row is turned
// before its columns are taken.
GImageStatus DecodeReducedTga(ByteReader& in, const TgaInfo& info, ThumbnailRequest& request)
{
    FitThumbnail(info.width, info.height, request.boxWidth, request.boxHeight, request.resultWidth,
                 request.resultHeight);
    const ThumbnailSampler sampler(info.width, info.height, request.resultWidth, request.resultHeight);
    std::vector<std::uint32_t> row;
    try {
        row.resize(static_cast<std::size_t>(info.width));
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    const std::int32_t rows = sampler.ResultHeight();
    // met: how many sampled rows the file has passed; the output row of the next one.
    std::int32_t met = 0;
    const auto outputRow = [&](std::int32_t k) { return info.bottomUp ? rows - 1 - k : k; };
    const auto fileRow = [&](std::int32_t j) {
        const std::int64_t picture = sampler.SourceRow(j);
        return info.bottomUp ? info.height - 1 - picture : picture;
    };
    const auto sampled = [&](std::int64_t r) { return met < rows && fileRow(outputRow(met)) == r; };
    const auto target = [&](std::int64_t r) -> std::uint8_t* {
        return sampled(r) ? reinterpret_cast<std::uint8_t*>(row.data()) : nullptr;
    };
    const auto done = [&](std::int64_t r) {
        codecio::TickOfDecodedRow();
        if (!sampled(r))
            return;
        sampler.SampleRow(row.data(), request.buffer + static_cast<std::int64_t>(outputRow(met)) * request.boxWidth);
        ++met;
    };
    return DecodeRows(in, info, info.rightToLeft, target, done);
}

// Run-length packets of one row of 32-bit pixels (bytes stored: blue, green, red and, with 4
// bytes, alpha). Packets never cross rows; whole pixels are compared.
std::size_t EncodeRow(const std::uint32_t* px, std::size_t width, std::size_t bytes, std::uint8_t* out)
{
    std::uint8_t* o = out;
    std::size_t i = 0;
    while (i < width) {
        std::size_t count = 1;
        if (i + 1 < width && px[i + 1] == px[i]) {
            count = 2;
            while (i + count < width && count < 128 && px[i + count] == px[i])
                ++count;
            *o++ = static_cast<std::uint8_t>(0x80 | (count - 1));
            std::memcpy(o, &px[i], bytes);
            o += bytes;
        } else {
            while (i + count < width && count < 128 && px[i + count] != px[i + count - 1])
                ++count;
            *o++ = static_cast<std::uint8_t>(count - 1);
            for (std::size_t k = 0; k < count; ++k, o += bytes)
                std::memcpy(o, &px[i + k], bytes);
        }
        i += count;
    }
    return static_cast<std::size_t>(o - out);
}

bool HasAlpha(const GLayerDesc& layer)
{
    const std::uint64_t count = layer.PixelCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        if (layer.pixels[4 * i + 3] != 0)
            return true;
    }
    return false;
}

} // namespace

GImageLoaderTGA::GImageLoaderTGA()
{
    m_saveParams.SetInt("Compression", 0);
}

GImageStatus GImageLoaderTGA::ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request)
{
    ByteReader in(stream);
    TgaInfo info;
    const GImageStatus status = ReadTgaHeader(in, info);
    if (status != ImgOk)
        return status;
    GLayerDesc desc;
    desc.width = static_cast<std::uint32_t>(info.width);
    desc.height = static_cast<std::uint32_t>(info.height);
    image.AddLayer(desc);
    static const std::uint16_t kColorModes[] = {0, 208, 16, 24, 32};
    image.SetColorMode(kColorModes[info.bytesPerPixel]);
    // Raw pixels take their bytes; a run-length packet gives at most 128 pixels for its header
    // byte and one value.
    const std::uint64_t pixels = desc.PixelCount();
    const auto bytes = static_cast<std::uint64_t>(info.bytesPerPixel);
    image.SetFillDemand({info.runLength ? (pixels + 127) / 128 * (1 + bytes) : pixels * bytes, 0});
    if (!request)
        return ImgOk;

    return DecodeReducedTga(in, info, *request);
}

GImageStatus GImageLoaderTGA::ReadStreamPixels(GStream& stream, GImage& image)
{
    GLayerDescs& layers = image.GetLayers();
    if (layers.empty() || !layers[0].pixels)
        return ImgNoPixelMemory;
    ByteReader in(stream);
    TgaInfo info;
    const GImageStatus status = ReadTgaHeader(in, info);
    if (status != ImgOk)
        return status;
    GLayerDesc& layer = layers[0];
    if (layer.width != info.width || layer.height != info.height)
        return ImgInvalidHeader;

    GProgressListener* progress = image.GetProgressListener();
    if (progress)
        progress->Begin(static_cast<unsigned>(info.height));
    const std::uint64_t rowBytes = layer.width * std::uint64_t{4};
    const auto target = [&](std::int64_t r) {
        const std::int64_t row = info.bottomUp ? info.height - 1 - r : r;
        return layer.pixels + static_cast<std::uint64_t>(row) * rowBytes;
    };
    const auto done = [&](std::int64_t r) {
        if (progress)
            progress->Step(static_cast<unsigned>(r + 1));
    };
    return DecodeRows(in, info, info.rightToLeft, target, done);
}

GImageStatus GImageLoaderTGA::WriteStream(GStream& stream, GImage& image)
{
    const GImageStatus accepted = CheckSingleLayerToWrite(image.GetLayers());
    if (accepted != ImgOk)
        return accepted;
    const GLayerDesc& layer = image.GetLayers()[0];
    // The sides are 16-bit fields.
    if (layer.width > kMaxSide || layer.height > kMaxSide)
        return ImgInvalidHeader;
    std::int32_t compression = 0;
    m_saveParams.GetInt("Compression", compression);
    const bool runLength = compression == 1;
    const bool alpha = HasAlpha(layer);
    const std::size_t bytes = alpha ? 4 : 3;

    std::uint8_t header[HeaderSize] = {};
    header[2] = static_cast<std::uint8_t>(runLength ? kTrueColour | kRunLengthFlag : kTrueColour);
    lw::StoreLE16(header + 12, layer.width);
    lw::StoreLE16(header + 14, layer.height);
    header[16] = alpha ? 32 : 24;
    header[17] = alpha ? kTopDown | 8 : kTopDown;
    if (stream.Write(header, HeaderSize) != HeaderSize || stream.HasError())
        return ImgReadWriteError;

    const std::size_t width = layer.width;
    std::vector<std::uint32_t> row;
    std::vector<std::uint8_t> out;
    try {
        row.resize(width);
        out.resize(width * (bytes + 1)); // a run-length row never needs more than a header a pixel
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    GProgressListener* progress = image.GetProgressListener();
    if (progress)
        progress->Begin(layer.height);
    for (std::uint32_t y = 0; y < layer.height; ++y) {
        std::memcpy(row.data(), layer.pixels + static_cast<std::uint64_t>(y) * width * 4, width * 4);
        std::size_t length = 0;
        if (runLength) {
            length = EncodeRow(row.data(), width, bytes, out.data());
        } else {
            for (std::size_t x = 0; x < width; ++x)
                std::memcpy(out.data() + x * bytes, &row[x], bytes);
            length = width * bytes;
        }
        const auto count = static_cast<std::int32_t>(length);
        if (stream.Write(out.data(), count) != count || stream.HasError())
            return ImgReadWriteError;
        if (progress)
            progress->Step(y + 1);
    }
    return stream.Flush() && !stream.HasError() ? ImgOk : ImgReadWriteError;
}
