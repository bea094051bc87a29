// Paintbrush codec: round trips, the written form and its runs, files checked by and taken from
// the outside tools, the four layouts read, runs across plane and row ends, files that end early
// and the refusals of damaged headers.
#include "imageio/GImageLoaderPCX.h"

#include "PNMOracle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pnmoracle;

namespace {

// Drives the PCX codec from both ends and compares exact bytes and pixels. Files to be read are
// assembled field by field from a PcxSpec by MakePcx, written by the codec through EncodePcx, or
// produced by the command line tools; DecodePcx turns them back into pictures and statuses. Codecs
// are built locally, so the tests share nothing but constants and the pure helpers below. The tool
// tests need the programs at these full paths, because RunTool starts argv[0] without a path
// search.
constexpr const char* kPcxToPpm = "/usr/bin/pcxtoppm";
constexpr const char* kPpmToPcx = "/usr/bin/ppmtopcx";
constexpr const char* kConvertPCX = "/usr/bin/convert";

// The defaults describe a run-length coded 24-bit picture of one pixel, so a test changes just the
// fields it is about. The maxima are inclusive: width is xMax - xMin + 1, so xMax = 8 means nine
// pixels. Nothing is checked for consistency, which lets damaged headers be built; data must be
// supplied by the test, already coded to match encoding.
struct PcxSpec {
    std::uint8_t manufacturer = 10;
    std::uint8_t encoding = 1;
    std::uint8_t bits = 8;
    unsigned xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    unsigned xDpi = 0, yDpi = 0;
    // Copied to offset 16 without a length check; more than 48 bytes would spill past byte 63 into
    // the fields after the palette.
    Bytes palette16;  // up to 48 bytes
    std::uint8_t planes = 3;
    // Bytes of one plane's row, not of the whole pixel row: a 24-bit row takes three times this
    // many decoded bytes.
    unsigned bytesPerLine = 1;
    Bytes data;
    Bytes palette256; // appended after a 0x0C marker when not empty
};

// Only the low 16 bits are kept, so 65536 would be stored as 0; values have to stay within 65535.
// The vector must already reach at + 1, as nothing is appended.
void PutLE(Bytes& b, std::size_t at, unsigned v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

unsigned GetLE(const Bytes& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8);
}

// Lays out the 128-byte header, then the data as given, then the optional palette. Fields without
// a spec member stay 0 except the version byte at 1. The 256-colour palette has to come last,
// since its 769 bytes (marker and 256 triples) are found by counting back from the end of the
// file.
Bytes MakePcx(const PcxSpec& s)
{
    Bytes out(128, 0);
    out[0] = s.manufacturer;
    out[1] = 5;
    out[2] = s.encoding;
    out[3] = s.bits;
    PutLE(out, 4, s.xMin);
    PutLE(out, 6, s.yMin);
    PutLE(out, 8, s.xMax);
    PutLE(out, 10, s.yMax);
    PutLE(out, 12, s.xDpi);
    PutLE(out, 14, s.yDpi);
    std::copy(s.palette16.begin(), s.palette16.end(), out.begin() + 16);
    out[65] = s.planes;
    PutLE(out, 66, s.bytesPerLine);
    out.insert(out.end(), s.data.begin(), s.data.end());
    if (!s.palette256.empty()) {
        out.push_back(0x0C);
        out.insert(out.end(), s.palette256.begin(), s.palette256.end());
    }
    return out;
}

// A new codec for each call, so no state from one file can reach the next. Decode leaves
// pixelStatus at 0xFF when the header is refused, which is why the tests assert headerStatus
// first.
Decoded DecodePcx(const Bytes& bytes)
{
    GImageLoaderPCX codec;
    return Decode(codec, bytes);
}

// The result is cut to the stream's final position, so an empty vector means that nothing was
// written. The default capacity of 4 MiB is ample for the pictures here; a small one makes the
// stream run full.
Bytes EncodePcx(const Picture& p, GImageStatus& status, std::size_t capacity = 1u << 22)
{
    GImageLoaderPCX codec;
    return Encode(codec, p, status, capacity);
}

// A 256-colour palette whose entry i is (i, 255 - i, i / 2).
Bytes Palette256()
{
    // Must stay in step with EntryPCX, which gives the expected pixel for an index: entry 200 is
    // (200, 55, 100) in both.
    Bytes p;
    for (unsigned i = 0; i < 256; ++i)
        p.insert(p.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i / 2)});
    return p;
}

