// Shared harness of the codec fuzz targets: the input goes to a private temporary file (or stays in
// memory), then the header is read with a reduced copy into a guarded 16x12 box and without one, and
// a successful header read must describe a picture whose pixel read stays inside the memory it
// describes. The reduced copy runs under the program's own size cap, so pictures of any declared
// size reach it; the full header read and the pixel read run under the target's pixel limit, set
// as the framework's pixel cap, so every picture a reader accepts there is decoded to the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "imageio/ExifTags.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoader.h"
#include "libs/GCL/GFileStream.h"
#include "libs/GCL/GMemStream.h"
#include "platform/win32/WinPath.h"

namespace lwfuzz {

constexpr std::size_t kMaxInputBytes = 1u << 20;
constexpr std::uint32_t kGuard = 0xA5A5A5A5u;

// A private folder for the files of this process, removed at exit.
struct Folder {
    std::string host;
    GFileName windows;
    explicit Folder(const char* tag)
    {
        std::string dirTemplate = std::string("/tmp/lw-fuzz-") + tag + "-XXXXXX";
        if (!mkdtemp(dirTemplate.data()))
            std::abort();
        host = dirTemplate;
        windows = GFileName(lwplatform::FromHostPath(host).c_str());
        windows.AddSeparator();
    }
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(host, ec);
    }
};

// This process's folder (tag names it; the first call fixes it).
inline Folder& TheFolder(const char* tag)
{
    static Folder folder(tag);
    return folder;
}

// The bytes written to fileName inside this process's folder.
inline GFileName WriteInput(const char* tag, const char* fileName, const std::uint8_t* data, std::size_t size)
{
    const GFileName name = TheFolder(tag).windows + fileName;
    GFileStream out(name, 3, 2);
    if (size > 0 && out.Write(data, static_cast<std::int32_t>(size)) != static_cast<std::int32_t>(size))
        std::abort();
    return name;
}

// A header read with a reduced copy into a 16x12 box: a successful read reports a size inside the
// box, and the words after the box stay untouched. readExif also asks for the EXIF record.
inline void CheckReducedHeader(GImageLoader& codec, GImageSource& source, bool readExif = false)
{
    std::vector<std::uint32_t> box(16 * 12 + 8, kGuard);
    ThumbnailRequest request;
    request.boxWidth = 16;
    request.boxHeight = 12;
    request.buffer = box.data();
    GImage image(nullptr);
    if (readExif)
        image.SetReadExif(true);
    if (codec.ReadHeader(source, image, &request) == ImgOk
        && (request.resultWidth < 1 || request.resultWidth > 16 || request.resultHeight < 1
            || request.resultHeight > 12))
        std::abort();
    if (readExif)
        delete image.GetExif();
    for (std::size_t i = 16 * 12; i < box.size(); ++i)
        if (box[i] != kGuard)
            std::abort();
}

// The framework's pixel cap lowered to pixels while the object lives.
class FuzzPixelCap {
public:
    explicit FuzzPixelCap(std::uint64_t pixels) { SetFuzzingPixelCap(pixels); }
    ~FuzzPixelCap() { SetFuzzingPixelCap(0); }
    FuzzPixelCap(const FuzzPixelCap&) = delete;
    FuzzPixelCap& operator=(const FuzzPixelCap&) = delete;
};

// After a successful header read: exactly one layer. Returns it when its pixels are to be read;
// nullptr when (unless emptyIsError, which aborts) it has no pixels, or when it is beyond
// maxPixels (a codec that leaves the size check to the framework's load).
inline GLayerDesc* LayerToRead(GImage& image, std::uint64_t maxPixels, bool emptyIsError)
{
    if (image.GetLayers().size() != 1)
        std::abort();
    GLayerDesc& layer = image.GetLayers()[0];
    if (layer.width == 0 || layer.height == 0) {
        if (emptyIsError)
            std::abort();
        return nullptr;
    }
    if (layer.PixelCount() > maxPixels)
        return nullptr;
    return &layer;
}

