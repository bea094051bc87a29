// GIF through giflib, reading from and writing to our streams through its callbacks. Reading
// takes the first image of the file, placed on the logical screen; writing puts one image of 8-bit
// indices on a 256-colour global table, coded with the library's LZW or with one of two code
// streams of our own that every decoder reads (see WriteCodes).
#include "imageio/CxKit.h"
#include "imageio/CxKitFormats.h"
#include "imageio/CodecModule.h"
#include "imageio/GImageLimits.h"
#include "imageio/GifLibrary.h"
#include "libs/GCL/GStream.h"
#include "platform/win32/WinBusy.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace cxkit {

namespace {

// The library's table once the module is loaded (LoadGifLibrary returned true before any call).
std::atomic<const GifLibrary*> g_libraryCxKitGif{nullptr};

const GifLibrary& Gif()
{
    return *g_libraryCxKitGif.load(std::memory_order_acquire);
}

// Loads the library's module on first use; false with the reason when it cannot be had.
bool LoadGifLibrary(GString& error)
{
    std::string why;
    const void* table = codecmodule::Load(kGifModuleFile, kGifModuleEntry, sizeof(GifLibrary), why);
    if (!table) {
        error = why.c_str();
        return false;
    }
    g_libraryCxKitGif.store(static_cast<const GifLibrary*>(table), std::memory_order_release);
    return true;
}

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
    const char* text = Gif().GifErrorString(code);
    return text ? GString(text) : GString("GIF error");
}

// Colour-table bits rounded up to the depths the kit reports.
int DepthOf(int bitsPerPixel)
{
    return bitsPerPixel <= 1 ? 1 : bitsPerPixel <= 4 ? 4 : 8;
}

// The colours of a table: opaque, black past its end, the transparent index with alpha 0. An
// image with no table at all (neither its own nor the file's) is read on an empty one: every
// index black, as other readers show it.
std::vector<std::uint32_t> ColoursOf(const ColorMapObject* map, int transparent)
{
    std::vector<std::uint32_t> colours(256, 0xFF000000u);
    for (int i = 0; map && i < map->ColorCount && i < 256; ++i) {
        const GifColorType& c = map->Colors[i];
        colours[i] = 0xFF000000u | std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
    }
    if (transparent >= 0 && transparent < 256)
        colours[transparent] = 0;
    return colours;
}

// The image's LZW data, decoded a line at a time as the library's own line reader decodes it (the
// same pixels, and the same lines given up on damaged data), but each code's string is copied
// whole from where it was last given out instead of walked down the code table a pixel at a time:
// a code's string is the string of the code before it and the first pixel after, which stand side
// by side in what was given out. The last 64 KB given out are kept for that; a string given out
// longer ago, or a code of damaged data whose string is not what was given out, is walked as the
// library walks it. The data is read from the stream straight after the image's code size, in
// whole sub-blocks.
class GifLzwLines {
public:
    GifLzwLines(GStream& stream, int codeSize, std::uint64_t pixels)
        : m_stream(stream), m_codeSize(codeSize), m_pixelsLeft(pixels), m_ring(kRing)
    {
        m_clear = 1 << codeSize;
        m_end = m_clear + 1;
        Reset();
    }

