// The library framework's rich edit: a "RichEdit20A" window (plain text) with its colour, event
// mask and link-detection messages, and the one-time loading of its module.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/win32/WinControls.h"

class CRichEditCtrl : public CWnd {
    DECLARE_DYNCREATE(CRichEditCtrl)
public:
    CRichEditCtrl() = default;

    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create(RICHEDIT_CLASSA, "", style, rect, parent, id);
    }

    // A zero colour-or-system flag sets the colour; the previous colour is answered.
    COLORREF SetBackgroundColor(BOOL sysColor, COLORREF color)
    {
        return static_cast<COLORREF>(::SendMessageA(m_hWnd, EM_SETBKGNDCOLOR, static_cast<WPARAM>(sysColor),
                                                    static_cast<LPARAM>(color)));
    }
    DWORD GetEventMask() const { return static_cast<DWORD>(::SendMessageA(m_hWnd, EM_GETEVENTMASK, 0, 0)); }
    DWORD SetEventMask(DWORD mask)
    {
        return static_cast<DWORD>(::SendMessageA(m_hWnd, EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask)));
    }
    BOOL SetAutoURLDetect(BOOL enable = TRUE)
    {
        return ::SendMessageA(m_hWnd, EM_AUTOURLDETECT, static_cast<WPARAM>(enable), 0) == 0;
    }
    int GetFirstVisibleLine() const { return static_cast<int>(::SendMessageA(m_hWnd, EM_GETFIRSTVISIBLELINE, 0, 0)); }
    int GetLineCount() const { return static_cast<int>(::SendMessageA(m_hWnd, EM_GETLINECOUNT, 0, 0)); }
    void LineScroll(int lines, int chars = 0)
    {
        ::SendMessageA(m_hWnd, EM_LINESCROLL, static_cast<WPARAM>(chars), lines);
    }
};

// Loads "RICHED20.DLL" and keeps one load of it for the process; later calls hold no further
// load. FALSE while the module cannot be loaded.
BOOL AfxInitRichEdit2();
