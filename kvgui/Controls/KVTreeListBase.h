// The tree list's versioned programming interface, its records and its listener. Each interface
// version extends the one before it, so a caller that needs a version casts to it at run time and
// works with every newer control. Item handles are the addresses of the items' TreeElement
// records; TVI_ROOT, TVI_FIRST, TVI_LAST and TVI_SORT are reserved values no element can have.
#pragma once

#include "kvgui/Controls/KVListener.h"
#include "kvgui/Controls/KVTreeElementPool.h"
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CString.h"
#include "platform/com/Ole.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CWnd.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinImageList.h"

#include <cstdint>

// Only pointers to these classes appear below, so users of the interface need not include their
// headers.
class CKV_LabelDlg;
class CKV_ScrollBar;
class CHeadCtrlEx;

// Column texts and sorting: writes a zero-terminated text for the column key into the buffer and
// may change the DrawText format.
using KVTLTextCallback = int (*)(LPARAM data, char* buffer, int bufferSize, const char* columnKey, UINT* format);
// Negative, zero or positive as a is before, with or after b.
using KVTLCompareFunc = int (*)(LPARAM a, LPARAM b, int column);

// The extra value of the notification being sent.
class tagsTLCNBaseMessageData {
public:
    // The virtual destructor lets a derived record be deleted through a pointer to this class.
    virtual ~tagsTLCNBaseMessageData() = default;
    LPARAM value = 0;
};

// The lParam of the mouse, expansion, move and edit notifications. The drag list kept by the
// control has the same layout with `extra` holding its flags.
struct TLCNMessage {
    // Depends on the pointer width: 28 bytes with 4-byte pointers and handles, 48 with 8-byte
    // ones. Sender and receiver must therefore be built for the same width.
    UINT size = sizeof(TLCNMessage);
    LPARAM extra = 0; // double clicks 1; label edit: the new text; drag list: flags
    int count = 0;
    int x = 0, y = 0; // screen coordinates
    // An array of `count` handles; the initial null goes with a count of 0.
    HTREEITEM* items = nullptr;
    LPARAM value = 0; // drops: the insert-after handle; label edit: the item
};
using TLCNDragList = TLCNMessage;
// Belongs in `extra` of a drag list only. In a double click record the same field holds a number,
// not flags. Set it with |= so that the list's other flags survive.
inline constexpr LPARAM kDragListCancel = 0x2; // set by the owner to refuse a deletion or drop

struct TLCNKey {
    UINT size = 20;
    // The system key bit is added to the direction: a system key going down gives 1 + 4 = 5, going
    // up 2 + 4 = 6. Test single bits rather than comparing the whole value with 1 or 2.
    UINT flags; // 1 down, 2 up, + 4 for a system key
    UINT key;
    UINT repeat;
    UINT keyFlags;
};
// Five fields of four bytes each, the 20 written into `size`. A new field stops the build here
// until both numbers are changed.
static_assert(sizeof(TLCNKey) == 20);

// No member has an initial value, so the sender must fill the whole record before the owner reads
// it.
struct TLCNHit {
    HTREEITEM item;
    // TLCNMessage carries screen coordinates instead, so a point from there has to be converted
    // before it is compared with these.
    int x, y; // content coordinates
    RECT cell; // after the margins
    // Has to be 0 when the record goes out; otherwise an owner that ignores the notification would
    // appear to have answered.
    int result; // owner: 1 hit, 2 miss, 0 keeps the geometric answer
};

