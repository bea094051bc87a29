// Fuzz target: bitmap-font glyph descriptions. The input is parsed as description text; a parse
// that succeeds must leave a consistent range (first and last within 1 .. 255 when any code was
// named).
#include "kvgui/Skin/KVTexFontMapper.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TexFontDescription description;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!ParseTexFontDescription(text, &description))
        return 0;
    if (description.first <= description.last && (description.first < 1 || description.last > 255))
        std::abort();
    return 0;
}
