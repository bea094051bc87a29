// Common controls of the class library. The status bar, progress bar, track bar, up-down button
// and tree view sit each on its window class of the window system; the page control paints
// itself. What the class does (drawing, input,
// repeat on the clock) stays the class's; the control keeps its properties before its window
// exists, hands them to the window when it is made, and turns the class's notifications into
// events.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinControls.h"

#include <unordered_map>

class TStatusBar;
class TStatusPanels;
class TControlCanvas;

enum TStatusPanelStyle { psText, psOwnerDraw };

// One part of a status bar. A setter given the value the panel has changes and repaints nothing.
class TStatusPanel : public TObject {
public:
    AnsiString ClassName() const override { return "TStatusPanel"; }

    int Index() const { return m_index; }
    int Width() const { return m_width; }
    void SetWidth(int width);
    TStatusPanelStyle Style() const { return m_style; }
    void SetStyle(TStatusPanelStyle style);
    const AnsiString& Text() const { return m_text; }
    void SetText(const AnsiString& text);
    // Stored: the bar's class draws a part's text from its left.
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment) { m_alignment = alignment; }

private:
    friend class TStatusPanels;
    TStatusPanel(TStatusPanels* owner, int index) : m_owner(owner), m_index(index) {}

    TStatusPanels* m_owner;
    int m_index;
    int m_width = 50;
    TStatusPanelStyle m_style = psText;
    AnsiString m_text;
    TAlignment m_alignment = taLeftJustify;
};

// The panels of a status bar, left to right; the last one runs to the bar's right end.
class TStatusPanels : public TObject {
public:
    explicit TStatusPanels(TStatusBar* bar) : m_bar(bar) {}
    ~TStatusPanels() override;
    AnsiString ClassName() const override { return "TStatusPanels"; }

    TStatusPanel* Add();
    int Count() const { return static_cast<int>(m_panels.size()); }
    // The panel at an index (null out of range).
    TStatusPanel* Items(int index) const;
    TStatusPanel* operator[](int index) const { return Items(index); }
    void Clear();

private:
    friend class TStatusPanel;
    TStatusBar* m_bar;
    std::vector<std::unique_ptr<TStatusPanel>> m_panels;
};

// panel's rectangle is in the bar's client area; the handler draws on the bar's Canvas.
using TDrawPanelEvent = std::function<void(TStatusBar* statusBar, TStatusPanel* panel, const TRect& rect)>;

// A status bar along the bottom of its parent (Align alBottom): its panels, or with SimplePanel
// one simple text (without panels the simple text shows in the one part either way).
class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TComponent* owner);
    ~TStatusBar() override;
    AnsiString ClassName() const override { return "TStatusBar"; }

    bool SimplePanel() const { return m_simplePanel; }
    void SetSimplePanel(bool simple);
    const AnsiString& SimpleText() const { return m_simpleText; }
    void SetSimpleText(const AnsiString& text);
    TStatusPanels* Panels() const { return m_panels.get(); }
    // The canvas an owner-drawn panel is drawn on (the paint DC while OnDrawPanel runs).
    TCanvas* Canvas() const;

    TDrawPanelEvent OnDrawPanel;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void ColorChanged() override;
    void WndProc(TMessage& message) override;
    virtual void DrawPanel(TStatusPanel* panel, const TRect& rect);

private:
    friend class TStatusPanels;
    friend class TStatusPanel;
    void SendText();
    // The parts' edges and texts to the window.
    void SendParts();
    void SendPanelText(const TStatusPanel& panel);

    bool m_simplePanel = false;
    AnsiString m_simpleText;
    std::unique_ptr<TStatusPanels> m_panels;
    std::unique_ptr<TControlCanvas> m_canvas;
};

class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* owner);
    ~TProgressBar() override;
    AnsiString ClassName() const override { return "TProgressBar"; }

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    void SetMin(int value);
    void SetMax(int value);
    int Position() const { return m_position; }
    void SetPosition(int value);
    // A continuous bar instead of blocks.
    bool Smooth() const { return m_smooth; }
    void SetSmooth(bool smooth);

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;

