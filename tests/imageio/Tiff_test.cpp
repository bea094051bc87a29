// TIFF codec: strips, tiles and every usual compression against libtiff's own tools, the written
// form (big-endian, strips of their true size, compression and predictor tags), resolutions,
// reduced copies, refused files and a file that changes between the header and the pixel read.
#include "imageio/GImageLoaderTIFF.h"

#include "PNMOracle.h"
#include "TiffBytes.h"
#include "AllocationWatch.h"
#include "document/GProgressListener.h"
#include "imageio/GImageLoaderPool.h"
#include "imageio/LoadMessages.h"
#include "imageio/LoaderSrv.h"
#include "document/Picture.h"
#include "platform/win32/WinPath.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace pnmoracle;

namespace {

constexpr const char* kTiffCp = "/usr/bin/tiffcp";
constexpr const char* kTiff2Rgba = "/usr/bin/tiff2rgba";
constexpr const char* kTiffToPnm = "/usr/bin/tifftopnm";
constexpr const char* kPnmToTiff = "/usr/bin/pnmtotiff";

FileResult DecodeFileTiff(const std::string& host)
{
    GImageLoaderTIF codec;
    return pnmoracle::DecodeFile(codec, host);
}

GImageStatus EncodeFile(const Picture& picture, const std::string& host, int compression,
                        std::uint32_t xDpi = 72, std::uint32_t yDpi = 72)
{
    GImageLoaderTIF codec;
    codec.GetSaveParams().SetInt("Compression", compression);
    return pnmoracle::EncodeFile(codec, picture, host, xDpi, yDpi);
}

// What libtiff's own reader makes of a file: tiff2rgba, then the uncompressed result as an anymap.
Picture Oracle(const std::string& tiff, const TempDir& dir)
{
    const std::string rgba = dir.File("oracle-rgba.tif");
    EXPECT_EQ(RunTool({kTiff2Rgba, "-c", "none", tiff, rgba}), 0);
    return ToolToPnm({kTiffToPnm, rgba}, dir);
}

// An 8-bit RGB (or grey) file written with libtiff directly, for the cases the tools do not make.
struct TiffSpec {
    std::uint32_t width = 8;
    std::uint32_t height = 8;
    std::uint32_t rowsPerStrip = 8;
    std::uint16_t samples = 3;
    int unit = -1; // -1: no ResolutionUnit tag
    double xRes = 0, yRes = 0;
    std::uint16_t orientation = 0;  // 0: no Orientation tag
    int alpha = -1;                 // with samples 4: the ExtraSamples type of the fourth sample
    std::uint16_t compression = COMPRESSION_NONE;
};

void MakeTiff(const std::string& host, const TiffSpec& spec, const Picture& picture)
{
    TIFF* tif = TIFFOpen(host.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, spec.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, spec.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spec.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spec.samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, spec.rowsPerStrip);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, spec.compression);
    if (spec.orientation != 0)
        TIFFSetField(tif, TIFFTAG_ORIENTATION, spec.orientation);
    if (spec.alpha >= 0) {
        const std::uint16_t type = static_cast<std::uint16_t>(spec.alpha);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &type);
    }
    if (spec.unit >= 0)
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, static_cast<std::uint16_t>(spec.unit));
    if (spec.xRes > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, spec.xRes);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, spec.yRes);
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(spec.width) * spec.samples);
    for (std::uint32_t y = 0; y < spec.height; ++y) {
        for (std::uint32_t x = 0; x < spec.width; ++x) {
            const std::uint32_t v = picture.At(static_cast<int>(x), static_cast<int>(y));
            std::uint8_t* p = row.data() + static_cast<std::size_t>(x) * spec.samples;
            if (spec.samples == 1) {
                p[0] = static_cast<std::uint8_t>(v >> 8);
            } else {
                p[0] = static_cast<std::uint8_t>(v >> 16);
                p[1] = static_cast<std::uint8_t>(v >> 8);
                p[2] = static_cast<std::uint8_t>(v);
                if (spec.samples == 4)
                    p[3] = static_cast<std::uint8_t>(v >> 24);
            }
        }
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
    }
    TIFFClose(tif);
}

// Replaces the value of a RATIONAL tag of a little-endian file written by MakeTiff, so the file
// carries values libtiff would never write itself.
void PatchRational(const std::string& host, std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator)
{
    Bytes file = ReadHostFile(host);
    ASSERT_GE(file.size(), 8u);
    ASSERT_EQ(file[0], 'I');
    const auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8); };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const std::size_t ifd = u32(4);
    const std::uint32_t entries = u16(ifd);
    for (std::uint32_t e = 0; e < entries; ++e) {
        const std::size_t entry = ifd + 2 + 12 * e;
        if (u16(entry) != tag)
            continue;
        ASSERT_EQ(u16(entry + 2), 5u) << "not a RATIONAL";
        const std::size_t value = u32(entry + 8);
        put32(value, numerator);
        put32(value + 4, denominator);
        WriteHostFile(host, file);
        return;
    }
    FAIL() << "tag " << tag << " not found";
}

// Replaces the value of a SHORT or LONG tag (one value) of a little-endian file.
void PatchInteger(const std::string& host, std::uint16_t tag, std::uint32_t value)
{
    Bytes file = ReadHostFile(host);
    ASSERT_GE(file.size(), 8u);
    ASSERT_EQ(file[0], 'I');
    const auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8); };
    const std::size_t ifd = u16(4) | u16(6) << 16;
    const std::uint32_t entries = u16(ifd);
    for (std::uint32_t e = 0; e < entries; ++e) {
        const std::size_t entry = ifd + 2 + 12 * e;
        if (u16(entry) != tag)
            continue;
        const std::uint32_t type = u16(entry + 2);
        ASSERT_TRUE(type == 3 || (type == 4 && value <= 0xFFFFFFFFu)) << "not a SHORT or LONG";
        ASSERT_TRUE(type == 4 || value <= 0xFFFF);
        for (int i = 0; i < (type == 3 ? 2 : 4); ++i)
            file[entry + 8 + i] = static_cast<std::uint8_t>(value >> (8 * i));
        WriteHostFile(host, file);
        return;
    }
    FAIL() << "tag " << tag << " not found";
}

