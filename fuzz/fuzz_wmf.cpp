// Fuzz target: the metafile codec on Windows metafiles (records checked, then drawn by libwmf)
// over a file holding arbitrary bytes. The header read takes the size only and the reduced copy
// draws at the copy's size; pictures beyond a few million pixels are not drawn whole.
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
