// Photo CD: packs built here from the pack layout (base images, Huffman tables, residual rows),
// the loader's signature, rotation and colour rules, the decoder's interpolation, corrections and
// refusals, and packs written by ImageMagick.
#include "imageio/GImageLoaderPCD.h"
#include "imageio/PhotoCdDecoder.h"

#include "PNMOracle.h"
#include "document/GProgressListener.h"
#include "imageio/GImageLoaderPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace pnmoracle;

namespace {

constexpr std::size_t kBaseOnly = 786432;
constexpr std::size_t kTableOffset = 794624;
constexpr std::size_t kBaseOffsets[4] = {0, 8192, 47104, 196608};
constexpr const char* kConvertPhotoCd = "/usr/bin/convert";

struct Code {
    unsigned bits;  // length
    unsigned code;  // left-aligned in 16 bits
    int value;
};

// The layout of one Huffman table.
Bytes Table(const std::vector<Code>& codes)
{
    Bytes out{static_cast<std::uint8_t>(codes.size() - 1)};
    for (const Code& c : codes) {
        out.push_back(static_cast<std::uint8_t>(c.bits - 1));
        out.push_back(static_cast<std::uint8_t>(c.code >> 8));
        out.push_back(static_cast<std::uint8_t>(c.code));
        out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(c.value)));
    }
    return out;
}

// The codes every test table holds: 0 (1 bit) adds 0, 10 adds 10, 11 subtracts 20.
const std::vector<Code> kCodes = {{1, 0x0000, 0}, {2, 0x8000, 10}, {2, 0xC000, -20}};

// Residual rows: each a sync, a row header and codes, padded to a byte.
class Residuals {
public:
    // A row of count samples of plane (0 luma, 2 and 3 chroma) where the samples listed get the
    // code "10" (+10) and the others "0".
    void Row(unsigned plane, unsigned row, int count, const std::vector<int>& plus)
    {
        Sync();
        Bits(plane << 14 | row << 1, 16);
        for (int i = 0; i < count; ++i) {
            const bool hit = std::find(plus.begin(), plus.end(), i) != plus.end();
            Bits(hit ? 2 : 0, hit ? 2 : 1);
        }
        Pad();
    }
    // The header that ends a level (row number = its height).
    void End(unsigned height)
    {
        Sync();
        Bits(height << 1, 16);
        Pad();
    }
    const Bytes& Data() const { return m_out; }

private:
    void Sync()
    {
        m_out.push_back(0xFF);
        m_out.push_back(0xFF);
        m_out.push_back(0xFE);
    }
    void Bits(unsigned value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            m_acc = static_cast<std::uint8_t>(m_acc << 1 | (value >> i & 1));
            if (++m_used == 8) {
                m_out.push_back(m_acc);
                m_used = 0;
                m_acc = 0;
            }
        }
    }
    void Pad()
    {
        while (m_used != 0)
            Bits(0, 1);
    }
    Bytes m_out;
    std::uint8_t m_acc = 0;
    int m_used = 0;
};

// Samples of a base image: luma of (x, y), chroma of (x, y) of the half-size planes.
struct BaseSamples {
    std::function<int(int, int)> luma = [](int, int) { return 100; };
    std::function<int(int, int)> c1 = [](int, int) { return 156; };
    std::function<int(int, int)> c2 = [](int, int) { return 137; };
};

void PutBase(Bytes& pack, int resolution, const BaseSamples& s)
{
    const int w = 192 << (resolution - 1), h = w * 2 / 3;
    std::size_t at = kBaseOffsets[resolution];
    for (int k = 0; k < h / 2; ++k) {
        for (int half = 0; half < 2; ++half)
            for (int x = 0; x < w; ++x)
                pack[at++] = static_cast<std::uint8_t>(s.luma(x, 2 * k + half));
        for (int x = 0; x < w / 2; ++x)
            pack[at++] = static_cast<std::uint8_t>(s.c1(x, k));
        for (int x = 0; x < w / 2; ++x)
            pack[at++] = static_cast<std::uint8_t>(s.c2(x, k));
    }
}

constexpr std::size_t kAttributes = 0x0E02;

// A pack of size bytes (at least the base-only size) with its signature, image pack attributes
// byte (the rotation code in its low two bits) and the three base images.
Bytes MakePack(std::size_t size = kBaseOnly, std::uint8_t attributes = 0, const BaseSamples& s = {})
{
    Bytes pack(size, 0);
    const std::string ipi = "PCD_IPI";
    std::copy(ipi.begin(), ipi.end(), pack.begin() + 2048);
    pack[kAttributes] = attributes;
    for (int r = 1; r <= 3; ++r)
        PutBase(pack, r, s);
    return pack;
}

std::size_t AlignLevel(std::size_t end)
{
    return (end + 2047) / 1024 * 1024;
}

// Appends the first table and the 4Base rows; returns where the level starts.
std::size_t AddLevel4(Bytes& pack, const Bytes& table, const Residuals& rows)
{
    const std::size_t start = AlignLevel(kTableOffset + table.size());
    pack.resize(std::max(pack.size(), start + rows.Data().size() + 16), 0);
    std::copy(table.begin(), table.end(), pack.begin() + kTableOffset);
    std::copy(rows.Data().begin(), rows.Data().end(), pack.begin() + start);
    return start;
}

// Appends the three tables and the 16Base rows after a 4Base level of levelBytes at start.
void AddLevel16(Bytes& pack, std::size_t start, std::size_t levelBytes, const Residuals& rows)
{
    std::size_t at = start + (levelBytes + 2047) / 2048 * 2048 + 24576;
    const Bytes table = Table(kCodes);
    pack.resize(at + 3 * table.size(), 0);
    for (int i = 0; i < 3; ++i, at += table.size())
        std::copy(table.begin(), table.end(), pack.begin() + at);
    const std::size_t level = AlignLevel(at);
    pack.resize(level + rows.Data().size() + 16, 0);
    std::copy(rows.Data().begin(), rows.Data().end(), pack.begin() + level);
}

class PhotoCdTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.Ok()); }

    std::string Write(const Bytes& pack, const std::string& name = "pack.pcd")
    {
        const std::string path = m_dir.File(name);
        WriteHostFile(path, pack);
        return path;
    }

    // Opens, selects and decodes; the status of the first step that failed, or 0.
    int Decode(PhotoCdDecoder& d, const Bytes& pack, int resolution)
    {
        if (d.Open(WinName(Write(pack))) != 0)
            return -10;
        if (d.Select(resolution, d.GetRotation()) != 0)
            return -20;
        return d.Decode();
    }

    // Header read, then a pixel read at the chosen resolution into a description of size w x h.
    FileResult ReadAt(const Bytes& pack, int resolution, std::uint32_t w = 0, std::uint32_t h = 0,
                      GProgressListener* progress = nullptr)
    {
        GImageLoaderPCD codec;
        codec.GetLoadParams().SetInt("Resolution", resolution);
        FileResult out;
        GImage image(nullptr);
        image.SetProgressListener(progress);
        GImageSource source;
        source.fileName = WinName(Write(pack));
        out.header = codec.ReadHeader(source, image, nullptr);
        if (out.header != ImgOk)
            return out;
        GLayerDesc& layer = image.GetLayers()[0];
        if (w == 0)
            GImageLoaderPCD::ResolutionSize(resolution, pack[kAttributes] & 3, w, h);
        layer.width = w;
        layer.height = h;
        out.picture.width = static_cast<int>(w);
        out.picture.height = static_cast<int>(h);
        out.picture.pixels.assign(static_cast<std::size_t>(w) * h, 0u);
        layer.pixels = reinterpret_cast<std::uint8_t*>(out.picture.pixels.data());
        layer.bitsPerPixel = 32;
        out.pixels = codec.ReadPixels(source, image);
        return out;
    }

    TempDir m_dir;
};

std::uint32_t Grey(unsigned v)
{
    return v << 16 | v << 8 | v;
}

// The colour the loader gives a base sample, without alpha.
std::uint32_t BaseColour(int y, int c1, int c2)
{
    std::uint8_t rgb[3];
    GImageLoaderPCD::BaseToRgb(y, c1, c2, rgb);
    return std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
}

TEST(PhotoCdColour, ConversionExamples)
{
    EXPECT_EQ(BaseColour(0, 156, 137), 0u);
    EXPECT_EQ(BaseColour(255, 156, 137), 0xFFFFFFu); // 359.4 clamped
    EXPECT_EQ(BaseColour(100, 156, 137), Grey(141)); // 140.7488 + 0.5
    // 1.407488 x 100 + 1.3230336 x 20 = 167.21; green 140.75 - 0.3954176 x 10 - 0.67392 x 20
    // = 123.32; blue 140.75 + 20.36 = 161.11
    EXPECT_EQ(BaseColour(100, 166, 157), 0xA77BA1u);

    std::uint8_t rgb[3];
    PhotoCdDecoder::ToRgb(128, 156, 137, rgb);
    EXPECT_EQ(rgb[0], 180);
    EXPECT_EQ(rgb[1], 180);
    EXPECT_EQ(rgb[2], 180);
    // Full luma and full second chroma sum to 594 for red, beyond the 575 of a clamp table.
    PhotoCdDecoder::ToRgb(255, 0, 255, rgb);
    EXPECT_EQ(rgb[0], 255);
    PhotoCdDecoder::ToRgb(0, 255, 255, rgb); // green 0 - 118 - 33
    EXPECT_EQ(rgb[1], 0);
}

TEST_F(PhotoCdTest, DecoderConversionMatchesItsFormulasOverTheWholeRange)
{
    // Luma x 360 / 256; red 2 x C2 - 274, blue 2 x C1 - 312, green 137 - C2 + (13312 - 85 x C1) / 256,
    // the divisions rounded toward minus infinity, the sums clamped to 0..255. Every luma is paired
    // with every C1 and every C2 (the other chroma at its extremes and its neutral value).
    const auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    const auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    const auto expect = [&](int luma, int c1, int c2) {
        const int y = floorDiv(360 * luma, 256);
        std::uint8_t rgb[3];
        PhotoCdDecoder::ToRgb(luma, c1, c2, rgb);
        const int want[3] = {clamp(y + 2 * c2 - 274), clamp(y + 137 - c2 + floorDiv(13312 - 85 * c1, 256)),
                             clamp(y + 2 * c1 - 312)};
        return rgb[0] == want[0] && rgb[1] == want[1] && rgb[2] == want[2];
    };
    int wrong = 0;
    for (int luma = 0; luma < 256; ++luma)
        for (int c = 0; c < 256; ++c)
            for (int other : {0, 137, 156, 255})
                wrong += !expect(luma, c, other) + !expect(luma, other, c);
    EXPECT_EQ(wrong, 0);
}

TEST_F(PhotoCdTest, FourByteLinesHoldTheSameColoursAndKeepTheFourthByte)
{
    BaseSamples s;
    s.luma = [](int x, int y) { return (x * 7 + y * 3) & 255; };
    s.c1 = [](int x, int y) { return (x * 5 + y) & 255; };
    s.c2 = [](int x, int y) { return (x + y * 11) & 255; };
    for (std::uint8_t code = 0; code < 4; ++code) {
        SCOPED_TRACE(int(code));
        Bytes pack = MakePack(kBaseOnly, code, s);
        Residuals rows;
        rows.End(1024);
        AddLevel4(pack, Table(kCodes), rows);
        PhotoCdDecoder d;
        ASSERT_EQ(Decode(d, pack, 4), 0);
        const int w = d.ResultWidth(), h = d.ResultHeight();
        std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(w));
        std::vector<std::uint8_t> bgrx(4 * static_cast<std::size_t>(w), 0xA5);
        for (int line : {0, 1, h / 2 + 1, h - 1}) {
            d.GetLine(line, rgb.data());
            d.GetLineBgrx(line, bgrx.data());
            int wrong = 0;
            for (int i = 0; i < w; ++i)
                wrong += bgrx[4 * i] != rgb[3 * i + 2] || bgrx[4 * i + 1] != rgb[3 * i + 1] ||
                         bgrx[4 * i + 2] != rgb[3 * i] || bgrx[4 * i + 3] != 0xA5;
            EXPECT_EQ(wrong, 0) << "line " << line;
        }
    }
}

