#include "imageio/GImageLoaderPNM.h"

#include "document/GProgressListener.h"
#include "imageio/CodecIo.h"
#include "imageio/GImage.h"
#include "libs/GCL/GStream.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian words");

namespace {

const PnmKind kPbm = {ImageFormatPBM, '1', '4', 1, true, 101};
const PnmKind kPgm = {ImageFormatPGM, '2', '5', 1, false, 208};
const PnmKind kPpm = {ImageFormatPPM, '3', '6', 3, false, 24};

constexpr std::int32_t kNumberCap = 0x7FFFFFFF;      // numbers saturate here
constexpr std::uint64_t kMaxFileSizeGImageLoaderPNM = 0x7FFFFFFF;   // streams end at 2 GiB
constexpr int kLineLimit = 70;                       // text samples: a line feed once a line passes this

using codecio::ByteReader;
using codecio::kChunkBytes;
using codecio::StorePixel;

// Results of the text readers besides a number.
constexpr std::int32_t kEndOfData = -2;
constexpr std::int32_t kNotANumber = -1;

bool IsBlank(int c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// One character; a comment ("#" to the line end) reads as the line feed that ends it.
int GetChar(ByteReader& in)
{
    int c = in.Get();
    if (c == '#') {
        do
            c = in.Get();
        while (c != '\n' && c >= 0);
    }
    return c;
}

// The next non-blank character, or -1.
int GetNonBlank(ByteReader& in)
{
    int c;
    do
        c = GetChar(in);
    while (IsBlank(c));
    return c;
}

// A decimal number after blanks and comments; the character that ends it is consumed. Numbers
// too large for 31 bits saturate. kNotANumber when something else comes first, kEndOfData when
// nothing does.
std::int32_t ReadNumber(ByteReader& in)
{
    int c = GetNonBlank(in);
    if (c < 0)
        return kEndOfData;
    if (c < '0' || c > '9')
        return kNotANumber;
    std::int64_t value = 0;
    while (c >= '0' && c <= '9') {
        value = std::min<std::int64_t>(value * 10 + (c - '0'), kNumberCap);
        c = GetChar(in);
    }
    return static_cast<std::int32_t>(value);
}

struct PnmHeader {
    bool binary = false;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t maximum = 255; // greymaps and pixmaps: 1..65535
    int sampleBytes = 1;         // binary samples: two bytes, most significant first, above 255
    std::uint64_t rowBytes = 0;  // binary rows
};

// A sample scaled to 8 bits. At the usual maximum of 255 a text sample keeps its low 8 bits; at
// any other maximum a sample above it counts as the maximum.
inline std::uint32_t ScaleSamplePNM(const PnmHeader& header, std::uint32_t v)
{
    if (header.maximum == 255)
        return v & 0xFF;
    const std::uint32_t maximum = header.maximum;
    v = std::min(v, maximum);
    return static_cast<std::uint32_t>((std::uint64_t{v} * 255u + maximum / 2) / maximum);
}

GImageStatus ReadPnmHeader(ByteReader& in, const PnmKind& kind, PnmHeader& header)
{
    const int p = in.Get();
    if (p < 0)
        return ImgReadWriteError;
    if (p != 'P')
        return ImgBadSignature;
    const int magic = in.Get();
    if (magic < 0)
        return ImgReadWriteError;
    if (magic != kind.textMagic && magic != kind.binaryMagic)
        return ImgUnsupported;
    header.binary = magic == kind.binaryMagic;
    const std::int32_t width = ReadNumber(in);
    const std::int32_t height = width == kEndOfData ? kEndOfData : ReadNumber(in);
    std::int32_t maximum = 255;
    if (!kind.bitmap && height != kEndOfData)
        maximum = ReadNumber(in);
    if (width == kEndOfData || height == kEndOfData || maximum == kEndOfData)
        return ImgReadWriteError;
    if (maximum < 1 || maximum > 65535)
        return ImgInvalidHeader;
    const GImageStatus size = CheckImageSize(width, height);
    if (size != ImgOk)
        return size;
    header.width = width;
    header.height = height;
    header.maximum = static_cast<std::uint32_t>(maximum);
    header.sampleBytes = maximum > 255 ? 2 : 1;
    header.rowBytes = kind.bitmap ? (static_cast<std::uint64_t>(width) + 7) / 8
                                  : static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(kind.channels)
                                        * static_cast<std::uint64_t>(header.sampleBytes);
    // Binary samples must all be there before anyone allocates for them.
    if (header.binary) {
        const std::int64_t left = in.BytesLeft();
        if (left >= 0 && header.rowBytes * static_cast<std::uint64_t>(height) > static_cast<std::uint64_t>(left))
            return ImgReadWriteError;
    }
    return ImgOk;
}

inline std::uint32_t Grey(std::uint32_t v)
{
    return 0xFF000000u | (v << 16) | (v << 8) | v;
}

// Binary sample i of a row, scaled to 8 bits.
inline std::uint32_t BinarySamplePNM(const PnmHeader& header, const std::uint8_t* src, std::int64_t i)
{
    if (header.sampleBytes == 1)
        return ScaleSamplePNM(header, src[i]);
    return ScaleSamplePNM(header, (std::uint32_t{src[2 * i]} << 8) | src[2 * i + 1]);
}

// Binary pixel x of a row.
std::uint32_t BinaryPixel(const PnmKind& kind, const PnmHeader& header, const std::uint8_t* src, std::int64_t x)
{
    if (kind.bitmap)
        return (src[x >> 3] >> (7 - (x & 7))) & 1 ? Grey(0) : Grey(255);
    if (kind.channels == 1)
        return Grey(BinarySamplePNM(header, src, x));
    return 0xFF000000u | (BinarySamplePNM(header, src, 3 * x) << 16) | (BinarySamplePNM(header, src, 3 * x + 1) << 8)
           | BinarySamplePNM(header, src, 3 * x + 2);
}

// A binary row into the slots of dst.
template <class Columns>
void DecodeBinaryRow(const PnmKind& kind, const PnmHeader& header, const std::uint8_t* src, std::uint8_t* dst,
                     const Columns& columns)
{
    const std::int64_t count = columns.Count();
    if (!std::is_same_v<Columns, codecio::AllColumns> || (!kind.bitmap && header.maximum != 255)) {
        for (std::int64_t i = 0; i < count; ++i)
            StorePixel(dst + 4 * i, BinaryPixel(kind, header, src, columns.Column(i)));
    } else if (kind.bitmap) {
        for (std::int64_t x = 0; x < count; ++x)
            StorePixel(dst + 4 * x, (src[x >> 3] >> (7 - (x & 7))) & 1 ? Grey(0) : Grey(255));
    } else if (kind.channels == 1) {
        for (std::int64_t x = 0; x < count; ++x)
            StorePixel(dst + 4 * x, Grey(src[x]));
    } else {
        for (std::int64_t x = 0; x < count; ++x) {
            const std::uint8_t* s = src + 3 * x;
            StorePixel(dst + 4 * x, 0xFF000000u | (std::uint32_t{s[0]} << 16) | (std::uint32_t{s[1]} << 8) | s[2]);
        }
    }
}

// Decodes the rows top to bottom. rowTarget(row) gives where a row goes or null when nobody wants
// it; columns says which columns a row takes (slot i of a row, bytes B, G, R, A, takes column
// Column(i)); binary rows nobody wants are skipped unread. rowDone(row) follows every row.
template <class Target, class Done, class Columns>
GImageStatus DecodeRows(ByteReader& in, const PnmKind& kind, const PnmHeader& header, Target rowTarget,
                        Done rowDone, const Columns& columns)
{
    const std::int64_t width = header.width;
    if (header.binary) {
        const std::uint64_t rowBytes = header.rowBytes;
        const std::int64_t rowsPerChunk = static_cast<std::int64_t>(std::max<std::uint64_t>(1, kChunkBytes / rowBytes));
        std::vector<std::uint8_t> chunk;
        try {
            chunk.resize(static_cast<std::size_t>(rowBytes * static_cast<std::uint64_t>(std::min(rowsPerChunk, header.height))));
        } catch (const std::bad_alloc&) {
            return ImgNoMemory;
        }
        for (std::int64_t first = 0; first < header.height; first += rowsPerChunk) {
            const std::int64_t rows = std::min(rowsPerChunk, header.height - first);
            bool wanted = false;
            for (std::int64_t r = first; r < first + rows && !wanted; ++r)
                wanted = rowTarget(r) != nullptr;
            const std::uint64_t bytes = rowBytes * static_cast<std::uint64_t>(rows);
            if (wanted ? !in.Read(chunk.data(), static_cast<std::size_t>(bytes)) : !in.Skip(bytes))
                return ImgReadWriteError;
            for (std::int64_t r = first; r < first + rows; ++r) {
                if (std::uint8_t* dst = wanted ? rowTarget(r) : nullptr)
                    DecodeBinaryRow(kind, header, chunk.data() + rowBytes * static_cast<std::uint64_t>(r - first), dst, columns);
                rowDone(r);
            }
        }
        return ImgOk;
    }

    // Text samples: every one is read, wanted or not. The data ending early, or something that
    // is not a sample, fails the read.
    for (std::int64_t r = 0; r < header.height; ++r) {
        std::uint8_t* dst = rowTarget(r);
        for (std::int64_t x = 0; x < width; ++x) {
            std::uint32_t pixel = 0;
            if (kind.bitmap) {
                // Single digits, blanks between them optional.
                const int c = GetNonBlank(in);
                if (c < '0' || c > '9')
                    return ImgReadWriteError;
                pixel = c == '0' ? Grey(255) : Grey(0);
            } else {
                std::uint32_t samples[3] = {};
                for (int s = 0; s < kind.channels; ++s) {
                    const std::int32_t v = ReadNumber(in);
                    if (v < 0)
                        return ImgReadWriteError;
                    samples[s] = ScaleSamplePNM(header, static_cast<std::uint32_t>(v));
                }
                pixel = kind.channels == 1
                            ? Grey(samples[0])
                            : 0xFF000000u | (samples[0] << 16) | (samples[1] << 8) | samples[2];
            }
            const std::int64_t slot = dst ? columns.SlotOf(x) : -1;
            if (slot >= 0)
                StorePixel(dst + 4 * slot, pixel);
        }
        rowDone(r);
    }
    return ImgOk;
}

// Buffered writing that remembers whether every write went through.
class ByteWriter {
public:
    explicit ByteWriter(GStream& stream) : m_stream(stream) { m_buffer.reserve(kChunkBytes + 64); }

    void Put(const void* data, std::size_t count)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_buffer.insert(m_buffer.end(), p, p + count);
        if (m_buffer.size() >= kChunkBytes)
            Flush();
    }
    void Put(char c)
    {
        m_buffer.push_back(static_cast<std::uint8_t>(c));
        if (m_buffer.size() >= kChunkBytes)
            Flush();
    }
    // Writes what is buffered; false once any write failed.
    bool Flush()
    {
        if (!m_buffer.empty() && m_ok) {
            const auto count = static_cast<std::int32_t>(m_buffer.size());
            m_ok = m_stream.Write(m_buffer.data(), count) == count && !m_stream.HasError();
        }
        m_buffer.clear();
        return m_ok;
    }

private:
    GStream& m_stream;
    std::vector<std::uint8_t> m_buffer;
    bool m_ok = true;
};

// The text form of the samples: "%d " each, and a line feed once the characters written since
// the last one pass 70.
class TextSamples {
public:
    explicit TextSamples(ByteWriter& out) : m_out(out) {}