private:
    void SendRange();

    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    bool m_smooth = false;
};

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickStyle { tsNone, tsAuto, tsManual };

// A track bar. OnChange fires for every change of the position, the user's and the program's.
class TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TComponent* owner);
    ~TTrackBar() override;
    AnsiString ClassName() const override { return "TTrackBar"; }

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    void SetMin(int value);
    void SetMax(int value);
    void SetRange(int minimum, int maximum);
    int Position() const { return m_position; }
    void SetPosition(int value);
    int Frequency() const { return m_frequency; }
    void SetFrequency(int value);
    int PageSize() const { return m_pageSize; }
    void SetPageSize(int value);
    int LineSize() const { return m_lineSize; }
    void SetLineSize(int value);
    TTickStyle TickStyle() const { return m_tickStyle; }
    void SetTickStyle(TTickStyle style);
    TTrackBarOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TTrackBarOrientation orientation);
    // The selection range (shown while the window has TBS_ENABLESELRANGE, which it is made with).
    int SelStart() const { return m_selStart; }
    int SelEnd() const { return m_selEnd; }
    void SetSelStart(int value);
    void SetSelEnd(int value);

    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void WndProc(TMessage& message) override;
    virtual void Changed();

private:
    void SendAll();

    int m_min = 0;
    int m_max = 10;
    int m_position = 0;
    int m_frequency = 1;
    int m_pageSize = 2;
    int m_lineSize = 1;
    TTickStyle m_tickStyle = tsAuto;
    TTrackBarOrientation m_orientation = trHorizontal;
    int m_selStart = 0;
    int m_selEnd = 0;
};

enum TUDBtnType { btNext, btPrev };
enum TUpDownDirection { updNone, updUp, updDown };
enum TUDAlignButton { udLeft, udRight };

using TUDClickEvent = std::function<void(TObject* sender, TUDBtnType button)>;
using TUDChangingEvent = std::function<void(TObject* sender, bool& allowChange)>;
using TUDChangingEventEx =
    std::function<void(TObject* sender, bool& allowChange, short newValue, TUpDownDirection direction)>;

// Up and down arrows bound to an edit (Associate), whose number they step: the class reads the
// edit's number, asks OnChanging and OnChangingEx (a refusal keeps the value), writes the edit's
// text and then OnClick fires. These events come for the user's steps only.
class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* owner);
    ~TUpDown() override;
    AnsiString ClassName() const override { return "TUpDown"; }

    // The bound control (null once it is destroyed).
    TWinControl* Associate() const { return m_associateAlive && *m_associateAlive ? m_associate : nullptr; }
    void SetAssociate(TWinControl* control);
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    void SetMin(int value);
    void SetMax(int value);
    // The position; set by the program it writes the edit's number and fires no event.
    int Position();
    void SetPosition(int value);
    // Stored: the window system's arrows step by one.
    int Increment() const { return m_increment; }
    void SetIncrement(int value) { m_increment = value; }
    bool ArrowKeys() const { return m_arrowKeys; }
    void SetArrowKeys(bool arrowKeys);
    bool Thousands() const { return m_thousands; }
    void SetThousands(bool thousands);

    TUDClickEvent OnClick;
    TUDChangingEvent OnChanging;
    TUDChangingEventEx OnChangingEx;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void WndProc(TMessage& message) override;
    // True when the step to newValue may happen.
    virtual bool CanChange(short newValue, TUpDownDirection direction);

private:
    void BindBuddy();

    TWinControl* m_associate = nullptr;
    std::shared_ptr<const bool> m_associateAlive;
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    int m_increment = 1;
    bool m_arrowKeys = true;
    bool m_thousands = false;
};

class TImageList;
class TPageControl;

// A page of a TPageControl: the parent of its controls, shown while it is the active page. Its
// Caption is its tab's text; a sheet whose TabVisible is false has no tab but stays among Pages.
class TTabSheet : public TCustomControl {
public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;
    AnsiString ClassName() const override { return "TTabSheet"; }

