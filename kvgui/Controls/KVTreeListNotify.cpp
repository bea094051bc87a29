// The tree list's notification channel, label editing, sorting, focus and header notifications.
#include "kvgui/Controls/KVTreeListCtrl.h"

#include "kvgui/Skin/KVFlagVocabulary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kEditMaxWidth = 150;
constexpr int kCallbackBufferKVTreeListNotify = 1024;

struct ListenerEvent {
    UINT mask; // 0: listeners with mask 0 only
    UINT guard;
};

// The mask bit of each code, and the guard bit that keeps its fan-out from nesting.
ListenerEvent EventOf(UINT code)
{
    switch (code) {
    case TLCN_DRAGCURSOR: return {0x1, 0x1};
    case TLCN_DROPOUTSIDE: return {0x2, 0x2};
    case TLCN_ITEMSMOVED: return {0x400, 0x400};
    case TLCN_ITEMDROPPING: return {0x800, 0x800};
    case TLCN_SELCHANGED: return {0x1000, 0x1000};
    case TLCN_RESERVED1: return {0x40000, 0x40000};
    case TLCN_ITEMSREMOVED: return {0x10000, 0x10000};
    case TLCN_LABELEDITED: return {0, 0x8000};
    case TLCN_COLUMNCLICK: return {0, 0x20000};
    case TLCN_HOVER: return {0, 0x80000000}; // not while the focus fan-out runs
    default: break;
    }
    if (code >= TLCN_LBUTTONDOWN && code <= TLCN_ITEMEXPANDED)
        return {0x4u << (code - TLCN_LBUTTONDOWN), 0x4u << (code - TLCN_LBUTTONDOWN)};
    if (code >= TLCN_LAYOUTMODE && code <= TLCN_SIZES)
        return {0x2000u << (code - TLCN_LAYOUTMODE), 0x2000u << (code - TLCN_LAYOUTMODE)};
    if (code >= TLCN_DELETEREQUEST && code <= TLCN_ITEMCHECKED)
        return {0x80000u << (code - TLCN_DELETEREQUEST), 0x80000u << (code - TLCN_DELETEREQUEST)};
    if (code == TLCN_CURSORQUERY || code == TLCN_HASCHILDREN)
        return {0x800000u << (code - TLCN_CURSORQUERY), 0x800000u << (code - TLCN_CURSORQUERY)};
    if (code >= TLCN_RESERVED2 && code <= TLCN_ITEMSIZE)
        return {0x2000000u << (code - TLCN_RESERVED2), 0x2000000u << (code - TLCN_RESERVED2)};
    if (code >= TLCN_BEFORECHECK && code <= TLCN_FOCUS)
        return {0x20000000u << (code - TLCN_BEFORECHECK), 0x20000000u << (code - TLCN_BEFORECHECK)};
    return {0, 0};
}

// ASCII case folding over UTF-8 bytes.
int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca + 32);
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb + 32);
        if (ca != cb || !ca)
            return ca - cb;
    }
}

} // namespace

struct SortParams {
    bool ascending = true;
    bool recursive = false;
    int column = 0;
    KVTLCompareFunc compare = nullptr;
    KVTLTextCallback callback = nullptr;
    bool byColumn = false;
};

