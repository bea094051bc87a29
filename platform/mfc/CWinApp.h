// The library framework's application object: a library or program has one, derived from
// CWinApp. It names the module whose resources the framework's dialogs load, pre-translates
// messages for the framework's windows and shows the wait cursor.
#pragma once

#include "platform/mfc/CWnd.h"

class CWinApp : public CObject {
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    // Offers the message to the permanent objects of its window and of that window's parents,
    // innermost first; true when one of them took it. The message loop never calls this by
    // itself: the program does.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Idle work: the temporary window wrappers are deleted. Answers whether more work is waiting.
    virtual BOOL OnIdle(LONG count);

    // Shows the application's help for the data (a help context id with HELP_CONTEXT); true when
    // help was shown. A library's application has no help file of its own: the base shows nothing
    // and answers false, and the request goes on to the window's owner (see CDialog).
    virtual BOOL WinHelp(DWORD_PTR /*data*/, UINT /*command*/ = HELP_CONTEXT) { return FALSE; }

    // The wait cursor, nested: the cursor shown before the first Begin comes back at the last End.
    void BeginWaitCursor();
    void EndWaitCursor();

    CString m_pszAppName;
    HINSTANCE m_hInstance = nullptr;
    CWnd* m_pMainWnd = nullptr;

private:
    int m_waitCount = 0;
    HCURSOR m_cursorBeforeWait = nullptr;
};

CWinApp* AfxGetApp();
// The module of the application object (null without one) and the module its resources come
// from (the instance unless set otherwise).
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
