/*
 * Implements the Win32 clipboard calls and the dropped-file-list queries on top of Qt's desktop
 * clipboard. Calls that place data collect handles in one process-wide state between OpenClipboard
 * and CloseClipboard, and closing after a change converts them to MIME data and hands that to Qt
 * with a token. Reads look at the desktop clipboard first: content without the current token
 * belongs to another program and is converted on demand, otherwise the process's own handles
 * answer. Handles made by conversion are cached in the same state and live until the next open or
 * empty. The clipboard state has no lock, while the table of registered format names has its own
 * mutex.
 */
#include "platform/win32/WinClipboard.h"

#include "platform/ByteOrder.h"
#include "platform/win32/WinClipboardInternal.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinUser.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A registered format's number is this base plus the name's index in FormatNames(), so the third
// name registered is 0xC002.
constexpr UINT kFirstRegistered = 0xC000;
constexpr const char* kLayerFormatName = "Lumidarwell Layer 1.0";
constexpr const char* kLayerMimeType = "application/x-lumidarwell-layer-1.0";
// The type under which Qt carries image data set with QMimeData::setImageData, so it counts as a
// picture next to the "image/..." types.
constexpr const char* kImageMimeType = "application/x-qt-image";
// Marks the desktop clipboard's content as published by this process (and which publication).
constexpr const char* kTokenMimeType = "application/x-lumidarwell-clipboard-token";
// Texts and lists larger than this are not taken from other programs.
constexpr std::size_t kMaxForeignBytes = std::size_t(1) << 30;
// Size of DROPFILES in the block: name offset (4 bytes), drop point (8), fNC (4) and fWide (4).
// The code reads these by byte offset, at 0, 4, 12 and 16.
constexpr std::size_t kDropFilesHeader = 20;

// ---------------------------------------------------------------------------------------------
// Registered formats.

std::mutex& FormatMutex()
{
    static std::mutex m;
    return m;
}
// Names are only appended, never removed or reordered, because a name's index is its format
// number. Hold FormatMutex() while using the returned reference.
std::vector<std::string>& FormatNames()
{
    static auto* names = new std::vector<std::string>;
    return *names;
}

// Returns a copy, since a later registration may grow the vector and move its strings once the
// lock is released. An empty result means the number is not registered; registration refuses empty
// names, so the two cannot be confused.
std::string RegisteredName(UINT format)
{
    std::lock_guard<std::mutex> guard(FormatMutex());
    // The first test must come first: for a number below the base the unsigned subtraction would
    // wrap.
    if (format < kFirstRegistered || format - kFirstRegistered >= FormatNames().size())
        return {};
    return FormatNames()[format - kFirstRegistered];
}

// The number depends on the order of registration, so it is looked up by name at each use: the
// first call adds the name, later ones find it. It takes FormatMutex(), which is not recursive, so
// don't call it with that mutex held.
UINT LayerFormat()
{
    return RegisterClipboardFormatA(kLayerFormatName);
}

// A locked view of a global block, unlocked on scope exit.
class LockedGlobal {
public:
    // A null block, a block of size zero and a failed lock all end as data() null and size() 0, so
    // callers have one failure state to handle.
    explicit LockedGlobal(HGLOBAL block) : m_block(block)
    {
        m_size = block ? GlobalSize(block) : 0;
        m_data = m_size ? static_cast<const BYTE*>(GlobalLock(block)) : nullptr;
        if (!m_data)
            m_size = 0;
    }
    ~LockedGlobal()
    {
        // Unlocks only what was locked, which keeps the block's lock count balanced.
        if (m_data)
            GlobalUnlock(m_block);
    }
    // A copy would unlock the same block a second time.
    LockedGlobal(const LockedGlobal&) = delete;
    LockedGlobal& operator=(const LockedGlobal&) = delete;
    const BYTE* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    HGLOBAL m_block;
    const BYTE* m_data = nullptr;
    std::size_t m_size = 0;
};

// Copies bytes into a new movable block that the caller owns. The zeroTail bytes after them stay
// zero from GMEM_ZEROINIT and serve as a terminator: 3 bytes of text with a tail of 1 give a
// 4-byte block.
HGLOBAL GlobalWithBytes(const void* bytes, std::size_t size, std::size_t zeroTail = 0)
{
    if (size > kMaxForeignBytes)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + zeroTail);
    if (!block)
        return nullptr;
    // With nothing to copy, the zeroed block is already complete; this is how an empty text
    // becomes a single NUL.
    if (size) {
        void* p = GlobalLock(block);
        if (!p) {
            GlobalFree(block);
            return nullptr;
        }
        std::memcpy(p, bytes, size);
        GlobalUnlock(block);
    }
    return block;
}