// Background, zone and item drawing by the owner (notifications 18, 19, 38).
struct TLCNDraw {
    // With 4-byte handles the record takes 48 bytes, with 8-byte handles and their padding 64.
    UINT size = sizeof(TLCNDraw);
    HDC dc = nullptr;
    RECT area{}; // background records: the drawing area; items: empty
    RECT rect{}; // what to draw
    UINT flags = 0;
    HTREEITEM item = nullptr;
};
// Single bits for TLCNDraw::flags that can be combined: a selected item in an odd row is 0x2 +
// 0x100 = 0x102. Test them with a mask. The value 0x10 has no name here.
enum : UINT {
    TLDRAW_NORMAL = 0x1, // background part, or a normal item
    TLDRAW_SELECTED = 0x2,
    TLDRAW_HIGHLIGHT = 0x4, // zone or highlighted look
    TLDRAW_ICONCELL = 0x8,
    TLDRAW_CUT_RIGHT = 0x20,
    TLDRAW_CUT_BOTTOM = 0x40,
    TLDRAW_EVEN_ROW = 0x80,
    TLDRAW_ODD_ROW = 0x100,
};

// Row size asked of the owner (notification 28); -1 = not answered.
struct TLCNSize {
    int reserved1 = 0, reserved2 = 0;
    HTREEITEM item = nullptr;
    // Each dimension has its own marker, so an owner can answer the height and leave the width at
    // -1. Zero is not the marker and counts as an answer.
    int width = -1, height = -1;
    int reserved3 = 0;
};

// The number beside a field is the bit of `flags` that makes it count, and one bit may cover
// several fields: 0x4 stands for both shadow fields and 0x80 for the three pen fields, so flags of
// 0x84 select five fields. A default record has flags 0 and selects none, whatever its fields
// hold.
struct KVTLAppearance {
    UINT size = 108;
    UINT flags = 0;
    COLORREF headerLineColor = 0; // 0x1
    COLORREF headerTextColor = 0; // 0x2
    int headerShadow = 0; // 0x4
    COLORREF headerShadowColor = 0; // 0x4
    int headerOwnerValue = 0; // 0x8
    COLORREF lineColor = 0; // 0x20
    COLORREF markerColor = 0; // 0x40
    int faderPenStyle = 0; // 0x80
    int faderPenWidth = 0; // 0x80
    COLORREF faderPenColor = 0; // 0x80
    LOGFONTA headerFont{}; // 0x100, set only
};
// Twelve four-byte fields make 48 bytes and LOGFONTA adds 60, which gives 108. The literal in
// `size` has to follow any change of the layout.
static_assert(sizeof(KVTLAppearance) == 108);

// Default construction sets the size and clears the rest, so a fresh record can be passed to
// GetVersionInfo as it is.
struct KVTLVersionInfo {
    UINT size = 272;
    UINT version = 0;
    UINT zero = 0;
    char path[260] = {};
};
// Three four-byte fields and the 260 bytes of the path: 12 + 260 = 272. The path has room for 259
// characters and the terminating zero.
static_assert(sizeof(KVTLVersionInfo) == 272);

// Notification codes (wParam of the notification message).
enum : UINT {
    // These values travel as wParam, so sender and receiver must agree on them and an existing
    // code must keep its number. The values 14, 16, 24 and 29 are not assigned here.
    TLCN_DRAGCURSOR = 0, TLCN_DROPOUTSIDE = 1, TLCN_LBUTTONDOWN = 2, TLCN_RBUTTONDOWN = 3, TLCN_LBUTTONUP = 4,
    TLCN_RBUTTONUP = 5, TLCN_LBUTTONDBLCLK = 6, TLCN_RBUTTONDBLCLK = 7, TLCN_ITEMCOLLAPSED = 8,
    TLCN_ITEMEXPANDED = 9, TLCN_RESERVED1 = 10, TLCN_SELCHANGED = 11, TLCN_LAYOUTMODE = 12, TLCN_SIZES = 13,
    TLCN_ITEMSREMOVED = 15, TLCN_DELETEREQUEST = 17, TLCN_DRAWBACKGROUND = 18, TLCN_DRAWITEM = 19,
    TLCN_ITEMCHECKED = 20, TLCN_ITEMSMOVED = 21, TLCN_CURSORQUERY = 22, TLCN_HASCHILDREN = 23,
    TLCN_RESERVED2 = 25, TLCN_KEYEVENT = 26, TLCN_RESIZED = 27, TLCN_ITEMSIZE = 28, TLCN_ITEMDROPPING = 30,
    TLCN_BEFORECHECK = 31, TLCN_ZONESCROLLED = 32, TLCN_FOCUS = 33, TLCN_LABELEDITED = 34,
    TLCN_COLUMNCLICK = 35, TLCN_HOVER = 36, TLCN_PAINTBEGIN = 37, TLCN_DRAWDROPMARKER = 38,
    TLCN_FOREGROUNDREGION = 39, TLCN_HITTEST = 40, TLCN_POSTPAINT = 41,
};

