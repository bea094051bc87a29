/*
 * Keeps the current application object and the module its resources come from, and does the
 * application's message, idle and wait-cursor work. The object enters itself when constructed, so
 * AfxGetApp answers null before that.
 */
#include "platform/mfc/CWinApp.h"

namespace {
CWinApp* g_app = nullptr;
HINSTANCE g_resourceHandle = nullptr;
} // namespace

CWinApp::CWinApp(LPCSTR appName) : m_pszAppName(appName)
{
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
    CWnd::DeleteTempMap();
}

BOOL CWinApp::PreTranslateMessage(MSG* msg)
{
    if (!msg)
        return FALSE;
    // Goes from the message's window outwards until an object takes the message; windows without a
    // permanent object are passed over.
    for (HWND window = msg->hwnd; window; window = ::GetParent(window)) {
        CWnd* object = CWnd::FromHandlePermanent(window);
        if (object && object->PreTranslateMessage(msg))
            return TRUE;
    }
    return FALSE;
}

BOOL CWinApp::OnIdle(LONG)
{
    CWnd::DeleteTempMap();
    return FALSE;
}

void CWinApp::BeginWaitCursor()
{
    HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    // Only the outermost call saves the cursor, since a nested one would save the wait cursor
    // itself. Two begins need two ends before the old cursor returns.
    if (m_waitCount++ == 0)
        m_cursorBeforeWait = previous;
}

void CWinApp::EndWaitCursor()
{
    if (m_waitCount == 0)
        return;
    if (--m_waitCount == 0)
        ::SetCursor(m_cursorBeforeWait);
}

CWinApp* AfxGetApp()
{
    return g_app;
}

HINSTANCE AfxGetInstanceHandle()
{
    return g_app ? g_app->m_hInstance : nullptr;
}

HINSTANCE AfxGetResourceHandle()
{
    // Setting a null module goes back to the application's own.
    return g_resourceHandle ? g_resourceHandle : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE module)
{
    g_resourceHandle = module;
}
