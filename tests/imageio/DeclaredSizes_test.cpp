// Reads of small files whose bytes cannot fill the picture they declare, or cost far more to read
// than their bytes suggest, on the program's two roads: an open through the load service (header,
// picture, pixels) and the browser's reads (header, reduced copy). A picture is made only for what
// a file's bytes can fill, and a little more (UnfilledMaxPixels): the worst member of each family
// is refused before its picture's memory is taken, or read at the cost of its bytes, while genuine
// pictures beyond that little (a flat arithmetic-coded JPEG of a few hundred bytes, a 1-bit PNG)
// still open. Work is checked through the readers' work counters and memory through the pixel
// memory service's peak and the heap allocations of the read.
#include "document/Picture.h"
#include "document/Thumbnail.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderPool.h"
#include "imageio/JpegMemory.h"
#include "imageio/LoaderSrv.h"
#include "imageio/ReadWork.h"
#include "libs/GCL/MemSrv.h"
#include "tests/imageio/AllocationWatch.h"
#include "tests/imageio/DeclaredSizeFiles.h"
#include "tests/imageio/PNMOracle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using declared::Bytes;

constexpr std::uint64_t kDeclaredMegabyte = std::uint64_t{1} << 20;

// One open as File > Open asks for it, watched: the picture's pixel memory at its peak (the memory
// service) and what the read took of the heap.
struct DeclaredOpen {
    std::uint8_t result = 0xFF;
    LoaderSrv::LoadReport report;
    std::uint64_t pixelPeak = 0;
    std::size_t heapTotal = 0;
    std::size_t heapLargest = 0;
    int width = 0, height = 0, layers = 0;
    std::vector<std::string> names;
    std::uint32_t centre = 0, corner = 0;
};

DeclaredOpen OpenDeclared(const pnmoracle::TempDir& dir, const std::string& name, const Bytes& bytes)
{
    pnmoracle::WriteHostFile(dir.File(name), bytes);
    LoaderSrv service;
    MemSrv pixelMemory;
    MemSrv* const previous = MemSrv::SetInstance(&pixelMemory);
    DeclaredOpen out;
    std::unique_ptr<LW::Picture> picture;
    {
        const AllocationWatch watch;
        out.result = service.Load(pnmoracle::WinName(dir.File(name)), picture, 0, true, false, nullptr);
        out.heapTotal = watch.TotalBytes();
        out.heapLargest = watch.LargestBytes();
    }
    out.report = service.GetLastLoadReport();
    out.pixelPeak = pixelMemory.GetPeakBytes();
    if (picture) {
        out.width = picture->GetWidth();
        out.height = picture->GetHeight();
        out.layers = picture->GetLayerCount();
        for (int i = 0; i < out.layers; ++i)
            out.names.push_back(picture->GetLayer(i)->GetName().c_str());
        const auto* bits = reinterpret_cast<const std::uint32_t*>(picture->GetBackground()->GetPixMap()->GetBits());
        out.centre = bits[static_cast<std::size_t>(out.height / 2) * static_cast<std::size_t>(out.width) + out.width / 2];
        out.corner = bits[0];
    }
    picture.reset();
    MemSrv::SetInstance(previous);
    return out;
}

// The browser's reads of a file: its header, then a reduced copy into 160 x 120, the copy's heap
// allocations watched.
struct DeclaredBrowse {
    bool header = false;
    int width = 0, height = 0;
    std::size_t headerHeap = 0;
    bool copied = false;
    int copyWidth = 0, copyHeight = 0;
    std::vector<std::uint32_t> box;
    std::size_t copyHeap = 0;
};

DeclaredBrowse BrowseDeclared(const pnmoracle::TempDir& dir, const std::string& name, const Bytes& bytes)
{
    pnmoracle::WriteHostFile(dir.File(name), bytes);
    LoaderSrv service;
    const GFileName file = pnmoracle::WinName(dir.File(name));
    DeclaredBrowse out;
    Thumbnail info;
    {
        const AllocationWatch watch;
        out.header = service.LoadThumbnail(file, info, false, GSize(0, 0), nullptr);
        out.headerHeap = watch.TotalBytes();
    }
    out.width = info.width;
    out.height = info.height;
    out.box.assign(160 * 120, 0xEEEEEEEEu);
    Thumbnail copy;
    {
        const AllocationWatch watch;
        out.copied = service.LoadThumbnail(file, copy, true, GSize(160, 120), out.box.data());
        out.copyHeap = watch.TotalBytes();
    }
    out.copyWidth = copy.previewWidth;
    out.copyHeight = copy.previewHeight;
    return out;
}

std::uint64_t DeclaredWork(readwork::Kind kind)
{
    return readwork::Total(kind);
}

} // namespace