// The methods stand in the order of the notification codes 0 to 36; codes 37 to 41 have no method
// here. Each has a default body, so a listener overrides only what it wants to hear. Inserting a
// method in the middle shifts the virtual slots of those after it, and every user must then be
// rebuilt.
class CKVTreeListCtrlListener : public CKV_Listener {
public:
    virtual HCURSOR OnTreeListDragCursor(CKV_Sender*, TLCNDragList*) { return nullptr; }
    virtual void OnTreeListDropOutside(CKV_Sender*, TLCNDragList*) {}
    virtual void OnTreeListLButtonDown(CKV_Sender*, TLCNMessage*) {}
    virtual void OnTreeListRButtonDown(CKV_Sender*, TLCNMessage*) {}
    virtual void OnTreeListLButtonUp(CKV_Sender*, TLCNMessage*) {}
    virtual void OnTreeListRButtonUp(CKV_Sender*, TLCNMessage*) {}
    virtual void OnTreeListLButtonDblClk(CKV_Sender*, TLCNMessage*) {}
    virtual void OnTreeListRButtonDblClk(CKV_Sender*, TLCNMessage*) {}
    virtual void OnTreeListItemCollapsed(CKV_Sender*, TLCNMessage*) {}
    virtual void OnTreeListItemExpanded(CKV_Sender*, TLCNMessage*) {}
    virtual void OnTreeListReserved1(CKV_Sender*) {}
    virtual void OnTreeListSelectionChanged(CKV_Sender*, int /*cause*/) {}
    virtual void OnTreeListLayoutModeChanged(CKV_Sender*) {}
    virtual void OnTreeListSizesChanged(CKV_Sender*, int /*which*/) {}
    virtual void OnTreeListItemsRemoved(CKV_Sender*, TLCNDragList*) {}
    // Returns nothing, so the owner refuses through the record, by setting kDragListCancel in the
    // list's `extra` before it returns.
    virtual void OnTreeListDeleteRequest(CKV_Sender*, TLCNDragList*) {}
    virtual void OnTreeListDrawBackground(CKV_Sender*, TLCNDraw*) {}
    virtual void OnTreeListDrawItem(CKV_Sender*, TLCNDraw*) {}
    virtual void OnTreeListItemChecked(CKV_Sender*, HTREEITEM) {}
    virtual void OnTreeListItemsMoved(CKV_Sender*, TLCNDragList*) {}
    virtual HCURSOR OnTreeListCursorQuery(CKV_Sender*, POINT*) { return nullptr; }
    // The default answer is 1, not 0 as in the size query: a listener that does not override this
    // says that the item has children.
    virtual LRESULT OnTreeListHasChildrenQuery(CKV_Sender*, HTREEITEM) { return 1; }
    virtual void OnTreeListReserved2(CKV_Sender*, LPARAM) {}
    virtual void OnTreeListKeyEvent(CKV_Sender*, TLCNKey*) {}
    virtual void OnTreeListResized(CKV_Sender*) {}
    // The default leaves width and height as they came, so an untouched record still holds -1 in
    // both, which means not answered.
    virtual LRESULT OnTreeListItemSizeQuery(CKV_Sender*, TLCNSize*) { return 0; }
    virtual void OnTreeListItemDropping(CKV_Sender*, TLCNMessage*) {}
    virtual void OnTreeListBeforeCheck(CKV_Sender*) {}
    virtual void OnTreeListZoneScrolled(CKV_Sender*, int /*zone*/) {}
    virtual void OnTreeListFocusChanged(CKV_Sender*, int /*gained*/) {}
    // The record carries the new text in `extra` and the item in `value`. Both are LPARAMs and
    // have to be cast back to LPCSTR and HTREEITEM.
    virtual void OnTreeListLabelEdited(CKV_Sender*, TLCNMessage*) {}
    virtual void OnTreeListColumnClicked(CKV_Sender*, NMHEADERA*) {}
    virtual void OnTreeListHover(CKV_Sender*, HTREEITEM) {}
};

