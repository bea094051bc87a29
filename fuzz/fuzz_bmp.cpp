// Fuzz target: the BMP codec, with and without alpha decoding, over a file holding arbitrary bytes.
// Pictures beyond a quarter of a million pixels are read only as far as the header.
#include "FuzzCodecHarness.h"
#include "imageio/GImageLoaderBMP.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    const GFileName input = lwfuzz::WriteInput("bmp", "input.bmp", data, size);
    for (bool alpha : {false, true}) {
        GImageLoaderBMP codec;
        codec.GetLoadParams().SetBool("DecodeAlpha", alpha);
        lwfuzz::ExerciseFileStream(codec, input, 1u << 18);
    }
    return 0;
}
