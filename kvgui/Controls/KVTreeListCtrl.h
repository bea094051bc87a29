// The tree-list control: an owner-painted child window that keeps its items in TreeElement records
// from the module's pool and shows them as a tree, a grid of tiles or a mix of both, with an
// optional column header and a notification channel to its owner (a window message and a
// listener list). Failures of the interface are kept in a history of ten codes.
#pragma once

#include "kvgui/Controls/KVFader.h"
#include "kvgui/Controls/KVHeadCtrl.h"
#include "kvgui/Controls/KVHighPerformanceTimer.h"
#include "kvgui/Controls/KVLabelDlg.h"
#include "kvgui/Controls/KVTreeListBase.h"
#include "kvgui/Skin/KV_DIB.h"

#include <memory>
#include <string>
#include <vector>

class CKVDCLayer;

class CKVTreeListCtrlListenerAccu : public CKV_ListenerAccu {
protected:
    // Calls the listeners of a notification code; the answer of the last one called.
    LRESULT FireTreeList(CKV_Sender* sender, UINT code, LPARAM lParam, bool* called);

private:
    KVGuardWord m_guard;
};

class CKVTreeListCtrl : public CKVTreeListBaseV1_14,
                        public CKVTreeListCtrlListenerAccu,
                        public CKV_FaderListener,
                        public CKV_LabelDlgListener {
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT kStyleDefault = 0x741;
    static constexpr UINT kHeaderId = 1005;
    static constexpr int kMaxLabel = kTreeLabelBytes - 1;

    CKVTreeListCtrl(CWnd* parent, LPCSTR backgroundPath, LPCSTR highlightPath, UINT stateBitmapId,
                    UINT dragCursorId, UINT noDropCursorId);
    ~CKVTreeListCtrl() override;

    // Interface.
    void SetTextCallback(KVTLTextCallback callback) override;
    int Reserved1() override;
    BOOL InsertColumn(int position, LPARAM columnKey) override;
    void SetRect(UINT kind, const RECT* rect) override;
    BOOL SetBackgroundBitmap(const BITMAPINFO* info, const void* bits, int which) override;
    void SetHoverNotify(BOOL enable, UINT delay) override;
    BOOL GetItem(TVITEMA* item) override;
    BOOL SetItem(TVITEMA* item) override;
    BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) override;
    UINT GetCount() override;
    UINT GetIndent() override;
    void SetIndent(UINT indent) override;
    int Reserved2() override;
    void Reserved3(LPARAM) override;
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) override;
    HTREEITEM GetChildItem(HTREEITEM item) override;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) override;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) override;
    HTREEITEM GetParentItem(HTREEITEM item) override;
    HTREEITEM GetFirstVisibleItem() override;
    HTREEITEM GetNextVisibleItem(HTREEITEM item) override;
    HTREEITEM GetPrevVisibleItem(HTREEITEM item) override;
    HTREEITEM GetSelectedItem() override;
    HTREEITEM GetRootItem() override;
    CString GetItemText(HTREEITEM item) override;
    LPARAM GetItemData(HTREEITEM item) override;
    BOOL SetItemText(HTREEITEM item, LPCSTR text) override;
    BOOL SetItemData(HTREEITEM item, LPARAM data) override;
    BOOL ItemHasChildren(HTREEITEM item) override;
    UINT GetVisibleCount() override;
    COLORREF GetBkColor() override;
    COLORREF SetBkColor(COLORREF color) override;
    COLORREF GetTextColor() override;
    COLORREF SetTextColor(COLORREF color) override;
    COLORREF GetSelectionBkColor() override;
    COLORREF SetSelectionBkColor(COLORREF color) override;
    int GetItemHeight() override;
    int SetItemHeight(int height) override;
    UINT GetSelectedCount() override;
    HTREEITEM GetNextSelectedItem(HTREEITEM item) override;
    BOOL SetFont(CFont* font) override;
    BOOL SetStyle(DWORD style) override;
    DWORD GetStyle() override;
    BOOL SetAppearance(const KVTLAppearance* appearance) override;
    BOOL GetAppearance(KVTLAppearance* appearance) override;
    BOOL GetItemImage(HTREEITEM item, int* image, int* selectedImage) override;
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage) override;
    UINT SetItemState(HTREEITEM item, UINT state) override;
    UINT GetItemState(HTREEITEM item) override;
    UINT ModifyItemState(HTREEITEM item, UINT set, UINT clear) override;
    void SetHeaderTextColor(COLORREF color) override;
    BOOL DeleteItem(HTREEITEM item) override;
    BOOL DeleteAllItems() override;
    BOOL UnlinkItem(HTREEITEM item) override;
    BOOL Expand(HTREEITEM item, UINT code) override;
    BOOL ExpandEx(HTREEITEM item, UINT code, BOOL deferredNotify) override;
    HTREEITEM InsertElement(TreeElement* element, HTREEITEM parent, HTREEITEM after) override;
    HTREEITEM InsertItem(LPCSTR text, LPARAM data, HTREEITEM parent, HTREEITEM after) override;
    HTREEITEM InsertItem(LPARAM data, HTREEITEM parent, HTREEITEM after) override;
    HTREEITEM InsertItem(LPCSTR text, HTREEITEM parent, HTREEITEM after) override;
    HTREEITEM InsertItemWithState(LPCSTR text, LPARAM data, UINT state, HTREEITEM parent, HTREEITEM after) override;
    HTREEITEM InsertItemWithState(LPARAM data, UINT state, HTREEITEM parent, HTREEITEM after) override;
    HTREEITEM InsertItemWithState(LPCSTR text, UINT state, HTREEITEM parent, HTREEITEM after) override;
    int Reserved4(LPARAM, LPARAM, LPARAM) override;
    BOOL SelectItem(HTREEITEM item) override;
    BOOL SetTopItem(HTREEITEM item) override;
    HTREEITEM HitTest(int x, int y, UINT* flags) override;
    BOOL EnsureVisible(HTREEITEM item) override;
    int GetColumnStart(int columns) override;
    CImageList* GetImageList(int type) override;
    CImageList* SetImageList(CImageList* list, int type) override;
    int SetLayoutMode(int mode) override;
    int GetLayoutMode() override;
    SIZE SetTileSize(int width, int height) override;
    SIZE SetTileSize(SIZE size) override;
    SIZE GetTileSize() override;
    int SetFlow(int flow) override;
    int GetFlow() override;
    SIZE SetIconSize(BOOL large, int width, int height) override;
    SIZE GetIconSize(BOOL large) override;
    BOOL SortChildren(HTREEITEM item, BOOL ascending, BOOL recursive) override;
    BOOL SortChildrenByColumn(HTREEITEM item, int column, BOOL ascending, BOOL recursive) override;
    HRESULT GetError(int index) override;
    int Reserved5(LPARAM, LPARAM) override;
    int Reserved6() override;
    int Reserved7(LPARAM, LPARAM, LPARAM) override;
    BOOL SetNotify(UINT message, CWnd* window) override;
    int Reserved8(LPARAM, LPARAM) override;
    CHeadCtrlEx* GetHeaderCtrl() override;
    int Reserved9(LPARAM) override;
    BOOL GetVersionInfo(KVTLVersionInfo* info) override;
    int Reserved10(LPARAM, LPARAM) override;
    void EnableCheckToggle(BOOL enable) override;
    void EnableDrop(BOOL enable) override;
    BOOL SetFontIndirect(const LOGFONTA* font) override;
    int SetLayoutModeEx(int mode, BOOL force) override;
    void InvalidateItem(HTREEITEM item) override;
    BOOL SortChildrenEx(HTREEITEM item, BOOL ascending, BOOL recursive, LPARAM unused) override;
    BOOL SortChildrenByColumnEx(HTREEITEM item, int column, BOOL ascending, BOOL recursive, KVTLCompareFunc compare) override;
    int GetZoneState(BOOL* pressed, RECT* rect) override;
    CKV_LabelDlg* EditLabel(HTREEITEM item, LPCSTR text, const RECT* rect) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    UINT GetDrawTextFormat() override;
    UINT SetDrawTextFormat(UINT format) override;
    DWORD SetExStyle(DWORD exStyle) override;
    DWORD GetExStyle() override;
    tagsTLCNBaseMessageData* GetMessageData() override;
    CKV_ScrollBar* GetScrollBarCtrl(int vertical) override;
    BOOL HideHeader(BOOL hide) override;
    DWORD SetFaderFlags(BOOL horizontal, BOOL second, DWORD add, DWORD remove) override;
    DWORD GetFaderFlags(BOOL horizontal, BOOL second) override;
    LRESULT DrawGridDropMarker(int x, int y) override;
    BOOL GetRect(UINT kind, RECT* rect) override;
    void SetCornerSize(SIZE size) override;
    SIZE* GetCornerSize(SIZE* size) override;
    void GetDrawInfo(int* row, BYTE* level) override;
    COLORREF SetInactiveTextColor(COLORREF color) override;
    COLORREF GetInactiveTextColor() override;
    BOOL SetItemMargins(HTREEITEM item, const RECT* margins) override;
    BOOL GetItemCellRect(HTREEITEM item, RECT* rect) override;
    BOOL SetItemVisiblePart(HTREEITEM item, const RECT* rect) override;
    HTREEITEM GetLastVisibleItem() override;
    void ResetItemSizes(HTREEITEM item) override;
    BOOL SetScrollPosition(POINT point, BOOL repaint) override;
    POINT GetScrollPosition() override;
    SIZE GetContentSize() override;
    void CalcWindowRect(RECT* rect) override;
    BOOL EnsureVisibleEx(HTREEITEM item, BOOL glide) override;
    // Added by the implementation.
    HTREEITEM GetRelatedItem(HTREEITEM item, UINT relation);
    void RefreshBackgroundLayer();
    HTREEITEM InsertElementEx(TreeElement* element, LPCSTR text, LPARAM data, HTREEITEM parent, HTREEITEM after);
    HTREEITEM InsertElementWithState(TreeElement* element, LPCSTR text, LPARAM data, UINT state, HTREEITEM parent,
                                     HTREEITEM after);

    // Scrolling. The targets are where the position is going; the position follows them at once or,
    // with smooth scrolling, glides there on timer 3.
    void SetScrollX(int value, bool glide);
    void SetScrollY(int value, bool glide);
    POINT GetScrollCurrent() const { return m_scrollPos; }
    void GlideStep();
    void ScrollByPage(bool down, CKV_ScrollBar* bar);
    // One or more line steps along an axis: down or right when forward.
    void ScrollLines(bool horizontal, bool forward, int count);
    // After a click or key expanded the item: brings as many of its new children into view as fit.
    void ScrollAfterExpand(HTREEITEM item);
    void UpdateScrollParts();
    CKV_Fader* GetFader(bool horizontal) const { return horizontal ? m_hFader : m_vFader; }

    // Selection and input.
    BOOL SelectItemEx(HTREEITEM item, BOOL extend);
    void ClickSelect(HTREEITEM item, UINT keyFlags, int cause);
    // In layout modes 1 and 3, missedIcon tells whether the point lies outside the item's icon.
    HTREEITEM HitTestPoint(POINT client, bool* missedIcon);
    bool Drop(POINT client);
    void DragOver(POINT client);
    bool IsBandActive() const { return m_bandActive; }
    HTREEITEM GetHoverItem() const { return Handle(m_hoverItem); }

    // CKV_FaderListener.
    void OnFaderPosition(CKV_Sender* sender, int pos, int horizontal) override;
    void OnFaderMouseButton(CKV_Sender* sender, int phase, int id) override;
    bool OnFaderPageRequest(CKV_Sender* sender, int step) override;
    void OnFaderPage(CKV_Sender* sender, int step) override;

    // The notification channel (used by every part of the control).
    LRESULT Notify(UINT code, LPARAM lParam);
    // Record-based notifications: dropped while no message target is set.
    LRESULT NotifyRecord(UINT code, HTREEITEM item, const POINT* screenPoint, LPARAM extra, LPARAM value);
    // The other codes of that group (layout mode, removal, focus), with their own lParam.
    LRESULT NotifyGated(UINT code, LPARAM lParam);
    void RebuildDragList();
    const TLCNDragList& GetDragList() const { return m_dragList; }
    CKV_LabelDlg* GetOpenLabelEdit() const { return m_labelDlgs.empty() ? nullptr : m_labelDlgs.back(); }
    void ReportError(HRESULT code);

    // Display indexes.
    int IndexOfItem(HTREEITEM item);
    HTREEITEM ItemAtIndex(int index);
    int RowCountTo(HTREEITEM item);

    // Label wrapping of tiles: cutting (selected) or ellipsis mode.
    static std::string WrapLabel(HDC dc, const RECT& rect, const char* text, bool cutting);

    // Paints the whole control, as WM_PAINT does, into a device context of the outer size.
    void PaintTo(HDC dc);

    void OnLabelDlgClosed(CKV_Sender* sender) override;
    BOOL DestroyWindow() override;

    static TreeElement* Element(HTREEITEM item) { return reinterpret_cast<TreeElement*>(item); }
    static HTREEITEM Handle(TreeElement* element) { return reinterpret_cast<HTREEITEM>(element); }
    static bool IsSpecial(HTREEITEM item);
    // True for a real item's handle; null and the special handles record E_POINTER.
    bool CheckItem(HTREEITEM item);

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    friend class TreeListPainter;

    // Items.
    TreeElement* ParentElement(HTREEITEM parent);
    bool IsChildOf(TreeElement* child, TreeElement* parent) const;
    bool InSubtree(HTREEITEM item, TreeElement* top) const;
    void ForgetDeleted(TreeElement* element);
    TreeElement* NextSibling(TreeElement* e) const;
    TreeElement* PrevSibling(TreeElement* e) const;
    TreeElement* FirstChild(TreeElement* e) const;
    TreeElement* LastChild(TreeElement* e) const;
    void CopyLabel(TreeElement* e, LPCSTR text);
    // The scroll parts follow the position on the next glide tick.
    void MarkScrollPartsStale();
    // Starts or stops the periodic timers by the work they have (UpdateTickTimers in the scroll
    // source): an idle list runs none.
    void UpdateTickTimers();
    void Relayout();
    void Repaint();
    void CreateHeader();
    void DestroyHeader();
    void SortList(TreeElement* parent, const struct SortParams& params);
    void SortByColumnBelow(TreeElement* item, const struct SortParams& params);
    bool MayExpand(TreeElement* e);
    bool HasButton(TreeElement* e);

    // Layout and drawing.
    void Recalculate();
    void EnsureLayout();
    void ApplyLayout();
    // ApplyLayout's work once the outer rectangle is known.
    void PlaceParts();
    int FixedRowHeight();
    int RowHeightOf(TreeElement* e);
    int ItemWidthOf(TreeElement* e, int level);
    void LayoutTree();
    void LayoutIcons();
    void LayoutMixed();
    void ClearVisibleBookkeeping();
    void Paint(HDC dc, const RECT& update);
    void PaintBackground(CDC* dc);
    void PaintBackdrop(CDC* dc);
    // The square between two shown Windows scroll bars, and the look of a hot zone.
    void PaintZones(CDC* dc);
    void PaintForeground(CDC* dc);
    void DrawItems(CDC* dc);
    void VisitForDrawing(CDC* dc, TreeElement* e, int level, bool tile);
    void DrawTreeRow(CDC* dc, TreeElement* e, const RECT& cell, int level);
    void DrawTile(CDC* dc, TreeElement* e, const RECT& cell);
    void DrawImage(CDC* dc, CImageList* list, int index, int x, int y, int cx, int cy);
    void LoadBackgrounds();
    RECT ItemArea() const { return m_rects.item; }

    // A tree list that goes away ends its open label edits as cancelled.
    void CancelLabelEdits();
    LRESULT OnDestroy(WPARAM, LPARAM);
    LRESULT OnCreate(WPARAM, LPARAM);
    LRESULT OnSize(WPARAM, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    LRESULT OnGetDlgCode(WPARAM, LPARAM) { return 4; } // all keys
    LRESULT OnSetFocus(WPARAM, LPARAM);
    LRESULT OnKillFocus(WPARAM, LPARAM);
    LRESULT OnHeaderNotify(NMHDR* header);

    // Scrolling and input (the scroll and input files).
    int LimitX();
    int LimitY();
    void SnapTargets();
    void ApplyScroll(bool horizontal, int value);
    void ResetScroll();
    void RefreshVisible();
    int ZoneAt(POINT client) const;
    RECT ZoneRect(int zone) const;
    bool ZonePress();
    bool ZoneRelease();
    void ZoneStep(bool notify);
    void AutoScroll();
    void HoverTick();
    bool InTree(TreeElement* element) const;
    TreeElement* NextInTree(TreeElement* e) const;
    void DeselectAll();
    void SelectRange(TreeElement* from, TreeElement* to);
    bool ButtonHit(TreeElement* e, POINT content);
    bool CheckBoxHit(TreeElement* e, POINT content);
    void ToggleCheck(TreeElement* e);
    void DeleteSelected();
    void StartBand(POINT client);
    void UpdateBand();
    void EndBand();
    // Draws `frame` and removes `last` (either may be empty) in one inversion.
    void DrawBandFrame(const RECT& frame, const RECT& last);
    void EraseDropMarker();
    void DrawLineMarker(bool vertical, int at);
    bool IsMovable(HTREEITEM item) const;
    void SetDragCursor(bool marker);
    void OnKey(UINT message, WPARAM key, LPARAM flags);
    HTREEITEM KeyTarget(WPARAM key, HTREEITEM caret, bool extend);
    void CreateFaders();
    void UpdateFader(bool horizontal);
    // Shows or hides a fader with KVTVX_DYNAMIC_GRAPHICAL_FADERS as the content needs it.
    void UpdateDynamicFader(bool horizontal, bool needed);
    RECT WindowInParent() const;
    void EnsureScrollBars();
    void UpdateScrollBars();
    LRESULT OnVScroll(WPARAM, LPARAM);
    LRESULT OnHScroll(WPARAM, LPARAM);
    POINT ContentPoint(POINT client) const;
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnLButtonUp(WPARAM, LPARAM);
    LRESULT OnLButtonDblClk(WPARAM, LPARAM);
    LRESULT OnRButtonDown(WPARAM, LPARAM);
    LRESULT OnRButtonUp(WPARAM, LPARAM);
    LRESULT OnRButtonDblClk(WPARAM, LPARAM);
    LRESULT OnKeyDown(WPARAM, LPARAM);
    LRESULT OnKeyUp(WPARAM, LPARAM);
    LRESULT OnSysKeyDown(WPARAM, LPARAM);
    LRESULT OnSysKeyUp(WPARAM, LPARAM);
    LRESULT OnMouseWheel(WPARAM, LPARAM);
    LRESULT OnTimer(WPARAM, LPARAM);

    struct Rects {
        RECT outer{}, item{}, vScroll{}, hScroll{}, header{}, zoneUp{}, zoneDown{}, zoneLeft{}, zoneRight{},
            foregroundClip{}, faderExtent{}, extra{};
    };
    RECT* RectOfKind(UINT kind);

    HWND m_notifyWnd = nullptr;
    int m_notifyMsg = -1;
    DWORD m_style = kStyleDefault;
    DWORD m_exStyle = 0;
    std::string m_backgroundPath, m_highlightPath;
    TreeElement m_root{};
    int m_itemCount = 0;
    KVTLTextCallback m_textCallback = nullptr;
    Rects m_rects;
    HRGN m_foregroundRegion = nullptr;
    SIZE m_cornerSize{20, 20};
    std::unique_ptr<CKV_DIB> m_backgroundDib, m_highlightDib;
    CImageList* m_normalImages = nullptr;
    CImageList* m_selectedImages = nullptr;
    CImageList* m_stateImages = nullptr;
    std::unique_ptr<CImageList> m_defaultStateImages;
    int m_buttonWidth = 20;
    int m_indent = 10;
    int m_itemHeight = -1;
    int m_tileWidth = 64, m_tileHeight = 64;
    int m_largeIconWidth = 32, m_largeIconHeight = 32;
    int m_smallIconWidth = 16, m_smallIconHeight = 16;
    COLORREF m_bkColor = 0xFFFFFF, m_textColor = 0, m_inactiveTextColor = 0, m_selectionBkColor = 0;
    COLORREF m_lineColor = 0xFFFFFF, m_markerColor = 0x6464FF;
    std::unique_ptr<CFont> m_font;
    LONG m_fontHeight = 0;
    UINT m_drawTextFormat = DT_NOPREFIX;
    int m_layoutMode = 0;
    int m_flow = 1;
    std::unique_ptr<CHeadCtrlEx> m_header;
    BOOL m_headerHidden = 0;
    CKV_Fader* m_vFader = nullptr;
    CKV_Fader* m_hFader = nullptr;
    std::unique_ptr<CKV_ScrollBar> m_vBar, m_hBar;
    DWORD m_vFaderFlags = 0x4028, m_vFaderFlags2 = 0, m_hFaderFlags = 0x4029, m_hFaderFlags2 = 0;
    // Scroll state: painting and hit tests read the position.
    POINT m_scrollPos{0, 0};
    POINT m_target{0, 0};
    int m_lastRepaintY = -1;
    CKVHighPerformanceTimer m_clock;
    int m_wheelRest = 0;
    DWORD m_wheelTime = 0;
    int m_hotZone = 1;
    bool m_zonePressed = false;
    int m_zoneRepeats = 0;
    bool m_zoneTimer = false;
    bool m_scrollPartsStale = true;
    // Timers 1 (automatic scrolling, hover) and 3 (gliding, scroll parts) while they have work.
    bool m_autoTimerRunning = false, m_glideTimerRunning = false;
    // Dynamic faders: whether each is shown; while one is not, m_rects.extra holds the width
    // (right) or height (bottom) the outer rectangle reaches beyond the window.
    bool m_vFaderShown = true, m_hFaderShown = true;
    HCURSOR m_dragCursor = nullptr, m_noDropCursor = nullptr;
    BOOL m_checkToggleEnabled = 1;
    BOOL m_dropEnabled = 1;
    tagsTLCNBaseMessageData m_messageData;
    HRESULT m_errors[10] = {};

    // Layout state and visible bookkeeping.
    int m_contentWidth = 1, m_contentHeight = 1;
    bool m_layoutValid = false;
    TreeElement* m_firstVisible = nullptr;
    TreeElement* m_firstHidden = nullptr;
    TreeElement* m_lastVisible = nullptr;
    int m_rowCounter = -1;
    // The tree layout's rows in display order, top to bottom: hit tests search it.
    std::vector<TreeElement*> m_rowOrder;
    BYTE m_drawLevel = 255;
    bool m_movingSelf = false;
    bool m_inPreTranslate = false;
    HDC m_measureDC = nullptr;
    bool m_bgLayerStale = true;
    std::unique_ptr<CKVDCLayer> m_bgLayer;
    HBITMAP m_paintBitmap = nullptr;
    SIZE m_paintSize{};

    // Input state kept here because deletion must forget it.
    bool m_buttonDown = false;
    bool m_leftItemArea = false;
    bool m_dragActive = false;
    UINT m_lastKeyFlags = 0;
    POINT m_lastPoint{0, 0};
    bool m_trackingLeave = false;
    bool m_bandActive = false;
    POINT m_bandAnchor{}, m_bandCorner{};
    RECT m_bandDrawn{};
    bool m_hoverEnabled = false;
    int m_hoverTicks = 1;
    int m_hoverCount = 0;
    TreeElement* m_hoverItem = nullptr;
    RECT m_markerRect{};
    TreeElement* m_pressedItem = nullptr;
    HTREEITEM m_dropPlace = nullptr; // TVI_FIRST, TVI_LAST, an item or null
    bool m_markerDrawn = false;
    bool m_dragPossible = false;
    TLCNDragList m_dragList{};
    std::vector<HTREEITEM> m_dragItems;
    std::vector<CKV_LabelDlg*> m_labelDlgs;
    KVGuardWord m_guardMaskZero;
};
