/*
 * Keeps items, sub-items and columns as objects that outlive the native list view window, and
 * mirrors them into it while it exists. Setters store a value and then send it; CreateWnd replays
 * the stored values into a new window, and DestroyWnd first reads back what the user may have
 * changed. An item's position in the vector is its row number, and the row's lParam is the item's
 * pointer, so both must stay in step with the window. Deletions normally pass through the window,
 * whose notice comes back through Notify to free the item. Event handlers may delete items or the
 * whole view, hence the alive tokens and repeated lookups.
 */
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ImgList.h"

#include <algorithm>
#include <climits>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// Sub-items

AnsiString TListSubItems::Get(int index) const
{
    // The empty string for an index out of range is needed by Changed, which asks for one past the
    // end.
    return index >= 0 && index < Count() ? m_items[static_cast<std::size_t>(index)] : AnsiString();
}

void TListSubItems::Put(int index, const AnsiString& text)
{
    if (index < 0 || index >= Count())
        return;
    m_items[static_cast<std::size_t>(index)] = text;
    // Column 0 of a row is the item's caption, so sub-item 0 is shown in column 1.
    m_item->SendText(index + 1, text);
}

void TListSubItems::Insert(int index, const AnsiString& text)
{
    // An index out of range is moved to the nearest end: with 3 texts, 10 appends and -1 puts the
    // text first.
    index = std::clamp(index, 0, Count());
    m_items.insert(m_items.begin() + index, text);
    Changed(index);
}

void TListSubItems::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_items.erase(m_items.begin() + index);
    // With 3 texts, deleting index 1 leaves 2, so Changed sends columns 2 and 3: the former third
    // text, then an empty one over its old place.
    Changed(index);
}

void TListSubItems::Clear()
{
    // The count is taken before the texts go, because that many columns have to be blanked in the
    // window.
    const int count = Count();
    m_items.clear();
    for (int i = 0; i < count; ++i)
        m_item->SendText(i + 1, AnsiString());
}

void TListSubItems::Changed(int from)
{
    // One more than now: a deleted last sub-item is emptied in the window.
    for (int i = from; i <= Count(); ++i)
        m_item->SendText(i + 1, Get(i));
}

// ---------------------------------------------------------------------------------------------
// Items

TListItem::TListItem(TListItems* owner) : m_owner(owner), m_subItems(new TListSubItems(this)) {}

TListItem::~TListItem() = default;

TCustomListView* TListItem::ListView() const
{
    return m_owner->Owner();
}

// A linear search, repeated by each setter that addresses the row; -1 means the item is not in its
// owner's list, and the methods here then leave the window alone.
int TListItem::Index() const
{
    return m_owner->IndexOf(this);
}

LRESULT TListItem::Send(UINT message, WPARAM wParam, LPARAM lParam) const
{
    // Without a window the answer is 0, which callers read as failure or simply ignore because the
    // value is already stored.
    HWND window = m_owner->Window();
    return window ? SendMessageA(window, message, wParam, lParam) : 0;
}