    // The next count pixels; false when the data is damaged or ends first.
    bool Line(GifPixelType* line, int count)
    {
        const auto length = static_cast<std::size_t>(count);
        std::size_t i = TakePending(line, 0, length);
        while (i < length) {
            int code = 0;
            if (!NextCode(code) || code == m_end)
                return false;
            if (code == m_clear) {
                Reset();
                continue;
            }
            // Where this code's pixels start, and whether they are its string.
            const std::uint64_t at = m_given;
            bool whole = true;
            if (code < m_clear) {
                m_pendingRing = false;
                m_stack[0] = static_cast<std::uint8_t>(code);
                m_stackLeft = 1;
                m_pendingLeft = 1;
            } else {
                // The code the table is about to define (the last code's string and its first
                // pixel): defined first, then copied as any kept string.
                if (code == m_running - 2 && m_prefix[code] == kNoCode && m_lastWhole)
                    Define(code, true);
                if (m_prefix[code] != kNoCode && m_kept[code] && at - m_keptAt[code] <= kRing - kStringMost) {
                    // The library's walk of a string of 4096 pixels or more overruns its stack.
                    if (m_keptLength[code] > kMaxCode)
                        return false;
                    m_pendingRing = true;
                    m_pendingAt = m_keptAt[code];
                    m_pendingLeft = m_keptLength[code];
                } else {
                    // Damaged data's code not in the table: its pixels are not its string.
                    whole = m_prefix[code] != kNoCode || code == m_running - 2;
                    if (!Walk(code))
                        return false;
                }
            }
            const std::size_t given = m_pendingLeft;
            i = TakePending(line, i, length);
            // A code given out whole is found again at its latest place.
            if (whole && code > m_end && m_prefix[code] != kNoCode) {
                m_kept[code] = true;
                m_keptAt[code] = at;
                m_keptLength[code] = static_cast<std::uint16_t>(std::min<std::size_t>(given, 0xFFFF));
            }
            Define(code, whole);
            m_last = code;
            m_lastAt = at;
            m_lastLength = given;
            m_lastWhole = whole;
        }
        m_pixelsLeft = m_pixelsLeft > length ? m_pixelsLeft - length : 0;
        // The last line: the data's remaining sub-blocks up to the empty one must be there.
        return m_pixelsLeft > 0 || SkipRest();
    }

private:
    static constexpr int kMaxCode = 4095;
    static constexpr int kNoCode = 4098;
    static constexpr std::uint64_t kRing = std::uint64_t{1} << 16;
    static constexpr std::uint64_t kStringMost = 4096;

    void Reset()
    {
        std::fill(std::begin(m_prefix), std::end(m_prefix), static_cast<std::uint16_t>(kNoCode));
        std::fill(std::begin(m_kept), std::end(m_kept), false);
        m_running = m_end + 1;
        m_bits = m_codeSize + 1;
        m_maxCode = 1 << m_bits;
        m_last = kNoCode;
        m_lastWhole = false;
    }

    // Gives pending pixels out to line[i...length) (and to the ring): the new i.
    std::size_t TakePending(GifPixelType* line, std::size_t i, std::size_t length)
    {
        std::size_t take = std::min(m_pendingLeft, length - i);
        m_pendingLeft -= take;
        while (take > 0) {
            const std::size_t to = static_cast<std::size_t>(m_given % kRing);
            std::size_t step = std::min<std::size_t>(take, kRing - to);
            if (m_pendingRing) {
                // From earlier pixels: never past those given out (a string may run on into
                // itself), nor past the ring's end.
                const std::size_t from = static_cast<std::size_t>(m_pendingAt % kRing);
                step = std::min<std::size_t>({step, static_cast<std::size_t>(m_given - m_pendingAt), kRing - from});
                std::memmove(m_ring.data() + to, m_ring.data() + from, step);
                m_pendingAt += step;
            } else {
                for (std::size_t k = 0; k < step; ++k)
                    m_ring[to + k] = m_stack[m_stackLeft - 1 - k];
                m_stackLeft -= step;
            }
            std::memcpy(line + i, m_ring.data() + to, step);
            m_given += step;
            i += step;
            take -= step;
        }
        return i;
    }

    // The first pixel of a code's string, as the library finds it (a code beyond the table: none).
    int PrefixChar(int code) const
    {
        int i = 0;
        while (code > m_clear && i++ <= kMaxCode) {
            if (code > kMaxCode)
                return kNoCode;
            code = m_prefix[code];
        }
        return code;
    }

    // A code whose string is not kept: walked down the table onto the stack, as the library does.
    bool Walk(int code)
    {
        std::size_t stack = 0;
        int prefix = code;
        if (m_prefix[code] == kNoCode) {
            prefix = m_last;
            const int first = PrefixChar(code == m_running - 2 ? m_last : code);
            m_suffix[m_running - 2] = static_cast<std::uint8_t>(first);
            m_stack[stack++] = static_cast<std::uint8_t>(first);
        }
        while (stack < kMaxCode && prefix > m_clear && prefix <= kMaxCode) {
            m_stack[stack++] = m_suffix[prefix];
            prefix = m_prefix[prefix];
        }
        if (stack >= kMaxCode || prefix > kMaxCode)
            return false;
        m_stack[stack++] = static_cast<std::uint8_t>(prefix);
        m_pendingRing = false;
        m_pendingLeft = stack;
        m_stackLeft = stack;
        return true;
    }

