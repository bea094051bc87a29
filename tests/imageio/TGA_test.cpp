// Targa codec: round trips, the written form and its run-length packets, files checked by and
// taken from the outside tools, orientations and pixel layouts, files that end early and the
// refusals of damaged headers.
#include "imageio/GImageLoaderTGA.h"

#include "PNMOracle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pnmoracle;

namespace {

constexpr const char* kTgaToPpm = "/usr/bin/tgatoppm";
constexpr const char* kPpmToTga = "/usr/bin/ppmtotga";
constexpr const char* kConvertTGA = "/usr/bin/convert";

// The defaults describe a 1 x 1 true-colour image of 24 bits, raw, top-down, with no ID field and
// no colour map. The pixel bytes start empty, so a test that wants a complete file has to fill in
// data.
struct TgaSpec {
    std::uint8_t mapType = 0;
    std::uint8_t type = 2;
    unsigned firstEntry = 0;
    unsigned mapLength = 0;
    std::uint8_t entrySize = 0;
    unsigned width = 1;
    unsigned height = 1;
    std::uint8_t depth = 24;
    std::uint8_t descriptor = 0x20;
    Bytes id;
    Bytes map;
    Bytes data;
};

// Keeps the low 16 bits, low byte first: 300 (0x012C) becomes 2C 01. Higher bits are lost, so
// 65536 would be written as 0.
void PutLE(Bytes& b, unsigned v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Writes the fields in the order of the 18-byte Targa header, which puts the image type at offset
// 2, the depth at 16 and the descriptor at 17, then the ID field, the colour map and the pixels.
// The spec is never checked against itself: a map shorter than mapLength or missing pixels go out
// as given, and the tests of damaged and cut files rely on that.
Bytes MakeTga(const TgaSpec& s)
{
    Bytes out;
    out.push_back(static_cast<std::uint8_t>(s.id.size()));
    out.push_back(s.mapType);
    out.push_back(s.type);
    PutLE(out, s.firstEntry);
    PutLE(out, s.mapLength);
    out.push_back(s.entrySize);
    // The two zero words are the image origin, at offsets 8 to 11.
    PutLE(out, 0);
    PutLE(out, 0);
    PutLE(out, s.width);
    PutLE(out, s.height);
    out.push_back(s.depth);
    out.push_back(s.descriptor);
    out.insert(out.end(), s.id.begin(), s.id.end());
    out.insert(out.end(), s.map.begin(), s.map.end());
    out.insert(out.end(), s.data.begin(), s.data.end());
    return out;
}

// Each call uses a codec of its own, so nothing read from one file can affect the next.
Decoded DecodeTga(const Bytes& bytes)
{
    GImageLoaderTGA codec;
    return Decode(codec, bytes);
}

// The codec's result comes back through status and the written bytes as the return value. The
// capacity limits the output stream; its default of 4 MiB leaves room for the pictures here, and a
// test passes a small one to make writing fail.
Bytes EncodeTga(const Picture& p, bool runLength, GImageStatus& status, std::size_t capacity = 1u << 22)
{
    GImageLoaderTGA codec;
    codec.GetSaveParams().SetInt("Compression", runLength ? 1 : 0);
    return Encode(codec, p, status, capacity);
}

// The picture with every alpha byte 0, which the writer stores in 24 bits.
Picture NoAlpha(Picture p)
{
    for (auto& v : p.pixels)
        v &= 0x00FFFFFFu;
    return p;
}

// The picture with alpha bytes of every kind.
Picture MixedAlpha(Picture p)
{
    // Since 37 is odd, the alpha bytes repeat only after 256 pixels: pixel 0 gets 0, pixel 1 gets
    // 37, pixel 7 gets 259 & 255 = 3 and pixel 83 gets 255. A picture of 20 x 7 thus holds fully
    // transparent, partly transparent and opaque pixels together.
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = (p.pixels[i] & 0x00FFFFFFu) | static_cast<std::uint32_t>((i * 37) & 255) << 24;
    return p;
}

std::uint32_t GreyTGA(unsigned v)
{
    return Rgb(v, v, v);
}

} // namespace

TEST(TGACodec, Identity)
{
    GImageLoaderTGA codec;
    EXPECT_EQ(codec.GetFormat(), ImageFormatTGA);
    EXPECT_EQ(std::string(codec.GetName().c_str()), "Truevision (Targa)");
    EXPECT_EQ(std::string(codec.GetExtensions().c_str()), "tga");
    EXPECT_TRUE(codec.KeepsAlpha());
    EXPECT_TRUE(codec.IsWritable());
    EXPECT_TRUE(codec.HasSaveParams());
    // Starts at a value other than the expected default of 0, so the check below also shows that
    // GetInt stored something.
    std::int32_t compression = -1;
    EXPECT_TRUE(codec.GetSaveParams().GetInt("Compression", compression));
    EXPECT_EQ(compression, 0);
}

TEST(TGACodec, RoundTrips)
{
    struct Case {
        const char* what;
        Picture picture;
        std::uint8_t depth;
        std::uint8_t descriptor;
    };
    // The depth follows from the alpha bytes alone: all 0 gives 24 bits, anything else 32, fully
    // opaque pictures included. Descriptor 0x20 means top-down rows, and 0x28 adds the count of 8
    // alpha bits. The row of 300 pixels is longer than the 128 that one packet can hold, so its
    // run-length form needs at least three packets a row.
    const std::vector<Case> cases = {
        {"no alpha: 24 bits", NoAlpha(MakePicture(37, 5, 3)), 24, 0x20},
        {"no alpha, long runs", NoAlpha(MakePicture(300, 4, 4, 2)), 24, 0x20},
        {"opaque: 32 bits", MakePicture(33, 6, 5), 32, 0x28},
        {"mixed alpha: 32 bits", MixedAlpha(MakePicture(20, 7, 6, 3)), 32, 0x28},
        {"one pixel", NoAlpha(MakePicture(1, 1, 7)), 24, 0x20},
    };
    for (const Case& c : cases) {
        for (bool runLength : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (runLength ? " RLE" : " raw"));
            // The start value is not ImgOk, so a status that was never set fails the check.
            GImageStatus status = 0xFF;
            const Bytes file = EncodeTga(c.picture, runLength, status);
            ASSERT_EQ(status, ImgOk);
            // Has to stop the test when it fails, because the header bytes are indexed next.
            ASSERT_GE(file.size(), 18u);
            EXPECT_EQ(file[2], runLength ? 10 : 2);
            EXPECT_EQ(file[16], c.depth);
            EXPECT_EQ(file[17], c.descriptor);
            const Decoded d = DecodeTga(file);
            ASSERT_EQ(d.headerStatus, ImgOk);
            ASSERT_EQ(d.pixelStatus, ImgOk);
            EXPECT_EQ(d.colorMode, c.depth);
            // A 32-bit file keeps every alpha byte; a 24-bit one opens opaque.
            EXPECT_EQ(d.picture, c.depth == 32 ? c.picture : Opaque(c.picture));
        }
    }
}

