#include "kvgui/Controls/KVTreeListCtrl.h"

#include "kvgui/Skin/KVDCLayer.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVScrollBar.h"
#include "platform/mfc/CWinApp.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinResource.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UINT kStateSettable = 0x1FA; // every state bit but shown (0x01) and expanded (0x04)

LOGFONTA ItemLogFont()
{
    LOGFONTA lf{};
    lf.lfHeight = -12; // 9 points at 96 dots per inch
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(lf.lfFaceName, "Arial");
    return lf;
}

// The number of bytes of text that fit in max bytes without splitting a UTF-8 sequence.
size_t Utf8Cut(const char* text, size_t max)
{
    const size_t length = std::strlen(text);
    if (length <= max)
        return length;
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Module functions

CKVTreeListBase* CreateTreeListCtrl(CWnd* parent, const RECT* rect, LPCSTR backgroundPath, LPCSTR highlightPath,
                                    UINT id, UINT stateBitmapId, UINT dragCursorId, UINT noDropCursorId)
{
    auto* control = new (std::nothrow)
        CKVTreeListCtrl(parent, backgroundPath, highlightPath, stateBitmapId, dragCursorId, noDropCursorId);
    if (!control)
        return nullptr;
    const RECT r = rect ? *rect : RECT{};
    // Double clicks expand items and press the scroll zones.
    LPCSTR className = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW));
    control->CWnd::CreateEx(0, className, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, parent ? parent->m_hWnd : nullptr,
                            id);
    return control;
}

BOOL DestroyTreeListCtrl(CKVTreeListBase* control)
{
    if (!control)
        return FALSE;
    if (control->m_hWnd)
        control->DestroyWindow();
    delete control;
    return TRUE;
}

BOOL TreeListPreTranslateMessage(MSG* msg)
{
    CWinApp* app = AfxGetApp();
    if (!msg || !app)
        return FALSE;
    return app->PreTranslateMessage(msg);
}

// ---------------------------------------------------------------------------------------------
// Construction

CKVTreeListCtrl::CKVTreeListCtrl(CWnd* parent, LPCSTR backgroundPath, LPCSTR highlightPath, UINT stateBitmapId,
                                 UINT dragCursorId, UINT noDropCursorId)
    : m_notifyWnd(parent ? parent->m_hWnd : nullptr), m_backgroundPath(backgroundPath ? backgroundPath : ""),
      m_highlightPath(highlightPath ? highlightPath : "")
{
    InitList(&m_root.children);
    m_root.state = 5;
    m_root.image = m_root.selectedImage = m_root.cachedWidth = m_root.cachedHeight = -1;
    HINSTANCE module = KVResourceModule();
    if (stateBitmapId) {
        auto list = std::make_unique<CImageList>();
        if (list->Create(module, MAKEINTRESOURCEA(stateBitmapId), 16, 4, 0xFF00FF))
            m_defaultStateImages = std::move(list);
    }
    SetImageList(nullptr, 3);
    m_font = std::make_unique<CFont>();
    const LOGFONTA lf = ItemLogFont();
    m_font->CreateFontIndirect(&lf);
    m_fontHeight = lf.lfHeight;
    if (dragCursorId)
        m_dragCursor = ::LoadCursorA(module, MAKEINTRESOURCEA(dragCursorId));
    if (noDropCursorId)
        m_noDropCursor = ::LoadCursorA(module, MAKEINTRESOURCEA(noDropCursorId));
    m_dragList.size = sizeof(TLCNDragList);
    m_wheelTime = ::timeGetTime();
}

CKVTreeListCtrl::~CKVTreeListCtrl()
{
    // An open editor would report to this object after it is gone.
    CancelLabelEdits();
    DeleteItem(TVI_ROOT);
    if (m_foregroundRegion)
        ::DeleteObject(m_foregroundRegion);
    if (m_paintBitmap)
        ::DeleteObject(m_paintBitmap);
    if (m_header && m_header->m_hWnd)
        m_header->DestroyWindow();
    for (CKV_Fader* fader : {m_vFader, m_hFader}) {
        if (fader && fader->m_hWnd)
            fader->DestroyWindow();
        delete fader;
    }
    m_vFader = m_hFader = nullptr;
    for (auto* bar : {&m_vBar, &m_hBar})
        if (*bar && (*bar)->m_hWnd)
            (*bar)->DestroyWindow();
    if (m_hWnd)
        DestroyWindow();
}

void CKVTreeListCtrl::CancelLabelEdits()
{
    while (!m_labelDlgs.empty()) {
        CKV_LabelDlg* dlg = m_labelDlgs.back();
        m_labelDlgs.pop_back();
        dlg->RemoveListener(static_cast<CKV_LabelDlgListener*>(this));
        dlg->Close(TRUE);
    }
}

BOOL CKVTreeListCtrl::DestroyWindow()
{
    // Before the focus leaves the edit field, which would accept the edit.
    CancelLabelEdits();
    return CWnd::DestroyWindow();
}

LRESULT CKVTreeListCtrl::OnDestroy(WPARAM wParam, LPARAM lParam)
{
    CancelLabelEdits();
    return DefWindowProc(WM_DESTROY, wParam, lParam);
}

