// What the main window's message hook needs of the scanner client, which may be absent: a null
// client makes its commands do nothing. (The print layout, the capture service and the tutor panel
// are the main window's own parts.)
#pragma once

#include <functional>
#include <memory>

#include "libs/GCL/GString.h"
#include "platform/vcl/Controls.h"
#include "scan/ShellScanPorts.h"

class TMainForm;

namespace LW {

struct ReceiverParts {
    std::unique_ptr<ScannerClient> scanner;
};

// The capture service's hot key.
inline constexpr WPARAM kCaptureHotKey = 0xA000;

} // namespace LW
