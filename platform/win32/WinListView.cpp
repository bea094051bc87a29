// The "SysListView32" class: the list, icon, small-icon and report views of one set of items
// (texts, sub-item texts, images, data, states), several selected items, the focused item, a
// notification for every change of an item's state, report columns kept by a header child,
// texts and images asked of the parent, sorting, custom and owner drawing.
#include "platform/win32/WinControlInternal.h"
#include "platform/win32/WinSystem.h"

#include <vector>

namespace lwplatform::controls {

namespace {

// Used in measuring and in drawing: DrawLabel takes it off both sides of the text, so the layouts
// add it twice around a measured width. Change one without the other and labels that should fit
// end in an ellipsis.
constexpr int kLabelPad = 2;
// Counted in the width of a list column or a small-icon cell but left out of the rectangle that is
// drawn and hit, so a press in the gap selects nothing.
constexpr int kColumnGap = 8;
constexpr int kWheelColumns = 1;
constexpr int kWheelRows = 3;
constexpr int kCallbackText = 260; // the buffer handed out by LVN_GETDISPINFO and LVN_GETINFOTIP
constexpr int kIconCellExtra = 43; // beside a large icon, the width of an icon cell's label
constexpr int kHeaderPad = 6;
constexpr int kMaxSubItems = 256; // sub-item texts kept per item; a larger index is refused
// ButtonUp starts this timer after a plain click on the label of the focused item. A further
// press, a double click or BeginEdit kills it, so one slow click leads to at most one editor.
constexpr UINT_PTR kEditTimer = 1;

// One item as the view stores it. The first entry of texts exists from construction on, which
// ApplyText and TextOf rely on when they index the label without growing the vector.
struct ViewItem {
    std::vector<std::string> texts{std::string()}; // the label and the sub-items' texts
    // While set, the stored label stays empty and TextOf asks the parent again on each call; only
    // the measured width is remembered.
    bool textCallback = false;
    std::vector<bool> subCallbacks; // by sub-item: its text is asked of the parent
    int width = -1; // of the label in the view's font, measured when first needed
    // May hold I_IMAGECALLBACK. ImageOf resolves that when the item is drawn, while GetItem
    // returns the stored value as it is.
    int image = 0;
    LPARAM param = 0;
    // Holds bits of kStates only, since both Insert and SetState mask what they store.
    UINT state = 0;
};

// The part of a column that the header does not keep for the view. Width, order, caption and
// picture live in the header child and are asked of it when needed; fmt holds LVCFMT bits, not the
// header's HDF bits.
struct ViewColumn {
    int subItem = 0;
    int fmt = LVCFMT_LEFT;
};

// The state shared by the functions below. Notifications run the parent's code, which may delete
// items or destroy the window, so after a call that can notify, the functions test alive and the
// index again before they touch an item. The shared pointer keeps this record readable during that
// test.
struct ViewState : ControlState {
    std::vector<ViewItem> items;
    std::vector<ViewColumn> columns; // by index, as the header's
    // The lists are used by handle. SetImageList gives the previous handle back to its caller and
    // destroys nothing.
    HIMAGELIST small = nullptr;
    HIMAGELIST normal = nullptr;
    HIMAGELIST stateImages = nullptr;
    // Created on WM_CREATE for whatever view the style asks, and hidden outside the report view.
    // It is null when its creation failed, in which case InsertColumn refuses columns.
    HWND header = nullptr;
    DWORD exStyle = 0;
    int firstColumn = 0; // list view: the column shown at the left
    int top = 0;         // report view: the first row shown
    int scrollX = 0;     // report and icon views: pixels scrolled sideways
    int scrollY = 0;     // icon views: pixels scrolled down
    SIZE spacing{0, 0};  // icon view's cell (0: the default)
    // When set, the icon views fill a column from top to bottom before starting the next one;
    // otherwise they fill rows from left to right.
    bool alignLeft = false;
    // An index, so Insert and Delete shift it along with its item. It is -1 when there is none:
    // after a sort, after the removal of all items, or after the removal of the anchor item
    // itself.
    int anchor = -1; // where Shift selections start
    bool focused = false;
    // Set while UpdateBars runs. Showing or hiding a bar changes the client area and sends
    // WM_SIZE, whose Refresh would otherwise enter UpdateBars again from within.
    bool updatingBar = false;
    bool barsPending = false; // changes made while the window was hidden (or its redraw off)
    // A left press on the view: no NM_CLICK once it became a drag.
    bool pressed = false;
    // Set by the first move beyond the drag distance, so one press sends LVN_BEGINDRAG at most
    // once.
    bool dragged = false;
    // -1 for a press on empty space, from which ButtonMove starts no drag.
    int pressItem = -1;
    POINT pressAt{};
    bool pressOnFocused = false; // the press was on the label of the focused, selected item
    HWND edit = nullptr;         // the label editor
    int editing = -1;
    // Info tips (LVS_EX_INFOTIP): the view's tool tip, whose one tool covers the item under the
    // pointer, and the text last handed to it.
    HWND tip = nullptr;
    // The item the tool's rectangle was last set for, -1 for none. InfoTipMove compares it with
    // the item under the pointer to notice a change.
    int tipItem = -1;
    std::string tipText;
};

using ViewPtr = std::shared_ptr<ViewState>;

// The state bits an item can hold. Bits outside this set are dropped on the way in, so a request
// that changes nothing else causes no notification.
constexpr UINT kStates = LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED;

// The view is read from the window style on each call, so a changed style counts from the next
// layout on. The views are numbers within LVS_TYPEMASK, not separate flags: compare them with ==,
// because LVS_LIST contains the bit of LVS_REPORT.
UINT ViewOf(HWND window)
{
    return StyleOf(window) & LVS_TYPEMASK;
}

int Count(const ViewState& s)
{
    return static_cast<int>(s.items.size());
}

bool Valid(const ViewState& s, int index)
{
    return index >= 0 && index < Count(s);
}

// Makes no range check: callers test Valid first. The reference dies when items are inserted,
// erased or sorted, so do not hold it across a notification and then use it.
ViewItem& ItemOf(ViewState& s, int index)
{
    return s.items[static_cast<std::size_t>(index)];
}

// Gives 0 by 0 without a list. The layouts read a width of 0 as "no icon" and start the label at
// the left edge.
SIZE ImageSize(HIMAGELIST list)
{
    int cx = 0;
    int cy = 0;
    if (list)
        ImageList_GetIconSize(list, &cx, &cy);
    return SIZE{cx, cy};
}

// The size used by the report, list and small-icon views. The large-icon view measures the normal
// list instead.
SIZE IconSize(const ViewState& s)
{
    return ImageSize(s.small);
}

RECT ClientOf(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    return client;
}

// The taller of a text line and the small icon, plus 2 pixels: a 16 pixel line with 16 pixel icons
// gives 18. The result is at least 2, so callers divide by it without a guard.
int ItemHeight(const ViewState& s)
{
    return std::max(LineHeightOf(FontOf(s)), static_cast<int>(IconSize(s).cy)) + 2;
}

// ---------------------------------------------------------------------------------------------
// Texts and images, asked of the parent when given as callbacks.

std::string AskText(HWND window, const ViewPtr& s, int index, int sub)
{
    // Filled with zeros, so a parent that answers nothing leaves an empty text. The buffer lives
    // until the text has been copied into the returned string.
    std::vector<char> buffer(kCallbackText, '\0');
    NMLVDISPINFOA nm{};
    nm.item.mask = LVIF_TEXT;
    nm.item.iItem = index;
    nm.item.iSubItem = sub;
    nm.item.pszText = buffer.data();
    nm.item.cchTextMax = kCallbackText;
    // Lets the parent find its own data for the item without depending on the index.
    nm.item.lParam = ItemOf(*s, index).param;
    NotifyParent(window, nm.hdr, LVN_GETDISPINFOA);
    // The handler may have destroyed the view or left a null or callback pointer behind; each of
    // these yields an empty text.
    if (!s->alive || !nm.item.pszText || nm.item.pszText == LPSTR_TEXTCALLBACKA)
        return {};
    // The parent writes into the buffer or points at a text of its own; either is read within
    // the buffer's size.
    const char* text = nm.item.pszText;
    // Reads at most 259 characters, so a text without a terminator in the buffer stops there, and
    // one of 300 characters given by the parent's own pointer is cut to 259.
    return std::string(text, strnlen(text, kCallbackText - 1));
}

// Picks the source of a text: a callback flag for the label or sub-item goes to the parent through
// AskText, anything else comes from the stored strings. A sub-item that was never set gives an
// empty text. Because a callback can change the items, callers test alive and Valid after this
// call.
std::string TextOf(HWND window, const ViewPtr& s, int index, int sub)
{
    if (!Valid(*s, index) || sub < 0)
        return {};
    const ViewItem& item = ItemOf(*s, index);
    if (sub == 0 && item.textCallback)
        return AskText(window, s, index, 0);
    // subCallbacks grows only as sub-items are set, so it may be shorter than the index asked for;
    // the size test comes before the lookup.
    if (sub > 0 && static_cast<std::size_t>(sub) < item.subCallbacks.size() &&
        item.subCallbacks[static_cast<std::size_t>(sub)])
        return AskText(window, s, index, sub);
    if (static_cast<std::size_t>(sub) < item.texts.size())
        return item.texts[static_cast<std::size_t>(sub)];
    return {};
}

// Resolves a callback image by asking the parent at each call; the answer is not stored in the
// item. The index must be valid on entry, and the caller has to check the view and the item again
// afterwards.
int ImageOf(HWND window, const ViewPtr& s, int index)
{
    const int image = ItemOf(*s, index).image;
    if (image != I_IMAGECALLBACK)
        return image;
    NMLVDISPINFOA nm{};
    nm.item.mask = LVIF_IMAGE;
    nm.item.iItem = index;
    // Preset so that the field holds I_IMAGECALLBACK, and not image 0, when the parent leaves the
    // request unanswered.
    nm.item.iImage = I_IMAGECALLBACK;
    nm.item.lParam = ItemOf(*s, index).param;
    NotifyParent(window, nm.hdr, LVN_GETDISPINFOA);
    return nm.item.iImage;
}

// Measures the label once and keeps the width in the item until ApplyText or ForgetWidths resets
// it to -1. For a callback label this means the parent is asked for the first measurement only, so
// layouts over many items stay cheap. The index must be valid on entry.
int LabelWidth(HWND window, const ViewPtr& s, int index)
{
    ViewItem& item = ItemOf(*s, index);
    if (item.width >= 0)
        return item.width;
    const std::string text = TextOf(window, s, index, 0);
    // TextOf may have run the parent's handler. If the view or the item is gone, 0 is returned and
    // nothing is remembered.
    if (!s->alive || !Valid(*s, index))
        return 0;
    HDC dc = GetDC(window);
    // The width depends on the selected font. The previous font goes back into the DC before its
    // release, as GDI expects of a borrowed DC.
    HGDIOBJ old = SelectObject(dc, FontOf(*s));
    const int width = TextWidth(dc, text);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    // Looks the item up again instead of using the reference from above, because a handler that
    // inserted an item may have moved the vector's storage.
    ItemOf(*s, index).width = width;
    return width;
}

// Needed when the font changes: the widths were measured in the old one, and the list and
// small-icon layouts are built on them.
void ForgetWidths(ViewState& s)
{
    for (ViewItem& item : s.items)
        item.width = -1;
}

// ---------------------------------------------------------------------------------------------
// Columns of the report view, kept by the header.

int HeaderHeight(HWND window, const ViewState& s)
{
    // A height of 0 makes rows start at the top of the client area and tells PlaceHeader to hide
    // the header.
    if (ViewOf(window) != LVS_REPORT || !s.header || (StyleOf(window) & LVS_NOCOLUMNHEADER))
        return 0;
    return LineHeightOf(FontOf(s)) + kHeaderPad;
}

int ColumnCount(const ViewState& s)
{
    return static_cast<int>(s.columns.size());
}

// Takes the width from the header on each call, since the user can change it there by dragging.
// The index is that of the column, not its place on screen, and a request the header does not
// answer leaves 0.
int HeaderWidth(const ViewState& s, int index)
{
    HDITEMA item{};
    item.mask = HDI_WIDTH;
    SendMessageA(s.header, HDM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return item.cxy;
}

// Entry i of the result is the index of the column shown at place i from the left. With no columns
// the header is not asked.
std::vector<int> ColumnOrder(const ViewState& s)
{
    std::vector<int> order(s.columns.size());
    if (!order.empty())
        SendMessageA(s.header, HDM_GETORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
    return order;
}

// The left and right edges of a column (by index) in client coordinates.
// Edges are added up in 64 bits and kept within kMaxEdgeWinListView (the header keeps each width small).
constexpr long long kMaxEdgeWinListView = 1 << 28;

// Walks the columns in the order shown and adds up widths until it meets the one asked for. With
// widths 100, 50 and 80, the order 2, 0, 1 and scrollX 10, column 0 spans 70 to 170: -10 plus 80,
// then 100 more. An index that is not found gives an empty span at the right end of the columns.
std::pair<int, int> ColumnSpan(const ViewState& s, int column)
{
    long long left = -s.scrollX;
    for (int index : ColumnOrder(s)) {
        const long long right = std::min(kMaxEdgeWinListView, left + HeaderWidth(s, index));
        if (index == column)
            return {static_cast<int>(left), static_cast<int>(right)};
        left = right;
    }
    return {static_cast<int>(left), static_cast<int>(left)};
}

// Sums the widths by index, as the order shown does not matter for the total, with the same upper
// limit as ColumnSpan.
int RowsWidth(const ViewState& s)
{
    long long width = 0;
    for (int i = 0; i < ColumnCount(s); ++i)
        width = std::min(kMaxEdgeWinListView, width + HeaderWidth(s, i));
    return static_cast<int>(width);
}

// The column (by index) that shows a sub-item; -1 for none.
int ColumnOfSubItem(const ViewState& s, int sub)
{
    // When several columns show the same sub-item, the one with the lowest index is taken.
    for (int i = 0; i < ColumnCount(s); ++i)
        if (s.columns[static_cast<std::size_t>(i)].subItem == sub)
            return i;
    return -1;
}

// Keeps the header above the rows at the same sideways scroll. It has to run after scrollX was
// clamped, which is why UpdateBars calls it last.
void PlaceHeader(HWND window, const ViewState& s)
{
    if (!s.header)
        return;
    const int height = HeaderHeight(window, s);
    if (height == 0) {
        ShowWindow(s.header, SW_HIDE);
        return;
    }
    const RECT client = ClientOf(window);
    // The header starts at -scrollX and reaches at least to the client's right edge, so no bare
    // strip is left beside the last column. With a client 300 wide, scrollX 40 and columns of 500
    // in all, it is placed at -40 with a width of max(340, 500) = 500.
    SetWindowPos(s.header, nullptr, -s.scrollX, 0, std::max<int>(client.right + s.scrollX, RowsWidth(s)), height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// ---------------------------------------------------------------------------------------------
// Layout of each view.

struct ItemLayout {
    // The whole row or cell in client coordinates, with scrolling already applied; it may lie
    // partly or wholly outside the client area. In the report view it spans all columns, while
    // label covers the rest of the first one.
    RECT bounds{};
    RECT icon{};
    RECT label{};
};

// List view: every column is as wide as the widest item.
int ListColumnWidth(HWND window, const ViewPtr& s)
{
    int widest = 0;
    // LabelWidth may ask the parent for a text, so both alive and the count are read again in each
    // round.
    for (int i = 0; i < Count(*s) && s->alive; ++i)
        widest = std::max(widest, LabelWidth(window, s, i));
    const int icon = IconSize(*s).cx;
    // With 16 pixel icons and a widest label of 80: 18 for the icon and its pad, 80 for the text,
    // 4 for the pads around it and 8 for the gap give 110.
    return (icon ? icon + kLabelPad : 0) + widest + 2 * kLabelPad + kColumnGap;
}

// Counts whole rows only: 100 pixels at 18 per row give 5. The minimum of 1 matters because
// callers divide by the result, also while the window has no height.
int RowsPerColumn(HWND window, const ViewState& s)
{
    return std::max(1, static_cast<int>(ClientOf(window).bottom / ItemHeight(s)));
}

// Rounds up: 11 items at 5 rows need 3 columns, and an empty view needs none.
int ListColumns(HWND window, const ViewState& s)
{
    const int rows = RowsPerColumn(window, s);
    return (Count(s) + rows - 1) / rows;
}

// Counts whole columns, but at least 1. A column cut off at the right edge is not counted, so
// EnsureVisible scrolls it fully into view, while PaintRange adds one to draw it.
int VisibleListColumns(HWND window, const ViewPtr& s)
{
    return std::max(1, static_cast<int>(ClientOf(window).right / std::max(1, ListColumnWidth(window, s))));
}

// Report view: whole rows below the header.
int VisibleRows(HWND window, const ViewState& s)
{
    const RECT client = ClientOf(window);
    // A last row that is cut off is not counted, and 1 is the least even when the header covers
    // the whole client area. PaintRange adds the partial row for drawing.
    return std::max(1, static_cast<int>((client.bottom - HeaderHeight(window, s)) / ItemHeight(s)));
}

// Icon views: the cell of each item.
SIZE CellSize(HWND window, const ViewPtr& s)
{
    const int line = LineHeightOf(FontOf(*s));
    if (ViewOf(window) == LVS_ICON) {
        const SIZE icon = ImageSize(s->normal);
        // Without an image list an icon counts as 32 by 32. With a 16 pixel text line the default
        // cell is then 32 + 43 = 75 wide and 32 + 2 * 16 + 8 = 72 high, which leaves room for two
        // lines of label.
        const SIZE fallback{std::max<LONG>(icon.cx, 32) + kIconCellExtra, std::max<LONG>(icon.cy, 32) + 2 * line + 8};
        // The two directions fall back separately, so a spacing that sets only the width keeps the
        // default height.
        return SIZE{s->spacing.cx > 0 ? s->spacing.cx : fallback.cx, s->spacing.cy > 0 ? s->spacing.cy : fallback.cy};
    }
    int widest = 0;
    for (int i = 0; i < Count(*s) && s->alive; ++i)
        widest = std::max(widest, LabelWidth(window, s, i));
    const int icon = IconSize(*s).cx;
    // One long label widens the cells to 200 pixels of text at most; DrawLabel shortens what
    // exceeds that. With 16 pixel icons and a label of 300 the cell is 18 + 200 + 4 + 8 = 230
    // wide.
    return SIZE{(icon ? icon + kLabelPad : 0) + std::min(widest, 200) + 2 * kLabelPad + kColumnGap, ItemHeight(*s)};
}

// Cells along the arranging direction (a row, or with LVA_ALIGNLEFT a column).
int CellsPerLine(HWND window, const ViewState& s, SIZE cell)
{
    // At least one cell per line, since callers take the item's index modulo this number; the
    // cell's size is guarded in the same way before the division.
    const RECT client = ClientOf(window);
    return s.alignLeft ? std::max(1, static_cast<int>(client.bottom / std::max<LONG>(1, cell.cy)))
                       : std::max(1, static_cast<int>(client.right / std::max<LONG>(1, cell.cx)));
}

// Computes where an item lies now, from its index and the scroll position; no positions are
// stored, so a change of order, size or scroll needs no update of the items. It does not check the
// index. In the list and small-icon views it measures labels, which can ask the parent for texts.
ItemLayout LayOut(HWND window, const ViewPtr& s, int index)
{
    ItemLayout l;
    const UINT view = ViewOf(window);
    if (view == LVS_REPORT) {
        const int height = ItemHeight(*s);
        // Rows above the top one get a y above the header's lower edge, or a negative one. With a
        // header of 22, rows of 18 and top 3, item 5 starts at 22 + 2 * 18 = 58.
        const int y = HeaderHeight(window, *s) + (index - s->top) * height;
        // Sub-item 0 may be shown by any column. If none shows it, the column with index 0 takes
        // its place, and without columns the span is empty.
        const auto first = ColumnSpan(*s, ColumnOfSubItem(*s, 0) < 0 ? 0 : ColumnOfSubItem(*s, 0));
        const int rowRight = -s->scrollX + RowsWidth(*s);
        l.bounds = RECT{-s->scrollX, y, rowRight, y + height};
        const SIZE icon = IconSize(*s);
        l.icon = RECT{first.first, y, first.first + icon.cx, y + height};
        l.label = RECT{icon.cx ? l.icon.right + kLabelPad : first.first, y, first.second, y + height};
        return l;
    }
    if (view == LVS_LIST) {
        const int width = ListColumnWidth(window, s);
        const int rows = RowsPerColumn(window, *s);
        const int height = ItemHeight(*s);
        // Items run down a column and then on to the next. With 5 rows and columns 110 wide, item
        // 7 is in column 1, row 2: x is 110 while firstColumn is 0, and 0 once firstColumn is 1.
        const int x = (index / rows - s->firstColumn) * width;
        const int y = index % rows * height;
        l.bounds = RECT{x, y, x + width - kColumnGap, y + height};
        const SIZE icon = IconSize(*s);
        l.icon = RECT{x, y, x + icon.cx, y + height};
        l.label = RECT{icon.cx ? l.icon.right + kLabelPad : x, y, l.bounds.right, y + height};
        return l;
    }
    const SIZE cell = CellSize(window, s);
    const int perLine = CellsPerLine(window, *s, cell);
    const int along = index % perLine;
    const int across = index / perLine;
    // along counts cells within a line, across counts lines. With 4 cells per line of 75 by 72,
    // item 6 has along 2 and across 1: it lies at 150, 72 when rows are filled, and at 75, 144
    // when alignLeft fills columns.
    const int x = (s->alignLeft ? across : along) * cell.cx - s->scrollX;
    const int y = (s->alignLeft ? along : across) * cell.cy - s->scrollY;
    l.bounds = RECT{x, y, x + cell.cx, y + cell.cy};
    if (view == LVS_ICON) {
        const SIZE icon = ImageSize(s->normal);
        // The icon's area is at least 32 by 32 even for smaller images, matching the minimum used
        // in CellSize.
        const int iconW = std::max<LONG>(icon.cx, 32);
        const int iconH = std::max<LONG>(icon.cy, 32);
        // Centred in the cell: a 32 pixel icon in a cell of 75 starts 21 pixels in. The label gets
        // what is left below it, from 36 to 70 in a cell 72 high.
        l.icon = RECT{x + (cell.cx - iconW) / 2, y + 2, x + (cell.cx - iconW) / 2 + iconW, y + 2 + iconH};
        l.label = RECT{x + 1, l.icon.bottom + 2, x + cell.cx - 1, y + cell.cy - 2};
    } else {
        const SIZE icon = IconSize(*s);
        l.icon = RECT{x, y, x + icon.cx, y + cell.cy};
        l.label = RECT{icon.cx ? l.icon.right + kLabelPad : x, y, x + cell.cx - kColumnGap, y + cell.cy};
    }
    return l;
}

// The extent of the icon views' cells, in pixels (width, height).
SIZE IconExtent(HWND window, const ViewPtr& s)
{
    // Counts full lines, whether or not the last one is filled: 6 items at 4 per line of 75 by 72
    // cells take 2 lines, so 300 by 144.
    const SIZE cell = CellSize(window, s);
    const int perLine = CellsPerLine(window, *s, cell);
    const int lines = (Count(*s) + perLine - 1) / perLine;
    return s->alignLeft ? SIZE{lines * cell.cx, perLine * cell.cy} : SIZE{perLine * cell.cx, lines * cell.cy};
}

// ---------------------------------------------------------------------------------------------
// Scrolling.

void SetBar(HWND window, int bar, int maximum, int page, int pos)
{
    // Windows treats the maximum as the last position, so callers pass a size less one; for an
    // empty view that is -1, raised to 0 here. A page that covers the whole range makes Windows
    // hide the bar.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, maximum), static_cast<UINT>(std::max(0, page)),
                    pos, 0};
    SetScrollInfo(window, bar, &info, TRUE);
}

// Brings the scroll position of the current view back into its range, for example after items were
// deleted or the window grew. Other functions may set a position beyond the end and leave the
// limit to this one.
void ClampScroll(HWND window, const ViewPtr& s)
{
    const RECT client = ClientOf(window);
    switch (ViewOf(window)) {
    case LVS_LIST:
        // The last full page is the limit: with 9 columns of which 3 fit, firstColumn goes up to
        // 6. When everything fits, the upper limit is 0.
        s->firstColumn = std::clamp(s->firstColumn, 0,
                                    std::max(0, ListColumns(window, *s) - VisibleListColumns(window, s)));
        break;
    case LVS_REPORT:
        // With 20 items and 8 visible rows, top can be 12 at most, so the last row ends up at the
        // bottom and not at the top.
        s->top = std::clamp(s->top, 0, std::max(0, Count(*s) - VisibleRows(window, *s)));
        s->scrollX = std::clamp(s->scrollX, 0, std::max<int>(0, RowsWidth(*s) - client.right));
        break;
    default: {
        const SIZE extent = IconExtent(window, s);
        s->scrollX = std::clamp(s->scrollX, 0, std::max<int>(0, extent.cx - client.right));
        s->scrollY = std::clamp(s->scrollY, 0, std::max<int>(0, extent.cy - client.bottom));
        break;
    }
    }
}

// Clamps the position, sets the bars from it and places the header. Reached through Refresh, also
// from the WM_SIZE that a change of the bars causes; such an inner call returns at once and leaves
// the work to the outer one.
void UpdateBars(HWND window, const ViewPtr& s)
{
    if (s->updatingBar)
        return;
    s->updatingBar = true;
    ClampScroll(window, s);
    const RECT client = ClientOf(window);
    switch (ViewOf(window)) {
    case LVS_LIST:
        // The list view scrolls by columns and sideways only, so a vertical bar left over from
        // another view has to go.
        ShowScrollBar(window, SB_VERT, FALSE);
        SetBar(window, SB_HORZ, ListColumns(window, *s) - 1, VisibleListColumns(window, s), s->firstColumn);
        break;
    case LVS_REPORT:
        SetBar(window, SB_VERT, Count(*s) - 1, VisibleRows(window, *s), s->top);
        SetBar(window, SB_HORZ, RowsWidth(*s) - 1, client.right, s->scrollX);
        break;
    default: {
        const SIZE extent = IconExtent(window, s);
        SetBar(window, SB_VERT, extent.cy - 1, client.bottom, s->scrollY);
        SetBar(window, SB_HORZ, extent.cx - 1, client.right, s->scrollX);
        break;
    }
    }
    // Showing or hiding a bar changes the client size, and with it the rows or columns that fit,
    // so the position is limited once more before the header is placed by it.
    ClampScroll(window, s);
    PlaceHeader(window, *s);
    s->updatingBar = false;
}

// The common end of changes to items, columns, sizes and scroll positions. Callers may store a
// position that is out of range, because UpdateBars limits it here; while the window is hidden the
// position stays as stored until the pending layout runs.
void Refresh(HWND window, const ViewPtr& s)
{
    // A hidden window (WM_SETREDRAW FALSE hides it) lays out its bars once, when it shows again:
    // a batch of items costs one layout, not one per item.
    if (!(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & WS_VISIBLE)) {
        s->barsPending = true;
        return;
    }
    s->barsPending = false;
    UpdateBars(window, s);
    Redraw(window);
}

// Scrolls by pixels (LVM_SCROLL): rows and list columns move by whole steps.
void ScrollBy(HWND window, const ViewPtr& s, int dx, int dy)
{
    switch (ViewOf(window)) {
    case LVS_LIST: {
        const long long width = std::max(1, ListColumnWidth(window, s));
        // Rounds away from zero, so any movement is at least one column. At a width of 110, dx 1
        // moves one column and dx -111 moves two to the left; dx 0 moves none.
        const long long columns = (static_cast<long long>(dx) + (dx > 0 ? width - 1 : dx < 0 ? -(width - 1) : 0)) / width;
        // The sum is formed in 64 bits and limited by the item count, which only keeps it within
        // an int; the exact limit is set by ClampScroll during Refresh.
        s->firstColumn = static_cast<int>(std::clamp<long long>(s->firstColumn + columns, 0, Count(*s)));
        break;
    }
    case LVS_REPORT: {
        const long long height = ItemHeight(*s);
        // The same rounding as for columns: with rows of 18, dy 19 scrolls two rows, and dy -1
        // scrolls one row up.
        const long long rows = (static_cast<long long>(dy) + (dy > 0 ? height - 1 : dy < 0 ? -(height - 1) : 0)) / height;
        s->top = static_cast<int>(std::clamp<long long>(s->top + rows, 0, Count(*s)));
        s->scrollX = static_cast<int>(std::clamp<long long>(static_cast<long long>(s->scrollX) + dx, 0, kMaxEdgeWinListView));
        break;
    }
    default:
        // Added in 64 bits, since the caller's distance can be any int. The upper limit here is
        // only a bound for the number; Refresh applies the real extent.
        s->scrollX = static_cast<int>(std::clamp<long long>(static_cast<long long>(s->scrollX) + dx, 0, kMaxEdgeWinListView));
        s->scrollY = static_cast<int>(std::clamp<long long>(static_cast<long long>(s->scrollY) + dy, 0, kMaxEdgeWinListView));
        break;
    }
    Refresh(window, s);
}

// Scrolls by the least amount that shows the item whole, and leaves the position alone if it is
// already visible. An invalid index does nothing. The result depends on the present client size,
// so it belongs after changes to the items.
void EnsureVisible(HWND window, const ViewPtr& s, int index)
{
    if (!Valid(*s, index))
        return;
    const RECT client = ClientOf(window);
    switch (ViewOf(window)) {
    case LVS_LIST: {
        // With 5 rows per column, item 23 is in column 4. If 3 columns fit and firstColumn is 0,
        // it becomes 4 - 3 + 1 = 2, which shows columns 2 to 4.
        const int column = index / RowsPerColumn(window, *s);
        const int visible = VisibleListColumns(window, s);
        if (column < s->firstColumn)
            s->firstColumn = column;
        else if (column >= s->firstColumn + visible)
            s->firstColumn = column - visible + 1;
        break;
    }
    case LVS_REPORT: {
        // With 8 visible rows and top 0, item 12 sets top to 12 - 8 + 1 = 5, making it the last
        // full row.
        const int visible = VisibleRows(window, *s);
        if (index < s->top)
            s->top = index;
        else if (index >= s->top + visible)
            s->top = index - visible + 1;
        break;
    }
    default: {
        // The bounds already include the scroll, so an overhang can be added to it directly. The
        // min with the near edge handles a cell larger than the client: for a client 50 high and a
        // cell from 10 to 82, it scrolls by 10 and not 32, so the cell's top stays in view.
        const RECT r = LayOut(window, s, index).bounds;
        if (r.top < 0)
            s->scrollY += r.top;
        else if (r.bottom > client.bottom)
            s->scrollY += std::min<int>(r.bottom - client.bottom, r.top);
        if (r.left < 0)
            s->scrollX += r.left;
        else if (r.right > client.right)
            s->scrollX += std::min<int>(r.right - client.right, r.left);
        break;
    }
    }
    Refresh(window, s);
}

// Pixels for one click on a bar's arrow; the wheel uses it too in the icon views. FrameScroll does
// not call it where positions count rows or columns.
int LineStep(HWND window, const ViewPtr& s, int bar)
{
    const UINT view = ViewOf(window);
    if (view == LVS_REPORT)
        return bar == SB_VERT ? ItemHeight(*s) : 8;
    const SIZE cell = CellSize(window, s);
    return bar == SB_VERT ? cell.cy : cell.cx;
}

// WM_HSCROLL/WM_VSCROLL of the frame bars.
void FrameScroll(HWND window, const ViewPtr& s, int bar, WPARAM wParam)
{
    const UINT view = ViewOf(window);
    const RECT client = ClientOf(window);
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    // The position comes from the bar itself, because the scroll message carries only 16 bits of
    // it, too few for a long list or a wide extent.
    GetScrollInfo(window, bar, &info);
    // The page was set by UpdateBars in the bar's own unit: columns, rows or pixels. So a page
    // step below needs no conversion.
    const int page = std::max(1, static_cast<int>(info.nPage));
    // Positions of the list view are columns, of the report view's vertical bar rows; pixels
    // elsewhere.
    const bool steps = view == LVS_LIST || (view == LVS_REPORT && bar == SB_VERT);
    const int line = steps ? 1 : LineStep(window, s, bar);
    int pos = info.nPos;
    switch (LOWORD(wParam)) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_TOP: pos = 0; break;
    // This lies beyond the last full page; Refresh brings it back to the highest position allowed.
    case SB_BOTTOM: pos = info.nMax; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = info.nTrackPos; break;
    // Other codes, such as the end of scrolling, move nothing and cause no repaint.
    default: return;
    }
    (void)client;
    // The list view has one scroll position, so a message from either bar sets the first column.
    if (view == LVS_LIST)
        s->firstColumn = pos;
    else if (view == LVS_REPORT && bar == SB_VERT)
        s->top = pos;
    else if (bar == SB_VERT)
        s->scrollY = pos;
    else
        s->scrollX = pos;
    Refresh(window, s);
}

// ---------------------------------------------------------------------------------------------
// States and the user's selection.

LRESULT NotifyItem(HWND window, ViewState& s, UINT code, int index, UINT newState, UINT oldState)
{
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = LVIF_STATE;
    // An index without an item sends 0. The return value is the parent's answer, which SetState
    // uses for LVN_ITEMCHANGING.
    nm.lParam = Valid(s, index) ? ItemOf(s, index).param : 0;
    return NotifyParent(window, nm.hdr, code);
}

// Changes the state bits of `mask` of one item: LVN_ITEMCHANGING may refuse, LVN_ITEMCHANGED
// follows. A state left as it was notifies and repaints nothing. False when the view went away.
bool SetState(HWND window, const ViewPtr& s, int index, UINT state, UINT mask)
{
    // Bits outside kStates are removed from the mask first, so they can neither be stored nor
    // cause a notification.
    mask &= kStates;
    if (!Valid(*s, index))
        return s->alive;
    const UINT old = ItemOf(*s, index).state;
    // Only masked bits change: an item that is focused and gets LVIS_SELECTED with the mask
    // LVIS_SELECTED ends up with both; with state 0 and the same mask it keeps the focus.
    const UINT next = (old & ~mask) | (state & mask);
    if (next == old)
        return true;
    // A refusal is not a failure: the item keeps its state and the result is still true as long as
    // the view is alive, so loops such as SelectRange go on to the next item.
    if (NotifyItem(window, *s, LVN_ITEMCHANGING, index, next, old) != 0 || !s->alive)
        return s->alive;
    // The handler may have deleted items. The view still exists, so the caller may continue.
    if (!Valid(*s, index))
        return true;
    ItemOf(*s, index).state = next;
    Redraw(window);
    NotifyItem(window, *s, LVN_ITEMCHANGED, index, next, old);
    return s->alive;
}

// The focus is not kept as an index but as a bit in the item, so it moves with its item through
// insertions, deletions and sorting. Gives -1 when no item has it.
int FocusedItem(const ViewState& s)
{
    for (int i = 0; i < Count(s); ++i)
        if (s.items[static_cast<std::size_t>(i)].state & LVIS_FOCUSED)
            return i;
    return -1;
}

// Moves the focus to an item, taking it from the one that had it.
bool Focus(HWND window, const ViewPtr& s, int index)
{
    // The old holder loses the focus before the new one gains it, so the parent is told in that
    // order. The count is read each round because a handler may delete items; false means the view
    // is gone.
    for (int i = 0; i < Count(*s); ++i)
        if (i != index && (ItemOf(*s, i).state & LVIS_FOCUSED) && !SetState(window, s, i, 0, LVIS_FOCUSED))
            return false;
    return SetState(window, s, index, LVIS_FOCUSED, LVIS_FOCUSED);
}

// Selects exactly the items from `first` to `last` (any order).
bool SelectRange(HWND window, const ViewPtr& s, int first, int last)
{
    // Each item is set or cleared by itself, and those already right send no notification. The
    // range 7 to 4 is taken as 4 to 7, and -1 to -1 contains no item, which clears the whole
    // selection.
    const int lo = std::min(first, last);
    const int hi = std::max(first, last);
    for (int i = 0; i < Count(*s); ++i)
        if (!SetState(window, s, i, i >= lo && i <= hi ? LVIS_SELECTED : 0u, LVIS_SELECTED))
            return false;
    return true;
}

// The user's choice of an item: alone, toggled (Ctrl) or the range from the anchor (Shift).
bool Choose(HWND window, const ViewPtr& s, int index, bool shift, bool control)
{
    const bool single = StyleOf(window) & LVS_SINGLESEL;
    // A press on empty space clears the selection, but with Ctrl held it is kept.
    if (index < 0)
        return control || SelectRange(window, s, -1, -1);
    bool alive = true;
    // Ctrl moves the anchor to the toggled item, so a later Shift choice extends from there. In a
    // single-selection view both Ctrl and Shift are passed over and the item is chosen alone.
    if (control && !single) {
        const bool selected = ItemOf(*s, index).state & LVIS_SELECTED;
        alive = SetState(window, s, index, selected ? 0u : LVIS_SELECTED, LVIS_SELECTED);
        s->anchor = index;
    } else if (shift && !single && Valid(*s, s->anchor)) {
        // The anchor stays where it was, so repeated Shift choices grow or shrink one range: from
        // anchor 5, first item 9 and then item 7 leave 5 to 7 selected.
        alive = SelectRange(window, s, s->anchor, index);
    } else {
        alive = SelectRange(window, s, index, index);
        s->anchor = index;
    }
    // Selecting sends notifications, after which the item may no longer exist. The selection is
    // settled before the focus, which moves last.
    if (!alive || !Valid(*s, index))
        return alive;
    EnsureVisible(window, s, index);
    return Focus(window, s, index);
}

// The only item whose cell may hold a client point.
int CandidateAt(HWND window, const ViewPtr& s, POINT p)
{
    // The reverse of LayOut: it divides the point by the cell size instead of testing each item's
    // rectangle. The index may lie beyond the last item, so the caller checks it. A change to
    // LayOut's arithmetic needs the same change here.
    switch (ViewOf(window)) {
    case LVS_LIST: {
        const int rows = RowsPerColumn(window, *s);
        // A strip below the last whole row belongs to no item. With 5 rows of 18 pixels, columns
        // 110 wide and firstColumn 2, the point 120, 58 is column 3, row 3, so item 18.
        const int row = p.y / ItemHeight(*s);
        return row < rows ? (s->firstColumn + p.x / std::max(1, ListColumnWidth(window, s))) * rows + row : -1;
    }
    case LVS_REPORT:
        // The caller has already turned away points on the header. With a header of 22, rows of 18
        // and top 3, y 60 gives 3 + 38 / 18 = 5.
        return s->top + (p.y - HeaderHeight(window, *s)) / ItemHeight(*s);
    default: {
        const SIZE cell = CellSize(window, s);
        const int perLine = CellsPerLine(window, *s, cell);
        const int column = (p.x + s->scrollX) / std::max<LONG>(1, cell.cx);
        const int row = (p.y + s->scrollY) / std::max<LONG>(1, cell.cy);
        const int along = s->alignLeft ? row : column;
        // The strip beyond the last cell of a line would otherwise count as a cell of the next
        // line.
        if (along >= perLine)
            return -1;
        return s->alignLeft ? column * perLine + row : row * perLine + column;
    }
    }
}

// Finds the item under a client point, -1 for none, and tells through flags whether its icon or
// label was met. CandidateAt names the one possible item and LayOut gives its rectangles for the
// exact test. In some views this measures labels, so the parent's code may run.
int ItemAt(HWND window, const ViewPtr& s, POINT p, UINT* flags = nullptr)
{
    const RECT client = ClientOf(window);
    if (flags)
        *flags = LVHT_NOWHERE;
    // The header is a child over the upper rows; points at its height belong to no item, though
    // CandidateAt would compute one.
    if (!PtInRect(&client, p) || p.y < HeaderHeight(window, *s))
        return -1;
    // With full-row selection or owner drawing the whole row answers as the label; otherwise only
    // the first column does.
    const bool fullRow = ViewOf(window) == LVS_REPORT &&
                         ((s->exStyle & LVS_EX_FULLROWSELECT) || (StyleOf(window) & LVS_OWNERDRAWFIXED));
    const int i = CandidateAt(window, s, p);
    if (!Valid(*s, i))
        return -1;
    const ItemLayout l = LayOut(window, s, i);
    // Tested before the label, because a full-row label is the whole row and contains the icon as
    // well.
    if (PtInRect(&l.icon, p)) {
        if (flags)
            *flags = LVHT_ONITEMICON;
        return i;
    }
    const RECT label = fullRow ? l.bounds : l.label;
    // In the list view the narrow gap between icon and label counts as the label too.
    if (PtInRect(&label, p) || (ViewOf(window) == LVS_LIST && PtInRect(&l.bounds, p))) {
        if (flags)
            *flags = LVHT_ONITEMLABEL;
        return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Painting.

// Asks the parent at one stage of custom drawing; the answer.
LRESULT CustomDraw(HWND window, NMLVCUSTOMDRAW& cd, DWORD stage)
{
    // The same record travels through the stages of one paint, so the fields that an item needs
    // are set anew before each call.
    cd.nmcd.dwDrawStage = stage;
    return NotifyParent(window, cd.nmcd.hdr, NM_CUSTOMDRAW);
}

void DrawLabel(HDC dc, const std::string& text, RECT r, int fmt)
{
    // The pads are taken off here for any alignment, matching the two pads the layouts added to
    // the measured text.
    r.left += kLabelPad;
    r.right -= kLabelPad;
    const int justify = fmt & LVCFMT_JUSTIFYMASK;
    const UINT align = justify == LVCFMT_RIGHT ? DT_RIGHT : justify == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
    // DT_NOPREFIX keeps an ampersand in an item's text as a character instead of an underline
    // mark.
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
              align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// How one item is to be drawn. PaintItems fills it from the item's state and, if the parent takes
// part in custom drawing, from the parent's changes; DrawItem and DrawSubItems go by it and not by
// the state.
struct ItemLook {
    bool selected = false; // drawn in the highlight
    COLORREF text = 0;
    COLORREF back = CLR_DEFAULT; // CLR_DEFAULT: the view's background shows
};

// The report view's sub-items right of the first column.
void DrawSubItems(HWND window, const ViewPtr& s, HDC dc, int index, const ItemLayout& l, const ItemLook& look)
{
    for (int c = 0; c < ColumnCount(*s) && s->alive; ++c) {
        const int sub = s->columns[static_cast<std::size_t>(c)].subItem;
        // The column showing sub-item 0 was drawn by DrawItem, together with the icon and the
        // focus rectangle.
        if (sub == 0)
            continue;
        const auto span = ColumnSpan(*s, c);
        RECT cell{span.first, l.bounds.top, span.second, l.bounds.bottom};
        const bool fullRow = (s->exStyle & LVS_EX_FULLROWSELECT) != 0;
        // The highlight reaches these columns only with full-row selection; without it, its text
        // colour would stand on the plain background.
        SetTextColor(dc, fullRow && look.selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : look.text);
        const std::string text = TextOf(window, s, index, sub);
        DrawLabel(dc, text, cell, s->columns[static_cast<std::size_t>(c)].fmt);
    }
}

// Draws one item in this order: background, icon, label, sub-items, focus rectangle. Image and
// label text are obtained before anything is drawn, as asking for them can run the parent's code,
// and if the view or item disappears then, nothing is drawn.
void DrawItem(HWND window, const ViewPtr& s, HDC dc, int index, const ItemLook& look)
{
    const ItemLayout l = LayOut(window, s, index);
    const UINT view = ViewOf(window);
    const int image = ImageOf(window, s, index);
    if (!s->alive || !Valid(*s, index))
        return;
    const std::string text = TextOf(window, s, index, 0);
    if (!s->alive || !Valid(*s, index))
        return;
    RECT label = l.label;
    const bool fullRow = view == LVS_REPORT && (s->exStyle & LVS_EX_FULLROWSELECT);
    // For a full row the highlight runs from the label to the right edge of the last column and
    // leaves the icon outside. In the other views except LVS_ICON it is narrowed to the text and
    // its pads.
    if (fullRow)
        label = RECT{l.label.left, l.bounds.top, l.bounds.right, l.bounds.bottom};
    else if (view != LVS_ICON)
        label.right = std::min<LONG>(label.right, label.left + TextWidth(dc, text) + 2 * kLabelPad);
    // A selected item covers any custom background. Without the keyboard focus the highlight turns
    // to the button colour, which shows the selection as inactive.
    if (look.selected)
        FillRect(dc, &label, GetSysColorBrush(s->focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    else if (look.back != CLR_DEFAULT && look.back != CLR_NONE) {
        // The brush is made for this one fill and has to be deleted each time, or GDI objects
        // would pile up with every repaint. In the report view the colour fills the whole row.
        HBRUSH brush = CreateSolidBrush(look.back);
        RECT back = view == LVS_REPORT ? l.bounds : label;
        FillRect(dc, &back, brush);
        DeleteObject(brush);
    }
    // The picture goes over the backgrounds (a report row's text background spans the row).
    HIMAGELIST images = view == LVS_ICON ? s->normal : s->small;
    if (images)
        ImageList_Draw(images, image, dc, l.icon.left, l.icon.top + (view == LVS_ICON ? 0 : 1),
                       ILD_TRANSPARENT);
    SetTextColor(dc, look.selected && s->focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : look.text);
    RECT inner = label;
    // Large-icon labels wrap over several lines within the cell; the other views use one line cut
    // with an ellipsis.
    if (view == LVS_ICON) {
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &inner,
                  DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
    } else {
        const int column = ColumnOfSubItem(*s, 0);
        // The highlight may span the row, but the label's text must end with the first column so
        // as not to run into the sub-items.
        inner.right = std::min(inner.right, l.label.right);
        DrawLabel(dc, text, inner, view == LVS_REPORT && column >= 0 ? s->columns[static_cast<std::size_t>(column)].fmt : 0);
    }
    if (view == LVS_REPORT)
        DrawSubItems(window, s, dc, index, l, look);
    if ((ItemOf(*s, index).state & LVIS_FOCUSED) && s->focused)
        DrawFocusRect(dc, &label);
}

// A report row drawn by the parent (LVS_OWNERDRAWFIXED).
void DrawOwnerRow(HWND window, const ViewPtr& s, HDC dc, int index)
{
    const ItemLayout l = LayOut(window, s, index);
    const ViewItem& item = ItemOf(*s, index);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTVIEW;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = ODA_DRAWENTIRE;
    // The item's bits are translated to the ODS flags owner-draw code expects. The focus is
    // reported only while the view has the keyboard focus.
    dis.itemState = ((item.state & LVIS_SELECTED) ? ODS_SELECTED : 0u) |
                    ((item.state & LVIS_FOCUSED) && s->focused ? ODS_FOCUS : 0u) | (Enabled(window) ? 0u : ODS_DISABLED);
    dis.hwndItem = window;
    dis.hDC = dc;
    // Spans all columns and is shifted by the sideways scroll, so the left edge can be negative.
    dis.rcItem = l.bounds;
    dis.itemData = static_cast<ULONG_PTR>(item.param);
    if (HWND parent = NotifyTarget(window))
        SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Gives the items that can be visible as a first index and one past the last, so painting a long
// list costs only what is on screen. It may include items just outside, which PaintItems skips; a
// first index beyond the last makes its loop empty.
std::pair<int, int> PaintRange(HWND window, const ViewPtr& s)
{
    switch (ViewOf(window)) {
    case LVS_LIST: {
        const int rows = RowsPerColumn(window, *s);
        const int first = s->firstColumn * rows;
        // One column more than fits whole, for the one cut off at the right. With 5 rows,
        // firstColumn 2 and 3 whole columns, the range is 10 to 30 before the item count limits
        // it.
        return {first, std::min(Count(*s), first + (VisibleListColumns(window, s) + 1) * rows)};
    }
    case LVS_REPORT:
        return {s->top, std::min(Count(*s), s->top + VisibleRows(window, *s) + 1)};
    default: {
        const SIZE cell = CellSize(window, s);
        const int perLine = CellsPerLine(window, *s, cell);
        const RECT client = ClientOf(window);
        const int scroll = s->alignLeft ? s->scrollX : s->scrollY;
        const int step = std::max<LONG>(1, s->alignLeft ? cell.cx : cell.cy);
        const int shown = (s->alignLeft ? client.right : client.bottom) / step + 2;
        const int first = scroll / step * perLine;
        return {std::min(first, Count(*s)), std::min(Count(*s), first + shown * perLine)};
    }
    }
}

// Runs the custom-draw dialogue with the parent around the drawing: once for the whole view, then
// per item if the first answer asked for it. Any of these calls can end the view or delete items,
// hence the checks after each.
void PaintItems(HWND window, const ViewPtr& s, HDC dc)
{
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = ClientOf(window);
    const LRESULT whole = CustomDraw(window, cd, CDDS_PREPAINT);
    if (!s->alive)
        return;
    const bool owner = ViewOf(window) == LVS_REPORT && (StyleOf(window) & LVS_OWNERDRAWFIXED);
    // Without the focus, the selection shows only if the style asks for it.
    const bool showSelection = s->focused || (StyleOf(window) & LVS_SHOWSELALWAYS);
    const COLORREF text = GetSysColor(Enabled(window) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    const RECT client = ClientOf(window);
    // Only the items that meet the area being painted are drawn (and asked about).
    RECT clip{};
    const int clipKind = GetClipBox(dc, &clip);
    // If the clip box is empty or cannot be read, it is not used as a filter.
    const bool clipped = clipKind == SIMPLEREGION || clipKind == COMPLEXREGION;
    const auto range = PaintRange(window, s);
    for (int i = range.first; i < range.second && s->alive && i < Count(*s); ++i) {
        const ItemLayout l = LayOut(window, s, i);
        // Leaves out rows hidden above the header's lower edge and cells outside the client, so
        // the parent is not asked for their texts.
        if (l.bounds.bottom <= HeaderHeight(window, *s) || l.bounds.top >= client.bottom || l.bounds.right <= 0 ||
            l.bounds.left >= client.right)
            continue;
        RECT meet{};
        if (clipped && !IntersectRect(&meet, &l.bounds, &clip))
            continue;
        // Rows drawn by the parent get WM_DRAWITEM in place of the item stages of custom drawing.
        if (owner) {
            DrawOwnerRow(window, s, dc, i);
            continue;
        }
        const ViewItem& item = ItemOf(*s, i);
        ItemLook look;
        // A drop target is highlighted even when the selection itself is hidden for lack of focus.
        look.selected = ((item.state & LVIS_SELECTED) && showSelection) || (item.state & LVIS_DROPHILITED);
        look.text = text;
        LRESULT answer = CDRF_DODEFAULT;
        if (whole & CDRF_NOTIFYITEMDRAW) {
            // The fields are set again for each item, because the handler may have altered the
            // record for the previous one. The colours go in as the defaults and come out as the
            // parent wants them.
            cd.nmcd.rc = l.bounds;
            cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
            cd.nmcd.uItemState = (look.selected ? CDIS_SELECTED : 0u) | ((item.state & LVIS_FOCUSED) ? CDIS_FOCUS : 0u);
            cd.nmcd.lItemlParam = item.param;
            cd.clrText = text;
            cd.clrTextBk = GetSysColor(COLOR_WINDOW);
            cd.iSubItem = 0;
            answer = CustomDraw(window, cd, CDDS_ITEMPREPAINT);
            if (!s->alive || !Valid(*s, i))
                return;
            // The look comes from the record as the handler left it.
            look.selected = (cd.nmcd.uItemState & CDIS_SELECTED) != 0;
            look.text = cd.clrText;
            // The window colour, which is also the value preset above, counts as "no background of
            // its own", so the item gets no fill over what is already painted.
            look.back = cd.clrTextBk == GetSysColor(COLOR_WINDOW) ? CLR_DEFAULT : cd.clrTextBk;
        }
        if (!(answer & CDRF_SKIPDEFAULT)) {
            // A handler that returned CDRF_NEWFONT has selected its own font for this item. For
            // the others the view's font is selected again, so one item's font does not carry over
            // to the next.
            if (!(answer & CDRF_NEWFONT))
                SelectObject(dc, FontOf(*s));
            DrawItem(window, s, dc, i, look);
        }
        // The answer of this item's first stage decides; the index is checked again because
        // drawing may have asked the parent for texts.
        if ((answer & CDRF_NOTIFYPOSTPAINT) && s->alive && Valid(*s, i)) {
            cd.nmcd.rc = l.bounds;
            cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
            CustomDraw(window, cd, CDDS_ITEMPOSTPAINT);
        }
    }
    if (s->alive && (whole & CDRF_NOTIFYPOSTPAINT)) {
        cd.nmcd.rc = client;
        CustomDraw(window, cd, CDDS_POSTPAINT);
    }
}

// Fills the background and draws the items between BeginPaint and EndPaint. The DC is saved and
// restored around this, which also undoes fonts and colours that a custom-draw handler left
// selected.
void Paint(HWND window, const ViewPtr& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    const RECT client = ClientOf(window);
    const int saved = SaveDC(dc);
    // The background is painted here since WM_ERASEBKGND reports it as done without drawing.
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    SelectObject(dc, FontOf(*s));
    SetBkMode(dc, TRANSPARENT);
    PaintItems(window, s, dc);
    RestoreDC(dc, saved);
    EndPaint(window, &ps);
}

// ---------------------------------------------------------------------------------------------
// Keys and the mouse.

// The item a navigation key moves the focus to, or -2 for a key that is none.
int KeyTarget(HWND window, const ViewPtr& s, WPARAM key)
{
    const int at = FocusedItem(*s);
    const UINT view = ViewOf(window);
    // The three steps are distances in item indexes. How far Left, Right, Up and Down lead depends
    // on the direction in which the view lays out its items.
    int across = 1;  // Left/Right
    int down = 1;    // Up/Down
    int page = 1;
    if (view == LVS_LIST) {
        across = RowsPerColumn(window, *s);
        // A page leaves one column of overlap: with 5 rows and 3 whole columns it moves 10 items.
        page = across * std::max(1, VisibleListColumns(window, s) - 1);
    } else if (view == LVS_REPORT) {
        // Left and Right lead to the focused item itself in the report view.
        across = 0;
        page = std::max(1, VisibleRows(window, *s) - 1);
    } else {
        const SIZE cell = CellSize(window, s);
        const int perLine = CellsPerLine(window, *s, cell);
        (s->alignLeft ? across : down) = perLine;
        const RECT client = ClientOf(window);
        // As many items as whole lines fit: with 4 cells per line and 3 lines on screen, a page is
        // 12.
        page = perLine * std::max(1, static_cast<int>((s->alignLeft ? client.right / std::max<LONG>(1, cell.cx)
                                                                    : client.bottom / std::max<LONG>(1, cell.cy))));
    }
    int to = -2;
    switch (key) {
    case VK_UP: to = at - down; break;
    case VK_DOWN: to = at + down; break;
    case VK_LEFT: to = at - across; break;
    case VK_RIGHT: to = at + across; break;
    case VK_PRIOR: to = at - page; break;
    case VK_NEXT: to = at + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = Count(*s) - 1; break;
    default: return -2;
    }
    // Without a focused item the first key goes to item 0. An empty view has no focused item
    // either, so the clamp does not run with an upper limit below the lower one. A target of -2
    // reached by arithmetic, as with Up from item 2 at 4 per line, becomes 0 here and is not
    // mistaken for "no navigation key".
    return at < 0 ? 0 : std::clamp(to, 0, Count(*s) - 1);
}

// Return is reported to the parent and Ctrl+Space toggles the focused item; for navigation keys
// KeyTarget finds the item and Choose or Focus acts on it. Other keys end without effect.
void KeyDown(HWND window, const ViewPtr& s, WPARAM key)
{
    if (key == VK_RETURN) {
        NotifySimple(window, NM_RETURN);
        return;
    }
    if (key == VK_SPACE && ControlDown()) {
        const int at = FocusedItem(*s);
        if (at >= 0)
            Choose(window, s, at, false, true);
        return;
    }
    const int target = KeyTarget(window, s, key);
    // KeyTarget answers 0 for an empty view, so the count has to be tested as well.
    if (target < 0 || Count(*s) == 0)
        return;
    if (ControlDown()) {
        // Ctrl moves the focus alone.
        EnsureVisible(window, s, target);
        Focus(window, s, target);
        return;
    }
    // Without an anchor (a selection the program made) Shift+keys extend from the focused item.
    if (ShiftDown() && !Valid(*s, s->anchor))
        s->anchor = FocusedItem(*s);
    // Passes no Ctrl, as that case has returned above; Shift extends from the anchor.
    Choose(window, s, target, ShiftDown(), false);
}

// Sends a mouse notification for the item under the point, with -1 and no data on empty space. The
// item is looked up at the time of the call, so for a click it is the one under the pointer at
// release. The parent's answer goes back to the caller.
LRESULT NotifyActivate(HWND window, const ViewPtr& s, UINT code, POINT p, WPARAM keys)
{
    NMITEMACTIVATE nm{};
    nm.iItem = ItemAt(window, s, p);
    nm.ptAction = p;
    nm.lParam = Valid(*s, nm.iItem) ? ItemOf(*s, nm.iItem).param : 0;
    nm.uKeyFlags = static_cast<UINT>(keys & (MK_SHIFT | MK_CONTROL));
    return NotifyParent(window, nm.hdr, code);
}

// ---------------------------------------------------------------------------------------------
// Info tips: the tool tip waits over the item under the pointer; its text request becomes
// LVN_GETINFOTIPA with the item's text in a buffer of kCallbackText bytes.

void RelayToTip(HWND window, const ViewState& s, UINT message, POINT p)
{
    if (!s.tip)
        return;
    // The tool tip is a window of its own and does not see the view's mouse messages, so they are
    // repeated to it. lParam carries client coordinates, while the message's point is in screen
    // coordinates.
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.lParam = MAKELPARAM(p.x, p.y);
    GetCursorPos(&msg.pt);
    SendMessageA(s.tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

// The tool is identified by the window and an id of 0, the same pair MakeTip registered. The tip
// must exist.
void SetTipRect(HWND window, const ViewState& s, const RECT& r)
{
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    info.hwnd = window;
    info.rect = r;
    SendMessageA(s.tip, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&info));
}

// Adds a single tool with an empty rectangle, which covers no item until InfoTipMove sets one. Its
// text is a callback, so the tip asks the view for it when it is about to show. On failure tip
// stays null and the callers go without.
void MakeTip(HWND window, ViewState& s)
{
    s.tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, "", WS_POPUP, 0, 0, 0, 0, window, nullptr, nullptr, nullptr);
    if (!s.tip)
        return;
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    info.hwnd = window;
    info.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(s.tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    s.tipItem = -1;
}

// The tip is owned by the view's window, so Windows may already have destroyed it; the handle is
// tested before use. Clearing both fields lets a later move make a new tip.
void DropTip(ViewState& s)
{
    if (s.tip && IsWindow(s.tip))
        DestroyWindow(s.tip);
    s.tip = nullptr;
    s.tipItem = -1;
}

// The pointer moved over the view: a new item under it starts a new wait.
void InfoTipMove(HWND window, const ViewPtr& s, POINT p)
{
    // No tips while a button press is being followed, since that may become a drag.
    if (!(s->exStyle & LVS_EX_INFOTIP) || s->pressed)
        return;
    if (!s->tip || !IsWindow(s->tip))
        MakeTip(window, *s);
    if (!s->tip)
        return;
    const int item = ItemAt(window, s, p);
    if (item != s->tipItem) {
        s->tipItem = item;
        // The order matters: with an empty rectangle the repeated move tells the tip that the
        // pointer left its tool, which ends the old tip. Then the new item's rectangle is set, and
        // the move relayed at the end starts a fresh wait.
        SetTipRect(window, *s, RECT{0, 0, 0, 0});
        RelayToTip(window, *s, WM_MOUSEMOVE, p);
        if (item < 0)
            return;
        SetTipRect(window, *s, LayOut(window, s, item).bounds);
    }
    RelayToTip(window, *s, WM_MOUSEMOVE, p);
}

// TTN_NEEDTEXTA of the view's tip.
LRESULT InfoTipText(HWND window, const ViewPtr& s, NMTTDISPINFOA* request)
{
    // Copied first, because the handlers called below may change the field.
    const int item = s->tipItem;
    // Stays null on the early exits below, so no text is given for a missing item.
    request->lpszText = nullptr;
    if (!Valid(*s, item))
        return 0;
    std::vector<char> buffer(kCallbackText, '\0');
    // The parent receives the label already in the buffer: it can leave it, add to it or replace
    // it. A longer label is cut to the buffer.
    CopyBounded(TextOf(window, s, item, 0), buffer.data(), kCallbackText);
    if (!s->alive || !Valid(*s, item))
        return 0;
    NMLVGETINFOTIPA nm{};
    nm.pszText = buffer.data();
    nm.cchTextMax = kCallbackText;
    nm.iItem = item;
    nm.lParam = ItemOf(*s, item).param;
    NotifyParent(window, nm.hdr, LVN_GETINFOTIPA);
    if (!s->alive || !nm.pszText || nm.pszText == LPSTR_TEXTCALLBACKA)
        return 0;
    // The tip reads the text after this function has returned, when the local buffer is gone, so
    // it is kept in the view's state until the next request.
    s->tipText.assign(nm.pszText, strnlen(nm.pszText, kCallbackText - 1));
    request->lpszText = s->tipText.data();
    return 0;
}

// Takes the focus, applies the selection through Choose, then records the press for ButtonMove and
// ButtonUp. The press is recorded last, so a handler that destroys the view during the selection
// leaves no capture behind.
void ButtonDown(HWND window, const ViewPtr& s, POINT p, WPARAM keys)
{
    // A new press calls off label editing that an earlier click had scheduled.
    KillTimer(window, kEditTimer);
    // Remembered before SetFocus, so a click that only brings the focus to the view does not also
    // begin to edit a label.
    const bool hadFocus = GetFocus() == window;
    if (!hadFocus)
        SetFocus(window);
    if (!s->alive)
        return;
    UINT flags = 0;
    const int index = ItemAt(window, s, p, &flags);
    // Has to be worked out before Choose, which would make the pressed item focused and selected
    // in any case. Both bits must be set, the label hit, and neither Shift nor Ctrl held.
    s->pressOnFocused = hadFocus && Valid(*s, index) && (flags & LVHT_ONITEMLABEL) &&
                        (ItemOf(*s, index).state & (LVIS_FOCUSED | LVIS_SELECTED)) == (LVIS_FOCUSED | LVIS_SELECTED) &&
                        !(keys & (MK_SHIFT | MK_CONTROL));
    if (!Choose(window, s, index, (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0))
        return;
    s->pressed = true;
    s->dragged = false;
    s->pressItem = index;
    s->pressAt = p;
    // With the capture, the release reaches the view even when the pointer has left it.
    SetCapture(window);
}

void ButtonMove(HWND window, const ViewPtr& s, POINT p)
{
    if (!s->pressed || s->dragged || s->pressItem < 0)
        return;
    // Both distances must stay within half the system's drag size: at 4 by 4, a move of 2 pixels
    // is still a click and one of 3 starts the drag.
    if (std::abs(p.x - s->pressAt.x) <= GetSystemMetrics(SM_CXDRAG) / 2 &&
        std::abs(p.y - s->pressAt.y) <= GetSystemMetrics(SM_CYDRAG) / 2)
        return;
    s->dragged = true;
    NMLISTVIEW nm{};
    nm.iItem = s->pressItem;
    // The drag is reported at the place of the press, not where the pointer has got to.
    nm.ptAction = s->pressAt;
    nm.lParam = Valid(*s, nm.iItem) ? ItemOf(*s, nm.iItem).param : 0;
    NotifyParent(window, nm.hdr, LVN_BEGINDRAG);
}

void ButtonUp(HWND window, const ViewPtr& s, POINT p, WPARAM keys)
{
    if (!s->pressed)
        return;
    // Cleared before the capture is released, because that sends WM_CAPTURECHANGED to this window.
    // A release without a recorded press was turned away above.
    s->pressed = false;
    if (GetCapture() == window)
        ReleaseCapture();
    // A press that became a drag ends without a click and without starting the edit timer.
    if (!s->alive || s->dragged)
        return;
    // A click on the label of the item already focused edits it after the double-click time,
    // unless a double click comes first.
    if (s->pressOnFocused && (StyleOf(window) & LVS_EDITLABELS))
        SetTimer(window, kEditTimer, GetDoubleClickTime(), nullptr);
    // Sent after the timer was set, so the handler's work does not decide whether editing is
    // scheduled.
    NotifyActivate(window, s, NM_CLICK, p, keys);
}

// ---------------------------------------------------------------------------------------------
// Label editing, with the tree view's editor.

LRESULT NotifyLabel(HWND window, ViewState& s, UINT code, int index, LPSTR text)
{
    NMLVDISPINFOA nm{};
    nm.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    nm.item.iItem = index;
    nm.item.pszText = text;
    // The size counts the terminator: a label of 5 characters gives 6. A null text, which stands
    // for a cancelled edit, gives 0. The index must be valid.
    nm.item.cchTextMax = text ? static_cast<int>(std::strlen(text)) + 1 : 0;
    nm.item.lParam = ItemOf(s, index).param;
    nm.item.state = ItemOf(s, index).state;
    return NotifyParent(window, nm.hdr, code);
}

void ApplyText(ViewItem& item, int sub, LPCSTR text);

// Closes the label editor: it reads the text, tells the parent and stores the text if the edit was
// accepted and the parent answered non-zero. The weak pointer lets a late call from the editor
// find the view already gone.
void EndEdit(HWND window, const std::weak_ptr<ViewState>& weak, bool accept)
{
    auto s = weak.lock();
    if (!s || !s->alive || !s->edit)
        return;
    // The field is emptied before anything else, so if moving the focus away ends the edit a
    // second time, that inner call returns at the test above.
    HWND edit = std::exchange(s->edit, nullptr);
    const int index = std::exchange(s->editing, -1);
    // Read while the editor still exists; the notice and the storing below use this copy.
    std::string text = WindowText(edit);
    if (GetFocus() == edit)
        SetFocus(window);
    const LRESULT answer =
        s->alive && Valid(*s, index) ? NotifyLabel(window, *s, LVN_ENDLABELEDITA, index, accept ? text.data() : nullptr) : 0;
    // The editor goes after the notice, whatever the handler did to the view.
    if (IsWindow(edit))
        DestroyWindow(edit);
    if (!s->alive || !accept || !answer || !Valid(*s, index))
        return;
    ApplyText(ItemOf(*s, index), 0, text.c_str());
    Refresh(window, s);
}

// Opens the editor over an item's label and returns its window, or null if the item is missing,
// the parent refuses or the editor cannot be made. When it closes, the editor calls EndEdit
// through the function given to it.
HWND BeginEdit(HWND window, const ViewPtr& s, int index)
{
    KillTimer(window, kEditTimer);
    // An edit still open is ended first and its text accepted; its handler may change the items,
    // so the index is checked afterwards.
    if (s->edit)
        EndLabelEditor(s->edit, true);
    if (!s->alive || !Valid(*s, index))
        return nullptr;
    // Scrolls before the label's rectangle is taken, because the editor is placed by client
    // coordinates.
    EnsureVisible(window, s, index);
    std::string text = TextOf(window, s, index, 0);
    if (!s->alive || !Valid(*s, index) || NotifyLabel(window, *s, LVN_BEGINLABELEDITA, index, text.data()) != 0 ||
        !s->alive || !Valid(*s, index))
        return nullptr;
    RECT label = LayOut(window, s, index).label;
    // Widened to hold the whole label where the column or cell is narrower than the text. In the
    // large-icon view the label keeps the cell's width.
    if (ViewOf(window) != LVS_ICON)
        label.right = std::max<LONG>(label.right, label.left + LabelWidth(window, s, index) + 2 * kLabelPad);
    // The editor's callback holds a weak pointer, so an open editor does not keep the view's state
    // alive.
    std::weak_ptr<ViewState> weak = s;
    s->editing = index;
    s->edit = BeginLabelEditor(window, label, text, FontOf(*s), [window, weak](bool accept) { EndEdit(window, weak, accept); });
    if (!s->edit)
        s->editing = -1;
    return s->edit;
}

// ---------------------------------------------------------------------------------------------
// Items.

void NotifyInsertOrDelete(HWND window, ViewState& s, UINT code, int index)
{
    // The item has to be in the list at this moment, so that its data goes along: Insert calls
    // this after adding, the deleting functions before removing.
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.lParam = Valid(s, index) ? ItemOf(s, index).param : 0;
    NotifyParent(window, nm.hdr, code);
}

// Stores a label or sub-item text, or marks it as asked of the parent. A null text becomes an
// empty one. It checks no limits: callers pass an index from 0 to below kMaxSubItems. Setting
// sub-item 3 of a new item grows texts to 4 entries, with empty ones between.
void ApplyText(ViewItem& item, int sub, LPCSTR text)
{
    if (sub == 0 && text == LPSTR_TEXTCALLBACKA) {
        item.textCallback = true;
        item.texts[0].clear();
        // The remembered width belonged to the previous text and must be measured again.
        item.width = -1;
        return;
    }
    if (static_cast<std::size_t>(sub) >= item.texts.size())
        item.texts.resize(static_cast<std::size_t>(sub) + 1);
    item.texts[static_cast<std::size_t>(sub)] = text && text != LPSTR_TEXTCALLBACKA ? text : "";
    if (sub > 0) {
        if (static_cast<std::size_t>(sub) >= item.subCallbacks.size())
            item.subCallbacks.resize(static_cast<std::size_t>(sub) + 1);
        // Written for ordinary texts as well, so giving a real text ends an earlier callback.
        item.subCallbacks[static_cast<std::size_t>(sub)] = text == LPSTR_TEXTCALLBACKA;
    }
    if (sub == 0) {
        item.textCallback = false;
        item.width = -1;
    }
}

// Builds the item from the fields named in the mask, inserts it and returns its index, or -1 if
// refused. The notice comes last, when the item is in place and its data can be read.
LRESULT Insert(HWND window, const ViewPtr& s, const LVITEMA* in)
{
    if (!in || in->iSubItem != 0)
        return -1;
    // An index beyond the end appends: 1000 in a list of 3 becomes 3. A negative one inserts at
    // the front.
    const int index = std::clamp(in->iItem, 0, Count(*s));
    ViewItem item;
    if (in->mask & LVIF_TEXT)
        ApplyText(item, 0, in->pszText);
    if (in->mask & LVIF_IMAGE)
        item.image = in->iImage;
    if (in->mask & LVIF_PARAM)
        item.param = in->lParam;
    // The starting state is stored directly and sends no LVN_ITEMCHANGING or LVN_ITEMCHANGED.
    if (in->mask & LVIF_STATE)
        item.state = in->state & in->stateMask & kStates;
    s->items.insert(s->items.begin() + index, std::move(item));
    // Items from the insertion point on move up by one, and the anchor follows its item. An anchor
    // of -1 is below any index and stays.
    if (s->anchor >= index)
        ++s->anchor;
    Refresh(window, s);
    NotifyInsertOrDelete(window, *s, LVN_INSERTITEM, index);
    return index;
}

LRESULT Delete(HWND window, const ViewPtr& s, int index)
{
    if (!Valid(*s, index))
        return FALSE;
    // Sent before the removal, so the parent can still reach the item's data, for instance to free
    // it. The handler may change the list, hence the second check.
    NotifyInsertOrDelete(window, *s, LVN_DELETEITEM, index);
    if (!s->alive || !Valid(*s, index))
        return FALSE;
    s->items.erase(s->items.begin() + index);
    // The anchor goes with its item; an anchor further down follows its item up by one.
    if (s->anchor == index)
        s->anchor = -1;
    else if (s->anchor > index)
        --s->anchor;
    Refresh(window, s);
    return TRUE;
}

LRESULT DeleteAll(HWND window, const ViewPtr& s)
{
    NMLISTVIEW nm{};
    nm.iItem = -1;
    // A non-zero answer spares the notice of each item.
    if (!s->items.empty() && NotifyParent(window, nm.hdr, LVN_DELETEALLITEMS) == 0) {
        // The items stay in the list until all notices are sent, so each handler call finds its
        // item and data under the index given.
        for (int i = 0; s->alive && i < Count(*s); ++i)
            NotifyInsertOrDelete(window, *s, LVN_DELETEITEM, i);
    }
    if (!s->alive)
        return FALSE;
    s->items.clear();
    s->anchor = -1;
    // Positions for all views are reset, since the style may later switch to another one.
    s->firstColumn = 0;
    s->top = 0;
    s->scrollX = 0;
    s->scrollY = 0;
    Refresh(window, s);
    return TRUE;
}

// Fills only the fields named in the mask. The text comes first, because asking the parent for it
// may change the items.
LRESULT GetItem(HWND window, const ViewPtr& s, LVITEMA* out)
{
    if (!out || !Valid(*s, out->iItem))
        return FALSE;
    const int index = out->iItem;
    if (out->mask & LVIF_TEXT) {
        const std::string text = TextOf(window, s, index, out->iSubItem);
        if (!s->alive || !Valid(*s, index))
            return FALSE;
        CopyBounded(text, out->pszText, out->cchTextMax);
    }
    // Taken after the text request, which could have moved or removed the item this refers to.
    const ViewItem& item = ItemOf(*s, index);
    if ((out->mask & LVIF_IMAGE) && out->iSubItem == 0)
        out->iImage = item.image;
    if (out->mask & LVIF_PARAM)
        out->lParam = item.param;
    // Bits outside stateMask come back as 0.
    if (out->mask & LVIF_STATE)
        out->state = item.state & out->stateMask;
    return TRUE;
}

// Applies the fields named in the mask. Text may go to any sub-item below kMaxSubItems; image,
// data and state belong to the item itself and are passed over for other sub-items.
LRESULT SetItem(HWND window, const ViewPtr& s, const LVITEMA* in)
{
    if (!in || !Valid(*s, in->iItem) || in->iSubItem < 0 || in->iSubItem >= kMaxSubItems)
        return FALSE;
    const int index = in->iItem;
    ViewItem& item = ItemOf(*s, index);
    bool changed = false;
    if (in->mask & LVIF_TEXT) {
        ApplyText(item, in->iSubItem, in->pszText);
        changed = true;
    }
    if ((in->mask & LVIF_IMAGE) && in->iSubItem == 0 && item.image != in->iImage) {
        item.image = in->iImage;
        changed = true;
    }
    // The data is not shown, so a change to it alone repaints nothing.
    if ((in->mask & LVIF_PARAM) && in->iSubItem == 0)
        item.param = in->lParam;
    if (changed)
        Refresh(window, s);
    // State goes last and through SetState, because its notifications may delete the item or the
    // view; the reference above is not used after this point.
    if ((in->mask & LVIF_STATE) && in->iSubItem == 0)
        return SetState(window, s, index, in->state, in->stateMask) ? TRUE : FALSE;
    return TRUE;
}

// Searches forward from the item after start; a negative start begins at item 0. An item must have
// all the states asked for, and with neither flag the next item matches. Returns -1 at the end.
LRESULT NextItem(const ViewState& s, int start, UINT flags)
{
    const UINT wanted = ((flags & LVNI_SELECTED) ? LVIS_SELECTED : 0u) | ((flags & LVNI_FOCUSED) ? LVIS_FOCUSED : 0u);
    // The search starts after the given item: the last int has nothing after it.
    const int first = start < 0 ? 0 : start >= Count(s) ? Count(s) : start + 1;
    for (int i = first; i < Count(s); ++i)
        if ((s.items[static_cast<std::size_t>(i)].state & wanted) == wanted)
            return i;
    return -1;
}

// The rectangle's left field is read as the part wanted before the result overwrites it: icon,
// label, or the whole bounds for other codes.
LRESULT ItemRect(HWND window, const ViewPtr& s, int index, RECT* r)
{
    if (!r || !Valid(*s, index))
        return FALSE;
    const ItemLayout l = LayOut(window, s, index);
    *r = r->left == LVIR_ICON ? l.icon : r->left == LVIR_LABEL ? l.label : l.bounds;
    return TRUE;
}

// Merges two sorted runs of a permutation; each element is taken once, whatever the answers.
void MergeRuns(const std::vector<int>& from, std::vector<int>& to, std::size_t lo, std::size_t mid, std::size_t hi,
               const std::function<bool(int, int)>& after)
{
    std::size_t a = lo;
    std::size_t b = mid;
    for (std::size_t k = lo; k < hi; ++k) {
        // On a tie the left run goes first, which makes the sort stable. The ends of the runs are
        // tested before the comparison, so a contradictory comparison can spoil the order but
        // cannot lose an element or read outside a run.
        if (a < mid && (b >= hi || !after(from[a], from[b])))
            to[k] = from[a++];
        else
            to[k] = from[b++];
    }
}

// A stable bottom-up merge sort of the items by the caller's comparison of their data. The
// comparison sees the data as it was when the sort began, and the items are reordered only if
// their number is still the same afterwards.
LRESULT SortItems(HWND window, const ViewPtr& s, LPARAM data, PFNLVCOMPARE compare)
{
    if (!compare)
        return FALSE;
    const std::size_t n = s->items.size();
    // The comparison is the caller's code and could change the list. It works on this copy, and
    // only the index permutation is sorted until the end.
    std::vector<LPARAM> params(n);
    for (std::size_t i = 0; i < n; ++i)
        params[i] = s->items[i].param;
    std::vector<int> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = static_cast<int>(i);
    std::vector<int> scratch(n);
    const auto after = [&](int a, int b) {
        // Only a positive answer puts the first behind the second; zero and negative answers leave
        // them as they are.
        return compare(params[static_cast<std::size_t>(a)], params[static_cast<std::size_t>(b)], data) > 0;
    };
    for (std::size_t width = 1; width < n; width *= 2) {
        // The ends are limited to n. With 5 items and width 2, the runs are 0-2 with 2-4, then 4-5
        // with an empty one, which is just copied. The widths 1, 2 and 4 complete that sort.
        for (std::size_t lo = 0; lo < n; lo += 2 * width)
            MergeRuns(order, scratch, lo, std::min(lo + width, n), std::min(lo + 2 * width, n), after);
        // After the swap, order holds the latest pass, so the result is in it however many passes
        // ran.
        order.swap(scratch);
    }
    if (!s->alive || s->items.size() != n)
        return FALSE;
    std::vector<ViewItem> sorted;
    sorted.reserve(n);
    // Items move as a whole, so states, the focus and measured widths stay with them.
    for (int i : order)
        sorted.push_back(std::move(s->items[static_cast<std::size_t>(i)]));
    s->items = std::move(sorted);
    // The anchor was an index into the old order.
    s->anchor = -1;
    Refresh(window, s);
    return TRUE;
}

// Returns the previous list of that kind to the caller. Refresh is needed because the icon size
// enters row heights, cells and label positions. An unknown kind changes nothing and returns 0.
LRESULT SetImageList(HWND window, const ViewPtr& s, WPARAM which, HIMAGELIST list)
{
    HIMAGELIST* slot = which == LVSIL_SMALL ? &s->small : which == LVSIL_NORMAL ? &s->normal
                       : which == LVSIL_STATE ? &s->stateImages : nullptr;
    if (!slot)
        return 0;
    HIMAGELIST old = *slot;
    *slot = list;
    Refresh(window, s);
    return reinterpret_cast<LRESULT>(old);
}

// ---------------------------------------------------------------------------------------------
// Columns.

int HeaderFormat(const LVCOLUMNA& in)
{
    // The justification bits have the same values in the LVCFMT and HDF sets, so they can be
    // passed on by masking; the image flags differ and are translated.
    int fmt = HDF_STRING | (in.fmt & LVCFMT_JUSTIFYMASK);
    if (in.mask & LVCF_IMAGE)
        fmt |= HDF_IMAGE | ((in.fmt & LVCFMT_BITMAP_ON_RIGHT) ? HDF_BITMAP_ON_RIGHT : 0);
    return fmt;
}

// Translates the fields named in the column's mask into a header item and sets only their mask
// bits, so SetColumn leaves the header's other values alone. The text pointer is the caller's and
// has to last until the message was sent.
HDITEMA HeaderItemOf(const LVCOLUMNA& in)
{
    HDITEMA h{};
    if (in.mask & LVCF_TEXT) {
        h.mask |= HDI_TEXT;
        h.pszText = in.pszText;
    }
    if (in.mask & LVCF_WIDTH) {
        h.mask |= HDI_WIDTH;
        h.cxy = std::max(0, in.cx);
    }
    // An image needs the format field too, because the header shows it only with HDF_IMAGE set
    // there.
    if (in.mask & (LVCF_FMT | LVCF_IMAGE)) {
        h.mask |= HDI_FORMAT;
        h.fmt = HeaderFormat(in);
    }
    if (in.mask & LVCF_IMAGE) {
        h.mask |= HDI_IMAGE;
        h.iImage = in.iImage;
    }
    if (in.mask & LVCF_ORDER) {
        h.mask |= HDI_ORDER;
        h.iOrder = in.iOrder;
    }
    return h;
}

// Adds a column to the header and to the view's own list, which must stay equal in number and
// order, since both are addressed by the same index. Returns the index or -1.
LRESULT InsertColumn(HWND window, const ViewPtr& s, int index, const LVCOLUMNA* in)
{
    if (!in || index < 0 || !s->header)
        return -1;
    // An index past the end appends, so the number stored is the place the header really uses.
    index = std::min(index, ColumnCount(*s));
    HDITEMA h = HeaderItemOf(*in);
    // Width and format are given even when the caller left them out, so that a new column starts
    // with defined values: width 0 and plain text.
    h.mask |= HDI_WIDTH | HDI_FORMAT;
    if (!(in->mask & LVCF_WIDTH))
        h.cxy = 0;
    if (!(in->mask & (LVCF_FMT | LVCF_IMAGE)))
        h.fmt = HDF_STRING;
    // The header goes first; if it refuses, the view's own list is still untouched.
    if (SendMessageA(s->header, HDM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&h)) < 0)
        return -1;
    ViewColumn column;
    // Without a sub-item given, the column shows the one with its own index, taken after the limit
    // above.
    column.subItem = (in->mask & LVCF_SUBITEM) ? in->iSubItem : index;
    column.fmt = (in->mask & LVCF_FMT) ? in->fmt : LVCFMT_LEFT;
    s->columns.insert(s->columns.begin() + index, column);
    Refresh(window, s);
    return index;
}

// Updates the view's part of the column and hands the rest to the header, fields outside the mask
// staying as they are.
LRESULT SetColumn(HWND window, const ViewPtr& s, int index, const LVCOLUMNA* in)
{
    if (!in || index < 0 || index >= ColumnCount(*s))
        return FALSE;
    ViewColumn& column = s->columns[static_cast<std::size_t>(index)];
    if (in->mask & LVCF_SUBITEM)
        column.subItem = in->iSubItem;
    if (in->mask & LVCF_FMT)
        column.fmt = in->fmt;
    HDITEMA h = HeaderItemOf(*in);
    if ((in->mask & LVCF_FMT) && !(in->mask & LVCF_IMAGE)) {
        // The column keeps whether it has an image.
        HDITEMA old{};
        old.mask = HDI_FORMAT;
        SendMessageA(s->header, HDM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&old));
        h.fmt |= old.fmt & (HDF_IMAGE | HDF_BITMAP_ON_RIGHT);
    }
    SendMessageA(s->header, HDM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&h));
    Refresh(window, s);
    return TRUE;
}

// Joins the two sources: width, order, text and image come from the header, sub-item and format
// from the view's own record. The header writes the text straight into the caller's buffer, within
// the size given.
LRESULT GetColumn(const ViewPtr& s, int index, LVCOLUMNA* out)
{
    if (!out || index < 0 || index >= ColumnCount(*s))
        return FALSE;
    HDITEMA h{};
    h.mask = HDI_WIDTH | HDI_FORMAT | HDI_IMAGE | HDI_ORDER;
    if (out->mask & LVCF_TEXT) {
        h.mask |= HDI_TEXT;
        h.pszText = out->pszText;
        h.cchTextMax = out->cchTextMax;
    }
    SendMessageA(s->header, HDM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&h));
    const ViewColumn& column = s->columns[static_cast<std::size_t>(index)];
    if (out->mask & LVCF_WIDTH)
        out->cx = h.cxy;
    if (out->mask & LVCF_FMT)
        out->fmt = column.fmt | ((h.fmt & HDF_IMAGE) ? LVCFMT_IMAGE : 0);
    if (out->mask & LVCF_SUBITEM)
        out->iSubItem = column.subItem;
    // The image field means something only with HDF_IMAGE set; -1 reports a column without one.
    if (out->mask & LVCF_IMAGE)
        out->iImage = (h.fmt & HDF_IMAGE) ? h.iImage : -1;
    if (out->mask & LVCF_ORDER)
        out->iOrder = h.iOrder;
    return TRUE;
}

// The last step for messages that ItemMessage does not know. For most columns' messages wParam is
// the column's index; for the order arrays it is their length.
LRESULT ColumnMessage(HWND window, const ViewPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int index = static_cast<int>(wParam);
    const bool valid = index >= 0 && index < ColumnCount(*s);
    switch (message) {
    case LVM_INSERTCOLUMNA:
        return InsertColumn(window, s, index, reinterpret_cast<const LVCOLUMNA*>(lParam));
    case LVM_SETCOLUMNA:
        return SetColumn(window, s, index, reinterpret_cast<const LVCOLUMNA*>(lParam));
    case LVM_GETCOLUMNA:
        return GetColumn(s, index, reinterpret_cast<LVCOLUMNA*>(lParam));
    case LVM_DELETECOLUMN:
        if (!valid)
            return FALSE;
        // Removed from both places, so that the indexes of the remaining columns keep matching.
        SendMessageA(s->header, HDM_DELETEITEM, wParam, 0);
        s->columns.erase(s->columns.begin() + index);
        Refresh(window, s);
        return TRUE;
    case LVM_GETCOLUMNWIDTH:
        // The list view has no columns of the header's kind; the one width shared by its item
        // columns is returned for any index.
        if (ViewOf(window) == LVS_LIST)
            return ListColumnWidth(window, s);
        return valid ? HeaderWidth(*s, index) : 0;
    case LVM_SETCOLUMNWIDTH: {
        if (!valid)
            return FALSE;
        HDITEMA h{};
        h.mask = HDI_WIDTH;
        // The width is the signed low word of lParam; the high word is dropped.
        h.cxy = std::max(0, static_cast<int>(static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)))));
        SendMessageA(s->header, HDM_SETITEMA, wParam, reinterpret_cast<LPARAM>(&h));
        Refresh(window, s);
        return TRUE;
    }
    case LVM_GETCOLUMNORDERARRAY: {
        auto* out = reinterpret_cast<int*>(lParam);
        if (!out || index < 0)
            return FALSE;
        const std::vector<int> order = ColumnOrder(*s);
        // Copies no more than the caller's array holds and no more than there are columns: room
        // for 5 with 3 columns copies 3.
        const std::size_t n = std::min(order.size(), static_cast<std::size_t>(index));
        std::copy_n(order.begin(), n, out);
        return TRUE;
    }
    case LVM_SETCOLUMNORDERARRAY: {
        // The header refuses an array that is not a permutation of its columns.
        const LRESULT done = index == ColumnCount(*s) ? SendMessageA(s->header, HDM_SETORDERARRAY, wParam, lParam) : FALSE;
        Refresh(window, s);
        return done;
    }
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(s->header);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The header's notifications reach the list view's own procedure (so a subclass sees them),
// then its parent; a click on a column also sends LVN_COLUMNCLICK.
LRESULT HeaderNotice(HWND window, const ViewPtr& s, NMHDR* header)
{
    HWND parent = NotifyTarget(window);
    // The parent hears of it first and its answer is returned to the header, so it can refuse what
    // the header lets it refuse.
    const LRESULT answer = parent ? SendMessageA(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header)) : 0;
    if (!s->alive)
        return answer;
    switch (header->code) {
    case HDN_ITEMCLICKA: {
        // The column's index travels in iSubItem, while iItem is -1 as no item is meant.
        const int column = reinterpret_cast<const NMHEADERA*>(header)->iItem;
        NMLISTVIEW nm{};
        nm.iItem = -1;
        nm.iSubItem = column;
        NotifyParent(window, nm.hdr, LVN_COLUMNCLICK);
        break;
    }
    // The widths or the order may have changed; rows, bars and the header's placement are derived
    // from them and laid out again, during the dragging too.
    case HDN_TRACKA:
    case HDN_ENDTRACKA:
    case HDN_ITEMCHANGEDA:
    case HDN_ENDDRAG:
        Refresh(window, s);
        break;
    default:
        break;
    }
    return answer;
}

// Made without WS_VISIBLE and without a size: PlaceHeader shows and sizes it once the view is a
// report. Extended styles set later reach it through SetExtendedStyle.
void MakeHeader(HWND window, const ViewPtr& s)
{
    const DWORD drag = (s->exStyle & LVS_EX_HEADERDRAGDROP) ? HDS_DRAGDROP : 0u;
    s->header = CreateWindowExA(0, "SysHeader32", "", WS_CHILD | HDS_BUTTONS | HDS_HORZ | drag, 0, 0, 0, 0, window,
                                nullptr, nullptr, nullptr);
    if (s->header)
        SendMessageA(s->header, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(*s)), FALSE);
}

// Changes the bits in the mask and returns the former style. The style's effects outside the
// layout are brought in step here: the tip goes when info tips are off, and the header learns
// whether its columns may be dragged.
LRESULT SetExtendedStyle(HWND window, const ViewPtr& s, DWORD mask, DWORD style)
{
    const DWORD old = s->exStyle;
    // A mask of 0 means that all bits are set from the new style.
    if (mask == 0)
        mask = 0xFFFFFFFFu;
    s->exStyle = (old & ~mask) | (style & mask);
    if (!(s->exStyle & LVS_EX_INFOTIP))
        DropTip(*s);
    if (s->header) {
        DWORD headerStyle = StyleOf(s->header) & ~HDS_DRAGDROP;
        if (s->exStyle & LVS_EX_HEADERDRAGDROP)
            headerStyle |= HDS_DRAGDROP;
        SetWindowLongA(s->header, GWL_STYLE, static_cast<LONG>(headerStyle));
    }
    Refresh(window, s);
    return static_cast<LRESULT>(old);
}

// Chooses only the direction in which icon cells are filled, as positions follow from the indexes.
// An unknown request changes nothing and returns FALSE.
LRESULT Arrange(HWND window, const ViewPtr& s, WPARAM how)
{
    if (how == LVA_ALIGNLEFT)
        s->alignLeft = true;
    else if (how == LVA_ALIGNTOP || how == LVA_DEFAULT || how == LVA_SNAPTOGRID)
        s->alignLeft = false;
    else
        return FALSE;
    Refresh(window, s);
    return TRUE;
}

// Returns the item under the point and fills in the flags. For a point outside the client the
// flags name the side, and above or below wins over left or right in a corner.
LRESULT HitTest(HWND window, const ViewPtr& s, LVHITTESTINFO* info)
{
    if (!info)
        return -1;
    const RECT client = ClientOf(window);
    UINT flags = 0;
    info->iItem = ItemAt(window, s, info->pt, &flags);
    info->iSubItem = 0;
    if (info->pt.y < 0)
        flags = LVHT_ABOVE;
    else if (info->pt.y >= client.bottom)
        flags = LVHT_BELOW;
    else if (info->pt.x < 0)
        flags = LVHT_TOLEFT;
    else if (info->pt.x >= client.right)
        flags = LVHT_TORIGHT;
    info->flags = flags;
    return info->iItem;
}

// Whole items that fit on screen; the icon views give the number of all items.
LRESULT CountPerPage(HWND window, const ViewPtr& s)
{
    switch (ViewOf(window)) {
    case LVS_LIST: return RowsPerColumn(window, *s) * VisibleListColumns(window, s);
    case LVS_REPORT: return VisibleRows(window, *s);
    default: return Count(*s);
    }
}

// Second stage of the message chain: items and settings of the view. What it does not know goes on
// to ColumnMessage and from there to the default procedure. The index is taken from wParam for all
// messages, though some use wParam for something else.
LRESULT ItemMessage(HWND window, const ViewPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int index = static_cast<int>(wParam);
    switch (message) {
    case LVM_INSERTITEMA:
        return Insert(window, s, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_DELETEITEM:
        return Delete(window, s, index);
    case LVM_DELETEALLITEMS:
        return DeleteAll(window, s);
    case LVM_GETITEMCOUNT:
        return Count(*s);
    case LVM_GETITEMA:
        return GetItem(window, s, reinterpret_cast<LVITEMA*>(lParam));
    case LVM_SETITEMA:
        return SetItem(window, s, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_GETNEXTITEM:
        return NextItem(*s, index, static_cast<UINT>(LOWORD(static_cast<DWORD_PTR>(lParam))));
    case LVM_GETITEMTEXTA: {
        auto* item = reinterpret_cast<LVITEMA*>(lParam);
        if (!item || !Valid(*s, index) || item->iSubItem < 0)
            return 0;
        const std::string text = TextOf(window, s, index, item->iSubItem);
        return CopyBounded(text, item->pszText, item->cchTextMax);
    }
    case LVM_SETITEMTEXTA: {
        const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
        if (!item || !Valid(*s, index) || item->iSubItem < 0 || item->iSubItem >= kMaxSubItems)
            return FALSE;
        ApplyText(ItemOf(*s, index), item->iSubItem, item->pszText);
        Refresh(window, s);
        return TRUE;
    }
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
        if (!item || (index != -1 && !Valid(*s, index)))
            return FALSE;
        if (index >= 0)
            return SetState(window, s, index, item->state, item->stateMask);
        // Index -1 applies the state to all items. The count is read again each round, and the
        // loop stops once the view is gone.
        for (int i = 0; i < Count(*s); ++i)
            if (!SetState(window, s, i, item->state, item->stateMask))
                break;
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        return Valid(*s, index) ? ItemOf(*s, index).state & static_cast<UINT>(lParam) : 0;
    case LVM_ENSUREVISIBLE:
        if (!Valid(*s, index))
            return FALSE;
        EnsureVisible(window, s, index);
        return TRUE;
    case LVM_GETITEMRECT:
        return ItemRect(window, s, index, reinterpret_cast<RECT*>(lParam));
    case LVM_HITTEST:
        return HitTest(window, s, reinterpret_cast<LVHITTESTINFO*>(lParam));
    case LVM_SETIMAGELIST:
        return SetImageList(window, s, wParam, reinterpret_cast<HIMAGELIST>(lParam));
    case LVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == LVSIL_SMALL ? s->small : wParam == LVSIL_NORMAL ? s->normal
                                         : wParam == LVSIL_STATE ? s->stateImages : nullptr);
    case LVM_SORTITEMS:
        // The argument order turns here: wParam is the value passed through to the comparison, and
        // lParam is the comparison itself.
        return SortItems(window, s, static_cast<LPARAM>(wParam), reinterpret_cast<PFNLVCOMPARE>(lParam));
    case LVM_SCROLL:
        ScrollBy(window, s, static_cast<int>(wParam), static_cast<int>(lParam));
        return TRUE;
    case LVM_REDRAWITEMS:
        Redraw(window);
        return TRUE;
    case LVM_GETTOPINDEX:
        return ViewOf(window) == LVS_REPORT ? s->top
               : ViewOf(window) == LVS_LIST ? s->firstColumn * RowsPerColumn(window, *s) : 0;
    case LVM_GETCOUNTPERPAGE:
        return CountPerPage(window, s);
    case LVM_ARRANGE:
        return Arrange(window, s, wParam);
    case LVM_SETICONSPACING: {
        // Measured before the change, so the caller gets the spacing in effect, including the
        // default size when none was set.
        const SIZE before = CellSize(window, s);
        const LRESULT old = MAKELPARAM(before.cx, before.cy);
        const int cx = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        const int cy = static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)));
        // A value of 0 or below brings back the default for that direction, which CellSize works
        // out.
        s->spacing = SIZE{cx < 0 ? 0 : cx, cy < 0 ? 0 : cy};
        Refresh(window, s);
        return old;
    }
    case LVM_EDITLABELA:
        return reinterpret_cast<LRESULT>(BeginEdit(window, s, index));
    case LVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(s->edit);
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
        return SetExtendedStyle(window, s, static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return static_cast<LRESULT>(s->exStyle);
    default:
        return ColumnMessage(window, s, message, wParam, lParam);
    }
}

// First stage of the message chain: window, mouse, keyboard and scroll messages. The rest passes
// to ItemMessage. Functions called here may end the view, so a second step in the same case tests
// alive first.
LRESULT ListViewMessage(HWND window, const ViewPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Decoded once for all cases, but a client point only in mouse messages; elsewhere lParam
    // means something else.
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_CREATE:
        MakeHeader(window, s);
        Refresh(window, s);
        return 0;
    case WM_PAINT:
        // A layout put off while the window was hidden is made up for before the items are drawn
        // by it.
        if (s->barsPending)
            Refresh(window, s);
        Paint(window, s);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETREDRAW: {
        // The default handling comes first: it restores WS_VISIBLE, without which Refresh would
        // put the layout off again.
        const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        if (wParam && s->barsPending)
            Refresh(window, s);
        return result;
    }
    case WM_SIZE:
    case WM_STYLECHANGED:
        // Also reached from within UpdateBars, when a bar appears or goes.
        Refresh(window, s);
        return 0;
    case WM_ENABLE:
        Redraw(window);
        return 0;
    case WM_GETDLGCODE:
        // In a dialog, the arrow keys and characters would otherwise be used for moving between
        // controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s->focused = message == WM_SETFOCUS;
        Redraw(window);
        NotifySimple(window, s->focused ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
        // A press, like a key below, is relayed so that the tip showing or waiting is taken away.
        RelayToTip(window, *s, message, p);
        ButtonDown(window, s, p, wParam);
        return 0;
    case WM_MOUSEMOVE:
        InfoTipMove(window, s, p);
        // InfoTipMove may have asked the parent for texts while looking up the item.
        if (s->alive)
            ButtonMove(window, s, p);
        return 0;
    case WM_LBUTTONUP:
        ButtonUp(window, s, p, wParam);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse, so the press is given up and the later release counts as
        // no click.
        s->pressed = false;
        return 0;
    case WM_LBUTTONDBLCLK: {
        KillTimer(window, kEditTimer);
        // The second press selects the item under the pointer as a press does, so a double click
        // acts on the item it is on also when the list changed since its first press (a folder
        // opened by the first click and Enter).
        UINT flags = 0;
        const int index = ItemAt(window, s, p, &flags);
        if (Valid(*s, index) && !(ItemOf(*s, index).state & LVIS_SELECTED) &&
            !Choose(window, s, index, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0))
            return 0;
        NotifySimple(window, NM_DBLCLK);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kEditTimer) {
            KillTimer(window, kEditTimer);
            // Edits the item that has the focus when the timer fires, provided no editor is open.
            if (const int at = FocusedItem(*s); at >= 0 && !s->edit)
                BeginEdit(window, s, at);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_DESTROY:
        // The handle is cleared before the editor is told to forget the view, so an EndEdit
        // arriving later finds nothing to close.
        if (s->edit)
            ForgetLabelEditor(std::exchange(s->edit, nullptr));
        DropTip(*s);
        return 0;
    case WM_RBUTTONDOWN:
        RelayToTip(window, *s, message, p);
        if (GetFocus() != window)
            SetFocus(window);
        // A right press on a selected item keeps the whole selection, so a context menu can apply
        // to several items.
        if (const int index = ItemAt(window, s, p); s->alive && index >= 0 && !(ItemOf(*s, index).state & LVIS_SELECTED))
            Choose(window, s, index, false, false);
        return 0;
    case WM_RBUTTONUP:
        // Unless the parent takes the right click (a nonzero answer), the list asks for its
        // context menu at the pointer.
        if (NotifyActivate(window, s, NM_RCLICK, p, wParam) == 0 && IsWindow(window)) {
            POINT screen = p;
            ClientToScreen(window, &screen);
            SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(screen.x, screen.y));
        }
        return 0;
    case WM_KEYDOWN:
        RelayToTip(window, *s, message, p);
        // F1 is the window's help request, which the list does not take for itself.
        if (wParam == VK_F1)
            return DefWindowProcA(window, message, wParam, lParam);
        KeyDown(window, s, wParam);
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        FrameScroll(window, s, message == WM_HSCROLL ? SB_HORZ : SB_VERT, wParam);
        return 0;
    case WM_MOUSEWHEEL: {
        // Turning the wheel away from the user gives positive notches and scrolls back, hence the
        // subtractions below. Refresh limits the result: at top 2, one notch gives -1 and then 0.
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        if (ViewOf(window) == LVS_LIST)
            s->firstColumn -= notches * kWheelColumns;
        else if (ViewOf(window) == LVS_REPORT)
            s->top -= notches * kWheelRows;
        else
            s->scrollY -= notches * LineStep(window, s, SB_VERT);
        Refresh(window, s);
        return 0;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // Notices are told apart by their sender. The extra test keeps a null sender from matching
        // a header that does not exist.
        if (header && header->hwndFrom == s->header && s->header)
            return HeaderNotice(window, s, header);
        if (header && s->tip && header->hwndFrom == s->tip && header->code == TTN_NEEDTEXTA)
            return InfoTipText(window, s, reinterpret_cast<NMTTDISPINFOA*>(lParam));
        return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_DRAWITEM: {
        // The header's owner-drawn columns are the parent's to draw.
        HWND parent = NotifyTarget(window);
        return parent ? SendMessageA(parent, message, wParam, lParam) : FALSE;
    }
    default:
        return ItemMessage(window, s, message, wParam, lParam);
    }
}

// Connects the view to the shared control procedure, which calls ListViewMessage with the window's
// state. The last function handles a new font: the header gets it too, and the widths measured in
// the old font are dropped before the layout runs again.
LRESULT DispatchWinListView(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlWindowProc<ViewState>(window, message, wParam, lParam, ListViewMessage, NoControlHook{},
                                        [](HWND w, const std::shared_ptr<ViewState>& s, WPARAM wp, LPARAM lp) {
                                            if (s->header)
                                                SendMessageA(s->header, WM_SETFONT, wp, lp);
                                            ForgetWidths(*s);
                                            Refresh(w, s);
                                        });
}

} // namespace

} // namespace lwplatform::controls

namespace lwplatform::detail {

// Stands outside the unnamed namespace so that other source files can refer to it, and passes
// everything on unchanged.
LRESULT CALLBACK ListViewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return lwplatform::controls::DispatchWinListView(window, message, wParam, lParam);
}

} // namespace lwplatform::detail
