/*
 * Turns the events of a tree list view into row selection, checking, sorting, clicks and drags,
 * and reports them to listeners and, as WM_COMMAND, to the parent window. A small child window
 * receives the view's notifications; OnTreeListNotify sorts them by code, and the OnTreeList...
 * operations lead to the same handlers. A left press, the drag, the release and the click timer
 * share state: the threshold rectangle, the drag and click flags and the drop container, so their
 * order matters. Row calls are passed to the attached view and do nothing, or return a failure
 * value, while none is attached.
 */
#include "kvgui/Controls/KVTLCBaseListbox.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVHeadCtrl.h"
#include "kvgui/Controls/KVTreeListCtrl.h"
#include "kvgui/Controls/KVTreeListResources.h"
#include "platform/mfc/CWinApp.h"

#include <algorithm>
#include <cstdio>

namespace {

// Set while a press hit no row; no drag starts until the press ends.
bool g_dragSuppressed = false;

// The high bit of GetKeyState tells whether the key is down, as of the input message being handled
// rather than at this instant.
bool KeyHeld(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Drop container

void CKV_KVTLCDropContainer::RemoveRow(CKV_KVTLCViewItem* row)
{
    // Walking backwards lets an erase happen without skipping an entry, and removes a row that is
    // listed twice. The index follows its row: with A, B, C, D and index 2 (C), removing A gives
    // index 1, still C. Removing C itself leaves 2, which is then D.
    for (size_t i = rows.size(); i-- > 0;) {
        if (rows[i] != row)
            continue;
        rows.erase(rows.begin() + static_cast<long>(i));
        if (static_cast<int>(i) < index)
            --index;
    }
}

// Whoever keeps the container beyond a call takes a reference here and gives it back with Release.
long CKV_KVTLCDropContainer::AddRef() { return ++m_refCount; }

long CKV_KVTLCDropContainer::Release()
{
    // The count is copied first because the member is gone once the object has deleted itself.
    // Callers test the returned 0 to learn that their pointer is dead.
    const long count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

// ---------------------------------------------------------------------------------------------
// Construction

IMPLEMENT_DYNCREATE(CKV_KVTLCBaseListbox, CWnd)

BEGIN_MESSAGE_MAP(CKV_KVTLCBaseListbox, CWnd)
ON_MESSAGE(WM_CREATE, OnCreateMessage)
ON_MESSAGE(WM_SIZE, OnSizeMessage)
ON_MESSAGE(WM_MOVE, OnSizeMessage)
ON_MESSAGE(WM_USER, OnNotifyMessage)
ON_MESSAGE(WM_USER + 1, OnRowMessage)
ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheelMessage)
ON_MESSAGE(WM_TIMER, OnTimerMessage)
ON_MESSAGE(WM_DESTROY, OnDestroyMessage)
ON_MESSAGE(WM_ENABLE, OnEnableMessage)
END_MESSAGE_MAP()

CKV_KVTLCBaseListbox::CKV_KVTLCBaseListbox() { g_kvtlcRowMessage = WM_USER + 1; }

// Tears down in a fixed order: rows while the view still exists, then the owned view, the drag
// reference and last the window.
CKV_KVTLCBaseListbox::~CKV_KVTLCBaseListbox()
{
    if (m_view)
        DeleteAllRows();
    // DestroyWindow below runs OnDestroyMessage, which works on m_view, so the pointer to the
    // owned view has to be null before that view is deleted. A view attached from outside is not
    // deleted here; it is detached in OnDestroyMessage.
    if (m_view && m_view == m_ownedView)
        m_view = nullptr;
    delete m_ownedView;
    m_ownedView = nullptr;
    // A listener may still hold the container: give back this list's reference only.
    ReleaseDropContainer();
    if (m_hWnd)
        DestroyWindow();
}

// Creates the window on first need and is harmless to repeat. It has no WS_VISIBLE and a size of 1
// by 1, as it serves for messages and the timer, not for display. Without a parent the
// application's main window is used, if there is one.
bool CKV_KVTLCBaseListbox::EnsureWindow(int id, CWnd* parent)
{
    if (m_hWnd)
        return true;
    if (!parent)
        parent = AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr;
    return CreateEx(0, nullptr, "", WS_CHILD, 0, 0, 1, 1, parent ? parent->m_hWnd : nullptr,
                    static_cast<UINT_PTR>(id)) != FALSE;
}

// Makes the view report to this list and remembers the id that Command sends to the parent. A
// different view attached before loses its owner; a null view just detaches.
BOOL CKV_KVTLCBaseListbox::AttachView(CKV_KVTLCView* view, int id, CWnd* parent)
{
    if (!EnsureWindow(id, parent))
        return FALSE;
    m_controlId = id;
    if (m_view && m_view != view)
        m_view->SetOwner(nullptr);
    m_view = view;
    if (!view)
        return TRUE;
    // Both links are needed: the notify target brings the codes to OnNotifyMessage, the owner lets
    // the view reach this list directly.
    view->SetNotifyTarget(kNotifyMessage, this);
    view->SetOwner(this);
    return TRUE;
}

// Creates a view of its own with two columns and attaches it only if creation succeeds. Returns 0
// on success, 1 without a rectangle or window, otherwise the result of the view's Create.
int CKV_KVTLCBaseListbox::Init(CWnd* dialog, const RECT* rect, int id)
{
    if (!rect || !EnsureWindow(id, dialog))
        return 1;
    delete m_ownedView;
    m_ownedView = new CKV_KVTLCView();
    char widths[32];
    // The first column gets width 1 and the second the width of the rectangle less 20: a rectangle
    // from 10 to 330 gives "1,300".
    std::snprintf(widths, sizeof widths, "1,%i", static_cast<int>(rect->right - rect->left - 20));
    m_ownedView->SetColumns("0,1", widths, "\"\",\"Name\"");
    const int result =
        m_ownedView->Create(dialog, rect->left, rect->top, rect->right, rect->bottom, 0, 0, 0, nullptr, nullptr);
    if (result == 0) {
        AttachView(m_ownedView, id, dialog);
        m_ownedView->SetActive(true);
    }
    return result;
}

bool CKV_KVTLCBaseListbox::ApplyTemplate(const KVTLCViewTemplate* t)
{
    // The view's 0 for success becomes true here; no view counts as failure.
    return m_view && m_view->ApplyTemplate(t) == 0;
}

LRESULT CKV_KVTLCBaseListbox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Commands of the column menu, which supplies no entries.
    if (message == WM_COMMAND && LOWORD(wParam) >= 1026 && LOWORD(wParam) <= 1075)
        return 0;
    return CWnd::DefWindowProc(message, wParam, lParam);
}

LRESULT CKV_KVTLCBaseListbox::OnCreateMessage(WPARAM wParam, LPARAM lParam)
{
    // Default creation comes first, so listeners hear of the list only when it has succeeded; -1
    // makes the window creation fail.
    if (CWnd::DefWindowProc(WM_CREATE, wParam, lParam) == -1)
        return -1;
    CKV_Sender sender = Sender();
    FanOut<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x1, [&](CKV_KVTLCBaseListboxListener* l) {
        l->OnListCreated(&sender, reinterpret_cast<CREATESTRUCTA*>(lParam));
    });
    return 0;
}

