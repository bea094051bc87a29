// Sun raster codec: round trips, the written form, files checked by and taken from the outside
// tools, colour maps, byte runs and the refusals of damaged headers.
#include "imageio/GImageLoaderRAS.h"

#include "PNMOracle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pnmoracle;

namespace {

// Absolute paths of the outside programs. Each test that runs one names it first in
// PNMORACLE_REQUIRE, so a test that starts using another tool needs a line for it there too.
constexpr const char* kRasToPnm = "/usr/bin/rasttopnm";
constexpr const char* kPnmToRas = "/usr/bin/pnmtorast";
constexpr const char* kPpmToPgmRAS = "/usr/bin/ppmtopgm";
constexpr const char* kPgmToPbmRAS = "/usr/bin/pgmtopbm";
constexpr const char* kConvertRAS = "/usr/bin/convert";

// Appends the most significant byte first, whatever the byte order of the host: 768 becomes 00 00
// 03 00. Header words must go through here, since their place in the file comes only from the
// order of the calls.
void PutBE(Bytes& b, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Reads the word starting at byte `at` with no bounds check, so at least four bytes must stand
// there. The tests that read tool-made files assert 32 bytes or more first. Header offsets are 0
// magic, 4 width, 8 height, 12 depth, 16 data length, 20 raster type, 24 map type, 28 map length.
std::uint32_t GetBE(const Bytes& b, std::size_t at)
{
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The header fields and body of one file, starting from 8 bits, raster type 1 and no map, so that
// a case states only what it changes. The data starts empty, so each case has to supply rows that
// match its width, height and depth, or leave them short on purpose.
struct RasSpec {
    std::uint32_t magic = GImageLoaderRAS::Magic;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint32_t depth = 8;
    std::uint32_t type = 1;
    std::uint32_t mapType = 0;
    Bytes map;
    // An explicit value, 0 included, goes into the header as it is, which lets a file declare a
    // map it does not hold.
    long mapLength = -1; // -1: the map's size
    Bytes data;
};

// Writes eight words, 32 bytes, then the map, then the data, and checks nothing, so contradictory
// files can be built. The length word always follows data.size(): a case that drops a byte of data
// also lowers the declared length, and the shortage shows only against the width, height and
// depth.
Bytes MakeRas(const RasSpec& s)
{
    Bytes out;
    PutBE(out, s.magic);
    PutBE(out, s.width);
    PutBE(out, s.height);
    PutBE(out, s.depth);
    PutBE(out, static_cast<std::uint32_t>(s.data.size()));
    PutBE(out, s.type);
    PutBE(out, s.mapType);
    PutBE(out, s.mapLength >= 0 ? static_cast<std::uint32_t>(s.mapLength) : static_cast<std::uint32_t>(s.map.size()));
    out.insert(out.end(), s.map.begin(), s.map.end());
    out.insert(out.end(), s.data.begin(), s.data.end());
    return out;
}

Decoded DecodeRas(const Bytes& bytes)
{
    GImageLoaderRAS codec;
    return Decode(codec, bytes);
}

// The default capacity is 4 MiB, ample for the small pictures here. WriterRefusals passes a tiny
// one to make the write fail halfway.
Bytes EncodeRas(const Picture& p, GImageStatus& status, std::size_t capacity = 1u << 22)
{
    GImageLoaderRAS codec;
    return Encode(codec, p, status, capacity);
}

std::uint32_t GreyRAS(unsigned v)
{
    return Rgb(v, v, v);
}

} // namespace

TEST(RASCodec, Identity)
{
    GImageLoaderRAS codec;
    EXPECT_EQ(codec.GetFormat(), ImageFormatRAS);
    EXPECT_EQ(std::string(codec.GetName().c_str()), "Sun Rasterfile");
    EXPECT_EQ(std::string(codec.GetExtensions().c_str()), "ras;rast;sun");
    EXPECT_TRUE(codec.IsStreamBased());
    EXPECT_TRUE(codec.IsWritable());
    // Agrees with the written form, which has three bytes a pixel and so no place for alpha.
    EXPECT_FALSE(codec.KeepsAlpha());
    EXPECT_FALSE(codec.HasLoadParams());
    EXPECT_FALSE(codec.HasSaveParams());
}

TEST(RASCodec, RoundTrips)
{
    // Rows take 3, 6, 15, 48 and 99 bytes at these widths, so both padded rows (3 to 4, 15 to 16,
    // 99 to 100) and rows that are already even are covered.
    for (int width : {1, 2, 5, 16, 33}) {
        SCOPED_TRACE(width);
        const Picture source = MakePicture(width, 4, 5);
        GImageStatus status = 0xFF;
        const Bytes file = EncodeRas(source, status);
        ASSERT_EQ(status, ImgOk);
        const Decoded d = DecodeRas(file);
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.colorMode, 24);
        // None of the eight header words holds a resolution, so none can come back.
        EXPECT_EQ(d.xDpi, 0u);
        EXPECT_EQ(d.picture, source);
    }
}

TEST(RASCodec, WrittenLayout)
{
    // 5 pixels: 15 bytes padded with a zero to 16; blue, green, red; raster type 1.
    const Picture p = MakePicture(5, 3, 7);
    GImageStatus status = 0xFF;
    const Bytes file = EncodeRas(p, status);
    ASSERT_EQ(status, ImgOk);
    ASSERT_EQ(file.size(), 32u + 16u * 3u);
    EXPECT_EQ(GetBE(file, 0), GImageLoaderRAS::Magic);
    EXPECT_EQ(GetBE(file, 4), 5u);
    EXPECT_EQ(GetBE(file, 8), 3u);
    EXPECT_EQ(GetBE(file, 12), 24u);
    // The length word counts the padding: 3 rows of 16 bytes, not of 15.
    EXPECT_EQ(GetBE(file, 16), 48u);
    EXPECT_EQ(GetBE(file, 20), 1u);
    EXPECT_EQ(GetBE(file, 24), 0u);
    EXPECT_EQ(GetBE(file, 28), 0u);
    // The low byte of a pixel is blue and bits 16 to 23 are red, so the first data byte, at 32,
    // must be blue and the third, at 34, red.
    const std::uint32_t first = p.At(0, 0);
    EXPECT_EQ(file[32], static_cast<std::uint8_t>(first));
    EXPECT_EQ(file[34], static_cast<std::uint8_t>(first >> 16));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(file[32 + 16 * row + 15], 0) << row;
}

TEST(RASCodec, WriterRefusals)
{
    GImageLoaderRAS codec;
    ExpectWriterRefusesBadLayers(codec, 24);

    const Picture p = MakePicture(20, 20);
    GImageStatus status = 0xFF;
    // The whole file would take 32 + 20 * 60 = 1232 bytes. A capacity of 20 ends inside the
    // header; 200 holds the header and two full rows and ends inside the third, so failures in
    // both parts of the write must be reported.
    EncodeRas(p, status, 20);
    EXPECT_EQ(status, ImgReadWriteError);
    EncodeRas(p, status, 200);
    EXPECT_EQ(status, ImgReadWriteError);
}

TEST(RASCodec, OurFilesReadByTools)
{
    PNMORACLE_REQUIRE(kRasToPnm);
    PNMORACLE_REQUIRE(kConvertRAS);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // Width 6 gives rows of 18 bytes with no padding, width 7 rows of 21 padded to 22. A wrong
    // padding would shift each row after the first in the tools' reading.
    for (int width : {6, 7}) {
        SCOPED_TRACE(width);
        const Picture source = MakePicture(width, 5, 9);
        GImageStatus status = 0xFF;
        const std::string name = dir.File("ours.ras");
        WriteHostFile(name, EncodeRas(source, status));
        ASSERT_EQ(status, ImgOk);
        EXPECT_EQ(ToolToPnm({kRasToPnm, name}, dir), source);
        EXPECT_EQ(ToolToPnm({kConvertRAS, name, "-depth", "8", "ppm:-"}, dir), source);
    }
}

TEST(RASCodec, ReadsNetpbmFiles)
{
    PNMORACLE_REQUIRE(kPnmToRas);
    PNMORACLE_REQUIRE(kPpmToPgmRAS);
    PNMORACLE_REQUIRE(kPgmToPbmRAS);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // Widths in whole bytes of 1-bit pixels: the writer loses the pixels of a last partial byte.
    const Picture mapped = MakePicture(40, 9, 13, 6);  // few colours: 8 bits with a colour map
    const Picture direct = MakePicture(40, 9, 15);     // many colours: 24 bits
    const std::string mappedPpm = dir.File("m.ppm"), directPpm = dir.File("d.ppm");
    const std::string pgm = dir.File("g.pgm"), pbm = dir.File("b.pbm");
    WriteHostFile(mappedPpm, MakePpm(mapped));
    WriteHostFile(directPpm, MakePpm(direct));
    // The order matters: the grey file is made from the colour one, and the bitmap from the grey
    // one.
    ASSERT_EQ(RunTool({kPpmToPgmRAS, directPpm}, "", pgm), 0);
    ASSERT_EQ(RunTool({kPgmToPbmRAS, "-threshold", pgm}, "", pbm), 0);
    // The expected pictures are parsed from the tools' own output, so the rounding of the grey
    // conversion and the choice of threshold do not enter the comparison.
    const Picture grey = ParsePnm(ReadHostFile(pgm));
    const Picture bits = ParsePnm(ReadHostFile(pbm));

    struct Case {
        std::string in;
        const char* option;
        const Picture* expected;
        std::uint32_t depth;
        std::uint32_t type;
        std::uint16_t colorMode;
    };
    // The colour mode expected is 100 plus the depth for 8 and 1 bits, grey or mapped, and plain
    // 24 for direct colour.
    for (const Case& c : {Case{mappedPpm, "-standard", &mapped, 8, 1, 108}, Case{mappedPpm, "-rle", &mapped, 8, 2, 108},
                          Case{directPpm, "-standard", &direct, 24, 1, 24}, Case{directPpm, "-rle", &direct, 24, 2, 24},
                          Case{pgm, "-standard", &grey, 8, 1, 108}, Case{pgm, "-rle", &grey, 8, 2, 108},
                          Case{pbm, "-standard", &bits, 1, 1, 101}, Case{pbm, "-rle", &bits, 1, 2, 101}}) {
        SCOPED_TRACE(c.in + " " + c.option);
        const std::string out = dir.File("nb.ras");
        ASSERT_EQ(RunTool({kPnmToRas, c.option, c.in}, "", out), 0);
        const Bytes file = ReadHostFile(out);
        ASSERT_GE(file.size(), 32u);
        EXPECT_EQ(GetBE(file, 12), c.depth);
        // The writer keeps 24-bit rows raw even when asked for byte runs.
        if (c.depth != 24) {
            EXPECT_EQ(GetBE(file, 20), c.type);
        }
        // The mapped and the grey picture both have depth 8, so the pointer tells them apart. A
        // full map is 3 * 256 = 768 bytes.
        if (c.depth == 8 && c.expected == &mapped) {
            EXPECT_EQ(GetBE(file, 28), 768u);
        }
        const Decoded d = DecodeRas(file);
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.colorMode, c.colorMode);
        EXPECT_EQ(d.picture, *c.expected);
    }
}