// A CF_DIB block (40-byte header, 32 bits, rows bottom-up) of a 32-bit image.
HGLOBAL DibFromImage(const QImage& source)
{
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        return nullptr;
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // The sizes are widened to 64 bits before multiplying, so w * h * 4 cannot overflow int. The
    // limit checked next also keeps the pixel count within the DWORD stored at offset 20.
    const std::uint64_t w = static_cast<std::uint64_t>(image.width());
    const std::uint64_t h = static_cast<std::uint64_t>(image.height());
    const std::uint64_t pixels = w * h * 4;
    if (pixels > kMaxForeignBytes)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + pixels);
    if (!block)
        return nullptr;
    BYTE* p = static_cast<BYTE*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    // Fills the BITMAPINFOHEADER by byte offset in little-endian order. Offsets 24 to 39
    // (resolution and colour counts) keep the zeros of the allocation.
    lw::StoreLE32(p + 0, 40);
    lw::StoreLE32(p + 4, static_cast<DWORD>(w));
    lw::StoreLE32(p + 8, static_cast<DWORD>(h));
    lw::StoreLE16(p + 12, 1);
    lw::StoreLE16(p + 14, 32);
    lw::StoreLE32(p + 16, BI_RGB);
    lw::StoreLE32(p + 20, static_cast<DWORD>(pixels));
    for (std::uint64_t y = 0; y < h; ++y) {
        // A positive height in the header means bottom-up rows, so the last image line goes first:
        // for h = 3 the lines are read in the order 2, 1, 0.
        const uchar* row = image.constScanLine(static_cast<int>(h - 1 - y));
        // Rows of 32-bit pixels are multiples of 4 bytes by nature, so the DIB needs no row
        // padding.
        std::memcpy(p + 40 + y * w * 4, row, w * 4);
    }
    GlobalUnlock(block);
    return block;
}

// A 32-bit top-down DIB section holding an image.
HBITMAP BitmapFromImage(const QImage& source)
{
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        return nullptr;
    // Tested before the conversion, so that an image over the limit is not copied first.
    if (static_cast<std::uint64_t>(source.width()) * source.height() * 4 > kMaxForeignBytes)
        return nullptr;
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.width();
    // A negative height makes the section top-down, the same order as QImage, so the lines are
    // copied below without flipping.
    info.bmiHeader.biHeight = -image.height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Both the handle and the pixel pointer are needed; a bitmap without bits is deleted here, as
    // the caller would never learn of it.
    if (!bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        return nullptr;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(static_cast<BYTE*>(bits) + rowBytes * y, image.constScanLine(y), rowBytes);
    return bitmap;
}

// Decodes through a temporary GDI bitmap, so the layouts that BitmapFromDib accepts are accepted
// here too. A DIB it refuses gives a null image.
QImage ImageFromDib(const void* dib, std::size_t size)
{
    HBITMAP bitmap = lwplatform::BitmapFromDib(dib, size);
    if (!bitmap)
        return {};
    QImage image = lwplatform::ImageOfBitmap(bitmap);
    DeleteObject(bitmap);
    return image;
}

bool IsBitmap(HANDLE handle)
{
    return handle && GetObjectType(handle) == OBJ_BITMAP;
}

// GlobalFlags reports a handle that is not a global block through GMEM_INVALID_HANDLE, so the test
// needs no lock.
bool IsGlobal(HANDLE handle)
{
    return handle && !(GlobalFlags(static_cast<HGLOBAL>(handle)) & GMEM_INVALID_HANDLE);
}

// Bitmaps are GDI objects and the other formats are global blocks, so the format decides how a
// handle is freed. SetClipboardData checks handles by the same split before it takes them.
void FreeClipboardHandle(UINT format, HANDLE handle)
{
    if (!handle)
        return;
    if (format == CF_BITMAP)
        DeleteObject(handle);
    else
        GlobalFree(static_cast<HGLOBAL>(handle));
}

// ---------------------------------------------------------------------------------------------
// The clipboard.

struct Entry {
    UINT format;
    HANDLE handle;
};

// State shared by the clipboard calls. Both entry lists own their handles and must not share one,
// or it would be freed twice.
struct ClipboardState {
    // Kept apart from opener because OpenClipboard(nullptr) is allowed: a null opener does not
    // mean closed.
    bool open = false;
    HWND opener = nullptr;
    // Set by EmptyClipboard from the opener; opening the clipboard or placing data leaves it as it
    // was.
    HWND owner = nullptr;
    // Set by EmptyClipboard and SetClipboardData, cleared by CloseClipboard, which then publishes.
    // While it is set, GetClipboardData reads the entries instead of the desktop clipboard.
    bool changed = false;
    std::vector<Entry> entries;   // placed by the program, in order
    std::vector<Entry> converted; // made for readers (other programs' data, CF_DIB <-> CF_BITMAP)
    std::string token;            // marks the last publication
    // Counts up with each publication that holds data, so two tokens of one process differ.
    unsigned publications = 0;
};

ClipboardState& C()
{
    static auto* state = new ClipboardState;
    return *state;
}

void FreeEntries(std::vector<Entry>& entries)
{
    for (const Entry& e : entries)
        FreeClipboardHandle(e.format, e.handle);
    entries.clear();
}

// Null when there is no application object or it is not a GUI one; callers then treat the
// clipboard as private to the process.
QClipboard* DesktopClipboard()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}

