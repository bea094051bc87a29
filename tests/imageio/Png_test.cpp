// PNG codec: every colour type and depth against the netpbm tools, round trips through the codec
// pool, the written form, reduced copies, damaged files, a file that changes between the header
// read and the pixel read, and chunks the codec does not use passed over at their bytes' cost.
#include "imageio/GImageLoaderPNG.h"

#include "PNMOracle.h"
#include "document/GProgressListener.h"
#include "imageio/GImageLoaderPool.h"
#include "platform/win32/WinPath.h"
#include "tests/imageio/AllocationWatch.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

using namespace pnmoracle;

namespace {

constexpr const char* kPnmToPngPng = "/usr/bin/pnmtopng";
constexpr const char* kPngToPnm = "/usr/bin/pngtopnm";

FileResult DecodeFile(const std::string& host)
{
    GImageLoaderPNG codec;
    return pnmoracle::DecodeFile(codec, host);
}

GImageStatus EncodeFile(const Picture& picture, const std::string& host, std::uint32_t xDpi = 0,
                        std::uint32_t yDpi = 0)
{
    GImageLoaderPNG codec;
    return pnmoracle::EncodeFile(codec, picture, host, xDpi, yDpi);
}

// Anymaps of any maximum (the tools give 1, 3, 15, 255 and 65535): samples scaled to 8 bits,
// two-byte samples by their high byte.
Picture ParseAnyPnm(const Bytes& bytes)
{
    Picture p;
    std::size_t pos = 2;
    const auto number = [&]() -> long {
        while (pos < bytes.size() && (std::isspace(bytes[pos]) || bytes[pos] == '#')) {
            if (bytes[pos] == '#')
                while (pos < bytes.size() && bytes[pos] != '\n')
                    ++pos;
            else
                ++pos;
        }
        long v = 0;
        while (pos < bytes.size() && std::isdigit(bytes[pos]))
            v = v * 10 + (bytes[pos++] - '0');
        return v;
    };
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '4' && bytes[1] != '5' && bytes[1] != '6'))
        return p;
    const char kind = static_cast<char>(bytes[1]);
    const long w = number(), h = number();
    const long maxval = kind == '4' ? 1 : number();
    ++pos;
    if (w <= 0 || h <= 0 || maxval <= 0)
        return p;
    const int sampleBytes = maxval > 255 ? 2 : 1;
    const int channels = kind == '6' ? 3 : 1;
    const std::size_t rowBytes = kind == '4' ? (w + 7) / 8 : static_cast<std::size_t>(w) * channels * sampleBytes;
    if (bytes.size() < pos + rowBytes * h)
        return p;
    const auto sample = [&](const std::uint8_t* at) -> unsigned {
        if (sampleBytes == 2)
            return at[0];
        return static_cast<unsigned>(at[0] * 255 / maxval);
    };
    p.width = static_cast<int>(w);
    p.height = static_cast<int>(h);
    for (long y = 0; y < h; ++y) {
        const std::uint8_t* row = bytes.data() + pos + rowBytes * y;
        for (long x = 0; x < w; ++x) {
            if (kind == '4') {
                const unsigned v = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
                p.pixels.push_back(Rgb(v, v, v));
            } else if (kind == '5') {
                const unsigned v = sample(row + x * sampleBytes);
                p.pixels.push_back(Rgb(v, v, v));
            } else {
                const std::uint8_t* px = row + x * 3 * sampleBytes;
                p.pixels.push_back(Rgb(sample(px), sample(px + sampleBytes), sample(px + 2 * sampleBytes)));
            }
        }
    }
    return p;
}

