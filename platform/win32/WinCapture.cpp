/*
 * Reads pixels of the screen, finds the foreground window and cursor of other programs, and holds
 * the global hot keys. Screen reads and the foreground window come from a test's fake screen when
 * one is set, else from the display through X11 or Qt; hot keys likewise ask a test's hook or grab
 * the key on the X server. The fake screen, the hook and the registrations share one state object
 * under a mutex, and grabs, hook calls and posted messages happen after it is unlocked. A granted
 * key goes into the list, and its press is posted as WM_HOTKEY to the window registered for it.
 * The cursor functions first turn a cursor into an icon and then use the icon functions.
 */
#include "platform/win32/WinCapture.h"

#include "platform/win32/WinCaptureInternal.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinIconInternal.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinUser.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPolygon>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Outside windows get handles no window of the system can have: a tag in the high bits and the X
// window id (or all ones for the test screen's window) in the low 32 bits.
constexpr std::uint64_t kOutsideTagWinCapture = 0x4C57000000000000ull;
// OutsideForegroundWindow refuses an X id of all ones, so this value cannot also stand for a real
// window.
constexpr std::uint64_t kFakeOutsideWinCapture = kOutsideTagWinCapture | 0xFFFFFFFFull;

// The lock guards all the other fields. A set hook takes the place of the X server for hot keys,
// and keys holds only registrations that were granted.
struct CaptureStateWinCapture {
    std::mutex lock;
    std::shared_ptr<const lwplatform::test::FakeScreen> fake;
    lwplatform::test::HotKeyHook hook;
    std::vector<lwplatform::test::HotKeyRegistration> keys;
};

CaptureStateWinCapture& StateWinCapture()
{
    // Made at the first use and never deleted, so that calls made while the program's other static
    // objects are destroyed still find it.
    static CaptureStateWinCapture* state = new CaptureStateWinCapture;
    return *state;
}

std::shared_ptr<const lwplatform::test::FakeScreen> FakeWinCapture()
{
    CaptureStateWinCapture& s = StateWinCapture();
    std::lock_guard guard(s.lock);
    // The caller gets its own reference: the fake screen it reads stays alive even if a test puts
    // another one in place meanwhile.
    return s.fake;
}

bool SameKeyWinCapture(const lwplatform::test::HotKeyRegistration& r, UINT modifiers, UINT key)
{
    // Window and id are left out on purpose of the comparison: it asks whether the key combination
    // is taken, by whichever window.
    return r.modifiers == modifiers && r.key == key;
}

// Drops the registrations of destroyed windows, releasing their grabs.
void DropDeadKeysWinCapture(bool display)
{
    CaptureStateWinCapture& s = StateWinCapture();
    std::vector<lwplatform::test::HotKeyRegistration> dead;
    {
        std::lock_guard guard(s.lock);
        // The living registrations keep their order at the front and the dead ones gather behind
        // them. These are copied out before the erase, because their grabs are released after the
        // lock is let go.
        auto alive = std::stable_partition(s.keys.begin(), s.keys.end(),
                                           [](const auto& r) { return IsWindow(r.window) != FALSE; });
        dead.assign(alive, s.keys.end());
        s.keys.erase(alive, s.keys.end());
    }
    // False when a hook grants the keys: then there is no grab on the X server to release.
    if (display)
        for (const auto& r : dead)
            lwplatform::x11::UngrabKey(r.modifiers, r.key);
}

void PostHotKeyWinCapture(UINT modifiers, UINT key)
{
    DropDeadKeysWinCapture(true);
    CaptureStateWinCapture& s = StateWinCapture();
    // The matching registrations are copied under the lock and posted to afterwards, so that no
    // window call runs while the list is locked.
    std::vector<lwplatform::test::HotKeyRegistration> targets;
    {
        std::lock_guard guard(s.lock);
        for (const auto& r : s.keys)
            if (SameKeyWinCapture(r, modifiers, key))
                targets.push_back(r);
    }
    // lParam has the modifiers in its low word and the key in its high word: Ctrl (2) with A
    // (0x41) gives 0x00410002.
    for (const auto& r : targets)
        PostMessageA(r.window, WM_HOTKEY, static_cast<WPARAM>(r.id), MAKELPARAM(modifiers, key));
}