// Every method declared here is pure virtual, so callers work through the virtual table, and the
// order of the declarations is part of the interface. The reserved methods hold their slots:
// removing one would shift every later method for callers already built. Additions belong in a
// further derived version, not in this class.
class CKVTreeListBase : public CWnd {
public:
    // A plain function pointer without a context argument: whatever the callback needs beyond the
    // column key has to be reachable through the item's LPARAM data.
    virtual void SetTextCallback(KVTLTextCallback callback) = 0;
    virtual int Reserved1() = 0;
    virtual BOOL InsertColumn(int position, LPARAM columnKey) = 0;
    virtual void SetRect(UINT kind, const RECT* rect) = 0;
    virtual BOOL SetBackgroundBitmap(const BITMAPINFO* info, const void* bits, int which) = 0;
    virtual void SetHoverNotify(BOOL enable, UINT delay) = 0;
    virtual BOOL GetItem(TVITEMA* item) = 0;
    virtual BOOL SetItem(TVITEMA* item) = 0;
    virtual BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) = 0;
    virtual UINT GetCount() = 0;
    virtual UINT GetIndent() = 0;
    virtual void SetIndent(UINT indent) = 0;
    virtual int Reserved2() = 0;
    virtual void Reserved3(LPARAM) = 0;
    virtual HTREEITEM GetNextItem(HTREEITEM item, UINT code) = 0;
    virtual HTREEITEM GetChildItem(HTREEITEM item) = 0;
    virtual HTREEITEM GetNextSiblingItem(HTREEITEM item) = 0;
    virtual HTREEITEM GetPrevSiblingItem(HTREEITEM item) = 0;
    virtual HTREEITEM GetParentItem(HTREEITEM item) = 0;
    virtual HTREEITEM GetFirstVisibleItem() = 0;
    virtual HTREEITEM GetNextVisibleItem(HTREEITEM item) = 0;
    virtual HTREEITEM GetPrevVisibleItem(HTREEITEM item) = 0;
    virtual HTREEITEM GetSelectedItem() = 0;
    virtual HTREEITEM GetRootItem() = 0;
    // Returned by value, so the caller's text stays valid after the item is changed or deleted.
    virtual CString GetItemText(HTREEITEM item) = 0;
    virtual LPARAM GetItemData(HTREEITEM item) = 0;
    // The item's own buffer, TreeElement::text, has 68 bytes, that is 67 characters and the
    // terminating zero. In a multibyte code page fewer letters fit.
    virtual BOOL SetItemText(HTREEITEM item, LPCSTR text) = 0;
    virtual BOOL SetItemData(HTREEITEM item, LPARAM data) = 0;
    virtual BOOL ItemHasChildren(HTREEITEM item) = 0;
    virtual UINT GetVisibleCount() = 0;
    virtual COLORREF GetBkColor() = 0;
    virtual COLORREF SetBkColor(COLORREF color) = 0;
    virtual COLORREF GetTextColor() = 0;
    virtual COLORREF SetTextColor(COLORREF color) = 0;
    virtual COLORREF GetSelectionBkColor() = 0;
    virtual COLORREF SetSelectionBkColor(COLORREF color) = 0;
    virtual int GetItemHeight() = 0;
    virtual int SetItemHeight(int height) = 0;
    virtual UINT GetSelectedCount() = 0;
    virtual HTREEITEM GetNextSelectedItem(HTREEITEM item) = 0;
    // Hides the CWnd function of the same name, which is not virtual and also takes a redraw flag.
    // A call through a CWnd pointer does not arrive here.
    virtual BOOL SetFont(CFont* font) = 0;
    virtual BOOL SetStyle(DWORD style) = 0;
    // CWnd::GetStyle is not virtual, so the type of the pointer decides: through CWnd the caller
    // gets the window style, through this class the control's own answer.
    virtual DWORD GetStyle() = 0;
    virtual BOOL SetAppearance(const KVTLAppearance* appearance) = 0;
    virtual BOOL GetAppearance(KVTLAppearance* appearance) = 0;
    virtual BOOL GetItemImage(HTREEITEM item, int* image, int* selectedImage) = 0;
    virtual BOOL SetItemImage(HTREEITEM item, int image, int selectedImage) = 0;
    virtual UINT SetItemState(HTREEITEM item, UINT state) = 0;
    virtual UINT GetItemState(HTREEITEM item) = 0;
    // Keep the two masks disjoint, since the interface does not say which wins for a bit given in
    // both.
    virtual UINT ModifyItemState(HTREEITEM item, UINT set, UINT clear) = 0;
    virtual void SetHeaderTextColor(COLORREF color) = 0;
    virtual BOOL DeleteItem(HTREEITEM item) = 0;
    virtual BOOL DeleteAllItems() = 0;
    virtual BOOL UnlinkItem(HTREEITEM item) = 0;
    virtual BOOL Expand(HTREEITEM item, UINT code) = 0;
    virtual BOOL ExpandEx(HTREEITEM item, UINT code, BOOL deferredNotify) = 0;
    // An item's handle is the address of its record, so the new item is known by the address of
    // `element`. The record must stay in place as long as the handle is used.
    virtual HTREEITEM InsertElement(TreeElement* element, HTREEITEM parent, HTREEITEM after) = 0;
    virtual HTREEITEM InsertItem(LPCSTR text, LPARAM data, HTREEITEM parent, HTREEITEM after) = 0;
    // Differs from the next overload only in the first parameter: an integer is taken as item
    // data, a char pointer as text. A char pointer meant as data must be cast to LPARAM, or it
    // silently selects the text form.
    virtual HTREEITEM InsertItem(LPARAM data, HTREEITEM parent, HTREEITEM after) = 0;
    virtual HTREEITEM InsertItem(LPCSTR text, HTREEITEM parent, HTREEITEM after) = 0;
    virtual HTREEITEM InsertItemWithState(LPCSTR text, LPARAM data, UINT state, HTREEITEM parent,
                                          HTREEITEM after) = 0;
    virtual HTREEITEM InsertItemWithState(LPARAM data, UINT state, HTREEITEM parent, HTREEITEM after) = 0;
    // The separate name keeps this form apart from InsertItem with text and data, which has the
    // same shape; as overloads, an int in second place would fit both.
    virtual HTREEITEM InsertItemWithState(LPCSTR text, UINT state, HTREEITEM parent, HTREEITEM after) = 0;
    virtual int Reserved4(LPARAM, LPARAM, LPARAM) = 0;
    virtual BOOL SelectItem(HTREEITEM item) = 0;
    virtual BOOL SetTopItem(HTREEITEM item) = 0;
    virtual HTREEITEM HitTest(int x, int y, UINT* flags) = 0;
    virtual BOOL EnsureVisible(HTREEITEM item) = 0;
    virtual int GetColumnStart(int columns) = 0;
    virtual CImageList* GetImageList(int type) = 0;
    virtual CImageList* SetImageList(CImageList* list, int type) = 0;
    virtual int SetLayoutMode(int mode) = 0;
    virtual int GetLayoutMode() = 0;
    virtual SIZE SetTileSize(int width, int height) = 0;
    virtual SIZE SetTileSize(SIZE size) = 0;
    virtual SIZE GetTileSize() = 0;
    virtual int SetFlow(int flow) = 0;
    virtual int GetFlow() = 0;
    virtual SIZE SetIconSize(BOOL large, int width, int height) = 0;
    virtual SIZE GetIconSize(BOOL large) = 0;
    virtual BOOL SortChildren(HTREEITEM item, BOOL ascending, BOOL recursive) = 0;
    virtual BOOL SortChildrenByColumn(HTREEITEM item, int column, BOOL ascending, BOOL recursive) = 0;
    // An HRESULT is not a BOOL: S_OK is 0 and failures are negative, so test it with FAILED and
    // not like the results of the neighbouring methods.
    virtual HRESULT GetError(int index) = 0;
    virtual int Reserved5(LPARAM, LPARAM) = 0;
    virtual int Reserved6() = 0;
    virtual int Reserved7(LPARAM, LPARAM, LPARAM) = 0;
    // The window receives `message` with a TLCN_ code in wParam. The type behind lParam depends on
    // that code, so the receiver must look at the code before it casts.
    virtual BOOL SetNotify(UINT message, CWnd* window) = 0;
    virtual int Reserved8(LPARAM, LPARAM) = 0;
    virtual CHeadCtrlEx* GetHeaderCtrl() = 0;
    virtual int Reserved9(LPARAM) = 0;
    virtual BOOL GetVersionInfo(KVTLVersionInfo* info) = 0;
    virtual int Reserved10(LPARAM, LPARAM) = 0;
    virtual void EnableCheckToggle(BOOL enable) = 0;
    virtual void EnableDrop(BOOL enable) = 0;
    virtual BOOL SetFontIndirect(const LOGFONTA* font) = 0;
    virtual int SetLayoutModeEx(int mode, BOOL force) = 0;
    virtual void InvalidateItem(HTREEITEM item) = 0;
    virtual BOOL SortChildrenEx(HTREEITEM item, BOOL ascending, BOOL recursive, LPARAM unused) = 0;
    // The compare function is a plain pointer that gets two LPARAMs and the column, with no
    // context argument. The sort direction is passed separately, so the function should report
    // plain ascending order; reversing it there as well would undo `ascending`.
    virtual BOOL SortChildrenByColumnEx(HTREEITEM item, int column, BOOL ascending, BOOL recursive,
                                        KVTLCompareFunc compare) = 0;
    virtual int GetZoneState(BOOL* pressed, RECT* rect) = 0;
};

