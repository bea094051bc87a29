// TIFF reads held to their bounds. A strip of any height is read a scanline at a time, so the heap
// the library holds beside the picture stays with a scanline, not the strip; the decoders whose
// memory grows with what the file declares rather than with its bytes (a fax decoder's runs for
// each pixel of a row, a Zstandard frame's window, a strip a coding decodes whole) are refused
// beyond 64 MB before the picture is made; and each coding's least bytes are checked at the line:
// a file just inside its figure passes the check before the picture is made, one just outside is
// refused as damaged.
#include "document/Picture.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderPool.h"
#include "imageio/GImageLoaderTIFF.h"
#include "imageio/LoaderSrv.h"
#include "tests/imageio/DeclaredSizeFiles.h"
#include "tests/imageio/HeapPeak.h"
#include "tests/imageio/PNMOracle.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace pnmoracle;

namespace {

constexpr std::size_t kTiffBoundMegabyte = std::size_t{1} << 20;

// A file written through libtiff: width x height in strips of rowsPerStrip rows, each row made by
// fill(y, row); set adds the tags beyond the layout.
void WriteTiffRows(const std::string& host, std::uint32_t width, std::uint32_t height, std::uint16_t samples,
                   std::uint16_t bits, std::uint16_t photometric, std::uint16_t compression,
                   std::uint32_t rowsPerStrip, const std::function<void(std::uint32_t, std::uint8_t*)>& fill,
                   const std::function<void(TIFF*)>& set = nullptr)
{
    TIFF* tif = TIFFOpen(host.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    if (set)
        set(tif);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
    for (std::uint32_t y = 0; y < height; ++y) {
        fill(y, row.data());
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
    }
    TIFFClose(tif);
}

// The open's header read and its check before the picture is made (as the load service does them),
// and the picture the header read describes.
struct TiffChecked {
    GImageStatus header = 0xFF;
    GImageStatus beforePicture = 0xFF;
    std::uint32_t width = 0, height = 0;
};

TiffChecked CheckBeforePicture(const std::string& host)
{
    GImageLoaderPool pool;
    std::unique_ptr<GImage> image(pool.NewImage());
    TiffChecked out;
    out.header = image->Load(WinName(host));
    if (out.header != ImgOk)
        return out;
    out.width = image->GetLayers()[0].width;
    out.height = image->GetLayers()[0].height;
    out.beforePicture = image->CheckPixelRead(WinName(host));
    return out;
}

// The pixel read of a file into memory made before, with the C heap the read takes at its peak.
struct TiffWatchedRead {
    GImageStatus status = 0xFF;
    std::size_t heapPeak = 0;
    Picture picture;
};

TiffWatchedRead ReadWatched(const std::string& host)
{
    GImageLoaderTIF codec;
    GImage image(nullptr);
    GImageSource source;
    source.fileName = WinName(host);
    TiffWatchedRead out;
    out.status = codec.ReadHeader(source, image, nullptr);
    if (out.status != ImgOk)
        return out;
    GLayerDesc& layer = image.GetLayers()[0];
    out.picture = Picture{static_cast<int>(layer.width), static_cast<int>(layer.height),
                          std::vector<std::uint32_t>(static_cast<std::size_t>(layer.PixelCount()), 0u)};
    layer.pixels = reinterpret_cast<std::uint8_t*>(out.picture.pixels.data());
    layer.bitsPerPixel = 32;
    const HeapPeakWatch watch;
    out.status = codec.ReadPixels(source, image);
    out.heapPeak = watch.PeakBytes();
    return out;
}

// A Zstandard frame of RLE blocks of one byte value, count bytes in all, whose header asks for a
// window of 2^(10 + exponent) bytes (no content size: the decoder keeps the window).
declared::Bytes ZstdFrameOfOneValue(std::uint8_t value, std::uint32_t count, unsigned exponent)
{
    declared::Bytes out = {0x28, 0xB5, 0x2F, 0xFD, 0x00, static_cast<std::uint8_t>(exponent << 3)};
    constexpr std::uint32_t kBlock = 128 * 1024;
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t size = std::min(kBlock, count - done);
        done += size;
        const std::uint32_t header = (done == count ? 1u : 0u) | (1u << 1) | (size << 3);
        out.push_back(static_cast<std::uint8_t>(header));
        out.push_back(static_cast<std::uint8_t>(header >> 8));
        out.push_back(static_cast<std::uint8_t>(header >> 16));
        out.push_back(value);
    }
    return out;
}

// An 8-bit grey TIFF of width x height in one strip of the given coding and bytes.
declared::Bytes OneStripTiff(std::uint32_t width, std::uint32_t height, unsigned compression, const declared::Bytes& data,
                             unsigned samples = 1, unsigned bits = 8, unsigned photometric = 1)
{
    using declared::kDataCounts;
    using declared::kDataOffsets;
    return declared::Tiff({{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, bits}, {259, 3, 1, compression},
                           {262, 3, 1, photometric}, {273, 4, 1, kDataOffsets}, {277, 3, 1, samples},
                           {278, 4, 1, height}, {279, 4, 1, kDataCounts}},
                          {data});
}

// A file of width x height 8-bit samples in tiles of side x side (planar: a tile of each sample
// apart), each sample made by sample(x, y, s); set adds the tags beyond the layout.
void WriteTiffTiles(const std::string& host, std::uint32_t width, std::uint32_t height, std::uint16_t samples,
                    std::uint16_t compression, std::uint32_t side, bool planar,
                    const std::function<std::uint8_t(std::uint32_t, std::uint32_t, std::uint16_t)>& sample,
                    const std::function<void(TIFF*)>& set = nullptr)
{
    TIFF* tif = TIFFOpen(host.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, side);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, side);
    if (set)
        set(tif);
    const std::uint16_t perTile = planar ? 1 : samples;
    std::vector<std::uint8_t> tile(std::size_t{side} * side * perTile);
    for (std::uint16_t plane = 0; plane < (planar ? samples : 1); ++plane)
        for (std::uint32_t top = 0; top < height; top += side)
            for (std::uint32_t left = 0; left < width; left += side) {
                for (std::uint32_t y = 0; y < side; ++y)
                    for (std::uint32_t x = 0; x < side; ++x)
                        for (std::uint16_t s = 0; s < perTile; ++s)
                            tile[(std::size_t{y} * side + x) * perTile + s] =
                                sample(left + x, top + y, static_cast<std::uint16_t>(planar ? plane : s));
                ASSERT_GE(TIFFWriteTile(tif, tile.data(), left, top, 0, plane), 0);
            }
    TIFFClose(tif);
}

