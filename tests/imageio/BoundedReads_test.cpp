// Reduced copies and header reads of files that declare far more than they hold: the work and
// memory of a reader stay with the bytes present (run-length BMP, byte-run raster, text anymap,
// progressive and arithmetic-coded JPEG, icons), a metafile's drawing within its cap, wide files
// that do hold their rows still give the right sampled copy, and a copy that fails is empty.
#include "imageio/CxKitMetafile.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderBMP.h"
#include "imageio/GImageLoaderICO.h"
#include "imageio/GImageLoaderJPEG.h"
#include "imageio/GImageLoaderPNM.h"
#include "imageio/GImageLoaderPool.h"
#include "imageio/GImageLoaderRAS.h"
#include "imageio/GImageLoaderWMF.h"
#include "imageio/JpegMemory.h"
#include "imageio/ReadWork.h"
#include "platform/win32/WinMetafile.h"
#include "libs/GCL/GMemStream.h"
#include "tests/imageio/AllocationWatch.h"
#include "tests/imageio/PNMOracle.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace pnmoracle;

namespace {

constexpr std::size_t kFewMegabytes = std::size_t{4} << 20;

void Put16LE(Bytes& b, unsigned v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32LE(Bytes& b, std::uint32_t v)
{
    Put16LE(b, v & 0xFFFF);
    Put16LE(b, v >> 16);
}

void Put32BE(Bytes& b, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> shift));
}

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A 4-bit run-length BMP of 0x04000005 x 3 pixels in about 300 bytes: palette entry k is
// (red 255 - 16k, green 0, blue 16k); every file row is a few runs of indices 1 and 2, the last
// row ends the bitmap.
Bytes HostileRle4()
{
    Bytes rle;
    for (int row = 0; row < 3; ++row) {
        for (int k = 0; k < 40; ++k) {
            rle.push_back(255);
            rle.push_back(0x12);
        }
        rle.push_back(0);
        rle.push_back(row == 2 ? 1 : 0);
    }
    Bytes b = {'B', 'M'};
    const std::uint32_t offset = 14 + 40 + 16 * 4;
    Put32LE(b, offset + static_cast<std::uint32_t>(rle.size()));
    Put32LE(b, 0);
    Put32LE(b, offset);
    Put32LE(b, 40);
    Put32LE(b, 0x04000005);
    Put32LE(b, 3);
    Put16LE(b, 1);
    Put16LE(b, 4);
    Put32LE(b, 2);
    Put32LE(b, static_cast<std::uint32_t>(rle.size()));
    Put32LE(b, 0);
    Put32LE(b, 0);
    Put32LE(b, 16);
    Put32LE(b, 0);
    for (unsigned k = 0; k < 16; ++k) {
        b.push_back(static_cast<std::uint8_t>(16 * k));
        b.push_back(0);
        b.push_back(static_cast<std::uint8_t>(255 - 16 * k));
        b.push_back(0);
    }
    b.insert(b.end(), rle.begin(), rle.end());
    return b;
}

// A byte-run raster of width x height 8-bit grey pixels; runs of 256 bytes whose value is
// value(index of the run).
template <class Value>
Bytes ByteRunRaster(std::uint32_t width, std::uint32_t height, std::uint64_t runs, Value value)
{
    Bytes b;
    for (std::uint32_t v : {0x59A66A95u, width, height, 8u, 0u, 2u, 0u, 0u})
        Put32BE(b, v);
    for (std::uint64_t r = 0; r < runs; ++r) {
        b.push_back(0x80);
        b.push_back(0xFF);
        b.push_back(static_cast<std::uint8_t>(value(r)));
    }
    return b;
}

struct CopyResult {
    GImageStatus status = 0xFF;
    std::int32_t width = -1;
    std::int32_t height = -1;
    std::vector<std::uint32_t> box;
    std::size_t allocated = 0;
};

// The header read of a stream codec with a reduced copy into a 16 x 12 box, its allocations counted.
CopyResult ReducedCopy(GImageLoader& codec, const Bytes& file)
{
    CopyResult out;
    out.box.assign(16 * 12, 0xEEEEEEEEu);
    GMemStream stream(file.data(), static_cast<std::int32_t>(file.size()));
    GImageSource source;
    source.stream = &stream;
    GImage image(nullptr);
    ThumbnailRequest request;
    request.boxWidth = 16;
    request.boxHeight = 12;
    request.buffer = out.box.data();
    {
        const AllocationWatch watch;
        out.status = codec.ReadHeader(source, image, &request);
        out.allocated = watch.TotalBytes();
    }
    out.width = request.resultWidth;
    out.height = request.resultHeight;
    return out;
}

