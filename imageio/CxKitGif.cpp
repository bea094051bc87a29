// GIF through giflib, reading from and writing to our streams through its callbacks. Reading
// takes the first image of the file, placed on the logical screen; writing puts one image of 8-bit
// indices on a 256-colour global table, coded with the library's LZW or with one of two code
// streams of our own that every decoder reads (see WriteCodes).
#include "imageio/CxKit.h"
#include "imageio/CxKitFormats.h"
#include "imageio/GImageLimits.h"
#include "libs/GCL/GStream.h"

#include <gif_lib.h>

#include <algorithm>
#include <vector>

namespace cxkit {

namespace {

int ReadFromStream(GifFileType* gif, GifByteType* buffer, int count)
{
    const std::int32_t read = static_cast<GStream*>(gif->UserData)->Read(buffer, count);
    return read < 0 ? 0 : read;
}

int WriteToStream(GifFileType* gif, const GifByteType* buffer, int count)
{
    const std::int32_t written = static_cast<GStream*>(gif->UserData)->Write(buffer, count);
    return written < 0 ? 0 : written;
}

GString ErrorText(int code)
{
    const char* text = GifErrorString(code);
    return text ? GString(text) : GString("GIF error");
}

// Colour-table bits rounded up to the depths the kit reports.
int DepthOf(int bitsPerPixel)
{
    return bitsPerPixel <= 1 ? 1 : bitsPerPixel <= 4 ? 4 : 8;
}

// The colours of a table: opaque, black past its end, the transparent index with alpha 0.
std::vector<std::uint32_t> ColoursOf(const ColorMapObject& map, int transparent)
{
    std::vector<std::uint32_t> colours(256, 0xFF000000u);
    for (int i = 0; i < map.ColorCount && i < 256; ++i) {
        const GifColorType& c = map.Colors[i];
        colours[i] = 0xFF000000u | std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
    }
    if (transparent >= 0 && transparent < 256)
        colours[transparent] = 0;
    return colours;
}

// Decodes the image's rows (interlaced or not) into rows of indices, row r at rowAt(r); false when
// the data ends first (the rows read so far are marked in done).
template <class RowAt>
bool ReadRows(GifFileType* gif, RowAt rowAt, std::vector<bool>& done)
{
    const GifImageDesc& desc = gif->Image;
    static constexpr int kPassStart[4] = {0, 4, 2, 1};
    static constexpr int kPassStep[4] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = desc.Interlace ? kPassStart[pass] : 0;
        const int step = desc.Interlace ? kPassStep[pass] : 1;
        for (int row = start; row < desc.Height; row += step) {
            if (DGifGetLine(gif, rowAt(row), desc.Width) != GIF_OK)
                return false;
            done[static_cast<std::size_t>(row)] = true;
        }
    }
    return true;
}

// Reads the image whose descriptor was just read into the picture (the screen grown to hold it).
// An image that covers its screen is kept as indices on its table; otherwise, or when the data
// ends early, as pixels, with the pixels it does not reach uncovered (black when drawn).
bool ReadImage(GifFileType* gif, int transparent, std::int64_t fileBytes, std::uint64_t maxPixels, DecodedPicture& out,
               GString& error)
{
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0) {
        error = "the image has no colour table";
        return false;
    }
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0) {
        error = "the image has no size";
        return false;
    }
    const std::int64_t width = std::max<std::int64_t>(gif->SWidth, std::int64_t{desc.Left} + desc.Width);
    const std::int64_t height = std::max<std::int64_t>(gif->SHeight, std::int64_t{desc.Top} + desc.Height);
    if (CheckImageSize(width, height) != ImgOk || (maxPixels > 0 && static_cast<std::uint64_t>(width * height) > maxPixels)) {
        error = "the picture is too large";
        return false;
    }
    if (static_cast<std::uint64_t>(width * height) > static_cast<std::uint64_t>(fileBytes) * kMaxPixelsPerByte) {
        error = "the picture is larger than its data can describe";
        return false;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.depth = DepthOf(map->BitsPerPixel);
    const std::vector<std::uint32_t> colours = ColoursOf(*map, transparent);
    std::vector<bool> done(static_cast<std::size_t>(desc.Height), false);

    if (desc.Left == 0 && desc.Top == 0 && desc.Width == width && desc.Height == height) {
        out.indices.resize(static_cast<std::size_t>(width * height));
        const auto rowAt = [&](int row) { return out.indices.data() + static_cast<std::size_t>(row) * desc.Width; };
        if (ReadRows(gif, rowAt, done)) {
            out.palette = colours;
            return true;
        }
        // Cut short: the rows read become pixels, the others stay uncovered.
        out.pixels.assign(out.indices.size(), 0u);
        for (std::size_t r = 0; r < done.size(); ++r) {
            if (!done[r])
                continue;
            for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x)
                out.pixels[r * width + x] = colours[out.indices[r * width + x]];
        }
        out.indices.clear();
        return true;
    }

    out.pixels.assign(static_cast<std::size_t>(width * height), 0u);
    std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
    int last = -1;
    const auto store = [&] {
        if (last < 0)
            return;
        std::uint32_t* target = out.pixels.data() + static_cast<std::size_t>(desc.Top + last) * out.width + desc.Left;
        for (int x = 0; x < desc.Width; ++x)
            target[x] = colours[line[x]];
    };
    // Each row goes through the line buffer and is placed when the next one is asked for.
    const auto rowAt = [&](int row) {
        store();
        last = row;
        return line.data();
    };
    if (ReadRows(gif, rowAt, done))
        store();
    return true;
}

} // namespace

