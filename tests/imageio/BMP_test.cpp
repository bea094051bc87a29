// BMP codec: round trips, files checked by and taken from the outside tools, hand-made files of
// every header variant, run-length files and the refusals of damaged headers.
#include "imageio/GImageLoaderBMP.h"

#include "PNMOracle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace pnmoracle;

namespace {

// Absolute paths of the outside tools. Tests that cannot do without one name it in
// PNMORACLE_REQUIRE; the hand-made fixtures check their own decoding first and ask a tool for a
// second opinion when it is there.
constexpr const char* kBmpToPnm = "/usr/bin/bmptopnm";
constexpr const char* kPpmToBmp = "/usr/bin/ppmtobmp";
constexpr const char* kConvert = "/usr/bin/convert";

// Appends the low 16 bits, low byte first, as BMP stores its numbers: 0x1234 becomes 34 12. Higher
// bits are dropped.
void Put16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Appends four bytes, low byte first. Signed header fields are cast to unsigned before they get
// here, so a height of -4 is stored as FC FF FF FF.
void Put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The parts of a hand-made file.
struct BmpSpec {
    // Written as the size field and also used to cut or pad the header to that many bytes, so odd
    // sizes give a header that really is that long. 12 selects the short form with 16-bit width
    // and height.
    std::uint32_t headerSize = 40;
    std::int32_t width = 1;
    // Negative for a file whose rows run from the top down.
    std::int32_t height = 1;
    unsigned planes = 1;
    unsigned bits = 24;
    std::uint32_t compression = 0;
    std::int32_t xPelsPerMetre = 0;
    std::int32_t yPelsPerMetre = 0;
    // Written as it stands and not derived from the palette below, so a test can make the two
    // disagree.
    std::uint32_t colorsUsed = 0;
    std::uint32_t masks[4] = {}; // in the header when it is 52 bytes or more
    Bytes afterHeader;           // bit-field masks of a 40-byte header
    Bytes palette;               // raw entries
    Bytes data;
    // Any other value goes into the file header unchecked and moves no bytes, so a test can point
    // into the header, into the palette or past a gap.
    long dataOffset = -1;        // -1: right after the palette
};

// Puts a file together as file header, size field, remaining header, afterHeader, palette and
// data. Nothing is validated, since many tests need a damaged file; the caller must supply row
// padding and a palette with the entry size that suits the header.
Bytes MakeBmp(const BmpSpec& s)
{
    Bytes info;
    // The 12-byte header has no compression, resolution or colours used, so those members of the
    // BmpSpec are ignored here.
    if (s.headerSize == 12) {
        Put16(info, static_cast<std::uint16_t>(s.width));
        Put16(info, static_cast<std::uint16_t>(s.height));
        Put16(info, s.planes);
        Put16(info, s.bits);
    } else {
        Put32(info, static_cast<std::uint32_t>(s.width));
        Put32(info, static_cast<std::uint32_t>(s.height));
        Put16(info, s.planes);
        Put16(info, s.bits);
        Put32(info, s.compression);
        Put32(info, 0);
        Put32(info, static_cast<std::uint32_t>(s.xPelsPerMetre));
        Put32(info, static_cast<std::uint32_t>(s.yPelsPerMetre));
        Put32(info, s.colorsUsed);
        Put32(info, 0);
        // The masks follow the first 40 header bytes. They are appended for each long header and
        // the resize below removes what does not fit.
        for (std::uint32_t m : s.masks)
            Put32(info, m);
    }
    // The size field counts itself, hence the 4. The fields above make 36 bytes and the masks 16
    // more: size 40 keeps 36 and loses the masks, 52 keeps three masks, 56 keeps all four, and 124
    // is filled up with zeros. Sizes under 4 leave nothing after the size field.
    info.resize(s.headerSize >= 4 ? s.headerSize - 4 : 0, 0);
    // The default offset is 14 bytes of file header, 4 of size field, then the header, masks and
    // palette. A 40-byte header with four 4-byte entries gives 14 + 4 + 36 + 16 = 70.
    const std::uint32_t offset = s.dataOffset >= 0
                                     ? static_cast<std::uint32_t>(s.dataOffset)
                                     : static_cast<std::uint32_t>(14 + 4 + info.size() + s.afterHeader.size() + s.palette.size());
    Bytes out = {'B', 'M'};
    // The file size and the reserved field stay 0, so the tests that expect such a file to decode
    // also expect the reader not to depend on them.
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, s.headerSize);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), s.afterHeader.begin(), s.afterHeader.end());
    out.insert(out.end(), s.palette.begin(), s.palette.end());
    out.insert(out.end(), s.data.begin(), s.data.end());
    return out;
}

// Uncompressed 24-bit rows of the picture, bottom row first, padded to 4 bytes.
Bytes Rows24(const Picture& p, bool topDown = false)
{
    Bytes out;
    for (int k = 0; k < p.height; ++k) {
        // In a bottom-up file of height 4 the first stored row is picture row 3, then 2, 1 and 0.
        const int y = topDown ? k : p.height - 1 - k;
        std::size_t start = out.size();
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t v = p.At(x, y);
            out.push_back(static_cast<std::uint8_t>(v));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
            out.push_back(static_cast<std::uint8_t>(v >> 16));
        }
        // Padding is counted from the start of the row: three pixels take 9 bytes and get 3 zeros,
        // four pixels take 12 and get none.
        while ((out.size() - start) % 4)
            out.push_back(0);
    }
    return out;
}

// Four-byte palette entries (B, G, R, 0) of the colours.
Bytes Palette4(const std::vector<std::uint32_t>& colours)
{
    Bytes out;
    for (std::uint32_t c : colours) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c >> 16));
        out.push_back(0);
    }
    return out;
}

// Uses a fresh codec for each call, so no setting or state carries over from one file to the next,
// and sets DecodeAlpha explicitly instead of relying on its default.
Decoded DecodeBmp(const Bytes& bytes, bool decodeAlpha = false)
{
    GImageLoaderBMP codec;
    codec.GetLoadParams().SetBool("DecodeAlpha", decodeAlpha);
    return Decode(codec, bytes);
}

// The counterpart of DecodeBmp, again with a new codec. With encodeAlpha the file gets 32 bits a
// pixel, without it 24. The result of the writing comes back in status, which callers check before
// they use the bytes.
Bytes EncodeBmp(const Picture& p, bool encodeAlpha, GImageStatus& status)
{
    GImageLoaderBMP codec;
    codec.GetSaveParams().SetBool("EncodeAlpha", encodeAlpha);
    return Encode(codec, p, status);
}

