// GIF codec: round trips of every coding, the code streams as giflib's own dump shows them, files
// composed with gifbuild (screens larger than the image, local tables, several images), the
// transparent colour, reduction to 256 colours, reduced copies, damaged files, and the memory an
// image far off its screen or an open takes; outside tools (giftopnm, pamtogif, ImageMagick) read
// what we write and write what we read.
#include "imageio/GImageLoaderGIF.h"

#include "PNMOracle.h"
#include "document/Resample.h"
#include "imageio/GImageLoaderPool.h"
#include "tests/imageio/AllocationWatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace pnmoracle;

namespace {

constexpr const char* kGifToPnm = "/usr/bin/giftopnm";
constexpr const char* kPamToGif = "/usr/bin/pamtogif";
constexpr const char* kGifBuild = "/usr/bin/gifbuild";
constexpr const char* kGifText = "/usr/bin/giftext";
constexpr const char* kConvertGif = "/usr/bin/convert";

// The picture without alpha (the codec delivers alpha 0; the framework makes it 255).
Picture Colours(Picture p)
{
    for (auto& v : p.pixels)
        v &= 0xFFFFFFu;
    return p;
}

std::size_t DistinctColours(const Picture& p)
{
    return std::set<std::uint32_t>(p.pixels.begin(), p.pixels.end()).size();
}

double MeanError(const Picture& a, const Picture& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            sum += std::abs(int(a.pixels[i] >> shift & 255) - int(b.pixels[i] >> shift & 255));
    return sum / (3.0 * static_cast<double>(a.pixels.size()));
}

// Large flat areas and a few hundred colours.
Picture Blocks(int width, int height)
{
    Picture p{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels.push_back(Rgb((x / 16) * 40 % 256, (y / 8) * 30 % 256, ((x / 16 + y / 8) % 5) * 60));
    return p;
}

class GifTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.Ok()); }

    // Writes the picture with a "Compression" value; the file's host path.
    std::string Save(const Picture& picture, int compression, const std::string& name = "out.gif")
    {
        GImageLoaderGIF codec;
        codec.GetSaveParams().SetInt("Compression", compression);
        const std::string path = m_dir.File(name);
        EXPECT_EQ(EncodeFile(codec, picture, path, 72, 72), ImgOk);
        return path;
    }

    FileResult Load(const std::string& path)
    {
        GImageLoaderGIF codec;
        return DecodeFile(codec, path);
    }

    // The GIF that gifbuild makes from a text description of its blocks.
    std::string Build(const std::string& description, const std::string& name = "built.gif")
    {
        const std::string in = m_dir.File(name + ".txt");
        WriteHostFile(in, Bytes(description.begin(), description.end()));
        const std::string out = m_dir.File(name);
        EXPECT_EQ(RunTool({kGifBuild}, in, out), 0);
        return out;
    }

    // The LZ codes of the file's first image as giftext dumps them.
    std::vector<int> Codes(const std::string& path)
    {
        const std::string out = m_dir.File("codes.txt");
        EXPECT_EQ(RunTool({kGifText, "-z", path}, "", out), 0);
        const Bytes text = ReadHostFile(out);
        std::istringstream in(std::string(text.begin(), text.end()));
        std::vector<int> codes;
        std::string line;
        while (std::getline(in, line)) {
            // "offset: code code ...", all in hexadecimal.
            const std::size_t colon = line.find(':');
            if (colon != 5 || line.find_first_not_of("0123456789abcdef") != 5)
                continue;
            std::istringstream numbers(line.substr(colon + 1));
            int v = 0;
            while (numbers >> std::hex >> v)
                codes.push_back(v);
        }
        return codes;
    }

    TempDir m_dir;
};

