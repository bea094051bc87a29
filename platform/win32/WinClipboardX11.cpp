// The clipboard's types and small data read from the X server on a connection of this file's own
// (see WinClipboardInternal.h). The X headers stay in this file (their names clash with the window
// system's), which compiles on its own.
#include "platform/win32/WinClipboardInternal.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using ReplyPtrClipX11 = std::unique_ptr<void, decltype(&std::free)>;

// How long the owner has to answer (Qt's own clipboard waits as long).
constexpr auto kAnswerTimeClipX11 = std::chrono::seconds(5);

QNativeInterface::QX11Application* NativeClipX11()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
}

xcb_atom_t AtomClipX11(xcb_connection_t* c, const char* name)
{
    ReplyPtrClipX11 reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
                          &std::free);
    return reply ? static_cast<xcb_intern_atom_reply_t*>(reply.get())->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The reading connection, its requestor window and the atoms it uses; made on first use and
// made again when the display changes or the connection breaks.
struct ReaderClipX11 {
    std::string display;
    xcb_connection_t* c = nullptr;
    xcb_window_t window = XCB_NONE;
    xcb_atom_t clipboard = XCB_ATOM_NONE;
    xcb_atom_t targets = XCB_ATOM_NONE;
    xcb_atom_t property = XCB_ATOM_NONE;
    xcb_atom_t incr = XCB_ATOM_NONE;
    xcb_atom_t utf8 = XCB_ATOM_NONE;
    xcb_atom_t text = XCB_ATOM_NONE;
};

// The types last read, for the owner and the clipboard's change count they were read at, and the
// data last read in one of those types.
struct CacheClipX11 {
    bool valid = false;
    xcb_window_t owner = XCB_NONE;
    unsigned changes = 0;
    std::vector<std::string> types;
    std::string dataType;
    std::size_t dataLimit = 0;
    bool dataRead = false;
    std::string data;
};

struct StateClipX11 {
    ReaderClipX11 reader;
    CacheClipX11 cache;
    unsigned changes = 0;
    QClipboard* watched = nullptr;
};

StateClipX11& SClipX11()
{
    static auto* state = new StateClipX11;
    return *state;
}

void CloseReaderClipX11(ReaderClipX11& r)
{
    if (r.c)
        xcb_disconnect(r.c);
    r = ReaderClipX11{};
}

ReaderClipX11* ReaderOfClipX11(QNativeInterface::QX11Application* x11)
{
    ReaderClipX11& r = SClipX11().reader;
    Display* display = x11->display();
    const std::string name = display ? DisplayString(display) : "";
    if (r.c && (r.display != name || xcb_connection_has_error(r.c)))
        CloseReaderClipX11(r);
    if (r.c)
        return &r;
    xcb_connection_t* c = xcb_connect(name.empty() ? nullptr : name.c_str(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return nullptr;
    }
    r.display = name;
    r.c = c;
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    if (!screen.rem) {
        CloseReaderClipX11(r);
        return nullptr;
    }
    r.window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, r.window, screen.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    r.clipboard = AtomClipX11(c, "CLIPBOARD");
    r.targets = AtomClipX11(c, "TARGETS");
    r.property = AtomClipX11(c, "LW_CLIPBOARD_READ");
    r.incr = AtomClipX11(c, "INCR");
    r.utf8 = AtomClipX11(c, "UTF8_STRING");
    r.text = AtomClipX11(c, "TEXT");
    if (xcb_connection_has_error(c) || !r.clipboard || !r.targets || !r.property) {
        CloseReaderClipX11(r);
        return nullptr;
    }
    return &r;
}

// The clipboard's owner, asked on Qt's connection (one round trip, no events).
xcb_window_t OwnerClipX11(QNativeInterface::QX11Application* x11)
{
    xcb_connection_t* c = x11->connection();
    if (!c)
        return XCB_NONE;
    static xcb_connection_t* named = nullptr;
    static xcb_atom_t clipboard = XCB_ATOM_NONE;
    if (named != c || !clipboard) {
        clipboard = AtomClipX11(c, "CLIPBOARD");
        named = c;
    }
    if (!clipboard)
        return XCB_NONE;
    ReplyPtrClipX11 reply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr), &std::free);
    return reply ? static_cast<xcb_get_selection_owner_reply_t*>(reply.get())->owner : xcb_window_t(XCB_NONE);
}

// Counts the clipboard's changes that Qt reports (another client taking it, or this process
// placing data), so that the types read stay only as long as the content they describe.
void WatchChangesClipX11()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    StateClipX11& s = SClipX11();
    if (!clipboard || s.watched == clipboard)
        return;
    s.watched = clipboard;
    s.cache.valid = false;
    QObject::connect(clipboard, &QClipboard::changed, clipboard, [](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            ++SClipX11().changes;
    });
    QObject::connect(clipboard, &QObject::destroyed, [] { SClipX11().watched = nullptr; });
}

enum class ReadClipX11 { Read, Refused, Failed };