// A few bytes declaring a picture of a gigabyte, in every format that can: each open is refused as
// damaged before the picture is made (no pixel memory, no large block of the heap), where the picture
// was built first and then filled with black or refused; the browser still reads the header, and its
// reduced copy stays within a few megabytes. At the edge, a file whose bytes fill nothing of a
// picture just within what a read may leave unfilled still opens, and one just beyond it does not.
TEST(DeclaredSizes, FewBytesDeclaringAHugePictureTakeNoPicture)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Case {
        const char* name;
        Bytes bytes;
        std::uint8_t result;
    };
    const Case cases[] = {
        {"tiny.tga", declared::TinyTga(), LoaderSrv::Failed},
        {"tiny.pbm", Bytes{'P', '1', ' ', '1', '6', '3', '8', '4', ' ', '1', '6', '3', '8', '4', '\n', '0', ' ', '1'},
         LoaderSrv::Failed},
        {"tiny.pgm", [] {
             Bytes b;
             declared::Append(b, std::string("P2 16384 16384 255\n0 1\n"));
             return b;
         }(),
         LoaderSrv::Failed},
        {"tiny.png", declared::TinyPng(), LoaderSrv::Failed},
        {"empty-chunks.png", declared::PngOfEmptyDataChunks(), LoaderSrv::Failed},
        {"tiny.tif", declared::TinyDeflateTiff(), LoaderSrv::Failed},
        // The rarer TIFF codings: LZMA, Zstandard, PixarLog, ThunderScan, JBIG, and one no library
        // knows.
        {"lzma.tif", declared::TinyTiffOfCoding(34925), LoaderSrv::Failed},
        {"zstd.tif", declared::TinyTiffOfCoding(50000), LoaderSrv::Failed},
        {"pixarlog.tif", declared::TinyTiffOfCoding(32909), LoaderSrv::Failed},
        {"thunderscan.tif", declared::TinyTiffOfCoding(32809), LoaderSrv::Failed},
        {"jbig.tif", declared::TinyTiffOfCoding(34661), LoaderSrv::Failed},
        {"unknown.tif", declared::TinyTiffOfCoding(40000), LoaderSrv::Failed},
        // Strip tables beyond deflate's densest for the picture, all strips sharing five bytes.
        {"shared-strips.tif", declared::SharedStripTiff(4096, 16384), LoaderSrv::Failed},
        {"tiny.jpg", declared::TinyBaselineJpeg(16384), LoaderSrv::Failed},
        {"tiny.kvb", declared::Kvb(declared::TinyBaselineJpeg(16384)), LoaderSrv::Failed},
        {"tiny.lbm", declared::TinyIlbm(), LoaderSrv::Failed},
        {"tiny.pcx", declared::TinyPcx(), LoaderSrv::Failed},
        {"tiny.bmp", declared::EndOfBitmapBmp(), LoaderSrv::Failed},
        {"rows.psd", declared::PsdOfRowCounts(), LoaderSrv::Failed},
        {"layers.psd", declared::PsdOfEmptyLayers(), LoaderSrv::Failed},
        // 2896 x 2896 is 8,386,816 pixels, within the 8,388,608 a read may leave unfilled; 2900 x
        // 2900 is beyond.
        {"within.tga", declared::TinyTga(2896), LoaderSrv::Loaded},
        {"beyond.tga", declared::TinyTga(2900), LoaderSrv::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeclaredOpen opened = OpenDeclared(dir, c.name, c.bytes);
        EXPECT_EQ(opened.result, c.result);
        EXPECT_TRUE(opened.report.headerRead);
        if (c.result == LoaderSrv::Failed) {
            EXPECT_EQ(opened.report.status, ImgReadWriteError);
            EXPECT_LT(opened.pixelPeak, kDeclaredMegabyte);
            EXPECT_LT(opened.heapLargest, kDeclaredMegabyte);
        }
        const DeclaredBrowse browsed = BrowseDeclared(dir, c.name, c.bytes);
        EXPECT_TRUE(browsed.header);
        EXPECT_GT(browsed.width, 0);
        EXPECT_LT(browsed.headerHeap, c.bytes.size() + kDeclaredMegabyte);
        EXPECT_LT(browsed.copyHeap, 4 * kDeclaredMegabyte);
    }
}

// Genuine pictures whose few bytes fill all their pixels, beyond what a read may leave unfilled:
// a flat arithmetic-coded JPEG (a hundred bytes, found to fill its rows by decoding it at an eighth
// of its size; one beyond half a million blocks is taken for data that ended), the tightest
// Huffman-coded one (two bits a block), a 1-bit PNG and a 1-bit deflate TIFF; each opens whole with
// its pixels.
TEST(DeclaredSizes, GenuinePicturesOfFewBytesStillOpen)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    constexpr int kSide = 3072;
    declared::JpegMaking arithmetic;
    arithmetic.width = arithmetic.height = kSide;
    arithmetic.arithmetic = true;
    arithmetic.flat = 200;
    declared::JpegMaking huffman = arithmetic;
    huffman.arithmetic = false;
    huffman.optimize = true;
    struct Case {
        const char* name;
        Bytes bytes;
        std::uint32_t centre, corner; // B, G, R words without alpha
    };
    const Case cases[] = {
        {"flat-arithmetic.jpg", declared::SmallJpeg(arithmetic), 0xC8C8C8u, 0xC8C8C8u},
        {"flat-huffman.jpg", declared::SmallJpeg(huffman), 0xC8C8C8u, 0xC8C8C8u},
        {"bitmap.png", declared::BitmapPng(kSide), 0xFFFFFFu, 0u},
        {"bitmap.tif", declared::BitmapTiff(kSide), 0xFFFFFFu, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), std::size_t{64} << 10);
        const std::uint64_t before = DeclaredWork(readwork::JpegRowsDecoded);
        const DeclaredOpen opened = OpenDeclared(dir, c.name, c.bytes);
        ASSERT_EQ(opened.result, LoaderSrv::Loaded);
        EXPECT_EQ(opened.width, kSide);
        EXPECT_EQ(opened.height, kSide);
        EXPECT_EQ(opened.centre & 0xFFFFFFu, c.centre);
        EXPECT_EQ(opened.corner & 0xFFFFFFu, c.corner);
        // A JPEG's rows: the trial at an eighth of the size and the picture's own, no more.
        EXPECT_LE(DeclaredWork(readwork::JpegRowsDecoded) - before, std::uint64_t{kSide} + kSide / 8);
    }
}

