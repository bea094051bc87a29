// IFF picture reader: files taken from the outside tools (bit planes with colour maps, deep
// files, masks), the chunky form, ByteRun1 rows, the chunk walk, bodies that end early and the
// refusals of damaged forms.
#include "imageio/GImageLoaderLBM.h"

#include "PNMOracle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pnmoracle;

namespace {

constexpr const char* kPpmToIlbm = "/usr/bin/ppmtoilbm";
constexpr const char* kIlbmToPpm = "/usr/bin/ilbmtoppm";
constexpr const char* kPgmToPbm = "/usr/bin/pgmtopbm";
constexpr const char* kPpmToPgm = "/usr/bin/ppmtopgm";

// One chunk before it is laid out in a form: the data holds neither length nor pad byte, which
// MakeForm adds. The id is copied as it stands, so it must have four characters or everything
// after it shifts.
struct Chunk {
    std::string id;
    Bytes data;
};

// Most significant byte first, as IFF stores its numbers: 0x00000102 is appended as 0, 0, 1, 2.
void PutBE32(Bytes& b, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutBE16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

// A FORM of the type holding the chunks, each padded to an even length.
Bytes MakeForm(const char* type, const std::vector<Chunk>& chunks)
{
    // Four characters are copied whatever the string's length, which is why the chunky type is
    // written "PBM " with its space.
    Bytes body(type, type + 4);
    for (const Chunk& c : chunks) {
        body.insert(body.end(), c.id.begin(), c.id.end());
        // The length leaves the pad byte out: a body of 3 bytes takes 4 + 4 + 3 + 1 = 12 bytes in
        // the form but states 3. A reader has to round it up itself to find the next chunk.
        PutBE32(body, static_cast<std::uint32_t>(c.data.size()));
        body.insert(body.end(), c.data.begin(), c.data.end());
        if (c.data.size() % 2)
            body.push_back(0);
    }
    Bytes out = {'F', 'O', 'R', 'M'};
    // The form's size counts the type and all chunks with their padding, but not the 8 bytes of
    // "FORM" and the size itself.
    PutBE32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The 20 bytes of a bitmap header, with the plane count at 8, masking at 9 and compression at 10.
// As the first chunk its data begins at file offset 12 + 8 = 20, so these three stand at 28, 29
// and 30 of the file, where the tests on outside files look for them.
Chunk Bmhd(unsigned width, unsigned height, unsigned planes, unsigned masking = 0, unsigned compression = 0)
{
    Bytes b;
    PutBE16(b, width);
    PutBE16(b, height);
    PutBE16(b, 0);
    PutBE16(b, 0);
    b.push_back(static_cast<std::uint8_t>(planes));
    b.push_back(static_cast<std::uint8_t>(masking));
    b.push_back(static_cast<std::uint8_t>(compression));
    b.push_back(0);
    PutBE16(b, 0);
    b.push_back(10);
    b.push_back(11);
    PutBE16(b, width);
    PutBE16(b, height);
    return {"BMHD", b};
}

// A colour map whose entry i is (i, 2i, 255 - i).
Chunk Cmap(unsigned entries)
{
    Bytes b;
    // The green sample wraps at 256: entry 200 gets 400 - 256 = 144.
    for (unsigned i = 0; i < entries; ++i)
        b.insert(b.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(2 * i), static_cast<std::uint8_t>(255 - i)});
    return {"CMAP", b};
}

// The pixel that entry i of Cmap must decode to, with the same wrap of green; the two have to
// change together. The index may not pass 255, or the blue value goes below zero.
std::uint32_t Entry(unsigned i)
{
    return Rgb(i, (2 * i) & 255, 255 - i);
}

// Each call has a codec of its own, so no palette or position of one case reaches the next.
Decoded DecodeLbm(const Bytes& bytes)
{
    GImageLoaderLBM codec;
    return Decode(codec, bytes);
}

} // namespace

TEST(LBMCodec, IdentityAndNoWriting)
{
    GImageLoaderLBM codec;
    EXPECT_EQ(codec.GetFormat(), ImageFormatLBM);
    EXPECT_EQ(std::string(codec.GetName().c_str()), "Amiga Interchange Format");
    EXPECT_EQ(std::string(codec.GetExtensions().c_str()), "lbm;iff");
    EXPECT_FALSE(codec.IsWritable());
    EXPECT_FALSE(codec.HasSaveParams());
    GImageStatus status = 0xFF;
    // A refused write must both give no bytes and set the status.
    EXPECT_TRUE(Encode(codec, MakePicture(2, 2), status).empty());
    EXPECT_EQ(status, ImgCannotWrite);
}

// Each picture is turned into a file by ppmtoilbm, whose header bytes are checked first to show
// that the options took effect. The decoded result is then held against the source picture and
// against what ilbmtoppm makes of the same file, which is possible because the format loses
// nothing.
TEST(LBMCodec, ReadsNetpbmFiles)
{
    PNMORACLE_REQUIRE(kPpmToIlbm);
    PNMORACLE_REQUIRE(kIlbmToPpm);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // The planes and compression are the values expected in the file's header; the colour mode is
    // what the codec must report, 100 + planes with a colour map and 24 for deep files.
    struct Case {
        std::string what;
        Picture picture;
        std::vector<std::string> options;
        int planes;
        int compression;
        std::uint16_t colorMode;
    };
    std::vector<Case> cases;
    // Pictures of 2^n colours at most, in n planes, ByteRun1 and raw.
    for (int planes = 1; planes <= 8; ++planes) {
        // Four values per channel make at most 64 colours, which fit in 6 planes; two make at most
        // 8, which fit in 3. The 0 marks one and two planes, where even 8 colours are too many and
        // the pixels are reduced further below.
        const int levels = planes >= 6 ? 4 : planes >= 3 ? 2 : 0;
        Picture p = levels ? MakePicture(37, 7, 70 + planes, levels) : MakePicture(37, 7, 70 + planes, 2);
        // One colour byte becomes 0xFF or 0 by its own top bit. With two planes the lowest byte is
        // also 0xFF wherever i is no multiple of 3, which makes up to 2 x 2 colours: pixel 4 with
        // the top bit set becomes 0xFFFF00FF.
        if (planes < 3) {
            // Two colours for one plane, four for two.
            for (std::size_t i = 0; i < p.pixels.size(); ++i)
                p.pixels[i] = (p.pixels[i] & 0x00800000u ? 0xFF0000u : 0) | (planes == 2 && (i % 3) ? 0xFFu : 0) | 0xFF000000u;
        }
        // Fixing the plane count keeps a picture of few colours from being written with fewer
        // planes than the case is about.
        const std::vector<std::string> fixed = {"-maxplanes", "8", "-fixplanes", std::to_string(planes)};
        for (bool raw : {false, true}) {
            std::vector<std::string> options = fixed;
            if (raw)
                options.push_back("-nocompress");
            cases.push_back({std::to_string(planes) + (raw ? " planes raw" : " planes ByteRun1"), p, options, planes,
                             raw ? 0 : 1, static_cast<std::uint16_t>(100 + planes)});
        }
    }
    const Picture deep = MakePicture(41, 9, 90);
    cases.push_back({"deep, ByteRun1", deep, {}, 24, 1, 24});
    cases.push_back({"deep, raw", deep, {"-nocompress"}, 24, 0, 24});
    // Six pixels have at most six colours and would fit a colour map, so the deep form has to be
    // forced. A row of 3 pixels also leaves 13 unused bits in each plane's 16-bit word.
    cases.push_back({"deep, forced, odd width", MakePicture(3, 2, 91, 2), {"-24force"}, 24, 1, 24});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string in = dir.File("in.ppm");
        const std::string out = dir.File("nb.iff");
        WriteHostFile(in, MakePpm(c.picture));
        std::vector<std::string> args = {kPpmToIlbm};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(in);
        ASSERT_EQ(RunTool(args, "", out), 0);
        const Bytes file = ReadHostFile(out);
        // The form head, the chunk head and the bitmap header take 12 + 8 + 20 = 40 bytes, so the
        // indexing below stays inside the file.
        ASSERT_GE(file.size(), 40u);
        EXPECT_EQ(file[28], c.planes);
        EXPECT_EQ(file[30], c.compression);
        const Decoded d = DecodeLbm(file);
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.colorMode, c.colorMode);
        EXPECT_EQ(d.picture, c.picture);
        // The outside reader confirms that the file itself holds the picture, apart from what the
        // codec makes of it.
        EXPECT_EQ(d.picture, ToolToPnm({kIlbmToPpm, out}, dir));
    }
}

