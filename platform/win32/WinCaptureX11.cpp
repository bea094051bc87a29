// The X side of screen capture: key grabs on the root window, the window manager's active window
// and window geometry, all on Qt's own X connection. The X headers stay in this file (their names
// clash with the window system's), which compiles on its own.
#include "platform/win32/WinCaptureInternal.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr UINT kModAltX11 = 0x0001u, kModControlX11 = 0x0002u, kModShiftX11 = 0x0004u, kModWinX11 = 0x0008u;

struct GrabX11 {
    UINT modifiers;
    UINT virtualKey;
    xcb_keycode_t keycode;
    std::uint16_t mask;
};

struct StateX11 {
    std::vector<GrabX11> grabs;
    void (*handler)(UINT, UINT) = nullptr;
    bool filterInstalled = false;
};

StateX11& SX11()
{
    static StateX11* state = new StateX11;
    return *state;
}

QNativeInterface::QX11Application* NativeX11()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
}

xcb_window_t RootX11(xcb_connection_t* c)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.rem ? it.data->root : 0;
}

KeySym KeySymOfX11(UINT vk)
{
    if (vk >= 0x70 && vk <= 0x7B) // VK_F1..VK_F12
        return XK_F1 + (vk - 0x70);
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    return NoSymbol;
}

std::uint16_t MaskOfX11(UINT modifiers)
{
    std::uint16_t mask = 0;
    if (modifiers & kModAltX11)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & kModControlX11)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & kModShiftX11)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & kModWinX11)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// Caps Lock and Num Lock (Mod2 on every usual keymap) do not change what a hot key is.
constexpr std::array<std::uint16_t, 4> kLockStatesX11 = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                         XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

class KeyFilterX11 final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || !message)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_KEY_PRESS)
            return false;
        const auto* press = static_cast<const xcb_key_press_event_t*>(message);
        const std::uint16_t state = press->state & (XCB_MOD_MASK_1 | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4);
        StateX11& s = SX11();
        for (const GrabX11& g : s.grabs) {
            if (g.keycode == press->detail && g.mask == state) {
                if (s.handler)
                    s.handler(g.modifiers, g.virtualKey);
                return true;
            }
        }
        return false;
    }
};

bool GeometryX11(xcb_connection_t* c, xcb_window_t window, RECT* frame, RECT* inner)
{
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    if (!geometry)
        return false;
    const xcb_window_t root = geometry->root;
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr), &std::free);
    if (!at)
        return false;
    inner->left = at->dst_x;
    inner->top = at->dst_y;
    inner->right = inner->left + geometry->width;
    inner->bottom = inner->top + geometry->height;
    *frame = *inner;
    // The decoration a window manager drew around it.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, 18, "_NET_FRAME_EXTENTS"), nullptr);
    if (atom && atom->atom != XCB_ATOM_NONE) {
        xcb_get_property_reply_t* extents = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        if (extents && extents->format == 32 && xcb_get_property_value_length(extents) >= 16) {
            std::uint32_t e[4];
            std::memcpy(e, xcb_get_property_value(extents), sizeof e);
            if (e[0] < 4096 && e[1] < 4096 && e[2] < 4096 && e[3] < 4096) {
                frame->left -= static_cast<LONG>(e[0]);
                frame->right += static_cast<LONG>(e[1]);
                frame->top -= static_cast<LONG>(e[2]);
                frame->bottom += static_cast<LONG>(e[3]);
            }
        }
        std::free(extents);
    }
    std::free(atom);
    return true;
}

} // namespace

namespace lwplatform::x11 {

bool Available()
{
    QNativeInterface::QX11Application* x = NativeX11();
    return x && x->connection() && x->display();
}

bool IsWaylandSession()
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return (wayland && *wayland) || (session && std::strcmp(session, "wayland") == 0);
}

// The shared segment the server writes screen reads into, kept between reads of the same
// connection so that a read touches memory already mapped (a fresh segment of a whole screen costs
// more in page faults than the read). The picture of a read is lent out over the segment itself;
// while it is lent, reads go over the connection instead.
struct CaptureSegment {
    std::mutex mutex;
    xcb_connection_t* connection = nullptr;
    xcb_shm_seg_t segment = 0;
    void* address = nullptr;
    std::size_t bytes = 0;
    bool lent = false;
};

CaptureSegment& TheCaptureSegment()
{
    static CaptureSegment segment;
    return segment;
}

void DropCaptureSegment(CaptureSegment& s)
{
    if (s.address) {
        if (s.connection)
            xcb_shm_detach(s.connection, s.segment);
        shmdt(s.address);
    }
    s.connection = nullptr;
    s.segment = 0;
    s.address = nullptr;
    s.bytes = 0;
}

