// The interface between the window system and a screen back end that shows top-level windows on a
// real display. Without a host everything works headless: windows, painting into the composed
// images, input injected through WinInput.h.
//
// A host is told when a top-level window (any window without WS_CHILD: overlapped, popup, tool
// window) becomes visible, hidden, moved, resized or repainted, and when it is destroyed. It reads
// the window's composed image (the whole window area, non-client part included, Format_ARGB32:
// bytes B, G, R, A, alpha 255 where painted) and feeds input back through lwplatform::InjectMouse
// and InjectKey in screen coordinates. All calls come on the GUI thread.
//
// The screen queries of the system (GetSystemMetrics for the screen, the work area, the cursor
// shape) go through the host as well: the window system installs its own ScreenBackend, which
// answers the cursor position from the injected input and asks the host for the rest. A back end
// therefore implements WindowHost and does not call SetScreenBackend itself.
#pragma once

#include "platform/win32/WinUser.h"

#include <vector>

class QImage;
class QRect;
class QRegion;

namespace lwplatform {

class WindowHost {
public:
    virtual ~WindowHost();

    // The window became visible / hidden (rect: its window rectangle in screen coordinates).
    virtual void TopLevelShown(HWND window, const RECT& rect) = 0;
    virtual void TopLevelHidden(HWND window) = 0;
    // The window rectangle changed (moved and/or resized); the image has the new size.
    virtual void TopLevelMoved(HWND window, const RECT& rect) = 0;
    // Part of the composed image changed (rect in window coordinates).
    virtual void TopLevelRepainted(HWND window, const RECT& dirty) = 0;
    // The window is about to be destroyed (after TopLevelHidden when it was visible).
    virtual void TopLevelDestroyed(HWND window) = 0;
    // The z-order or activation changed: the window should be raised above the others.
    virtual void TopLevelRaised(HWND window) { (void)window; }
    // The window system made the window active: a host on a display asks the display to give the
    // window its keyboard focus, so the keys the user types come to the program.
    virtual void TopLevelActivated(HWND window) { (void)window; }
    // The caption of the window changed.
    virtual void TopLevelTextChanged(HWND window) { (void)window; }
    // The window's layered-window attributes or its window region changed: its presented image
    // and its shape are to be shown again.
    virtual void TopLevelLayeringChanged(HWND window) { (void)window; }
    // SetCursorPos placed the cursor (screen coordinates): a host on a display moves the real
    // pointer there. The window system has delivered the move itself, so the display's report of
    // this move is not to be injected again.
    virtual void CursorPlaced(POINT screenPoint) { (void)screenPoint; }
    // The user pressed a button on the non-client area (hitTest: HTCAPTION for a move, HTLEFT …
    // HTBOTTOMRIGHT for sizing). A host that moves or sizes the window on its own answers true and
    // reports the result through SetWindowPos; false lets the window system track the drag itself
    // from the injected mouse input.
    virtual bool BeginMoveSize(HWND window, int hitTest, POINT screenPoint)
    {
        (void)window; (void)hitTest; (void)screenPoint;
        return false;
    }

    // Screen queries (the defaults answer like a headless system).
    virtual int SystemMetric(int index);
    virtual RECT WorkArea();
    virtual void CursorShapeChanged(HCURSOR cursor) { (void)cursor; }
};

// Installs the host (not owned; null removes it). Visible top-level windows that already exist are
// reported to the new host with TopLevelShown. Returns the previous host.
WindowHost* SetWindowHost(WindowHost* host);
WindowHost* CurrentWindowHost();

// The composed image of a top-level window (null for a child or a non-window). The image lives as
// long as the window; its size follows the window rectangle.
const QImage* TopLevelImage(HWND window);

// A top-level window's image as the screen presents it: the composed image with every alpha 255
// (a window's composed image may hold other alpha values where 32-bit pixels were copied in, but
// only layered windows show alpha), or, for a layered window with attributes, alpha 0 at the
// colour key's pixels (LWA_COLORKEY) and the window's alpha elsewhere (LWA_ALPHA). Outside the
// window's region (SetWindowRgn), when it has one, alpha is 0. Format_ARGB32,
// colours unchanged. `area` (window coordinates) limits it to a part; a null image for a child or
// a non-window. Screenshots and any reading back of the program's windows use it.
QImage PresentedTopLevelImage(HWND window, const RECT* area = nullptr);

// Writes the part `area` (window coordinates) of a top-level window's image into `target` at the
// same place, opaque, as a display whose window the region and the colour key cut and the alpha
// makes translucent shows it: each pixel's colour with alpha 255, black outside the window's
// region. `target` is a 32-bit image (RGB32, ARGB32 or its premultiplied form) of the window's
// size. False, with nothing written, when the window, its image or `target` is not such.
bool PresentTopLevelOpaque(HWND window, const QRect& area, QImage& target);

// The window region of a top-level window (window coordinates): false when it has none, in which
// case the window is rectangular.
bool TopLevelRegion(HWND window, QRegion& shape);

// The top-level windows in z-order, topmost first (visible ones only when visibleOnly).
std::vector<HWND> TopLevelWindows(bool visibleOnly);

// Paints every window that waits for painting now (WM_NCPAINT, WM_ERASEBKGND, WM_PAINT sent at
// once), so the composed images are current. A host calls it before grabbing an image.
void PaintPendingWindows();

namespace test {
// Destroys every window, empties the queue, kills all timers, clears focus, capture, activation and
// the registered classes of the tests (system classes stay). The calling thread becomes the
// window system's thread. For test fixtures.
void ResetWindowSystem();
} // namespace test

} // namespace lwplatform