LRESULT CKV_KVTLCBaseListbox::OnSizeMessage(WPARAM wParam, LPARAM lParam)
{
    return CWnd::DefWindowProc(WM_SIZE, wParam, lParam);
}

LRESULT CKV_KVTLCBaseListbox::OnEnableMessage(WPARAM wParam, LPARAM lParam)
{
    // A disabled list enables itself again at once. The nested WM_ENABLE then arrives with a
    // nonzero wParam, so the recursion ends after one step.
    const LRESULT r = CWnd::DefWindowProc(WM_ENABLE, wParam, lParam);
    if (!wParam)
        EnableWindow(TRUE);
    return r;
}

LRESULT CKV_KVTLCBaseListbox::OnMouseWheelMessage(WPARAM wParam, LPARAM lParam)
{
    // The wheel belongs to the tree list's own window; -1 reports that there is none to scroll.
    if (!m_view || !m_view->GetTreeList() || !m_view->GetTreeList()->m_hWnd)
        return -1;
    m_view->GetTreeList()->SendMessage(WM_MOUSEWHEEL, wParam, lParam);
    return 0;
}

LRESULT CKV_KVTLCBaseListbox::OnDestroyMessage(WPARAM wParam, LPARAM lParam)
{
    // Rows go while the view is still attached. Detaching with a null view creates no new window,
    // because m_hWnd is still set and EnsureWindow returns at once; StopClickTimer needs that
    // handle too.
    if (m_view)
        DeleteAllRows();
    AttachView(nullptr, m_controlId, nullptr);
    StopClickTimer();
    return CWnd::DefWindowProc(WM_DESTROY, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Rows (forwarded to the view)

bool CKV_KVTLCBaseListbox::AppendRow(CKV_KVTLCViewItem* row)
{
    if (!m_view || !row)
        return false;
    // The row gets its window for row messages before the view takes it, so the list's window must
    // exist by then. The two insert calls below do the same.
    row->notifyWindow = m_hWnd;
    return m_view->AppendRow(row);
}

bool CKV_KVTLCBaseListbox::InsertRowAt(CKV_KVTLCViewItem* row, CKV_KVTLCViewItem* parent, int position)
{
    if (!m_view || !row)
        return false;
    row->notifyWindow = m_hWnd;
    return m_view->InsertRowAt(row, parent, position);
}

bool CKV_KVTLCBaseListbox::InsertRow(CKV_KVTLCViewItem* row, CKV_KVTLCViewItem* parent, CKV_KVTLCViewItem* before)
{
    if (!m_view || !row)
        return false;
    row->notifyWindow = m_hWnd;
    return m_view->InsertRow(row, parent, before);
}

bool CKV_KVTLCBaseListbox::RemoveRow(CKV_KVTLCViewItem* row, bool keep)
{
    return m_view && m_view->RemoveRow(row, keep);
}

// Drops the pointers this list holds to a row that is about to go. A drag in progress carries on
// with the remaining rows, and the hover state starts afresh.
void CKV_KVTLCBaseListbox::ForgetRow(CKV_KVTLCViewItem* row)
{
    if (m_dropContainer)
        m_dropContainer->RemoveRow(row);
    if (m_mouseOverRow == row)
        m_mouseOverRow = nullptr;
}

void CKV_KVTLCBaseListbox::DeleteRow(CKV_KVTLCViewItem* row)
{
    if (!m_view)
        return;
    // Must come before the view deletes the row, as the drop container and the hover pointer would
    // otherwise keep a dead address.
    ForgetRow(row);
    m_view->DeleteRow(row);
}

void CKV_KVTLCBaseListbox::DeleteAllRows()
{
    if (m_view)
        m_view->DeleteAllRows();
}

void CKV_KVTLCBaseListbox::ClearItems()
{
    if (m_view)
        m_view->ClearItems();
}

void CKV_KVTLCBaseListbox::DeleteSelectedRows()
{
    if (m_view)
        m_view->DeleteSelectedRows();
}

void CKV_KVTLCBaseListbox::DeleteChildRows(CKV_KVTLCViewItem* row)
{
    if (m_view)
        m_view->DeleteChildRows(row);
}

CKV_KVTLCViewItem* CKV_KVTLCBaseListbox::GetRowAt(int index) { return m_view ? m_view->GetRowAt(index) : nullptr; }

int CKV_KVTLCBaseListbox::GetCount()
{
    // Returns -1 without a view or tree list, which keeps "no list" apart from an empty list's 0.
    return (m_view && m_view->GetTreeList()) ? static_cast<int>(m_view->GetTreeList()->GetCount()) : -1;
}

CKV_KVTLCViewItem* CKV_KVTLCBaseListbox::GetCaretRow() { return m_view ? m_view->GetCaretRow() : nullptr; }
CKV_KVTLCViewItem* CKV_KVTLCBaseListbox::GetFirstSelectedRow()
{
    return m_view ? m_view->GetFirstSelectedRow() : nullptr;
}
CKV_KVTLCViewItem* CKV_KVTLCBaseListbox::GetNextSelectedRow(CKV_KVTLCViewItem* row)
{
    return m_view ? m_view->GetNextSelectedRow(row) : nullptr;
}
int CKV_KVTLCBaseListbox::GetRowIndex(CKV_KVTLCViewItem* row) { return m_view ? m_view->GetRowIndex(row) : -1; }
void CKV_KVTLCBaseListbox::SelectRow(CKV_KVTLCViewItem* row, bool select, bool extend)
{
    SetRowSelected(row, select, extend);
}
void CKV_KVTLCBaseListbox::StepCaret(bool backwards, bool extend, bool selectableOnly)
{
    if (m_view)
        m_view->StepCaret(backwards, extend, selectableOnly);
}
void CKV_KVTLCBaseListbox::StepCaretLine(bool backwards, bool extend, bool selectableOnly)
{
    if (m_view)
        m_view->StepCaretLine(backwards, extend, selectableOnly);
}
void CKV_KVTLCBaseListbox::SelectAllRows(bool select)
{
    if (m_view)
        m_view->SelectAllRows(select);
}
// The last parameter is ignored; the work and the listener calls are in SetCheckState.
void CKV_KVTLCBaseListbox::SetRowCheck(CKV_KVTLCViewItem* row, int state, int) { SetCheckState(row, state, 1); }

// Selects or deselects through the view and tells the listeners. A null row is passed on as a null
// item.
void CKV_KVTLCBaseListbox::SetRowSelected(CKV_KVTLCViewItem* row, bool select, bool extend)
{
    if (!m_view)
        return;
    // Taken before the change so that the second event below goes out on a real change only.
    // Selecting a row that is already selected raises OnSelectRow but not OnRowSelectionChanged.
    const bool before = m_view->IsItemSelected(row);
    m_view->SelectRow(row ? row->item : nullptr, select, extend);
    m_view->RefreshRow(nullptr);
    CKV_Sender sender = Sender();
    FanOut<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x10, [&](CKV_KVTLCBaseListboxListener* l) {
        l->OnSelectRow(&sender, row, select, extend);
    });
    if (before != m_view->IsItemSelected(row))
        FanOut<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x20000, [&](CKV_KVTLCBaseListboxListener* l) {
            l->OnRowSelectionChanged(&sender, row, select, extend);
        });
}

