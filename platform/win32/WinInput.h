// Input entering the window system: from the screen back end (a real display) and from tests.
// Coordinates are screen coordinates. Each call updates the asynchronous key and button state and
// the cursor position at once and queues the input in the input queue of the GUI thread,
// time-stamped with the window system's clock. Keys go to the window that has the focus when the
// program takes them from the queue (with no focus, to the active window, else to the window that
// was active last and can be, as system keys; they are lost only when no window can take them); mouse input is routed when the program takes it, the way
// Windows routes it (capture, hit test with WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEACTIVATE), against
// the windows as they are then: a click queued behind another goes where the pointer is once the
// earlier one has been handled. Moves waiting one after another make one WM_MOUSEMOVE. The input
// messages arrive through GetMessageA/PeekMessageA, after posted messages.
#pragma once

#include "platform/win32/WinTypes.h"

namespace lwplatform {

enum class MouseButton { None, Left, Right, Middle };

enum class MouseAction {
    Move,  // the cursor moves to the point
    Down,  // the button goes down at the point
    Up,    // the button goes up at the point
    Wheel, // the wheel turns by wheelDelta (WHEEL_DELTA per notch, positive away from the user)
};

struct MouseInput {
    MouseAction action = MouseAction::Move;
    POINT point{0, 0};
    MouseButton button = MouseButton::None;
    int wheelDelta = 0;
    // When the display saw the event, in milliseconds of its own clock (0: not known, as for input
    // a test injects). Two presses are paired by these times when both have one, so a second
    // press read late while the program was busy still makes a double click.
    DWORD eventTime = 0;
};

// Mouse input at a screen point. Down/Up of a button also moves the cursor to the point.
void InjectMouse(const MouseInput& input);
void InjectMouseMove(int x, int y);
void InjectMouseButton(MouseButton button, bool down, int x, int y);
void InjectMouseClick(MouseButton button, int x, int y);
void InjectMouseWheel(int delta, int x, int y);

// A key going down or up (virtual key VK_…). With Alt down (and Ctrl up), or for F10, the
// messages are WM_SYSKEYDOWN/WM_SYSKEYUP. A repeated down of a held key sets the previous-state
// bit (30) of lParam. TranslateMessage produces WM_CHAR/WM_SYSCHAR from the key-down messages.
void InjectKey(int virtualKey, bool down);
// Down then up.
void InjectKeyPress(int virtualKey);
// Text typed: each character (UTF-8 in, one WM_CHAR per code point below 0x10000) is queued as a
// WM_CHAR for the window keys go to when it is read, with no key messages.
void InjectText(const char* utf8);

// The cursor position tracked from injected input (and SetCursorPos).
POINT CursorPosition();

namespace test {
// Clears the key and button state, the double-click memory and mouse tracking, and puts the cursor
// at (0, 0).
void ResetInputState();
} // namespace test

} // namespace lwplatform
