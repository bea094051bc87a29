// ICO codec: round trips with alpha, icons built here entry by entry (every depth, masks, the
// entry chosen among several, damaged directories), and icons of the outside tools (pamtowinicon
// with bitmap and PNG entries, icotool, ImageMagick) both ways.
#include "imageio/GImageLoaderICO.h"

#include "PNMOracle.h"
#include "imageio/CxKit.h"
#include "imageio/GImageLoaderPNG.h"
#include "imageio/GImageLoaderPool.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace pnmoracle;

namespace {

constexpr const char* kConvertIco = "/usr/bin/convert";
constexpr const char* kPamToWinIcon = "/usr/bin/pamtowinicon";
constexpr const char* kWinIconToPam = "/usr/bin/winicontopam";
constexpr const char* kIcoTool = "/usr/bin/icotool";
constexpr const char* kPnmToPng = "/usr/bin/pnmtopng";

void Put16Ico(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32Ico(Bytes& b, std::uint32_t v)
{
    Put16Ico(b, v & 0xFFFF);
    Put16Ico(b, v >> 16);
}

// An 8 x 8 8-bit grey PNG of the value 0x80, its chunks with their CRCs; with noisyData its image
// data are bytes that do not inflate (the chunk's CRC still right).
Bytes GreyPngIco(bool noisyData)
{
    const auto chunk = [](Bytes& png, const char* type, const Bytes& data) {
        for (int k = 3; k >= 0; --k)
            png.push_back(static_cast<std::uint8_t>(data.size() >> (8 * k)));
        Bytes typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        png.insert(png.end(), typed.begin(), typed.end());
        const auto crc = static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size())));
        for (int k = 3; k >= 0; --k)
            png.push_back(static_cast<std::uint8_t>(crc >> (8 * k)));
    };
    Bytes raw;
    for (int y = 0; y < 8; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), 8, 0x80);
    }
    Bytes data(compressBound(static_cast<uLong>(raw.size())));
    uLongf size = static_cast<uLongf>(data.size());
    compress(data.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    data.resize(size);
    if (noisyData)
        data.assign(data.size(), 0x5A);
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    chunk(png, "IHDR", {0, 0, 0, 8, 0, 0, 0, 8, 8, 0, 0, 0, 0});
    chunk(png, "IDAT", data);
    chunk(png, "IEND", {});
    return png;
}

// One bitmap entry: indices (1 to 8 bits) or 0xAARRGGBB values (16, 24, 32 bits), rows top-down;
// masked pixels get a 1 in the AND mask.
struct BitmapEntry {
    int width = 0, height = 0, bits = 8;
    std::vector<std::uint32_t> table;  // 0x00RRGGBB
    std::vector<std::uint32_t> values;
    std::vector<bool> masked;
    bool withMask = true;
};