void CKV_KVTLCBaseListbox::SetCheckState(CKV_KVTLCViewItem* row, int state, int)
{
    // OnRowChecked runs just when the stored state really flips: setting 1 on a checked row skips
    // it. The listeners further down are told on every call, even for a row the list does not
    // know.
    if (m_view && IsRow(row)) {
        const bool was = m_view->IsChecked(row);
        m_view->SetChecked(row, state != 0);
        if (was != m_view->IsChecked(row))
            OnRowChecked(row);
    }
    CKV_Sender sender = Sender();
    FanOut<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x2000, [&](CKV_KVTLCBaseListboxListener* l) {
        l->OnCheckChanged(&sender, row, state, 0);
    });
}

void CKV_KVTLCBaseListbox::NotifyRowLabelEdited(CKV_KVTLCViewItem* row, const char* text)
{
    CKV_Sender sender = Sender();
    FanOut<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x1000, [&](CKV_KVTLCBaseListboxListener* l) {
        l->OnRowLabelEdited(&sender, row, text);
    });
}

bool CKV_KVTLCBaseListbox::DrawRow(CDC* dc, RECT* rect, UINT flags, CKV_KVTLCViewItem* row)
{
    CKV_Sender sender = Sender();
    // A listener that returns true has drawn the row itself, and the view's own drawing is
    // skipped. The view reports success as 0.
    if (FanOutFirstTrue<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x4, [&](CKV_KVTLCBaseListboxListener* l) {
            return l->OnDrawRow(&sender, dc, rect, flags, row);
        }))
        return true;
    return m_view && m_view->DrawItem(dc, rect, flags, row) == 0;
}

void CKV_KVTLCBaseListbox::DrawRowColumn(CDC* dc, RECT* rect, int column, CKV_KVTLCViewItem* row)
{
    CKV_Sender sender = Sender();
    // Listeners receive the selection as 2 or 0. The row's own DrawColumn, used when no listener
    // takes over, is not given it.
    const int selected = (m_view && m_view->IsItemSelected(row)) ? 2 : 0;
    if (FanOutFirstTrue<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x4000, [&](CKV_KVTLCBaseListboxListener* l) {
            return l->OnDrawRowColumn(&sender, dc, rect, column, selected, row);
        }))
        return;
    if (row)
        row->DrawColumn(dc, rect, column);
}

// ---------------------------------------------------------------------------------------------
// Sorting

int CKV_KVTLCBaseListbox::CompareRows(CKV_KVTLCViewItem* a, CKV_KVTLCViewItem* b, int, int)
{
    // Compares the rows' texts without regard to case, the same for every column. The result is
    // always in ascending sense; SortChildren applies the direction, so reversing it here as well
    // would cancel out. Neither row may be null.
    CString ta, tb;
    a->GetText(ta);
    b->GetText(tb);
    return ta.CollateNoCase(tb.GetString());
}

void CKV_KVTLCBaseListbox::SortByColumn(int column, int direction) { SortBy(column, direction, false); }