// The header read with a reduced copy into a box, with the C heap it takes at its peak.
struct TiffWatchedCopy {
    GImageStatus status = 0xFF;
    std::size_t heapPeak = 0;
    Picture copy;
};

TiffWatchedCopy CopyWatched(const std::string& host, int boxWidth, int boxHeight)
{
    GImageLoaderTIF codec;
    GImage image(nullptr);
    GImageSource source;
    source.fileName = WinName(host);
    std::vector<std::uint32_t> box(static_cast<std::size_t>(boxWidth) * boxHeight, 0u);
    ThumbnailRequest request;
    request.boxWidth = boxWidth;
    request.boxHeight = boxHeight;
    request.buffer = box.data();
    TiffWatchedCopy out;
    {
        const HeapPeakWatch watch;
        out.status = codec.ReadHeader(source, image, &request);
        out.heapPeak = watch.PeakBytes();
    }
    out.copy = Picture{request.resultWidth, request.resultHeight, {}};
    for (int y = 0; y < request.resultHeight; ++y)
        for (int x = 0; x < request.resultWidth; ++x)
            out.copy.pixels.push_back(box[static_cast<std::size_t>(y) * boxWidth + x]);
    return out;
}

} // namespace

// One strip of every picture, 2048 x 2048 RGB (12 MB of samples) in the codings decoded a row at a
// time and a subsampled YCbCr strip, upright, upside down and turned: the read gives the file's
// pixels, and the heap it takes stays within the strip's data as the file holds it (the library
// reads a strip's data whole) and a megabyte; a strip decoded whole took its 12 MB of samples.
TEST(TiffBoundedReads, OneStripReadAScanlineAtATime)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    constexpr std::uint32_t kSide = 2048;
    // Squares of 32 pixels of one grey: a strip's data far smaller than its samples.
    const auto colour = [](std::uint32_t x, std::uint32_t y) {
        const unsigned v = (x / 32 * 7 + y / 32 * 5) % 256;
        return Rgb(v, v, v);
    };
    // The bytes of the file's one strip.
    const auto stripData = [](const std::string& host) {
        TIFF* tif = TIFFOpen(host.c_str(), "r");
        std::uint64_t* counts = nullptr;
        const std::size_t bytes = tif && TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) ? counts[0] : 0;
        if (tif)
            TIFFClose(tif);
        return bytes;
    };
    const auto rgbRow = [&](std::uint32_t y, std::uint8_t* row) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
            const std::uint32_t v = colour(x, y);
            row[3 * x] = static_cast<std::uint8_t>(v >> 16);
            row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(v);
        }
    };
    struct Case {
        const char* name;
        std::uint16_t compression;
        std::uint16_t orientation;
    };
    const Case cases[] = {
        {"lzw.tif", COMPRESSION_LZW, ORIENTATION_TOPLEFT},
        {"deflate.tif", COMPRESSION_ADOBE_DEFLATE, ORIENTATION_TOPLEFT},
        {"packbits.tif", COMPRESSION_PACKBITS, ORIENTATION_TOPLEFT},
        {"lzw-bottom.tif", COMPRESSION_LZW, ORIENTATION_BOTRIGHT},
        {"lzw-turned.tif", COMPRESSION_LZW, ORIENTATION_RIGHTTOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTiffRows(dir.File(c.name), kSide, kSide, 3, 8, PHOTOMETRIC_RGB, c.compression, kSide, rgbRow,
                      [&](TIFF* tif) { TIFFSetField(tif, TIFFTAG_ORIENTATION, c.orientation); });
        const TiffWatchedRead read = ReadWatched(dir.File(c.name));
        ASSERT_EQ(read.status, ImgOk);
        ASSERT_LT(stripData(dir.File(c.name)), std::size_t{kSide} * kSide);
        if (HeapPeakWatch::Available()) {
            EXPECT_LT(read.heapPeak, stripData(dir.File(c.name)) + kTiffBoundMegabyte);
        }
        // Picture pixel (x, y) against the stored pixel the orientation puts there.
        for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{2047u, 0u}, std::pair{5u, 2047u}, std::pair{1000u, 333u}}) {
            std::uint32_t column = x, row = y;
            if (c.orientation == ORIENTATION_BOTRIGHT) {
                column = kSide - 1 - x;
                row = kSide - 1 - y;
            } else if (c.orientation == ORIENTATION_RIGHTTOP) {
                column = y;
                row = kSide - 1 - x;
            }
            EXPECT_EQ(read.picture.At(static_cast<int>(x), static_cast<int>(y)), colour(column, row)) << x << "," << y;
        }
    }

    // A 2 x 2 subsampled YCbCr strip of 2048 x 2047 (the last row of blocks half outside the
    // picture), as tiff2rgba reads it.
    const std::string ycbcr = dir.File("ycbcr.tif");
    {
        TIFF* tif = TIFFOpen(ycbcr.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide - 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kSide);
        // Blocks of Y00 Y01 Y10 Y11 Cb Cr, whole rows of blocks.
        std::vector<std::uint8_t> blocks(std::size_t{kSide} / 2 * kSide / 2 * 6);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const std::size_t block = i / 6, row = block / (kSide / 2);
            blocks[i] = static_cast<std::uint8_t>(i % 6 < 4 ? (row * 3 + block / 16) % 220 + 16 : 100 + row % 50);
        }
        ASSERT_GT(TIFFWriteEncodedStrip(tif, 0, blocks.data(), static_cast<tmsize_t>(blocks.size())), 0);
        TIFFClose(tif);
    }
    const TiffWatchedRead read = ReadWatched(ycbcr);
    ASSERT_EQ(read.status, ImgOk);
    if (HeapPeakWatch::Available()) {
        EXPECT_LT(read.heapPeak, stripData(ycbcr) + kTiffBoundMegabyte);
    }
    ASSERT_EQ(RunTool({"/usr/bin/tiff2rgba", "-c", "none", ycbcr, dir.File("ycbcr-rgba.tif")}), 0);
    const Picture oracle = ToolToPnm({"/usr/bin/tifftopnm", dir.File("ycbcr-rgba.tif")}, dir);
    ASSERT_EQ(oracle.width, read.picture.width);
    ASSERT_EQ(oracle.height, read.picture.height);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < read.picture.pixels.size(); ++i)
        if ((oracle.pixels[i] | 0xFF000000u) != read.picture.pixels[i] && differ++ < 3)
            ADD_FAILURE() << "pixel " << i % kSide << "," << i / kSide << ": " << std::hex << read.picture.pixels[i]
                          << " against " << oracle.pixels[i];
    EXPECT_EQ(differ, 0u);
}

