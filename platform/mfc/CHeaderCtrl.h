// The library framework's header control ("SysHeader32"); its edit field lives in CEdit.h.
#pragma once

#include "platform/mfc/CEdit.h"
#include "platform/mfc/CWnd.h"
#include "platform/win32/WinControls.h"

// Keeps no copy of the items: the header window holds them, so it must exist before the item
// calls.
class CHeaderCtrl : public CWnd {
    DECLARE_DYNCREATE(CHeaderCtrl)
public:
    CHeaderCtrl() = default;

    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create("SysHeader32", "", style, rect, parent, id);
    }

    int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
    // Answers the new item's index or -1; a position past the last item appends.
    int InsertItem(int position, HDITEMA* item)
    {
        return static_cast<int>(SendMessage(HDM_INSERTITEMA, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(item)));
    }
    BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(HDM_DELETEITEM, static_cast<WPARAM>(index))); }
    // The caller first sets item->mask to name the wanted fields, and for text also pszText and
    // cchTextMax.
    BOOL GetItem(int index, HDITEMA* item) const
    {
        return static_cast<BOOL>(SendMessage(HDM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(int index, HDITEMA* item)
    {
        return static_cast<BOOL>(SendMessage(HDM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    BOOL GetItemRect(int index, RECT* rect) const
    {
        return static_cast<BOOL>(SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    // Order is the place counted from the left, index the item's own number. They part once
    // columns are dragged: with item 2 moved to the front, order 0 gives 2.
    int OrderToIndex(int order) const { return static_cast<int>(SendMessage(HDM_ORDERTOINDEX, static_cast<WPARAM>(order))); }
    // The caller fills info->pt in client coordinates; the control writes flags and iItem. Answers
    // -1 when no item is hit.
    int HitTest(HDHITTESTINFO* info) const
    {
        return static_cast<int>(SendMessage(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
    // The owner-drawn column's drawing, called by the framework for WM_DRAWITEM of its own window.
    virtual void DrawItem(DRAWITEMSTRUCT*) {}
};
