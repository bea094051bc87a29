/*
 * Runs a rich edit window and, when its flags ask for it, puts two skinned scroll bars in place of
 * those in the window's frame. ApplyTemplate runs the whole sequence: it attaches or creates the
 * window, sets the flags, then makes the bars and fills them from the window's scroll information.
 * SetFlags has to come before the bars, because it clips the frame's bars away and destroys bars
 * made earlier. After that, update notices reflected to the control refresh the skinned bars.
 */
#include "kvgui/Controls/KVRichEditCtrlEx.h"

#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Controls/KVScrollBar.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "platform/win32/WinLibrary.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CKV_RichEditCtrlEx, CRichEditCtrl)

CKV_AFX_RICHEDITEX_STATE::~CKV_AFX_RICHEDITEX_STATE()
{
    if (module)
        ::FreeLibrary(module);
}

CKV_AFX_RICHEDITEX_STATE& CKV_AFX_RICHEDITEX_STATE::Get()
{
    // Built on the first call and destroyed at exit, which is when the module reference is given
    // back.
    static CKV_AFX_RICHEDITEX_STATE state;
    return state;
}

CKV_RichEditCtrlEx::CKV_RichEditCtrlEx() = default;

CKV_RichEditCtrlEx::~CKV_RichEditCtrlEx() = default;

bool CKV_RichEditCtrlEx::InitRichEdit()
{
    if (!AfxInitRichEdit2())
        return false;
    CKV_AFX_RICHEDITEX_STATE& state = CKV_AFX_RICHEDITEX_STATE::Get();
    // A failed load leaves the handle null, so the next call tries again; after a success later
    // calls only report it.
    if (!state.module) {
        state.module = ::LoadLibraryA("RICHED20.DLL");
        if (state.module)
            ++state.loads;
    }
    return state.module != nullptr;
}

bool CKV_RichEditCtrlEx::SetAutoUrlDetect(bool enable)
{
    return SetAutoURLDetect(enable ? TRUE : FALSE) != FALSE;
}

BOOL CKV_RichEditCtrlEx::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // The window class comes from the rich edit module, so creating the window without it would
    // fail.
    if (!InitRichEdit())
        return FALSE;
    return CWnd::Create(RICHEDIT_CLASSA, "", style, rect, parent, id);
}

