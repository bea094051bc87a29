// The library framework's date-time picker: a "SysDateTimePick32" window with its date messages.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/win32/WinControls.h"

class CDateTimeCtrl : public CWnd {
    DECLARE_DYNCREATE(CDateTimeCtrl)
public:
    CDateTimeCtrl() = default;

    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create(DATETIMEPICK_CLASSA, "", style, rect, parent, id);
    }

    // GDT_VALID with the date written, GDT_ERROR otherwise.
    DWORD GetTime(SYSTEMTIME* time) const
    {
        return static_cast<DWORD>(::SendMessageA(m_hWnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(time)));
    }
    BOOL SetTime(const SYSTEMTIME* time)
    {
        return ::SendMessageA(m_hWnd, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(time)) != 0;
    }
    // The open calendar, or null.
    HWND GetMonthCalHandle() const { return reinterpret_cast<HWND>(::SendMessageA(m_hWnd, DTM_GETMONTHCAL, 0, 0)); }
};