// Tiles and separate planes are read from the file a strip or tile at a time, never the whole file
// held: 2048 x 1024 RGB samples of noise in tiles of 256 (6 MB of data whatever the coding) read
// on both roads, upright and turned, hold at most a row of tiles in 32-bit pixels and a megabyte
// beside the picture (2 MB and 1 MB; the file whole took 6 MB more), and give the pixels of the
// same picture in strips.
TEST(TiffBoundedReads, TilesReadFromTheFileATileRowAtATime)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    constexpr std::uint32_t kWidth = 2048, kHeight = 1024, kSide = 256;
    const auto noise = [](std::uint32_t x, std::uint32_t y, std::uint16_t s) {
        std::uint32_t h = (x * 73856093u) ^ (y * 19349663u) ^ (s * 83492791u);
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        return static_cast<std::uint8_t>(h >> 24);
    };
    const std::size_t bound = std::size_t{kWidth} * kSide * 4 + kTiffBoundMegabyte;
    // The same picture in strips, read by rows.
    WriteTiffRows(dir.File("strips.tif"), kWidth, kHeight, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_NONE, 64,
                  [&](std::uint32_t y, std::uint8_t* row) {
                      for (std::uint32_t x = 0; x < kWidth; ++x)
                          for (std::uint16_t s = 0; s < 3; ++s)
                              row[3 * x + s] = noise(x, y, s);
                  });
    const TiffWatchedRead strips = ReadWatched(dir.File("strips.tif"));
    ASSERT_EQ(strips.status, ImgOk);
    struct Case {
        const char* name;
        std::uint16_t compression;
        bool planar;
        std::uint16_t orientation;
    };
    const Case cases[] = {
        {"none.tif", COMPRESSION_NONE, false, ORIENTATION_TOPLEFT},
        {"lzw.tif", COMPRESSION_LZW, false, ORIENTATION_TOPLEFT},
        {"deflate-planar.tif", COMPRESSION_ADOBE_DEFLATE, true, ORIENTATION_TOPLEFT},
        {"none-upside-down.tif", COMPRESSION_NONE, false, ORIENTATION_BOTRIGHT},
        {"none-turned.tif", COMPRESSION_NONE, false, ORIENTATION_LEFTTOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string host = dir.File(c.name);
        WriteTiffTiles(host, kWidth, kHeight, 3, c.compression, kSide, c.planar, noise,
                       [&](TIFF* tif) { TIFFSetField(tif, TIFFTAG_ORIENTATION, c.orientation); });
        const TiffWatchedRead read = ReadWatched(host);
        ASSERT_EQ(read.status, ImgOk);
        const TiffWatchedCopy copy = CopyWatched(host, 160, 120);
        ASSERT_EQ(copy.status, ImgOk);
        if (HeapPeakWatch::Available()) {
            EXPECT_LT(read.heapPeak, bound);
            EXPECT_LT(copy.heapPeak, bound);
        }
        // Picture pixel (x, y) against the stored pixel the orientation puts there.
        const bool turned = c.orientation == ORIENTATION_LEFTTOP;
        ASSERT_EQ(read.picture.width, static_cast<int>(turned ? kHeight : kWidth));
        std::size_t differ = 0;
        for (int y = 0; y < read.picture.height; ++y)
            for (int x = 0; x < read.picture.width; ++x) {
                int column = x, row = y;
                if (c.orientation == ORIENTATION_BOTRIGHT) {
                    column = static_cast<int>(kWidth) - 1 - x;
                    row = static_cast<int>(kHeight) - 1 - y;
                } else if (turned) {
                    column = y;
                    row = x;
                }
                if (read.picture.At(x, y) != strips.picture.At(column, row) && differ++ < 3)
                    ADD_FAILURE() << x << "," << y;
            }
        EXPECT_EQ(differ, 0u);
    }
}