// The desktop clipboard's MIME data when another program (or another start of ours) put it there;
// null when the content is ours or there is no desktop clipboard.
const QMimeData* ForeignMimeData()
{
    QClipboard* clipboard = DesktopClipboard();
    if (!clipboard)
        return nullptr;
    const QMimeData* mime = clipboard->mimeData(QClipboard::Clipboard);
    if (!mime)
        return nullptr;
    // Only the token of the latest publication marks content as ours. After an emptied publication
    // the stored token is empty, so whatever appears on the desktop afterwards counts as foreign.
    if (!C().token.empty() && mime->hasFormat(kTokenMimeType) &&
        mime->data(kTokenMimeType) == QByteArray::fromStdString(C().token))
        return nullptr;
    if (mime->formats().isEmpty())
        return nullptr;
    return mime;
}

Entry* FindEntry(std::vector<Entry>& entries, UINT format)
{
    for (Entry& e : entries)
        if (e.format == format)
            return &e;
    return nullptr;
}

// Turns the entries into one QMimeData and gives it to the desktop clipboard. An entry with no
// MIME form is left out and stays readable inside the process only.
void Publish()
{
    ClipboardState& s = C();
    QClipboard* clipboard = DesktopClipboard();
    if (!clipboard)
        return;
    if (s.entries.empty()) {
        // Emptied: nothing of ours (not even our mark) stays for other programs.
        s.token.clear();
        clipboard->clear(QClipboard::Clipboard);
        return;
    }
    auto* mime = new QMimeData;
    for (const Entry& e : s.entries) {
        // MIME data hold one image, while the program may place both CF_BITMAP and CF_DIB. The
        // entry that supplies an image first wins, and the other is skipped rather than converted
        // again.
        if (e.format == CF_BITMAP) {
            if (!mime->hasImage())
                mime->setImageData(lwplatform::ImageOfBitmap(static_cast<HBITMAP>(e.handle)));
        } else if (e.format != CF_DIB || !mime->hasImage()) {
            lwplatform::AddGlobalToMimeData(mime, e.format, static_cast<HGLOBAL>(e.handle));
        }
    }
    // Process number, address of the state and publication count together form the mark. It is
    // stored before setMimeData, so code run by Qt's change signal already recognises the content
    // as ours.
    s.token = std::to_string(getpid()) + ":" + std::to_string(reinterpret_cast<std::uintptr_t>(&s)) + ":" +
              std::to_string(++s.publications);
    mime->setData(kTokenMimeType, QByteArray::fromStdString(s.token));
    // Qt takes ownership of the MIME object, so it is not deleted here.
    clipboard->setMimeData(mime, QClipboard::Clipboard);
}

// The formats another program offers under these MIME types, read from the names alone (the
// file list's addresses are read, being small, to offer CF_HDROP only for local files).
std::vector<UINT> FormatsOfForeignTypes(const std::vector<std::string>& types)
{
    // Types are compared exactly, so a text type with parameters after its name does not match
    // "text/plain".
    const auto has = [&](const char* type) { return std::find(types.begin(), types.end(), type) != types.end(); };
    std::vector<UINT> formats;
    if (has(kLayerMimeType))
        formats.push_back(LayerFormat());
    const bool image = std::any_of(types.begin(), types.end(), [](const std::string& type) {
        // rfind with position 0 can match only at the start, which makes it a prefix test:
        // "image/png" passes.
        return type == kImageMimeType || type.rfind("image/", 0) == 0;
    });
    if (image) {
        formats.push_back(CF_DIB);
        formats.push_back(CF_BITMAP);
    }
    const bool uris = has("text/uri-list");
    if (uris) {
        std::string list;
        bool localFiles = false;
        // Reads at most 16 MiB of the list directly. When that fails, the same data are fetched
        // through Qt.
        if (lwplatform::detail::ReadForeignClipboardX11("text/uri-list", std::size_t(16) << 20, &list))
            localFiles = !lwplatform::WindowsPathsFromUriList(list).empty();
        else if (const QMimeData* foreign = ForeignMimeData()) // too large for one read: Qt reads it
            localFiles = !lwplatform::WindowsPathsFromUriList(foreign->data("text/uri-list").toStdString()).empty();
        if (localFiles)
            formats.push_back(CF_HDROP);
    }
    // A URL list also offers text, because QMimeData::hasText() answers true for one.
    // FormatsOfMimeData therefore gives the same answer, and both functions keep the same order of
    // formats for EnumClipboardFormats.
    if (has("text/plain") || uris)
        formats.push_back(CF_TEXT);
    return formats;
}

