// Cursors: .cur resources of modules, their pictures for the screen, and the cursor clip
// rectangle.
#include "platform/win32/WinIconInternal.h"

#include "platform/ByteOrder.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinWindowInternal.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

namespace {

using lwplatform::detail::IconPicture;

constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kDirectoryEntry = 16;
constexpr std::size_t kInfoHeader = 40;
// Limits each side, so a row is at most 1024 bytes and the offsets worked out in ReadPicture stay
// small.
constexpr std::uint32_t kMaxSide = 256;

// Decodes one cursor picture: a BITMAPINFOHEADER of twice the height, the palette, the XOR
// rows and the AND rows, all within `size` bytes.
bool ReadPicture(const unsigned char* data, std::size_t size, IconPicture& out)
{
    // The header may be longer than 40 bytes. Its own size field says where the palette starts, so
    // it must lie between 40 and `size`.
    if (size < kInfoHeader || lw::LoadLE32(data) < kInfoHeader || lw::LoadLE32(data) > size)
        return false;
    const std::int32_t width = static_cast<std::int32_t>(lw::LoadLE32(data + 4));
    const std::int32_t doubled = static_cast<std::int32_t>(lw::LoadLE32(data + 8));
    const std::uint32_t bits = lw::LoadLE16(data + 14);
    const std::uint32_t compression = lw::LoadLE32(data + 16);
    std::uint32_t colorsUsed = lw::LoadLE32(data + 32);
    // A negative height, which marks top-down rows, is refused, and so is compressed data. The
    // height must be even because it counts the XOR and AND rows together: 64 means a picture 32
    // high.
    if (width <= 0 || doubled <= 0 || doubled % 2 || static_cast<std::uint32_t>(width) > kMaxSide ||
        static_cast<std::uint32_t>(doubled / 2) > kMaxSide || compression != 0)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    const int w = width;
    const int h = doubled / 2;
    // Zero or too large a color count means a full palette, so 4 bits with a count of 0 gives 16
    // entries. At 24 and 32 bits the count is ignored and the pixels follow the header directly.
    const std::size_t paletteEntries = bits <= 8 ? ((colorsUsed == 0 || colorsUsed > (1u << bits)) ? (1u << bits) : colorsUsed) : 0;
    const std::size_t paletteAt = lw::LoadLE32(data);
    // Rows are padded to 4 bytes: 33 pixels at 1 bit take (33 + 31) / 32 * 4 = 8 bytes.
    const std::size_t xorStride = ((static_cast<std::size_t>(w) * bits + 31) / 32) * 4;
    const std::size_t andStride = ((static_cast<std::size_t>(w) + 31) / 32) * 4;
    const std::size_t xorAt = paletteAt + paletteEntries * 4;
    const std::size_t andAt = xorAt + xorStride * static_cast<std::size_t>(h);
    // The AND rows come last, so this one check also covers the palette and the XOR rows, and the
    // loops below read without further checks. `out` is first written after it, so a refused
    // picture leaves it unchanged.
    if (andAt + andStride * static_cast<std::size_t>(h) > size)
        return false;
    const unsigned char* palette = data + paletteAt;
    out.color = QImage(w, h, QImage::Format_ARGB32);
    out.mask = QImage(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom-up.
        const unsigned char* xorRow = data + xorAt + xorStride * static_cast<std::size_t>(h - 1 - y);
        const unsigned char* andRow = data + andAt + andStride * static_cast<std::size_t>(h - 1 - y);
        auto* color = reinterpret_cast<quint32*>(out.color.scanLine(y));
        uchar* mask = out.mask.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // The highest bit of a byte is the leftmost pixel. A set AND bit becomes 255, which
            // CursorImage takes as "keep the screen here".
            mask[x] = ((andRow[x / 8] >> (7 - (x % 8))) & 1) ? 255 : 0;
            quint32 v = 0;
            if (bits == 32) {
                v = lw::LoadLE32(xorRow + 4 * x);
            } else if (bits == 24) {
                v = 0xFF000000u | (quint32(xorRow[3 * x + 2]) << 16) | (quint32(xorRow[3 * x + 1]) << 8) | xorRow[3 * x];
            } else {
                const std::size_t bit = static_cast<std::size_t>(x) * bits;
                // At 4 bits, pixel 2 starts at bit 8 and takes the high half of byte 1 (shift 4),
                // and pixel 3 takes the low half (shift 0).
                const unsigned index = (xorRow[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // A short palette may not cover every index. Such a pixel turns opaque black, as
                // reading on would take XOR row bytes for a color.
                if (index < paletteEntries) {
                    const unsigned char* e = palette + 4 * index;
                    v = 0xFF000000u | (quint32(e[2]) << 16) | (quint32(e[1]) << 8) | e[0];
                } else {
                    v = 0xFF000000u;
                }
            }
            color[x] = v;
        }
    }
    out.alpha = lwplatform::detail::HasAlpha(out.color);
    // Without real alpha the top byte carries no meaning, so it is made opaque and the mask alone
    // decides what is transparent.
    if (!out.alpha)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<quint32*>(out.color.scanLine(y))[x] |= 0xFF000000u;
    return true;
}

// `lock` guards both other fields. It is not recursive, so code holding it must not call a
// function that takes it.
struct CursorState {
    std::mutex lock;
    // Empty while the cursor is free. Otherwise at least one pixel wide and high, with right and
    // bottom exclusive.
    std::optional<RECT> clip;
    // Loaded resource cursors: one cursor per resource (whose handles are never reused) until
    // it is destroyed.
    std::map<HRSRC, HCURSOR> loaded;
};

CursorState& S()
{
    // Never deleted, so cursor calls made while static objects are destroyed at exit still find
    // it.
    static auto* state = new CursorState;
    return *state;
}

} // namespace

namespace lwplatform::detail {

bool ReadCursorFile(const unsigned char* data, std::size_t size, IconPicture& out)
{
    if (!data || size < kDirectoryHeader || lw::LoadLE16(data) != 0 || lw::LoadLE16(data + 2) != 2)
        return false;
    const std::size_t count = lw::LoadLE16(data + 4);
    if (count == 0 || kDirectoryHeader + count * kDirectoryEntry > size)
        return false;
    // The first 32x32 entry wins. If there is none, the first entry of the directory is used.
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* e = data + kDirectoryHeader + i * kDirectoryEntry;
        if (e[0] == 32 && e[1] == 32) {
            chosen = i;
            break;
        }
    }
    const unsigned char* entry = data + kDirectoryHeader + chosen * kDirectoryEntry;
    const std::size_t bytes = lw::LoadLE32(entry + 8);
    const std::size_t offset = lw::LoadLE32(entry + 12);
    // Written as a subtraction so that a huge offset and length cannot wrap around in a sum.
    if (offset > size || bytes > size - offset)
        return false;
    if (!ReadPicture(data + offset, bytes, out))
        return false;
    out.icon = false;
    // The hot spot is kept inside the decoded picture: x = 40 in a picture 32 wide becomes 31.
    // ReadPicture ensures a width and height of at least 1, so the limits are not negative.
    const auto maxX = static_cast<std::uint32_t>(out.color.width() - 1);
    const auto maxY = static_cast<std::uint32_t>(out.color.height() - 1);
    out.hotSpot = POINT{static_cast<LONG>(std::min<std::uint32_t>(lw::LoadLE16(entry + 4), maxX)),
                        static_cast<LONG>(std::min<std::uint32_t>(lw::LoadLE16(entry + 6), maxY))};
    return true;
}

// Reads the resource as a whole .cur file and registers the picture in the table shared with
// icons. Loading the same resource again returns the same handle while that is still registered.
HCURSOR LoadCursorResource(HINSTANCE module, LPCSTR name)
{
    HRSRC found = FindResourceA(module, name, RT_GROUP_CURSOR);
    if (!found)
        return nullptr;
    const std::size_t size = SizeofResource(module, found);
    const void* data = LockResource(LoadResource(module, found));
    CursorState& s = S();
    {
        std::lock_guard guard(s.lock);
        auto it = s.loaded.find(found);
        // An entry whose handle is no longer registered is passed over. The picture is then
        // decoded again and the entry overwritten below.
        if (it != s.loaded.end() && FindIcon(reinterpret_cast<HICON>(it->second)))
            return it->second;
    }
    IconPicture picture;
    // ReadCursorFile also refuses null data, so a resource that could not be locked ends here too.
    if (!ReadCursorFile(static_cast<const unsigned char*>(data), size, picture)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    HCURSOR cursor = reinterpret_cast<HCURSOR>(RegisterIcon(std::move(picture), false));
    std::lock_guard guard(s.lock);
    s.loaded[found] = cursor;
    return cursor;
}

// Flattens color and mask into one ARGB picture. An unknown handle gives a null image and leaves
// `hotSpot` untouched.
QImage CursorImage(HCURSOR cursor, POINT* hotSpot)
{
    const std::optional<IconPicture> found = FindIcon(reinterpret_cast<HICON>(cursor));
    if (!found)
        return QImage();
    const IconPicture& picture = *found;
    if (hotSpot)
        *hotSpot = picture.hotSpot;
    QImage shown(picture.color.size(), QImage::Format_ARGB32);
    for (int y = 0; y < shown.height(); ++y) {
        const auto* c = reinterpret_cast<const quint32*>(picture.color.constScanLine(y));
        const uchar* m = picture.mask.constScanLine(y);
        auto* out = reinterpret_cast<quint32*>(shown.scanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            // With alpha the mask is ignored. Otherwise a clear mask shows the color, and a set
            // mask over black is transparent. White under a set mask would invert the screen,
            // which one ARGB pixel cannot express.
            if (picture.alpha)
                out[x] = c[x];
            else if (!m[x])
                out[x] = c[x] | 0xFF000000u;
            else
                out[x] = (c[x] & 0xFFFFFF) ? 0xFF000000u : 0u; // inverting pixels show black
        }
    }
    return shown;
}

// Takes the state lock itself, so the caller must not hold it. With a clip from 0 to 100, x = 150
// becomes 99.
void ConfineToCursorClip(POINT& point)
{
    CursorState& s = S();
    std::lock_guard guard(s.lock);
    if (!s.clip)
        return;
    point.x = std::clamp<LONG>(point.x, s.clip->left, s.clip->right - 1);
    point.y = std::clamp<LONG>(point.y, s.clip->top, s.clip->bottom - 1);
}

} // namespace lwplatform::detail

BOOL DestroyCursor(HCURSOR cursor)
{
    CursorState& s = S();
    {
        std::lock_guard guard(s.lock);
        // The entry goes before the handle is forgotten, so a later load of the resource makes a
        // new cursor. Cursors that did not come from a resource have no entry here.
        for (auto it = s.loaded.begin(); it != s.loaded.end(); ++it)
            if (it->second == cursor) {
                s.loaded.erase(it);
                break;
            }
    }
    if (!lwplatform::detail::ForgetIcon(reinterpret_cast<HICON>(cursor))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL ClipCursor(const RECT* rect)
{
    CursorState& s = S();
    {
        std::lock_guard guard(s.lock);
        if (!rect) {
            s.clip.reset();
            return TRUE;
        }
        // The rectangle is kept on the virtual screen and holds at least one point.
        const LONG left = GetSystemMetrics(SM_XVIRTUALSCREEN);
        const LONG top = GetSystemMetrics(SM_YVIRTUALSCREEN);
        const LONG right = left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
        const LONG bottom = top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
        // Swapped edges are put in order first. On a screen from 0 to 1920, a rectangle from 2000
        // to 2100 gets left 1919 and right 1920, a single column at the edge.
        RECT r{std::clamp(std::min(rect->left, rect->right), left, right - 1),
               std::clamp(std::min(rect->top, rect->bottom), top, bottom - 1), 0, 0};
        r.right = std::clamp(std::max(rect->left, rect->right), r.left + 1, right);
        r.bottom = std::clamp(std::max(rect->top, rect->bottom), r.top + 1, bottom);
        s.clip = r;
    }
    // The cursor moves inside at once.
    POINT now = lwplatform::CursorPosition();
    // The lock has been released by now, as ConfineToCursorClip takes it again.
    POINT inside = now;
    lwplatform::detail::ConfineToCursorClip(inside);
    if (inside.x != now.x || inside.y != now.y)
        SetCursorPos(inside.x, inside.y);
    return TRUE;
}

BOOL GetClipCursor(LPRECT rect)
{
    if (!rect)
        return FALSE;
    CursorState& s = S();
    std::lock_guard guard(s.lock);
    // Without a clip the whole virtual screen is reported, whose left and top can be negative.
    if (s.clip) {
        *rect = *s.clip;
        return TRUE;
    }
    const LONG left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const LONG top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    *rect = RECT{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    return TRUE;
}
