// Fuzz target: the KVB codec (JPEG data behind the scrambling stream), with an EXIF record asked
// for, over a stream of arbitrary bytes. Pictures beyond a few million pixels are read only as far
// as the header.
#include "FuzzCodecHarness.h"
#include "imageio/GImageLoaderKVB.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    GImageLoaderKVB codec;
    lwfuzz::ExerciseMemory(codec, data, size, 1u << 22);
    return 0;
}
