// Codec libraries that only files of their format need (TIFF, GIF, Windows metafiles) live in
// modules beside the program's libraries (lib<name>.so next to liblwplatform.so) and are loaded
// when a file of their format is first decoded or encoded, so that a start loads none of them.
// A module gives one table of the library's entries: a struct whose first member is its own size
// (a module from another build is refused by that size), through an entry `const void* Entry()`.
#pragma once

#include <cstdint>
#include <string>

namespace codecmodule {

// Loads the module file (e.g. "liblwtiff.so") on the first call and returns the table its entry
// function gives, or null with the reason in error (the same reason on every later call). Safe from
// any thread; the module stays loaded to the process's end.
const void* Load(const char* fileName, const char* entryName, std::uint32_t tableSize, std::string& error);

// True once the module file was loaded by Load.
bool IsLoaded(const char* fileName);

// The folder (ending in '/') the modules are looked for in: that of the platform library.
std::string Folder();

} // namespace codecmodule
