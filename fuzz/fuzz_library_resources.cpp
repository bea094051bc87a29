// Fuzz target: a loaded library's resource directory as the loader registers it. The input is
// the directory block; when it is accepted, every registered resource is looked up, sized and
// read through the resource calls, which must stay inside the block, and the registration is
// removed again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/win32/LibraryResources.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinUser.h"

namespace {
int g_fuzzLibraryStandin = 0; // its address stands for the library's handle
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<unsigned char> block(data, data + size);
    const HMODULE library = reinterpret_cast<HMODULE>(&g_fuzzLibraryStandin);
    std::vector<lwplatform::LibraryResourceEntry> entries;
    const bool parsed = lwplatform::ParseLibraryResources(block.data(), block.size(), entries);
    const bool registered = lwplatform::RegisterLibraryResources(library, "Z:\\fuzz.8bf", block.data(), block.size());
    if (parsed != registered)
        std::abort();
    if (!registered)
        return 0;
    unsigned sum = 0;
    for (const lwplatform::LibraryResourceEntry& entry : entries) {
        const std::string typeText = entry.type.text;
        const std::string nameText = entry.name.text;
        LPCSTR type = entry.type.isNumber ? MAKEINTRESOURCEA(entry.type.number) : typeText.c_str();
        LPCSTR name = entry.name.isNumber ? MAKEINTRESOURCEA(entry.name.number) : nameText.c_str();
        HRSRC found = FindResourceA(library, name, type);
        if (!found)
            std::abort();
        const DWORD bytes = SizeofResource(library, found);
        const auto* p = static_cast<const unsigned char*>(LockResource(LoadResource(library, found)));
        for (DWORD i = 0; i < bytes; ++i)
            sum += p[i];
        EnumResourceNamesA(library, type, [](HMODULE, LPCSTR, LPSTR, LONG_PTR) -> BOOL { return TRUE; }, 0);
    }
    lwplatform::UnregisterLibraryResources(library);
    if (FindResourceA(library, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(1)))
        std::abort();
    return static_cast<int>(sum & 0);
}
