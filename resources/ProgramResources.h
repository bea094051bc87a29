// The resources compiled into the program: its string table and its version data, registered with
// the program's module (GetModuleHandleA(nullptr)).
#pragma once

#include <cstddef>

namespace lwres {

// Registers the program's string table and version block with the program's module; runs at
// start-up by itself and may be called again (only the first call registers). True when the
// table had no malformed line.
bool RegisterProgramResources();

// The string table's source text as compiled in (see resources/strings.txt for its format).
const char* ProgramStringTableText(std::size_t& size);

} // namespace lwres
