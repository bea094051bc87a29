// Portable anymap codecs: round trips, the written form, files checked by and taken from the
// outside tools, the text reader's rules and the refusals of damaged files.
#include "imageio/GImageLoaderPNM.h"

#include "PNMOracle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace pnmoracle;

namespace {

// Absolute paths, so PATH has no say in which binary runs. Each test that starts one of these four
// programs first names it in PNMORACLE_REQUIRE; keep the two in step when a test takes up another
// tool.
constexpr const char* kPnmToPnm = "/usr/bin/pnmtopnm";
constexpr const char* kPpmToPgmPNM = "/usr/bin/ppmtopgm";
constexpr const char* kPgmToPbmPNM = "/usr/bin/pgmtopbm";
constexpr const char* kConvertPNM = "/usr/bin/convert";

// Copies by the string's own length, not up to the first zero byte. The binary cases depend on
// this: their strings are built with an explicit length because samples may be 0.
Bytes TextPNM(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// The reverse of TextPNM: bytes become characters one for one, so written files can be searched
// and compared as strings, binary samples included.
std::string AsText(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// Each call makes a fresh codec, so save parameters set for one case cannot reach the next. Any
// format other than the bitmap and greymap falls to the pixmap codec, so the result is not null
// and callers dereference it unchecked.
std::unique_ptr<GImageLoaderPNMBase> MakeCodec(GImageFormat format)
{
    switch (format) {
    case ImageFormatPBM: return std::make_unique<GImageLoaderPBM>();
    case ImageFormatPGM: return std::make_unique<GImageLoaderPGM>();
    default: return std::make_unique<GImageLoaderPPM>();
    }
}

// The codec is a temporary that lives until the return expression is complete: long enough for
// Decode, gone once the caller has the result.
Decoded DecodeAs(GImageFormat format, const Bytes& bytes)
{
    return Decode(*MakeCodec(format), bytes);
}

// The encoding is chosen through the codec's own save parameter, set before the write. The bytes
// returned mean something only together with status, so callers check that first. The default
// capacity of 4 MiB is ample for the pictures here; WriterRefusals passes tiny ones to make the
// write fail.
Bytes EncodeAs(GImageFormat format, const Picture& p, bool binary, GImageStatus& status,
               std::size_t capacity = 1u << 22)
{
    auto codec = MakeCodec(format);
    codec->GetSaveParams().SetBool("BinaryEncoding", binary);
    return Encode(*codec, p, status, capacity);
}

// The picture in grey: every pixel's channels set to their mean, as the greymap writer stores it.
Picture Grey(Picture p)
{
    for (auto& v : p.pixels) {
        // Integer division drops the remainder: (255 + 0 + 7) / 3 = 262 / 3 gives 87, the byte
        // 0x57 that WrittenForm expects. The largest sum, 765, gives 255, so the result fits a
        // channel.
        const unsigned g = (((v >> 16) & 255) + ((v >> 8) & 255) + (v & 255)) / 3;
        // The whole word is replaced, so an alpha byte of the source pixel is not carried over.
        v = Rgb(g, g, g);
    }
    return p;
}

// px lists the pixels row by row from the top and must hold w * h of them; nothing here checks
// that.
Picture Pixels(int w, int h, std::vector<std::uint32_t> px)
{
    return Picture{w, h, std::move(px)};
}

} // namespace

// The three codecs differ in two ways a caller must know: the bitmap codec reads but does not
// write, and the greymap codec reports one encoding limit, that colours are reduced to grey by the
// codec itself.
TEST(PNMCodec, Identity)
{
    struct Case {
        GImageFormat format;
        const char* name;
        const char* extensions;
        bool writable;
        std::size_t limits;
    };
    for (const Case& c : {Case{ImageFormatPPM, "Portable Pixmap", "ppm", true, 0},
                          Case{ImageFormatPGM, "Portable Greymap", "pgm", true, 1},
                          Case{ImageFormatPBM, "Portable Bitmap", "pbm", false, 0}}) {
        SCOPED_TRACE(c.name);
        auto codec = MakeCodec(c.format);
        EXPECT_EQ(codec->GetFormat(), c.format);
        EXPECT_EQ(std::string(codec->GetName().c_str()), c.name);
        EXPECT_EQ(std::string(codec->GetExtensions().c_str()), c.extensions);
        EXPECT_EQ(codec->IsWritable(), c.writable);
        EXPECT_TRUE(codec->IsStreamBased());
        // True for the bitmap codec as well, although its parameter set is empty, as the count
        // checked further down shows. This answer alone does not prove that there is something to
        // set.
        EXPECT_TRUE(codec->HasSaveParams());
        EXPECT_FALSE(codec->HasLoadParams());
        EXPECT_FALSE(codec->KeepsAlpha());
        GImage image(nullptr);
        GEncodingLimits limits;
        codec->AddEncodingLimits(image, limits);
        // Fatal on mismatch, because limits[0] is read next and must exist. The list started
        // empty, so its size counts just what this codec added.
        ASSERT_EQ(limits.size(), c.limits);
        if (c.limits) {
            EXPECT_EQ(limits[0].kind, GEncodingLimit::GreyOnly);
            EXPECT_EQ(limits[0].codecConverts, 1);
        }
        // Starts as false so that the true expected below can only have come from the stored
        // parameter: binary is the default encoding.
        bool binary = false;
        if (c.writable) {
            EXPECT_TRUE(codec->GetSaveParams().GetBool("BinaryEncoding", binary));
            EXPECT_TRUE(binary);
        } else {
            EXPECT_EQ(codec->GetSaveParams().GetCount(), 0);
        }
    }
}

TEST(PNMCodec, RoundTrips)
{
    struct Case {
        GImageFormat format;
        bool binary;
        int width, height;
        std::uint16_t colorMode;
    };
    // The sizes reach different paths. The text pixmap of 31 x 5 has 465 samples, at least 930
    // characters with their blanks, so it needs line breaks; the single pixel needs none. The
    // expected colour mode depends on the format and not on the encoding.
    for (const Case& c : {Case{ImageFormatPPM, true, 1, 1, 24}, Case{ImageFormatPPM, true, 13, 7, 24},
                          Case{ImageFormatPPM, false, 31, 5, 24}, Case{ImageFormatPGM, true, 9, 4, 208},
                          Case{ImageFormatPGM, false, 40, 3, 208}}) {
        SCOPED_TRACE(std::to_string(c.format) + (c.binary ? " binary " : " text ") + std::to_string(c.width));
        const Picture source = MakePicture(c.width, c.height, 3);
        // Starts at 0xFF instead of ImgOk, so a write that left the status untouched would not
        // pass for a success.
        GImageStatus status = 0xFF;
        const Bytes file = EncodeAs(c.format, source, c.binary, status);
        ASSERT_EQ(status, ImgOk);
        const Decoded d = DecodeAs(c.format, file);
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.colorMode, c.colorMode);
        // The greymap writer loses the colours, so its file is held against the grey version of
        // the source; the pixmap must come back exactly.
        EXPECT_EQ(d.picture, c.format == ImageFormatPGM ? Grey(source) : source);
    }
}

TEST(PNMCodec, WrittenForm)
{
    const Picture p = Pixels(3, 1, {Rgb(10, 20, 31), Rgb(255, 0, 7), Rgb(1, 2, 3)});
    struct Case {
        GImageFormat format;
        bool binary;
        std::string expected;
    };
    // Shared by all four forms; only the magic before it and the samples after it differ. The
    // blank before the comment's line feed belongs to the expected bytes, and binary samples begin
    // directly after the line feed that follows 255.
    const std::string head = "\n# Created by Lumidar Well \n3 1\n255\n";
    // The pixmap's samples contain a zero as their fifth byte, so that string needs its explicit
    // length of 9; without it, it would end after four samples. In the text forms each sample is
    // followed by a blank, the last one too.
    const std::vector<Case> cases = {
        {ImageFormatPPM, true, "P6" + head + std::string("\x0a\x14\x1f\xff\x00\x07\x01\x02\x03", 9)},
        {ImageFormatPPM, false, "P3" + head + "10 20 31 255 0 7 1 2 3 "},
        // Grey is the integer mean: (10 + 20 + 31) / 3 = 20.
        {ImageFormatPGM, true, "P5" + head + std::string("\x14\x57\x02", 3)},
        {ImageFormatPGM, false, "P2" + head + "20 87 2 "},
    };
    for (const Case& c : cases) {
        GImageStatus status = 0xFF;
        EXPECT_EQ(AsText(EncodeAs(c.format, p, c.binary, status)), c.expected);
        EXPECT_EQ(status, ImgOk);
    }
}

TEST(PNMCodec, TextLinesEndOncePast70Characters)
{
    // A line ends right after the value that takes it past 70 characters; no line feed at the
    // end of rows or of the file.
    const Picture p = MakePicture(30, 3, 9);
    GImageStatus status = 0xFF;
    const std::string file = AsText(EncodeAs(ImageFormatPPM, p, false, status));
    ASSERT_EQ(status, ImgOk);
    const std::string head = "P3\n# Created by Lumidar Well \n30 3\n255\n";
    // Fatal, because the walk below starts at head.size() and would measure wrong lines if the
    // header had another length.
    ASSERT_EQ(file.compare(0, head.size(), head), 0);
    std::size_t start = head.size();
    int lines = 0;
    while (start < file.size()) {
        const std::size_t end = file.find('\n', start);
        // The piece leaves out the line feed but keeps the blank after the last value, so the
        // lengths compared below include that blank.
        const std::string line = file.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end != std::string::npos) {
            ASSERT_GT(line.size(), 70u) << line;
            // Without its last value the line would not have passed 70.
            const std::size_t lastValue = line.find_last_of(' ', line.size() - 2);
            // The search starts at the last digit, one before the closing blank, and so finds the
            // blank in front of the last value. lastValue + 1 is then the line's length without
            // that value: 68 characters followed by "255 " make 72, which passes both checks.
            EXPECT_LE(lastValue + 1, 70u) << line;
            ++lines;
            start = end + 1;
        } else {
            // A line may hold 70 characters and still take one more value, at most three digits
            // and a blank: 70 + 4 = 74.
            EXPECT_LE(line.size(), 74u);
            EXPECT_NE(line.back(), '\n');
            break;
        }
    }
    // 30 x 3 pixels are 270 samples of at least 2 characters, 540 in all. With at most 74 on a
    // line there must be more than 3 line feeds, so the checks in the loop are known to have run.
    EXPECT_GT(lines, 3);
}

