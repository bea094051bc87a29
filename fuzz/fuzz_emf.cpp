// Fuzz target: the metafile codec on enhanced metafiles (records checked, then drawn by the
// platform's player) over a file holding arbitrary bytes, named .emf. The header read takes the
// size only and the reduced copy draws at the copy's size; pictures beyond a few million pixels
// are not drawn whole.
#include "FuzzCodecHarness.h"
// The player draws the metafile's text through Qt, which starts fontconfig.
#include "FuzzFontconfigLeaks.h"
#include "imageio/GImageLoaderWMF.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    const GFileName input = lwfuzz::WriteInput("emf", "input.emf", data, size);
    GImageLoaderWMF codec;
    lwfuzz::ExerciseFileName(codec, input, 1u << 22);
    return 0;
}