// An anymap with samples of the maximum given (two bytes each above 255).
Bytes MakeAnyPnm(int width, int height, bool colour, unsigned maxval, const std::vector<unsigned>& samples)
{
    const std::string header = std::string(colour ? "P6\n" : "P5\n") + std::to_string(width) + " "
                               + std::to_string(height) + "\n" + std::to_string(maxval) + "\n";
    Bytes out(header.begin(), header.end());
    for (unsigned v : samples) {
        if (maxval > 255)
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

std::vector<unsigned> RandomSamples(std::size_t count, unsigned maxval, unsigned seed)
{
    std::vector<unsigned> out(count);
    std::uint32_t state = seed * 2654435761u + 7u;
    for (auto& v : out) {
        state = state * 1664525u + 1013904223u;
        v = (state >> 8) % (maxval + 1);
    }
    return out;
}

// Samples of a colour picture that uses exactly `colours` different colours.
std::vector<unsigned> PaletteSamples(int width, int height, int colours, unsigned seed)
{
    std::vector<unsigned> out;
    std::uint32_t state = seed * 2654435761u + 3u;
    for (int i = 0; i < width * height; ++i) {
        // Every colour appears; the rest at random.
        unsigned index = static_cast<unsigned>(i < colours ? i : 0);
        if (i >= colours) {
            state = state * 1664525u + 1013904223u;
            index = (state >> 8) % static_cast<unsigned>(colours);
        }
        out.push_back(index * 37 % 256);
        out.push_back(255 - index);
        out.push_back(index * 11 % 256);
    }
    return out;
}

// The tool's picture, written to a file and read back as an anymap of any maximum.
Picture ToolToPnmAny(const std::vector<std::string>& args, const TempDir& dir)
{
    const std::string out = dir.File("tool-out.pnm");
    EXPECT_EQ(RunTool(args, "", out), 0) << "tool failed: " << args.front();
    return ParseAnyPnm(ReadHostFile(out));
}

Picture OpaquePicture(Picture p)
{
    return Opaque(std::move(p));
}

class RecordingListener final : public GProgressListener {
public:
    void Begin(unsigned total) override { begins.push_back(total); }
    void Step(unsigned done) override { ++steps; last = done; }
    void End() override { ++ends; }
    std::vector<unsigned> begins;
    int steps = 0;
    unsigned last = 0;
    int ends = 0;
};

// One chunk: length, type, data and CRC.
void PutPngChunk(Bytes& png, const char* type, const Bytes& data)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<std::uint8_t>(data.size() >> shift));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    const uLong crc = crc32(0, body.data(), static_cast<uInt>(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<std::uint8_t>(crc >> shift));
}

Bytes Deflated(const Bytes& data)
{
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    Bytes out(length);
    EXPECT_EQ(compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), 9), Z_OK);
    out.resize(length);
    return out;
}

Bytes PngWord(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

// The reduced copy of a file into a box of 16 x 12, each pixel checked against the full read's
// pixel it samples, alpha included: the copy converts only the pixels it takes, from the rows as
// stored, and must give what the full read's conversion gives.
void ExpectCopySamplesFullRead(const std::string& png, const Picture& full)
{
    GImageLoaderPNG codec;
    GImage image(nullptr);
    GImageSource source;
    source.fileName = WinName(png);
    std::vector<std::uint32_t> box(16 * 12, 0xEEEEEEEEu);
    ThumbnailRequest request;
    request.boxWidth = 16;
    request.boxHeight = 12;
    request.buffer = box.data();
    ASSERT_EQ(codec.ReadHeader(source, image, &request), ImgOk);
    const ThumbnailSampler sampler(full.width, full.height, request.resultWidth, request.resultHeight);
    for (int j = 0; j < request.resultHeight; ++j)
        for (int i = 0; i < request.resultWidth; ++i)
            ASSERT_EQ(box[static_cast<std::size_t>(j) * 16 + i],
                      full.At(static_cast<int>(sampler.SourceColumn(i)), static_cast<int>(sampler.SourceRow(j))))
                << "at " << i << "," << j;
}

} // namespace

TEST(PngCodec, Identity)
{
    GImageLoaderPNG codec;
    EXPECT_EQ(codec.GetFormat(), ImageFormatPNG);
    EXPECT_EQ(codec.GetName(), GString("Portable Network Graphics"));
    EXPECT_EQ(codec.GetExtensions(), GString("png"));
    EXPECT_FALSE(codec.IsStreamBased());
    EXPECT_TRUE(codec.KeepsAlpha());
    EXPECT_TRUE(codec.IsWritable());
    EXPECT_FALSE(codec.HasSaveParams());
    EXPECT_FALSE(codec.HasLoadParams());
    GImageLoaderPool pool;
    std::unique_ptr<GImageLoader> made(pool.CreateLoaderForFile("Z:\\x\\A.PNG"));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<GImageLoaderPNG*>(made.get()), nullptr);
}