// JPEG strips and tiles that the TIFF library decodes with the JPEG library itself: 20 strips of
// 8192 x 1600 (or 16 tiles of 2048 x 2048), each a first scan followed by 98 scans without data, in
// 20 KB; or one strip of 73 such scans behind 60 KB of application segments, which paid for its
// passes as its data did. Their scans would pass over every strip 99 (73) times: the open is refused
// before its picture is made, and the browser's copy before any strip is decoded. A genuine
// progressive JPEG TIFF still opens and gives its copy.
TEST(DeclaredSizes, JpegInTiffOfScansWithoutData)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Case {
        const char* name;
        Bytes bytes;
        bool genuine;
    };
    const Case cases[] = {
        {"strips.tif", declared::JpegTiff(8192, 32000, 1600, 0, 98), false},
        {"tiles.tif", declared::JpegTiff(8192, 8192, 0, 2048, 98), false},
        {"padded-strip.tif", declared::JpegTiff(8192, 1600, 1600, 0, 72, 60000), false},
        {"genuine.tif", declared::GenuineJpegTiff(512, 384, 64), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeclaredOpen opened = OpenDeclared(dir, c.name, c.bytes);
        const DeclaredBrowse browsed = BrowseDeclared(dir, c.name, c.bytes);
        EXPECT_TRUE(browsed.header);
        EXPECT_EQ(browsed.copied, c.genuine);
        EXPECT_LT(browsed.copyHeap, 4 * kDeclaredMegabyte);
        if (c.genuine) {
            EXPECT_EQ(opened.result, LoaderSrv::Loaded);
            EXPECT_EQ(opened.width, 512);
            continue;
        }
        EXPECT_EQ(opened.result, LoaderSrv::Failed);
        EXPECT_EQ(opened.report.status, ImgReadWriteError);
        EXPECT_LT(opened.pixelPeak, kDeclaredMegabyte);
    }
}

// Genuine JPEG-compressed TIFF pictures of one strip of 3000 x 3000 pixels (beyond what a read may
// leave unfilled), grey and colour (YCbCr, which the library decodes to RGB): the browser's copy
// decodes the strip a row at a time (it took a band of the whole picture, 36 MB) and gives the
// picture's colour; the copy was refused outright when the library had left the open file's
// position near its end, the bytes from there taken for all the file held.
TEST(DeclaredSizes, JpegTiffStripCopiedARowAtATime)
{
    PNMORACLE_REQUIRE("/usr/bin/tiffcp");
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    constexpr int kSide = 3000;
    struct Case {
        const char* name;
        bool colour;
        std::uint32_t level; // B, G, R of the flat picture
    };
    for (const Case& c : {Case{"grey.tif", false, 0x808080u}, Case{"colour.tif", true, 0x3264C8u}}) {
        SCOPED_TRACE(c.name);
        std::string header = std::string(c.colour ? "P6\n" : "P5\n") + std::to_string(kSide) + " " + std::to_string(kSide) + "\n255\n";
        Bytes pnm(header.begin(), header.end());
        for (int i = 0; i < kSide * kSide; ++i) {
            if (c.colour) {
                pnm.push_back(static_cast<std::uint8_t>(c.level >> 16));
                pnm.push_back(static_cast<std::uint8_t>(c.level >> 8));
            }
            pnm.push_back(static_cast<std::uint8_t>(c.level));
        }
        pnmoracle::WriteHostFile(dir.File("in.pnm"), pnm);
        ASSERT_EQ(pnmoracle::RunTool({"/usr/bin/pnmtotiff", "-truecolor", dir.File("in.pnm")}, "", dir.File("raw.tif")), 0);
        // One strip: its rows a multiple of 16, as YCbCr subsampling asks.
        ASSERT_EQ(pnmoracle::RunTool({"/usr/bin/tiffcp", "-c", "jpeg", "-r", std::to_string(kSide + 8), dir.File("raw.tif"),
                                      dir.File(c.name)}),
                  0);
        const Bytes file = pnmoracle::ReadHostFile(dir.File(c.name));
        const DeclaredBrowse browsed = BrowseDeclared(dir, c.name, file);
        ASSERT_TRUE(browsed.copied);
        EXPECT_EQ(browsed.copyWidth, 120);
        EXPECT_LT(browsed.copyHeap, 4 * kDeclaredMegabyte);
        const std::uint32_t middle = browsed.box[60 * 160 + 60];
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>(middle >> shift & 255), static_cast<int>(c.level >> shift & 255), 2) << shift;
        const DeclaredOpen opened = OpenDeclared(dir, c.name, file);
        EXPECT_EQ(opened.result, LoaderSrv::Loaded);
    }
    // A strip of a baseline JPEG claiming 16384 x 16384 over a few bytes: its rows, decoded from
    // nothing, are not worth a copy (the open refuses the file as damaged).
    const Bytes lie = declared::Tiff({{256, 4, 1, 16384}, {257, 4, 1, 16384}, {258, 3, 1, 8}, {259, 3, 1, 7}, {262, 3, 1, 1},
                                      {273, 4, 1, declared::kDataOffsets}, {277, 3, 1, 1}, {278, 4, 1, 16384},
                                      {279, 4, 1, declared::kDataCounts}},
                                     {declared::TinyBaselineJpeg(16384)});
    const std::uint64_t before = DeclaredWork(readwork::JpegRowsDecoded);
    const DeclaredBrowse browsed = BrowseDeclared(dir, "lie.tif", lie);
    EXPECT_TRUE(browsed.header);
    EXPECT_FALSE(browsed.copied);
    EXPECT_EQ(DeclaredWork(readwork::JpegRowsDecoded), before);
    EXPECT_EQ(OpenDeclared(dir, "lie.tif", lie).result, LoaderSrv::Failed);
}

