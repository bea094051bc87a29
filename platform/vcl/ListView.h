// The list view of the class library, on the "SysListView32" class, which draws, scrolls, selects
// and edits labels; the control keeps an item object per row and a column object per column, and
// turns the class's notifications (reflected to it as CN_NOTIFY) into events. A derived class sees
// CN_NOTIFY before the control (override WndProc) and so may answer NM_CUSTOMDRAW and
// LVN_GETDISPINFO itself. Included at the end of ComCtrls.h (include that one).
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/win32/WinControls.h"

#include <memory>
#include <vector>

class TCustomListView;
class TListItems;
class TListColumns;
class TImageList;

enum TDisplayCode { drBounds, drIcon, drLabel, drSelectBounds };

// An item's sub-items: the texts of the report view's further columns.
class TListSubItems : public TStrings {
public:
    AnsiString ClassName() const override { return "TListSubItems"; }
    int Count() const override { return static_cast<int>(m_items.size()); }
    AnsiString Get(int index) const override;
    void Put(int index, const AnsiString& text) override;
    void Insert(int index, const AnsiString& text) override;
    void Delete(int index) override;
    void Clear() override;

private:
    friend class TListItem;
    friend class TListItems;
    explicit TListSubItems(class TListItem* item) : m_item(item) {}
    // Sub-items from index on go to the window.
    void Changed(int from);

    TListItem* m_item;
    std::vector<AnsiString> m_items;
};

// One row of a list view. Items are made by the view's Items and freed when their row is deleted
// (Delete, Clear, or the view's end), after OnDeletion.
class TListItem : public TObject {
public:
    ~TListItem() override;
    AnsiString ClassName() const override { return "TListItem"; }

    TListItems* Owner() const { return m_owner; }
    TCustomListView* ListView() const;
    // The item's row (-1 once it left its list).
    int Index() const;

    const AnsiString& Caption() const { return m_caption; }
    void SetCaption(const AnsiString& caption);
    TStrings* SubItems() const { return m_subItems.get(); }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    void* Data() const { return m_data; }
    void SetData(void* data) { m_data = data; }

    bool Selected() const { return State(LVIS_SELECTED); }
    void SetSelected(bool selected) { SetState(LVIS_SELECTED, selected); }
    bool Focused() const { return State(LVIS_FOCUSED); }
    void SetFocused(bool focused) { SetState(LVIS_FOCUSED, focused); }
    bool DropTarget() const { return State(LVIS_DROPHILITED); }
    void SetDropTarget(bool target) { SetState(LVIS_DROPHILITED, target); }

    void Delete();
    // Scrolls the item into view.
    void MakeVisible(bool partialOK = false);
    // Opens the label editor on the item (false when refused or the view has no window).
    bool EditCaption();
    // The item's rectangle in the client area (empty without a window).
    TRect DisplayRect(TDisplayCode code) const;

private:
    friend class TListItems;
    friend class TListSubItems;
    friend class TCustomListView;
    explicit TListItem(TListItems* owner);
    bool State(UINT flag) const;
    void SetState(UINT flag, bool on);
    void SendText(int sub, const AnsiString& text) const;
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const;

    TListItems* m_owner;
    AnsiString m_caption;
    std::unique_ptr<TListSubItems> m_subItems;
    int m_imageIndex = -1;
    void* m_data = nullptr;
    // The state kept while the view has no window.
    UINT m_state = 0;
};

// The rows of a list view, in the window's order (the control never sorts them itself).
class TListItems : public TObject {
public:
    explicit TListItems(TCustomListView* owner) : m_owner(owner) {}
    ~TListItems() override;
    AnsiString ClassName() const override { return "TListItems"; }

    TCustomListView* Owner() const { return m_owner; }
    TListItem* Add() { return Insert(Count()); }
    // A new item at an index (clamped to the list).
    TListItem* Insert(int index);
    void Delete(int index);
    // Deletes every item (OnDeletion for each).
    void Clear();
    int Count() const { return static_cast<int>(m_items.size()); }
    // The item at an index (null out of range).
    TListItem* Item(int index) const;
    TListItem* operator[](int index) const { return Item(index); }
    // Painting waits until the matching EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    int IndexOf(const TListItem* item) const;

private:
    friend class TCustomListView;
    friend class TListItem;
    // Puts an item's row into the window (index: its place).
    void InsertRow(const TListItem& item, int index) const;
    // A row is gone from the window: OnDeletion, then the item is freed.
    void ItemDeleted(TListItem* item);
    HWND Window() const;