Bytes EntryBytes(const BitmapEntry& e)
{
    Bytes out;
    Put32Ico(out, 40);
    Put32Ico(out, static_cast<std::uint32_t>(e.width));
    Put32Ico(out, static_cast<std::uint32_t>(e.height * 2));
    Put16Ico(out, 1);
    Put16Ico(out, static_cast<std::uint32_t>(e.bits));
    for (int i = 0; i < 6; ++i)
        Put32Ico(out, i == 4 ? static_cast<std::uint32_t>(e.table.size()) : 0);
    for (std::uint32_t c : e.table)
        Put32Ico(out, c);
    const std::size_t stride = (static_cast<std::size_t>(e.width) * e.bits + 31) / 32 * 4;
    for (int y = e.height - 1; y >= 0; --y) {
        Bytes row(stride, 0);
        for (int x = 0; x < e.width; ++x) {
            const std::uint32_t v = e.values[static_cast<std::size_t>(y) * e.width + x];
            switch (e.bits) {
            case 1: row[x / 8] |= static_cast<std::uint8_t>(v << (7 - x % 8)); break;
            case 4: row[x / 2] |= static_cast<std::uint8_t>((x & 1) ? v : v << 4); break;
            case 8: row[x] = static_cast<std::uint8_t>(v); break;
            case 16: {
                const std::uint32_t p = (v >> 19 & 31) << 10 | (v >> 11 & 31) << 5 | (v >> 3 & 31);
                row[2 * x] = static_cast<std::uint8_t>(p);
                row[2 * x + 1] = static_cast<std::uint8_t>(p >> 8);
                break;
            }
            default:
                for (int c = 0; c < e.bits / 8; ++c)
                    row[static_cast<std::size_t>(x) * (e.bits / 8) + c] = static_cast<std::uint8_t>(v >> (8 * c));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    if (!e.withMask)
        return out;
    const std::size_t maskStride = (static_cast<std::size_t>(e.width) + 31) / 32 * 4;
    for (int y = e.height - 1; y >= 0; --y) {
        Bytes row(maskStride, 0);
        for (int x = 0; x < e.width; ++x)
            if (!e.masked.empty() && e.masked[static_cast<std::size_t>(y) * e.width + x])
                row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

Bytes MakeIco(const std::vector<Bytes>& entries, std::uint32_t reserved = 0, std::uint32_t type = 1)
{
    Bytes out;
    Put16Ico(out, reserved);
    Put16Ico(out, type);
    Put16Ico(out, static_cast<std::uint32_t>(entries.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const Bytes& e : entries) {
        // The directory's own size fields are left 0: readers take sizes from the entries.
        for (int i = 0; i < 4; ++i)
            out.push_back(0);
        Put16Ico(out, 1);
        Put16Ico(out, 0);
        Put32Ico(out, static_cast<std::uint32_t>(e.size()));
        Put32Ico(out, offset);
        offset += static_cast<std::uint32_t>(e.size());
    }
    for (const Bytes& e : entries)
        out.insert(out.end(), e.begin(), e.end());
    return out;
}

// A picture with alpha: opaque, fully transparent and half transparent pixels.
Picture WithAlpha(int width, int height)
{
    Picture p = MakePicture(width, height, 4);
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        const std::uint32_t alpha = i % 5 == 0 ? 0 : i % 7 == 0 ? 128 : 255;
        p.pixels[i] = (p.pixels[i] & 0xFFFFFFu) | alpha << 24;
    }
    return p;
}

Picture Channel(const Picture& p, int shift)
{
    Picture out{p.width, p.height, {}};
    for (std::uint32_t v : p.pixels) {
        const unsigned c = v >> shift & 255;
        out.pixels.push_back(Rgb(c, c, c));
    }
    return out;
}

Picture ColoursIco(Picture p)
{
    for (auto& v : p.pixels)
        v &= 0xFFFFFFu;
    return p;
}

class IcoTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.Ok()); }

    std::string Write(const Bytes& bytes, const std::string& name = "icon.ico")
    {
        const std::string path = m_dir.File(name);
        WriteHostFile(path, bytes);
        return path;
    }

    FileResult Load(const std::string& path)
    {
        GImageLoaderICO codec;
        return DecodeFile(codec, path);
    }

    TempDir m_dir;
};

TEST_F(IcoTest, RoundTripKeepsPixelsAndAlpha)
{
    const Picture picture = WithAlpha(21, 13);
    const std::string path = m_dir.File("ours.ico");
    GImageLoaderICO codec;
    ASSERT_EQ(EncodeFile(codec, picture, path, 96, 96), ImgOk);

    // The kit's picture holds every pixel with its alpha.
    const std::unique_ptr<CxKitPicture> kit = CxKitPicture::Decode(WinName(path), KitTypeIco);
    ASSERT_TRUE(kit && kit->IsValid());
    EXPECT_EQ(kit->GetDepth(), 32);
    EXPECT_EQ(Picture({kit->GetWidth(), kit->GetHeight(), kit->GetPixels()}), picture);

    // The codec delivers every pixel with its alpha.
    const FileResult r = Load(path);
    ASSERT_EQ(r.pixels, ImgOk);
    EXPECT_EQ(r.picture, picture);
    EXPECT_EQ(r.colorMode, 32); // 32 bits a pixel: the depth, as other codecs give theirs

    if (lwtest::OutsidePresent(HaveTool(kConvertIco), kConvertIco)) {
        EXPECT_EQ(ToolToPnm({kConvertIco, path, "-alpha", "extract", "pgm:-"}, m_dir), Channel(picture, 24));
        const Picture colours = ToolToPnm({kConvertIco, path, "-alpha", "off", "ppm:-"}, m_dir);
        EXPECT_EQ(colours, Opaque(picture));
    }
    if (lwtest::OutsidePresent(HaveTool(kIcoTool), kIcoTool)) {
        const std::string listing = m_dir.File("list.txt");
        ASSERT_EQ(RunTool({kIcoTool, "-l", path}, "", listing), 0);
        const Bytes text = ReadHostFile(listing);
        EXPECT_NE(std::string(text.begin(), text.end()).find("--width=21 --height=13 --bit-depth=32"),
                  std::string::npos);
    }
}

TEST_F(IcoTest, EveryDepthWithItsMask)
{
    const std::vector<std::uint32_t> table = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080,
                                              0x123456, 0x654321, 0xAAAAAA, 0x111111, 0x222222, 0x333333,
                                              0x444444, 0x555555, 0x666666, 0x777777};
    struct Case {
        int bits;
        std::uint16_t colorMode;
    };
    for (const Case c : {Case{1, 101}, Case{4, 104}, Case{8, 108}, Case{16, 16}, Case{24, 32}}) {
        SCOPED_TRACE(c.bits);
        BitmapEntry e;
        e.width = 11;
        e.height = 5;
        e.bits = c.bits;
        std::vector<std::uint32_t> expected;
        for (int i = 0; i < e.width * e.height; ++i) {
            const bool masked = i % 4 == 1;
            e.masked.push_back(masked);
            if (c.bits <= 8) {
                const std::uint32_t index = static_cast<std::uint32_t>(i) % (c.bits == 1 ? 2 : 16);
                e.values.push_back(index);
                expected.push_back(masked ? 0 : table[index]);
            } else {
                const std::uint32_t v = c.bits == 16 ? (i * 8u % 256) << 16 | 0x00F800u : 0x102030u * (i % 8);
                e.values.push_back(v);
                // Five bits a channel widen by repeating their top bits.
                const auto widen = [](std::uint32_t c8) { return (c8 >> 3) << 3 | (c8 >> 3) >> 2; };
                const std::uint32_t read =
                    c.bits == 16 ? widen(v >> 16 & 255) << 16 | widen(v >> 8 & 255) << 8 | widen(v & 255) : v;
                expected.push_back(masked ? 0 : read);
            }
        }
        if (c.bits <= 8)
            e.table.assign(table.begin(), table.begin() + (c.bits == 1 ? 2 : 16));
        const FileResult r = Load(Write(MakeIco({EntryBytes(e)})));
        ASSERT_EQ(r.header, ImgOk);
        ASSERT_EQ(r.pixels, ImgOk);
        EXPECT_EQ(r.colorMode, c.colorMode);
        EXPECT_EQ(ColoursIco(r.picture), (Picture{11, 5, expected}));
    }
}

TEST_F(IcoTest, ThirtyTwoBitEntriesTakeAlphaOrTheirMask)
{
    BitmapEntry e;
    e.width = 2;
    e.height = 1;
    e.bits = 32;
    e.masked = {false, true};
    // Alpha in the entry: the mask is ignored.
    e.values = {0xFF112233u, 0x00445566u};
    Picture r = Load(Write(MakeIco({EntryBytes(e)}))).picture;
    EXPECT_EQ(r, (Picture{2, 1, {0xFF112233u, 0x00445566u}}));
    // Alpha 0 everywhere (an old-style icon): opaque but for the mask.
    e.values = {0x00112233u, 0x00445566u};
    e.masked = {true, false};
    r = Load(Write(MakeIco({EntryBytes(e)}))).picture;
    EXPECT_EQ(r, (Picture{2, 1, {0, 0xFF445566u}}));
}

TEST_F(IcoTest, ReadsTheLargestEntryThenTheDeepest)
{
    const auto entry = [](int side, int bits, std::uint32_t colour) {
        BitmapEntry e;
        e.width = e.height = side;
        e.bits = bits;
        if (bits <= 8) {
            e.table = {colour};
            e.values.assign(static_cast<std::size_t>(side) * side, 0);
        } else {
            e.values.assign(static_cast<std::size_t>(side) * side, colour);
        }
        return EntryBytes(e);
    };
    const Bytes icon = MakeIco({entry(16, 32, 0xFF0000FFu), entry(32, 4, 0x00FF00), entry(32, 8, 0x00FFFF),
                                entry(24, 24, 0x0000FF)});
    const FileResult r = Load(Write(icon));
    ASSERT_EQ(r.pixels, ImgOk);
    EXPECT_EQ(r.picture.width, 32);
    EXPECT_EQ(r.colorMode, 108);
    EXPECT_EQ(ColoursIco(r.picture).At(5, 5), 0x00FFFFu);
}

TEST_F(IcoTest, RefusesDamagedDirectoriesAndEntries)
{
    BitmapEntry e;
    e.width = e.height = 4;
    e.bits = 24;
    e.values.assign(16, 0x445566u);
    const Bytes good = MakeIco({EntryBytes(e)});
    Bytes outside = good;
    outside[6 + 12] = 0xFF; // the entry's offset past the end
    Bytes cut = good;
    cut.resize(good.size() - 40); // inside the XOR image
    Bytes noCount = good;
    noCount[4] = 0;
    struct Case {
        const char* what;
        Bytes bytes;
        GImageStatus status;
    };
    const Case cases[] = {
        {"sound", good, ImgOk},
        {"reserved not 0", MakeIco({EntryBytes(e)}, 1), ImgBadSignature},
        {"a cursor", MakeIco({EntryBytes(e)}, 0, 2), ImgBadSignature},
        {"no entries", noCount, ImgBadSignature},
        {"entry outside the file", outside, ImgBadSignature},
        {"entry cut short", cut, ImgBadSignature},
        {"directory cut short", Bytes(good.begin(), good.begin() + 12), ImgBadSignature},
        {"a PNG file", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13}, ImgBadSignature},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GImageLoaderICO codec;
        EXPECT_EQ(DecodeFile(codec, Write(c.bytes)).header, c.status);
    }
    // A missing mask leaves the pixels opaque.
    e.withMask = false;
    const FileResult r = Load(Write(MakeIco({EntryBytes(e)})));
    ASSERT_EQ(r.pixels, ImgOk);
    EXPECT_EQ(ColoursIco(r.picture).At(3, 3), 0x445566u);
}

