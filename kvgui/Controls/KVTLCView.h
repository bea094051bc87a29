// The tree-list view: a skinned list of row objects over a tree-list control that it creates and
// owns. It keeps the list's colours, font, background pictures and part rectangles, switches
// between nine view modes, draws the rows, and maps rows to items (an item's data holds its row,
// the row keeps its item).
#pragma once

#include "kvgui/Controls/KVTreeListBase.h"

#include <memory>
#include <string>

class CKV_DIB;
class CKV_KVTLCBaseListbox;
struct BitmapPlacement;
struct KVTLCViewTemplate;
class CKV_ScrollBar;
struct ScrollBarTemplate;

// A row of the list: the owner creates and keeps it (derived classes add their own data).
class CKV_KVTLCViewItem {
public:
    CKV_KVTLCViewItem() = default;
    CKV_KVTLCViewItem(const CKV_KVTLCViewItem&) = delete;
    CKV_KVTLCViewItem& operator=(const CKV_KVTLCViewItem&) = delete;
    virtual ~CKV_KVTLCViewItem();

    virtual CString& GetText(CString& out);
    virtual void SetText(const char* text);
    // DrawText flags; 0 lets the view's format apply.
    virtual UINT GetTextFormat();
    virtual CString& GetComment(CString& out);
    // True when the row drew its icon itself and filled iconRect.
    virtual bool DrawIcon(CDC* dc, int left, int top, int right, int bottom, int reserved, RECT* iconRect);
    virtual int DrawOverlay(CDC* dc, int left, int top, int right, int bottom, int viewMode);
    virtual bool IsSelectable();
    virtual SIZE& GetIconSize(SIZE& out);
    virtual bool GetColumnText(int column, char* buffer, int bufferSize);
    virtual UINT GetColumnFormat(int column);
    virtual bool IsExpandable();
    virtual bool HasStateIcon();
    // Draws a column cell narrowed by 3 pixels on each side (the caller sees the change); 1 when
    // something was drawn.
    virtual int DrawColumn(CDC* dc, RECT* rect, int column);
    virtual int Reserved1(int);
    virtual void SendRowMessage(WPARAM wParam, LPARAM lParam);
    virtual void PostRowMessage(WPARAM wParam, LPARAM lParam);
    virtual bool Reserved2();

    HTREEITEM item = nullptr;
    char* comment = nullptr; // owned, freed with the row
    CString text;
    RECT textRect{};
    HWND notifyWindow = nullptr;
};

// The message rows send to their list box (recorded when the first list box is made).
extern UINT g_kvtlcRowMessage;

class CKV_KVTLCView {
public:
    enum Colour : UINT {
        kText = 0x1, kBackground = 0x2, kComment = 0x4, kSelectedBkg = 0x8, kSelectedText = 0x10,
        kPassive = 0x20, kLine = 0x40, kFrame = 0x80, kFrameShadow = 0x100, kSelectedTextBkg = 0x200,
        kFocusFrame = 0x400, kAlternativeText = 0x800, kAlternativeBkg = 0x1000, kInactiveText = 0x2000,
    };
    static constexpr int kColours = 14;
    static constexpr DWORD kCreateStyle = 0xF28007;

    CKV_KVTLCView();
    CKV_KVTLCView(const CKV_KVTLCView&) = delete;
    CKV_KVTLCView& operator=(const CKV_KVTLCView&) = delete;
    virtual ~CKV_KVTLCView();

    virtual int Detach();
    virtual int EditLabel(CKV_KVTLCViewItem* row);
    virtual int Reserved(LPARAM) { return 0; }
    virtual void StepCaret(bool backwards, bool extend, bool selectableOnly);
    virtual void StepCaretLine(bool backwards, bool extend, bool selectableOnly);
    virtual void FitToClient();
    virtual HRESULT MeasureItem(TLCNSize* size);
    virtual HRESULT DrawItem(CDC* dc, const RECT* rect, UINT flags, CKV_KVTLCViewItem* row);
    virtual HRESULT DrawBackground(TLCNDraw* record);