    void Put(unsigned value)
    {
        char text[8];
        const int length = std::snprintf(text, sizeof text, "%u ", value);
        m_out.Put(text, static_cast<std::size_t>(length));
        m_count += length;
        if (m_count > kLineLimit) {
            m_out.Put('\n');
            m_count = 0;
        }
    }

private:
    ByteWriter& m_out;
    int m_count = 0;
};

bool BinaryEncodingOf(const GParamSet& params)
{
    bool value = true;
    if (params.HasBool("BinaryEncoding"))
        params.GetBool("BinaryEncoding", value);
    return value;
}

} // namespace

GImageStatus GImageLoaderPNMBase::ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request)
{
    ByteReader in(stream);
    PnmHeader header;
    const GImageStatus status = ReadPnmHeader(in, m_kind, header);
    if (status != ImgOk)
        return status;
    GLayerDesc desc;
    desc.width = static_cast<std::uint32_t>(header.width);
    desc.height = static_cast<std::uint32_t>(header.height);
    image.AddLayer(desc);
    image.SetColorMode(m_kind.colorMode);
    // Binary rows take their bytes; a text sample takes a character at least.
    const std::uint64_t rows = static_cast<std::uint64_t>(header.height);
    image.SetFillDemand({header.binary ? rows * header.rowBytes
                                       : desc.PixelCount() * static_cast<std::uint64_t>(m_kind.channels),
                         0});
    if (!request)
        return ImgOk;

    return codecio::DecodeThumbnail(header.width, header.height, *request,
                                    [&](auto target, auto done, auto columns) {
                                        return DecodeRows(in, m_kind, header, target, done, columns);
                                    });
}

