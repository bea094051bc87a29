#include "tests/support/XSession.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <thread>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace lwtest {

namespace {

// A window listed a moment ago may be gone when it is asked about: such errors are answers, not
// reasons to end the process (Xlib's default handler exits).
int IgnoreXSessionErrors(Display*, XErrorEvent*)
{
    return 0;
}

// What Xlib keeps for the whole process, set once before the first connection: its locks (libX11
// makes them itself from 1.8 on, older ones want this before any connection) and the error
// handler, which is one for every connection of the process.
void PrepareXlibXSession()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(IgnoreXSessionErrors);
    });
}

// Every connection that sets up an extension (a session's XTest) joins a list the extension
// library keeps for the whole process for the generic events; the list is made with the first
// connection that joins and freed with the last one that leaves, under no lock of Xlib's. A
// session opened on one thread while another one closes (the sweeps start the next program while
// a used one ends) could write into the list after it was freed and so corrupt the heap. Opening
// a session with its extension and closing one take turns under this lock; everything else a
// session does concerns its own connection only.
std::mutex& XSessionConnectionLock()
{
    static std::mutex lock;
    return lock;
}

// A client message of 32-bit fields sent to window (to be read by whoever listens there), and
// flushed.
void SendClientMessageXSession(Display* display, ::Window window, Atom type, const std::array<long, 5>& fields)
{
    XClientMessageEvent message{};
    message.type = ClientMessage;
    message.display = display;
    message.window = window;
    message.message_type = type;
    message.format = 32;
    for (std::size_t i = 0; i < fields.size(); ++i)
        message.data.l[i] = fields[i];
    XSendEvent(display, window, False, NoEventMask, reinterpret_cast<XEvent*>(&message));
    XFlush(display);
}

} // namespace

struct XSession::Impl {
    Display* display = nullptr;
    bool haveTest = false;
    long pings = 0; // tells this session's pings and their answers apart

    ::Window Root() const { return DefaultRootWindow(display); }

    bool Press(const std::vector<KeyCode>& codes)
    {
        for (KeyCode code : codes)
            XTestFakeKeyEvent(display, code, True, CurrentTime);
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            XTestFakeKeyEvent(display, *it, False, CurrentTime);
        XSync(display, False);
        return true;
    }

    KeyCode CodeOf(const std::string& name) const
    {
        std::string x = name;
        if (name == "ctrl")
            x = "Control_L";
        else if (name == "shift")
            x = "Shift_L";
        else if (name == "alt")
            x = "Alt_L";
        const KeySym sym = XStringToKeysym(x.c_str());
        return sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    }
};

XSession::XSession(const std::string& display) : m_impl(std::make_unique<Impl>())
{
    PrepareXlibXSession();
    const std::lock_guard<std::mutex> lock(XSessionConnectionLock());
    m_impl->display = XOpenDisplay(display.c_str());
    if (!m_impl->display)
        return;
    int event = 0, error = 0, major = 0, minor = 0;
    m_impl->haveTest = XTestQueryExtension(m_impl->display, &event, &error, &major, &minor);
}

XSession::~XSession()
{
    if (!m_impl->display)
        return;
    const std::lock_guard<std::mutex> lock(XSessionConnectionLock());
    XCloseDisplay(m_impl->display);
}

bool XSession::Connected() const
{
    return m_impl->display && m_impl->haveTest;
}

QSize XSession::ScreenSize() const
{
    if (!m_impl->display)
        return {};
    return QSize(DisplayWidth(m_impl->display, DefaultScreen(m_impl->display)),
                 DisplayHeight(m_impl->display, DefaultScreen(m_impl->display)));
}

QImage XSession::Grab(const QRect& area)
{
    if (!m_impl->display)
        return {};
    XSync(m_impl->display, False);
    const QRect screen(QPoint(0, 0), ScreenSize());
    const QRect r = area.isNull() ? screen : area.intersected(screen);
    if (r.isEmpty())
        return {};
    XImage* image = XGetImage(m_impl->display, m_impl->Root(), r.x(), r.y(), static_cast<unsigned>(r.width()),
                              static_cast<unsigned>(r.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage result(r.width(), r.height(), QImage::Format_RGB32);
    for (int y = 0; y < r.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        if (image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->blue_mask == 0xFF) {
            std::memcpy(line, image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                        static_cast<std::size_t>(r.width()) * 4);
            for (int x = 0; x < r.width(); ++x)
                line[x] |= 0xFF000000u;
        } else {
            for (int x = 0; x < r.width(); ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                line[x] = qRgb(static_cast<int>((p & image->red_mask) >> 16), static_cast<int>((p & image->green_mask) >> 8),
                               static_cast<int>(p & image->blue_mask));
            }
        }
    }
    XDestroyImage(image);
    return result;
}

std::vector<XWindowInfo> XSession::Windows()
{
    std::vector<XWindowInfo> windows;
    if (!m_impl->display)
        return windows;
    XSync(m_impl->display, False);
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_impl->display, m_impl->Root(), &root, &parent, &children, &count))
        return windows;
    const Atom pidAtom = XInternAtom(m_impl->display, "_NET_WM_PID", True);
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_impl->display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        XWindowInfo info;
        info.id = children[i];
        info.frame = QRect(attributes.x, attributes.y, attributes.width, attributes.height);
        char* name = nullptr;
        if (XFetchName(m_impl->display, children[i], &name) && name) {
            info.name = name;
            XFree(name);
        }
        XClassHint hint{};
        if (XGetClassHint(m_impl->display, children[i], &hint)) {
            if (hint.res_class)
                info.className = hint.res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        if (pidAtom != None) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(m_impl->display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                   &items, &after, &data) == Success &&
                data) {
                if (items == 1 && format == 32)
                    info.pid = *reinterpret_cast<long*>(data);
                XFree(data);
            }
        }
        windows.push_back(info);
    }
    if (children)
        XFree(children);
    return windows;
}

