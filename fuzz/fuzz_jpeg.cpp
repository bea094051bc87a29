// Fuzz target: the JPEG codec, with an EXIF record asked for, over a stream of arbitrary bytes.
// Pictures beyond a few million pixels are read only as far as the header.
#include "FuzzCodecHarness.h"
#include "imageio/GImageLoaderJPEG.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    GImageLoaderJPG codec;
    lwfuzz::ExerciseMemory(codec, data, size, 1u << 22);
    // Again with the EXIF record read, so an orientation tag lays the pixels out upright.
    lwfuzz::ExerciseMemory(codec, data, size, 1u << 22, true);
    return 0;
}