    // The table's next entry after code: the last code's string and one pixel more. It is kept
    // (where the last code's pixels start) when those pixels were the last code's string and the
    // pixel after them is this code's first (whole: this code's pixels are its string).
    void Define(int code, bool whole)
    {
        const int entry = m_running - 2;
        if (m_last == kNoCode || entry > kMaxCode || m_prefix[entry] != kNoCode)
            return;
        m_prefix[entry] = static_cast<std::uint16_t>(m_last);
        m_suffix[entry] = static_cast<std::uint8_t>(PrefixChar(code == entry ? m_last : code));
        m_kept[entry] = m_lastWhole && whole;
        m_keptAt[entry] = m_lastAt;
        m_keptLength[entry] = static_cast<std::uint16_t>(std::min<std::size_t>(m_lastLength + 1, 0xFFFF));
    }

    bool NextCode(int& code)
    {
        while (m_held < m_bits) {
            if (m_blockAt == m_blockLength && !NextBlock(false))
                return false;
            m_word |= std::uint32_t{m_block[m_blockAt++]} << m_held;
            m_held += 8;
        }
        code = static_cast<int>(m_word & ((1u << m_bits) - 1));
        m_word >>= m_bits;
        m_held -= m_bits;
        if (m_running < kMaxCode + 2 && ++m_running > m_maxCode && m_bits < 12) {
            m_maxCode <<= 1;
            ++m_bits;
        }
        return true;
    }

    // The next sub-block, whole; an empty one ends the data (damaged while codes are wanted).
    bool NextBlock(bool endAllowed)
    {
        const int length = m_stream.GetChar();
        if (length < 0 || (length == 0 && !endAllowed))
            return false;
        m_blockAt = 0;
        m_blockLength = length;
        m_ended = length == 0;
        return length == 0 || m_stream.Read(m_block, length) == length;
    }

    bool SkipRest()
    {
        while (!m_ended) {
            if (!NextBlock(true))
                return false;
        }
        return true;
    }

    GStream& m_stream;
    int m_codeSize;
    std::uint64_t m_pixelsLeft;
    int m_clear = 0;
    int m_end = 0;
    int m_running = 0;
    int m_bits = 0;
    int m_maxCode = 0;
    std::uint16_t m_prefix[kMaxCode + 1] = {};
    std::uint8_t m_suffix[kMaxCode + 1] = {};
    bool m_kept[kMaxCode + 1] = {};
    std::uint64_t m_keptAt[kMaxCode + 1] = {};
    std::uint16_t m_keptLength[kMaxCode + 1] = {};
    // The last code, where its pixels start, how many, and whether they are its string.
    int m_last = kNoCode;
    std::uint64_t m_lastAt = 0;
    std::size_t m_lastLength = 0;
    bool m_lastWhole = false;
    // The pixels given out (their count, and the last kRing of them).
    std::uint64_t m_given = 0;
    std::vector<std::uint8_t> m_ring;
    // What the code at hand still gives: from the ring at m_pendingAt, or from the stack.
    std::uint8_t m_stack[kMaxCode + 1] = {};
    std::size_t m_stackLeft = 0;
    bool m_pendingRing = false;
    std::uint64_t m_pendingAt = 0;
    std::size_t m_pendingLeft = 0;
    std::uint32_t m_word = 0;
    int m_held = 0;
    std::uint8_t m_block[255] = {};
    int m_blockAt = 0;
    int m_blockLength = 0;
    bool m_ended = false;
};