// A 24-bit arithmetic-coded JPEG of w x h noise pixels (quality 50).
Bytes ArithmeticJpeg(int w, int h)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 50, TRUE);
    cinfo.arith_code = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(w) * 3);
    std::uint32_t state = 99;
    while (cinfo.next_scanline < cinfo.image_height) {
        for (JSAMPLE& v : row) {
            state = state * 1103515245u + 12345u;
            v = static_cast<JSAMPLE>(state >> 24);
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

struct HeaderResult {
    GImageStatus status = 0xFF;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t allocated = 0;
};

// The header read of a file-based codec, its allocations counted.
HeaderResult FileHeader(GImageLoader& codec, const TempDir& dir, const std::string& name, const Bytes& file)
{
    WriteHostFile(dir.File(name), file);
    GImageSource source;
    source.fileName = WinName(dir.File(name));
    GImage image(nullptr);
    HeaderResult out;
    {
        const AllocationWatch watch;
        out.status = codec.ReadHeader(source, image, nullptr);
        out.allocated = watch.TotalBytes();
    }
    if (out.status == ImgOk) {
        out.width = image.GetLayers()[0].width;
        out.height = image.GetLayers()[0].height;
    }
    return out;
}

void Put16BE(Bytes& b, unsigned v)
{
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

// One metafile record of 16-bit parameters and raw data.
Bytes MetaRecord(unsigned function, const std::vector<int>& params, const Bytes& data = {})
{
    Bytes body;
    for (int p : params)
        Put16LE(body, static_cast<unsigned>(p) & 0xFFFF);
    body.insert(body.end(), data.begin(), data.end());
    if (body.size() % 2)
        body.push_back(0);
    Bytes out;
    Put32LE(out, static_cast<std::uint32_t>(3 + body.size() / 2));
    Put16LE(out, function);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A Windows metafile with a placeable box of w x h at 96 per inch, a table of the given objects and
// the records (a window of 100 x 100 units, or window x window, is set first, the end record
// added).
Bytes Metafile(int w, int h, unsigned objects, const std::vector<Bytes>& records, int window = 100)
{
    Bytes body = MetaRecord(0x0103, {8});
    for (const Bytes& r : {MetaRecord(0x020B, {0, 0}), MetaRecord(0x020C, {window, window})})
        body.insert(body.end(), r.begin(), r.end());
    std::size_t largest = 5;
    for (const Bytes& r : records) {
        body.insert(body.end(), r.begin(), r.end());
        largest = std::max(largest, r.size() / 2);
    }
    const Bytes end = MetaRecord(0, {});
    body.insert(body.end(), end.begin(), end.end());
    Bytes out;
    Put32LE(out, 0x9AC6CDD7u);
    Put16LE(out, 0);
    for (int v : {0, 0, w, h})
        Put16LE(out, static_cast<unsigned>(v) & 0xFFFF);
    Put16LE(out, 96);
    Put32LE(out, 0);
    unsigned checksum = 0;
    for (std::size_t i = 0; i < 20; i += 2)
        checksum ^= out[i] | unsigned(out[i + 1]) << 8;
    Put16LE(out, checksum);
    for (unsigned v : {1u, 9u, 0x300u})
        Put16LE(out, v);
    Put32LE(out, static_cast<std::uint32_t>((18 + body.size()) / 2));
    Put16LE(out, objects);
    Put32LE(out, static_cast<std::uint32_t>(largest));
    Put16LE(out, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// An enhanced metafile with a frame of w x h pixels at 96 dpi over bounds of 20 x 20 (stretched over
// the picture), or of the given size, and the records.
Bytes EnhancedMetafile(int w, int h, const std::vector<Bytes>& records = {}, std::uint32_t boundsW = 20,
                       std::uint32_t boundsH = 20)
{
    Bytes body;
    for (const Bytes& r : records)
        body.insert(body.end(), r.begin(), r.end());
    for (std::uint32_t v : {14u, 20u, 0u, 16u, 20u})
        Put32LE(body, v);
    Bytes out;
    for (std::uint32_t v : {1u, 108u, 0u, 0u, boundsW - 1, boundsH - 1, 0u, 0u, static_cast<std::uint32_t>(w * 2540 / 96),
                            static_cast<std::uint32_t>(h * 2540 / 96), 0x464D4520u, 0x10000u,
                            static_cast<std::uint32_t>(108 + body.size()), static_cast<std::uint32_t>(records.size() + 2)})
        Put32LE(out, v);
    Put16LE(out, 4);
    Put16LE(out, 0);
    for (std::uint32_t v : {0u, 0u, 0u, 1024u, 768u, 270u, 203u, 0u, 0u, 0u, 270000u, 203000u})
        Put32LE(out, v);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes EmfRecord(std::uint32_t type, const std::vector<std::uint32_t>& fields)
{
    Bytes out;
    Put32LE(out, type);
    Put32LE(out, static_cast<std::uint32_t>(8 + 4 * fields.size()));
    for (std::uint32_t f : fields)
        Put32LE(out, f);
    return out;
}

// An 8-bit run-length BMP of width x 2 grey levels (palette entry k is grey k): the bottom row is
// runs encoded runs of 255 pixels of level 7, the top row one run of 255 pixels of level 9.
Bytes RunsPastTheRowEnd(std::uint32_t width, int runs)
{
    Bytes rle;
    for (int k = 0; k < runs; ++k) {
        rle.push_back(255);
        rle.push_back(7);
    }
    for (std::uint8_t v : {0, 0, 255, 9, 0, 1})
        rle.push_back(v);
    Bytes b = {'B', 'M'};
    const std::uint32_t offset = 14 + 40 + 256 * 4;
    Put32LE(b, offset + static_cast<std::uint32_t>(rle.size()));
    Put32LE(b, 0);
    Put32LE(b, offset);
    for (std::uint32_t v : {40u, width, 2u})
        Put32LE(b, v);
    Put16LE(b, 1);
    Put16LE(b, 8);
    for (std::uint32_t v : {1u, static_cast<std::uint32_t>(rle.size()), 0u, 0u, 256u, 0u})
        Put32LE(b, v);
    for (std::uint32_t k = 0; k < 256; ++k)
        Put32LE(b, k * 0x010101u);
    b.insert(b.end(), rle.begin(), rle.end());
    return b;
}

// CRC-32 of a PNG chunk's type and data.
std::uint32_t PngCrc(const Bytes& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PngChunk(Bytes& png, const char* type, const Bytes& data)
{
    Put32BE(png, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    Put32BE(png, PngCrc(typed));
}

// A PNG of 8-bit RGBA whose header claims side x side and whose image data are zeroBytes zero
// bytes deflated (a few rows of that width), without an end chunk.
Bytes LyingPng(std::uint32_t side, int zeroBytes)
{
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    Put32BE(header, side);
    Put32BE(header, side);
    for (std::uint8_t v : {8, 6, 0, 0, 0})
        header.push_back(v);
    PngChunk(png, "IHDR", header);
    // qCompress puts the length in front of the zlib stream.
    const QByteArray packed = qCompress(QByteArray(zeroBytes, '\0'), 9);
    PngChunk(png, "IDAT", Bytes(packed.begin() + 4, packed.end()));
    return png;
}

// A sound PNG of side x side pixels of one colour.
Bytes SolidPng(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(QColor(0x44, 0x55, 0x66));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(bytes.begin(), bytes.end());
}

// An icon of entries at offsets into the data that follows the directory, each declaring its size.
Bytes IconOfEntries(const Bytes& data, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries)
{
    Bytes icon = {0, 0, 1, 0};
    Put16LE(icon, static_cast<unsigned>(entries.size()));
    const std::uint32_t start = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const auto& [offset, size] : entries) {
        for (int i = 0; i < 4; ++i)
            icon.push_back(0);
        Put16LE(icon, 1);
        Put16LE(icon, 32);
        Put32LE(icon, size);
        Put32LE(icon, start + offset);
    }
    icon.insert(icon.end(), data.begin(), data.end());
    return icon;
}

} // namespace

// Files that declare rows of hundreds of millions of pixels in a few bytes: the copy needs no row of
// the declared width, and the data ending early ends the work.
TEST(BoundedReads, HostileReducedCopies)
{
    GImageLoaderBMP bmp;
    GImageLoaderRAS ras;
    GImageLoaderPBM pbm;
    struct Case {
        const char* what;
        GImageLoader& codec;
        Bytes file;
        GImageStatus status;
    };
    Bytes hostileRas = ByteRunRaster(268435456u, 1, 30, [](std::uint64_t) { return 7; });
    const Case cases[] = {
        {"run-length BMP of 0x04000005 x 3 in 300 bytes", bmp, HostileRle4(), ImgOk},
        {"byte-run raster of 268M x 1 in 122 bytes", ras, hostileRas, ImgReadWriteError},
        {"text bitmap of 268435000 x 1 in 20 bytes", pbm, Text("P1 268435000 1\n0 1 1"), ImgReadWriteError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CopyResult got = ReducedCopy(c.codec, c.file);
        EXPECT_EQ(got.status, c.status);
        EXPECT_LT(got.allocated, kFewMegabytes);
        if (c.status != ImgOk) {
            EXPECT_EQ(got.width, 0);
            EXPECT_EQ(got.height, 0);
        }
    }
    // The run-length copy: one row (the picture's top row is the last file row); its first column
    // is the first run's index 1, the others lie beyond where the runs reach and stay black.
    const CopyResult rle = ReducedCopy(bmp, HostileRle4());
    ASSERT_EQ(rle.width, 16);
    ASSERT_EQ(rle.height, 1);
    EXPECT_EQ(rle.box[0], Rgb(255 - 16, 0, 16));
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(rle.box[static_cast<std::size_t>(i)], 0u) << i;
}

// Wide files that do hold their rows: the copy samples the right columns without a row of the
// picture's width.
TEST(BoundedReads, WideFilesSampleTheirColumns)
{
    // 2^24 grey pixels a row: the run holding column x has index x / 256, and its value is that
    // index / 4096, so output column i (source column i x 2^20) is grey level i.
    const std::uint32_t wide = 1u << 24;
    const Bytes ras = ByteRunRaster(wide, 2, 2 * (wide / 256), [&](std::uint64_t r) { return (r % (wide / 256)) / 4096; });
    // A text bitmap of 4,000,000 digits: blocks of 250,000 alternate white and black.
    std::string digits = "P1 4000000 1\n";
    for (int x = 0; x < 4000000; ++x)
        digits.push_back((x / 250000) % 2 ? '1' : '0');

    GImageLoaderRAS rasCodec;
    GImageLoaderPBM pbmCodec;
    struct Case {
        const char* what;
        GImageLoader& codec;
        Bytes file;
        std::uint32_t (*expected)(int column);
    };
    const Case cases[] = {
        {"byte-run raster", rasCodec, ras, [](int i) { return Rgb(i, i, i); }},
        {"text bitmap", pbmCodec, Text(digits), [](int i) { return i % 2 ? Rgb(0, 0, 0) : Rgb(255, 255, 255); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CopyResult got = ReducedCopy(c.codec, c.file);
        ASSERT_EQ(got.status, ImgOk);
        ASSERT_EQ(got.width, 16);
        ASSERT_EQ(got.height, 1);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(got.box[static_cast<std::size_t>(i)], c.expected(i)) << i;
        EXPECT_LT(got.allocated, kFewMegabytes);
    }
}

// A progressive JPEG whose frame declares 16000 x 16000 needs a whole-picture coefficient buffer
// (1.5 GB at 4:4:4, 768 MB at 4:2:0): its reduced copy fails at once as out of memory, while the
// size alone still reads and an ordinary progressive file still gets its copy.
TEST(BoundedReads, ProgressiveJpegBeyondThePreviewBudget)
{
    const Picture picture = MakePicture(64, 48, 9);
    JpegOptions options;
    options.progressive = true;
    std::size_t length = 0;
    std::uint8_t* data = EncodeJpegMemory(reinterpret_cast<const std::uint8_t*>(picture.pixels.data()), 64, 48,
                                          options, nullptr, length);
    ASSERT_NE(data, nullptr);
    const Bytes small(data, data + length);
    std::free(data);
    std::size_t frame = 0;
    while (frame + 1 < small.size() && !(small[frame] == 0xFF && small[frame + 1] == 0xC2))
        ++frame;
    ASSERT_LT(frame + 12, small.size()) << "no progressive frame header";

    GImageLoaderJPG codec;
    const CopyResult ordinary = ReducedCopy(codec, small);
    EXPECT_EQ(ordinary.status, ImgOk);
    EXPECT_EQ(ordinary.width, 16);
    EXPECT_EQ(ordinary.height, 12);

    for (const std::uint8_t sampling : {0x11, 0x22}) {
        SCOPED_TRACE(sampling == 0x11 ? "4:4:4" : "4:2:0");
        Bytes huge = small;
        huge[frame + 5] = 16000 >> 8;   // height
        huge[frame + 6] = 16000 & 255;
        huge[frame + 7] = 16000 >> 8;   // width
        huge[frame + 8] = 16000 & 255;
        huge[frame + 11] = sampling;    // the first component's sampling factors
        const CopyResult got = ReducedCopy(codec, huge);
        EXPECT_EQ(got.status, ImgNoMemory);
        EXPECT_EQ(got.width, 0);
        EXPECT_EQ(got.height, 0);

        GMemStream stream(huge.data(), static_cast<std::int32_t>(huge.size()));
        GImageSource source;
        source.stream = &stream;
        GImage image(nullptr);
        ASSERT_EQ(codec.ReadHeader(source, image, nullptr), ImgOk);
        EXPECT_EQ(image.GetLayers()[0].width, 16000u);
    }
}

// A reduced copy that fails after the codec has sized it (byte runs that could fill the picture
// but end after 10 bytes) leaves the request's size at 0 x 0, through the codec and through the
// load service.
TEST(BoundedReads, FailedCopyIsEmpty)
{
    Bytes cut = ByteRunRaster(40, 30, 0, [](std::uint64_t) { return 0; });
    for (int k = 0; k < 5; ++k)
        cut.insert(cut.end(), {0x80, 0x01, 9});
    GImageLoaderRAS codec;
    const CopyResult direct = ReducedCopy(codec, cut);
    EXPECT_EQ(direct.status, ImgReadWriteError);
    EXPECT_EQ(direct.width, 0);
    EXPECT_EQ(direct.height, 0);

    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    WriteHostFile(dir.File("cut.ras"), cut);
    GImageLoaderPool pool;
    std::unique_ptr<GImage> image(pool.NewImage());
    std::vector<std::uint32_t> box(16 * 12);
    ThumbnailRequest request;
    request.boxWidth = 16;
    request.boxHeight = 12;
    request.buffer = box.data();
    EXPECT_EQ(image->Load(WinName(dir.File("cut.ras")), &request), ImgReadWriteError);
    EXPECT_EQ(request.resultWidth, 0);
    EXPECT_EQ(request.resultHeight, 0);
}

// An arithmetic-coded JPEG of 2 KB whose frame declares 16000 x 16000: the library would decode
// every missing block from the end marker; the reduced copy stops a little past the data's end and
// leaves the rest at the middle level, in a few kilobytes of memory.
TEST(BoundedReads, ArithmeticJpegClaimingALargePicture)
{
    Bytes file = ArithmeticJpeg(64, 32);
    std::size_t frame = 0;
    while (frame + 1 < file.size() && !(file[frame] == 0xFF && file[frame + 1] == 0xC9))
        ++frame;
    ASSERT_LT(frame + 12, file.size()) << "no arithmetic-coded frame header";
    ASSERT_LT(file.size(), 4096u);
    for (std::size_t at : {frame + 5, frame + 7}) {
        Bytes side;
        Put16BE(side, 16000);
        file[at] = side[0];
        file[at + 1] = side[1];
    }
    GImageLoaderJPG codec;
    const CopyResult got = ReducedCopy(codec, file);
    ASSERT_EQ(got.status, ImgOk);
    ASSERT_EQ(got.width, 12);
    ASSERT_EQ(got.height, 12);
    EXPECT_LT(got.allocated, kFewMegabytes);
    // Output row 0 comes from the data; from row 1 (source row 166 of 2000) on, the middle level.
    for (int j = 1; j < 12; ++j)
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(got.box[static_cast<std::size_t>(j) * 16 + i], 0x808080u) << i << "," << j;
}

// Header reads of icons and metafiles whose sizes are not what their bytes hold: an icon entry
// claiming 16000 x 16000 in 162 bytes is passed over without allocating for it; a metafile's header
// read takes its size without drawing (a 4096 x 4096 drawing no longer costs 64 MB there), refuses
// a size beyond the cap, and refuses records beyond what metafiles use (deep saved states, a large
// object table, a bitmap beyond its record) before any drawing.
TEST(BoundedReads, IconAndMetafileHeaderReads)
{
    const TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // One entry: a bitmap header claiming 16000 x 16000 (height doubled for the mask), 24 bits.
    Bytes lying = {0, 0, 1, 0, 1, 0};
    Bytes entry;
    for (std::uint32_t v : {40u, 16000u, 32000u})
        Put32LE(entry, v);
    Put16LE(entry, 1);
    Put16LE(entry, 24);
    entry.resize(140, 0);
    for (int i = 0; i < 4; ++i)
        lying.push_back(0);
    Put16LE(lying, 1);
    Put16LE(lying, 24);
    Put32LE(lying, static_cast<std::uint32_t>(entry.size()));
    Put32LE(lying, 22);
    lying.insert(lying.end(), entry.begin(), entry.end());
    ASSERT_EQ(lying.size(), 162u);

    Bytes dib;
    for (std::uint32_t v : {40u, 30000u, 30000u})
        Put32LE(dib, v);
    Put16LE(dib, 1);
    Put16LE(dib, 24);
    dib.resize(40 + 120, 0x7F);
    const Bytes stretchDib = MetaRecord(0x0F43, {0x20, 0xCC, 0, 30000, 30000, 0, 0, 100, 100, 0, 0}, dib);
    const std::vector<Bytes> saves(20000, MetaRecord(0x001E, {}));
    const std::vector<Bytes> brushes(70000, MetaRecord(0x02FC, {0, 0xFF, 0, 0}));

    GImageLoaderICO ico;
    GImageLoaderWMF wmf;
    struct Case {
        const char* what;
        GImageLoader& codec;
        const char* name;
        Bytes file;
        GImageStatus status;
        std::uint32_t side;
    };
    const Case cases[] = {
        {"icon entry claiming 16000 x 16000 in 162 bytes", ico, "a.ico", lying, ImgBadSignature, 0},
        {"metafile of 4096 x 4096", wmf, "a.wmf", Metafile(4096, 4096, 8, {}), ImgOk, 4096},
        {"enhanced metafile of 4096 x 4096", wmf, "a.emf", EnhancedMetafile(4096, 4096), ImgOk, 4096},
        {"metafile of 30000 x 30000 in 82 bytes", wmf, "b.wmf", Metafile(30000, 30000, 8, {}), ImgNoMemory, 0},
        {"enhanced metafile of 20000 x 20000", wmf, "b.emf", EnhancedMetafile(20000, 20000), ImgNoMemory, 0},
        {"20,000 saved states", wmf, "c.wmf", Metafile(100, 100, 8, saves), ImgBadSignature, 0},
        {"70,000 brushes into a table of 65535", wmf, "d.wmf", Metafile(100, 100, 65535, brushes), ImgBadSignature, 0},
        {"a stretched bitmap claiming 30000 x 30000 in 200 bytes", wmf, "e.wmf", Metafile(100, 100, 8, {stretchDib}),
         ImgBadSignature, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HeaderResult got = FileHeader(c.codec, dir, c.name, c.file);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.width, c.side);
        EXPECT_EQ(got.height, c.side);
        // The file's own bytes, read whole, and little besides.
        EXPECT_LT(got.allocated, c.file.size() + kFewMegabytes);
    }
}

// Icons whose PNG entries claim far more than their data hold: one entry claiming 16384 x 16384
// over 33 KB of deflated rows (a few hundred rows of that width), 20 entries naming that one PNG,
// 200 entries each at a PNG header of its own that declares the rest of the file as its data. The
// entries are read through without memory for their pictures and fail; entries at one place are
// tried once, and an entry's data end where the next entry's begin. A sound PNG entry of 2048 x 2048 after 20 lying ones takes its picture's memory
// once, not once an entry.
TEST(BoundedReads, IconsOfLyingPngEntries)
{
    const TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Bytes lying = LyingPng(16384, 33 << 20);
    ASSERT_LT(lying.size(), 40000u);
    const std::uint32_t lyingBytes = static_cast<std::uint32_t>(lying.size());
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> twenty(20, {0, lyingBytes});

    const Bytes header(lying.begin(), lying.begin() + 33);
    Bytes headers;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> own;
    for (std::uint32_t i = 0; i < 200; ++i) {
        own.emplace_back(static_cast<std::uint32_t>(headers.size()), (200 - i) * 33 + 40000);
        headers.insert(headers.end(), header.begin(), header.end());
    }
    headers.resize(headers.size() + 40000, 0);

    GImageLoaderICO ico;
    // The rows the one lying entry decodes before its data ends: a few hundred of 16384 pixels.
    const std::uint64_t rowsOfOne = (std::uint64_t{33} << 20) / (16384 * 4 + 1);
    struct Case {
        const char* what;
        Bytes file;
        std::uint64_t rows; // PNG rows decoded at most
    };
    const Case cases[] = {
        {"one PNG entry claiming 16384 x 16384", IconOfEntries(lying, {{0, lyingBytes}}), rowsOfOne},
        {"20 entries at that PNG", IconOfEntries(lying, twenty), rowsOfOne},
        {"200 PNG headers each declaring the rest of the file", IconOfEntries(headers, own), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t before = readwork::Total(readwork::PngEntryRows);
        const HeaderResult got = FileHeader(ico, dir, "lying.ico", c.file);
        EXPECT_EQ(got.status, ImgBadSignature);
        EXPECT_LT(got.allocated, c.file.size() + kFewMegabytes);
        EXPECT_LE(readwork::Total(readwork::PngEntryRows) - before, c.rows);
    }

    const Bytes sound = SolidPng(2048);
    Bytes data = lying;
    data.insert(data.end(), sound.begin(), sound.end());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries = twenty;
    entries.emplace_back(lyingBytes, static_cast<std::uint32_t>(sound.size()));
    const Bytes file = IconOfEntries(data, entries);
    const HeaderResult got = FileHeader(ico, dir, "sound.ico", file);
    ASSERT_EQ(got.status, ImgOk);
    EXPECT_EQ(got.width, 2048u);
    EXPECT_EQ(got.height, 2048u);
    const std::size_t picture = std::size_t{2048} * 2048 * 4;
    EXPECT_LT(got.allocated, file.size() + 3 * picture);
}

// Run-length runs reaching far past the row's end (32,768 runs of 255 pixels in a row of 4 or of
// 1000): the pixels a read visits stay within the rows it fills, however far the runs reach, for
// the full read and for the reduced copy alike, and the row still takes its runs.
TEST(BoundedReads, RunLengthRunsPastTheRowEnd)
{
    GImageLoaderBMP bmp;
    for (std::uint32_t width : {4u, 1000u}) {
        SCOPED_TRACE(width);
        const Bytes file = RunsPastTheRowEnd(width, 32768);
        std::uint64_t before = readwork::Total(readwork::RunPixels);
        const Decoded full = Decode(bmp, file);
        ASSERT_EQ(full.pixelStatus, ImgOk);
        EXPECT_LE(readwork::Total(readwork::RunPixels) - before, 2 * width);
        const std::size_t w = width;
        EXPECT_EQ(full.picture.pixels[0] & 0xFFFFFFu, 0x090909u);
        EXPECT_EQ(full.picture.pixels[w - 1] & 0xFFFFFFu, width <= 255 ? 0x090909u : 0u);
        EXPECT_EQ(full.picture.pixels[w] & 0xFFFFFFu, 0x070707u);
        EXPECT_EQ(full.picture.pixels[2 * w - 1] & 0xFFFFFFu, 0x070707u);

        before = readwork::Total(readwork::RunPixels);
        Picture copy;
        ASSERT_EQ(pnmoracle::ReducedCopy(bmp, file, 16, 12, copy), ImgOk);
        EXPECT_LE(readwork::Total(readwork::RunPixels) - before, 2 * width);
        ASSERT_GE(copy.pixels.size(), 1u);
        EXPECT_EQ(copy.pixels[0] & 0xFFFFFFu, 0x090909u);
    }
}

namespace {

// What drawing a metafile did: its counts of work, and the picture's size.
struct MetafileWork {
    std::uint64_t shapes = 0, leftOut = 0, pixels = 0, laidOut = 0, drawn = 0;
    std::uint32_t width = 0, height = 0;
};

// Draws the metafile whole (header and pixel read) or as a reduced copy into 128 x 128.
MetafileWork DrawMetafile(const TempDir& dir, const Bytes& file, bool reduced)
{
    const std::string path = dir.File("work.wmf");
    WriteHostFile(path, file);
    const auto count = [](readwork::Kind kind) { return readwork::Total(kind); };
    MetafileWork before{count(readwork::MetafileShapes), count(readwork::MetafileShapesLeftOut),
                        count(readwork::MetafilePixels), count(readwork::MetafileCharactersLaidOut),
                        count(readwork::MetafileCharactersDrawn)};
    MetafileWork out;
    GImageLoaderWMF codec;
    if (reduced) {
        std::vector<std::uint32_t> box(128 * 128);
        ThumbnailRequest request;
        request.boxWidth = request.boxHeight = 128;
        request.buffer = box.data();
        GImage image(nullptr);
        GImageSource source;
        source.fileName = WinName(path);
        EXPECT_EQ(codec.ReadHeader(source, image, &request), ImgOk);
        out.width = static_cast<std::uint32_t>(request.resultWidth);
        out.height = static_cast<std::uint32_t>(request.resultHeight);
    } else {
        const FileResult r = DecodeFile(codec, path);
        EXPECT_EQ(r.pixels, ImgOk);
        out.width = static_cast<std::uint32_t>(r.picture.width);
        out.height = static_cast<std::uint32_t>(r.picture.height);
    }
    out.shapes = count(readwork::MetafileShapes) - before.shapes;
    out.leftOut = count(readwork::MetafileShapesLeftOut) - before.leftOut;
    out.pixels = count(readwork::MetafilePixels) - before.pixels;
    out.laidOut = count(readwork::MetafileCharactersLaidOut) - before.laidOut;
    out.drawn = count(readwork::MetafileCharactersDrawn) - before.drawn;
    return out;
}

} // namespace

// Text records of 3000 characters over a picture of 2000 x 200 (a line of 20-unit letters, some
// 10 pixels apiece, shows about 200 of them): the characters laid out and drawn stay with what the
// picture shows, one record or eight, drawn whole or reduced; a line far off the picture lays out
// nothing. Until they were laid out in one pass, a record's work grew with the square of its length
// (a 3 KB file took 19 s for its thumbnail, eight records over 300 s).
TEST(BoundedReads, MetafileTextWithinWhatThePictureShows)
{
    const TempDir dir;
    ASSERT_TRUE(dir.Ok());
    std::string letters;
    for (int i = 0; i < 3000; ++i)
        letters.push_back(static_cast<char>('a' + i % 26));
    const auto text = [&](int x, int y) {
        Bytes data(letters.begin(), letters.end());
        Put16LE(data, static_cast<unsigned>(y) & 0xFFFF);
        Put16LE(data, static_cast<unsigned>(x) & 0xFFFF);
        return MetaRecord(0x0521, {3000}, data);
    };
    const Bytes font = MetaRecord(0x02FB, {20, 0, 0, 0, 400, 0, 0, 0, 0, 0x7241, 0x6169, 0x006C});
    const Bytes select = MetaRecord(0x012D, {0});
    std::vector<Bytes> eight = {font, select};
    for (int line = 0; line < 8; ++line)
        eight.push_back(text(0, 20 + 24 * line));
    struct Case {
        const char* what;
        std::vector<Bytes> records;
        std::uint64_t laidOut; // at most, drawn whole
    };
    const Case cases[] = {
        {"one record", {font, select, text(0, 100)}, 400},
        {"eight records", eight, 8 * 400},
        {"a line far below the picture", {font, select, text(0, 30000)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = Metafile(2000, 200, 8, c.records, 2000);
        for (bool reduced : {false, true}) {
            SCOPED_TRACE(reduced ? "reduced copy" : "drawn whole");
            const MetafileWork work = DrawMetafile(dir, file, reduced);
            EXPECT_LE(work.laidOut, c.laidOut);
            EXPECT_LE(work.drawn, work.laidOut);
            if (c.laidOut > 0 && !reduced) {
                EXPECT_GT(work.drawn, c.laidOut / 4);
            }
        }
    }
}

// Enhanced metafiles alike: text records over a picture of 2000 x 200 are cut to two characters a
// pixel of a line across the picture (width + height) and to one character each 64 pixels of the
// picture in all (at least 4096), in record order. Drawn whole, eight records of 3000 share 6250
// (as do forty or four hundred of 300); a reduced copy of 128 x 13 keeps 282 of each record and
// 4096 in all. Handed to the converter whole, eight records of 3000 took 0.7 s for a thumbnail.
TEST(BoundedReads, EnhancedMetafileTextWithinWhatThePictureShows)
{
    const TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // A 20-unit Arial font selected, then lines of letters with their advances.
    Bytes font;
    for (std::uint32_t v : {82u, 8u + 96u, 1u, static_cast<std::uint32_t>(-20), 0u, 0u, 0u, 400u, 0u, 0u})
        Put32LE(font, v);
    for (int i = 0; i < 32; ++i)
        Put16LE(font, i < 5 ? static_cast<unsigned>("Arial"[i]) : 0u);
    const auto lines = [&](int count, std::uint32_t chars, std::uint32_t type) {
        std::vector<Bytes> records = {font, EmfRecord(37, {1})};
        for (int line = 0; line < count; ++line) {
            Bytes r;
            for (std::uint32_t v : {type, 76 + 6 * chars, 0u, 0u, 2000u, 200u, 1u, 0u, 0u, 0u,
                                    static_cast<std::uint32_t>(20 + 4 * line), chars, 76u, 0u, 0u, 0u, 0u, 0u,
                                    76 + 2 * chars})
                Put32LE(r, v);
            for (std::uint32_t i = 0; i < chars; ++i)
                Put16LE(r, 'a' + i % 26);
            for (std::uint32_t i = 0; i < chars; ++i)
                Put32LE(r, 10);
            records.push_back(r);
        }
        return EnhancedMetafile(2000, 200, records, 2000, 200);
    };
    struct Case {
        const char* what;
        Bytes file;
        std::uint64_t records, characters; // text records, characters in each
    };
    const Case cases[] = {
        {"eight records of 3000", lines(8, 3000, 84), 8, 3000},
        {"forty records of 300", lines(40, 300, 84), 40, 300},
        {"four hundred records of 300", lines(400, 300, 84), 400, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool reduced : {false, true}) {
            SCOPED_TRACE(reduced ? "reduced copy" : "drawn whole");
            const MetafileWork work = DrawMetafile(dir, c.file, reduced);
            const std::uint64_t perRecord = 2 * (std::uint64_t{work.width} + work.height);
            const std::uint64_t inAll = std::max<std::uint64_t>(4096, std::uint64_t{work.width} * work.height / 64);
            EXPECT_EQ(work.laidOut, std::min(c.records * std::min(c.characters, perRecord), inAll));
        }
    }
}

// 20,000 ellipses over (almost) the whole picture in 280 KB: the shapes drawn cover at most what the
// file's bytes buy (64 pictures, one more each 16 KB, of a Windows metafile never more than 2^25
// pixels; the rest are left out), whole or reduced; a
// 2 x 2 bitmap stretched over 300 times the picture's sides is drawn where it shows, its work the
// pixels it shows in; a drawing of 500 small squares is drawn whole. Enhanced
// metafiles alike, counted by records (the records from the first one beyond the work are left
// out; 480 KB of ellipses took 10.6 s to open).
TEST(BoundedReads, MetafileShapesWithinWhatTheBytesBuy)
{
    const TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::vector<Bytes> brush = {MetaRecord(0x02FC, {0, 0xFF, 0, 0}), MetaRecord(0x012D, {0})};
    std::vector<Bytes> ellipses = brush;
    // Two ellipses in turn: a shape repeated at once is drawn once (it cannot change the picture).
    for (int i = 0; i < 20000; ++i)
        ellipses.push_back(MetaRecord(0x0418, {1000, 1000 - i % 2, 0, 0}));
    std::vector<Bytes> squares = brush;
    for (int i = 0; i < 500; ++i)
        squares.push_back(MetaRecord(0x041B, {i % 25 * 4 + 3, i / 25 * 4 + 3, i % 25 * 4, i / 25 * 4}));
    Bytes dib;
    for (std::uint32_t v : {40u, 2u, 2u})
        Put32LE(dib, v);
    Put16LE(dib, 1);
    Put16LE(dib, 24);
    dib.resize(40, 0);
    dib.resize(40 + 16, 0x7F);
    const Bytes stretched = MetaRecord(0x0F43, {0x20, 0xCC, 0, 2, 2, 0, 0, 30000, 30000, 0, 0}, dib);
    // The same as an enhanced metafile over bounds of 20 x 20: a red brush, then the shapes.
    const std::vector<Bytes> emfBrush = {EmfRecord(39, {1, 0, 0x0000FF, 0}), EmfRecord(37, {1})};
    std::vector<Bytes> emfEllipses = emfBrush;
    emfEllipses.insert(emfEllipses.end(), 20000, EmfRecord(42, {0, 0, 19, 19}));
    std::vector<Bytes> emfSquares = emfBrush;
    for (std::uint32_t i = 0; i < 500; ++i)
        emfSquares.push_back(EmfRecord(43, {i % 20, i / 25 % 20, i % 20 + 1, i / 25 % 20 + 1}));
    struct Case {
        const char* what;
        Bytes file;
        std::uint64_t leftOut;   // at least
        std::uint64_t shapes;    // drawn, at least
    };
    const Case cases[] = {
        {"20,000 full-picture ellipses", Metafile(1000, 1000, 8, ellipses, 1000), 19000, 24},
        {"a bitmap stretched far over the picture", Metafile(100, 100, 8, {stretched}), 0, 1},
        {"500 small squares", Metafile(1000, 1000, 8, squares), 0, 500},
        {"20,000 full-picture ellipses, enhanced", EnhancedMetafile(1000, 1000, emfEllipses), 19000, 64},
        {"500 small squares, enhanced", EnhancedMetafile(1000, 1000, emfSquares), 0, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool reduced : {false, true}) {
            SCOPED_TRACE(reduced ? "reduced copy" : "drawn whole");
            const MetafileWork work = DrawMetafile(dir, c.file, reduced);
            const std::uint64_t budget = std::max(
                cxkit::kMetafileMinShapePixels,
                lwplatform::MetafileDrawingBudget(c.file.size(), std::uint64_t{work.width} * work.height));
            EXPECT_LE(work.pixels, budget);
            EXPECT_GE(work.shapes, c.shapes);
            if (c.leftOut == 0) {
                EXPECT_EQ(work.leftOut, 0u);
            } else {
                EXPECT_GE(work.leftOut, c.leftOut);
            }
        }
    }
}
