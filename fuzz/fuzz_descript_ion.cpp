// Fuzz target: the folder-description reader over a "descript.ion" of arbitrary bytes, read from
// a file. Reading must never overrun; every entry it gives writes back as a line that reads back
// as the same entry, unless its name was empty or had to be quoted while holding a quote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzCodecHarness.h"
#include "imageio/DescriptION.h"
#include "libs/GCL/GStoreFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    // A file not read whole is told through the store rule's teller: quiet here.
    static const bool quiet = [] {
        GSetStoreTeller([](const GString&) {});
        return true;
    }();
    (void)quiet;
    lwfuzz::WriteInput("descr", "descript.ion", data, size);
    DescriptION service;
    service.SetFolder(AnsiString(lwfuzz::TheFolder("descr").windows.c_str()));
    const int count = service.Count();

    TStringList names;
    TStringList descriptions;
    DescriptION::Parse(std::string_view(reinterpret_cast<const char*>(data), size), names, descriptions);
    if (names.Count() != count || descriptions.Count() != count)
        std::abort();
    for (int i = 0; i < count; ++i) {
        const std::string name = names.Get(i).str();
        const std::string text = descriptions.Get(i).str();
        if (name.find_first_of("\r\n") != std::string::npos || text.find_first_of("\r\n") != std::string::npos)
            std::abort();
        if (!text.empty() && static_cast<unsigned char>(text[0]) <= ' ')
            std::abort();
    }
    // Written back and read again: the same entries, for names that can be written.
    const std::string written = DescriptION::Format(names, descriptions);
    TStringList again;
    TStringList againText;
    DescriptION::Parse(written, again, againText);
    if (again.Count() != count)
        std::abort();
    for (int i = 0; i < count; ++i) {
        const std::string name = names.Get(i).str();
        const bool writable = !name.empty() && name[0] != '"' &&
                              (name.find(' ') == std::string::npos || name.find('"') == std::string::npos);
        if (writable && (again.Get(i).str() != name || againText.Get(i).str() != descriptions.Get(i).str()))
            std::abort();
    }
    return 0;
}
