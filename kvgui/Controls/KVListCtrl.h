// The library's report list: a list view drawn, when its owner asks for it, into a memory layer
// over a background picture, with a skinned column header and optional own scroll bars. With every
// mode off it is a plain report list that has no non-client area and swallows horizontal scroll
// messages. Nothing in the library switches the modes on: the owner sets them through the setters.
//
// Layer drawing (SetLayerMode): the rows are owner-drawn (LVS_OWNERDRAWFIXED) into the layer, in
// the list's client coordinates; when the visible rows (or the empty background) are complete,
// the listeners hear OnListLayerReady and may copy the layer to the screen. The header, when
// owner-drawn, paints into the same layer.
//
// Scroll units: the own vertical bar counts rows (SetRowsAsSteps) or pixels; the own horizontal
// bar counts units of 10 pixels, the unit in which WM_HSCROLL positions move the list and the
// header.
#pragma once

#include "kvgui/Skin/KVDCLayer.h"
#include "kvgui/Controls/KVListener.h"
#include "kvgui/Controls/KVScrollBar.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/mfc/CCommonCtrls.h"
#include "platform/mfc/CHeaderCtrl.h"

// The column header: painted by the list into its layer when owner-drawn, with a divider between
// columns and the column texts, both moved by the horizontal scroll offset.
class CKV_HeaderCtrl : public CHeaderCtrl {
    DECLARE_DYNCREATE(CKV_HeaderCtrl)
    DECLARE_MESSAGE_MAP()
public:
    CKV_HeaderCtrl();
    ~CKV_HeaderCtrl() override;

    // Sets the offset and redraws the header at once.
    void SetScrollOffset(int offset);
    int GetScrollOffset() const { return m_scrollOffset; }
    int GetTotalWidth() const { return m_totalWidth; }

    void SetOwnerDrawn(bool ownerDrawn, CKVDCLayer* layer);
    bool IsOwnerDrawn() const { return m_ownerDrawn; }
    bool SetBackground(const CKV_DIB& dib);
    void SetTextOffset(int x, int y);
    void SetColor(COLORREF color) { m_color = color; }
    COLORREF GetColor() const { return m_color; }

private:
    bool Painting() const { return m_ownerDrawn && m_layer && m_layer->IsValid(); }
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM);
    void PaintColumns(HDC dc);

    bool m_ownerDrawn = false;
    CKVDCLayer* m_layer = nullptr;
    CKV_DIB m_backgroundDib;
    int m_scrollOffset = 0;
    int m_totalWidth = 0;
    int m_textOffsetX = 0;
    int m_textOffsetY = 0;
    COLORREF m_color = 0xFFFFFF;
    HFONT m_font = nullptr;
};

class CKV_ListCtrlListener : public CKV_Listener {
public:
    // The layer holds a complete picture of the visible rows (or of the empty background).
    virtual void OnListLayerReady(CKV_Sender*, CKVDCLayer*) {}
};

class CKV_ListCtrlListenerAccu : public CKV_ListenerAccu {
protected:
    void FireLayerReady(CKV_Sender* s, CKVDCLayer* layer);

private:
    KVGuardByte m_guard;
};

// The own bars are heard as listeners (their scroll messages go to their parent, the dialog), so a
// bar the list does not own must outlive it or be taken back with SetOwnScrollBars(null, null).
class CKV_ListCtrl : public CListCtrl, public CKV_ListCtrlListenerAccu, public CKV_ScrollBarListener {
    DECLARE_DYNCREATE(CKV_ListCtrl)
    DECLARE_MESSAGE_MAP()
public:
    // Mode bits: custom colours and the layer's background; own bars the list does not delete.
    static constexpr DWORD kCustomColors = 0x1;
    static constexpr DWORD kVBarNotOwned = 0x2;
    static constexpr DWORD kHBarNotOwned = 0x4;
    static constexpr COLORREF kUnselectedTextColor = 0x8B7D71;
    // Pixels of one horizontal scroll unit.
    static constexpr int kHScrollUnit = 10;

    CKV_ListCtrl();
    ~CKV_ListCtrl() override;