// A picture with varied alpha as well.
Picture WithAlpha(Picture p)
{
    // Alpha starts at 0 and grows by 37, wrapped to a byte: 0, 37, 74 and so on to 222, then 259 &
    // 255 = 3. As 37 is odd, 256 pixels pass before a value repeats. A 1 x 1 picture therefore has
    // alpha 0, which must not disturb its colour.
    unsigned a = 0;
    for (auto& v : p.pixels) {
        v = (v & 0x00FFFFFFu) | ((a & 255) << 24);
        a += 37;
    }
    return p;
}

} // namespace

// Pins down what the codec tells its callers about itself: name, extensions, abilities and the two
// alpha options, both of which are off by default.
TEST(BMPCodec, Identity)
{
    GImageLoaderBMP codec;
    EXPECT_EQ(codec.GetFormat(), ImageFormatBMP);
    EXPECT_EQ(std::string(codec.GetName().c_str()), "Windows Bitmap");
    EXPECT_EQ(std::string(codec.GetExtensions().c_str()), "bmp;dib;rle");
    EXPECT_TRUE(codec.KeepsAlpha());
    EXPECT_TRUE(codec.IsStreamBased());
    EXPECT_TRUE(codec.IsWritable());
    EXPECT_TRUE(codec.HasLoadParams());
    EXPECT_TRUE(codec.HasSaveParams());
    // Starts as the opposite of the expected default, so a GetBool that reports success without
    // storing a value fails the check. It is set to true again before the second option for the
    // same reason.
    bool value = true;
    EXPECT_TRUE(codec.GetLoadParams().GetBool("DecodeAlpha", value));
    EXPECT_FALSE(value);
    value = true;
    EXPECT_TRUE(codec.GetSaveParams().GetBool("EncodeAlpha", value));
    EXPECT_FALSE(value);
}

// Writes with the codec and reads back with it, over the four combinations of storing and asking
// for alpha. The 24-bit cases are 1, 3 and 5 pixels wide and need 1, 3 and 1 padding bytes a row.
TEST(BMPCodec, RoundTrips)
{
    struct Case {
        int width, height;
        bool encodeAlpha, decodeAlpha;
    };
    for (const Case& c : {Case{1, 1, false, false}, Case{3, 2, false, true}, Case{5, 7, false, false},
                          Case{17, 3, true, true}, Case{2, 9, true, false}, Case{1, 1, true, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " alpha " +
                     std::to_string(c.encodeAlpha) + std::to_string(c.decodeAlpha));
        const Picture source = WithAlpha(MakePicture(c.width, c.height, 7));
        GImageStatus status = 0xFF;
        const Bytes file = EncodeBmp(source, c.encodeAlpha, status);
        ASSERT_EQ(status, ImgOk);
        const Decoded back = DecodeBmp(file, c.decodeAlpha);
        ASSERT_EQ(back.headerStatus, ImgOk);
        ASSERT_EQ(back.pixelStatus, ImgOk);
        // The colour mode tells what the file holds, so it follows the writer's option and not the
        // reader's.
        EXPECT_EQ(back.colorMode, c.encodeAlpha ? 32 : 24);
        // Alpha survives when it was both stored and asked for. In the other cases the colours
        // must match and each pixel must come back opaque.
        const bool keepsAlpha = c.encodeAlpha && c.decodeAlpha;
        EXPECT_EQ(back.picture, keepsAlpha ? source : Opaque(source));
    }
}

// Checks the written bytes at their fixed offsets, without the reader. A mistake shared by writer
// and reader would pass the round trips but not this.
TEST(BMPCodec, WrittenLayout)
{
    // 3 pixels at 24 bits: 9 bytes padded to 12; bottom row first; resolution fields 0.
    Picture p = MakePicture(3, 4, 3);
    GImageStatus status = 0xFF;
    const Bytes file = EncodeBmp(p, false, status);
    ASSERT_EQ(status, ImgOk);
    // 54 is the 14-byte file header plus the 40-byte bitmap header.
    ASSERT_EQ(file.size(), 54u + 12u * 4u);
    // Reads a little-endian 32-bit field. The bytes are widened before the shift so that a top
    // byte of 128 or more does not run into the sign bit of an int.
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t(file[at]) | std::uint32_t(file[at + 1]) << 8 | std::uint32_t(file[at + 2]) << 16 |
               std::uint32_t(file[at + 3]) << 24;
    };
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // From here on the fields are, in order: file size, pixel offset, header size, width, height,
    // bit count, compression and horizontal resolution. The height of +4 is what marks the rows as
    // bottom-up.
    EXPECT_EQ(u32(2), file.size());
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 3u);
    EXPECT_EQ(u32(22), 4u);
    EXPECT_EQ(file[28], 24);
    EXPECT_EQ(u32(30), 0u);
    EXPECT_EQ(u32(38), 0u);
    // Row 3 is the last of the four, so its first pixel must be the first one after the headers,
    // blue byte first and red byte third.
    const std::uint32_t bottomLeft = p.At(0, 3);
    EXPECT_EQ(file[54], static_cast<std::uint8_t>(bottomLeft));
    EXPECT_EQ(file[56], static_cast<std::uint8_t>(bottomLeft >> 16));
    EXPECT_EQ(file[54 + 9], 0); // padding
}

// What the writer must turn down, each with its own status: no layer, layers of the wrong kind, a
// layer without pixel memory, and a stream that runs out of room.
TEST(BMPCodec, WriterRefusals)
{
    GImageLoaderBMP codec;
    // Far more than the 58 bytes a 1 x 1 file of 24 bits takes, so the refusals below cannot come
    // from a full stream.
    Bytes room(1024);
    GMemStream stream(room.data(), static_cast<std::int32_t>(room.size()));
    GImageSource target;
    target.stream = &stream;

    GImage none(nullptr);
    EXPECT_EQ(codec.Write(target, none), ImgLayerCount);

    ExpectWriterRefusesBadLayers(codec, 24);

    GLayerDesc layer;
    layer.bitsPerPixel = 32;
    layer.width = 1;
    layer.height = 1;
    // The layer is a well-formed 1 x 1 at 32 bits, so the missing pixel memory is the one thing
    // left to refuse.
    GImage noPixels(nullptr);
    noPixels.AddLayer(layer);
    EXPECT_EQ(codec.Write(target, noPixels), ImgNoPixelMemory);

    // A stream that fills up is a failure, never a success.
    const Picture p = MakePicture(20, 20);
    GImageStatus status = 0xFF;
    // The whole file would take 54 + 20 * 60 = 1254 bytes. A limit of 100 lets the headers through
    // and ends inside the first row; the limit of 20 further down ends inside the bitmap header.
    Encode(codec, p, status, 100);
    EXPECT_EQ(status, ImgReadWriteError);
    Encode(codec, p, status, 20);
    EXPECT_EQ(status, ImgReadWriteError);
}

