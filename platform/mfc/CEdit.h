// The library framework's edit control: an "Edit" window with its selection, text and scrolling
// messages.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/win32/WinControls.h"

// Holds no state of its own: the calls go straight to the window in m_hWnd and return once it has
// answered, so Create must have succeeded first.
class CEdit : public CWnd {
    DECLARE_DYNCREATE(CEdit)
public:
    CEdit() = default;

    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create("Edit", "", style, rect, parent, id);
    }

    // (0, -1) selects everything, (2, 5) the three characters from position 2. EM_SETSEL does not
    // bring the caret into view by itself, hence the second message.
    void SetSel(int start, int end, BOOL noScroll = FALSE)
    {
        ::SendMessageA(m_hWnd, EM_SETSEL, static_cast<WPARAM>(start), end);
        if (!noScroll)
            ::SendMessageA(m_hWnd, EM_SCROLLCARET, 0, 0);
    }
    void GetSel(int& start, int& end) const
    {
        // The message's return value has only 16 bits for each position, so the full values come
        // back through these two.
        DWORD s = 0;
        DWORD e = 0;
        ::SendMessageA(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        start = static_cast<int>(s);
        end = static_cast<int>(e);
    }
    void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE)
    {
        ::SendMessageA(m_hWnd, EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
    }
    void SetReadOnly(BOOL readOnly = TRUE) { ::SendMessageA(m_hWnd, EM_SETREADONLY, static_cast<WPARAM>(readOnly), 0); }
    void SetLimitText(UINT limit) { ::SendMessageA(m_hWnd, EM_SETLIMITTEXT, limit, 0); }
    int GetLineCount() const { return static_cast<int>(::SendMessageA(m_hWnd, EM_GETLINECOUNT, 0, 0)); }
    int GetFirstVisibleLine() const { return static_cast<int>(::SendMessageA(m_hWnd, EM_GETFIRSTVISIBLELINE, 0, 0)); }
    // The message takes characters in wParam and lines in lParam, the reverse of the parameters
    // here.
    void LineScroll(int lines, int chars = 0)
    {
        ::SendMessageA(m_hWnd, EM_LINESCROLL, static_cast<WPARAM>(chars), lines);
    }
    BOOL GetModify() const { return ::SendMessageA(m_hWnd, EM_GETMODIFY, 0, 0) != 0; }
    void SetModify(BOOL modified = TRUE) { ::SendMessageA(m_hWnd, EM_SETMODIFY, static_cast<WPARAM>(modified), 0); }
};