// The picture's own brightness, cut at a threshold, serves as the mask, so the mask planes hold
// real data. A reader that took them for colour planes would read every row after the first from
// the wrong place.
TEST(LBMCodec, ReadsNetpbmMaskedFiles)
{
    PNMORACLE_REQUIRE(kPpmToIlbm);
    PNMORACLE_REQUIRE(kPpmToPgm);
    PNMORACLE_REQUIRE(kPgmToPbm);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // Masking 1: a mask plane follows the colour planes of every row and is passed over.
    const Picture picture = MakePicture(37, 5, 95, 2);
    const std::string in = dir.File("in.ppm"), pgm = dir.File("m.pgm"), mask = dir.File("m.pbm");
    WriteHostFile(in, MakePpm(picture));
    ASSERT_EQ(RunTool({kPpmToPgm, in}, "", pgm), 0);
    ASSERT_EQ(RunTool({kPgmToPbm, "-threshold", pgm}, "", mask), 0);
    for (const char* compression : {"-compress", "-nocompress"}) {
        SCOPED_TRACE(compression);
        const std::string out = dir.File("masked.iff");
        // Three fixed planes hold the at most 8 colours of a picture with two values per channel.
        ASSERT_EQ(RunTool({kPpmToIlbm, "-maxplanes", "8", "-fixplanes", "3", compression, "-maskfile", mask, in}, "", out), 0);
        const Bytes file = ReadHostFile(out);
        ASSERT_GE(file.size(), 40u);
        EXPECT_EQ(file[29], 1); // masking
        const Decoded d = DecodeLbm(file);
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        // The whole picture has to come back, including the pixels the mask leaves out.
        EXPECT_EQ(d.picture, picture);
    }
}