// The picture of a standard cursor: black outline, white inside, transparent elsewhere.
lwplatform::detail::IconPicture StandardCursorPictureWinCapture(UINT id)
{
    lwplatform::detail::IconPicture picture;
    picture.icon = false;
    picture.color = QImage(32, 32, QImage::Format_ARGB32);
    picture.color.fill(0u);
    {
        // The painter lives in a block of its own, so that it has finished with the picture before
        // the mask is made from its pixels.
        QPainter painter(&picture.color);
        // Without smoothing each pixel is either opaque or clear, which is all that the mask below
        // can express.
        painter.setRenderHint(QPainter::Antialiasing, false);
        if (id == 32513) { // IDC_IBEAM
            painter.fillRect(QRect(12, 4, 9, 3), Qt::black);
            painter.fillRect(QRect(15, 7, 3, 18), Qt::black);
            painter.fillRect(QRect(12, 25, 9, 3), Qt::black);
            // The white strokes lie one pixel inside the black ones and must come after them. The
            // stem, for example, is black from x 15 to 17 and white at 16, which leaves an outline
            // of one pixel.
            painter.fillRect(QRect(13, 5, 7, 1), Qt::white);
            painter.fillRect(QRect(16, 6, 1, 20), Qt::white);
            painter.fillRect(QRect(13, 26, 7, 1), Qt::white);
            picture.hotSpot = POINT{16, 16};
        } else if (id == 32515) { // IDC_CROSS
            painter.fillRect(QRect(15, 4, 3, 25), Qt::black);
            painter.fillRect(QRect(4, 15, 25, 3), Qt::black);
            painter.fillRect(QRect(16, 5, 1, 23), Qt::white);
            painter.fillRect(QRect(5, 16, 23, 1), Qt::white);
            picture.hotSpot = POINT{16, 16};
        } else {
            // The shape for all other standard ids as well, such as the wait cursor. Its hot spot
            // is the tip at 0, 0.
            const QPolygon arrow({QPoint(0, 0), QPoint(0, 16), QPoint(4, 12), QPoint(7, 19), QPoint(9, 18),
                                  QPoint(6, 11), QPoint(11, 11)});
            painter.setPen(Qt::black);
            painter.setBrush(Qt::white);
            painter.drawPolygon(arrow);
            picture.hotSpot = POINT{0, 0};
        }
    }
    picture.mask = QImage(32, 32, QImage::Format_Grayscale8);
    // The mask is 0 where the cursor covers the screen and 255 where the screen shows through: an
    // opaque black pixel 0xFF000000 gives 0, an untouched one 255.
    for (int y = 0; y < 32; ++y) {
        const auto* c = reinterpret_cast<const quint32*>(picture.color.constScanLine(y));
        uchar* m = picture.mask.scanLine(y);
        for (int x = 0; x < 32; ++x)
            m[x] = (c[x] >> 24) ? 0 : 255;
    }
    // The mask alone carries the transparency, so the colours are not to be blended by their
    // alpha.
    picture.alpha = false;
    return picture;
}

// The icon handle that holds a cursor's picture: the cursor itself when it is a loaded one, a
// shared picture of the standard shape for a standard one, else null.
HICON CursorIconWinCapture(HCURSOR cursor)
{
    HICON asIcon = reinterpret_cast<HICON>(cursor);
    // The cast is only tried as a key: a cursor loaded from a picture is registered among the
    // icons under the same handle value.
    if (lwplatform::detail::FindIcon(asIcon))
        return asIcon;
    const auto id = reinterpret_cast<ULONG_PTR>(cursor);
    // A standard cursor's handle is taken to be its number, 32515 for the cross for example.
    // Numbers outside 32512 to 32767 are refused first, and LoadCursorA has to give back the same
    // handle.
    if (id < 32512 || id > 32767 || LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(id)) != cursor)
        return nullptr;
    static std::mutex lock;
    static auto* made = new std::map<ULONG_PTR, HICON>;
    std::lock_guard guard(lock);
    // Each standard shape is registered once and kept, so that repeated calls return the same icon
    // instead of adding a new one each time.
    auto it = made->find(id);
    if (it != made->end())
        return it->second;
    HICON icon = lwplatform::detail::RegisterIcon(StandardCursorPictureWinCapture(static_cast<UINT>(id)), true);
    (*made)[id] = icon;
    return icon;
}

} // namespace