// Two independent readers must see the picture that was encoded. This catches a writer and reader
// that agree with each other on a wrong format, which RoundTrips cannot.
TEST(PNMCodec, OurFilesReadByTools)
{
    PNMORACLE_REQUIRE(kPnmToPnm);
    PNMORACLE_REQUIRE(kConvertPNM);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    for (GImageFormat format : {ImageFormatPPM, ImageFormatPGM}) {
        for (bool binary : {true, false}) {
            SCOPED_TRACE(std::to_string(format) + (binary ? " binary" : " text"));
            const Picture source = MakePicture(23, 6, 21);
            const Picture expected = format == ImageFormatPGM ? Grey(source) : source;
            GImageStatus status = 0xFF;
            const Bytes file = EncodeAs(format, source, binary, status);
            ASSERT_EQ(status, ImgOk);
            const std::string name = dir.File(format == ImageFormatPGM ? "ours.pgm" : "ours.ppm");
            WriteHostFile(name, file);
            EXPECT_EQ(ToolToPnm({kPnmToPnm, name}, dir), expected);
            // The ppm: prefix asks for a pixmap on standard output even when the input is a
            // greymap; its grey then arrives as three equal channels, the same form Grey produces.
            EXPECT_EQ(ToolToPnm({kConvertPNM, name, "-depth", "8", "ppm:-"}, dir), expected);
        }
    }
}