unsigned long XSession::SelectionOwner(const std::string& selection)
{
    if (!m_impl->display)
        return 0;
    const Atom atom = XInternAtom(m_impl->display, selection.c_str(), False);
    return XGetSelectionOwner(m_impl->display, atom);
}

bool XSession::Ping(unsigned long window, std::chrono::milliseconds bound)
{
    if (!m_impl->display || window == 0)
        return false;
    Display* display = m_impl->display;
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // The answer is the same message sent to the root window for the window manager, which
    // listens there for its children's changes: this session listens there while it waits.
    XSelectInput(display, m_impl->Root(), SubstructureNotifyMask | StructureNotifyMask);
    const long stamp = ++m_impl->pings;
    SendClientMessageXSession(display, window, protocols, {static_cast<long>(ping), stamp, static_cast<long>(window), 0, 0});
    bool answered = false;
    bool gone = false; // a window unmapped or destroyed may never read the ping
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!answered && !gone) {
        while (!answered && !gone && XPending(display)) {
            XEvent event{};
            XNextEvent(display, &event);
            answered = event.type == ClientMessage && event.xclient.message_type == protocols &&
                       static_cast<Atom>(event.xclient.data.l[0]) == ping && event.xclient.data.l[1] == stamp &&
                       static_cast<unsigned long>(event.xclient.data.l[2]) == window;
            gone = (event.type == UnmapNotify && event.xunmap.window == window) ||
                   (event.type == DestroyNotify && event.xdestroywindow.window == window);
        }
        if (answered || gone || std::chrono::steady_clock::now() >= until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    XSelectInput(display, m_impl->Root(), NoEventMask);
    XSync(display, False);
    // What came meanwhile (other windows' changes, a late answer) is nobody's to read.
    while (XPending(display)) {
        XEvent event{};
        XNextEvent(display, &event);
    }
    return answered;
}

void XSession::SetInputFocus(unsigned long window)
{
    if (!m_impl->display)
        return;
    XSetInputFocus(m_impl->display, window ? window : m_impl->Root(), RevertToParent, CurrentTime);
    XSync(m_impl->display, False);
}

unsigned long XSession::FocusedWindow()
{
    if (!m_impl->display)
        return 0;
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_impl->display, &focus, &revert);
    return focus == PointerRoot ? 0 : focus;
}

unsigned long XSession::RootWindowId() const
{
    return m_impl->display ? m_impl->Root() : 0;
}

bool XSession::Key(const std::string& combination)
{
    if (!Connected())
        return false;
    std::vector<KeyCode> codes;
    std::stringstream parts(combination);
    std::string part;
    while (std::getline(parts, part, '+')) {
        const KeyCode code = m_impl->CodeOf(part.empty() ? "plus" : part);
        if (!code)
            return false;
        codes.push_back(code);
    }
    return !codes.empty() && m_impl->Press(codes);
}

bool XSession::HoldKey(const std::string& name, bool down)
{
    if (!Connected())
        return false;
    const KeyCode code = m_impl->CodeOf(name);
    if (!code)
        return false;
    XTestFakeKeyEvent(m_impl->display, code, down ? True : False, CurrentTime);
    XSync(m_impl->display, False);
    return true;
}

bool XSession::Type(const std::string& text)
{
    if (!Connected())
        return false;
    for (const char c : text) {
        if (c < 32 || c > 126)
            continue;
        const KeySym sym = static_cast<KeySym>(static_cast<unsigned char>(c));
        const KeyCode code = XKeysymToKeycode(m_impl->display, sym);
        if (!code)
            return false;
        // A character on the shifted level of its key is typed with shift.
        const bool shifted = XkbKeycodeToKeysym(m_impl->display, code, 0, 0) != sym;
        std::vector<KeyCode> codes;
        if (shifted)
            codes.push_back(m_impl->CodeOf("shift"));
        codes.push_back(code);
        m_impl->Press(codes);
    }
    return true;
}

void XSession::MoveTo(int x, int y)
{
    if (!Connected())
        return;
    XTestFakeMotionEvent(m_impl->display, DefaultScreen(m_impl->display), x, y, CurrentTime);
    XSync(m_impl->display, False);
}

