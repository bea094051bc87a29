// Helpers shared by the program's open and save dialogs.
#pragma once

#include "imageio/FileDlgFilter.h"
#include "platform/win32/WinCommonDialog.h"

#include <string>

// The filter text with every "|" a NUL and two NULs at the end; empty for an empty text.
std::string NulSeparatedFilter(const GString& filter);
// 88 from the Windows 2000 code on, else 76.
DWORD FileDialogRecordSize();
// The main window, or null without one.
HWND FileDialogOwner();
// Removes one pending mouse message (a click that closed the dialog must not reach the window
// below).
void RemovePendingMouseMessage();
// A control's window rectangle in the client coordinates of another window.
RECT ControlRectIn(HWND control, HWND window);
// The answer of CDM_GETFILEPATH, CDM_GETFOLDERPATH or CDM_GETSPEC, asked again with the size the
// dialog names when 260 bytes do not hold it; empty when the dialog gives none.
std::string DialogText(HWND dialog, UINT message);
// The index of the listed format that has the extension (lower case, no dot), -1 for none.
int FindFormatOfExtension(const FileDlgFilter& filter, const GString& extension);