// The expected grey and black-and-white pictures are parsed from the tools' own binary files. The
// test thus does not depend on how ppmtopgm weighs the colours, which is not the plain mean used
// by Grey.
TEST(PNMCodec, ReadsNetpbmFiles)
{
    PNMORACLE_REQUIRE(kPnmToPnm);
    PNMORACLE_REQUIRE(kPpmToPgmPNM);
    PNMORACLE_REQUIRE(kPgmToPbmPNM);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Picture source = MakePicture(29, 8, 25);
    const std::string ppm = dir.File("a.ppm"), pgm = dir.File("a.pgm"), pbm = dir.File("a.pbm");
    WriteHostFile(ppm, MakePpm(source));
    // The order matters: the greymap is made from the pixmap and the bitmap from the greymap, so
    // each step needs the file of the one before.
    ASSERT_EQ(RunTool({kPpmToPgmPNM, ppm}, "", pgm), 0);
    ASSERT_EQ(RunTool({kPgmToPbmPNM, "-threshold", pgm}, "", pbm), 0);
    const Picture grey = ParsePnm(ReadHostFile(pgm));
    const Picture bits = ParsePnm(ReadHostFile(pbm));
    ASSERT_EQ(grey.width, 29);
    // A row of 29 pixels fills 4 bytes with 3 bits left over, so the P4 case also covers rows that
    // do not end on a byte boundary.
    ASSERT_EQ(bits.width, 29);

    struct Case {
        GImageFormat format;
        std::string file;
        bool plain;
        const Picture* expected;
        char magic;
    };
    // Text variants are made from the binary files by pnmtopnm -plain. The expected pointers refer
    // to the local pictures above, which outlive the loop. P6 is not listed, since a.ppm comes
    // from MakePpm and not from a netpbm tool.
    for (const Case& c : {Case{ImageFormatPPM, ppm, true, &source, '3'}, Case{ImageFormatPGM, pgm, false, &grey, '5'},
                          Case{ImageFormatPGM, pgm, true, &grey, '2'}, Case{ImageFormatPBM, pbm, false, &bits, '4'},
                          Case{ImageFormatPBM, pbm, true, &bits, '1'}}) {
        SCOPED_TRACE(std::string("P") + c.magic);
        Bytes file = ReadHostFile(c.file);
        if (c.plain) {
            const std::string out = dir.File("plain.pnm");
            ASSERT_EQ(RunTool({kPnmToPnm, "-plain", c.file}, "", out), 0);
            file = ReadHostFile(out);
        }
        ASSERT_GT(file.size(), 2u);
        // Confirms that the tool produced the form meant here. Otherwise a text case could quietly
        // read the binary form a second time.
        ASSERT_EQ(file[1], c.magic);
        const Decoded d = DecodeAs(c.format, file);
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.picture, *c.expected);
    }
}