TEST_F(PhotoCdTest, SignatureAndLength)
{
    struct Case {
        const char* what;
        Bytes pack;
        GImageStatus status;
        bool limited;
    };
    Bytes overview = MakePack();
    std::fill(overview.begin(), overview.begin() + 7, 0);
    const std::string opa = "PCD_OPA";
    std::copy(opa.begin(), opa.end(), overview.begin());
    Bytes noImage = MakePack();
    noImage[2048] = 'X';
    Bytes shortPack = MakePack();
    shortPack.pop_back();
    const Case cases[] = {
        {"base-only pack", MakePack(), ImgOk, true},
        {"one byte longer", MakePack(kBaseOnly + 1), ImgOk, false},
        {"overview pack", overview, ImgUnsupported, false},
        {"not an image pack", noImage, ImgBadSignature, false},
        {"too short", shortPack, ImgUnsupported, false},
        {"nothing at 2048", Bytes(100, 0), ImgReadWriteError, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GImageLoaderPCD codec;
        codec.GetLoadParams().SetBool("LimitResolution", !c.limited);
        GImage image(nullptr);
        GImageSource source;
        source.fileName = WinName(Write(c.pack));
        EXPECT_EQ(codec.ReadHeader(source, image, nullptr), c.status);
        if (c.status != ImgOk)
            continue;
        bool limited = !c.limited;
        EXPECT_TRUE(codec.GetLoadParams().GetBool("LimitResolution", limited));
        EXPECT_EQ(limited, c.limited);
        EXPECT_EQ(image.GetColorMode(), 24);
    }
}

// The rotation code is the low two bits of the attributes byte at 0x0E02 (its other bits say other
// things); byte 72 gives it only in a pack whose attributes byte is 0 and where it holds a bare code
// (1 to 3), not the filler of a scanning station's first sector.
TEST_F(PhotoCdTest, HeaderDescribesResolution3TurnedByTheRotationCode)
{
    struct Case {
        std::uint8_t attributes, byte72;
        int rotation;
    };
    const Case cases[] = {
        {0, 0, 0},    {1, 0, 1},    {0x06, 0, 2},    {0x07, 0, 3},    {0x6D, 0, 1},    {0x02, 0x01, 2},
        {0, 0x01, 1}, {0, 0x03, 3}, {0x00, 0x07, 0}, {0x00, 0xFF, 0}, {0x04, 0x01, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "attributes " << int(c.attributes) << ", byte 72 " << int(c.byte72));
        Bytes pack = MakePack(kBaseOnly, c.attributes);
        pack[72] = c.byte72;
        GImageLoaderPCD codec;
        GImage image(nullptr);
        GImageSource source;
        source.fileName = WinName(Write(pack));
        ASSERT_EQ(codec.ReadHeader(source, image, nullptr), ImgOk);
        ASSERT_EQ(image.GetLayers().size(), 1u);
        EXPECT_EQ(image.GetLayers()[0].width, c.rotation % 2 ? 512u : 768u);
        EXPECT_EQ(image.GetLayers()[0].height, c.rotation % 2 ? 768u : 512u);
        // The decoder of the two highest resolutions reads the same code.
        PhotoCdDecoder d;
        ASSERT_EQ(d.Open(source.fileName), 0);
        EXPECT_EQ(d.GetRotation(), c.rotation);
    }
}

TEST_F(PhotoCdTest, BaseImagesTurnAndConvert)
{
    // A marked source pixel (0, 0) and (1, 0); every rotation puts them where the table says.
    BaseSamples s;
    s.luma = [](int x, int y) { return x == 0 && y == 0 ? 255 : x == 1 && y == 0 ? 0 : 100; };
    s.c1 = [](int x, int y) { return x == 0 && y == 0 ? 166 : 156; };
    s.c2 = [](int x, int y) { return x == 0 && y == 0 ? 157 : 137; };
    struct Case {
        std::uint8_t byte;
        int w, h;     // of the turned picture
        int x0, y0;   // where source (0, 0) lands
        int x1, y1;   // where source (1, 0) lands
    };
    const Case cases[] = {
        {0, 192, 128, 0, 0, 1, 0},
        {1, 128, 192, 0, 191, 0, 190},
        {2, 192, 128, 191, 127, 190, 127},
        {0x07, 128, 192, 127, 0, 127, 1}, // rotation code 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte));
        const FileResult r = ReadAt(MakePack(kBaseOnly, c.byte, s), 1);
        ASSERT_EQ(r.header, ImgOk);
        ASSERT_EQ(r.pixels, ImgOk);
        EXPECT_EQ(r.picture.At(c.x0, c.y0) & 0xFFFFFFu, BaseColour(255, 166, 157));
        EXPECT_EQ(r.picture.At(c.x1, c.y1) & 0xFFFFFFu, BaseColour(0, 166, 157)); // chroma shared by two columns
        // Elsewhere the grey of luma 100; the fourth byte is left to the framework.
        EXPECT_EQ(r.picture.At(c.w / 2, c.h / 2), Grey(141));
    }
}

TEST_F(PhotoCdTest, EachResolutionReadsItsOwnBaseImage)
{
    Bytes pack = MakePack();
    for (int r = 1; r <= 3; ++r) {
        BaseSamples s;
        s.luma = [r](int, int) { return 40 * r; };
        PutBase(pack, r, s);
    }
    for (int r = 1; r <= 3; ++r) {
        const FileResult got = ReadAt(pack, r);
        ASSERT_EQ(got.pixels, ImgOk) << r;
        EXPECT_EQ(got.picture.width, 192 << (r - 1));
        EXPECT_EQ(got.picture.At(5, 5), BaseColour(40 * r, 156, 137)) << r;
    }
}

TEST_F(PhotoCdTest, PixelReadRefusals)
{
    struct Case {
        const char* what;
        int resolution;
        std::uint32_t w, h; // 0: the resolution's size
        GImageStatus status;
    };
    const Case cases[] = {
        {"resolution 0", 0, 768, 512, ImgBadResolution},
        {"negative resolution", -3, 768, 512, ImgBadResolution},
        {"resolution 6", 6, 768, 512, ImgReadWriteError},
        {"resolution 4 of a base-only pack", 4, 1536, 1024, ImgReadWriteError},
        {"size of another resolution", 2, 768, 512, ImgInvalidHeader},
        {"unturned size of a turned pack", 1, 192, 128, ImgInvalidHeader},
    };
    const Bytes pack = MakePack(kBaseOnly, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadAt(pack, c.resolution, c.w, c.h).pixels, c.status);
    }
}