// Sorts the whole tree by a column key, where direction 0 is ascending and other values
// descending, then moves the header mark and brings the first selected row into view.
void CKV_KVTLCBaseListbox::SortBy(int column, int direction, bool)
{
    // A repeated request does nothing, so asking for the current column and direction again does
    // not sort rows added since.
    if (column == m_sortColumn && direction == m_sortDirection)
        return;
    m_sortColumn = column;
    m_sortDirection = direction;
    CWinApp* app = AfxGetApp();
    if (app)
        app->BeginWaitCursor();
    SortChildren(nullptr);
    if (app)
        app->EndWaitCursor();
    if (!m_view)
        return;
    int matched = -1;
    // Columns can be rearranged, so the header is searched in display order for the item whose
    // lParam holds the key. The position found is what the sort mark takes, not the key: if key 1
    // is shown first, the mark goes to position 0.
    if (CHeadCtrlEx* header = m_view->GetHeader()) {
        for (int position = 0; position < header->GetItemCount(); ++position) {
            HDITEMA item{};
            item.mask = HDI_LPARAM;
            header->GetItem(header->OrderToIndex(position), &item);
            if (item.lParam == column) {
                matched = position;
                break;
            }
        }
    }
    if (matched >= 0)
        m_view->SetSortMark(matched, direction == 0 ? 2u : 1u, 0);
    else
        m_view->SetSortMark(0, 0, 0); // no column matches: every mark goes
    if (CKV_KVTLCViewItem* first = m_view->GetFirstSelectedRow())
        if (first->item)
            m_view->GetTreeList()->EnsureVisible(first->item);
}

// Sorts the children of one row, or the top level for null, including the levels below expanded
// rows. BeginSort and EndSort run as a pair even when there is nothing to sort.
void CKV_KVTLCBaseListbox::SortChildren(CKV_KVTLCViewItem* parent)
{
    BeginSort();
    CKVTreeListBaseV1_14* tree = m_view ? m_view->GetTreeList() : nullptr;
    if (tree && tree->GetCount() > 1 && (!parent || parent->item)) {
        m_view->SetRedraw(false);
        const HTREEITEM parentItem = parent ? parent->item : TVI_ROOT;
        std::vector<CKV_KVTLCViewItem*> children;
        // The rows are collected before any is moved, as relinking items during the walk would
        // change the sibling chain it follows.
        for (HTREEITEM h = tree->GetChildItem(parentItem); h; h = tree->GetNextSiblingItem(h))
            if (CKV_KVTLCViewItem* row = m_view->RowOf(h))
                children.push_back(row);
        // Collapsed rows are left out here; their children are sorted when TLCN_ITEMEXPANDED
        // arrives for them.
        for (CKV_KVTLCViewItem* row : children)
            if (m_view->IsExpanded(row))
                SortChildren(row);
        const int direction = m_sortDirection;
        std::sort(children.begin(), children.end(), [&](CKV_KVTLCViewItem* a, CKV_KVTLCViewItem* b) {
            const int order = CompareRows(a, b, m_sortColumn, m_sortDirection);
            // Strict comparison both ways: equal texts give false for either order, as std::sort
            // requires. Using "not less" for the descending case would break that rule.
            return direction == 0 ? order < 0 : order > 0;
        });
        CKV_KVTLCViewItem* caret = m_view->GetCaretRow();
        for (CKV_KVTLCViewItem* row : children) {
            auto* element = CKVTreeListCtrl::Element(row->item);
            // Taking each element out and appending it at the end, in sorted order, leaves the
            // children sorted: for C, A, B the list becomes C B A, then C A B, then A B C.
            tree->UnlinkItem(row->item);
            tree->InsertElement(element, parentItem, TVI_LAST);
        }
        if (caret)
            m_view->SelectRow(caret->item, true, true);
        m_view->SetRedraw(true);
    }
    EndSort();
}

void CKV_KVTLCBaseListbox::SortKeepingCaret(CKV_KVTLCViewItem* row)
{
    if (!m_view)
        return;
    CWinApp* app = AfxGetApp();
    if (app)
        app->BeginWaitCursor();
    // The view has no one to notify while its items move, so the sort raises no events here. The
    // target must be set again afterwards, or the list would stay deaf to its tree.
    m_view->SetNotifyTarget(0, nullptr);
    SortChildren(row);
    m_view->SetNotifyTarget(kNotifyMessage, this);
    if (app)
        app->EndWaitCursor();
}