TEST_F(GifTest, RoundTripsUpTo256ColoursInEveryCoding)
{
    const Picture pictures[] = {MakePicture(37, 23, 3, 6), Blocks(301, 97), Picture{1, 1, {Rgb(9, 8, 7)}}};
    for (const Picture& picture : pictures) {
        ASSERT_LE(DistinctColours(picture), 256u);
        for (int compression : {0, 1, 2, 7}) {
            SCOPED_TRACE(std::to_string(picture.width) + " coding " + std::to_string(compression));
            const std::string path = Save(picture, compression);
            const FileResult r = Load(path);
            ASSERT_EQ(r.header, ImgOk);
            ASSERT_EQ(r.pixels, ImgOk);
            EXPECT_EQ(Colours(r.picture), Colours(picture));
            EXPECT_EQ(r.colorMode, 108);
            EXPECT_EQ(r.xDpi, 96u);
            if (lwtest::OutsidePresent(HaveTool(kGifToPnm), kGifToPnm)) {
                EXPECT_EQ(ToolToPnm({kGifToPnm, path}, m_dir), Opaque(picture));
            }
            if (lwtest::OutsidePresent(HaveTool(kConvertGif), kConvertGif)) {
                EXPECT_EQ(ToolToPnm({kConvertGif, path, "ppm:-"}, m_dir), Opaque(picture));
            }
        }
    }
}

TEST_F(GifTest, OwnCodeStreamsStayAt9BitsWithClearsAndRuns)
{
    PNMORACLE_REQUIRE(kGifText);
    const Picture flat = Blocks(200, 100);
    const std::size_t pixels = 200 * 100;

    const std::vector<int> literal = Codes(Save(flat, 0, "literal.gif"));
    ASSERT_FALSE(literal.empty());
    EXPECT_EQ(literal.front(), 256);
    std::size_t sinceClear = 0, data = 0;
    for (int code : literal) {
        EXPECT_LE(code, 257);
        if (code == 256) {
            sinceClear = 0;
            continue;
        }
        ++data;
        EXPECT_LE(++sinceClear, 255u);
    }
    EXPECT_EQ(data, pixels); // every index once (the dump leaves out the end code)

    const std::vector<int> runs = Codes(Save(flat, 2, "runs.gif"));
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front(), 256);
    EXPECT_LT(*std::max_element(runs.begin(), runs.end()), 512);
    EXPECT_GT(*std::max_element(runs.begin(), runs.end()), 300);
    EXPECT_LT(runs.size(), pixels / 4);

    const std::vector<int> lzw = Codes(Save(flat, 1, "lzw.gif"));
    EXPECT_GT(*std::max_element(lzw.begin(), lzw.end()), 511); // the library's coding grows past 9 bits

    EXPECT_LT(ReadHostFile(m_dir.File("runs.gif")).size() * 4, ReadHostFile(m_dir.File("literal.gif")).size());
}

TEST_F(GifTest, MoreThan256ColoursAreReducedWithErrorDiffusion)
{
    const Picture picture = MakePicture(96, 64, 11);
    ASSERT_GT(DistinctColours(picture), 256u);
    const FileResult r = Load(Save(picture, 1));
    ASSERT_EQ(r.pixels, ImgOk);
    EXPECT_LE(DistinctColours(Colours(r.picture)), 256u);
    EXPECT_LT(MeanError(Colours(r.picture), Colours(picture)), 40.0);
    // A smooth ramp keeps its mean level in every stretch of columns.
    Picture ramp{256, 32, {}};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 256; ++x)
            ramp.pixels.push_back(Rgb(x, y * 8, 255 - x));
    const FileResult back = Load(Save(ramp, 1, "ramp.gif"));
    ASSERT_EQ(back.pixels, ImgOk);
    EXPECT_LT(MeanError(Colours(back.picture), Colours(ramp)), 12.0);
}

