// Layered-window attributes and the image of a top-level window as the screen presents it.
#include "platform/win32/WinUser.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiInternal.h"
#include "platform/win32/WinWindowHost.h"
#include "platform/win32/WinWindowInternal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace {

using namespace lwplatform::detail;

constexpr DWORD kInvalidWindowHandle = 1400; // ERROR_INVALID_WINDOW_HANDLE

// A top-level window with WS_EX_LAYERED, or null (the error set).
WindowPtr LayeredWindow(HWND window)
{
    WindowPtr w = Find(window);
    if (!w || !IsTopLevel(*w) || !(w->exStyle & WS_EX_LAYERED)) {
        // A handle that names no window and a window of the wrong kind give different errors.
        SetLastError(w ? ERROR_INVALID_PARAMETER : kInvalidWindowHandle);
        return nullptr;
    }
    return w;
}

} // namespace

BOOL SetLayeredWindowAttributes(HWND window, COLORREF key, BYTE alpha, DWORD flags)
{
    if (!lwplatform::IsOptionalFunctionAvailable("SetLayeredWindowAttributes"))
        return FALSE;
    WindowPtr w = LayeredWindow(window);
    if (!w)
        return FALSE;
    w->layeredSet = true;
    // Only the three colour bytes are kept, because the presenting code compares the key with
    // pixels whose top byte is masked off.
    w->layeredKey = key & 0xFFFFFF;
    w->layeredAlpha = alpha;
    w->layeredFlags = flags & (LWA_COLORKEY | LWA_ALPHA);
    w.reset();
    if (auto* host = lwplatform::CurrentWindowHost(); host && IsReallyVisible(window))
        host->TopLevelLayeringChanged(window);
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND window, COLORREF* key, BYTE* alpha, DWORD* flags)
{
    if (!lwplatform::IsOptionalFunctionAvailable("SetLayeredWindowAttributes"))
        return FALSE;
    WindowPtr w = LayeredWindow(window);
    // A layered window whose attributes were never set has nothing to report, so the outputs stay
    // untouched.
    if (!w || !w->layeredSet)
        return FALSE;
    if (key)
        *key = w->layeredKey;
    if (alpha)
        *alpha = w->layeredAlpha;
    if (flags)
        *flags = w->layeredFlags;
    return TRUE;
}