void CKV_KVTLCBaseListbox::OnHeaderClick(int position)
{
    CHeadCtrlEx* header = m_view ? m_view->GetHeader() : nullptr;
    if (!header || position < 0 || position >= header->GetItemCount())
        return;
    HDITEMA item{};
    item.mask = HDI_LPARAM;
    header->GetItem(position, &item);
    const int key = static_cast<int>(item.lParam);
    // A click on the column that is sorted ascending turns it to descending; any other click sorts
    // ascending. Clicking key 1 three times from another column gives 0, 1, 0.
    SortByColumn(key, (key == m_sortColumn && m_sortDirection == 0) ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Clicks

void CKV_KVTLCBaseListbox::Command(WORD code)
{
    // Tells the parent window about the list as a control would: control id and code in wParam,
    // the tree list's window in lParam. It waits until the parent has handled it.
    CWnd* parent = GetParent();
    if (!parent)
        return;
    HWND tree = (m_view && m_view->GetTreeList()) ? m_view->GetTreeList()->m_hWnd : nullptr;
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(m_controlId, code), reinterpret_cast<LPARAM>(tree));
}

// Finds the row at a screen point. The converted client point is returned even when no row is hit;
// without a tree list window it stays in screen coordinates.
CKV_KVTLCViewItem* CKV_KVTLCBaseListbox::RowUnder(POINT screen, POINT* viewPoint)
{
    POINT p = screen;
    CKVTreeListBaseV1_14* tree = m_view ? m_view->GetTreeList() : nullptr;
    if (tree && tree->m_hWnd)
        tree->ScreenToClient(&p);
    if (viewPoint)
        *viewPoint = p;
    return tree ? m_view->HitTestRow(p.x, p.y) : nullptr;
}

void CKV_KVTLCBaseListbox::StopClickTimer()
{
    // The member is cleared even if there is no window left to hold a timer, so calling this twice
    // is harmless.
    if (m_clickTimer && m_hWnd)
        KillTimer(kClickTimer);
    m_clickTimer = 0;
}

// Exactly the rows from the caret row to the clicked row, in either order, end up selected.
void CKV_KVTLCBaseListbox::SelectRangeFromCaret(CKV_KVTLCViewItem* row)
{
    // The caret is the fixed end of the range. Without one, the clicked row is simply selected
    // alone.
    CKV_KVTLCViewItem* caret = m_view->GetCaretRow();
    if (!caret) {
        SetRowSelected(row, true, false);
        return;
    }
    bool inside = false;
    for (CKV_KVTLCViewItem* r = m_view->GetRowAt(0); r; r = m_view->GetNextVisibleRow(r)) {
        const bool edge = r == caret || r == row;
        const bool select = inside || edge;
        // The flag flips at each end of the range. With the caret on row 1 and a click on row 4,
        // rows 1 to 4 get selected, rows 0 and 5 deselected. If caret and clicked row are the same
        // there is no flip, or everything after it would be selected.
        if (edge && (caret != row))
            inside = !inside;
        // Calls the view directly, so listeners get no OnSelectRow for each row of the range.
        if (m_view->IsItemSelected(r) != select)
            m_view->SelectRow(r->item, select, true);
    }
    // Puts the caret back on its starting row, so the next Shift click measures from the same end.
    m_view->SetCaretItem(caret->item);
    m_view->RefreshRow(nullptr);
}

void CKV_KVTLCBaseListbox::OnButtonDown(POINT* point, CKV_KVTLCViewItem* row)
{
    if (!row || !m_view) {
        g_dragSuppressed = true;
    } else {
        // A press changes the selection only if the row is not selected yet. Pressing one of
        // several selected rows leaves them all selected, so they can be dragged together;
        // OnButtonUp then decides what a mere click means.
        if (!m_view->IsItemSelected(row)) {
            const bool multiple = m_view->GetTreeList()->GetStyle() & KVTV_MULTIPLE_SELECTION;
            if (KeyHeld(VK_SHIFT) && multiple)
                SelectRangeFromCaret(row);
            else
                SetRowSelected(row, true, KeyHeld(VK_CONTROL));
            // Tells the release that this press has already done the selecting. Without it a Ctrl
            // click on an unselected row would select on the press and deselect on the release.
            m_clickInProgress = true;
        }
        Command(1);
        g_dragSuppressed = false;
        m_dragged = false;
    }
    CKV_Sender sender = Sender();
    FanOut<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x20, [&](CKV_KVTLCBaseListboxListener* l) {
        l->OnButtonDown(&sender, point, row);
    });
}

void CKV_KVTLCBaseListbox::OnButtonUp(POINT* point, CKV_KVTLCViewItem* row)
{
    if (!m_view)
        return;
    const bool shift = KeyHeld(VK_SHIFT), ctrl = KeyHeld(VK_CONTROL);
    if (row) {
        const bool selected = m_view->IsItemSelected(row);
        // The press left an already selected row alone, so its effect comes now: Shift selects the
        // range, Ctrl deselects the row, a plain click leaves it as the only selected one.
        if (!m_clickInProgress && selected) {
            if (shift && (m_view->GetTreeList()->GetStyle() & KVTV_MULTIPLE_SELECTION))
                SelectRangeFromCaret(row);
            else if (ctrl)
                SetRowSelected(row, false, true);
            else if (!shift)
                SetRowSelected(row, true, false);
        }
        // Every plain release on a row starts the single click; a double click stops it.
        if (!shift && !ctrl && !m_dragged && m_hWnd) {
            // The click is held back longer than a double click may take: with a double-click time
            // of 500 ms it fires after 700 ms.
            m_clickTimer = SetTimer(kClickTimer, ::GetDoubleClickTime() + 200);
            // Stored in screen coordinates, since the point is used only later, when the timer
            // fires.
            m_clickPoint = point ? *point : POINT{};
            if (m_view->GetTreeList()->m_hWnd)
                m_view->GetTreeList()->ClientToScreen(&m_clickPoint);
        }
        m_dragThresholdRect = RECT{};
        // The press has already sent code 1, so it is repeated only for an inactive view or for a
        // Shift or Ctrl release on a row that was selected on entry.
        if (!m_view->IsActive() || ((shift || ctrl) && selected))
            Command(1);
        m_clickInProgress = false;
    } else if (point) {
        RECT client{};
        m_view->GetTreeList()->GetClientRect(&client);
        // A release on empty space inside the list clears the selection; one outside the client
        // area leaves it as it is.
        if (::PtInRect(&client, *point)) {
            m_view->SelectRow(nullptr, false, false);
            m_view->RefreshRow(nullptr);
            Command(1);
        }
    }
    g_dragSuppressed = false;
    m_dragged = false;
    CKV_Sender sender = Sender();
    FanOut<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x40, [&](CKV_KVTLCBaseListboxListener* l) {
        l->OnButtonUp(&sender, point, row);
    });
}

LRESULT CKV_KVTLCBaseListbox::OnTimerMessage(WPARAM wParam, LPARAM lParam)
{
    if (wParam == kClickTimer) {
        // Windows timers repeat, so it is stopped before the click is reported. The row is looked
        // up now instead of being remembered from the release, when it might since have been
        // deleted.
        StopClickTimer();
        if (CKV_KVTLCViewItem* row = GetFirstSelectedRow())
            OnRowClicked(row, &m_clickPoint);
    }
    return CWnd::DefWindowProc(WM_TIMER, wParam, lParam);
}

