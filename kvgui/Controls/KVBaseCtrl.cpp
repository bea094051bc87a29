/*
 * A static control that passes key messages on to its owner, followed by picture helpers for
 * skinned controls. The helpers find a parent that does the blitting, rescale a picture from a
 * kept original, and draw clipped parts with or without magenta left out. KVBlitImage keeps a
 * scaled copy selected in a memory context: Prepare builds it, Draw copies from it and Reset
 * releases it.
 */
#include "kvgui/Controls/KVBaseCtrl.h"

#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KV_DIB.h"

#include <algorithm>
#include <cstdint>

IMPLEMENT_DYNCREATE(CBaseCtrl, CStatic)

BEGIN_MESSAGE_MAP(CBaseCtrl, CStatic)
ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
ON_MESSAGE(WM_KEYUP, OnKeyUp)
ON_MESSAGE(WM_SYSKEYDOWN, OnSysKeyDown)
ON_MESSAGE(WM_SYSKEYUP, OnSysKeyUp)
ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
ON_MESSAGE(WM_ENABLE, OnEnable)
END_MESSAGE_MAP()

BOOL CBaseCtrl::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // Stored before the window exists, so messages sent during creation already find the owner.
    m_owner = parent;
    return CStatic::Create(text, style, rect, parent, id);
}

int CBaseCtrl::ShowControl(int command)
{
    return GetSafeHwnd() ? ShowWindow(command) : 0;
}

LRESULT CBaseCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == KV_WM_UPDATEUISTATE)
        return 1;
    return CStatic::DefWindowProc(message, wParam, lParam);
}

