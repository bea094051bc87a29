/*
 * Puts test windows or a key grab on an X server, each over an Xlib connection of its own, so the
 * server sees a separate client. An opener connects, makes its window or grab, syncs and returns a
 * heap-allocated client, or null when the connection fails. The caller keeps that pointer, may
 * raise the window through it, and ends with CloseXCaptureClient, which frees it.
 */
#include "tests/support/XCaptureClient.h"

#include <chrono>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lwtest {

// Owns the connection; window stays 0 for a client that only holds a key grab, and the raise and
// close functions test for that.
struct XCaptureClient {
    Display* display = nullptr;
    Window window = 0;
};

// Each channel wraps at 256, so neighbouring points differ: (40, 10) gives red 280 & 0xFF = 24,
// green 50 and blue 150, which is 0x183296.
std::uint32_t OutsidePatternColor(int x, int y)
{
    return (static_cast<std::uint32_t>((x * 7) & 0xFF) << 16) | (static_cast<std::uint32_t>((y * 5) & 0xFF) << 8) |
           static_cast<std::uint32_t>(((x + y) * 3) & 0xFF);
}

XCaptureClient* OpenPatternWindow(int x, int y, int w, int h, const int extents[4], const char* name)
{
    Display* display = XOpenDisplay(name);
    if (!display)
        return nullptr;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    XSetWindowAttributes attributes{};
    // Override-redirect keeps a window manager from placing or framing the window, so x and y hold
    // as root coordinates.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, screen);
    const Window window = XCreateWindow(display, root, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                                        CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel, &attributes);
    // Xlib reads 32-bit property data as an array of long, even where long has 64 bits, so the
    // ints are widened first.
    const long frame[4] = {extents[0], extents[1], extents[2], extents[3]};
    XChangeProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(frame), 4);
    XMapRaised(display, window);
    XSync(display, False);
    XWindowAttributes state{};
    // Polls for at most 250 x 20 ms, about 5 seconds, then goes on even if the window is still not
    // viewable.
    for (int i = 0; i < 250; ++i) {
        XGetWindowAttributes(display, window, &state);
        if (state.map_state == IsViewable)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The pattern, drawn once the window shows (no one else draws into it: no expose handling).
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    // The image read back serves as a buffer in the window's own depth and layout; every pixel is
    // overwritten. Without it the window keeps its black background.
    if (image) {
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx)
                XPutPixel(image, xx, yy, OutsidePatternColor(xx, yy));
        XPutImage(display, window, DefaultGC(display, screen), image, 0, 0, 0, 0, static_cast<unsigned>(w),
                  static_cast<unsigned>(h));
        XDestroyImage(image);
    }
    // Set after the drawing on the same connection, so the server has the pattern in place before
    // other clients can see the window named active.
    const Window active = window;
    XChangeProperty(display, root, XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&active), 1);
    XSync(display, False);
    auto* client = new XCaptureClient;
    client->display = display;
    client->window = window;
    return client;
}

XCaptureClient* OpenTwoColourWindow(int x, int y, int w, int h, std::uint32_t left, std::uint32_t right,
                                    const char* name)
{
    Display* display = XOpenDisplay(name);
    if (!display)
        return nullptr;
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = left;
    const Window window = XCreateWindow(display, RootWindow(display, screen), x, y, static_cast<unsigned>(w),
                                        static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel, &attributes);
    // The right half: a child window of the other colour.
    XSetWindowAttributes half{};
    half.background_pixel = right;
    // Taking w - w / 2 covers odd widths: for w = 101 the child starts at 50 and is 51 wide.
    const Window child = XCreateWindow(display, window, w / 2, 0, static_cast<unsigned>(w - w / 2),
                                       static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWBackPixel, &half);
    // A mapped child becomes viewable only with its parent, so both colours appear together and
    // waiting for the parent is enough.
    XMapWindow(display, child);
    XMapRaised(display, window);
    XSync(display, False);
    XWindowAttributes state{};
    for (int i = 0; i < 250; ++i) {
        XGetWindowAttributes(display, window, &state);
        if (state.map_state == IsViewable)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto* client = new XCaptureClient;
    client->display = display;
    client->window = window;
    return client;
}

XCaptureClient* HoldControlKeyGrab(unsigned long keysym, const char* name)
{
    Display* display = XOpenDisplay(name);
    if (!display)
        return nullptr;
    const KeyCode code = XKeysymToKeycode(display, static_cast<KeySym>(keysym));
    // The grab matches Control as the sole modifier, so an active Caps Lock prevents it. It
    // belongs to this connection and lasts until that closes.
    XGrabKey(display, code, ControlMask, DefaultRootWindow(display), True, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    auto* client = new XCaptureClient;
    client->display = display;
    return client;
}

void RaiseXCaptureClient(XCaptureClient* client)
{
    if (!client || !client->window)
        return;
    XRaiseWindow(client->display, client->window);
    XSync(client->display, False);
}

// Accepts null. The pointer is dangling afterwards, and closing the connection is what releases a
// key grab.
void CloseXCaptureClient(XCaptureClient* client)
{
    if (!client)
        return;
    if (client->window) {
        // The root's active window goes with it, as a window manager would clear it.
        XDeleteProperty(client->display, DefaultRootWindow(client->display),
                        XInternAtom(client->display, "_NET_ACTIVE_WINDOW", False));
        XDestroyWindow(client->display, client->window);
    }
    XSync(client->display, False);
    XCloseDisplay(client->display);
    delete client;
}

} // namespace lwtest
