// What the main window's message hook needs of subsystems that may be absent: the print layout,
// the screen-capture service, the scanner client and the tutor panel. A null part makes its
// command do nothing.
#pragma once

#include <functional>
#include <memory>

#include "libs/GCL/GString.h"
#include "platform/vcl/Controls.h"

class TMainForm;

namespace LW {

// The print-layout window with its file list, made for one file and run modally.
class LayoutPrintWindow {
public:
    virtual ~LayoutPrintWindow() = default;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual bool HasFile(const GString& fileName) const = 0;
    virtual void AddFile(const GString& fileName) = 0;
    // Scrolls the file list by pixels.
    virtual void ScrollList(int dx, int dy) = 0;
    virtual int ShowModal() = 0;
};

class CaptureService {
public:
    virtual ~CaptureService() = default;
    virtual void OnHotKey(TMessage& message) = 0;
};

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

class TutorPanel {
public:
    virtual ~TutorPanel() = default;
    virtual void ExpandFirstCategory() = 0;
    // Opens the page (0: the tutor menu without a page).
    virtual void StartPage(int page) = 0;
};

struct ReceiverParts {
    std::function<std::unique_ptr<LayoutPrintWindow>(TMainForm& owner)> layoutPrint;
    std::unique_ptr<CaptureService> capture;
    std::unique_ptr<ScannerClient> scanner;
    std::unique_ptr<TutorPanel> tutor;
};

// The scanner client's own image message.
inline constexpr UINT kScannerImageMessage = WM_USER + 666;
// The capture service's hot key.
inline constexpr WPARAM kCaptureHotKey = 0xA000;

} // namespace LW