TEST_F(GifTest, ComposedFilesPlaceTheFirstImageOnTheScreen)
{
    PNMORACLE_REQUIRE(kGifBuild);
    const std::string four = "screen map\n rgb 000 000 000 is a\n rgb 255 000 000 is b\n rgb 000 255 000 is c\n"
                             " rgb 000 000 255 is d\nend\n";
    struct Case {
        const char* what;
        std::string spec;
        int width, height;
        std::vector<std::uint32_t> pixels; // row by row
        std::uint16_t colorMode;
    };
    const std::uint32_t K = 0, R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF;
    std::string sixteen = "screen map\n";
    for (int i = 0; i < 16; ++i)
        sixteen += " rgb " + std::to_string(i * 17) + " " + std::to_string(i * 17) + " 000 is " + char('a' + i) + "\n";
    sixteen += "end\n";
    const Case cases[] = {
        {"screen larger than the image", "screen width 5\nscreen height 3\n" + four
                                             + "image\nimage left 1\nimage top 1\nimage bits 3 by 2\nbcd\ndcb\n",
         5, 3, {K, K, K, K, K, K, R, G, B, K, K, B, G, R, K}, 104},
        {"image reaching past the screen is clipped to it",
         "screen width 3\nscreen height 2\n" + four + "image\nimage left 2\nimage top 1\nimage bits 2 by 2\nbc\ndb\n",
         3, 2, {K, K, K, K, K, R}, 104},
        {"image far off the screen leaves it uncovered",
         "screen width 2\nscreen height 1\n" + four + "image\nimage left 16383\nimage top 16383\nimage bits 1 by 1\nb\n",
         2, 1, {K, K}, 104},
        {"screen smaller than the image grows to it, the image at its corner",
         "screen width 2\nscreen height 1\n" + four + "image\nimage left 1\nimage top 0\nimage bits 2 by 2\nbc\ndb\n",
         2, 2, {R, G, B, R}, 104},
        {"local table", "screen width 2\nscreen height 1\n" + four
                            + "image\nimage map\n rgb 255 255 255 is a\n rgb 000 000 000 is b\nend\n"
                              "image bits 2 by 1\nab\n",
         2, 1, {W, K}, 101},
        {"sixteen colours", "screen width 3\nscreen height 1\n" + sixteen + "image\nimage bits 3 by 1\nadp\n",
         3, 1, {0x000000, 0x333300, 0xFFFF00}, 104},
        {"only the first of two images, whatever follows it",
         "screen width 2\nscreen height 1\n" + four
             + "image\nimage bits 2 by 1\nbc\ngraphics control\n transparent index 1\nend\n"
               "image\nimage bits 2 by 1\ndd\n",
         2, 1, {R, G}, 104},
        {"interlaced", "screen width 1\nscreen height 9\n" + four
                           + "image\nimage interlaced\nimage bits 1 by 9\na\nb\nc\nd\na\nb\nc\nd\nb\n",
         1, 9, {K, R, G, B, K, R, G, B, R}, 104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileResult r = Load(Build(c.spec));
        ASSERT_EQ(r.header, ImgOk);
        ASSERT_EQ(r.pixels, ImgOk);
        EXPECT_EQ(r.colorMode, c.colorMode);
        EXPECT_EQ(Colours(r.picture), (Picture{c.width, c.height, c.pixels}));
    }
}

TEST_F(GifTest, TransparentPixelsOpenTransparent)
{
    PNMORACLE_REQUIRE(kPamToGif);
    const Picture picture{3, 1, {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(255, 0, 0)}};
    const std::string ppm = m_dir.File("in.ppm");
    WriteHostFile(ppm, MakePpm(picture));
    const std::string gif = m_dir.File("transparent.gif");
    ASSERT_EQ(RunTool({kPamToGif, "-transparent=rgb:ff/00/00", ppm}, "", gif), 0);
    GImageLoaderPool pool;
    std::unique_ptr<GImage> image(pool.NewImage());
    ASSERT_EQ(image->Load(WinName(gif)), ImgOk);
    GLayerDesc& layer = image->GetLayers()[0];
    std::vector<std::uint32_t> pixels(3, 0x12345678u);
    layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
    layer.bitsPerPixel = 32;
    ASSERT_EQ(image->ReadPixels(WinName(gif)), ImgOk);
    EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0x00000000u, 0xFF00FF00u, 0x00000000u}));
}

