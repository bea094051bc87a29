#include "imageio/GImageLoaderLBM.h"

#include "imageio/CodecIo.h"
#include "imageio/GImage.h"
#include "libs/GCL/GStream.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian words");

namespace {

using codecio::ByteReader;
using codecio::StorePixel;

constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr int kBitmapHeaderSize = 20;
constexpr int kTrueColourPlanes = 24;
constexpr std::uint8_t kMaskPlane = 1; // masking: a mask plane follows the colour planes

enum : std::uint8_t {
    kRaw = 0,
    kByteRun1 = 1,
};

bool IsId(const std::uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

std::uint64_t Padded(std::uint32_t length)
{
    return std::uint64_t{length} + (length & 1);
}

struct LbmInfo {
    std::int64_t width = 0;
    std::int64_t height = 0;
    int planes = 0;
    bool chunky = false;          // "PBM ": whole bytes a pixel
    std::uint8_t compression = 0;
    std::size_t planeBytes = 0;   // one plane row of an ILBM
    std::size_t rowBytes = 0;
    std::uint8_t colourMap[768] = {}; // red, green, blue per entry; black where CMAP gives none
};

// The form check, leaving the reader after the bitmap header chunk.
GImageStatus ReadForm(ByteReader& in, LbmInfo& info)
{
    std::uint8_t form[12];
    if (!in.Read(form, 4))
        return ImgReadWriteError;
    if (!IsId(form, "FORM"))
        return ImgBadSignature;
    if (!in.Read(form + 4, 8))
        return ImgInvalidHeader;
    info.chunky = IsId(form + 8, "PBM ");
    if (!info.chunky && !IsId(form + 8, "ILBM"))
        return ImgUnsupported;
    std::uint8_t chunk[8];
    if (!in.Read(chunk, sizeof chunk) || !IsId(chunk, "BMHD"))
        return ImgInvalidHeader;
    const std::uint64_t length = Padded(lw::LoadBE32(chunk + 4));
    std::uint8_t bmhd[kBitmapHeaderSize];
    if (length < kBitmapHeaderSize || !in.Read(bmhd, sizeof bmhd) || !in.Skip(length - kBitmapHeaderSize))
        return ImgInvalidHeader;

    info.width = lw::LoadBE16(bmhd);
    info.height = lw::LoadBE16(bmhd + 2);
    info.planes = bmhd[8];
    const bool masked = bmhd[9] == kMaskPlane && !info.chunky;
    info.compression = bmhd[10];
    const GImageStatus size = CheckImageSize(info.width, info.height);
    if (size != ImgOk)
        return size;
    if ((info.planes < 1 || info.planes > 8) && info.planes != kTrueColourPlanes)
        return ImgInvalidHeader;
    if (info.compression != kRaw && info.compression != kByteRun1)
        return ImgUnsupported;
    const auto width = static_cast<std::size_t>(info.width);
    if (info.chunky) {
        info.rowBytes = info.planes == kTrueColourPlanes ? (3 * width + 1) & ~std::size_t{1} : (width + 1) & ~std::size_t{1};
    } else {
        info.planeBytes = ((width + 15) >> 3) & ~std::size_t{1};
        info.rowBytes = info.planeBytes * static_cast<std::size_t>(info.planes + (masked ? 1 : 0));
    }
    return ImgOk;
}

// The data of one chunk: reads stop at its end as well as at the end of the data.
class ChunkReader {
public:
    ChunkReader(ByteReader& in, std::uint64_t length) : m_in(in), m_left(length)
    {
        const std::int64_t present = in.BytesLeft();
        if (present >= 0)
            m_left = std::min<std::uint64_t>(m_left, static_cast<std::uint64_t>(present));
    }

    int Get()
    {
        if (m_left == 0)
            return -1;
        const int c = m_in.Get();
        if (c < 0) {
            m_left = 0;
            return -1;
        }
        --m_left;
        ++m_used;
        return c;
    }

    // Up to count bytes into dst; the number read.
    std::size_t ReadSome(std::uint8_t* dst, std::size_t count)
    {
        const std::uint64_t n = std::min<std::uint64_t>(count, m_left);
        if (!m_in.Read(dst, static_cast<std::size_t>(n))) {
            m_left = 0;
            return 0;
        }
        m_left -= n;
        m_used += n;
        return static_cast<std::size_t>(n);
    }

    bool Skip(std::uint64_t count)
    {
        if (count > m_left || !m_in.Skip(count))
            return false;
        m_left -= count;
        m_used += count;
        return true;
    }

    std::uint64_t Used() const { return m_used; }

private:
    ByteReader& m_in;
    std::uint64_t m_left;
    std::uint64_t m_used = 0;
};

enum class RowEnd {
    Full,
    Short,     // a literal that did not fit ended the row; the rest keeps what it held
    DataEnded, // the chunk or the file ended; filled bytes came
};

RowEnd DecodeRow(ChunkReader& in, std::uint8_t compression, std::uint8_t* row, std::size_t rowBytes, std::size_t& filled)
{
    if (compression == kRaw) {
        filled = in.ReadSome(row, rowBytes);
        return filled == rowBytes ? RowEnd::Full : RowEnd::DataEnded;
    }
    filled = 0;
    while (filled < rowBytes) {
        const int c = in.Get();
        if (c < 0)
            return RowEnd::DataEnded;
        if (c == 128)
            continue;
        if (c < 128) {
            const std::size_t n = static_cast<std::size_t>(c) + 1;
            if (n > rowBytes - filled)
                return RowEnd::Short;
            const std::size_t got = in.ReadSome(row + filled, n);
            filled += got;
            if (got < n)
                return RowEnd::DataEnded;
            continue;
        }
        const int v = in.Get();
        if (v < 0)
            return RowEnd::DataEnded;
        const std::size_t n = std::min<std::size_t>(257 - static_cast<std::size_t>(c), rowBytes - filled);
        std::memset(row + filled, v, n);
        filled += n;
    }
    return RowEnd::Full;
}

// The 8 bits of a byte, most significant first, as the lowest bits of 8 bytes.
const std::array<std::uint64_t, 256> kSpread = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        for (unsigned i = 0; i < 8; ++i) {
            if ((b >> (7 - i)) & 1)
                table[b] |= std::uint64_t{1} << (8 * i);
        }
    }
    return table;
}();

