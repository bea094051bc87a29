// The capture service: takes a picture of the whole screen, of the foreground window or of its
// client area when the hot key is pressed or the delay timer runs out, and hands it to the main
// window (CaptureHost), which saves it into the first destination folder or opens it. The format
// and the destination folders live in the settings INI, section "Capture".
#pragma once

#include "libs/GCL/GTimer.h"
#include "platform/win32/WinTypes.h"
#include "capture/ShellCapturePorts.h"

class CaptureClass : public GTimer, public CaptureServicePort {
public:
    // The hot-key id of the capture key on the main window.
    static constexpr int kHotKeyId = 0xA000;
    // The hot key of a fresh profile (F12), one no command of the program uses.
    static constexpr int kDefaultHotKeyIndex = 0;

    // Defaults, then "Format" and "DestDir0".."DestDir9" of the host's settings INI.
    CaptureClass();
    // Writes "Format" and the first ten folders; the base stops the timer.
    ~CaptureClass() override;

    CaptureSettings GetSettings() const override;
    // Stores the settings and arms the trigger; false (after an error box) when the hot key
    // cannot be registered.
    bool SetSettings(const CaptureSettings& settings) override;
    // Releases the hot key and stops the timer.
    void Disarm() override { Stop(); }
    void OnHotKey(TMessage& message) override;

    // Ends the capture mode whatever the trigger.
    void Stop();
    void OnTimer(GTimer* timer);

    // The modifiers (MOD_*) and the virtual key of a hot-key index 0..35.
    static void HotKeyOf(int index, UINT& modifiers, UINT& virtualKey);
    // A "Format" value as read: a writable format, else JPEG.
    static GImageFormat SanitizeFormat(int value);

private:
    bool Arm();
    // force: release the hot key also in repeat mode.
    void DisarmTrigger(bool force);
    LW::Picture* Grab();
    LW::Picture* GrabRect(const RECT& rect);
    HCURSOR GetCursorHandle() const;
    void Deliver(LW::Picture* picture);

    CaptureSettings m_settings;
};