namespace lwplatform::detail {

// Copies the part of the area that lies on the screen. On Done, the top left pixel of the image is
// the top left of bounds, which may be smaller than the area asked for; after another result
// neither output is to be used.
ScreenRead ReadScreenArea(const QRect& area, QImage* image, QRect* bounds)
{
    if (const auto fake = FakeWinCapture()) {
        // The pixel count is checked against the size before any row is read. Both factors are
        // widened before the multiplication, so that a large screen does not overflow an int.
        if (!fake->readable || fake->width <= 0 || fake->height <= 0 ||
            fake->pixels.size() < static_cast<std::size_t>(fake->width) * static_cast<std::size_t>(fake->height))
            return ScreenRead::Failed;
        const QRect b = area.intersected(QRect(0, 0, fake->width, fake->height));
        *bounds = b;
        *image = QImage(std::max(b.width(), 1), std::max(b.height(), 1), QImage::Format_ARGB32);
        // An area wholly off the screen still gives an image, 1 by 1 and black, with empty bounds.
        // A null image here means that the memory could not be had.
        if (image->isNull())
            return ScreenRead::Failed;
        image->fill(0xFF000000u);
        for (int y = 0; y < b.height(); ++y) {
            // Rows follow each other without padding. On a screen 100 wide with b starting at 10,
            // 2, the second row (y 1) begins at 3 * 100 + 10 = 310.
            const std::uint32_t* in = fake->pixels.data() + static_cast<std::size_t>(b.top() + y) * fake->width + b.left();
            auto* out = reinterpret_cast<std::uint32_t*>(image->scanLine(y));
            for (int x = 0; x < b.width(); ++x)
                out[x] = in[x] | 0xFF000000u;
        }
        return ScreenRead::Done;
    }
    if (!ScreenIsDisplay())
        return ScreenRead::NotDisplay;
    // Only the X clients are on the root window of a Wayland session's X server: the others'
    // windows would read black.
    if (x11::IsWaylandSession())
        return ScreenRead::Failed;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return ScreenRead::Failed;
    const QRect b = area.intersected(screen->geometry());
    *bounds = b;
    // Same outcome as on the fake screen: nothing visible was asked for, so the caller gets one
    // black pixel and Done, not a failure.
    if (b.isEmpty()) {
        *image = QImage(1, 1, QImage::Format_ARGB32);
        image->fill(0xFF000000u);
        return image->isNull() ? ScreenRead::Failed : ScreenRead::Done;
    }
    // The X server's reply is taken over as it is, else Qt's grab is read.
    if (x11::Available() && screen->geometry().topLeft() == QPoint(0, 0) &&
        x11::ReadRootArea(b.x(), b.y(), b.width(), b.height(), image))
        return ScreenRead::Done;
    // grabWindow counts from the screen's own corner, while b is in desktop coordinates. For a
    // screen that starts at x 1920, an area at 2000 is grabbed from 80.
    const QPixmap grabbed = screen->grabWindow(0, b.x() - screen->geometry().x(), b.y() - screen->geometry().y(),
                                               b.width(), b.height());
    if (grabbed.isNull())
        return ScreenRead::Failed;
    // RGB32 holds its pixels as opaque ARGB32 does: the grab is taken over without a copy.
    QImage taken = grabbed.toImage();
    // The format can only be renamed in place when the pixels are laid out alike, so any other
    // format is converted first.
    if (taken.format() != QImage::Format_RGB32)
        taken = taken.convertToFormat(QImage::Format_RGB32);
    taken.reinterpretAsFormat(QImage::Format_ARGB32);
    *image = std::move(taken);
    // A grab smaller than the area counts as failed, so that a caller may read each pixel of
    // bounds.
    if (image->isNull() || image->width() < b.width() || image->height() < b.height())
        return ScreenRead::Failed;
    return ScreenRead::Done;
}

bool OutsideWindowGeometry(HWND window, RECT* frame, RECT* client)
{
    const auto value = reinterpret_cast<std::uint64_t>(window);
    // The top 16 bits have to be the tag. An ordinary handle of this window system is turned away
    // here, before its low bits could be taken for an X window id.
    if ((value & 0xFFFF000000000000ull) != kOutsideTagWinCapture)
        return false;
    if (value == kFakeOutsideWinCapture) {
        // The fake screen may have been changed or removed since the handle was given out, so its
        // window is looked up again.
        const auto fake = FakeWinCapture();
        if (!fake || !fake->hasForeground)
            return false;
        *frame = fake->foregroundFrame;
        *client = fake->foregroundClient;
        return true;
    }
    if (!x11::Available())
        return false;
    // The low 32 bits are the X window id, as OutsideForegroundWindow packed it.
    return x11::WindowGeometry(static_cast<unsigned long>(value & 0xFFFFFFFFull), frame, client);
}

HWND OutsideForegroundWindow()
{
    if (const auto fake = FakeWinCapture())
        return fake->hasForeground ? reinterpret_cast<HWND>(kFakeOutsideWinCapture) : nullptr;
    if (!ScreenIsDisplay() || !x11::Available())
        return nullptr;
    RECT frame{}, inner{};
    const unsigned long id = x11::ActiveWindow(&frame, &inner);
    // 0 means that no window is active. All ones in the low 32 bits is kept for the fake screen's
    // window, and a greater id would run into the tag.
    if (id == 0 || id > 0xFFFFFFFEul)
        return nullptr;
    // An X id of 0x02A00007 becomes the handle 0x4C57000002A00007.
    return reinterpret_cast<HWND>(kOutsideTagWinCapture | id);
}

} // namespace lwplatform::detail

