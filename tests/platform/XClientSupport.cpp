/*
 * Acts as a separate X client that injects pointer and key input, reads a screen pixel, and sets,
 * reads or briefly takes the keyboard focus. Each call opens its own connection to the default
 * display and closes it before returning, so no state is kept between calls. The pointer functions
 * pass their requests as a lambda to one shared helper, which runs it once the test extension is
 * confirmed.
 */
#include "XClientSupport.h"

#include <chrono>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace lwtest {

namespace {

// Sends pointer input through the server's test extension on a connection of its own and waits
// until the server has it; false when the display or the extension is missing.
template <class Fake>
bool FakeXPointer(const Fake& fake)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    const bool ok = XTestQueryExtension(display, &event, &error, &major, &minor);
    if (ok) {
        fake(display);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return ok;
}

} // namespace

bool FakeXClick(int x, int y)
{
    return FakeXPointer([&](Display* display) {
        // Screen -1 means the screen the pointer is already on. The motion goes first, so the
        // press and release land at the new position.
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
    });
}

bool FakeXMove(int x, int y)
{
    return FakeXPointer([&](Display* display) { XTestFakeMotionEvent(display, -1, x, y, CurrentTime); });
}

bool FakeXKey(unsigned long keysym, bool down)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    // Gives 0 when no key carries the keysym. Only the key is sent, without modifiers, so the
    // keysyms for 'a' and 'A' on one key act alike.
    const KeyCode code = XKeysymToKeycode(display, static_cast<KeySym>(keysym));
    const bool ok = XTestQueryExtension(display, &event, &error, &major, &minor) && code != 0;
    if (ok) {
        XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return ok;
}

bool ReadXPixel(int x, int y, unsigned& rgb)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XImage* image = XGetImage(display, RootWindow(display, DefaultScreen(display)), x, y, 1, 1, AllPlanes, ZPixmap);
    const bool ok = image != nullptr;
    if (image) {
        // Keeps the low 24 bits, so 0xFF3060C0 becomes 0x3060C0; on failure rgb is left as it was.
        rgb = static_cast<unsigned>(XGetPixel(image, 0, 0) & 0xFFFFFFul);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return ok;
}

bool SetXFocus(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XSetInputFocus(display, window ? static_cast<Window>(window) : DefaultRootWindow(display), RevertToParent,
                   CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

unsigned long XFocus()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    XCloseDisplay(display);
    // PointerRoot is the value 1, not a real window, so it is folded into 0 together with None.
    return focus == PointerRoot ? 0 : focus;
}

int TakeXFocusFor(int milliseconds)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 700, 600, 120, 90, 0,
                                              BlackPixel(display, screen), WhitePixel(display, screen));
    XMapRaised(display, window);
    XSync(display, False);
    XWindowAttributes attributes{};
    // A window manager may map the window later than the sync, so this polls up to 250 times 20
    // ms, about 5 seconds.
    for (int i = 0; i < 250; ++i) {
        XGetWindowAttributes(display, window, &attributes);
        if (attributes.map_state == IsViewable)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (attributes.map_state != IsViewable) {
        XCloseDisplay(display);
        return 2;
    }
    // The server refuses focus to a window that is not viewable, hence the wait above. When the
    // disconnect destroys the window, focus reverts to PointerRoot.
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    XCloseDisplay(display);
    return 0;
}

} // namespace lwtest
