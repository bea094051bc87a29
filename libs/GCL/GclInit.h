// Start-up and shut-down of the foundation library.
#pragma once

#include "platform/win32/WinTypes.h"

// Called first by the program's main routine with its own instance handle: prepares the calling
// thread for OLE and remembers the module whose resources (string table, version block, forms,
// bitmaps) the program reads.
void GclInitialize(HINSTANCE resourceModule);
// Called last by the main routine: releases what GclInitialize set up for OLE and removes the files
// of the temporary streams still alive (GTmpFileStream::DeleteOwn), so a run that ends normally
// leaves no temporary files behind.
void GclUninitialize();