// Decodes the image's rows (interlaced or not) into rows of indices, row r at rowAt(r); false when
// the data ends first (the rows read so far are marked in done).
template <class RowAt>
bool ReadRows(GifFileType* gif, int codeSize, RowAt rowAt, std::vector<bool>& done)
{
    const GifImageDesc& desc = gif->Image;
    static constexpr int kPassStart[4] = {0, 4, 2, 1};
    static constexpr int kPassStep[4] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    const auto lines = std::make_unique<GifLzwLines>(*static_cast<GStream*>(gif->UserData), codeSize,
                                                     static_cast<std::uint64_t>(desc.Width) * static_cast<std::uint64_t>(desc.Height));
    for (int pass = 0; pass < passes; ++pass) {
        const int start = desc.Interlace ? kPassStart[pass] : 0;
        const int step = desc.Interlace ? kPassStep[pass] : 1;
        for (int row = start; row < desc.Height; row += step) {
            if (!lines->Line(rowAt(row), desc.Width))
                return false;
            done[static_cast<std::size_t>(row)] = true;
            // A long decode on the GUI thread keeps the program on the screen.
            lwplatform::BusyWork::TickCurrent();
        }
    }
    return true;
}

// The first image of a file and where it lands. The picture is the logical screen and the image
// is placed on it at its offset, clipped to the screen as browsers show GIFs: an offset far out
// on a small screen costs nothing. A screen smaller than the image itself (some writers leave it
// 0 x 0) gives way to the image: the picture then grows to the image's size and the image sits
// at its corner.
struct GifFirstImage {
    GifFileType* gif = nullptr;
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int depth = 0;
    int codeSize = 0; // of the image's LZW data, which the stream stands just after
    // The pixels of the picture the image covers, as many as its data can code.
    std::uint64_t covered = 0;
    std::vector<std::uint32_t> colours;

    GifFirstImage() = default;
    GifFirstImage(const GifFirstImage&) = delete;
    GifFirstImage& operator=(const GifFirstImage&) = delete;
    ~GifFirstImage()
    {
        int code = 0;
        if (gif)
            Gif().DGifCloseFile(gif, &code);
    }
};

// Where the image whose descriptor was just read lands, its colours and depth. A picture beyond
// the size cap or maxPixels (above 0), or larger than its file's bytes can describe, is refused
// (for its size alone, sizeOnly, the part its image leaves uncovered is not asked about).
bool PlaceGifImage(GifFirstImage& first, int transparent, std::int64_t fileBytes, std::int64_t dataBytes, std::uint64_t maxPixels,
                   bool sizeOnly, GString& error)
{
    const GifFileType* gif = first.gif;
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (map && (!map->Colors || map->ColorCount <= 0)) {
        error = "the image has no colour table";
        return false;
    }
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0) {
        error = "the image has no size";
        return false;
    }
    std::int64_t width = gif->SWidth;
    std::int64_t height = gif->SHeight;
    std::int64_t left = desc.Left;
    std::int64_t top = desc.Top;
    if (desc.Width > width || desc.Height > height) {
        width = std::max<std::int64_t>(width, desc.Width);
        height = std::max<std::int64_t>(height, desc.Height);
        left = 0;
        top = 0;
    }
    if (CheckImageSize(width, height) != ImgOk || (maxPixels > 0 && static_cast<std::uint64_t>(width * height) > maxPixels)) {
        error = "the picture is too large";
        return false;
    }
    // The picture's pixels against what the file can code (the image lies within the picture); for
    // a decode, the part of the picture that the image's own data cannot fill (the screen beyond the
    // image, and the image beyond what its data codes: a comment of any length codes no pixel)
    // against what a read may make unfilled: a file declaring far more than it holds is refused
    // (its size alone still reads).
    const std::int64_t covered = std::max<std::int64_t>(0, std::min<std::int64_t>(desc.Width, width - left))
                                 * std::max<std::int64_t>(0, std::min<std::int64_t>(desc.Height, height - top));
    const auto codable = [](std::int64_t bytes) {
        return static_cast<std::uint64_t>(std::max<std::int64_t>(bytes, 0)) * kMaxPixelsPerByte;
    };
    const std::uint64_t fillable = std::min<std::uint64_t>(static_cast<std::uint64_t>(covered), codable(dataBytes));
    if (static_cast<std::uint64_t>(width * height) > codable(fileBytes)
        || (!sizeOnly && CheckPixelFill(static_cast<std::uint64_t>(width * height), fillable) != ImgOk)) {
        error = "the picture is larger than its data can describe";
        return false;
    }
    first.width = static_cast<int>(width);
    first.height = static_cast<int>(height);
    first.left = static_cast<int>(std::min(left, width));
    first.top = static_cast<int>(std::min(top, height));
    first.covered = fillable;
    first.depth = DepthOf(map ? map->BitsPerPixel : first.codeSize);
    first.colours = ColoursOf(map, transparent);
    return true;
}