// Files of every colour type and depth made by pnmtopng, read by the codec and by pngtopnm.
TEST(PngCodec, EveryColourTypeAndDepthAgainstNetpbm)
{
    PNMORACLE_REQUIRE(kPnmToPngPng);
    PNMORACLE_REQUIRE(kPngToPnm);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    constexpr int W = 37, H = 23;
    const std::size_t n = static_cast<std::size_t>(W) * H;

    struct Case {
        const char* name;
        bool colour;
        unsigned maxval;
        int paletteColours; // > 0: a colour picture of that many colours, left to become a palette
        const char* alpha;  // nullptr, "alpha" (an alpha map) or "trns" (one transparent colour)
        bool interlace;
        int depth, colourType;
        std::uint16_t mode;
    };
    const Case cases[] = {
        {"grey1", false, 1, 0, nullptr, false, 1, 0, 201},
        {"grey2", false, 3, 0, nullptr, false, 2, 0, 202},
        {"grey4", false, 15, 0, nullptr, false, 4, 0, 204},
        {"grey8", false, 255, 0, nullptr, false, 8, 0, 208},
        {"grey16", false, 65535, 0, nullptr, false, 16, 0, 216},
        {"rgb8", true, 255, 0, nullptr, false, 8, 2, 24},
        {"rgb16", true, 65535, 0, nullptr, false, 16, 2, 48},
        {"pal1", true, 255, 2, nullptr, false, 1, 3, 101},
        {"pal2", true, 255, 4, nullptr, false, 2, 3, 102},
        {"pal4", true, 255, 16, nullptr, false, 4, 3, 104},
        {"pal8", true, 255, 200, nullptr, false, 8, 3, 108},
        {"pal8trns", true, 255, 200, "trns", false, 8, 3, 108},
        {"greyalpha8", false, 255, 0, "alpha", false, 8, 4, 308},
        {"greyalpha16", false, 65535, 0, "alpha", false, 16, 4, 316},
        {"rgba8", true, 255, 0, "alpha", false, 8, 6, 32},
        {"rgba16", true, 65535, 0, "alpha", false, 16, 6, 64},
        {"rgb8interlaced", true, 255, 0, nullptr, true, 8, 2, 24},
        {"pal4interlaced", true, 255, 16, nullptr, true, 4, 3, 104},
        {"grey2interlaced", false, 3, 0, nullptr, true, 2, 0, 202},
        {"rgba16interlaced", true, 65535, 0, "alpha", true, 16, 6, 64},
        {"grey1interlaced", false, 1, 0, nullptr, true, 1, 0, 201},
        {"pal8interlaced", true, 255, 200, nullptr, true, 8, 3, 108},
        {"greyalpha8interlaced", false, 255, 0, "alpha", true, 8, 4, 308},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned> samples = c.paletteColours > 0 ? PaletteSamples(W, H, c.paletteColours, seed)
                                                                   : RandomSamples(n * (c.colour ? 3 : 1), c.maxval, seed);
        ++seed;
        const std::string pnm = dir.File(std::string(c.name) + ".pnm");
        WriteHostFile(pnm, MakeAnyPnm(W, H, c.colour, c.maxval, samples));
        std::vector<std::string> args{kPnmToPngPng};
        if (c.paletteColours == 0)
            args.push_back("-force");
        if (c.interlace)
            args.push_back("-interlace");
        if (c.alpha && std::string(c.alpha) == "alpha") {
            const std::string alpha = dir.File(std::string(c.name) + "-alpha.pgm");
            WriteHostFile(alpha, MakeAnyPnm(W, H, false, c.maxval, RandomSamples(n, c.maxval, seed + 100)));
            args.push_back("-alpha=" + alpha);
        }
        if (c.alpha && std::string(c.alpha) == "trns") {
            // The colour of palette entry 1 becomes transparent.
            args.push_back("-transparent=rgb:25/fe/0b");
        }
        args.push_back(pnm);
        const std::string png = dir.File(std::string(c.name) + ".png");
        ASSERT_EQ(RunTool(args, "", png), 0);
        const Bytes file = ReadHostFile(png);
        ASSERT_GT(file.size(), 26u);
        ASSERT_EQ(file[24], c.depth) << "the tool made another depth";
        ASSERT_EQ(file[25], c.colourType) << "the tool made another colour type";
        ASSERT_EQ(file[28], c.interlace ? 1 : 0);
        if (c.alpha && std::string(c.alpha) == "trns") {
            const std::string text(file.begin(), file.end());
            ASSERT_NE(text.find("tRNS"), std::string::npos);
        }

        const Picture oracle = ToolToPnmAny({kPngToPnm, png}, dir);
        ASSERT_EQ(oracle.width, W);

        const FileResult got = DecodeFile(png);
        ASSERT_EQ(got.header, ImgOk);
        ASSERT_EQ(got.pixels, ImgOk);
        EXPECT_EQ(got.colorMode, c.mode);
        EXPECT_EQ(OpaquePicture(got.picture), oracle);
        ExpectCopySamplesFullRead(png, got.picture);
    }
}

