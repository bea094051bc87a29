// Fuzz target: the portable anymap codecs (pixmap, greymap, bitmap) over a file holding arbitrary
// bytes. Pictures beyond a quarter of a million pixels are read only as far as the header.
#include "FuzzCodecHarness.h"
#include "imageio/GImageLoaderPNM.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    const GFileName input = lwfuzz::WriteInput("pnm", "input.pnm", data, size);
    GImageLoaderPPM ppm;
    lwfuzz::ExerciseFileStream(ppm, input, 1u << 18);
    GImageLoaderPGM pgm;
    lwfuzz::ExerciseFileStream(pgm, input, 1u << 18);
    GImageLoaderPBM pbm;
    lwfuzz::ExerciseFileStream(pbm, input, 1u << 18);
    return 0;
}
