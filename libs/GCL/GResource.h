// The resource module and what is read from it: the numbered user texts and the product version.
#pragma once

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"
#include "platform/vcl/AnsiString.h"
#include "platform/win32/WinTypes.h"

// The module given to GclInitialize (null before it).
HINSTANCE GetResourceModule();
// The full file name of the resource module; empty when the system cannot tell it.
GFileName GetResourceModuleFileName();
// The user's own folder of the program (the per-user application data folder, named after the
// resource module), created when missing, with a trailing separator; empty when the system has
// none. What the user makes and keeps (settings, saved presets) goes there, never into the
// program's folder, which may not be writable.
GFileName GetUserDataFolder();
// The product version of the resource module's version block with 1 to 4 parts ("2", "2.1",
// "2.1.0", "2.1.0.37"); empty for any other count and when the module has no version block.
GString GetProductVersionString(int parts);

// The string-table text of id; the text "XXX" stands for the empty text. A missing id shows the
// error box "LoadRStr(<id>) failed!" and gives the empty text. Texts are cut to 1023 bytes.
AnsiString LoadRStr(int id);
// As LoadRStr, but a missing id silently gives the empty text.
GString LoadGStr(int id);