std::uint32_t EntryPCX(unsigned i)
{
    return Rgb(i, 255 - i, i / 2);
}

const std::uint32_t kWhitePCX = Rgb(255, 255, 255);
const std::uint32_t kBlack = Rgb(0, 0, 0);

} // namespace

TEST(PCXCodec, Identity)
{
    GImageLoaderPCX codec;
    EXPECT_EQ(codec.GetFormat(), ImageFormatPCX);
    EXPECT_EQ(std::string(codec.GetName().c_str()), "ZSoft Paintbrush");
    EXPECT_EQ(std::string(codec.GetExtensions().c_str()), "pcx");
    // Three planes are written, so alpha is lost; round trips compare equal because MakePicture
    // gives its pixels alpha 255, as the reader does.
    EXPECT_FALSE(codec.KeepsAlpha());
    EXPECT_TRUE(codec.IsWritable());
    EXPECT_FALSE(codec.HasSaveParams());
}

TEST(PCXCodec, RoundTrips)
{
    // The full-range pictures are mostly lone bytes, many of them 192 or more and so in need of a
    // count byte. Two or three levels per channel make neighbours repeat and bring in real runs;
    // 130 is wide enough for a plane row to exceed one run of 63.
    for (const Picture& source : {MakePicture(1, 1, 2), MakePicture(5, 3, 3), MakePicture(64, 4, 4, 2),
                                  MakePicture(130, 5, 5, 3), MakePicture(77, 9, 6)}) {
        SCOPED_TRACE(source.width);
        GImageStatus status = 0xFF;
        const Bytes file = EncodePcx(source, status);
        ASSERT_EQ(status, ImgOk);
        const Decoded d = DecodePcx(file);
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.colorMode, 24);
        EXPECT_EQ(d.picture, source);
    }
}

TEST(PCXCodec, WrittenLayout)
{
    // Set up by hand instead of through EncodePcx, because that helper sets no resolution and the
    // fields at 12 and 14 are to be checked.
    GImageLoaderPCX codec;
    const Picture p = MakePicture(5, 3, 7);
    GImage image(nullptr);
    GLayerDesc layer;
    layer.width = 5;
    layer.height = 3;
    layer.bitsPerPixel = 32;
    // The layer takes a mutable pointer and p is const, so the pixels are copied; the copy has to
    // live until Write returns.
    std::vector<std::uint32_t> pixels = p.pixels;
    layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
    image.AddLayer(layer);
    image.SetResolution(300, 150);
    // Roomy enough: at worst each of the 5 * 3 * 3 samples takes two bytes, 90 after the 128 of
    // the header.
    Bytes out(4096);
    GMemStream stream(out.data(), static_cast<std::int32_t>(out.size()));
    GImageSource target;
    target.stream = &stream;
    ASSERT_EQ(codec.Write(target, image), ImgOk);
    out.resize(static_cast<std::size_t>(stream.Tell()));
    ASSERT_GE(out.size(), 128u);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[3], 8);
    EXPECT_EQ(GetLE(out, 4), 0u);
    EXPECT_EQ(GetLE(out, 6), 0u);
    // The maxima are inclusive, so a 5 x 3 picture stores 4 and 2.
    EXPECT_EQ(GetLE(out, 8), 4u);
    EXPECT_EQ(GetLE(out, 10), 2u);
    EXPECT_EQ(GetLE(out, 12), 300u);
    EXPECT_EQ(GetLE(out, 14), 150u);
    EXPECT_EQ(Bytes(out.begin() + 16, out.begin() + 65), Bytes(49, 0)); // palette and reserved byte
    EXPECT_EQ(out[65], 3);
    EXPECT_EQ(GetLE(out, 66), 5u); // the width, odd as it is
    EXPECT_EQ(GetLE(out, 68), 1u);
    EXPECT_EQ(Bytes(out.begin() + 70, out.begin() + 128), Bytes(58, 0));
    const Decoded d = DecodePcx(out);
    EXPECT_EQ(d.xDpi, 300u);
    EXPECT_EQ(d.yDpi, 150u);
}

