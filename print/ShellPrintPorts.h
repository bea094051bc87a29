// The print layout, the panorama dialog and the screen capture as the main window uses them. The
// print folder builds them; until then the main window is made without them and their commands do
// nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "document/Panorama.h"
#include "document/Picture.h"
#include "libs/GCL/GString.h"
#include "platform/vcl/Controls.h"
#include "platform/win32/WinUser.h"

// The print layout window, shown modally and deleted after: with its file list for several
// pictures, or in its single-picture mode.
class LayoutPrintPort {
public:
    virtual ~LayoutPrintPort() = default;
    // The single-picture mode with the picture; before ShowModal.
    virtual void SetSinglePicture(LW::Picture* picture) = 0;
    // The file list view: changes between BeginUpdate and EndUpdate are shown at once at the end.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual bool HasFile(const GString& fileName) const = 0;
    virtual void AddFile(const GString& fileName) = 0;
    // Scrolls the file list by pixels.
    virtual void ScrollList(int dx, int dy) = 0;
    virtual int ShowModal() = 0;
    // Whether the window takes the pictures open in the editor when it is shown (before ShowModal).
    virtual void SetTakeOpenPictures(bool /*take*/) {}
};

// The panorama dialog, shown modally and deleted after. Its list and crop choice are read after OK.
class MergeImagesPort {
public:
    virtual ~MergeImagesPort() = default;
    virtual int ShowModal() = 0;
    // The pictures left to right; the dialog owns the elements.
    virtual const LW::MergeElemVector& GetMergeList() const = 0;
    // The "crop to the common height" check box.
    virtual bool IsCropChecked() const = 0;
};

// What the capture service captures, when and where to.
struct CaptureSettings {
    std::int32_t area = 0;
    bool hotKeyMode = false;
    bool saveToFile = false;
    bool drawCursor = false;
    std::int32_t hotKeyIndex = 0;
    bool repeat = false;
    std::int32_t delaySeconds = 0;
    std::int32_t fileFormat = 0;
    std::vector<GString> folders;
};

// The capture service the main window owns.
class CaptureServicePort {
public:
    virtual ~CaptureServicePort() = default;
    virtual CaptureSettings GetSettings() const = 0;
    // Stores the settings and arms the trigger (the hot key or the delay timer). False when the
    // trigger could not be armed; the service then has shown its error box.
    virtual bool SetSettings(const CaptureSettings& settings) = 0;
    // Ends the capture mode: the hot key is released and the timer stopped.
    virtual void Disarm() = 0;
    // The capture hot key was pressed.
    virtual void OnHotKey(TMessage& message) = 0;
};

// The capture options dialog, shown modally on a settings record and deleted after.
class CaptureDialogPort {
public:
    virtual ~CaptureDialogPort() = default;
    virtual int ShowModal() = 0;
    // The dialog's choices written into the record.
    virtual void ReadBack(CaptureSettings& settings) const = 0;
};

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