// One transparent grey or colour (tRNS without a palette) at every depth: the pixels of that value
// open transparent, in the full read and in the reduced copy alike (which compares at the file's
// depth, sixteen bits whole). A key beyond the samples' depth is no pixel's value: the pixels whose
// value is the key cut to the depth stay opaque (as other readers show them; 1-bit white keyed 255).
TEST(PngCodec, TransparentKeyAtEveryDepth)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    constexpr int W = 37, H = 23;
    struct Case {
        const char* name;
        int depth, colourType;
        Bytes key; // the tRNS chunk's data
        bool matches = true; // false: the key lies beyond the depth, the pixels take it cut
    };
    const Case cases[] = {
        {"grey1", 1, 0, {0, 1}},       {"grey2", 2, 0, {0, 2}},        {"grey4", 4, 0, {0, 9}},
        {"grey8", 8, 0, {0, 77}},      {"grey16", 16, 0, {0x12, 0x34}}, {"rgb8", 8, 2, {0, 10, 0, 20, 0, 30}},
        {"rgb16", 16, 2, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}},
        {"grey1 key 255", 1, 0, {0, 0xFF}, false}, {"grey4 key 0x19", 4, 0, {0, 0x19}, false},
        {"grey8 key 0x100", 8, 0, {0x01, 0x00}, false}, {"rgb8 blue 0x11E", 8, 2, {0, 10, 0, 20, 0x01, 0x1E}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int channels = c.colourType == 2 ? 3 : 1;
        const unsigned top = (1u << c.depth) - 1;
        // Every fifth pixel takes the key's value, the others values of their own; samples packed
        // from the most significant bit, sixteen-bit ones big-endian.
        Bytes raw;
        for (int y = 0; y < H; ++y) {
            raw.push_back(0);
            std::uint32_t bits = 0;
            int count = 0;
            for (int x = 0; x < W; ++x) {
                for (int k = 0; k < channels; ++k) {
                    const unsigned key = static_cast<unsigned>(c.key[2 * k]) << 8 | c.key[2 * k + 1];
                    const unsigned v = (x + y) % 5 == 0 ? key & top : static_cast<unsigned>(x * 37 + y * 11 + k * 5) & top;
                    bits = bits << c.depth | v;
                    count += c.depth;
                    while (count >= 8) {
                        raw.push_back(static_cast<std::uint8_t>(bits >> (count - 8)));
                        count -= 8;
                    }
                }
            }
            if (count > 0)
                raw.push_back(static_cast<std::uint8_t>(bits << (8 - count)));
        }
        Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        Bytes header = PngWord(W);
        const Bytes height = PngWord(H);
        header.insert(header.end(), height.begin(), height.end());
        for (int v : {c.depth, c.colourType, 0, 0, 0})
            header.push_back(static_cast<std::uint8_t>(v));
        PutPngChunk(png, "IHDR", header);
        PutPngChunk(png, "tRNS", c.key);
        PutPngChunk(png, "IDAT", Deflated(raw));
        PutPngChunk(png, "IEND", {});
        const std::string path = dir.File(std::string(c.name) + ".png");
        WriteHostFile(path, png);
        const FileResult got = DecodeFile(path);
        ASSERT_EQ(got.pixels, ImgOk);
        int transparent = 0;
        for (std::uint32_t p : got.picture.pixels)
            transparent += (p >> 24) == 0 ? 1 : 0;
        if (c.matches)
            EXPECT_GT(transparent, 0);
        else
            EXPECT_EQ(transparent, 0);
        ExpectCopySamplesFullRead(path, got.picture);
    }
}