// Turns decoded rows into 32-bit pixels.
class RowConverter {
public:
    explicit RowConverter(const LbmInfo& info) : m_info(info)
    {
        for (int i = 0; i < 256; ++i) {
            const std::uint8_t* rgb = info.colourMap + 3 * i;
            m_palette[i] = kOpaque | (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
        }
        // Room for whole groups of 8 pixels, three bytes a pixel.
        m_bytes.resize(3 * (info.planeBytes * 8 + 8));
    }

    void Convert(const std::uint8_t* row, std::uint8_t* dst)
    {
        const std::int64_t width = m_info.width;
        if (m_info.chunky) {
            if (m_info.planes == kTrueColourPlanes) {
                for (std::int64_t x = 0; x < width; ++x, row += 3)
                    StorePixel(dst + 4 * x, kOpaque | (std::uint32_t{row[0]} << 16) | (std::uint32_t{row[1]} << 8) | row[2]);
            } else {
                for (std::int64_t x = 0; x < width; ++x)
                    StorePixel(dst + 4 * x, m_palette[row[x]]);
            }
            return;
        }
        if (m_info.planes == kTrueColourPlanes) {
            // Planes 0-7 make the red byte, 8-15 the green and 16-23 the blue.
            const std::size_t stride = m_info.planeBytes * 8;
            std::uint8_t* red = m_bytes.data();
            Gather(row, 0, 8, red);
            Gather(row, 8, 8, red + stride);
            Gather(row, 16, 8, red + 2 * stride);
            for (std::int64_t x = 0; x < width; ++x)
                StorePixel(dst + 4 * x, kOpaque | (std::uint32_t{red[x]} << 16) | (std::uint32_t{red[stride + x]} << 8)
                                            | red[2 * stride + x]);
            return;
        }
        Gather(row, 0, m_info.planes, m_bytes.data());
        for (std::int64_t x = 0; x < width; ++x)
            StorePixel(dst + 4 * x, m_palette[m_bytes[static_cast<std::size_t>(x)]]);
    }

private:
    // Bytes of count planes starting at plane first, plane first the least significant bit.
    void Gather(const std::uint8_t* row, int first, int count, std::uint8_t* out) const
    {
        const std::size_t groups = m_info.planeBytes;
        for (std::size_t g = 0; g < groups; ++g) {
            std::uint64_t v = 0;
            for (int k = 0; k < count; ++k)
                v |= kSpread[row[static_cast<std::size_t>(first + k) * groups + g]] << k;
            std::memcpy(out + 8 * g, &v, 8);
        }
    }

    const LbmInfo& m_info;
    std::uint32_t m_palette[256];
    std::vector<std::uint8_t> m_bytes;
};

// Decodes the BODY's rows top to bottom; rowTarget(row) gives where a row goes or null (raw rows
// nobody wants are passed over), rowDone(row) follows every row. When the data ends, the row in
// progress keeps what came (the rest zero) and later rows are not reached.
template <class Target, class Done>
GImageStatus DecodeBody(ChunkReader& in, const LbmInfo& info, Target rowTarget, Done rowDone)
{
    std::vector<std::uint8_t> row;
    std::unique_ptr<RowConverter> converter;
    try {
        row.assign(info.rowBytes, 0);
        converter = std::make_unique<RowConverter>(info);
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    for (std::int64_t r = 0; r < info.height; ++r) {
        std::uint8_t* dst = rowTarget(r);
        if (!dst && info.compression == kRaw) {
            if (!in.Skip(info.rowBytes))
                return ImgOk;
            rowDone(r);
            continue;
        }
        std::size_t filled = 0;
        const RowEnd end = DecodeRow(in, info.compression, row.data(), info.rowBytes, filled);
        if (end == RowEnd::DataEnded)
            std::memset(row.data() + filled, 0, info.rowBytes - filled);
        if (dst)
            converter->Convert(row.data(), dst);
        rowDone(r);
        if (end == RowEnd::DataEnded)
            return ImgOk;
    }
    return ImgOk;
}

// Walks the chunks after the bitmap header until the data ends: CMAP fills the colour map, each
// BODY goes to body(reader) and the walk goes on after the chunk's (even) length; with
// stopAfterBody the first BODY ends the walk.
template <class Body>
GImageStatus WalkChunks(ByteReader& in, LbmInfo& info, bool stopAfterBody, Body body)
{
    for (;;) {
        std::uint8_t head[8];
        if (!in.Read(head, sizeof head))
            return ImgOk;
        const std::uint32_t length = lw::LoadBE32(head + 4);
        if (IsId(head, "BODY")) {
            ChunkReader chunk(in, length);
            const GImageStatus status = body(chunk);
            if (status != ImgOk || stopAfterBody || !in.Skip(Padded(length) - chunk.Used()))
                return status;
        } else if (IsId(head, "CMAP")) {
            const std::size_t taken = std::min<std::size_t>(length, sizeof info.colourMap);
            if (!in.Read(info.colourMap, taken))
                return ImgInvalidHeader;
            if (!in.Skip(Padded(length) - taken))
                return ImgOk;
        } else if (!in.Skip(Padded(length))) {
            return ImgOk;
        }
    }
}

} // namespace

GImageStatus GImageLoaderLBM::ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request)
{
    ByteReader in(stream);
    LbmInfo info;
    const GImageStatus status = ReadForm(in, info);
    if (status != ImgOk)
        return status;
    GLayerDesc desc;
    desc.width = static_cast<std::uint32_t>(info.width);
    desc.height = static_cast<std::uint32_t>(info.height);
    image.AddLayer(desc);
    image.SetColorMode(static_cast<std::uint16_t>(info.planes == kTrueColourPlanes ? 24 : 100 + info.planes));
    // Raw rows take their bytes; a ByteRun1 run gives at most 128 bytes of its row for two.
    const auto rows = static_cast<std::uint64_t>(info.height);
    const std::uint64_t rowBytes = info.rowBytes;
    image.SetFillDemand({info.compression == kByteRun1 ? rows * ((rowBytes + 127) / 128) * 2 : rows * rowBytes, 0});
    if (!request)
        return ImgOk;

    // Rows the data does not reach, and a file without BODY, give black.
    std::fill_n(request->buffer, static_cast<std::size_t>(request->boxWidth) * static_cast<std::size_t>(request->boxHeight), 0u);
    FitThumbnail(info.width, info.height, request->boxWidth, request->boxHeight, request->resultWidth, request->resultHeight);
    return WalkChunks(in, info, true, [&](ChunkReader& chunk) {
        return codecio::DecodeThumbnail(info.width, info.height, *request, [&](auto target, auto done) {
            return DecodeBody(chunk, info, target, done);
        });
    });
}

GImageStatus GImageLoaderLBM::ReadStreamPixels(GStream& stream, GImage& image)
{
    GLayerDescs& layers = image.GetLayers();
    if (layers.empty() || !layers[0].pixels)
        return ImgNoPixelMemory;
    ByteReader in(stream);
    LbmInfo info;
    const GImageStatus status = ReadForm(in, info);
    if (status != ImgOk)
        return status;
    GLayerDesc& layer = layers[0];
    if (layer.width != info.width || layer.height != info.height)
        return ImgInvalidHeader;
    return WalkChunks(in, info, false, [&](ChunkReader& chunk) {
        return codecio::DecodeIntoLayer(layer, image.GetProgressListener(), info.width, info.height,
                                        [&](auto target, auto done) { return DecodeBody(chunk, info, target, done); });
    });
}
