// The platform's own side of screen reading and outside windows (WinCapture.h), for the GDI and
// window code.
#pragma once

#include <QImage>
#include <QRect>

#include "platform/win32/WinTypes.h"

namespace lwplatform::detail {

enum class ScreenRead { NotDisplay, Failed, Done };

// Reads the screen's pixels in `area` (screen coordinates) into `image` (Format_ARGB32, alpha 255)
// covering `bounds` = area clipped to the screen. NotDisplay: no display and no test screen (the
// screen DC stays the window system's desktop).
ScreenRead ReadScreenArea(const QRect& area, QImage* image, QRect* bounds);

// True for the desktop's surface image (the screen DC's target).
bool IsScreenSurface(const QImage* surface);

// An outside window's frame and inner rectangle in screen coordinates; false for any other handle.
bool OutsideWindowGeometry(HWND window, RECT* frame, RECT* client);
// The outside foreground window, or null.
HWND OutsideForegroundWindow();

} // namespace lwplatform::detail

// The display's side (WinCaptureX11.cpp, which keeps the X headers to itself).
namespace lwplatform::x11 {

// True when the program runs on an X display through Qt's X connection.
bool Available();
// True when that X display belongs to a Wayland session (only the X clients can be read).
bool IsWaylandSession();
// Reads an area of the root window (root coordinates, inside the screen) as opaque ARGB32 pixels
// straight from the server's reply, without a copy; false where the server's pixel layout is not
// 32-bit little-endian true colour of depth 24 (the caller then reads through Qt).
bool ReadRootArea(int x, int y, int width, int height, QImage* image);
// The X server's current cursor picture (ARGB32, not premultiplied) and its hot spot; false when
// the server cannot tell (no XFixes).
bool CurrentCursorImage(QImage* image, POINT* hotSpot);
// Passive grab of the key (MOD_* bits, a virtual key F1..F12 and the letters and digits) on the
// root window for every Num Lock and Caps Lock state; false when the grab is refused.
bool GrabKey(UINT modifiers, UINT virtualKey);
void UngrabKey(UINT modifiers, UINT virtualKey);
// The function called on the GUI thread for each press of a grabbed key.
void SetKeyPressHandler(void (*handler)(UINT modifiers, UINT virtualKey));
// The window named by the root's _NET_ACTIVE_WINDOW: its frame (with the decoration the window
// manager drew) and its inner rectangle, in root coordinates; 0 when none.
unsigned long ActiveWindow(RECT* frame, RECT* inner);
// The window that has the display's keyboard focus now: its id, 0 for none, 1 when the keys go to
// the window under the pointer (PointerRoot). A round trip to the server: the answer is the
// server's, not what the events read so far say.
unsigned long KeyboardFocusWindow();
// Gives the display's keyboard focus to the window (reverting to its parent when it goes); false
// when the server refused (the window is not viewable).
bool SetInputFocus(unsigned long window);
// Whether a window manager runs on the display (the root names its check window).
bool WindowManagerRunning();
// The geometry of an X window now; false when it is gone.
bool WindowGeometry(unsigned long window, RECT* frame, RECT* inner);

} // namespace lwplatform::x11