    // 0 on success, 1 on failure. Colours come from the INI section and file when both are given.
    int Create(CWnd* parent, int left, int top, int right, int bottom, int, int, int, const char* section,
               const char* file);
    // 0 on success, 1 for a null record or without control.
    int ApplyTemplate(const KVTLCViewTemplate* t);
    BOOL SetViewMode(int mode);
    int GetViewMode() const { return m_viewMode; }
    void SetColumns(const char* keys, const char* widths, const char* titles);
    void GetColumns(std::string* keys, std::string* widths, std::string* titles) const;
    BOOL InsertColumn(int position, const HDITEMA* item);
    BOOL DeleteColumn(int position);
    int GetColumnCount();
    void SetFont(const LOGFONTA* font);
    void SetColour(UINT flags, COLORREF colour);
    // The two buttons of expandable rows cut out of a picture; with both the list shows lines and
    // buttons, without them it shows neither.
    void SetExpandBitmap(CKV_DIB* source, const RECT* closed, const RECT* opened);
    COLORREF GetColour(UINT flag) const;
    void SetIndent(int pixels);
    void SetCellSize(int width, int height);
    SIZE SetMinimumSize(int width, int height);
    void SetActive(bool active);
    bool IsActive() const { return m_active; }
    void SetRedraw(bool redraw);
    void SetSortMark(int column, UINT mark, int stateForAll);
    void SetNotifyTarget(UINT message, CWnd* window);
    void SetOwner(CKV_KVTLCBaseListbox* owner) { m_owner = owner; }
    void UpdateLayout();
    int GetFontHeight() const { return m_fontHeight; }

    // Rows.
    bool AppendRow(CKV_KVTLCViewItem* row);
    bool InsertRow(CKV_KVTLCViewItem* row, CKV_KVTLCViewItem* parent, CKV_KVTLCViewItem* before);
    bool InsertRowAt(CKV_KVTLCViewItem* row, CKV_KVTLCViewItem* parent, int position);
    bool RemoveRow(CKV_KVTLCViewItem* row, bool keep);
    void DeleteRow(CKV_KVTLCViewItem* row);
    void DeleteChildRows(CKV_KVTLCViewItem* row);
    void DeleteAllRows();
    void ClearItems();
    void DeleteSelectedRows();
    CKV_KVTLCViewItem* RowOf(HTREEITEM item);
    CKV_KVTLCViewItem* GetFirstChildRow(CKV_KVTLCViewItem* row);
    CKV_KVTLCViewItem* GetNextSiblingRow(CKV_KVTLCViewItem* row);
    CKV_KVTLCViewItem* GetPrevSiblingRow(CKV_KVTLCViewItem* row);
    CKV_KVTLCViewItem* GetParentRow(CKV_KVTLCViewItem* row);
    CKV_KVTLCViewItem* GetNextRow(CKV_KVTLCViewItem* row);
    CKV_KVTLCViewItem* GetPrevRow(CKV_KVTLCViewItem* row);
    CKV_KVTLCViewItem* GetNextVisibleRow(CKV_KVTLCViewItem* row);
    CKV_KVTLCViewItem* GetPrevVisibleRow(CKV_KVTLCViewItem* row);
    CKV_KVTLCViewItem* GetFirstVisibleRow();
    CKV_KVTLCViewItem* GetFirstSelectedRow();
    CKV_KVTLCViewItem* GetNextSelectedRow(CKV_KVTLCViewItem* row);
    CKV_KVTLCViewItem* GetCaretRow();
    CKV_KVTLCViewItem* GetLastRow();
    CKV_KVTLCViewItem* GetRowAt(int index);
    CKV_KVTLCViewItem* HitTestRow(int x, int y);
    int GetRowIndex(CKV_KVTLCViewItem* row);
    int GetRowOrdinal(CKV_KVTLCViewItem* row);
    int GetSelectedIndex();
    bool IsItemSelected(CKV_KVTLCViewItem* row);
    bool IsChecked(CKV_KVTLCViewItem* row);
    void SetChecked(CKV_KVTLCViewItem* row, bool checked);
    bool IsInactive(CKV_KVTLCViewItem* row);
    void SetInactive(CKV_KVTLCViewItem* row, bool inactive);
    bool HasChildren(CKV_KVTLCViewItem* row);
    bool IsExpanded(CKV_KVTLCViewItem* row);
    void ExpandRow(CKV_KVTLCViewItem* row, bool expand);
    void SelectRow(HTREEITEM item, bool select, bool extend);
    void SelectAllRows(bool select);
    bool GetItemRect(CKV_KVTLCViewItem* row, RECT* rect);
    void RefreshRow(CKV_KVTLCViewItem* row);
    HTREEITEM GetCaretItem() const { return m_caretItem; }
    void SetCaretItem(HTREEITEM item) { m_caretItem = item; }
    // The caret row's item is forgotten when that item goes.
    void ForgetItem(HTREEITEM item);

