// Fuzz target: the IFF picture reader over a file holding arbitrary bytes. Pictures beyond a
// quarter of a million pixels are read only as far as the header.
#include "FuzzCodecHarness.h"
#include "imageio/GImageLoaderLBM.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    const GFileName input = lwfuzz::WriteInput("lbm", "input.lbm", data, size);
    GImageLoaderLBM codec;
    lwfuzz::ExerciseFileStream(codec, input, 1u << 18);
    return 0;
}