TEST_F(PhotoCdTest, ThumbnailsComeFromTheSmallestOrTheThirdBase)
{
    Bytes pack = MakePack(kBaseOnly, 1);
    BaseSamples one, three;
    one.luma = [](int, int) { return 50; };
    three.luma = [](int, int) { return 200; };
    PutBase(pack, 1, one);
    PutBase(pack, 3, three);
    struct Case {
        int box;
        std::uint32_t colour;
        int w, h;
    };
    for (const Case& c : {Case{160, BaseColour(50, 156, 137), 106, 160}, Case{600, BaseColour(200, 156, 137), 400, 600}}) {
        GImageLoaderPCD codec;
        GImage image(nullptr);
        std::vector<std::uint32_t> buffer(static_cast<std::size_t>(c.box) * c.box + 4, 0xEEEEEEEEu);
        ThumbnailRequest request;
        request.boxWidth = c.box;
        request.boxHeight = c.box;
        request.buffer = buffer.data();
        GImageSource source;
        source.fileName = WinName(Write(pack));
        ASSERT_EQ(codec.ReadHeader(source, image, &request), ImgOk);
        EXPECT_EQ(request.resultWidth, c.w) << c.box;
        EXPECT_EQ(request.resultHeight, c.h) << c.box;
        EXPECT_EQ(buffer[0] & 0xFFFFFFu, c.colour) << c.box;
        EXPECT_EQ(buffer[static_cast<std::size_t>(c.h - 1) * c.box + c.w - 1] & 0xFFFFFFu, c.colour);
        EXPECT_EQ(buffer.back(), 0xEEEEEEEEu);
    }
}

// Base luma with a few marked samples at the corners; everything else 0.
BaseSamples MarkedBase()
{
    BaseSamples s;
    s.luma = [](int x, int y) {
        if (y == 0)
            return x == 0 ? 100 : x == 1 ? 51 : 0;
        if (y == 1)
            return x == 0 ? 200 : 0;
        if (y == 511)
            return x == 766 ? 40 : x == 767 ? 80 : 0;
        return 0;
    };
    s.c1 = [](int x, int y) { return x == 0 && y == 0 ? 60 : x == 1 && y == 0 ? 20 : 0; };
    return s;
}

TEST_F(PhotoCdTest, Resolution4InterpolatesTheBaseImage)
{
    Bytes pack = MakePack(kBaseOnly, 0, MarkedBase());
    Residuals rows;
    rows.End(1024); // a level that corrects nothing
    AddLevel4(pack, Table(kCodes), rows);
    PhotoCdDecoder d;
    ASSERT_EQ(Decode(d, pack, 4), 0);
    EXPECT_EQ(d.Width(), 1536);
    EXPECT_EQ(d.Height(), 1024);
    struct Expect {
        int x, y, value;
    };
    const Expect luma[] = {
        {0, 0, 100}, {1, 0, 76}, {2, 0, 51}, {3, 0, 26},    // row 0: base row 0 doubled
        {0, 2, 200}, {1, 2, 100}, {2, 2, 0},                // row 2: base row 1 doubled
        {0, 1, 150}, {1, 1, 88}, {2, 1, 26}, {3, 1, 13},    // row 1: between rows 0 and 2
        {1532, 1022, 40}, {1533, 1022, 60}, {1534, 1022, 80}, {1535, 1022, 80},
        {1532, 1023, 40}, {1533, 1023, 60}, {1534, 1023, 80}, {1535, 1023, 80}, // the last row
        {1534, 1021, 40}, {1535, 1021, 40},                 // last two of an odd row: (0 + 80 + 1) >> 1
    };
    for (const Expect& e : luma)
        EXPECT_EQ(d.Luma(e.x, e.y), e.value) << e.x << "," << e.y;
    const Expect chroma1[] = {{0, 0, 60}, {1, 0, 40}, {2, 0, 20}, {0, 1, 30}, {1, 1, 20}, {2, 1, 10}, {767, 511, 0}};
    for (const Expect& e : chroma1)
        EXPECT_EQ(d.Chroma1(e.x, e.y), e.value) << e.x << "," << e.y;
}

TEST_F(PhotoCdTest, Resolution4AddsLumaCorrections)
{
    Bytes pack = MakePack();
    Residuals rows;
    rows.Row(0, 5, 1536, {7, 1535});
    rows.Row(0, 6, 1536, {0});
    rows.Row(0, 5, 1536, {7}); // a row met twice is corrected twice
    rows.End(1024);
    rows.Row(0, 9, 1536, {0}); // after the end: not read
    AddLevel4(pack, Table(kCodes), rows);
    PhotoCdDecoder d;
    ASSERT_EQ(Decode(d, pack, 4), 0);
    EXPECT_EQ(d.Luma(7, 5), 120);
    EXPECT_EQ(d.Luma(1535, 5), 110);
    EXPECT_EQ(d.Luma(0, 6), 110);
    EXPECT_EQ(d.Luma(6, 5), 100);
    EXPECT_EQ(d.Luma(0, 9), 100);
}