// Uncompressed strips are read from the file a row at a time: two strips of 1024 rows of 2048 RGB
// samples (6 MB each) are read on both roads with at most a megabyte of heap beside the picture
// (the library held a strip whole; it cuts only a picture of one strip into small ones). Rows read so are what the library makes of them: against the same picture
// in LZW, which the library decodes, with the bits of a byte least significant first (1 bit a
// sample), 16-bit samples big-endian, and 2 x 2 subsampled YCbCr; and a strip whose byte count
// stops halfway gives its first half, the rest of the picture read as damage.
TEST(TiffBoundedReads, UncompressedStripsReadARowAtATimeFromTheFile)
{
    PNMORACLE_REQUIRE("/usr/bin/tiffcp");
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const auto noise = [](std::uint32_t x, std::uint32_t y) {
        std::uint32_t h = (x * 73856093u) ^ (y * 19349663u);
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        return h ^ (h >> 15);
    };
    const auto fill = [&](std::uint32_t width, std::uint32_t bytesPerPixel) {
        return [=](std::uint32_t y, std::uint8_t* row) {
            for (std::uint32_t i = 0; i < width * bytesPerPixel; ++i)
                row[i] = static_cast<std::uint8_t>(noise(i, y) >> 24);
        };
    };
    WriteTiffRows(dir.File("rgb.tif"), 2048, 2048, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_NONE, 2048, fill(2048, 3));
    WriteTiffRows(dir.File("bits.tif"), 203, 64, 1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 64, fill(26, 1));
    WriteTiffRows(dir.File("grey16.tif"), 300, 40, 1, 16, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 40, fill(300, 2));
    // The tool does not copy subsampled samples: both written here.
    for (const auto& [name, compression] : {std::pair{"none-ycbcr.tif", COMPRESSION_NONE}, std::pair{"lzw-ycbcr.tif", COMPRESSION_LZW}})
        WriteTiffRows(dir.File(name), 64, 30, 3, 8, PHOTOMETRIC_YCBCR, static_cast<std::uint16_t>(compression), 30,
                      fill(16, 6), [](TIFF* tif) { TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 2, 2); });
    struct Case {
        const char* name;
        const char* source;
        std::vector<std::string> options; // of tiffcp, for the uncompressed file
        bool large;
    };
    const Case cases[] = {
        {"rgb", "rgb.tif", {"-r", "1024"}, true},
        {"bits least significant first", "bits.tif", {"-f", "lsb2msb", "-r", "64"}, false},
        {"16 bits big-endian", "grey16.tif", {"-B", "-r", "40"}, false},
        {"ycbcr", nullptr, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string host = dir.File("none-ycbcr.tif"), lzw = dir.File("lzw-ycbcr.tif");
        if (c.source) {
            host = dir.File(std::string("none-") + c.source);
            lzw = dir.File("lzw.tif");
            std::vector<std::string> args{"/usr/bin/tiffcp", "-c", "none"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            args.insert(args.end(), {dir.File(c.source), host});
            ASSERT_EQ(RunTool(args), 0);
            ASSERT_EQ(RunTool({"/usr/bin/tiffcp", "-c", "lzw", "-r", "100000", host, lzw}), 0);
        }
        const TiffWatchedRead read = ReadWatched(host);
        ASSERT_EQ(read.status, ImgOk);
        const TiffWatchedRead library = ReadWatched(lzw);
        ASSERT_EQ(library.status, ImgOk);
        EXPECT_TRUE(read.picture == library.picture);
        const TiffWatchedCopy copy = CopyWatched(host, 160, 120);
        const TiffWatchedCopy libraryCopy = CopyWatched(lzw, 160, 120);
        ASSERT_EQ(copy.status, ImgOk);
        EXPECT_TRUE(copy.copy == libraryCopy.copy);
        if (c.large && HeapPeakWatch::Available()) {
            EXPECT_LT(read.heapPeak, kTiffBoundMegabyte);
            EXPECT_LT(copy.heapPeak, kTiffBoundMegabyte);
        }
    }

    // Two strips of 128 rows of 256 grey samples, the second one's byte count holding 64 rows (a
    // single strip's short count the library takes as bogus and replaces by its samples' size).
    const std::string cut = dir.File("cut.tif");
    WriteTiffRows(cut, 256, 256, 1, 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 128, fill(256, 1));
    declared::Bytes bytes = ReadHostFile(cut);
    const auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8); };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    bool patched = false;
    for (std::size_t e = 0, ifd = u32(4); e < u16(ifd); ++e) {
        const std::size_t entry = ifd + 2 + 12 * e;
        if (u16(entry) != 279)
            continue;
        ASSERT_EQ(u32(entry + 4), 2u);
        const std::size_t size = u16(entry + 2) == 3 ? 2 : 4;
        const std::size_t at = (size * 2 <= 4 ? entry + 8 : u32(entry + 8)) + size;
        ASSERT_EQ(size == 2 ? u16(at) : u32(at), 128u * 256);
        for (std::size_t i = 0; i < size; ++i)
            bytes[at + i] = static_cast<std::uint8_t>((64u * 256) >> (8 * i));
        patched = true;
    }
    ASSERT_TRUE(patched);
    WriteHostFile(cut, bytes);
    GImageLoaderTIF codec;
    GImage image(nullptr);
    GImageSource source;
    source.fileName = WinName(cut);
    ASSERT_EQ(codec.ReadHeader(source, image, nullptr), ImgOk);
    std::vector<std::uint32_t> pixels(256 * 256, 0xA5A5A5A5u);
    image.GetLayers()[0].pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
    image.GetLayers()[0].bitsPerPixel = 32;
    ASSERT_EQ(codec.ReadPixels(source, image), ImgOk);
    EXPECT_TRUE(codec.GetReadDefect().damaged);
    EXPECT_EQ(codec.GetReadDefect().rowsRead, 192u);
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{255u, 127u}, std::pair{17u, 191u}}) {
        const unsigned v = static_cast<std::uint8_t>(noise(x, y) >> 24);
        EXPECT_EQ(pixels[y * 256 + x], Rgb(v, v, v)) << x << "," << y;
    }
    EXPECT_EQ(pixels[192 * 256], 0u);
    EXPECT_EQ(pixels[255 * 256 + 255], 0u);
}

