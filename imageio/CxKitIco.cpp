// Windows icons: a directory of entries, each a bitmap without its file header (an XOR image of 1
// to 32 bits a pixel, then a 1-bit AND mask, rows bottom-up) or a PNG file. Reading takes the entry
// with the most pixels, then the most bits a pixel; writing writes one 32-bit entry. All numbers
// are little-endian.
#include "imageio/CxKitFormats.h"
#include "imageio/GImageLimits.h"
#include "imageio/PngStored.h"
#include "imageio/ReadWork.h"
#include "libs/GCL/GStream.h"
#include "platform/ByteOrder.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <vector>

namespace cxkit {

namespace {

constexpr std::size_t kDirectoryBytes = 6;
constexpr std::size_t kEntryBytes = 16;
constexpr std::size_t kInfoBytes = 40;
// Icon files are small; a larger one is refused before it is read into memory.
constexpr std::int64_t kMaxIconFileBytes = std::int64_t{64} << 20;
// The largest chunk a PNG entry may make libpng allocate: its palette and transparency are a few
// hundred bytes, and the chunks that can be larger are passed over unread.
constexpr png_alloc_size_t kPngChunkBytes = png_alloc_size_t{1} << 20;

// One entry's data and what its own header says of it.
struct Entry {
    const std::uint8_t* data = nullptr;
    std::size_t bytes = 0;
    bool png = false;
    std::int64_t width = 0;
    std::int64_t height = 0;
    int depth = 0;
};

bool IsPng(const std::uint8_t* data, std::size_t bytes)
{
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return bytes >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

// Where a bitmap entry's parts lie: the colour table after the header, then the XOR rows.
struct BitmapLayout {
    std::uint64_t colours = 0;
    std::uint64_t stride = 0;
    std::uint64_t pixelsAt = 0;
};

BitmapLayout BitmapLayoutOf(const Entry& e)
{
    BitmapLayout layout;
    const int bits = e.depth;
    if (bits <= 8) {
        const std::uint32_t used = lw::LoadLE32(e.data + 32);
        layout.colours = used == 0 || used > (1u << bits) ? (1u << bits) : used;
    }
    layout.stride = (static_cast<std::uint64_t>(e.width) * static_cast<std::uint64_t>(bits) + 31) / 32 * 4;
    layout.pixelsAt = std::uint64_t{lw::LoadLE32(e.data)} + 4 * layout.colours;
    return layout;
}

// Size and depth from the entry's own header; false for an entry that cannot be read. A bitmap
// entry must hold its colour table and every row of its XOR image (its mask may be cut short), so
// a lying size never reaches an allocation; a PNG entry can hold no more pixels than deflate packs
// into its bytes.
bool Describe(Entry& e)
{
    if (IsPng(e.data, e.bytes)) {
        // The IHDR chunk follows the signature: length, "IHDR", width, height, depth, colour type.
        if (e.bytes < 8 + 8 + 13 || std::memcmp(e.data + 12, "IHDR", 4) != 0)
            return false;
        const std::uint8_t* ihdr = e.data + 16;
        e.png = true;
        e.width = std::int64_t{lw::LoadBE32(ihdr)};
        e.height = std::int64_t{lw::LoadBE32(ihdr + 4)};
        const int channels = ihdr[9] == 2 ? 3 : ihdr[9] == 4 ? 2 : ihdr[9] == 6 ? 4 : 1;
        e.depth = ihdr[8] * channels;
        return CheckImageSize(e.width, e.height) == ImgOk
               && static_cast<std::uint64_t>(e.width * e.height) <= e.bytes * kMaxPixelsPerByte;
    }
    if (e.bytes < kInfoBytes || lw::LoadLE32(e.data) < kInfoBytes)
        return false;
    const std::int32_t width = static_cast<std::int32_t>(lw::LoadLE32(e.data + 4));
    const std::int32_t height = static_cast<std::int32_t>(lw::LoadLE32(e.data + 8));
    // The height counts the XOR image and the mask.
    e.width = width;
    e.height = height / 2;
    e.depth = static_cast<int>(lw::LoadLE16(e.data + 14));
    const int bits = e.depth;
    if (width <= 0 || height <= 1 || CheckImageSize(e.width, e.height) != ImgOk
        || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        || lw::LoadLE32(e.data + 16) != 0)
        return false;
    return BitmapLayoutOf(e).pixelsAt + BitmapLayoutOf(e).stride * static_cast<std::uint64_t>(e.height) <= e.bytes;
}

// PNG entries through libpng, from memory.
struct PngMemory {
    const std::uint8_t* data;
    std::size_t bytes;
    std::size_t pos = 0;
};

void ReadPngMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* m = static_cast<PngMemory*>(png_get_io_ptr(png));
    if (count > m->bytes - m->pos)
        png_error(png, "entry cut short");
    std::memcpy(out, m->data + m->pos, count);
    m->pos += count;
}

void OnPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Reads the entry's information up to its image data; false on a library error or when it
// describes another size than its header. Plain data only between setjmp and the jump.
bool ReadPngEntryInfo(png_structp png, png_infop info, PngMemory* memory, png_uint_32 width, png_uint_32 height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, memory, ReadPngMemory);
    // The codec reads pixels only: text, profiles and other ancillary chunks are passed over
    // unread, so none is inflated or kept.
    static const png_byte kSkipped[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0,
                                        'i', 'C', 'C', 'P', 0, 's', 'P', 'L', 'T', 0, 'e', 'X', 'I', 'f', 0};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 6);
    png_set_chunk_malloc_max(png, kPngChunkBytes);
    png_read_info(png, info);
    return png_get_image_width(png, info) == width && png_get_image_height(png, info) == height;
}