// Derives from the version before and only adds to it, so the slots of the older methods keep
// their places. The later versions do the same.
class CKVTreeListBaseV1_1 : public CKVTreeListBase {
public:
    virtual CKV_LabelDlg* EditLabel(HTREEITEM item, LPCSTR text, const RECT* rect) = 0;
    // Takes over the slot of CWnd's virtual function and makes it pure again, so a concrete
    // control has to supply its own body. By the MFC convention TRUE means that the message is
    // consumed and must not be dispatched.
    virtual BOOL PreTranslateMessage(MSG* msg) override = 0;
    virtual UINT GetDrawTextFormat() = 0;
};

class CKVTreeListBaseV1_2 : public CKVTreeListBaseV1_1 {
public:
    virtual UINT SetDrawTextFormat(UINT format) = 0;
    virtual DWORD SetExStyle(DWORD exStyle) = 0;
    virtual DWORD GetExStyle() = 0;
};

// A caller that needs the scroll bars casts to this class with dynamic_cast. A control of version
// 1.14 passes that cast; one of version 1.2 yields null, which the caller has to check.
class CKVTreeListBaseV1_3 : public CKVTreeListBaseV1_2 {
public:
    // Describes the notification being sent, so read it inside the handler and copy `value` if it
    // is needed afterwards.
    virtual tagsTLCNBaseMessageData* GetMessageData() = 0;
    virtual CKV_ScrollBar* GetScrollBarCtrl(int vertical) = 0;
};