namespace lwplatform {

// The handle holds until the next call that succeeds, so a caller must not keep it. A call that
// finds no cursor returns null and leaves the earlier picture registered.
HCURSOR OutsideCursor()
{
    if (!ScreenIsDisplay() || !x11::Available())
        return nullptr;
    detail::IconPicture picture;
    if (!x11::CurrentCursorImage(&picture.color, &picture.hotSpot))
        return nullptr;
    picture.icon = false;
    // Cursor images from the X server may have soft edges; this records whether the alpha values
    // are worth blending. The mask made below serves drawing without them.
    picture.alpha = detail::HasAlpha(picture.color);
    picture.mask = QImage(picture.color.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < picture.color.height(); ++y) {
        const auto* c = reinterpret_cast<const quint32*>(picture.color.constScanLine(y));
        uchar* m = picture.mask.scanLine(y);
        for (int x = 0; x < picture.color.width(); ++x)
            m[x] = (c[x] >> 24) ? 0 : 255;
    }
    // One outside cursor at a time: the previous picture is forgotten.
    static std::mutex lock;
    static HICON previous = nullptr;
    std::lock_guard guard(lock);
    if (previous)
        detail::ForgetIcon(previous);
    previous = detail::RegisterIcon(std::move(picture), false);
    return reinterpret_cast<HCURSOR>(previous);
}

// True means that ReadScreenArea has a screen to try, not that the read succeeds: in a Wayland
// session it is true for the display and the read still fails.
bool ScreenReadsDisplay()
{
    return FakeWinCapture() != nullptr || ScreenIsDisplay();
}

namespace test {

// Hands back the screen that was set before, so that a test can restore it. A null pointer returns
// to the real display.
std::shared_ptr<const FakeScreen> SetFakeScreen(std::shared_ptr<const FakeScreen> screen)
{
    CaptureStateWinCapture& s = StateWinCapture();
    std::lock_guard guard(s.lock);
    std::swap(s.fake, screen);
    return screen;
}

// Returns the earlier hook for restoring. While a hook is set, it alone decides whether a key is
// granted; an empty one gives that back to the X server.
HotKeyHook SetHotKeyHook(HotKeyHook hook)
{
    CaptureStateWinCapture& s = StateWinCapture();
    std::lock_guard guard(s.lock);
    std::swap(s.hook, hook);
    return hook;
}

std::vector<HotKeyRegistration> RegisteredHotKeys()
{
    DropDeadKeysWinCapture(false);
    CaptureStateWinCapture& s = StateWinCapture();
    std::lock_guard guard(s.lock);
    return s.keys;
}

// Plays a key press through the same function that handles real ones. The result tells whether a
// living window holds the combination; the message itself is posted, so the window sees it when it
// next reads its queue.
bool FireHotKey(UINT modifiers, UINT key)
{
    DropDeadKeysWinCapture(false);
    bool held = false;
    {
        CaptureStateWinCapture& s = StateWinCapture();
        std::lock_guard guard(s.lock);
        held = std::any_of(s.keys.begin(), s.keys.end(),
                           [&](const HotKeyRegistration& r) { return SameKeyWinCapture(r, modifiers, key); });
    }
    if (held)
        PostHotKeyWinCapture(modifiers, key);
    return held;
}

} // namespace test
} // namespace lwplatform

BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey)
{
    if (!IsWindow(window)) {
        SetLastError(1400u); // ERROR_INVALID_WINDOW_HANDLE
        return FALSE;
    }
    // Other flags, MOD_NOREPEAT for one, are dropped, so that equal combinations compare equal and
    // the grab gets just the four modifier keys.
    modifiers &= (MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN);
    lwplatform::test::HotKeyHook hook;
    {
        CaptureStateWinCapture& s = StateWinCapture();
        std::lock_guard guard(s.lock);
        // Copied out and called without the lock, so that the hook may itself use the functions of
        // this file.
        hook = s.hook;
    }
    const bool display = !hook;
    // Runs before the key is asked for, so that a combination last held by a destroyed window is
    // free again.
    DropDeadKeysWinCapture(display);
    // The same window and id again: the earlier key is released first.
    UnregisterHotKey(window, id);
    const lwplatform::test::HotKeyRegistration r{window, id, modifiers, virtualKey};
    bool granted = false;
    if (hook) {
        granted = hook(r);
    } else if (lwplatform::ScreenIsDisplay() && lwplatform::x11::Available() && !lwplatform::x11::IsWaylandSession()) {
        bool ours = false;
        {
            CaptureStateWinCapture& s = StateWinCapture();
            std::lock_guard guard(s.lock);
            ours = std::any_of(s.keys.begin(), s.keys.end(),
                               [&](const auto& k) { return SameKeyWinCapture(k, modifiers, virtualKey); });
        }
        // A key this program holds already is held by another window: refused, as Windows does.
        granted = !ours && lwplatform::x11::GrabKey(modifiers, virtualKey);
        // The handler is set once a grab exists; it is the same function each time, so setting it
        // again changes nothing.
        if (granted)
            lwplatform::x11::SetKeyPressHandler(&PostHotKeyWinCapture);
    }
    // Also reached without a display and in a Wayland session, where no key can be grabbed: the
    // caller sees the same error as for a key that is taken.
    if (!granted) {
        SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
        return FALSE;
    }
    CaptureStateWinCapture& s = StateWinCapture();
    std::lock_guard guard(s.lock);
    // Added only after the grant, so a refused key never appears in the list and gets no
    // WM_HOTKEY.
    s.keys.push_back(r);
    return TRUE;
}

BOOL UnregisterHotKey(HWND window, int id)
{
    CaptureStateWinCapture& s = StateWinCapture();
    bool display = false;
    lwplatform::test::HotKeyRegistration released{};
    bool found = false;
    {
        std::lock_guard guard(s.lock);
        display = !s.hook;
        auto it = std::find_if(s.keys.begin(), s.keys.end(),
                               [&](const auto& r) { return r.window == window && r.id == id; });
        if (it != s.keys.end()) {
            // Copied before the erase, since the modifiers and key are still needed to release the
            // grab once the lock is gone.
            released = *it;
            s.keys.erase(it);
            found = true;
        }
    }
    if (!found) {
        SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
        return FALSE;
    }
    // A key granted by a hook was never grabbed, so there is nothing to release on the X server.
    if (display && lwplatform::x11::Available())
        lwplatform::x11::UngrabKey(released.modifiers, released.key);
    return TRUE;
}

// The overload for cursors: it finds the cursor's icon and lets the icon overload fill the
// structure. Null and cursors without a picture give FALSE.
BOOL GetIconInfo(HCURSOR cursor, PICONINFO info)
{
    HICON icon = CursorIconWinCapture(cursor);
    if (!icon || !GetIconInfo(icon, info))
        return FALSE;
    // The icon overload may describe the picture as an icon; FALSE tells the caller that it is a
    // cursor and that the hot spot counts.
    info->fIcon = FALSE;
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HCURSOR cursor)
{
    HICON icon = CursorIconWinCapture(cursor);
    // Drawn as an icon with its top left corner at x, y. The hot spot is not subtracted, so a
    // caller who wants it on a point has to do that.
    return icon ? DrawIcon(dc, x, y, icon) : FALSE;
}

// Attaches nothing and reports success whatever the threads are, so callers go on as if their
// input were joined.
BOOL AttachThreadInput(DWORD, DWORD, BOOL)
{
    return TRUE;
}