    TCustomListView* m_owner;
    std::vector<TListItem*> m_items;
    int m_updateCount = 0;
};

// One column of the report view.
class TListColumn : public TObject {
public:
    AnsiString ClassName() const override { return "TListColumn"; }

    int Index() const;
    const AnsiString& Caption() const { return m_caption; }
    void SetCaption(const AnsiString& caption);
    // The width (the user's divider drags included).
    int Width() const;
    void SetWidth(int width);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);

private:
    friend class TListColumns;
    friend class TCustomListView;
    explicit TListColumn(TListColumns* owner) : m_owner(owner) {}
    void Send() const;

    TListColumns* m_owner;
    AnsiString m_caption;
    int m_width = 50;
    TAlignment m_alignment = taLeftJustify;
    int m_imageIndex = -1;
};

class TListColumns : public TObject {
public:
    explicit TListColumns(TCustomListView* owner) : m_owner(owner) {}
    ~TListColumns() override;
    AnsiString ClassName() const override { return "TListColumns"; }

    TListColumn* Add();
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(m_columns.size()); }
    // The column at an index (null out of range).
    TListColumn* Items(int index) const;
    TListColumn* operator[](int index) const { return Items(index); }
    int IndexOf(const TListColumn* column) const;

private:
    friend class TListColumn;
    friend class TCustomListView;
    // Puts the columns into a new window.
    void Fill() const;
    HWND Window() const;

    TCustomListView* m_owner;
    std::vector<std::unique_ptr<TListColumn>> m_columns;
};

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TListArrangement { arAlignBottom, arAlignLeft, arAlignRight, arAlignTop, arDefault, arSnapToGrid };
enum TIconArrangement { iaTop, iaLeft };
enum TSearchDirection { sdLeft, sdRight, sdAbove, sdBelow, sdAll };

// The states GetNextItem looks for.
using TItemStates = unsigned char;
constexpr TItemStates isNone = 0x00;
constexpr TItemStates isCut = 0x01;
constexpr TItemStates isDropHilited = 0x02;
constexpr TItemStates isFocused = 0x04;
constexpr TItemStates isSelected = 0x08;

enum TItemChange { ctText, ctImage, ctState };

// How the icon views lay out their items.
class TIconOptions : public TObject {
public:
    explicit TIconOptions(TCustomListView* owner) : m_owner(owner) {}
    AnsiString ClassName() const override { return "TIconOptions"; }

    TIconArrangement Arrangement() const { return m_arrangement; }
    void SetArrangement(TIconArrangement arrangement);
    // Stored: the class arranges the icon views again whenever they are resized.
    bool AutoArrange() const { return m_autoArrange; }
    void SetAutoArrange(bool value) { m_autoArrange = value; }
    bool WrapText() const { return m_wrapText; }
    void SetWrapText(bool value) { m_wrapText = value; }

private:
    TCustomListView* m_owner;
    TIconArrangement m_arrangement = iaTop;
    bool m_autoArrange = false;
    bool m_wrapText = true;
};

using TLVChangeEvent = std::function<void(TObject* sender, TListItem* item, TItemChange change)>;
using TLVColumnClickEvent = std::function<void(TObject* sender, TListColumn* column)>;
using TLVDeletedEvent = std::function<void(TObject* sender, TListItem* item)>;
using TLVEditingEvent = std::function<void(TObject* sender, TListItem* item, bool& allowEdit)>;
// text: the edited label; the item takes what the handler leaves in it.
using TLVEditedEvent = std::function<void(TObject* sender, TListItem* item, AnsiString& text)>;
// infoTip: the tip shown over the item (empty: none).
using TLVInfoTipEvent = std::function<void(TObject* sender, TListItem* item, AnsiString& infoTip)>;