class CKVTreeListBaseV1_4 : public CKVTreeListBaseV1_3 {
public:
    virtual BOOL HideHeader(BOOL hide) = 0;
    // The two BOOLs pick one of 2 * 2 = 4 flag sets. A bit should not stand in both `add` and
    // `remove`, as the order of the two steps is not fixed here.
    virtual DWORD SetFaderFlags(BOOL horizontal, BOOL second, DWORD add, DWORD remove) = 0;
};
class CKVTreeListBaseV1_5 : public CKVTreeListBaseV1_4 {
public:
    virtual DWORD GetFaderFlags(BOOL horizontal, BOOL second) = 0;
    virtual LRESULT DrawGridDropMarker(int x, int y) = 0;
};
class CKVTreeListBaseV1_6 : public CKVTreeListBaseV1_5 {
public:
    // SetRect is already in the base interface, but reading a rectangle back needs this version.
    virtual BOOL GetRect(UINT kind, RECT* rect) = 0;
};
class CKVTreeListBaseV1_7 : public CKVTreeListBaseV1_6 {
public:
    virtual void SetCornerSize(SIZE size) = 0;
    // The size goes into the caller's storage, unlike GetTileSize, which returns its SIZE by
    // value.
    virtual SIZE* GetCornerSize(SIZE* size) = 0;
};
class CKVTreeListBaseV1_8 : public CKVTreeListBaseV1_7 {
public:
    // The level is a single byte and so cannot exceed 255, while the row is a full int.
    virtual void GetDrawInfo(int* row, BYTE* level) = 0;
};
class CKVTreeListBaseV1_9 : public CKVTreeListBaseV1_8 {
public:
    virtual COLORREF SetInactiveTextColor(COLORREF color) = 0;
    virtual COLORREF GetInactiveTextColor() = 0;
};
class CKVTreeListBaseV1_10 : public CKVTreeListBaseV1_9 {
public:
    // The RECT holds four distances, not a position. A new record from the pool starts with all
    // four at 0.
    virtual BOOL SetItemMargins(HTREEITEM item, const RECT* margins) = 0;
    virtual BOOL GetItemCellRect(HTREEITEM item, RECT* rect) = 0;
};
class CKVTreeListBaseV1_11 : public CKVTreeListBaseV1_10 {
public:
    virtual BOOL SetItemVisiblePart(HTREEITEM item, const RECT* rect) = 0;
    virtual HTREEITEM GetLastVisibleItem() = 0;
};
class CKVTreeListBaseV1_12 : public CKVTreeListBaseV1_11 {
public:
    virtual void ResetItemSizes(HTREEITEM item) = 0;
};