// 255 colours and transparent pixels of yet another colour: the transparent ones take the spare
// index and never a colour, so every visible pixel comes back exactly, with no dithering error
// spread from the transparent ones into their neighbours.
TEST_F(GifTest, TwoHundredFiftyFiveColoursAndTransparencyComeBackExactly)
{
    Picture picture{40, 20, {}};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const int i = y * picture.width + x;
            // Every fourth pixel transparent (bright magenta, taking no part of the palette); the
            // others cycle through 255 colours far from it.
            picture.pixels.push_back(i % 4 == 3 ? Rgb(255, 0, 255, 0)
                                                : Rgb(static_cast<unsigned>(i % 255), static_cast<unsigned>(i * 7 % 255) / 2,
                                                      static_cast<unsigned>(i % 3) * 40));
        }
    }
    std::set<std::uint32_t> visibleColours;
    for (std::uint32_t v : picture.pixels)
        if (v >> 24)
            visibleColours.insert(v);
    ASSERT_EQ(visibleColours.size(), 255u);

    for (int compression : {0, 1, 2}) {
        SCOPED_TRACE(compression);
        const std::string path = Save(picture, compression);
        GImageLoaderPool pool;
        std::unique_ptr<GImage> image(pool.NewImage());
        ASSERT_EQ(image->Load(WinName(path)), ImgOk);
        GLayerDesc& layer = image->GetLayers()[0];
        std::vector<std::uint32_t> pixels(picture.pixels.size(), 0x12345678u);
        layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        layer.bitsPerPixel = 32;
        ASSERT_EQ(image->ReadPixels(WinName(path)), ImgOk);
        layer.pixels = nullptr;
        int changed = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const bool wasVisible = (picture.pixels[i] >> 24) != 0;
            if (wasVisible ? pixels[i] != picture.pixels[i] : (pixels[i] >> 24) != 0)
                ++changed;
        }
        EXPECT_EQ(changed, 0);
    }
}

TEST_F(GifTest, ReadsWhatTheOutsideWriterWrites)
{
    PNMORACLE_REQUIRE(kPamToGif);
    for (const Picture& picture : {MakePicture(40, 30, 5, 5), Blocks(64, 48)}) {
        const std::string ppm = m_dir.File("in.ppm");
        WriteHostFile(ppm, MakePpm(picture));
        const std::string gif = m_dir.File("theirs.gif");
        ASSERT_EQ(RunTool({kPamToGif, ppm}, "", gif), 0);
        const FileResult r = Load(gif);
        ASSERT_EQ(r.pixels, ImgOk);
        EXPECT_EQ(Colours(r.picture), Colours(picture));
    }
}

