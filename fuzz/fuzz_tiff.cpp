// Fuzz target: the TIFF codec over a file holding arbitrary bytes (the codec opens files by name, so
// the bytes go to a private temporary file). Pictures beyond a few million pixels are read only as
// far as the header. The library reports nothing: the codec silences it.
#include "FuzzCodecHarness.h"
#include "imageio/GImageLoaderTIFF.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    const GFileName input = lwfuzz::WriteInput("tiff", "input.tif", data, size);
    GImageLoaderTIF codec;
    lwfuzz::ExerciseFileName(codec, input, 1u << 22);
    return 0;
}
