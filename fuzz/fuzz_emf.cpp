// Fuzz target: the metafile codec on enhanced metafiles (records checked, then drawn by the
// platform's player) over a file holding arbitrary bytes, named .emf. The header read takes the
// size only and the reduced copy draws at the copy's size; pictures beyond a few million pixels
// are not drawn whole.
#include "FuzzCodecHarness.h"
// The player draws the metafile's text through Qt, which starts fontconfig.
#include "FuzzFontconfigLeaks.h"
#include "FuzzWarmUp.h"
#include "imageio/GImageLoaderWMF.h"
#include "platform/ByteOrder.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// A metafile of 200 x 20 pixels holding one line of text in a 20-pixel face: header, font, its
// selection, the text and the end record.
std::vector<std::uint8_t> OneLineOfText()
{
    std::vector<std::uint8_t> out;
    const auto record = [&out](std::uint32_t type, std::size_t bytes) {
        const std::size_t at = out.size();
        out.resize(at + bytes, 0);
        lw::StoreLE32(out.data() + at, type);
        lw::StoreLE32(out.data() + at + 4, static_cast<std::uint32_t>(bytes));
        return out.data() + at;
    };
    const auto put = [](std::uint8_t* p, std::initializer_list<std::int32_t> values) {
        for (std::int32_t v : values) {
            lw::StoreLE32(p, static_cast<std::uint32_t>(v));
            p += 4;
        }
    };
    std::uint8_t* header = record(1, 108);
    put(header + 8, {0, 0, 199, 19, 0, 0, 5291, 529, 0x464D4520, 0x10000, 0, 5, 2});
    put(header + 72, {1024, 768, 320, 240});
    std::uint8_t* font = record(82, 104);
    put(font + 8, {1, -20, 0, 0, 0, 400});
    const char face[] = "Arial";
    for (std::size_t i = 0; i < sizeof face - 1; ++i)
        font[8 + 4 + 28 + 2 * i] = static_cast<std::uint8_t>(face[i]);
    put(record(37, 12) + 8, {1});
    std::uint8_t* text = record(84, 84);
    put(text + 8, {0, 0, 199, 19, 1});
    put(text + 36, {0, 16, 4, 76});
    const char characters[] = "Agyw";
    for (std::size_t i = 0; i < 4; ++i)
        text[76 + 2 * i] = static_cast<std::uint8_t>(characters[i]);
    record(14, 20);
    lw::StoreLE32(out.data() + 48, static_cast<std::uint32_t>(out.size()));
    return out;
}

} // namespace

// Qt, the fonts and the player's first text drawing (its faces at the sizes the SVG drawing
// asks for) start here, not within the first input that draws text.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwfuzz::WarmUpText();
    const std::vector<std::uint8_t> metafile = OneLineOfText();
    const GFileName input = lwfuzz::WriteInput("emf", "input.emf", metafile.data(), metafile.size());
    GImageLoaderWMF codec;
    lwfuzz::ExerciseFileName(codec, input, 1u << 22);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    const GFileName input = lwfuzz::WriteInput("emf", "input.emf", data, size);
    GImageLoaderWMF codec;
    lwfuzz::ExerciseFileName(codec, input, 1u << 22);
    return 0;
}