// An icon whose one entry is a genuine 1-bit PNG of 3072 x 3072: the browser's header read inflates
// the entry's rows once to try it and takes no memory for its picture; the open decodes it straight
// into the layer, holding the picture once (its pixel memory and mask, no copy of it on the heap).
// A tiled TIFF whose 4096 tiles share one block of 70 bytes, and an RGB one whose three planes are
// one strip each, all the same block: a reduced copy would inflate every tile or strip whole; the
// browser reads their headers and makes no copy, as the open refuses them. Tiles each of their own
// block, as many as the picture needs, still give a copy.
TEST(DeclaredSizes, TilesSharingTheirBytes)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Case {
        const char* name;
        Bytes bytes;
        bool genuine;
    };
    const Case cases[] = {
        {"shared.tif", declared::SharedTileTiff(16384, 256), false},
        {"planes.tif", declared::SharedStripTiff(4096, 4096, 4096, true), false},
        {"own.tif", declared::Tiff({{256, 4, 1, 1024}, {257, 4, 1, 1024}, {258, 3, 1, 8}, {259, 3, 1, 8}, {262, 3, 1, 1},
                                    {277, 3, 1, 1}, {322, 4, 1, 256}, {323, 4, 1, 256}, {324, 4, 1, declared::kDataOffsets},
                                    {325, 4, 1, declared::kDataCounts}},
                                   std::vector<Bytes>(16, declared::Deflated(Bytes(256 * 256, 0)))),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = DeclaredWork(readwork::TiffBandPixels);
        const DeclaredBrowse browsed = BrowseDeclared(dir, c.name, c.bytes);
        EXPECT_TRUE(browsed.header);
        EXPECT_EQ(browsed.copied, c.genuine);
        // Two header reads and a copy: at most the 1024 x 1024 pixels of the genuine picture.
        EXPECT_LE(DeclaredWork(readwork::TiffBandPixels) - before, std::uint64_t{1024} * 1024);
        const DeclaredOpen opened = OpenDeclared(dir, c.name, c.bytes);
        EXPECT_EQ(opened.result, c.genuine ? LoaderSrv::Loaded : LoaderSrv::Failed);
    }
}

// A genuine icon whose best entry is a large 1-bit PNG, alone or with a small bitmap entry beside
// it (which would be taken if the PNG entry were damaged): the header read reads the entry's header
// and framing only, so the browser's header inflates no row and its copy converts only its own
// pixels, and an open inflates the entry once, straight into the picture (the header read, the
// pixel read's check of it and the decode each inflated it before).
TEST(DeclaredSizes, IconOfALargePngEntry)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    constexpr std::uint32_t kSide = 3072;
    const std::uint64_t picture = std::uint64_t{kSide} * kSide * 4;
    for (const bool smallEntry : {false, true}) {
        SCOPED_TRACE(smallEntry ? "with a small entry" : "one entry");
        const Bytes icon = declared::IconOfBitmapPng(kSide, false, smallEntry);

        const std::uint64_t converted = DeclaredWork(readwork::PngPixelsConverted);
        const std::uint64_t browseRows = DeclaredWork(readwork::PngEntryRows);
        const DeclaredBrowse browsed = BrowseDeclared(dir, "entry.ico", icon);
        EXPECT_TRUE(browsed.header);
        EXPECT_EQ(browsed.width, static_cast<int>(kSide));
        EXPECT_LT(browsed.headerHeap, 2 * icon.size() + kDeclaredMegabyte);
        EXPECT_TRUE(browsed.copied);
        EXPECT_EQ(browsed.copyWidth, 120);
        EXPECT_LT(browsed.copyHeap, 2 * icon.size() + 4 * kDeclaredMegabyte);
        EXPECT_LE(DeclaredWork(readwork::PngPixelsConverted) - converted, 160u * 120);
        EXPECT_EQ(DeclaredWork(readwork::PngEntryRows), browseRows);
        EXPECT_EQ(browsed.box[60 * 160 + 60], 0xFFFFFFFFu);

        const std::uint64_t before = DeclaredWork(readwork::PngEntryRows);
        const DeclaredOpen opened = OpenDeclared(dir, "entry.ico", icon);
        ASSERT_EQ(opened.result, LoaderSrv::Loaded);
        EXPECT_EQ(opened.width, static_cast<int>(kSide));
        EXPECT_EQ(opened.centre, 0xFFFFFFFFu);
        EXPECT_EQ(opened.corner, 0xFF000000u);
        EXPECT_EQ(DeclaredWork(readwork::PngEntryRows) - before, kSide);
        EXPECT_LT(opened.heapTotal, icon.size() + 4 * kDeclaredMegabyte);
        EXPECT_LT(opened.pixelPeak, picture + picture / 4 + kDeclaredMegabyte);
    }
}

// Genuine 1-bit pictures of few bytes, interlaced, as a PNG and as an icon's entry: each pixel is
// converted once, straight into its place (the passes were widened to the picture's width and laid
// over it one after another, seven times the picture's pixels), within the picture's memory and a
// fraction of its bytes as stored; the browser's copy converts only its own pixels.
TEST(DeclaredSizes, InterlacedBitmapsConvertEachPixelOnce)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    constexpr std::uint32_t kSide = 3072;
    const std::uint64_t picture = std::uint64_t{kSide} * kSide * 4;
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"interlaced.png", declared::BitmapPng(kSide, true)},
        {"interlaced-entry.ico", declared::IconOfBitmapPng(kSide, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint64_t before = DeclaredWork(readwork::PngPixelsConverted);
        const std::uint64_t rowsBefore = DeclaredWork(readwork::PngEntryRows);
        const DeclaredOpen opened = OpenDeclared(dir, c.name, c.bytes);
        ASSERT_EQ(opened.result, LoaderSrv::Loaded);
        EXPECT_EQ(opened.width, static_cast<int>(kSide));
        EXPECT_EQ(opened.centre, 0xFFFFFFFFu);
        EXPECT_EQ(opened.corner, 0xFF000000u);
        EXPECT_EQ(DeclaredWork(readwork::PngPixelsConverted) - before, std::uint64_t{kSide} * kSide);
        // An icon's entry is inflated once, by the decode; the passes hold under twice the
        // picture's rows.
        EXPECT_LE(DeclaredWork(readwork::PngEntryRows) - rowsBefore, 2u * kSide);
        EXPECT_LT(opened.heapTotal, c.bytes.size() + picture / 64 + 4 * kDeclaredMegabyte);
        EXPECT_LT(opened.pixelPeak, picture + picture / 4 + kDeclaredMegabyte);

        before = DeclaredWork(readwork::PngPixelsConverted);
        const DeclaredBrowse browsed = BrowseDeclared(dir, c.name, c.bytes);
        ASSERT_TRUE(browsed.copied);
        EXPECT_EQ(browsed.copyWidth, 120);
        EXPECT_LE(DeclaredWork(readwork::PngPixelsConverted) - before, 160u * 120);
        EXPECT_LT(browsed.copyHeap, 2 * c.bytes.size() + 4 * kDeclaredMegabyte);
        EXPECT_EQ(browsed.box[60 * 160 + 60], 0xFFFFFFFFu);
        EXPECT_EQ(browsed.box[0], 0xFF000000u);
    }
}