BEGIN_MESSAGE_MAP(CKVTreeListCtrl, CWnd)
ON_MESSAGE(WM_DESTROY, OnDestroy)
ON_MESSAGE(WM_CREATE, OnCreate)
ON_MESSAGE(WM_SIZE, OnSize)
ON_MESSAGE(WM_PAINT, OnPaint)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
ON_MESSAGE(WM_SETFOCUS, OnSetFocus)
ON_MESSAGE(WM_KILLFOCUS, OnKillFocus)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
ON_MESSAGE(WM_RBUTTONDOWN, OnRButtonDown)
ON_MESSAGE(WM_RBUTTONUP, OnRButtonUp)
ON_MESSAGE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
ON_MESSAGE(WM_KEYUP, OnKeyUp)
ON_MESSAGE(WM_SYSKEYDOWN, OnSysKeyDown)
ON_MESSAGE(WM_SYSKEYUP, OnSysKeyUp)
ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
ON_MESSAGE(WM_TIMER, OnTimer)
ON_MESSAGE(WM_VSCROLL, OnVScroll)
ON_MESSAGE(WM_HSCROLL, OnHScroll)
END_MESSAGE_MAP()

LRESULT CKVTreeListCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CKVTreeListCtrl::ReportError(HRESULT code)
{
    std::memmove(m_errors + 1, m_errors, sizeof(m_errors) - sizeof(m_errors[0]));
    m_errors[0] = code;
}

HRESULT CKVTreeListCtrl::GetError(int index)
{
    if (index < 0 || index > 9)
        return E_FAIL;
    return m_errors[index];
}

bool CKVTreeListCtrl::IsSpecial(HTREEITEM item)
{
    return item == TVI_ROOT || item == TVI_FIRST || item == TVI_LAST || item == TVI_SORT;
}

bool CKVTreeListCtrl::CheckItem(HTREEITEM item)
{
    if (item && !IsSpecial(item))
        return true;
    ReportError(E_POINTER);
    return false;
}

void CKVTreeListCtrl::Relayout()
{
    m_layoutValid = false;
}

void CKVTreeListCtrl::Repaint()
{
    if (m_hWnd)
        InvalidateRect(&m_rects.item, FALSE);
}

// ---------------------------------------------------------------------------------------------
// Structure and navigation

TreeElement* CKVTreeListCtrl::ParentElement(HTREEITEM parent)
{
    return (!parent || parent == TVI_ROOT) ? &m_root : Element(parent);
}

TreeElement* CKVTreeListCtrl::NextSibling(TreeElement* e) const
{
    if (!e->parent)
        return nullptr;
    KVListNode* n = e->link.next;
    return n->next ? TreeElement::FromNode(n) : nullptr;
}

TreeElement* CKVTreeListCtrl::PrevSibling(TreeElement* e) const
{
    if (!e->parent)
        return nullptr;
    KVListNode* p = e->link.prev;
    return p->prev ? TreeElement::FromNode(p) : nullptr;
}

TreeElement* CKVTreeListCtrl::FirstChild(TreeElement* e) const
{
    return e->children.head->next ? TreeElement::FromNode(e->children.head) : nullptr;
}

TreeElement* CKVTreeListCtrl::LastChild(TreeElement* e) const
{
    return e->children.count > 0 ? TreeElement::FromNode(e->children.tailPrev) : nullptr;
}

bool CKVTreeListCtrl::IsChildOf(TreeElement* child, TreeElement* parent) const
{
    return child && child->parent == parent;
}

bool CKVTreeListCtrl::InSubtree(HTREEITEM item, TreeElement* top) const
{
    for (TreeElement* e = Element(item); e; e = e->parent)
        if (e == top)
            return true;
    return false;
}

HTREEITEM CKVTreeListCtrl::GetNextItem(HTREEITEM item, UINT code)
{
    switch (code) {
    case TVGN_ROOT: return GetRootItem();
    case TVGN_NEXT: return GetNextSiblingItem(item);
    case TVGN_PREVIOUS: return GetPrevSiblingItem(item);
    case TVGN_PARENT: return GetParentItem(item);
    case TVGN_CHILD: return GetChildItem(item);
    case TVGN_FIRSTVISIBLE: return GetFirstVisibleItem();
    case TVGN_NEXTVISIBLE: return GetNextVisibleItem(item);
    case TVGN_CARET: {
        for (HTREEITEM h = GetRootItem(); h;) {
            TreeElement* e = Element(h);
            if (e->state & 0x02)
                return h;
            // Depth first through all items, expanded or not.
            if (TreeElement* c = FirstChild(e)) {
                h = Handle(c);
                continue;
            }
            while (e && e != &m_root && !NextSibling(e))
                e = e->parent;
            h = (e && e != &m_root) ? Handle(NextSibling(e)) : nullptr;
        }
        return nullptr;
    }
    default: return nullptr;
    }
}

HTREEITEM CKVTreeListCtrl::GetChildItem(HTREEITEM item)
{
    if (!item) {
        ReportError(E_POINTER);
        return nullptr;
    }
    if (IsSpecial(item) && item != TVI_ROOT)
        return nullptr;
    return Handle(FirstChild(ParentElement(item)));
}