void CKV_KVTLCBaseListbox::OnDoubleClick(TLCNMessage* record, CKV_KVTLCViewItem* row)
{
    if (record) {
        // Posted rather than sent, so the parent handles code 2 after the current input has been
        // dealt with.
        if (CWnd* parent = GetParent())
            ::PostMessageA(parent->m_hWnd, WM_COMMAND, MAKEWPARAM(m_controlId, 2), reinterpret_cast<LPARAM>(m_hWnd));
    }
    CKV_Sender sender = Sender();
    FanOut<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x80, [&](CKV_KVTLCBaseListboxListener* l) {
        l->OnDoubleClick(&sender, record, row);
    });
}

void CKV_KVTLCBaseListbox::OnPointerMove(POINT* point)
{
    CKV_Sender sender = Sender();
    // A listener that returns true takes over the hover, and the highlighted row stays as it was.
    if (FanOutFirstTrue<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x8000, [&](CKV_KVTLCBaseListboxListener* l) {
            return l->OnHover(&sender, point);
        }))
        return;
    if (!m_view || !point)
        return;
    CKV_KVTLCViewItem* row = RowUnder(*point, nullptr);
    if (row == m_mouseOverRow)
        return;
    m_view->RefreshRow(m_mouseOverRow);
    // The old row is repainted before the change and the new one after it; staying on the same row
    // repaints nothing.
    m_mouseOverRow = row;
    m_view->RefreshRow(row);
}

void CKV_KVTLCBaseListbox::OnSelectionEvent(int kind)
{
    if (m_view) {
        CKV_KVTLCViewItem* caret = m_view->GetFirstSelectedRow();
        // For kinds 2 and 4 the caret goes to the row under the mouse, provided it is selected;
        // otherwise it goes to the first selected row. With rows 2 and 5 selected and the mouse on
        // 5, the caret is row 5.
        if (kind == 2 || kind == 4) {
            POINT cursor{};
            ::GetCursorPos(&cursor);
            CKV_KVTLCViewItem* under = RowUnder(cursor, nullptr);
            if (under && m_view->IsItemSelected(under))
                caret = under;
        }
        m_view->SetCaretItem(caret ? caret->item : nullptr);
        if (kind == 4)
            Command(1);
    }
    CKV_Sender sender = Sender();
    FanOut<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x8, [&](CKV_KVTLCBaseListboxListener* l) {
        l->OnSelectionEvent(&sender, kind);
    });
}

void CKV_KVTLCBaseListbox::OnFocusChanged(bool gained)
{
    // Losing the focus gives up this list's hold on a drag in progress. This can happen while drag
    // listeners run, which is why OnBeginDrag and OnEndDrag take a reference of their own.
    if (!gained)
        ReleaseDropContainer();
}

int CKV_KVTLCBaseListbox::OnContextMenu(POINT screen)
{
    CKV_Sender sender = Sender();
    if (FanOutFirstTrue<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x100, [&](CKV_KVTLCBaseListboxListener* l) {
            return l->OnContextMenu(&sender, screen.x, screen.y);
        }))
        return 1;
    // On the header: the column menu, which has no entries.
    return (m_view && m_view->HitTestPart(screen) == 6) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Records of the tree list

LRESULT CKV_KVTLCBaseListbox::OnButtonDownRecord(TLCNMessage* m)
{
    // A new press cancels the click still waiting from the last release.
    StopClickTimer();
    if (!m || m->count == 0) {
        g_dragSuppressed = true;
        return 0;
    }
    m_dragThresholdRect = RECT{};
    POINT p{};
    CKV_KVTLCViewItem* row = RowUnder(POINT{m->x, m->y}, &p);
    // The pressed row's rectangle is kept in screen coordinates, because OnBeginDrag compares the
    // drag point with it: no drag starts until the pointer has left the row. With no row hit it
    // stays empty and holds nothing back.
    if (row && m_view->GetItemRect(row, &m_dragThresholdRect) && m_view->GetTreeList()->m_hWnd) {
        RECT list = m_view->GetListClientRect();
        ::OffsetRect(&m_dragThresholdRect, -list.left, -list.top);
        m_view->GetTreeList()->ClientToScreen(&m_dragThresholdRect);
        ::OffsetRect(&m_dragThresholdRect, list.left, list.top);
    }
    OnButtonDown(&p, row);
    return 0;
}

LRESULT CKV_KVTLCBaseListbox::OnButtonUpRecord(TLCNMessage* m)
{
    if (!m)
        return 0;
    POINT p{};
    CKV_KVTLCViewItem* row = RowUnder(POINT{m->x, m->y}, &p);
    OnButtonUp(&p, row);
    return 0;
}

LRESULT CKV_KVTLCBaseListbox::OnRightButtonDownRecord(TLCNMessage* m)
{
    StopClickTimer();
    if (!m)
        return 0;
    POINT p{};
    CKV_KVTLCViewItem* row = RowUnder(POINT{m->x, m->y}, &p);
    CKV_Sender sender = Sender();
    FanOut<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x10000, [&](CKV_KVTLCBaseListboxListener* l) {
        l->OnRightButtonDown(&sender, &p, row);
    });
    return 0;
}

LRESULT CKV_KVTLCBaseListbox::OnDoubleClickRecord(TLCNMessage* m)
{
    CKV_KVTLCViewItem* row = nullptr;
    // The item named in the record is preferred; the row under the point is used only when the
    // record names none.
    if (m && m->count > 0 && m->items && m_view)
        row = m_view->RowOf(m->items[0]);
    else if (m)
        row = RowUnder(POINT{m->x, m->y}, nullptr);
    StopClickTimer();
    OnDoubleClick(m, row);
    return 0;
}

LRESULT CKV_KVTLCBaseListbox::OnKeyRecord(TLCNKey* key)
{
    CWnd* parent = GetParent();
    if (!key || key->size != 20 || !parent)
        return 0;
    CKV_Sender sender = Sender();
    // Listeners see the key before the parent window does. Neither gets it if the record has the
    // wrong size or there is no parent.
    FanOut<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x400, [&](CKV_KVTLCBaseListboxListener* l) {
        l->OnKeyEvent(&sender, key);
    });
    parent->SendMessage((key->flags & 1) ? WM_KEYDOWN : WM_KEYUP, key->key,
                        MAKELPARAM(key->keyFlags, key->repeat));
    return 0;
}