// A genuine flat GIF of 4096 x 4096 in 12 KB of the longest LZW runs: the browser's copy keeps the
// image as indices, a byte a pixel, and resamples rows as they are made (the kit's picture and the
// section it was drawn into took eight bytes a pixel); the open decodes straight into its layer.
TEST(DeclaredSizes, FlatGifCopyWithinAByteAPixel)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    constexpr unsigned kSide = 4096;
    const Bytes gif = declared::FlatGif(kSide);
    ASSERT_LT(gif.size(), std::size_t{16} << 10);
    const std::uint64_t pixels = std::uint64_t{kSide} * kSide;
    const DeclaredBrowse browsed = BrowseDeclared(dir, "flat.gif", gif);
    ASSERT_TRUE(browsed.copied);
    EXPECT_EQ(browsed.copyWidth, 120);
    EXPECT_LT(browsed.copyHeap, pixels + 4 * kDeclaredMegabyte);
    EXPECT_EQ(browsed.box[60 * 160 + 60], 0x808080u);
    const DeclaredOpen opened = OpenDeclared(dir, "flat.gif", gif);
    ASSERT_EQ(opened.result, LoaderSrv::Loaded);
    EXPECT_EQ(opened.centre, 0xFF808080u);
    EXPECT_LT(opened.heapLargest, kDeclaredMegabyte);
}

// A GIF of 33 KB whose logical screen is 16384 x 16384 and whose one image is a single pixel: the
// header still gives the screen's size, but the reduced copy is refused without building the
// screen, and the open is refused as damaged before its picture is made. A screen within what a
// read may leave unfilled (3000 x 2000 around one pixel) still opens, transparent but for the
// pixel.
TEST(DeclaredSizes, GifScreenFarBeyondItsImage)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Bytes wide = declared::WideScreenGif(16384, 33 << 10);
    const DeclaredBrowse browsed = BrowseDeclared(dir, "wide.gif", wide);
    EXPECT_TRUE(browsed.header);
    EXPECT_EQ(browsed.width, 16384);
    EXPECT_FALSE(browsed.copied);
    EXPECT_LT(browsed.copyHeap, 4 * kDeclaredMegabyte);
    const DeclaredOpen refused = OpenDeclared(dir, "wide.gif", wide);
    EXPECT_EQ(refused.result, LoaderSrv::Failed);
    EXPECT_EQ(refused.report.status, ImgReadWriteError);
    EXPECT_LT(refused.pixelPeak, kDeclaredMegabyte);

    Bytes within = declared::WideScreenGif(3000, 1024);
    within[8] = 2000 & 255; // the screen's height
    within[9] = 2000 >> 8;
    const DeclaredOpen opened = OpenDeclared(dir, "within.gif", within);
    ASSERT_EQ(opened.result, LoaderSrv::Loaded);
    EXPECT_EQ(opened.width, 3000);
    EXPECT_EQ(opened.height, 2000);
    EXPECT_EQ(opened.corner, 0xFFFFFFFFu);
    EXPECT_EQ(opened.centre >> 24, 0u);
}

// A GIF's image is filled by its own data only: 60 KB of comment before the image, or after it,
// pays for none of its pixels. An image of 12800 x 12800 whose data is a clear and an end code is
// refused on both roads before its picture is made (the comment's bytes would have covered it);
// the header still tells its size.
TEST(DeclaredSizes, GifImageFilledByItsOwnDataOnly)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Bytes before = declared::WideScreenGif(12800, 60 << 10, 12800);
    // The same comment moved past the image's data, before the trailer.
    const Bytes bare = declared::WideScreenGif(12800, 0, 12800);
    Bytes after(bare.begin(), bare.end() - 1);
    after.insert(after.end(), before.begin() + 13 + 6, before.end() - (bare.size() - 13 - 6));
    after.push_back(0x3B);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, gif] : {std::pair{"before.gif", before}, std::pair{"after.gif", after}}) {
        SCOPED_TRACE(name);
        const DeclaredBrowse browsed = BrowseDeclared(dir, name, gif);
        EXPECT_TRUE(browsed.header);
        EXPECT_EQ(browsed.width, 12800);
        EXPECT_FALSE(browsed.copied);
        EXPECT_LT(browsed.copyHeap, 4 * kDeclaredMegabyte);
        const DeclaredOpen refused = OpenDeclared(dir, name, gif);
        EXPECT_EQ(refused.result, LoaderSrv::Failed);
        EXPECT_EQ(refused.report.status, ImgReadWriteError);
        EXPECT_LT(refused.pixelPeak, kDeclaredMegabyte);
    }
}