// Sets the rows up: as stored (tabled, or without pixels to fill), else transformed into B, G, R, A
// words. The bytes of a row, 0 on a library error. Plain data only between setjmp and the jump.
png_size_t SetPngEntryRows(png_structp png, png_infop info, bool transformed)
{
    if (setjmp(png_jmpbuf(png)))
        return 0;
    if (transformed) {
        const int colorType = png_get_color_type(png, info);
        const int bitDepth = png_get_bit_depth(png, info);
        if (bitDepth < 8)
            png_set_packing(png);
        if (colorType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(png);
        if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        // As the PNG reader: a transparent grey or colour beyond the samples' depth matches no pixel.
        if (colorType == PNG_COLOR_TYPE_PALETTE ? png_get_valid(png, info, PNG_INFO_tRNS) != 0
                                                : PngKeyMatchesPixels(png, info))
            png_set_tRNS_to_alpha(png);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        if (bitDepth == 16)
            png_set_strip_16(png);
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info);
}

// Decodes a PNG entry into pixels (width x height words, rows of B, G, R, A). Grey and palette rows
// of at most 8 bits go through the table of their values; an interlaced entry's rows are read pass
// by pass as stored.
bool DecodePngEntry(const Entry& e, std::uint32_t* pixels)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    const auto width = static_cast<png_uint_32>(e.width);
    const auto height = static_cast<png_uint_32>(e.height);
    PngMemory memory{e.data, e.bytes};
    bool ok = ReadPngEntryInfo(png, info, &memory, width, height);
    bool rowsTried = false;
    PngPassRead read;
    PngSampleTable table;
    std::vector<png_byte> scratch, held;
    if (ok) {
        PngStoredPixels stored;
        ReadPngStoredPixels(png, info, stored);
        const bool tabled = pixels && table.Set(stored);
        const png_size_t rowBytes = SetPngEntryRows(png, info, pixels && !tabled);
        // A stored row holds at most 64 bits a pixel; a transformed one exactly 32.
        ok = rowBytes > 0 && rowBytes <= std::size_t{width} * 8
             && (!pixels || tabled || rowBytes == static_cast<png_size_t>(width) * 4);
        read.passes = PngPassesOf(width, height, png_get_interlace_type(png, info) != PNG_INTERLACE_NONE);
        read.table = tabled ? &table : nullptr;
        read.out = pixels;
        read.width = width;
        try {
            if (ok) {
                scratch.resize(rowBytes);
                held.resize(PngHeldBytes(read, png_get_bit_depth(png, info) * png_get_channels(png, info)));
            }
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        if (ok) {
            read.scratch = scratch.data();
            read.held.bytes = held.empty() ? nullptr : held.data();
            ok = ReadPngPasses(png, read, nullptr);
            readwork::Add(readwork::PngEntryRows, PngRowsRead(read));
            // Rows read stay, as the PNG reader leaves them; the others are given 0.
            if (!ok)
                FinishFailedPngRead(read);
            rowsTried = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok && pixels && !rowsTried)
        std::fill_n(pixels, std::size_t{width} * height, 0u);
    return ok;
}

// Bitmap entries: rows of the XOR image bottom-up, then the AND mask. A mask the entry does not
// hold in full leaves its pixels opaque; 32-bit entries take alpha from their fourth byte unless
// every pixel's is 0 (an icon of the old kind, masked only).
bool DecodeBitmapEntry(const Entry& e, std::uint32_t* pixels)
{
    const int bits = e.depth;
    const std::uint64_t w = static_cast<std::uint64_t>(e.width);
    const std::uint64_t h = static_cast<std::uint64_t>(e.height);
    // Describe has checked that the table and the XOR rows lie inside the entry.
    const BitmapLayout layout = BitmapLayoutOf(e);
    const std::uint64_t colours = layout.colours;
    const std::uint64_t stride = layout.stride;
    const std::uint64_t maskStride = (w + 31) / 32 * 4;
    const std::uint8_t* table = e.data + lw::LoadLE32(e.data);
    const std::uint8_t* xorRows = e.data + layout.pixelsAt;
    const std::uint64_t maskAt = layout.pixelsAt + stride * h;
    const std::uint64_t maskBytes = e.bytes - maskAt;

    bool anyAlpha = false;
    for (std::uint64_t y = 0; y < h; ++y) {
        const std::uint8_t* row = xorRows + (h - 1 - y) * stride;
        std::uint32_t* target = pixels + y * w;
        for (std::uint64_t x = 0; x < w; ++x) {
            std::uint32_t v = 0;
            if (bits <= 8) {
                unsigned index = 0;
                if (bits == 8)
                    index = row[x];
                else if (bits == 4)
                    index = (x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4;
                else
                    index = row[x / 8] >> (7 - x % 8) & 1;
                if (index < colours)
                    v = lw::LoadLE32(table + 4 * index) & 0xFFFFFFu;
                v |= 0xFF000000u;
            } else if (bits == 16) {
                const std::uint32_t p = lw::LoadLE16(row + 2 * x);
                const auto scale = [](std::uint32_t c) { return c << 3 | c >> 2; };
                v = 0xFF000000u | scale(p >> 10 & 31) << 16 | scale(p >> 5 & 31) << 8 | scale(p & 31);
            } else if (bits == 24) {
                const std::uint8_t* p = row + 3 * x;
                v = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
            } else {
                v = lw::LoadLE32(row + 4 * x);
                anyAlpha = anyAlpha || (v >> 24) != 0;
            }
            target[x] = v;
        }
    }
    if (bits == 32 && !anyAlpha) {
        for (std::uint64_t i = 0; i < w * h; ++i)
            pixels[i] |= 0xFF000000u;
    }
    if (bits == 32 && anyAlpha)
        return true;
    for (std::uint64_t y = 0; y < h; ++y) {
        const std::uint64_t rowAt = (h - 1 - y) * maskStride;
        if (rowAt + maskStride > maskBytes)
            continue;
        const std::uint8_t* mask = e.data + maskAt + rowAt;
        std::uint32_t* target = pixels + y * w;
        for (std::uint64_t x = 0; x < w; ++x) {
            if (mask[x / 8] >> (7 - x % 8) & 1)
                target[x] = 0;
        }
    }
    return true;
}

// The icon file read whole, and its entries that hold what they declare, best first: the most
// pixels, then the most bits a pixel, then the earliest in the directory. Entries at one offset are
// one entry (the longest size counts), and an entry's data ends where the next entry's begins:
// entries do not share bytes, so the work of trying them all stays with the bytes of the file.
struct IconEntries {
    std::vector<std::uint8_t> file;
    std::vector<Entry> candidates;
};

bool ReadIconEntries(GStream& stream, std::uint64_t maxPixels, IconEntries& icon, GString& error)
{
    std::uint8_t head[kDirectoryBytes];
    if (stream.Read(head, static_cast<std::int32_t>(kDirectoryBytes)) != static_cast<std::int32_t>(kDirectoryBytes)
        || lw::LoadLE16(head) != 0 || lw::LoadLE16(head + 2) != 1 || lw::LoadLE16(head + 4) == 0) {
        error = "not an icon file";
        return false;
    }
    const std::int64_t rest = stream.BytesLeft();
    if (rest < 0 || rest > kMaxIconFileBytes) {
        error = "the icon file is too large";
        return false;
    }
    std::vector<std::uint8_t>& file = icon.file;
    file.resize(kDirectoryBytes + static_cast<std::size_t>(rest));
    std::memcpy(file.data(), head, kDirectoryBytes);
    if (rest > 0 && stream.Read(file.data() + kDirectoryBytes, static_cast<std::int32_t>(rest)) != rest) {
        error = "the icon file cannot be read";
        return false;
    }
    const std::size_t count = lw::LoadLE16(head + 4);
    if (kDirectoryBytes + count * kEntryBytes > file.size()) {
        error = "the icon directory is cut short";
        return false;
    }

    struct Span {
        std::size_t first = 0;   // the first directory entry naming the offset
        std::uint64_t bytes = 0; // the longest size declared for it
    };
    std::map<std::uint64_t, Span> spans;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* d = file.data() + kDirectoryBytes + i * kEntryBytes;
        const std::uint64_t bytes = lw::LoadLE32(d + 8);
        const std::uint64_t offset = lw::LoadLE32(d + 12);
        if (offset >= file.size() || bytes == 0)
            continue;
        const auto [it, added] = spans.try_emplace(offset, Span{i, bytes});
        it->second.bytes = std::max(it->second.bytes, bytes);
    }
    std::vector<std::pair<std::size_t, Entry>> described;
    for (auto it = spans.begin(); it != spans.end(); ++it) {
        const auto next = std::next(it);
        const std::uint64_t end = next == spans.end() ? file.size() : next->first;
        Entry e;
        e.data = file.data() + it->first;
        e.bytes = static_cast<std::size_t>(std::min(it->second.bytes, end - it->first));
        if (!Describe(e) || (maxPixels > 0 && static_cast<std::uint64_t>(e.width * e.height) > maxPixels))
            continue;
        described.emplace_back(it->second.first, e);
    }
    std::sort(described.begin(), described.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, e] : described)
        icon.candidates.push_back(e);
    std::stable_sort(icon.candidates.begin(), icon.candidates.end(), [](const Entry& a, const Entry& b) {
        const std::int64_t pa = a.width * a.height, pb = b.width * b.height;
        return pa != pb ? pa > pb : a.depth > b.depth;
    });
    if (icon.candidates.empty()) {
        error = "the icon holds no readable entry";
        return false;
    }
    return true;
}

// Whether a PNG entry is whole as the library reads it, told from its framing alone: its chunks
// follow one another inside the entry up to the end chunk or to a chunk after the image data, the
// chunks the library refuses a file for (header, palette, image data) check out against their CRCs,
// a palette picture has its palette before its data, and the image data is there. What the data
// inflate to is left to the one decode; a header read so reads the entry's header, not its pixels.
bool PngEntryFramed(const Entry& e)
{
    // Describe has found the header chunk first; the library takes it of 13 bytes only.
    if (lw::LoadBE32(e.data + 8) != 13)
        return false;
    const bool palette = e.data[25] == PNG_COLOR_TYPE_PALETTE;
    bool paletteSeen = false, dataSeen = false;
    std::size_t at = 8;
    while (at + 8 <= e.bytes) {
        const std::uint64_t length = lw::LoadBE32(e.data + at);
        const std::uint8_t* type = e.data + at + 4;
        const bool data = std::memcmp(type, "IDAT", 4) == 0;
        if (dataSeen && !data)
            return true; // the image data ended before this chunk
        if (std::memcmp(type, "IEND", 4) == 0 || length > e.bytes - at - 8 || e.bytes - at - 8 - length < 4)
            return false;
        if (data || std::memcmp(type, "IHDR", 4) == 0 || std::memcmp(type, "PLTE", 4) == 0) {
            const auto crc = static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), type, static_cast<uInt>(length + 4)));
            if (crc != lw::LoadBE32(type + 4 + length))
                return false;
        }
        paletteSeen = paletteSeen || std::memcmp(type, "PLTE", 4) == 0;
        if (data && palette && !paletteSeen)
            return false;
        dataSeen = dataSeen || data;
        at += 12 + static_cast<std::size_t>(length);
    }
    return false;
}

