// Fuzz target: the ICO codec (bitmap and PNG entries) over a file holding arbitrary bytes. The kit
// decodes the whole file in the header read; pictures beyond a few million pixels go no further
// than that.
#include "FuzzCodecHarness.h"
#include "imageio/GImageLoaderICO.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    const GFileName input = lwfuzz::WriteInput("ico", "input.ico", data, size);
    GImageLoaderICO codec;
    lwfuzz::ExerciseFileName(codec, input, 1u << 22);
    return 0;
}