// A GIF of one image written byte by byte: its colour tables (none, the file's, the image's own) and
// the LZW code size of its data; each index is sent as a clear code and a literal, so the codes stay
// code size + 1 bits wide.
Bytes HandMadeGif(int width, int height, const std::vector<int>& indices, int codeSize,
                  const std::vector<std::uint32_t>& screenTable, const std::vector<std::uint32_t>& imageTable)
{
    const auto putWord = [](Bytes& b, int v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    // Flags of a table of 2, 4, 8 … entries (the size given is one of those).
    const auto tableFlags = [](const std::vector<std::uint32_t>& t) {
        int bits = 0;
        while ((2u << bits) < t.size())
            ++bits;
        return t.empty() ? 0 : 0x80 | bits;
    };
    const auto putTable = [](Bytes& b, const std::vector<std::uint32_t>& t) {
        for (std::uint32_t c : t)
            for (int shift : {16, 8, 0})
                b.push_back(static_cast<std::uint8_t>(c >> shift));
    };
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    putWord(gif, width);
    putWord(gif, height);
    gif.push_back(static_cast<std::uint8_t>(tableFlags(screenTable)));
    gif.push_back(0);
    gif.push_back(0);
    putTable(gif, screenTable);
    gif.push_back(0x2C);
    putWord(gif, 0);
    putWord(gif, 0);
    putWord(gif, width);
    putWord(gif, height);
    gif.push_back(static_cast<std::uint8_t>(tableFlags(imageTable)));
    putTable(gif, imageTable);
    gif.push_back(static_cast<std::uint8_t>(codeSize));
    const int clear = 1 << codeSize, bits = codeSize + 1;
    std::vector<int> codes;
    for (int index : indices) {
        codes.push_back(clear);
        codes.push_back(index);
    }
    codes.push_back(clear + 1);
    Bytes data;
    std::uint32_t held = 0;
    int count = 0;
    for (int code : codes) {
        held |= static_cast<std::uint32_t>(code) << count;
        count += bits;
        for (; count >= 8; count -= 8, held >>= 8)
            data.push_back(static_cast<std::uint8_t>(held));
    }
    if (count > 0)
        data.push_back(static_cast<std::uint8_t>(held));
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        gif.push_back(static_cast<std::uint8_t>(n));
        gif.insert(gif.end(), data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    gif.push_back(0);
    gif.push_back(';');
    return gif;
}

// Files other readers read that the GIF library's own checks turn away: data whose codes start at 10
// to 12 bits (a code size of 9 to 11), and an image with no colour table anywhere (read on an empty
// table: every index black, as the outside reader shows it). A code size of 12 leaves no room for
// a code of the table and stays refused.
TEST_F(GifTest, WideCodeSizesAndMissingTables)
{
    const std::uint32_t K = 0, R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF;
    const std::vector<std::uint32_t> four = {R, G, B, W};
    const std::vector<int> indices = {0, 1, 2, 3, 3, 2, 1, 0, 0, 3};
    // Indices within the two entries that a file without tables declares (the outside reader warns
    // of any beyond).
    const std::vector<int> two = {0, 1, 1, 0, 0, 1, 0, 1, 1, 0};
    struct Case {
        const char* what;
        std::vector<int> indices;
        int codeSize;
        std::vector<std::uint32_t> screenTable, imageTable;
        GImageStatus header;
        std::vector<std::uint32_t> expected;
        const char* tool; // an outside reader that reads the file (nullptr: none does)
    };
    const std::vector<std::uint32_t> colours = {R, G, B, W, W, B, G, R, R, W};
    const Case cases[] = {
        {"codes of 10 bits", indices, 9, four, {}, ImgOk, colours, kGifToPnm},
        {"codes of 12 bits", indices, 11, four, {}, ImgOk, colours, kGifToPnm},
        {"codes of 12 bits, the image's own table", indices, 11, {K, K}, four, ImgOk, colours, kGifToPnm},
        {"no table at all", two, 2, {}, {}, ImgOk, std::vector<std::uint32_t>(10, K), kConvertGif},
        {"code size 12", indices, 12, four, {}, ImgBadSignature, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = m_dir.File("hand.gif");
        WriteHostFile(path, HandMadeGif(5, 2, c.indices, c.codeSize, c.screenTable, c.imageTable));
        const FileResult r = Load(path);
        ASSERT_EQ(r.header, c.header);
        if (c.header != ImgOk)
            continue;
        ASSERT_EQ(r.pixels, ImgOk);
        EXPECT_EQ(Colours(r.picture), (Picture{5, 2, c.expected}));
        if (c.tool && lwtest::OutsidePresent(HaveTool(c.tool), c.tool)) {
            const std::vector<std::string> args = c.tool == kGifToPnm ? std::vector<std::string>{kGifToPnm, path}
                                                                      : std::vector<std::string>{kConvertGif, path, "ppm:-"};
            EXPECT_EQ(Colours(ToolToPnm(args, m_dir)), (Picture{5, 2, c.expected}));
        }
    }
}

// The reduced copy, made from the image kept as indices row by row, is the whole picture resampled:
// an image that covers its screen (shrunk by areas, and by a power of two), one on a larger screen
// that it leaves partly uncovered, one with a transparent colour, an interlaced one and one whose
// data ends early.
TEST_F(GifTest, ReducedCopyIsTheWholePictureResampled)
{
    PNMORACLE_REQUIRE(kPamToGif);
    // 216 colours, black among them.
    const std::string ppm = m_dir.File("levels.ppm");
    WriteHostFile(ppm, MakePpm(MakePicture(301, 207, 3, 6)));
    const Bytes covering = ReadHostFile(Save(Blocks(301, 207), 1, "covering.gif"));
    Bytes screen = covering;
    screen[6] = 400 & 255; // a logical screen of 400 x 300 around the image at its corner
    screen[7] = 400 >> 8;
    screen[8] = 300 & 255;
    screen[9] = 300 >> 8;
    ASSERT_EQ(RunTool({kPamToGif, "-transparent=rgb:00/00/00", ppm}, "", m_dir.File("transparent.gif")), 0);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"covering", covering},
        {"power of two", ReadHostFile(Save(Blocks(320, 240), 1, "halves.gif"))},
        {"larger screen", screen},
        {"transparent", ReadHostFile(m_dir.File("transparent.gif"))},
        {"data ending early", Bytes(covering.begin(), covering.begin() + static_cast<long>(covering.size() / 2))},
    };
    if (lwtest::OutsidePresent(HaveTool(kConvertGif), kConvertGif)) {
        ASSERT_EQ(RunTool({kConvertGif, ppm, "-interlace", "GIF", "gif:" + m_dir.File("interlaced.gif")}), 0);
        cases.push_back({"interlaced", ReadHostFile(m_dir.File("interlaced.gif"))});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = m_dir.File("copied.gif");
        WriteHostFile(path, c.bytes);
        const FileResult whole = Load(path);
        ASSERT_EQ(whole.pixels, ImgOk);
        std::int32_t width = 0, height = 0;
        FitThumbnail(whole.picture.width, whole.picture.height, 160, 120, width, height);
        std::vector<std::uint32_t> expected(static_cast<std::size_t>(width) * height);
        ASSERT_TRUE(ResampleBitmap(reinterpret_cast<const unsigned char*>(whole.picture.pixels.data()),
                                   reinterpret_cast<unsigned char*>(expected.data()), width, height,
                                   whole.picture.width, whole.picture.height, 4, 1, nullptr));

        GImageLoaderGIF codec;
        GImage image(nullptr);
        std::vector<std::uint32_t> box(160 * 120, 0xEEEEEEEEu);
        ThumbnailRequest request;
        request.boxWidth = 160;
        request.boxHeight = 120;
        request.buffer = box.data();
        GImageSource source;
        source.fileName = WinName(path);
        ASSERT_EQ(codec.ReadHeader(source, image, &request), ImgOk);
        ASSERT_EQ(request.resultWidth, width);
        ASSERT_EQ(request.resultHeight, height);
        std::size_t differing = 0;
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                differing += box[static_cast<std::size_t>(y) * 160 + x] != (expected[static_cast<std::size_t>(y) * width + x] & 0xFFFFFFu);
        EXPECT_EQ(differing, 0u);
    }
}

TEST_F(GifTest, ReducedCopyIsResampled)
{
    // One-pixel stripes of black and white: sampling would give pure black or white.
    Picture stripes{1000, 500, {}};
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 1000; ++x)
            stripes.pixels.push_back(x % 2 ? Rgb(255, 255, 255) : Rgb(0, 0, 0));
    const std::string path = Save(stripes, 1);
    GImageLoaderGIF codec;
    GImage image(nullptr);
    std::vector<std::uint32_t> box(100 * 100 + 1, 0xEEEEEEEEu);
    ThumbnailRequest request;
    request.boxWidth = 100;
    request.boxHeight = 100;
    request.buffer = box.data();
    GImageSource source;
    source.fileName = WinName(path);
    ASSERT_EQ(codec.ReadHeader(source, image, &request), ImgOk);
    EXPECT_EQ(request.resultWidth, 100);
    EXPECT_EQ(request.resultHeight, 50);
    for (std::size_t i : {std::size_t{0}, std::size_t{99}, std::size_t{49 * 100 + 50}}) {
        const std::uint32_t v = box[i];
        EXPECT_NEAR(int(v & 255), 127, 2) << i;
        EXPECT_EQ(v >> 24, 0u) << i;
    }
    EXPECT_EQ(box[50 * 100], 0xEEEEEEEEu); // rows below the copy untouched
    EXPECT_EQ(box.back(), 0xEEEEEEEEu);
}