TEST(PCXCodec, WrittenRuns)
{
    // One-pixel-high pictures whose red plane is the row; green and blue are 0 (a run each).
    struct Case {
        const char* what;
        Bytes row;
        Bytes red;
    };
    // A count byte is 192 plus the length, at most 63: 100 sevens become 0xFF, 7 (63 copies) and
    // 0xE5, 7 (37 copies). A single byte stands for itself below 192, but from 192 up it would be
    // taken for a count, so 0xC5 becomes 0xC1, 0xC5.
    const std::vector<Case> cases = {
        {"100 equal bytes: 63 + 37", Bytes(100, 7), {0xFF, 7, 0xE5, 7}},
        {"a lone byte of 192 or more", {0xC5}, {0xC1, 0xC5}},
        {"a lone byte below 192", {0xBF}, {0xBF}},
        {"two equal bytes", {9, 9, 4}, {0xC2, 9, 4}},
        {"63 and then one", Bytes(64, 200), {0xFF, 200, 0xC1, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture p{static_cast<int>(c.row.size()), 1, {}};
        for (std::uint8_t v : c.row)
            p.pixels.push_back(Rgb(v, 0, 0));
        GImageStatus status = 0xFF;
        const Bytes file = EncodePcx(p, status);
        ASSERT_EQ(status, ImgOk);
        Bytes expected = c.red;
        // Green and blue are coded separately, so their zeros must not merge into one run across
        // the plane end. For a row of 64 each plane gives 0xFF, 0 and then a bare 0.
        for (int plane = 0; plane < 2; ++plane) {
            for (std::size_t left = c.row.size(); left > 0;) {
                const std::size_t n = std::min<std::size_t>(left, 63);
                // A leftover single zero needs no count byte, being below 192.
                if (n > 1)
                    expected.push_back(static_cast<std::uint8_t>(192 + n));
                expected.push_back(0);
                left -= n;
            }
        }
        EXPECT_EQ(Bytes(file.begin() + 128, file.end()), expected);
    }
}

TEST(PCXCodec, WriterRefusals)
{
    GImageLoaderPCX codec;
    ExpectWriterRefusesBadLayers(codec, 24);
    // Bytes per line is 16-bit; the last row's number too.
    for (auto [w, h] : {std::pair{65536, 1}, std::pair{1, 65537}}) {
        Picture big{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, 0)};
        GImageStatus status = 0xFF;
        EXPECT_TRUE(EncodePcx(big, status).empty());
        EXPECT_EQ(status, ImgInvalidHeader);
    }
    // The tallest picture that fits: 65536 rows end at row 65535, the largest 16-bit number.
    Picture tall{1, 65536, std::vector<std::uint32_t>(65536, 0)};
    GImageStatus status = 0xFF;
    const Bytes file = EncodePcx(tall, status);
    ASSERT_EQ(status, ImgOk);
    EXPECT_EQ(GetLE(file, 10), 65535u);
    // A stream that fills up: in the header, in the rows.
    const Picture p = MakePicture(20, 20);
    // 100 bytes cannot hold the 128-byte header; 300 leave 172 for rows, far too few for 20 x 20
    // pixels of varied colours in three planes.
    for (std::size_t capacity : {100u, 300u}) {
        EncodePcx(p, status, capacity);
        EXPECT_EQ(status, ImgReadWriteError) << capacity;
    }
}

TEST(PCXCodec, OurFilesReadByTools)
{
    PNMORACLE_REQUIRE(kPcxToPpm);
    PNMORACLE_REQUIRE(kConvertPCX);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // Widths 6 and 7 put an even and an odd bytes per line before the tools, as the writer does
    // not pad the row.
    for (const Picture& source : {MakePicture(6, 5, 9), MakePicture(7, 5, 10, 2), MakePicture(200, 3, 11)}) {
        SCOPED_TRACE(source.width);
        GImageStatus status = 0xFF;
        const std::string name = dir.File("ours.pcx");
        WriteHostFile(name, EncodePcx(source, status));
        ASSERT_EQ(status, ImgOk);
        EXPECT_EQ(ToolToPnm({kPcxToPpm, name}, dir), source);
        EXPECT_EQ(ToolToPnm({kConvertPCX, name, "-depth", "8", "ppm:-"}, dir), source);
    }
}

TEST(PCXCodec, ReadsNetpbmFiles)
{
    PNMORACLE_REQUIRE(kPpmToPcx);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Picture colours = MakePicture(37, 9, 51);
    // Two levels make each channel 0 or 255, hence at most 2 * 2 * 2 = 8 colours.
    const Picture sixteen = MakePicture(37, 9, 52, 2); // 8 colours
    Picture four = MakePicture(37, 9, 54, 2);
    for (auto& v : four.pixels)
        v &= 0xFFFFFF00u; // red and green only: 4 colours
    Picture bilevel = MakePicture(37, 9, 53, 2);
    // The mask is the top bit of red, which is 0 or 255 here, so red alone decides between white
    // and black.
    for (auto& v : bilevel.pixels)
        v = (v & 0x800000u) ? kWhitePCX : kBlack;
    struct Case {
        const char* what;
        std::vector<std::string> options;
        const Picture* picture;
        int planes;
        int bits;
        GImageStatus header;
        std::uint16_t colorMode;
    };
    const std::vector<Case> cases = {
        {"24 bits", {"-24bit"}, &colours, 3, 8, ImgOk, 24},
        {"256 colours", {"-8bit"}, &sixteen, 1, 8, ImgOk, 108},
        {"16 colours in 4 planes", {"-planes=4"}, &sixteen, 4, 1, ImgOk, 104},
        {"black and white", {}, &bilevel, 1, 1, ImgOk, 101},
        {"4 colours in 2 planes", {}, &four, 2, 1, ImgUnsupported, 0},
        {"8 colours in 3 planes", {}, &sixteen, 3, 1, ImgUnsupported, 0},
        {"8 colours packed", {"-packed"}, &sixteen, 1, 4, ImgUnsupported, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string in = dir.File("in.ppm");
        const std::string out = dir.File("nb.pcx");
        WriteHostFile(in, MakePpm(*c.picture));
        std::vector<std::string> args = {kPpmToPcx};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(in);
        ASSERT_EQ(RunTool(args, "", out), 0);
        const Bytes file = ReadHostFile(out);
        ASSERT_GE(file.size(), 128u);
        // Checks the layout the tool chose before decoding; otherwise a tool choosing another one
        // would leave the case testing something else than its name says.
        EXPECT_EQ(file[65], c.planes);
        EXPECT_EQ(file[3], c.bits);
        const Decoded d = DecodePcx(file);
        ASSERT_EQ(d.headerStatus, c.header);
        if (c.header != ImgOk)
            continue;
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.colorMode, c.colorMode);
        EXPECT_EQ(d.picture, *c.picture);
    }
}

TEST(PCXCodec, ReadsImageMagickFiles)
{
    PNMORACLE_REQUIRE(kConvertPCX);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // Four levels (0, 85, 170, 255) give at most 64 colours, so the palette form can hold the
    // picture without loss.
    const Picture source = MakePicture(29, 11, 61, 4);
    const std::string in = dir.File("in.ppm");
    WriteHostFile(in, MakePpm(source));
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::uint16_t colorMode;
    };
    const std::vector<Case> cases = {
        {"true colour", {"-type", "TrueColor"}, 24},
        {"palette", {"-type", "Palette"}, 108},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir.File("im.pcx");
        std::vector<std::string> args = {kConvertPCX, in};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The prefix names the output format to convert, which writes the file itself; RunTool
        // therefore gets no output file.
        args.push_back("PCX:" + out);
        ASSERT_EQ(RunTool(args), 0);
        const Decoded d = DecodePcx(ReadHostFile(out));
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.colorMode, c.colorMode);
        // Two separate checks: the codec agrees with the tool's own reading of the file, and the
        // tool's conversion kept the source colours.
        EXPECT_EQ(d.picture, ToolToPnm({kConvertPCX, out, "-depth", "8", "ppm:-"}, dir));
        EXPECT_EQ(d.picture, source);
    }
}