TEST(TGACodec, RunLengthPackets)
{
    // Rows of pixels by letter (A, B, ... are distinct colours), and the packets written: a run
    // packet header 0x80 | (n - 1) with one pixel, a raw packet header n - 1 with n pixels.
    const auto colour = [](char c) { return static_cast<std::uint32_t>(0x010203u * static_cast<unsigned>(c - 'A' + 1)); };
    struct Case {
        std::string row;
        Bytes headersAndLetters; // each header followed by the letters of its pixels
    };
    // Packets hold at most 128 pixels, so 130 equal ones become 0xFF (128) and 0x81 (2), while 129
    // leave a single pixel, which goes into a raw packet 0x00 and not into a run of one. In ABCCC
    // the raw packet has already taken the first C when the second is found equal to it, so the
    // run that follows counts 2 and not 3.
    const std::vector<Case> cases = {
        {"A", {0x00, 'A'}},
        {"AB", {0x01, 'A', 'B'}},
        {"AA", {0x81, 'A'}},
        {"AAAB", {0x82, 'A', 0x00, 'B'}},
        // The raw packet ends before a pixel equal to its predecessor, which starts the next one.
        {"ABCCD", {0x02, 'A', 'B', 'C', 0x01, 'C', 'D'}},
        {"ABCCC", {0x02, 'A', 'B', 'C', 0x81, 'C'}},
        {std::string(130, 'A'), {0xFF, 'A', 0x81, 'A'}},
        {std::string(129, 'A'), {0xFF, 'A', 0x00, 'A'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.size() > 10 ? std::to_string(c.row.size()) + " equal" : c.row);
        // The letter colours have a top byte of 0, so the writer chooses 24 bits and each pixel
        // takes three bytes in the file. The single row keeps packets from being affected by a row
        // end.
        Picture p{static_cast<int>(c.row.size()), 1, {}};
        for (char ch : c.row)
            p.pixels.push_back(colour(ch));
        GImageStatus status = 0xFF;
        const Bytes file = EncodeTga(p, true, status);
        ASSERT_EQ(status, ImgOk);
        // Expands the short notation into file bytes. Header bytes are copied as they are and
        // letters become blue, green, red: {0x82, 'A', 0x00, 'B'} gives 82 03 02 01 00 06 04 02.
        Bytes expected;
        bool header = true;
        std::size_t left = 0;
        for (std::uint8_t b : c.headersAndLetters) {
            if (header) {
                expected.push_back(b);
                // Letters still to come after this header: one for a run whatever its length, n
                // for a raw packet. 0x81 is followed by 1 letter and 0x02 by 3.
                left = b & 0x80 ? 1 : (b & 0x7F) + 1u;
                header = false;
                continue;
            }
            const std::uint32_t v = colour(static_cast<char>(b));
            expected.insert(expected.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                             static_cast<std::uint8_t>(v >> 16)});
            // The byte after a packet's last letter is a header again.
            header = --left == 0;
        }
        // Everything after the 18 header bytes is compared, so the test also fixes that nothing
        // follows the last packet.
        EXPECT_EQ(Bytes(file.begin() + 18, file.end()), expected);
    }
}