LRESULT CKVTreeListCtrlListenerAccu::FireTreeList(CKV_Sender* s, UINT code, LPARAM lp, bool* called)
{
    const ListenerEvent ev = EventOf(code);
    LRESULT answer = 0;
    *called = false;
    if (ev.guard == 0)
        return 0;
    auto msg = reinterpret_cast<TLCNMessage*>(lp);
    Dispatch<CKVTreeListCtrlListener>(m_guard, ev.guard, ev.mask, [&](CKVTreeListCtrlListener* l) {
        *called = true;
        switch (code) {
        case TLCN_DRAGCURSOR: answer = reinterpret_cast<LRESULT>(l->OnTreeListDragCursor(s, msg)); break;
        case TLCN_DROPOUTSIDE: l->OnTreeListDropOutside(s, msg); break;
        case TLCN_LBUTTONDOWN: l->OnTreeListLButtonDown(s, msg); break;
        case TLCN_RBUTTONDOWN: l->OnTreeListRButtonDown(s, msg); break;
        case TLCN_LBUTTONUP: l->OnTreeListLButtonUp(s, msg); break;
        case TLCN_RBUTTONUP: l->OnTreeListRButtonUp(s, msg); break;
        case TLCN_LBUTTONDBLCLK: l->OnTreeListLButtonDblClk(s, msg); break;
        case TLCN_RBUTTONDBLCLK: l->OnTreeListRButtonDblClk(s, msg); break;
        case TLCN_ITEMCOLLAPSED: l->OnTreeListItemCollapsed(s, msg); break;
        case TLCN_ITEMEXPANDED: l->OnTreeListItemExpanded(s, msg); break;
        case TLCN_RESERVED1: l->OnTreeListReserved1(s); break;
        case TLCN_SELCHANGED: l->OnTreeListSelectionChanged(s, static_cast<int>(lp)); break;
        case TLCN_LAYOUTMODE: l->OnTreeListLayoutModeChanged(s); break;
        case TLCN_SIZES: l->OnTreeListSizesChanged(s, static_cast<int>(lp)); break;
        case TLCN_ITEMSREMOVED: l->OnTreeListItemsRemoved(s, msg); break;
        case TLCN_DELETEREQUEST: l->OnTreeListDeleteRequest(s, msg); break;
        case TLCN_DRAWBACKGROUND: l->OnTreeListDrawBackground(s, reinterpret_cast<TLCNDraw*>(lp)); break;
        case TLCN_DRAWITEM: l->OnTreeListDrawItem(s, reinterpret_cast<TLCNDraw*>(lp)); break;
        case TLCN_ITEMCHECKED: l->OnTreeListItemChecked(s, reinterpret_cast<HTREEITEM>(lp)); break;
        case TLCN_ITEMSMOVED: l->OnTreeListItemsMoved(s, msg); break;
        case TLCN_CURSORQUERY:
            answer = reinterpret_cast<LRESULT>(l->OnTreeListCursorQuery(s, reinterpret_cast<POINT*>(lp)));
            break;
        case TLCN_HASCHILDREN: answer = l->OnTreeListHasChildrenQuery(s, reinterpret_cast<HTREEITEM>(lp)); break;
        case TLCN_RESERVED2: l->OnTreeListReserved2(s, lp); break;
        case TLCN_KEYEVENT: l->OnTreeListKeyEvent(s, reinterpret_cast<TLCNKey*>(lp)); break;
        case TLCN_RESIZED: l->OnTreeListResized(s); break;
        case TLCN_ITEMSIZE: answer = l->OnTreeListItemSizeQuery(s, reinterpret_cast<TLCNSize*>(lp)); break;
        case TLCN_ITEMDROPPING: l->OnTreeListItemDropping(s, msg); break;
        case TLCN_BEFORECHECK: l->OnTreeListBeforeCheck(s); break;
        case TLCN_ZONESCROLLED: l->OnTreeListZoneScrolled(s, static_cast<int>(lp)); break;
        case TLCN_FOCUS: l->OnTreeListFocusChanged(s, static_cast<int>(lp)); break;
        case TLCN_LABELEDITED: l->OnTreeListLabelEdited(s, msg); break;
        case TLCN_COLUMNCLICK: l->OnTreeListColumnClicked(s, reinterpret_cast<NMHEADERA*>(lp)); break;
        case TLCN_HOVER: l->OnTreeListHover(s, reinterpret_cast<HTREEITEM>(lp)); break;
        default: break;
        }
        return true;
    });
    return answer;
}

LRESULT CKVTreeListCtrl::Notify(UINT code, LPARAM lParam)
{
    LRESULT result = 0;
    if (!(m_exStyle & KVTVX_DISABLE_WINDOWS_MESSAGES) && m_notifyMsg > 0 && m_notifyWnd)
        result = ::SendMessageA(m_notifyWnd, static_cast<UINT>(m_notifyMsg), code, lParam);
    if (m_exStyle & KVTVX_USE_LISTENER_CALLBACKS) {
        CKV_Sender sender(static_cast<CKVTreeListBase*>(this), m_hWnd ? GetDlgCtrlID() : 0);
        bool called = false;
        const LRESULT answer = FireTreeList(&sender, code, lParam, &called);
        if (called)
            result = answer;
    }
    return result;
}

LRESULT CKVTreeListCtrl::NotifyRecord(UINT code, HTREEITEM item, const POINT* screenPoint, LPARAM extra, LPARAM value)
{
    if (m_notifyMsg < 1 || !m_notifyWnd)
        return 0;
    TLCNMessage record;
    record.extra = extra;
    record.count = item ? 1 : 0;
    record.items = item ? &item : nullptr;
    record.value = value;
    POINT p{-1, -1};
    if (screenPoint) {
        p = *screenPoint;
    } else {
        if (item && !IsSpecial(item))
            p = POINT{Element(item)->rect.left, Element(item)->rect.top};
        if (m_hWnd)
            ::ClientToScreen(m_hWnd, &p);
    }
    record.x = p.x;
    record.y = p.y;
    m_messageData.value = extra;
    return Notify(code, reinterpret_cast<LPARAM>(&record));
}