bool CKV_RichEditCtrlEx::ApplyTemplate(CWnd* dialog, int id, const RichEditTemplate* t)
{
    if (!dialog || !t)
        return false;
    const DWORD o = t->options;
    // A failed subclassing or creation ends the call before flags or bars are touched.
    if ((o & KVRE_OPT_SUBCLASS) && !SubclassDlgItem(static_cast<UINT>(id), dialog))
        return false;
    if ((o & KVRE_OPT_CREATE) && !Create(t->style, t->rect, dialog, static_cast<UINT>(id)))
        return false;
    if ((o & KVRE_OPT_MOVEWINDOW) && GetSafeHwnd())
        SetWindowPos(nullptr, t->rect.left, t->rect.top, t->rect.right - t->rect.left, t->rect.bottom - t->rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if ((o & KVRE_OPT_BACKGROUNDCOLOR) && GetSafeHwnd())
        SetBackgroundColor(FALSE, t->colorBackground);
    if (o & KVRE_OPT_INIT)
        SetFlags(t->flags, t->scrollBarSize[0], t->scrollBarSize[1]);
    // Without a window the flags are still stored and the call succeeds; the bars are left out
    // because they need its rectangles.
    if (!GetSafeHwnd())
        return true;
    // Measured only now, since SetFlags may have resized the window.
    RECT window{}, client{};
    GetWindowRect(&window);
    dialog->ScreenToClient(&window);
    GetClientRect(&client);
    const int cw = client.right - client.left, ch = client.bottom - client.top;
    const bool create = (o & KVRE_OPT_CREATEKVSCROLLBARS) != 0;
    auto place = [&](int kind, const ScrollBarPart& part) {
        if (!part.templateData)
            return;
        // The changes below go into a copy, so the caller's template stays as it was and can be
        // applied again.
        ScrollBarTemplate copy = *part.templateData;
        int barId = static_cast<int>(part.reserved);
        if (create) {
            copy.options = (copy.options & ~static_cast<DWORD>(KVSB_OPT_SUBCLASS)) | KVSB_OPT_CREATE;
            copy.style = part.style;
            copy.flags |= KVSB_FLAG_NOINTERNALUPDATE;
            barId = GetFreeDialogItemId(dialog->GetSafeHwnd());
            // The bars cover the strips between client area and window edge. For a window
            // {10,20,210,120} with a client area of 183 by 83, the horizontal bar gets
            // {10,103,193,120} and the vertical one {193,20,210,103}.
            copy.rect = kind == 0 ? RECT{window.left, window.top + ch, window.left + cw, window.bottom}
                                  : RECT{window.left + cw, window.top, window.right, window.top + ch};
        }
        CreateOwnScrollBar(kind, barId, &copy);
    };
    if (o & KVRE_OPT_KVSCROLLBARH)
        place(0, t->scrollBarH);
    if (o & KVRE_OPT_KVSCROLLBARV)
        place(1, t->scrollBarV);
    // Gives the new bars their first range and position without waiting for an update notice.
    SyncOwnScrollBars();
    return true;
}

void CKV_RichEditCtrlEx::SetFlags(DWORD flags, int cx, int cy)
{
    m_flags = flags;
    // The resize has to precede the clipping, whose region is computed from the window's size at
    // that moment.
    if (cx || cy)
        ResizeForScrollBars(cx, cy);
    if (!(flags & KVRE_FLAG_USEKVSCROLLBARS))
        return;
    ClipNativeScrollBars();
    DestroyOwnScrollBars(3);
    // Adds to the event mask rather than replacing it, so notices already asked for keep coming.
    if (GetSafeHwnd())
        SetEventMask(GetEventMask() | ENM_UPDATE | ENM_REQUESTRESIZE);
}

void CKV_RichEditCtrlEx::ResizeForScrollBars(int cx, int cy)
{
    HWND self = GetSafeHwnd();
    if (!self)
        return;
    RECT window{}, client{};
    ::GetWindowRect(self, &window);
    ::GetClientRect(self, &client);
    int width = window.right - window.left;
    int height = window.bottom - window.top;
    // Widens the window by its non-client width less cx. With a window of 200, a client width of
    // 183 and cx 10 the result is 400 - 183 - 10 = 207: a client width of 190 and a bar of 10 then
    // fill the former 200.
    if (cx)
        width = 2 * width - (client.right - client.left) - cx;
    if (cy)
        height = 2 * height - (client.bottom - client.top) - cy;
    ::SetWindowPos(self, nullptr, 0, 0, std::max(0, width), std::max(0, height),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CKV_RichEditCtrlEx::ClipNativeScrollBars()
{
    HWND self = GetSafeHwnd();
    if (!self)
        return;
    // The region is the client area with its frame edge (none here): the frame's bars fall outside.
    RECT window{}, client{};
    ::GetWindowRect(self, &window);
    ::GetClientRect(self, &client);
    POINT origin{0, 0};
    ::ClientToScreen(self, &origin);
    // Window regions use window coordinates, hence the client origin's distance from the window's
    // corner. With an edge of 2 and a client width of 179 the region ends at 181. Once set, the
    // region belongs to the system and must not be deleted here.
    const int left = origin.x - window.left, top = origin.y - window.top;
    ::SetWindowRgn(self, ::CreateRectRgn(0, 0, left + client.right, top + client.bottom), TRUE);
}

bool CKV_RichEditCtrlEx::CreateOwnScrollBar(int kind, int id, const ScrollBarTemplate* t)
{
    if (!(m_flags & KVRE_FLAG_USEKVSCROLLBARS) || !t || !GetSafeHwnd() || (kind != 0 && kind != 1))
        return false;
    // The bar becomes a child of the edit's parent, beside the edit and not inside it, where the
    // region would cut it off.
    HWND parentWindow = ::GetParent(GetSafeHwnd());
    if (!parentWindow)
        return false;
    auto bar = std::make_unique<CKV_ScrollBar>();
    // The bar goes into its slot even when this fails, replacing the previous one, so a slot can
    // hold a bar without a window.
    const bool ok = bar->ApplyTemplate(CWnd::FromHandle(parentWindow), id, t);
    if (ok)
        bar->SetFlags(bar->GetFlags() | KVSB_FLAG_NOINTERNALUPDATE);
    (kind == 0 ? m_hScrollBar : m_vScrollBar) = std::move(bar);
    return ok;
}

void CKV_RichEditCtrlEx::DestroyOwnScrollBars(int which)
{
    if (which == 0 || which == 3)
        m_hScrollBar.reset();
    if (which == 1 || which == 3)
        m_vScrollBar.reset();
}

CKV_ScrollBar* CKV_RichEditCtrlEx::GetOwnScrollBar(int kind) const
{
    // Null until a bar of that kind was made; a kind other than 0 means the vertical one.
    return kind == 0 ? m_hScrollBar.get() : m_vScrollBar.get();
}

void CKV_RichEditCtrlEx::SyncOwnScrollBars()
{
    if (!(m_flags & KVRE_FLAG_USEKVSCROLLBARS) || !GetSafeHwnd())
        return;
    for (int kind = 0; kind < 2; ++kind) {
        CKV_ScrollBar* bar = GetOwnScrollBar(kind);
        if (!bar || !bar->GetSafeHwnd())
            continue;
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = 0x17;
        // When the window has no scroll information for this direction, the skinned bar keeps its
        // last values.
        if (!::GetScrollInfo(GetSafeHwnd(), kind == 0 ? SB_HORZ : SB_VERT, &info))
            continue;
        // Only range, page and position are passed on; the tracking position is read-only
        // information.
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        bar->SetScrollInfo(&info, true);
    }
}

BOOL CKV_RichEditCtrlEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The notification code is in the high word of wParam. Returning TRUE marks the notice as
    // handled; other messages go to the base class.
    if (message == WM_COMMAND && HIWORD(wParam) == EN_UPDATE) {
        SyncOwnScrollBars();
        *result = 0;
        return TRUE; // the rich edit keeps its update notices
    }
    return CRichEditCtrl::OnChildNotify(message, wParam, lParam, result);
}