// The entry a read takes: the first candidate that holds what it declares. A bitmap entry holds
// its rows (Describe) and always decodes; a PNG entry must be framed whole (PngEntryFramed): one
// whose data then fail to inflate is read as a damaged picture of its size. Null when there is
// none.
const Entry* ChosenEntry(const IconEntries& icon, std::size_t from, GString& error)
{
    for (std::size_t i = from; i < icon.candidates.size(); ++i) {
        const Entry& e = icon.candidates[i];
        if (!e.png || PngEntryFramed(e))
            return &e;
    }
    error = "every entry of the icon is damaged";
    return nullptr;
}

// The icon's directory read and the entry a read takes; null (error set) when there is none.
const Entry* ReadChosenEntry(GStream& stream, IconEntries& icon, GString& error)
{
    return ReadIconEntries(stream, 0, icon, error) ? ChosenEntry(icon, 0, error) : nullptr;
}

} // namespace

bool DecodeIco(GStream& stream, DecodedPicture& out, GString& error, std::uint64_t maxPixels)
{
    IconEntries icon;
    if (!ReadIconEntries(stream, maxPixels, icon, error))
        return false;
    for (std::size_t from = 0; from < icon.candidates.size();) {
        const Entry* e = ChosenEntry(icon, from, error);
        if (!e)
            break;
        out.width = static_cast<int>(e->width);
        out.height = static_cast<int>(e->height);
        out.depth = e->depth;
        out.pixels.resize(static_cast<std::size_t>(e->width * e->height));
        if (e->png ? DecodePngEntry(*e, out.pixels.data()) : DecodeBitmapEntry(*e, out.pixels.data()))
            return true;
        from = static_cast<std::size_t>(e - icon.candidates.data()) + 1;
    }
    out = DecodedPicture{};
    error = "every entry of the icon is damaged";
    return false;
}