    TPageControl* PageControl() const { return m_pageControl; }
    // Adds the sheet as the last page of a page control (null: takes it out of its page control).
    void SetPageControl(TPageControl* pageControl);
    // The sheet's place among its page control's pages (-1 without one).
    int PageIndex() const;
    bool TabVisible() const { return m_tabVisible; }
    void SetTabVisible(bool visible);
    // The tab's picture in the page control's Images (-1: none).
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);

    // When the sheet becomes the active page, and when it stops being it.
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

protected:
    void Paint() override;
    void TextChanged() override;

private:
    friend class TPageControl;
    TPageControl* m_pageControl = nullptr;
    bool m_tabVisible = true;
    int m_imageIndex = -1;
};

using TTabChangingEvent = std::function<void(TObject* sender, bool& allowChange)>;

// Pages with tabs along the top, painted by the control itself. A click on a tab asks OnChanging
// (a refusal keeps the page), switches and fires OnChange; the program's ActivePage fires neither.
// The sheet becoming active gets OnShow. MultiLine puts the tabs that do not fit in further rows;
// TabWidth (0: each tab as wide as its text) fixes their width; with Images each tab shows its
// sheet's picture before its caption (only the picture for an empty caption).
class TPageControl : public TCustomControl {
public:
    explicit TPageControl(TComponent* owner);
    ~TPageControl() override;
    AnsiString ClassName() const override { return "TPageControl"; }

    int PageCount() const { return static_cast<int>(m_pages.size()); }
    // The sheet at an index (null out of range).
    TTabSheet* Pages(int index) const;
    TTabSheet* ActivePage() const { return m_activePage; }
    // Shows the sheet (one of this control's, or null for none).
    void SetActivePage(TTabSheet* sheet);
    int ActivePageIndex() const { return m_activePage ? m_activePage->PageIndex() : -1; }
    void SetActivePageIndex(int index) { SetActivePage(Pages(index)); }
    // The next (or previous) sheet after current with a visible tab, wrapping; null when none.
    TTabSheet* FindNextPage(TTabSheet* current, bool forward) const;

    bool MultiLine() const { return m_multiLine; }
    void SetMultiLine(bool multiLine);
    int TabWidth() const { return m_tabWidth; }
    void SetTabWidth(int width);
    // The list must outlive its use by the control (or be set back to null).
    TImageList* Images() const { return m_images; }
    void SetImages(TImageList* images);

    // The number of rows of tabs, a tab's rectangle (empty for a sheet without a tab) and the
    // sheet whose tab is at a point of the client area (null when none).
    int RowCount();
    TRect TabRect(TTabSheet* sheet);
    TTabSheet* PageAt(int x, int y);
    // The area the active sheet covers.
    TRect DisplayRect();

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;

protected:
    void Paint() override;
    void Resize() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    // Ask OnChanging, fire OnChange.
    virtual bool CanChange();
    virtual void Change();

private:
    friend class TTabSheet;
    void InsertPage(TTabSheet* sheet);
    void RemovePage(TTabSheet* sheet);
    void TabVisibilityChanged(TTabSheet* sheet);
    void LayoutTabs();
    void PlaceActivePage();
    int TabHeight();
    int TabWidthOf(TTabSheet* sheet);
    void DrawTab(TTabSheet* sheet, const TRect& rect);

    std::vector<TTabSheet*> m_pages;
    TTabSheet* m_activePage = nullptr;
    std::vector<TRect> m_tabRects; // by page index
    int m_rows = 1;
    bool m_multiLine = false;
    int m_tabWidth = 0;
    TImageList* m_images = nullptr;
};

class TCustomTreeView;
class TTreeNodes;

// One item of a tree view. Nodes are made by the tree's Items and freed when their item is deleted
// (by Delete, Clear, a collapse that resets the children, or the tree's end), after OnDeletion.
class TTreeNode : public TObject {
public:
    ~TTreeNode() override;
    AnsiString ClassName() const override { return "TTreeNode"; }

    TTreeNodes* Owner() const { return m_owner; }
    TCustomTreeView* TreeView() const;
    HTREEITEM ItemId() const { return m_item; }