void TListItem::SendText(int sub, const AnsiString& text) const
{
    const int index = Index();
    if (index < 0)
        return;
    LVITEMA item{};
    item.iSubItem = sub;
    // The structure wants a writable pointer, but this message only reads the text.
    item.pszText = const_cast<char*>(text.c_str());
    Send(LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

void TListItem::SetCaption(const AnsiString& caption)
{
    m_caption = caption;
    SendText(0, caption);
}

void TListItem::SetImageIndex(int index)
{
    // Stored even when the item has no row or window; InsertRow sends it with the row later.
    m_imageIndex = index;
    const int row = Index();
    if (row < 0)
        return;
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iImage = index;
    Send(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

bool TListItem::State(UINT flag) const
{
    const int row = Index();
    if (row < 0)
        return false;
    // While a window exists it is the authority, since the user changes selection and focus there.
    // m_state answers only when there is none, after DestroyWnd has refreshed it.
    if (!m_owner->Window())
        return (m_state & flag) != 0;
    return (static_cast<UINT>(Send(LVM_GETITEMSTATE, static_cast<WPARAM>(row), flag)) & flag) != 0;
}

void TListItem::SetState(UINT flag, bool on)
{
    const int row = Index();
    if (row < 0)
        return;
    m_state = on ? (m_state | flag) : (m_state & ~flag);
    LVITEMA item{};
    item.state = on ? flag : 0;
    // The mask confines the change to this flag: clearing LVIS_SELECTED sends state 0 with that
    // mask and leaves the focus as it was.
    item.stateMask = flag;
    Send(LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void TListItem::Delete()
{
    // The item is freed by this call, so the caller must not use it afterwards. An index of -1
    // finds no item and does nothing.
    m_owner->Delete(Index());
}

void TListItem::MakeVisible(bool partialOK)
{
    const int row = Index();
    if (row >= 0)
        Send(LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), partialOK ? TRUE : FALSE);
}

bool TListItem::EditCaption()
{
    const int row = Index();
    HWND window = m_owner->Window();
    if (row < 0 || !window || ListView()->ReadOnly())
        return false;
    // The class starts a label edit only when its window has the focus.
    if (GetFocus() != window)
        SetFocus(window);
    return Send(LVM_EDITLABELA, static_cast<WPARAM>(row), 0) != 0;
}

TRect TListItem::DisplayRect(TDisplayCode code) const
{
    const int row = Index();
    if (row < 0)
        return TRect();
    RECT r{};
    // LVM_GETITEMRECT takes the wanted part of the item in the left field and then overwrites the
    // whole rectangle with the answer.
    r.left = code == drIcon ? LVIR_ICON : code == drLabel ? LVIR_LABEL : LVIR_BOUNDS;
    if (!Send(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)))
        return TRect();
    return TRect(r);
}

// ---------------------------------------------------------------------------------------------
// The item list

TListItems::~TListItems()
{
    // No OnDeletion is raised here; the list view's destructor calls Clear for that while its
    // handlers can still be reached.
    for (TListItem* item : m_items)
        delete item;
}

HWND TListItems::Window() const
{
    // HandleAllocated is asked first, so that looking for the window does not request a handle
    // when there is none.
    return m_owner->HandleAllocated() ? m_owner->Handle() : nullptr;
}

int TListItems::IndexOf(const TListItem* item) const
{
    // Only pointers are compared and the item is not read, so a pointer from a notice, or one
    // already freed, can be looked up.
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

TListItem* TListItems::Item(int index) const
{
    return index >= 0 && index < Count() ? m_items[static_cast<std::size_t>(index)] : nullptr;
}

void TListItems::InsertRow(const TListItem& item, int index) const
{
    HWND window = Window();
    if (!window)
        return;
    LVITEMA row{};
    row.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
    row.iItem = index;
    row.pszText = const_cast<char*>(item.m_caption.c_str());
    row.iImage = item.m_imageIndex;
    // Notices, label edits and CustomSort get the item back from this parameter.
    row.lParam = reinterpret_cast<LPARAM>(&item);
    row.state = item.m_state;
    // The same four states that DestroyWnd saves, so selection, focus, drop highlight and cut
    // marks carry over to a new window.
    row.stateMask = LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED | LVIS_CUT;
    SendMessageA(window, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row));
    // LVM_INSERTITEM takes only the row's own text, so the sub-item texts follow one by one,
    // shifted by one column.
    for (int i = 0; i < item.m_subItems->Count(); ++i) {
        LVITEMA sub{};
        sub.iSubItem = i + 1;
        sub.pszText = const_cast<char*>(item.m_subItems->m_items[static_cast<std::size_t>(i)].c_str());
        SendMessageA(window, LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&sub));
    }
}

TListItem* TListItems::Insert(int index)
{
    index = std::clamp(index, 0, Count());
    // A new item makes the view's window, as the class library does.
    m_owner->HandleNeeded();
    // The item is listed only after HandleNeeded: CreateWnd inserts a row for every listed item,
    // so listing it earlier would give it two rows.
    auto* item = new TListItem(this);
    // It is listed before its row goes in, so a notice sent during the insertion finds the item at
    // that row.
    m_items.insert(m_items.begin() + index, item);
    InsertRow(*item, index);
    return item;
}

void TListItems::Delete(int index)
{
    TListItem* item = Item(index);
    if (!item)
        return;
    // The window answers with LVN_DELETEITEM while this call runs, and Notify passes that to
    // ItemDeleted. The item may therefore be freed on return, and the check below uses nothing but
    // its pointer value.
    if (HWND window = Window())
        SendMessageA(window, LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
    // A row whose deletion never came back (a parent window that is no control of ours).
    if (IndexOf(item) >= 0)
        ItemDeleted(item);
}

void TListItems::Clear()
{
    // An OnDeletion handler may destroy the view and this list with it, so the token is held here
    // and tested before m_items is touched again.
    const std::shared_ptr<const bool> alive = m_owner->AliveToken();
    if (HWND window = Window())
        SendMessageA(window, LVM_DELETEALLITEMS, 0, 0);
    // Takes whatever the window did not report, which is every item when there is no window.
    while (*alive && !m_items.empty())
        ItemDeleted(m_items.front());
}

void TListItems::ItemDeleted(TListItem* item)
{
    // A second report for the same item stops here, so OnDeletion and the delete are not repeated
    // for it.
    if (IndexOf(item) < 0)
        return;
    const std::shared_ptr<const bool> alive = m_owner->AliveToken();
    // The handler runs while the item is still listed and intact, so it can read its texts and
    // index.
    m_owner->Delete(item);
    if (!*alive)
        return;
    // The position is looked up afresh because the handler may have changed the list: an item at 5
    // is at 4 once the handler has removed item 2.
    const int index = IndexOf(item);
    if (index < 0)
        return; // the handler deleted it
    m_items.erase(m_items.begin() + index);
    delete item;
}

void TListItems::BeginUpdate()
{
    // Calls nest, and only the outermost pair switches drawing off and on.
    if (m_updateCount++ == 0 && Window())
        SendMessageA(Window(), WM_SETREDRAW, FALSE, 0);
}

void TListItems::EndUpdate()
{
    // An EndUpdate without its BeginUpdate is ignored, which keeps the count from going negative.
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0 && Window()) {
        SendMessageA(Window(), WM_SETREDRAW, TRUE, 0);
        // Changes made while drawing was off were not painted, so the whole window is repainted
        // now.
        InvalidateRect(Window(), nullptr, TRUE);
    }
}

// ---------------------------------------------------------------------------------------------
// Columns

namespace {

int ColumnFormat(TAlignment alignment)
{
    return alignment == taRightJustify ? LVCFMT_RIGHT : alignment == taCenter ? LVCFMT_CENTER : LVCFMT_LEFT;
}

// width: the column's own (the window may not hold the column yet).
LVCOLUMNA ColumnRecord(const TListColumn& column, int index, int width)
{
    LVCOLUMNA record{};
    record.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    record.fmt = ColumnFormat(column.Alignment());
    record.cx = width;
    record.pszText = const_cast<char*>(column.Caption().c_str());
    record.iSubItem = index;
    // A negative index means no image, and both the field and the format flag are then left out.
    if (column.ImageIndex() >= 0) {
        record.mask |= LVCF_IMAGE;
        record.fmt |= LVCFMT_IMAGE;
        record.iImage = column.ImageIndex();
    }
    return record;
}

} // namespace

int TListColumn::Index() const
{
    return m_owner->IndexOf(this);
}

int TListColumn::Width() const
{
    const int index = Index();
    HWND window = m_owner->Window();
    // The window's width is preferred because the user can drag the header; m_width may be out of
    // date until it is read back.
    if (index < 0 || !window)
        return m_width;
    return static_cast<int>(SendMessageA(window, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(index), 0));
}

void TListColumn::Send() const
{
    const int index = Index();
    HWND window = m_owner->Window();
    if (index < 0 || !window)
        return;
    // The record always carries a width, so m_width has to be current before this is called.
    LVCOLUMNA record = ColumnRecord(*this, index, m_width);
    SendMessageA(window, LVM_SETCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&record));
}

void TListColumn::SetCaption(const AnsiString& caption)
{
    m_caption = caption;
    // Reads back the user's width before Send writes it: if the column was set to 50 and dragged
    // to 120, a new caption would otherwise shrink it to 50 again.
    m_width = Width();
    Send();
}

void TListColumn::SetWidth(int width)
{
    // Negative widths become 0. The live width is not read first here, since it is being replaced.
    m_width = std::max(width, 0);
    Send();
}

void TListColumn::SetAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    m_width = Width();
    Send();
}

void TListColumn::SetImageIndex(int index)
{
    m_imageIndex = index;
    m_width = Width();
    Send();
}

TListColumns::~TListColumns() = default;

HWND TListColumns::Window() const
{
    return m_owner->HandleAllocated() ? m_owner->Handle() : nullptr;
}

int TListColumns::IndexOf(const TListColumn* column) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].get() == column)
            return static_cast<int>(i);
    return -1;
}