LRESULT CKV_KVTLCBaseListbox::DrawItemRecord(TLCNDraw* record)
{
    if (!record)
        return -1;
    if (record->size != sizeof(TLCNDraw) || !m_view)
        return E_FAIL;
    CKV_KVTLCViewItem* row = m_view->RowOf(record->item);
    if (!row)
        return E_FAIL;
    CDC dc(record->dc);
    RECT r = record->rect;
    DrawRow(&dc, &r, record->flags, row);
    // The device context belongs to the sender of the record; detaching keeps the CDC's destructor
    // from deleting it.
    dc.Detach();
    return 0;
}

LRESULT CKV_KVTLCBaseListbox::OnNotifyMessage(WPARAM wParam, LPARAM lParam) { return OnTreeListNotify(wParam, lParam); }

// Returns what the tree list expects for each code, and -1 for an unknown code or without a view.
// What lParam is depends on the code: a record, an item handle, a point or a plain number.
LRESULT CKV_KVTLCBaseListbox::OnTreeListNotify(WPARAM code, LPARAM lParam)
{
    if (!m_view)
        return -1;
    auto* message = reinterpret_cast<TLCNMessage*>(lParam);
    // Gives a row only for a record with exactly one item, so an expand or collapse of several at
    // once yields null.
    auto rowOfRecord = [&]() -> CKV_KVTLCViewItem* {
        return (message && message->count == 1 && message->items) ? m_view->RowOf(message->items[0]) : nullptr;
    };
    switch (code) {
    case TLCN_DRAGCURSOR: return reinterpret_cast<LRESULT>(OnBeginDrag(message));
    case TLCN_DROPOUTSIDE: OnEndDrag(message); return 0;
    case TLCN_LBUTTONDOWN: return OnButtonDownRecord(message);
    case TLCN_RBUTTONDOWN: return OnRightButtonDownRecord(message);
    case TLCN_LBUTTONUP: return OnButtonUpRecord(message);
    case TLCN_RBUTTONUP: return message ? OnContextMenu(POINT{message->x, message->y}) : 0;
    case TLCN_LBUTTONDBLCLK: return OnDoubleClickRecord(message);
    case TLCN_ITEMCOLLAPSED: OnCollapsedRow(rowOfRecord()); return 0;
    case TLCN_ITEMEXPANDED:
        if (CKV_KVTLCViewItem* row = rowOfRecord())
            SortKeepingCaret(row);
        return 0;
    case TLCN_SELCHANGED:
        if (lParam)
            OnSelectionEvent(static_cast<int>(lParam));
        return 0;
    case TLCN_ITEMSREMOVED: {
        if (message) {
            CKV_Sender sender = Sender();
            FanOut<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x100000, [&](CKV_KVTLCBaseListboxListener* l) {
                l->OnRowsRemoved(&sender, message);
            });
        }
        // The hovered row may be among those removed, so the pointer is dropped without checking.
        m_mouseOverRow = nullptr;
        return 0;
    }
    case TLCN_DELETEREQUEST: {
        CKV_Sender sender = Sender();
        FanOut<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x80000, [&](CKV_KVTLCBaseListboxListener* l) {
            l->OnDeleteRequest(&sender, message);
        });
        return 0;
    }
    case TLCN_DRAWBACKGROUND: {
        auto* record = reinterpret_cast<TLCNDraw*>(lParam);
        if (!record)
            return -1;
        return record->size == sizeof(TLCNDraw) ? m_view->DrawBackground(record) : E_FAIL;
    }
    case TLCN_DRAWITEM: return DrawItemRecord(reinterpret_cast<TLCNDraw*>(lParam));
    case TLCN_CURSORQUERY: OnPointerMove(reinterpret_cast<POINT*>(lParam)); return 0;
    case TLCN_HASCHILDREN: {
        CKV_KVTLCViewItem* row = m_view->RowOf(reinterpret_cast<HTREEITEM>(lParam));
        return row ? row->IsExpandable() : 0;
    }
    case TLCN_KEYEVENT: return OnKeyRecord(reinterpret_cast<TLCNKey*>(lParam));
    case TLCN_RESIZED: m_view->UpdateLayout(); return 0;
    case TLCN_ITEMSIZE: {
        auto* size = reinterpret_cast<TLCNSize*>(lParam);
        CKV_Sender sender = Sender();
        // A listener that returns true has filled in the size; otherwise the view measures the
        // row.
        if (FanOutFirstTrue<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x2, [&](CKV_KVTLCBaseListboxListener* l) {
                return l->OnMeasureRow(&sender, size);
            }))
            return 0;
        return m_view->MeasureItem(size);
    }
    case TLCN_FOCUS: OnFocusChanged(lParam != 0); return 0;
    case TLCN_LABELEDITED:
        if (message)
            NotifyRowLabelEdited(m_view->RowOf(reinterpret_cast<HTREEITEM>(message->value)),
                                 reinterpret_cast<const char*>(message->extra));
        return 0;
    case TLCN_COLUMNCLICK: {
        auto* header = reinterpret_cast<NMHEADERA*>(lParam);
        if (header)
            OnHeaderClick(header->iItem);
        return 0;
    }
    case TLCN_HOVER: {
        CKV_KVTLCViewItem* row = m_view->RowOf(reinterpret_cast<HTREEITEM>(lParam));
        CKV_Sender sender = Sender();
        FanOut<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x800, [&](CKV_KVTLCBaseListboxListener* l) {
            l->OnRowHover(&sender, row);
        });
        return 0;
    }
    case TLCN_PAINTBEGIN: OnPaintBegin(); return 0;
    case TLCN_FOREGROUNDREGION: OnForegroundRegion(lParam); return 0;
    default: return -1;
    }
}

