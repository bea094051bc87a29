// Fuzz target: the metafile codec on Windows metafiles (records checked, then drawn by libwmf)
// over a file holding arbitrary bytes. The kit draws the whole file in the header read; pictures
// beyond a few million pixels go no further than that.
#include "FuzzCodecHarness.h"
#include "imageio/GImageLoaderWMF.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    const GFileName input = lwfuzz::WriteInput("wmf", "input.wmf", data, size);
    GImageLoaderWMF codec;
    lwfuzz::ExerciseFileName(codec, input, 1u << 22);
    return 0;
}
