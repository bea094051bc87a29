// Fuzz target: the painterly effect's grey bitmaps (brushes and papers) read from a file holding
// arbitrary bytes, under a pixel cap of a quarter of a million; every byte of an accepted map is
// read, and a map must have the size its header gave within the cap, or be empty.
#include <cstdlib>

#include "FuzzFileInput.h"
#include "effects/CharMap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    const GFileName input = lwfuzz::WriteInputUnflushed("pennora_bmp", "brush.bmp", data, size);
    const lwfuzz::FuzzPixelCap cap(1u << 18);
    CharMap map;
    const bool read = map.LoadBmp(input);
    if (read != !map.IsEmpty())
        std::abort();
    if (!read)
        return 0;
    const std::uint64_t pixels = static_cast<std::uint64_t>(map.GetWidth()) * static_cast<std::uint64_t>(map.GetHeight());
    if (map.GetWidth() <= 0 || map.GetHeight() <= 0 || pixels > (1u << 18))
        std::abort();
    unsigned sum = 0;
    for (std::uint64_t i = 0; i < pixels; ++i)
        sum += map.GetBits()[i];
    const CharMap copy(map);
    if (copy.GetWidth() != map.GetWidth() || copy.At(map.GetWidth() - 1, map.GetHeight() - 1) != map.At(map.GetWidth() - 1, map.GetHeight() - 1))
        std::abort();
    return static_cast<int>(sum & 0);
}