// The bytes of the image data's sub-blocks from the stream's position (just past the image's code
// size): only they can fill the image's pixels. Comments and other extensions before or after it,
// however long, describe no pixel. The stream is put back where it was.
std::int64_t GifImageDataBytes(GStream& stream)
{
    const std::int32_t start = stream.Tell();
    std::int64_t left = stream.BytesLeft();
    if (start < 0 || left < 0)
        return left;
    std::int64_t data = 0;
    while (left > 0) {
        const int size = stream.GetChar();
        --left;
        if (size <= 0)
            break;
        const std::int64_t take = std::min<std::int64_t>(size, left);
        data += take;
        left -= take;
        if (!stream.Seek(static_cast<std::int32_t>(take), 1))
            break;
    }
    stream.Seek(start, 0);
    return data;
}

// Whether the library's refusal of the image descriptor that starts at descAt was its code size
// alone: the descriptor and its own colour table were read whole and the code size that followed
// is 9 to 11 bits, which the library does not take but other readers, and the code reader here,
// read. The stream is left where it was.
bool GifRefusedCodeSizeOnly(GStream& stream, std::int32_t descAt)
{
    const std::int32_t at = stream.Tell();
    std::uint8_t desc[9];
    if (descAt < 0 || at < 0 || !stream.Seek(descAt, 0) || stream.Read(desc, sizeof desc) != sizeof desc) {
        stream.Seek(at, 0);
        return false;
    }
    const std::int64_t table = (desc[8] & 0x80) != 0 ? 3 * (std::int64_t{2} << (desc[8] & 7)) : 0;
    const std::int64_t codeAt = descAt + std::int64_t{sizeof desc} + table;
    bool refused = false;
    if (codeAt + 1 == at && stream.Seek(static_cast<std::int32_t>(codeAt), 0)) {
        const int codeSize = stream.GetChar();
        refused = codeSize > 8 && codeSize < 12;
    }
    stream.Seek(at, 0);
    return refused;
}

// Opens the GIF and reads its records up to the first image's descriptor (the graphic control
// block before it names the transparent index), which it places.
bool OpenFirstGifImage(GStream& stream, std::uint64_t maxPixels, bool sizeOnly, GifFirstImage& first, GString& error)
{
    if (!LoadGifLibrary(error))
        return false;
    const std::int64_t fileBytes = stream.BytesLeft();
    int code = 0;
    first.gif = Gif().DGifOpen(&stream, ReadFromStream, &code);
    if (!first.gif) {
        error = ErrorText(code);
        return false;
    }
    GifFileType* gif = first.gif;
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (Gif().DGifGetRecordType(gif, &type) != GIF_OK) {
            error = ErrorText(gif->Error);
            return false;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) {
            // The image's data is read by the code reader here; the library only parses the
            // descriptor and its colour table.
            const std::int32_t descAt = stream.Tell();
            if (Gif().DGifGetImageDesc(gif) != GIF_OK && !GifRefusedCodeSizeOnly(stream, descAt)) {
                error = ErrorText(gif->Error);
                return false;
            }
            // The library has read the data's code size: the data's own reading starts after it.
            const std::int32_t dataAt = stream.Tell();
            if (dataAt < 1 || !stream.Seek(dataAt - 1, 0)) {
                error = "the image's data cannot be read";
                return false;
            }
            first.codeSize = stream.GetChar();
            if (first.codeSize < 0 || first.codeSize >= 12) {
                error = "the image's data cannot be read";
                return false;
            }
            return PlaceGifImage(first, transparent, fileBytes, GifImageDataBytes(stream), maxPixels, sizeOnly, error);
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int extCode = 0;
            GifByteType* block = nullptr;
            if (Gif().DGifGetExtension(gif, &extCode, &block) != GIF_OK) {
                error = ErrorText(gif->Error);
                return false;
            }
            if (extCode == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            while (block) {
                if (Gif().DGifGetExtensionNext(gif, &block) != GIF_OK) {
                    error = ErrorText(gif->Error);
                    return false;
                }
            }
            continue;
        }
        if (type == TERMINATE_RECORD_TYPE) {
            error = "the file holds no image";
            return false;
        }
    }
}