// Entries that cannot hold what they declare (a bitmap of 16000 x 16000 in 100 bytes, XOR rows cut
// short, a PNG claiming more pixels than its bytes can pack), entries of a kind not read, and
// entries that fail while decoding: each is passed over for the best entry that reads.
TEST_F(IcoTest, LyingOrDamagedEntriesGiveWayToTheBestGoodOne)
{
    const auto solid = [](int side, std::uint32_t colour) {
        BitmapEntry e;
        e.width = e.height = side;
        e.bits = 24;
        e.values.assign(static_cast<std::size_t>(side) * side, colour);
        return EntryBytes(e);
    };
    const auto patch32 = [](Bytes b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        return b;
    };
    const Bytes good4 = solid(4, 0x445566u);
    const Bytes good2 = solid(2, 0x112233u);
    // A bitmap header claiming 16000 x 16000 over the bytes of a 4 x 4 entry.
    Bytes huge = patch32(patch32(good4, 4, 16000), 8, 32000);
    huge.resize(100);
    // An 8 x 8 entry whose XOR rows end halfway.
    Bytes cut8 = solid(8, 0x778899u);
    cut8.resize(40 + 8 * 24 / 2);
    // An 8 x 8 entry with run-length compression, which icons do not use.
    const Bytes compressed8 = patch32(solid(8, 0x778899u), 16, 1);
    // A PNG entry whose header claims 8 x 8 and whose data is noise: it fails while decoding.
    Bytes damagedPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                        0, 0, 0, 8, 0, 0, 0, 8, 8, 2, 0, 0, 0, 0x12, 0x34, 0x56, 0x78};
    damagedPng.resize(200, 0x5A);
    // A sound PNG entry cut inside its image data.
    Bytes cutPng = GreyPngIco(false);
    cutPng.resize(cutPng.size() - 20);
    // A PNG header claiming 2000 x 2000 in 33 bytes.
    Bytes hugePng(damagedPng.begin(), damagedPng.begin() + 33);
    hugePng[18] = hugePng[22] = 0x07;
    hugePng[19] = hugePng[23] = 0xD0;
    struct Case {
        const char* what;
        std::vector<Bytes> entries;
        int side; // 0: refused
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"lying bitmap first", {huge, good4}, 4, 0x445566u},
        {"lying bitmap last", {good2, good4, huge}, 4, 0x445566u},
        {"XOR rows cut short", {good4, cut8}, 4, 0x445566u},
        {"compressed bitmap", {compressed8, good2}, 2, 0x112233u},
        {"PNG failing to decode", {damagedPng, good2}, 2, 0x112233u},
        {"PNG cut inside its data", {cutPng, good2}, 2, 0x112233u},
        {"sound PNG", {GreyPngIco(false), good2}, 8, 0x808080u},
        {"PNG claiming more than its bytes", {hugePng, good4}, 4, 0x445566u},
        {"nothing readable", {huge, cut8, damagedPng}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileResult r = Load(Write(MakeIco(c.entries)));
        if (c.side == 0) {
            EXPECT_EQ(r.header, ImgBadSignature);
            continue;
        }
        ASSERT_EQ(r.header, ImgOk);
        ASSERT_EQ(r.pixels, ImgOk);
        EXPECT_EQ(r.picture.width, c.side);
        EXPECT_EQ(r.picture.height, c.side);
        EXPECT_EQ(ColoursIco(r.picture).At(1, 1), c.colour);
    }
    // A PNG entry framed whole whose data do not inflate is the entry taken, its header read from
    // its framing alone: the read of its pixels fails, as a damaged PNG file's does.
    const FileResult noisy = Load(Write(MakeIco({GreyPngIco(true), good2})));
    EXPECT_EQ(noisy.header, ImgOk);
    EXPECT_NE(noisy.pixels, ImgOk);
}

