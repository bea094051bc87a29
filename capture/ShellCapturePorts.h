// Screen capture as the main window uses it: its settings, the service the main window owns and the
// options dialog. Its commands do nothing while the program has installed no factory for them.
#pragma once

#include <cstdint>
#include <vector>

#include "libs/GCL/GString.h"
#include "platform/vcl/Controls.h"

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