    const AnsiString& Text() const { return m_text; }
    void SetText(const AnsiString& text);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    // The picture shown while the node is selected.
    int SelectedIndex() const { return m_selectedIndex; }
    void SetSelectedIndex(int index);
    void* Data() const { return m_data; }
    void SetData(void* data) { m_data = data; }

    // A button shows even before there are children (filled when the node expands).
    bool HasChildren() const;
    void SetHasChildren(bool hasChildren);
    bool Expanded() const;
    void SetExpanded(bool expanded);
    // Expansion asks the tree's OnExpanding every time (collapse: OnCollapsing).
    void Expand(bool recurse);
    void Collapse(bool recurse);
    bool Selected() const;
    void SetSelected(bool selected);
    bool DropTarget() const;
    void SetDropTarget(bool target);

    TTreeNode* Parent() const;
    TTreeNode* GetFirstChild() const;
    TTreeNode* GetLastChild() const;
    TTreeNode* GetNextSibling() const;
    TTreeNode* GetPrevSibling() const;
    // The next node in tree order (children first), or null.
    TTreeNode* GetNext() const;
    int Count() const;
    // The child at an index (null out of range).
    TTreeNode* Item(int index) const;
    int Index() const;
    // 0 for a node at the top.
    int Level() const;

    // Sorts the node's children by their text (recurse: their children too).
    bool AlphaSort(bool recurse = false);
    // Deletes the node and its children.
    void Delete();
    void DeleteChildren();
    // Expands the parents and scrolls the node into view.
    void MakeVisible();
    // The node's rectangle in the client area (textOnly: the label's); empty when not shown.
    TRect DisplayRect(bool textOnly) const;
    // Opens the label editor on the node (false when refused or the tree has no window).
    bool EditText();
    // Ends the open label edit of the tree: accepted, or with cancel the old label kept and no
    // OnEdited.
    void EndEdit(bool cancel);

private:
    friend class TTreeNodes;
    TTreeNode(TTreeNodes* owner, HTREEITEM item) : m_owner(owner), m_item(item) {}
    void SetItem(UINT mask, TVITEMA item) const;
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const;

    TTreeNodes* m_owner;
    HTREEITEM m_item;
    AnsiString m_text;
    int m_imageIndex = -1;
    int m_selectedIndex = -1;
    void* m_data = nullptr;
};

// The nodes of a tree view, over its window's items. Adding makes the tree's window.
class TTreeNodes : public TObject {
public:
    explicit TTreeNodes(TCustomTreeView* owner) : m_owner(owner) {}
    ~TTreeNodes() override;
    AnsiString ClassName() const override { return "TTreeNodes"; }

    TCustomTreeView* Owner() const { return m_owner; }

    // A node as the last (Add) or first (AddFirst) sibling of sibling (null: at the top).
    TTreeNode* Add(TTreeNode* sibling, const AnsiString& text) { return AddObject(sibling, text, nullptr); }
    TTreeNode* AddObject(TTreeNode* sibling, const AnsiString& text, void* data);
    TTreeNode* AddFirst(TTreeNode* sibling, const AnsiString& text);
    // A node as the last (or first) child of parent (null: at the top).
    TTreeNode* AddChild(TTreeNode* parent, const AnsiString& text) { return AddChildObject(parent, text, nullptr); }
    TTreeNode* AddChildObject(TTreeNode* parent, const AnsiString& text, void* data);
    TTreeNode* AddChildFirst(TTreeNode* parent, const AnsiString& text);
    // A node just before sibling (null: the last at the top).
    TTreeNode* Insert(TTreeNode* sibling, const AnsiString& text) { return InsertObject(sibling, text, nullptr); }
    TTreeNode* InsertObject(TTreeNode* sibling, const AnsiString& text, void* data);
    void Delete(TTreeNode* node);
    // Deletes every node (OnDeletion for each).
    void Clear();
    // Painting waits until the matching EndUpdate.
    void BeginUpdate();
    void EndUpdate();