TEST(PCXCodec, LayoutsAndRuns)
{
    Bytes palette16(48, 0);
    // Entry i is (10 * i, i, 99), so a decoded pixel tells its index: (50, 5, 99) can only be
    // entry 5.
    for (unsigned i = 0; i < 16; ++i) {
        palette16[3 * i] = static_cast<std::uint8_t>(10 * i);
        palette16[3 * i + 1] = static_cast<std::uint8_t>(i);
        palette16[3 * i + 2] = 99;
    }
    struct Case {
        const char* what;
        PcxSpec spec;
        std::vector<std::uint32_t> expected;
        std::uint16_t colorMode;
    };
    const auto spec = [&](auto change) {
        PcxSpec s;
        change(s);
        return s;
    };
    // In the 16-colour case the first plane is the lowest index bit: pixel 0 is set in planes 0
    // and 2, 1 + 4 = 5, and pixel 1 in planes 1 and 3, 2 + 8 = 10. In the crossing-runs case,
    // three 7s and nine 8s fill two rows of six bytes; row 0 is red 7 7, green 7 8, blue 8 8. The
    // next case codes the same twelve bytes with runs cut at the planes.
    const std::vector<Case> cases = {
        {"1 bit: 0x80 is white then seven black, whatever the palette", spec([&](PcxSpec& s) {
             s.bits = 1;
             s.planes = 1;
             s.xMax = 8;
             s.bytesPerLine = 2;
             s.palette16 = palette16;
             s.data = {0x80, 0x80};
         }),
         {kWhitePCX, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kWhitePCX}, 101},
        {"16 colours: plane bits 1, 0, 1, 0 give entry 5", spec([&](PcxSpec& s) {
             s.bits = 1;
             s.planes = 4;
             s.encoding = 0;
             s.xMax = 1;
             s.palette16 = palette16;
             s.data = {0x80, 0x40, 0x80, 0x40};
         }),
         {Rgb(50, 5, 99), Rgb(100, 10, 99)}, 104},
        {"256 colours from the end of the file", spec([](PcxSpec& s) {
             s.planes = 1;
             s.xMax = 2;
             s.bytesPerLine = 4;
             s.data = {0, 0xC1, 200, 0xC1, 255, 0};
             s.palette256 = Palette256();
         }),
         {EntryPCX(0), EntryPCX(200), EntryPCX(255)}, 108},
        {"24 bits, raw rows", spec([](PcxSpec& s) {
             s.encoding = 0;
             s.xMax = 1;
             s.bytesPerLine = 2;
             s.data = {1, 2, 3, 4, 5, 6};
         }),
         {Rgb(1, 3, 5), Rgb(2, 4, 6)}, 24},
        {"runs across plane and row ends", spec([](PcxSpec& s) {
             s.xMax = 1;
             s.yMax = 1;
             s.bytesPerLine = 2;
             s.data = {0xC3, 7, 0xC9, 8};
         }),
         {Rgb(7, 7, 8), Rgb(7, 8, 8), Rgb(8, 8, 8), Rgb(8, 8, 8)}, 24},
        {"runs stopping at plane ends", spec([](PcxSpec& s) {
             s.xMax = 1;
             s.yMax = 1;
             s.bytesPerLine = 2;
             s.data = {0xC2, 7, 0xC1, 7, 0xC1, 8, 0xC2, 8, 0xC6, 8};
         }),
         {Rgb(7, 7, 8), Rgb(7, 8, 8), Rgb(8, 8, 8), Rgb(8, 8, 8)}, 24},
        {"a run byte of 192 gives 256 copies", spec([](PcxSpec& s) {
             s.xMax = 255;
             s.yMax = 1;
             s.bytesPerLine = 256;
             s.planes = 1;
             s.data = {0xC0, 4, 0xC0, 5, 0xC0, 6};
             s.palette256 = Palette256();
         }),
         {}, 108},
        {"window not at the origin, longer plane rows", spec([](PcxSpec& s) {
             s.xMin = 3;
             s.xMax = 4;
             s.yMin = 7;
             s.yMax = 7;
             s.bytesPerLine = 3;
             s.data = {1, 2, 0, 3, 4, 0, 5, 6, 0};
         }),
         {Rgb(1, 3, 5), Rgb(2, 4, 6)}, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = DecodePcx(MakePcx(c.spec));
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.colorMode, c.colorMode);
        // An empty list marks the case with count byte 192, whose 512 pixels are built here: a row
        // of entry 4, then a row of entry 5. Its third run lies beyond the two rows and must not
        // show.
        if (!c.expected.empty()) {
            EXPECT_EQ(d.picture.pixels, c.expected);
        } else {
            std::vector<std::uint32_t> expected(256, EntryPCX(4));
            expected.resize(512, EntryPCX(5));
            EXPECT_EQ(d.picture.pixels, expected);
        }
    }
}

