// The library framework's tab control ("SysTabControl32"), status bar ("msctls_statusbar32") and
// list view ("SysListView32"): thin wrappers over the window classes' messages.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/win32/WinControls.h"

// Wraps three common controls so that callers pass plain arguments while the methods pack them
// into message parameters or a zeroed item structure. Items, columns, parts and selection are kept
// by the control window itself; the classes add no fields, so each query asks the window again.
// Create comes first, and its window class must already be registered by the common controls
// library. Setters fill in the structures themselves, while getters that take a structure pointer
// leave its mask and buffers to the caller.
class CTabCtrl : public CWnd {
    DECLARE_DYNCREATE(CTabCtrl)
public:
    CTabCtrl() = default;

    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create("SysTabControl32", "", style, rect, parent, id);
    }
    int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
    LONG InsertItem(int item, LPCSTR text)
    {
        TCITEMA tab{};
        tab.mask = TCIF_TEXT;
        // The structure's text pointer is non-const because it also serves for reading text back;
        // an insert only reads through it, so the cast is sound.
        tab.pszText = const_cast<LPSTR>(text);
        return static_cast<LONG>(SendMessage(TCM_INSERTITEMA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&tab)));
    }
    // The caller sets `tab->mask` first, and for text also `pszText` and `cchTextMax`, since the
    // control fills only what the mask asks for.
    BOOL GetItem(int item, TCITEMA* tab) const
    {
        return static_cast<BOOL>(SendMessage(TCM_GETITEMA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(tab)));
    }
    BOOL DeleteItem(int item) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(item))); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
    BOOL GetItemRect(int item, RECT* rect) const
    {
        return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
    }
    int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
    // Returns the previously selected index, or -1. The control sends no TCN_SELCHANGE for this
    // message, so the caller has to switch the page itself.
    int SetCurSel(int item) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(item))); }
    // With `larger` TRUE a display area becomes the window rectangle needed around it; with FALSE
    // a window rectangle shrinks to the display area below the tabs. The result overwrites `rect`.
    void AdjustRect(BOOL larger, RECT* rect) { SendMessage(TCM_ADJUSTRECT, static_cast<WPARAM>(larger), reinterpret_cast<LPARAM>(rect)); }
    int GetRowCount() const { return static_cast<int>(SendMessage(TCM_GETROWCOUNT)); }
};

class CStatusBarCtrl : public CWnd {
    DECLARE_DYNCREATE(CStatusBarCtrl)
public:
    CStatusBarCtrl() = default;

    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create("msctls_statusbar32", "", style, rect, parent, id);
    }
    // Each edge is a client x coordinate, and -1 stretches that part to the window's right border.
    // Edges {100, -1} give one part 100 pixels wide and a second that takes the rest.
    BOOL SetParts(int count, const int* rightEdges)
    {
        return static_cast<BOOL>(SendMessage(SB_SETPARTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rightEdges)));
    }
    int GetParts(int count, int* rightEdges) const
    {
        return static_cast<int>(SendMessage(SB_GETPARTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rightEdges)));
    }
    BOOL SetText(LPCSTR text, int part, int type)
    {
        // The part index sits in the low byte and the SBT_ drawing type in the bits above it, so
        // they combine without clashing: part 2 with type 0x100 is sent as 0x102.
        return static_cast<BOOL>(SendMessage(SB_SETTEXTA, static_cast<WPARAM>(part | type), reinterpret_cast<LPARAM>(text)));
    }
    CString GetText(int part) const
    {
        // The reply holds the length in its low word and the drawing type in its high word, so the
        // type must be cut off before sizing the buffer.
        const int length = LOWORD(SendMessage(SB_GETTEXTLENGTHA, static_cast<WPARAM>(part)));
        // SB_GETTEXTA takes no buffer size and also writes a terminator, hence the extra byte: 5
        // characters need 6.
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        SendMessage(SB_GETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.data()));
        return CString(text.c_str());
    }
    BOOL GetRect(int part, RECT* rect) const
    {
        return static_cast<BOOL>(SendMessage(SB_GETRECT, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(rect)));
    }
    // Simple mode shows one single text across the bar; the parts set up earlier come back when it
    // is switched off.
    void SetSimple(BOOL simple) { SendMessage(SB_SIMPLE, static_cast<WPARAM>(simple)); }
    BOOL IsSimple() const { return static_cast<BOOL>(SendMessage(SB_ISSIMPLE)); }
    // The owner-drawn part's drawing, called by the framework for WM_DRAWITEM of its own window.
    virtual void DrawItem(DRAWITEMSTRUCT*) {}
};

