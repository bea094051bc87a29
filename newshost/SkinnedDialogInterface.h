// What a host program meets when it shows a skinned dialog of the library (KVNFCHost) by itself:
// a dialog built from a dialog INI file of a skin folder, with every skinned control such a file
// may name, and the designer mode in which the host lets a developer move and restyle the
// controls and write the file back. The interface is a table of virtual operations in a fixed
// order shared by host and library: a new operation goes at the end. Each side frees only what it
// allocated.
#pragma once

#include "platform/win32/WinTypes.h"

class IKVSkinnedDialog {
public:
    virtual ~IKVSkinnedDialog() = default; // 0
    virtual HWND GetWindow() = 0;          // 1
    // The window of the control of the INI's section name, or null.
    virtual HWND GetControlWindow(const char* name) = 0; // 2
    // Switches the designer mode on or off; answers the previous state.
    virtual bool SetDesignerMode(bool on) = 0; // 3
    // Writes the dialog INI file back, keeping the old one as a time-stamped backup; false when
    // nothing was written (the loaded file then stays as it was).
    virtual bool WriteDialogIni() = 0; // 4
};

// The library's exports, by these unmangled (extern "C") names.
// Shows the dialog of the dialog INI file `file` of the skin folder `folder` (a path ending in a
// backslash) as a popup owned by `owner` (may be null) with its top-left corner at the screen
// point (x, y). Stores it in *dialog and answers 0; 2 (and null) when it cannot be built.
using CreateSkinnedDialogProc = int (*)(HWND owner, int x, int y, const char* folder, const char* file,
                                        IKVSkinnedDialog** dialog);
// Closes and deletes *dialog when not null and nulls it; answers 0.
using DeleteSkinnedDialogProc = int (*)(IKVSkinnedDialog** dialog);
constexpr const char* kCreateSkinnedDialogExport = "CreateSkinnedDialog";
constexpr const char* kDeleteSkinnedDialogExport = "DeleteSkinnedDialog";
