// Fuzz target: the BMP codec over a file holding arbitrary bytes.
// The header read with a reduced copy must stay inside the box; a successful header read must
// describe a picture whose pixel read stays inside the memory it describes. Pictures beyond a
// quarter of a million pixels are read only as far as the header, so memory stays bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "imageio/GImage.h"
#include "imageio/GImageLoaderBMP.h"
#include "libs/GCL/GFileStream.h"
#include "platform/win32/WinPath.h"

namespace {

constexpr std::uint64_t kMaxPixels = 1u << 18;
constexpr std::uint32_t kGuard = 0xA5A5A5A5u;

// A private folder for the files of this process, removed at exit.
struct Folder {
    std::string host;
    GFileName windows;
    Folder()
    {
        char dirTemplate[] = "/tmp/lw-fuzz-bmp-XXXXXX";
        if (!mkdtemp(dirTemplate))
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

Folder& TheFolder()
{
    static Folder folder;
    return folder;
}

void WriteInput(const GFileName& name, const std::uint8_t* data, std::size_t size)
{
    GFileStream out(name, 3, 2);
    if (size > 0 && out.Write(data, static_cast<std::int32_t>(size)) != static_cast<std::int32_t>(size))
        std::abort();
}

void Exercise(GImageLoader& codec, const GFileName& input)
{
    {
        std::vector<std::uint32_t> box(16 * 12 + 8, kGuard);
        ThumbnailRequest request;
        request.boxWidth = 16;
        request.boxHeight = 12;
        request.buffer = box.data();
        GImage image(nullptr);
        GFileStream stream(input, 0, 0);
        GImageSource source;
        source.stream = &stream;
        if (codec.ReadHeader(source, image, &request) == ImgOk
            && (request.resultWidth < 1 || request.resultWidth > 16 || request.resultHeight < 1
                || request.resultHeight > 12))
            std::abort();
        for (std::size_t i = 16 * 12; i < box.size(); ++i)
            if (box[i] != kGuard)
                std::abort();
    }

    GImage image(nullptr);
    GFileStream stream(input, 0, 0);
    GImageSource source;
    source.stream = &stream;
    if (codec.ReadHeader(source, image, nullptr) != ImgOk)
        return;
    if (image.GetLayers().size() != 1)
        std::abort();
    GLayerDesc& layer = image.GetLayers()[0];
    if (layer.width == 0 || layer.height == 0)
        std::abort();
    if (layer.PixelCount() > kMaxPixels)
        return;
    std::vector<std::uint32_t> memory(static_cast<std::size_t>(layer.PixelCount()) + 8, 0);
    for (std::size_t i = static_cast<std::size_t>(layer.PixelCount()); i < memory.size(); ++i)
        memory[i] = kGuard;
    layer.pixels = reinterpret_cast<std::uint8_t*>(memory.data());
    layer.bitsPerPixel = 32;
    GFileStream again(input, 0, 0);
    source.stream = &again;
    codec.ReadPixels(source, image);
    for (std::size_t i = static_cast<std::size_t>(layer.PixelCount()); i < memory.size(); ++i)
        if (memory[i] != kGuard)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const GFileName input = TheFolder().windows + "input.bmp";
    WriteInput(input, data, size);
    for (bool alpha : {false, true}) {
        GImageLoaderBMP codec;
        codec.GetLoadParams().SetBool("DecodeAlpha", alpha);
        Exercise(codec, input);
    }
    return 0;
}