// Pictures written by the codec: the tool reads the same pixels, the file is 8-bit RGB with
// alpha and carries the resolution in pHYs; the codec reads its own file back.
TEST(PngCodec, WrittenFilesAgainstNetpbm)
{
    PNMORACLE_REQUIRE(kPngToPnm);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Case {
        int width, height;
        std::uint32_t xDpi, yDpi;
        std::uint32_t xPerMetre, yPerMetre;
    };
    const Case cases[] = {
        {1, 1, 0, 0, 0, 0},
        {37, 23, 300, 300, 11811, 11811},
        {200, 3, 72, 96, 2834, 3779},
        {5, 300, 4000000000u, 1, 0x7FFFFFFFu, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Picture picture = MakePicture(c.width, c.height, static_cast<unsigned>(c.width));
        // One transparent pixel: the file takes an alpha channel.
        picture.pixels[0] &= 0x00FFFFFFu;
        const std::string png = dir.File("out.png");
        ASSERT_EQ(EncodeFile(picture, png, c.xDpi, c.yDpi), ImgOk);
        const Bytes file = ReadHostFile(png);
        ASSERT_GT(file.size(), 33u);
        EXPECT_EQ(file[24], 8);
        EXPECT_EQ(file[25], 6);
        const std::string text(file.begin(), file.end());
        const std::size_t phys = text.find("pHYs");
        ASSERT_NE(phys, std::string::npos);
        const auto be32 = [&](std::size_t at) {
            return std::uint32_t(file[at]) << 24 | std::uint32_t(file[at + 1]) << 16 | std::uint32_t(file[at + 2]) << 8
                   | file[at + 3];
        };
        EXPECT_EQ(be32(phys + 4), c.xPerMetre);
        EXPECT_EQ(be32(phys + 8), c.yPerMetre);
        EXPECT_EQ(file[phys + 12], 1) << "unit: metre";
        EXPECT_EQ(text.find("tEXt"), std::string::npos);

        EXPECT_EQ(ToolToPnmAny({kPngToPnm, png}, dir), OpaquePicture(picture));
        const FileResult back = DecodeFile(png);
        ASSERT_EQ(back.pixels, ImgOk);
        EXPECT_EQ(back.colorMode, 32);
        EXPECT_EQ(back.picture, picture);
        if (c.xDpi == 300) {
            EXPECT_EQ(back.xDpi, 300u);
            EXPECT_EQ(back.yDpi, 300u);
        }
    }
}

// Saving and opening through the codec pool: the codec is chosen by the extension, or found by
// probing a file without one; saving replaces the target only once the file is complete.
TEST(PngCodec, ThroughTheCodecPool)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    GImageLoaderPool pool;
    const Picture picture = MakePicture(64, 48, 9);
    std::vector<std::uint32_t> pixels = picture.pixels;
    {
        std::unique_ptr<GImage> image(pool.NewImage());
        image->SetFormat(ImageFormatPNG);
        GLayerDesc layer;
        layer.width = 64;
        layer.height = 48;
        layer.bitsPerPixel = 32;
        layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        image->AddLayer(layer);
        image->SetResolution(150, 150);
        ASSERT_EQ(image->Save(WinName(dir.File("saved.png"))), ImgOk);
    }
    ASSERT_EQ(::rename(dir.File("saved.png").c_str(), dir.File("noextension").c_str()), 0);
    {
        const char* name = "noextension";
        std::unique_ptr<GImage> image(pool.NewImage());
        RecordingListener listener;
        image->SetProgressListener(&listener);
        ASSERT_EQ(image->Load(WinName(dir.File(name))), ImgOk);
        EXPECT_EQ(image->GetFormat(), ImageFormatPNG);
        EXPECT_EQ(image->GetXResolution(), 150u);
        ASSERT_EQ(image->GetLayerCount(), 1);
        std::vector<std::uint32_t> memory(64 * 48, 0x12345678u);
        image->GetLayers()[0].pixels = reinterpret_cast<std::uint8_t*>(memory.data());
        image->GetLayers()[0].bitsPerPixel = 32;
        ASSERT_EQ(image->ReadPixels(WinName(dir.File(name))), ImgOk);
        EXPECT_EQ(memory, OpaquePicture(picture).pixels);
        ASSERT_EQ(listener.begins.size(), 1u);
        EXPECT_EQ(listener.begins[0], 48u);
        EXPECT_EQ(listener.steps, 48);
        EXPECT_EQ(listener.ends, 1);
    }
}

// Interlaced pictures of 1, 2 and 4 bits a pixel (grey, and palettes of 4 and 16 colours) have each
// even row put together from the samples of its six passes before it is converted whole: at widths
// and heights around the passes' steps (passes of a single column, rows ending inside a byte of each
// pass) the picture equals the plain file's.
TEST(PngCodec, InterlacedOneBitRowsEqualThePlainFile)
{
    PNMORACLE_REQUIRE(kPnmToPngPng);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Kind {
        const char* name;
        bool colour;
        unsigned maxvalOrColours; // grey: the maximum; colour: the palette's colours
        int depth, colourType;
    };
    const Kind kinds[] = {
        {"grey, 1 bit", false, 1, 1, 0},
        {"grey, 2 bits", false, 3, 2, 0},
        {"grey, 4 bits", false, 15, 4, 0},
        {"palette, 2 bits", true, 4, 2, 3},
        {"palette, 4 bits", true, 16, 4, 3},
    };
    unsigned seed = 70;
    for (const Kind& kind : kinds) {
        for (const int width : {5, 7, 8, 9, 12, 16, 17, 31, 33, 67}) {
            for (const int height : {5, 8, 13}) {
                SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(width) + " x " + std::to_string(height));
                const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
                const std::vector<unsigned> samples =
                    kind.colour ? PaletteSamples(width, height, static_cast<int>(kind.maxvalOrColours), ++seed)
                                : RandomSamples(count, kind.maxvalOrColours, ++seed);
                WriteHostFile(dir.File("in.pnm"),
                              MakeAnyPnm(width, height, kind.colour, kind.colour ? 255 : kind.maxvalOrColours, samples));
                ASSERT_EQ(RunTool({kPnmToPngPng, dir.File("in.pnm")}, "", dir.File("plain.png")), 0);
                ASSERT_EQ(RunTool({kPnmToPngPng, "-interlace", dir.File("in.pnm")}, "", dir.File("interlaced.png")), 0);
                const Bytes file = ReadHostFile(dir.File("interlaced.png"));
                ASSERT_EQ(file[24], kind.depth);
                ASSERT_EQ(file[25], kind.colourType);
                ASSERT_EQ(file[28], 1);
                const FileResult plain = DecodeFile(dir.File("plain.png"));
                const FileResult interlaced = DecodeFile(dir.File("interlaced.png"));
                ASSERT_EQ(plain.pixels, ImgOk);
                ASSERT_EQ(interlaced.pixels, ImgOk);
                EXPECT_EQ(interlaced.picture.pixels, plain.picture.pixels);
            }
        }
    }
}