// Whether another program's data are on the desktop clipboard and, when they are, the formats
// they offer. Asked without Qt's clipboard object when another X client holds the clipboard (Qt
// loads all its picture plugins to answer that), so checking costs no decoding: the picture is
// read when it is pasted.
bool ForeignFormats(std::vector<UINT>* formats)
{
    // Cleared first, so a false result leaves no formats of an earlier call behind.
    if (formats)
        formats->clear();
    QClipboard* clipboard = DesktopClipboard();
    if (!clipboard)
        return false;
    // When this process owns the desktop clipboard, Qt has the types in memory and the X11 query
    // is skipped.
    if (!clipboard->ownsClipboard()) {
        std::vector<std::string> types;
        switch (lwplatform::detail::ForeignClipboardTypesX11(&types)) {
        case lwplatform::detail::ForeignClipboardX11::NoOwner:
            return false;
        case lwplatform::detail::ForeignClipboardX11::Offered:
            if (types.empty())
                return false;
            if (formats)
                *formats = FormatsOfForeignTypes(types);
            // True even if none of the types maps to a format: the other program's content still
            // replaces ours, and AvailableFormats then reports an empty list.
            return true;
        // X11 cannot answer, so the question goes to Qt below.
        case lwplatform::detail::ForeignClipboardX11::NotX:
        case lwplatform::detail::ForeignClipboardX11::Failed:
            break;
        }
    }
    // The data placed in this process (whose types Qt answers from memory), or no other way.
    const QMimeData* foreign = ForeignMimeData();
    if (!foreign)
        return false;
    if (formats)
        *formats = lwplatform::FormatsOfMimeData(*foreign);
    return true;
}

// Another program's data hide our entries completely; the two lists are never mixed.
std::vector<UINT> AvailableFormats()
{
    ClipboardState& s = C();
    std::vector<UINT> formats;
    if (ForeignFormats(&formats))
        return formats;
    for (const Entry& e : s.entries)
        formats.push_back(e.format);
    // The picture format that can be converted on demand is listed last. With CF_BITMAP and
    // CF_TEXT placed, the result is CF_BITMAP, CF_TEXT, CF_DIB.
    const bool dib = FindEntry(s.entries, CF_DIB) != nullptr;
    const bool bitmap = FindEntry(s.entries, CF_BITMAP) != nullptr;
    if (dib && !bitmap)
        formats.push_back(CF_BITMAP);
    if (bitmap && !dib)
        formats.push_back(CF_DIB);
    return formats;
}

} // namespace

// ---------------------------------------------------------------------------------------------