// The tree list's listener operations serve as the matching codes.
HCURSOR CKV_KVTLCBaseListbox::OnTreeListDragCursor(CKV_Sender*, TLCNDragList* l) { return OnBeginDrag(l); }
void CKV_KVTLCBaseListbox::OnTreeListDropOutside(CKV_Sender*, TLCNDragList* l) { OnEndDrag(l); }
void CKV_KVTLCBaseListbox::OnTreeListLButtonDown(CKV_Sender*, TLCNMessage* m) { OnButtonDownRecord(m); }
void CKV_KVTLCBaseListbox::OnTreeListRButtonDown(CKV_Sender*, TLCNMessage* m) { OnRightButtonDownRecord(m); }
void CKV_KVTLCBaseListbox::OnTreeListLButtonUp(CKV_Sender*, TLCNMessage* m) { OnButtonUpRecord(m); }
void CKV_KVTLCBaseListbox::OnTreeListLButtonDblClk(CKV_Sender*, TLCNMessage* m) { OnDoubleClickRecord(m); }
void CKV_KVTLCBaseListbox::OnTreeListSelectionChanged(CKV_Sender*, int cause)
{
    // Cause 0 is ignored, just as for the TLCN_SELCHANGED code.
    if (cause)
        OnSelectionEvent(cause);
}
void CKV_KVTLCBaseListbox::OnTreeListFocusChanged(CKV_Sender*, int gained) { OnFocusChanged(gained != 0); }
void CKV_KVTLCBaseListbox::OnTreeListHover(CKV_Sender*, HTREEITEM item)
{
    OnTreeListNotify(TLCN_HOVER, reinterpret_cast<LPARAM>(item));
}

// ---------------------------------------------------------------------------------------------
// Dragging

CKV_KVTLCDropContainer* CKV_KVTLCBaseListbox::CreateDropContainer(TLCNDragList* list)
{
    // Collects the rows selected at the start of the drag; later selection changes do not alter
    // the list. It holds pointers, which ForgetRow takes out when a row is deleted.
    auto* container = new CKV_KVTLCDropContainer();
    for (CKV_KVTLCViewItem* row = GetFirstSelectedRow(); row; row = GetNextSelectedRow(row))
        container->rows.push_back(row);
    container->sourceId = m_controlId;
    container->point = POINT{list->x, list->y};
    return container;
}

void CKV_KVTLCBaseListbox::ReleaseDropContainer()
{
    if (!m_dropContainer)
        return;
    // The member is cleared before the reference is returned, so nothing reached from Release can
    // find the old pointer.
    CKV_KVTLCDropContainer* container = m_dropContainer;
    m_dropContainer = nullptr;
    container->Release();
}

HCURSOR CKV_KVTLCBaseListbox::OnBeginDrag(TLCNDragList* list)
{
    // A refused drag changes no cursor.
    if (g_dragSuppressed || !list || list->size != sizeof(TLCNDragList))
        return nullptr;
    const POINT p{list->x, list->y};
    // Still on the pressed row: not a drag yet, so a slight movement during a click moves nothing.
    if (::PtInRect(&m_dragThresholdRect, p))
        return nullptr;
    // One container serves the whole drag: it is built on the first accepted move and only gets a
    // new point on later ones.
    if (!m_dropContainer && list->count > 0) {
        m_dropContainer = CreateDropContainer(list);
        m_dropContainer->AddRef();
    }
    int id = 0;
    if (m_dropContainer) {
        m_dropContainer->point = p;
        CKV_KVTLCDropContainer* held = m_dropContainer;
        // This extra reference keeps the container alive if the member is released inside
        // OnDragEnter. A count of 0 afterwards means that the list's own reference went in the
        // meantime, so the member must not keep the address.
        held->AddRef();
        id = OnDragEnter(held);
        if (held->Release() == 0)
            m_dropContainer = nullptr;
    }
    // Once the drag has begun the rectangle is emptied, since PtInRect never matches an empty one;
    // moving back over the starting row then still counts as dragging.
    m_dragThresholdRect = RECT{};
    m_dragged = true;
    // The cursor is loaded only when its id changes, not on every move; id 0 stands for no cursor.
    if (id != m_dragCursorId) {
        m_dragCursorId = id;
        m_dragCursor = id ? ::LoadCursorA(KVResourceModule(), MAKEINTRESOURCEA(id)) : nullptr;
    }
    return m_dragCursor;
}

void CKV_KVTLCBaseListbox::OnEndDrag(TLCNDragList* list)
{
    if (list && list->size == sizeof(TLCNDragList) && list->count > 0 && m_dropContainer) {
        const POINT p{list->x, list->y};
        // A drop needs a container and a point outside the threshold rectangle. Whatever the
        // outcome, the steps after this block reset the cursor and the rectangle and give back the
        // list's reference.
        if (!::PtInRect(&m_dragThresholdRect, p)) {
            m_dropContainer->point = p;
            CKV_KVTLCDropContainer* held = m_dropContainer;
            held->AddRef();
            OnDropData();
            if (held->Release() == 0 && m_dropContainer == held)
                m_dropContainer = nullptr;
        }
    }
    m_dragCursor = nullptr;
    m_dragCursorId = 0;
    m_dragThresholdRect = RECT{};
    ReleaseDropContainer();
}

void CKV_KVTLCBaseListbox::OnDropData()
{
    CKV_Sender sender = Sender();
    // Kept in a local so that every listener gets the same container even if one of them causes
    // the member to be cleared; the reference taken in OnEndDrag keeps it alive meanwhile.
    CKV_KVTLCDropContainer* container = m_dropContainer;
    FanOut<CKV_KVTLCBaseListboxListener>(m_listGuard, 0x40000, [&](CKV_KVTLCBaseListboxListener* l) {
        l->OnDrop(&sender, container);
    });
}