TEST_F(GifTest, DamagedFiles)
{
    const Bytes good = ReadHostFile(Save(Blocks(64, 64), 1, "good.gif"));
    struct Case {
        const char* what;
        Bytes bytes;
        GImageStatus header;
    };
    Bytes huge = good;
    // A 6000 x 6000 screen: within the size cap, but far more than a few kilobytes can describe.
    huge[6] = huge[8] = 0x70;
    huge[7] = huge[9] = 0x17;
    Bytes noImage(good.begin(), good.begin() + 13 + 3 * 256);
    noImage.push_back(';');
    const Case cases[] = {
        {"not a GIF", Bytes{'G', 'I', 'F', '8', '7', 'b', 0, 0}, ImgBadSignature},
        {"empty", Bytes{}, ImgBadSignature},
        {"screen beyond its data", huge, ImgBadSignature},
        {"no image", noImage, ImgBadSignature},
        {"cut short after the screen", Bytes(good.begin(), good.begin() + 20), ImgBadSignature},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = m_dir.File("bad.gif");
        WriteHostFile(path, c.bytes);
        GImageLoaderGIF codec;
        const FileResult r = DecodeFile(codec, path);
        EXPECT_EQ(r.header, c.header);
        EXPECT_FALSE(codec.GetLastError().IsEmpty());
    }

    // Cut inside the image data: the rows it held, the rest black.
    const std::string cut = m_dir.File("cut.gif");
    const std::size_t dataStart = 13 + 3 * 256 + 10;
    ASSERT_GT(good.size(), dataStart + 100);
    WriteHostFile(cut, Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(dataStart + (good.size() - dataStart) / 2)));
    const FileResult r = Load(cut);
    ASSERT_EQ(r.header, ImgOk);
    ASSERT_EQ(r.pixels, ImgOk);
    const Picture full = Colours(Blocks(64, 64));
    EXPECT_EQ(Colours(r.picture).At(3, 2), full.At(3, 2));
    EXPECT_EQ(Colours(r.picture).At(60, 63), 0u);
}

