// Pointer input between the moment it arrives and the moment the program takes it from its queue.
// A press, release, move or wheel turn is queued as it came (screen point, button and key state,
// queue time); the window it goes to is found only when the program reads the queue, against the
// windows as they are then: a click queued behind one that gives a window the capture, or behind a
// page switch, reaches the window that is at the point once the earlier input has been handled.
#pragma once

#include "platform/win32/WinInput.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <vector>

namespace lwplatform::detail {

struct PointerEvent {
    MouseInput input;  // point already confined by ClipCursor
    WPARAM keys = 0;   // MK_ buttons and modifiers held when it happened
    DWORD time = 0;    // the window system's tick when it was queued
    std::uint64_t clock = 0; // the same in the clock's full milliseconds
    // For a move: the box around every point of the moves merged into it (a press held while the
    // pointer left the double-click rectangle and came back is a drag, even when merged).
    RECT path{0, 0, 0, 0};
};

// Queues pointer input (GUI thread). A move following a move still waiting, with the same buttons
// and keys held, replaces it.
void QueuePointerInput(const PointerEvent& event);

// Routes one pointer event the way Windows does, against the windows as they are now: capture,
// hit test (WM_NCHITTEST), WM_SETCURSOR, WM_MOUSEACTIVATE and activation, disabled windows,
// double clicks by event time, mouse-leave and hover, moving and sizing from a frame. The
// messages it gives (none, or a leave then the mouse message) are appended to out.
void RoutePointerEvent(const PointerEvent& event, std::vector<MSG>& out);

} // namespace lwplatform::detail