TEST(LBMCodec, PlanesAndChunkyRows)
{
    struct Case {
        const char* what;
        Bytes file;
        std::vector<std::uint32_t> expected;
        std::uint16_t colorMode;
    };
    // 17 pixels, 4 planes: rows of 4 x 4 bytes (each plane row word-aligned). Pixel 0 has the
    // value 1 + 8 = 9, pixel 16 the value 2 + 4 = 6, the rest 0.
    const Bytes planes17 = {0x80, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0x80, 0, 0x80, 0, 0, 0};
    // Pixel 16 is the top bit of the third byte of a plane's row, so it tests that 17 pixels take
    // 4 bytes per plane and not 3.
    std::vector<std::uint32_t> expected17(17, Entry(0));
    expected17[0] = Entry(9);
    expected17[16] = Entry(6);
    // 24 planes, one pixel: bits 0-7 red, 8-15 green, 16-23 blue; planes 0 and 9 and 23 set.
    Bytes deep(24 * 2, 0);
    // A plane row of one pixel is a 2-byte word, so plane n begins at byte 2n. Plane 0 is bit 0 of
    // red (1), plane 9 bit 1 of green (2) and plane 23 bit 7 of blue (128), together Rgb(1, 2,
    // 128).
    deep[0 * 2] = 0x80;
    deep[9 * 2] = 0x80;
    deep[23 * 2] = 0x80;
    // In the five-plane case only the last plane has bits, 0xC0, so both pixels get index 16, one
    // past a map of 16 entries. The 9s in the chunky rows are pad bytes that may not show up as
    // pixels. With a mask every row is 2 bytes of plane and 2 of mask: the last row has only its
    // mask bit set and so gives index 0. The longer header has 23 bytes, so its extra bytes and
    // its pad byte must both be skipped.
    const std::vector<Case> cases = {
        {"17 pixels in 4 planes", MakeForm("ILBM", {Bmhd(17, 1, 4), Cmap(16), {"BODY", planes17}}), expected17, 104},
        {"indices beyond the colour map are black",
         MakeForm("ILBM", {Bmhd(2, 1, 5), Cmap(16), {"BODY", {0x00, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0}}}),
         {Entry(16) & 0xFF000000u, Entry(16) & 0xFF000000u}, 105},
        {"24 planes", MakeForm("ILBM", {Bmhd(1, 1, 24), {"BODY", deep}}), {Rgb(1, 2, 128)}, 24},
        {"chunky 8 bits, rows of even length", MakeForm("PBM ", {Bmhd(3, 2, 8), Cmap(256), {"BODY", {1, 2, 3, 9, 4, 5, 6, 9}}}),
         {Entry(1), Entry(2), Entry(3), Entry(4), Entry(5), Entry(6)}, 108},
        {"chunky 24 planes: red, green, blue", MakeForm("PBM ", {Bmhd(1, 2, 24), {"BODY", {1, 2, 3, 9, 4, 5, 6, 9}}}),
         {Rgb(1, 2, 3), Rgb(4, 5, 6)}, 24},
        {"mask plane passed over",
         MakeForm("ILBM", {Bmhd(1, 3, 1, 1), Cmap(2), {"BODY", {0x80, 0, 0x00, 0, 0x80, 0, 0x00, 0, 0x00, 0, 0x80, 0}}}),
         {Entry(1), Entry(1), Entry(0)}, 101},
        {"chunks before the body: ANNO, CAMG, an odd one",
         MakeForm("PBM ", {Bmhd(1, 1, 8), {"ANNO", {'h', 'i', '!'}}, {"CAMG", {0, 0, 0x08, 0}}, Cmap(8), {"BODY", {5, 0}}}),
         {Entry(5)}, 108},
        {"no colour map: black", MakeForm("PBM ", {Bmhd(1, 1, 8), {"BODY", {5, 0}}}), {Rgb(0, 0, 0)}, 108},
        {"longer bitmap header", MakeForm("PBM ", {{"BMHD", [] { Bytes b = Bmhd(1, 1, 8).data; b.resize(23, 7); return b; }()}, Cmap(8), {"BODY", {5, 0}}}),
         {Entry(5)}, 108},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = DecodeLbm(c.file);
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.colorMode, c.colorMode);
        // Only the pixels are compared, row after row, since the cases state no size of their own.
        EXPECT_EQ(d.picture.pixels, c.expected);
    }
}