TEST_F(GifTest, PoolOpensByExtensionAndByProbing)
{
    const Picture picture = Blocks(20, 10);
    const Bytes bytes = ReadHostFile(Save(picture, 2));
    GImageLoaderPool pool;
    for (const char* name : {"pic.GIF", "pic"}) {
        SCOPED_TRACE(name);
        const std::string path = m_dir.File(name);
        WriteHostFile(path, bytes);
        std::unique_ptr<GImage> image(pool.NewImage());
        ASSERT_EQ(image->ReadPixels(WinName(path)), ImgNoCodec);
        ASSERT_EQ(image->Load(WinName(path)), ImgOk);
        EXPECT_EQ(image->GetFormat(), ImageFormatGIF);
        GLayerDesc& layer = image->GetLayers()[0];
        std::vector<std::uint32_t> pixels(200);
        layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        layer.bitsPerPixel = 32;
        ASSERT_EQ(image->ReadPixels(WinName(path)), ImgOk);
        EXPECT_EQ(pixels, Opaque(picture).pixels);
    }
    // A pixel read with no decoded picture in the image.
    GImageLoaderGIF codec;
    GImage empty(nullptr);
    GImageSource source;
    source.fileName = WinName(m_dir.File("pic"));
    EXPECT_EQ(codec.ReadPixels(source, empty), ImgNoHeader);
}

TEST_F(GifTest, WriterRefusals)
{
    GImageLoaderGIF codec;
    const std::string path = m_dir.File("refused.gif");
    Picture wide{70000, 1, std::vector<std::uint32_t>(70000, 0)};
    EXPECT_EQ(EncodeFile(codec, wide, path, 0, 0), ImgLibraryError);
    GImage two(nullptr);
    std::uint32_t pixel = 0;
    GLayerDesc layer;
    layer.width = layer.height = 1;
    layer.bitsPerPixel = 32;
    layer.pixels = reinterpret_cast<std::uint8_t*>(&pixel);
    two.AddLayer(layer);
    two.AddLayer(layer);
    GImageSource target;
    target.fileName = WinName(path);
    EXPECT_EQ(codec.Write(target, two), ImgLayerCount);
}

} // namespace

// A 33 KB GIF whose 1 x 1 screen has its 1 x 1 image at (16383, 16383) (a gigabyte of pixels when
// the screen grew to hold the image): the image is clipped away, so the header read, the reduced
// copy and the open take a few kilobytes and give one uncovered pixel.
TEST_F(GifTest, ImageFarOffTheScreenCostsNothing)
{
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 200, 0, 0, 0, 0, 200};
    gif.insert(gif.end(), {0x21, 0xFE});
    for (int k = 0; k < 128; ++k) {
        gif.push_back(255);
        gif.insert(gif.end(), 255, 'x');
    }
    gif.push_back(0);
    gif.insert(gif.end(), {0x2C, 0xFF, 0x3F, 0xFF, 0x3F, 1, 0, 1, 0, 0});
    // Minimum code size 2: clear, index 0, end as 3-bit codes.
    gif.insert(gif.end(), {2, 2, 0x44, 0x01, 0, 0x3B});
    ASSERT_GT(gif.size(), 32768u);
    const std::string path = m_dir.File("far.gif");
    WriteHostFile(path, gif);

    constexpr std::size_t kFewMegabytes = std::size_t{4} << 20;
    GImageLoaderGIF codec;
    GImageSource source;
    source.fileName = WinName(path);
    {
        GImage image(nullptr);
        std::vector<std::uint32_t> box(16 * 12, 0xEEEEEEEEu);
        ThumbnailRequest request;
        request.boxWidth = 16;
        request.boxHeight = 12;
        request.buffer = box.data();
        const AllocationWatch watch;
        ASSERT_EQ(codec.ReadHeader(source, image, &request), ImgOk);
        EXPECT_LT(watch.TotalBytes(), kFewMegabytes);
        EXPECT_EQ(request.resultWidth, 1);
        EXPECT_EQ(request.resultHeight, 1);
    }
    GImageLoaderPool pool;
    std::unique_ptr<GImage> image(pool.NewImage());
    {
        const AllocationWatch watch;
        ASSERT_EQ(image->Load(WinName(path)), ImgOk);
        EXPECT_LT(watch.TotalBytes(), kFewMegabytes);
    }
    ASSERT_EQ(image->GetLayers()[0].width, 1u);
    ASSERT_EQ(image->GetLayers()[0].height, 1u);
    std::uint32_t pixel = 0x12345678u;
    image->GetLayers()[0].pixels = reinterpret_cast<std::uint8_t*>(&pixel);
    image->GetLayers()[0].bitsPerPixel = 32;
    const AllocationWatch watch;
    ASSERT_EQ(image->ReadPixels(WinName(path)), ImgOk);
    EXPECT_LT(watch.TotalBytes(), kFewMegabytes);
    EXPECT_EQ(pixel, 0u);
}