TEST(TGACodec, WriterRefusals)
{
    GImageLoaderTGA codec;
    ExpectWriterRefusesBadLayers(codec, 24);

    // Sides beyond the 16-bit fields.
    for (auto [w, h] : {std::pair{65536, 1}, std::pair{1, 65536}}) {
        // Only one side is too long and the picture has just 65536 pixels, so it is the width or
        // the height that is refused, not the amount of data.
        Picture wide{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, 0)};
        GImageStatus status = 0xFF;
        const Bytes file = EncodeTga(wide, false, status);
        EXPECT_EQ(status, ImgInvalidHeader);
        // The refusal has to come before the first byte is written; a partly written header would
        // fail here.
        EXPECT_TRUE(file.empty());
    }
    // A stream that fills up: in the header, in the rows.
    const Picture p = MakePicture(20, 20);
    // Ten bytes cannot hold the 18-byte header. Two hundred hold it and leave 182 for pixels,
    // where the raw file needs at least 20 x 20 x 3 = 1200.
    for (std::size_t capacity : {10u, 200u}) {
        GImageStatus status = 0xFF;
        EncodeTga(p, false, status, capacity);
        EXPECT_EQ(status, ImgReadWriteError) << capacity;
        EncodeTga(p, true, status, capacity);
        EXPECT_EQ(status, ImgReadWriteError) << capacity;
    }
}

TEST(TGACodec, OurFilesReadByTools)
{
    PNMORACLE_REQUIRE(kTgaToPpm);
    PNMORACLE_REQUIRE(kConvertTGA);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // One source for each depth the writer produces: alpha bytes all 0 for 24 bits, the picture as
    // made for 32 bits.
    for (const Picture& source : {NoAlpha(MakePicture(31, 9, 21, 3)), MakePicture(30, 8, 22, 3)}) {
        for (bool runLength : {false, true}) {
            SCOPED_TRACE(std::string(source.pixels[0] >> 24 ? "32" : "24") + (runLength ? " RLE" : " raw"));
            GImageStatus status = 0xFF;
            const std::string name = dir.File("ours.tga");
            WriteHostFile(name, EncodeTga(source, runLength, status));
            ASSERT_EQ(status, ImgOk);
            // The PNM output carries no alpha, so both sources are compared in their opaque form.
            EXPECT_EQ(ToolToPnm({kTgaToPpm, name}, dir), Opaque(source));
            EXPECT_EQ(ToolToPnm({kConvertTGA, name, "-alpha", "off", "-depth", "8", "ppm:-"}, dir), Opaque(source));
        }
    }
}