// The reduced copy of a file in a box; buffer words past the box stay untouched.
GImageStatus ThumbnailTiff(const std::string& host, int boxWidth, int boxHeight, Picture& out)
{
    GImageLoaderTIF codec;
    GImage image(nullptr);
    GImageSource source;
    source.fileName = WinName(host);
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(boxWidth) * boxHeight + 4, 0xEEEEEEEEu);
    ThumbnailRequest request;
    request.boxWidth = boxWidth;
    request.boxHeight = boxHeight;
    request.buffer = buffer.data();
    const GImageStatus status = codec.ReadHeader(source, image, &request);
    out = Picture{request.resultWidth, request.resultHeight, {}};
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels.push_back(buffer[static_cast<std::size_t>(y) * boxWidth + x]);
    for (std::size_t k = static_cast<std::size_t>(boxWidth) * boxHeight; k < buffer.size(); ++k)
        EXPECT_EQ(buffer[k], 0xEEEEEEEEu);
    return status;
}

// The nearest-neighbour copy of a picture, alpha 0 as the reduced copies of this codec carry it.
Picture Sampled(const Picture& picture, int resultWidth, int resultHeight)
{
    const ThumbnailSampler sampler(picture.width, picture.height, resultWidth, resultHeight);
    Picture out{resultWidth, resultHeight, {}};
    for (int j = 0; j < resultHeight; ++j)
        for (int i = 0; i < resultWidth; ++i)
            out.pixels.push_back(picture.At(static_cast<int>(sampler.SourceColumn(i)),
                                            static_cast<int>(sampler.SourceRow(j)))
                                 & 0x00FFFFFFu);
    return out;
}

Picture GreyPicture(Picture p)
{
    for (auto& v : p.pixels) {
        const unsigned g = (v >> 8) & 255;
        v = Rgb(g, g, g);
    }
    return p;
}

} // namespace

TEST(TiffCodec, Identity)
{
    GImageLoaderTIF codec;
    EXPECT_EQ(codec.GetFormat(), ImageFormatTIFF);
    EXPECT_EQ(codec.GetName(), GString("Tagged Image File Format"));
    EXPECT_EQ(codec.GetExtensions(), GString("tif;tiff"));
    EXPECT_FALSE(codec.IsStreamBased());
    EXPECT_TRUE(codec.KeepsAlpha());
    EXPECT_TRUE(codec.IsWritable());
    EXPECT_TRUE(codec.HasSaveParams());
    std::int32_t compression = -1;
    EXPECT_TRUE(codec.GetSaveParams().GetInt("Compression", compression));
    EXPECT_EQ(compression, 0);
    GImageLoaderPool pool;
    for (const char* name : {"Z:\\a.tif", "Z:\\b.TIFF"}) {
        std::unique_ptr<GImageLoader> made(pool.CreateLoaderForFile(name));
        ASSERT_NE(made, nullptr);
        EXPECT_NE(dynamic_cast<GImageLoaderTIF*>(made.get()), nullptr);
    }
}

// Files made by netpbm and turned by tiffcp into every layout and compression the codec reads,
// decoded by the codec and by tiff2rgba.
TEST(TiffCodec, LayoutsAndCompressionsAgainstLibtiffTools)
{
    PNMORACLE_REQUIRE(kTiffCp);
    PNMORACLE_REQUIRE(kTiff2Rgba);
    PNMORACLE_REQUIRE(kTiffToPnm);
    PNMORACLE_REQUIRE(kPnmToTiff);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Picture colour = MakePicture(61, 37, 5);
    WriteHostFile(dir.File("c.ppm"), MakePpm(colour));
    ASSERT_EQ(RunTool({kPnmToTiff, dir.File("c.ppm")}, "", dir.File("colour.tif")), 0);
    // Grey and bilevel sources from the same picture.
    Bytes grey = {'P', '5', '\n', '6', '1', ' ', '3', '7', '\n', '2', '5', '5', '\n'};
    Bytes bits = {'P', '4', '\n', '6', '1', ' ', '3', '7', '\n'};
    for (int y = 0; y < 37; ++y) {
        std::uint8_t acc = 0;
        for (int x = 0; x < 61; ++x) {
            grey.push_back(static_cast<std::uint8_t>(colour.At(x, y) >> 8));
            acc = static_cast<std::uint8_t>(acc << 1 | ((colour.At(x, y) & 1) ? 1 : 0));
            if (x % 8 == 7 || x == 60) {
                bits.push_back(static_cast<std::uint8_t>(acc << (x % 8 == 7 ? 0 : 7 - x % 8)));
                acc = 0;
            }
        }
    }
    WriteHostFile(dir.File("g.pgm"), grey);
    WriteHostFile(dir.File("b.pbm"), bits);
    ASSERT_EQ(RunTool({kPnmToTiff, dir.File("g.pgm")}, "", dir.File("grey.tif")), 0);
    ASSERT_EQ(RunTool({kPnmToTiff, dir.File("b.pbm")}, "", dir.File("bilevel.tif")), 0);

    struct Case {
        const char* name;
        const char* source;
        std::vector<std::string> options;
        std::uint16_t compression;
        std::uint16_t mode;
        bool exact; // equal to the source picture (lossless)
    };
    const Case cases[] = {
        {"strips none", "colour.tif", {"-c", "none", "-r", "5"}, COMPRESSION_NONE, 24, true},
        {"one strip", "colour.tif", {"-c", "none", "-r", "1000"}, COMPRESSION_NONE, 24, true},
        {"lzw", "colour.tif", {"-c", "lzw:2", "-r", "8"}, COMPRESSION_LZW, 24, true},
        {"deflate", "colour.tif", {"-c", "zip:2", "-r", "7"}, COMPRESSION_ADOBE_DEFLATE, 24, true},
        {"packbits", "colour.tif", {"-c", "packbits"}, COMPRESSION_PACKBITS, 24, true},
        {"tiles", "colour.tif", {"-c", "none", "-t", "-w", "16", "-l", "16"}, COMPRESSION_NONE, 24, true},
        {"tiles lzw", "colour.tif", {"-c", "lzw", "-t", "-w", "32", "-l", "16"}, COMPRESSION_LZW, 24, true},
        {"separate planes", "colour.tif", {"-c", "none", "-p", "separate"}, COMPRESSION_NONE, 24, true},
        {"jpeg", "colour.tif", {"-c", "jpeg:90", "-r", "16"}, COMPRESSION_JPEG, 24, false},
        {"grey", "grey.tif", {"-c", "none", "-r", "3"}, COMPRESSION_NONE, 208, true},
        {"grey jpeg", "grey.tif", {"-c", "jpeg", "-r", "16"}, COMPRESSION_JPEG, 208, false},
        {"fax g4", "bilevel.tif", {"-c", "g4"}, COMPRESSION_CCITTFAX4, 201, false},
        {"fax g3", "bilevel.tif", {"-c", "g3:2d"}, COMPRESSION_CCITTFAX3, 201, false},
        {"bilevel deflate, one strip", "bilevel.tif", {"-c", "zip", "-r", "1000"}, COMPRESSION_ADOBE_DEFLATE, 201, false},
        {"bilevel lzw", "bilevel.tif", {"-c", "lzw", "-r", "5"}, COMPRESSION_LZW, 201, false},
        {"grey lzw", "grey.tif", {"-c", "lzw", "-r", "4"}, COMPRESSION_LZW, 208, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{kTiffCp};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir.File(c.source));
        args.push_back(dir.File("variant.tif"));
        ASSERT_EQ(RunTool(args), 0);
        TIFF* check = TIFFOpen(dir.File("variant.tif").c_str(), "r");
        ASSERT_NE(check, nullptr);
        std::uint16_t compression = 0;
        TIFFGetFieldDefaulted(check, TIFFTAG_COMPRESSION, &compression);
        TIFFClose(check);
        ASSERT_EQ(compression, c.compression) << "the tool wrote another compression";

        const Picture oracle = Oracle(dir.File("variant.tif"), dir);
        ASSERT_EQ(oracle.width, 61);
        const FileResult got = DecodeFileTiff(dir.File("variant.tif"));
        ASSERT_EQ(got.header, ImgOk);
        ASSERT_EQ(got.pixels, ImgOk) << got.error;
        EXPECT_EQ(got.colorMode, c.mode);
        EXPECT_EQ(Opaque(got.picture), oracle);
        if (c.exact) {
            EXPECT_EQ(Opaque(got.picture), c.mode == 208 ? GreyPicture(colour) : colour);
        }
    }
}