TListColumn* TListColumns::Items(int index) const
{
    return index >= 0 && index < Count() ? m_columns[static_cast<std::size_t>(index)].get() : nullptr;
}

TListColumn* TListColumns::Add()
{
    m_columns.push_back(std::unique_ptr<TListColumn>(new TListColumn(this)));
    const int index = Count() - 1;
    if (HWND window = Window()) {
        LVCOLUMNA record = ColumnRecord(*m_columns.back(), index, m_columns.back()->m_width);
        SendMessageA(window, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&record));
    }
    // The vector holds pointers to the columns, so this one stays valid as more are added, until
    // its column is deleted.
    return m_columns.back().get();
}

void TListColumns::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    if (HWND window = Window())
        SendMessageA(window, LVM_DELETECOLUMN, static_cast<WPARAM>(index), 0);
    // Later columns move down by one here as they do in the window, which keeps Index usable as
    // the window's column number.
    m_columns.erase(m_columns.begin() + index);
}

void TListColumns::Clear()
{
    // Going from the last column to the first means no remaining column changes its index on the
    // way.
    while (Count() > 0)
        Delete(Count() - 1);
}

void TListColumns::Fill() const
{
    // Meant for a window that has no columns yet, as in CreateWnd; a second call would insert them
    // all again.
    HWND window = Window();
    for (int i = 0; window && i < Count(); ++i) {
        const TListColumn& column = *m_columns[static_cast<std::size_t>(i)];
        LVCOLUMNA record = ColumnRecord(column, i, column.m_width);
        SendMessageA(window, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&record));
    }
}

