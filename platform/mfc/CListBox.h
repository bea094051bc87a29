// The library framework's list box: a "ListBox" window with its item, selection and scrolling
// messages.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/win32/WinControls.h"

// The list box window holds the items and nothing is cached here, so the window must exist first.
// Failures come back as the negative LB_ERR or LB_ERRSPACE.
class CListBox : public CWnd {
    DECLARE_DYNCREATE(CListBox)
public:
    CListBox() = default;

    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create("ListBox", "", style, rect, parent, id);
    }

    // Answers the index the text was given, which in a sorted list (LBS_SORT) need not be the
    // last.
    int AddString(LPCSTR text) { return Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
    // Puts the text at the index even in a sorted list; -1 appends.
    int InsertString(int index, LPCSTR text)
    {
        return Send(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    }
    // Answers the number of items left; the items after the deleted one move down by one index.
    int DeleteString(UINT index) { return Send(LB_DELETESTRING, index, 0); }
    void ResetContent() { Send(LB_RESETCONTENT, 0, 0); }
    int GetTextLen(int index) const { return Send(LB_GETTEXTLEN, static_cast<WPARAM>(index), 0); }
    int GetCount() const { return Send(LB_GETCOUNT, 0, 0); }
    int GetCurSel() const { return Send(LB_GETCURSEL, 0, 0); }
    // An index of -1 clears the selection and answers LB_ERR although nothing failed.
    int SetCurSel(int index) { return Send(LB_SETCURSEL, static_cast<WPARAM>(index), 0); }
    int GetTopIndex() const { return Send(LB_GETTOPINDEX, 0, 0); }
    int SetTopIndex(int index) { return Send(LB_SETTOPINDEX, static_cast<WPARAM>(index), 0); }
    int GetItemHeight(int index) const { return Send(LB_GETITEMHEIGHT, static_cast<WPARAM>(index), 0); }
    // The index counts only in LBS_OWNERDRAWVARIABLE lists; others have one height for all items
    // and take index 0.
    int SetItemHeight(int index, UINT height) { return Send(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), height); }
    int GetItemRect(int index, RECT* rect) const
    {
        return Send(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect));
    }
    // Does not go through Send, whose int would cut a pointer-sized value in a 64-bit build. An
    // LB_ERR answer looks the same as stored data of -1.
    DWORD_PTR GetItemData(int index) const
    {
        return static_cast<DWORD_PTR>(::SendMessageA(m_hWnd, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    }
    int SetItemData(int index, DWORD_PTR data)
    {
        return Send(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
    }
    int GetHorizontalExtent() const { return Send(LB_GETHORIZONTALEXTENT, 0, 0); }
    // The extent is in pixels; a horizontal bar needs the WS_HSCROLL style as well.
    void SetHorizontalExtent(int extent) { Send(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), 0); }

private:
    int Send(UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return static_cast<int>(::SendMessageA(m_hWnd, message, wParam, lParam));
    }
};
