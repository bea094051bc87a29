// The scanning client as the main window uses it, and what the client needs of the main window and
// the program's services (the host the program installs, defined with the client in PImport.cpp).
#pragma once

#include "document/Picture.h"
#include "libs/GCL/GString.h"
#include "platform/vcl/Controls.h"
#include "platform/win32/WinUser.h"

namespace LW {

// What the main window's message hook needs of the scanner client, which may be absent: a null
// client makes its commands do nothing.
class ScannerClient {
public:
    virtual ~ScannerClient() = default;
    // The client's own image message.
    virtual void OnImageReceived(TMessage& message) = 0;
    // Every other message while a scan runs; the message goes on to the window afterwards.
    virtual void ProcessEvent(TMessage& message) = 0;
    virtual void Acquire() = 0;
    virtual void SelectSource() = 0;
    // True when `window` is the source's own window, shown while the source is enabled with it
    // (the help gives it the scanning page).
    virtual bool IsSourceWindow(HWND /*window*/) const { return false; }
};

// The scanner client's own image message.
inline constexpr UINT kScannerImageMessage = WM_USER + 666;

// What the scanner client needs of the main window and the program's services.
class ScanHostPort {
public:
    virtual ~ScanHostPort() = default;
    // The main window: the parent of the source's window and the receiver of the image message.
    virtual HWND ScanWindow() const = 0;
    // The source closed: the scan commands come back.
    virtual void OnScanSourceClosed() = 0;
    virtual int NextUntitledNumber() = 0;
    // Opens the picture in a new window that then owns it; false when no window was made (the
    // picture stays the caller's).
    virtual bool AddPictureWindow(Picture* picture) = 0;
    // Adds one to a usage counter.
    virtual void CountUsage(const GString& name) = 0;
    // One line on the debug console.
    virtual void DebugPrint(const char* text) = 0;
};

// The host the program installs with its other services; null while none is.
void SetScanHost(ScanHostPort* host);
ScanHostPort* GetScanHost();

} // namespace LW
