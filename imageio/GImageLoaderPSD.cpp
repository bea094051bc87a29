#include "imageio/GImageLoaderPSD.h"

#include "document/Blend.h"
#include "document/GProgressListener.h"
#include "imageio/CodecIo.h"
#include "imageio/GImage.h"
#include "libs/GCL/GStream.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <zlib.h>

static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian words");

namespace {

using codecio::kChunkBytes;
using codecio::StorePixel;

constexpr std::uint32_t kOpaqueGImageLoaderPSD = 0xFF000000u;
constexpr std::int64_t kMaxPosition = 0x7FFFFFFF; // streams end at 2 GiB
constexpr std::uint32_t kPaletteBytesGImageLoaderPSD = 768;
constexpr std::uint16_t kResolutionId = 1005;
constexpr std::uint8_t kHiddenFlag = 2;
constexpr std::int16_t kAlphaId = -1;
constexpr std::uint32_t kMaxRowCount = 0xFFFF; // PackBits row lengths are 16-bit entries

// Colour modes of the header.
enum : std::uint16_t {
    kBitmap = 0,
    kGrey = 1,
    kIndexed = 2,
    kRgb = 3,
    kDuotone = 8,
};

// Compression of the merged image and of each channel.
enum : std::uint16_t {
    kRaw = 0,
    kPackBits = 1,
    kZip = 2,           // one zlib stream of all rows
    kZipPredicted = 3,  // the same, each row holding the differences of neighbouring samples
};

struct BlendKey {
    char key[5];
    BlendMode mode;
};

const BlendKey kBlendKeys[] = {
    {"norm", BlendNormal},   {"mul ", BlendMultiply}, {"diff", BlendDifference}, {"lite", BlendLighten},
    {"dark", BlendDarken},   {"colr", BlendColor},    {"hue ", BlendHue},        {"sat ", BlendSaturation},
    {"lum ", BlendValue},    {"smud", BlendInvert},
};

std::uint32_t ModeOfKey(const std::uint8_t* key)
{
    for (const BlendKey& k : kBlendKeys) {
        if (std::memcmp(k.key, key, 4) == 0)
            return k.mode;
    }
    return BlendNormal;
}

const char* KeyOfMode(std::uint32_t mode)
{
    for (const BlendKey& k : kBlendKeys) {
        if (k.mode == mode)
            return k.key;
    }
    return "norm";
}

// The first max bytes of a text, shortened so that no UTF-8 character is cut in two.
std::string CutText(const std::string& text, std::size_t max)
{
    if (text.size() <= max)
        return text;
    const auto continuation = [&](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
    std::size_t cut = max;
    while (cut > 0 && max - cut < 3 && continuation(cut))
        --cut;
    if (continuation(cut))
        cut = max; // not UTF-8: cut at the byte count
    return text.substr(0, cut);
}

// Buffered reading of the file with positions counted from where the stream started, so the
// sections can be found by their lengths and the channels by their offsets.
class PsdInput {
public:
    explicit PsdInput(GStream& stream) : m_stream(stream), m_base(stream.Tell()), m_buffer(1u << 16)
    {
        const std::int64_t left = stream.BytesLeft();
        m_size = left < 0 ? -1 : left;
    }

    std::int64_t Tell() const { return m_bufferAt + static_cast<std::int64_t>(m_pos); }

    // Bytes from where the stream started to its end, -1 when the stream cannot tell.
    std::int64_t Size() const { return m_size; }

    // True when count bytes can still come from the position (always when the stream cannot tell).
    bool Holds(std::uint64_t count) const
    {
        return m_size < 0 || count <= static_cast<std::uint64_t>(m_size - Tell());
    }

    bool Seek(std::int64_t offset)
    {
        if (offset < 0 || (m_size >= 0 && offset > m_size) || m_base + offset > kMaxPosition)
            return false;
        if (!m_failed && offset >= m_bufferAt && offset <= m_bufferAt + static_cast<std::int64_t>(m_end)) {
            m_pos = static_cast<std::size_t>(offset - m_bufferAt);
            return true;
        }
        if (!m_stream.Seek(static_cast<std::int32_t>(m_base + offset), 0))
            return false;
        m_bufferAt = offset;
        m_pos = m_end = 0;
        m_failed = false;
        return true;
    }

    bool Skip(std::uint64_t count)
    {
        return count <= static_cast<std::uint64_t>(kMaxPosition) && Holds(count)
               && Seek(Tell() + static_cast<std::int64_t>(count));
    }

    // The next byte, or -1 at the end of the data.
    int Get()
    {
        if (m_pos == m_end && !Fill())
            return -1;
        return m_buffer[m_pos++];
    }

    // Exactly count bytes, else false.
    bool Read(std::uint8_t* dst, std::size_t count)
    {
        if (count == 0)
            return true;
        const std::size_t buffered = std::min(count, m_end - m_pos);
        std::memcpy(dst, m_buffer.data() + m_pos, buffered);
        m_pos += buffered;
        dst += buffered;
        count -= buffered;
        if (count == 0)
            return true;
        if (m_failed || !Holds(count))
            return false;
        if (count < m_buffer.size()) {
            if (!Fill() || m_end < count)
                return false;
            std::memcpy(dst, m_buffer.data(), count);
            m_pos = count;
            return true;
        }
        // Large blocks go straight from the stream.
        m_bufferAt += static_cast<std::int64_t>(m_end);
        m_pos = m_end = 0;
        while (count > 0) {
            const auto step = static_cast<std::int32_t>(std::min(count, kChunkBytes));
            if (m_stream.Read(dst, step) != step || m_stream.HasError()) {
                m_failed = true;
                return false;
            }
            m_bufferAt += step;
            dst += step;
            count -= static_cast<std::size_t>(step);
        }
        return true;
    }

    bool ReadU16(std::uint16_t& v)
    {
        std::uint8_t b[2];
        if (!Read(b, 2))
            return false;
        v = lw::LoadBE16(b);
        return true;
    }

    bool ReadU32(std::uint32_t& v)
    {
        std::uint8_t b[4];
        if (!Read(b, 4))
            return false;
        v = lw::LoadBE32(b);
        return true;
    }

private:
    bool Fill()
    {
        if (m_failed || m_stream.HasError())
            return false;
        m_bufferAt += static_cast<std::int64_t>(m_end);
        m_pos = m_end = 0;
        const std::int32_t got = m_stream.Read(m_buffer.data(), static_cast<std::int32_t>(m_buffer.size()));
        if (got <= 0)
            return false;
        m_end = static_cast<std::size_t>(got);
        return true;
    }

    GStream& m_stream;
    std::int64_t m_base;
    std::int64_t m_size = -1;      // bytes from the base to the end, -1 unknown
    std::vector<std::uint8_t> m_buffer;
    std::int64_t m_bufferAt = 0;   // position of m_buffer[0]
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_failed = false;         // a direct read failed: the stream position is unknown until a seek
};

// Bytes held in memory, read like the file.
class MemoryInput {
public:
    MemoryInput(const std::uint8_t* data, std::size_t size) : m_p(data), m_end(data + size) {}

    int Get() { return m_p < m_end ? *m_p++ : -1; }

    bool Read(std::uint8_t* dst, std::size_t count)
    {
        if (count > static_cast<std::size_t>(m_end - m_p))
            return false;
        std::memcpy(dst, m_p, count);
        m_p += count;
        return true;
    }

    bool Skip(std::size_t count)
    {
        if (count > static_cast<std::size_t>(m_end - m_p))
            return false;
        m_p += count;
        return true;
    }

private:
    const std::uint8_t* m_p;
    const std::uint8_t* m_end;
};

// Rows of a channel stored as one zlib stream: each call inflates the next row. The stream reads
// only the channel's own bytes, and a row is taken only when the stream gave all of it; one that
// ends early (cut off or damaged data) ends the channel there.
class ZipRowsPSD {
public:
    ZipRowsPSD(const std::uint8_t* data, std::size_t size, bool predicted) : m_predicted(predicted)
    {
        m_stream.next_in = const_cast<Bytef*>(data);
        // Channel lengths are 32-bit fields, so the count fits zlib's.
        m_stream.avail_in = static_cast<uInt>(size);
        m_live = inflateInit(&m_stream) == Z_OK;
        m_started = m_live;
    }
    ~ZipRowsPSD() { Close(); }
    ZipRowsPSD(const ZipRowsPSD&) = delete;
    ZipRowsPSD& operator=(const ZipRowsPSD&) = delete;

    // Whether zlib could start (memory).
    bool Started() const { return m_started; }

    bool Row(std::uint8_t* dst, std::size_t count)
    {
        if (!m_live)
            return false;
        m_stream.next_out = dst;
        std::size_t left = count;
        while (left > 0) {
            const uInt step = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
            m_stream.avail_out = step;
            const int result = inflate(&m_stream, Z_SYNC_FLUSH);
            left -= step - m_stream.avail_out;
            // The stream's end, damaged data or no input left before the row is whole.
            if (left > 0 && (result != Z_OK || m_stream.avail_in == 0)) {
                Close();
                return false;
            }
        }
        if (m_predicted)
            for (std::size_t x = 1; x < count; ++x)
                dst[x] = static_cast<std::uint8_t>(dst[x] + dst[x - 1]);
        return true;
    }

private:
    void Close()
    {
        if (m_live)
            inflateEnd(&m_stream);
        m_live = false;
    }

    z_stream m_stream{};
    bool m_live = false;
    bool m_started = false;
    bool m_predicted = false;
};

// One row of count bytes from PackBits data; every row stands on its own. A literal longer than
// what is left of the row ends the row without being taken (the rest of the row is 0). False when
// the data ended first.
template <class Input>
bool UnpackRow(Input& in, std::uint8_t* row, std::size_t count)
{
    std::size_t filled = 0;
    while (filled < count) {
        const int n = in.Get();
        if (n < 0)
            return false;
        if (n == 128)
            continue;
        if (n < 128) {
            const std::size_t length = static_cast<std::size_t>(n) + 1;
            if (length > count - filled) {
                std::memset(row + filled, 0, count - filled);
                return true;
            }
            if (!in.Read(row + filled, length))
                return false;
            filled += length;
            continue;
        }
        const int v = in.Get();
        if (v < 0)
            return false;
        const std::size_t length = std::min<std::size_t>(257 - static_cast<std::size_t>(n), count - filled);
        std::memset(row + filled, v, length);
        filled += length;
    }
    return true;
}

// PackBits packets of one row: runs of 2 to 128 equal bytes, literals of up to 128 bytes that
// stop before a pair of equal bytes. Rows never share a packet.
std::size_t PackRow(const std::uint8_t* src, std::size_t count, std::uint8_t* out)
{
    std::uint8_t* o = out;
    std::size_t i = 0;
    while (i < count) {
        const std::uint8_t c = src[i];
        std::size_t run = 1;
        while (i + run < count && run < 128 && src[i + run] == c)
            ++run;
        if (run >= 2) {
            *o++ = static_cast<std::uint8_t>(257 - run);
            *o++ = c;
            i += run;
            continue;
        }
        std::size_t length = 1;
        while (i + length < count && length < 128) {
            const std::uint8_t next = src[i + length];
            if (next == src[i + length - 1] || (i + length + 1 < count && src[i + length + 1] == next))
                break;
            ++length;
        }
        *o++ = static_cast<std::uint8_t>(length - 1);
        std::memcpy(o, src + i, length);
        o += length;
        i += length;
    }
    return static_cast<std::size_t>(o - out);
}

// The most bytes PackRow can give for a row: a single byte before every pair (4 bytes for 3) is
// the worst case.
std::size_t PackedBound(std::size_t count)
{
    return count + count / 3 + 2;
}

struct ChannelInfo {
    std::int16_t id = 0;
    std::uint32_t length = 0; // compression field and data
};

struct LayerRecord {
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;
    std::vector<ChannelInfo> channels;
    std::uint32_t blendMode = BlendNormal;
    std::uint8_t opacity = 255;
    std::uint8_t flags = 0;
    std::string name;
    std::int64_t dataAt = 0; // where its first channel's data starts

    bool IsEmpty() const { return bottom == top || right == left; }
    std::int64_t Width() const { return std::int64_t{right} - left; }
    std::int64_t Height() const { return std::int64_t{bottom} - top; }
};

struct PsdInfo {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint16_t channelCount = 0;
    std::uint16_t mode = 0;
    std::uint16_t colorMode = 0;
    std::uint32_t palette[256] = {}; // grey, duotone and indexed values as 0xFFRRGGBB
    std::uint32_t xDpi = 0;
    std::uint32_t yDpi = 0;
    std::vector<LayerRecord> records;
    std::int64_t mergedAt = 0; // the merged image's compression field
};

GImageStatus ReadFileHeader(PsdInput& in, PsdInfo& info)
{
    std::uint8_t h[GImageLoaderPSD::HeaderSize];
    if (!in.Read(h, sizeof h))
        return ImgReadWriteError;
    if (std::memcmp(h, "8BPS", 4) != 0)
        return ImgBadSignature;
    info.channelCount = lw::LoadBE16(h + 12);
    info.height = lw::LoadBE32(h + 14);
    info.width = lw::LoadBE32(h + 18);
    const unsigned depth = lw::LoadBE16(h + 22);
    info.mode = lw::LoadBE16(h + 24);
    switch (info.mode) {
    case kBitmap: info.colorMode = 101; break;
    case kGrey: info.colorMode = depth == 8 ? 208 : 0; break;
    case kIndexed: info.colorMode = 108; break;
    case kRgb: info.colorMode = depth == 8 ? 24 : 0; break;
    case kDuotone: info.colorMode = depth == 8 ? 108 : 0; break;
    default: info.colorMode = 0; break;
    }
    if (info.colorMode == 0)
        return ImgUnsupported;
    const GImageStatus size = CheckImageSize(info.width, info.height);
    if (size != ImgOk)
        return size;
    // The merged image holds at least the planes that are read.
    if (info.channelCount < (info.mode == kRgb ? 3 : 1))
        return ImgInvalidHeader;
    return ImgOk;
}

// The colour mode data: an indexed picture's palette when it is 768 bytes long (red, green and
// blue planes); every other picture, and an indexed one without such a palette, uses grey levels.
GImageStatus ReadColourModeData(PsdInput& in, PsdInfo& info)
{
    std::uint32_t length = 0;
    if (!in.ReadU32(length))
        return ImgReadWriteError;
    for (std::uint32_t v = 0; v < 256; ++v)
        info.palette[v] = kOpaqueGImageLoaderPSD | v * 0x010101u;
    if (info.mode != kIndexed || length != kPaletteBytesGImageLoaderPSD)
        return in.Skip(length) ? ImgOk : ImgReadWriteError;
    std::uint8_t rgb[kPaletteBytesGImageLoaderPSD];
    if (!in.Read(rgb, sizeof rgb))
        return ImgReadWriteError;
    for (int v = 0; v < 256; ++v)
        info.palette[v] = kOpaqueGImageLoaderPSD | (std::uint32_t{rgb[v]} << 16) | (std::uint32_t{rgb[256 + v]} << 8) | rgb[512 + v];
    return ImgOk;
}

// The resource blocks up to end: only the resolution block is used. A block of another signature,
// or one that does not fit the section, ends the walk.
void ReadResources(PsdInput& in, std::int64_t end, PsdInfo& info)
{
    while (end - in.Tell() >= 12) {
        std::uint8_t head[6];
        if (!in.Read(head, sizeof head) || std::memcmp(head, "8BIM", 4) != 0)
            return;
        const std::uint16_t id = lw::LoadBE16(head + 4);
        const int nameLength = in.Get();
        if (nameLength < 0)
            return;
        // The length byte and the name together take an even number of bytes.
        const std::int64_t nameBytes = nameLength + ((nameLength & 1) == 0 ? 1 : 0);
        std::uint32_t size = 0;
        if (end - in.Tell() < nameBytes + 4 || !in.Skip(static_cast<std::uint64_t>(nameBytes)) || !in.ReadU32(size))
            return;
        const std::int64_t dataAt = in.Tell();
        const std::int64_t next = dataAt + size + (size & 1);
        if (next > end)
            return;
        if (id == kResolutionId && size >= 16) {
            std::uint8_t r[16];
            if (!in.Read(r, sizeof r))
                return;
            info.xDpi = lw::LoadBE32(r) >> 16;
            info.yDpi = lw::LoadBE32(r + 8) >> 16;
        }
        if (!in.Seek(next))
            return;
    }
}

// One layer record, which must end before end.
GImageStatus ReadLayerRecord(PsdInput& in, std::int64_t end, LayerRecord& record)
{
    const auto fits = [&](std::uint64_t count) { return count <= static_cast<std::uint64_t>(end - in.Tell()); };
    std::uint8_t head[18];
    if (!fits(sizeof head))
        return ImgInvalidHeader;
    if (!in.Read(head, sizeof head))
        return ImgReadWriteError;
    record.top = static_cast<std::int32_t>(lw::LoadBE32(head));
    record.left = static_cast<std::int32_t>(lw::LoadBE32(head + 4));
    record.bottom = static_cast<std::int32_t>(lw::LoadBE32(head + 8));
    record.right = static_cast<std::int32_t>(lw::LoadBE32(head + 12));
    if (record.bottom < record.top || record.right < record.left)
        return ImgInvalidHeader;
    const std::uint16_t channelCount = lw::LoadBE16(head + 16);
    if (!fits(std::uint64_t{channelCount} * 6))
        return ImgInvalidHeader;
    record.channels.resize(channelCount);
    for (ChannelInfo& channel : record.channels) {
        std::uint8_t entry[6];
        if (!in.Read(entry, sizeof entry))
            return ImgReadWriteError;
        channel.id = static_cast<std::int16_t>(lw::LoadBE16(entry));
        channel.length = lw::LoadBE32(entry + 2);
    }

    std::uint8_t blend[16];
    if (!fits(sizeof blend))
        return ImgInvalidHeader;
    if (!in.Read(blend, sizeof blend))
        return ImgReadWriteError;
    record.blendMode = ModeOfKey(blend + 4);
    record.opacity = blend[8];
    record.flags = blend[10];
    const std::uint32_t extraLength = lw::LoadBE32(blend + 12);
    if (!fits(extraLength))
        return ImgInvalidHeader;
    const std::int64_t extraEnd = in.Tell() + extraLength;

    // Mask data and blending ranges (each a length and its bytes), the name, then the rest.
    const auto take = [&](std::uint64_t count) { return count <= static_cast<std::uint64_t>(extraEnd - in.Tell()); };
    for (int block = 0; block < 2; ++block) {
        std::uint32_t length = 0;
        if (!take(4) || !in.ReadU32(length) || !take(length) || !in.Skip(length))
            return ImgInvalidHeader;
    }
    const int nameLength = take(1) ? in.Get() : -1;
    if (nameLength < 0 || !take(static_cast<std::uint64_t>(nameLength)))
        return ImgInvalidHeader;
    char name[256];
    if (!in.Read(reinterpret_cast<std::uint8_t*>(name), static_cast<std::size_t>(nameLength)))
        return ImgReadWriteError;
    record.name = CutText(std::string(name, strnlen(name, static_cast<std::size_t>(nameLength))),
                          GImageLoaderPSD::MaxReadName);
    return in.Seek(extraEnd) ? ImgOk : ImgReadWriteError;
}

// The layer records of the layer section that ends at sectionEnd, and where each record's channel
// data starts. Every count and length must fit the section.
GImageStatus ReadLayerRecords(PsdInput& in, std::int64_t sectionEnd, PsdInfo& info)
{
    std::uint32_t infoLength = 0;
    if (sectionEnd - in.Tell() < 4)
        return ImgInvalidHeader;
    if (!in.ReadU32(infoLength))
        return ImgReadWriteError;
    // A section with no layer information holds only masks or further data: no records.
    if (infoLength == 0)
        return ImgOk;
    if (infoLength < 2 || infoLength > sectionEnd - in.Tell())
        return ImgInvalidHeader;
    const std::int64_t end = in.Tell() + infoLength;
    std::uint16_t rawCount = 0;
    if (!in.ReadU16(rawCount))
        return ImgReadWriteError;
    const int count = std::abs(static_cast<int>(static_cast<std::int16_t>(rawCount)));
    for (int i = 0; i < count; ++i) {
        LayerRecord record;
        const GImageStatus status = ReadLayerRecord(in, end, record);
        if (status != ImgOk)
            return status;
        info.records.push_back(std::move(record));
    }
    std::int64_t dataAt = in.Tell();
    for (LayerRecord& record : info.records) {
        record.dataAt = dataAt;
        for (const ChannelInfo& channel : record.channels)
            dataAt += channel.length;
        if (dataAt > end)
            return ImgInvalidHeader;
    }
    return ImgOk;
}

// Everything before the merged image: header, colour mode data, resources and layer records.
GImageStatus ReadPsd(PsdInput& in, PsdInfo& info)
{
    GImageStatus status = ReadFileHeader(in, info);
    if (status == ImgOk)
        status = ReadColourModeData(in, info);
    if (status != ImgOk)
        return status;

    std::uint32_t length = 0;
    if (!in.ReadU32(length) || !in.Holds(length))
        return ImgReadWriteError;
    const std::int64_t resourcesEnd = in.Tell() + length;
    ReadResources(in, resourcesEnd, info);
    if (!in.Seek(resourcesEnd) || !in.ReadU32(length) || !in.Holds(length))
        return ImgReadWriteError;
    const std::int64_t layersEnd = in.Tell() + length;
    info.mergedAt = layersEnd;
    if (length != 0 && info.mode != kBitmap) {
        status = ReadLayerRecords(in, layersEnd, info);
        if (status != ImgOk)
            return status;
    }
    return in.Seek(layersEnd) ? ImgOk : ImgReadWriteError;
}

// A layer description and the record whose channels fill it (-1: none).
struct PlannedLayer {
    int record = -1;
    GLayerDesc desc;
};

GLayerDesc DescOfRecord(const LayerRecord& record, int index)
{
    GLayerDesc desc;
    desc.width = static_cast<std::uint32_t>(record.Width());
    desc.height = static_cast<std::uint32_t>(record.Height());
    desc.x = record.left;
    desc.y = record.top;
    desc.visible = (record.flags & kHiddenFlag) ? 0 : 1;
    desc.blendMode = record.blendMode;
    desc.transparency = ((255 - record.opacity) * 100 + 50) / 255;
    if (record.name.empty())
        desc.name.Format("Objekt %d", index);
    else
        desc.name = record.name.c_str();
    return desc;
}

// The layer descriptions of the file. Without layer records: the merged image. With them: one
// description for every non-empty record; record 0 covering the canvas and shown gives the canvas
// itself, and when the first non-empty record does not cover the canvas, is hidden (the canvas
// is always shown) or there is none, a transparent canvas comes first so every record keeps its
// place and its visibility.
std::vector<PlannedLayer> PlanLayers(const PsdInfo& info)
{
    GLayerDesc canvas;
    canvas.width = static_cast<std::uint32_t>(info.width);
    canvas.height = static_cast<std::uint32_t>(info.height);
    std::vector<PlannedLayer> plan;
    const std::vector<LayerRecord>& records = info.records;
    if (records.empty()) {
        plan.push_back({-1, canvas});
        return plan;
    }
    const auto isCanvas = [&](const LayerRecord& r) {
        return r.top == 0 && r.left == 0 && r.Width() == info.width && r.Height() == info.height
               && !(r.flags & kHiddenFlag);
    };
    const auto first = std::find_if(records.begin(), records.end(), [](const LayerRecord& r) { return !r.IsEmpty(); });
    if (first == records.end() || !isCanvas(*first))
        plan.push_back({-1, canvas});
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].IsEmpty())
            continue;
        const int index = static_cast<int>(i);
        if (i == 0 && isCanvas(records[0]))
            plan.push_back({index, canvas});
        else
            plan.push_back({index, DescOfRecord(records[i], index)});
    }
    return plan;
}