// Reads the placed image's rows through one row of its width; each row's part on the picture goes
// to store(picture row, first column, indices, count). Rows the data does not reach are not
// stored; false when it ends early.
template <class Store>
bool ReadPlacedGifRows(GifFirstImage& first, Store store)
{
    const GifImageDesc& desc = first.gif->Image;
    std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
    const int visible = std::min(desc.Width, first.width - first.left);
    std::vector<bool> done(static_cast<std::size_t>(desc.Height), false);
    int last = -1;
    const auto place = [&] {
        if (last >= 0 && first.top + last < first.height && visible > 0)
            store(first.top + last, first.left, line.data(), visible);
    };
    // Each row goes through the line and is placed when the next one is asked for.
    const auto rowAt = [&](int row) {
        place();
        last = row;
        return line.data();
    };
    if (!ReadRows(first.gif, first.codeSize, rowAt, done))
        return false;
    place();
    return true;
}

} // namespace

bool DecodeGif(GStream& stream, DecodedPicture& out, GString& error, std::uint64_t maxPixels)
{
    GifFirstImage first;
    if (!OpenFirstGifImage(stream, maxPixels, false, first, error))
        return false;
    const GifImageDesc& desc = first.gif->Image;
    out.width = first.width;
    out.height = first.height;
    out.depth = first.depth;
    const std::size_t width = static_cast<std::size_t>(first.width);
    const std::size_t count = width * static_cast<std::size_t>(first.height);
    const std::vector<std::uint32_t>& colours = first.colours;

    // An image that covers its picture is kept as indices on its table; otherwise, or when the
    // data ends early, as pixels, with the pixels it does not reach uncovered (black when drawn).
    if (first.left == 0 && first.top == 0 && desc.Width == first.width && desc.Height == first.height) {
        out.indices.resize(count);
        std::vector<bool> done(static_cast<std::size_t>(desc.Height), false);
        const auto rowAt = [&](int row) { return out.indices.data() + static_cast<std::size_t>(row) * width; };
        if (ReadRows(first.gif, first.codeSize, rowAt, done)) {
            out.palette = colours;
            return true;
        }
        // Cut short: the rows read become pixels, the others stay uncovered.
        out.pixels.assign(count, 0u);
        for (std::size_t r = 0; r < done.size(); ++r) {
            if (!done[r])
                continue;
            for (std::size_t x = 0; x < width; ++x)
                out.pixels[r * width + x] = colours[out.indices[r * width + x]];
        }
        out.indices.clear();
        return true;
    }
    out.pixels.assign(count, 0u);
    ReadPlacedGifRows(first, [&](int row, int column, const GifPixelType* indices, int visible) {
        std::uint32_t* target = out.pixels.data() + static_cast<std::size_t>(row) * width + static_cast<std::size_t>(column);
        for (int x = 0; x < visible; ++x)
            target[x] = colours[indices[x]];
    });
    return true;
}

bool DecodeGifIndexed(GStream& stream, GifIndexedPicture& out, GString& error, std::uint64_t maxPixels)
{
    GifFirstImage first;
    if (!OpenFirstGifImage(stream, maxPixels, false, first, error))
        return false;
    const GifImageDesc& desc = first.gif->Image;
    out.width = first.width;
    out.height = first.height;
    out.depth = first.depth;
    out.left = first.left;
    out.top = first.top;
    out.columns = std::max(0, std::min(desc.Width, first.width - first.left));
    out.rows = std::max(0, std::min(desc.Height, first.height - first.top));
    out.colours = first.colours;
    out.indices.assign(static_cast<std::size_t>(out.columns) * static_cast<std::size_t>(out.rows), 0);
    out.reached.assign(static_cast<std::size_t>(out.rows), false);
    // Data that ends early leaves its other rows uncovered, as DecodeGif leaves them.
    ReadPlacedGifRows(first, [&](int row, int, const GifPixelType* indices, int visible) {
        const auto r = static_cast<std::size_t>(row - out.top);
        std::copy(indices, indices + visible, out.indices.begin() + static_cast<std::ptrdiff_t>(r * static_cast<std::size_t>(out.columns)));
        out.reached[r] = true;
    });
    return true;
}