bool DecodeGif(GStream& stream, DecodedPicture& out, GString& error, std::uint64_t maxPixels)
{
    const std::int64_t fileBytes = stream.BytesLeft();
    int code = 0;
    GifFileType* gif = DGifOpen(&stream, ReadFromStream, &code);
    if (!gif) {
        error = ErrorText(code);
        return false;
    }
    bool ok = false;
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK) {
            error = ErrorText(gif->Error);
            break;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) != GIF_OK) {
                error = ErrorText(gif->Error);
                break;
            }
            ok = ReadImage(gif, transparent, fileBytes < 0 ? 0 : fileBytes, maxPixels, out, error);
            break;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int extCode = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &extCode, &block) != GIF_OK) {
                error = ErrorText(gif->Error);
                break;
            }
            // The graphic control block before an image names its transparent index.
            if (extCode == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            bool blocksOk = true;
            while (block) {
                if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
                    error = ErrorText(gif->Error);
                    blocksOk = false;
                    break;
                }
            }
            if (!blocksOk)
                break;
            continue;
        }
        if (type == TERMINATE_RECORD_TYPE) {
            error = "the file holds no image";
            break;
        }
    }
    DGifCloseFile(gif, &code);
    return ok;
}

namespace {

// Codes of a GIF image, packed least significant bit first into sub-blocks of up to 255 bytes
// that giflib writes as they fill.
class CodeWriter {
public:
    CodeWriter(GifFileType* gif, int codeSize) : m_gif(gif), m_codeSize(codeSize) {}

    void Put(unsigned code, int width)
    {
        m_bits |= std::uint32_t{code} << m_count;
        m_count += width;
        while (m_count >= 8) {
            Byte(static_cast<std::uint8_t>(m_bits));
            m_bits >>= 8;
            m_count -= 8;
        }
    }

    bool Finish()
    {
        if (m_count > 0)
            Byte(static_cast<std::uint8_t>(m_bits));
        Flush();
        return m_ok && EGifPutCodeNext(m_gif, nullptr) == GIF_OK;
    }

private:
    void Byte(std::uint8_t b)
    {
        m_block[1 + m_used++] = b;
        if (m_used == 255)
            Flush();
    }
    void Flush()
    {
        if (m_used == 0)
            return;
        m_block[0] = static_cast<GifByteType>(m_used);
        const int result = m_first ? EGifPutCode(m_gif, m_codeSize, m_block) : EGifPutCodeNext(m_gif, m_block);
        m_ok = m_ok && result == GIF_OK;
        m_first = false;
        m_used = 0;
    }

    GifFileType* m_gif;
    int m_codeSize;
    GifByteType m_block[256] = {};
    int m_used = 0;
    std::uint32_t m_bits = 0;
    int m_count = 0;
    bool m_first = true;
    bool m_ok = true;
};

// The two code streams of our own, for 8-bit indices (clear code 256, end code 257). Both send a
// clear code before the decoder's table could need codes of 10 bits, so every code is 9 bits wide
// and any decoder reads them: the uncompressed stream sends each index as a literal; the
// run-length stream sends each run of one index with the longest codes for runs of that index
// that the decoder's table holds (each code a decoder receives adds the previous code's string
// plus the first index of this one, so sending index v and then ever longer runs of v builds the
// runs 2, 3, 4, ...).
class RunCoder {
public:
    explicit RunCoder(CodeWriter& out) : m_out(out) { Clear(); }

    void Literal(unsigned index) { Send(index, index, 1); }