// An arithmetic-coded JPEG of 16384 x 16384 whose entropy-coded data is 64 restart markers and
// nothing else: its intervals hold no data, so its data ends at the first of them. The browser's
// copy decodes a few rows and gives the rest the middle level; the open, whose rows the data does
// not fill, is refused before its picture is made. Genuine arithmetic-coded files decode as the
// JPEG library decodes them: with restart markers, and those whose last rows the coder left to the
// zeros after the data's end (a flat stretch, which came out at the middle level).
TEST(DeclaredSizes, JpegRestartMarkersWithoutData)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Bytes restarts = declared::ArithmeticRestartsJpeg(16384, 64);
    ASSERT_LT(restarts.size(), 300u);
    std::uint64_t before = DeclaredWork(readwork::JpegRowsDecoded);
    const DeclaredBrowse browsed = BrowseDeclared(dir, "restarts.jpg", restarts);
    EXPECT_TRUE(browsed.copied);
    EXPECT_EQ(browsed.copyWidth, 120);
    EXPECT_LE(DeclaredWork(readwork::JpegRowsDecoded) - before, 64u);
    EXPECT_EQ(browsed.box[119 * 160 + 119] & 0xFFFFFFu, 0x808080u);

    before = DeclaredWork(readwork::JpegRowsDecoded);
    const DeclaredOpen refused = OpenDeclared(dir, "restarts.jpg", restarts);
    EXPECT_EQ(refused.result, LoaderSrv::Failed);
    EXPECT_EQ(refused.report.status, ImgReadWriteError);
    EXPECT_LT(refused.pixelPeak, kDeclaredMegabyte);
    EXPECT_LE(DeclaredWork(readwork::JpegRowsDecoded) - before, 64u);

    struct Genuine {
        const char* what;
        int restartRows, flat, flatFrom;
    };
    const Genuine genuineFiles[] = {
        {"noise, a restart marker each row of blocks", 1, -1, 0},
        {"noise, a restart marker each three", 3, -1, 0},
        {"flat", 0, 200, 0},
        {"noise above, flat below", 0, 60, 75},
        {"flat, a restart marker each row of blocks", 1, 200, 0},
        {"noise above, flat below, a restart marker each row of blocks", 1, 60, 75},
    };
    for (const Genuine& g : genuineFiles) {
        SCOPED_TRACE(g.what);
        declared::JpegMaking m;
        m.width = 200;
        m.height = 150;
        m.arithmetic = true;
        m.restartRows = g.restartRows;
        m.flat = g.flat;
        m.flatFrom = g.flatFrom;
        const Bytes genuine = declared::SmallJpeg(m);
        std::vector<std::uint8_t> library(200 * 150 * 4, 0);
        ASSERT_TRUE(DecodeJpegMemory(genuine.data(), genuine.size(), library.data(), 200, 150));
        pnmoracle::WriteHostFile(dir.File("genuine.jpg"), genuine);
        GImageLoaderPool pool;
        std::unique_ptr<GImage> image(pool.NewImage());
        ASSERT_EQ(image->Load(pnmoracle::WinName(dir.File("genuine.jpg"))), ImgOk);
        std::vector<std::uint32_t> ours(200 * 150, 0);
        image->GetLayers()[0].pixels = reinterpret_cast<std::uint8_t*>(ours.data());
        image->GetLayers()[0].bitsPerPixel = 32;
        ASSERT_EQ(image->ReadPixels(pnmoracle::WinName(dir.File("genuine.jpg"))), ImgOk);
        for (std::size_t i = 0; i < ours.size(); ++i) {
            std::uint32_t want = 0;
            std::memcpy(&want, library.data() + 4 * i, 4);
            ASSERT_EQ(ours[i] & 0xFFFFFFu, want & 0xFFFFFFu) << i;
        }
    }
}

namespace {

// A JPEG the open refuses, read on both roads: the browser's header and at most browseRows rows
// decoded (a copy made if copied) in a small heap; the open refused as damaged before its picture is
// made, without decoding a row.
void ExpectJpegBrowsedAndRefused(const pnmoracle::TempDir& dir, const char* file, const Bytes& bytes,
                                 std::uint64_t browseRows, bool copied)
{
    std::uint64_t before = DeclaredWork(readwork::JpegRowsDecoded);
    const DeclaredBrowse browsed = BrowseDeclared(dir, file, bytes);
    EXPECT_TRUE(browsed.header);
    EXPECT_TRUE(browsed.copied || !copied);
    EXPECT_LE(DeclaredWork(readwork::JpegRowsDecoded) - before, browseRows);
    EXPECT_LT(browsed.copyHeap, 2 * kDeclaredMegabyte);

    before = DeclaredWork(readwork::JpegRowsDecoded);
    const DeclaredOpen refused = OpenDeclared(dir, file, bytes);
    EXPECT_EQ(refused.result, LoaderSrv::Failed);
    EXPECT_EQ(refused.report.status, ImgReadWriteError);
    EXPECT_LT(refused.pixelPeak, kDeclaredMegabyte);
    EXPECT_LT(refused.heapLargest, 2 * kDeclaredMegabyte);
    EXPECT_EQ(DeclaredWork(readwork::JpegRowsDecoded) - before, 0u);
}

} // namespace

