// What the main window's message hook needs of the scanner client, which may be absent: a null
// client makes its commands do nothing. (The print layout, the capture service and the tutor panel
// are the main window's own parts.)
#pragma once

#include <functional>
#include <memory>

#include "libs/GCL/GString.h"
#include "platform/vcl/Controls.h"

class TMainForm;

namespace LW {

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

struct ReceiverParts {
    std::unique_ptr<ScannerClient> scanner;
};

// The scanner client's own image message.
inline constexpr UINT kScannerImageMessage = WM_USER + 666;
// The capture service's hot key.
inline constexpr WPARAM kCaptureHotKey = 0xA000;

} // namespace LW