// Lets two independent decoders judge the writer's files, at 24 and at 32 bits. The colours must
// come out the same in both forms.
TEST(BMPCodec, OurFilesReadByTools)
{
    PNMORACLE_REQUIRE(kBmpToPnm);
    PNMORACLE_REQUIRE(kConvert);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "32-bit" : "24-bit");
        const Picture source = MakePicture(13, 6, 5);
        GImageStatus status = 0xFF;
        const Bytes file = EncodeBmp(source, alpha, status);
        ASSERT_EQ(status, ImgOk);
        const std::string name = dir.File("ours.bmp");
        WriteHostFile(name, file);
        EXPECT_EQ(ToolToPnm({kBmpToPnm, name}, dir), source);
        EXPECT_EQ(ToolToPnm({kConvert, name, "ppm:-"}, dir), source);
    }
}

// Files from ppmtobmp in each palette depth and at 24 bits, with the Windows and the OS/2 header.
// The source is kept to colours the palette can hold, so the decoded picture must equal it
// exactly.
TEST(BMPCodec, ReadsNetpbmFiles)
{
    PNMORACLE_REQUIRE(kPpmToBmp);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Case {
        int bits;
        // Two levels give at most 8 colours, within the 16 of a 4-bit file; six give at most 216,
        // within 256.
        int levels; // colours a channel: few enough for the palette
        bool os2;
    };
    for (const Case& c : {Case{1, 2, false}, Case{4, 2, false}, Case{8, 6, false}, Case{24, 0, false},
                          Case{1, 2, true}, Case{4, 2, true}, Case{8, 6, true}, Case{24, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.bits) + (c.os2 ? " OS/2" : " Windows"));
        Picture source = MakePicture(19, 7, 11, c.levels);
        // Two levels a channel would still be too many colours for one bit, so each pixel becomes
        // white or black by the top bit of its red.
        if (c.bits == 1) {
            for (auto& v : source.pixels)
                v = (v & 0x800000u) ? Rgb(255, 255, 255) : Rgb(0, 0, 0);
        }
        const std::string in = dir.File("in.ppm");
        const std::string out = dir.File("nb.bmp");
        WriteHostFile(in, MakePpm(source));
        ASSERT_EQ(RunTool({kPpmToBmp, "-bpp=" + std::to_string(c.bits), c.os2 ? "-os2" : "-windows", in}, "", out), 0);
        const Bytes file = ReadHostFile(out);
        // Guards the direct index into the file below; a tool that wrote nothing fails here.
        ASSERT_GT(file.size(), 18u);
        // Makes sure the tool really wrote the header this case is about, 12 bytes for OS/2 and 40
        // for Windows. Without it the case could pass on the wrong variant.
        EXPECT_EQ(file[14], c.os2 ? 12 : 40);
        const Decoded d = DecodeBmp(file);
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        // Palette files report 100 plus their bit count, such as 104 for 4 bits; a true-colour
        // file reports the bit count itself.
        EXPECT_EQ(d.colorMode, c.bits <= 8 ? 100 + c.bits : 24);
        EXPECT_EQ(d.picture, source);
    }
}

// Reads convert's plain, V5 and palette files. Six levels a channel make at most 216 colours,
// which fit an 8-bit palette, so the palette case is held to an exact match like the others.
TEST(BMPCodec, ReadsImageMagickFiles)
{
    PNMORACLE_REQUIRE(kConvert);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Picture source = MakePicture(21, 9, 13, 6);
    const std::string in = dir.File("in.ppm");
    WriteHostFile(in, MakePpm(source));

    struct Case {
        const char* what;
        std::vector<std::string> options;
        // The prefix put before the output name, which makes convert choose the format version by
        // itself and not by the extension.
        const char* target;
        std::uint32_t headerSize;
    };
    const std::vector<Case> cases = {
        {"BMP3", {}, "BMP3:", 40},
        {"default V5 header", {}, "BMP:", 124},
        {"8-bit palette", {"-type", "Palette"}, "BMP3:", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir.File("im.bmp");
        std::vector<std::string> args = {kConvert, in};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(std::string(c.target) + out);
        const int rc = RunTool(args);
        ASSERT_EQ(rc, 0);
        const Bytes file = ReadHostFile(out);
        ASSERT_GT(file.size(), 18u);
        // The low byte of the header size is enough, as both expected sizes are below 256.
        EXPECT_EQ(file[14], c.headerSize);
        const Decoded d = DecodeBmp(file);
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.picture, source);
    }
}

// Decodes one 32-bit file twice, with and without DecodeAlpha. The first must give the source with
// its alpha, the second the same colours made opaque.
TEST(BMPCodec, ReadsImageMagickAlpha)
{
    PNMORACLE_REQUIRE(kConvert);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Picture source = WithAlpha(MakePicture(11, 5, 17));
    Bytes rgba;
    // Pixels are held as 0xAARRGGBB, while convert's raw rgba input wants the bytes R, G, B, A.
    for (std::uint32_t v : source.pixels) {
        rgba.push_back(static_cast<std::uint8_t>(v >> 16));
        rgba.push_back(static_cast<std::uint8_t>(v >> 8));
        rgba.push_back(static_cast<std::uint8_t>(v));
        rgba.push_back(static_cast<std::uint8_t>(v >> 24));
    }
    const std::string in = dir.File("in.rgba");
    const std::string out = dir.File("alpha.bmp");
    WriteHostFile(in, rgba);
    // Raw input carries no header, so size and depth have to be given, and the size must agree
    // with the 11 x 5 picture above.
    ASSERT_EQ(RunTool({kConvert, "-size", "11x5", "-depth", "8", "rgba:" + in, "-define", "bmp3:alpha=true",
                       "BMP3:" + out}),
              0);
    const Bytes file = ReadHostFile(out);
    ASSERT_GT(file.size(), 30u);
    // Confirms that the tool stored 32 bits a pixel; in a 24-bit file there would be no alpha to
    // test.
    EXPECT_EQ(file[28], 32);
    const Decoded withAlpha = DecodeBmp(file, true);
    ASSERT_EQ(withAlpha.pixelStatus, ImgOk);
    EXPECT_EQ(withAlpha.picture, source);
    const Decoded opaque = DecodeBmp(file, false);
    ASSERT_EQ(opaque.pixelStatus, ImgOk);
    EXPECT_EQ(opaque.picture, Opaque(source));
}

