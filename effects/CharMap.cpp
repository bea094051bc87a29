#include "effects/CharMap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "imageio/GImageLimits.h"
#include "libs/GCL/GFileStream.h"
#include "platform/ByteOrder.h"

namespace {

// Bytes of a stream through a buffer; Get gives -1 once the stream has no more.
class ByteSource {
public:
    explicit ByteSource(GStream& stream) : stream(stream) {}

    int Get()
    {
        if (pos == len && !Fill())
            return -1;
        return buffer[pos++];
    }
    // Bytes taken before the stream's own; used for those of the header read ahead.
    void Unget(const std::uint8_t* bytes, std::size_t n)
    {
        std::memcpy(buffer, bytes, n);
        pos = 0;
        len = n;
    }

private:
    bool Fill()
    {
        const std::int32_t got = stream.Read(buffer, sizeof buffer);
        pos = 0;
        len = got > 0 ? static_cast<std::size_t>(got) : 0;
        return len > 0;
    }

    GStream& stream;
    std::uint8_t buffer[1 << 16];
    std::size_t pos = 0;
    std::size_t len = 0;
};

struct Layout {
    std::int64_t width;
    std::int64_t height;
    int depth;
    bool rle;
    std::int64_t rowBytes;
};

// Writes values into the map rows, the file's rows running from the map's bottom upwards; values
// outside the map are dropped.
class RowWriter {
public:
    RowWriter(std::uint8_t* bits, std::int64_t width, std::int64_t height) : bits(bits), width(width), height(height) {}
    void Put(std::int64_t x, std::int64_t fileRow, int value) const
    {
        if (x >= 0 && x < width && fileRow >= 0 && fileRow < height)
            bits[static_cast<std::size_t>((height - 1 - fileRow) * width + x)] = static_cast<std::uint8_t>(value);
    }

private:
    std::uint8_t* bits;
    std::int64_t width;
    std::int64_t height;
};

// Sub-value k of a byte at 1, 4 or 8 bits a pixel, the most significant bits first.
int SubValue(int byte, int depth, std::int64_t k)
{
    const int per = 8 / depth;
    const int shift = 8 - depth * static_cast<int>(k % per + 1);
    return byte >> shift & ((1 << depth) - 1);
}

// Uncompressed rows; stops at the end of the data.
void ReadRows(ByteSource& in, const Layout& l, const RowWriter& out)
{
    const int bytesPerPixel = l.depth / 8;
    for (std::int64_t row = 0; row < l.height; ++row) {
        std::int64_t used = 0; // bytes of this row taken so far
        if (l.depth <= 8) {
            for (std::int64_t x = 0; x < l.width; ++used) {
                const int c = in.Get();
                if (c < 0)
                    return;
                for (int k = 0; k < 8 / l.depth && x < l.width; ++k, ++x)
                    out.Put(x, row, SubValue(c, l.depth, k));
            }
        } else {
            for (std::int64_t x = 0; x < l.width; ++x, used += bytesPerPixel) {
                int b[4] = {0, 0, 0, 0};
                for (int k = 0; k < bytesPerPixel; ++k)
                    if ((b[k] = in.Get()) < 0)
                        return;
                if (l.depth == 16) {
                    const int v = b[0] | b[1] << 8;
                    out.Put(x, row, ((v & 31) + (v >> 5 & 31) + (v >> 10 & 31)) * 8 / 3);
                } else {
                    out.Put(x, row, (b[0] + b[1] + b[2]) / 3);
                }
            }
        }
        for (; used < l.rowBytes; ++used)
            if (in.Get() < 0)
                return;
    }
}

// Run-length rows (1, 4 and 8 bits); stops at the end of the data, at the end-of-bitmap code and
// once the position has left the last row.
void ReadRunLength(ByteSource& in, const Layout& l, const RowWriter& out)
{
    std::int64_t x = 0, row = 0;
    while (row < l.height) {
        const int count = in.Get();
        const int value = in.Get();
        if (count < 0 || value < 0)
            return;
        if (count > 0) {
            for (int k = 0; k < count; ++k)
                out.Put(x + k, row, SubValue(value, l.depth, k));
            x += count;
            continue;
        }
        switch (value) {
        case 0:
            x = 0;
            ++row;
            break;
        case 1: return;
        case 2: {
            const int dx = in.Get(), dy = in.Get();
            if (dx < 0 || dy < 0)
                return;
            x += dx;
            row += dy;
            break;
        }
        default: {
            const int literalBytes = (value * l.depth + 7) / 8;
            for (int b = 0, k = 0; b < literalBytes; ++b) {
                const int c = in.Get();
                if (c < 0)
                    return;
                for (int s = 0; s < 8 / l.depth && k < value; ++s, ++k)
                    out.Put(x + k, row, SubValue(c, l.depth, s));
            }
            x += value;
            if (literalBytes % 2 == 1 && in.Get() < 0)
                return;
        }
        }
    }
}

} // namespace

