// Stand-in for the system's game-device input library, reduced to the one joystick a control
// polls: the device is acquired, polled and its state read as one 80-byte record. No joystick is
// attached on this platform, so creating the device fails, unless a test installs a device of its
// own (a fake that reports what the test sets).
#pragma once

#include "platform/com/Ole.h"
#include "platform/win32/WinTypes.h"

// The joystick state record: six axes, two sliders, four point-of-view hats and 32 buttons (a
// button is down when its byte has bit 0x80), 80 bytes.
struct JoystickState80 {
    LONG x, y, z;
    LONG rx, ry, rz;
    LONG sliders[2];
    DWORD pov[4];
    BYTE buttons[32];
};
static_assert(sizeof(JoystickState80) == 80);

// Results besides S_OK.
inline constexpr HRESULT JOYDEV_NOEFFECT = 1;                                  // polling not needed
inline constexpr HRESULT JOYDEV_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);   // acquire again
inline constexpr HRESULT JOYDEV_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
inline constexpr HRESULT JOYDEV_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT JOYDEV_NOTATTACHED = static_cast<HRESULT>(0x80040154u);

class IJoystickDevice {
public:
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // Asks the device for fresh values; JOYDEV_INPUTLOST when another user took the device (the
    // caller acquires it again).
    virtual HRESULT Poll() = 0;
    // Copies the state into state; size must be sizeof(JoystickState80) (JOYDEV_INVALIDPARAM).
    virtual HRESULT GetDeviceState(DWORD size, void* state) = 0;
    // The caller's reference is given up.
    virtual ULONG Release() = 0;

protected:
    ~IJoystickDevice() = default;
};

// The attached joystick: S_OK and the device in *device, or JOYDEV_NOTATTACHED (device null).
extern "C" __attribute__((visibility("default"))) HRESULT JoystickCreateDevice(IJoystickDevice** device);

// Test switch: the device handed out by JoystickCreateDevice (not owned; null detaches it again).
extern "C" __attribute__((visibility("default"))) void JoystickSetDeviceForTesting(IJoystickDevice* device);