LRESULT CKVTreeListCtrl::NotifyGated(UINT code, LPARAM lParam)
{
    if (m_notifyMsg < 1 || !m_notifyWnd)
        return 0;
    return Notify(code, lParam);
}

BOOL CKVTreeListCtrl::SetNotify(UINT message, CWnd* window)
{
    m_notifyMsg = static_cast<int>(message);
    if (window)
        m_notifyWnd = window->m_hWnd;
    return TRUE;
}

void CKVTreeListCtrl::RebuildDragList()
{
    m_dragItems.clear();
    m_dragPossible = false;
    for (HTREEITEM h = GetSelectedItem(); h; h = GetNextSelectedItem(h)) {
        m_dragItems.push_back(h);
        m_dragPossible = m_dragPossible || (Element(h)->state & 0x10);
    }
    m_dragList.count = static_cast<int>(m_dragItems.size());
    m_dragList.items = m_dragItems.empty() ? nullptr : m_dragItems.data();
    m_dropPlace = nullptr;
    m_markerDrawn = false;
}

LRESULT CKVTreeListCtrl::OnSetFocus(WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = DefWindowProc(WM_SETFOCUS, wParam, lParam);
    NotifyGated(TLCN_FOCUS, 1);
    return r;
}

LRESULT CKVTreeListCtrl::OnKillFocus(WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = DefWindowProc(WM_KILLFOCUS, wParam, lParam);
    NotifyGated(TLCN_FOCUS, 0);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Label editing

CKV_LabelDlg* CKVTreeListCtrl::EditLabel(HTREEITEM item, LPCSTR text, const RECT* rect)
{
    if (!CheckItem(item))
        return nullptr;
    EnsureVisible(item);
    RECT r{};
    if (rect) {
        r = *rect;
    } else {
        GetItemRect(item, &r, FALSE);
        ::OffsetRect(&r, m_rects.item.left, m_rects.item.top);
    }
    r.right = std::min<LONG>(r.right, r.left + kEditMaxWidth);
    auto* dlg = new CKV_LabelDlg;
    dlg->AddListener(static_cast<CKV_LabelDlgListener*>(this));
    m_labelDlgs.push_back(dlg);
    if (!dlg->Create(Element(item), text ? text : Element(item)->text, &r, this, WS_CHILD | WS_VISIBLE,
                     WS_EX_CONTROLPARENT)) {
        m_labelDlgs.erase(std::remove(m_labelDlgs.begin(), m_labelDlgs.end(), dlg), m_labelDlgs.end());
        delete dlg;
        return nullptr;
    }
    return dlg;
}

void CKVTreeListCtrl::OnLabelDlgClosed(CKV_Sender* sender)
{
    auto* dlg = static_cast<CKV_LabelDlg*>(sender->sender);
    const auto it = std::find(m_labelDlgs.begin(), m_labelDlgs.end(), dlg);
    if (it == m_labelDlgs.end())
        return;
    m_labelDlgs.erase(it);
    if (dlg->GetState() & CKV_LabelDlg::kCancelled)
        return;
    const HTREEITEM item = Handle(static_cast<TreeElement*>(dlg->GetItem()));
    NotifyRecord(TLCN_LABELEDITED, item, nullptr, reinterpret_cast<LPARAM>(dlg->GetText().c_str()),
                 reinterpret_cast<LPARAM>(item));
}

// ---------------------------------------------------------------------------------------------
// Sorting

void CKVTreeListCtrl::SortList(TreeElement* parent, const SortParams& params)
{
    const int n = parent->children.count;
    if (n < 2)
        return;
    struct Entry {
        TreeElement* e;
        std::string text;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(n));
    for (TreeElement* c = FirstChild(parent); c; c = NextSibling(c))
        entries.push_back({c, {}});
    if (params.byColumn && !params.compare) {
        char key[16];
        std::snprintf(key, sizeof key, "%d", params.column);
        std::vector<char> buffer(kCallbackBufferKVTreeListNotify);
        for (Entry& entry : entries) {
            buffer[0] = 0;
            UINT format = DT_NOPREFIX;
            if (entry.e->data)
                params.callback(entry.e->data, buffer.data(), kCallbackBufferKVTreeListNotify, key, &format);
            buffer[kCallbackBufferKVTreeListNotify - 1] = 0;
            entry.text = buffer.data();
        }
    }
    auto cmp = [&](const Entry& a, const Entry& b) -> int {
        if (!params.byColumn)
            return CompareNoCase(a.e->text, b.e->text);
        if (params.compare)
            return params.compare(a.e->data, b.e->data, params.column);
        return CompareNoCase(a.text.c_str(), b.text.c_str());
    };
    // Items without data have nothing to compare by: they go after all others, which keeps the
    // order strict and weak.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (params.byColumn && (!a.e->data || !b.e->data))
            return a.e->data && !b.e->data;
        const int c = cmp(a, b);
        return params.ascending ? c < 0 : c > 0;
    });
    InitList(&parent->children);
    for (Entry& entry : entries)
        PushTail(&parent->children, &entry.e->link);
}