// A segment of at least `bytes` attached on the connection; false when none can be had.
bool EnsureCaptureSegment(CaptureSegment& s, xcb_connection_t* c, std::size_t bytes)
{
    if (s.address && s.connection == c && s.bytes >= bytes)
        return true;
    DropCaptureSegment(s);
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    xcb_generic_error_t* attachError = xcb_request_check(c, xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id), 0));
    // Marked for removal at once: the segment goes when both sides have let go of it.
    shmctl(id, IPC_RMID, nullptr);
    if (attachError) {
        std::free(attachError);
        shmdt(address);
        return false;
    }
    s.connection = c;
    s.segment = segment;
    s.address = address;
    s.bytes = bytes;
    return true;
}

// The last copy of a picture lent over the segment is gone: the segment may be read into again.
void ReturnCaptureSegment(void* segment)
{
    auto* s = static_cast<CaptureSegment*>(segment);
    std::lock_guard<std::mutex> lock(s->mutex);
    s->lent = false;
}

// Reads the area through a shared-memory segment, where the server offers one: the pixels then
// cross no socket, which for a whole screen is most of the time a read takes. False (nothing
// read) where the extension is missing (a display on another machine), the segment cannot be had
// or is still lent out; the caller then reads through the connection.
bool ReadRootAreaShared(xcb_connection_t* c, xcb_window_t root, int x, int y, int width, int height, QImage* image)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_shm_id);
    if (!extension || !extension->present)
        return false;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    CaptureSegment& s = TheCaptureSegment();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.lent || !EnsureCaptureSegment(s, c, bytes))
        return false;
    xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, root, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, s.segment, 0),
        nullptr);
    const bool read = reply && reply->depth == 24 && static_cast<std::size_t>(reply->size) >= bytes;
    std::free(reply);
    if (!read) {
        DropCaptureSegment(s);
        return false;
    }
    // The fourth byte of each pixel is padding: made opaque in place.
    auto* pixels = static_cast<std::uint32_t*>(s.address);
    const std::size_t count = bytes / 4;
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] |= 0xFF000000u;
    s.lent = true;
    lock.unlock();
    *image = QImage(static_cast<uchar*>(s.address), width, height, static_cast<qsizetype>(width) * 4,
                    QImage::Format_ARGB32, ReturnCaptureSegment, &s);
    if (image->isNull()) {
        ReturnCaptureSegment(&s);
        return false;
    }
    return true;
}

bool ReadRootArea(int x, int y, int width, int height, QImage* image)
{
    QNativeInterface::QX11Application* native = NativeX11();
    if (!native || !native->connection() || width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return false;
    xcb_connection_t* c = native->connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem || screens.data->root_depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool thirtyTwo = false;
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == 24)
            thirtyTwo = f.data->bits_per_pixel == 32;
    if (!thirtyTwo)
        return false;
    if (ReadRootAreaShared(c, screens.data->root, x, y, width, height, image))
        return true;
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screens.data->root, static_cast<std::int16_t>(x),
                                          static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                                          static_cast<std::uint16_t>(height), ~0u),
                            nullptr);
    if (!reply)
        return false;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (reply->depth != 24 || static_cast<std::size_t>(xcb_get_image_data_length(reply)) < bytes) {
        std::free(reply);
        return false;
    }
    // The fourth byte of each pixel is padding: made opaque in place.
    auto* pixels = reinterpret_cast<std::uint32_t*>(xcb_get_image_data(reply));
    const std::size_t count = bytes / 4;
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] |= 0xFF000000u;
    // The picture keeps the reply's memory, which goes with the last copy of it.
    *image = QImage(reinterpret_cast<uchar*>(pixels), width, height, static_cast<qsizetype>(width) * 4,
                    QImage::Format_ARGB32, [](void* info) { std::free(info); }, reply);
    return !image->isNull();
}

bool CurrentCursorImage(QImage* image, POINT* hotSpot)
{
    QNativeInterface::QX11Application* native = NativeX11();
    Display* display = native ? native->display() : nullptr;
    int event = 0, error = 0;
    if (!display || !XFixesQueryExtension(display, &event, &error))
        return false;
    XFixesCursorImage* cursor = XFixesGetCursorImage(display);
    if (!cursor)
        return false;
    const bool sized = cursor->width > 0 && cursor->height > 0 && cursor->width <= 256 && cursor->height <= 256;
    if (sized) {
        // One pixel a long, premultiplied ARGB in its low 32 bits.
        QImage premultiplied(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < cursor->height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(premultiplied.scanLine(y));
            for (int x = 0; x < cursor->width; ++x)
                row[x] = static_cast<std::uint32_t>(cursor->pixels[static_cast<std::size_t>(y) * cursor->width + x]);
        }
        *image = premultiplied.convertToFormat(QImage::Format_ARGB32);
        hotSpot->x = std::min<LONG>(cursor->xhot, cursor->width - 1);
        hotSpot->y = std::min<LONG>(cursor->yhot, cursor->height - 1);
    }
    XFree(cursor);
    return sized && !image->isNull();
}