GImageStatus CheckPlan(const std::vector<PlannedLayer>& plan)
{
    GLayerDescs descs;
    for (const PlannedLayer& layer : plan)
        descs.push_back(layer.desc);
    return CheckLayerSizes(descs);
}

// Rows of the merged image: the planes that are read (RGB: red, green, blue; otherwise one) and
// the bytes of one plane row.
int MergedPlanes(const PsdInfo& info)
{
    return info.mode == kRgb ? 3 : 1;
}

std::size_t MergedRowBytes(const PsdInfo& info)
{
    const auto width = static_cast<std::size_t>(info.width);
    return info.mode == kBitmap ? (width + 7) / 8 : width;
}


// The merged image's compression, leaving the input at its row table or first row.
GImageStatus ReadMergedCompression(PsdInput& in, const PsdInfo& info, std::uint16_t& compression)
{
    if (!in.Seek(info.mergedAt) || !in.ReadU16(compression))
        return ImgReadWriteError;
    return compression == kRaw || compression == kPackBits ? ImgOk : ImgUnsupported;
}

// One merged row of 32-bit pixels from its plane rows (planes one after the other in rows).
void ComposeMergedRow(const PsdInfo& info, const std::uint8_t* rows, std::uint8_t* dst)
{
    const std::int64_t width = info.width;
    if (info.mode == kRgb) {
        const std::size_t line = static_cast<std::size_t>(width);
        for (std::int64_t x = 0; x < width; ++x)
            StorePixel(dst + 4 * x, kOpaqueGImageLoaderPSD | (std::uint32_t{rows[x]} << 16) | (std::uint32_t{rows[line + x]} << 8)
                                        | rows[2 * line + x]);
    } else if (info.mode == kBitmap) {
        for (std::int64_t x = 0; x < width; ++x)
            StorePixel(dst + 4 * x, (rows[x >> 3] >> (7 - (x & 7))) & 1 ? kOpaqueGImageLoaderPSD : 0xFFFFFFFFu);
    } else {
        for (std::int64_t x = 0; x < width; ++x)
            StorePixel(dst + 4 * x, info.palette[rows[x]]);
    }
}