// Decoders whose memory grows with what the file declares, at the 64 MB (67,108,864 bytes) a read
// may hold beside its picture: each file just beyond is refused as too large before its picture is
// made (the open says so), the one just within passes that check. A G4 fax row keeps 16 bytes of
// runs a pixel beside its scanline (4,300,000 pixels: 69.3 million bytes; 4,000,000: 64.5
// million); a Zstandard frame its window (2^27 bytes beyond, 2^23 within); a WebP strip its samples
// and their 32-bit copy (4096 x 4096: 117 million bytes; 2048 x 2048: 29 million); a tile its
// samples whole, rows beyond the picture's one row included (16 x 2^21 RGB: 100 million bytes;
// 16 x 2^16: 3 million).
TEST(TiffBoundedReads, DecoderStateWithinItsBound)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool within;
    };
    const auto fax = [](std::uint32_t width) {
        return [width](const std::string& host) {
            WriteTiffRows(host, width, 2, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 2,
                          [](std::uint32_t, std::uint8_t*) {});
        };
    };
    const auto zstd = [](unsigned exponent) {
        return [exponent](const std::string& host) {
            WriteHostFile(host, OneStripTiff(2048, 2048, COMPRESSION_ZSTD, ZstdFrameOfOneValue(77, 2048 * 2048, exponent)));
        };
    };
    const auto webp = [](std::uint32_t side) {
        return [side](const std::string& host) {
            WriteHostFile(host, OneStripTiff(side, side, COMPRESSION_WEBP, declared::Bytes(4096, 0x55), 3, 8, 2));
        };
    };
    const auto tall = [](std::uint32_t tileLength) {
        return [tileLength](const std::string& host) {
            WriteHostFile(host, declared::Tiff({{256, 4, 1, 16}, {257, 4, 1, 1}, {258, 3, 1, 8}, {259, 3, 1, 8},
                                                {262, 3, 1, 2}, {277, 3, 1, 3}, {322, 4, 1, 16}, {323, 4, 1, tileLength},
                                                {324, 4, 1, declared::kDataOffsets}, {325, 4, 1, declared::kDataCounts}},
                                               {declared::Deflated(declared::Bytes(48, 0))}));
        };
    };
    const Case cases[] = {
        {"fax-wide.tif", fax(4'300'000), false}, {"fax.tif", fax(4'000'000), true},
        {"tile-tall.tif", tall(1u << 21), false}, {"tile.tif", tall(1u << 16), true},
        {"zstd-wide-window.tif", zstd(17), false}, {"zstd.tif", zstd(13), true},
        {"webp-large-strip.tif", webp(4096), false}, {"webp.tif", webp(2048), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(dir.File(c.name));
        const TiffChecked checked = CheckBeforePicture(dir.File(c.name));
        ASSERT_EQ(checked.header, ImgOk);
        EXPECT_EQ(checked.beforePicture, c.within ? ImgOk : ImgNoMemory);
        if (c.within)
            continue;
        LoaderSrv service;
        std::unique_ptr<LW::Picture> picture;
        EXPECT_EQ(service.Load(WinName(dir.File(c.name)), picture, 0, false, false, nullptr), LoaderSrv::Failed);
        EXPECT_EQ(service.GetLastLoadReport().status, ImgNoMemory);
        // No reduced copy either.
        std::vector<std::uint32_t> box(160 * 120);
        GImageLoaderTIF codec;
        GImage image(nullptr);
        GImageSource source;
        source.fileName = WinName(dir.File(c.name));
        ThumbnailRequest request;
        request.boxWidth = 160;
        request.boxHeight = 120;
        request.buffer = box.data();
        EXPECT_NE(codec.ReadHeader(source, image, &request), ImgOk);
    }
    // The window within its bound is the one the decode keeps: the picture is its one value.
    const TiffWatchedRead read = ReadWatched(dir.File("zstd.tif"));
    ASSERT_EQ(read.status, ImgOk);
    EXPECT_EQ(read.picture.At(2047, 2047), Rgb(77, 77, 77));
    if (HeapPeakWatch::Available()) {
        EXPECT_LT(read.heapPeak, 12 * kTiffBoundMegabyte);
    }
}