UINT RegisterClipboardFormatA(LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Search and append happen under one lock, so two threads registering the same name cannot get
    // two numbers. The spelling registered first is the one kept.
    std::lock_guard<std::mutex> guard(FormatMutex());
    auto& names = FormatNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (lwplatform::EqualsNoCase(names[i], name))
            return static_cast<UINT>(kFirstRegistered + i);
    // At most 0x3FFF names fit, so the highest number handed out is 0xC000 + 0x3FFE = 0xFFFE.
    if (names.size() >= 0x3FFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    names.emplace_back(name);
    return static_cast<UINT>(kFirstRegistered + names.size() - 1);
}

int GetClipboardFormatNameA(UINT format, LPSTR name, int size)
{
    const std::string registered = RegisteredName(format);
    if (registered.empty() || !name || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // One byte is kept for the NUL: with size 5, a 21-character name is cut to 4 characters and 4
    // is returned.
    const std::size_t n = std::min<std::size_t>(registered.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(name, registered.data(), n);
    name[n] = '\0';
    return static_cast<int>(n);
}

BOOL OpenClipboard(HWND owner)
{
    ClipboardState& s = C();
    // The same window may open the clipboard again while it is open, and a null owner matches a
    // null opener. Such a reopening also frees the converted handles that GetClipboardData
    // returned before.
    if (s.open && s.opener != owner) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Handles made for readers live until the clipboard is opened again.
    FreeEntries(s.converted);
    s.open = true;
    s.opener = owner;
    return TRUE;
}

BOOL CloseClipboard()
{
    ClipboardState& s = C();
    if (!s.open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    // The state is closed and the change flag cleared before publishing, so code that Qt runs
    // during Publish finds a finished state.
    s.open = false;
    s.opener = nullptr;
    // Opening only to read publishes nothing, which leaves another program's content in place.
    if (s.changed) {
        s.changed = false;
        Publish();
    }
    return TRUE;
}

BOOL EmptyClipboard()
{
    ClipboardState& s = C();
    if (!s.open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    FreeEntries(s.entries);
    FreeEntries(s.converted);
    s.owner = s.opener;
    // Set even when no entry was there: closing after a bare EmptyClipboard must still clear the
    // desktop clipboard.
    s.changed = true;
    return TRUE;
}

// The checks that can refuse the handle come before any change to the state, so on failure nothing
// is freed and the caller still owns it.
HANDLE SetClipboardData(UINT format, HANDLE data)
{
    ClipboardState& s = C();
    if (!s.open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (format == 0 || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The handle must be of the kind FreeClipboardHandle will free for this format: a GDI bitmap
    // for CF_BITMAP, a global block for the rest.
    if (format == CF_BITMAP ? !IsBitmap(data) : !IsGlobal(data)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Asked only for the first change since the last close. After it, the entries already hold
    // data meant for the coming publication and must be kept.
    if (!s.changed) {
        // Placing data without emptying first adds to what the program placed before; data of
        // another program are replaced as a whole, as the desktop clipboard has one owner.
        if (ForeignFormats(nullptr))
            FreeEntries(s.entries);
    }
    if (Entry* e = FindEntry(s.entries, format)) {
        // Placing the handle that is already there must not free it, or the entry would point at
        // freed memory.
        if (e->handle != data)
            FreeClipboardHandle(format, e->handle);
        e->handle = data;
    } else {
        s.entries.push_back({format, data});
    }
    // Converted forms of the old data are stale now.
    if (format == CF_DIB || format == CF_BITMAP) {
        // Both picture formats are dropped, whichever was placed, because GetClipboardData looks
        // in the converted list first and would return the old picture.
        const UINT other = format == CF_DIB ? CF_BITMAP : CF_DIB;
        for (auto it = s.converted.begin(); it != s.converted.end();) {
            if (it->format == other || it->format == format) {
                FreeClipboardHandle(it->format, it->handle);
                it = s.converted.erase(it);
            } else {
                ++it;
            }
        }
    }
    s.changed = true;
    return data;
}

// Looks in three places in order: handles converted since the last open, another program's data,
// then our own entries with CF_DIB and CF_BITMAP standing in for each other.
HANDLE GetClipboardData(UINT format)
{
    ClipboardState& s = C();
    if (!s.open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    // Asking again for a format returns the same handle without a second conversion, so handles
    // already given out stay valid.
    if (Entry* made = FindEntry(s.converted, format))
        return made->handle;
    HANDLE handle = nullptr;
    // With changes pending, the desktop clipboard still shows the content from before them, so it
    // is not consulted.
    if (const QMimeData* foreign = !s.changed ? ForeignMimeData() : nullptr) {
        if (format == CF_BITMAP) {
            if (foreign->hasImage())
                handle = BitmapFromImage(qvariant_cast<QImage>(foreign->imageData()));
        } else {
            handle = lwplatform::GlobalFromMimeData(*foreign, format);
        }
    } else {
        // Returned as it is and not added to the converted list, since the entry already owns it.
        if (Entry* e = FindEntry(s.entries, format))
            return e->handle;
        if (format == CF_DIB) {
            if (Entry* b = FindEntry(s.entries, CF_BITMAP))
                handle = lwplatform::DibFromBitmap(static_cast<HBITMAP>(b->handle));
        } else if (format == CF_BITMAP) {
            if (Entry* d = FindEntry(s.entries, CF_DIB)) {
                // The view keeps the block locked until the bitmap has been made from its bytes.
                // If the lock fails, BitmapFromDib gets null and returns null.
                LockedGlobal dib(static_cast<HGLOBAL>(d->handle));
                handle = lwplatform::BitmapFromDib(dib.data(), dib.size());
            }
        }
    }
    if (!handle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Recording the new handle makes the clipboard its owner; it is freed at the next open or
    // empty.
    s.converted.push_back({format, handle});
    return handle;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    if (format == 0)
        return FALSE;
    const std::vector<UINT> formats = AvailableFormats();
    return std::find(formats.begin(), formats.end(), format) != formats.end() ? TRUE : FALSE;
}

HWND GetClipboardOwner()
{
    if (ForeignFormats(nullptr))
        return nullptr;
    // The window may have been destroyed since it emptied the clipboard, hence IsWindow.
    return C().owner && IsWindow(C().owner) ? C().owner : nullptr;
}

HWND GetOpenClipboardWindow()
{
    // Null has two meanings here: the clipboard is closed, or it was opened without a window.
    return C().open ? C().opener : nullptr;
}

int CountClipboardFormats()
{
    return static_cast<int>(AvailableFormats().size());
}

// Keeps no position between calls: each call rebuilds the list and continues after the given
// format. This works because a format appears at most once in the list.
UINT EnumClipboardFormats(UINT format)
{
    if (!C().open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    const std::vector<UINT> formats = AvailableFormats();
    if (format == 0)
        return formats.empty() ? 0 : formats.front();
    auto it = std::find(formats.begin(), formats.end(), format);
    // The increment runs only when the format was found. The last format and an unknown one both
    // end the walk, and ERROR_SUCCESS lets the caller tell that end from a closed clipboard.
    if (it == formats.end() || ++it == formats.end()) {
        SetLastError(ERROR_SUCCESS);
        return 0;
    }
    return *it;
}

// ---------------------------------------------------------------------------------------------
// File lists.

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR name, UINT size)
{
    LockedGlobal block(drop);
    std::vector<std::string> names;
    if (!lwplatform::ParseFileDrop(block.data(), block.size(), &names))
        return 0;
    // Must precede the range test, which would refuse this index.
    if (index == 0xFFFFFFFFu)
        return static_cast<UINT>(names.size());
    if (index >= names.size())
        return 0;
    const std::string& n = names[index];
    // The length leaves out the NUL, so a caller needs a buffer one byte larger.
    if (!name)
        return static_cast<UINT>(n.size());
    if (size == 0)
        return 0;
    // A 12-byte name with size 8 is cut to 7 bytes plus the NUL, and 7 is returned.
    const std::size_t copied = std::min<std::size_t>(n.size(), size - 1);
    std::memcpy(name, n.data(), copied);
    name[copied] = '\0';
    return static_cast<UINT>(copied);
}

BOOL DragQueryPoint(HDROP drop, POINT* point)
{
    LockedGlobal block(drop);
    POINT pt{0, 0};
    std::vector<std::string> names;
    if (!lwplatform::ParseFileDrop(block.data(), block.size(), &names, &pt))
        return FALSE;
    // The point is stored before the area is tested, so a drop outside the client area returns
    // FALSE with a valid point.
    if (point)
        *point = pt;
    if (block.size() < kDropFilesHeader)
        return FALSE;
    return lw::LoadLE32(block.data() + 12) == 0 ? TRUE : FALSE; // TRUE for the client area
}

void DragFinish(HDROP drop)
{
    GlobalFree(drop);
}

namespace lwplatform {

// Walks the names from the offset in the header until an empty name or the end of the block. A
// list cut short still returns true with the complete names before the cut; false is kept for a
// bad header. names may be null when only the header matters.
bool ParseFileDrop(const void* data, std::size_t size, std::vector<std::string>* names, POINT* point)
{
    if (names)
        names->clear();
    if (!data || size < kDropFilesHeader)
        return false;
    const BYTE* p = static_cast<const BYTE*>(data);
    const std::size_t first = lw::LoadLE32(p);
    // Filled in before the name offset is checked, so point may be written even when the result is
    // false.
    if (point) {
        point->x = static_cast<LONG>(lw::LoadLE32(p + 4));
        point->y = static_cast<LONG>(lw::LoadLE32(p + 8));
    }
    const bool wide = lw::LoadLE32(p + 16) != 0;
    // An offset inside the header is refused. One equal to size is accepted and gives an empty
    // list.
    if (first < kDropFilesHeader || first > size)
        return false;
    std::size_t pos = first;
    while (pos < size) {
        if (wide) {
            std::u16string name;
            bool terminated = false;
            // Needs two whole bytes for each UTF-16 unit, so an odd byte at the end of the block
            // is not read.
            while (pos + 2 <= size) {
                const char16_t c = lw::LoadLE16(p + pos);
                pos += 2;
                if (c == 0) {
                    terminated = true;
                    break;
                }
                name.push_back(c);
            }
            // An empty name is the list's end mark; a name without its NUL was cut off by the end
            // of the block and is dropped.
            if (!terminated || name.empty())
                break;
            if (names)
                names->push_back(QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())).toStdString());
        } else {
            // The search is limited to the bytes left in the block, so a missing NUL ends the walk
            // instead of reading on.
            const void* end = std::memchr(p + pos, 0, size - pos);
            if (!end)
                break;
            const std::size_t length = static_cast<const BYTE*>(end) - (p + pos);
            if (length == 0)
                break;
            if (names)
                names->emplace_back(reinterpret_cast<const char*>(p + pos), length);
            pos += length + 1;
        }
    }
    return true;
}

// Builds the layout ParseFileDrop reads, with 8-bit names. Paths must not be empty, since an empty
// name would end the list when read back.
HGLOBAL MakeFileDrop(const std::vector<std::string>& windowsPaths, POINT point)
{
    // The extra byte is the final empty name. For "C:\a" and "C:\b" the total is 20 + 1 + 5 + 5 =
    // 31 bytes.
    std::uint64_t total = kDropFilesHeader + 1;
    for (const std::string& path : windowsPaths)
        total += path.size() + 1;
    if (total > kMaxForeignBytes)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(total));
    if (!block)
        return nullptr;
    BYTE* p = static_cast<BYTE*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    // fNC and fWide stay zero from the allocation, meaning a drop on the client area and 8-bit
    // names.
    lw::StoreLE32(p, kDropFilesHeader);
    lw::StoreLE32(p + 4, static_cast<DWORD>(point.x));
    lw::StoreLE32(p + 8, static_cast<DWORD>(point.y));
    std::size_t pos = kDropFilesHeader;
    for (const std::string& path : windowsPaths) {
        std::memcpy(p + pos, path.data(), path.size());
        // Steps over one byte after each path; it is already zero and becomes the name's NUL.
        pos += path.size() + 1;
    }
    GlobalUnlock(block);
    return block;
}

std::vector<std::string> WindowsPathsFromUriList(const std::string& uriList)
{
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < uriList.size()) {
        std::size_t end = uriList.find('\n', start);
        // The last line may lack a newline; start then moves past the end and the loop stops.
        if (end == std::string::npos)
            end = uriList.size();
        std::string line = uriList.substr(start, end - start);
        start = end + 1;
        // Lines are split at "\n" alone, so the "\r" of a CRLF ending is still there and has to be
        // removed before the URL is parsed.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(line), QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile())
            continue;
        const std::string host = url.toLocalFile().toStdString();
        // A URL can carry an escaped NUL (%00), which would cut the name short inside a CF_HDROP
        // block.
        if (host.empty() || host.find('\0') != std::string::npos)
            continue;
        std::string windows = FromHostPath(host);
        if (!windows.empty())
            paths.push_back(std::move(windows));
    }
    return paths;
}

std::string UriListFromWindowsPaths(const std::vector<std::string>& windowsPaths)
{
    std::string list;
    for (const std::string& path : windowsPaths) {
        const std::string host = ToHostPath(path);
        if (host.empty())
            continue;
        // toEncoded() escapes special characters, so a space in a path becomes %20 and no path can
        // break the line structure.
        list += QUrl::fromLocalFile(QString::fromStdString(host)).toEncoded().toStdString();
        list += "\r\n";
    }
    return list;
}

bool ClipboardHoldsForeignData()
{
    return ForeignFormats(nullptr);
}

std::string MimeTypeOfFormat(UINT format)
{
    switch (format) {
    case CF_TEXT:
        return "text/plain";
    case CF_DIB:
    case CF_BITMAP:
        return kImageMimeType;
    case CF_HDROP:
        return "text/uri-list";
    default:
        break;
    }
    // The layer format's number is known only at run time, so it cannot be a case label above.
    if (format == LayerFormat())
        return kLayerMimeType;
    return {};
}

// Counterpart of FormatsOfForeignTypes for MIME data at hand. Keep the tests and the order of the
// two in step, as callers see either list depending on who holds the clipboard.
std::vector<UINT> FormatsOfMimeData(const QMimeData& mime)
{
    std::vector<UINT> formats;
    if (mime.hasFormat(kLayerMimeType))
        formats.push_back(LayerFormat());
    if (mime.hasImage()) {
        formats.push_back(CF_DIB);
        formats.push_back(CF_BITMAP);
    }
    // Offered only when at least one URL yields a Windows path; a list of web addresses alone does
    // not count as files.
    if (mime.hasFormat("text/uri-list") &&
        !WindowsPathsFromUriList(mime.data("text/uri-list").toStdString()).empty())
        formats.push_back(CF_HDROP);
    if (mime.hasText())
        formats.push_back(CF_TEXT);
    return formats;
}

HGLOBAL GlobalFromMimeData(const QMimeData& mime, UINT format)
{
    switch (format) {
    case CF_TEXT: {
        if (!mime.hasText())
            return nullptr;
        const QByteArray text = mime.text().toUtf8();
        // The tail of one zero byte terminates the text, so an empty text gives a one-byte block
        // and not a failure.
        return GlobalWithBytes(text.constData(), static_cast<std::size_t>(text.size()), 1);
    }
    case CF_DIB:
        if (!mime.hasImage())
            return nullptr;
        return DibFromImage(qvariant_cast<QImage>(mime.imageData()));
    case CF_HDROP: {
        if (!mime.hasFormat("text/uri-list"))
            return nullptr;
        const std::vector<std::string> paths = WindowsPathsFromUriList(mime.data("text/uri-list").toStdString());
        // A list without any usable path counts as a missing format, not as an empty file list.
        return paths.empty() ? nullptr : MakeFileDrop(paths);
    }
    default:
        break;
    }
    if (format == LayerFormat() && mime.hasFormat(kLayerMimeType)) {
        const QByteArray bytes = mime.data(kLayerMimeType);
        if (bytes.isEmpty())
            return nullptr;
        return GlobalWithBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    return nullptr;
}

bool AddGlobalToMimeData(QMimeData* mime, UINT format, HGLOBAL block)
{
    if (!mime || !block)
        return false;
    LockedGlobal data(block);
    switch (format) {
    case CF_TEXT: {
        // A block may be larger than its text, so the text ends at the first NUL, or at the end of
        // the block when there is none.
        const void* end = data.size() ? std::memchr(data.data(), 0, data.size()) : nullptr;
        const std::size_t length = end ? static_cast<std::size_t>(static_cast<const BYTE*>(end) - data.data()) : data.size();
        mime->setText(QString::fromUtf8(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(length)));
        return true;
    }
    case CF_DIB: {
        const QImage image = ImageFromDib(data.data(), data.size());
        if (image.isNull())
            return false;
        mime->setImageData(image);
        return true;
    }
    case CF_HDROP: {
        std::vector<std::string> names;
        if (!ParseFileDrop(data.data(), data.size(), &names))
            return false;
        const std::string uris = UriListFromWindowsPaths(names);
        mime->setData("text/uri-list", QByteArray::fromStdString(uris));
        // The desktop's file managers paste copied files from this type: "copy", then the same
        // URLs, one a line.
        std::string copied = "copy";
        std::size_t at = 0;
        while (at < uris.size()) {
            std::size_t end = uris.find("\r\n", at);
            if (end == std::string::npos)
                end = uris.size();
            if (end > at)
                copied += "\n" + uris.substr(at, end - at);
            at = end + 2;
        }
        mime->setData("x-special/gnome-copied-files", QByteArray::fromStdString(copied));
        return true;
    }
    default:
        break;
    }
    if (format == LayerFormat()) {
        // The whole block is passed on as it is, with its length taken from GlobalSize.
        mime->setData(kLayerMimeType, QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())));
        return true;
    }
    return false;
}

HGLOBAL DibFromBitmap(HBITMAP bitmap)
{
    return DibFromImage(ImageOfBitmap(bitmap));
}

// Reads the header, has DibSizes work out the two part sizes, checks them against the block, then
// lets SetDIBits convert the pixels into a new 32-bit section that the caller owns.
HBITMAP BitmapFromDib(const void* dib, std::size_t size)
{
    if (!dib || size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    const BYTE* p = static_cast<const BYTE*>(dib);
    BITMAPINFOHEADER header{};
    // The fields are loaded byte by byte because the data may be unaligned and are little-endian
    // by definition.
    header.biSize = lw::LoadLE32(p);
    header.biWidth = static_cast<LONG>(lw::LoadLE32(p + 4));
    header.biHeight = static_cast<LONG>(lw::LoadLE32(p + 8));
    header.biPlanes = lw::LoadLE16(p + 12);
    header.biBitCount = lw::LoadLE16(p + 14);
    header.biCompression = lw::LoadLE32(p + 16);
    header.biSizeImage = lw::LoadLE32(p + 20);
    header.biXPelsPerMeter = static_cast<LONG>(lw::LoadLE32(p + 24));
    header.biYPelsPerMeter = static_cast<LONG>(lw::LoadLE32(p + 28));
    header.biClrUsed = lw::LoadLE32(p + 32);
    header.biClrImportant = lw::LoadLE32(p + 36);
    std::size_t headerBytes = 0;
    std::size_t imageBytes = 0;
    if (!DibSizes(&header, DIB_RGB_COLORS, &headerBytes, &imageBytes))
        return nullptr;
    // Written as a subtraction so that the sum of the two sizes cannot overflow; the first test
    // guarantees that size - headerBytes does not wrap.
    if (headerBytes > size || imageBytes > size - headerBytes)
        return nullptr;
    // The colour table and masks are read through BITMAPINFO: give GDI an aligned copy of the
    // header part with the checked header in front.
    std::vector<std::uint32_t> info((std::max<std::size_t>(headerBytes, sizeof(BITMAPINFO)) + 3) / 4, 0);
    std::memcpy(info.data(), p, headerBytes);
    std::memcpy(info.data(), &header, sizeof header);
    const LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    BITMAPINFO target{};
    target.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    target.bmiHeader.biWidth = header.biWidth;
    // The target is top-down whatever the source is. SetDIBits takes the source's row order from
    // the sign of the height in info and flips bottom-up rows.
    target.bmiHeader.biHeight = -height;
    target.bmiHeader.biPlanes = 1;
    target.bmiHeader.biBitCount = 32;
    target.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &target, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return nullptr;
    // A result of 0 means no rows were converted, so the new bitmap is deleted rather than
    // returned blank.
    if (SetDIBits(nullptr, bitmap, 0, static_cast<UINT>(height), p + headerBytes,
                  reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS) == 0) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

namespace test {
// Works whether or not the clipboard is open, and clears the desktop clipboard too, whoever filled
// it. The publication count is kept, so later tokens do not repeat earlier ones.
void ResetClipboard()
{
    ClipboardState& s = C();
    FreeEntries(s.entries);
    FreeEntries(s.converted);
    s.open = false;
    s.opener = nullptr;
    s.owner = nullptr;
    s.changed = false;
    s.token.clear();
    if (QClipboard* clipboard = DesktopClipboard())
        clipboard->clear(QClipboard::Clipboard);
}
} // namespace test

} // namespace lwplatform
