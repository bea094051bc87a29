// Fuzz target: a filter plug-in's description resources. The input is read as a PiPL resource,
// and as the resource data of a module holding a PIMI resource whose offset and size are the
// input's first bytes; neither reader may read outside the bytes given.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects/PluginResources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Exact-size copies, so that a read past the end is caught.
    std::vector<std::uint8_t> pipl(data, data + size);
    PiPLContents contents;
    if (ParsePiPL(pipl.data(), pipl.size(), contents) && contents.entryName.find('\0') != std::string::npos)
        std::abort();
    if (size >= 2) {
        const std::size_t offset = data[0];
        const std::size_t length = data[1];
        std::vector<std::uint8_t> block(data + 2, data + size);
        GString name;
        if (ReadPIMIName(block.data(), block.size(), offset, length, name) && name.GetLength() >= static_cast<int>(block.size()))
            std::abort();
    }
    return 0;
}