// Reduced copies: the fit rule, nearest-neighbour sampling of the decoded picture, and an
// interlaced file giving the same copy as a plain one.
TEST(PngCodec, ReducedCopies)
{
    PNMORACLE_REQUIRE(kPnmToPngPng);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Picture picture = MakePicture(90, 41, 4);
    WriteHostFile(dir.File("p.ppm"), MakePpm(picture));
    ASSERT_EQ(RunTool({kPnmToPngPng, "-force", dir.File("p.ppm")}, "", dir.File("plain.png")), 0);
    ASSERT_EQ(RunTool({kPnmToPngPng, "-force", "-interlace", dir.File("p.ppm")}, "", dir.File("interlaced.png")), 0);
    struct Box {
        int width, height, resultWidth, resultHeight;
    };
    const Box boxes[] = {{30, 30, 30, 13}, {200, 200, 90, 41}, {1, 1, 1, 1}, {90, 10, 21, 10}};
    for (const char* name : {"plain.png", "interlaced.png"}) {
        for (const Box& box : boxes) {
            SCOPED_TRACE(std::string(name) + " box " + std::to_string(box.width) + "x" + std::to_string(box.height));
            GImageLoaderPNG codec;
            GImage image(nullptr);
            GImageSource source;
            source.fileName = WinName(dir.File(name));
            std::vector<std::uint32_t> buffer(static_cast<std::size_t>(box.width) * box.height + 4, 0xEEEEEEEEu);
            ThumbnailRequest request;
            request.boxWidth = box.width;
            request.boxHeight = box.height;
            request.buffer = buffer.data();
            ASSERT_EQ(codec.ReadHeader(source, image, &request), ImgOk);
            ASSERT_EQ(request.resultWidth, box.resultWidth);
            ASSERT_EQ(request.resultHeight, box.resultHeight);
            const ThumbnailSampler sampler(90, 41, box.resultWidth, box.resultHeight);
            for (int j = 0; j < box.resultHeight; ++j) {
                for (int i = 0; i < box.resultWidth; ++i) {
                    const std::uint32_t want = picture.At(static_cast<int>(sampler.SourceColumn(i)),
                                                          static_cast<int>(sampler.SourceRow(j)));
                    ASSERT_EQ(buffer[static_cast<std::size_t>(j) * box.width + i] | 0xFF000000u, want)
                        << "at " << i << "," << j;
                }
            }
            for (std::size_t k = static_cast<std::size_t>(box.width) * box.height; k < buffer.size(); ++k)
                EXPECT_EQ(buffer[k], 0xEEEEEEEEu);
        }
    }
}

// Files that are not PNG, or damaged ones: a clear status, never a crash.
TEST(PngCodec, RefusedAndDamagedFiles)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    ASSERT_EQ(EncodeFile(MakePicture(40, 30, 2), dir.File("good.png")), ImgOk);
    const Bytes good = ReadHostFile(dir.File("good.png"));
    ASSERT_GT(good.size(), 100u);
    const std::string text(good.begin(), good.end());
    const std::size_t idat = text.find("IDAT");
    ASSERT_NE(idat, std::string::npos);

    struct Case {
        const char* name;
        Bytes bytes;
        GImageStatus header;
        GImageStatus pixels; // when the header read succeeds
    };
    Bytes crc = good;
    crc[idat + 10] ^= 0x55; // inside the compressed data: the chunk's CRC no longer matches
    Bytes zeroWidth = good;
    zeroWidth[16] = zeroWidth[17] = zeroWidth[18] = zeroWidth[19] = 0;
    const Case cases[] = {
        {"empty", {}, ImgBadSignature, 0},
        {"three bytes", Bytes(good.begin(), good.begin() + 3), ImgBadSignature, 0},
        {"not png", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}, ImgBadSignature, 0},
        {"signature only", Bytes(good.begin(), good.begin() + 8), ImgLibraryError, 0},
        {"header cut", Bytes(good.begin(), good.begin() + 20), ImgLibraryError, 0},
        {"zero width", zeroWidth, ImgLibraryError, 0},
        {"data cut", Bytes(good.begin(), good.begin() + static_cast<long>(idat) + 40), ImgOk, ImgLibraryError},
        {"crc", crc, ImgOk, ImgLibraryError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteHostFile(dir.File("bad.png"), c.bytes);
        const FileResult got = DecodeFile(dir.File("bad.png"));
        EXPECT_EQ(got.header, c.header);
        if (c.header == ImgOk) {
            EXPECT_EQ(got.pixels, c.pixels);
        }
    }
    GImageLoaderPNG codec;
    GImage image(nullptr);
    GImageSource missing;
    missing.fileName = WinName(dir.File("missing.png"));
    EXPECT_EQ(codec.ReadHeader(missing, image, nullptr), ImgBadSignature);
}

