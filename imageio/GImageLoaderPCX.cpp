/*
 * Reads PCX pictures into 32-bit pixels and writes them as run-length encoded 24-bit planar files.
 * Both read entry points parse the header into a PcxInfo, which leaves the stream at the first
 * row, and only then start a ByteReader there. DecodeRows pulls one picture row at a time through
 * RowBytes, and ConvertRow turns its planes into pixels at the address the codecio helper
 * supplies. The pixel read parses the header again instead of keeping state from the header read,
 * so it compares the size with the layer first. Writing splits each row into red, green and blue
 * planes and packs each with EncodePlane.
 */
#include "imageio/GImageLoaderPCX.h"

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

// StorePixel writes 0xAARRGGBB words, which lie in memory as B, G, R, A only on a little-endian
// machine; WriteStream relies on that byte order when it picks the colours out again.
static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian words");

namespace {

using codecio::ByteReader;
using codecio::StorePixel;

constexpr std::uint32_t kOpaqueGImageLoaderPCX = 0xFF000000u;
constexpr int kPaletteBytes = 768;
constexpr std::uint32_t kMaxWidth = 0xFFFF;   // bytes per plane row is a 16-bit field
constexpr std::uint32_t kMaxHeight = 0x10000; // the last row's number is a 16-bit field
constexpr int kMaxRun = 63;

// Colour-mode codes of the four layouts read.
enum : std::uint16_t {
    kOneBit = 101,
    kSixteenColours = 104,
    kPalette = 108,
    kTrueColour = 24,
};

struct PcxInfo {
    std::int64_t width = 0;
    std::int64_t height = 0;
    int planes = 0;
    bool runLength = false;
    // Distance from one plane to the next within a picture row; it may exceed what the width
    // needs, and the surplus bytes are read but never shown.
    std::size_t bytesPerLine = 0;
    std::uint32_t xDpi = 0;
    std::uint32_t yDpi = 0;
    std::uint16_t colorMode = 0;
    std::uint32_t palette[256] = {}; // 0xFFRRGGBB
};

// Returns 0 for every other pairing, which ReadPcxHeader refuses, so later code meets only the
// four known layouts.
std::uint16_t ColorModeOf(int planes, int bits)
{
    if (bits == 1 && planes == 1)
        return kOneBit;
    if (bits == 1 && planes == 4)
        return kSixteenColours;
    if (bits == 8 && planes == 1)
        return kPalette;
    if (bits == 8 && planes == 3)
        return kTrueColour;
    return 0;
}

// Takes entries triplets of R, G, B, at most 256 of them; the bytes 0x12, 0x34, 0x56 become
// 0xFF123456.
void SetPalette(PcxInfo& info, const std::uint8_t* rgb, int entries)
{
    for (int i = 0; i < entries; ++i, rgb += 3)
        info.palette[i] = kOpaqueGImageLoaderPCX | (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
}

// Header checks; with readPalette the 256-colour palette is read from the end of the file. The
// stream is left at the first row.
GImageStatus ReadPcxHeader(GStream& stream, PcxInfo& info, bool readPalette)
{
    // The palette read moves to the end of the file, so the start is kept to find the first row
    // again.
    const std::int32_t start = stream.Tell();
    std::uint8_t h[GImageLoaderPCX::HeaderSize];
    if (stream.Read(h, sizeof h) != static_cast<std::int32_t>(sizeof h) || stream.HasError())
        return ImgReadWriteError;
    if (h[0] != GImageLoaderPCX::Manufacturer)
        return ImgBadSignature;
    const int bits = h[3];
    info.planes = h[65];
    info.colorMode = ColorModeOf(info.planes, bits);
    if (info.colorMode == 0)
        return ImgUnsupported;
    const int xMin = lw::LoadLE16(h + 4), yMin = lw::LoadLE16(h + 6), xMax = lw::LoadLE16(h + 8), yMax = lw::LoadLE16(h + 10);
    // The window's corners are inclusive, so 0 to 639 is a width of 640; this check keeps both
    // sides at 1 or more.
    if (xMax < xMin || yMax < yMin)
        return ImgInvalidHeader;
    info.width = xMax - xMin + 1;
    info.height = yMax - yMin + 1;
    const GImageStatus size = CheckImageSize(info.width, info.height);
    if (size != ImgOk)
        return size;
    info.bytesPerLine = lw::LoadLE16(h + 66);
    // Bytes one plane row must have to cover the width: 10 one-bit pixels need (10 + 7) / 8 = 2.
    // ConvertRow reads that far into each plane without checking, so a shorter row is refused
    // here.
    const std::int64_t needed = bits == 1 ? (info.width + 7) / 8 : info.width;
    if (static_cast<std::int64_t>(info.bytesPerLine) < needed)
        return ImgInvalidHeader;
    // Any encoding value but 0 is read as run-length.
    info.runLength = h[2] != 0;
    info.xDpi = lw::LoadLE16(h + 12);
    info.yDpi = lw::LoadLE16(h + 14);
    if (info.colorMode == kSixteenColours)
        SetPalette(info, h + 16, 16);
    if (info.colorMode != kPalette)
        return ImgOk;

    // The palette and the byte before it follow the rows.
    if (!StreamHolds(stream, kPaletteBytes + 1))
        return ImgInvalidHeader;
    // The size of the file is checked in either case, but info.palette stays zero here; a caller
    // that converts pixels must pass readPalette.
    if (!readPalette)
        return ImgOk;
    std::uint8_t rgb[kPaletteBytes];
    if (!stream.Seek(-kPaletteBytes, 2) || stream.Read(rgb, kPaletteBytes) != kPaletteBytes || stream.HasError()
        || !stream.Seek(start + GImageLoaderPCX::HeaderSize, 0))
        return ImgReadWriteError;
    SetPalette(info, rgb, 256);
    return ImgOk;
}

// Bytes of the rows, raw or run-length encoded. The run state lasts for the whole picture, so a
// run may go on into the next plane or row. A run byte of 192 stands for 256 copies.
class RowBytes {
public:
    RowBytes(ByteReader& in, bool runLength) : m_in(in), m_runLength(runLength) {}

    // Exactly count bytes into dst, else false (the data ended; dst holds what came).
    bool Read(std::uint8_t* dst, std::size_t count)
    {
        if (!m_runLength)
            return m_in.Read(dst, count);
        // What is left of an earlier run is used up before a new byte is fetched. With the bytes
        // 195, 7 and a count of 2, two sevens are stored and m_left stays 1, so the next call
        // begins with the third seven.
        while (count > 0) {
            if (m_left == 0) {
                const int a = m_in.Get();
                if (a < 0)
                    return false;
                if (a >= 192) {
                    const int v = m_in.Get();
                    if (v < 0)
                        return false;
                    m_left = a == 192 ? 256 : static_cast<std::size_t>(a - 192);
                    m_value = static_cast<std::uint8_t>(v);
                } else {
                    *dst++ = static_cast<std::uint8_t>(a);
                    --count;
                    continue;
                }
            }
            const std::size_t n = std::min(count, m_left);
            std::memset(dst, m_value, n);
            dst += n;
            count -= n;
            m_left -= n;
        }
        return true;
    }

    // Passes over count bytes of raw rows.
    bool Skip(std::size_t count) { return m_in.Skip(count); }

private:
    ByteReader& m_in;
    bool m_runLength;
    std::size_t m_left = 0;
    std::uint8_t m_value = 0;
};

// Writes info.width pixels of 4 bytes to dst; src must hold all planes of the row, one after
// another, info.bytesPerLine apart.
void ConvertRow(const PcxInfo& info, const std::uint8_t* src, std::uint8_t* dst)
{
    const std::int64_t width = info.width;
    const std::size_t line = info.bytesPerLine;
    switch (info.colorMode) {
    case kOneBit:
        // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. The header's palette
        // is not consulted; a set bit is white and a clear one black.
        for (std::int64_t x = 0; x < width; ++x)
            StorePixel(dst + 4 * x, (src[x >> 3] >> (7 - (x & 7))) & 1 ? 0xFFFFFFFFu : kOpaqueGImageLoaderPCX);
        return;
    case kSixteenColours:
        for (std::int64_t x = 0; x < width; ++x) {
            const int shift = 7 - static_cast<int>(x & 7);
            const std::size_t at = static_cast<std::size_t>(x >> 3);
            // Each plane gives one bit of the index, the first plane the lowest: bits 1, 0, 1, 0
            // from planes 0 to 3 make 5. The index cannot pass 15, so the 16 entries set from the
            // header are enough.
            const unsigned index = ((src[at] >> shift) & 1) | (((src[line + at] >> shift) & 1) << 1)
                                   | (((src[2 * line + at] >> shift) & 1) << 2) | (((src[3 * line + at] >> shift) & 1) << 3);
            StorePixel(dst + 4 * x, info.palette[index]);
        }
        return;
    case kPalette:
        for (std::int64_t x = 0; x < width; ++x)
            StorePixel(dst + 4 * x, info.palette[src[x]]);
        return;
    // Only kTrueColour is left here: three planes in the order red, green, blue.
    default: {
        const std::uint8_t* red = src;
        const std::uint8_t* green = src + line;
        const std::uint8_t* blue = src + 2 * line;
        for (std::int64_t x = 0; x < width; ++x)
            StorePixel(dst + 4 * x, kOpaqueGImageLoaderPCX | (std::uint32_t{red[x]} << 16) | (std::uint32_t{green[x]} << 8) | blue[x]);
        return;
    }
    }
}

// Decodes the rows top to bottom; rowTarget(row) gives where a row goes or null (raw rows nobody
// wants are passed over unread), rowDone(row) follows every row. When the data ends, the row in
// progress shows what its buffer holds and no later row is reached (the status stays 0).
template <class Target, class Done>
GImageStatus DecodeRows(ByteReader& in, const PcxInfo& info, Target rowTarget, Done rowDone)
{
    const std::size_t rowBytes = info.bytesPerLine * static_cast<std::size_t>(info.planes);
    std::vector<std::uint8_t> buffer;
    try {
        // Zeroed once and not cleared between rows, so a first row cut short ends in zeros, while
        // a later one keeps the tail of the row decoded before it.
        buffer.assign(rowBytes, 0);
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    RowBytes bytes(in, info.runLength);
    for (std::int64_t r = 0; r < info.height; ++r) {
        std::uint8_t* dst = rowTarget(r);
        // Run-length rows are decoded even when nobody wants them: their stored length is unknown
        // until then, and a run may reach into the next row.
        const bool complete = !dst && !info.runLength ? bytes.Skip(rowBytes) : bytes.Read(buffer.data(), rowBytes);
        if (dst)
            ConvertRow(info, buffer.data(), dst);
        // Called before the check for missing data, so the row cut short is reported too.
        rowDone(r);
        if (!complete)
            return ImgOk;
    }
    return ImgOk;
}

// One plane row in runs of at most 63 equal bytes; a lone byte below 192 stands for itself.
std::size_t EncodePlane(const std::uint8_t* src, std::size_t width, std::uint8_t* out)
{
    std::uint8_t* o = out;
    std::size_t i = 0;
    while (i < width) {
        const std::uint8_t v = src[i];
        std::size_t count = 1;
        // The limit keeps 192 + count within a byte, and count starts at 1, so 192 itself, which
        // RowBytes takes as 256 copies, is never written.
        while (i + count < width && count < kMaxRun && src[i + count] == v)
            ++count;
        if (count > 1 || v >= 192)
            *o++ = static_cast<std::uint8_t>(192 + count);
        *o++ = v;
        i += count;
    }
    return static_cast<std::size_t>(o - out);
}

} // namespace

GImageStatus GImageLoaderPCX::ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request)
{
    PcxInfo info;
    // The palette is needed only when a thumbnail will be decoded.
    const GImageStatus status = ReadPcxHeader(stream, info, request != nullptr);
    if (status != ImgOk)
        return status;
    GLayerDesc desc;
    desc.width = static_cast<std::uint32_t>(info.width);
    desc.height = static_cast<std::uint32_t>(info.height);
    image.AddLayer(desc);
    image.SetResolution(info.xDpi, info.yDpi);
    image.SetColorMode(info.colorMode);
    // Raw plane rows take their bytes; a run gives at most 256 bytes of them for two.
    const std::uint64_t rowData = static_cast<std::uint64_t>(info.height) * static_cast<std::uint64_t>(info.planes)
                                  * info.bytesPerLine;
    // The least data that could fill the picture. For 640 by 480 in three planes of 640 bytes,
    // rowData is 921600, so raw rows ask for all of it and run-length rows for 3600 * 2 = 7200
    // bytes.
    image.SetFillDemand({info.runLength ? (rowData + 255) / 256 * 2 : rowData, 0});
    if (!request)
        return ImgOk;

    // Rows past the end of the data stay black.
    std::fill_n(request->buffer, static_cast<std::size_t>(request->boxWidth) * static_cast<std::size_t>(request->boxHeight), 0u);
    ByteReader in(stream);
    return codecio::DecodeThumbnail(info.width, info.height, *request, [&](auto target, auto done) {
        return DecodeRows(in, info, target, done);
    });
}

GImageStatus GImageLoaderPCX::ReadStreamPixels(GStream& stream, GImage& image)
{
    GLayerDescs& layers = image.GetLayers();
    if (layers.empty() || !layers[0].pixels)
        return ImgNoPixelMemory;
    PcxInfo info;
    const GImageStatus status = ReadPcxHeader(stream, info, true);
    if (status != ImgOk)
        return status;
    GLayerDesc& layer = layers[0];
    // The layer's memory was laid out for the size it records; a file that now gives another size
    // must not be decoded into it.
    if (layer.width != info.width || layer.height != info.height)
        return ImgInvalidHeader;
    ByteReader in(stream);
    return codecio::DecodeIntoLayer(layer, image.GetProgressListener(), info.width, info.height,
                                    [&](auto target, auto done) { return DecodeRows(in, info, target, done); });
}

GImageStatus GImageLoaderPCX::WriteStream(GStream& stream, GImage& image)
{
    const GImageStatus accepted = CheckSingleLayerToWrite(image.GetLayers());
    if (accepted != ImgOk)
        return accepted;
    const GLayerDesc& layer = image.GetLayers()[0];
    // Keeps the width and the last row's number within their 16-bit fields; a height of 65536 is
    // stored as 65535.
    if (layer.width > kMaxWidth || layer.height > kMaxHeight)
        return ImgInvalidHeader;

    // The window's first column and row stay zero as well, so its last ones are simply width - 1
    // and height - 1.
    std::uint8_t header[HeaderSize] = {}; // the 16-colour palette and the filler stay zero
    header[0] = Manufacturer;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    lw::StoreLE16(header + 8, layer.width - 1);
    lw::StoreLE16(header + 10, layer.height - 1);
    // Resolutions too large for the field are stored as 65535 instead of wrapping round.
    lw::StoreLE16(header + 12, std::min<std::uint32_t>(image.GetXResolution(), 0xFFFF));
    lw::StoreLE16(header + 14, std::min<std::uint32_t>(image.GetYResolution(), 0xFFFF));
    header[65] = 3;
    lw::StoreLE16(header + 66, layer.width);
    lw::StoreLE16(header + 68, 1);
    if (stream.Write(header, HeaderSize) != HeaderSize || stream.HasError())
        return ImgReadWriteError;

    const std::size_t width = layer.width;
    std::vector<std::uint8_t> plane;
    std::vector<std::uint8_t> out;
    try {
        plane.resize(width);
        // Room for the three encoded planes of one row; at the greatest width that is 393210
        // bytes, so the length also fits the 32-bit count given to Write.
        out.resize(3 * 2 * width); // at most two bytes an input byte
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    GProgressListener* progress = image.GetProgressListener();
    if (progress)
        progress->Begin(layer.height);
    for (std::uint32_t y = 0; y < layer.height; ++y) {
        // Worked out in 64 bits, as the largest picture accepted takes about 17 GB of pixels.
        const std::uint8_t* row = layer.pixels + static_cast<std::uint64_t>(y) * width * 4;
        std::size_t length = 0;
        // Pixels lie as B, G, R, A, so offsets 2, 1, 0 give the red, green and blue planes in file
        // order; alpha is dropped. Each plane is encoded by itself, so no run written crosses a
        // plane's end.
        for (int byte : {2, 1, 0}) {
            for (std::size_t x = 0; x < width; ++x)
                plane[x] = row[4 * x + static_cast<std::size_t>(byte)];
            length += EncodePlane(plane.data(), width, out.data() + length);
        }
        const auto count = static_cast<std::int32_t>(length);
        if (stream.Write(out.data(), count) != count || stream.HasError())
            return ImgReadWriteError;
        if (progress)
            progress->Step(y + 1);
    }
    // Data still buffered may fail to reach the file only now, so a failed flush counts as a write
    // error.
    return stream.Flush() && !stream.HasError() ? ImgOk : ImgReadWriteError;
}