bool GrabKey(UINT modifiers, UINT virtualKey)
{
    QNativeInterface::QX11Application* x = NativeX11();
    if (!x || !x->connection() || !x->display())
        return false;
    const KeySym sym = KeySymOfX11(virtualKey);
    if (sym == NoSymbol)
        return false;
    const xcb_keycode_t keycode = static_cast<xcb_keycode_t>(XKeysymToKeycode(x->display(), sym));
    if (keycode == 0)
        return false;
    xcb_connection_t* c = x->connection();
    const xcb_window_t root = RootX11(c);
    const std::uint16_t mask = MaskOfX11(modifiers);
    // Every lock state is grabbed, or none: a refused one (the key held by another client) undoes
    // the others.
    std::vector<std::uint16_t> done;
    for (std::uint16_t locks : kLockStatesX11) {
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_grab_key_checked(c, 1, root, mask | locks, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            std::free(error);
            for (std::uint16_t d : done)
                xcb_ungrab_key(c, keycode, root, mask | d);
            xcb_flush(c);
            return false;
        }
        done.push_back(locks);
    }
    StateX11& s = SX11();
    s.grabs.push_back(GrabX11{modifiers, virtualKey, keycode, mask});
    if (!s.filterInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(new KeyFilterX11);
        s.filterInstalled = true;
    }
    return true;
}

void UngrabKey(UINT modifiers, UINT virtualKey)
{
    StateX11& s = SX11();
    for (auto it = s.grabs.begin(); it != s.grabs.end(); ++it) {
        if (it->modifiers != modifiers || it->virtualKey != virtualKey)
            continue;
        if (QNativeInterface::QX11Application* x = NativeX11(); x && x->connection()) {
            xcb_connection_t* c = x->connection();
            const xcb_window_t root = RootX11(c);
            for (std::uint16_t locks : kLockStatesX11)
                xcb_ungrab_key(c, it->keycode, root, it->mask | locks);
            xcb_flush(c);
        }
        s.grabs.erase(it);
        return;
    }
}

void SetKeyPressHandler(void (*handler)(UINT, UINT))
{
    SX11().handler = handler;
}

unsigned long ActiveWindow(RECT* frame, RECT* inner)
{
    QNativeInterface::QX11Application* x = NativeX11();
    if (!x || !x->connection())
        return 0;
    xcb_connection_t* c = x->connection();
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, 18, "_NET_ACTIVE_WINDOW"), nullptr);
    if (!atom)
        return 0;
    xcb_window_t active = 0;
    if (atom->atom != XCB_ATOM_NONE) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, RootX11(c), atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            std::memcpy(&active, xcb_get_property_value(reply), 4);
        std::free(reply);
    }
    std::free(atom);
    if (active == 0 || !GeometryX11(c, active, frame, inner))
        return 0;
    return active;
}

unsigned long KeyboardFocusWindow()
{
    QNativeInterface::QX11Application* x = NativeX11();
    if (!x || !x->connection())
        return 0;
    xcb_connection_t* c = x->connection();
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
    return reply ? reply->focus : 0;
}

bool SetInputFocus(unsigned long window)
{
    QNativeInterface::QX11Application* x = NativeX11();
    if (!x || !x->connection() || window == 0)
        return false;
    xcb_connection_t* c = x->connection();
    // Checked: a window the server does not show yet answers with an error, which is this call's
    // answer and not a warning of the toolkit's.
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window), XCB_CURRENT_TIME));
    const bool done = error == nullptr;
    std::free(error);
    return done;
}

bool WindowManagerRunning()
{
    QNativeInterface::QX11Application* x = NativeX11();
    if (!x || !x->connection())
        return false;
    xcb_connection_t* c = x->connection();
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, RootX11(c), atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    return reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4;
}

bool WindowGeometry(unsigned long window, RECT* frame, RECT* inner)
{
    QNativeInterface::QX11Application* x = NativeX11();
    if (!x || !x->connection() || window == 0)
        return false;
    return GeometryX11(x->connection(), static_cast<xcb_window_t>(window), frame, inner);
}

} // namespace lwplatform::x11
