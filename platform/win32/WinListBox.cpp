// The "ListBox" class (single, multiple and extended selection, owner-drawn fixed items, a
// horizontal extent) and the drop-down list of combo boxes ("ComboLBox"), which is the same list
// in a top-level popup that tells its combo box what the user chose.
#include "platform/win32/WinControlInternal.h"

#include <vector>

namespace lwplatform::controls {

namespace {

constexpr int kWheelLinesWinListBox = 3;
// Upper limit for a row height from either source, the owner's answer to WM_MEASUREITEM or
// LB_SETITEMHEIGHT. Both also refuse heights below 1, so a stored height other than 0 lies in
// 1..255.
constexpr int kMaxItemHeight = 255;
constexpr int kTextIndent = 2;
constexpr int kHorizontalLine = 8;

// One row of the list. The selected flag counts only in lists with LBS_MULTIPLESEL or
// LBS_EXTENDEDSEL; a single-selection list is described by ListState::current alone, and
// IsSelected chooses between the two.
struct Item {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false; // lists of several selected items
};

// Per-window state that the message handlers share. The indexes current and anchor use -1 for none
// and must be shifted or cut whenever items come or go: InsertAt and LB_DELETESTRING shift them,
// and Changed then brings them and top back into range. Scrolling goes through SetTop and SetLeft,
// which hold the limits and keep the frame bars in step.
struct ListState : ControlState {
    std::vector<Item> items;
    int current = -1; // the selected item; the caret item of a list of several selected items
    int anchor = -1;  // where Shift extends an extended selection from
    int extent = 0;   // LB_SETHORIZONTALEXTENT
    int left = 0;     // pixels scrolled sideways
    bool measured = false; // the owner answered WM_MEASUREITEM (or LB_SETITEMHEIGHT came)
    int top = 0;
    int itemHeight = 0; // 0: the font's line height
    bool focused = false;
    bool tracking = false; // the left button is held on the list
    HWND combo = nullptr;  // the combo box of a drop-down list
    bool hasBar = false;   // made with WS_VSCROLL: the frame bar follows the items
    bool hasHorzBar = false; // made with WS_HSCROLL: the frame bar follows the extent
};

using ListPtr = std::shared_ptr<ListState>;

// The count as a signed int, so that "Count(s) - 1" is -1 for an empty list instead of wrapping
// round as an unsigned size would. The range checks and clamps below rely on that.
int Count(const ListState& s)
{
    return static_cast<int>(s.items.size());
}

bool Multiple(HWND window)
{
    return (StyleOf(window) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// The owner-draw styles count whenever they are set, also when added after creation. A combo
// box's list is drawn by the combo box's owner when the combo box has them.
bool OwnerDrawn(HWND window, const ListState& s)
{
    if (s.combo)
        return (StyleOf(s.combo) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
    return (StyleOf(window) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

// Who owner-drawn items are measured and drawn for: the list, or the combo box it drops from.
struct DrawnFor {
    UINT type;
    HWND control;
    HWND owner;
};

DrawnFor DrawnForOf(HWND window, const ListState& s)
{
    if (s.combo)
        return DrawnFor{ODT_COMBOBOX, s.combo, NotifyTarget(s.combo)};
    return DrawnFor{ODT_LISTBOX, window, NotifyTarget(window)};
}

// Row height in pixels. The fallback is worked out from the current font at each call, so it
// follows the font for as long as no fixed height is stored. ItemAt, VisibleItems and
// FitIntegralHeight divide by this value.
int ItemHeight(const ListState& s)
{
    return s.itemHeight > 0 ? s.itemHeight : LineHeightOf(FontOf(s));
}

// Counts whole rows only: a client area 100 pixels high with rows of 16 gives 6, and the 4 pixels
// left over are not counted. The minimum of 1 keeps page scrolling and ShowItem working in a list
// lower than one row.
int VisibleItems(HWND window, const ListState& s)
{
    RECT client{};
    GetClientRect(window, &client);
    return std::max(1, static_cast<int>(client.bottom / ItemHeight(s)));
}

void UpdateScrollBar(HWND window, const ListState& s)
{
    if (!s.hasBar)
        return;
    // The range ends at the last index and the page is the number of whole rows, so the bar's
    // furthest position equals the limit in SetTop. With 20 items and 6 visible the range is
    // 0..19, the page 6 and the last position 14.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, Count(s) - 1),
                    static_cast<UINT>(VisibleItems(window, s)), s.top, 0};
    if (StyleOf(window) & LBS_DISABLENOSCROLL)
        info.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(window, SB_VERT, &info, TRUE);
}

int ClientWidth(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    return client.right;
}

// Also pulls the scrolled offset back into range, since a smaller extent or a wider window lowers
// the limit: extent 300 in a client width of 200 allows 0..100. Without a frame bar it returns
// before that, and SetLeft does the clamping instead.
void UpdateHorizontalBar(HWND window, ListState& s)
{
    if (!s.hasHorzBar)
        return;
    const int width = ClientWidth(window);
    s.left = std::clamp(s.left, 0, std::max(0, s.extent - width));
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, s.extent - 1),
                    static_cast<UINT>(std::max(0, width)), s.left, 0};
    SetScrollInfo(window, SB_HORZ, &info, TRUE);
}

// Callers may pass any offset, even a negative one or the whole extent, because it is clamped
// here. Nothing is redrawn when the clamped value is the current one, so a caller that changed
// something else must redraw by itself.
void SetLeft(HWND window, ListState& s, int left)
{
    left = std::clamp(left, 0, std::max(0, s.extent - ClientWidth(window)));
    if (left == s.left)
        return;
    s.left = left;
    UpdateHorizontalBar(window, s);
    Redraw(window);
}

// Asks the owner of an owner-drawn list for the item height, once.
void EnsureMeasured(HWND window, ListState& s)
{
    // A list that is not owner-drawn leaves the flag unset, so an owner-draw style added later
    // still gets its question.
    if (s.measured || !OwnerDrawn(window, s))
        return;
    // Set before the message goes out: if the owner's handler asks for the item height or causes a
    // paint, the nested call returns at once instead of sending WM_MEASUREITEM again.
    s.measured = true;
    const DrawnFor drawn = DrawnForOf(window, s);
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = drawn.type;
    mis.CtlID = static_cast<UINT>(GetDlgCtrlID(drawn.control));
    // The owner finds the present row height filled in. If it leaves the field alone, that height
    // is stored below as the fixed one and no longer follows the font.
    mis.itemHeight = static_cast<UINT>(ItemHeight(s));
    mis.itemWidth = static_cast<UINT>(ClientWidth(drawn.control));
    mis.itemData = s.items.empty() ? 0 : s.items.front().data;
    if (drawn.owner)
        SendMessageA(drawn.owner, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    // An answer of 0 or above 255 is ignored. A height already stored is kept too, so an
    // LB_SETITEMHEIGHT sent by the owner while it handles the message wins over the value in the
    // structure.
    if (mis.itemHeight > 0 && mis.itemHeight <= static_cast<UINT>(kMaxItemHeight) && s.itemHeight == 0)
        s.itemHeight = static_cast<int>(mis.itemHeight);
}

// Every vertical scroll ends here. The limit lets the last item reach the bottom row but not go
// above it: 20 items with 6 visible allow a top of 0..14, and a list that fits entirely stays at
// 0.
void SetTop(HWND window, ListState& s, int top)
{
    const int last = std::max(0, Count(s) - VisibleItems(window, s));
    top = std::clamp(top, 0, last);
    if (top == s.top)
        return;
    s.top = top;
    UpdateScrollBar(window, s);
    Redraw(window);
}

// Scrolls by the least amount that brings the item fully into view. With top 0 and 5 visible rows,
// index 7 gives top 3, so rows 3..7 show and the item is at the bottom. A negative index means no
// item and leaves the view alone.
void ShowItem(HWND window, ListState& s, int index)
{
    if (index < 0)
        return;
    const int visible = VisibleItems(window, s);
    if (index < s.top)
        SetTop(window, s, index);
    else if (index >= s.top + visible)
        SetTop(window, s, index - visible + 1);
}

// To be called after the items or the row height change. In an emptied list current and anchor
// become -1. The bar and the redraw are repeated after SetTop because that returns early when top
// stays the same, although the range, the page or the rows may differ.
void Changed(HWND window, ListState& s)
{
    s.current = std::min(s.current, Count(s) - 1);
    s.anchor = std::min(s.anchor, Count(s) - 1);
    SetTop(window, s, s.top);
    UpdateScrollBar(window, s);
    Redraw(window);
}

// Selects an item; the user's changes notify (LBN_SELCHANGE with LBS_NOTIFY).
void Select(HWND window, const ListPtr& s, int index, bool user)
{
    index = Count(*s) ? std::clamp(index, -1, Count(*s) - 1) : -1;
    // Runs before the test for an unchanged index, so choosing the current item again still
    // scrolls it back into view.
    ShowItem(window, *s, index);
    if (index == s->current)
        return;
    s->current = index;
    Redraw(window);
    // A drop-down list sends no LBN_SELCHANGE from here; its result reaches the combo box through
    // ComboListEnded.
    if (user && !s->combo && (StyleOf(window) & LBS_NOTIFY))
        NotifyCommand(window, LBN_SELCHANGE);
}

// Sets the selected flags of a list of several selected items; whether any changed.
bool SetSelected(ListState& s, int first, int last, bool on)
{
    bool changed = false;
    // Cutting the range to the list lets callers pass empty or outlying ranges such as 0..-1, for
    // which the loop does not run.
    first = std::max(first, 0);
    last = std::min(last, Count(s) - 1);
    for (int i = first; i <= last; ++i) {
        Item& item = s.items[static_cast<std::size_t>(i)];
        changed |= item.selected != on;
        item.selected = on;
    }
    return changed;
}

// Selects exactly the items from `first` to `last` (either order); whether any changed.
bool SelectOnly(ListState& s, int first, int last)
{
    if (first > last)
        std::swap(first, last);
    // Three neighbouring ranges cover the whole list. For 10 items and the range 3..6 it clears
    // 0..2, sets 3..6 and clears 7..9. With -1 for both ends the first two are empty and the third
    // clears every item. The "|=" runs each call whatever the earlier ones returned.
    bool changed = SetSelected(s, 0, first - 1, false);
    changed |= SetSelected(s, first, last, true);
    changed |= SetSelected(s, last + 1, Count(s) - 1, false);
    return changed;
}

// One user action on a list of several selected items: the caret moves to `index` and the
// selection changes as `change` does; LBN_SELCHANGE once when anything changed.
void UserMultiAction(HWND window, const ListPtr& s, int index, const std::function<bool(ListState&)>& change)
{
    if (Count(*s) == 0)
        return;
    index = std::clamp(index, 0, Count(*s) - 1);
    ShowItem(window, *s, index);
    const bool caretMoved = index != s->current;
    // The caret must move before `change` runs, because the callback reads the item to act on from
    // current.
    s->current = index;
    const bool changed = change(*s);
    if (changed || caretMoved)
        Redraw(window);
    // The notification comes last, when caret, flags and redraw request are all in place, so an
    // owner that queries the list from its handler sees the finished selection. A caret move alone
    // does not notify.
    if (changed && (StyleOf(window) & LBS_NOTIFY))
        NotifyCommand(window, LBN_SELCHANGE);
}

// A click (or a key's move) on an item of a list of several selected items.
void MultiSelectAt(HWND window, const ListPtr& s, int index, bool shift, bool control, bool moveOnly)
{
    const bool extended = (StyleOf(window) & LBS_EXTENDEDSEL) != 0;
    UserMultiAction(window, s, index, [&](ListState& st) {
        const int at = st.current;
        // With LBS_MULTIPLESEL alone each click toggles its item and leaves the others as they
        // are, while a key's move shifts only the caret.
        if (!extended)
            return moveOnly ? false : SetSelected(st, at, at, !st.items[static_cast<std::size_t>(at)].selected);
        // Shift works from the anchor and does not move it, so the range can grow and shrink. With
        // anchor 2, Shift and a click on 5 select exactly 2..5, and a following one on 1 selects
        // exactly 1..2. With Control as well, the range is added to what is already selected.
        if (shift) {
            if (st.anchor < 0)
                st.anchor = at;
            if (!control)
                return SelectOnly(st, st.anchor, at);
            return SetSelected(st, std::min(st.anchor, at), std::max(st.anchor, at), true);
        }
        // Control with an arrow key walks the caret through the list without touching selection or
        // anchor; Control with the space bar can then toggle the item reached.
        if (moveOnly && control)
            return false;
        st.anchor = at;
        if (control)
            return SetSelected(st, at, at, !st.items[static_cast<std::size_t>(at)].selected);
        return SelectOnly(st, at, at);
    });
}

bool IsSelected(const ListState& s, HWND window, int i)
{
    return Multiple(window) ? s.items[static_cast<std::size_t>(i)].selected : i == s.current;
}

// Inserts before `index`, or at the end when the index is negative or past the end, and returns
// the place used. A null text is stored as an empty one. Current and anchor move along with their
// items: with current 2, an insertion at 1 or at 2 makes it 3, so the same item stays selected.
int InsertAt(HWND window, ListState& s, int index, const char* text)
{
    Item item;
    item.text = text ? text : "";
    if (index < 0 || index > Count(s))
        index = Count(s);
    s.items.insert(s.items.begin() + index, std::move(item));
    if (s.current >= index)
        ++s.current;
    if (s.anchor >= index)
        ++s.anchor;
    Changed(window, s);
    return index;
}

// Walks to the first item that sorts after the text, ignoring case, so equal texts keep the order
// in which they were added. Adding "b" to "a", "b", "c" gives 2. The result is a sorted place only
// if the list is in order already, which LB_INSERTSTRING does not ensure.
int SortedIndex(const ListState& s, const char* text)
{
    const std::string key = text ? text : "";
    int index = 0;
    while (index < Count(s) && CompareNoCase(s.items[static_cast<std::size_t>(index)].text, key) <= 0)
        ++index;
    return index;
}

// Compares whole texts without regard to case, starting after `start` and wrapping, so `start`
// itself is tried last. With 3 items and start 1 the order is 2, 0, 1. A start of -1 or beyond the
// end begins at item 0; an empty list never enters the loop, so there is no division by zero.
int FindExact(const ListState& s, int start, const char* text)
{
    const std::string key = text ? text : "";
    const int n = Count(s);
    const int from = start < 0 || start >= n ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (from + k) % n;
        if (CompareNoCase(s.items[static_cast<std::size_t>(i)].text, key) == 0)
            return i;
    }
    return LB_ERR;
}

// The next item after the selection whose text starts with the letter (wrapping).
int FindByLetter(const ListState& s, unsigned letter)
{
    const std::string prefix = Utf8OfChar(letter);
    const int n = Count(s);
    for (int k = 1; k <= n && !prefix.empty(); ++k) {
        // Adding n keeps the sum from going negative when nothing is selected: current -1 with 3
        // items starts at (-1 + 1 + 3) % 3 = 0. At k equal to n the search is back at the current
        // item, which is thus found when no other one matches.
        const int i = (s.current + k + n) % n;
        if (StartsWithNoCase(s.items[static_cast<std::size_t>(i)].text, prefix))
            return i;
    }
    return -1;
}

// The item under a point in client coordinates, or -1 outside the client area and in the blank
// space below the last item. With top 3 and rows of 16, y = 40 is row 2 and gives item 5.
int ItemAt(HWND window, const ListState& s, POINT p)
{
    RECT client{};
    GetClientRect(window, &client);
    if (p.x < 0 || p.x >= client.right || p.y < 0 || p.y >= client.bottom)
        return -1;
    const int index = s.top + p.y / ItemHeight(s);
    return index < Count(s) ? index : -1;
}

// The item nearest to a point (above the list: the first shown, below: the last shown).
int NearestItem(const ListState& s, POINT p)
{
    if (Count(s) == 0)
        return -1;
    // Integer division rounds toward zero, so -5 / 16 would give row 0. The explicit -1 names the
    // item just above the top one, and a drag above the list therefore scrolls it upward as the
    // mouse moves.
    const int row = p.y < 0 ? -1 : p.y / ItemHeight(s);
    return std::clamp(s.top + row, 0, Count(s) - 1);
}

// Each visible item drawn by the owner (WM_DRAWITEM, ODT_LISTBOX or ODT_COMBOBOX) with its state
// and data.
void PaintOwnerDrawn(HWND window, const ListPtr& s, HDC dc, const RECT& client)
{
    const int height = ItemHeight(*s);
    const DrawnFor drawn = DrawnForOf(window, *s);
    const UINT id = static_cast<UINT>(GetDlgCtrlID(drawn.control));
    const UINT disabled = Enabled(drawn.control) ? 0u : ODS_DISABLED;
    // The owner's WM_DRAWITEM handler may remove items or destroy the list, so the state and the
    // count are tested again before each row.
    for (int i = s->top; s->alive && i < Count(*s) && (i - s->top) * height < client.bottom; ++i) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = drawn.type;
        dis.CtlID = id;
        dis.itemID = static_cast<UINT>(i);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (IsSelected(*s, window, i) ? ODS_SELECTED : 0u) |
                        (i == s->current && s->focused ? ODS_FOCUS : 0u) | disabled;
        dis.hwndItem = drawn.control;
        dis.hDC = dc;
        // The row is shifted left by the scrolled offset and spans the wider of client area and
        // extent. Client width 200, extent 300 and offset 50 give -50..250.
        dis.rcItem = RECT{-s->left, (i - s->top) * height, std::max(client.right, s->extent) - s->left,
                          (i - s->top + 1) * height};
        dis.itemData = s->items[static_cast<std::size_t>(i)].data;
        if (drawn.owner)
            SendMessageA(drawn.owner, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&dis));
    }
}

void Paint(HWND window, const ListPtr& s)
{
    // Done before painting starts, since the rows can't be placed until the height is known. The
    // message it sends runs the owner's code, hence the test that the list still exists.
    EnsureMeasured(window, *s);
    if (!s->alive)
        return;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    // Font, text colour and background mode are changed below; each way out after this point
    // restores the saved state and then calls EndPaint.
    const int saved = SaveDC(dc);
    SelectObject(dc, FontOf(*s));
    // For a drop-down list the colours are asked for in the name of the combo box, as with
    // measuring and drawing of owner-drawn items.
    HWND asked = s->combo ? s->combo : window;
    HBRUSH brush = ControlColors(asked, dc, WM_CTLCOLORLISTBOX);
    if (!s->alive || !IsWindow(window)) {
        RestoreDC(dc, saved);
        EndPaint(window, &ps);
        return;
    }
    // The whole background is filled here, and so WM_ERASEBKGND only reports itself done.
    FillRect(dc, &client, brush);
    if (OwnerDrawn(window, *s)) {
        PaintOwnerDrawn(window, s, dc, client);
        RestoreDC(dc, saved);
        EndPaint(window, &ps);
        return;
    }
    // Taken after ControlColors, so a text colour set on the device context meanwhile is used, and
    // before the loop, which overwrites it for selected rows.
    const COLORREF text = Enabled(window) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    SetBkMode(dc, TRANSPARENT);
    const int height = ItemHeight(*s);
    const int width = std::max(client.right, s->extent);
    for (int i = s->top; i < Count(*s) && (i - s->top) * height < client.bottom; ++i) {
        RECT row{-s->left, (i - s->top) * height, width - s->left, (i - s->top + 1) * height};
        const bool selected = IsSelected(*s, window, i);
        if (selected) {
            FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(dc, text);
        }
        RECT label = row;
        label.left += kTextIndent;
        const std::string& t = s->items[static_cast<std::size_t>(i)].text;
        DrawTextA(dc, t.c_str(), static_cast<int>(t.size()), &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (i == s->current && s->focused && !s->combo) {
            // The focus rectangle spans the visible width and does not move with the sideways
            // offset, so both of its ends stay in sight.
            RECT focus{0, row.top, client.right, row.bottom};
            DrawFocusRect(dc, &focus);
        }
    }
    RestoreDC(dc, saved);
    EndPaint(window, &ps);
}

// The thumb position of a scroll message: a scroll-bar control sending it (lParam) gives it in the
// high word, the list's own bar in its tracking position.
int ThumbOfListScroll(HWND window, int bar, WPARAM wParam, LPARAM lParam)
{
    if (lParam)
        return HIWORD(wParam);
    // The tracking position is a full int, while the high word of wParam holds 16 bits and could
    // not express a position above 65535.
    SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    GetScrollInfo(window, bar, &info);
    return info.nTrackPos;
}

void HorizontalScroll(HWND window, ListState& s, WPARAM wParam, LPARAM lParam)
{
    const int page = ClientWidth(window);
    switch (LOWORD(wParam)) {
    case SB_LINELEFT: SetLeft(window, s, s.left - kHorizontalLine); break;
    case SB_LINERIGHT: SetLeft(window, s, s.left + kHorizontalLine); break;
    case SB_PAGELEFT: SetLeft(window, s, s.left - page); break;
    case SB_PAGERIGHT: SetLeft(window, s, s.left + page); break;
    case SB_LEFT: SetLeft(window, s, 0); break;
    // The extent lies past the furthest offset on purpose; SetLeft cuts it to the limit, as SetTop
    // does with the item count for SB_BOTTOM.
    case SB_RIGHT: SetLeft(window, s, s.extent); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: SetLeft(window, s, ThumbOfListScroll(window, SB_HORZ, wParam, lParam)); break;
    default: break;
    }
}

void VerticalScroll(HWND window, ListState& s, WPARAM wParam, LPARAM lParam)
{
    const int page = VisibleItems(window, s);
    switch (LOWORD(wParam)) {
    case SB_LINEUP: SetTop(window, s, s.top - 1); break;
    case SB_LINEDOWN: SetTop(window, s, s.top + 1); break;
    case SB_PAGEUP: SetTop(window, s, s.top - page); break;
    case SB_PAGEDOWN: SetTop(window, s, s.top + page); break;
    case SB_TOP: SetTop(window, s, 0); break;
    case SB_BOTTOM: SetTop(window, s, Count(s)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: SetTop(window, s, ThumbOfListScroll(window, SB_VERT, wParam, lParam)); break;
    default: break;
    }
}

// The item a navigation key moves to, or -2 for a key that is none.
int KeyTarget(HWND window, const ListState& s, WPARAM key)
{
    const int page = VisibleItems(window, s);
    const int at = s.current;
    switch (key) {
    case VK_UP: case VK_LEFT: return at < 0 ? 0 : at - 1;
    case VK_DOWN: case VK_RIGHT: return at + 1;
    case VK_PRIOR: return at < 0 ? 0 : at - std::max(1, page - 1);
    // A page step is one less than the visible rows, so one row of the old page stays in view:
    // with 6 visible rows, item 0 leads to item 5. The step is at least 1, and no selection counts
    // as item 0.
    case VK_NEXT: return std::max(0, at) + std::max(1, page - 1);
    case VK_HOME: return 0;
    case VK_END: return Count(s) - 1;
    default: return -2;
    }
}

// The integral height: a list box shows whole items unless LBS_NOINTEGRALHEIGHT.
void FitIntegralHeight(HWND window, const ListState& s, WINDOWPOS& pos)
{
    if ((pos.flags & SWP_NOSIZE) || (StyleOf(window) & LBS_NOINTEGRALHEIGHT) || s.combo)
        return;
    RECT window_{};
    RECT client{};
    GetWindowRect(window, &window_);
    GetClientRect(window, &client);
    // Everything outside the client area, borders and scroll bar alike, which must be kept apart
    // from the part that is rounded.
    const int frame = (window_.bottom - window_.top) - client.bottom;
    const int height = ItemHeight(s);
    const int inside = pos.cy - frame;
    // Rounds down to whole rows. A requested height of 100 with a frame of 4 leaves 96; rows of 15
    // fit 6 times, so the window becomes 94 high. A client height of one row or less is left as
    // asked, so the list is not rounded to nothing.
    if (inside > height)
        pos.cy = frame + inside / height * height;
}

// Declared early because the handlers form a chain: InputMessage takes focus, mouse and keys and
// passes the rest to ItemMessage, which handles the items and passes the rest to ListMessage,
// which ends in DefWindowProcA.
LRESULT ListMessage(HWND window, const ListPtr& s, UINT message, WPARAM wParam, LPARAM lParam);

LRESULT Mouse(HWND window, const ListPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_LBUTTONDOWN:
        if (GetFocus() != window)
            SetFocus(window);
        // Moving the focus notifies owners, whose code may destroy this list, so nothing more is
        // done with the window in that case.
        if (!s->alive)
            return 0;
        s->tracking = true;
        SetCapture(window);
        if (const int index = ItemAt(window, *s, p); index >= 0) {
            if (Multiple(window))
                MultiSelectAt(window, s, index, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, false);
            else
                Select(window, s, index, true);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (!s->tracking || GetCapture() != window)
            return 0;
        // A drag extends an extended selection from the anchor; a multiple selection stays.
        if (!Multiple(window))
            Select(window, s, NearestItem(*s, p), true);
        else if ((StyleOf(window) & LBS_EXTENDEDSEL) && NearestItem(*s, p) != s->current)
            MultiSelectAt(window, s, NearestItem(*s, p), true, (wParam & MK_CONTROL) != 0, false);
        return 0;
    case WM_LBUTTONUP:
        if (s->tracking) {
            // Cleared before the capture is released, because ReleaseCapture brings
            // WM_CAPTURECHANGED back to this window.
            s->tracking = false;
            if (GetCapture() == window)
                ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK: {
        const int index = ItemAt(window, *s, p);
        if (index < 0)
            return 0;
        // A list of several selected items is left as it is, so the second press of a double click
        // does not toggle the item back.
        if (!Multiple(window))
            Select(window, s, index, true);
        // Select may just have sent LBN_SELCHANGE, and the owner may have destroyed the list in
        // answer to it.
        if (s->alive && (StyleOf(window) & LBS_NOTIFY))
            NotifyCommand(window, LBN_DBLCLK);
        return 0;
    }
    default:
        return 0;
    }
}

// The drop-down list of a combo box: the pointer highlights, a release on an item chooses, a
// press outside the list closes it.
LRESULT ComboMouse(HWND window, const ListPtr& s, UINT message, LPARAM lParam)
{
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const int index = ItemAt(window, *s, p);
    switch (message) {
    case WM_MOUSEMOVE:
        // Passing over blank space or out of the list keeps the last highlighted item.
        if (index >= 0)
            Select(window, s, index, false);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (index < 0) {
            RECT client{};
            GetClientRect(window, &client);
            // A press in the blank space below the last item is inside the client area and does
            // nothing; one outside the client area closes the list without a choice.
            if (!PtInRect(&client, p))
                ComboListEnded(s->combo, false);
            return 0;
        }
        s->tracking = true;
        Select(window, s, index, false);
        return 0;
    case WM_LBUTTONUP:
        // Only a release on an item chooses. Elsewhere the list stays open, so the release of the
        // press that opened it need not land on an item.
        if (index >= 0) {
            Select(window, s, index, false);
            ComboListEnded(s->combo, true);
        }
        return 0;
    default:
        return 0;
    }
}

LRESULT ItemMessage(HWND window, const ListPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int index = static_cast<int>(wParam);
    // Worked out for each message but used only by those whose wParam is an item index.
    const bool valid = index >= 0 && index < Count(*s);
    switch (message) {
    case LB_ADDSTRING:
        return InsertAt(window, *s, (StyleOf(window) & LBS_SORT) ? SortedIndex(*s, reinterpret_cast<LPCSTR>(lParam))
                                                                   : Count(*s),
                        reinterpret_cast<LPCSTR>(lParam));
    case LB_INSERTSTRING:
        // One past the last item is allowed and appends; a negative index passes as well, and
        // InsertAt puts the text at the end.
        if (index > Count(*s))
            return LB_ERR;
        return InsertAt(window, *s, index, reinterpret_cast<LPCSTR>(lParam));
    case LB_DELETESTRING:
        if (!valid)
            return LB_ERR;
        s->items.erase(s->items.begin() + index);
        // In a single-selection list, deleting the selected item leaves no selection. In a list of
        // several, the caret goes to the item that takes the place, or to the new last one:
        // deleting item 4 of 5 gives 3. Deleting an item before the current one lowers the index
        // so that it still names the same item.
        if (s->current == index)
            s->current = Multiple(window) ? std::min(index, Count(*s) - 1) : -1;
        else if (s->current > index)
            --s->current;
        if (s->anchor > index)
            --s->anchor;
        else if (s->anchor == index)
            s->anchor = -1;
        Changed(window, *s);
        return Count(*s);
    case LB_RESETCONTENT:
        // Extent, sideways offset and row height survive a reset.
        s->items.clear();
        s->current = -1;
        s->anchor = -1;
        s->top = 0;
        Changed(window, *s);
        return 0;
    case LB_GETCOUNT:
        return Count(*s);
    case LB_GETTEXT: {
        if (!valid || !lParam)
            return LB_ERR;
        const std::string& text = s->items[static_cast<std::size_t>(index)].text;
        // Copies the closing zero too, so the caller's buffer needs one byte more than
        // LB_GETTEXTLEN reports: "abc" writes 4 bytes and returns 3.
        std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(text.size());
    }
    case LB_GETTEXTLEN:
        return valid ? static_cast<LRESULT>(s->items[static_cast<std::size_t>(index)].text.size()) : LB_ERR;
    case LB_GETITEMDATA:
        return valid ? static_cast<LRESULT>(s->items[static_cast<std::size_t>(index)].data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid)
            return LB_ERR;
        s->items[static_cast<std::size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
        return LB_OKAY;
    case LB_FINDSTRINGEXACT:
        return FindExact(*s, index, reinterpret_cast<LPCSTR>(lParam));
    case LB_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!valid || !r)
            return LB_ERR;
        RECT client{};
        GetClientRect(window, &client);
        // The rectangle is given for items scrolled out of view as well. With top 3 and rows of
        // 16, item 1 lies at -32..-16.
        const int h = ItemHeight(*s);
        *r = RECT{0, (index - s->top) * h, client.right, (index - s->top + 1) * h};
        return LB_OKAY;
    }
    default:
        return ListMessage(window, s, message, wParam, lParam);
    }
}

// LB_SETSEL: one item or all (-1); no notification.
LRESULT SetSelection(HWND window, ListState& s, bool on, int index)
{
    if (!Multiple(window) || index < -1 || index >= Count(s))
        return LB_ERR;
    const bool changed = index < 0 ? SetSelected(s, 0, Count(s) - 1, on) : SetSelected(s, index, index, on);
    // Setting or clearing all items (-1) leaves caret and anchor where they are; naming one item
    // moves both to it, as a click would.
    if (index >= 0) {
        s.current = index;
        s.anchor = index;
    }
    if (changed || index >= 0)
        Redraw(window);
    return LB_OKAY;
}

// LB_GETSELITEMS: the indexes of the selected items, at most `room` of them; how many written.
LRESULT SelectedItems(HWND window, const ListState& s, int room, int* out)
{
    if (!Multiple(window))
        return LB_ERR;
    if (!out || room <= 0)
        return 0;
    int written = 0;
    for (int i = 0; i < Count(s) && written < room; ++i)
        if (s.items[static_cast<std::size_t>(i)].selected)
            out[written++] = i;
    return written;
}

LRESULT ListMessage(HWND window, const ListPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int index = static_cast<int>(wParam);
    switch (message) {
    case LB_GETCURSEL:
        return s->current;
    case LB_SETCURSEL:
        if (index >= Count(*s))
            return LB_ERR;
        if (Multiple(window)) {
            // Index -1 clears every flag and drops caret and anchor; the answer is then LB_ERR
            // although the call did its work.
            SelectOnly(*s, index, index);
            s->current = s->anchor = index;
            ShowItem(window, *s, index);
            Redraw(window);
            return index < 0 ? LB_ERR : index;
        }
        Select(window, s, index, false);
        return index < 0 ? LB_ERR : index;
    case LB_GETSEL:
        if (index < 0 || index >= Count(*s))
            return LB_ERR;
        return IsSelected(*s, window, index) ? 1 : 0;
    case LB_SETSEL:
        return SetSelection(window, *s, wParam != 0, static_cast<int>(lParam));
    case LB_GETSELCOUNT:
        if (!Multiple(window))
            return LB_ERR;
        return std::count_if(s->items.begin(), s->items.end(), [](const Item& i) { return i.selected; });
    case LB_GETSELITEMS:
        return SelectedItems(window, *s, static_cast<int>(wParam), reinterpret_cast<int*>(lParam));
    case LB_GETCARETINDEX:
        return s->current;
    case LB_SETCARETINDEX:
        if (index < 0 || index >= Count(*s))
            return LB_ERR;
        if (!Multiple(window)) {
            Select(window, s, index, false);
            return LB_OKAY;
        }
        s->current = index;
        ShowItem(window, *s, index);
        Redraw(window);
        return LB_OKAY;
    case LB_SETHORIZONTALEXTENT:
        s->extent = std::max(0, static_cast<int>(wParam));
        UpdateHorizontalBar(window, *s);
        // With a frame bar the offset is already in range by now and this does nothing, hence the
        // separate redraw. Without one, this is the call that limits the offset.
        SetLeft(window, *s, s->left);
        Redraw(window);
        return 0;
    case LB_GETHORIZONTALEXTENT:
        return s->extent;
    case LB_GETTOPINDEX:
        return s->top;
    case LB_SETTOPINDEX:
        // Index 0 is accepted for an empty list too, where it changes nothing.
        if (index < 0 || index >= std::max(1, Count(*s)))
            return LB_ERR;
        SetTop(window, *s, index);
        return LB_OKAY;
    case LB_SETITEMHEIGHT: {
        const int height = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        if (height <= 0 || height > kMaxItemHeight)
            return LB_ERR;
        s->itemHeight = height;
        // An explicit height settles the matter: EnsureMeasured will not ask the owner afterwards.
        s->measured = true;
        Changed(window, *s);
        return LB_OKAY;
    }
    case LB_GETITEMHEIGHT:
        // The owner may be asked here before the first paint, so that the caller gets the height
        // the rows will really have.
        EnsureMeasured(window, *s);
        return ItemHeight(*s);
    case WM_GETDLGCODE:
        // Tells a dialog to leave arrow keys and characters to the list rather than use them to
        // move between controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(window, s);
        return 0;
    case WM_CREATE:
        // Whole items from the start (creation sends no WM_WINDOWPOSCHANGING).
        if (!(StyleOf(window) & LBS_NOINTEGRALHEIGHT) && !s->combo) {
            RECT r{};
            GetWindowRect(window, &r);
            // Setting the size the window already has sends WM_WINDOWPOSCHANGING, through which
            // FitIntegralHeight rounds it.
            SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_SIZE:
        // A taller window shows more rows and so lowers the furthest top. The bars are updated
        // separately, since their page changes even when top and offset do not.
        SetTop(window, *s, s->top);
        UpdateScrollBar(window, *s);
        UpdateHorizontalBar(window, *s);
        Redraw(window);
        return 0;
    case WM_WINDOWPOSCHANGING:
        if (auto* pos = reinterpret_cast<WINDOWPOS*>(lParam))
            FitIntegralHeight(window, *s, *pos);
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_ENABLE:
        Redraw(window);
        return 0;
    case WM_VSCROLL:
        VerticalScroll(window, *s, wParam, lParam);
        return 0;
    case WM_HSCROLL:
        HorizontalScroll(window, *s, wParam, lParam);
        return 0;
    case WM_MOUSEWHEEL:
        // A positive delta means away from the user and scrolls up: one notch of 120 lowers top by
        // 3, and -120 raises it by 3.
        SetTop(window, *s, s->top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * kWheelLinesWinListBox);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT InputMessage(HWND window, const ListPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s->focused = message == WM_SETFOCUS;
        Redraw(window);
        if (StyleOf(window) & LBS_NOTIFY)
            NotifyCommand(window, s->focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    case WM_CAPTURECHANGED:
        s->tracking = false;
        // Losing the capture closes a drop-down list without a choice, for instance when another
        // window takes the mouse. The list does not report this when the capture comes to itself
        // or when it is already hidden.
        if (s->combo && reinterpret_cast<HWND>(lParam) != window && IsWindowVisible(window))
            ComboListEnded(s->combo, false);
        return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE: case WM_LBUTTONUP:
        return s->combo ? ComboMouse(window, s, message, lParam) : Mouse(window, s, message, wParam, lParam);
    case WM_KEYDOWN: {
        if (wParam == VK_SPACE && Multiple(window) && s->current >= 0) {
            const bool extended = (StyleOf(window) & LBS_EXTENDEDSEL) != 0;
            // With LBS_MULTIPLESEL alone the space bar toggles the caret item. In an extended list
            // plain space selects only that item, Control toggles it, and Shift selects from the
            // anchor to it.
            MultiSelectAt(window, s, s->current, extended && ShiftDown(), !extended || ControlDown(), false);
            return 0;
        }
        const int target = KeyTarget(window, *s, wParam);
        if (target == -2 || Count(*s) == 0)
            return DefWindowProcA(window, message, wParam, lParam);
        if (Multiple(window))
            MultiSelectAt(window, s, target, ShiftDown(), ControlDown(), true);
        else
            Select(window, s, target, true);
        return 0;
    }
    case WM_CHAR:
        // WM_KEYDOWN has dealt with the space already; searching for an item that starts with one
        // would move the caret away.
        if (wParam == ' ' && Multiple(window))
            return 0;
        if (const int found = FindByLetter(*s, static_cast<unsigned>(wParam)); found >= 0) {
            if (Multiple(window))
                MultiSelectAt(window, s, found, false, false, true);
            else
                Select(window, s, found, true);
        }
        return 0;
    case WM_MOUSEACTIVATE:
        // A click on the popup must not activate it, so that the window holding the combo box
        // stays the active one.
        return s->combo ? MA_NOACTIVATE : DefWindowProcA(window, message, wParam, lParam);
    default:
        return ItemMessage(window, s, message, wParam, lParam);
    }
}

// Joins both window classes to the same handlers. At creation the state takes the combo box's
// handle from lpCreateParams and notes which bars the window was made with. The bar flags are read
// only then, so a scroll style added later does not make the update methods drive a bar.
LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool comboList)
{
    return ControlWindowProc<ListState>(
        window, message, wParam, lParam, InputMessage,
        [comboList](HWND w, ListState& s, LPARAM lp) {
            if (comboList) {
                const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
                s.combo = cs ? static_cast<HWND>(cs->lpCreateParams) : nullptr;
            }
            s.hasBar = (StyleOf(w) & WS_VSCROLL) != 0;
            s.hasHorzBar = (StyleOf(w) & WS_HSCROLL) != 0;
        },
        [](HWND w, const std::shared_ptr<ListState>& s, WPARAM, LPARAM) { Changed(w, *s); });
}

} // namespace

} // namespace lwplatform::controls

namespace lwplatform::detail {

LRESULT CALLBACK ListBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return lwplatform::controls::Dispatch(window, message, wParam, lParam, false);
}

// A window of this class must be created with the combo box's handle as its creation parameter.
// Without it the combo field stays null and the list acts as an ordinary list box.
LRESULT CALLBACK ComboListWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return lwplatform::controls::Dispatch(window, message, wParam, lParam, true);
}

} // namespace lwplatform::detail