    TTreeNode* GetFirstNode() const;
    int Count() const;
    // The node at an index in tree order (null out of range).
    TTreeNode* Item(int index) const;
    TTreeNode* operator[](int index) const { return Item(index); }
    // The node of an item of the tree's window, or null.
    TTreeNode* GetNode(HTREEITEM item) const;

private:
    friend class TCustomTreeView;
    friend class TTreeNode;
    TTreeNode* InsertItem(HTREEITEM parent, HTREEITEM after, const AnsiString& text, void* data);
    // An item is gone from the window: OnDeletion, then the node is freed.
    void ItemDeleted(HTREEITEM item);

    TCustomTreeView* m_owner;
    std::unordered_map<HTREEITEM, TTreeNode*> m_nodes;
    int m_updateCount = 0;
};

enum TSortType { stNone, stData, stText, stBoth };

// Where a point lies in a tree view (GetHitTestInfoAt): a set of these flags.
using THitTests = unsigned;
constexpr THitTests htAbove = 0x0001;
constexpr THitTests htBelow = 0x0002;
constexpr THitTests htNowhere = 0x0004;
constexpr THitTests htOnItem = 0x0008;
constexpr THitTests htOnButton = 0x0010;
constexpr THitTests htOnIcon = 0x0020;
constexpr THitTests htOnIndent = 0x0040;
constexpr THitTests htOnLabel = 0x0080;
constexpr THitTests htOnRight = 0x0100;
constexpr THitTests htOnStateIcon = 0x0200;
constexpr THitTests htToLeft = 0x0400;
constexpr THitTests htToRight = 0x0800;

using TTVExpandingEvent = std::function<void(TObject* sender, TTreeNode* node, bool& allowExpansion)>;
using TTVCollapsingEvent = std::function<void(TObject* sender, TTreeNode* node, bool& allowCollapse)>;
using TTVChangingEvent = std::function<void(TObject* sender, TTreeNode* node, bool& allowChange)>;
using TTVChangedEvent = std::function<void(TObject* sender, TTreeNode* node)>;
using TTVExpandedEvent = std::function<void(TObject* sender, TTreeNode* node)>;
using TTVEditingEvent = std::function<void(TObject* sender, TTreeNode* node, bool& allowEdit)>;
// text: the edited label; the node takes what the handler leaves in it.
using TTVEditedEvent = std::function<void(TObject* sender, TTreeNode* node, AnsiString& text)>;

// A tree view on the "SysTreeView32" class, which draws, scrolls and takes the user's input; the
// control keeps a node object per item and turns the class's notifications into events. A derived
// class sees the window's messages before the class (override WndProc).
class TCustomTreeView : public TWinControl {
public:
    explicit TCustomTreeView(TComponent* owner);
    ~TCustomTreeView() override;
    AnsiString ClassName() const override { return "TCustomTreeView"; }

    TTreeNodes* Items() const { return m_items.get(); }
    TTreeNode* Selected() const;
    void SetSelected(TTreeNode* node);
    TTreeNode* DropTarget() const;
    void SetDropTarget(TTreeNode* node);
    TTreeNode* TopItem() const;

    // The node at a point of the client area (on its picture or label), or null.
    TTreeNode* GetNodeAt(int x, int y) const;
    THitTests GetHitTestInfoAt(int x, int y) const;

