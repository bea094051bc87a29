// The list box of skinned dialogs over a tree-list view: rows of objects, selection with Shift and
// Ctrl, a delayed single click that a double click cancels, sorting by a header column, dragging
// of the selected rows, and one listener interface for the owner.
#pragma once

#include "kvgui/Controls/KVListener.h"
#include "kvgui/Controls/KVTLCView.h"
#include "kvgui/Controls/KVTreeListBase.h"

#include <atomic>
#include <vector>

// Declares a window that wraps a tree-list view and turns the view's mouse, selection, drag,
// drawing and keyboard traffic into virtual row handlers and listener calls. The box is itself a
// listener of the tree list, so events can arrive as direct callbacks or as a notification message
// whose code selects the kind of event. Derived boxes change behaviour by overriding the virtual
// handlers, while an owner reacts through the listener interface without deriving. Click, hover,
// sort and drag state lives in the box between messages. Rows under drag travel in a separate
// counted container, so that a receiver can hold it by its own reference.
class CKV_KVTLCBaseListbox;

// The rows of a running drag. Reference counted: the last Release deletes it.
class CKV_KVTLCDropContainer {
public:
    // A new container starts with a count of 0, so whoever creates it holds no reference yet. One
    // AddRef makes the count 1, and the matching Release brings it back to 0 and ends its life.
    CKV_KVTLCDropContainer() = default;
    // Virtual because CreateDropContainer can be overridden to return a derived container, which
    // is then deleted through a base pointer.
    virtual ~CKV_KVTLCDropContainer() = default;
    virtual void RemoveRow(CKV_KVTLCViewItem* row);
    virtual long AddRef();
    virtual long Release();

    // Plain pointers: destroying the container does not destroy the rows. A row that is deleted
    // while listed here leaves a dangling entry unless RemoveRow takes it out first.
    std::vector<CKV_KVTLCViewItem*> rows;
    // -1 lies outside zero-based positions, so an index that was not set cannot be mistaken for
    // the first one.
    int index = -1;
    int sourceId = 0;
    POINT point{};
    // A snapshot only: another thread may change the count before the caller looks at the result,
    // so it must not decide whether the object can be deleted.
    long RefCount() const { return m_refCount.load(); }

private:
    // Atomic, so concurrent AddRef and Release calls lose no step. This covers the count alone;
    // the row vector and the other fields have no such protection.
    std::atomic<long> m_refCount{0};
};

// Every handler has a default body, so an owner overrides just what it needs. The bool handlers
// answer false and OnDrop answers 0 by default. An override whose signature differs slightly
// becomes an unrelated function and the default keeps running; marking it override makes the
// compiler catch that.
class CKV_KVTLCBaseListboxListener : public CKV_Listener {
public:
    virtual void OnListCreated(CKV_Sender*, CREATESTRUCTA*) {}
    // The size goes back through the pointer; the default leaves it as it was.
    virtual bool OnMeasureRow(CKV_Sender*, TLCNSize*) { return false; }
    virtual bool OnDrawRow(CKV_Sender*, CDC*, RECT*, UINT, CKV_KVTLCViewItem*) { return false; }
    virtual bool OnDrawRowColumn(CKV_Sender*, CDC*, RECT*, int, int, CKV_KVTLCViewItem*) { return false; }
    virtual void OnSelectionEvent(CKV_Sender*, int) {}
    virtual void OnSelectRow(CKV_Sender*, CKV_KVTLCViewItem*, bool, bool) {}
    virtual void OnRowSelectionChanged(CKV_Sender*, CKV_KVTLCViewItem*, bool, bool) {}
    virtual void OnButtonDown(CKV_Sender*, POINT*, CKV_KVTLCViewItem*) {}
    virtual void OnButtonUp(CKV_Sender*, POINT*, CKV_KVTLCViewItem*) {}
    virtual void OnDoubleClick(CKV_Sender*, TLCNMessage*, CKV_KVTLCViewItem*) {}
    virtual bool OnContextMenu(CKV_Sender*, int, int) { return false; }
    virtual void OnRightButtonDown(CKV_Sender*, POINT*, CKV_KVTLCViewItem*) {}
    virtual void OnReserved(CKV_Sender*, LPARAM, LPARAM) {}
    virtual void OnKeyEvent(CKV_Sender*, TLCNKey*) {}
    virtual void OnRowHover(CKV_Sender*, CKV_KVTLCViewItem*) {}
    virtual void OnRowLabelEdited(CKV_Sender*, CKV_KVTLCViewItem*, const char*) {}
    virtual void OnCheckChanged(CKV_Sender*, CKV_KVTLCViewItem*, int, int) {}
    virtual bool OnHover(CKV_Sender*, POINT*) { return false; }
    // The container is counted, so a listener that keeps the pointer after returning needs its own
    // AddRef and a later Release.
    virtual int OnDrop(CKV_Sender*, CKV_KVTLCDropContainer*) { return 0; }
    virtual void OnDeleteRequest(CKV_Sender*, TLCNDragList*) {}
    virtual void OnRowsRemoved(CKV_Sender*, TLCNDragList*) {}
};