HTREEITEM CKVTreeListCtrl::GetNextSiblingItem(HTREEITEM item)
{
    if (!CheckItem(item))
        return nullptr;
    return Handle(NextSibling(Element(item)));
}

HTREEITEM CKVTreeListCtrl::GetPrevSiblingItem(HTREEITEM item)
{
    if (!CheckItem(item))
        return nullptr;
    return Handle(PrevSibling(Element(item)));
}

HTREEITEM CKVTreeListCtrl::GetParentItem(HTREEITEM item)
{
    if (!CheckItem(item))
        return nullptr;
    TreeElement* p = Element(item)->parent;
    return p == &m_root ? nullptr : Handle(p);
}

HTREEITEM CKVTreeListCtrl::GetRootItem()
{
    return Handle(FirstChild(&m_root));
}

HTREEITEM CKVTreeListCtrl::GetNextVisibleItem(HTREEITEM item)
{
    if (!item || (IsSpecial(item) && item != TVI_ROOT)) {
        ReportError(E_POINTER);
        return nullptr;
    }
    if (item == TVI_ROOT)
        return GetRootItem();
    TreeElement* e = Element(item);
    if ((e->state & 0x04) && e->children.count > 0)
        return Handle(FirstChild(e));
    for (; e && e != &m_root; e = e->parent)
        if (TreeElement* n = NextSibling(e))
            return Handle(n);
    return nullptr;
}

HTREEITEM CKVTreeListCtrl::GetPrevVisibleItem(HTREEITEM item)
{
    if (!item || (IsSpecial(item) && item != TVI_ROOT)) {
        ReportError(E_POINTER);
        return nullptr;
    }
    if (item == TVI_ROOT)
        return GetRootItem();
    TreeElement* e = Element(item);
    TreeElement* p = PrevSibling(e);
    if (!p)
        return (e->parent == &m_root) ? nullptr : Handle(e->parent);
    while ((p->state & 0x04) && p->children.count > 0)
        p = LastChild(p);
    return Handle(p);
}

HTREEITEM CKVTreeListCtrl::GetFirstVisibleItem()
{
    EnsureLayout();
    return Handle(m_firstVisible);
}

HTREEITEM CKVTreeListCtrl::GetLastVisibleItem()
{
    EnsureLayout();
    return Handle(m_lastVisible);
}

HTREEITEM CKVTreeListCtrl::GetSelectedItem()
{
    for (HTREEITEM h = GetRootItem(); h; h = GetNextVisibleItem(h))
        if (Element(h)->state & 0x02)
            return h;
    return nullptr;
}

UINT CKVTreeListCtrl::GetSelectedCount()
{
    UINT n = 0;
    for (HTREEITEM h = GetRootItem(); h; h = GetNextVisibleItem(h))
        n += (Element(h)->state & 0x02) ? 1 : 0;
    return n;
}

HTREEITEM CKVTreeListCtrl::GetNextSelectedItem(HTREEITEM item)
{
    if (!CheckItem(item))
        return nullptr;
    for (HTREEITEM h = GetNextVisibleItem(item); h; h = GetNextVisibleItem(h))
        if (Element(h)->state & 0x02)
            return h;
    return nullptr;
}

BOOL CKVTreeListCtrl::ItemHasChildren(HTREEITEM item)
{
    if (!item || (IsSpecial(item) && item != TVI_ROOT)) {
        ReportError(E_POINTER);
        return FALSE;
    }
    return ParentElement(item)->children.count > 0;
}

HTREEITEM CKVTreeListCtrl::GetRelatedItem(HTREEITEM item, UINT relation)
{
    if (!item || IsSpecial(item))
        return nullptr;
    TreeElement* e = Element(item);
    auto nextOrChild = [&](TreeElement* x) { TreeElement* n = NextSibling(x); return n ? n : FirstChild(x); };
    auto childOrNext = [&](TreeElement* x) { TreeElement* c = FirstChild(x); return c ? c : NextSibling(x); };
    auto before = [&](TreeElement* x) -> TreeElement* {
        TreeElement* p = PrevSibling(x);
        if (!p)
            return nullptr;
        TreeElement* c = FirstChild(p);
        if (!c)
            return p;
        // The last one reached by following relation 1 from the first child.
        for (TreeElement* n = nextOrChild(c); n; n = nextOrChild(n))
            c = n;
        return c;
    };
    auto run = [&](auto step) {
        TreeElement* cur = e;
        for (TreeElement* n = step(cur); n && (n->state & 0x02); n = step(n))
            cur = n;
        return cur;
    };
    switch (relation) {
    case 1: return Handle(nextOrChild(e));
    case 2: return Handle(childOrNext(e));
    case 4: return Handle(before(e));
    case 8: return Handle(run(before));
    case 16: return Handle(run(childOrNext));
    default: return nullptr;
    }
}

int CKVTreeListCtrl::IndexOfItem(HTREEITEM item)
{
    int index = 0;
    for (HTREEITEM h = GetRootItem(); h; h = GetNextVisibleItem(h), ++index)
        if (h == item)
            return index;
    return -1;
}