TEST(RASCodec, ReadsImageMagickFiles)
{
    PNMORACLE_REQUIRE(kConvertRAS);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Picture source = MakePicture(23, 7, 17, 3);
    const std::string in = dir.File("in.ppm");
    WriteHostFile(in, MakePpm(source));
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::uint32_t depth;
        bool shortMap;
    };
    const std::vector<Case> cases = {
        {"direct colour", {}, 24, false},
        {"palette with a short map", {"-type", "Palette"}, 8, true},
        {"four colours", {"-colors", "4"}, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir.File("im.ras");
        std::vector<std::string> args = {kConvertRAS, in};
        // The options stand between input and output because convert applies them in the order
        // given.
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The SUN: prefix sets the output format, whatever the extension says.
        args.push_back("SUN:" + out);
        ASSERT_EQ(RunTool(args), 0);
        const Bytes file = ReadHostFile(out);
        ASSERT_GE(file.size(), 32u);
        EXPECT_EQ(GetBE(file, 12), c.depth);
        if (c.shortMap) {
            // Fewer than 256 entries, in three channels of equal length: the decoder has to take
            // the channel stride from the map length and not assume 256.
            EXPECT_LT(GetBE(file, 28), 768u);
            EXPECT_EQ(GetBE(file, 28) % 3, 0u);
        }
        const Decoded d = DecodeRas(file);
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        // Compared with convert's own reading of the file and not with the source, since reducing
        // to a palette or to four colours may change pixels.
        EXPECT_EQ(d.picture, ToolToPnm({kConvertRAS, out, "-depth", "8", "ppm:-"}, dir));
    }
}

