// Small files, made at test time, that declare far more than their bytes hold or cost far more to
// read than their bytes suggest: the worst member of each family the readers must bound by their
// bytes. Shared by the unit tests and the benchmark that measures one read of each.
#pragma once

#include "imageio/KvbStream.h"
#include "libs/GCL/GMemStream.h"

#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace declared {

using Bytes = std::vector<std::uint8_t>;

inline void Le16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void Le32(Bytes& b, std::uint32_t v)
{
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}

inline void Be16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

inline void Be32(Bytes& b, std::uint32_t v)
{
    Be16(b, v >> 16);
    Be16(b, v & 0xFFFF);
}

inline void Append(Bytes& b, const Bytes& more)
{
    b.insert(b.end(), more.begin(), more.end());
}

inline void Append(Bytes& b, const std::string& text)
{
    b.insert(b.end(), text.begin(), text.end());
}

// zlib's deflate of the bytes, as runs (which is what these files hold, and is quick).
inline Bytes Deflated(const Bytes& raw)
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_RLE) != Z_OK)
        std::abort();
    Bytes out(deflateBound(&z, static_cast<uLong>(raw.size())));
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        std::abort();
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline void PngChunk(Bytes& png, const char* type, const Bytes& data)
{
    Be32(png, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    Append(typed, data);
    Append(png, typed);
    Be32(png, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// A PNG of width x height with the colour type and bit depth, whose image data are the given
// deflated bytes.
inline Bytes Png(std::uint32_t width, std::uint32_t height, int depth, int colourType, const Bytes& deflated,
                 bool interlaced = false)
{
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    Be32(header, width);
    Be32(header, height);
    for (int v : {depth, colourType, 0, 0, interlaced ? 1 : 0})
        header.push_back(static_cast<std::uint8_t>(v));
    PngChunk(png, "IHDR", header);
    PngChunk(png, "IDAT", deflated);
    PngChunk(png, "IEND", {});
    return png;
}

// A genuine 1-bit grey PNG of side x side pixels: black, with a white square in the middle (each
// row its filter byte and its packed bits, deflated). 33 KB at 16384. Interlaced, the rows of its
// seven passes in turn (a pass row's pixels are white where the picture's are), 37 KB at 16384.
inline Bytes BitmapPng(std::uint32_t side, bool interlaced = false)
{
    const auto white = [side](std::uint64_t x, std::uint64_t y) {
        return y >= side / 4 && y < side * 3 / 4 && x >= side / 4 && x < side * 3 / 4;
    };
    Bytes raw;
    // The passes' first row and column and their steps (one pass of steps 1 when not interlaced).
    static constexpr unsigned kPasses[7][4] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                               {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};
    for (int p = 0; p < (interlaced ? 7 : 1); ++p) {
        const unsigned top = interlaced ? kPasses[p][0] : 0, left = interlaced ? kPasses[p][1] : 0;
        const unsigned rowStep = interlaced ? kPasses[p][2] : 1, columnStep = interlaced ? kPasses[p][3] : 1;
        const std::uint64_t columns = side > left ? (side - left + columnStep - 1) / columnStep : 0;
        if (columns == 0 || side <= top)
            continue;
        for (std::uint64_t y = top; y < side; y += rowStep) {
            const std::size_t at = raw.size() + 1;
            raw.resize(at + (columns + 7) / 8, 0);
            for (std::uint64_t k = 0; k < columns; ++k)
                if (white(left + k * columnStep, y))
                    raw[at + k / 8] |= static_cast<std::uint8_t>(0x80 >> (k % 8));
        }
    }
    return Png(side, side, 1, 0, Deflated(raw), interlaced);
}

// 69 bytes: an 8-bit RGBA PNG declaring 16384 x 16384 over the deflate of a few zero bytes.
inline Bytes TinyPng()
{
    return Png(16384, 16384, 8, 6, Deflated(Bytes(16, 0)));
}

// 60 KB: a 1-bit grey PNG declaring 16384 x 16384 (deflate's densest needs some 32 KB) whose image
// data are a few deflated bytes and then 5,000 empty image data chunks.
inline Bytes PngOfEmptyDataChunks()
{
    Bytes png = Png(16384, 16384, 1, 0, Deflated(Bytes(16, 0)));
    const Bytes end(png.end() - 12, png.end());
    png.resize(png.size() - 12);
    for (int i = 0; i < 5000; ++i)
        PngChunk(png, "IDAT", {});
    Append(png, end);
    return png;
}

// An icon of one entry: the PNG of side x side 1-bit pixels above; with smallEntry, a second entry
// after it, a 1 x 1 32-bit bitmap, which a reader would take if the PNG entry were damaged.
inline Bytes IconOfBitmapPng(std::uint32_t side, bool interlaced = false, bool smallEntry = false)
{
    const Bytes png = BitmapPng(side, interlaced);
    Bytes bitmap;
    if (smallEntry) {
        for (std::uint32_t v : {40u, 1u, 2u})
            Le32(bitmap, v);
        Le16(bitmap, 1);
        Le16(bitmap, 32);
        Le32(bitmap, 0);
        Le32(bitmap, 8);
        for (int i = 0; i < 4; ++i)
            Le32(bitmap, 0);
        Le32(bitmap, 0xFF336699u); // the pixel, then its mask row
        Le32(bitmap, 0);
    }
    const std::uint16_t count = smallEntry ? 2 : 1;
    Bytes icon = {0, 0, 1, 0};
    Le16(icon, count);
    const std::uint32_t pngAt = 6 + 16u * count;
    const auto entry = [&](std::uint8_t side8, std::size_t bytes, std::uint32_t at) {
        icon.push_back(side8);
        icon.push_back(side8);
        icon.push_back(0);
        icon.push_back(0);
        Le16(icon, 1);
        Le16(icon, 32);
        Le32(icon, static_cast<std::uint32_t>(bytes));
        Le32(icon, at);
    };
    entry(0, png.size(), pngAt);
    if (smallEntry)
        entry(1, bitmap.size(), pngAt + static_cast<std::uint32_t>(png.size()));
    Append(icon, png);
    Append(icon, bitmap);
    return icon;
}

// A GIF whose logical screen is side x side with one image at its corner, padded with a comment to
// totalBytes (so that the screen's area alone is within what that many bytes can code); the image
// is 1 x 1, or declares imageSide x imageSide over the data of that one pixel.
inline Bytes WideScreenGif(unsigned side, std::size_t totalBytes, unsigned imageSide = 1)
{
    Bytes gif;
    Append(gif, std::string("GIF89a"));
    Le16(gif, side);
    Le16(gif, side);
    gif.push_back(0x80); // a global table of two colours
    gif.push_back(0);
    gif.push_back(0);
    for (std::uint8_t v : {0, 0, 0, 255, 255, 255})
        gif.push_back(v);
    // A comment of 255-byte blocks.
    const std::size_t fixed = gif.size() + 3 + 10 + 6 + 1 + 1;
    if (totalBytes > fixed) {
        gif.push_back(0x21);
        gif.push_back(0xFE);
        std::size_t left = totalBytes - fixed;
        while (left > 1) {
            const std::size_t n = std::min<std::size_t>(255, left - 1);
            gif.push_back(static_cast<std::uint8_t>(n));
            gif.insert(gif.end(), n, 'x');
            left -= n + 1;
        }
        gif.push_back(0);
    }
    gif.push_back(0x2C);
    for (unsigned v : {0u, 0u, imageSide, imageSide})
        Le16(gif, v);
    gif.push_back(0);
    // LZW of one pixel of index 1 at a minimum code size of 2: clear (4), 1, end (5).
    gif.push_back(2);
    gif.push_back(2);
    gif.push_back(0x4C);
    gif.push_back(0x01);
    gif.push_back(0);
    gif.push_back(0x3B);
    return gif;
}

// A genuine flat GIF of side x side grey pixels (an image covering its screen, colour 0 of four)
// whose LZW codes are the longest runs its tables hold: after each clear code the codes 0, 6, 7 …
// stand for runs of 1, 2, 3 … pixels, 8 million pixels a table of 4096 codes. 24 KB at 5792.
inline Bytes FlatGif(unsigned side)
{
    Bytes gif;
    Append(gif, std::string("GIF89a"));
    Le16(gif, side);
    Le16(gif, side);
    gif.push_back(0x81); // a global table of four colours
    gif.push_back(0);
    gif.push_back(0);
    for (std::uint8_t v : {128, 128, 128, 255, 255, 255, 0, 0, 0, 0, 0, 0})
        gif.push_back(v);
    gif.push_back(0x2C);
    for (unsigned v : {0u, 0u, side, side})
        Le16(gif, v);
    gif.push_back(0);
    gif.push_back(2); // minimum code size: clear 4, end 5, first free code 6
    Bytes codes;
    std::uint32_t bits = 0;
    int count = 0, width = 3;
    const auto put = [&](unsigned code) {
        bits |= std::uint32_t{code} << count;
        for (count += width; count >= 8; count -= 8, bits >>= 8)
            codes.push_back(static_cast<std::uint8_t>(bits));
    };
    std::uint64_t left = std::uint64_t{side} * side;
    while (left > 0) {
        put(4);
        width = 3;
        put(0);
        --left;
        // Code c, the next free one, is the run of the previous code and one more pixel.
        for (unsigned c = 6; c < 4096 && c - 4 <= left; ++c) {
            put(c);
            left -= c - 4;
            if (c + 1 == (1u << width) && width < 12)
                ++width;
        }
    }
    put(5);
    if (count > 0)
        codes.push_back(static_cast<std::uint8_t>(bits));
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
        gif.push_back(static_cast<std::uint8_t>(n));
        gif.insert(gif.end(), codes.begin() + static_cast<std::ptrdiff_t>(at), codes.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    gif.push_back(0);
    gif.push_back(0x3B);
    return gif;
}

// A small JPEG of grey noise (8-bit, 64 x 64 unless given), as libjpeg writes it with the options.
struct JpegMaking {
    int width = 64;
    int height = 64;
    bool progressive = false;
    bool arithmetic = false;
    bool optimize = false;
    int restartRows = 0;
    int flat = -1;    // 0 to 255: every pixel that grey level instead of noise,
    int flatFrom = 0; // from this row on
};

inline Bytes SmallJpeg(const JpegMaking& m)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(m.width);
    cinfo.image_height = static_cast<JDIMENSION>(m.height);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    cinfo.arith_code = m.arithmetic ? TRUE : FALSE;
    cinfo.optimize_coding = m.optimize ? TRUE : FALSE;
    cinfo.restart_in_rows = m.restartRows;
    cinfo.write_JFIF_header = FALSE;
    if (m.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(m.width));
    std::uint32_t state = 77;
    while (cinfo.next_scanline < cinfo.image_height) {
        for (JSAMPLE& v : row) {
            state = state * 1103515245u + 12345u;
            const bool flat = m.flat >= 0 && static_cast<int>(cinfo.next_scanline) >= m.flatFrom;
            v = static_cast<JSAMPLE>(flat ? m.flat : static_cast<int>(state >> 24));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes file(out, out + size);
    std::free(out);
    return file;
}

// The segments of a JPEG file: each marker's start and where its segment (and, for a scan, its
// entropy-coded data) ends.
struct JpegSegment {
    std::uint8_t marker = 0;
    std::size_t start = 0;
    std::size_t headerEnd = 0;
    std::size_t end = 0;
};

inline std::vector<JpegSegment> JpegSegments(const Bytes& jpeg)
{
    std::vector<JpegSegment> out;
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xD9) {
        JpegSegment s;
        s.marker = jpeg[pos + 1];
        s.start = pos;
        s.headerEnd = pos + 2 + (static_cast<std::size_t>(jpeg[pos + 2]) << 8 | jpeg[pos + 3]);
        s.end = s.headerEnd;
        if (s.marker == 0xDA) {
            while (s.end + 1 < jpeg.size()
                   && !(jpeg[s.end] == 0xFF && jpeg[s.end + 1] != 0 && (jpeg[s.end + 1] < 0xD0 || jpeg[s.end + 1] > 0xD7)))
                ++s.end;
        }
        out.push_back(s);
        pos = s.end;
    }
    return out;
}

// The JPEG with its frame's sides set to width x height.
inline Bytes WithFrameSize(Bytes jpeg, unsigned width, unsigned height)
{
    for (const JpegSegment& s : JpegSegments(jpeg)) {
        if (s.marker >= 0xC0 && s.marker <= 0xCF && s.marker != 0xC4 && s.marker != 0xC8 && s.marker != 0xCC) {
            jpeg[s.start + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[s.start + 6] = static_cast<std::uint8_t>(height);
            jpeg[s.start + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[s.start + 8] = static_cast<std::uint8_t>(width);
        }
    }
    return jpeg;
}

// A flat arithmetic-coded progressive JPEG (its data that of 64 x 64 grey pixels, which decodes to
// the same level wherever it runs out) claiming width x height, padded by a comment to totalBytes:
// the most blocks whose coefficients its bytes may hold.
inline Bytes PaddedArithmeticProgressiveJpeg(unsigned width, unsigned height, std::size_t totalBytes)
{
    JpegMaking m;
    m.progressive = true;
    m.arithmetic = true;
    m.flat = 128;
    const Bytes jpeg = WithFrameSize(SmallJpeg(m), width, height);
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    if (totalBytes > jpeg.size() + 4) {
        const std::size_t pad = std::min<std::size_t>(totalBytes - jpeg.size() - 4, 0xFFFD);
        out.insert(out.end(), {0xFF, 0xFE, static_cast<std::uint8_t>((pad + 2) >> 8), static_cast<std::uint8_t>(pad + 2)});
        out.insert(out.end(), pad, 'c');
    }
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// A progressive JPEG of width x height whose first scan (the first coefficients, with the data of
// a 64 x 64 picture) is followed by emptyScans copies of the second scan's header without data.
inline Bytes ProgressiveOfEmptyScans(unsigned width, unsigned height, int emptyScans)
{
    JpegMaking m;
    m.progressive = true;
    const Bytes small = WithFrameSize(SmallJpeg(m), width, height);
    const std::vector<JpegSegment> segments = JpegSegments(small);
    std::size_t secondScan = 0;
    int scans = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].marker == 0xDA && ++scans == 2)
            secondScan = i;
    }
    const JpegSegment& second = segments[secondScan];
    Bytes out(small.begin(), small.begin() + static_cast<std::ptrdiff_t>(second.start));
    for (int k = 0; k < emptyScans; ++k)
        out.insert(out.end(), small.begin() + static_cast<std::ptrdiff_t>(second.start),
                   small.begin() + static_cast<std::ptrdiff_t>(second.headerEnd));
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

// A baseline JPEG (optimized tables) declaring side x side grey pixels over the data of 64 x 64.
inline Bytes TinyBaselineJpeg(unsigned side)
{
    JpegMaking m;
    m.width = 8;
    m.height = 8;
    m.optimize = true;
    return WithFrameSize(SmallJpeg(m), side, side);
}

// An arithmetic-coded single-scan JPEG declaring side x side grey pixels, a restart interval of the
// largest count of blocks, and in place of its entropy-coded data `markers` restart markers.
inline Bytes ArithmeticRestartsJpeg(unsigned side, int markers)
{
    JpegMaking m;
    m.width = 8;
    m.height = 8;
    m.arithmetic = true;
    m.restartRows = 1;
    const Bytes small = WithFrameSize(SmallJpeg(m), side, side);
    Bytes out;
    for (const JpegSegment& s : JpegSegments(small)) {
        if (s.marker == 0xDD) {
            out.insert(out.end(), {0xFF, 0xDD, 0x00, 0x04, 0xFF, 0xFF});
            continue;
        }
        out.insert(out.end(), small.begin() + static_cast<std::ptrdiff_t>(s.start),
                   small.begin() + static_cast<std::ptrdiff_t>(s.headerEnd));
        if (s.marker == 0xDA) {
            for (int k = 0; k < markers; ++k)
                out.insert(out.end(), {0xFF, static_cast<std::uint8_t>(0xD0 + k % 8)});
        }
    }
    out.insert(out.begin(), {0xFF, 0xD8});
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

// An arithmetic-coded single-scan JPEG of width x height in 1, 3 or 4 components (4: an Adobe
// marker saying CMYK or YCCK) with a restart interval of `interval` MCUs, whose entropy-coded data
// is `markers` restart markers, each after the byte `fill` (none when fill is negative). Zero bytes
// decode as the data's end does; a byte that is not 0 is an interval's data.
inline Bytes ArithmeticIntervalsJpeg(unsigned width, unsigned height, int components, int markers, unsigned interval,
                                     int fill, bool ycck = false)
{
    Bytes out = {0xFF, 0xD8};
    if (components == 4) {
        out.insert(out.end(), {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0x00, 0x64, 0x00, 0x00, 0x00, 0x00,
                               static_cast<std::uint8_t>(ycck ? 2 : 0)});
    }
    out.insert(out.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});
    out.insert(out.end(), 64, 1);
    const auto n = static_cast<std::uint8_t>(components);
    Be16(out, 0xFFC9);
    Be16(out, 8 + 3u * n);
    out.push_back(8);
    Be16(out, height);
    Be16(out, width);
    out.push_back(n);
    for (std::uint8_t c = 1; c <= n; ++c)
        out.insert(out.end(), {c, 0x11, 0x00});
    out.insert(out.end(), {0xFF, 0xDD, 0x00, 0x04});
    Be16(out, interval);
    Be16(out, 0xFFDA);
    Be16(out, 6 + 2u * n);
    out.push_back(n);
    for (std::uint8_t c = 1; c <= n; ++c)
        out.insert(out.end(), {c, 0x00});
    out.insert(out.end(), {0x00, 0x3F, 0x00});
    for (int k = 0; k < markers; ++k) {
        if (fill >= 0)
            out.push_back(static_cast<std::uint8_t>(fill));
        out.insert(out.end(), {0xFF, static_cast<std::uint8_t>(0xD0 + k % 8)});
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// The JPEG with APP9 segments of zeros after its start, padding bytes in all.
inline Bytes WithApplicationPadding(const Bytes& jpeg, std::size_t bytes)
{
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    while (bytes >= 4) {
        const std::size_t body = std::min<std::size_t>(bytes - 4, 0xFFFD);
        Be16(out, 0xFFE9);
        Be16(out, static_cast<unsigned>(body + 2));
        out.insert(out.end(), body, 0);
        bytes -= body + 4;
    }
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// The JPEG with an EXIF block after its start (little-endian TIFF data): its first IFD holds the
// orientation (none when 0), and a second IFD the thumbnail's offset and length (none when empty).
inline Bytes WithExif(const Bytes& jpeg, int orientation, const Bytes& thumbnail = Bytes())
{
    Bytes tiff = {'I', 'I', 0x2A, 0x00};
    Le32(tiff, 8);
    const unsigned entries0 = orientation > 0 ? 1 : 0;
    const std::uint32_t ifd1 = 8 + 2 + 12 * entries0 + 4;
    Le16(tiff, entries0);
    if (orientation > 0) {
        Le16(tiff, 0x0112);
        Le16(tiff, 3);
        Le32(tiff, 1);
        Le32(tiff, static_cast<std::uint32_t>(orientation));
    }
    Le32(tiff, thumbnail.empty() ? 0 : ifd1);
    if (!thumbnail.empty()) {
        Le16(tiff, 2);
        Le16(tiff, 0x0201);
        Le16(tiff, 4);
        Le32(tiff, 1);
        Le32(tiff, ifd1 + 2 + 2 * 12 + 4);
        Le16(tiff, 0x0202);
        Le16(tiff, 4);
        Le32(tiff, 1);
        Le32(tiff, static_cast<std::uint32_t>(thumbnail.size()));
        Le32(tiff, 0);
        Append(tiff, thumbnail);
    }
    Bytes out = {0xFF, 0xD8};
    Be16(out, 0xFFE1);
    Be16(out, static_cast<unsigned>(tiff.size() + 8));
    Append(out, std::string("Exif"));
    out.insert(out.end(), {0, 0});
    Append(out, tiff);
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// The JPEG scrambled as a KVB file.
inline Bytes Kvb(const Bytes& jpeg)
{
    Bytes out = jpeg;
    GMemStream inner(out.data(), static_cast<std::int32_t>(out.size()));
    GKVBStream scrambler(inner, 0);
    scrambler.Transform(out.data(), static_cast<std::int32_t>(out.size()), 0);
    return out;
}

struct TiffEntry {
    unsigned tag, type;
    std::uint32_t count, value;
};

// A little-endian TIFF of the entries (sorted by tag), whose strip or tile data (the given blocks,
// one after the other) follow the header; the entries whose value is kDataOffsets / kDataCounts
// take the blocks' offsets and byte counts (as long arrays when there are several).
constexpr std::uint32_t kDataOffsets = 0xFFFFFFF0u;
constexpr std::uint32_t kDataCounts = 0xFFFFFFF1u;

inline Bytes Tiff(std::vector<TiffEntry> entries, const std::vector<Bytes>& blocks)
{
    Bytes out = {'I', 'I'};
    Le16(out, 42);
    Le32(out, 0);
    std::vector<std::uint32_t> offsets, counts;
    for (const Bytes& b : blocks) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        counts.push_back(static_cast<std::uint32_t>(b.size()));
        Append(out, b);
        if (out.size() % 2)
            out.push_back(0);
    }
    const auto array = [&](const std::vector<std::uint32_t>& values) {
        if (values.size() == 1)
            return values[0];
        const auto at = static_cast<std::uint32_t>(out.size());
        for (std::uint32_t v : values)
            Le32(out, v);
        return at;
    };
    for (TiffEntry& e : entries) {
        if (e.value == kDataOffsets || e.value == kDataCounts) {
            e.count = static_cast<std::uint32_t>(blocks.size());
            e.type = 4;
            e.value = array(e.value == kDataOffsets ? offsets : counts);
        }
    }
    const auto directory = static_cast<std::uint32_t>(out.size());
    out[4] = static_cast<std::uint8_t>(directory);
    out[5] = static_cast<std::uint8_t>(directory >> 8);
    out[6] = static_cast<std::uint8_t>(directory >> 16);
    out[7] = static_cast<std::uint8_t>(directory >> 24);
    Le16(out, static_cast<unsigned>(entries.size()));
    for (const TiffEntry& e : entries) {
        Le16(out, e.tag);
        Le16(out, e.type);
        Le32(out, e.count);
        if (e.type == 3 && e.count == 1) {
            Le16(out, e.value);
            Le16(out, 0);
        } else {
            Le32(out, e.value);
        }
    }
    Le32(out, 0);
    return out;
}

// A genuine 1-bit grey deflate TIFF of side x side pixels in one strip (min is black): black, with
// a white square in the middle, as BitmapPng. 52 KB at 16384.
inline Bytes BitmapTiff(std::uint32_t side)
{
    const std::size_t rowBytes = (std::size_t{side} + 7) / 8;
    Bytes rows(rowBytes * side, 0);
    for (std::uint64_t y = side / 4; y < side * 3 / 4; ++y)
        for (std::uint64_t x = side / 4; x < side * 3 / 4; ++x)
            rows[y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    return Tiff({{256, 4, 1, side}, {257, 4, 1, side}, {258, 3, 1, 1}, {259, 3, 1, 8}, {262, 3, 1, 1},
                 {273, 4, 1, kDataOffsets}, {277, 3, 1, 1}, {278, 4, 1, side}, {279, 4, 1, kDataCounts}},
                {Deflated(rows)});
}

// 146 bytes: an 8-bit grey deflate TIFF declaring 16384 x 16384 in one strip of a few bytes.
inline Bytes TinyDeflateTiff()
{
    return Tiff({{256, 4, 1, 16384}, {257, 4, 1, 16384}, {258, 3, 1, 8}, {259, 3, 1, 8}, {262, 3, 1, 1},
                 {273, 4, 1, kDataOffsets}, {277, 3, 1, 1}, {278, 4, 1, 16384}, {279, 4, 1, kDataCounts}},
                {Deflated(Bytes(64, 0))});
}

// An 8-bit grey TIFF of the given compression declaring 16384 x 16384 in one strip of 64 zero bytes.
inline Bytes TinyTiffOfCoding(unsigned compression)
{
    return Tiff({{256, 4, 1, 16384}, {257, 4, 1, 16384}, {258, 3, 1, 8}, {259, 3, 1, compression}, {262, 3, 1, 1},
                 {273, 4, 1, kDataOffsets}, {277, 3, 1, 1}, {278, 4, 1, 16384}, {279, 4, 1, kDataCounts}},
                {Bytes(64, 0)});
}

// An 8-bit grey deflate TIFF of side x side in square tiles of tileSide whose tiles all point at
// the same block: one tile of zeros deflated (33 KB at 16384 in tiles of 256, whose 4096 tiles
// inflate a quarter of a gigabyte).
inline Bytes SharedTileTiff(std::uint32_t side, std::uint32_t tileSide)
{
    const Bytes block = Deflated(Bytes(std::size_t{tileSide} * tileSide, 0));
    const std::uint32_t across = (side + tileSide - 1) / tileSide;
    const std::uint32_t tiles = across * across;
    const auto offsetsAt = static_cast<std::uint32_t>(8 + block.size() + block.size() % 2);
    const std::uint32_t countsAt = offsetsAt + 4 * tiles;
    Bytes offsets, counts;
    for (std::uint32_t i = 0; i < tiles; ++i) {
        Le32(offsets, 8);
        Le32(counts, static_cast<std::uint32_t>(block.size()));
    }
    return Tiff({{256, 4, 1, side}, {257, 4, 1, side}, {258, 3, 1, 8}, {259, 3, 1, 8}, {262, 3, 1, 1}, {277, 3, 1, 1},
                 {322, 4, 1, tileSide}, {323, 4, 1, tileSide}, {324, 4, tiles, offsetsAt}, {325, 4, tiles, countsAt}},
                {block, offsets, counts});
}

// An 8-bit deflate TIFF of width x height in strips of rowsPerStrip rows that all point at the
// same block, one strip of zeros deflated: grey, or RGB in three planes (each plane's strips
// apart). 128 KB of strip tables and a few bytes of data at 4096 x 16384 in one-row strips.
inline Bytes SharedStripTiff(std::uint32_t width, std::uint32_t height, std::uint32_t rowsPerStrip = 1,
                             bool planes = false)
{
    const Bytes block = Deflated(Bytes(std::size_t{width} * rowsPerStrip, 0));
    const std::uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip * (planes ? 3 : 1);
    const auto offsetsAt = static_cast<std::uint32_t>(8 + block.size() + block.size() % 2);
    const std::uint32_t countsAt = offsetsAt + 4 * strips;
    Bytes offsets, counts;
    for (std::uint32_t i = 0; i < strips; ++i) {
        Le32(offsets, 8);
        Le32(counts, static_cast<std::uint32_t>(block.size()));
    }
    std::vector<TiffEntry> entries = {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8}, {259, 3, 1, 8},
                                      {262, 3, 1, planes ? 2u : 1u}, {273, 4, strips, offsetsAt},
                                      {277, 3, 1, planes ? 3u : 1u}, {278, 4, 1, rowsPerStrip},
                                      {279, 4, strips, countsAt}};
    if (planes)
        entries.push_back({284, 3, 1, 2});
    return Tiff(entries, {block, offsets, counts});
}

// A grey JPEG-compressed TIFF of width x height in strips (or square tiles of tileSide), each a
// progressive JPEG whose first scan is followed by emptyScans scans without data, and whose start
// is followed by padding bytes of application segments.
inline Bytes JpegTiff(unsigned width, unsigned height, unsigned stripRows, unsigned tileSide, int emptyScans,
                      std::size_t padding = 0)
{
    std::vector<Bytes> blocks;
    std::vector<TiffEntry> entries = {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8}, {259, 3, 1, 7},
                                      {262, 3, 1, 1},     {277, 3, 1, 1}};
    if (tileSide == 0) {
        for (unsigned top = 0; top < height; top += stripRows)
            blocks.push_back(
                WithApplicationPadding(ProgressiveOfEmptyScans(width, std::min(stripRows, height - top), emptyScans), padding));
        entries.push_back({273, 4, 1, kDataOffsets});
        entries.push_back({278, 4, 1, stripRows});
        entries.push_back({279, 4, 1, kDataCounts});
    } else {
        const unsigned tiles = ((width + tileSide - 1) / tileSide) * ((height + tileSide - 1) / tileSide);
        const Bytes tile = ProgressiveOfEmptyScans(tileSide, tileSide, emptyScans);
        for (unsigned i = 0; i < tiles; ++i)
            blocks.push_back(tile);
        entries.push_back({322, 4, 1, tileSide});
        entries.push_back({323, 4, 1, tileSide});
        entries.push_back({324, 4, 1, kDataOffsets});
        entries.push_back({325, 4, 1, kDataCounts});
    }
    return Tiff(entries, blocks);
}

// A grey JPEG-compressed TIFF of width x height in strips of stripRows, each a genuine progressive
// JPEG of noise.
inline Bytes GenuineJpegTiff(unsigned width, unsigned height, unsigned stripRows)
{
    std::vector<Bytes> blocks;
    for (unsigned top = 0; top < height; top += stripRows) {
        JpegMaking m;
        m.width = static_cast<int>(width);
        m.height = static_cast<int>(std::min(stripRows, height - top));
        m.progressive = true;
        blocks.push_back(SmallJpeg(m));
    }
    return Tiff({{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8}, {259, 3, 1, 7}, {262, 3, 1, 1},
                 {273, 4, 1, kDataOffsets}, {277, 3, 1, 1}, {278, 4, 1, stripRows}, {279, 4, 1, kDataCounts}},
                blocks);
}

// 22 bytes: a run-length grey TGA declaring side x side (16384 unless given) with two packets.
inline Bytes TinyTga(unsigned side = 16384)
{
    Bytes b = {0, 0, 11};
    b.insert(b.end(), 9, 0);
    Le16(b, side);
    Le16(b, side);
    b.push_back(8);
    b.push_back(0x20);
    for (std::uint8_t v : {0xFF, 0x40, 0xFF, 0x80})
        b.push_back(v);
    return b;
}

// 1 KB: an 8-bit run-length BMP declaring 16384 x 16384 whose data is one end of bitmap.
inline Bytes EndOfBitmapBmp()
{
    Bytes b = {'B', 'M'};
    const std::uint32_t offset = 14 + 40 + 1024;
    Le32(b, offset + 2);
    Le32(b, 0);
    Le32(b, offset);
    for (std::uint32_t v : {40u, 16384u, 16384u})
        Le32(b, v);
    Le16(b, 1);
    Le16(b, 8);
    for (std::uint32_t v : {1u, 2u, 0u, 0u, 256u, 0u})
        Le32(b, v);
    for (std::uint32_t k = 0; k < 256; ++k)
        Le32(b, k * 0x010101u);
    b.push_back(0);
    b.push_back(1);
    return b;
}

// 832 bytes: an 8-plane ByteRun1 ILBM declaring 16384 x 16384 over one row's worth of runs.
inline Bytes TinyIlbm()
{
    Bytes body = {0x81, 0x00, 0x81, 0x00};
    Bytes form;
    Append(form, std::string("ILBM"));
    Append(form, std::string("BMHD"));
    Be32(form, 20);
    Be16(form, 16384);
    Be16(form, 16384);
    Be32(form, 0);
    for (std::uint8_t v : {8, 0, 1, 0})
        form.push_back(v);
    Be16(form, 0);
    form.push_back(1);
    form.push_back(1);
    Be16(form, 16384);
    Be16(form, 16384);
    Append(form, std::string("CMAP"));
    Be32(form, 768);
    for (int k = 0; k < 256; ++k)
        form.insert(form.end(), 3, static_cast<std::uint8_t>(k));
    Append(form, std::string("BODY"));
    Be32(form, static_cast<std::uint32_t>(body.size()));
    Append(form, body);
    Bytes b;
    Append(b, std::string("FORM"));
    Be32(b, static_cast<std::uint32_t>(form.size()));
    Append(b, form);
    return b;
}

// 913 bytes: a run-length 256-colour PCX declaring 16384 x 16384 over 16 bytes of runs.
inline Bytes TinyPcx()
{
    Bytes b = {10, 5, 1, 8};
    for (unsigned v : {0u, 0u, 16383u, 16383u, 72u, 72u})
        Le16(b, v);
    b.resize(65, 0);
    b.push_back(1);
    Le16(b, 16384);
    Le16(b, 1);
    b.resize(128, 0);
    for (int k = 0; k < 8; ++k) {
        b.push_back(0xFF);
        b.push_back(static_cast<std::uint8_t>(k));
    }
    b.push_back(0x0C);
    for (int k = 0; k < 256; ++k)
        b.insert(b.end(), 3, static_cast<std::uint8_t>(k));
    return b;
}

// The PSD header of a picture of width x height with the channels and colour mode, then empty colour
// mode data and resources.
inline Bytes PsdHead(std::uint32_t width, std::uint32_t height, unsigned channels, unsigned mode)
{
    Bytes b;
    Append(b, std::string("8BPS"));
    Be16(b, 1);
    b.insert(b.end(), 6, 0);
    Be16(b, channels);
    Be32(b, height);
    Be32(b, width);
    Be16(b, 8);
    Be16(b, mode);
    Be32(b, 0);
    Be32(b, 0);
    return b;
}

// 33 KB: a grey PSD of 16384 x 16384 without layers whose merged image is PackBits rows of which
// the file holds only the row-length table.
inline Bytes PsdOfRowCounts()
{
    Bytes b = PsdHead(16384, 16384, 1, 1);
    Be32(b, 0);
    Be16(b, 1);
    for (int y = 0; y < 16384; ++y)
        Be16(b, 2);
    return b;
}

// A PSD of layer records (each a rectangle and a name; empty names give none), every channel of
// every record given as raw data of `channelBytes` bytes of grey level 0x80 (2: only its
// compression field), then a merged image of the same kind.
struct PsdLayer {
    std::int32_t top = 0, left = 0, bottom = 1, right = 1;
    std::string name;
};

inline Bytes LayeredPsd(std::uint32_t width, std::uint32_t height, const std::vector<PsdLayer>& layers, bool fullChannels)
{
    Bytes b = PsdHead(width, height, 3, 3);
    Bytes records;
    Be16(records, static_cast<unsigned>(layers.size()));
    std::vector<std::uint64_t> channelBytes;
    for (const PsdLayer& l : layers) {
        for (std::int32_t v : {l.top, l.left, l.bottom, l.right})
            Be32(records, static_cast<std::uint32_t>(v));
        const std::uint64_t area = static_cast<std::uint64_t>(l.bottom - l.top) * static_cast<std::uint64_t>(l.right - l.left);
        const std::uint64_t bytes = fullChannels ? 2 + area : 2;
        Be16(records, 4);
        for (int id : {-1, 0, 1, 2}) {
            Be16(records, static_cast<unsigned>(id) & 0xFFFF);
            Be32(records, static_cast<std::uint32_t>(bytes));
        }
        channelBytes.push_back(bytes);
        Append(records, std::string("8BIMnorm"));
        for (std::uint8_t v : {255, 0, 0, 0})
            records.push_back(v);
        Bytes extra;
        Be32(extra, 0);
        Be32(extra, 0);
        const std::string name = l.name.substr(0, 63);
        extra.push_back(static_cast<std::uint8_t>(name.size()));
        Append(extra, name);
        while ((extra.size() - 8) % 4)
            extra.push_back(0);
        Be32(records, static_cast<std::uint32_t>(extra.size()));
        Append(records, extra);
    }
    for (std::size_t i = 0; i < layers.size(); ++i) {
        for (int c = 0; c < 4; ++c) {
            Be16(records, 0);
            records.insert(records.end(), static_cast<std::size_t>(channelBytes[i] - 2), 0x80);
        }
    }
    if (records.size() % 2)
        records.push_back(0);
    Be32(b, static_cast<std::uint32_t>(records.size() + 4 + 4));
    Be32(b, static_cast<std::uint32_t>(records.size()));
    Append(b, records);
    Be32(b, 0);
    Be16(b, 0);
    if (fullChannels)
        b.insert(b.end(), static_cast<std::size_t>(width) * height * 3, 0x80);
    return b;
}

// 33 KB: a PSD of 819 x 819 with 400 layer records covering it whose channels hold no data (the
// layers' pixels come to the size cap).
inline Bytes PsdOfEmptyLayers()
{
    return LayeredPsd(819, 819, std::vector<PsdLayer>(400, PsdLayer{0, 0, 819, 819, ""}), false);
}

// A PSD of count layers of 1 x 1 at the corner holding their pixels, named as name(i) says.
template <class Name>
inline Bytes PsdOfSmallLayers(std::size_t count, Name name)
{
    std::vector<PsdLayer> layers(count);
    for (std::size_t i = 0; i < count; ++i)
        layers[i] = {0, 0, 1, 1, name(i)};
    return LayeredPsd(1, 1, layers, true);
}

// One family's worst member: a name, the bytes, and what the read is expected to keep of it.
struct Member {
    std::string family;
    std::string name;
    Bytes bytes;
};

// The worst member of every family, for the benchmark.
inline std::vector<Member> WorstMembers()
{
    std::vector<Member> m;
    m.push_back({"JPEG in TIFF, strips", "jpeg-strips.tif", JpegTiff(8192, 32000, 1600, 0, 98)});
    m.push_back({"JPEG in TIFF, tiles", "jpeg-tiles.tif", JpegTiff(8192, 8192, 0, 2048, 98)});
    m.push_back({"JPEG in TIFF, padded strip", "jpeg-padded-strip.tif", JpegTiff(8192, 1600, 1600, 0, 72, 60000)});
    m.push_back({"icon of a 16384^2 PNG", "png-entry.ico", IconOfBitmapPng(16384)});
    m.push_back({"GIF screen", "screen.gif", WideScreenGif(16384, 33 << 10)});
    m.push_back({"GIF image", "image.gif", WideScreenGif(16384, 33 << 10, 16384)});
    m.push_back({"JPEG restart markers", "restarts.jpg", ArithmeticRestartsJpeg(16384, 64)});
    m.push_back({"JPEG restart intervals of a zero byte, colour", "intervals.jpg",
                 ArithmeticIntervalsJpeg(16384, 16384, 3, 19000, 1, 0)});
    m.push_back({"JPEG restart intervals of a byte each, grey 65500 x 4096", "intervals-wide.jpg",
                 ArithmeticIntervalsJpeg(65500, 4096, 1, 19000, 1, 1)});
    m.push_back({"JPEG restart intervals, CMYK", "intervals-cmyk.jpg", ArithmeticIntervalsJpeg(16384, 16384, 4, 19000, 1, 0)});
    m.push_back({"JPEG restart intervals, scrambled", "intervals.kvb", Kvb(ArithmeticIntervalsJpeg(16384, 16384, 3, 19000, 1, 0))});
    m.push_back({"JPEG padding before a scan without data", "padded.jpg",
                 WithApplicationPadding(ArithmeticIntervalsJpeg(16384, 16384, 3, 0, 0, -1), 60000)});
    m.push_back({"JPEG padding before a baseline scan", "padded-baseline.jpg",
                 WithApplicationPadding(TinyBaselineJpeg(4800), 60000)});
    m.push_back({"JPEG whose EXIF thumbnail is restart intervals", "thumbnail.jpg",
                 WithExif(ArithmeticIntervalsJpeg(16384, 16384, 1, 100, 1, 0), 0,
                          ArithmeticIntervalsJpeg(16384, 16384, 3, 15000, 1, 0))});
    m.push_back({"arithmetic JPEG of 64 x 32 claiming 16384^2", "arithmetic.jpg", [] {
                     JpegMaking a;
                     a.width = 64;
                     a.height = 32;
                     a.arithmetic = true;
                     return WithFrameSize(SmallJpeg(a), 16384, 16384);
                 }()});
    m.push_back({"genuine flat arithmetic JPEG 16384^2", "flat-arithmetic.jpg", [] {
                     JpegMaking a;
                     a.width = a.height = 16384;
                     a.arithmetic = true;
                     a.flat = 200;
                     return SmallJpeg(a);
                 }()});
    m.push_back({"arithmetic progressive JPEG 11000^2 in 60 KB", "arithprog.jpg",
                 PaddedArithmeticProgressiveJpeg(11000, 11000, 60 << 10)});
    m.push_back({"few bytes: TGA", "tiny.tga", TinyTga()});
    m.push_back({"few bytes: PBM text", "tiny.pbm", Bytes{'P', '1', '\n', '1', '6', '3', '8', '4', ' ', '1', '6', '3', '8',
                                                         '4', '\n', '0', ' ', '1', ' ', '0', ' ', '1', '\n'}});
    m.push_back({"few bytes: PGM text", "tiny.pgm", [] {
                     Bytes b;
                     Append(b, std::string("P2\n16384 16384\n255\n0 1\n"));
                     return b;
                 }()});
    m.push_back({"few bytes: PNG", "tiny.png", TinyPng()});
    m.push_back({"few bytes: deflate TIFF", "tiny.tif", TinyDeflateTiff()});
    m.push_back({"few bytes: baseline JPEG", "tiny.jpg", TinyBaselineJpeg(16384)});
    m.push_back({"few bytes: ILBM", "tiny.lbm", TinyIlbm()});
    m.push_back({"few bytes: PCX", "tiny.pcx", TinyPcx()});
    m.push_back({"few bytes: BMP RLE8", "tiny.bmp", EndOfBitmapBmp()});
    m.push_back({"few bytes: PSD row counts", "rows.psd", PsdOfRowCounts()});
    m.push_back({"few bytes: PSD empty layers", "layers.psd", PsdOfEmptyLayers()});
    m.push_back({"few bytes: KVB", "tiny.kvb", Kvb(TinyBaselineJpeg(16384))});
    m.push_back({"layers: 16000 unnamed", "unnamed.psd", PsdOfSmallLayers(16000, [](std::size_t) { return std::string(); })});
    m.push_back({"layers: 1600 named descending", "named.psd", PsdOfSmallLayers(1600, [](std::size_t i) {
                     return "Object " + std::to_string(401 - i % 400);
                 })});
    m.push_back({"layers: 16383", "many.psd", PsdOfSmallLayers(16383, [](std::size_t i) {
                     return "L" + std::to_string(i);
                 })});
    m.push_back({"1-bit PNG 16384^2", "bitmap.png", BitmapPng(16384)});
    m.push_back({"1-bit interlaced PNG 16384^2", "interlaced.png", BitmapPng(16384, true)});
    m.push_back({"icon of an interlaced 16384^2 PNG", "interlaced-entry.ico", IconOfBitmapPng(16384, true)});
    m.push_back({"icon of a 16384^2 PNG and a small bitmap", "png-and-bitmap.ico", IconOfBitmapPng(16384, false, true)});
    m.push_back({"1-bit deflate TIFF 16384^2 in one strip", "bitmap.tif", BitmapTiff(16384)});
    m.push_back({"flat GIF 5792^2 of the longest LZW runs", "flat.gif", FlatGif(5792)});
    return m;
}

} // namespace declared
