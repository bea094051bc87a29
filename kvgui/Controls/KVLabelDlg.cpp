/*
 * Runs the in-place editor from creation to self-deletion. WM_CREATE fills the client area with
 * the edit field; Enter, Escape, OnOK, OnCancel and the field's loss of focus lead to Close, which
 * saves the text and destroys the window. PostNcDestroy then calls the listeners and deletes the
 * object, so it must come from new, and a caller must not touch it after Close.
 */
#include "kvgui/Controls/KVLabelDlg.h"

#include "platform/win32/WinSystem.h"

#include <vector>

void CKV_LabelDlgListenerAccu::FireClosed(CKV_Sender* sender)
{
    FanOut<CKV_LabelDlgListener>(m_guard, 0x1, [&](CKV_LabelDlgListener* l) { l->OnLabelDlgClosed(sender); });
}

BEGIN_MESSAGE_MAP(CKV_LabelDlg, CDialog)
ON_MESSAGE(WM_CREATE, OnCreate)
ON_MESSAGE(WM_DESTROY, OnDestroy)
ON_MESSAGE(WM_SIZE, OnSize)
ON_CONTROL(EN_KILLFOCUS, CKV_LabelDlg::kEditId, OnEditKillFocus)
END_MESSAGE_MAP()

CKV_LabelDlg::~CKV_LabelDlg()
{
    if (m_edit.m_hWnd)
        m_edit.DestroyWindow();
    RemoveAllListeners();
}

BOOL CKV_LabelDlg::Create(void* item, LPCSTR text, const RECT* rect, CWnd* parent, DWORD style, DWORD exStyle)
{
    m_item = item;
    m_text = text ? text : "";
    LPCSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW),
                                     static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)),
                                     ::LoadIconA(nullptr, IDI_APPLICATION));
    const RECT r = rect ? *rect : RECT{};
    return CWnd::CreateEx(exStyle, cls, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                          parent ? parent->m_hWnd : nullptr, static_cast<UINT_PTR>(-1));
}

LRESULT CKV_LabelDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CKV_LabelDlg::OnCreate(WPARAM wParam, LPARAM lParam)
{
    if (const LRESULT r = DefWindowProc(WM_CREATE, wParam, lParam))
        return r;
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_WANTRETURN | ES_AUTOHSCROLL | ES_MULTILINE;
    // If the field cannot be made the window still opens; GetEdit then answers null and GetText
    // keeps returning the text given to Create.
    if (!m_edit.Create(kEditStyle, RECT{0, 0, cs->cx, cs->cy}, this, kEditId))
        return 0;
    m_edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    m_edit.SetWindowText(m_text.c_str());
    m_edit.SetFocus();
    return 0;
}

LRESULT CKV_LabelDlg::OnDestroy(WPARAM wParam, LPARAM lParam)
{
    m_state |= kClosing;
    return DefWindowProc(WM_DESTROY, wParam, lParam);
}

LRESULT CKV_LabelDlg::OnSize(WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = DefWindowProc(WM_SIZE, wParam, lParam);
    if (m_edit.m_hWnd)
        m_edit.SetWindowPos(nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return r;
}

const std::string& CKV_LabelDlg::GetText()
{
    // While the field exists the stored text is refreshed from it; afterwards the last copy is
    // returned.
    if (m_edit.m_hWnd)
        m_text = m_edit.GetWindowText().GetString();
    return m_text;
}

BOOL CKV_LabelDlg::PreTranslateMessage(MSG* msg)
{
    // Taken before dispatch, since a multi-line field with ES_WANTRETURN would turn Enter into a
    // line break.
    if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        Close(msg->wParam == VK_ESCAPE);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

void CKV_LabelDlg::Close(BOOL cancel)
{
    // OnDestroy sets kClosing, so a focus loss arriving after WM_DESTROY does not start a second
    // destruction.
    if (m_state & kClosing)
        return;
    if (cancel)
        m_state |= kCancelled;
    // Must precede DestroyWindow, which takes the field and its text away.
    GetText();
    DestroyWindow();
}

void CKV_LabelDlg::PostNcDestroy()
{
    if (!m_notifying && GetCount() > 0) {
        m_notifying = 1;
        CKV_Sender sender(this, 0);
        FireClosed(&sender);
        m_notifying = 0;
    }
    // The sender and the listeners use this object, so the deletion comes last.
    delete this;
}