HTREEITEM CKVTreeListCtrl::ItemAtIndex(int index)
{
    if (index < 0)
        return nullptr;
    HTREEITEM h = GetRootItem();
    for (int i = 0; h && i < index; ++i)
        h = m_layoutMode == 0 ? GetNextVisibleItem(h) : GetNextSiblingItem(h);
    return h;
}

int CKVTreeListCtrl::RowCountTo(HTREEITEM item)
{
    EnsureLayout();
    int rows = 0;
    LONG lastTop = 0;
    bool first = true;
    const bool descend = m_layoutMode == 0 || m_layoutMode == 3;
    for (HTREEITEM h = GetRootItem(); h;) {
        TreeElement* e = Element(h);
        if ((e->state & 0x01) && (first || e->rect.top != lastTop)) {
            ++rows;
            lastTop = e->rect.top;
            first = false;
        }
        if (h == item)
            break;
        h = descend ? GetNextVisibleItem(h) : GetNextSiblingItem(h);
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Insertion and deletion

void CKVTreeListCtrl::CopyLabel(TreeElement* e, LPCSTR text)
{
    const size_t n = Utf8Cut(text, kMaxLabel);
    std::memcpy(e->text, text, n);
    e->text[n] = 0;
}

HTREEITEM CKVTreeListCtrl::InsertElementEx(TreeElement* element, LPCSTR text, LPARAM data, HTREEITEM parent,
                                           HTREEITEM after)
{
    if ((parent && IsSpecial(parent) && parent != TVI_ROOT) || after == TVI_ROOT || after == TVI_SORT) {
        ReportError(E_INVALIDARG);
        return nullptr;
    }
    TreeElement* p = ParentElement(parent);
    const bool atEnd = !after || after == TVI_LAST;
    const bool atFront = after == TVI_FIRST;
    // The insert-after item must be a child of the parent, and a given element must be unlinked
    // and must not become its own descendant: each would corrupt two child lists.
    if ((!atEnd && !atFront && !IsChildOf(Element(after), p))
        || (element && (element->parent || element == &m_root || InSubtree(Handle(p), element)))) {
        ReportError(E_INVALIDARG);
        return nullptr;
    }
    TreeElement* e = element ? element : TreeElementPool().CreateTreeElement(1);
    if (!e)
        return nullptr;
    ++m_itemCount;
    if (data)
        e->data = data;
    if (text)
        CopyLabel(e, text);
    if (atFront)
        PushHead(&p->children, &e->link);
    else
        InsertAfter(&p->children, &e->link, atEnd ? p->children.tailPrev : &Element(after)->link);
    e->parent = p;
    Relayout();
    return Handle(e);
}

HTREEITEM CKVTreeListCtrl::InsertElementWithState(TreeElement* element, LPCSTR text, LPARAM data, UINT state,
                                                  HTREEITEM parent, HTREEITEM after)
{
    HTREEITEM h = InsertElementEx(element, text, data, parent, after);
    if (h)
        SetItemState(h, state);
    return h;
}

HTREEITEM CKVTreeListCtrl::InsertElement(TreeElement* element, HTREEITEM parent, HTREEITEM after)
{
    if (!element) {
        ReportError(E_POINTER);
        return nullptr;
    }
    return InsertElementEx(element, nullptr, 0, parent, after);
}

HTREEITEM CKVTreeListCtrl::InsertItem(LPCSTR text, LPARAM data, HTREEITEM parent, HTREEITEM after)
{
    if (!text) {
        ReportError(E_POINTER);
        return nullptr;
    }
    return InsertElementEx(nullptr, text, data, parent, after);
}

HTREEITEM CKVTreeListCtrl::InsertItem(LPARAM data, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem("", data, parent, after);
}

HTREEITEM CKVTreeListCtrl::InsertItem(LPCSTR text, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(text, 0, parent, after);
}

HTREEITEM CKVTreeListCtrl::InsertItemWithState(LPCSTR text, LPARAM data, UINT state, HTREEITEM parent,
                                               HTREEITEM after)
{
    HTREEITEM h = InsertItem(text, data, parent, after);
    if (h)
        SetItemState(h, state);
    return h;
}

HTREEITEM CKVTreeListCtrl::InsertItemWithState(LPARAM data, UINT state, HTREEITEM parent, HTREEITEM after)
{
    return InsertItemWithState("", data, state, parent, after);
}

HTREEITEM CKVTreeListCtrl::InsertItemWithState(LPCSTR text, UINT state, HTREEITEM parent, HTREEITEM after)
{
    return InsertItemWithState(text, 0, state, parent, after);
}

void CKVTreeListCtrl::ForgetDeleted(TreeElement* element)
{
    const HTREEITEM h = Handle(element);
    const auto end = std::remove(m_dragItems.begin(), m_dragItems.end(), h);
    if (end != m_dragItems.end()) {
        m_dragItems.erase(end, m_dragItems.end());
        m_dragList.count = static_cast<int>(m_dragItems.size());
        m_dragList.items = m_dragItems.empty() ? nullptr : m_dragItems.data();
    }
    if (m_dragList.value == reinterpret_cast<LPARAM>(h))
        m_dragList.value = 0;
    if (m_hoverItem == element) {
        m_hoverItem = nullptr;
        m_hoverCount = 0;
    }
    const std::vector<CKV_LabelDlg*> open = m_labelDlgs;
    for (CKV_LabelDlg* dlg : open)
        if (dlg->GetItem() == element)
            dlg->Close(TRUE);
}

BOOL CKVTreeListCtrl::DeleteItem(HTREEITEM item)
{
    if (!item || (IsSpecial(item) && item != TVI_ROOT)) {
        ReportError(E_POINTER);
        return FALSE;
    }
    TreeElement* e = ParentElement(item);
    while (TreeElement* child = FirstChild(e))
        DeleteItem(Handle(child));
    if (!e->parent)
        return FALSE;
    --m_itemCount;
    m_firstVisible = m_firstHidden = m_lastVisible = nullptr;
    m_pressedItem = nullptr;
    m_dropPlace = nullptr;
    ForgetDeleted(e);
    Unlink(&e->link, &e->parent->children.count);
    e->parent = nullptr;
    TreeElementPool().FreeTreeElement(e);
    Relayout();
    NotifyGated(TLCN_ITEMSREMOVED, reinterpret_cast<LPARAM>(&m_dragList));
    return TRUE;
}

BOOL CKVTreeListCtrl::DeleteAllItems()
{
    ResetScroll();
    return DeleteItem(TVI_ROOT);
}

BOOL CKVTreeListCtrl::UnlinkItem(HTREEITEM item)
{
    if (!CheckItem(item))
        return FALSE;
    TreeElement* e = Element(item);
    if (!e->parent)
        return FALSE;
    --m_itemCount;
    m_firstVisible = m_firstHidden = m_lastVisible = nullptr;
    m_pressedItem = nullptr;
    m_dropPlace = nullptr;
    Unlink(&e->link, &e->parent->children.count);
    e->parent = nullptr;
    Relayout();
    NotifyGated(TLCN_ITEMSREMOVED, reinterpret_cast<LPARAM>(&m_dragList));
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Expansion

bool CKVTreeListCtrl::MayExpand(TreeElement* e)
{
    return e->children.count > 0 || (m_style & KVTV_DYNAMIC_EXPAND);
}

BOOL CKVTreeListCtrl::Expand(HTREEITEM item, UINT code)
{
    return ExpandEx(item, code, FALSE);
}

BOOL CKVTreeListCtrl::ExpandEx(HTREEITEM item, UINT code, BOOL deferred)
{
    if (!item || (IsSpecial(item) && item != TVI_ROOT)) {
        ReportError(E_POINTER);
        return FALSE;
    }
    Relayout();
    std::vector<std::pair<TreeElement*, UINT>> changed;
    bool collapsedNow = false;
    auto notify = [&](TreeElement* e, UINT n) {
        if (deferred) {
            changed.push_back({e, n});
            return;
        }
        NotifyRecord(n, Handle(e), nullptr, 0, 0);
        collapsedNow = collapsedNow || n == TLCN_ITEMCOLLAPSED;
    };
    // Collapses e (when asked) and moves the selections of its descendants up to it.
    auto collapse = [&](auto& self, TreeElement* e, bool collapseThis) -> void {
        if (collapseThis && (e->state & 0x04)) {
            e->state &= ~0x04u;
            notify(e, TLCN_ITEMCOLLAPSED);
        }
        for (TreeElement* c = FirstChild(e); c; c = NextSibling(c)) {
            self(self, c, deferred != FALSE);
            if (c->state & 0x02) {
                c->state &= ~0x02u;
                e->state |= 0x02;
            }
        }
    };
    auto expand = [&](auto& self, TreeElement* e) -> void {
        if (!MayExpand(e))
            return;
        if (!(e->state & 0x04)) {
            e->state |= 0x04;
            notify(e, TLCN_ITEMEXPANDED);
        }
        if (deferred)
            for (TreeElement* c = FirstChild(e); c; c = NextSibling(c))
                if (c->children.count > 0)
                    self(self, c);
    };
    auto apply = [&](TreeElement* e) {
        switch (code) {
        case TVE_COLLAPSE: collapse(collapse, e, true); break;
        case TVE_EXPAND: expand(expand, e); break;
        case TVE_TOGGLE:
            if (e->state & 0x04)
                collapse(collapse, e, true);
            else
                expand(expand, e);
            break;
        case TVE_COLLAPSERESET:
            while (TreeElement* c = FirstChild(e))
                DeleteItem(Handle(c));
            Repaint();
            notify(e, TLCN_ITEMCOLLAPSED);
            break;
        default: break;
        }
    };
    if (item == TVI_ROOT) {
        for (TreeElement* e = FirstChild(&m_root); e; e = NextSibling(e))
            apply(e);
    } else {
        apply(Element(item));
    }
    for (auto& [e, n] : changed)
        NotifyRecord(n, Handle(e), nullptr, 0, 0);
    Relayout();
    if (collapsedNow) {
        // The content may now end above the position: back within the new limit at once.
        EnsureLayout();
        SetScrollY(m_target.y, false);
    }
    Repaint();
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Item properties

CString CKVTreeListCtrl::GetItemText(HTREEITEM item)
{
    if (!CheckItem(item))
        return CString("");
    return CString(Element(item)->text);
}

LPARAM CKVTreeListCtrl::GetItemData(HTREEITEM item)
{
    if (!CheckItem(item))
        return -1;
    return Element(item)->data;
}

BOOL CKVTreeListCtrl::SetItemText(HTREEITEM item, LPCSTR text)
{
    if (!item || IsSpecial(item) || !text) {
        ReportError(E_POINTER);
        return FALSE;
    }
    CopyLabel(Element(item), text);
    Repaint();
    return TRUE;
}

BOOL CKVTreeListCtrl::SetItemData(HTREEITEM item, LPARAM data)
{
    if (!CheckItem(item))
        return FALSE;
    Element(item)->data = data;
    Repaint();
    return TRUE;
}

BOOL CKVTreeListCtrl::GetItemImage(HTREEITEM item, int* image, int* selectedImage)
{
    if (!item || IsSpecial(item) || !image || !selectedImage) {
        ReportError(E_POINTER);
        return FALSE;
    }
    *image = Element(item)->image;
    *selectedImage = Element(item)->selectedImage;
    return TRUE;
}

BOOL CKVTreeListCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    if (!CheckItem(item))
        return FALSE;
    Element(item)->image = image;
    Element(item)->selectedImage = selectedImage;
    return TRUE;
}

UINT CKVTreeListCtrl::SetItemState(HTREEITEM item, UINT state)
{
    if (!CheckItem(item))
        return 0;
    TreeElement* e = Element(item);
    const UINT old = e->state;
    e->state = (old & ~kStateSettable) | (state & kStateSettable);
    if ((old ^ state) & 0x04)
        Relayout();
    Repaint();
    return old;
}

UINT CKVTreeListCtrl::GetItemState(HTREEITEM item)
{
    if (!CheckItem(item))
        return 0;
    return Element(item)->state;
}

UINT CKVTreeListCtrl::ModifyItemState(HTREEITEM item, UINT set, UINT clear)
{
    if (!CheckItem(item))
        return 0;
    return SetItemState(item, (set | Element(item)->state) & ~clear);
}

BOOL CKVTreeListCtrl::GetItem(TVITEMA* item)
{
    if (!item || !(item->mask & TVIF_HANDLE) || !item->hItem || IsSpecial(item->hItem)) {
        ReportError(E_POINTER);
        return FALSE;
    }
    TreeElement* e = Element(item->hItem);
    if (item->mask & TVIF_CHILDREN)
        item->cChildren = e->children.count > 0 ? 1 : 0;
    if (item->mask & TVIF_IMAGE)
        item->iImage = e->image;
    if (item->mask & TVIF_SELECTEDIMAGE)
        item->iSelectedImage = e->selectedImage;
    if (item->mask & TVIF_PARAM)
        item->lParam = e->data;
    if (item->mask & TVIF_STATE)
        item->state = e->state;
    if (item->mask & TVIF_TEXT)
        item->pszText = e->text;
    return TRUE;
}

BOOL CKVTreeListCtrl::SetItem(TVITEMA* item)
{
    if (!item || !(item->mask & TVIF_HANDLE) || !item->hItem || IsSpecial(item->hItem)) {
        ReportError(E_POINTER);
        return FALSE;
    }
    TreeElement* e = Element(item->hItem);
    if (item->mask & TVIF_IMAGE)
        e->image = item->iImage;
    if (item->mask & TVIF_SELECTEDIMAGE)
        e->selectedImage = item->iSelectedImage;
    if (item->mask & TVIF_PARAM)
        e->data = item->lParam;
    if (item->mask & TVIF_STATE)
        SetItemState(item->hItem, item->state);
    if ((item->mask & TVIF_TEXT) && item->pszText)
        SetItemText(item->hItem, item->pszText);
    return TRUE;
}

UINT CKVTreeListCtrl::GetCount() { return static_cast<UINT>(m_itemCount); }

// ---------------------------------------------------------------------------------------------
// Colours, styles, fonts, images

COLORREF CKVTreeListCtrl::GetBkColor() { return m_bkColor; }
COLORREF CKVTreeListCtrl::SetBkColor(COLORREF color)
{
    const COLORREF old = m_bkColor;
    m_bkColor = color;
    RefreshBackgroundLayer();
    Repaint();
    return old;
}
COLORREF CKVTreeListCtrl::GetTextColor() { return m_textColor; }
COLORREF CKVTreeListCtrl::SetTextColor(COLORREF color)
{
    std::swap(color, m_textColor);
    Repaint();
    return color;
}
COLORREF CKVTreeListCtrl::GetSelectionBkColor() { return m_selectionBkColor; }
COLORREF CKVTreeListCtrl::SetSelectionBkColor(COLORREF color)
{
    std::swap(color, m_selectionBkColor);
    Repaint();
    return color;
}
COLORREF CKVTreeListCtrl::SetInactiveTextColor(COLORREF color)
{
    std::swap(color, m_inactiveTextColor);
    Repaint();
    return color;
}
COLORREF CKVTreeListCtrl::GetInactiveTextColor() { return m_inactiveTextColor; }

BOOL CKVTreeListCtrl::SetFont(CFont* font)
{
    if (!font) {
        ReportError(E_POINTER);
        return FALSE;
    }
    LOGFONTA lf{};
    ::GetObjectA(static_cast<HFONT>(*font), sizeof lf, &lf);
    m_font.reset(font);
    m_fontHeight = lf.lfHeight;
    Relayout();
    Repaint();
    return TRUE;
}

BOOL CKVTreeListCtrl::SetFontIndirect(const LOGFONTA* font)
{
    if (!font) {
        ReportError(E_POINTER);
        return FALSE;
    }
    auto made = std::make_unique<CFont>();
    if (!made->CreateFontIndirect(font)) {
        ReportError(E_OUTOFMEMORY);
        return FALSE;
    }
    return SetFont(made.release());
}

DWORD CKVTreeListCtrl::GetStyle() { return m_style; }

BOOL CKVTreeListCtrl::SetStyle(DWORD style)
{
    const DWORD old = m_style;
    m_style = style;
    EnsureScrollBars();
    if ((style & KVTV_HEADERCTRL) && m_hWnd)
        CreateHeader();
    else if (!(style & KVTV_HEADERCTRL))
        DestroyHeader();
    if (old == style)
        return FALSE;
    Relayout();
    Repaint();
    return TRUE;
}

DWORD CKVTreeListCtrl::GetExStyle() { return m_exStyle; }

DWORD CKVTreeListCtrl::SetExStyle(DWORD exStyle)
{
    const DWORD old = m_exStyle;
    m_exStyle = exStyle;
    if (old != exStyle) {
        Relayout();
        Repaint();
    }
    return old;
}

UINT CKVTreeListCtrl::GetDrawTextFormat() { return m_drawTextFormat; }
UINT CKVTreeListCtrl::SetDrawTextFormat(UINT format)
{
    std::swap(format, m_drawTextFormat);
    return format;
}

CImageList* CKVTreeListCtrl::GetImageList(int type)
{
    switch (type) {
    case 0: return m_normalImages;
    case 2: return m_selectedImages;
    case 3: return m_stateImages == m_defaultStateImages.get() ? nullptr : m_stateImages;
    default: ReportError(E_INVALIDARG); return nullptr;
    }
}

CImageList* CKVTreeListCtrl::SetImageList(CImageList* list, int type)
{
    CImageList* old = GetImageList(type);
    switch (type) {
    case 0: m_normalImages = list; break;
    case 2: m_selectedImages = list; break;
    case 3:
        m_stateImages = (!list || list->GetImageCount() < 5) ? m_defaultStateImages.get() : list;
        break;
    default: return nullptr;
    }
    Relayout();
    return old;
}

void CKVTreeListCtrl::SetHeaderTextColor(COLORREF color)
{
    if (m_header && m_header->m_hWnd)
        m_header->SetTextColor(color);
}

BOOL CKVTreeListCtrl::SetAppearance(const KVTLAppearance* a)
{
    if (!a || a->size != sizeof(KVTLAppearance))
        return FALSE;
    if (CHeadCtrlEx* h = GetHeaderCtrl()) {
        if (a->flags & 0x1)
            h->borderColor = h->bottomLineColor = a->headerLineColor;
        if (a->flags & 0x2)
            h->textColor = a->headerTextColor;
        if (a->flags & 0x4) {
            h->shadow = a->headerShadow;
            h->shadowColor = a->headerShadowColor;
        }
        if (a->flags & 0x8)
            h->ownerValue = a->headerOwnerValue;
        if (a->flags & 0x100) {
            auto font = std::make_unique<CFont>();
            if (font->CreateFontIndirect(&a->headerFont))
                h->SetHeaderFont(font.release());
        }
    }
    if (a->flags & 0x20)
        m_lineColor = a->lineColor;
    if (a->flags & 0x40)
        m_markerColor = a->markerColor;
    if (a->flags & 0x80)
        for (CKV_Fader* f : {m_vFader, m_hFader})
            if (f)
                f->SetFrame(a->faderPenWidth > 0, a->faderPenStyle, a->faderPenWidth, a->faderPenColor);
    Repaint();
    return TRUE;
}

BOOL CKVTreeListCtrl::GetAppearance(KVTLAppearance* a)
{
    if (!a || a->size != sizeof(KVTLAppearance))
        return FALSE;
    if (CHeadCtrlEx* h = GetHeaderCtrl()) {
        if (a->flags & 0x1)
            a->headerLineColor = h->borderColor;
        if (a->flags & 0x2)
            a->headerTextColor = h->textColor;
        if (a->flags & 0x4) {
            a->headerShadow = h->shadow;
            a->headerShadowColor = h->shadowColor;
        }
        if (a->flags & 0x8)
            a->headerOwnerValue = h->ownerValue;
    }
    if (a->flags & 0x20)
        a->lineColor = m_lineColor;
    if (a->flags & 0x40)
        a->markerColor = m_markerColor;
    if (a->flags & 0x80) {
        CKV_Fader* f = m_vFader ? m_vFader : m_hFader;
        a->faderPenStyle = 0;
        a->faderPenWidth = 0;
        a->faderPenColor = 0x6464FF;
        if (f)
            f->GetFrame(&a->faderPenStyle, &a->faderPenWidth, &a->faderPenColor);
    }
    return TRUE;
}

BOOL CKVTreeListCtrl::GetVersionInfo(KVTLVersionInfo* info)
{
    if (!info || info->size != sizeof(KVTLVersionInfo))
        return FALSE;
    *info = KVTLVersionInfo{};
    info->version = 2;
    std::string path;
    if (lwplatform::GetModuleFileNameOf(KVResourceModule(), path))
        std::strncpy(info->path, path.c_str(), sizeof info->path - 1);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Small operations

void CKVTreeListCtrl::SetTextCallback(KVTLTextCallback callback) { m_textCallback = callback; }
int CKVTreeListCtrl::Reserved1() { return 0; }
int CKVTreeListCtrl::Reserved2() { return 0; }
void CKVTreeListCtrl::Reserved3(LPARAM) {}
int CKVTreeListCtrl::Reserved4(LPARAM, LPARAM, LPARAM) { return 0; }
int CKVTreeListCtrl::Reserved5(LPARAM, LPARAM) { return 0; }
int CKVTreeListCtrl::Reserved6() { return 0; }
int CKVTreeListCtrl::Reserved7(LPARAM, LPARAM, LPARAM) { return 0; }
int CKVTreeListCtrl::Reserved8(LPARAM, LPARAM) { return 0; }
int CKVTreeListCtrl::Reserved9(LPARAM) { return 0; }
int CKVTreeListCtrl::Reserved10(LPARAM, LPARAM) { return 0; }
UINT CKVTreeListCtrl::GetIndent() { return static_cast<UINT>(m_indent); }
void CKVTreeListCtrl::SetIndent(UINT indent)
{
    m_indent = static_cast<int>(std::min<UINT>(indent, 0xFFFF));
    Relayout();
    Repaint();
}
void CKVTreeListCtrl::EnableCheckToggle(BOOL enable) { m_checkToggleEnabled = enable; }
void CKVTreeListCtrl::EnableDrop(BOOL enable) { m_dropEnabled = enable; }
tagsTLCNBaseMessageData* CKVTreeListCtrl::GetMessageData() { return &m_messageData; }
BOOL CKVTreeListCtrl::PreTranslateMessage(MSG* msg)
{
    // The application's walk over the message's windows calls this again for the control itself.
    if (m_inPreTranslate)
        return FALSE;
    m_inPreTranslate = true;
    const BOOL handled = TreeListPreTranslateMessage(msg);
    m_inPreTranslate = false;
    return handled;
}
int CKVTreeListCtrl::GetLayoutMode() { return m_layoutMode; }
int CKVTreeListCtrl::SetLayoutMode(int mode) { return SetLayoutModeEx(mode, FALSE); }
SIZE CKVTreeListCtrl::GetTileSize() { return SIZE{m_tileWidth, m_tileHeight}; }
int CKVTreeListCtrl::GetFlow() { return m_flow; }
SIZE CKVTreeListCtrl::GetIconSize(BOOL large)
{
    return large ? SIZE{m_largeIconWidth, m_largeIconHeight} : SIZE{m_smallIconWidth, m_smallIconHeight};
}
CHeadCtrlEx* CKVTreeListCtrl::GetHeaderCtrl() { return (m_header && m_header->m_hWnd) ? m_header.get() : nullptr; }
void CKVTreeListCtrl::SetCornerSize(SIZE size)
{
    m_cornerSize = size;
    if (m_foregroundRegion) {
        ::DeleteObject(m_foregroundRegion);
        m_foregroundRegion = nullptr;
    }
}
SIZE* CKVTreeListCtrl::GetCornerSize(SIZE* size)
{
    if (size)
        *size = m_cornerSize;
    return size;
}
void CKVTreeListCtrl::GetDrawInfo(int* row, BYTE* level)
{
    if (row)
        *row = m_rowCounter;
    if (level)
        *level = m_drawLevel;
}
BOOL CKVTreeListCtrl::HideHeader(BOOL hide)
{
    const BOOL old = m_headerHidden;
    m_headerHidden = hide;
    if (CHeadCtrlEx* h = GetHeaderCtrl())
        h->ShowWindow(hide ? SW_HIDE : SW_SHOW);
    return old;
}

DWORD CKVTreeListCtrl::SetFaderFlags(BOOL horizontal, BOOL second, DWORD add, DWORD remove)
{
    DWORD& flags = horizontal ? (second ? m_hFaderFlags2 : m_hFaderFlags) : (second ? m_vFaderFlags2 : m_vFaderFlags);
    const DWORD old = flags;
    flags = (flags & ~remove) | add;
    return old;
}
DWORD CKVTreeListCtrl::GetFaderFlags(BOOL horizontal, BOOL second)
{
    return horizontal ? (second ? m_hFaderFlags2 : m_hFaderFlags) : (second ? m_vFaderFlags2 : m_vFaderFlags);
}