TEST(TGACodec, ReadsNetpbmFiles)
{
    PNMORACLE_REQUIRE(kPpmToTga);
    PNMORACLE_REQUIRE(kTgaToPpm);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Picture few = MakePicture(45, 11, 31, 4);   // 64 colours: colour-mapped by default
    const Picture many = MakePicture(45, 11, 32);
    const std::string fewPpm = dir.File("few.ppm"), manyPpm = dir.File("many.ppm");
    WriteHostFile(fewPpm, MakePpm(few));
    WriteHostFile(manyPpm, MakePpm(many));
    struct Case {
        const char* option;
        std::string in;
        std::uint8_t type;
        std::uint16_t colorMode;
    };
    // The options steer the tool through the stored forms: colour-mapped with and without
    // run-length packets (9 and 1), run-length grey (11) and run-length true colour (10). Files
    // with 8-bit stored pixels report colour mode 208, true colour its depth of 24. The same few
    // colours are written once mapped and once with -rgb, and must open alike.
    for (const Case& c : {Case{nullptr, fewPpm, 9, 208}, Case{"-norle", fewPpm, 1, 208}, Case{"-mono", manyPpm, 11, 208},
                          Case{"-rgb", manyPpm, 10, 24}, Case{"-rgb", fewPpm, 10, 24}}) {
        SCOPED_TRACE(std::string(c.option ? c.option : "default") + " " + c.in);
        const std::string out = dir.File("nb.tga");
        std::vector<std::string> args = {kPpmToTga};
        // The default case has a null option, which must not be turned into a string.
        if (c.option)
            args.push_back(c.option);
        args.push_back(c.in);
        ASSERT_EQ(RunTool(args, "", out), 0);
        const Bytes file = ReadHostFile(out);
        ASSERT_GE(file.size(), 18u);
        // Makes sure that the tool really wrote the form this case is meant to read; otherwise the
        // pixel checks could pass on another one.
        EXPECT_EQ(file[2], c.type);
        const Decoded d = DecodeTga(file);
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.colorMode, c.colorMode);
        EXPECT_EQ(d.picture, ToolToPnm({kTgaToPpm, out}, dir));
        // The grey file has lost the source's colours, so only the tool's own reading can serve as
        // the expected picture there. The other forms lose nothing and must also give back the
        // source.
        if (c.type != 11) {
            EXPECT_EQ(d.picture, c.in == fewPpm ? few : many);
        }
    }
}