TEST(RASCodec, ColourMapsAndPixelOrders)
{
    struct Case {
        const char* what;
        RasSpec spec;
        std::vector<std::uint32_t> expected;
    };
    // The base is one row of three 8-bit indices, 0, 1 and 2, and a padding byte that makes the
    // row even. A 24-bit case of width 1 likewise needs 3 bytes and one of padding.
    const auto spec = [](auto change) {
        RasSpec s;
        s.width = 3;
        s.height = 1;
        s.data = {0, 1, 2, 0};
        change(s);
        return s;
    };
    // Maps are stored channel after channel. The short one has 6 / 3 = 2 entries, reds 10 and 11,
    // greens 20 and 21, blues 30 and 31, so index 2 lies past its end and gives black. In the last
    // case the run count 4 means five bytes while the 2 x 2 picture needs four: the run carries on
    // into the second row, and its fifth byte and the two 7s are left over.
    const std::vector<Case> cases = {
        {"no map: grey", spec([](RasSpec&) {}), {GreyRAS(0), GreyRAS(1), GreyRAS(2)}},
        {"map of type 2 is passed over: grey", spec([](RasSpec& s) { s.mapType = 2; s.map = Bytes(9, 0x77); }),
         {GreyRAS(0), GreyRAS(1), GreyRAS(2)}},
        {"map of length 0: grey", spec([](RasSpec& s) { s.mapType = 1; }), {GreyRAS(0), GreyRAS(1), GreyRAS(2)}},
        {"short map: length / 3 entries a channel, the rest black",
         spec([](RasSpec& s) { s.mapType = 1; s.map = {10, 11, 20, 21, 30, 31}; }),
         {Rgb(10, 20, 30), Rgb(11, 21, 31), Rgb(0, 0, 0)}},
        {"map longer than 768 bytes", spec([](RasSpec& s) {
             s.mapType = 1;
             s.map = Bytes(771, 0);
             // Here the stride stays at 256 although 771 / 3 is 257: entry 0 takes its green from
             // byte 256 and its blue from byte 512. Byte 2 is the red of entry 2.
             s.map[0] = 1; s.map[256] = 2; s.map[512] = 3; s.map[2] = 4;
             // The last of three bytes past the 768 in use. Pixels start after all 771; read from
             // byte 768 they would be 0, 0, 0x99 and not 0, 1, 2.
             s.map[770] = 0x99;
         }),
         {Rgb(1, 2, 3), Rgb(0, 0, 0), Rgb(4, 0, 0)}},
        {"24 bits, type 1: blue green red", spec([](RasSpec& s) { s.depth = 24; s.width = 1; s.data = {1, 2, 3, 0}; }),
         {Rgb(3, 2, 1)}},
        {"24 bits, type 0: blue green red", spec([](RasSpec& s) { s.depth = 24; s.width = 1; s.type = 0; s.data = {1, 2, 3, 0}; }),
         {Rgb(3, 2, 1)}},
        {"24 bits, type 3: red green blue", spec([](RasSpec& s) { s.depth = 24; s.width = 1; s.type = 3; s.data = {1, 2, 3, 0}; }),
         {Rgb(1, 2, 3)}},
        {"24 bits with a map passed over", spec([](RasSpec& s) { s.depth = 24; s.width = 1; s.mapType = 1; s.map = Bytes(6, 9); s.data = {1, 2, 3, 0}; }),
         {Rgb(3, 2, 1)}},
        {"byte run 0x80 0x00 is one 0x80", spec([](RasSpec& s) { s.type = 2; s.width = 2; s.data = {0x80, 0x00, 5}; }),
         {GreyRAS(0x80), GreyRAS(5)}},
        {"byte run 0x80 0x04 0x11 is five 0x11, across rows",
         spec([](RasSpec& s) { s.type = 2; s.width = 2; s.height = 2; s.data = {0x80, 0x04, 0x11, 7, 7}; }),
         {GreyRAS(0x11), GreyRAS(0x11), GreyRAS(0x11), GreyRAS(0x11)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = DecodeRas(MakeRas(c.spec));
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.picture.pixels, c.expected);
    }
}

TEST(RASCodec, OneBitRows)
{
    // 20 pixels a row: 3 bytes rounded up to 4. Set bits are black.
    RasSpec s;
    s.depth = 1;
    s.width = 20;
    s.height = 2;
    // The highest bit is the leftmost pixel: 0x80 sets pixel 0, and 0x10 in the third byte sets
    // pixel 16 + 3 = 19. The 0xEE is padding and must not reach the picture.
    s.data = {0x80, 0x00, 0x10, 0xEE, 0x00, 0x00, 0x00, 0x00};
    const Decoded d = DecodeRas(MakeRas(s));
    ASSERT_EQ(d.headerStatus, ImgOk);
    ASSERT_EQ(d.pixelStatus, ImgOk);
    EXPECT_EQ(d.colorMode, 101);
    std::vector<std::uint32_t> expected(40, GreyRAS(255));
    expected[0] = GreyRAS(0);
    expected[19] = GreyRAS(0);
    EXPECT_EQ(d.picture.pixels, expected);
    // One byte fewer and the raw rows are not all there.
    s.data.pop_back();
    // Seven bytes are left of the eight that two rows need, and the shortage is already reported
    // by the header read, before pixels are decoded.
    EXPECT_EQ(DecodeRas(MakeRas(s)).headerStatus, ImgReadWriteError);
}

TEST(RASCodec, DamagedFiles)
{
    // `pixels` is compared only when `header` is ImgOk, so the 0 in the other cases is a filler.
    struct Case {
        const char* what;
        Bytes file;
        GImageStatus header;
        GImageStatus pixels;
    };
    // The base is a valid 2 x 2 file of 8 bits whose two-byte rows need no padding, so each
    // refusal comes from the one change made to it.
    const auto make = [](auto change) {
        RasSpec s;
        s.width = 2;
        s.height = 2;
        s.data = {1, 2, 3, 4};
        change(s);
        return MakeRas(s);
    };
    Bytes shortHeader = make([](RasSpec&) {});
    // Cuts the file inside its header but after the magic, which gives another status than a file
    // too short to hold the magic.
    shortHeader.resize(20);
    // Raw rows and maps that are too short are refused with the header, as their size follows from
    // its fields. Byte runs have to be decoded to find the end, so those cases pass the header and
    // fail at the pixels: 0x80 0x02 9 yields three bytes where four are needed, and the other two
    // stop before the count or before the value.
    const std::vector<Case> cases = {
        {"empty", {}, ImgReadWriteError, 0},
        {"three bytes", {0x59, 0xA6, 0x6A}, ImgReadWriteError, 0},
        {"wrong magic", make([](RasSpec& s) { s.magic = 0x12345678; }), ImgBadSignature, 0},
        {"header shorter than 32 bytes", shortHeader, ImgInvalidHeader, 0},
        {"zero width", make([](RasSpec& s) { s.width = 0; }), ImgInvalidHeader, 0},
        {"zero height", make([](RasSpec& s) { s.height = 0; }), ImgInvalidHeader, 0},
        {"over the size cap", make([](RasSpec& s) { s.width = 0xFFFFFFFF; s.height = 0xFFFFFFFF; }), ImgNoMemory, 0},
        {"depth 4", make([](RasSpec& s) { s.depth = 4; }), ImgUnsupported, 0},
        {"depth 32", make([](RasSpec& s) { s.depth = 32; }), ImgUnsupported, 0},
        {"depth 7", make([](RasSpec& s) { s.depth = 7; }), ImgInvalidHeader, 0},
        {"raster type 4", make([](RasSpec& s) { s.type = 4; }), ImgInvalidHeader, 0},
        {"raster type 0xFFFF", make([](RasSpec& s) { s.type = 0xFFFF; }), ImgInvalidHeader, 0},
        {"raw rows cut short", make([](RasSpec& s) { s.data.pop_back(); }), ImgReadWriteError, 0},
        {"colour map beyond the file", make([](RasSpec& s) { s.mapType = 1; s.mapLength = 0x7FFFFFF0; }), ImgReadWriteError, 0},
        {"colour map cut short", make([](RasSpec& s) { s.mapType = 1; s.mapLength = 768; s.data.clear(); }), ImgReadWriteError, 0},
        {"byte runs cut short", make([](RasSpec& s) { s.type = 2; s.data = {0x80, 0x02, 9}; }), ImgOk, ImgReadWriteError},
        {"byte run cut inside its marker", make([](RasSpec& s) { s.type = 2; s.data = {1, 2, 3, 0x80}; }), ImgOk, ImgReadWriteError},
        {"byte run cut before its value", make([](RasSpec& s) { s.type = 2; s.data = {1, 2, 3, 0x80, 5}; }), ImgOk, ImgReadWriteError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = DecodeRas(c.file);
        EXPECT_EQ(d.headerStatus, c.header);
        if (c.header == ImgOk) {
            EXPECT_EQ(d.pixelStatus, c.pixels);
        }
    }
}

TEST(RASCodec, Thumbnails)
{
    // The file takes 32 + 400 * 600 = 240,032 bytes, well within the 1 MiB capacity given below.
    const Picture source = MakePicture(200, 400, 19);
    GImageStatus status = 0xFF;
    const Bytes file = EncodeRas(source, status, 1u << 20);
    ASSERT_EQ(status, ImgOk);
    GImageLoaderRAS codec;
    Picture thumb;
    ASSERT_EQ(ReducedCopy(codec, file, 100, 100, thumb), ImgOk);
    // The height decides the scale: 400 / 100 = 4, so the width becomes 200 / 4 = 50 and the
    // proportions are kept.
    ASSERT_EQ(thumb.width, 50);
    ASSERT_EQ(thumb.height, 100);
    // Each pixel of the copy is one source pixel, every fourth in both directions and not an
    // average; the last one, (49, 99), comes from (196, 396).
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(thumb.At(x, y), source.At(4 * x, 4 * y)) << x << "," << y;
    // 1 x 1 box.
    ASSERT_EQ(ReducedCopy(codec, file, 1, 1, thumb), ImgOk);
    // At this scale the width would be half a pixel; it must be held at 1 and not fall to 0.
    EXPECT_EQ(thumb.width, 1);
    EXPECT_EQ(thumb.height, 1);
    EXPECT_EQ(thumb.At(0, 0), source.At(0, 0));
}