TEST(LBMCodec, ByteRun1Rows)
{
    // Chunky rows of 4 bytes (3 pixels and a pad byte), two rows.
    struct Case {
        const char* what;
        Bytes body;
        std::vector<unsigned> expected; // colour-map indices, 0 also where nothing was decoded
    };
    // A header n up to 127 is followed by n + 1 literal bytes, and one above 128 repeats the next
    // byte 257 - n times. In the first case 01 gives 1 and 2, FF gives 3 twice and fills the row's
    // pad byte, and FD gives four 4s for the second row. In the third, F9 asks for eight 6s but
    // the row takes four and the rest is dropped. In the last, 05 announces six bytes where one is
    // left, so the next row starts right after that header.
    const std::vector<Case> cases = {
        {"literal and run", {0x01, 1, 2, 0xFF, 3, 0xFD, 4}, {1, 2, 3, 4, 4, 4}},
        {"128 between runs is passed over", {0xFF, 7, 0x80, 0xFF, 8, 0xFD, 9}, {7, 7, 8, 9, 9, 9}},
        {"a run is cut at the row's end", {0xF9, 6, 0xFD, 5}, {6, 6, 6, 5, 5, 5}},
        {"a literal longer than the rest of the row ends it unread",
         {0x02, 1, 2, 3, 0x05, 0xFD, 4}, {1, 2, 3, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row's fourth byte is padding, which is why the expected lists have three indices for
        // each row.
        const Decoded d = DecodeLbm(MakeForm("PBM ", {Bmhd(3, 2, 8, 0, 1), Cmap(16), {"BODY", c.body}}));
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        std::vector<std::uint32_t> expected;
        for (unsigned i : c.expected)
            expected.push_back(Entry(i));
        EXPECT_EQ(d.picture.pixels, expected);
    }
}

TEST(LBMCodec, BodyBoundsAndTheChunkWalk)
{
    struct Case {
        const char* what;
        Bytes file;
        std::vector<std::uint32_t> expected;
    };
    const std::uint32_t none = 0; // rows the data did not reach stay as the framework zeroed them
    // Entry(0) and none tell two situations apart. A row the data reaches only in part is
    // completed with index 0 and goes through the colour map: the raw body 1, 2, 3 gives the rows
    // (1, 2) and (3, 0). A row that is not reached at all is never written and keeps its zeroes.
    const std::vector<Case> cases = {
        // The body's length bounds the rows: the bytes of the next chunk are not pixels.
        {"raw body shorter than its rows",
         MakeForm("PBM ", {Bmhd(2, 3, 8), Cmap(16), {"BODY", {1, 2, 3}}, {"ANNO", {9, 9, 9, 9}}}),
         {Entry(1), Entry(2), Entry(3), Entry(0), none, none}},
        {"ByteRun1 body ending inside a run's header",
         MakeForm("PBM ", {Bmhd(2, 3, 8, 0, 1), Cmap(16), {"BODY", {0xFF, 4, 0xFF}}, {"ANNO", {9, 9}}}),
         {Entry(4), Entry(4), Entry(0), Entry(0), none, none}},
        {"ByteRun1 body ending inside a literal",
         MakeForm("PBM ", {Bmhd(2, 3, 8, 0, 1), Cmap(16), {"BODY", {0x01, 4, 5, 0x01, 6}}}),
         {Entry(4), Entry(5), Entry(6), Entry(0), none, none}},
        {"file ending inside the body",
         [] {
             Bytes f = MakeForm("PBM ", {Bmhd(2, 3, 8), Cmap(16), {"BODY", {1, 2, 3, 4, 5, 6}}});
             // The chunk still states 6 bytes but only 1, 2 and 3 remain, so here the end of the
             // file bounds the rows and not the stated length.
             f.resize(f.size() - 3);
             return f;
         }(),
         {Entry(1), Entry(2), Entry(3), Entry(0), none, none}},
        // The walk goes on after the body's (padded) length, not where decoding stopped: a
        // second body is found and decoded.
        {"walk resumes after a body with spare bytes",
         MakeForm("PBM ", {Bmhd(2, 1, 8), Cmap(16), {"BODY", {1, 1, 7, 7, 7}}, {"BODY", {2, 3}}}),
         {Entry(2), Entry(3)}},
        {"colour map after the body does not change it",
         MakeForm("PBM ", {Bmhd(1, 1, 8), Cmap(16), {"BODY", {5, 0}}, {"CMAP", Bytes(48, 0)}}), {Entry(5)}},
        {"no body: black", MakeForm("PBM ", {Bmhd(1, 2, 8), Cmap(16)}), {none, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = DecodeLbm(c.file);
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.picture.pixels, c.expected);
    }
}

// The header read finds the damage in the form head and the bitmap header; a damaged colour map is
// found only by the pixel read.
TEST(LBMCodec, DamagedForms)
{
    struct Case {
        const char* what;
        Bytes file;
        GImageStatus header;
        GImageStatus pixels;
    };
    // The smallest whole file, two rows of one 2-byte plane. The damaged files below are cut from
    // it by offset: the form head is bytes 0 to 11 and the bitmap header's data bytes 20 to 39.
    const Bytes good = MakeForm("ILBM", {Bmhd(2, 2, 1), Cmap(2), {"BODY", Bytes(4, 0)}});
    Bytes cutForm = good;
    cutForm.resize(10);
    Bytes cutBmhd = good;
    // Ten of the header's twenty bytes remain.
    cutBmhd.resize(30);
    Bytes wrongMagic = good;
    wrongMagic[3] = 'X';
    const std::vector<Case> cases = {
        {"good", good, ImgOk, ImgOk},
        {"empty", {}, ImgReadWriteError, 0},
        {"not a FORM", wrongMagic, ImgBadSignature, 0},
        {"cut inside the form head", cutForm, ImgInvalidHeader, 0},
        {"another form type", MakeForm("ACBM", {Bmhd(2, 2, 1)}), ImgUnsupported, 0},
        {"first chunk not BMHD", MakeForm("ILBM", {Cmap(2), Bmhd(2, 2, 1)}), ImgInvalidHeader, 0},
        {"bitmap header of 18 bytes", MakeForm("ILBM", {{"BMHD", Bytes(18, 1)}}), ImgInvalidHeader, 0},
        {"bitmap header cut", cutBmhd, ImgInvalidHeader, 0},
        {"zero width", MakeForm("ILBM", {Bmhd(0, 2, 1)}), ImgInvalidHeader, 0},
        {"zero planes", MakeForm("ILBM", {Bmhd(2, 2, 0)}), ImgInvalidHeader, 0},
        {"9 planes", MakeForm("ILBM", {Bmhd(2, 2, 9)}), ImgInvalidHeader, 0},
        {"32 planes", MakeForm("ILBM", {Bmhd(2, 2, 32)}), ImgInvalidHeader, 0},
        {"compression 2", MakeForm("ILBM", {Bmhd(2, 2, 1, 0, 2)}), ImgUnsupported, 0},
        {"colour map cut short", [] {
             // The map of 4 entries has 12 bytes and is the last chunk, so 7 of them remain. The
             // bitmap header before it is whole, hence the good header status and the failure at
             // the pixels.
             Bytes f = MakeForm("ILBM", {Bmhd(2, 2, 1), Cmap(4)});
             f.resize(f.size() - 5);
             return f;
         }(), ImgOk, ImgInvalidHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = DecodeLbm(c.file);
        EXPECT_EQ(d.headerStatus, c.header);
        // Where the header read fails, the pixel status is not compared; the 0 in those rows only
        // fills the field.
        if (c.header == ImgOk) {
            EXPECT_EQ(d.pixelStatus, c.pixels);
        }
    }
}

TEST(LBMCodec, Thumbnails)
{
    // A chunky 200 x 400 picture whose pixel (x, y) has the index (x + 3y) mod 256.
    Bytes rows;
    // Rows of 200 bytes are even already, so no pad bytes are needed between them.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 200; ++x)
            rows.push_back(static_cast<std::uint8_t>(x + 3 * y));
    GImageLoaderLBM codec;
    for (unsigned compression : {0u, 1u}) {
        SCOPED_TRACE(compression);
        Bytes body;
        if (compression == 0) {
            body = rows;
        } else {
            // The header byte 99 stands for 100 literal bytes, so each row of 200 is exactly two
            // literals. A literal that ran over a row's end would not be read as meant.
            for (std::size_t at = 0; at < rows.size(); at += 100) {
                body.push_back(99);
                body.insert(body.end(), rows.begin() + static_cast<long>(at), rows.begin() + static_cast<long>(at + 100));
            }
        }
        const Bytes file = MakeForm("PBM ", {Bmhd(200, 400, 8, 0, compression), Cmap(256), {"BODY", body}});
        Picture thumb;
        // 400 rows into 100 set the scale at a quarter, which makes the width 50.
        ASSERT_EQ(ReducedCopy(codec, file, 100, 100, thumb), ImgOk);
        ASSERT_EQ(thumb.width, 50);
        ASSERT_EQ(thumb.height, 100);
        // The reduced pixel (x, y) is the source pixel (4x, 4y), whose index is 4x + 3 * 4y. An
        // average of the 4 x 4 block would give other colours.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 50; ++x)
                ASSERT_EQ(thumb.At(x, y), Entry((4 * x + 12 * y) & 255)) << x << "," << y;
    }
    // Without a body the reduced copy is black.
    Picture thumb;
    ASSERT_EQ(ReducedCopy(codec, MakeForm("PBM ", {Bmhd(4, 2, 8), Cmap(2)}), 2, 2, thumb), ImgOk);
    // 4 x 2 into 2 x 2 halves both sides: 2 x 1.
    ASSERT_EQ(thumb.width, 2);
    ASSERT_EQ(thumb.height, 1);
    EXPECT_EQ(thumb.pixels, (std::vector<std::uint32_t>{0, 0}));
}