// The pixel read defines every pixel itself (the memory is not zeroed first): a file whose data
// ends in the middle, plain or interlaced, grey through the table of its values or colour through
// the library, gives each pixel it delivered its value and every other pixel 0, never what the
// memory held before. Cut in each stretch of an interlaced file: its first five passes (held until
// the sixth puts the even rows together), its sixth and its seventh.
TEST(PngCodec, DataEndingEarlyLeavesNoPixelUndefined)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // Each some 120 KB of rows as stored, which the library reads in several pieces.
    struct Case {
        const char* name;
        bool colour, interlace;
        unsigned maxval;
        int width, height;
    };
    const Case cases[] = {
        {"grey1", false, false, 1, 1203, 913},
        {"grey1 interlaced", false, true, 1, 1203, 913},
        {"grey2 interlaced", false, true, 3, 1203, 913},
        {"grey8 interlaced", false, true, 255, 401, 301},
        {"rgb8", true, false, 255, 241, 171},
        {"rgb8 interlaced", true, true, 255, 241, 171},
    };
    unsigned seed = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t count = static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height);
        const std::string pnm = dir.File("in.pnm");
        WriteHostFile(pnm, MakeAnyPnm(c.width, c.height, c.colour, c.maxval,
                                      RandomSamples(count * (c.colour ? 3 : 1), c.maxval, ++seed)));
        std::vector<std::string> args{kPnmToPngPng, "-force", "-compression=0"};
        if (c.interlace)
            args.push_back("-interlace");
        args.push_back(pnm);
        ASSERT_EQ(RunTool(args, "", dir.File("whole.png")), 0);
        const Bytes whole = ReadHostFile(dir.File("whole.png"));
        const FileResult full = DecodeFile(dir.File("whole.png"));
        ASSERT_EQ(full.pixels, ImgOk);
        const std::string text(whole.begin(), whole.end());
        const std::size_t data = text.find("IDAT") + 4;
        const std::size_t dataBytes = text.find("IEND") - 8 - data;
        // Uncompressed deflate: the cut falls at that share of the rows as stored.
        for (const double share : {0.1, 0.35, 0.8}) {
            SCOPED_TRACE(share);
            const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(data + dataBytes * share));
            GImageLoaderPNG codec;
            GImage image(nullptr);
            GImageSource source;
            WriteHostFile(dir.File("cut.png"), cut);
            source.fileName = WinName(dir.File("cut.png"));
            ASSERT_EQ(codec.ReadHeader(source, image, nullptr), ImgOk);
            std::vector<std::uint32_t> pixels(count, 0xABABABABu);
            GLayerDesc& layer = image.GetLayers()[0];
            layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
            layer.bitsPerPixel = 32;
            ASSERT_TRUE(codec.DefinesEveryPixel(source, image));
            EXPECT_EQ(codec.ReadPixels(source, image), ImgLibraryError);
            std::size_t delivered = 0, other = 0;
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                delivered += pixels[i] != 0 ? 1 : 0;
                other += pixels[i] != 0 && pixels[i] != full.picture.pixels[i] ? 1 : 0;
            }
            EXPECT_EQ(other, 0u);
            EXPECT_GT(delivered, 0u);
            EXPECT_LT(delivered, pixels.size());
        }
    }
}

// The pixel read writes into memory sized by the header read: when the file has been replaced
// by a larger picture since, it refuses instead of writing past the memory.
TEST(PngCodec, FileChangedBetweenReads)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string png = dir.File("p.png");
    ASSERT_EQ(EncodeFile(MakePicture(8, 8, 1), png), ImgOk);
    GImageLoaderPNG codec;
    GImage image(nullptr);
    GImageSource source;
    source.fileName = WinName(png);
    ASSERT_EQ(codec.ReadHeader(source, image, nullptr), ImgOk);
    std::vector<std::uint32_t> memory(8 * 8 + 16, 0xA5A5A5A5u);
    image.GetLayers()[0].pixels = reinterpret_cast<std::uint8_t*>(memory.data());
    image.GetLayers()[0].bitsPerPixel = 32;

    for (const auto& size : {std::pair{9, 8}, std::pair{8, 9}, std::pair{4, 16}}) {
        ASSERT_EQ(EncodeFile(MakePicture(size.first, size.second, 2), png), ImgOk);
        EXPECT_EQ(codec.ReadPixels(source, image), ImgInvalidHeader);
        for (std::uint32_t v : memory)
            ASSERT_EQ(v, 0xA5A5A5A5u);
    }
    image.GetLayers()[0].pixels = nullptr;
    EXPECT_EQ(codec.ReadPixels(source, image), ImgNoMemory);
}

