#include "kvgui/Controls/KVListBox.h"

#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVListTemplates.h"
#include "kvgui/Controls/KVScrollBar.h"

#include <algorithm>

// Draws a system list box in its own colours and font and keeps up to two skinned scroll bars in
// step with it. ApplyTemplate sets the control up in a fixed order, flags before bars, because the
// flags decide which bars may exist. Scroll messages of the own bars arrive in WindowProc and go
// through ScrollByOwnBar to the list; UpdateScrollBars carries the list's state back to the bars
// after erasing, resizing, a selection change or a vertical scroll. Drawing and colour requests
// come back from the parent through OnChildNotify.
IMPLEMENT_DYNCREATE(CKV_ListBox, CListBox)

CKV_ListBox::CKV_ListBox()
    : m_selectedTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT)), m_selectedBkColor(::GetSysColor(COLOR_HIGHLIGHT))
{
}

CKV_ListBox::~CKV_ListBox()
{
    // Font and brush belong to this object; whoever gets the brush from GetBackgroundBrush must
    // not delete it.
    if (m_font)
        ::DeleteObject(m_font);
    if (m_bkBrush)
        ::DeleteObject(m_bkBrush);
}

void CKV_ListBox::PreSubclassWindow()
{
    if (HWND self = GetSafeHwnd()) {
        const LONG_PTR style = ::GetWindowLongPtrA(self, GWL_STYLE);
        ::SetWindowLongPtrA(self, GWL_STYLE, style | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
    }
}

bool CKV_ListBox::ApplyTemplate(CWnd* dialog, int id, const ListBoxTemplate* t)
{
    if (!dialog || !t)
        return true;
    const DWORD o = t->options;
    if ((o & KVL_OPT_SUBCLASS) && !SubclassDlgItem(static_cast<UINT>(id), dialog))
        return false;
    if (o & KVL_OPT_CREATE) {
        if (!Create(t->style | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, t->rect, dialog, static_cast<UINT>(id)))
            return false;
        PreSubclassWindow();
    }
    // Has to run before the bars are made: CreateOwnScrollBar tests the stored m_flags, while the
    // checks below test the record's flags. Without KVL_OPT_INIT a bar the stored flags do not
    // name is skipped and still counts as success.
    if (o & KVL_OPT_INIT)
        SetFlags(t->flags);
    if ((o & KVL_OPT_MOVEWINDOW) && GetSafeHwnd())
        SetWindowPos(nullptr, t->rect.left, t->rect.top, t->rect.right - t->rect.left, t->rect.bottom - t->rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (o & KVL_OPT_SETCOLOR)
        SetColors(t->textColor, t->backgroundColor, t->selectedTextColor, t->backgroundSelectedColor);
    if (o & KVL_OPT_SETFONT)
        SetFont(t->font);
    // Only the low 16 bits count: 0x10012 sets a height of 0x12, that is 18 pixels.
    if ((o & KVL_OPT_SETITEMHEIGHT) && GetSafeHwnd())
        SetItemHeight(0, static_cast<UINT>(t->itemHeight & 0xFFFF));
    if (o & KVL_OPT_HIDE_SCROLLBARS)
        HideScrollBars();
    // A bar that fails ends the call with false, but the list box and the settings already applied
    // stay as they are.
    if (o & KVL_OPT_KVSCROLLBARS) {
        if ((t->flags & KVL_FLG_KV_VSCROLLBAR) && !CreateOwnScrollBar(true, t->vScrollBar))
            return false;
        if ((t->flags & KVL_FLG_KV_HSCROLLBAR) && !CreateOwnScrollBar(false, t->hScrollBar))
            return false;
    }
    return true;
}

bool CKV_ListBox::SetFlags(DWORD flags)
{
    m_flags = flags;
    // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE, where WindowProc gives the frame's
    // space to the client area if an own bar is flagged.
    if (GetSafeHwnd())
        ::SetWindowPos(GetSafeHwnd(), nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

void CKV_ListBox::SetColors(COLORREF text, COLORREF background, COLORREF selectedText, COLORREF selectedBackground)
{
    m_textColor = text;
    m_bkColor = background;
    m_selectedTextColor = selectedText;
    m_selectedBkColor = selectedBackground;
    // Dropping the brush makes Brush() build one in the new colour at its next use. A handle
    // fetched earlier through GetBackgroundBrush is invalid from here on.
    if (m_bkBrush) {
        ::DeleteObject(m_bkBrush);
        m_bkBrush = nullptr;
    }
}

bool CKV_ListBox::SetFont(const LOGFONTA& font)
{
    // The new font is made first, so a failure leaves the old one in use.
    HFONT made = ::CreateFontIndirectA(&font);
    if (!made)
        return false;
    if (m_font)
        ::DeleteObject(m_font);
    m_font = made;
    return true;
}

HBRUSH CKV_ListBox::Brush()
{
    if (!m_bkBrush)
        m_bkBrush = ::CreateSolidBrush(m_bkColor);
    return m_bkBrush;
}

bool CKV_ListBox::HideScrollBars()
{
    HWND self = GetSafeHwnd();
    if (!self)
        return false;
    ::InitializeFlatSB(self);
    // Works from the stored flags, so SetFlags has to come first; a direction without its flag
    // keeps its system bar enabled.
    if (m_flags & KVL_FLG_KV_VSCROLLBAR)
        ::FlatSB_EnableScrollBar(self, SB_VERT, ESB_DISABLE_BOTH);
    if (m_flags & KVL_FLG_KV_HSCROLLBAR)
        ::FlatSB_EnableScrollBar(self, SB_HORZ, ESB_DISABLE_BOTH);
    return true;
}

RECT CKV_ListBox::BarPlace(bool vertical) const
{
    RECT r{};
    HWND self = GetSafeHwnd();
    ::GetWindowRect(self, &r);
    // The bars are children of the list's parent, so the screen rectangle is turned into that
    // window's coordinates, both corners at once.
    if (HWND parent = ::GetParent(self))
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    // The bars lie outside the list. For a list at (10, 20)-(110, 220) the vertical bar starts at
    // x = 110 and the horizontal one takes (10, 220)-(110, 235).
    if (vertical)
        return RECT{r.right, r.top, r.right + ::GetSystemMetrics(SM_CXVSCROLL), r.bottom};
    return RECT{r.left, r.bottom, r.right, r.bottom + kHorizontalBarHeight};
}

bool CKV_ListBox::CreateOwnScrollBar(bool vertical, const ScrollBarTemplate* t)
{
    HWND self = GetSafeHwnd();
    HWND parentWindow = self ? ::GetParent(self) : nullptr;
    if (!parentWindow || !t)
        return false;
    // A direction that is not flagged is no error: nothing is made and the answer is true.
    if (!(m_flags & (vertical ? KVL_FLG_KV_VSCROLLBAR : KVL_FLG_KV_HSCROLLBAR)))
        return true;
    CWnd* dialog = CWnd::FromHandle(parentWindow);
    // Works on a copy so that the shared record keeps its options and rectangle. The bar is always
    // created here, never attached to an existing dialog item, and its place comes from the list.
    ScrollBarTemplate copy = *t;
    copy.options = (copy.options & ~static_cast<DWORD>(KVSB_OPT_SUBCLASS)) | KVSB_OPT_CREATE;
    copy.rect = BarPlace(vertical);
    if (!vertical)
        copy.style = WS_CHILD | WS_VISIBLE | SBS_TOPALIGN;
    auto bar = std::make_unique<CKV_ScrollBar>();
    // The bar is the dialog's child, but its scroll messages go to the list box.
    bar->SetOwner(this);
    // The bar is stored even if ApplyTemplate fails, so users of the pointer must also test its
    // window handle. It has to be stored before UpdateScrollBars, which looks it up in the member.
    const bool ok = bar->ApplyTemplate(dialog, GetFreeDialogItemId(parentWindow), &copy);
    (vertical ? m_vScrollBar : m_hScrollBar) = std::move(bar);
    if (ok)
        UpdateScrollBars();
    return ok;
}

CKV_ScrollBar* CKV_ListBox::GetOwnScrollBar(bool vertical) const
{
    return vertical ? m_vScrollBar.get() : m_hScrollBar.get();
}

namespace {

// Gives the bar the range, page and position unless it has them already: a bar that repaints
// for nothing would have the list erase, and so update it, again.
void ListBoxSetBarInfo(CKV_ScrollBar* bar, SCROLLINFO& info)
{
    SCROLLINFO current{};
    current.cbSize = sizeof current;
    if (bar->GetScrollInfo(&current, SIF_RANGE | SIF_PAGE | SIF_POS) && current.nMin == info.nMin &&
        current.nMax == info.nMax && current.nPage == info.nPage && current.nPos == info.nPos)
        return;
    bar->SetScrollInfo(&info, true);
}

} // namespace

void CKV_ListBox::UpdateScrollBars()
{
    HWND self = GetSafeHwnd();
    if (!self)
        return;
    RECT client{};
    ::GetClientRect(self, &client);
    // The vertical bar counts in items, the horizontal one below in pixels.
    if ((m_flags & KVL_FLG_KV_VSCROLLBAR) && m_vScrollBar && m_vScrollBar->GetSafeHwnd()) {
        const int count = GetCount();
        const int top = std::max(0, GetTopIndex());
        // An item height of 0 (a template's low 16 bits) counts as a page of one line.
        const int itemHeight = count > 0 ? GetItemHeight(top) : 0;
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = count - 1;
        // Whole lines only: a client height of 200 with items of 16 gives a page of 12.
        info.nPage = itemHeight > 0 ? static_cast<UINT>((client.bottom - client.top) / itemHeight) : 1u;
        info.nPos = top;
        ListBoxSetBarInfo(m_vScrollBar.get(), info);
    }
    if ((m_flags & KVL_FLG_KV_HSCROLLBAR) && m_hScrollBar && m_hScrollBar->GetSafeHwnd()) {
        HDC dc = ::GetDC(self);
        // Widths are measured in the font DrawItem uses; another font would give a wrong scroll
        // range.
        HGDIOBJ old = m_font ? ::SelectObject(dc, m_font) : nullptr;
        int widest = 0;
        char text[256];
        for (int i = 0, n = GetCount(); i < n; ++i) {
            // The buffer holds 255 characters and the closing zero. Longer texts are passed over
            // and do not widen the range, and DrawItem leaves them blank too.
            if (GetTextLen(i) >= static_cast<int>(sizeof text))
                continue;
            const int length = static_cast<int>(::SendMessageA(self, LB_GETTEXT, static_cast<WPARAM>(i),
                                                               reinterpret_cast<LPARAM>(text)));
            SIZE size{};
            if (length > 0 && ::GetTextExtentPoint32A(dc, text, length, &size))
                widest = std::max(widest, static_cast<int>(size.cx));
        }
        if (old)
            ::SelectObject(dc, old);
        ::ReleaseDC(self, dc);
        // This method runs at every erase, so an unchanged extent is not set again.
        if (GetHorizontalExtent() != widest)
            SetHorizontalExtent(widest);
        SCROLLINFO current{};
        current.cbSize = sizeof current;
        // The bar itself holds the sideways position, so it is read back and kept; the vertical
        // position comes from the list's top index instead.
        m_hScrollBar->GetScrollInfo(&current, SIF_POS);
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = widest;
        info.nPage = static_cast<UINT>(client.right - client.left);
        info.nPos = current.nPos;
        ListBoxSetBarInfo(m_hScrollBar.get(), info);
    }
}

void CKV_ListBox::PlaceBars()
{
    for (bool vertical : {true, false}) {
        CKV_ScrollBar* bar = GetOwnScrollBar(vertical);
        if (!bar || !bar->GetSafeHwnd())
            continue;
        const RECT r = BarPlace(vertical);
        bar->MoveWindow(&r, TRUE);
    }
}

void CKV_ListBox::ScrollByOwnBar(bool vertical, WORD code, WORD thumb)
{
    CKV_ScrollBar* bar = GetOwnScrollBar(vertical);
    if (!bar || !bar->GetSafeHwnd())
        return;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    bar->GetScrollInfo(&info, SIF_RANGE | SIF_PAGE | SIF_POS);
    // A list lower than one item yields a page of 0; at least 1 keeps the page steps moving.
    const int page = std::max(1, static_cast<int>(info.nPage));
    const int line = vertical ? 1 : kHorizontalLine;
    // Vertically the list's top index is the starting point, since the list can scroll without its
    // bar, for instance by keyboard.
    int position = vertical ? GetTopIndex() : info.nPos;
    switch (code) {
    case SB_LINEUP: position -= line; break;
    case SB_LINEDOWN: position += line; break;
    case SB_PAGEUP: position -= page; break;
    case SB_PAGEDOWN: position += page; break;
    case SB_TOP: position = info.nMin; break;
    case SB_BOTTOM: position = info.nMax; break;
    case SB_THUMBTRACK:
    // The thumb position comes from a 16-bit half of wParam, so it cannot exceed 65535.
    case SB_THUMBPOSITION: position = thumb; break;
    default: return;
    }
    // The last position still shows a full page: 100 items (maximum 99) and a page of 12 give 88,
    // showing items 88 to 99. With 5 items the sum is 4 - 12 + 1 = -7, and the minimum 0 is taken,
    // so nothing scrolls.
    const int last = std::max(info.nMin, info.nMax - page + 1);
    position = std::clamp(position, info.nMin, last);
    if (vertical) {
        SetTopIndex(position);
        // Reads the top index back, so the bar shows the position the list really took.
        UpdateScrollBars();
        return;
    }
    // The list scrolls its items sideways to the position. A thumb message comes from a bar that
    // has moved already; for the other codes the bar is moved here.
    CListBox::WindowProc(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position),
                         reinterpret_cast<LPARAM>(bar->GetSafeHwnd()));
    if (code != SB_THUMBTRACK && code != SB_THUMBPOSITION && position != info.nPos)
        bar->SetScrollPos(position, true);
}

void CKV_ListBox::DrawItem(DRAWITEMSTRUCT* item)
{
    // An item number of -1, which the system sends for an empty list, has nothing to draw.
    if (!item || !item->hDC || static_cast<int>(item->itemID) < 0)
        return;
    HDC dc = item->hDC;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    // Only the part of the item inside the client area is drawn.
    RECT client{};
    RECT area{};
    ::GetClientRect(GetSafeHwnd(), &client);
    if (!::IntersectRect(&area, &item->rcItem, &client))
        return;
    HBRUSH brush = ::CreateSolidBrush(selected ? m_selectedBkColor : m_bkColor);
    ::FillRect(dc, &area, brush);
    ::DeleteObject(brush);
    char text[256] = {};
    const int index = static_cast<int>(item->itemID);
    // A text that does not fit leaves the buffer empty, so only the background appears.
    if (GetTextLen(index) < static_cast<int>(sizeof text))
        ::SendMessageA(GetSafeHwnd(), LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    const COLORREF oldText = ::SetTextColor(dc, selected ? m_selectedTextColor : m_textColor);
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = m_font ? ::SelectObject(dc, m_font) : nullptr;
    // The text is laid out in the whole item rectangle, not the clipped one; otherwise the line of
    // a partly visible item would be centred in the wrong place.
    RECT r = item->rcItem;
    ::DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (oldFont)
        ::SelectObject(dc, oldFont);
    ::SetBkMode(dc, oldMode);
    ::SetTextColor(dc, oldText);
}

BOOL CKV_ListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_DRAWITEM:
        DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        *result = TRUE;
        return TRUE;
    // The returned brush stays the list box's own, which is why it is kept in a member and not
    // made for each request.
    case WM_CTLCOLORLISTBOX: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, m_textColor);
        ::SetBkColor(dc, m_bkColor);
        *result = reinterpret_cast<LRESULT>(Brush());
        return TRUE;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) == LBN_SELCHANGE) {
            // Moving the selection can scroll the list, so the bar is brought up to date here.
            UpdateScrollBars();
            // The flag keeps the change with the list box (skin files depend on the value).
            *result = 0;
            return (m_flags & KVL_FLG_REFLECT_TO_PARENT) ? TRUE : FALSE;
        }
        return FALSE;
    default:
        return CListBox::OnChildNotify(message, wParam, lParam, result);
    }
}