TEST(PCXCodec, DataThatEndsEarly)
{
    // The row in progress shows what came (the rest of its buffer holds the row before); later
    // rows are not reached. The status stays 0.
    PcxSpec s;
    s.xMax = 1;
    s.yMax = 2;
    s.bytesPerLine = 2;
    // A row is six bytes. The first run fills row 0 with 9; the second covers just the red plane
    // of row 1, so green and blue still hold 9 and the pixels are (4, 9, 9). Row 2 keeps the zeros
    // that Decode put there.
    s.data = {0xC6, 9, 0xC2, 4};
    const Decoded d = DecodePcx(MakePcx(s));
    ASSERT_EQ(d.headerStatus, ImgOk);
    ASSERT_EQ(d.pixelStatus, ImgOk);
    EXPECT_EQ(d.picture.pixels, (std::vector<std::uint32_t>{Rgb(9, 9, 9), Rgb(9, 9, 9), Rgb(4, 9, 9), Rgb(4, 9, 9), 0, 0}));
}

TEST(PCXCodec, DamagedFiles)
{
    struct Case {
        const char* what;
        Bytes file;
        GImageStatus header;
    };
    // Starts from a valid one-pixel file with its three samples, so the refusal comes from the
    // changed field alone.
    const auto make = [](auto change) {
        PcxSpec s;
        s.data = {1, 2, 3};
        change(s);
        return MakePcx(s);
    };
    Bytes shortHeader = make([](PcxSpec&) {});
    shortHeader.resize(127);
    Bytes palette(769, 0);
    // The palette cases sit on either side of 128 + 769 = 897 bytes; the longer one has 0 where
    // the marker would be and its header is still accepted. In the last case the width is 65536
    // with 65535 bytes per line, so it also pins the order of checks: the size cap answers before
    // the row length does.
    const std::vector<Case> cases = {
        {"empty", {}, ImgReadWriteError},
        {"127 bytes", shortHeader, ImgReadWriteError},
        {"manufacturer 11", make([](PcxSpec& s) { s.manufacturer = 11; }), ImgBadSignature},
        {"2 planes of 1 bit", make([](PcxSpec& s) { s.bits = 1; s.planes = 2; }), ImgUnsupported},
        {"3 planes of 1 bit", make([](PcxSpec& s) { s.bits = 1; s.planes = 3; }), ImgUnsupported},
        {"1 plane of 4 bits", make([](PcxSpec& s) { s.bits = 4; s.planes = 1; }), ImgUnsupported},
        {"4 planes of 8 bits", make([](PcxSpec& s) { s.planes = 4; }), ImgUnsupported},
        {"x maximum below the minimum", make([](PcxSpec& s) { s.xMin = 5; s.xMax = 4; }), ImgInvalidHeader},
        {"y maximum below the minimum", make([](PcxSpec& s) { s.yMin = 1; }), ImgInvalidHeader},
        {"8-bit plane rows shorter than the width", make([](PcxSpec& s) { s.xMax = 4; s.bytesPerLine = 4; }), ImgInvalidHeader},
        {"1-bit plane rows shorter than the width",
         make([](PcxSpec& s) { s.bits = 1; s.planes = 1; s.xMax = 8; s.bytesPerLine = 1; }), ImgInvalidHeader},
        {"256 colours, too short for a palette",
         make([](PcxSpec& s) { s.planes = 1; s.data = Bytes(768, 0); }), ImgInvalidHeader},
        {"256 colours, just long enough", make([&](PcxSpec& s) { s.planes = 1; s.data = palette; }), ImgOk},
        {"largest sides: over the size cap", make([](PcxSpec& s) { s.xMax = 65535; s.yMax = 65535; s.bytesPerLine = 65535; }),
         ImgNoMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodePcx(c.file).headerStatus, c.header);
    }
}