TEST(BMPCodec, ReadsImageMagickRunLengthFiles)
{
    // The outside decoder of this test is the tool that wrote the file.
    PNMORACLE_REQUIRE(kConvert);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // Three levels a channel give at most 27 colours, which fit the palette of an 8-bit run-length
    // file.
    Picture source = MakePicture(37, 11, 19, 3);
    // Long runs as well as short ones.
    for (int x = 0; x < 30; ++x)
        source.pixels[static_cast<std::size_t>(4 * 37 + x)] = Rgb(255, 0, 0);
    const std::string in = dir.File("in.ppm");
    const std::string out = dir.File("rle.bmp");
    WriteHostFile(in, MakePpm(source));
    ASSERT_EQ(RunTool({kConvert, in, "-type", "Palette", "-compress", "RLE", "BMP3:" + out}), 0);
    const Bytes file = ReadHostFile(out);
    ASSERT_GT(file.size(), 34u);
    // If the tool had fallen back to uncompressed rows, the test would not reach the run-length
    // decoder, so the compression field is checked first.
    EXPECT_EQ(file[30], 1); // RLE8
    const Decoded d = DecodeBmp(file);
    ASSERT_EQ(d.pixelStatus, ImgOk);
    EXPECT_EQ(d.colorMode, 108);
    // Compared with what convert reads back from its own file and not with the source, so the test
    // does not depend on how the tool builds its palette.
    EXPECT_EQ(d.picture, ToolToPnm({kConvert, out, "ppm:-"}, dir));
}

TEST(BMPCodec, ReadsImageMagick565)
{
    // 16-bit pixels with 5-6-5 masks in a V5 header decode as 5-6-5: each field stretched over 0..255
    // (a full field is white, 255).
    PNMORACLE_REQUIRE(kConvert);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    Picture source = MakePicture(9, 4, 23);
    Picture expected = source;
    for (std::size_t i = 0; i < source.pixels.size(); ++i) {
        // Each colour is first cut to the levels a 5-6-5 pixel can hold, and then turned back into
        // two 8-bit values: one to give to the tool and one to expect from the codec.
        const std::uint32_t v = source.pixels[i];
        // Values the tool stores as exactly the wanted level (it scales down and cuts).
        const unsigned r5 = ((v >> 16) & 255) >> 3, g6 = ((v >> 8) & 255) >> 2, b5 = (v & 255) >> 3;
        // Rounded up, because the tool scales down and cuts. Red level 1 is given as (255 + 30) /
        // 31 = 9, which comes back to level 1; an 8 would give 8 * 31 / 255, just under 1, and be
        // cut to 0.
        source.pixels[i] = Rgb((r5 * 255 + 30) / 31, (g6 * 255 + 62) / 63, (b5 * 255 + 30) / 31);
        // Rounded to nearest, as the codec must stretch a field: level 1 gives (255 + 15) / 31 =
        // 8, and level 31 gives 255.
        expected.pixels[i] = Rgb((r5 * 255 + 15) / 31, (g6 * 255 + 31) / 63, (b5 * 255 + 15) / 31);
    }
    const std::string in = dir.File("in.ppm");
    const std::string out = dir.File("565.bmp");
    WriteHostFile(in, MakePpm(source));
    ASSERT_EQ(RunTool({kConvert, in, "-define", "bmp:subtype=RGB565", "BMP:" + out}), 0);
    const Bytes file = ReadHostFile(out);
    ASSERT_GT(file.size(), 34u);
    EXPECT_EQ(file[28], 16);
    EXPECT_EQ(file[30], 3); // bit fields
    const Decoded d = DecodeBmp(file);
    ASSERT_EQ(d.pixelStatus, ImgOk);
    EXPECT_EQ(d.colorMode, 16);
    EXPECT_EQ(d.picture, expected);
}

// A negative height means the first stored row is the top one. The rows are written in that order,
// so the decoded picture must be upright and equal to the source.
TEST(BMPCodec, TopDownFixture)
{
    const Picture source = MakePicture(3, 4, 29);
    BmpSpec s;
    s.width = 3;
    s.height = -4;
    s.data = Rows24(source, true);
    const Bytes file = MakeBmp(s);
    const Decoded d = DecodeBmp(file);
    ASSERT_EQ(d.pixelStatus, ImgOk);
    EXPECT_EQ(d.picture, source);

    if (lwtest::OutsidePresent(HaveTool(kBmpToPnm), kBmpToPnm)) {
        TempDir dir;
        WriteHostFile(dir.File("td.bmp"), file);
        EXPECT_EQ(ToolToPnm({kBmpToPnm, dir.File("td.bmp")}, dir), source);
    }
}

// A 4-bit run-length file written by hand, covering encoded runs, absolute runs with odd counts
// and both end markers.
TEST(BMPCodec, RunLength4Fixture)
{
    // 5 x 3, RLE4: encoded runs (alternating nibbles), an absolute run of 3 (two bytes, padded
    // to four), end-of-line and end-of-bitmap markers.
    const std::vector<std::uint32_t> colours = {Rgb(0, 0, 0), Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255),
                                                Rgb(9, 99, 199)};
    BmpSpec s;
    s.width = 5;
    s.height = 3;
    s.bits = 4;
    s.compression = 2;
    // Five entries and not the full 16, so the pixel data starts at 54 + 20 = byte 74.
    s.colorsUsed = 5;
    s.palette = Palette4(colours);
    s.data = {
        5, 0x12, 0, 0,                 // bottom row: 1 2 1 2 1
        0, 3, 0x34, 0x10, 2, 0x44, 0, 0, // middle row: 3 4 1 | 4 4
        0, 5, 0x43, 0x21, 0x00, 0x00, 0, 0, // top row: 4 3 2 1 0 (absolute, 3 bytes and a pad byte)
        0, 1,
    };
    const Bytes file = MakeBmp(s);
    const Decoded d = DecodeBmp(file);
    ASSERT_EQ(d.headerStatus, ImgOk);
    ASSERT_EQ(d.pixelStatus, ImgOk);
    EXPECT_EQ(d.colorMode, 104);
    const auto c = [&](int i) { return colours[static_cast<std::size_t>(i)]; };
    // Listed top row first, while the data above starts with the bottom row: the last five colours
    // here, 1 2 1 2 1, come from the first run.
    const Picture expected{5, 3, {c(4), c(3), c(2), c(1), c(0), c(3), c(4), c(1), c(4), c(4), c(1), c(2), c(1), c(2), c(1)}};
    EXPECT_EQ(d.picture, expected);

    if (lwtest::OutsidePresent(HaveTool(kBmpToPnm), kBmpToPnm)) {
        TempDir dir;
        WriteHostFile(dir.File("rle4.bmp"), file);
        EXPECT_EQ(ToolToPnm({kBmpToPnm, dir.File("rle4.bmp")}, dir), expected);
    }
}