// Files written with each compression setting: libtiff's tools read the same pixels, the file is
// big-endian with the tags asked for, and every strip holds exactly its own rows.
// The colour mode follows the file's samples and their bits, 16-bit files included (files made
// by ImageMagick's convert).
TEST(TiffCodec, ColourModeOfTheFilesSamples)
{
    constexpr const char* kConvertTiff = "/usr/bin/convert";
    PNMORACLE_REQUIRE(kConvertTiff);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::uint16_t mode;
    };
    const Case cases[] = {
        {"RGB 8", {"xc:rgb(200,100,50)", "-depth", "8"}, 24},
        {"RGB 16", {"xc:rgb(200,100,50)", "-depth", "16"}, 48},
        {"RGBA 8", {"xc:rgba(200,100,50,0.5)", "-depth", "8"}, 32},
        {"RGBA 16", {"xc:rgba(200,100,50,0.5)", "-depth", "16"}, 64},
        {"grey 8", {"xc:gray(40%)", "-colorspace", "gray", "-depth", "8"}, 208},
        {"grey 16", {"xc:gray(40%)", "-colorspace", "gray", "-depth", "16"}, 216},
        {"grey and alpha 8", {"xc:graya(40%,0.5)", "-colorspace", "gray", "-depth", "8"}, 308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{kConvertTiff, "-size", "5x4"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir.File("made.tif"));
        ASSERT_EQ(RunTool(args), 0);
        const FileResult got = DecodeFileTiff(dir.File("made.tif"));
        ASSERT_EQ(got.header, ImgOk);
        ASSERT_EQ(got.pixels, ImgOk) << got.error;
        EXPECT_EQ(got.colorMode, c.mode);
    }
}

// Files written without an outside tool: an RGB file's fourth sample without an ExtraSamples tag
// is read as alpha by the library, and its colour mode says so.
TEST(TiffCodec, ColourModeOfAnUnlabelledFourthSample)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const struct {
        tiffbytes::Layout layout;
        std::uint16_t mode;
    } cases[] = {
        {{5, 4, 3, 8, 2, -1, 0xC86432}, 24},
        {{5, 4, 4, 8, 2, -1, 0xC86432}, 32},
        {{5, 4, 4, 16, 2, -1, 0xC86432}, 64},
        {{5, 4, 4, 8, 2, 2, 0xC86432}, 32},  // labelled as unassociated alpha
        {{5, 4, 4, 8, 2, 0, 0xC86432}, 24},  // labelled as unspecified data
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.layout.samples) + " samples of " + std::to_string(c.layout.bits) + " bits, tag " +
                     std::to_string(c.layout.extraSamples));
        ASSERT_TRUE(tiffbytes::Write(dir.File("made.tif"), c.layout));
        const FileResult got = DecodeFileTiff(dir.File("made.tif"));
        ASSERT_EQ(got.header, ImgOk);
        ASSERT_EQ(got.pixels, ImgOk) << got.error;
        EXPECT_EQ(got.colorMode, c.mode);
        EXPECT_EQ(got.picture.At(2, 1), Rgb(0xC8, 0x64, 0x32));
    }
}