void TIconOptions::SetArrangement(TIconArrangement arrangement)
{
    m_arrangement = arrangement;
    // Arrange does nothing without a window; the stored value is then applied by CreateWnd.
    m_owner->Arrange(arrangement == iaLeft ? arAlignLeft : arAlignTop);
}

// ---------------------------------------------------------------------------------------------
// The list view

TCustomListView::TCustomListView(TComponent* owner)
    : TWinControl(owner),
      m_items(std::make_unique<TListItems>(this)),
      m_columns(std::make_unique<TListColumns>(this)),
      m_iconOptions(std::make_unique<TIconOptions>(this))
{
    // Clicks are the class's notices, not the mouse messages.
    SetControlStyle(ControlStyle() & ~(csClickEvents | csDoubleClicks));
    SetBounds(0, 0, 250, 150);
    SetColor(clWindow);
    SetTabStop(true);
}

TCustomListView::~TCustomListView()
{
    MarkDestroying();
    // Every item's OnDeletion while this object is still whole.
    m_items->Clear();
}

DWORD TCustomListView::ListStyle() const
{
    // Indexed by the value of m_viewStyle, so the order of the table must follow the order of that
    // type's values.
    static const DWORD kViews[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
    // LVS_SHAREIMAGELISTS keeps the window from destroying the image lists when it goes; their
    // handles belong to the TImageList objects.
    DWORD style = kViews[m_viewStyle] | LVS_SHAREIMAGELISTS;
    // This style and the three below are set when their property is off, so the tests are negated.
    if (!m_multiSelect)
        style |= LVS_SINGLESEL;
    if (!m_readOnly)
        style |= LVS_EDITLABELS;
    if (!m_hideSelection)
        style |= LVS_SHOWSELALWAYS;
    if (!m_showColumnHeaders)
        style |= LVS_NOCOLUMNHEADER;
    return style;
}

void TCustomListView::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "SysListView32";
    // The same ListStyle serves UpdateStyle, so a new window and a changed one get the same bits.
    params.Style |= ListStyle() | WS_BORDER;
    if (TabStop())
        params.Style |= WS_TABSTOP;
}

void TCustomListView::CreateWnd()
{
    TWinControl::CreateWnd();
    if (!HandleAllocated())
        return;
    // Asking for Handle() creates the native image list if it has not been used yet.
    if (m_largeImages)
        SendMessageA(Handle(), LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(m_largeImages->Handle()));
    if (m_smallImages)
        SendMessageA(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_smallImages->Handle()));
    UpdateExStyle();
    // Columns go in before the rows, so the columns that the sub-item texts belong to exist when
    // InsertRow sends them.
    m_columns->Fill();
    for (int i = 0; i < m_items->Count(); ++i)
        m_items->InsertRow(*m_items->Item(i), i);
    // Catches up with a left arrangement chosen while there was no window to send it to.
    if (m_iconOptions->Arrangement() == iaLeft)
        SendMessageA(Handle(), LVM_ARRANGE, LVA_ALIGNLEFT, 0);
}