// Arithmetic-coded JPEGs of 16384 x 16384 (and 65500 x 4096) whose entropy-coded data is 19,000
// restart markers with a restart interval of one MCU: each interval a zero byte (which decodes as
// the data's end does, and which a coder drops) or one byte that is not 0. The markers paid for
// decoding as data did, and the data after the last one decoded the rest of the picture from
// zeros: seconds and a gigabyte for 57 KB. A zero interval is the data's end, markers pay for
// nothing, and the data after the last marker holds one interval: the open is refused before it
// decodes a row (its bounds already show the rows it could fill), CMYK and YCCK as well, and the
// browser's copy decodes the rows the intervals hold, of the 2048 (512 for the wide one) at an
// eighth: a few, and with intervals of 64 MCUs, each a byte, the 594 the MCUs of 19,001 intervals
// fill. Scrambled, the same.
TEST(DeclaredSizes, JpegRestartIntervalsHoldWhatTheirBytesHold)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Case {
        const char* file;
        Bytes bytes;
        std::uint64_t browseRows; // decoded at most by the browser's reads
    };
    const Case cases[] = {
        {"zero-colour.jpg", declared::ArithmeticIntervalsJpeg(16384, 16384, 3, 19000, 1, 0), 8},
        {"byte-colour.jpg", declared::ArithmeticIntervalsJpeg(16384, 16384, 3, 19000, 1, 1), 16},
        {"byte-wide.jpg", declared::ArithmeticIntervalsJpeg(65500, 4096, 1, 19000, 1, 1), 16},
        {"byte-long-intervals.jpg", declared::ArithmeticIntervalsJpeg(16384, 16384, 3, 19000, 64, 1), 600},
        {"zero-cmyk.jpg", declared::ArithmeticIntervalsJpeg(16384, 16384, 4, 19000, 1, 0), 8},
        {"byte-ycck.jpg", declared::ArithmeticIntervalsJpeg(16384, 16384, 4, 19000, 1, 1, true), 16},
        {"zero-colour.kvb", declared::Kvb(declared::ArithmeticIntervalsJpeg(16384, 16384, 3, 19000, 1, 0)), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_LE(c.bytes.size(), std::size_t{60} << 10);
        ExpectJpegBrowsedAndRefused(dir, c.file, c.bytes, c.browseRows, true);
    }
}

// Bytes outside the scans pay for no block: 60 KB of application segments before an arithmetic-
// coded 16384 x 16384 colour scan without data (it opened, a gigabyte filled from zeros, not even
// reported damaged), or before a baseline scan of 4800 x 4800 holding the data of 8 x 8 pixels;
// and a file whose EXIF thumbnail is itself 45 KB of restart intervals, which paid for the main
// picture's decode, while the thumbnail's own decode (the browser's copy) is bounded by its own
// scan. Each open is refused before its picture is made, and the browser's reads decode the rows
// of the half million coefficient positions any scan may go through (88 of 2048 at an eighth).
TEST(DeclaredSizes, JpegBytesOutsideTheScansPayForNothing)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Case {
        const char* file;
        Bytes bytes;
        std::uint64_t browseRows; // decoded at most by the browser's reads
    };
    const Case cases[] = {
        {"padded-arithmetic.jpg",
         declared::WithApplicationPadding(declared::ArithmeticIntervalsJpeg(16384, 16384, 3, 0, 0, -1), 60000), 100},
        {"padded-baseline.jpg", declared::WithApplicationPadding(declared::TinyBaselineJpeg(4800), 60000), 600},
        {"thumbnail.jpg",
         declared::WithExif(declared::ArithmeticIntervalsJpeg(16384, 16384, 1, 100, 1, 0), 0,
                            declared::ArithmeticIntervalsJpeg(16384, 16384, 3, 15000, 1, 0)),
         16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_LE(c.bytes.size(), std::size_t{61} << 10);
        ExpectJpegBrowsedAndRefused(dir, c.file, c.bytes, c.browseRows, false);
    }
}

// Arithmetic-coded JPEGs of a few hundred bytes claiming 16000 x 16000 grey pixels whose data
// (that of 64 x 32 pixels, of noise or flat) ends early: decoded from zeros past its end, every
// block of the picture would go through dozens of coefficients, or through one each, seconds of work
// that a reduced copy shows nothing of. The decode stops where its coefficient positions pass what
// the file's bytes allow (half a million and 256 a byte): the copy decodes a part of the rows and gives
// the rest the middle level, and the open, which the data does not fill, is refused before its
// picture is made.
TEST(DeclaredSizes, ArithmeticCodedDecodeWithinItsBytes)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Case {
        const char* what;
        int flat;
        std::uint64_t rows; // decoded at most, of 2000
    };
    const Case cases[] = {
        {"noise: dozens of coefficients a block", -1, 100},
        {"flat: a coefficient a block", 90, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        declared::JpegMaking m;
        m.width = 64;
        m.height = 32;
        m.arithmetic = true;
        m.flat = c.flat;
        const Bytes file = declared::WithFrameSize(declared::SmallJpeg(m), 16000, 16000);
        std::uint64_t before = DeclaredWork(readwork::JpegRowsDecoded);
        const DeclaredBrowse browsed = BrowseDeclared(dir, "claiming.jpg", file);
        ASSERT_TRUE(browsed.copied);
        EXPECT_LE(DeclaredWork(readwork::JpegRowsDecoded) - before, c.rows);
        EXPECT_EQ(browsed.box[119 * 160 + 119] & 0xFFFFFFu, 0x808080u);

        before = DeclaredWork(readwork::JpegRowsDecoded);
        const DeclaredOpen refused = OpenDeclared(dir, "claiming.jpg", file);
        EXPECT_EQ(refused.result, LoaderSrv::Failed);
        EXPECT_EQ(refused.report.status, ImgReadWriteError);
        EXPECT_LT(refused.pixelPeak, kDeclaredMegabyte);
        EXPECT_LE(DeclaredWork(readwork::JpegRowsDecoded) - before, c.rows);
    }
}