TEST(TiffCodec, WrittenFiles)
{
    PNMORACLE_REQUIRE(kTiff2Rgba);
    PNMORACLE_REQUIRE(kTiffToPnm);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Case {
        int compression;
        std::uint16_t scheme;
        std::uint16_t predictor;
        int width, height;
    };
    const Case cases[] = {
        {0, COMPRESSION_NONE, 0, 100, 83},
        {1, COMPRESSION_PACKBITS, 0, 100, 83},
        {2, COMPRESSION_LZW, PREDICTOR_HORIZONTAL, 100, 83},
        {3, COMPRESSION_DEFLATE, PREDICTOR_HORIZONTAL, 100, 83},
        {0, COMPRESSION_NONE, 0, 1, 1},
        {2, COMPRESSION_LZW, PREDICTOR_HORIZONTAL, 3000, 7},
        {7, COMPRESSION_NONE, 0, 13, 5}, // an unknown setting writes uncompressed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("compression " + std::to_string(c.compression) + " " + std::to_string(c.width) + "x"
                     + std::to_string(c.height));
        const Picture picture = MakePicture(c.width, c.height, static_cast<unsigned>(c.compression + 1));
        const std::string tif = dir.File("out.tif");
        ASSERT_EQ(EncodeFile(picture, tif, c.compression, 300, 150), ImgOk);
        const Bytes file = ReadHostFile(tif);
        ASSERT_GT(file.size(), 8u);
        EXPECT_EQ(file[0], 'M');
        EXPECT_EQ(file[1], 'M');

        TIFF* tiff = TIFFOpen(tif.c_str(), "r");
        ASSERT_NE(tiff, nullptr);
        std::uint16_t scheme = 0, predictor = 0, samples = 0, bits = 0, photometric = 0, orientation = 0, unit = 0;
        std::uint32_t rowsPerStrip = 0;
        float xRes = 0, yRes = 0;
        TIFFGetField(tiff, TIFFTAG_COMPRESSION, &scheme);
        const bool hasPredictor = TIFFGetField(tiff, TIFFTAG_PREDICTOR, &predictor) != 0;
        TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation);
        TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
        TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &xRes);
        TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &yRes);
        TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        EXPECT_EQ(scheme, c.scheme);
        EXPECT_EQ(hasPredictor, c.predictor != 0);
        if (c.predictor) {
            EXPECT_EQ(predictor, c.predictor);
        }
        EXPECT_EQ(samples, 3);
        EXPECT_EQ(bits, 8);
        EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
        EXPECT_EQ(orientation, ORIENTATION_TOPLEFT);
        EXPECT_EQ(unit, RESUNIT_INCH);
        EXPECT_FLOAT_EQ(xRes, 300.0f);
        EXPECT_FLOAT_EQ(yRes, 150.0f);
        ASSERT_GE(rowsPerStrip, 1u);
        const std::uint32_t strips = TIFFNumberOfStrips(tiff);
        EXPECT_EQ(strips, (static_cast<std::uint32_t>(c.height) + rowsPerStrip - 1) / rowsPerStrip);
        if (c.scheme == COMPRESSION_NONE) {
            // Uncompressed strips show their sizes: the last one holds only the remaining rows.
            std::uint64_t* counts = nullptr;
            ASSERT_TRUE(TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts));
            std::uint64_t total = 0;
            for (std::uint32_t s = 0; s < strips; ++s) {
                const std::uint32_t rows = std::min(rowsPerStrip, static_cast<std::uint32_t>(c.height) - s * rowsPerStrip);
                EXPECT_EQ(counts[s], static_cast<std::uint64_t>(rows) * c.width * 3) << "strip " << s;
                total += counts[s];
            }
            EXPECT_EQ(total, static_cast<std::uint64_t>(c.width) * c.height * 3);
        }
        TIFFClose(tiff);

        EXPECT_EQ(Oracle(tif, dir), Opaque(picture));
        const FileResult back = DecodeFileTiff(tif);
        ASSERT_EQ(back.pixels, ImgOk);
        EXPECT_EQ(back.colorMode, 24);
        EXPECT_EQ(back.xDpi, 300u);
        EXPECT_EQ(back.yDpi, 150u);
        EXPECT_EQ(Opaque(back.picture), Opaque(picture));
    }
}

// Resolutions: inches as they stand, centimetres converted, none without the unit, and values far
// outside any sense clamped instead of overflowing the conversion.
TEST(TiffCodec, Resolutions)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Case {
        int unit;
        double x, y;
        std::uint32_t xDpi, yDpi;
        bool raw; // x and y replaced by the raw rationals below
    };
    const Case cases[] = {
        {RESUNIT_INCH, 300, 150.9, 300, 150, false},
        {RESUNIT_CENTIMETER, 118.11, 39.37, 300, 100, false},
        {RESUNIT_NONE, 300, 300, 0, 0, false},
        {-1, 300, 300, 0, 0, false},
        // 0xFFFFFFFF / 1 and (in inches) 0xFFFFFFFF / 3: beyond 32 bits of dots per inch, and
        // a third of it (as the library's float holds it).
        {RESUNIT_INCH, 1, 1, 0xFFFFFFFFu, 1431655808u, true},
        {RESUNIT_CENTIMETER, 1, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, true},
    };
    const Picture picture = MakePicture(8, 8, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.unit) + " " + std::to_string(c.x) + (c.raw ? " raw" : ""));
        TiffSpec spec;
        spec.unit = c.unit;
        spec.xRes = c.x;
        spec.yRes = c.y;
        MakeTiff(dir.File("r.tif"), spec, picture);
        if (c.raw) {
            PatchRational(dir.File("r.tif"), TIFFTAG_XRESOLUTION, 0xFFFFFFFFu, 1);
            PatchRational(dir.File("r.tif"), TIFFTAG_YRESOLUTION, 0xFFFFFFFFu, c.unit == RESUNIT_INCH ? 3 : 1);
        }
        const FileResult got = DecodeFileTiff(dir.File("r.tif"));
        ASSERT_EQ(got.header, ImgOk);
        EXPECT_EQ(got.xDpi, c.xDpi);
        EXPECT_EQ(got.yDpi, c.yDpi);
    }
}

// Reduced copies come strip by strip; the last strip, shorter than the others, gives its own rows.
// Tiled files give the same copy, and open through the pixel read too.
TEST(TiffCodec, ReducedCopies)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Picture picture = MakePicture(20, 10, 6);
    struct Case {
        std::uint32_t rowsPerStrip;
        int boxWidth, boxHeight, resultWidth, resultHeight;
    };
    const Case cases[] = {
        {4, 20, 10, 20, 10}, {4, 10, 5, 10, 5}, {3, 7, 7, 7, 3}, {10, 5, 5, 5, 2}, {1, 100, 100, 20, 10},
        {4, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rows per strip " + std::to_string(c.rowsPerStrip) + ", box " + std::to_string(c.boxWidth) + "x"
                     + std::to_string(c.boxHeight));
        TiffSpec spec;
        spec.width = 20;
        spec.height = 10;
        spec.rowsPerStrip = c.rowsPerStrip;
        MakeTiff(dir.File("s.tif"), spec, picture);
        Picture copy;
        ASSERT_EQ(ThumbnailTiff(dir.File("s.tif"), c.boxWidth, c.boxHeight, copy), ImgOk);
        ASSERT_EQ(copy.width, c.resultWidth);
        ASSERT_EQ(copy.height, c.resultHeight);
        EXPECT_EQ(copy, Sampled(picture, c.resultWidth, c.resultHeight));
    }

    PNMORACLE_REQUIRE(kTiffCp);
    ASSERT_EQ(RunTool({kTiffCp, "-t", "-w", "16", "-l", "16", dir.File("s.tif"), dir.File("tiled.tif")}), 0);
    Picture copy;
    ASSERT_EQ(ThumbnailTiff(dir.File("tiled.tif"), 10, 10, copy), ImgOk);
    EXPECT_EQ(copy, Sampled(picture, 10, 5));
    const FileResult whole = DecodeFileTiff(dir.File("tiled.tif"));
    ASSERT_EQ(whole.pixels, ImgOk);
    EXPECT_EQ(Opaque(whole.picture), picture);
}