class TCustomListView : public TWinControl {
public:
    explicit TCustomListView(TComponent* owner);
    ~TCustomListView() override;
    AnsiString ClassName() const override { return "TCustomListView"; }

    TListItems* Items() const { return m_items.get(); }
    TListColumns* Columns() const { return m_columns.get(); }
    TIconOptions* IconOptions() const { return m_iconOptions.get(); }

    TViewStyle ViewStyle() const { return m_viewStyle; }
    void SetViewStyle(TViewStyle style);
    void Arrange(TListArrangement how);
    // Sorts the rows with the comparison (LVM_SORTITEMS: called with the two items as TListItem
    // pointers and data; a stable sort), and Items follows the window's new order. False when the
    // class refused.
    bool CustomSort(PFNLVCOMPARE compare, LPARAM data);

    // The item at a point of the client area, or null.
    TListItem* GetItemAt(int x, int y) const;
    // The first selected item; setting one selects it alone (null: none).
    TListItem* Selected() const;
    void SetSelected(TListItem* item);
    int SelCount() const;
    // The next item after start (null: from the first) in a direction with all the given states.
    TListItem* GetNextItem(TListItem* start, TSearchDirection direction, TItemStates states) const;
    TListItem* ItemFocused() const;
    void SetItemFocused(TListItem* item);
    // The first item shown (report and list views).
    TListItem* TopItem() const;
    int VisibleRowCount() const;
    void Scroll(int dx, int dy);

    // Lists must outlive their use by the view (or be set back to null); the view never frees one.
    TImageList* LargeImages() const { return m_largeImages; }
    void SetLargeImages(TImageList* images);
    TImageList* SmallImages() const { return m_smallImages; }
    void SetSmallImages(TImageList* images);

    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool multiSelect);
    // False: labels can be edited.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    bool RowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool rowSelect);
    // Columns may be dragged to another place.
    bool FullDrag() const { return m_fullDrag; }
    void SetFullDrag(bool fullDrag);
    // Stored: the control never sorts (stNone is the only order used).
    TSortType SortType() const { return m_sortType; }
    void SetSortType(TSortType type) { m_sortType = type; }
    bool HideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool hide);
    bool ShowColumnHeaders() const { return m_showColumnHeaders; }
    void SetShowColumnHeaders(bool show);
    bool IsEditing() const;

    TLVChangeEvent OnChange;
    TLVColumnClickEvent OnColumnClick;
    TLVDeletedEvent OnDeletion;
    TLVEditingEvent OnEditing;
    TLVEditedEvent OnEdited;
    TLVInfoTipEvent OnInfoTip;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void WndProc(TMessage& message) override;
    bool BeginsDragItself() const override { return true; }
    virtual void Change(TListItem* item, TItemChange change);
    virtual void ColClick(TListColumn* column);
    virtual void Delete(TListItem* item);
    virtual bool CanEdit(TListItem* item);
    virtual void Edit(TListItem* item, AnsiString& text);

private:
    friend class TListItem;
    friend class TListItems;
    friend class TListColumns;
    void Notify(TMessage& message);
    void EndLabelEdit(TMessage& message);
    void InfoTip(TMessage& message);
    void UpdateStyle();
    void UpdateExStyle();
    DWORD ListStyle() const;
    TListItem* ItemOfRow(int row) const;

    std::unique_ptr<TListItems> m_items;
    std::unique_ptr<TListColumns> m_columns;
    std::unique_ptr<TIconOptions> m_iconOptions;
    TViewStyle m_viewStyle = vsIcon;
    TImageList* m_largeImages = nullptr;
    TImageList* m_smallImages = nullptr;
    bool m_multiSelect = false;
    bool m_readOnly = false;
    bool m_rowSelect = false;
    bool m_fullDrag = false;
    TSortType m_sortType = stNone;
    bool m_hideSelection = true;
    bool m_showColumnHeaders = true;
};

class TListView : public TCustomListView {
public:
    explicit TListView(TComponent* owner) : TCustomListView(owner) {}
    AnsiString ClassName() const override { return "TListView"; }
};