// A write that cannot be completed is reported, and the file the user had stays as it was.
TEST(PngCodec, FailedWrites)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Picture picture = MakePicture(300, 200, 3);
    if (::access("/dev/full", W_OK) == 0) {
        EXPECT_NE(EncodeFile(picture, "/dev/full"), ImgOk);
    }
    EXPECT_EQ(EncodeFile(picture, dir.File("no-such-folder/x.png")), ImgReadWriteError);

    GImageLoaderPNG codec;
    GImage empty(nullptr);
    GImageSource target;
    target.fileName = WinName(dir.File("e.png"));
    EXPECT_EQ(codec.Write(target, empty), ImgLayerCount);
    GLayerDesc noMemory;
    noMemory.width = noMemory.height = 4;
    empty.AddLayer(noMemory);
    EXPECT_EQ(codec.Write(target, empty), ImgNoPixelMemory);
}

// A PNG of 2 x 1 pixels carrying texts, a colour profile and a private chunk that inflate to some
// 200 MB (each just within the library's 8 MB a chunk) in 200 KB: the header read, the reduced copy
// and the pixel read pass over them at the cost of their bytes, while the chunks the codec uses (its
// resolution and its transparent colour) still apply.
TEST(PngCodec, UnusedChunksArePassedOver)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Bytes zeros(7900000, 0);
    const Bytes packed = Deflated(zeros);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr = PngWord(2);
    for (std::uint8_t b : PngWord(1))
        ihdr.push_back(b);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    PutPngChunk(png, "IHDR", ihdr);
    Bytes phys = PngWord(11811); // 300 dpi
    for (std::uint8_t b : PngWord(11811))
        phys.push_back(b);
    phys.push_back(1);
    PutPngChunk(png, "pHYs", phys);
    PutPngChunk(png, "tRNS", {0, 10, 0, 20, 0, 30});
    std::size_t inflated = 0;
    for (int k = 0; k < 8; ++k) {
        Bytes ztxt = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
        ztxt.insert(ztxt.end(), packed.begin(), packed.end());
        PutPngChunk(png, "zTXt", ztxt);
        Bytes itxt = {'X', 'M', 'L', 0, 1, 0, 0, 0};
        itxt.insert(itxt.end(), packed.begin(), packed.end());
        PutPngChunk(png, "iTXt", itxt);
        Bytes prvt(4096, static_cast<std::uint8_t>(k));
        PutPngChunk(png, "prVt", prvt);
        inflated += 2 * zeros.size() + prvt.size();
    }
    Bytes iccp = {'i', 'c', 'c', 0, 0};
    iccp.insert(iccp.end(), packed.begin(), packed.end());
    PutPngChunk(png, "iCCP", iccp);
    inflated += zeros.size();
    PutPngChunk(png, "IDAT", Deflated({0, 10, 20, 30, 200, 100, 50}));
    PutPngChunk(png, "IEND", {});
    ASSERT_LT(png.size(), 250000u);
    ASSERT_GT(inflated, 130000000u);
    const std::string path = dir.File("texts.png");
    WriteHostFile(path, png);

    GImageLoaderPNG codec;
    GImageSource source;
    source.fileName = WinName(path);
    constexpr std::size_t kFewMegabytes = std::size_t{4} << 20;
    {
        GImage image(nullptr);
        const AllocationWatch watch;
        ASSERT_EQ(codec.ReadHeader(source, image, nullptr), ImgOk);
        EXPECT_LT(watch.TotalBytes(), kFewMegabytes);
        EXPECT_EQ(image.GetXResolution(), 300u);
    }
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
        ASSERT_EQ(request.resultWidth, 2);
        EXPECT_EQ(box[0], 0x000A141Eu);
        EXPECT_EQ(box[1], 0xFFC86432u);
    }
    GImage image(nullptr);
    ASSERT_EQ(codec.ReadHeader(source, image, nullptr), ImgOk);
    std::vector<std::uint32_t> pixels(2, 0);
    image.GetLayers()[0].pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
    image.GetLayers()[0].bitsPerPixel = 32;
    const AllocationWatch watch;
    ASSERT_EQ(codec.ReadPixels(source, image), ImgOk);
    EXPECT_LT(watch.TotalBytes(), kFewMegabytes);
    EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0x000A141Eu, 0xFFC86432u}));
}