GImageStatus GImageLoaderPNMBase::ReadStreamPixels(GStream& stream, GImage& image)
{
    GLayerDescs& layers = image.GetLayers();
    if (layers.empty() || !layers[0].pixels)
        return ImgNoPixelMemory;
    ByteReader in(stream);
    PnmHeader header;
    const GImageStatus status = ReadPnmHeader(in, m_kind, header);
    if (status != ImgOk)
        return status;
    GLayerDesc& layer = layers[0];
    if (layer.width != header.width || layer.height != header.height)
        return ImgInvalidHeader;
    return codecio::DecodeIntoLayer(layer, image.GetProgressListener(), header.width, header.height,
                                    [&](auto target, auto done, auto columns) {
                                        return DecodeRows(in, m_kind, header, target, done, columns);
                                    });
}

GImageStatus GImageLoaderPNMBase::WriteStream(GStream& stream, GImage& image)
{
    if (m_kind.bitmap)
        return ImgCannotWrite;
    const GImageStatus accepted = CheckSingleLayerToWrite(image.GetLayers());
    if (accepted != ImgOk)
        return accepted;
    const GLayerDesc& layer = image.GetLayers()[0];
    const bool binary = BinaryEncodingOf(m_saveParams);
    const std::uint64_t width = layer.width;
    const std::uint64_t height = layer.height;
    const std::uint64_t channels = static_cast<std::uint64_t>(m_kind.channels);
    // Streams end at 2 GiB: refuse what cannot fit (text samples take up to 4 bytes each).
    if (width * height * channels * (binary ? 1 : 4) + 64 > kMaxFileSizeGImageLoaderPNM)
        return ImgInvalidHeader;

    ByteWriter out(stream);
    char header[96];
    const int length = std::snprintf(header, sizeof header, "P%c\n# Created by Lumidar Well \n%lu %lu\n255\n",
                                     binary ? m_kind.binaryMagic : m_kind.textMagic,
                                     static_cast<unsigned long>(width), static_cast<unsigned long>(height));
    out.Put(header, static_cast<std::size_t>(length));

    GProgressListener* progress = image.GetProgressListener();
    if (progress)
        progress->Begin(static_cast<unsigned>(height));
    std::vector<std::uint8_t> row;
    try {
        row.resize(static_cast<std::size_t>(width * channels));
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    TextSamples text(out);
    for (std::uint64_t y = 0; y < height; ++y) {
        const std::uint8_t* src = layer.pixels + y * width * 4u;
        if (channels == 1) {
            for (std::uint64_t x = 0; x < width; ++x) {
                const std::uint8_t* p = src + 4 * x;
                row[x] = static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
            }
        } else {
            for (std::uint64_t x = 0; x < width; ++x) {
                const std::uint8_t* p = src + 4 * x;
                row[3 * x] = p[2];
                row[3 * x + 1] = p[1];
                row[3 * x + 2] = p[0];
            }
        }
        if (binary) {
            out.Put(row.data(), row.size());
        } else {
            for (std::uint8_t sample : row)
                text.Put(sample);
        }
        if (progress)
            progress->Step(static_cast<unsigned>(y + 1));
    }
    return out.Flush() && stream.Flush() && !stream.HasError() ? ImgOk : ImgReadWriteError;
}

GImageLoaderPBM::GImageLoaderPBM() : GImageLoaderPNMBase(kPbm) {}

GImageLoaderPGM::GImageLoaderPGM() : GImageLoaderPNMBase(kPgm)
{
    m_saveParams.SetBool("BinaryEncoding", true);
}

void GImageLoaderPGM::AddEncodingLimits(const GImage&, GEncodingLimits& limits) const
{
    limits.push_back({GEncodingLimit::GreyOnly, 1});
}

GImageLoaderPPM::GImageLoaderPPM() : GImageLoaderPNMBase(kPpm)
{
    m_saveParams.SetBool("BinaryEncoding", true);
}
