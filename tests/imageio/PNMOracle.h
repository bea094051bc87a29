// Helpers of the stream codec tests: running a codec on bytes in memory, and the outside tools
// that serve as oracles. The tools all speak the portable anymap formats, so their answers are
// compared through a small anymap parser of their own here (independent of the codec under test).
#pragma once

#include "imageio/GImage.h"
#include "imageio/GImageLoader.h"
#include "libs/GCL/GMemStream.h"
#include "platform/win32/WinPath.h"
#include "tests/support/OutsideTools.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pnmoracle {

using Bytes = std::vector<std::uint8_t>;

// A picture as 0xAARRGGBB words, rows top-down.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const Picture&) const = default;
};

// The Windows form of a host path, as file-based codecs take it.
inline GFileName WinName(const std::string& host)
{
    return GFileName(lwplatform::FromHostPath(host).c_str());
}

// Header read and pixel read of a file through a file-based codec, into zeroed memory.
struct FileResult {
    GImageStatus header = 0xFF;
    GImageStatus pixels = 0xFF;
    std::uint16_t colorMode = 0;
    std::uint32_t xDpi = 0, yDpi = 0;
    Picture picture;
    std::string error; // the codec's last error after the pixel read
};

inline FileResult DecodeFile(GImageLoader& codec, const std::string& host)
{
    FileResult out;
    GImage image(nullptr);
    GImageSource source;
    source.fileName = WinName(host);
    out.header = codec.ReadHeader(source, image, nullptr);
    if (out.header != ImgOk)
        return out;
    out.colorMode = image.GetColorMode();
    out.xDpi = image.GetXResolution();
    out.yDpi = image.GetYResolution();
    EXPECT_EQ(image.GetLayers().size(), 1u);
    GLayerDesc& layer = image.GetLayers()[0];
    out.picture.width = static_cast<int>(layer.width);
    out.picture.height = static_cast<int>(layer.height);
    out.picture.pixels.assign(static_cast<std::size_t>(layer.PixelCount()), 0u);
    layer.pixels = reinterpret_cast<std::uint8_t*>(out.picture.pixels.data());
    layer.bitsPerPixel = 32;
    out.pixels = codec.ReadPixels(source, image);
    out.error = codec.GetLastError().c_str();
    return out;
}

// A one-layer picture written to a file by a file-based codec.
inline GImageStatus EncodeFile(GImageLoader& codec, const Picture& picture, const std::string& host,
                               std::uint32_t xDpi, std::uint32_t yDpi)
{
    GImage image(nullptr);
    GLayerDesc layer;
    layer.width = static_cast<std::uint32_t>(picture.width);
    layer.height = static_cast<std::uint32_t>(picture.height);
    layer.bitsPerPixel = 32;
    std::vector<std::uint32_t> copy = picture.pixels;
    layer.pixels = reinterpret_cast<std::uint8_t*>(copy.data());
    image.AddLayer(layer);
    image.SetResolution(xDpi, yDpi);
    GImageSource target;
    target.fileName = WinName(host);
    return codec.Write(target, image);
}

// What a single-layer writer refuses before it writes a byte: two layers (ImgLayerCount), a layer
// of another depth than 32 bits (ImgNot32Bit) and a picture over the size cap (ImgNoMemory; the
// pixel pointer is a single pixel, so touching the pixels would be caught).
inline void ExpectWriterRefusesBadLayers(GImageLoader& codec, std::uint16_t otherDepth)
{
    Bytes room(1024);
    GMemStream stream(room.data(), static_cast<std::int32_t>(room.size()));
    GImageSource target;
    target.stream = &stream;
    std::uint32_t pixel = 0;
    GLayerDesc layer;
    layer.width = 1;
    layer.height = 1;
    layer.bitsPerPixel = 32;
    layer.pixels = reinterpret_cast<std::uint8_t*>(&pixel);
    GImage two(nullptr);
    two.AddLayer(layer);
    two.AddLayer(layer);
    EXPECT_EQ(codec.Write(target, two), ImgLayerCount);
    GImage wrongDepth(nullptr);
    layer.bitsPerPixel = otherDepth;
    wrongDepth.AddLayer(layer);
    EXPECT_EQ(codec.Write(target, wrongDepth), ImgNot32Bit);
    GImage huge(nullptr);
    layer.bitsPerPixel = 32;
    layer.width = 70000;
    layer.height = 70000;
    huge.AddLayer(layer);
    EXPECT_EQ(codec.Write(target, huge), ImgNoMemory);
    EXPECT_EQ(stream.Tell(), 0);
}