class CKV_KVTLCBaseListboxListenerAccu : public CKV_ListenerAccu {
protected:
    KVGuardWord m_listGuard;
};

// CWnd has to stay the first base: MFC requires the window class leftmost under multiple
// inheritance, because its message maps cast handler pointers on that assumption.
class CKV_KVTLCBaseListbox : public CWnd,
                             public CKV_KVTLCBaseListboxListenerAccu,
                             public CKVTreeListCtrlListener {
    // These macros change the current access level, so the public label after them is needed.
    // Creation through the runtime class also relies on the constructor that takes no arguments.
    DECLARE_DYNCREATE(CKV_KVTLCBaseListbox)
    DECLARE_MESSAGE_MAP()
public:
    // WM_USER starts the range of messages private to a window class, so this number has its
    // meaning only when sent to this box.
    static constexpr UINT kNotifyMessage = WM_USER;
    static constexpr UINT kClickTimer = 2;

    CKV_KVTLCBaseListbox();
    ~CKV_KVTLCBaseListbox() override;

    virtual BOOL AttachView(CKV_KVTLCView* view, int id, CWnd* parent);
    virtual bool AppendRow(CKV_KVTLCViewItem* row);
    virtual bool InsertRowAt(CKV_KVTLCViewItem* row, CKV_KVTLCViewItem* parent, int position);
    virtual bool InsertRow(CKV_KVTLCViewItem* row, CKV_KVTLCViewItem* parent, CKV_KVTLCViewItem* before);
    virtual bool RemoveRow(CKV_KVTLCViewItem* row, bool keep);
    virtual void DeleteRow(CKV_KVTLCViewItem* row);
    virtual void DeleteAllRows();
    virtual void ClearItems();
    virtual void DeleteSelectedRows();
    virtual void DeleteChildRows(CKV_KVTLCViewItem* row);
    virtual CKV_KVTLCViewItem* GetRowAt(int index);
    virtual int GetCount();
    virtual CKV_KVTLCViewItem* GetCaretRow();
    virtual CKV_KVTLCViewItem* GetFirstSelectedRow();
    // The walk continues from the row passed in. A loop that deletes rows must fetch the successor
    // before it deletes the current one.
    virtual CKV_KVTLCViewItem* GetNextSelectedRow(CKV_KVTLCViewItem* row);
    virtual int GetRowIndex(CKV_KVTLCViewItem* row);
    virtual void SelectRow(CKV_KVTLCViewItem* row, bool select, bool extend);
    virtual void StepCaret(bool backwards, bool extend, bool selectableOnly);
    virtual void StepCaretLine(bool backwards, bool extend, bool selectableOnly);
    virtual void SelectAllRows(bool select);
    virtual void SetRowCheck(CKV_KVTLCViewItem* row, int state, int unused);
    virtual void OnKeyDown(UINT) {}
    virtual void NotifyRowLabelEdited(CKV_KVTLCViewItem* row, const char* text);
    virtual void OnDragOver() {}
    virtual void OnDragLeave() {}
    // -1, 0 or +1: the texts compared without case under the locale's collation.
    virtual int CompareRows(CKV_KVTLCViewItem* a, CKV_KVTLCViewItem* b, int column, int direction);
    virtual void SortByColumn(int column, int direction);
    virtual void SortBy(int column, int direction, bool always);
    virtual void SortChildren(CKV_KVTLCViewItem* parent);
    virtual void SetRowSelected(CKV_KVTLCViewItem* row, bool select, bool extend);
    virtual void SetCheckState(CKV_KVTLCViewItem* row, int state, int unused);
    // The base test looks only for null and does not search the list, so true does not prove that
    // the row still exists.
    virtual bool IsRow(CKV_KVTLCViewItem* row) { return row != nullptr; }
    // The type behind lParam depends on the code, since button, key, draw and drag events use
    // different records. A sender that pairs a code with the wrong record causes a bad cast.
    virtual LRESULT OnTreeListNotify(WPARAM code, LPARAM lParam);
    virtual void OnRowClicked(CKV_KVTLCViewItem*, POINT*) {}
    virtual void OnRowChecked(CKV_KVTLCViewItem*) {}
    virtual int OnContextMenu(POINT screen);
    virtual int OnDragEnter(CKV_KVTLCDropContainer*) { return 0; }
    virtual void OnDropData();
    virtual void SortKeepingCaret(CKV_KVTLCViewItem* row);
    virtual bool DrawRow(CDC* dc, RECT* rect, UINT flags, CKV_KVTLCViewItem* row);
    virtual void DrawRowColumn(CDC* dc, RECT* rect, int column, CKV_KVTLCViewItem* row);
    virtual void OnButtonUp(POINT* point, CKV_KVTLCViewItem* row);
    virtual void OnButtonDown(POINT* point, CKV_KVTLCViewItem* row);
    virtual void OnPointerMove(POINT* point);
    virtual void OnDoubleClick(TLCNMessage* record, CKV_KVTLCViewItem* row);
    virtual void OnSelectionEvent(int kind);
    virtual void OnFocusChanged(bool gained);
    // Empty hooks around sorting, as with the other empty handlers here: a derived box loses
    // nothing by not calling the base version.
    virtual void BeginSort() {}
    virtual void EndSort() {}
    virtual void OnCollapsedRow(CKV_KVTLCViewItem*) {}
    virtual void OnPaintBegin() {}
    virtual void OnForegroundRegion(LPARAM) {}
    virtual HCURSOR OnBeginDrag(TLCNDragList* list);
    virtual void OnEndDrag(TLCNDragList* list);
    virtual void OnHeaderClick(int position);
    virtual CKV_KVTLCDropContainer* CreateDropContainer(TLCNDragList* list);
    virtual void ReleaseDropContainer();

    int Init(CWnd* dialog, const RECT* rect, int id);
    bool ApplyTemplate(const KVTLCViewTemplate* t);
    CKV_KVTLCView* GetView() const { return m_view; }
    // Hands out the pointer without adding a reference, and it can be null. A caller that stores
    // it must call AddRef itself.
    CKV_KVTLCDropContainer* GetDropContainer() const { return m_dropContainer; }
    int GetSortColumn() const { return m_sortColumn; }
    int GetSortDirection() const { return m_sortDirection; }
    // SetTimer returns a nonzero identifier on success and 0 on failure, so the stored identifier
    // doubles as the running flag. It must go back to 0 when the timer is killed.
    bool IsClickTimerRunning() const { return m_clickTimer != 0; }
    // A row that goes: the drop container forgets it.
    void ForgetRow(CKV_KVTLCViewItem* row);

    // The tree list's listener operations, routed as the codes of the notification message.
    HCURSOR OnTreeListDragCursor(CKV_Sender*, TLCNDragList* l) override;
    void OnTreeListDropOutside(CKV_Sender*, TLCNDragList* l) override;
    void OnTreeListLButtonDown(CKV_Sender*, TLCNMessage* m) override;
    void OnTreeListRButtonDown(CKV_Sender*, TLCNMessage* m) override;
    void OnTreeListLButtonUp(CKV_Sender*, TLCNMessage* m) override;
    void OnTreeListLButtonDblClk(CKV_Sender*, TLCNMessage* m) override;
    void OnTreeListSelectionChanged(CKV_Sender*, int cause) override;
    void OnTreeListFocusChanged(CKV_Sender*, int gained) override;
    void OnTreeListHover(CKV_Sender*, HTREEITEM item) override;

protected:
    // MFC calls this for messages that the message map did not handle, so it sees what is left
    // over.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Built afresh for each call, so it carries the control id of that moment, which is 0 until
    // one is set. The cast picks the CWnd part of an object with several bases.
    CKV_Sender Sender() { return CKV_Sender(static_cast<CWnd*>(this), m_controlId); }
    bool EnsureWindow(int id, CWnd* parent);
    void Command(WORD code);
    CKV_KVTLCViewItem* RowUnder(POINT screen, POINT* viewPoint);
    void SelectRangeFromCaret(CKV_KVTLCViewItem* row);
    void StopClickTimer();
    LRESULT OnButtonDownRecord(TLCNMessage* m);
    LRESULT OnButtonUpRecord(TLCNMessage* m);
    LRESULT OnRightButtonDownRecord(TLCNMessage* m);
    LRESULT OnDoubleClickRecord(TLCNMessage* m);
    LRESULT OnKeyRecord(TLCNKey* key);
    LRESULT DrawItemRecord(TLCNDraw* record);
    LRESULT OnTimerMessage(WPARAM, LPARAM);
    LRESULT OnEnableMessage(WPARAM, LPARAM);
    LRESULT OnNotifyMessage(WPARAM, LPARAM);
    LRESULT OnRowMessage(WPARAM, LPARAM) { return 0; }
    LRESULT OnMouseWheelMessage(WPARAM, LPARAM);
    LRESULT OnDestroyMessage(WPARAM, LPARAM);
    LRESULT OnSizeMessage(WPARAM, LPARAM);
    LRESULT OnCreateMessage(WPARAM, LPARAM);

    // Null until a view is set, so GetView can return null early on.
    CKV_KVTLCView* m_view = nullptr;
    int m_controlId = 0;
    CKV_KVTLCView* m_ownedView = nullptr;
    CKV_KVTLCDropContainer* m_dropContainer = nullptr;
    HCURSOR m_dragCursor = nullptr;
    int m_dragCursorId = 0;
    // Starts empty. PtInRect excludes the right and bottom edges, so with 0, 0, 0, 0 even the
    // point 0, 0 counts as outside.
    RECT m_dragThresholdRect{};
    bool m_clickInProgress = false;
    UINT_PTR m_clickTimer = 0;
    POINT m_clickPoint{};
    // Refers to a row without owning it, so it is usable only while that row lives.
    CKV_KVTLCViewItem* m_mouseOverRow = nullptr;
    int m_sortColumn = 0;
    int m_sortDirection = 0;
    bool m_dragged = false;
};
