// Fuzz target: the PNG codec over a file holding arbitrary bytes (the codec opens files by name, so
// the bytes go to a private temporary file). Pictures beyond a few million pixels are read only as
// far as the header. The library reports nothing: the codec silences it. The same bytes are read
// once more from memory with the EXIF record asked for.
#include "FuzzCodecHarness.h"
#include "imageio/GImageLoaderPNG.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    const GFileName input = lwfuzz::WriteInput("png", "input.png", data, size);
    GImageLoaderPNG codec;
    lwfuzz::ExerciseFileName(codec, input, 1u << 22);
    // The open's stream road with the EXIF record asked for: the eXIf chunk is walked to and read.
    GImageLoaderPNG exifCodec;
    lwfuzz::ExerciseMemory(exifCodec, data, size, 1u << 22, true);
    return 0;
}