class CListCtrl : public CWnd {
    DECLARE_DYNCREATE(CListCtrl)
public:
    CListCtrl() = default;

    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create("SysListView32", "", style, rect, parent, id);
    }
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    // The -1 defaults of `width` and `subItem` mean "not given".
    int InsertColumn(int column, LPCSTR heading, int format = 0, int width = -1, int subItem = -1)
    {
        LVCOLUMNA c{};
        // Only fields named in the mask are read, so the -1 placed in `cx` or `iSubItem` below is
        // ignored by the control. A width of 0 counts as given and makes a hidden column.
        c.mask = LVCF_TEXT | LVCF_FMT | (width >= 0 ? LVCF_WIDTH : 0u) | (subItem >= 0 ? LVCF_SUBITEM : 0u);
        c.fmt = format;
        c.cx = width;
        c.pszText = const_cast<LPSTR>(heading);
        c.iSubItem = subItem;
        return static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c)));
    }
    // Use the returned index, not `item`, for later calls: a list with a sort style may place the
    // row elsewhere. -1 means failure.
    int InsertItem(int item, LPCSTR text)
    {
        LVITEMA i{};
        i.mask = LVIF_TEXT;
        i.iItem = item;
        i.pszText = const_cast<LPSTR>(text);
        return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&i)));
    }
    // The row travels in wParam and only the column in the structure. Column 0 is the item's own
    // label, and the row must already exist.
    BOOL SetItemText(int item, int subItem, LPCSTR text)
    {
        LVITEMA i{};
        i.iSubItem = subItem;
        i.pszText = const_cast<LPSTR>(text);
        return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&i)));
    }
    CString GetItemText(int item, int subItem) const
    {
        // Holds at most 1023 characters and the terminator; longer text is cut. Zeroing it makes a
        // failed read return an empty string.
        char text[1024] = {};
        LVITEMA i{};
        i.iSubItem = subItem;
        i.pszText = text;
        i.cchTextMax = sizeof text;
        SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&i));
        return CString(text);
    }
    BOOL DeleteItem(int item) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(item))); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    // `order` lists column indexes from left to right: {2, 0, 1} shows column 2 first. `count`
    // must match the number of entries.
    BOOL SetColumnOrderArray(int count, int* order)
    {
        return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNORDERARRAY, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(order)));
    }
    HWND GetHeaderCtrl() const { return reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER)); }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
    // Counts only fully visible rows in list or report view; in the icon views the reply is the
    // total number of items.
    int GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
    BOOL Scroll(int dx, int dy) { return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(dx), static_cast<LPARAM>(dy))); }
    UINT GetItemState(int item, UINT mask) const
    {
        return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
    }
    // Only the bits in `mask` change, so state 0 with mask LVIS_SELECTED deselects and leaves the
    // focus alone. Item -1 applies the change to every item.
    BOOL SetItemState(int item, UINT state, UINT mask)
    {
        LVITEMA i{};
        i.state = state;
        i.stateMask = mask;
        return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&i)));
    }
    // The list must have the keyboard focus before this is called, or no edit box opens.
    HWND EditLabel(int item) { return reinterpret_cast<HWND>(SendMessage(LVM_EDITLABELA, static_cast<WPARAM>(item))); }
    // The item's rectangle of the kind (LVIR_BOUNDS, LVIR_ICON, LVIR_LABEL) in client coordinates.
    BOOL GetItemRect(int item, RECT* rect, UINT code) const
    {
        if (!rect)
            return FALSE;
        // The message reads the wanted kind from `left` and then overwrites the whole rectangle,
        // so this must come before the send.
        rect->left = static_cast<LONG>(code);
        return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
    }
    // The next item after `start` (-1: from the first) with the state flags (LVNI_…), or -1.
    int GetNextItem(int start, UINT flags) const
    {
        return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(start), static_cast<LPARAM>(flags)));
    }
    // The caller sets `c->mask`, plus the text buffer and its size when it wants the heading.
    BOOL GetColumn(int column, LVCOLUMNA* c) const
    {
        return static_cast<BOOL>(SendMessage(LVM_GETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(c)));
    }
    int GetColumnWidth(int column) const { return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column))); }
    // `order` must have room for `count` entries, and `count` should be the number of columns.
    BOOL GetColumnOrderArray(int* order, int count) const
    {
        return static_cast<BOOL>(SendMessage(LVM_GETCOLUMNORDERARRAY, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(order)));
    }
    // The owner-drawn row's drawing, called by the framework for WM_DRAWITEM of its own window.
    virtual void DrawItem(DRAWITEMSTRUCT*) {}
};