TEST_F(IcoTest, ReadsIconsOfTheOutsideTools)
{
    PNMORACLE_REQUIRE(kPamToWinIcon);
    const Picture picture = MakePicture(48, 48, 8, 4);
    const std::string ppm = m_dir.File("in.ppm");
    WriteHostFile(ppm, MakePpm(picture));
    struct Case {
        const char* what;
        std::vector<std::string> args;
    };
    std::vector<Case> cases = {
        {"bitmap entry", {kPamToWinIcon, ppm}},
        {"PNG entry", {kPamToWinIcon, "-pngthreshold=1", ppm}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string ico = m_dir.File("theirs.ico");
        ASSERT_EQ(RunTool(c.args, "", ico), 0);
        const FileResult r = Load(ico);
        ASSERT_EQ(r.pixels, ImgOk);
        EXPECT_EQ(ColoursIco(r.picture), ColoursIco(picture));
    }
    if (!lwtest::OutsidePresent(HaveTool(kIcoTool), kIcoTool) ||
        !lwtest::OutsidePresent(HaveTool(kPnmToPng), kPnmToPng))
        return;
    // icotool: three sizes; the largest is read.
    std::vector<std::string> args = {kIcoTool, "-c", "-o", m_dir.File("multi.ico")};
    for (int side : {16, 48, 32}) {
        const Picture p = MakePicture(side, side, static_cast<unsigned>(side), 4);
        const std::string in = m_dir.File("s" + std::to_string(side) + ".ppm");
        WriteHostFile(in, MakePpm(p));
        const std::string png = m_dir.File("s" + std::to_string(side) + ".png");
        ASSERT_EQ(RunTool({kPnmToPng, in}, "", png), 0);
        args.push_back(png);
    }
    ASSERT_EQ(RunTool(args), 0);
    const FileResult r = Load(m_dir.File("multi.ico"));
    ASSERT_EQ(r.pixels, ImgOk);
    EXPECT_EQ(r.picture.width, 48);
    EXPECT_EQ(ColoursIco(r.picture), ColoursIco(MakePicture(48, 48, 48, 4)));
}

// PNG entries of the layouts the icon reader converts its own ways (grey and palette samples
// through the table of their values, colour and alpha through the library, interlaced ones pass by
// pass) give the pixels the PNG reader gives the same file.
TEST_F(IcoTest, PngEntriesOfEveryLayoutAsThePngReaderReadsThem)
{
    PNMORACLE_REQUIRE(kPnmToPng);
    constexpr int W = 37, H = 23;
    const Picture colours = MakePicture(W, H, 4, 4); // few enough colours for a palette
    const std::string ppm = m_dir.File("colours.ppm");
    WriteHostFile(ppm, MakePpm(colours));
    Picture greys = Channel(colours, 8);
    const std::string pgm = m_dir.File("greys.pgm");
    Bytes grey = {'P', '5', '\n', '3', '7', ' ', '2', '3', '\n', '2', '5', '5', '\n'};
    for (std::uint32_t v : greys.pixels)
        grey.push_back(static_cast<std::uint8_t>(v));
    WriteHostFile(pgm, grey);
    Bytes bits = {'P', '4', '\n', '3', '7', ' ', '2', '3', '\n'};
    for (int i = 0; i < H * 5; ++i)
        bits.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    const std::string pbm = m_dir.File("bits.pbm");
    WriteHostFile(pbm, bits);
    struct Case {
        const char* what;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"1-bit grey", {kPnmToPng, pbm}},
        {"1-bit grey, interlaced", {kPnmToPng, "-interlace", pbm}},
        {"8-bit grey, interlaced", {kPnmToPng, "-interlace", pgm}},
        {"palette, interlaced", {kPnmToPng, "-interlace", ppm}},
        {"colour, interlaced", {kPnmToPng, "-force", "-interlace", ppm}},
        {"colour and alpha, interlaced", {kPnmToPng, "-force", "-interlace", "-alpha=" + pgm, ppm}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string png = m_dir.File("entry.png");
        ASSERT_EQ(RunTool(c.args, "", png), 0);
        GImageLoaderPNG pngCodec;
        const FileResult expected = DecodeFile(pngCodec, png);
        ASSERT_EQ(expected.pixels, ImgOk);
        const FileResult got = Load(Write(MakeIco({ReadHostFile(png)})));
        ASSERT_EQ(got.pixels, ImgOk);
        EXPECT_EQ(got.picture, expected.picture);
    }
}

TEST_F(IcoTest, OutsideToolsReadOurIcons)
{
    PNMORACLE_REQUIRE(kWinIconToPam);
    Picture picture = MakePicture(32, 16, 6);
    const std::string path = m_dir.File("ours.ico");
    GImageLoaderICO codec;
    ASSERT_EQ(EncodeFile(codec, picture, path, 0, 0), ImgOk);
    // winicontopam writes PAM; its colour planes as an anymap through pamtopnm.
    const std::string pam = m_dir.File("out.pam");
    ASSERT_EQ(RunTool({kWinIconToPam, path}, "", pam), 0);
    EXPECT_EQ(ToolToPnm({"/usr/bin/pamtopnm", pam}, m_dir), Opaque(picture));
}

// A side of 256 is the largest an icon holds: it is saved whole (stored as 0 in the directory)
// and read back at 256; only larger sides ask the caller for a scaled copy.
TEST_F(IcoTest, SidesOf256AreSavedWhole)
{
    GImageLoaderICO codec;
    for (const auto& [w, h, limited] : {std::tuple{256u, 256u, false}, std::tuple{256u, 17u, false},
                                        std::tuple{257u, 10u, true}, std::tuple{10u, 300u, true}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        GImage image(nullptr);
        GLayerDesc desc;
        desc.width = w;
        desc.height = h;
        image.AddLayer(desc);
        GEncodingLimits limits;
        codec.AddEncodingLimits(image, limits);
        EXPECT_EQ(limits.size(), limited ? 1u : 0u);
    }

    const Picture picture = WithAlpha(256, 256);
    const std::string path = m_dir.File("big.ico");
    ASSERT_EQ(EncodeFile(codec, picture, path, 96, 96), ImgOk);
    const Bytes file = ReadHostFile(path);
    ASSERT_GT(file.size(), 8u);
    EXPECT_EQ(file[6], 0); // width 256
    EXPECT_EQ(file[7], 0); // height 256
    const FileResult r = Load(path);
    ASSERT_EQ(r.pixels, ImgOk);
    EXPECT_EQ(r.picture, picture);
    if (lwtest::OutsidePresent(HaveTool(kIcoTool), kIcoTool)) {
        const std::string listing = m_dir.File("list.txt");
        ASSERT_EQ(RunTool({kIcoTool, "-l", path}, "", listing), 0);
        const Bytes text = ReadHostFile(listing);
        EXPECT_NE(std::string(text.begin(), text.end()).find("--width=256 --height=256 --bit-depth=32"),
                  std::string::npos);
    }
}

TEST_F(IcoTest, PoolProbesIconsBeforeGif)
{
    BitmapEntry e;
    e.width = 3;
    e.height = 2;
    e.bits = 24;
    e.values = {1, 2, 3, 4, 5, 6};
    const std::string path = Write(MakeIco({EntryBytes(e)}), "noextension");
    GImageLoaderPool pool;
    std::unique_ptr<GImage> image(pool.NewImage());
    ASSERT_EQ(image->Load(WinName(path)), ImgOk);
    EXPECT_EQ(image->GetFormat(), ImageFormatICO);
    EXPECT_EQ(image->GetColorMode(), 32);
    std::vector<std::uint32_t> pixels(6);
    GLayerDesc& layer = image->GetLayers()[0];
    layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
    layer.bitsPerPixel = 32;
    ASSERT_EQ(image->ReadPixels(WinName(path)), ImgOk);
    EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u, 0xFF000005u,
                                                  0xFF000006u}));
}

} // namespace