TEST(TGACodec, ReadsImageMagickFiles)
{
    PNMORACLE_REQUIRE(kConvertTGA);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // With 64 colours at most, the picture fits a 256-entry palette, so the palette cases can be
    // compared with the source exactly.
    const Picture source = MakePicture(27, 13, 41, 4);
    const std::string in = dir.File("in.ppm");
    WriteHostFile(in, MakePpm(source));
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::uint8_t type;
    };
    const std::vector<Case> cases = {
        {"raw", {"-compress", "None"}, 2},
        {"run-length", {"-compress", "RLE"}, 10},
        {"colour-mapped", {"-type", "Palette", "-compress", "None"}, 1},
        {"colour-mapped run-length", {"-type", "Palette", "-compress", "RLE"}, 9},
        {"grey", {"-colorspace", "Gray", "-compress", "None"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir.File("im.tga");
        // Asked for no orientation, this writer marks its top-down rows as bottom-up (the netpbm
        // reader turns such files upside down as we do); top-left files are consistent.
        std::vector<std::string> args = {kConvertTGA, in, "-orient", "TopLeft"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The prefix names the output format explicitly, independent of the file name.
        args.push_back("TGA:" + out);
        ASSERT_EQ(RunTool(args), 0);
        const Bytes file = ReadHostFile(out);
        ASSERT_GE(file.size(), 18u);
        EXPECT_EQ(file[2], c.type);
        const Decoded d = DecodeTga(file);
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.picture, ToolToPnm({kConvertTGA, out, "-depth", "8", "ppm:-"}, dir));
        // The conversion to grey changes the pixels, so that case is checked against the tool's
        // reading alone.
        if (c.type != 3) {
            EXPECT_EQ(d.picture, source);
        }
    }
}

TEST(TGACodec, LayoutsAndOrientations)
{
    struct Case {
        const char* what;
        TgaSpec spec;
        std::vector<std::uint32_t> expected;
        std::uint16_t colorMode;
    };
    // Builds a spec from a common base, a 2 x 2 top-down image of 24 bits with twelve numbered
    // bytes. The change runs last, so it can replace the data along with the header fields.
    const auto spec = [](auto change) {
        TgaSpec s;
        s.width = 2;
        s.height = 2;
        s.data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        change(s);
        return s;
    };
    // The file stores blue, green, red, so the bytes 1, 2, 3 are the pixel Rgb(3, 2, 1). Each
    // pixel is different, which makes any swapped row, column or channel visible.
    const std::uint32_t p0 = Rgb(3, 2, 1), p1 = Rgb(6, 5, 4), p2 = Rgb(9, 8, 7), p3 = Rgb(12, 11, 10);
    // In the descriptor, 0x20 clear means bottom-up rows, 0x10 set means right to left, and the
    // low four bits count the alpha bits. A 16-bit pixel is stored low byte first with five bits a
    // channel, each shifted up by three: FF 7F is 0x7FFF, so every channel is 31 x 8 = 248, and 1F
    // 80 is 0x801F, blue only, with its top bit ignored.
    const std::vector<Case> cases = {
        {"top-down", spec([](TgaSpec&) {}), {p0, p1, p2, p3}, 24},
        {"bottom-up: the last stored row on top", spec([](TgaSpec& s) { s.descriptor = 0x00; }), {p2, p3, p0, p1}, 24},
        {"right to left", spec([](TgaSpec& s) { s.descriptor = 0x30; }), {p1, p0, p3, p2}, 24},
        {"bottom-up and right to left", spec([](TgaSpec& s) { s.descriptor = 0x10; }), {p3, p2, p1, p0}, 24},
        {"ID field passed over", spec([](TgaSpec& s) { s.id = {0xEE, 0xEE, 0xEE}; }), {p0, p1, p2, p3}, 24},
        {"16 bits: 0x7FFF gives 248, the top bit ignored",
         spec([](TgaSpec& s) { s.depth = 16; s.data = {0xFF, 0x7F, 0x1F, 0x80, 0xE0, 0x03, 0x00, 0x7C}; }),
         {Rgb(248, 248, 248), Rgb(0, 0, 248), Rgb(0, 248, 0), Rgb(248, 0, 0)}, 16},
        {"32 bits with 8 alpha bits: alpha kept", spec([](TgaSpec& s) {
             s.depth = 32;
             s.descriptor = 0x28;
             s.data = {1, 2, 3, 0, 4, 5, 6, 9, 7, 8, 9, 128, 10, 11, 12, 255};
         }),
         {Rgb(3, 2, 1, 0), Rgb(6, 5, 4, 9), Rgb(9, 8, 7, 128), p3}, 32},
        {"32 bits without alpha bits in the descriptor: the fourth byte is alpha all the same", spec([](TgaSpec& s) {
             s.depth = 32;
             s.descriptor = 0x20;
             s.data = {1, 2, 3, 0, 4, 5, 6, 9, 7, 8, 9, 128, 10, 11, 12, 255};
         }),
         {Rgb(3, 2, 1, 0), Rgb(6, 5, 4, 9), Rgb(9, 8, 7, 128), p3}, 32},
        {"32 bits bottom-up, right to left, run-length, no alpha bits: alpha kept", spec([](TgaSpec& s) {
             // Packet 0x03 holds four pixels and so covers both rows. Mirrored both ways, the
             // stored order is exactly reversed, and each alpha byte has to move with its pixel.
             s.type = 10;
             s.depth = 32;
             s.descriptor = 0x10;
             s.data = {0x03, 1, 2, 3, 0, 4, 5, 6, 9, 7, 8, 9, 128, 10, 11, 12, 255};
         }),
         {p3, Rgb(9, 8, 7, 128), Rgb(6, 5, 4, 9), Rgb(3, 2, 1, 0)}, 32},
        {"grey", spec([](TgaSpec& s) { s.type = 3; s.depth = 8; s.data = {0, 1, 128, 255}; }),
         {GreyTGA(0), GreyTGA(1), GreyTGA(128), GreyTGA(255)}, 208},
        {"grey with alpha: the grey byte and its alpha", spec([](TgaSpec& s) {
             // Each pixel is a grey byte followed by an alpha byte, so the depth is 16 and the
             // reported mode is 16, not the 208 of plain grey. The pair 20, 255 gives an opaque
             // grey.
             s.type = 3;
             s.depth = 16;
             s.descriptor = 0x28;
             s.data = {10, 0, 20, 255, 30, 7, 40, 128};
         }),
         {Rgb(10, 10, 10, 0), GreyTGA(20), Rgb(30, 30, 30, 7), Rgb(40, 40, 40, 128)}, 16},
        {"colour map of 32-bit entries with 8 alpha bits: alpha kept", spec([](TgaSpec& s) {
             s.type = 1;
             s.mapType = 1;
             s.mapLength = 2;
             s.entrySize = 32;
             s.depth = 8;
             s.descriptor = 0x28;
             s.map = {1, 2, 3, 0, 4, 5, 6, 77};
             s.data = {0, 1, 1, 0};
         }),
         {Rgb(3, 2, 1, 0), Rgb(6, 5, 4, 77), Rgb(6, 5, 4, 77), Rgb(3, 2, 1, 0)}, 208},
        {"colour map from entry 2, 32-bit entries, alpha dropped; indices beyond the map black", spec([](TgaSpec& s) {
             // Index 2 selects the first stored entry and index 3 the second; 1 lies below the map
             // and 200 above it. The descriptor keeps its default without alpha bits, so the
             // fourth bytes 0 and 77 are dropped. For a colour map the alpha count decides, unlike
             // for 32-bit true colour above.
             s.type = 1;
             s.mapType = 1;
             s.firstEntry = 2;
             s.mapLength = 2;
             s.entrySize = 32;
             s.depth = 8;
             s.map = {1, 2, 3, 0, 4, 5, 6, 77};
             s.data = {2, 3, 1, 200};
         }),
         {Rgb(3, 2, 1), Rgb(6, 5, 4), Rgb(0, 0, 0), Rgb(0, 0, 0)}, 208},
        {"run-length packet across rows", spec([](TgaSpec& s) {
             // One raw pixel and a run of five (0x84) fill 3 x 2 pixels. The run starts in the
             // first row and has to carry its remaining three pixels into the second.
             s.type = 10;
             s.width = 3;
             s.data = {0x00, 1, 2, 3, 0x84, 4, 5, 6};
         }),
         {p0, p1, p1, p1, p1, p1}, 24},
        {"raw packet across rows", spec([](TgaSpec& s) {
             // The height stays 2 from the base, so the second pixel of the packet belongs to the
             // next row.
             s.type = 10;
             s.width = 1;
             s.data = {0x01, 1, 2, 3, 4, 5, 6};
         }),
         {p0, p1}, 24},
        {"colour-mapped run-length", spec([](TgaSpec& s) {
             // A run packet repeats one stored pixel, which here is a single index byte and not a
             // colour: 0x83 and index 0 fill all four pixels.
             s.type = 9;
             s.mapType = 1;
             s.mapLength = 1;
             s.entrySize = 24;
             s.depth = 8;
             s.map = {7, 8, 9};
             s.data = {0x83, 0};
         }),
         {Rgb(9, 8, 7), Rgb(9, 8, 7), Rgb(9, 8, 7), Rgb(9, 8, 7)}, 208},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = DecodeTga(MakeTga(c.spec));
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.colorMode, c.colorMode);
        EXPECT_EQ(d.picture.pixels, c.expected);
    }
}