void TCustomListView::DestroyWnd()
{
    // The rows' states stay with the items for the next window; the rows go without notices.
    if (HandleAllocated()) {
        // Both loops must run before the base class destroys the window, because states and widths
        // are read from it.
        for (int i = 0; i < m_items->Count(); ++i) {
            TListItem* item = m_items->Item(i);
            item->m_state = static_cast<UINT>(SendMessageA(Handle(), LVM_GETITEMSTATE, static_cast<WPARAM>(i),
                                                           LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED | LVIS_CUT));
        }
        for (int i = 0; i < m_columns->Count(); ++i) {
            TListColumn* column = m_columns->Items(i);
            // Width() returns the live width here, and Fill uses the stored copy for the next
            // window.
            column->m_width = column->Width();
        }
    }
    TWinControl::DestroyWnd();
}

// The class reads its style as it draws: a change keeps the window and its rows.
void TCustomListView::UpdateStyle()
{
    if (!HandleAllocated())
        return;
    // Exactly the bits that ListStyle decides. They are cleared before the new ones go in: from
    // LVS_LIST (3) to LVS_REPORT (1), adding bits alone would leave 3. Bits outside the mask, such
    // as WS_BORDER, are kept.
    constexpr DWORD mask =
        LVS_TYPEMASK | LVS_SINGLESEL | LVS_EDITLABELS | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER | LVS_SHAREIMAGELISTS;
    const auto style = static_cast<DWORD>(GetWindowLongA(Handle(), GWL_STYLE));
    SetWindowLongA(Handle(), GWL_STYLE, static_cast<LONG>((style & ~mask) | ListStyle()));
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TCustomListView::UpdateExStyle()
{
    if (!HandleAllocated())
        return;
    DWORD ex = LVS_EX_INFOTIP;
    if (m_rowSelect)
        ex |= LVS_EX_FULLROWSELECT;
    if (m_fullDrag)
        ex |= LVS_EX_HEADERDRAGDROP;
    // The first argument names the styles this call governs: one that is missing from ex is
    // switched off, and styles not named stay as they are.
    SendMessageA(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP, ex);
}

void TCustomListView::SetViewStyle(TViewStyle style)
{
    // Stored first, as in the setters below, because the update builds the style from the fields.
    // Without a window the field is enough, since CreateParams reads it later.
    m_viewStyle = style;
    UpdateStyle();
}

void TCustomListView::SetMultiSelect(bool multiSelect)
{
    m_multiSelect = multiSelect;
    UpdateStyle();
}

void TCustomListView::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    UpdateStyle();
}

void TCustomListView::SetHideSelection(bool hide)
{
    m_hideSelection = hide;
    UpdateStyle();
}

void TCustomListView::SetShowColumnHeaders(bool show)
{
    m_showColumnHeaders = show;
    UpdateStyle();
}

void TCustomListView::SetRowSelect(bool rowSelect)
{
    // Without a window this waits for CreateWnd, which calls UpdateExStyle itself.
    m_rowSelect = rowSelect;
    UpdateExStyle();
}

void TCustomListView::SetFullDrag(bool fullDrag)
{
    m_fullDrag = fullDrag;
    UpdateExStyle();
}

void TCustomListView::SetLargeImages(TImageList* images)
{
    // The pointer is used again for each new window, so the image list must stay alive for as long
    // as it is set here; null takes the images away.
    m_largeImages = images;
    if (HandleAllocated())
        SendMessageA(Handle(), LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(images ? images->Handle() : nullptr));
}

void TCustomListView::SetSmallImages(TImageList* images)
{
    m_smallImages = images;
    if (HandleAllocated())
        SendMessageA(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images ? images->Handle() : nullptr));
}

void TCustomListView::Arrange(TListArrangement how)
{
    if (!HandleAllocated())
        return;
    // Any other arrangement falls through to LVA_DEFAULT.
    const WPARAM code = how == arAlignLeft ? LVA_ALIGNLEFT : how == arAlignTop ? LVA_ALIGNTOP
                        : how == arSnapToGrid ? LVA_SNAPTOGRID : LVA_DEFAULT;
    SendMessageA(Handle(), LVM_ARRANGE, code, 0);
}

