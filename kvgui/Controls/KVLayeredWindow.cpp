#include "kvgui/Controls/KVLayeredWindow.h"

#include "platform/win32/WinImageList.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinSystem.h"

namespace {

// The system module shared by every layered window, and the number of windows holding it.
HMODULE g_user32 = nullptr;
int g_instances = 0;

} // namespace

BEGIN_MESSAGE_MAP(CKV_LayeredWindow, CWnd)
ON_MESSAGE(WM_PAINT, OnPaint)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

CKV_LayeredWindow::CKV_LayeredWindow(CWnd* owner)
{
    LPCSTR windowClass =
        AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW),
                            static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH)), ::LoadIconA(nullptr, IDI_APPLICATION));
    // Created hidden and then shown without activation, as tool tips are: a popup created visible
    // would take the activation from the window the user works in for a moment, whose frame is
    // drawn inactive and active again (the news drop-down makes one at start). A later SW_SHOW
    // activates it as before.
    if (!CreateEx(WS_EX_TOOLWINDOW, windowClass, "", WS_POPUP, 0, 0, 1, 1, owner ? owner->GetSafeHwnd() : nullptr, 0))
        return;
    ::ShowWindow(m_hWnd, SW_SHOWNA);
    if (!g_user32)
        g_user32 = ::LoadLibraryA("User32.DLL");
    if (!g_user32)
        return;
    ++g_instances;
    m_holdsReference = true;
    m_setLayered = reinterpret_cast<SetLayeredProc>(::GetProcAddress(g_user32, "SetLayeredWindowAttributes"));
    if (!m_setLayered)
        return;
    const LONG_PTR exStyle = ::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE);
    ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    m_layered = (::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

CKV_LayeredWindow::~CKV_LayeredWindow()
{
    if (m_holdsReference && --g_instances == 0) {
        ::FreeLibrary(g_user32);
        g_user32 = nullptr;
    }
    if (GetSafeHwnd())
        DestroyWindow();
}

bool CKV_LayeredWindow::SetLayeredAttributes(BYTE alpha, COLORREF colourKey)
{
    if (!m_layered || !g_user32 || !m_setLayered)
        return false;
    m_setLayered(m_hWnd, colourKey, alpha, LWA_COLORKEY | LWA_ALPHA);
    m_colourKey = colourKey;
    m_alpha = alpha;
    return true;
}

LRESULT CKV_LayeredWindow::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    CKV_Sender sender(this, 0);
    FirePaint(&sender, &dc, &client);
    return 0;
}