// A flat arithmetic-coded progressive JPEG padded to 60 KB by a comment, claiming 11000 x 11000
// grey pixels: its 1.9 million blocks' coefficients (236 MB, held at once) are more than 60 KB may
// hold, a kilobyte a byte; the open is refused before its picture is made and the browser makes
// no copy, neither taking the coefficients. 2000 x 2000 (8 MB of them) in the same bytes opens.
TEST(DeclaredSizes, ArithmeticProgressiveCoefficientsWithinItsBytes)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Bytes claiming = declared::PaddedArithmeticProgressiveJpeg(11000, 11000, 60 << 10);
    ASSERT_LE(claiming.size(), std::size_t{60} << 10);
    const DeclaredOpen refused = OpenDeclared(dir, "claiming.jpg", claiming);
    EXPECT_EQ(refused.result, LoaderSrv::Failed);
    EXPECT_LT(refused.pixelPeak, kDeclaredMegabyte);
    EXPECT_LT(refused.heapTotal, 2 * kDeclaredMegabyte);
    const DeclaredBrowse browsed = BrowseDeclared(dir, "claiming.jpg", claiming);
    EXPECT_TRUE(browsed.header);
    EXPECT_FALSE(browsed.copied);
    EXPECT_LT(browsed.copyHeap, 2 * kDeclaredMegabyte);

    const DeclaredOpen opened = OpenDeclared(dir, "within.jpg", declared::PaddedArithmeticProgressiveJpeg(2000, 2000, 60 << 10));
    EXPECT_EQ(opened.result, LoaderSrv::Loaded);
}

// Layered files of many layers open in work that grows with their layers, not with its square or
// cube: 16,000 layers of one pixel without names (the reader names them), and 1,600 layers named
// "Object 401" down to "Object 2" over and over (each new layer's default name was searched for
// among all the layers before, and every taken number again). The layers keep the file's names in
// its order; the open's heap allocations stay within a few kilobytes a layer.
TEST(DeclaredSizes, ManyLayersOpenInOnePass)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const auto descending = [](std::size_t i) { return "Object " + std::to_string(401 - i % 400); };
    struct Case {
        const char* file;
        Bytes bytes;
        std::size_t layers;
        bool named;
    };
    const Case cases[] = {
        {"named.psd", declared::PsdOfSmallLayers(1600, descending), 1600, true},
        {"plain.psd", declared::PsdOfSmallLayers(16000, [](std::size_t) { return std::string(); }), 16000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const DeclaredOpen opened = OpenDeclared(dir, c.file, c.bytes);
        ASSERT_EQ(opened.result, LoaderSrv::Loaded);
        ASSERT_EQ(opened.names.size(), c.layers);
        EXPECT_LT(opened.heapTotal, c.layers * 4096);
        // The first record covers the canvas: it is the background; every other keeps its name, or
        // the reader's name for a record without one.
        for (std::size_t i : {std::size_t{1}, std::size_t{2}, c.layers / 2, c.layers - 1})
            EXPECT_EQ(opened.names[i], c.named ? descending(i) : "Objekt " + std::to_string(i)) << i;
    }
}

// A genuine 1-bit PNG of 16384 x 16384 in 55 KB: the browser's reduced copy inflates every row but
// converts only the pixels it takes (it turned all 268 million into 32-bit pixels first), within a
// few megabytes, and shows the picture's white middle on black.
TEST(DeclaredSizes, BitmapPngCopyConvertsOnlyItsPixels)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::uint64_t before = DeclaredWork(readwork::PngPixelsConverted);
    const DeclaredBrowse browsed = BrowseDeclared(dir, "bitmap.png", declared::BitmapPng(16384));
    ASSERT_TRUE(browsed.copied);
    ASSERT_EQ(browsed.copyWidth, 120);
    EXPECT_LE(DeclaredWork(readwork::PngPixelsConverted) - before, 160u * 120);
    EXPECT_LT(browsed.copyHeap, 4 * kDeclaredMegabyte);
    EXPECT_EQ(browsed.box[60 * 160 + 60], 0xFFFFFFFFu);
    EXPECT_EQ(browsed.box[0], 0xFF000000u);
}

// Every codec's header read states what its file's bytes can fill (the check before a picture is
// made asks nothing of the bytes of a codec that does not): files the codecs write themselves, and
// those of the formats they only read, read for their header and for a reduced copy. (Photo CD
// packs and metafiles state it in their reads, which their own tests cover.)
TEST(DeclaredSizes, EveryCodecStatesWhatItsBytesFill)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    GImageLoaderPool pool;
    std::vector<std::uint32_t> pixels(64 * 48, 0xFF336699u);
    std::vector<std::pair<std::string, Bytes>> files;
    for (const GImageFormat format : pool.GetFormats()) {
        bool writable = false;
        pool.IsWritable(format, writable);
        if (!writable)
            continue;
        GString extensions;
        pool.GetExtensions(format, extensions);
        const int end = extensions.Find(";");
        const std::string name = std::string("written.") + (end < 0 ? extensions : extensions.Left(end)).c_str();
        std::unique_ptr<GImage> image(pool.NewImage());
        image->SetFormat(format);
        GLayerDesc layer;
        layer.width = 64;
        layer.height = 48;
        layer.bitsPerPixel = 32;
        layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        image->AddLayer(layer);
        ASSERT_EQ(image->Save(pnmoracle::WinName(dir.File(name))), ImgOk) << name;
        files.emplace_back(name, pnmoracle::ReadHostFile(dir.File(name)));
    }
    files.emplace_back("text.pbm", Bytes{'P', '1', ' ', '2', ' ', '2', '\n', '0', ' ', '1', ' ', '1', ' ', '0'});
    files.emplace_back("tiny.lbm", declared::TinyIlbm());
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        pnmoracle::WriteHostFile(dir.File(name), bytes);
        for (const bool copy : {false, true}) {
            std::unique_ptr<GImage> image(pool.NewImage());
            std::vector<std::uint32_t> box(16 * 12);
            ThumbnailRequest request;
            request.boxWidth = 16;
            request.boxHeight = 12;
            request.buffer = box.data();
            ASSERT_EQ(image->Load(pnmoracle::WinName(dir.File(name)), copy ? &request : nullptr), ImgOk);
            EXPECT_TRUE(image->HasFillDemand()) << (copy ? "with a reduced copy" : "header only");
        }
    }
}