// The most bytes one PackBits row can give from the longest row length of the table.
constexpr std::size_t kMaxUnpackedRow = std::size_t{kMaxRowCount} / 2 * 128;

// The reduced copy, always from the merged image. Only the sampled rows are read: raw rows by
// their offsets, PackBits rows by the row-length table, each decoded from its own bytes. Row
// memory is taken only once the file can hold a row.
GImageStatus MergedThumbnail(PsdInput& in, const PsdInfo& info, ThumbnailRequest& request)
{
    std::uint16_t compression = 0;
    const GImageStatus status = ReadMergedCompression(in, info, compression);
    if (status != ImgOk)
        return status;
    FitThumbnail(info.width, info.height, request.boxWidth, request.boxHeight, request.resultWidth, request.resultHeight);
    const ThumbnailSampler sampler(info.width, info.height, request.resultWidth, request.resultHeight);
    const int planes = MergedPlanes(info);
    const std::size_t rowBytes = MergedRowBytes(info);
    const std::uint64_t height = static_cast<std::uint64_t>(info.height);

    std::vector<std::uint8_t> rows;
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint8_t> table;
    std::vector<std::uint8_t> packed;
    const std::uint64_t tableBytes = compression == kPackBits ? 2 * height * info.channelCount : 0;
    if (!in.Holds(tableBytes) || (compression == kRaw ? !in.Holds(rowBytes) : rowBytes > kMaxUnpackedRow))
        return ImgReadWriteError;
    try {
        table.resize(static_cast<std::size_t>(tableBytes));
        rows.assign(rowBytes * static_cast<std::size_t>(planes), 0);
        pixels.resize(static_cast<std::size_t>(info.width));
        packed.resize(compression == kPackBits ? kMaxRowCount : 0);
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    if (compression == kPackBits && !in.Read(table.data(), table.size()))
        return ImgReadWriteError;
    const std::int64_t dataAt = in.Tell();
    const auto rowLength = [&](std::uint64_t entry) { return lw::LoadBE16(table.data() + 2 * entry); };
    // PackBits: each plane's next unread row and where it starts.
    std::int64_t cursorRow[3] = {};
    std::int64_t cursorAt[3] = {dataAt, dataAt, dataAt};
    if (compression == kPackBits) {
        for (int p = 1; p < planes; ++p) {
            cursorAt[p] = cursorAt[p - 1];
            for (std::uint64_t y = 0; y < height; ++y)
                cursorAt[p] += rowLength((p - 1) * height + y);
        }
    }
    for (std::int32_t j = 0; j < sampler.ResultHeight(); ++j) {
        const std::int64_t source = sampler.SourceRow(j);
        for (int p = 0; p < planes; ++p) {
            std::uint8_t* row = rows.data() + rowBytes * static_cast<std::size_t>(p);
            if (compression == kRaw) {
                if (!in.Seek(dataAt + (p * info.height + source) * static_cast<std::int64_t>(rowBytes))
                    || !in.Read(row, rowBytes))
                    return ImgReadWriteError;
                continue;
            }
            for (; cursorRow[p] < source; ++cursorRow[p])
                cursorAt[p] += rowLength(static_cast<std::uint64_t>(p) * height + static_cast<std::uint64_t>(cursorRow[p]));
            const std::size_t length = rowLength(static_cast<std::uint64_t>(p) * height + static_cast<std::uint64_t>(source));
            if (!in.Seek(cursorAt[p]) || !in.Read(packed.data(), length))
                return ImgReadWriteError;
            MemoryInput bytes(packed.data(), length);
            if (!UnpackRow(bytes, row, rowBytes))
                return ImgReadWriteError;
        }
        ComposeMergedRow(info, rows.data(), reinterpret_cast<std::uint8_t*>(pixels.data()));
        sampler.SampleRow(pixels.data(), request.buffer + j * static_cast<std::int64_t>(request.boxWidth));
        codecio::TickOfDecodedRow();
    }
    return ImgOk;
}

// Counts rows for the progress listener.
class RowProgress {
public:
    RowProgress(GProgressListener* listener, std::uint64_t total) : m_listener(listener)
    {
        if (m_listener)
            m_listener->Begin(static_cast<unsigned>(total));
    }
    void Step(std::uint64_t rows = 1)
    {
        m_done += rows;
        if (m_listener)
            m_listener->Step(static_cast<unsigned>(m_done));
    }

private:
    GProgressListener* m_listener;
    std::uint64_t m_done = 0;
};

// The merged image into the picture's one layer: every plane row must be there.
GImageStatus ReadMerged(PsdInput& in, const PsdInfo& info, GLayerDesc& layer, GProgressListener* listener)
{
    std::uint16_t compression = 0;
    const GImageStatus status = ReadMergedCompression(in, info, compression);
    if (status != ImgOk)
        return status;
    const auto height = static_cast<std::uint64_t>(info.height);
    if (compression == kPackBits && !in.Skip(2 * height * info.channelCount))
        return ImgReadWriteError;
    const int planes = MergedPlanes(info);
    const std::size_t rowBytes = MergedRowBytes(info);
    const auto width = static_cast<std::size_t>(info.width);
    std::vector<std::uint8_t> row;
    try {
        row.assign(rowBytes, 0);
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    RowProgress progress(listener, height * static_cast<std::uint64_t>(planes));
    for (int p = 0; p < planes; ++p) {
        for (std::uint64_t y = 0; y < height; ++y) {
            if (!(compression == kRaw ? in.Read(row.data(), rowBytes) : UnpackRow(in, row.data(), rowBytes)))
                return ImgReadWriteError;
            std::uint8_t* dst = layer.pixels + y * width * 4;
            if (info.mode != kRgb) {
                ComposeMergedRow(info, row.data(), dst);
            } else if (p == 0) {
                for (std::size_t x = 0; x < width; ++x)
                    StorePixel(dst + 4 * x, kOpaqueGImageLoaderPSD | (std::uint32_t{row[x]} << 16));
            } else {
                const int byte = 2 - p; // green to byte 1, blue to byte 0
                for (std::size_t x = 0; x < width; ++x)
                    dst[4 * x + static_cast<std::size_t>(byte)] = row[x];
            }
            progress.Step();
        }
    }
    return ImgOk;
}

// Where a channel's values go in a pixel: bytes 0 to 3, kThroughPalette for the colour of a
// grey, duotone or indexed picture, or -1 for a channel that is passed over (user masks, spot and
// further channels).
constexpr int kThroughPalette = 4;

int TargetOfChannel(const PsdInfo& info, std::int16_t id)
{
    if (id == kAlphaId)
        return 3;
    if (info.mode == kRgb)
        return id >= 0 && id <= 2 ? 2 - id : -1;
    return id == 0 ? kThroughPalette : -1;
}

// The pixels of a width x height layer that a channel of dataBytes bytes after its compression
// field can fill, at the densest its own coding packs them, in the whole rows the decode takes:
// raw rows a byte a pixel; PackBits rows behind their row-length table, two bytes for a run of
// 128 pixels and one for a row's last stretch below 128 (a literal longer than the rest of the
// row ends it); a zlib stream deflate's densest. 0 for a coding the decode does not know.
std::uint64_t FedPixelsOfChannel(std::uint16_t compression, std::uint64_t dataBytes, std::uint64_t width,
                                 std::uint64_t height)
{
    std::uint64_t rows = 0;
    switch (compression) {
    case kRaw:
        rows = dataBytes / width;
        break;
    case kPackBits: {
        const std::uint64_t table = 2 * height;
        const std::uint64_t rowBytes = width / 128 * 2 + (width % 128 != 0 ? 1 : 0);
        rows = dataBytes < table ? 0 : (dataBytes - table) / rowBytes;
        break;
    }
    case kZip:
    case kZipPredicted:
        rows = dataBytes > UINT64_MAX / DeflateMostBytesPerByte ? height : dataBytes * DeflateMostBytesPerByte / width;
        break;
    default:
        return 0;
    }
    return std::min(rows, height) * width;
}

// The least bytes of the merged image's data (after its compression field) that fill the canvas:
// the planes that are read, as raw rows, as the row-length table and a PackBits run of 128 bytes
// for every two, or at deflate's densest.
std::uint64_t LeastMergedBytes(const PsdInfo& info, std::uint16_t compression)
{
    const auto height = static_cast<std::uint64_t>(info.height);
    const std::uint64_t rowBytes = MergedRowBytes(info);
    const auto planes = static_cast<std::uint64_t>(MergedPlanes(info));
    if (compression == kPackBits)
        return 2 * height * info.channelCount + planes * height * (rowBytes / 128 * 2 + (rowBytes % 128 != 0 ? 1 : 0));
    if (compression == kRaw)
        return planes * height * rowBytes;
    return std::max<std::uint64_t>(1, planes * height * rowBytes / DeflateMostBytesPerByte);
}

// What the file's bytes fill of the planned layers, told as the pixels that no byte of it fills
// (the read's position is left anywhere). Only pixel data pays: the header, colour mode data,
// image resources, layer records and padding fill nothing. A layer of a record is filled by its
// channels that are read, each by its own bytes at its own coding's densest (FedPixelsOfChannel):
// a record with none of them (no channel, or only channels that are passed over) fills nothing.
// The merged image, or the canvas of records that do not cover it (a genuine file holds the merged
// image of its canvas), is filled by the merged image's bytes, the share of LeastMergedBytes they
// hold. A stream that cannot tell its size fills what its lengths declare.
GFillDemand FillDemandOfPsd(PsdInput& in, const PsdInfo& info, const std::vector<PlannedLayer>& plan,
                            std::uint16_t mergedCompression)
{
    std::uint64_t pixels = 0;
    std::uint64_t filled = 0;
    for (const PlannedLayer& layer : plan) {
        const std::uint64_t area = layer.desc.PixelCount();
        pixels += area;
        if (layer.record < 0) {
            const std::int64_t dataAt = info.mergedAt + 2;
            if (in.Size() < 0) {
                filled += area;
                continue;
            }
            const std::uint64_t held = in.Size() > dataAt ? static_cast<std::uint64_t>(in.Size() - dataAt) : 0;
            const std::uint64_t least = LeastMergedBytes(info, mergedCompression);
            filled += held >= least ? area
                                    : static_cast<std::uint64_t>(static_cast<double>(area) * static_cast<double>(held)
                                                                 / static_cast<double>(least));
            continue;
        }
        const LayerRecord& record = info.records[static_cast<std::size_t>(layer.record)];
        std::uint64_t fed = 0;
        std::int64_t at = record.dataAt;
        for (const ChannelInfo& channel : record.channels) {
            const std::int64_t start = at;
            at += channel.length;
            std::uint16_t compression = 0;
            if (TargetOfChannel(info, channel.id) < 0 || channel.length < 2 || !in.Seek(start) || !in.ReadU16(compression))
                continue;
            fed = std::max(fed, FedPixelsOfChannel(compression, channel.length - 2, layer.desc.width, layer.desc.height));
        }
        filled += std::min(fed, area);
    }
    return {0, pixels - std::min(pixels, filled)};
}

void StoreChannelRow(const PsdInfo& info, int target, const std::uint8_t* values, std::uint8_t* dst, std::size_t width)
{
    if (target != kThroughPalette) {
        for (std::size_t x = 0; x < width; ++x)
            dst[4 * x + static_cast<std::size_t>(target)] = values[x];
        return;
    }
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint32_t colour = info.palette[values[x]];
        dst[4 * x] = static_cast<std::uint8_t>(colour);
        dst[4 * x + 1] = static_cast<std::uint8_t>(colour >> 8);
        dst[4 * x + 2] = static_cast<std::uint8_t>(colour >> 16);
    }
}

// The channels of one record into its layer. Each channel is read from its own start and decodes
// at most its own bytes; rows its data does not reach keep what they held.
GImageStatus DecodeRecord(PsdInput& in, const PsdInfo& info, const LayerRecord& record, GLayerDesc& layer,
                          RowProgress& progress)
{
    const std::size_t width = layer.width;
    const std::uint64_t height = layer.height;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> row;
    try {
        row.resize(width);
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    bool alpha = false;
    std::int64_t at = record.dataAt;
    for (const ChannelInfo& channel : record.channels) {
        const std::int64_t start = at;
        at += channel.length;
        const int target = TargetOfChannel(info, channel.id);
        if (target < 0 || channel.length < 2) {
            progress.Step(height);
            continue;
        }
        try {
            data.resize(channel.length);
        } catch (const std::bad_alloc&) {
            return ImgNoMemory;
        }
        if (!in.Seek(start) || !in.Read(data.data(), data.size()))
            return ImgReadWriteError;
        const std::uint16_t compression = lw::LoadBE16(data.data());
        if (compression != kRaw && compression != kPackBits && compression != kZip && compression != kZipPredicted)
            return ImgUnsupported;
        alpha = alpha || target == 3;
        // Rows the channel's data does not reach keep what they held.
        std::uint64_t y = 0;
        if (compression == kZip || compression == kZipPredicted) {
            ZipRowsPSD rows(data.data() + 2, data.size() - 2, compression == kZipPredicted);
            if (!rows.Started())
                return ImgNoMemory;
            for (; y < height && rows.Row(row.data(), width); ++y) {
                StoreChannelRow(info, target, row.data(), layer.pixels + y * width * 4, width);
                progress.Step();
            }
            progress.Step(height - y);
            continue;
        }
        MemoryInput values(data.data() + 2, data.size() - 2);
        if (compression == kRaw || values.Skip(static_cast<std::size_t>(2 * height))) {
            for (; y < height; ++y) {
                const bool complete = compression == kRaw ? values.Read(row.data(), width) : UnpackRow(values, row.data(), width);
                if (!complete)
                    break;
                StoreChannelRow(info, target, row.data(), layer.pixels + y * width * 4, width);
                progress.Step();
            }
        }
        progress.Step(height - y);
    }
    if (!alpha) {
        const std::uint64_t count = layer.PixelCount();
        for (std::uint64_t i = 0; i < count; ++i)
            layer.pixels[4 * i + 3] = 255;
    }
    return ImgOk;
}

// Buffered writing with the position counted from where the stream started, and patching of
// fields written earlier (lengths known only after the data).
class PsdOutput {
public:
    explicit PsdOutput(GStream& stream) : m_stream(stream), m_base(stream.Tell()) { m_buffer.reserve(kChunkBytes); }

    std::int64_t Tell() const { return m_written + static_cast<std::int64_t>(m_buffer.size()); }
    bool Ok() const { return m_ok; }

    void Write(const void* data, std::size_t count)
    {
        if (m_buffer.size() + count > kChunkBytes)
            Drain();
        if (count >= kChunkBytes) {
            m_ok = m_ok && WriteAll(data, count);
            m_written += static_cast<std::int64_t>(count);
            return;
        }
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_buffer.insert(m_buffer.end(), p, p + count);
    }

    void U8(std::uint32_t v)
    {
        const auto b = static_cast<std::uint8_t>(v);
        Write(&b, 1);
    }
    void U16(std::uint32_t v)
    {
        std::uint8_t b[2];
        lw::StoreBE16(b, v);
        Write(b, 2);
    }
    void U32(std::uint32_t v)
    {
        std::uint8_t b[4];
        lw::StoreBE32(b, v);
        Write(b, 4);
    }

    // Overwrites count bytes written earlier at position at.
    void Patch(std::int64_t at, const void* data, std::size_t count)
    {
        if (at >= m_written) {
            std::memcpy(m_buffer.data() + (at - m_written), data, count);
            return;
        }
        Drain();
        m_ok = m_ok && SeekTo(at) && WriteAll(data, count) && SeekTo(m_written);
    }

    void PatchU32(std::int64_t at, std::uint32_t v)
    {
        std::uint8_t b[4];
        lw::StoreBE32(b, v);
        Patch(at, b, 4);
    }

    bool Finish()
    {
        Drain();
        return m_ok && m_stream.Flush() && !m_stream.HasError();
    }

private:
    void Drain()
    {
        m_ok = m_ok && WriteAll(m_buffer.data(), m_buffer.size());
        m_written += static_cast<std::int64_t>(m_buffer.size());
        m_buffer.clear();
    }

    bool WriteAll(const void* data, std::size_t count)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        while (count > 0) {
            const auto step = static_cast<std::int32_t>(std::min(count, kChunkBytes));
            if (m_stream.Write(p, step) != step || m_stream.HasError())
                return false;
            p += step;
            count -= static_cast<std::size_t>(step);
        }
        return true;
    }

    bool SeekTo(std::int64_t at)
    {
        return m_base + at <= kMaxPosition && m_stream.Seek(static_cast<std::int32_t>(m_base + at), 0);
    }

    GStream& m_stream;
    std::int64_t m_base;
    std::vector<std::uint8_t> m_buffer;
    std::int64_t m_written = 0;
    bool m_ok = true;
};

// What the writer takes: one or more layers of 32 bits a pixel with their pixels, of sizes the
// reader accepts, whose rectangles and PackBits rows fit the file's fields.
GImageStatus CheckLayersToWrite(const GLayerDescs& layers, bool packBits)
{
    if (layers.empty())
        return ImgLayerCount;
    if (layers.size() > INT16_MAX)
        return ImgInvalidHeader;
    for (const GLayerDesc& desc : layers) {
        if (desc.bitsPerPixel != 32)
            return ImgNot32Bit;
        if (!desc.pixels)
            return ImgNoPixelMemory;
    }
    const GImageStatus sizes = CheckLayerSizes(layers);
    if (sizes != ImgOk)
        return sizes;
    for (const GLayerDesc& desc : layers) {
        if (std::int64_t{desc.x} + desc.width > INT32_MAX || std::int64_t{desc.y} + desc.height > INT32_MAX)
            return ImgInvalidHeader;
        if (packBits && PackedBound(desc.width) > kMaxRowCount)
            return ImgInvalidHeader;
    }
    return ImgOk;
}

// The channels a description is written with: an opaque background as red, green and blue, every
// other layer (and a background with transparent pixels, whose transparency would otherwise be
// lost) with its transparency first. Each id with the pixel byte it comes from.
struct ChannelOut {
    std::int16_t id;
    int byte;
};
constexpr ChannelOut kBackgroundChannels[] = {{0, 2}, {1, 1}, {2, 0}};
constexpr ChannelOut kLayerChannels[] = {{kAlphaId, 3}, {0, 2}, {1, 1}, {2, 0}};

struct ChannelList {
    const ChannelOut* begin;
    std::size_t count;
};

bool HasTransparentPixel(const GLayerDesc& desc)
{
    if (!desc.pixels)
        return false;
    const std::uint64_t count = desc.PixelCount();
    for (std::uint64_t i = 0; i < count; ++i)
        if (desc.pixels[4 * i + 3] != 255)
            return true;
    return false;
}

ChannelList ChannelsOf(std::size_t index, bool backgroundAlpha)
{
    if (index == 0 && !backgroundAlpha)
        return {kBackgroundChannels, std::size(kBackgroundChannels)};
    return {kLayerChannels, std::size(kLayerChannels)};
}

// Writes a layer record; lengthAt receives where each channel's byte length field lies.
void WriteLayerRecord(PsdOutput& out, const GLayerDesc& desc, std::size_t index, bool backgroundAlpha,
                      std::vector<std::int64_t>& lengthAt)
{
    out.U32(static_cast<std::uint32_t>(desc.y));
    out.U32(static_cast<std::uint32_t>(desc.x));
    out.U32(static_cast<std::uint32_t>(desc.y + static_cast<std::int32_t>(desc.height)));
    out.U32(static_cast<std::uint32_t>(desc.x + static_cast<std::int32_t>(desc.width)));
    const ChannelList channels = ChannelsOf(index, backgroundAlpha);
    out.U16(static_cast<std::uint32_t>(channels.count));
    for (std::size_t c = 0; c < channels.count; ++c) {
        out.U16(static_cast<std::uint16_t>(channels.begin[c].id));
        lengthAt.push_back(out.Tell());
        out.U32(static_cast<std::uint32_t>(desc.PixelCount() + 2));
    }
    out.Write("8BIM", 4);
    out.Write(KeyOfMode(desc.blendMode), 4);
    out.U8(static_cast<std::uint32_t>((100 - ClampTransparency(desc.transparency)) * 255 / 100));
    out.U8(0);
    out.U8(desc.visible ? 0 : kHiddenFlag);
    out.U8(0);
    const std::string name = CutText(desc.name.c_str(), GImageLoaderPSD::MaxWrittenName);
    // The name field: a length byte and the name padded with zeros to a multiple of 4 bytes.
    const std::size_t padded = (name.size() + 1 + 3) / 4 * 4 - 1;
    out.U32(static_cast<std::uint32_t>(padded + 9));
    out.U32(0);
    out.U32(0);
    out.U8(static_cast<std::uint32_t>(padded));
    std::uint8_t field[255] = {};
    std::memcpy(field, name.data(), name.size());
    out.Write(field, padded);
}

// The rows of one plane (row(y) gives its width bytes) raw, or PackBits behind a row-length table.
template <class Row>
void WritePlaneRows(PsdOutput& out, std::size_t width, std::uint64_t height, bool packBits, std::vector<std::uint8_t>& packed,
                    std::uint8_t* table, RowProgress& progress, Row row)
{
    for (std::uint64_t y = 0; y < height; ++y) {
        const std::uint8_t* bytes = row(y);
        if (packBits) {
            const std::size_t length = PackRow(bytes, width, packed.data());
            lw::StoreBE16(table + 2 * y, static_cast<std::uint32_t>(length));
            out.Write(packed.data(), length);
        } else {
            out.Write(bytes, width);
        }
        progress.Step();
    }
}

// One channel of a layer: its compression field, then its rows. Returns its byte length.
std::uint64_t WriteChannel(PsdOutput& out, const GLayerDesc& desc, int byte, bool packBits, RowProgress& progress,
                           std::vector<std::uint8_t>& plane, std::vector<std::uint8_t>& packed,
                           std::vector<std::uint8_t>& table)
{
    const std::int64_t start = out.Tell();
    const std::size_t width = desc.width;
    out.U16(packBits ? kPackBits : kRaw);
    const std::int64_t tableAt = out.Tell();
    if (packBits) {
        table.assign(2 * static_cast<std::size_t>(desc.height), 0);
        out.Write(table.data(), table.size());
    }
    WritePlaneRows(out, width, desc.height, packBits, packed, table.data(), progress, [&](std::uint64_t y) {
        const std::uint8_t* src = desc.pixels + y * width * 4 + static_cast<std::size_t>(byte);
        for (std::size_t x = 0; x < width; ++x)
            plane[x] = src[4 * x];
        return plane.data();
    });
    if (packBits)
        out.Patch(tableAt, table.data(), table.size());
    return static_cast<std::uint64_t>(out.Tell() - start);
}

// The layer section of a picture with more than one description, or with a transparent
// background: the records, every channel's data, then the section and layer information lengths.
// A negative layer count says that the merged image's fourth channel is its transparency.
void WriteLayerSection(PsdOutput& out, const GLayerDescs& layers, bool backgroundAlpha, bool mergedAlpha, bool packBits,
                       RowProgress& progress, std::vector<std::uint8_t>& plane, std::vector<std::uint8_t>& packed)
{
    const std::int64_t sectionAt = out.Tell();
    out.U32(0);
    out.U32(0);
    const auto count = static_cast<std::int32_t>(layers.size());
    out.U16(static_cast<std::uint16_t>(mergedAlpha ? -count : count));
    std::vector<std::int64_t> lengthAt;
    for (std::size_t n = 0; n < layers.size(); ++n)
        WriteLayerRecord(out, layers[n], n, backgroundAlpha, lengthAt);
    std::vector<std::uint8_t> table;
    std::size_t field = 0;
    for (std::size_t n = 0; n < layers.size(); ++n) {
        const ChannelList channels = ChannelsOf(n, backgroundAlpha);
        for (std::size_t c = 0; c < channels.count; ++c, ++field) {
            const std::uint64_t length =
                WriteChannel(out, layers[n], channels.begin[c].byte, packBits, progress, plane, packed, table);
            if (packBits)
                out.PatchU32(lengthAt[field], static_cast<std::uint32_t>(length));
        }
    }
    const auto sectionLength = static_cast<std::uint32_t>(out.Tell() - sectionAt - 4);
    out.PatchU32(sectionAt, sectionLength);
    out.PatchU32(sectionAt + 4, sectionLength - 4);
}

// The merged image as four planes (red, green, blue, alpha): the background with every visible
// layer blended onto it by its blend mode and transparency; parts of layers outside the canvas
// are dropped.
std::vector<std::uint8_t> ComposeMerged(const GLayerDescs& layers)
{
    const GLayerDesc& background = layers[0];
    const std::size_t width = background.width;
    const std::size_t height = background.height;
    std::vector<std::uint8_t> planes(4 * width * height);
    std::vector<std::uint32_t> row(width);
    std::vector<std::uint32_t> over;
    for (std::size_t y = 0; y < height; ++y) {
        std::memcpy(row.data(), background.pixels + y * width * 4, width * 4);
        for (std::size_t n = 1; n < layers.size(); ++n) {
            const GLayerDesc& layer = layers[n];
            const std::int64_t ly = static_cast<std::int64_t>(y) - layer.y;
            if (!layer.visible || ly < 0 || ly >= layer.height)
                continue;
            const std::int64_t from = std::max<std::int64_t>(0, layer.x);
            const std::int64_t to = std::min<std::int64_t>(static_cast<std::int64_t>(width), std::int64_t{layer.x} + layer.width);
            if (from >= to)
                continue;
            over.resize(static_cast<std::size_t>(to - from));
            std::memcpy(over.data(), layer.pixels + (static_cast<std::uint64_t>(ly) * layer.width + static_cast<std::uint64_t>(from - layer.x)) * 4,
                        over.size() * 4);
            const auto mode = static_cast<unsigned char>(layer.blendMode < BlendModeCount ? layer.blendMode : 0u);
            for (std::int64_t x = from; x < to; ++x)
                row[static_cast<std::size_t>(x)] = BlendPixel(row[static_cast<std::size_t>(x)], over[static_cast<std::size_t>(x - from)], mode, layer.transparency);
        }
        for (std::size_t x = 0; x < width; ++x) {
            planes[y * width + x] = static_cast<std::uint8_t>(row[x] >> 16);
            planes[(height + y) * width + x] = static_cast<std::uint8_t>(row[x] >> 8);
            planes[(2 * height + y) * width + x] = static_cast<std::uint8_t>(row[x]);
            planes[(3 * height + y) * width + x] = static_cast<std::uint8_t>(row[x] >> 24);
        }
    }
    return planes;
}

// The colour other readers expect of a merged pixel with alpha: blended over white (they take the
// white out again); fully transparent and opaque pixels keep theirs.
inline std::uint8_t OverWhitePSD(std::uint8_t colour, std::uint8_t alpha)
{
    return static_cast<std::uint8_t>((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}

// The merged image: compression, the PackBits row-length table, then the red, green and blue
// planes and, when the picture has transparency, its alpha plane. merged holds the four planes
// ComposeMerged makes, or is empty when the background alone is the merged image.
GImageStatus WriteMerged(PsdOutput& out, const GLayerDescs& layers, const std::vector<std::uint8_t>& merged,
                         bool mergedAlpha, bool packBits, RowProgress& progress, std::vector<std::uint8_t>& plane,
                         std::vector<std::uint8_t>& packed)
{
    const GLayerDesc& background = layers[0];
    const std::size_t width = background.width;
    const std::uint64_t height = background.height;
    const bool blended = !merged.empty();
    const int planes = mergedAlpha ? 4 : 3;
    std::vector<std::uint8_t> table;
    try {
        table.assign(packBits ? 2 * static_cast<std::size_t>(planes) * static_cast<std::size_t>(height) : 0, 0);
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    out.U16(packBits ? kPackBits : kRaw);
    const std::int64_t tableAt = out.Tell();
    out.Write(table.data(), table.size());
    for (int p = 0; p < planes; ++p) {
        const int byte = p == 3 ? 3 : 2 - p;
        std::uint8_t* planeTable = packBits ? table.data() + 2 * height * static_cast<std::uint64_t>(p) : nullptr;
        WritePlaneRows(out, width, height, packBits, packed, planeTable, progress, [&](std::uint64_t y) -> const std::uint8_t* {
                           const std::uint8_t* alpha = nullptr;
                           if (blended) {
                               const std::uint8_t* row = merged.data() + (static_cast<std::uint64_t>(p) * height + y) * width;
                               if (!mergedAlpha || p == 3)
                                   return row;
                               alpha = merged.data() + (3 * height + y) * width;
                               for (std::size_t x = 0; x < width; ++x)
                                   plane[x] = OverWhitePSD(row[x], alpha[x]);
                               return plane.data();
                           }
                           const std::uint8_t* src = background.pixels + y * width * 4;
                           for (std::size_t x = 0; x < width; ++x) {
                               const std::uint8_t v = src[4 * x + static_cast<std::size_t>(byte)];
                               plane[x] = mergedAlpha && p != 3 ? OverWhitePSD(v, src[4 * x + 3]) : v;
                           }
                           return plane.data();
                       });
    }
    if (packBits)
        out.Patch(tableAt, table.data(), table.size());
    return ImgOk;
}

} // namespace

GImageLoaderPSD::GImageLoaderPSD()
{
    m_saveParams.SetInt("Compression", 0);
}

GImageStatus GImageLoaderPSD::ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request)
{
    PsdInput in(stream);
    PsdInfo info;
    GImageStatus status = ReadPsd(in, info);
    if (status != ImgOk)
        return status;
    const std::vector<PlannedLayer> plan = PlanLayers(info);
    status = CheckPlan(plan);
    if (status != ImgOk)
        return status;
    std::uint16_t compression = 0;
    if (!in.ReadU16(compression))
        return ImgReadWriteError;
    for (const PlannedLayer& layer : plan)
        image.AddLayer(layer.desc);
    image.SetFillDemand(FillDemandOfPsd(in, info, plan, compression));
    image.SetColorMode(info.colorMode);
    image.SetResolution(info.xDpi, info.yDpi);
    if (!request)
        return ImgOk;
    std::fill_n(request->buffer, static_cast<std::size_t>(request->boxWidth) * static_cast<std::size_t>(request->boxHeight), 0u);
    return MergedThumbnail(in, info, *request);
}

GImageStatus GImageLoaderPSD::ReadStreamPixels(GStream& stream, GImage& image)
{
    GLayerDescs& layers = image.GetLayers();
    PsdInput in(stream);
    PsdInfo info;
    const GImageStatus status = ReadPsd(in, info);
    if (status != ImgOk)
        return status;
    const std::vector<PlannedLayer> plan = PlanLayers(info);
    if (plan.size() != layers.size())
        return ImgInvalidHeader;
    std::uint64_t rows = 0;
    for (std::size_t n = 0; n < plan.size(); ++n) {
        if (plan[n].desc.width != layers[n].width || plan[n].desc.height != layers[n].height)
            return ImgInvalidHeader;
        if (!layers[n].pixels)
            return ImgNoPixelMemory;
        if (plan[n].record >= 0)
            rows += layers[n].height * std::uint64_t{info.records[static_cast<std::size_t>(plan[n].record)].channels.size()};
    }
    if (info.records.empty())
        return ReadMerged(in, info, layers[0], image.GetProgressListener());

    RowProgress progress(image.GetProgressListener(), rows);
    for (std::size_t n = 0; n < plan.size(); ++n) {
        GLayerDesc& layer = layers[n];
        if (plan[n].record < 0) {
            std::memset(layer.pixels, 0, static_cast<std::size_t>(layer.ByteCount())); // the transparent canvas
            continue;
        }
        const GImageStatus decoded =
            DecodeRecord(in, info, info.records[static_cast<std::size_t>(plan[n].record)], layer, progress);
        if (decoded != ImgOk)
            return decoded;
    }
    return ImgOk;
}

GImageStatus GImageLoaderPSD::WriteStream(GStream& stream, GImage& image)
{
    const GLayerDescs& layers = image.GetLayers();
    std::int32_t compression = 0;
    m_saveParams.GetInt("Compression", compression);
    const bool packBits = compression == kPackBits;
    const GImageStatus accepted = CheckLayersToWrite(layers, packBits);
    if (accepted != ImgOk)
        return accepted;

    // A single opaque layer is the merged image alone; otherwise the layers get records.
    const bool backgroundAlpha = HasTransparentPixel(layers[0]);
    const bool layerSection = layers.size() > 1 || backgroundAlpha;
    // The merged image: the background, or with visible layers over it their blend. It carries
    // an alpha plane when it is not opaque throughout, so other readers show the transparency.
    const bool blended = std::any_of(layers.begin() + 1, layers.end(), [](const GLayerDesc& d) { return d.visible != 0; });
    std::vector<std::uint8_t> merged;
    try {
        if (blended)
            merged = ComposeMerged(layers);
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    const std::size_t canvasPixels = static_cast<std::size_t>(layers[0].PixelCount());
    const bool mergedAlpha =
        blended ? std::any_of(merged.end() - static_cast<std::ptrdiff_t>(canvasPixels), merged.end(), [](std::uint8_t a) { return a != 255; })
                : backgroundAlpha;
    const int mergedPlanes = mergedAlpha ? 4 : 3;
    // Rows written: the channels of every record (with a layer section) and the merged planes.
    std::size_t widest = 0;
    std::uint64_t rows = static_cast<std::uint64_t>(mergedPlanes) * layers[0].height;
    for (std::size_t n = 0; n < layers.size(); ++n) {
        widest = std::max<std::size_t>(widest, layers[n].width);
        if (layerSection)
            rows += layers[n].height * std::uint64_t{ChannelsOf(n, backgroundAlpha).count};
    }
    std::vector<std::uint8_t> plane;
    std::vector<std::uint8_t> packed;
    try {
        plane.resize(widest);
        packed.resize(PackedBound(widest));
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }

    PsdOutput out(stream);
    const GLayerDesc& background = layers[0];
    std::uint8_t header[HeaderSize] = {};
    std::memcpy(header, "8BPS", 4);
    lw::StoreBE16(header + 4, 1);
    lw::StoreBE16(header + 12, static_cast<std::uint16_t>(mergedPlanes));
    lw::StoreBE32(header + 14, background.height);
    lw::StoreBE32(header + 18, background.width);
    lw::StoreBE16(header + 22, 8);
    lw::StoreBE16(header + 24, kRgb);
    out.Write(header, sizeof header);
    out.U32(0); // no colour mode data

    if (image.GetXResolution() != 0) {
        out.U32(28);
        out.Write("8BIM", 4);
        out.U16(kResolutionId);
        out.U16(0); // empty name
        out.U32(16);
        for (std::uint32_t dpi : {image.GetXResolution(), image.GetYResolution()}) {
            out.U32(std::min<std::uint32_t>(dpi, 0xFFFF) << 16); // 16.16 fixed point
            out.U16(1);
            out.U16(1);
        }
    } else {
        out.U32(0);
    }

    RowProgress progress(image.GetProgressListener(), rows);
    if (!layerSection)
        out.U32(0);
    else
        WriteLayerSection(out, layers, backgroundAlpha, mergedAlpha, packBits, progress, plane, packed);
    const GImageStatus written = WriteMerged(out, layers, merged, mergedAlpha, packBits, progress, plane, packed);
    if (written != ImgOk)
        return written;
    return out.Finish() ? ImgOk : ImgReadWriteError;
}