// Size and the first pixels that differ from nothing in particular: enough to see what went wrong.
inline void PrintTo(const Picture& p, std::ostream* os)
{
    *os << p.width << "x" << p.height << " {" << std::hex;
    for (std::size_t i = 0; i < p.pixels.size() && i < 12; ++i)
        *os << " " << p.pixels[i];
    *os << (p.pixels.size() > 12 ? " ...}" : " }") << std::dec;
}

inline std::uint32_t Rgb(unsigned r, unsigned g, unsigned b, unsigned a = 255)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// A picture of reproducible colours; with levels > 0 every channel takes one of that many values.
inline Picture MakePicture(int width, int height, unsigned seed = 1, int levels = 0)
{
    Picture p{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (auto& px : p.pixels) {
        state = state * 1664525u + 1013904223u;
        unsigned r = (state >> 8) & 255, g = (state >> 16) & 255, b = (state >> 24) & 255;
        if (levels > 0) {
            r = r % levels * (255 / (levels - 1));
            g = g % levels * (255 / (levels - 1));
            b = b % levels * (255 / (levels - 1));
        }
        px = Rgb(r, g, b);
    }
    return p;
}

// Result of running a codec on bytes.
struct Decoded {
    GImageStatus headerStatus = 0xFF;
    GImageStatus pixelStatus = 0xFF;
    std::uint16_t colorMode = 0;
    std::uint32_t xDpi = 0, yDpi = 0;
    Picture picture;
};

// Header read, then (when it succeeded) the pixel read into zeroed memory, as the framework does.
inline Decoded Decode(GImageLoader& codec, const Bytes& bytes)
{
    Decoded out;
    GImage image(nullptr);
    GMemStream stream(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    GImageSource source;
    source.stream = &stream;
    out.headerStatus = codec.ReadHeader(source, image, nullptr);
    if (out.headerStatus != ImgOk)
        return out;
    out.colorMode = image.GetColorMode();
    out.xDpi = image.GetXResolution();
    out.yDpi = image.GetYResolution();
    if (image.GetLayers().size() != 1) {
        ADD_FAILURE() << "expected one layer description";
        return out;
    }
    GLayerDesc& layer = image.GetLayers()[0];
    out.picture.width = static_cast<int>(layer.width);
    out.picture.height = static_cast<int>(layer.height);
    out.picture.pixels.assign(static_cast<std::size_t>(layer.PixelCount()), 0u);
    layer.pixels = reinterpret_cast<std::uint8_t*>(out.picture.pixels.data());
    layer.bitsPerPixel = 32;
    GMemStream again(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    source.stream = &again;
    out.pixelStatus = codec.ReadPixels(source, image);
    return out;
}

// The header read with a thumbnail request of the box; the buffer is pre-filled with 0xEEEEEEEE.
inline GImageStatus ReducedCopy(GImageLoader& codec, const Bytes& bytes, int boxWidth, int boxHeight, Picture& out)
{
    GImage image(nullptr);
    GMemStream stream(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    GImageSource source;
    source.stream = &stream;
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(boxWidth) * boxHeight, 0xEEEEEEEEu);
    ThumbnailRequest request;
    request.boxWidth = boxWidth;
    request.boxHeight = boxHeight;
    request.buffer = buffer.data();
    const GImageStatus status = codec.ReadHeader(source, image, &request);
    out.width = request.resultWidth;
    out.height = request.resultHeight;
    out.pixels.clear();
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels.push_back(buffer[static_cast<std::size_t>(y) * boxWidth + x]);
    return status;
}

// Writes the picture through the codec into memory (capacity bytes at most).
inline Bytes Encode(GImageLoader& codec, const Picture& picture, GImageStatus& status,
                    std::size_t capacity = 1u << 24)
{
    GImage image(nullptr);
    GLayerDesc layer;
    layer.width = static_cast<std::uint32_t>(picture.width);
    layer.height = static_cast<std::uint32_t>(picture.height);
    layer.bitsPerPixel = 32;
    std::vector<std::uint32_t> copy = picture.pixels;
    layer.pixels = reinterpret_cast<std::uint8_t*>(copy.data());
    image.AddLayer(layer);
    Bytes out(capacity);
    GMemStream stream(out.data(), static_cast<std::int32_t>(out.size()));
    GImageSource target;
    target.stream = &stream;
    status = codec.Write(target, image);
    out.resize(static_cast<std::size_t>(stream.Tell()));
    return out;
}

// A private folder of the host file system, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        char name[] = "/tmp/lw-codec-XXXXXX";
        const char* made = mkdtemp(name);
        if (made)
            m_path = made;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return m_path + "/" + name; }
    bool Ok() const { return !m_path.empty(); }

private:
    std::string m_path;
};

inline void WriteHostFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool HaveTool(const char* path)
{
    return ::access(path, X_OK) == 0;
}

// Runs the program (full path) with a fixed argument list; standard input and output are files
// (empty names: /dev/null). The exit code, or -1 when the program could not be run.
inline int RunTool(const std::vector<std::string>& args, const std::string& inFile = "",
                   const std::string& outFile = "")
{
    std::vector<std::string> copy(args);
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inFile.empty() ? "/dev/null" : inFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.empty() ? "/dev/null" : outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#define PNMORACLE_REQUIRE(tool) LW_REQUIRE_OUTSIDE(::pnmoracle::HaveTool(tool), tool)

// Binary anymaps (P4, P5, P6, maximum 255) as the tools write them; an empty picture when the
// bytes are not one.
inline Picture ParsePnm(const Bytes& bytes)
{
    Picture p;
    std::size_t pos = 0;
    const auto number = [&]() -> long {
        for (;;) {
            while (pos < bytes.size() && std::isspace(bytes[pos]))
                ++pos;
            if (pos < bytes.size() && bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n')
                    ++pos;
                continue;
            }
            break;
        }
        long v = -1;
        while (pos < bytes.size() && std::isdigit(bytes[pos]))
            v = (v < 0 ? 0 : v * 10) + (bytes[pos++] - '0');
        return v;
    };
    if (bytes.size() < 2 || bytes[0] != 'P')
        return p;
    const char kind = static_cast<char>(bytes[1]);
    pos = 2;
    const long w = number(), h = number();
    const long maxval = kind == '4' ? 1 : number();
    if (w <= 0 || h <= 0 || (kind != '4' && maxval != 255))
        return p;
    ++pos; // the single blank before the samples
    const std::size_t rowBytes = kind == '4' ? (w + 7) / 8 : kind == '5' ? w : 3 * w;
    if (bytes.size() < pos + rowBytes * h)
        return p;
    p.width = static_cast<int>(w);
    p.height = static_cast<int>(h);
    for (long y = 0; y < h; ++y) {
        const std::uint8_t* row = bytes.data() + pos + rowBytes * y;
        for (long x = 0; x < w; ++x) {
            if (kind == '4') {
                const unsigned v = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
                p.pixels.push_back(Rgb(v, v, v));
            } else if (kind == '5') {
                p.pixels.push_back(Rgb(row[x], row[x], row[x]));
            } else {
                p.pixels.push_back(Rgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]));
            }
        }
    }
    return p;
}

// A binary P6 of the picture (alpha dropped), for feeding the tools.
inline Bytes MakePpm(const Picture& p)
{
    const std::string header = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
    Bytes out(header.begin(), header.end());
    for (std::uint32_t v : p.pixels) {
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

// The picture with every alpha byte 255.
inline Picture Opaque(Picture p)
{
    for (auto& v : p.pixels)
        v |= 0xFF000000u;
    return p;
}

// The tool's picture read back through stdout as an anymap.
inline Picture ToolToPnm(const std::vector<std::string>& args, const TempDir& dir, const std::string& in = "")
{
    const std::string out = dir.File("tool-out.pnm");
    const int rc = RunTool(args, in, out);
    EXPECT_EQ(rc, 0) << "tool failed: " << args.front();
    return ParsePnm(ReadHostFile(out));
}

} // namespace pnmoracle