TEST(PNMCodec, ReadsImageMagickFiles)
{
    PNMORACLE_REQUIRE(kConvertPNM);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Picture source = MakePicture(27, 5, 27);
    const std::string in = dir.File("in.ppm");
    WriteHostFile(in, MakePpm(source));
    struct Case {
        GImageFormat format;
        const char* target;
        bool plain;
        char magic;
    };
    for (const Case& c : {Case{ImageFormatPPM, "ppm:", false, '6'}, Case{ImageFormatPPM, "ppm:", true, '3'},
                          Case{ImageFormatPGM, "pgm:", false, '5'}, Case{ImageFormatPGM, "pgm:", true, '2'},
                          Case{ImageFormatPBM, "pbm:", false, '4'}, Case{ImageFormatPBM, "pbm:", true, '1'}}) {
        SCOPED_TRACE(std::string("P") + c.magic);
        const std::string out = dir.File("im.pnm");
        std::vector<std::string> args = {kConvertPNM, in, "-depth", "8"};
        if (c.plain) {
            // ImageMagick writes the text form of an anymap when compression is switched off.
            args.push_back("-compress");
            args.push_back("none");
        }
        // The prefix, not the file's extension, selects the format: with "pgm:" the file im.pnm
        // holds a greymap.
        args.push_back(c.target + out);
        ASSERT_EQ(RunTool(args), 0);
        const Bytes file = ReadHostFile(out);
        ASSERT_GT(file.size(), 2u);
        ASSERT_EQ(file[1], c.magic);
        // The tool's own binary form of the same conversion is the expected picture.
        const Picture expected = ToolToPnm({kConvertPNM, out, "-depth", "8", std::string(c.target) + "-"}, dir);
        ASSERT_GT(expected.width, 0);
        const Decoded d = DecodeAs(c.format, file);
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.picture, expected);
        // Only the pixmap conversion loses nothing, so only there can the original picture be
        // demanded too.
        if (c.format == ImageFormatPPM) {
            EXPECT_EQ(d.picture, source);
        }
    }
}

