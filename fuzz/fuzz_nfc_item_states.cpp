// The stored news item-state text: read into pairs, written back and read again to the same pairs.
#include "app/GcNFC.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const GString text(std::string(reinterpret_cast<const char*>(data), size).c_str());
    std::vector<ItemStatePair> pairs;
    // A piece that does not parse is left out; the others are kept.
    const bool whole = ParseNewsItemStates(text, pairs);
    FuzzCheck(whole ? pairs.size() == text.Split(";").size() : pairs.size() < text.Split(";").size());
    const GString written = FormatItemStatePairs(pairs.data(), static_cast<int>(pairs.size()));
    std::vector<ItemStatePair> back;
    FuzzCheck(ParseNewsItemStates(written, back));
    FuzzCheck(back.size() == pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i)
        FuzzCheck(back[i].id == pairs[i].id && back[i].state == pairs[i].state);
    return 0;
}
