// Fuzz target: a TIFF save of a small picture whose EXIF record holds arbitrary bytes. The input is
// the record from its length field on (the field is set to the input's true size), as a JPEG's
// APP1 segment brings it; the save carries its texts and recorded values into the file's own
// directories. A save that reports success must give a file that opens as the picture saved.
#include "FuzzCodecHarness.h"
#include "imageio/ExifTags.h"
#include "imageio/GImageLoaderTIFF.h"

namespace {

constexpr std::uint32_t kWidth = 8;
constexpr std::uint32_t kHeight = 6;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < ExifTags::MinBlockLength || size > 0xFFFF)
        return 0;
    std::vector<std::uint8_t> block(data, data + size);
    block[0] = static_cast<std::uint8_t>(size >> 8);
    block[1] = static_cast<std::uint8_t>(size);
    auto* exif = new ExifTags;
    exif->ReadBlock(block.data(), static_cast<std::uint32_t>(block.size()));

    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    GImage image(nullptr);
    GLayerDesc layer;
    layer.width = kWidth;
    layer.height = kHeight;
    layer.bitsPerPixel = 32;
    layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
    image.AddLayer(layer);
    image.SetExif(exif);

    GImageLoaderTIF codec;
    GImageSource target;
    target.fileName = lwfuzz::TheFolder("tiff-save-exif").windows + "saved.tif";
    const GImageStatus saved = codec.Write(target, image);
    image.SetExif(nullptr);
    delete exif;
    if (saved != ImgOk)
        return 0;

    GImageLoaderTIF reader;
    GImage back(nullptr);
    if (reader.ReadHeader(target, back, nullptr) != ImgOk || back.GetLayers().size() != 1
        || back.GetLayers()[0].width != kWidth || back.GetLayers()[0].height != kHeight)
        std::abort();
    return 0;
}
