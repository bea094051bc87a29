// The display names of the undoable commands come from the program's string table.
#pragma once

#include "libs/GCL/GString.h"

namespace LW {

// The string-table text of id as an action's name.
GString LoadActionName(int id);

} // namespace LW