TEST_F(PhotoCdTest, CorrectionsClampTo8Bits)
{
    BaseSamples s;
    s.luma = [](int, int) { return 5; };
    Bytes pack = MakePack(kBaseOnly, 0, s);
    // One-bit codes: 0 subtracts 20, 1 adds 100. A marked sample is written "10": +100 there and
    // -20 on the next sample.
    Residuals rows;
    rows.Row(0, 3, 1536, {});
    for (int i = 0; i < 3; ++i)
        rows.Row(0, 4, 1536, {2});
    rows.End(1024);
    AddLevel4(pack, Table({{1, 0x0000, -20}, {1, 0x8000, 100}}), rows);
    PhotoCdDecoder d;
    ASSERT_EQ(Decode(d, pack, 4), 0);
    EXPECT_EQ(d.Luma(0, 3), 0);   // 5 - 20 clamped
    EXPECT_EQ(d.Luma(2, 4), 255); // 105, 205, 305 clamped
    EXPECT_EQ(d.Luma(3, 4), 0);
}

TEST_F(PhotoCdTest, DamagedLevelsAndTablesAreRefused)
{
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        int result;
    };
    const auto withLevel = [](const Bytes& table, const std::function<void(Residuals&)>& fill) {
        return [table, fill](Bytes& pack) {
            Residuals rows;
            fill(rows);
            AddLevel4(pack, table, rows);
        };
    };
    const auto ends = [](Residuals& r) { r.End(1024); };
    const Case cases[] = {
        {"a sound level", withLevel(Table(kCodes), ends), 0},
        {"overlapping codes", withLevel(Table({{1, 0x0000, 1}, {2, 0x4000, 2}}), ends), -1},
        {"code length 17", withLevel(Table({{17, 0x0000, 1}}), ends), -1},
        {"code length 256", withLevel(Table({{256, 0x0000, 1}}), ends), -1},
        {"bits below the code length", withLevel(Table({{2, 0x8001, 1}}), ends), -1},
        {"plane 1", withLevel(Table(kCodes), [](Residuals& r) { r.Row(1, 3, 1536, {}); }), -1},
        {"row above the height", withLevel(Table(kCodes), [](Residuals& r) { r.End(1025); }), -1},
        {"no sync", withLevel(Table(kCodes), [](Residuals&) {}), -1},
        {"a code the table lacks", withLevel(Table({{2, 0x0000, 0}}), [](Residuals& r) {
             r.Row(0, 3, 1536, {1}); r.End(1024); }), -1},
        {"chroma without a table", withLevel(Table(kCodes), [](Residuals& r) {
             r.Row(2, 3, 1536, {}); r.End(1024); }), -1},
        {"table past the end", [](Bytes& pack) { pack.resize(kTableOffset + 3); pack[kTableOffset] = 5; }, -1},
        {"level cut short", [](Bytes& pack) {
             Residuals rows;
             rows.Row(0, 3, 1536, {});
             rows.End(1024);
             const std::size_t start = AddLevel4(pack, Table(kCodes), rows);
             pack.resize(start + 100); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes pack = MakePack(kBaseOnly + 1);
        c.damage(pack);
        PhotoCdDecoder d;
        EXPECT_EQ(Decode(d, pack, 4), c.result);
        // A refused pack is found out before the planes of 1536 x 1024 are allocated.
        EXPECT_EQ(d.PlaneBytes(), c.result == 0 ? std::size_t{1536} * 1024 * 3 / 2 : 0u);
    }
}

// The second level of resolution 5 damaged or missing: refused without the planes of 3072 x 2048
// (nor the enlarging of the first level), whatever the first level held.
TEST_F(PhotoCdTest, Resolution5RefusesADamagedSecondLevelBeforeAllocatingIt)
{
    struct Case {
        const char* what;
        std::function<void(Bytes&, std::size_t start, std::size_t levelBytes)> second;
        int result;
    };
    const auto withRows = [](const std::function<void(Residuals&)>& fill) {
        return [fill](Bytes& pack, std::size_t start, std::size_t levelBytes) {
            Residuals rows;
            fill(rows);
            AddLevel16(pack, start, levelBytes, rows);
        };
    };
    const Case cases[] = {
        {"a sound second level", withRows([](Residuals& r) { r.End(2048); }), 0},
        {"no second level: the pack ends after the first", [](Bytes&, std::size_t, std::size_t) {}, -1},
        {"no end row", withRows([](Residuals& r) { r.Row(0, 3, 3072, {3}); }), -1},
        {"a row above the height", withRows([](Residuals& r) { r.End(2049); }), -1},
        {"a row cut short", [](Bytes& pack, std::size_t start, std::size_t levelBytes) {
             Residuals rows;
             rows.Row(0, 3, 3072, {3});
             rows.End(2048);
             AddLevel16(pack, start, levelBytes, rows);
             pack.resize(pack.size() - rows.Data().size() / 2 - 16); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes pack = MakePack();
        Residuals level4;
        level4.Row(0, 10, 1536, {10});
        level4.End(1024);
        const std::size_t start = AddLevel4(pack, Table(kCodes), level4);
        c.second(pack, start, level4.Data().size());
        PhotoCdDecoder d;
        EXPECT_EQ(Decode(d, pack, 5), c.result);
        EXPECT_EQ(d.PlaneBytes(), c.result == 0 ? std::size_t{3072} * 2048 * 3 / 2 : 0u);
        EXPECT_EQ(d.Width(), 3072); // the selection stands; only its planes are missing
    }
}

TEST_F(PhotoCdTest, SelectRefusals)
{
    PhotoCdDecoder d;
    EXPECT_EQ(d.Select(3, 0), -1); // nothing open
    ASSERT_EQ(d.Open(WinName(Write(MakePack()))), 0);
    EXPECT_EQ(d.Select(0, 0), -1);
    EXPECT_EQ(d.Select(6, 0), -1);
    EXPECT_EQ(d.Select(4, 0), -1); // base-only pack
    EXPECT_EQ(d.Select(3, 1), 0);
    EXPECT_EQ(d.ResultWidth(), 512);
    EXPECT_EQ(d.ResultHeight(), 768);
    Bytes shortPack = MakePack();
    shortPack.pop_back();
    EXPECT_EQ(d.Open(WinName(Write(shortPack))), -1);
    EXPECT_EQ(d.Open(WinName(m_dir.File("missing.pcd"))), -1);
}

TEST_F(PhotoCdTest, Resolution5AddsBothLevels)
{
    Bytes pack = MakePack();
    Residuals level4;
    level4.Row(0, 10, 1536, {10});
    level4.End(1024);
    const std::size_t start = AddLevel4(pack, Table(kCodes), level4);
    Residuals level16;
    level16.Row(0, 3, 3072, {3});
    level16.Row(2, 4, 3072, {5});     // chroma 1 row 2
    level16.Row(3, 7, 3072, {1535});  // chroma 2 row 3, last sample
    level16.End(2048);
    AddLevel16(pack, start, level4.Data().size(), level16);
    PhotoCdDecoder d;
    ASSERT_EQ(Decode(d, pack, 5), 0);
    EXPECT_EQ(d.Width(), 3072);
    // The 4Base correction (110 at 10, 10) carried to 20, 20 and interpolated around it.
    EXPECT_EQ(d.Luma(20, 20), 110);
    EXPECT_EQ(d.Luma(21, 20), 105);
    EXPECT_EQ(d.Luma(20, 19), 105);
    EXPECT_EQ(d.Luma(19, 19), 103); // (100 + 100 + 100 + 110 + 2) >> 2
    EXPECT_EQ(d.Luma(3, 3), 110);
    EXPECT_EQ(d.Luma(4, 3), 100);
    EXPECT_EQ(d.Chroma1(5, 2), 166);
    EXPECT_EQ(d.Chroma1(5, 3), 156);
    EXPECT_EQ(d.Chroma2(1535, 3), 147);
}

TEST_F(PhotoCdTest, LinesFollowTheRotation)
{
    // Luma grows along x and y; chroma neutral, so each triple is the luma table's grey.
    BaseSamples s;
    s.luma = [](int x, int y) { return (x / 4 + y / 3) & 255; };
    for (std::uint8_t code = 0; code < 4; ++code) {
        SCOPED_TRACE(int(code));
        Bytes pack = MakePack(kBaseOnly, code, s);
        Residuals rows;
        rows.End(1024);
        AddLevel4(pack, Table(kCodes), rows);
        PhotoCdDecoder d;
        ASSERT_EQ(Decode(d, pack, 4), 0);
        const int w = d.ResultWidth(), h = d.ResultHeight();
        EXPECT_EQ(w, code & 1 ? 1024 : 1536);
        std::vector<std::uint8_t> line(3 * static_cast<std::size_t>(w));
        for (int probe : {0, h / 3, h - 1}) {
            d.GetLine(probe, line.data());
            for (int i : {0, 1, w / 2, w - 1}) {
                // The unturned sample that lands at (i, probe).
                int x = i, y = probe;
                switch (code) {
                case 1: x = 1535 - probe; y = i; break;
                case 2: x = 1535 - i; y = 1023 - probe; break;
                case 3: x = probe; y = 1023 - i; break;
                default: break;
                }
                std::uint8_t rgb[3];
                PhotoCdDecoder::ToRgb(d.Luma(x, y), 156, 137, rgb);
                EXPECT_EQ(line[3 * i], rgb[0]) << probe << " " << i;
                EXPECT_EQ(line[3 * i + 1], rgb[1]);
            }
        }
    }
}

TEST_F(PhotoCdTest, LineChromaIsInterpolatedAcrossRowsAndColumns)
{
    // C2 (red) marked at chroma (0, 0) = 237 (red +200) and (1, 0) = 137; luma 0.
    BaseSamples s;
    s.luma = [](int, int) { return 0; };
    s.c2 = [](int x, int y) { return x == 0 && y == 0 ? 237 : 137; };
    Bytes pack = MakePack(kBaseOnly, 0, s);
    Residuals rows;
    rows.End(1024);
    AddLevel4(pack, Table(kCodes), rows);
    PhotoCdDecoder d;
    ASSERT_EQ(Decode(d, pack, 4), 0);
    // Chroma plane at res 4: (0,0) 237, (1,0) 187, (0,1) 187, (1,1) 162.
    ASSERT_EQ(d.Chroma2(0, 0), 237);
    ASSERT_EQ(d.Chroma2(1, 1), 162);
    std::vector<std::uint8_t> line(3 * 1536);
    const auto red = [](int c2) { return std::max(0, 2 * c2 - 274); };
    d.GetLine(0, line.data()); // even row: chroma row 0 doubled
    EXPECT_EQ(line[0], red(237));
    EXPECT_EQ(line[3], red((237 + 187 + 1) >> 1));
    d.GetLine(1, line.data()); // odd row: between chroma rows 0 and 1
    EXPECT_EQ(line[0], red((237 + 187 + 1) >> 1));
    EXPECT_EQ(line[3], red((237 + 187 + 187 + 162 + 2) >> 2));

    Bytes turned = pack;
    turned[kAttributes] = 3;
    PhotoCdDecoder t;
    ASSERT_EQ(Decode(t, turned, 4), 0);
    std::vector<std::uint8_t> column(3 * 1024);
    t.GetLine(1, column.data()); // source column 1 (odd), read from the bottom up
    EXPECT_EQ(column[3 * 1023], red((237 + 187 + 1) >> 1));
    EXPECT_EQ(column[3 * 1022], red((237 + 187 + 187 + 162 + 2) >> 2));
}

// The enlargement rules written out plainly, one sample at a time: a plane of sw x sh becomes
// 2sw x 2sh. Even rows are the source rows doubled (the rounded mean of two neighbours between
// samples, the last sample twice); odd rows are the mean of the rows above and below (two samples
// at even places, four at odd ones, the last two from the last even place); the last row comes
// from the row above it alone.
namespace {

using PhotoCdPlane = std::vector<std::uint8_t>;

PhotoCdPlane EnlargedPhotoCdPlane(const PhotoCdPlane& src, int sw, int sh)
{
    const int w = 2 * sw, h = 2 * sh;
    PhotoCdPlane out(static_cast<std::size_t>(w) * h);
    const auto at = [&](int x, int y) -> std::uint8_t& { return out[static_cast<std::size_t>(y) * w + x]; };
    for (int r = 0; r < sh; ++r) {
        const std::uint8_t* s = src.data() + static_cast<std::size_t>(r) * sw;
        for (int k = 0; k < sw - 1; ++k) {
            at(2 * k, 2 * r) = s[k];
            at(2 * k + 1, 2 * r) = static_cast<std::uint8_t>((s[k] + s[k + 1] + 1) >> 1);
        }
        at(w - 2, 2 * r) = at(w - 1, 2 * r) = s[sw - 1];
    }
    for (int y = 1; y < h - 1; y += 2) {
        for (int k = 0; 2 * k < w - 2; ++k) {
            at(2 * k, y) = static_cast<std::uint8_t>((at(2 * k, y - 1) + at(2 * k, y + 1) + 1) >> 1);
            at(2 * k + 1, y) = static_cast<std::uint8_t>(
                (at(2 * k, y - 1) + at(2 * k + 2, y - 1) + at(2 * k, y + 1) + at(2 * k + 2, y + 1) + 2) >> 2);
        }
        at(w - 2, y) = at(w - 1, y) = static_cast<std::uint8_t>((at(w - 2, y - 1) + at(w - 2, y + 1) + 1) >> 1);
    }
    for (int k = 0; 2 * k < w - 2; ++k) {
        at(2 * k, h - 1) = at(2 * k, h - 2);
        at(2 * k + 1, h - 1) = static_cast<std::uint8_t>((at(2 * k, h - 2) + at(2 * k + 2, h - 2) + 1) >> 1);
    }
    at(w - 2, h - 1) = at(w - 1, h - 1) = at(w - 2, h - 2);
    return out;
}

PhotoCdPlane SampledPhotoCdPlane(int w, int h, const std::function<int(int, int)>& sample)
{
    PhotoCdPlane out(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(sample(x, y));
    return out;
}

} // namespace

// Every sample of the enlarged planes of resolutions 4 and 5 (levels that correct nothing) and
// every line of resolution 4 in each rotation, against the rules above, over a base image whose
// neighbouring samples all differ.
TEST_F(PhotoCdTest, EnlargedPlanesAndLinesFollowTheRulesAtEverySample)
{
    BaseSamples s;
    s.luma = [](int x, int y) { return (x * 37 + y * 101 + (x * y) % 53) & 255; };
    s.c1 = [](int x, int y) { return (x * 11 + y * 29 + (x ^ y)) & 255; };
    s.c2 = [](int x, int y) { return (255 - x * 5 + y * 17 + (x * y) % 7) & 255; };
    Bytes pack = MakePack(kBaseOnly, 0, s);
    Residuals level4;
    level4.End(1024);
    const std::size_t start = AddLevel4(pack, Table(kCodes), level4);
    Residuals level16;
    level16.End(2048);
    AddLevel16(pack, start, level4.Data().size(), level16);

    const PhotoCdPlane luma4 = EnlargedPhotoCdPlane(SampledPhotoCdPlane(768, 512, s.luma), 768, 512);
    const PhotoCdPlane c14 = EnlargedPhotoCdPlane(SampledPhotoCdPlane(384, 256, s.c1), 384, 256);
    const PhotoCdPlane c24 = EnlargedPhotoCdPlane(SampledPhotoCdPlane(384, 256, s.c2), 384, 256);
    const auto expectPlanes = [](const PhotoCdDecoder& d, const PhotoCdPlane& luma, const PhotoCdPlane& c1,
                                 const PhotoCdPlane& c2) {
        const int w = d.Width(), h = d.Height();
        int wrong = 0;
        for (int y = 0; y < h && wrong < 8; ++y)
            for (int x = 0; x < w && wrong < 8; ++x)
                if (d.Luma(x, y) != luma[static_cast<std::size_t>(y) * w + x]) {
                    ADD_FAILURE() << "luma at " << x << "," << y;
                    ++wrong;
                }
        for (int y = 0; y < h / 2 && wrong < 8; ++y)
            for (int x = 0; x < w / 2 && wrong < 8; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * (w / 2) + x;
                if (d.Chroma1(x, y) != c1[i] || d.Chroma2(x, y) != c2[i]) {
                    ADD_FAILURE() << "chroma at " << x << "," << y;
                    ++wrong;
                }
            }
    };
    {
        PhotoCdDecoder d;
        ASSERT_EQ(Decode(d, pack, 4), 0);
        ASSERT_EQ(d.Width(), 1536);
        expectPlanes(d, luma4, c14, c24);
    }
    {
        PhotoCdDecoder d;
        ASSERT_EQ(Decode(d, pack, 5), 0);
        ASSERT_EQ(d.Width(), 3072);
        expectPlanes(d, EnlargedPhotoCdPlane(luma4, 1536, 1024), EnlargedPhotoCdPlane(c14, 768, 512),
                     EnlargedPhotoCdPlane(c24, 768, 512));
    }

    // A line's chroma is the chroma plane enlarged once more, as a row or column of the full size.
    const PhotoCdPlane lineC1 = EnlargedPhotoCdPlane(c14, 768, 512), lineC2 = EnlargedPhotoCdPlane(c24, 768, 512);
    for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
        Bytes turned = pack;
        turned[kAttributes] = rotation;
        PhotoCdDecoder d;
        ASSERT_EQ(Decode(d, turned, 4), 0);
        const int w = 1536, h = 1024;
        std::vector<std::uint8_t> line(3 * static_cast<std::size_t>(std::max(w, h)));
        int wrong = 0;
        for (int l = 0; l < d.ResultHeight() && wrong < 8; ++l) {
            d.GetLine(l, line.data());
            for (int i = 0; i < d.ResultWidth() && wrong < 8; ++i) {
                // Where sample i of line l lies in the unturned planes.
                int x = i, y = l;
                switch (rotation) {
                case 1: x = w - 1 - l; y = i; break;
                case 2: x = w - 1 - i; y = h - 1 - l; break;
                case 3: x = l; y = h - 1 - i; break;
                default: break;
                }
                const std::size_t at = static_cast<std::size_t>(y) * w + x;
                std::uint8_t rgb[3];
                PhotoCdDecoder::ToRgb(luma4[at], lineC1[at], lineC2[at], rgb);
                if (!std::equal(rgb, rgb + 3, line.data() + 3 * i)) {
                    ADD_FAILURE() << "rotation " << int(rotation) << " line " << l << " sample " << i;
                    ++wrong;
                }
            }
        }
    }
}

TEST_F(PhotoCdTest, HighResolutionPixelReadFillsTheDescriptionAndReportsLines)
{
    struct Listener final : GProgressListener {
        unsigned total = 0, steps = 0;
        void Begin(unsigned n) override { total = n; }
        void Step(unsigned) override { ++steps; }
        void End() override {}
    };
    Bytes pack = MakePack(kBaseOnly, 1);
    Residuals rows;
    rows.Row(0, 0, 1536, {1535});
    rows.End(1024);
    AddLevel4(pack, Table(kCodes), rows);
    Listener listener;
    const FileResult r = ReadAt(pack, 4, 1024, 1536, &listener);
    ASSERT_EQ(r.pixels, ImgOk);
    EXPECT_EQ(listener.total, 1536u);
    EXPECT_EQ(listener.steps, 1536u);
    std::uint8_t rgb[3];
    PhotoCdDecoder::ToRgb(110, 156, 137, rgb);
    // Rotation 1: source (1535, 0) lands at (0, 0).
    EXPECT_EQ(r.picture.At(0, 0), std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2]);
    PhotoCdDecoder::ToRgb(100, 156, 137, rgb);
    EXPECT_EQ(r.picture.At(500, 700), std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2]);
    EXPECT_EQ(ReadAt(pack, 4, 1536, 1024).pixels, ImgInvalidHeader);
}

TEST_F(PhotoCdTest, PoolLoadsAPackByExtensionAndByProbing)
{
    GImageLoaderPool pool;
    for (const char* name : {"a.pcd", "a.dat"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<GImage> image(pool.NewImage());
        const std::string path = Write(MakePack(), name);
        ASSERT_EQ(image->Load(WinName(path)), ImgOk);
        EXPECT_EQ(image->GetFormat(), ImageFormatPCD);
        ASSERT_EQ(image->GetLayerCount(), 1);
        GLayerDesc& layer = image->GetLayers()[0];
        layer.width = 384;
        layer.height = 256;
        image->GetDecoderParams()->SetInt("Resolution", 2);
        std::vector<std::uint32_t> pixels(384 * 256);
        layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        layer.bitsPerPixel = 32;
        ASSERT_EQ(image->ReadPixels(WinName(path)), ImgOk);
        EXPECT_EQ(pixels[1000], 0xFF000000u | Grey(141));
    }
}

TEST_F(PhotoCdTest, PacksWrittenByImageMagickLoadAtResolutions1To3)
{
    PNMORACLE_REQUIRE(kConvertPhotoCd);
    Picture source{768, 512, {}};
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 768; ++x)
            source.pixels.push_back(Rgb(x * 255 / 767, y * 255 / 511, 96));
    const std::string ppm = m_dir.File("in.ppm");
    WriteHostFile(ppm, MakePpm(source));
    const std::string pcd = m_dir.File("im.pcd");
    ASSERT_EQ(RunTool({kConvertPhotoCd, ppm, pcd}), 0);
    const Bytes pack = ReadHostFile(pcd);
    ASSERT_GT(pack.size(), kBaseOnly);

    struct Case {
        int resolution;
        const char* size;
    };
    for (const Case& c : {Case{1, "192x128"}, Case{2, "384x256"}, Case{3, "768x512"}}) {
        SCOPED_TRACE(c.resolution);
        const FileResult ours = ReadAt(pack, c.resolution);
        ASSERT_EQ(ours.header, ImgOk);
        ASSERT_EQ(ours.pixels, ImgOk);
        const Picture theirs = ToolToPnm({kConvertPhotoCd, "-size", c.size, pcd, "ppm:-"}, m_dir);
        ASSERT_EQ(theirs.width, ours.picture.width);
        ASSERT_EQ(theirs.height, ours.picture.height);
        // The two colour conversions differ (ours maps luma 181 to white), so colours agree only
        // loosely; the geometry must agree: the picture mirrored or flipped is much further off.
        const int w = ours.picture.width, h = ours.picture.height;
        const auto meanDiff = [&](bool mirror, bool flip) {
            double sum = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t a = ours.picture.At(x, y);
                    const std::uint32_t b = theirs.At(mirror ? w - 1 - x : x, flip ? h - 1 - y : y);
                    for (int shift : {0, 8, 16})
                        sum += std::abs(int(a >> shift & 255) - int(b >> shift & 255));
                }
            return sum / (3.0 * w * h);
        };
        const double direct = meanDiff(false, false);
        EXPECT_LT(direct, 45.0);
        EXPECT_LT(direct * 2, meanDiff(true, false));
        EXPECT_LT(direct * 2, meanDiff(false, true));
        // Red grows from left to right and green from top to bottom in both.
        const auto red = [](std::uint32_t v) { return int(v >> 16 & 255); };
        const auto green = [](std::uint32_t v) { return int(v >> 8 & 255); };
        EXPECT_LT(red(ours.picture.At(2, h / 2)) + 100, red(ours.picture.At(w - 3, h / 2)));
        EXPECT_LT(green(ours.picture.At(w / 2, 2)) + 100, green(ours.picture.At(w / 2, h - 3)));
    }
}

} // namespace