TEST(TGACodec, DataThatEndsEarly)
{
    // The row that cannot be completed and every row after it show what the row buffer holds: the
    // values that came, then those of the row before. The status stays 0.
    const std::uint32_t p0 = Rgb(3, 2, 1), p1 = Rgb(6, 5, 4), p2 = Rgb(9, 8, 7);
    struct Case {
        const char* what;
        std::uint8_t type;
        std::uint8_t descriptor;
        Bytes data;
        std::vector<std::uint32_t> expected;
    };
    // Nine raw bytes fill row one with p0, p1 and only the first place of row two, whose second
    // place still holds p1; row three repeats p2, p1. Stored bottom-up, the same rows appear from
    // the bottom. In the cut raw packet, p2 replaces the first p0 of the run before it. With no
    // pixels at all the buffer is still zero, which gives black.
    const std::vector<Case> cases = {
        {"raw, top-down", 2, 0x20, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {p0, p1, p2, p1, p2, p1}},
        {"raw, bottom-up", 2, 0x00, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {p2, p1, p2, p1, p0, p1}},
        {"run-length, cut in a raw packet", 10, 0x20, {0x81, 1, 2, 3, 0x01, 7, 8, 9}, {p0, p0, p2, p0, p2, p0}},
        {"run-length, cut before a header", 10, 0x20, {0x81, 1, 2, 3}, {p0, p0, p0, p0, p0, p0}},
        {"no pixels at all", 2, 0x20, {}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TgaSpec s;
        s.type = c.type;
        s.descriptor = c.descriptor;
        s.width = 2;
        s.height = 3;
        s.data = c.data;
        const Decoded d = DecodeTga(MakeTga(s));
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        std::vector<std::uint32_t> expected = c.expected;
        // Forces every expected pixel opaque, as 24-bit files open; this matters for the case
        // without pixels, written as plain zeros.
        for (auto& v : expected)
            v |= 0xFF000000u;
        EXPECT_EQ(d.picture.pixels, expected);
    }
}

TEST(TGACodec, DamagedFiles)
{
    struct Case {
        const char* what;
        Bytes file;
        GImageStatus header;
    };
    // The base is a complete 1 x 1 file, so each case differs from a readable one only by its own
    // change.
    const auto make = [](auto change) {
        TgaSpec s;
        s.data = {1, 2, 3};
        change(s);
        return MakeTga(s);
    };
    // Turns the base into a valid colour-mapped file with two entries of three bytes. It takes the
    // spec by reference so that the cases below can apply it first and then break one field.
    const auto mapped = [](TgaSpec& s) {
        s.type = 1;
        s.mapType = 1;
        s.mapLength = 2;
        s.entrySize = 24;
        s.depth = 8;
        s.map = Bytes(6, 1);
        s.data = {0};
    };
    Bytes shortHeader = make([](TgaSpec&) {});
    shortHeader.resize(17);
    // The plain colour-mapped case must be accepted: it shows that the refusals after it come from
    // the one field they change. In the cut map, 4 of 6 bytes are present and the pixel byte is
    // removed too, so the file ends inside the map. The map is read along with the header, so this
    // already shows in the header status.
    const std::vector<Case> cases = {
        {"empty", {}, ImgReadWriteError},
        {"17 bytes", shortHeader, ImgReadWriteError},
        {"image type 0", make([](TgaSpec& s) { s.type = 0; }), ImgUnsupported},
        {"image type 4", make([](TgaSpec& s) { s.type = 4; }), ImgUnsupported},
        {"image type 32", make([](TgaSpec& s) { s.type = 32; }), ImgUnsupported},
        {"zero width", make([](TgaSpec& s) { s.width = 0; }), ImgInvalidHeader},
        {"zero height", make([](TgaSpec& s) { s.height = 0; }), ImgInvalidHeader},
        {"15-bit true colour", make([](TgaSpec& s) { s.depth = 15; }), ImgUnsupported},
        {"true colour with a colour map", make([](TgaSpec& s) { s.mapType = 1; }), ImgUnsupported},
        {"16-bit grey without alpha bits", make([](TgaSpec& s) { s.type = 3; s.depth = 16; }), ImgUnsupported},
        {"grey with 4 alpha bits", make([](TgaSpec& s) { s.type = 3; s.depth = 12; s.descriptor = 0x24; }), ImgUnsupported},
        {"colour-mapped", make(mapped), ImgOk},
        {"colour-mapped without a map", make([&](TgaSpec& s) { mapped(s); s.mapType = 0; }), ImgUnsupported},
        {"colour-mapped, map length 0", make([&](TgaSpec& s) { mapped(s); s.mapLength = 0; s.map.clear(); }), ImgUnsupported},
        {"colour-mapped, 16-bit entries", make([&](TgaSpec& s) { mapped(s); s.entrySize = 16; }), ImgUnsupported},
        {"colour-mapped, 16-bit indices", make([&](TgaSpec& s) { mapped(s); s.depth = 16; }), ImgUnsupported},
        {"colour map cut short", make([&](TgaSpec& s) { mapped(s); s.map.resize(4); s.data.clear(); }), ImgReadWriteError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeTga(c.file).headerStatus, c.header);
    }
    // An ID field longer than what follows.
    Bytes file = make([](TgaSpec&) {});
    // The ID length now claims 200 bytes where only the three pixel bytes follow.
    file[0] = 200;
    EXPECT_EQ(DecodeTga(file).headerStatus, ImgReadWriteError);
}

TEST(TGACodec, Thumbnails)
{
    const Picture source = NoAlpha(MakePicture(200, 400, 19));
    for (bool runLength : {false, true}) {
        SCOPED_TRACE(runLength);
        GImageStatus status = 0xFF;
        const Bytes file = EncodeTga(source, runLength, status, 1u << 20);
        ASSERT_EQ(status, ImgOk);
        GImageLoaderTGA codec;
        Picture thumb;
        // The height decides the scale: 400 into 100 is a factor of 4, which turns the width of
        // 200 into 50. The copy takes every fourth pixel of every fourth row and averages nothing,
        // so it can be compared exactly.
        ASSERT_EQ(ReducedCopy(codec, file, 100, 100, thumb), ImgOk);
        ASSERT_EQ(thumb.width, 50);
        ASSERT_EQ(thumb.height, 100);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 50; ++x)
                ASSERT_EQ(thumb.At(x, y), source.At(4 * x, 4 * y) | 0xFF000000u) << x << "," << y;
    }
}