LRESULT CKV_ListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(&client);
        ::FillRect(reinterpret_cast<HDC>(wParam), &client, Brush());
        // Changes that make the list erase reach the bars this way. ListBoxSetBarInfo skips equal
        // values, which stops a repainting bar and an erasing list from setting each other off
        // endlessly.
        UpdateScrollBars();
        return 1;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
        CKV_ScrollBar* bar = GetOwnScrollBar(message == WM_VSCROLL);
        // The frame's own bars send a null lParam and go on to the base class. ScrollByOwnBar
        // hands its sideways message to the base class directly, because sent through here it
        // would carry the bar's handle and be caught again.
        if (lParam && bar && reinterpret_cast<HWND>(lParam) == bar->GetSafeHwnd()) {
            ScrollByOwnBar(message == WM_VSCROLL, LOWORD(wParam), HIWORD(wParam));
            return 0;
        }
        break;
    }
    case WM_SIZE:
        // The bars lie outside the list and do not follow its size by themselves; their page then
        // changes with the new client area.
        PlaceBars();
        UpdateScrollBars();
        break;
    case WM_NCCALCSIZE:
        // The own bars replace the frame's: the client area fills the window.
        if (m_flags & (KVL_FLG_KV_VSCROLLBAR | KVL_FLG_KV_HSCROLLBAR))
            return 0;
        break;
    default:
        break;
    }
    return CListBox::WindowProc(message, wParam, lParam);
}
