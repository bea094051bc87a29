// Fuzz target: the JPEG codec, with an EXIF record asked for, over a stream of arbitrary bytes.
// Pictures beyond a few million pixels are read only as far as the header. A refusal of the pixel
// read told before the picture's memory is taken must be the pixel read's own.
#include "FuzzCodecHarness.h"
#include "imageio/GImageLoaderJPEG.h"

#include <cstdlib>

namespace {

// The codec's answer before the picture's memory is taken: a pixel read it says would be refused
// is refused with that status (a picture small enough to be read here is read to see).
void CheckRefusalToldBefore(GImageLoaderJPG& codec, const std::uint8_t* data, std::size_t size)
{
    GImage image(nullptr);
    GMemStream stream(data, static_cast<std::int32_t>(size));
    GImageSource source;
    source.stream = &stream;
    if (codec.ReadHeader(source, image, nullptr) != ImgOk || !stream.Seek(0, 0))
        return;
    const GImageStatus told = codec.CheckPixelRead(source, image);
    if (stream.Tell() != 0)
        std::abort();
    GLayerDesc& layer = image.GetLayers()[0];
    if (told == ImgOk || layer.PixelCount() == 0 || layer.PixelCount() > (1u << 22))
        return;
    const lwfuzz::ZeroedWords memory = lwfuzz::Zeroed(static_cast<std::size_t>(layer.PixelCount()));
    if (!memory)
        return;
    layer.pixels = reinterpret_cast<std::uint8_t*>(memory.get());
    layer.bitsPerPixel = 32;
    if (codec.ReadPixels(source, image) != told)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    GImageLoaderJPG codec;
    lwfuzz::ExerciseMemory(codec, data, size, 1u << 22);
    // Again with the EXIF record read, so an orientation tag lays the pixels out upright. Without
    // a record the read is the one above over again.
    ExifTags exif;
    GMemStream stream(data, static_cast<std::int32_t>(size));
    if (exif.Read(stream) && exif.GetBlock())
        lwfuzz::ExerciseMemory(codec, data, size, 1u << 22, true);
    CheckRefusalToldBefore(codec, data, size);
    return 0;
}
