// The kit's cursor table: application cursors by icon number (positive GMouseCursorIcon values),
// each naming a cursor resource of the program module. Start-up creates it empty (BuildCursorMap)
// and the exit code frees it (FreeCursorMap); icons 0 down to -14 name system cursors and need no
// entry.
#pragma once

#include "libs/GCL/GMap.h"
#include "libs/GCL/GString.h"
#include "kit/GcTypes.h"
#include "platform/win32/WinTypes.h"

using GcCursorMap = GMap<GMouseCursorIcon, GString>;

// Creates the empty table (a table that exists already is kept).
void BuildCursorMap();
void FreeCursorMap();
// The table, null outside BuildCursorMap .. FreeCursorMap.
GcCursorMap* GetCursorMap();

// The cursor an icon names: a positive icon through the table and the program module's cursor
// resources; 0 and -2 the arrow; -1 and -3 to -14 the system cursors (-1 arrow with hourglass,
// -3 cross, -4 hand, -5 help, -6 I-beam, -7 no, -8 size all, -9 size north-east/south-west,
// -10 size north-south, -11 size north-west/south-east, -12 size west-east, -13 up arrow,
// -14 wait). Null for an icon below -14 and for a positive icon without a loadable entry.
HCURSOR LoadCursorOfIcon(GMouseCursorIcon icon);
// Makes the icon's cursor current. False when the icon yields no cursor: the current cursor then
// stays as it is.
bool ApplyCursorIcon(GMouseCursorIcon icon);
