// What the capture service needs of the main window: where captures go and whose hot key it is.
// The program installs its main window's answers at start-up; tests install a recorder.
#pragma once

#include "document/GImageFormat.h"
#include "document/Picture.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"
#include "platform/win32/WinTypes.h"

class CaptureHost {
public:
    virtual ~CaptureHost() = default;
    // Saves the capture under the next free numbered name in the folder (ending with a backslash);
    // the picture stays the caller's.
    virtual void SaveCapture(LW::Picture* picture, GImageFormat format, const GString& folder) = 0;
    // Opens the capture as a new picture, which the host takes; bringToFront restores the program.
    virtual void AddCapturedPicture(LW::Picture* picture, bool bringToFront) = 0;
    // The window that receives WM_HOTKEY.
    virtual HWND MainWindowHandle() const = 0;
    // The program's name, as the dialog's "open in" choice shows it.
    virtual GString ProgramTitle() const = 0;
    // The settings INI file (section "Capture").
    virtual GFileName SettingsIniFile() const = 0;
    // The program's own command on the key (MOD_ALT, MOD_CONTROL and a virtual key), as its menu
    // names it: a capture hot key there would take the key from that command. Empty when the
    // program leaves the key free.
    virtual GString CommandOnKey(UINT modifiers, UINT virtualKey) const
    {
        (void)modifiers;
        (void)virtualKey;
        return GString();
    }
};

// The installed host (not owned), or null; returns the previous one.
CaptureHost* SetCaptureHost(CaptureHost* host);
CaptureHost* GetCaptureHost();