BOOL CKVTreeListCtrl::SortChildrenEx(HTREEITEM item, BOOL ascending, BOOL recursive, LPARAM)
{
    if (item && IsSpecial(item) && item != TVI_ROOT) {
        ReportError(E_POINTER);
        return FALSE;
    }
    SortParams params;
    params.ascending = ascending != FALSE;
    auto sortBelow = [&](auto& self, TreeElement* e) -> void {
        SortList(e, params);
        if (!recursive)
            return;
        for (TreeElement* c = FirstChild(e); c; c = NextSibling(c))
            if (c->children.count > 0)
                self(self, c);
    };
    sortBelow(sortBelow, ParentElement(item));
    Relayout();
    Repaint();
    return TRUE;
}

BOOL CKVTreeListCtrl::SortChildren(HTREEITEM item, BOOL ascending, BOOL recursive)
{
    return SortChildrenEx(item, ascending, recursive, 0);
}

void CKVTreeListCtrl::SortByColumnBelow(TreeElement* item, const SortParams& params)
{
    for (TreeElement* c = FirstChild(item); c; c = NextSibling(c)) {
        TreeElement* first = FirstChild(c);
        if (!first || !first->data)
            continue;
        SortList(c, params);
        if (params.recursive)
            SortByColumnBelow(c, params);
    }
}

BOOL CKVTreeListCtrl::SortChildrenByColumnEx(HTREEITEM item, int column, BOOL ascending, BOOL recursive,
                                             KVTLCompareFunc compare)
{
    if (!compare && !m_textCallback)
        return FALSE;
    if (item && IsSpecial(item) && item != TVI_ROOT) {
        ReportError(E_POINTER);
        return FALSE;
    }
    SortParams params;
    params.ascending = ascending != FALSE;
    params.recursive = recursive != FALSE;
    params.column = column;
    params.compare = compare;
    params.callback = m_textCallback;
    params.byColumn = true;
    SortByColumnBelow(ParentElement(item), params);
    Relayout();
    Repaint();
    return TRUE;
}

BOOL CKVTreeListCtrl::SortChildrenByColumn(HTREEITEM item, int column, BOOL ascending, BOOL recursive)
{
    return SortChildrenByColumnEx(item, column, ascending, recursive, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Header notifications

BOOL CKVTreeListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    CHeadCtrlEx* header = GetHeaderCtrl();
    if (!hdr || !header || hdr->hwndFrom != header->m_hWnd || hdr->idFrom != kHeaderId)
        return CWnd::OnNotify(wParam, lParam, result);
    *result = OnHeaderNotify(hdr);
    return TRUE;
}

LRESULT CKVTreeListCtrl::OnHeaderNotify(NMHDR* hdr)
{
    CHeadCtrlEx* header = GetHeaderCtrl();
    auto* nm = reinterpret_cast<NMHEADERA*>(hdr);
    auto orderOf = [&](int index) {
        HDITEMA item{};
        item.mask = HDI_ORDER;
        return header->GetItem(index, &item) ? item.iOrder : -1;
    };
    switch (hdr->code) {
    case HDN_BEGINDRAG: {
        const int order = orderOf(nm->iItem);
        return (order == 0 || order == 1) ? 1 : 0;
    }
    case HDN_ENDDRAG: {
        if (!(m_style & KVTV_HEADERCTRL))
            return 0;
        Repaint();
        Relayout();
        const int from = orderOf(nm->iItem);
        if (from == 0 || from == 1)
            return 1;
        POINT p{};
        ::GetCursorPos(&p);
        header->ScreenToClient(&p);
        int over = -1;
        const int count = header->GetItemCount();
        for (int order = 0; order < count; ++order) {
            RECT r{};
            if (header->GetItemRect(header->OrderToIndex(order), &r) && ::PtInRect(&r, p))
                over = order;
        }
        return (over == 0 || over == 1) ? 1 : 0;
    }
    case HDN_BEGINTRACK: return orderOf(nm->iItem) == 0 ? 1 : 0;
    case HDN_TRACK: Repaint(); return 0;
    case HDN_ITEMCHANGED:
        Repaint();
        Relayout();
        return 0;
    case HDN_ITEMCLICK:
        if (m_style & KVTV_HEADERCTRL)
            Notify(TLCN_COLUMNCLICK, reinterpret_cast<LPARAM>(nm));
        return 0;
    default: return 0;
    }
}