void GifIndexedPicture::Row(int y, std::uint32_t* out) const
{
    std::fill_n(out, width, 0u);
    const int r = y - top;
    if (r < 0 || r >= rows || !reached[static_cast<std::size_t>(r)])
        return;
    const std::uint8_t* in = indices.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
    std::uint32_t* target = out + left;
    for (int x = 0; x < columns; ++x)
        target[x] = colours[in[x]];
}

bool ReadGifSize(GStream& stream, GifSize& size, GString& error)
{
    GifFirstImage first;
    if (!OpenFirstGifImage(stream, 0, true, first, error))
        return false;
    size.width = first.width;
    size.height = first.height;
    size.depth = first.depth;
    size.covered = first.covered;
    return true;
}

bool DecodeGifInto(GStream& stream, std::uint32_t* pixels, int width, int height, GString& error, bool& otherSize)
{
    otherSize = false;
    GifFirstImage first;
    if (!OpenFirstGifImage(stream, 0, false, first, error))
        return false;
    if (first.width != width || first.height != height) {
        otherSize = true;
        error = "the file describes another picture";
        return false;
    }
    const std::vector<std::uint32_t>& colours = first.colours;
    ReadPlacedGifRows(first, [&](int row, int column, const GifPixelType* indices, int visible) {
        std::uint32_t* target = pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(width)
                                + static_cast<std::size_t>(column);
        for (int x = 0; x < visible; ++x)
            target[x] = colours[indices[x]];
    });
    return true;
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
        return m_ok && Gif().EGifPutCodeNext(m_gif, nullptr) == GIF_OK;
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
        const int result = m_first ? Gif().EGifPutCode(m_gif, m_codeSize, m_block) : Gif().EGifPutCodeNext(m_gif, m_block);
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
    if (!LoadGifLibrary(error))
        return false;
    int code = 0;
    GifFileType* gif = Gif().EGifOpen(&stream, WriteToStream, &code);
    if (!gif) {
        error = ErrorText(code);
        return false;
    }
    ColorMapObject* map = Gif().GifMakeMapObject(256, nullptr);
    bool ok = map != nullptr;
    if (ok) {
        for (int i = 0; i < 256; ++i) {
            map->Colors[i].Red = static_cast<GifByteType>(palette[i] >> 16);
            map->Colors[i].Green = static_cast<GifByteType>(palette[i] >> 8);
            map->Colors[i].Blue = static_cast<GifByteType>(palette[i]);
        }
        const bool marked = transparent >= 0 && transparent <= 255;
        if (marked)
            Gif().EGifSetGifVersion(gif, true);
        ok = Gif().EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
        if (ok && marked) {
            // Graphic control block: transparent colour flag, no delay, the index.
            const GifByteType control[4] = {0x01, 0, 0, static_cast<GifByteType>(transparent)};
            ok = Gif().EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
        }
        ok = ok && Gif().EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    }
    if (ok && (coding == KitGifUncompressed || coding == KitGifRunLength)) {
        ok = WriteCodes(gif, width, height, indices, coding);
    } else if (ok) {
        std::vector<GifPixelType> row(static_cast<std::size_t>(width));
        for (int y = 0; y < height && ok; ++y) {
            std::copy(indices + static_cast<std::size_t>(y) * width, indices + static_cast<std::size_t>(y + 1) * width,
                      row.begin());
            ok = Gif().EGifPutLine(gif, row.data(), width) == GIF_OK;
        }
    }
    if (!ok)
        error = ErrorText(gif->Error);
    if (Gif().EGifCloseFile(gif, &code) != GIF_OK && ok) {
        error = ErrorText(code);
        ok = false;
    }
    Gif().GifFreeMapObject(map);
    return ok;
}

} // namespace cxkit