// Zeroed words from calloc: the allocator takes a large block fresh from the system, already
// zero, so only the pages the reader writes are ever touched (pictures reach millions of pixels,
// and clearing them, by memset or a vector's instrumented element loop, cost more than many a
// decode). Null when the memory is not there.
struct FreeWords {
    void operator()(std::uint32_t* words) const { std::free(words); }
};
using ZeroedWords = std::unique_ptr<std::uint32_t[], FreeWords>;
inline ZeroedWords Zeroed(std::size_t words)
{
    return ZeroedWords(static_cast<std::uint32_t*>(std::calloc(words, sizeof(std::uint32_t))));
}

// The pixel read into memory of the layer's size followed by guard words, which must stay untouched.
inline void CheckPixelRead(GImageLoader& codec, GImageSource& source, GImage& image, GLayerDesc& layer)
{
    const auto pixels = static_cast<std::size_t>(layer.PixelCount());
    const std::size_t words = pixels + 8;
    const ZeroedWords memory = Zeroed(words);
    if (!memory)
        return;
    for (std::size_t i = pixels; i < words; ++i)
        memory[i] = kGuard;
    layer.pixels = reinterpret_cast<std::uint8_t*>(memory.get());
    layer.bitsPerPixel = 32;
    codec.ReadPixels(source, image);
    for (std::size_t i = pixels; i < words; ++i)
        if (memory[i] != kGuard)
            std::abort();
}

// Codecs reading from a stream over the file: reduced header, full header, pixels, each from a
// fresh stream. A header read that succeeds must describe a non-empty picture.
inline void ExerciseFileStream(GImageLoader& codec, const GFileName& input, std::uint64_t maxPixels)
{
    {
        GFileStream stream(input, 0, 0);
        GImageSource source;
        source.stream = &stream;
        CheckReducedHeader(codec, source);
    }
    const FuzzPixelCap cap(maxPixels);
    GImage image(nullptr);
    GFileStream stream(input, 0, 0);
    GImageSource source;
    source.stream = &stream;
    if (codec.ReadHeader(source, image, nullptr) != ImgOk)
        return;
    GLayerDesc* layer = LayerToRead(image, maxPixels, true);
    if (!layer)
        return;
    GFileStream again(input, 0, 0);
    source.stream = &again;
    CheckPixelRead(codec, source, image, *layer);
}

// Codecs opening the file by name: reduced header, full header, pixels. A header read that
// succeeds must describe a non-empty picture.
inline void ExerciseFileName(GImageLoader& codec, const GFileName& input, std::uint64_t maxPixels)
{
    GImageSource source;
    source.fileName = input;
    CheckReducedHeader(codec, source);
    const FuzzPixelCap cap(maxPixels);
    GImage image(nullptr);
    if (codec.ReadHeader(source, image, nullptr) != ImgOk)
        return;
    GLayerDesc* layer = LayerToRead(image, maxPixels, true);
    if (!layer)
        return;
    CheckPixelRead(codec, source, image, *layer);
}

// Codecs reading from a memory stream over the bytes, with the EXIF record asked for in the reduced
// header read. An empty picture is not read further.
// readExif also asks for the EXIF record on the full read (a codec may then lay the pixels out
// by what the record says).
inline void ExerciseMemory(GImageLoader& codec, const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                           bool readExif = false)
{
    {
        GMemStream stream(data, static_cast<std::int32_t>(size));
        GImageSource source;
        source.stream = &stream;
        CheckReducedHeader(codec, source, true);
    }
    const FuzzPixelCap cap(maxPixels);
    GImage image(nullptr);
    image.SetReadExif(readExif);
    GMemStream stream(data, static_cast<std::int32_t>(size));
    GImageSource source;
    source.stream = &stream;
    const GImageStatus header = codec.ReadHeader(source, image, nullptr);
    const std::unique_ptr<ExifTags> exif(image.GetExif());
    image.SetExif(nullptr);
    if (header != ImgOk)
        return;
    GLayerDesc* layer = LayerToRead(image, maxPixels, false);
    if (!layer)
        return;
    GMemStream again(data, static_cast<std::int32_t>(size));
    source.stream = &again;
    CheckPixelRead(codec, source, image, *layer);
}

} // namespace lwfuzz
