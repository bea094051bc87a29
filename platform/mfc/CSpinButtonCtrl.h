// The library framework's up-down control: an "msctls_updown32" window with its range, position
// and buddy messages.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/win32/WinControls.h"

// The control window holds the range, position and buddy, so it must exist before these calls.
class CSpinButtonCtrl : public CWnd {
    DECLARE_DYNCREATE(CSpinButtonCtrl)
public:
    CSpinButtonCtrl() = default;

    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create("msctls_updown32", "", style, rect, parent, id);
    }

    // The buddy window's handle (null without a buddy).
    HWND GetBuddyHandle() const { return reinterpret_cast<HWND>(::SendMessageA(m_hWnd, UDM_GETBUDDY, 0, 0)); }
    // Answers the previous buddy's handle, null when there was none.
    HWND SetBuddy(HWND buddy)
    {
        return reinterpret_cast<HWND>(::SendMessageA(m_hWnd, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0));
    }
    // lower may be above upper: with (10, 0) the up arrow counts down.
    void SetRange32(int lower, int upper) { ::SendMessageA(m_hWnd, UDM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    void GetRange32(int& lower, int& upper) const
    {
        ::SendMessageA(m_hWnd, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
    }
    // Answers the previous position. A value outside the range becomes the nearest limit: 150 in
    // 0..100 sets 100.
    int SetPos32(int position) { return static_cast<int>(::SendMessageA(m_hWnd, UDM_SETPOS32, 0, position)); }
    // error, when given, becomes nonzero if the position could not be read.
    int GetPos32(BOOL* error = nullptr) const
    {
        return static_cast<int>(::SendMessageA(m_hWnd, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)));
    }
};