// Every orientation: the reduced copy is the full read (which turns the picture upright) sampled,
// for files whose strips hold several rows; bottom-origin files give their rows in picture order.
TEST(TiffCodec, ReducedCopiesFollowTheOrientation)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Picture picture = MakePicture(40, 30, 12);
    for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
        TiffSpec spec;
        spec.width = 40;
        spec.height = 30;
        spec.rowsPerStrip = 8;
        spec.orientation = orientation;
        MakeTiff(dir.File("o.tif"), spec, picture);
        const FileResult whole = DecodeFileTiff(dir.File("o.tif"));
        ASSERT_EQ(whole.pixels, ImgOk);
        for (const auto& [boxWidth, boxHeight] : {std::pair{40, 30}, std::pair{20, 15}, std::pair{7, 30}}) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) + ", box " + std::to_string(boxWidth) + "x"
                         + std::to_string(boxHeight));
            Picture copy;
            ASSERT_EQ(ThumbnailTiff(dir.File("o.tif"), boxWidth, boxHeight, copy), ImgOk);
            EXPECT_EQ(copy, Sampled(whole.picture, copy.width, copy.height));
        }
    }
    // Bottom-left origin: the copy's first row is the file's last row.
    TiffSpec spec;
    spec.width = 40;
    spec.height = 30;
    spec.rowsPerStrip = 8;
    spec.orientation = ORIENTATION_BOTLEFT;
    MakeTiff(dir.File("b.tif"), spec, picture);
    Picture copy;
    ASSERT_EQ(ThumbnailTiff(dir.File("b.tif"), 40, 30, copy), ImgOk);
    for (int y = 0; y < 30; ++y)
        EXPECT_EQ(copy.At(5, y), picture.At(5, 29 - y) & 0x00FFFFFFu) << y;
}

// Alpha as most writers store it (unassociated) keeps its straight colour in the full read and
// the copy; associated alpha is divided back to the same straight colour.
TEST(TiffCodec, AlphaGivesStraightColour)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const unsigned alphas[] = {255, 128, 64, 32};
    Picture straight{4, 1, {}};
    Picture premultiplied{4, 1, {}};
    for (unsigned a : alphas) {
        straight.pixels.push_back(Rgb(200, 100, 50, a));
        premultiplied.pixels.push_back(Rgb((200 * a + 127) / 255, (100 * a + 127) / 255, (50 * a + 127) / 255, a));
    }
    struct Case {
        const char* what;
        int type;
        const Picture& stored;
        unsigned tolerance; // per channel: dividing back rounds
    };
    const Case cases[] = {
        {"unassociated", EXTRASAMPLE_UNASSALPHA, straight, 0},
        {"associated", EXTRASAMPLE_ASSOCALPHA, premultiplied, 4},
    };
    for (const Case& c : cases) {
        for (const bool oneStrip : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (oneStrip ? ", one strip" : ", tiles"));
            TiffSpec spec;
            spec.width = 4;
            spec.height = 1;
            spec.samples = 4;
            spec.alpha = c.type;
            MakeTiff(dir.File("a.tif"), spec, c.stored);
            std::string file = dir.File("a.tif");
            if (!oneStrip) {
                PNMORACLE_REQUIRE(kTiffCp);
                ASSERT_EQ(RunTool({kTiffCp, "-t", "-w", "16", "-l", "16", file, dir.File("at.tif")}), 0);
                file = dir.File("at.tif");
            }
            const FileResult whole = DecodeFileTiff(file);
            ASSERT_EQ(whole.pixels, ImgOk);
            Picture copy;
            ASSERT_EQ(ThumbnailTiff(file, 4, 1, copy), ImgOk);
            for (int x = 0; x < 4; ++x) {
                const std::uint32_t got = whole.picture.At(x, 0);
                EXPECT_EQ(got >> 24, alphas[x]) << x;
                for (int shift : {0, 8, 16}) {
                    const int channel = static_cast<int>((got >> shift) & 255);
                    const int wanted = static_cast<int>((straight.At(x, 0) >> shift) & 255);
                    EXPECT_LE(static_cast<unsigned>(std::abs(channel - wanted)), c.tolerance) << x << " " << shift;
                }
                EXPECT_EQ(copy.At(x, 0), got & 0x00FFFFFFu) << x;
            }
        }
    }
}

// One LZW strip declared 16000 x 16000 (two red rows of data in under 2 KB): the reduced copy
// reads it by scanline, so it succeeds within the preview budget with little memory, the rows the
// data gives in their colour and the rest black.
TEST(TiffCodec, OneLargeStripReadByScanline)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    Picture red{16000, 2, std::vector<std::uint32_t>(32000, Rgb(255, 0, 0))};
    TiffSpec spec;
    spec.width = 16000;
    spec.height = 2;
    spec.rowsPerStrip = 2;
    spec.compression = COMPRESSION_LZW;
    const std::string file = dir.File("big.tif");
    MakeTiff(file, spec, red);
    PatchInteger(file, TIFFTAG_IMAGELENGTH, 16000);
    PatchInteger(file, TIFFTAG_ROWSPERSTRIP, 16000);
    EXPECT_LT(ReadHostFile(file).size(), 2000u);

    Picture copy;
    std::size_t allocated = 0;
    GImageStatus status = 0xFF;
    {
        const AllocationWatch watch;
        status = ThumbnailTiff(file, 16, 12, copy);
        allocated = watch.TotalBytes();
    }
    ASSERT_EQ(status, ImgOk);
    EXPECT_LT(allocated, std::size_t{4} << 20);
    ASSERT_EQ(copy.width, 12);
    ASSERT_EQ(copy.height, 12);
    EXPECT_EQ(copy.At(0, 0), Rgb(255, 0, 0) & 0x00FFFFFFu);
    EXPECT_EQ(copy.At(11, 11), 0u);
}