    void Run(unsigned index, std::uint64_t length)
    {
        while (length > 0) {
            if (m_sent == kCodesPerTable)
                Clear();
            unsigned code = index;
            unsigned runLength = 1;
            // The code the decoder has not built yet but can: the previous run plus one.
            if (m_havePrevious && m_previous.pure && m_previous.index == index && m_previous.length + 1 <= length) {
                code = m_next;
                runLength = m_previous.length + 1;
            }
            for (unsigned c = kFirstFree; c < m_next; ++c) {
                const Entry& e = m_entries[c - kFirstFree];
                if (e.pure && e.index == index && e.length > runLength && e.length <= length) {
                    code = c;
                    runLength = e.length;
                }
            }
            Send(code, index, runLength);
            length -= runLength;
        }
    }

    void End() { m_out.Put(kEnd, kWidth); }

private:
    static constexpr unsigned kClear = 256;
    static constexpr unsigned kEnd = 257;
    static constexpr unsigned kFirstFree = 258;
    static constexpr int kWidth = 9;
    // Codes between clear codes: the decoder's next free code then stays below 512.
    static constexpr unsigned kCodesPerTable = 254;

    struct Entry {
        bool pure = false; // a run of one index
        unsigned index = 0;
        unsigned length = 0;
    };

    void Clear()
    {
        m_out.Put(kClear, kWidth);
        m_sent = 0;
        m_next = kFirstFree;
        m_havePrevious = false;
    }

    void Send(unsigned code, unsigned index, unsigned length)
    {
        if (m_sent == kCodesPerTable)
            Clear();
        m_out.Put(code, kWidth);
        if (m_havePrevious) {
            Entry added;
            added.pure = m_previous.pure && m_previous.index == index;
            added.index = index;
            added.length = m_previous.length + 1;
            m_entries[m_next - kFirstFree] = added;
            ++m_next;
        }
        m_previous = {true, index, length};
        m_havePrevious = true;
        ++m_sent;
    }

    CodeWriter& m_out;
    Entry m_entries[kCodesPerTable] = {};
    Entry m_previous;
    bool m_havePrevious = false;
    unsigned m_next = kFirstFree;
    unsigned m_sent = 0;
};

bool WriteCodes(GifFileType* gif, int width, int height, const std::uint8_t* indices, int coding)
{
    CodeWriter writer(gif, 8);
    RunCoder coder(writer);
    const std::size_t count = static_cast<std::size_t>(width) * height;
    if (coding == KitGifUncompressed) {
        for (std::size_t i = 0; i < count; ++i)
            coder.Literal(indices[i]);
    } else {
        for (std::size_t i = 0; i < count;) {
            std::size_t j = i + 1;
            while (j < count && indices[j] == indices[i])
                ++j;
            coder.Run(indices[i], j - i);
            i = j;
        }
    }
    coder.End();
    return writer.Finish();
}

} // namespace

bool EncodeGif(GStream& stream, int width, int height, const std::uint8_t* indices, const std::uint32_t* palette,
               int coding, GString& error, int transparent)
{
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
        error = "GIF pictures are 1 to 65535 pixels a side";
        return false;
    }
    int code = 0;
    GifFileType* gif = EGifOpen(&stream, WriteToStream, &code);
    if (!gif) {
        error = ErrorText(code);
        return false;
    }
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    bool ok = map != nullptr;
    if (ok) {
        for (int i = 0; i < 256; ++i) {
            map->Colors[i].Red = static_cast<GifByteType>(palette[i] >> 16);
            map->Colors[i].Green = static_cast<GifByteType>(palette[i] >> 8);
            map->Colors[i].Blue = static_cast<GifByteType>(palette[i]);
        }
        const bool marked = transparent >= 0 && transparent <= 255;
        if (marked)
            EGifSetGifVersion(gif, true);
        ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
        if (ok && marked) {
            // Graphic control block: transparent colour flag, no delay, the index.
            const GifByteType control[4] = {0x01, 0, 0, static_cast<GifByteType>(transparent)};
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
        }
        ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    }
    if (ok && (coding == KitGifUncompressed || coding == KitGifRunLength)) {
        ok = WriteCodes(gif, width, height, indices, coding);
    } else if (ok) {
        std::vector<GifPixelType> row(static_cast<std::size_t>(width));
        for (int y = 0; y < height && ok; ++y) {
            std::copy(indices + static_cast<std::size_t>(y) * width, indices + static_cast<std::size_t>(y + 1) * width,
                      row.begin());
            ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
        }
    }
    if (!ok)
        error = ErrorText(gif->Error);
    if (EGifCloseFile(gif, &code) != GIF_OK && ok) {
        error = ErrorText(code);
        ok = false;
    }
    GifFreeMapObject(map);
    return ok;
}

} // namespace cxkit
