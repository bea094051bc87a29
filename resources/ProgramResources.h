// The resources compiled into the program: its string table, its version data, its dialog
// templates (RT_DIALOG, made at build time from resources/dialogs), its bitmaps (RT_BITMAP, from
// resources/bitmaps), its mouse cursors (RT_GROUP_CURSOR, "CUR_..." drawn at build time by
// generators/Cursors.cpp) and its skins (RT_RCDATA, "SKIN_..." descriptors from resources/skins and
// "JPG_..." pictures drawn from them at build time), registered with the program's module
// (GetModuleHandleA(nullptr)).
#pragma once

#include <cstddef>

namespace lwres {

// A resource compiled in: its name, language and bytes.
struct EmbeddedResource {
    const char* name;
    unsigned short language;
    const unsigned char* data;
    std::size_t size;
};

// Registers the program's string table, version block, dialog templates, bitmaps, cursors and skins with the program's
// module; runs at start-up by itself and may be called again (only the first call registers).
// True when the table had no malformed line and every resource was registered.
bool RegisterProgramResources();

// The string table's source text as compiled in (see resources/strings.txt for its format).
const char* ProgramStringTableText(std::size_t& size);

} // namespace lwres
