// The input of a fuzz target as a file in the process's private folder (FuzzCodecHarness.h),
// written with the host's plain file calls: the file layer flushes every file it closes to the
// disk, which would leave the fuzzer waiting on the disk for every input.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzCodecHarness.h"

namespace lwfuzz {

// The bytes written to relative ("/" between folders, which must exist) inside the folder of tag;
// the file's Windows name.
inline GFileName WriteInputUnflushed(const char* tag, const std::string& relative, const std::uint8_t* data,
                                     std::size_t size)
{
    Folder& folder = TheFolder(tag);
    std::ofstream out(folder.host + "/" + relative, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        std::abort();
    GString name = folder.windows;
    for (char c : relative)
        name += c == '/' ? '\\' : c;
    return GFileName(name);
}

} // namespace lwfuzz
