// The library framework's scroll-bar control: a "ScrollBar" window (SB_CTL) with the scroll
// information calls of the window system on its own bar.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/win32/WinControls.h"

class CScrollBar : public CWnd {
    DECLARE_DYNCREATE(CScrollBar)
public:
    CScrollBar() = default;

    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create("ScrollBar", "", style, rect, parent, id);
    }

    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    int SetScrollPos(int position, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, position, redraw); }
    void ShowScrollBar(BOOL show = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, show); }
    // The record's size is filled in; the mask stays as the caller set it. Answers the new position.
    int SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE)
    {
        info->cbSize = sizeof(SCROLLINFO);
        return ::SetScrollInfo(m_hWnd, SB_CTL, info, redraw);
    }
    // Reads the parts the mask names into the record.
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL)
    {
        info->cbSize = sizeof(SCROLLINFO);
        info->fMask = mask;
        return ::GetScrollInfo(m_hWnd, SB_CTL, info);
    }
};