// A grey picture in strips is converted a scanline at a time straight into the layer, whose memory
// is therefore not cleared first: every pixel is defined. A strip whose data fail has its rows 0
// (as cleared memory held), the strips around it their pixels.
TEST(TiffCodec, GreyStripsDefineEveryPixel)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Picture picture = MakePicture(40, 30, 9);
    TiffSpec spec;
    spec.width = 40;
    spec.height = 30;
    spec.rowsPerStrip = 10;
    spec.samples = 1;
    spec.compression = COMPRESSION_ADOBE_DEFLATE;
    const std::string file = dir.File("grey.tif");
    MakeTiff(file, spec, picture);
    const FileResult sound = DecodeFileTiff(file);
    ASSERT_EQ(sound.pixels, ImgOk);
    EXPECT_EQ(Opaque(sound.picture), GreyPicture(picture));

    // The second strip's deflate data overwritten.
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    const std::uint64_t middle = TIFFGetStrileOffset(tif, 1);
    const std::uint64_t middleBytes = TIFFGetStrileByteCount(tif, 1);
    TIFFClose(tif);
    Bytes bytes = ReadHostFile(file);
    ASSERT_LE(middle + middleBytes, bytes.size());
    std::fill_n(bytes.begin() + static_cast<long>(middle), middleBytes, std::uint8_t{0xFF});
    WriteHostFile(file, bytes);

    GImageLoaderTIF codec;
    GImage image(nullptr);
    GImageSource source;
    source.fileName = WinName(file);
    ASSERT_EQ(codec.ReadHeader(source, image, nullptr), ImgOk);
    std::vector<std::uint32_t> pixels(40 * 30, 0xABABABABu);
    GLayerDesc& layer = image.GetLayers()[0];
    layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
    layer.bitsPerPixel = 32;
    ASSERT_TRUE(codec.DefinesEveryPixel(source, image));
    EXPECT_EQ(codec.ReadPixels(source, image), ImgOk);
    const Picture grey = GreyPicture(picture);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const std::uint32_t want = y >= 10 && y < 20 ? 0u : grey.At(x, y) | 0xFF000000u;
            ASSERT_EQ(pixels[static_cast<std::size_t>(y) * 40 + x], want) << "at " << x << "," << y;
        }
    }
}

// Files that are not TIFF, damaged ones and a file replaced between the reads: a clear status,
// and nothing written outside the memory the header read asked for.
TEST(TiffCodec, RefusedAndChangedFiles)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string tif = dir.File("t.tif");
    ASSERT_EQ(EncodeFile(MakePicture(8, 8, 1), tif, 0), ImgOk);
    const Bytes good = ReadHostFile(tif);

    for (const Bytes& bytes : {Bytes{}, Bytes{'M', 'M', 0, 42}, Bytes{'I', 'I', 42, 0, 8, 0, 0, 0},
                               Bytes{'P', '6', '\n', '1', ' ', '1', '\n'}, Bytes(good.begin(), good.begin() + 8)}) {
        WriteHostFile(dir.File("bad.tif"), bytes);
        EXPECT_EQ(DecodeFileTiff(dir.File("bad.tif")).header, ImgBadSignature) << bytes.size() << " bytes";
    }
    EXPECT_EQ(DecodeFileTiff(dir.File("missing.tif")).header, ImgBadSignature);

    GImageLoaderTIF codec;
    GImage image(nullptr);
    GImageSource source;
    source.fileName = WinName(tif);
    ASSERT_EQ(codec.ReadHeader(source, image, nullptr), ImgOk);
    EXPECT_EQ(codec.ReadPixels(source, image), ImgNoPixelMemory);
    std::vector<std::uint32_t> memory(8 * 8 + 16, 0xA5A5A5A5u);
    image.GetLayers()[0].pixels = reinterpret_cast<std::uint8_t*>(memory.data());
    image.GetLayers()[0].bitsPerPixel = 32;
    for (const auto& size : {std::pair{9, 8}, std::pair{8, 9}, std::pair{4, 16}}) {
        ASSERT_EQ(EncodeFile(MakePicture(size.first, size.second, 2), tif, 2), ImgOk);
        EXPECT_EQ(codec.ReadPixels(source, image), ImgInvalidHeader);
        for (std::uint32_t v : memory)
            ASSERT_EQ(v, 0xA5A5A5A5u);
    }
}

// A tile or a plane's strip whose data cannot be read leaves its part of the picture black and the
// read says the picture is damaged from that band on; the other parts are the file's. (A failing
// tile showed the tile read before it, and the picture counted as read whole.) Uncompressed data
// shorter than its samples fails the same way rather than show the bytes after it as pixels.
TEST(TiffCodec, FailingTilesAndPlanesAreDamage)
{
    PNMORACLE_REQUIRE(kTiffCp);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Picture picture = MakePicture(64, 48, 3);
    TiffSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.rowsPerStrip = 48;
    MakeTiff(dir.File("strips.tif"), spec, picture);
    // Entry index of a table (TileOffsets 324, StripByteCounts 279) of a little-endian file set.
    const auto patchTable = [&](const std::string& host, std::uint16_t tag, std::uint32_t index, std::uint32_t value) {
        Bytes file = ReadHostFile(host);
        ASSERT_EQ(file[0], 'I');
        const auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8); };
        const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
        const std::size_t ifd = u32(4);
        for (std::uint32_t e = 0; e < u16(ifd); ++e) {
            const std::size_t entry = ifd + 2 + 12 * e;
            if (u16(entry) != tag)
                continue;
            const std::uint32_t type = u16(entry + 2), bytes = type == 3 ? 2 : 4;
            ASSERT_TRUE(type == 3 || type == 4) << "not SHORT or LONG";
            ASSERT_GT(u32(entry + 4) * bytes, 4u);
            const std::size_t at = u32(entry + 8) + bytes * std::size_t{index};
            for (std::uint32_t i = 0; i < bytes; ++i)
                file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
            WriteHostFile(host, file);
            return;
        }
        FAIL() << "tag " << tag << " not found";
    };
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::uint16_t tag;
        std::uint32_t index;
        std::uint32_t value;
        int left, top, width, height; // the part left black
        std::uint32_t rowsRead;
    };
    const Case cases[] = {
        // Tile 5 of 4 x 3 tiles of 16 (the second of the second row) placed beyond the file.
        {"tile beyond the file", {"-c", "lzw", "-t", "-w", "16", "-l", "16"}, 324, 5, 0x7FFFFF00u, 16, 16, 16, 16, 16},
        // The green plane's second strip of 16 rows one byte short of its samples.
        {"uncompressed plane strip cut short", {"-c", "none", "-p", "separate", "-r", "16"}, 279, 4, 64 * 16 - 1, 0, 16, 64, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string host = dir.File("damaged.tif");
        std::vector<std::string> args{kTiffCp};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir.File("strips.tif"));
        args.push_back(host);
        ASSERT_EQ(RunTool(args), 0);
        patchTable(host, c.tag, c.index, c.value);
        GImageLoaderTIF codec;
        const FileResult got = pnmoracle::DecodeFile(codec, host);
        ASSERT_EQ(got.pixels, ImgOk) << got.error;
        EXPECT_TRUE(codec.GetReadDefect().damaged);
        EXPECT_EQ(codec.GetReadDefect().rowsRead, c.rowsRead);
        std::size_t wrong = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool lost = x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
                if (got.picture.At(x, y) != (lost ? 0u : picture.At(x, y)) && wrong++ < 3)
                    ADD_FAILURE() << x << "," << y << ": " << std::hex << got.picture.At(x, y);
            }
        EXPECT_EQ(wrong, 0u);
    }
}