// The reduced copy samples the same picture positions whatever order the file stores its rows and
// columns in: every orientation, raw and run-length, gives the copy of the top-down, left-to-right
// file. A 40 x 30 picture into a 16 x 12 box steps 2.5 pixels, so a grid sampled in file order and
// then mirrored would land on other pixels.
TEST(TGACodec, ReducedCopiesSampleInPictureOrder)
{
    constexpr unsigned kW = 40, kH = 30;
    // Red gives the column and green the row, and neither wraps (39 x 6 = 234, 29 x 8 = 232).
    // Every position has its own colour, so a sample taken one pixel off is noticed.
    const auto value = [](unsigned x, unsigned y) { return Rgb(x * 6, y * 8, (x + y) % 256); };
    const auto file = [&](std::uint8_t descriptor, bool runLength) {
        TgaSpec s;
        s.type = runLength ? 10 : 2;
        s.width = kW;
        s.height = kH;
        s.descriptor = descriptor;
        const bool bottomUp = (descriptor & 0x20) == 0, rightToLeft = (descriptor & 0x10) != 0;
        for (unsigned r = 0; r < kH; ++r) {
            if (runLength)
                s.data.push_back(kW - 1); // one raw packet a row
            for (unsigned c = 0; c < kW; ++c) {
                // Turns the stored position into the picture position it shows. With descriptor
                // 0x10 the first stored pixel is the picture's (39, 29), the bottom right corner.
                const std::uint32_t v = value(rightToLeft ? kW - 1 - c : c, bottomUp ? kH - 1 - r : r);
                s.data.insert(s.data.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                             static_cast<std::uint8_t>(v >> 16)});
            }
        }
        return MakeTga(s);
    };
    GImageLoaderTGA codec;
    Picture plain;
    ASSERT_EQ(ReducedCopy(codec, file(0x20, false), 16, 12, plain), ImgOk);
    ASSERT_EQ(plain.width, 16);
    ASSERT_EQ(plain.height, 12);
    // The plain file's copy starts at the picture's corner and ends inside its last rows and columns.
    EXPECT_EQ(plain.At(0, 0) | 0xFF000000u, value(0, 0));
    // The positions are rounded down: 15 x 2.5 = 37.5 gives column 37 and 11 x 2.5 = 27.5 gives
    // row 27. Sampling a right-to-left file in stored order and mirroring afterwards would put
    // column 39 here.
    EXPECT_EQ(plain.At(15, 11) | 0xFF000000u, value(37, 27));
    struct Case {
        const char* what;
        std::uint8_t descriptor;
    };
    for (const Case& c : {Case{"top-down", 0x20}, Case{"bottom-up", 0x00}, Case{"top-down, right to left", 0x30},
                          Case{"bottom-up, right to left", 0x10}}) {
        for (bool runLength : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (runLength ? ", run-length" : ", raw"));
            Picture copy;
            ASSERT_EQ(ReducedCopy(codec, file(c.descriptor, runLength), 16, 12, copy), ImgOk);
            EXPECT_EQ(copy, plain);
        }
    }
}
