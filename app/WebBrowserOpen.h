// Opening a web or mail address in the desktop's web browser for a command of the program (the
// online workshops, a news item's link), with the user told when no browser opened it.
//
// Only web and mail addresses are handed to the shell (TWebLink::IsOpenableAddress): other text
// would start a program or open a file. The shell's "Open" gives the address to the desktop's
// opener, which tries each browser it knows and ends with an error when it finds none (seconds
// later). The opener is watched without holding up the window: a few times a second, for half a
// minute at most; one still running then has handed the address on or is the browser itself. When
// the shell cannot start it, or it ends with an error, an error box says so with the caller's
// text, which names the address for the user to open himself.
#pragma once

#include "libs/GCL/GString.h"
#include "platform/win32/WinTypes.h"

// Opens `address` with the shell (owner window, shown maximized). `noBrowserText` is the
// string-table id of the box's text; its "%s" stands for the address. False when nothing was
// handed over: not an address to open (no box), or the shell refused it (the box shown).
bool OpenInWebBrowser(HWND owner, const GString& address, int noBrowserText);