// Converts the clipboard to the target into the reader's window and reads the property in one
// piece of at most maxBytes.
ReadClipX11 ConvertClipX11(ReaderClipX11& r, xcb_atom_t target, std::size_t maxBytes, xcb_atom_t* type, std::string* bytes)
{
    xcb_connection_t* c = r.c;
    xcb_convert_selection(c, r.window, r.clipboard, target, r.property, XCB_CURRENT_TIME);
    xcb_flush(c);
    const auto end = std::chrono::steady_clock::now() + kAnswerTimeClipX11;
    xcb_atom_t answered = XCB_ATOM_NONE;
    bool notified = false;
    while (!notified) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7F) == XCB_SELECTION_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
                if (notify->requestor == r.window && notify->selection == r.clipboard && notify->target == target) {
                    notified = true;
                    answered = notify->property;
                }
            }
            std::free(event);
            if (notified)
                break;
        }
        if (notified)
            break;
        if (xcb_connection_has_error(c))
            return ReadClipX11::Failed;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return ReadClipX11::Failed;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
    if (answered == XCB_ATOM_NONE)
        return ReadClipX11::Refused;
    const std::uint32_t words = static_cast<std::uint32_t>(std::min<std::size_t>((maxBytes + 3) / 4, 0x3FFFFFFFu));
    ReplyPtrClipX11 reply(xcb_get_property_reply(c, xcb_get_property(c, 1, r.window, answered, XCB_GET_PROPERTY_TYPE_ANY, 0, words),
                                                 nullptr),
                          &std::free);
    if (!reply)
        return ReadClipX11::Failed;
    auto* property = static_cast<xcb_get_property_reply_t*>(reply.get());
    if (property->type == r.incr || property->bytes_after > 0)
        return ReadClipX11::Failed; // a large answer: Qt's clipboard reads those in pieces
    const int length = xcb_get_property_value_length(property);
    if (length < 0 || static_cast<std::size_t>(length) > maxBytes)
        return ReadClipX11::Failed;
    *type = property->type;
    bytes->assign(static_cast<const char*>(xcb_get_property_value(property)), static_cast<std::size_t>(length));
    return ReadClipX11::Read;
}

// The MIME types of the atoms the owner offers (each atom listed once), their names asked for all
// at once.
std::vector<std::string> TypesOfAtomsClipX11(ReaderClipX11& r, const std::vector<std::uint32_t>& atoms)
{
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    cookies.reserve(atoms.size());
    for (std::uint32_t atom : atoms)
        cookies.push_back(xcb_get_atom_name(r.c, atom));
    std::vector<std::string> names(atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        ReplyPtrClipX11 reply(xcb_get_atom_name_reply(r.c, cookies[i], nullptr), &std::free);
        if (!reply)
            continue;
        auto* name = static_cast<xcb_get_atom_name_reply_t*>(reply.get());
        names[i].assign(xcb_get_atom_name_name(name), static_cast<std::size_t>(xcb_get_atom_name_name_length(name)));
    }
    lwplatform::detail::KnownAtomsX11 known;
    known.string = XCB_ATOM_STRING;
    known.utf8 = r.utf8;
    known.text = r.text;
    known.pixmap = XCB_ATOM_PIXMAP;
    return lwplatform::detail::TypesOfAtomsX11(atoms, names, known);
}

} // namespace

namespace lwplatform::detail {

ForeignClipboardX11 ForeignClipboardTypesX11(std::vector<std::string>* types)
{
    types->clear();
    QNativeInterface::QX11Application* x11 = NativeClipX11();
    if (!x11)
        return ForeignClipboardX11::NotX;
    WatchChangesClipX11();
    StateClipX11& s = SClipX11();
    const xcb_window_t owner = OwnerClipX11(x11);
    if (owner == XCB_NONE) {
        s.cache.valid = false;
        return ForeignClipboardX11::NoOwner;
    }
    if (s.cache.valid && s.cache.owner == owner && s.cache.changes == s.changes) {
        *types = s.cache.types;
        return ForeignClipboardX11::Offered;
    }
    ReaderClipX11* r = ReaderOfClipX11(x11);
    if (!r)
        return ForeignClipboardX11::Failed;
    const unsigned changes = s.changes;
    xcb_atom_t type = XCB_ATOM_NONE;
    std::string bytes;
    switch (ConvertClipX11(*r, r->targets, std::size_t(1) << 20, &type, &bytes)) {
    case ReadClipX11::Failed:
        return ForeignClipboardX11::Failed;
    case ReadClipX11::Refused:
        break;
    case ReadClipX11::Read: {
        static_assert(sizeof(xcb_atom_t) == sizeof(std::uint32_t));
        *types = TypesOfAtomsClipX11(*r, AtomsOfTargetsX11(bytes));
        break;
    }
    }
    s.cache = CacheClipX11{};
    s.cache.valid = true;
    s.cache.owner = owner;
    s.cache.changes = changes;
    s.cache.types = *types;
    return ForeignClipboardX11::Offered;
}

bool ReadForeignClipboardX11(const std::string& type, std::size_t maxBytes, std::string* bytes)
{
    bytes->clear();
    QNativeInterface::QX11Application* x11 = NativeClipX11();
    if (!x11 || type.empty())
        return false;
    const xcb_window_t owner = OwnerClipX11(x11);
    if (owner == XCB_NONE)
        return false;
    // The same question about the same content is answered from what was read (the checks ask it
    // once per format).
    StateClipX11& s = SClipX11();
    const bool current = s.cache.valid && s.cache.owner == owner && s.cache.changes == s.changes;
    if (current && s.cache.dataType == type && s.cache.dataLimit == maxBytes) {
        *bytes = s.cache.data;
        return s.cache.dataRead;
    }
    ReaderClipX11* r = ReaderOfClipX11(x11);
    if (!r)
        return false;
    const xcb_atom_t target = AtomClipX11(r->c, type.c_str());
    xcb_atom_t answered = XCB_ATOM_NONE;
    const bool read = target != XCB_ATOM_NONE && ConvertClipX11(*r, target, maxBytes, &answered, bytes) == ReadClipX11::Read;
    if (current) {
        s.cache.dataType = type;
        s.cache.dataLimit = maxBytes;
        s.cache.dataRead = read;
        s.cache.data = read ? *bytes : std::string();
    }
    return read;
}

} // namespace lwplatform::detail