    // Setters of the modes and looks (nothing in the library calls them).
    void SetModeFlags(DWORD flags) { m_modeFlags = flags; }
    DWORD GetModeFlags() const { return m_modeFlags; }
    // Makes the layer for the list's full rectangle (or its client area) and owner-draws the rows.
    bool SetLayerMode(bool on);
    bool IsLayerMode() const { return m_layerMode; }
    // Takes the list view's header window and paints it into the layer when ownerDrawn.
    bool SetHeaderOwnerDrawn(bool ownerDrawn);
    void SetRowsAsSteps(bool rows) { m_rowsAsSteps = rows; }
    // The own bars (either may be null); the mode bits say which of them the list deletes.
    void SetOwnScrollBars(CKV_ScrollBar* vertical, CKV_ScrollBar* horizontal);
    void SetSelectedColors(COLORREF text, COLORREF background);
    void SetRowColors(COLORREF highlight, COLORREF text);
    void SetTextOffset(int x, int y);
    bool SetBackground(const CKV_DIB& dib);
    bool SetRowFont(const LOGFONTA& font);
    // The list's whole place in its parent's client area, restored when all rows fit.
    void SetFullRect(const RECT& rect) { m_fullRect = rect; }

    CKV_HeaderCtrl& GetSkinHeader() { return m_header; }
    CKVDCLayer* GetLayer() { return &m_layer; }
    int GetCurrentRow() const { return m_currentRow; }
    int GetLastVPos() const { return m_lastVPos; }
    int GetLastHPos() const { return m_lastHPos; }

    void RedrawVisible();
    void UpdateScrollState(bool force);
    bool IsRowSelected(int row) const;
    void SetRowSelected(int row, bool selected);

    void DrawItem(DRAWITEMSTRUCT* item) override;
    void OnScrollPositionChanged(CKV_Sender* sender, SCROLLINFO* info) override;

private:
    LRESULT OnNcCalcSize(WPARAM, LPARAM) { return 0; }
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnMouseWheel(WPARAM, LPARAM);
    LRESULT OnKeyDown(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM);
    LRESULT OnVScroll(WPARAM, LPARAM);
    LRESULT OnHScroll(WPARAM, LPARAM);
    LRESULT OnDrawItem(WPARAM, LPARAM);
    LRESULT OnDeleteItem(WPARAM, LPARAM);
    LRESULT OnDeleteAllItems(WPARAM, LPARAM);
    void OnCustomDraw(NMHDR* header, LRESULT* result);
    void OnItemsChanged(NMHDR* header, LRESULT* result);
    bool OnClickThenParent(LPARAM lParam, LRESULT* result);

    bool Drawing() const { return m_layerMode && m_layer.IsValid(); }
    int RowHeight() const;
    int HeaderHeight() const;
    int FirstSelected() const;
    int VerticalPos() const;
    int ScrollTarget(UINT code, int position, int last, int page, int line, int maximum) const;
    void ApplyVPos(int p);
    void ApplyHPos(int p);
    void RaiseLayerReady();
    void DrawBackgroundPart(HDC dc, const RECT& part);
    void DrawRow(HDC dc, int row, const RECT& bounds);

    CKV_HeaderCtrl m_header;
    COLORREF m_selectedTextColor = 0xE5E5E5;
    COLORREF m_selectedBkColor = 0xA57B73;
    CKV_ScrollBar* m_vScrollBar = nullptr;
    CKV_ScrollBar* m_hScrollBar = nullptr;
    CKV_DIB m_backgroundDib;
    bool m_layerMode = false;
    int m_currentRow = -1;
    int m_drawnRows = 0;
    int m_lastVPos = 0;
    int m_lastHPos = 0;
    int m_lastSelection = -1;
    HFONT m_font = nullptr;
    CKVDCLayer m_layer;
    // The background stretched over the rows' area, and the area and stretch mode it was made for.
    CKVDCLayer m_stretchedBackground;
    RECT m_stretchedArea{};
    int m_stretchedMode = 0;
    RECT m_fullRect{};
    int m_textOffsetX = 0;
    int m_textOffsetY = 0;
    COLORREF m_rowHighlightColor = 0xFFFFFF;
    COLORREF m_rowTextColor = 0;
    bool m_skipScroll = false;
    bool m_updating = false;
    bool m_redrawing = false;
    bool m_noUpdate = false;
    DWORD m_modeFlags = 0;
    bool m_headerOwnerDrawn = false;
    bool m_rowsAsSteps = false;
    // A paint of the list redraws the visible rows once, not once per row it asks for.
    bool m_inPaint = false;
    bool m_paintRedrawn = false;
    // Rows that the running redraw draws; the report follows the last of them.
    int m_rowsToDraw = 0;
    bool m_addedOwnerDraw = false;
};