LRESULT CBaseCtrl::OnKeyMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_owner && ::IsWindow(m_owner->GetSafeHwnd())) {
        // The flags (high word) and the repeat count (low word) as the key message carries them.
        const LPARAM forwarded = static_cast<LPARAM>((static_cast<DWORD>(HIWORD(lParam)) << 16) | LOWORD(lParam));
        // The owner handles the key before the default processing runs, and its answer is dropped.
        m_owner->SendMessage(message, wParam, forwarded);
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CBaseCtrl::OnEnable(WPARAM wParam, LPARAM lParam)
{
    // Only with bit 0 set does the static control's own reaction to enabling or disabling run;
    // otherwise the message ends here.
    if (m_enableFlags & 1)
        return DefWindowProc(WM_ENABLE, wParam, lParam);
    return 0;
}

IKV_BeautyDialogMemDCDrawingHelper* BlittingParentOf(const CWnd* window)
{
    if (!window || !window->GetSafeHwnd())
        return nullptr;
    // The permanent lookup gives null for a parent without a lasting MFC object instead of making
    // a temporary one, and the cast passes that null on.
    auto* dialog = dynamic_cast<IKV_BeautyDialogMemDCDrawingHelper*>(
        CWnd::FromHandlePermanent(::GetParent(window->GetSafeHwnd())));
    return dialog && dialog->UsesControlBlitting() ? dialog : nullptr;
}

int ResizeDIB(CKV_DIB* keep, CKV_DIB* bitmap, int width, int height, int force)
{
    if (!keep || !bitmap || !force || width <= 0 || height <= 0)
        return 0;
    if (!bitmap->GetHeader() || !bitmap->GetBits())
        return 0;
    // The first call saves the original in keep and later calls scale from it, so going from 100
    // to 50 and back to 100 loses no detail. For a new picture the caller has to empty keep first.
    if (!keep->GetHeader() || !keep->GetBits()) {
        const RECT whole{0, 0, bitmap->Width(), bitmap->AbsHeight()};
        if (!keep->CopyRect(bitmap, &whole))
            return 0;
    }
    // From here a failure costs bitmap its old pixels; keep still has the original.
    bitmap->Free();
    if (!bitmap->Create(width, height, keep->BitCount(), 0))
        return 0;
    return keep->ResizeTo(bitmap, 1) ? 1 : 0;
}

int DrawDIBPart(HDC dc, CKV_DIB& dib, int x, int y, int xs, int ys, int w, int h, bool keyed)
{
    if (!dc || dib.IsEmpty())
        return 0;
    // A negative source start moves the target instead: x 10, xs -5, w 20 become x 15, xs 0, w 15.
    if (xs < 0) {
        x -= xs;
        w += xs;
        xs = 0;
    }
    if (ys < 0) {
        y -= ys;
        h += ys;
        ys = 0;
    }
    w = std::min(w, dib.Width() - xs);
    h = std::min(h, dib.AbsHeight() - ys);
    if (w <= 0 || h <= 0)
        return 0;
    // The picture's blits count source rows from the bottom.
    const int fromBottom = dib.AbsHeight() - ys - h;
    // With a picture 100 high, ys 10 and h 20 have given a fromBottom of 70.
    if (keyed)
        return dib.DrawPartKeyed(dc, x, y, xs, fromBottom, w, h, 0xFF00FF);
    return dib.DrawPart(dc, x, y, w, h, xs, fromBottom);
}

void KVBlitImage::Reset()
{
    // The old bitmap goes back into the context first, because a bitmap cannot be deleted while it
    // is selected.
    if (m_dc) {
        ::SelectObject(m_dc, m_old);
        ::DeleteDC(m_dc);
    }
    if (m_bitmap)
        ::DeleteObject(m_bitmap);
    m_dc = nullptr;
    m_bitmap = nullptr;
    m_old = nullptr;
    m_width = m_height = 0;
}

bool KVBlitImage::Prepare(const CKV_DIB& dib, int width, int height)
{
    // Only the size is compared, so a caller whose picture changed at the same size must call
    // Reset first.
    if (m_dc && m_width == width && m_height == height)
        return true;
    Reset();
    const int sw = dib.Width(), sh = dib.AbsHeight();
    if (dib.IsEmpty() || sw <= 0 || sh <= 0 || width <= 0 || height <= 0
        || static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > CKV_DIB::kMaxPixels)
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    // A negative height makes row 0 the top one, so pixels and Draw count rows from the top,
    // unlike DrawDIBPart's source.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    m_dc = ::CreateCompatibleDC(nullptr);
    m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_dc || !m_bitmap || !bits) {
        Reset();
        return false;
    }
    m_old = ::SelectObject(m_dc, m_bitmap);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < height; ++y) {
        // Takes the nearest source row: 10 rows shrunk to 4 use 0, 2, 5 and 7. Nothing is blended,
        // so magenta stays exact for keyed drawing.
        const int sy = static_cast<int>(static_cast<std::int64_t>(y) * sh / height);
        for (int x = 0; x < width; ++x) {
            const COLORREF c = dib.GetPixelColor(static_cast<int>(static_cast<std::int64_t>(x) * sw / width), sy);
            // A colour reference has red in the low byte and the bitmap has blue there, so
            // 0x0000FF becomes 0xFF0000.
            pixels[static_cast<std::size_t>(y) * width + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    }
    m_width = width;
    m_height = height;
    return true;
}

void KVBlitImage::Draw(HDC dc, int x, int y, int xs, int ys, int w, int h, bool keyed) const
{
    if (!m_dc || !dc)
        return;
    if (xs < 0) {
        x -= xs;
        w += xs;
        xs = 0;
    }
    if (ys < 0) {
        y -= ys;
        h += ys;
        ys = 0;
    }
    w = std::min(w, m_width - xs);
    h = std::min(h, m_height - ys);
    if (w <= 0 || h <= 0)
        return;
    // A keyed draw without the system's transparent blit falls to the pixel loop below, which is
    // slower but skips the same magenta.
    TransparentBltProc transparent = keyed ? GetTransparentBltProc() : nullptr;
    if (transparent)
        transparent(dc, x, y, w, h, m_dc, xs, ys, w, h, 0xFF00FF);
    else if (!keyed)
        ::BitBlt(dc, x, y, w, h, m_dc, xs, ys, SRCCOPY);
    else
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                if (const COLORREF c = ::GetPixel(m_dc, xs + i, ys + j); c != 0xFF00FF)
                    ::SetPixelV(dc, x + i, y + j, c);
}
