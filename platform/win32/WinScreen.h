// The screen back end: shows every visible top-level window of the window system (popups and tool
// windows included) through one frameless Qt window on the display. The Qt window paints the
// top-level's composed image, non-client area included, and turns the display's mouse and keyboard
// events into injected input (screen coordinates), so the window system routes them as usual.
// Moving and sizing from the non-client area are handed to the display's window manager when it
// supports it; otherwise the window system tracks the drag itself from the injected input.
//
// The screen queries (screen size, monitor count, virtual screen, work area) answer from the Qt
// screens. On the offscreen platform, or with no display at all, they keep the headless answers
// (one monitor, 1024 x 768) while the windows still get their (invisible) Qt windows.
//
// Starting the screen creates the Qt GUI application when none exists yet; the C library's number
// formatting and parsing are then put back to the "C" locale (Qt takes the locale from the
// environment, which would give printf and atof a decimal comma on a German desktop).
#pragma once

#include "platform/win32/WinTypes.h"

#include <functional>

class QWindow;

namespace lwplatform {

// Installs the screen back end as the window system's host (idempotent). Returns false when no Qt
// GUI application can be created.
bool StartScreen();
// Removes the back end; the Qt windows are closed, the window system's windows stay.
void StopScreen();
bool IsScreenStarted();

// True when the windows appear on a real display (not the offscreen platform).
bool ScreenIsDisplay();

// Handles pending display events (input, exposure, window-manager moves). On a real display the
// window system's message loops also do this while they wait (WaitForScreenEvents), so every loop
// keeps the display alive without polling.
void ProcessScreenEvents();

// Waiting for the display and the window system's queue together. GetMessageA and WaitMessage wait
// here instead of on the queue alone when CanWaitForScreenEvents() is true: the back end runs on a
// real display, the caller is the Qt application's thread and not inside the back end's own
// processing. The caller holds no lock of the queue.
bool CanWaitForScreenEvents();
// Handles the display's pending events; when there are none, blocks until the display has some
// (and handles them), WakeScreenWait is called or `timeoutMs` milliseconds have passed (negative:
// no bound; 0: no wait). Nothing runs while nothing happens.
void WaitForScreenEvents(int timeoutMs);
// Ends a WaitForScreenEvents of the GUI thread (or the next one to begin) early; any thread.
void WakeScreenWait();

// The input waiting at the display taken into the window system (as ProcessScreenEvents does),
// when the back end runs and the caller is the GUI thread; the window system's queued messages
// are not dispatched. Asked from inside the back end's own processing it takes nothing more. The
// queue and key questions (GetQueueStatus, GetInputState, PeekMessageA with PM_NOREMOVE,
// GetAsyncKeyState) call it first, so a long computation on the GUI thread sees clicks and keys.
void TakeWaitingScreenInput();

// Keeps the windows on the screen while the GUI thread works on without reading its queue (a long
// read of a file): the windows waiting for WM_PAINT are painted and the display's pending events
// handled (exposures, the window manager's moves and sizes, screen updates), so that an area
// uncovered meanwhile shows the program's pixels again. Nothing of the window system's queue is
// dispatched: posted and sent messages, timers and input wait until the work is over (the display's
// input is taken into the queue, presses refused while RefuseDisplayPresses is on). Does nothing off
// the GUI thread or inside the back end's own processing.
void PaintWhileBusy();

// While on, the display's presses (mouse buttons, wheel turns, keys) are refused: the window system
// never sees them, nor the release (or key repeat) that belongs to a refused press, whenever it
// comes; drops from other programs are refused too. Moves and the releases of presses taken before
// go through, so that no button or key stays down. GUI thread only.
void RefuseDisplayPresses(bool on);
bool RefusingDisplayPresses();

// The Qt window that shows a top-level window, or null (no back end, window hidden, or a child).
QWindow* ScreenWindowOf(HWND window);

// Puts LC_NUMERIC back to "C" (done by StartScreen after the Qt application exists).
void ResetNumericLocale();

namespace test {
// Answers, in place of the display's server, which top-level window of the program has the
// display's keyboard now (null: none of them), for tests of the activation rules on a platform
// that has no server to ask. An empty function removes the answer.
void SetDisplayFocusAnswer(std::function<HWND()> answer);
} // namespace test

} // namespace lwplatform
