/*
 * Static-based control that passes its key messages on to the window it was created under, with
 * helpers for resizing and painting skin pictures. Key messages go to the stored owner first and
 * then through the control's own default handling. The picture helpers work on CKV_DIB objects
 * supplied by the caller, and both refuse empty pictures.
 */
#include "kvgui/Source/KVBaseCtrl.h"

#include "kvgui/Source/KV_DIB.h"

#include <algorithm>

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
    m_owner = parent;
    return CStatic::Create(text, style, rect, parent, id);
}

int CBaseCtrl::ShowControl(int command)
{
    return GetSafeHwnd() ? ShowWindow(command) : 0;
}

LRESULT CBaseCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Answered here with 1, so the message never reaches the static control's default handling.
    if (message == KV_WM_UPDATEUISTATE)
        return 1;
    return CStatic::DefWindowProc(message, wParam, lParam);
}

LRESULT CBaseCtrl::OnKeyMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_owner && ::IsWindow(m_owner->GetSafeHwnd())) {
        // The flags (high word) and the repeat count (low word) as the key message carries them.
        const LPARAM forwarded = static_cast<LPARAM>((static_cast<DWORD>(HIWORD(lParam)) << 16) | LOWORD(lParam));
        m_owner->SendMessage(message, wParam, forwarded);
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CBaseCtrl::OnEnable(WPARAM wParam, LPARAM lParam)
{
    // Without bit 0 the default handling is skipped, so the static control does not react to the
    // change of its enabled state.
    if (m_enableFlags & 1)
        return DefWindowProc(WM_ENABLE, wParam, lParam);
    return 0;
}

IKV_BeautyDialogMemDCDrawingHelper* BlittingParentOf(const CWnd* window)
{
    if (!window || !window->GetSafeHwnd())
        return nullptr;
    // FromHandlePermanent finds only windows that already have a lasting CWnd object; for other
    // parents it gives null, which dynamic_cast passes through.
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
    // The first call copies the original into keep. Later calls scale from that copy, so repeated
    // resizing does not add up losses.
    if (!keep->GetHeader() || !keep->GetBits()) {
        const RECT whole{0, 0, bitmap->Width(), bitmap->AbsHeight()};
        if (!keep->CopyRect(bitmap, &whole))
            return 0;
    }
    // From here on a failure leaves bitmap changed or empty, while keep still holds the original.
    bitmap->Free();
    if (!bitmap->Create(width, height, keep->BitCount(), 0))
        return 0;
    return keep->ResizeTo(bitmap, 1) ? 1 : 0;
}

int DrawDIBPart(HDC dc, CKV_DIB& dib, int x, int y, int xs, int ys, int w, int h, bool keyed)
{
    if (!dc || dib.IsEmpty())
        return 0;
    // A negative source start moves the target by the same amount: x 5, xs -3, w 10 become x 8, xs
    // 0, w 7.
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
    if (keyed)
        return dib.DrawPartKeyed(dc, x, y, xs, fromBottom, w, h, 0xFF00FF);
    return dib.DrawPart(dc, x, y, w, h, xs, fromBottom);
}
