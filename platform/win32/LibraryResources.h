// A library's resources. A library built for this platform carries its resource directory as one
// block of bytes, handed out by the exported function "LWLibraryResources"; when LoadLibraryA
// loads such a library, the layer registers the directory's entries with the library's handle
// (the data referenced in the library, not copied), so that FindResourceA, EnumResourceNamesA and
// the other resource calls find them there. Its last FreeLibrary removes them.
//
// The directory is read as outside data: every field is bounded by the block. Layout, integers
// little-endian:
//   "LWRS", entry count (u32), then each entry:
//     type key, name key, language (u16), data offset (u32) and data size (u32) from the start
//     of the block;
//   a key is a form byte, then for form 0 a number (u16, 1 to 65535), for form 1 a length byte
//   (1 to 255) and that many text bytes (no NUL).
// A directory with any fault registers nothing.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lwplatform {

// The export a library's directory is read from, and its type.
inline constexpr const char* kLibraryResourcesExport = "LWLibraryResources";
using LibraryResourcesProc = void (*)(const unsigned char** bytes, std::uint64_t* size);

// A resource type or name: a number, or a text.
struct LibraryResourceKey {
    bool isNumber = true;
    WORD number = 0;
    std::string text;
};

struct LibraryResourceEntry {
    LibraryResourceKey type;
    LibraryResourceKey name;
    WORD language = 0;
    std::size_t offset = 0; // of the data from the start of the block
    std::size_t size = 0;
};

// Reads a directory block; false (and no entries) for any fault: a wrong tag, an entry or key
// running past the block, a text key that is empty or holds a NUL, a form other than 0 or 1, or
// a number key of 0, data outside the block.
bool ParseLibraryResources(const unsigned char* bytes, std::size_t size, std::vector<LibraryResourceEntry>& entries);

// A resource as a library's author lists it, for writing a directory block.
struct LibraryResourceSource {
    LibraryResourceKey type;
    LibraryResourceKey name;
    WORD language = 0;
    std::vector<unsigned char> data;
};
// The directory block of the resources, their data after the entries.
std::vector<unsigned char> BuildLibraryResources(const std::vector<LibraryResourceSource>& resources);

// Registers a loaded library's directory under its handle (the loader does this); false when
// the directory has a fault or the handle already has resources. The block must outlive the
// registration.
bool RegisterLibraryResources(HMODULE library, const std::string& fileName, const unsigned char* bytes,
                              std::size_t size);
// The whole directory block of a library whose resources are registered: true with its start and
// size (readers that look past one resource's data stay inside it).
bool LibraryResourceBlock(HMODULE library, const unsigned char** start, std::size_t* size);
// Removes them (the loader does this at the library's last FreeLibrary).
void UnregisterLibraryResources(HMODULE library);

} // namespace lwplatform
