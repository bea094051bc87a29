// Fuzz target: the GIF codec (giflib, reading through the codec's callbacks) over a file holding
// arbitrary bytes. The kit decodes the whole file for the reduced copy; the plain header read takes
// the picture's size and the pixel read decodes into the layer; pictures beyond a few million
// pixels go no further than the header.
#include "FuzzCodecHarness.h"
#include "imageio/GImageLoaderGIF.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    const GFileName input = lwfuzz::WriteInput("gif", "input.gif", data, size);
    GImageLoaderGIF codec;
    lwfuzz::ExerciseFileName(codec, input, 1u << 22);
    return 0;
}