bool TCustomListView::CustomSort(PFNLVCOMPARE compare, LPARAM data)
{
    if (!compare)
        return false;
    // A reference to the list's own vector, so compare must not add or delete items while the sort
    // runs.
    std::vector<TListItem*>& items = m_items->m_items;
    if (!HandleAllocated()) {
        // Here compare gets what the window would give it, two item pointers and data, so one
        // function serves both cases. Items that compare equal keep their order.
        std::stable_sort(items.begin(), items.end(), [&](TListItem* a, TListItem* b) {
            return compare(reinterpret_cast<LPARAM>(a), reinterpret_cast<LPARAM>(b), data) < 0;
        });
        return true;
    }
    // The window sorts its own rows; the vector still has the old order until it is replaced
    // below.
    if (!SendMessageA(Handle(), LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare)))
        return false;
    // The rows' parameters are the items: read the new order back.
    std::vector<TListItem*> order;
    order.reserve(items.size());
    for (int row = 0; row < static_cast<int>(items.size()); ++row) {
        LVITEMA item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        if (!SendMessageA(Handle(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
            return false;
        order.push_back(reinterpret_cast<TListItem*>(item.lParam));
    }
    // The order read back must hold the same items as the vector, each once. For items a, b and c,
    // the order c, a, b passes, while a, a, b does not. The vector owns the items, so a wrong
    // order would lose one or free one twice.
    std::vector<TListItem*> check = order, held = items;
    std::sort(check.begin(), check.end());
    std::sort(held.begin(), held.end());
    if (check != held)
        return false;
    items = std::move(order);
    return true;
}

TListItem* TCustomListView::ItemOfRow(int row) const
{
    // A row of -1, the class's answer for no row, gives null.
    return m_items->Item(row);
}

TListItem* TCustomListView::GetItemAt(int x, int y) const
{
    if (!HandleAllocated())
        return nullptr;
    LVHITTESTINFO info{};
    info.pt = POINT{x, y};
    const auto row = static_cast<int>(
        SendMessageA(const_cast<TCustomListView*>(this)->Handle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    // The flags decide, not the row alone: the point must be on the item's icon, label or state
    // image.
    return (info.flags & LVHT_ONITEM) ? ItemOfRow(row) : nullptr;
}

TListItem* TCustomListView::Selected() const
{
    // With several items selected this is the one in the lowest row; null when there is none.
    return GetNextItem(nullptr, sdAll, isSelected);
}

void TCustomListView::SetSelected(TListItem* item)
{
    // The others are deselected first, in a multi-select view too, so at most this item stays
    // selected. Null therefore clears the selection.
    for (int i = 0; i < m_items->Count(); ++i) {
        TListItem* row = m_items->Item(i);
        if (row != item && row->Selected())
            row->SetSelected(false);
    }
    // An item from another list is not selected, but the loop above has already cleared the
    // selection.
    if (item && m_items->IndexOf(item) >= 0) {
        item->SetSelected(true);
        item->SetFocused(true);
    }
}

int TCustomListView::SelCount() const
{
    int count = 0;
    for (int i = 0; i < m_items->Count(); ++i)
        count += m_items->Item(i)->Selected() ? 1 : 0;
    return count;
}

namespace {

bool HasStates(const TListItem& item, TItemStates states)
{
    // Each state asked for must be present, and states not asked for are ignored, so an empty set
    // matches every item.
    return (!(states & isSelected) || item.Selected()) && (!(states & isFocused) || item.Focused()) &&
           (!(states & isDropHilited) || item.DropTarget());
}

// How far along a direction, and how far off its line, one rectangle lies from another (false
// when it does not lie that way).
bool Along(TSearchDirection direction, const TRect& from, const TRect& to, long long& distance, long long& offset)
{
    // Positions are compared by the rectangles' centres, so items of different sizes can still
    // line up.
    const long long dx = (to.left + to.right) / 2 - (from.left + from.right) / 2;
    const long long dy = (to.top + to.bottom) / 2 - (from.top + from.bottom) / 2;
    // With centres at (50, 10) and (150, 30), sdRight gives distance 100 and offset 20. For sdLeft
    // the distance is -100, so the item does not lie that way. Screen y grows downwards, which is
    // why sdAbove negates dy.
    switch (direction) {
    case sdLeft: distance = -dx; offset = dy; break;
    case sdRight: distance = dx; offset = dy; break;
    case sdAbove: distance = -dy; offset = dx; break;
    default: distance = dy; offset = dx; break;
    }
    offset = offset < 0 ? -offset : offset;
    // A centre level with the start counts as not lying that way.
    return distance > 0;
}

} // namespace

TListItem* TCustomListView::GetNextItem(TListItem* start, TSearchDirection direction, TItemStates states) const
{
    // A null start, or one that is not in this list, gives -1, and the search then begins at row 0
    // whatever the direction.
    const int from = start ? m_items->IndexOf(start) : -1;
    if (direction == sdAll || !start || from < 0) {
        // Starting at from + 1 leaves out the start item, so passing each result back in walks
        // through all the matches.
        for (int i = from + 1; i < m_items->Count(); ++i)
            if (HasStates(*m_items->Item(i), states))
                return m_items->Item(i);
        return nullptr;
    }
    // The nearest item that way: least distance off the line first, then along it.
    const TRect origin = start->DisplayRect(drBounds);
    TListItem* best = nullptr;
    long long bestOffset = LLONG_MAX;
    long long bestDistance = LLONG_MAX;
    for (int i = 0; i < m_items->Count(); ++i) {
        TListItem* item = m_items->Item(i);
        long long distance = 0;
        long long offset = 0;
        if (item == start || !HasStates(*item, states) ||
            !Along(direction, origin, item->DisplayRect(drBounds), distance, offset))
            continue;
        // An item at offset 0 and distance 200 beats one at offset 10 and distance 50. On a full
        // tie the lower row stays, because both comparisons are strict.
        if (offset < bestOffset || (offset == bestOffset && distance < bestDistance)) {
            best = item;
            bestOffset = offset;
            bestDistance = distance;
        }
    }
    return best;
}

TListItem* TCustomListView::ItemFocused() const
{
    return GetNextItem(nullptr, sdAll, isFocused);
}

void TCustomListView::SetItemFocused(TListItem* item)
{
    // Null, or an item from another list, takes the focus mark off the item that has it.
    if (item && m_items->IndexOf(item) >= 0)
        item->SetFocused(true);
    else if (TListItem* focused = ItemFocused())
        focused->SetFocused(false);
}

TListItem* TCustomListView::TopItem() const
{
    if (!HandleAllocated())
        return m_items->Item(0);
    return ItemOfRow(static_cast<int>(SendMessageA(const_cast<TCustomListView*>(this)->Handle(), LVM_GETTOPINDEX, 0, 0)));
}

int TCustomListView::VisibleRowCount() const
{
    if (!HandleAllocated())
        return 0;
    return static_cast<int>(SendMessageA(const_cast<TCustomListView*>(this)->Handle(), LVM_GETCOUNTPERPAGE, 0, 0));
}

void TCustomListView::Scroll(int dx, int dy)
{
    if (HandleAllocated())
        SendMessageA(Handle(), LVM_SCROLL, static_cast<WPARAM>(dx), dy);
}

bool TCustomListView::IsEditing() const
{
    // The class has an edit control only while a label is being edited.
    return HandleAllocated() &&
           SendMessageA(const_cast<TCustomListView*>(this)->Handle(), LVM_GETEDITCONTROL, 0, 0) != 0;
}

void TCustomListView::Change(TListItem* item, TItemChange change)
{
    // The handler is copied before the call and nothing of the view is read after it, so a handler
    // may reassign the event or destroy the view. The event methods below keep to the same rule.
    const TLVChangeEvent handler = OnChange;
    if (handler)
        handler(this, item, change);
}

void TCustomListView::ColClick(TListColumn* column)
{
    const TLVColumnClickEvent handler = OnColumnClick;
    if (handler)
        handler(this, column);
}

void TCustomListView::Delete(TListItem* item)
{
    const TLVDeletedEvent handler = OnDeletion;
    if (handler)
        handler(this, item);
}

bool TCustomListView::CanEdit(TListItem* item)
{
    // Without a handler editing is allowed. The answer is a local, so it can be returned even if
    // the handler destroyed the view.
    bool allow = true;
    const TLVEditingEvent handler = OnEditing;
    if (handler)
        handler(this, item, allow);
    return allow;
}

void TCustomListView::Edit(TListItem* item, AnsiString& text)
{
    // The handler may change text in place; EndLabelEdit then stores whatever it holds.
    const TLVEditedEvent handler = OnEdited;
    if (handler)
        handler(this, item, text);
}

// A label edit ended with a text: the item takes what OnEdited leaves (the class is answered
// FALSE, so only the item sets the label).
void TCustomListView::EndLabelEdit(TMessage& message)
{
    const auto* info = reinterpret_cast<const NMLVDISPINFOA*>(message.LParam);
    message.Result = FALSE;
    TListItem* item = reinterpret_cast<TListItem*>(info->item.lParam);
    // A null text means the edit was cancelled. The item pointer comes from the row's parameter
    // and is looked up before it is used.
    if (!info->item.pszText || m_items->IndexOf(item) < 0)
        return;
    // Copied because the notice's text belongs to the class and the handler needs a string it can
    // change.
    AnsiString text(info->item.pszText);
    const std::shared_ptr<const bool> alive = AliveToken();
    Edit(item, text);
    // The handler may have destroyed the view or deleted the item, and the token has to be tested
    // first because m_items belongs to the view.
    if (*alive && m_items->IndexOf(item) >= 0)
        item->SetCaption(text);
}

void TCustomListView::InfoTip(TMessage& message)
{
    auto* tip = reinterpret_cast<NMLVGETINFOTIPA*>(message.LParam);
    message.Result = 0;
    if (!tip->pszText || tip->cchTextMax <= 0)
        return;
    TListItem* item = ItemOfRow(tip->iItem);
    // Stays empty when the row has no item or there is no handler, so the buffer is then
    // overwritten with an empty tip.
    AnsiString text;
    const TLVInfoTipEvent handler = OnInfoTip;
    if (item && handler) {
        // The handler starts from the text the class put in the buffer; the search for its end
        // stops at the buffer's size.
        text = AnsiString(std::string(tip->pszText, strnlen(tip->pszText, static_cast<std::size_t>(tip->cchTextMax))));
        const std::shared_ptr<const bool> alive = AliveToken();
        handler(this, item, text);
        // The buffer is left as the class filled it, since the view is gone.
        if (!*alive)
            return;
    }
    // One place is kept for the terminator: with cchTextMax 80, at most 79 characters are copied.
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(text.Length()),
                                                     static_cast<std::size_t>(tip->cchTextMax) - 1);
    std::memcpy(tip->pszText, text.c_str(), length);
    tip->pszText[length] = '\0';
}

// The class's notifications, reflected to the control.
void TCustomListView::Notify(TMessage& message)
{
    const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
    if (!header)
        return;
    // Only the codes that carry an NMLISTVIEW may read through this pointer; the label edit and
    // tip notices cast to their own structures.
    const auto* list = reinterpret_cast<const NMLISTVIEW*>(header);
    switch (header->code) {
    case LVN_ITEMCHANGED:
        // An iItem of -1, which stands for all items at once, finds no item and raises no event.
        if (TListItem* item = ItemOfRow(list->iItem))
            Change(item, ctState);
        return;
    case LVN_DELETEITEM:
        // Reached while TListItems::Delete or Clear is still inside its SendMessageA, and the item
        // is freed before that call returns.
        m_items->ItemDeleted(reinterpret_cast<TListItem*>(list->lParam));
        return;
    case LVN_DELETEALLITEMS:
        // TRUE would suppress those notices and leave the items to the loop in TListItems::Clear.
        message.Result = FALSE; // a notice for each item
        return;
    case LVN_COLUMNCLICK:
        if (TListColumn* column = m_columns->Items(list->iSubItem))
            ColClick(column);
        return;
    case LVN_BEGINLABELEDITA: {
        const auto* info = reinterpret_cast<const NMLVDISPINFOA*>(header);
        TListItem* item = reinterpret_cast<TListItem*>(info->item.lParam);
        // TRUE refuses the edit. CanEdit is asked only about an item this list holds.
        message.Result = m_items->IndexOf(item) >= 0 && CanEdit(item) ? FALSE : TRUE;
        return;
    }
    case LVN_ENDLABELEDITA:
        EndLabelEdit(message);
        return;
    case LVN_GETINFOTIPA:
        InfoTip(message);
        return;
    case LVN_BEGINDRAG:
        if (DragMode() == dmAutomatic)
            BeginDrag(true);
        return;
    case NM_CLICK:
        // The constructor took the click styles away, so this notice, not the mouse message, is
        // what raises the click.
        Click();
        return;
    case NM_DBLCLK:
        DblClick();
        return;
    default:
        return;
    }
}

void TCustomListView::WndProc(TMessage& message)
{
    if (message.Msg == CN_NOTIFY) {
        // Zero is the answer for every code that sets none. The base class does not see these
        // notices.
        message.Result = 0;
        Notify(message);
        return;
    }
    TWinControl::WndProc(message);
}