// Walks the 8-bit run-length decoder through deltas, overlong runs and data that simply ends. None
// of these is an error: each file decodes with ImgOk and keeps the pixels written up to that
// point.
TEST(BMPCodec, RunLength8DeltasAndEnds)
{
    const std::vector<std::uint32_t> colours = {Rgb(1, 1, 1), Rgb(200, 10, 10), Rgb(10, 200, 10)};
    const std::uint32_t none = 0; // untouched pixels stay transparent black
    struct Case {
        const char* what;
        Bytes data;
        std::vector<std::uint32_t> bottomUp; // 4 x 3 pixels, file row order
    };
    const std::uint32_t a = colours[1], b = colours[2];
    // In the first case two pixels of a fill x 0 and 1, and the delta of 1 right and 1 up leads to
    // x 3 of the second row, where one b lands. The end of line then moves to the third row for
    // four pixels of a. A decoder that restarted the row at x 0 after a delta would put b in the
    // wrong place.
    const std::vector<Case> cases = {
        {"delta right and up carries into the row it lands in",
         {2, 1, 0, 2, 1, 1, 1, 2, 0, 0, 4, 1, 0, 1},
         {a, a, none, none, /**/ none, none, none, b, /**/ a, a, a, a}},
        {"delta within the row", {1, 1, 0, 2, 2, 0, 1, 2, 0, 1}, {a, none, none, b, none, none, none, none, none, none, none, none}},
        {"delta far outside the picture writes nothing", {1, 1, 0, 2, 250, 250, 4, 2, 0, 0},
         {a, none, none, none, none, none, none, none, none, none, none, none}},
        {"runs longer than the row are cut", {200, 1, 0, 0, 3, 2, 0, 1},
         {a, a, a, a, b, b, b, none, none, none, none, none}},
        {"data ending inside a row keeps what came", {2, 1, 5},
         {a, a, none, none, none, none, none, none, none, none, none, none}},
        {"absolute run of 3 with its pad byte", {0, 3, 1, 2, 1, 0, 0, 0, 4, 2, 0, 1},
         {a, b, a, none, b, b, b, b, none, none, none, none}},
        {"no data at all", {}, std::vector<std::uint32_t>(12, none)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpSpec s;
        s.width = 4;
        s.height = 3;
        s.bits = 8;
        s.compression = 1;
        // Three entries stand before the pixels although the header leaves colours used at 0. The
        // runs use indices 1 and 2, which both lie within them.
        s.palette = Palette4(colours);
        s.data = c.data;
        const Bytes file = MakeBmp(s);
        const Decoded d = DecodeBmp(file);
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        Picture expected{4, 3, std::vector<std::uint32_t>(12)};
        // Turns file order into picture order: file row 0 goes to picture row 2, which starts at
        // pixel 8.
        for (int r = 0; r < 3; ++r)
            for (int x = 0; x < 4; ++x)
                expected.pixels[static_cast<std::size_t>((2 - r) * 4 + x)] = c.bottomUp[static_cast<std::size_t>(r * 4 + x)];
        EXPECT_EQ(d.picture, expected);
        // The reduced copy decodes into one row buffer: a full-size box gives the same picture.
        Picture thumb;
        GImageLoaderBMP codec;
        // The box is exactly the picture's size, so nothing is reduced. What is tested is that
        // deltas and skipped rows leave no pixels of an earlier row in the shared row buffer.
        ASSERT_EQ(ReducedCopy(codec, file, 4, 3, thumb), ImgOk);
        EXPECT_EQ(thumb, expected);
    }
}

// The same 2 x 2 palette picture under each header length the reader takes in full form. Only the
// header and, for OS/2, the palette entry size change, so a failure points to how the header is
// read.
TEST(BMPCodec, HeaderVariants)
{
    const Picture source = MakePicture(2, 2, 31, 2);
    // One entry for each pixel in reading order, so the index of pixel (x, y) is y * 2 + x.
    const std::vector<std::uint32_t> colours = {source.At(0, 0), source.At(1, 0), source.At(0, 1), source.At(1, 1)};
    // Gives 2 3 0 0 and then 0 1 0 0: bottom row first, two indices and two padding bytes a row.
    const auto indices = [&]() {
        Bytes rows;
        for (int y = 1; y >= 0; --y) {
            for (int x = 0; x < 2; ++x)
                rows.push_back(static_cast<std::uint8_t>(y * 2 + x));
            rows.push_back(0);
            rows.push_back(0);
        }
        return rows;
    };
    // OS/2 header: 3-byte entries; the others: 4-byte entries.
    for (std::uint32_t size : {12u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        SCOPED_TRACE(size);
        BmpSpec s;
        s.headerSize = size;
        s.width = 2;
        s.height = 2;
        s.bits = 8;
        // The 12-byte header goes with B, G, R entries without a fourth byte. Four-byte entries
        // here would shift each colour after the first.
        if (size == 12) {
            for (std::uint32_t c : colours) {
                s.palette.push_back(static_cast<std::uint8_t>(c));
                s.palette.push_back(static_cast<std::uint8_t>(c >> 8));
                s.palette.push_back(static_cast<std::uint8_t>(c >> 16));
            }
        } else {
            s.palette = Palette4(colours);
        }
        s.data = indices();
        const Decoded d = DecodeBmp(MakeBmp(s));
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.colorMode, 108);
        EXPECT_EQ(d.picture, source);
    }
}

// One-pixel files that show how masks pick the fields out of a 16-bit or 32-bit pixel, where the
// masks may stand, and when alpha is used.
TEST(BMPCodec, BitFieldsAndSixteenBits)
{
    struct Case {
        const char* what;
        std::uint32_t headerSize;
        unsigned bits;
        std::uint32_t compression;
        // In the order red, green, blue, alpha. An alpha mask of 0 means the file has no alpha,
        // and the pixel decodes as opaque even when alpha is asked for.
        std::uint32_t masks[4];
        bool masksAfterHeader;
        std::uint32_t pixel;     // the file's pixel value
        bool decodeAlpha;
        std::uint32_t expected;  // 0xAARRGGBB
    };
    // Narrow fields are stretched to 0..255 and rounded: 16 of 31 gives 132, and 32 of 63 gives
    // 130. In 0x8F21 the four-bit fields are alpha 8, red 15, green 2 and blue 1, which times 17
    // give 136, 255, 34 and 17. In the 10-bit case 512 becomes 128 and 4 becomes 1.
    const std::vector<Case> cases = {
        {"16-bit without masks is 5-5-5", 40, 16, 0, {}, false, (31u << 10) | (1u << 5) | 16u, false, Rgb(255, 8, 132)},
        {"5-6-5 masks after a 40-byte header", 40, 16, 3, {0xF800, 0x07E0, 0x001F, 0}, true,
         (31u << 11) | (63u << 5) | 1u, false, Rgb(255, 255, 8)},
        {"5-6-5 masks in a V4 header", 108, 16, 3, {0xF800, 0x07E0, 0x001F, 0}, false, (1u << 11) | (32u << 5) | 31u,
         false, Rgb(8, 130, 255)},
        {"4-4-4-4 with alpha, alpha asked", 124, 16, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}, false, 0x8F21, true,
         Rgb(255, 34, 17, 136)},
        {"4-4-4-4 with alpha, alpha not asked", 124, 16, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}, false, 0x8F21, false,
         Rgb(255, 34, 17)},
        {"32-bit with swapped masks", 56, 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}, false,
         0x80332211u, true, Rgb(0x11, 0x22, 0x33, 0x80)},
        {"32-bit 10-10-10 keeps the top 8 bits", 124, 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}, false,
         (1023u << 20) | (512u << 10) | 4u, true, Rgb(255, 128, 1)},
        {"32-bit plain, alpha asked", 40, 32, 0, {}, false, 0x40102030u, true, Rgb(0x10, 0x20, 0x30, 0x40)},
        {"32-bit plain, alpha not asked", 40, 32, 0, {}, false, 0x40102030u, false, Rgb(0x10, 0x20, 0x30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpSpec s;
        s.headerSize = c.headerSize;
        s.bits = c.bits;
        s.compression = c.compression;
        // A 40-byte header has no room for masks and MakeBmp cuts them off, so they go between
        // header and pixels. Three are written there, without one for alpha.
        if (c.masksAfterHeader) {
            for (int i = 0; i < 3; ++i)
                Put32(s.afterHeader, c.masks[i]);
        } else {
            std::memcpy(s.masks, c.masks, sizeof s.masks);
        }
        // A row fills four bytes, so the 16-bit pixel is followed by two bytes of padding; a
        // 32-bit pixel needs none.
        if (c.bits == 16) {
            Put16(s.data, c.pixel);
            Put16(s.data, 0);
        } else {
            Put32(s.data, c.pixel);
        }
        const Decoded d = DecodeBmp(MakeBmp(s), c.decodeAlpha);
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        // Files without a palette report the bare bit count, 16 or 32, whatever their masks are.
        EXPECT_EQ(d.colorMode, c.bits);
        EXPECT_EQ(d.picture.At(0, 0), c.expected) << std::hex << d.picture.At(0, 0);
    }
}