bool ReadIcoSize(GStream& stream, IcoSize& size, GString& error)
{
    IconEntries icon;
    const Entry* e = ReadChosenEntry(stream, icon, error);
    if (!e)
        return false;
    size.width = static_cast<int>(e->width);
    size.height = static_cast<int>(e->height);
    size.depth = e->depth;
    return true;
}

bool ReadIcoPngEntry(GStream& stream, std::vector<std::uint8_t>& png, GString& error)
{
    IconEntries icon;
    const Entry* e = ReadChosenEntry(stream, icon, error);
    if (!e || !e->png)
        return false;
    png.assign(e->data, e->data + e->bytes);
    return true;
}

bool DecodeIcoInto(GStream& stream, std::uint32_t* pixels, int width, int height, GString& error, bool& otherSize)
{
    otherSize = false;
    IconEntries icon;
    if (!ReadIconEntries(stream, 0, icon, error))
        return false;
    const Entry* e = ChosenEntry(icon, 0, error);
    if (!e) {
        std::fill_n(pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
        return false;
    }
    if (e->width != width || e->height != height) {
        otherSize = true;
        error = "the file describes another picture";
        return false;
    }
    // The entry is decoded once, straight into the picture. A PNG entry that fails part way keeps
    // the rows it gave, every other pixel 0, as the PNG reader leaves a damaged file.
    if (e->png ? DecodePngEntry(*e, pixels) : DecodeBitmapEntry(*e, pixels))
        return true;
    error = "the icon's entry is damaged";
    return false;
}

bool EncodeIco(GStream& stream, int width, int height, const std::uint32_t* pixels, GString& error)
{
    if (width <= 0 || height <= 0 || width > 32767 || height > 16383) {
        error = "the picture is too large for an icon";
        return false;
    }
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    const std::size_t maskStride = (w + 31) / 32 * 4;
    const std::size_t imageBytes = kInfoBytes + w * h * 4 + maskStride * h;
    std::vector<std::uint8_t> out;
    out.reserve(kDirectoryBytes + kEntryBytes + imageBytes);
    lw::AppendLE16(out, 0);
    lw::AppendLE16(out, 1);
    lw::AppendLE16(out, 1);
    // Sides of 256 and more are written as 0; readers take the size from the entry's header.
    out.push_back(static_cast<std::uint8_t>(width < 256 ? width : 0));
    out.push_back(static_cast<std::uint8_t>(height < 256 ? height : 0));
    out.push_back(0); // colours
    out.push_back(0);
    lw::AppendLE16(out, 1);  // planes
    lw::AppendLE16(out, 32); // bits a pixel
    lw::AppendLE32(out, static_cast<std::uint32_t>(imageBytes));
    lw::AppendLE32(out, static_cast<std::uint32_t>(kDirectoryBytes + kEntryBytes));

    lw::AppendLE32(out, kInfoBytes);
    lw::AppendLE32(out, static_cast<std::uint32_t>(width));
    lw::AppendLE32(out, static_cast<std::uint32_t>(height * 2));
    lw::AppendLE16(out, 1);
    lw::AppendLE16(out, 32);
    lw::AppendLE32(out, 0);
    lw::AppendLE32(out, static_cast<std::uint32_t>(imageBytes - kInfoBytes));
    for (int i = 0; i < 4; ++i)
        lw::AppendLE32(out, 0);
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint32_t* row = pixels + (h - 1 - y) * w;
        for (std::size_t x = 0; x < w; ++x)
            lw::AppendLE32(out, row[x]);
    }
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint32_t* row = pixels + (h - 1 - y) * w;
        std::vector<std::uint8_t> mask(maskStride, 0);
        for (std::size_t x = 0; x < w; ++x)
            if ((row[x] >> 24) == 0)
                mask[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), mask.begin(), mask.end());
    }
    if (stream.Write(out.data(), static_cast<std::int32_t>(out.size())) != static_cast<std::int32_t>(out.size())) {
        error = "the icon cannot be written";
        return false;
    }
    return true;
}

} // namespace cxkit