CharMap::CharMap(const GString& fileName, int kind, const GFileName& baseFolder) : name(fileName)
{
    LoadBmp(Resolve(fileName, kind, baseFolder));
}

CharMap::CharMap(const CharMap& other) : name(other.name)
{
    if (other.IsEmpty())
        return;
    const std::size_t size = static_cast<std::size_t>(other.width) * static_cast<std::size_t>(other.height);
    bits.reset(static_cast<std::uint8_t*>(std::malloc(size)));
    if (!bits)
        throw std::bad_alloc();
    std::memcpy(bits.get(), other.bits.get(), size);
    width = other.width;
    height = other.height;
}

GFileName CharMap::Resolve(const GString& fileName, int kind, const GFileName& baseFolder)
{
    const bool hasFolder = fileName.Find("\\") >= 0 || fileName.Find("/") >= 0 || fileName.Find(":") >= 0;
    if (hasFolder || (kind != Brush && kind != Paper))
        return GFileName(fileName);
    return baseFolder + (kind == Brush ? "pnr_brushes\\" : "pnr_paper\\") + fileName;
}

void CharMap::Clear()
{
    bits.reset();
    width = height = 0;
}

bool CharMap::LoadBmp(const GFileName& fileName)
{
    Clear();
    try {
        GFileStream stream(fileName, 0, 0);
        return ReadBmp(stream);
    } catch (const GExFileStreamError&) {
        return false;
    } catch (const GExNoMemory&) {
        return false;
    }
}

bool CharMap::ReadBmp(GStream& stream)
{
    Clear();
    // The file header, the information header and the first four bytes after it.
    std::uint8_t head[58];
    if (stream.Read(head, sizeof head) != static_cast<std::int32_t>(sizeof head))
        return false;
    if (head[0] != 'B' || head[1] != 'M' || lw::LoadLE32(head + 14) != 40)
        return false;
    const std::int64_t dataOffset = lw::LoadLE32(head + 10);
    const auto w = static_cast<std::int32_t>(lw::LoadLE32(head + 18));
    const auto h = static_cast<std::int32_t>(lw::LoadLE32(head + 22));
    const int planes = lw::LoadLE16(head + 26);
    const int depth = lw::LoadLE16(head + 28);
    const std::uint32_t compression = lw::LoadLE32(head + 30);
    std::uint32_t usedColours = lw::LoadLE32(head + 46);
    // Palette entries between the headers and the data; the data never starts inside the headers.
    const std::int64_t entries = (dataOffset - 54) / 4;
    if (usedColours == 0 && depth <= 8)
        usedColours = static_cast<std::uint32_t>(std::max<std::int64_t>(entries, 0));
    if (w <= 0 || h <= 0 || planes != 1 || entries < 0 || entries > 256 || usedColours > 256)
        return false;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return false;
    if (CheckImageSize(w, h) != ImgOk)
        return false;
    const Layout layout{w, h, depth, depth <= 8 && compression != 0,
                        (static_cast<std::int64_t>(depth) * w - 1) / 32 * 4 + 4};

    ByteSource in(stream);
    // The data starts 4 x entries bytes after the headers: the four bytes read ahead are its first
    // ones when there is no palette.
    in.Unget(head + 54, 4);
    for (std::int64_t skip = 4 * entries; skip > 0; --skip)
        if (in.Get() < 0)
            break;

    const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    bits.reset(static_cast<std::uint8_t*>(std::calloc(size, 1)));
    if (!bits)
        return false;
    width = w;
    height = h;
    const RowWriter out(bits.get(), w, h);
    if (layout.rle)
        ReadRunLength(in, layout, out);
    else
        ReadRows(in, layout, out);
    return true;
}
