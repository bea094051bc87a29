// Layered-window attributes and the image of a top-level window as the screen presents it.
#include "platform/win32/WinUser.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiInternal.h"
#include "platform/win32/WinWindowHost.h"
#include "platform/win32/WinWindowInternal.h"

#include <cstring>

namespace {

using namespace lwplatform::detail;

constexpr DWORD kInvalidWindowHandle = 1400; // ERROR_INVALID_WINDOW_HANDLE

// A top-level window with WS_EX_LAYERED, or null (the error set).
WindowPtr LayeredWindow(HWND window)
{
    WindowPtr w = Find(window);
    if (!w || !IsTopLevel(*w) || !(w->exStyle & WS_EX_LAYERED)) {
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
    QImage out = composed->copy(part).convertToFormat(QImage::Format_ARGB32);
    const bool layered = (w->exStyle & WS_EX_LAYERED) && w->layeredSet &&
                         IsOptionalFunctionAvailable("SetLayeredWindowAttributes");
    const quint32 alpha = static_cast<quint32>(layered && (w->layeredFlags & LWA_ALPHA) ? w->layeredAlpha : 255) << 24;
    const bool keyed = layered && (w->layeredFlags & LWA_COLORKEY);
    // The key as a pixel's colour bytes (0x00RRGGBB).
    const quint32 key = ((w->layeredKey & 0xFF) << 16) | (w->layeredKey & 0xFF00) | ((w->layeredKey >> 16) & 0xFF);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const quint32 rgb = row[x] & 0xFFFFFFu;
            row[x] = rgb | (keyed && rgb == key ? 0u : alpha);
        }
    }
    QRegion shape;
    w.reset();
    if (!TopLevelRegion(window, shape))
        return out;
    // Only what lies inside the region is shown.
    QImage shaped(out.size(), QImage::Format_ARGB32);
    shaped.fill(0u);
    const QRect bounds = out.rect();
    for (const QRect& r : shape.translated(-part.topLeft())) {
        const QRect inside = r & bounds;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            std::memcpy(shaped.scanLine(y) + inside.left() * 4, out.constScanLine(y) + inside.left() * 4,
                        static_cast<std::size_t>(inside.width()) * 4);
    }
    return shaped;
}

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