// The least bytes each coding spends on a picture, at the line a read may leave unfilled
// (8,388,608 pixels): a file whose data is D bytes and whose picture is width x height of pixels
// P, of which its bytes fill P x D / L by the coding's least bytes L, passes the check before the
// picture is made when at most that many pixels stay unfilled, and is refused as damaged just
// beyond. Each pair stands a row or two either side of the line, so a figure made looser by a
// tenth opens the file beyond it.
// - NeXT and ThunderScan: a byte codes a run of at most 63 pixels, and a row starts in a byte of
//   its own: ceil(width / 63) bytes a row.
// - TIFF LZW: the TIFF encoder at its densest (tiffcp over a 64 MB strip of one value) spends
//   50,333 bytes on 67,108,864: 1,333 bytes a byte (1,335 taken).
// - G4: a blank row is one bit. G3 two-dimensional: 12 bits of end of line, a bit of mode, one
//   bit of the blank row: 14 bits. G3 one-dimensional: the end of line and a code of 12 bits for
//   every 2,560 pixels of white run, then at least 4 bits: 16 bits a row below 2,560 pixels
//   (tiffcp spends 329 bits on a blank row of 65,536 pixels, the figure 316).
TEST(TiffBoundedReads, CodingsChargedTheirDensest)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    constexpr std::uint64_t kUnfilled = std::uint64_t{1} << 23;
    struct Case {
        const char* name;
        unsigned compression;
        unsigned bits;
        std::uint32_t width;
        std::uint64_t leastBytesPerRow; // the test's own figure, by the rules above; 0: per byte
        std::uint64_t bytesPerByte;     // for LZW
        std::uint32_t group3Options;
        std::uint32_t data; // bytes of data
    };
    const Case cases[] = {
        {"next", 32766, 2, 4096, (4096 + 62) / 63, 0, 0, 400000},
        {"thunderscan", 32809, 4, 4096, (4096 + 62) / 63, 0, 0, 400000},
        {"lzw", 5, 8, 4096, 0, 1335, 0, 40000},
        {"g4", 4, 1, 64, 0, 0, 0, 40000},
        {"g3-2d", 3, 1, 4096, 0, 0, 1, 40000},
        {"g3-1d", 3, 1, 8192, 0, 0, 0, 40000},
    };
    for (const Case& c : cases) {
        const std::uint32_t kData = c.data;
        // The file's bytes fill P x D / L (bytes beside the data, a few hundred, counted on both
        // sides); the height where the unfilled pixels cross the line.
        const auto least = [&](std::uint64_t height) -> double {
            if (c.leastBytesPerRow)
                return static_cast<double>(height * c.leastBytesPerRow);
            if (c.bytesPerByte)
                return static_cast<double>(height * c.width * c.bits / 8) / static_cast<double>(c.bytesPerByte);
            if (c.compression == 4)
                return static_cast<double>(height) / 8;
            if (c.group3Options & 1)
                return static_cast<double>(height) * 14 / 8;
            return static_cast<double>(height) * (12 + 12 * (c.width / 2560) + 4) / 8;
        };
        const auto make = [&](std::uint32_t height) {
            std::vector<declared::TiffEntry> entries = {
                {256, 4, 1, c.width}, {257, 4, 1, height}, {258, 3, 1, c.bits}, {259, 3, 1, c.compression},
                {262, 3, 1, 1}, {273, 4, 1, declared::kDataOffsets}, {277, 3, 1, 1}, {278, 4, 1, height},
                {279, 4, 1, declared::kDataCounts}};
            if (c.group3Options)
                entries.push_back({292, 4, 1, c.group3Options});
            return declared::Tiff(entries, {declared::Bytes(kData, 0x33)});
        };
        // Heights with the unfilled pixels just within and just beyond the line.
        std::uint32_t height = 1;
        const auto unfilled = [&](std::uint32_t h) {
            const double pixels = static_cast<double>(c.width) * h;
            const double beside = static_cast<double>(make(h).size() - kData);
            return pixels - pixels * (kData + beside) / (least(h) + beside);
        };
        while (unfilled(height * 2) <= static_cast<double>(kUnfilled))
            height *= 2;
        for (std::uint32_t step = height / 2; step > 0; step /= 2)
            if (unfilled(height + step) <= static_cast<double>(kUnfilled))
                height += step;
        for (const auto& [h, within] : {std::pair{height - 1, true}, std::pair{height + std::max(2u, height / 50), false}}) {
            SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(h) + " rows");
            const std::string host = dir.File(std::string(c.name) + ".tif");
            WriteHostFile(host, make(h));
            const TiffChecked checked = CheckBeforePicture(host);
            ASSERT_EQ(checked.header, ImgOk);
            EXPECT_EQ(checked.beforePicture, within ? ImgOk : ImgReadWriteError);
        }
    }
}