namespace lwplatform {

QImage PresentedTopLevelImage(HWND window, const RECT* area)
{
    WindowPtr w = Find(window);
    const QImage* composed = TopLevelImage(window);
    if (!w || !composed)
        return QImage();
    QRect part = composed->rect();
    if (area)
        part &= QRect(area->left, area->top, area->right - area->left, area->bottom - area->top);
    // A null rectangle stands for the whole image, as QImage::copy takes it.
    if (part.isNull())
        part = composed->rect();
    const bool layered = (w->exStyle & WS_EX_LAYERED) && w->layeredSet &&
                         IsOptionalFunctionAvailable("SetLayeredWindowAttributes");
    // The alpha is moved to the top byte, ready to be combined with a pixel's colour: 128 becomes
    // 0x80000000. Without layering or LWA_ALPHA it is 0xFF000000, fully opaque.
    const quint32 alpha = static_cast<quint32>(layered && (w->layeredFlags & LWA_ALPHA) ? w->layeredAlpha : 255) << 24;
    // COLORREF holds red in the low byte, the pixel holds blue there, so the key's outer bytes are
    // swapped below: 0x00112233 becomes 0x00332211.
    const bool keyed = layered && (w->layeredFlags & LWA_COLORKEY);
    // The key as a pixel's colour bytes (0x00RRGGBB).
    const quint32 key = ((w->layeredKey & 0xFF) << 16) | (w->layeredKey & 0xFF00) | ((w->layeredKey >> 16) & 0xFF);
    // One pass from the window's image: each pixel's colour with the window's alpha, the key's
    // colour fully transparent. The colour bytes of a 32-bit image are read as they stand.
    const bool direct = composed->format() == QImage::Format_ARGB32 || composed->format() == QImage::Format_RGB32;
    const QImage converted = direct ? QImage() : composed->copy(part).convertToFormat(QImage::Format_ARGB32);
    QImage out(part.size(), QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    const int width = out.width();
    for (int y = 0; y < out.height(); ++y) {
        // The direct path reads the whole window image and must add the part's top and left. The
        // converted copy was already cut to the part, so its rows and columns start at 0.
        const auto* in = direct ? reinterpret_cast<const quint32*>(composed->constScanLine(part.top() + y)) + part.left()
                                : reinterpret_cast<const quint32*>(converted.constScanLine(y));
        auto* row = reinterpret_cast<quint32*>(out.scanLine(y));
        if (keyed) {
            for (int x = 0; x < width; ++x) {
                const quint32 rgb = in[x] & 0xFFFFFFu;
                row[x] = rgb | (rgb == key ? 0u : alpha);
            }
        } else {
            for (int x = 0; x < width; ++x)
                row[x] = (in[x] & 0xFFFFFFu) | alpha;
        }
    }
    QRegion shape;
    w.reset();
    // No region means that the whole rectangle is shown and nothing needs clearing.
    if (!TopLevelRegion(window, shape))
        return out;
    // Only what lies inside the region is shown: the rest is cleared.
    const QRegion outside = QRegion(out.rect()).subtracted(shape.translated(-part.topLeft()));
    // The region is in window coordinates and was shifted to the output's: with a part starting at
    // (10, 20), region point (15, 25) lands on (5, 5). The rectangles come from the output's own
    // rectangle, so the writes stay inside it. Zero clears colour and alpha alike.
    for (const QRect& r : outside)
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memset(out.scanLine(y) + r.left() * 4, 0, static_cast<std::size_t>(r.width()) * 4);
    return out;
}

// Copies an area of the window's image into the caller's image at the same coordinates with alpha
// forced to 255, without applying the layered attributes. False means that nothing was written
// because the images do not match or there is no image; an area outside the image is a success
// with nothing to do.
bool PresentTopLevelOpaque(HWND window, const QRect& area, QImage& target)
{
    const QImage* composed = TopLevelImage(window);
    if (!composed || composed->isNull())
        return false;
    const auto is32Bit = [](QImage::Format f) {
        return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
    };
    // Equal sizes let one clipped rectangle index both images, and 32-bit formats let pixels be
    // copied as whole words.
    if (!is32Bit(composed->format()) || !is32Bit(target.format()) || target.size() != composed->size())
        return false;
    const QRect part = area & composed->rect();
    if (part.isEmpty())
        return true;
    // Opaque pixels read the same in the three formats. Four pixels a step: a full-screen
    // window's present is a few million pixels.
    const int width = part.width();
    const uchar* inBits = composed->constBits();
    uchar* outBits = target.bits(); // detaches once, not once a row
    for (int y = part.top(); y <= part.bottom(); ++y) {
        // The row offset is counted in bytes, before the cast, as each image has its own row
        // stride. The left offset is counted in pixels, after it.
        const auto* in = reinterpret_cast<const quint32*>(inBits + y * composed->bytesPerLine()) + part.left();
        auto* out = reinterpret_cast<quint32*>(outBits + y * target.bytesPerLine()) + part.left();
        int x = 0;
#if defined(__SSE2__)
        const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        // A width of 10 takes two steps, at 0 and 4, and leaves pixels 8 and 9 to the loop below.
        // The unaligned load and store are needed because the left edge can fall on any pixel.
        for (; x + 4 <= width; x += 4) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(pixels, opaque));
        }
#endif
        for (; x < width; ++x)
            out[x] = in[x] | 0xFF000000u;
    }
    QRegion shape;
    if (!TopLevelRegion(window, shape))
        return true;
    // Outside the region the target becomes opaque black, where PresentedTopLevelImage makes it
    // transparent. Subtracting from the part keeps pixels beyond the requested area unchanged.
    for (const QRect& r : QRegion(part).subtracted(shape))
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(reinterpret_cast<quint32*>(target.scanLine(y)) + r.left(), r.width(), 0xFF000000u);
    return true;
}

// False means that no region limits the window, which includes unknown and child windows; shape is
// then left as it was. The region is copied out, so the caller's shape is its own.
bool TopLevelRegion(HWND window, QRegion& shape)
{
    WindowPtr w = Find(window);
    if (!w || !IsTopLevel(*w) || !w->region)
        return false;
    const gdi::Region* region = gdi::AsRegion(w->region);
    if (!region)
        return false;
    shape = region->shape;
    return true;
}

} // namespace lwplatform