// A packed bitmap (a ".dib" file, the clipboard's form) has no file header: its pixels follow its
// header, bit-field masks and colour table (as many entries as the colours used, or the whole index
// range when that is 0; a true-colour file's table passed over). Bytes that do not start such a
// header are no bitmap.
TEST(BMPCodec, PackedBitmapsWithoutFileHeader)
{
    // Six pixels, so that each can have a palette entry of its own below.
    const Picture source = MakePicture(3, 2, 17, 4);
    const std::vector<std::uint32_t> colours = {source.At(0, 0), source.At(1, 0), source.At(2, 0),
                                                source.At(0, 1), source.At(1, 1), source.At(2, 1)};
    // Indices 0..5 of the colours, bottom row first, rows padded to 4 bytes.
    const Bytes indices = {3, 4, 5, 0, 0, 1, 2, 0};
    // Cuts the file header off a normal file. The pixel offset goes with it, so the reader has to
    // work out where the pixels start from the header, masks and colour table alone.
    const auto packed = [](const BmpSpec& s) {
        const Bytes file = MakeBmp(s);
        return Bytes(file.begin() + GImageLoaderBMP::FileHeaderSize, file.end());
    };
    struct Case {
        const char* what;
        BmpSpec spec;
    };
    // Starts each case from a 3 x 2 picture at 24 bits and lets the case change what it is about.
    const auto spec = [&](auto change) {
        BmpSpec s;
        s.width = 3;
        s.height = 2;
        change(s);
        return s;
    };
    // 32-bit rows need no padding. The fourth byte is cleared, yet the picture must decode as
    // opaque, because the three masks name no alpha field.
    Bytes rows32;
    for (int y = 1; y >= 0; --y)
        for (int x = 0; x < 3; ++x)
            Put32(rows32, source.At(x, y) & 0xFFFFFFu);
    const std::vector<Case> cases = {
        {"24 bits", spec([&](BmpSpec& s) { s.data = Rows24(source); })},
        {"24 bits, a colour table of 2 passed over", spec([&](BmpSpec& s) {
             s.colorsUsed = 2;
             // Two made-up colours that no pixel uses. If their 8 bytes were not passed over, they
             // would be read as the first pixels.
             s.palette = Palette4({0x123456, 0x654321});
             s.data = Rows24(source);
         })},
        {"32 bits with masks after the header (the clipboard's form)", spec([&](BmpSpec& s) {
             s.bits = 32;
             s.compression = 3;
             // The 12 bytes of masks count towards the start of the pixels: 40 + 12 = 52.
             for (std::uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu})
                 Put32(s.afterHeader, m);
             s.data = rows32;
         })},
        {"8 bits, 6 colours used", spec([&](BmpSpec& s) {
             s.bits = 8;
             // The table ends after 6 entries, so the pixels begin at 40 + 24 = 64. Taking the
             // whole index range here would run far past them.
             s.colorsUsed = 6;
             s.palette = Palette4(colours);
             s.data = indices;
         })},
        {"8 bits, colours used 0: the whole range", spec([&](BmpSpec& s) {
             s.bits = 8;
             std::vector<std::uint32_t> all = colours;
             // With colours used at 0 the table is 256 entries long and the pixels begin at 40 +
             // 1024 = 1064. The filler colour belongs to indices that the picture does not use, so
             // it would show up if the table were misread.
             all.resize(256, 0xABCDEF);
             s.palette = Palette4(all);
             s.data = indices;
         })},
        {"OS/2 header, 3-byte entries", spec([&](BmpSpec& s) {
             s.headerSize = 12;
             s.bits = 8;
             // The OS/2 header has no colours used field, so its table has the full 256 entries,
             // here of 3 bytes: the pixels begin at 12 + 768 = 780.
             for (int i = 0; i < 256; ++i) {
                 const std::uint32_t c = i < 6 ? colours[static_cast<std::size_t>(i)] : 0x777777u;
                 for (int shift : {0, 8, 16})
                     s.palette.push_back(static_cast<std::uint8_t>(c >> shift));
             }
             s.data = indices;
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = DecodeBmp(packed(c.spec));
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.picture, source);
    }

    // A header size the reader takes with two planes, and one of 13 bytes: not a bitmap. A packed
    // bitmap cut in its rows is refused as the file form is.
    BmpSpec twoPlanes = spec([&](BmpSpec& s) { s.planes = 2; s.data = Rows24(source); });
    // Without the BM mark a plausible header is the only sign of a bitmap, so a wrong plane count
    // means a bad signature. With a file header the same fault is ImgInvalidHeader, as
    // RefusedHeaders checks.
    EXPECT_EQ(DecodeBmp(packed(twoPlanes)).headerStatus, ImgBadSignature);
    Bytes thirteen = packed(spec([&](BmpSpec& s) { s.data = Rows24(source); }));
    // Byte 0 is the low byte of the header size, so this turns 40 into 13.
    thirteen[0] = 13;
    EXPECT_EQ(DecodeBmp(thirteen).headerStatus, ImgBadSignature);
    const Bytes whole = packed(spec([&](BmpSpec& s) { s.data = Rows24(source); }));
    // The two rows take 24 bytes, and one of them is missing. The header is good, so the status is
    // a read error and not a bad signature.
    EXPECT_EQ(DecodeBmp(Bytes(whole.begin(), whole.end() - 1)).headerStatus, ImgReadWriteError);
}

// The palette is as long as the header's colours used, wherever the pixel data begins: after a
// gap, inside the palette itself, or after a palette a true-colour file need not have. Indices
// past the palette show its first entry, as other readers show them.
TEST(BMPCodec, PaletteAndPixelOffset)
{
    const std::vector<std::uint32_t> colours = {Rgb(3, 2, 1), Rgb(1, 0, 3), Rgb(200, 100, 50), Rgb(0, 255, 9)};
    struct Case {
        const char* what;
        BmpSpec spec;
        std::vector<std::uint32_t> expected; // one row
    };
    // Starts from one row of four 8-bit pixels and four palette entries. The indices 3, 2, 1, 0
    // show the palette backwards, so a palette read from the wrong place or in the wrong order
    // changes the result. Four bytes need no padding.
    const auto spec = [&](auto change) {
        BmpSpec s;
        s.width = 4;
        s.bits = 8;
        s.colorsUsed = 4;
        s.palette = Palette4(colours);
        s.data = {3, 2, 1, 0};
        change(s);
        return s;
    };
    const std::vector<Case> cases = {
        {"colours used, palette right before the pixels", spec([](BmpSpec&) {}),
         {colours[3], colours[2], colours[1], colours[0]}},
        {"a gap between palette and pixels", spec([](BmpSpec& s) {
             // 54 bytes of headers, 16 of palette and a gap of 100 put the pixels at 170. The gap
             // is placed in front of the data, so the bytes agree with the offset.
             s.dataOffset = 54 + 16 + 100;
             Bytes gap(100, 0xEE);
             s.data.insert(s.data.begin(), gap.begin(), gap.end());
         }),
         {colours[3], colours[2], colours[1], colours[0]}},
        // The pixel data begins at the palette: its first entry's bytes 1, 2, 3, 0 are the indices.
        {"pixels begin inside the palette", spec([](BmpSpec& s) { s.dataOffset = 54; }),
         {colours[1], colours[2], colours[3], colours[0]}},
        {"indices past the colours used", spec([](BmpSpec& s) {
             // The palette is cut to 8 bytes, two entries, to agree with the count. Indices 2 and
             // 255 lie past it and take the colour of entry 0, like the index 0 at the end.
             s.colorsUsed = 2;
             s.palette.resize(8);
             s.data = {1, 2, 255, 0};
         }),
         {colours[1], colours[0], colours[0], colours[0]}},
        {"no palette at all", spec([](BmpSpec& s) {
             // The pixels follow the header directly, which leaves no room for entries, and the
             // indices 3, 2, 1, 0 all decode as black.
             s.colorsUsed = 0;
             s.palette.clear();
         }),
         {Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(0, 0, 0)}},
        {"300-entry palette on a true-colour file", spec([](BmpSpec& s) {
             // A count of 300 is accepted here because 24-bit pixels do not use the table, while
             // RefusedHeaders expects the same count to be refused at 8 bits. The pixels are found
             // through the offset, 1200 bytes further on.
             s.bits = 24;
             s.colorsUsed = 300;
             s.palette = Bytes(1200, 0x44);
             s.data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
         }),
         {Rgb(3, 2, 1), Rgb(6, 5, 4), Rgb(9, 8, 7), Rgb(12, 11, 10)}},
        // OS/2 2.x headers cut short after the bit count: four-byte palette entries follow.
        {"16-byte OS/2 2.x header", spec([](BmpSpec& s) {
             // MakeBmp keeps width, height, planes and bit count and cuts the rest, so colours
             // used is not in the file at all. The four entries fill the space up to the pixel
             // offset, 14 + 16 + 16 = 46.
             s.headerSize = 16;
             s.colorsUsed = 0;
         }),
         {colours[3], colours[2], colours[1], colours[0]}},
        {"39-byte header", spec([](BmpSpec& s) {
             // One byte short of the usual 40: the last header field loses its top byte and the
             // palette starts at the odd position 53.
             s.headerSize = 39;
             s.colorsUsed = 0;
         }),
         {colours[3], colours[2], colours[1], colours[0]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = MakeBmp(c.spec);
        const Decoded d = DecodeBmp(file);
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        ASSERT_EQ(d.picture.width, 4);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(d.picture.At(x, 0), c.expected[static_cast<std::size_t>(x)]) << x << ": " << std::hex << d.picture.At(x, 0);
        // The reduced copy takes the same palette and the same pixels.
        GImageLoaderBMP codec;
        Picture thumb;
        // A 4 x 1 picture fits the 4 x 4 box, so the copy must equal the full decode pixel for
        // pixel.
        ASSERT_EQ(ReducedCopy(codec, file, 4, 4, thumb), ImgOk);
        EXPECT_EQ(thumb, d.picture);
    }
}

// Pixels per metre become dots per inch by the factor 0.0254, rounded to the nearest whole number.
// The picture itself is a single pixel with one byte of padding.
TEST(BMPCodec, Resolution)
{
    struct Case {
        std::int32_t x, y;
        std::uint32_t xDpi, yDpi;
    };
    // 2835 * 0.0254 is 72.009, giving 72, and 11811 * 0.0254 is 299.9994, which must give 300 and
    // not be cut to 299. A vertical value of 0 takes over the horizontal one, and negative values
    // count as unknown, 0.
    for (const Case& c : {Case{2835, 2835, 72, 72}, Case{3780, 0, 96, 96}, Case{0, 0, 0, 0}, Case{3780, 11811, 96, 300},
                          Case{-5, -5, 0, 0}}) {
        BmpSpec s;
        s.xPelsPerMetre = c.x;
        s.yPelsPerMetre = c.y;
        s.data = {1, 2, 3, 0};
        const Decoded d = DecodeBmp(MakeBmp(s));
        ASSERT_EQ(d.headerStatus, ImgOk);
        EXPECT_EQ(d.xDpi, c.xDpi) << c.x;
        EXPECT_EQ(d.yDpi, c.yDpi) << c.y;
    }
}

// Each case spoils one thing in an otherwise good file and names the status the header step must
// return. Callers can thus tell a damaged header, a form that is not supported, missing data and
// an oversized picture apart.
TEST(BMPCodec, RefusedHeaders)
{
    struct Case {
        const char* what;
        BmpSpec spec;
        GImageStatus status;
    };
    // The good file is 2 x 2 at 24 bits: two rows of 6 bytes and 2 of padding, which makes the 16
    // bytes of data.
    const auto spec = [](auto change) {
        BmpSpec s;
        s.width = 2;
        s.height = 2;
        s.data = Bytes(16, 0x55);
        change(s);
        return s;
    };
    // Some results depend on the order of the checks. The oversized picture has 2^29 pixels and
    // almost no data behind it, yet must give ImgNoMemory, so the cap has to be tested before the
    // rows are looked for. The short palette promises pixels at byte 1078 in a file of 154 bytes,
    // and the short rows lack a single byte; both are read errors.
    const std::vector<Case> cases = {
        {"header size 0", spec([](BmpSpec& s) { s.headerSize = 0; }), ImgInvalidHeader},
        {"header size 3", spec([](BmpSpec& s) { s.headerSize = 3; }), ImgInvalidHeader},
        {"header size 15", spec([](BmpSpec& s) { s.headerSize = 15; }), ImgInvalidHeader},
        {"header size 125", spec([](BmpSpec& s) { s.headerSize = 125; }), ImgUnsupported},
        {"negative width", spec([](BmpSpec& s) { s.width = -2; }), ImgInvalidHeader},
        {"zero width", spec([](BmpSpec& s) { s.width = 0; }), ImgInvalidHeader},
        {"zero height", spec([](BmpSpec& s) { s.height = 0; }), ImgInvalidHeader},
        {"two planes", spec([](BmpSpec& s) { s.planes = 2; }), ImgInvalidHeader},
        {"2 bits", spec([](BmpSpec& s) { s.bits = 2; }), ImgUnsupported},
        {"0 bits", spec([](BmpSpec& s) { s.bits = 0; }), ImgInvalidHeader},
        {"3 bits", spec([](BmpSpec& s) { s.bits = 3; }), ImgInvalidHeader},
        {"64 bits", spec([](BmpSpec& s) { s.bits = 64; }), ImgInvalidHeader},
        {"embedded JPEG", spec([](BmpSpec& s) { s.compression = 4; }), ImgUnsupported},
        {"embedded PNG", spec([](BmpSpec& s) { s.compression = 5; }), ImgUnsupported},
        {"unknown compression", spec([](BmpSpec& s) { s.compression = 99; }), ImgInvalidHeader},
        {"RLE8 at 24 bits", spec([](BmpSpec& s) { s.compression = 1; }), ImgUnsupported},
        {"run-length and top-down", spec([](BmpSpec& s) { s.bits = 8; s.compression = 1; s.height = -2; }), ImgInvalidHeader},
        {"300 colours used at 8 bits", spec([](BmpSpec& s) { s.bits = 8; s.colorsUsed = 300; s.palette = Bytes(1200, 0); }), ImgInvalidHeader},
        {"data offset inside the header", spec([](BmpSpec& s) { s.dataOffset = 20; }), ImgInvalidHeader},
        {"palette cut short", spec([](BmpSpec& s) { s.bits = 8; s.dataOffset = 54 + 1024; s.palette = Bytes(100, 7); s.data.clear(); }), ImgReadWriteError},
        {"rows cut short", spec([](BmpSpec& s) { s.data.resize(15); }), ImgReadWriteError},
        {"picture over the size cap", spec([](BmpSpec& s) { s.width = 1 << 15; s.height = 1 << 14; s.compression = 0; s.bits = 1; }), ImgNoMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = DecodeBmp(MakeBmp(c.spec));
        // The header status and not the pixel status: even missing row data has to be noticed
        // before a caller sets out to decode pixels.
        EXPECT_EQ(d.headerStatus, c.status);
    }

    // Not a bitmap, and files that end before their headers do.
    EXPECT_EQ(DecodeBmp(Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'}).headerStatus,
              ImgBadSignature);
    // An empty file is a read error and not a bad signature, as there are no bytes to judge.
    EXPECT_EQ(DecodeBmp(Bytes{}).headerStatus, ImgReadWriteError);
    const Bytes good = MakeBmp(spec([](BmpSpec&) {}));
    // The cuts fall after the BM mark, inside the file header, right after it, inside the size
    // field, in the middle of the bitmap header and one byte before its end. As the mark is intact
    // in each, the status is a read error.
    for (std::size_t cut : {2u, 13u, 14u, 17u, 30u, 53u})
        EXPECT_EQ(DecodeBmp(Bytes(good.begin(), good.begin() + static_cast<long>(cut))).headerStatus, ImgReadWriteError) << cut;
}

// Checks the size of the reduced copy and which source pixels it takes. Pixels are picked and not
// averaged, so the comparison can be exact.
TEST(BMPCodec, Thumbnails)
{
    // 400 x 200 into a 100 x 100 box: 100 x 50, every fourth row and column; top-down and
    // bottom-up files give the same copy.
    const Picture source = MakePicture(400, 200, 37);
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        BmpSpec s;
        s.width = 400;
        // Sign and row order change together, so both files show the same picture and must give
        // the same copy.
        s.height = topDown ? -200 : 200;
        s.data = Rows24(source, topDown);
        GImageLoaderBMP codec;
        Picture thumb;
        ASSERT_EQ(ReducedCopy(codec, MakeBmp(s), 100, 100, thumb), ImgOk);
        // The width decides: 400 into 100 needs a step of 4, 200 into 100 just 2. The larger step
        // is used both ways to keep the proportions, and the last copied pixel (99, 49) is source
        // pixel (396, 196).
        ASSERT_EQ(thumb.width, 100);
        ASSERT_EQ(thumb.height, 50);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(thumb.At(x, y), source.At(4 * x, 4 * y)) << x << "," << y;
    }
    // A picture that fits keeps its size.
    BmpSpec s;
    s.width = 3;
    s.height = 2;
    const Picture small = MakePicture(3, 2, 41);
    s.data = Rows24(small);
    GImageLoaderBMP codec;
    Picture thumb;
    // The 8 x 8 box is larger than the picture, which must not be enlarged to fill it.
    ASSERT_EQ(ReducedCopy(codec, MakeBmp(s), 8, 8, thumb), ImgOk);
    EXPECT_EQ(thumb, small);
}