TEST(PCXCodec, Thumbnails)
{
    // 200 x 400 in a box of 100 x 100 is reduced by 4, set by the height, which gives 50 x 100.
    // Thumbnail pixels are picked from the source at multiples of 4, not averaged, so exact
    // comparison works.
    const Picture source = MakePicture(200, 400, 19);
    GImageStatus status = 0xFF;
    const Bytes file = EncodePcx(source, status, 1u << 20);
    ASSERT_EQ(status, ImgOk);
    GImageLoaderPCX codec;
    Picture thumb;
    ASSERT_EQ(ReducedCopy(codec, file, 100, 100, thumb), ImgOk);
    ASSERT_EQ(thumb.width, 50);
    ASSERT_EQ(thumb.height, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(thumb.At(x, y), source.At(4 * x, 4 * y)) << x << "," << y;

    // 256 colours: the palette is read from the end first.
    PcxSpec s;
    s.planes = 1;
    s.xMax = 3;
    s.yMax = 3;
    s.bytesPerLine = 4;
    // Eight copies fill two rows of four, so rows 0 and 1 are entry 7 and rows 2 and 3 entry 12;
    // the 2 x 2 result takes rows 0 and 2.
    s.data = {0xC8, 7, 0xC8, 12};
    s.palette256 = Palette256();
    ASSERT_EQ(ReducedCopy(codec, MakePcx(s), 2, 2, thumb), ImgOk);
    ASSERT_EQ(thumb.width, 2);
    ASSERT_EQ(thumb.height, 2);
    EXPECT_EQ(thumb.pixels, (std::vector<std::uint32_t>{EntryPCX(7), EntryPCX(7), EntryPCX(12), EntryPCX(12)}));

    // Data that ends: the row in progress keeps its buffer, rows after it are black.
    PcxSpec cut;
    cut.yMax = 3;
    // The three bytes complete row 0 of a one-pixel-wide picture. Row 1 gets no data and repeats
    // the buffer; rows 2 and 3 must be written as 0, since ReducedCopy fills its buffer with
    // 0xEEEEEEEE beforehand and untouched rows would show that.
    cut.data = {0xC3, 5};
    ASSERT_EQ(ReducedCopy(codec, MakePcx(cut), 1, 4, thumb), ImgOk);
    EXPECT_EQ(thumb.pixels, (std::vector<std::uint32_t>{Rgb(5, 5, 5), Rgb(5, 5, 5), 0, 0}));
}