    // Coordinates and parts.
    RECT GetListClientRect() const { return m_listClient; }
    RECT GetPartRect(int part) const;
    int HitTestPart(POINT screen);

    CKVTreeListBaseV1_14* GetTreeList() const { return m_tree; }
    CHeadCtrlEx* GetHeader() const { return m_header; }

private:
    void ApplyScrollBarTemplate(CKV_ScrollBar* bar, const ScrollBarTemplate* t);
    struct Parts {
        RECT view{}, list{}, vScroll{}, hScroll{}, header{}, faderUp{}, faderDown{}, faderLeft{}, faderRight{},
            foregroundClip{};
    };
    void BuildHeader();
    void SaveHeader();
    void ApplyStyle(DWORD style, DWORD exStyle);
    HTREEITEM ItemOf(CKV_KVTLCViewItem* row) const { return row ? row->item : nullptr; }
    HTREEITEM ParentItemOf(CKV_KVTLCViewItem* parent) const { return parent ? parent->item : TVI_ROOT; }
    bool LinkRow(CKV_KVTLCViewItem* row, HTREEITEM parent, HTREEITEM after);
    void DeleteItemWithRows(HTREEITEM item);
    void FillSelection(CDC* dc, const RECT& r, COLORREF colour);
    void DrawListRow(CDC* dc, RECT r, UINT flags, CKV_KVTLCViewItem* row, RECT* drawn);
    void DrawIconCell(CDC* dc, const RECT& r, UINT flags, CKV_KVTLCViewItem* row, RECT* drawn);
    COLORREF TextColourOf(CKV_KVTLCViewItem* row, UINT flags) const;
    HTREEITEM NextVisible(HTREEITEM item, bool backwards);
    // Pre-order over all items, expanded or not.
    HTREEITEM NextInList(HTREEITEM item);
    bool InList(HTREEITEM item);
    int ItemsPerLine();

    CWnd* m_parent = nullptr;
    CKV_KVTLCBaseListbox* m_owner = nullptr;
    std::unique_ptr<CKV_DIB> m_standardDib, m_pressedDib, m_hiliteDib;
    std::unique_ptr<BitmapPlacement> m_backgroundPlacement;
    CKVTreeListBaseV1_14* m_tree = nullptr;
    CHeadCtrlEx* m_header = nullptr;
    Parts m_parts;
    RECT m_listClient{};
    int m_indent = 15;
    int m_itemHeight = 17;
    int m_cellWidth = 92, m_cellHeight = 92;
    int m_fontHeight = 16;
    UINT m_textFormat = 0;
    DWORD m_style = 0;
    int m_viewMode = 1;
    bool m_redraw = true;
    int m_minWidth = 0, m_minHeight = 0;
    std::string m_columnKeys, m_columnWidths, m_columnTitles;
    COLORREF m_colours[kColours];
    std::unique_ptr<CFont> m_font;
    KVTLAppearance m_appearance;
    bool m_active = false;
    // The collapsed and expanded buttons, drawn with magenta keyed out.
    std::unique_ptr<CKV_DIB> m_expandButtons[2];
    HTREEITEM m_caretItem = nullptr;
    int m_pendingSortColumn = -1;
    UINT m_pendingSortMark = 0;
    int m_pendingSortAll = 0;
};