// A write that cannot be completed is reported as a failure, and saving through the codec pool
// then leaves the file the user had untouched.
TEST(TiffCodec, FailedWritesAndThePool)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Picture picture = MakePicture(400, 300, 3);
    if (::access("/dev/full", W_OK) == 0) {
        EXPECT_NE(EncodeFile(picture, "/dev/full", 0), ImgOk);
    }
    EXPECT_EQ(EncodeFile(picture, dir.File("no-such-folder/x.tif"), 0), ImgReadWriteError);

    GImageLoaderPool pool;
    std::vector<std::uint32_t> pixels = picture.pixels;
    std::unique_ptr<GImage> image(pool.NewImage());
    image->SetFormat(ImageFormatTIFF);
    GParamSet* params = image->GetEncoderParams();
    ASSERT_NE(params, nullptr);
    params->SetInt("Compression", 3);
    GLayerDesc layer;
    layer.width = 400;
    layer.height = 300;
    layer.bitsPerPixel = 32;
    layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
    image->AddLayer(layer);
    ASSERT_EQ(image->Save(WinName(dir.File("saved.tiff"))), ImgOk);

    std::unique_ptr<GImage> loaded(pool.NewImage());
    ASSERT_EQ(loaded->Load(WinName(dir.File("saved.tiff"))), ImgOk);
    EXPECT_EQ(loaded->GetFormat(), ImageFormatTIFF);
    std::vector<std::uint32_t> memory(400 * 300, 0);
    loaded->GetLayers()[0].pixels = reinterpret_cast<std::uint8_t*>(memory.data());
    loaded->GetLayers()[0].bitsPerPixel = 32;
    ASSERT_EQ(loaded->ReadPixels(WinName(dir.File("saved.tiff"))), ImgOk);
    EXPECT_EQ(memory, Opaque(picture).pixels);
}

// Every orientation turns the stored rows and columns upright, 5 to 8 exchanging them (a file of 13
// x 7 stored pixels is a 7 x 13 picture): what ImageMagick's -auto-orient makes of the file, and
// what the orientation's own table gives, for LZW strips (read a scanline at a time) and tiles
// (read a tile row at a time); the reduced copy is the picture sampled.
TEST(TiffCodec, OrientationsTurnRowsAndColumns)
{
    constexpr const char* kConvertTiff = "/usr/bin/convert";
    PNMORACLE_REQUIRE(kConvertTiff);
    PNMORACLE_REQUIRE(kTiffCp);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    constexpr int kWidth = 13, kHeight = 7;
    const Picture stored = MakePicture(kWidth, kHeight, 21);
    // The stored column and row of picture pixel (x, y), by orientation.
    const auto storedAt = [](int orientation, int x, int y) -> std::pair<int, int> {
        switch (orientation) {
        case 2: return {kWidth - 1 - x, y};
        case 3: return {kWidth - 1 - x, kHeight - 1 - y};
        case 4: return {x, kHeight - 1 - y};
        case 5: return {y, x};
        case 6: return {y, kHeight - 1 - x};
        case 7: return {kWidth - 1 - y, kHeight - 1 - x};
        case 8: return {kWidth - 1 - y, x};
        default: return {x, y};
        }
    };
    for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
        TiffSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.rowsPerStrip = 3;
        spec.orientation = orientation;
        spec.compression = COMPRESSION_LZW;
        MakeTiff(dir.File("strips.tif"), spec, stored);
        ASSERT_EQ(RunTool({kTiffCp, "-t", "-w", "16", "-l", "16", dir.File("strips.tif"), dir.File("tiles.tif")}), 0);
        const Picture oracle = ToolToPnm({kConvertTiff, dir.File("strips.tif"), "-auto-orient", "ppm:-"}, dir);
        for (const char* layout : {"strips.tif", "tiles.tif"}) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) + ", " + layout);
            const FileResult got = DecodeFileTiff(dir.File(layout));
            ASSERT_EQ(got.pixels, ImgOk) << got.error;
            const bool turned = orientation >= 5;
            ASSERT_EQ(got.picture.width, turned ? kHeight : kWidth);
            ASSERT_EQ(got.picture.height, turned ? kWidth : kHeight);
            EXPECT_EQ(got.picture, Opaque(oracle));
            for (int y = 0; y < got.picture.height; ++y)
                for (int x = 0; x < got.picture.width; ++x) {
                    const auto [column, row] = storedAt(orientation, x, y);
                    EXPECT_EQ(got.picture.At(x, y), stored.At(column, row)) << x << "," << y;
                }
            Picture copy;
            ASSERT_EQ(ThumbnailTiff(dir.File(layout), 5, 5, copy), ImgOk);
            EXPECT_EQ(copy, Sampled(got.picture, copy.width, copy.height));
        }
    }
}

// Samples stored signed (SampleFormat 2) read as signed: the most negative value black, zero
// mid-grey, the most positive white, for 16 and 8 bits; the reduced copy the same.
TEST(TiffCodec, SignedSamples)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    for (const std::uint16_t bits : {std::uint16_t{16}, std::uint16_t{8}}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        const std::string host = dir.File("signed.tif");
        TIFF* tif = TIFFOpen(host.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
        if (bits == 16) {
            std::int16_t row[4] = {-32768, -1, 0, 32767};
            ASSERT_EQ(TIFFWriteScanline(tif, row, 0, 0), 1);
        } else {
            std::int8_t row[4] = {-128, -1, 0, 127};
            ASSERT_EQ(TIFFWriteScanline(tif, row, 0, 0), 1);
        }
        TIFFClose(tif);
        const FileResult got = DecodeFileTiff(host);
        ASSERT_EQ(got.pixels, ImgOk) << got.error;
        EXPECT_EQ(got.picture, (Picture{4, 1, {Rgb(0, 0, 0), Rgb(127, 127, 127), Rgb(128, 128, 128), Rgb(255, 255, 255)}}));
        Picture copy;
        ASSERT_EQ(ThumbnailTiff(host, 4, 1, copy), ImgOk);
        EXPECT_EQ(copy, Sampled(got.picture, 4, 1));
    }
}