// An open decodes the picture once, straight into the layer: its header read reads the size only
// and its pixel read allocates a row, for an image that covers its screen (indices) and for one
// placed on a larger screen (pixels), each 1200 x 1000 (4.8 MB in the layer).
TEST_F(GifTest, OpenHoldsThePictureOnce)
{
    // At most 200 colours, which the writer keeps exactly.
    const auto banded = [](int width, int height) {
        Picture p{width, height, {}};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int index = (x / 50 + (y / 40) * 24) % 200;
                p.pixels.push_back(Rgb(index, 255 - index, index * 7 % 256));
            }
        }
        return p;
    };
    const Picture picture = banded(1000, 800);
    const Bytes covering = ReadHostFile(Save(picture, 1, "covering.gif"));
    Bytes placed = covering;
    // The screen grows to 1200 x 1000 and the image moves to (100, 150).
    placed[6] = 1200 & 255;
    placed[7] = 1200 >> 8;
    placed[8] = 1000 & 255;
    placed[9] = 1000 >> 8;
    const std::size_t descriptor = 13 + 3 * 256;
    ASSERT_EQ(placed[descriptor], 0x2C);
    placed[descriptor + 1] = 100;
    placed[descriptor + 3] = 150;
    const Picture opaque = Opaque(picture);
    Picture expected{1200, 1000, std::vector<std::uint32_t>(1200 * 1000, 0u)};
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1000; ++x)
            expected.pixels[static_cast<std::size_t>(y + 150) * 1200 + x + 100] = opaque.At(x, y);
    const Picture grown = banded(1200, 1000);
    struct Case {
        const char* what;
        Bytes file;
        Picture picture;
    };
    const Case cases[] = {
        {"image covering its screen", ReadHostFile(Save(grown, 1, "grown.gif")), Opaque(grown)},
        {"image placed on a larger screen", placed, expected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = m_dir.File("open.gif");
        WriteHostFile(path, c.file);
        const std::size_t layerBytes = c.picture.pixels.size() * 4;
        GImageLoaderPool pool;
        std::unique_ptr<GImage> image(pool.NewImage());
        {
            const AllocationWatch watch;
            ASSERT_EQ(image->Load(WinName(path)), ImgOk);
            EXPECT_LT(watch.TotalBytes(), layerBytes / 16);
        }
        ASSERT_EQ(image->GetLayers()[0].width, 1200u);
        ASSERT_EQ(image->GetLayers()[0].height, 1000u);
        EXPECT_EQ(image->GetColorMode(), 108);
        std::vector<std::uint32_t> pixels(c.picture.pixels.size(), 0xA5A5A5A5u);
        image->GetLayers()[0].pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        image->GetLayers()[0].bitsPerPixel = 32;
        {
            const AllocationWatch watch;
            ASSERT_EQ(image->ReadPixels(WinName(path)), ImgOk);
            EXPECT_LT(watch.TotalBytes(), layerBytes / 16);
        }
        EXPECT_TRUE(pixels == c.picture.pixels);
    }
}