class CKVTreeListBaseV1_13 : public CKVTreeListBaseV1_12 {
public:
    virtual BOOL SetScrollPosition(POINT point, BOOL repaint) = 0;
    virtual POINT GetScrollPosition() = 0;
    virtual SIZE GetContentSize() = 0;
};
class CKVTreeListBaseV1_14 : public CKVTreeListBaseV1_13 {
public:
    // CWnd has a virtual function of this name with a second parameter. The signatures differ, so
    // this one hides it instead of overriding it, and MFC's own calls do not arrive here.
    virtual void CalcWindowRect(RECT* rect) = 0;
    virtual BOOL EnsureVisibleEx(HTREEITEM item, BOOL glide) = 0;
};

// The module's functions that create, destroy and serve the control.
CKVTreeListBase* CreateTreeListCtrl(CWnd* parent, const RECT* rect, LPCSTR backgroundPath, LPCSTR highlightPath,
                                    UINT id, UINT stateBitmapId, UINT dragCursorId, UINT noDropCursorId);
// The counterpart of CreateTreeListCtrl. Give the control back here instead of using delete, so
// that it is freed by the module that allocated it.
BOOL DestroyTreeListCtrl(CKVTreeListBase* control);
// Takes no control, so a message loop can call it for each message without knowing which tree
// lists exist.
BOOL TreeListPreTranslateMessage(MSG* msg);