    // The list must outlive its use by the tree (or be set back to null). A shared list (such as
    // the system's small-icon list) stays its owner's.
    TImageList* Images() const { return m_images; }
    void SetImages(TImageList* images);
    // Off: the selection shows also without the focus.
    bool HideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool hide);
    // Lines and buttons for the nodes at the top too.
    bool ShowRoot() const { return m_showRoot; }
    void SetShowRoot(bool show);
    bool ShowButtons() const { return m_showButtons; }
    void SetShowButtons(bool show);
    bool ShowLines() const { return m_showLines; }
    void SetShowLines(bool show);
    // stText and stBoth keep the nodes sorted by text as they are added.
    TSortType SortType() const { return m_sortType; }
    void SetSortType(TSortType type);
    // Sorts the top nodes by their text (recurse: all levels).
    bool AlphaSort(bool recurse = false);
    void FullExpand();
    void FullCollapse();
    // The node under the pointer is drawn underlined.
    bool HotTrack() const { return m_hotTrack; }
    void SetHotTrack(bool hotTrack);
    // The step between levels (the class keeps it within 5 to 255).
    int Indent() const;
    void SetIndent(int indent);
    // False: labels can be edited (a click on the selected node's label, or EditText).
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    bool IsEditing() const;

    TTVExpandingEvent OnExpanding;
    TTVExpandedEvent OnExpanded;
    TTVCollapsingEvent OnCollapsing;
    TTVExpandedEvent OnCollapsed;
    TTVChangingEvent OnChanging;
    TTVChangedEvent OnChange;
    TTVExpandedEvent OnDeletion;
    TTVEditingEvent OnEditing;
    TTVEditedEvent OnEdited;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void WndProc(TMessage& message) override;
    bool BeginsDragItself() const override { return true; }
    // While a drag is over the tree, the node under the pointer is its drop target (highlighted)
    // when OnDragOver is asked; leaving clears it. A drop makes the node under the drop point the
    // drop target for OnDragDrop and clears it afterwards.
    void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
    void DragDrop(TObject* source, int x, int y) override;
    virtual bool CanEdit(TTreeNode* node);
    virtual void Edit(TTreeNode* node, AnsiString& text);
    virtual bool CanExpand(TTreeNode* node);
    virtual void Expand(TTreeNode* node);
    virtual bool CanCollapse(TTreeNode* node);
    virtual void Collapse(TTreeNode* node);
    virtual bool CanChange(TTreeNode* node);
    virtual void Change(TTreeNode* node);
    virtual void Delete(TTreeNode* node);

private:
    friend class TTreeNode;
    friend class TTreeNodes;
    void Notify(TMessage& message);
    void EndLabelEdit(TMessage& message);
    void UpdateStyle();
    DWORD TreeStyle() const;

    std::unique_ptr<TTreeNodes> m_items;
    TImageList* m_images = nullptr;
    bool m_hideSelection = true;
    bool m_showRoot = true;
    bool m_showButtons = true;
    bool m_showLines = true;
    TSortType m_sortType = stNone;
    bool m_hotTrack = false;
    bool m_readOnly = false;
    int m_indent = 19;
    // While the program expands a node it asked OnExpanding itself.
    bool m_manualNotify = false;
};

class TTreeView : public TCustomTreeView {
public:
    explicit TTreeView(TComponent* owner) : TCustomTreeView(owner) {}
    AnsiString ClassName() const override { return "TTreeView"; }
};

using TEdgeBorders = unsigned char;
constexpr TEdgeBorders ebLeft = 0x01;
constexpr TEdgeBorders ebTop = 0x02;
constexpr TEdgeBorders ebRight = 0x04;
constexpr TEdgeBorders ebBottom = 0x08;
enum TEdgeStyle { esNone, esRaised, esLowered };

// A band along the top of its parent (Align alTop) that reserves its height: its colour and the
// edges of EdgeBorders, no buttons of its own. Flat and Indent are kept for its users; BorderWidth
// is a band inside the edges.
class TToolBar : public TCustomControl {
public:
    explicit TToolBar(TComponent* owner);
    ~TToolBar() override;
    AnsiString ClassName() const override { return "TToolBar"; }

    bool Flat() const { return m_flat; }
    void SetFlat(bool flat) { m_flat = flat; }
    TEdgeBorders EdgeBorders() const { return m_edgeBorders; }
    void SetEdgeBorders(TEdgeBorders borders);
    TEdgeStyle EdgeInner() const { return m_edgeInner; }
    void SetEdgeInner(TEdgeStyle style);
    TEdgeStyle EdgeOuter() const { return m_edgeOuter; }
    void SetEdgeOuter(TEdgeStyle style);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int width);
    int Indent() const { return m_indent; }
    void SetIndent(int indent) { m_indent = std::max(indent, 0); }

protected:
    void Paint() override;

private:
    bool m_flat = false;
    TEdgeBorders m_edgeBorders = ebTop;
    TEdgeStyle m_edgeInner = esRaised;
    TEdgeStyle m_edgeOuter = esLowered;
    int m_borderWidth = 0;
    int m_indent = 0;
};

// The list view, which uses TSortType above.
#include "platform/vcl/ListView.h"
