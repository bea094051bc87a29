// Joystick 1 as the window system delivers it: a window captures the joystick and receives
// MM_JOY1MOVE, MM_JOY1BUTTONDOWN and MM_JOY1BUTTONUP (WinUser.h) in its queue. No joystick is
// attached unless a test attaches one; the test then moves it and presses its buttons by injected
// input, the way the mouse and keyboard are injected (WinInput.h).
#pragma once

#include "platform/win32/WinTypes.h"

inline constexpr UINT JOYSTICKID1 = 0;
inline constexpr UINT JOYERR_NOERROR = 0;
inline constexpr UINT JOYERR_PARMS = 165;
inline constexpr UINT JOYERR_NOCANDO = 166;
inline constexpr UINT JOYERR_UNPLUGGED = 167;

// Buttons held (wParam of the three messages) and buttons that changed (MM_JOY1BUTTONDOWN/UP).
inline constexpr WPARAM JOY_BUTTON1 = 0x0001, JOY_BUTTON2 = 0x0002, JOY_BUTTON3 = 0x0004, JOY_BUTTON4 = 0x0008;
inline constexpr WPARAM JOY_BUTTON1CHG = 0x0100, JOY_BUTTON2CHG = 0x0200, JOY_BUTTON3CHG = 0x0400,
                        JOY_BUTTON4CHG = 0x0800;

// Sends joystick 1's messages to the window: JOYERR_UNPLUGGED when no joystick is attached,
// JOYERR_PARMS for another joystick or no window, JOYERR_NOCANDO when another live window holds it.
// With changed TRUE a move is sent only when the position differs from the last one; otherwise
// every position report is sent. The period (milliseconds) is kept for the caller's information.
UINT joySetCapture(HWND window, UINT joystick, UINT period, BOOL changed);
// Ends the capture (JOYERR_PARMS for another joystick).
UINT joyReleaseCapture(UINT joystick);

namespace lwplatform {

// The window holding joystick 1, or null (a destroyed window no longer holds it).
HWND JoystickCapture();

// Position and buttons of joystick 1 reported by the device (raw x and y, 0 to 65535; buttons as
// JOY_BUTTON1…4). Queues to the capturing window, in this order: MM_JOY1BUTTONDOWN for each button
// newly pressed, MM_JOY1MOVE (see joySetCapture), MM_JOY1BUTTONUP for each button released. The
// down and up messages carry the held buttons with the change bit of their button. Nothing is
// queued without a capturing window or without an attached joystick.
void InjectJoystick(int x, int y, unsigned buttons);

namespace test {
// Attaches or detaches joystick 1 (detached by default); detaching ends its capture and forgets
// its last position and buttons.
void SetJoystickAttached(bool attached);
} // namespace test

} // namespace lwplatform