TEST(PNMCodec, TextReaderRules)
{
    // In a bitmap the digit 1 is black and 0 white, so the samples 0101 read as w, k, w, k.
    const std::uint32_t w = Rgb(255, 255, 255), k = Rgb(0, 0, 0);
    struct Case {
        const char* what;
        GImageFormat format;
        std::string file;
        Picture expected;
    };
    // For the packed rows of width 10, 0x80 sets column 0 of the first row, and 0x40 in the second
    // row's second byte sets column 8 + 1 = 9. In the last case both samples, 0x20 and 0x0A, are
    // themselves blanks: a reader that skipped more than one blank after the maximum would lose
    // them. With maximum 255, 256 keeps low bits 0 and 511 keeps 255.
    const std::vector<Case> cases = {
        {"bitmap digits without blanks are single samples", ImageFormatPBM, "P1\n4 1\n0101", Pixels(4, 1, {w, k, w, k})},
        {"bitmap digits across lines and blanks", ImageFormatPBM, "P1 3 2\n1\n0 0\t1 1\r\n0",
         Pixels(3, 2, {k, w, w, k, k, w})},
        {"binary bitmap row of width 10 takes 2 bytes", ImageFormatPBM, std::string("P4\n10 2\n\x80\x00\x00\x40", 12),
         Pixels(10, 2, {k, w, w, w, w, w, w, w, w, w, /**/ w, w, w, w, w, w, w, w, w, k})},
        {"comment between samples is a separator", ImageFormatPPM, "P3\n1 1\n255\n10 # note\n20#x\n30",
         Pixels(1, 1, {Rgb(10, 20, 30)})},
        {"comments in the header", ImageFormatPPM, "P3#a\n# b\n1#c\n1 255\n1 2 3", Pixels(1, 1, {Rgb(1, 2, 3)})},
        {"text samples keep their low 8 bits", ImageFormatPGM, "P2 2 1 255 256 511", Pixels(2, 1, {k, w})},
        {"a huge sample saturates", ImageFormatPGM, "P2 1 1 255 99999999999999999999999", Pixels(1, 1, {w})},
        {"binary samples follow one blank", ImageFormatPGM, std::string("P5 2 1 255\n\x20\x0a", 13),
         Pixels(2, 1, {Rgb(32, 32, 32), Rgb(10, 10, 10)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = DecodeAs(c.format, TextPNM(c.file));
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.picture, c.expected);
    }
}

// Maximum sample values other than 255: samples scaled to 8 bits, two bytes (high first) a binary
// sample above 255, text and binary alike.
TEST(PNMCodec, OtherMaxima)
{
    struct Case {
        const char* what;
        GImageFormat format;
        std::string file;
        Picture expected;
    };
    // The expected pictures are grey, so one scaled level fills all three channels.
    const auto g = [](unsigned v) { return Rgb(v, v, v); };
    // Scaling is sample * 255 / maximum, rounded: 32768 of 65535 gives 127.502 and so 128; 0x01F4
    // = 500 of 1000 gives 127.5 and also 128; 7 of 15 gives exactly 119. Here 99 above a maximum
    // of 15 is held at the maximum, unlike the samples above 255 in TextReaderRules, which wrap to
    // their low bits.
    const std::vector<Case> cases = {
        {"text, 16 bits", ImageFormatPGM, "P2 3 1 65535 0 32768 65535", Pixels(3, 1, {g(0), g(128), g(255)})},
        {"binary, 16 bits", ImageFormatPGM, std::string("P5 2 1 65535\n\x80\x00\xFF\xFF", 17), Pixels(2, 1, {g(128), g(255)})},
        {"binary pixmap, maximum 1000", ImageFormatPPM, std::string("P6 1 1 1000\n\x03\xE8\x01\xF4\x00\x00", 18),
         Pixels(1, 1, {Rgb(255, 128, 0)})},
        {"text pixmap, maximum 1", ImageFormatPPM, "P3 2 1 1 1 0 1 0 1 0", Pixels(2, 1, {Rgb(255, 0, 255), Rgb(0, 255, 0)})},
        {"binary, maximum 15, one byte", ImageFormatPGM, std::string("P5 2 1 15\n\x0F\x07", 12), Pixels(2, 1, {g(255), g(119)})},
        {"a sample above the maximum counts as the maximum", ImageFormatPGM, "P2 2 1 15 7 99", Pixels(2, 1, {g(119), g(255)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = TextPNM(c.file);
        const Decoded d = DecodeAs(c.format, file);
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.picture, c.expected);
        Picture thumb;
        // The box of 8 x 8 is larger than every picture here, so nothing is reduced and the copy
        // must equal the full read. That shows the reduced path scales samples and reads two-byte
        // ones in the same way.
        ASSERT_EQ(ReducedCopy(*MakeCodec(c.format), file, 8, 8, thumb), ImgOk);
        EXPECT_EQ(thumb, c.expected);
    }
}

// 16-bit files written by the outside tool, plain and binary, give back the 8-bit picture they
// were made from.
TEST(PNMCodec, ReadsSixteenBitImageMagickFiles)
{
    PNMORACLE_REQUIRE(kConvertPNM);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Picture source = MakePicture(23, 4, 5);
    const std::string in = dir.File("in.ppm");
    WriteHostFile(in, MakePpm(source));
    for (const char* target : {"ppm:", "pgm:"}) {
        for (bool plain : {false, true}) {
            SCOPED_TRACE(std::string(target) + (plain ? " plain" : " binary"));
            const std::string out = dir.File("im16.pnm");
            std::vector<std::string> args = {kConvertPNM, in, "-depth", "16"};
            if (plain) {
                args.push_back("-compress");
                args.push_back("none");
            }
            args.push_back(target + out);
            ASSERT_EQ(RunTool(args), 0);
            const Bytes file = ReadHostFile(out);
            // Proves that the file really has 16-bit samples; with a maximum of 255 the case would
            // only repeat the 8-bit test.
            ASSERT_NE(AsText(file).find("65535"), std::string::npos);
            // The grey levels the tool computed at 16 bits, as netpbm's own reader brings them to 8.
            const bool grey = target[1] == 'g';
            // Going to 16 bits multiplies an 8-bit sample by 257, and scaling back is exact: 128
            // becomes 32896, and 32896 * 255 / 65535 = 128. The pixmap must therefore equal the
            // source. Grey levels were computed at 16 bits and need not be multiples of 257, so a
            // tool's reduction serves as reference.
            const Picture expected = grey ? ToolToPnm({"/usr/bin/pamdepth", "255", out}, dir) : source;
            ASSERT_GT(expected.width, 0);
            const Decoded d = DecodeAs(grey ? ImageFormatPGM : ImageFormatPPM, file);
            ASSERT_EQ(d.headerStatus, ImgOk);
            ASSERT_EQ(d.pixelStatus, ImgOk);
            EXPECT_EQ(d.picture, expected);
        }
    }
}

TEST(PNMCodec, DamagedFiles)
{
    struct Case {
        const char* what;
        GImageFormat format;
        std::string file;
        GImageStatus header;
        GImageStatus pixels; // when the header read succeeds
    };
    // Binary files that are too short fail already in the header read: P6 2 2 needs 12 bytes and
    // has 11, P4 9 2 needs two rows of 2 bytes and has 3. Text files fail only in the pixel read,
    // where the missing sample is met. A well-formed anymap of another kind is unsupported, while
    // a foreign signature is a bad signature.
    const std::vector<Case> cases = {
        {"empty", ImageFormatPPM, "", ImgReadWriteError, 0},
        {"not an anymap", ImageFormatPPM, "GIF89a", ImgBadSignature, 0},
        {"greymap given to the pixmap codec", ImageFormatPPM, "P5 1 1 255 x", ImgUnsupported, 0},
        {"pixmap given to the bitmap codec", ImageFormatPBM, "P6 1 1 255 xyz", ImgUnsupported, 0},
        {"maximum 0", ImageFormatPGM, "P2 1 1 0 7", ImgInvalidHeader, 0},
        {"maximum 65536", ImageFormatPGM, "P2 1 1 65536 7", ImgInvalidHeader, 0},
        {"two-byte samples cut short", ImageFormatPGM, "P5 2 1 65535 \x01\x02\x03", ImgReadWriteError, 0},
        {"zero width", ImageFormatPPM, "P6 0 1 255 ", ImgInvalidHeader, 0},
        {"width not a number", ImageFormatPPM, "P6 x 1 255 ", ImgInvalidHeader, 0},
        {"sides over the size cap (saturated)", ImageFormatPGM, "P5 99999999999999999999 99999999999 255 ", ImgNoMemory, 0},
        {"header cut short", ImageFormatPGM, "P5 4", ImgReadWriteError, 0},
        {"header cut after the magic", ImageFormatPGM, "P", ImgReadWriteError, 0},
        {"binary samples cut short", ImageFormatPPM, "P6 2 2 255 12345678901", ImgReadWriteError, 0},
        {"binary bitmap cut short", ImageFormatPBM, "P4 9 2 \x01\x02\x03", ImgReadWriteError, 0},
        {"text samples cut short", ImageFormatPPM, "P3 2 1 255 1 2 3 4 5", ImgOk, ImgReadWriteError},
        {"text bitmap cut short", ImageFormatPBM, "P1 3 1 01", ImgOk, ImgReadWriteError},
        {"a sample that is not a number", ImageFormatPGM, "P2 2 1 255 5 x", ImgOk, ImgReadWriteError},
        {"a bitmap sample that is not a digit", ImageFormatPBM, "P1 2 1 0x", ImgOk, ImgReadWriteError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = DecodeAs(c.format, TextPNM(c.file));
        EXPECT_EQ(d.headerStatus, c.header);
        // When the header is refused, the pixel status in the table is only a filler and is not
        // compared.
        if (c.header == ImgOk) {
            EXPECT_EQ(d.pixelStatus, c.pixels);
        }
    }
}

TEST(PNMCodec, WriterRefusals)
{
    const Picture p = MakePicture(20, 20);
    GImageStatus status = 0xFF;
    // The bitmap codec takes no picture at all, whatever the stream's size.
    EncodeAs(ImageFormatPBM, p, true, status);
    EXPECT_EQ(status, ImgCannotWrite);
    // A stream that fills up is a failure, in the header and in the samples.
    for (bool binary : {true, false}) {
        // Ten bytes do not hold even the header, so the failure arises there.
        EncodeAs(ImageFormatPPM, p, binary, status, 10);
        EXPECT_EQ(status, ImgReadWriteError);
        // The header fits into 300 bytes but the 400 samples need at least 400 more, so the
        // failure arises among the samples.
        EncodeAs(ImageFormatPGM, p, binary, status, 300);
        EXPECT_EQ(status, ImgReadWriteError);
    }

    GImageLoaderPPM codec;
    ExpectWriterRefusesBadLayers(codec, 8);
}

TEST(PNMCodec, Thumbnails)
{
    const Picture source = MakePicture(400, 200, 33);
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        GImageStatus status = 0xFF;
        const Bytes file = EncodeAs(ImageFormatPPM, source, binary, status, 1u << 23);
        ASSERT_EQ(status, ImgOk);
        GImageLoaderPPM codec;
        Picture thumb;
        // 400 x 200 fits the box at a quarter of its size, 100 x 50. The loops below show that
        // pixels are picked, every fourth of every fourth row, and not averaged.
        ASSERT_EQ(ReducedCopy(codec, file, 100, 100, thumb), ImgOk);
        ASSERT_EQ(thumb.width, 100);
        ASSERT_EQ(thumb.height, 50);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(thumb.At(x, y), source.At(4 * x, 4 * y)) << x << "," << y;
    }
    // A bitmap 200 x 400 in the same box: 50 x 100.
    std::string pbm = "P4 200 400\n";
    // 200 pixels pack into 25 bytes a row, for 400 rows. In 0x0F the high four bits are 0 and the
    // low four 1, so columns 0 to 3 are white and 4 to 7 black. Sampling every fourth column must
    // then alternate, starting with white; a reversed bit order would swap the two.
    pbm.append(25 * 400, '\x0F');
    GImageLoaderPBM codec;
    Picture thumb;
    ASSERT_EQ(ReducedCopy(codec, TextPNM(pbm), 100, 100, thumb), ImgOk);
    EXPECT_EQ(thumb.width, 50);
    EXPECT_EQ(thumb.height, 100);
    EXPECT_EQ(thumb.At(0, 0), Rgb(255, 255, 255));
    EXPECT_EQ(thumb.At(1, 0), Rgb(0, 0, 0)); // column 4 of each byte 0x0F
}