// Signed 16-bit RGB samples read alike whatever the layout: tiles (the right and bottom ones cut by
// the picture's edge), separate planes in strips and in tiles give the pixels of the same picture in
// contiguous strips, which reads each sample as offset binary (-32768 black, 0 mid-grey; 16 bits to
// 8 rounded), and so do their reduced copies.
TEST(TiffCodec, SignedSamplesInEveryLayout)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    constexpr std::uint32_t kWidth = 40, kHeight = 24;
    const auto value = [](std::uint32_t x, std::uint32_t y, std::uint32_t s) {
        return static_cast<std::int16_t>(static_cast<int>((x * 1637 + y * 2711 + s * 9973) % 65536) - 32768);
    };
    struct Layout {
        const char* name;
        bool tiled;
        bool planar;
    };
    const Layout layouts[] = {
        {"strips.tif", false, false}, {"tiles.tif", true, false}, {"planes.tif", false, true}, {"planar-tiles.tif", true, true}};
    Picture expected{static_cast<int>(kWidth), static_cast<int>(kHeight), {}};
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            unsigned rgb[3];
            for (std::uint32_t s = 0; s < 3; ++s)
                rgb[s] = static_cast<unsigned>((value(x, y, s) + 32768 + 128) / 257);
            expected.pixels.push_back(Rgb(rgb[0], rgb[1], rgb[2]));
        }
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const std::string host = dir.File(layout.name);
        TIFF* tif = TIFFOpen(host.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, layout.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
        // Units of 16 x 16 (tiles) or of 10 rows of the picture's width (strips).
        const std::uint32_t unitWidth = layout.tiled ? 16 : kWidth, unitRows = layout.tiled ? 16 : 10;
        if (layout.tiled) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, unitWidth);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, unitRows);
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, unitRows);
        }
        const std::uint32_t perUnit = layout.planar ? 1 : 3;
        std::vector<std::int16_t> unit(std::size_t{unitWidth} * unitRows * perUnit);
        std::uint32_t strip = 0;
        for (std::uint32_t plane = 0; plane < (layout.planar ? 3u : 1u); ++plane)
            for (std::uint32_t top = 0; top < kHeight; top += unitRows)
                for (std::uint32_t left = 0; left < kWidth; left += unitWidth) {
                    const std::uint32_t rows = layout.tiled ? unitRows : std::min(unitRows, kHeight - top);
                    for (std::uint32_t y = 0; y < rows; ++y)
                        for (std::uint32_t x = 0; x < unitWidth; ++x)
                            for (std::uint32_t k = 0; k < perUnit; ++k)
                                unit[(std::size_t{y} * unitWidth + x) * perUnit + k] =
                                    value(left + x, top + y, layout.planar ? plane : k);
                    const tmsize_t bytes = static_cast<tmsize_t>(std::size_t{rows} * unitWidth * perUnit * 2);
                    if (layout.tiled)
                        ASSERT_GE(TIFFWriteTile(tif, unit.data(), left, top, 0, static_cast<std::uint16_t>(plane)), 0);
                    else
                        ASSERT_GE(TIFFWriteEncodedStrip(tif, strip++, unit.data(), bytes), 0);
                }
        TIFFClose(tif);
        const FileResult got = DecodeFileTiff(host);
        ASSERT_EQ(got.pixels, ImgOk) << got.error;
        EXPECT_EQ(got.picture, expected);
        Picture copy;
        ASSERT_EQ(ThumbnailTiff(host, 20, 12, copy), ImgOk);
        EXPECT_EQ(copy, Sampled(expected, 20, 12));
    }
}

// Sound files of samples the program has no conversion for (12 bits, 32-bit floating point, CMYK
// of 16 bits in JPEG) are a kind of file it does not read: the header read says so (not
// supported), and the open's message says it is not supported, not damaged.
TEST(TiffCodec, SamplesWithoutConversionAreNotSupported)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Case {
        const char* name;
        std::uint16_t bits, samples, photometric, compression, format;
    };
    const Case cases[] = {
        {"twelve.tif", 12, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, SAMPLEFORMAT_UINT},
        {"float.tif", 32, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, SAMPLEFORMAT_IEEEFP},
        {"cmyk16-jpeg.tif", 16, 4, PHOTOMETRIC_SEPARATED, COMPRESSION_JPEG, SAMPLEFORMAT_UINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string host = dir.File(c.name);
        TIFF* tif = TIFFOpen(host.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 8);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
        TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, c.format);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        std::vector<std::uint8_t> strip(static_cast<std::size_t>(8 * 8 * c.samples * c.bits / 8), 0x40);
        ASSERT_GT(TIFFWriteRawStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size())), 0);
        TIFFClose(tif);
        if (c.compression != COMPRESSION_NONE) {
            // The compression tag alone is changed: libtiff's JPEG coding writes 8 bits only.
            Bytes bytes = ReadHostFile(host);
            const bool little = bytes[0] == 'I';
            const std::uint32_t at = little ? bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<std::uint32_t>(bytes[7]) << 24
                                            : static_cast<std::uint32_t>(bytes[4]) << 24 | bytes[5] << 16 | bytes[6] << 8 | bytes[7];
            const unsigned count = little ? bytes[at] | bytes[at + 1] << 8 : bytes[at] << 8 | bytes[at + 1];
            for (unsigned i = 0; i < count; ++i) {
                std::uint8_t* entry = bytes.data() + at + 2 + 12 * i;
                const unsigned tag = little ? entry[0] | entry[1] << 8 : entry[0] << 8 | entry[1];
                if (tag == TIFFTAG_COMPRESSION)
                    entry[little ? 8 : 9] = static_cast<std::uint8_t>(c.compression);
            }
            WriteHostFile(host, bytes);
        }
        GImageLoaderTIF codec;
        GImage image(nullptr);
        GImageSource source;
        source.fileName = WinName(host);
        EXPECT_EQ(codec.ReadHeader(source, image, nullptr), ImgUnsupported);
        LoaderSrv service;
        std::unique_ptr<LW::Picture> picture;
        const std::uint8_t result = service.Load(WinName(host), picture, 0, false, false, nullptr);
        EXPECT_EQ(result, LoaderSrv::Unsupported);
        const std::string text = LoadFailureText(service, WinName(host), result, service.GetLastLoadReport()).c_str();
        EXPECT_NE(text.find("niet ondersteund"), std::string::npos) << text;
    }
}