void XSession::Click(int x, int y, int button)
{
    if (!Connected())
        return;
    MoveTo(x, y);
    XTestFakeButtonEvent(m_impl->display, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(m_impl->display, static_cast<unsigned>(button), False, CurrentTime);
    XSync(m_impl->display, False);
}

void XSession::DoubleClick(int x, int y)
{
    if (!Connected())
        return;
    MoveTo(x, y);
    // Both clicks go to the server in one request stream, as a mouse gives them: sent as two
    // clicks with a round trip between, a loaded test process could be held up between them for
    // longer than the double-click time, and the server's times would then say two clicks.
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(m_impl->display, Button1, True, CurrentTime);
        XTestFakeButtonEvent(m_impl->display, Button1, False, CurrentTime);
    }
    XSync(m_impl->display, False);
}

void XSession::Drag(int x0, int y0, int x1, int y1, int steps, int button)
{
    if (!Connected())
        return;
    MoveTo(x0, y0);
    XTestFakeButtonEvent(m_impl->display, static_cast<unsigned>(button), True, CurrentTime);
    XSync(m_impl->display, False);
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        // A pause between moves lets the program see each one as a user's hand gives them.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        MoveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    }
    XTestFakeButtonEvent(m_impl->display, static_cast<unsigned>(button), False, CurrentTime);
    XSync(m_impl->display, False);
}

namespace {

// Waits for the next event of the source window's conversation (its client messages and the
// selection requests), answering selection requests for the uri-list on the way; false when the
// bound passed.
bool NextXdndEvent(Display* display, ::Window source, const std::string& uriList, Atom uriAtom, XEvent* event,
                   std::chrono::steady_clock::time_point until)
{
    while (std::chrono::steady_clock::now() < until) {
        if (!XPending(display)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        XNextEvent(display, event);
        if (event->type == SelectionRequest) {
            const XSelectionRequestEvent& request = event->xselectionrequest;
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.display = display;
            reply.requestor = request.requestor;
            reply.selection = request.selection;
            reply.target = request.target;
            reply.time = request.time;
            reply.property = 0;
            if (request.target == uriAtom && request.property != 0) {
                XChangeProperty(display, request.requestor, request.property, uriAtom, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uriList.data()), static_cast<int>(uriList.size()));
                reply.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
            XFlush(display);
            continue;
        }
        if (event->type == ClientMessage && event->xclient.window == source)
            return true;
    }
    return false;
}

} // namespace

bool XSession::DropFiles(int x, int y, const std::vector<std::string>& hostPaths)
{
    if (!Connected())
        return false;
    Display* display = m_impl->display;
    const auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    const Atom aware = atom("XdndAware"), enter = atom("XdndEnter"), position = atom("XdndPosition");
    const Atom status = atom("XdndStatus"), drop = atom("XdndDrop"), leave = atom("XdndLeave");
    const Atom finished = atom("XdndFinished"), selection = atom("XdndSelection");
    const Atom copy = atom("XdndActionCopy"), uriAtom = atom("text/uri-list");

    // The top-level window under the point that speaks the protocol.
    ::Window target = 0;
    for (::Window at = m_impl->Root(), child = 0;; at = child) {
        int tx = 0, ty = 0;
        if (!XTranslateCoordinates(display, m_impl->Root(), at, x, y, &tx, &ty, &child) || !child)
            break;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, child, aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                               &data) == Success && type != 0)
            target = child;
        if (data)
            XFree(data);
        if (target)
            break;
    }
    if (!target)
        return false;

    std::string uriList;
    for (const std::string& path : hostPaths) {
        uriList += "file://";
        for (unsigned char c : path) {
            if (std::isalnum(c) || std::strchr("/-._~", c)) {
                uriList += static_cast<char>(c);
            } else {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", c);
                uriList += escaped;
            }
        }
        uriList += "\r\n";
    }
    const ::Window source = XCreateSimpleWindow(display, m_impl->Root(), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, selection, source, CurrentTime);
    const auto send = [&](Atom type, long l1, long l2, long l3, long l4) {
        SendClientMessageXSession(display, target, type, {static_cast<long>(source), l1, l2, l3, l4});
    };
    send(enter, 5L << 24, static_cast<long>(uriAtom), 0, 0);
    send(position, 0, (static_cast<long>(x) << 16) | y, CurrentTime, static_cast<long>(copy));

    bool done = false, dropped = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    XEvent event{};
    while (NextXdndEvent(display, source, uriList, uriAtom, &event, until)) {
        if (event.xclient.message_type == status) {
            if (dropped)
                continue;
            if (!(event.xclient.data.l[1] & 1)) {
                send(leave, 0, 0, 0, 0);
                break;
            }
            send(drop, 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (event.xclient.message_type == finished) {
            done = (event.xclient.data.l[1] & 1) != 0;
            break;
        }
    }
    XDestroyWindow(display, source);
    XSync(display, False);
    return done;
}

} // namespace lwtest
