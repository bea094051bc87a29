// The "SysListView32" class in list mode: small icons and labels in columns that run top to
// bottom and scroll sideways, several selected items (Ctrl and Shift clicks), the focused item,
// and a notification for every change of an item's state.
#include "platform/win32/WinControlInternal.h"

#include <vector>

namespace lwplatform::controls {

namespace {

constexpr int kLabelPad = 2;
constexpr int kColumnGap = 8;
constexpr int kWheelColumns = 1;

struct ViewItem {
    std::string text;
    int width = -1; // of the text in the view's font, measured when first needed
    int image = 0;
    LPARAM param = 0;
    UINT state = 0;
};

struct ViewState : ControlState {
    std::vector<ViewItem> items;
    HIMAGELIST small = nullptr;
    HIMAGELIST normal = nullptr;
    HIMAGELIST stateImages = nullptr;
    int firstColumn = 0; // the column shown at the left
    int anchor = -1;     // where Shift selections start
    bool focused = false;
    bool updatingBar = false;
};

using ViewPtr = std::shared_ptr<ViewState>;

constexpr UINT kStates = LVIS_FOCUSED | LVIS_SELECTED;

int Count(const ViewState& s)
{
    return static_cast<int>(s.items.size());
}

bool Valid(const ViewState& s, int index)
{
    return index >= 0 && index < Count(s);
}

SIZE IconSize(const ViewState& s)
{
    int cx = 0;
    int cy = 0;
    if (s.small)
        ImageList_GetIconSize(s.small, &cx, &cy);
    return SIZE{cx, cy};
}

int ItemHeight(const ViewState& s)
{
    return std::max(LineHeightOf(FontOf(s)), static_cast<int>(IconSize(s).cy)) + 2;
}

int RowsPerColumn(HWND window, const ViewState& s)
{
    RECT client{};
    GetClientRect(window, &client);
    return std::max(1, static_cast<int>(client.bottom / ItemHeight(s)));
}

// Every column is as wide as the widest item.
int ColumnWidth(HWND window, ViewState& s)
{
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
    int widest = 0;
    for (ViewItem& item : s.items) {
        if (item.width < 0) {
            if (!dc) {
                dc = GetDC(window);
                old = SelectObject(dc, FontOf(s));
            }
            item.width = TextWidth(dc, item.text);
        }
        widest = std::max(widest, item.width);
    }
    if (dc) {
        SelectObject(dc, old);
        ReleaseDC(window, dc);
    }
    const int icon = IconSize(s).cx;
    return (icon ? icon + kLabelPad : 0) + widest + 2 * kLabelPad + kColumnGap;
}

void ForgetWidths(ViewState& s)
{
    for (ViewItem& item : s.items)
        item.width = -1;
}

int Columns(HWND window, ViewState& s)
{
    const int rows = RowsPerColumn(window, s);
    return (Count(s) + rows - 1) / rows;
}

int VisibleColumns(HWND window, ViewState& s)
{
    RECT client{};
    GetClientRect(window, &client);
    return std::max(1, static_cast<int>(client.right / std::max(1, ColumnWidth(window, s))));
}

struct ItemLayout {
    RECT bounds{};
    RECT icon{};
    RECT label{};
};

ItemLayout LayOut(HWND window, const ViewState& s, int index, int columnWidth)
{
    const int rows = RowsPerColumn(window, s);
    const int height = ItemHeight(s);
    const int x = (index / rows - s.firstColumn) * columnWidth;
    const int y = index % rows * height;
    ItemLayout l;
    l.bounds = RECT{x, y, x + columnWidth - kColumnGap, y + height};
    const SIZE icon = IconSize(s);
    l.icon = RECT{x, y, x + icon.cx, y + height};
    l.label = RECT{icon.cx ? l.icon.right + kLabelPad : x, y, l.bounds.right, y + height};
    return l;
}

void UpdateBar(HWND window, ViewState& s)
{
    if (s.updatingBar)
        return;
    s.updatingBar = true;
    const int columns = Columns(window, s);
    const int visible = VisibleColumns(window, s);
    s.firstColumn = std::clamp(s.firstColumn, 0, std::max(0, columns - visible));
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, columns - 1),
                    static_cast<UINT>(visible), s.firstColumn, 0};
    SetScrollInfo(window, SB_HORZ, &info, TRUE);
    s.updatingBar = false;
}

void Refresh(HWND window, ViewState& s)
{
    UpdateBar(window, s);
    Redraw(window);
}

void SetFirstColumn(HWND window, ViewState& s, int column)
{
    const int last = std::max(0, Columns(window, s) - VisibleColumns(window, s));
    column = std::clamp(column, 0, last);
    if (column == s.firstColumn)
        return;
    s.firstColumn = column;
    Refresh(window, s);
}

void EnsureVisible(HWND window, ViewState& s, int index)
{
    if (!Valid(s, index))
        return;
    const int column = index / RowsPerColumn(window, s);
    const int visible = VisibleColumns(window, s);
    if (column < s.firstColumn)
        SetFirstColumn(window, s, column);
    else if (column >= s.firstColumn + visible)
        SetFirstColumn(window, s, column - visible + 1);
}

LRESULT NotifyItem(HWND window, ViewState& s, UINT code, int index, UINT newState, UINT oldState)
{
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = LVIF_STATE;
    nm.lParam = s.items[static_cast<std::size_t>(index)].param;
    return NotifyParent(window, nm.hdr, code);
}

// Changes the state bits of `mask` of one item: LVN_ITEMCHANGING may refuse, LVN_ITEMCHANGED
// follows. False when the view went away.
bool SetState(HWND window, const ViewPtr& s, int index, UINT state, UINT mask)
{
    mask &= kStates;
    if (!Valid(*s, index))
        return s->alive;
    const UINT old = s->items[static_cast<std::size_t>(index)].state;
    const UINT next = (old & ~mask) | (state & mask);
    if (next == old)
        return true;
    if (NotifyItem(window, *s, LVN_ITEMCHANGING, index, next, old) != 0 || !s->alive)
        return s->alive;
    if (!Valid(*s, index))
        return true;
    s->items[static_cast<std::size_t>(index)].state = next;
    Redraw(window);
    NotifyItem(window, *s, LVN_ITEMCHANGED, index, next, old);
    return s->alive;
}

// Moves the focus to an item, taking it from the one that had it.
bool Focus(HWND window, const ViewPtr& s, int index)
{
    for (int i = 0; i < Count(*s); ++i)
        if (i != index && (s->items[static_cast<std::size_t>(i)].state & LVIS_FOCUSED) &&
            !SetState(window, s, i, 0, LVIS_FOCUSED))
            return false;
    return SetState(window, s, index, LVIS_FOCUSED, LVIS_FOCUSED);
}

// Selects exactly the items from `first` to `last` (any order).
bool SelectRange(HWND window, const ViewPtr& s, int first, int last)
{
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
    if (index < 0)
        return control || SelectRange(window, s, -1, -1);
    bool alive = true;
    if (control && !single) {
        const bool selected = s->items[static_cast<std::size_t>(index)].state & LVIS_SELECTED;
        alive = SetState(window, s, index, selected ? 0u : LVIS_SELECTED, LVIS_SELECTED);
        s->anchor = index;
    } else if (shift && !single && Valid(*s, s->anchor)) {
        alive = SelectRange(window, s, s->anchor, index);
    } else {
        alive = SelectRange(window, s, index, index);
        s->anchor = index;
    }
    if (!alive || !Valid(*s, index))
        return alive;
    EnsureVisible(window, *s, index);
    return Focus(window, s, index);
}

int ItemAt(HWND window, ViewState& s, POINT p)
{
    RECT client{};
    GetClientRect(window, &client);
    if (!PtInRect(&client, p))
        return -1;
    const int width = ColumnWidth(window, s);
    const int rows = RowsPerColumn(window, s);
    const int row = p.y / ItemHeight(s);
    if (row >= rows)
        return -1;
    const int index = (s.firstColumn + p.x / width) * rows + row;
    if (!Valid(s, index))
        return -1;
    const ItemLayout l = LayOut(window, s, index, width);
    return PtInRect(&l.bounds, p) ? index : -1;
}

int FocusedItem(const ViewState& s)
{
    for (int i = 0; i < Count(s); ++i)
        if (s.items[static_cast<std::size_t>(i)].state & LVIS_FOCUSED)
            return i;
    return -1;
}

void Paint(HWND window, ViewState& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    const int saved = SaveDC(dc);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    SelectObject(dc, FontOf(s));
    SetBkMode(dc, TRANSPARENT);
    const int width = ColumnWidth(window, s);
    const int rows = RowsPerColumn(window, s);
    const int first = s.firstColumn * rows;
    const int last = std::min(Count(s), first + (VisibleColumns(window, s) + 1) * rows);
    const bool showSelection = s.focused || (StyleOf(window) & LVS_SHOWSELALWAYS);
    for (int i = first; i < last; ++i) {
        const ViewItem& item = s.items[static_cast<std::size_t>(i)];
        const ItemLayout l = LayOut(window, s, i, width);
        if (s.small)
            ImageList_Draw(s.small, item.image, dc, l.icon.left, l.icon.top + 1, ILD_TRANSPARENT);
        RECT label = l.label;
        label.right = std::min<LONG>(label.right, label.left + TextWidth(dc, item.text) + 2 * kLabelPad);
        COLORREF text = GetSysColor(Enabled(window) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        if ((item.state & LVIS_SELECTED) && showSelection) {
            FillRect(dc, &label, GetSysColorBrush(s.focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            if (s.focused)
                text = GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
        SetTextColor(dc, text);
        RECT inner = label;
        inner.left += kLabelPad;
        DrawTextA(dc, item.text.c_str(), static_cast<int>(item.text.size()), &inner,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if ((item.state & LVIS_FOCUSED) && s.focused)
            DrawFocusRect(dc, &label);
    }
    RestoreDC(dc, saved);
    EndPaint(window, &ps);
}

// The item a navigation key moves the focus to, or -2 for a key that is none.
int KeyTarget(HWND window, ViewState& s, WPARAM key)
{
    const int at = FocusedItem(s);
    const int rows = RowsPerColumn(window, s);
    const int page = rows * std::max(1, VisibleColumns(window, s) - 1);
    int to = -2;
    switch (key) {
    case VK_UP: to = at - 1; break;
    case VK_DOWN: to = at + 1; break;
    case VK_LEFT: to = at - rows; break;
    case VK_RIGHT: to = at + rows; break;
    case VK_PRIOR: to = at - page; break;
    case VK_NEXT: to = at + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = Count(s) - 1; break;
    default: return -2;
    }
    return at < 0 ? 0 : std::clamp(to, 0, Count(s) - 1);
}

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
    const int target = KeyTarget(window, *s, key);
    if (target < 0 || Count(*s) == 0)
        return;
    if (ControlDown()) {
        // Ctrl moves the focus alone.
        EnsureVisible(window, *s, target);
        Focus(window, s, target);
        return;
    }
    Choose(window, s, target, ShiftDown(), false);
}

void Scroll(HWND window, ViewState& s, WPARAM wParam)
{
    const int page = VisibleColumns(window, s);
    switch (LOWORD(wParam)) {
    case SB_LINELEFT: SetFirstColumn(window, s, s.firstColumn - 1); break;
    case SB_LINERIGHT: SetFirstColumn(window, s, s.firstColumn + 1); break;
    case SB_PAGELEFT: SetFirstColumn(window, s, s.firstColumn - page); break;
    case SB_PAGERIGHT: SetFirstColumn(window, s, s.firstColumn + page); break;
    case SB_LEFT: SetFirstColumn(window, s, 0); break;
    case SB_RIGHT: SetFirstColumn(window, s, Count(s)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(window, SB_HORZ, &info);
        SetFirstColumn(window, s, info.nTrackPos);
        break;
    }
    default: break;
    }
}

LRESULT Insert(HWND window, ViewState& s, const LVITEMA* in)
{
    if (!in || in->iSubItem != 0)
        return -1;
    const int index = std::clamp(in->iItem, 0, Count(s));
    ViewItem item;
    if ((in->mask & LVIF_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACKA)
        item.text = in->pszText;
    if (in->mask & LVIF_IMAGE)
        item.image = in->iImage;
    if (in->mask & LVIF_PARAM)
        item.param = in->lParam;
    if (in->mask & LVIF_STATE)
        item.state = in->state & in->stateMask & kStates;
    s.items.insert(s.items.begin() + index, std::move(item));
    if (s.anchor >= index)
        ++s.anchor;
    Refresh(window, s);
    return index;
}

LRESULT NextItem(const ViewState& s, int start, UINT flags)
{
    const UINT wanted = ((flags & LVNI_SELECTED) ? LVIS_SELECTED : 0u) | ((flags & LVNI_FOCUSED) ? LVIS_FOCUSED : 0u);
    for (int i = std::max(-1, start) + 1; i < Count(s); ++i)
        if ((s.items[static_cast<std::size_t>(i)].state & wanted) == wanted)
            return i;
    return -1;
}

LRESULT ItemRect(HWND window, ViewState& s, int index, RECT* r)
{
    if (!r || !Valid(s, index))
        return FALSE;
    const ItemLayout l = LayOut(window, s, index, ColumnWidth(window, s));
    *r = r->left == LVIR_ICON ? l.icon : r->left == LVIR_LABEL ? l.label : l.bounds;
    return TRUE;
}

LRESULT SetImageList(HWND window, ViewState& s, WPARAM which, HIMAGELIST list)
{
    HIMAGELIST* slot = which == LVSIL_SMALL ? &s.small : which == LVSIL_NORMAL ? &s.normal
                       : which == LVSIL_STATE ? &s.stateImages : nullptr;
    if (!slot)
        return 0;
    HIMAGELIST old = *slot;
    *slot = list;
    Refresh(window, s);
    return reinterpret_cast<LRESULT>(old);
}

LRESULT ItemMessage(HWND window, const ViewPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int index = static_cast<int>(wParam);
    switch (message) {
    case LVM_INSERTITEMA:
        return Insert(window, *s, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_DELETEALLITEMS:
        s->items.clear();
        s->anchor = -1;
        s->firstColumn = 0;
        Refresh(window, *s);
        return TRUE;
    case LVM_GETITEMCOUNT:
        return Count(*s);
    case LVM_GETNEXTITEM:
        return NextItem(*s, index, static_cast<UINT>(LOWORD(static_cast<DWORD_PTR>(lParam))));
    case LVM_GETITEMTEXTA: {
        auto* item = reinterpret_cast<LVITEMA*>(lParam);
        if (!item || !Valid(*s, index) || item->iSubItem != 0)
            return 0;
        return CopyBounded(s->items[static_cast<std::size_t>(index)].text, item->pszText, item->cchTextMax);
    }
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
        if (!item || (index != -1 && !Valid(*s, index)))
            return FALSE;
        if (index >= 0)
            return SetState(window, s, index, item->state, item->stateMask);
        for (int i = 0; i < Count(*s); ++i)
            if (!SetState(window, s, i, item->state, item->stateMask))
                break;
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        return Valid(*s, index) ? s->items[static_cast<std::size_t>(index)].state & static_cast<UINT>(lParam) : 0;
    case LVM_ENSUREVISIBLE:
        if (!Valid(*s, index))
            return FALSE;
        EnsureVisible(window, *s, index);
        return TRUE;
    case LVM_GETITEMRECT:
        return ItemRect(window, *s, index, reinterpret_cast<RECT*>(lParam));
    case LVM_SETIMAGELIST:
        return SetImageList(window, *s, wParam, reinterpret_cast<HIMAGELIST>(lParam));
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT Message(HWND window, const ViewPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_PAINT:
        Paint(window, *s);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        Refresh(window, *s);
        return 0;
    case WM_ENABLE:
        Redraw(window);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s->focused = message == WM_SETFOCUS;
        Redraw(window);
        NotifySimple(window, s->focused ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
        if (GetFocus() != window)
            SetFocus(window);
        if (s->alive && Choose(window, s, ItemAt(window, *s, p), (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0))
            NotifySimple(window, NM_CLICK);
        return 0;
    case WM_LBUTTONDBLCLK:
        NotifySimple(window, NM_DBLCLK);
        return 0;
    case WM_RBUTTONUP:
        NotifySimple(window, NM_RCLICK);
        return 0;
    case WM_KEYDOWN:
        KeyDown(window, s, wParam);
        return 0;
    case WM_HSCROLL:
        Scroll(window, *s, wParam);
        return 0;
    case WM_MOUSEWHEEL:
        SetFirstColumn(window, *s, s->firstColumn - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * kWheelColumns);
        return 0;
    default:
        return ItemMessage(window, s, message, wParam, lParam);
    }
}

LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        CreateState<ViewState>(window);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    auto s = StateOf<ViewState>(window);
    if (!s)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        DetachStateSlot(window);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (HandleCommonMessage(*s, message, wParam, lParam, &result)) {
        if (message == WM_SETFONT) {
            ForgetWidths(*s);
            Refresh(window, *s);
        }
        return result;
    }
    return Message(window, s, message, wParam, lParam);
}

} // namespace

} // namespace lwplatform::controls

namespace lwplatform::detail {

LRESULT CALLBACK ListViewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return lwplatform::controls::Dispatch(window, message, wParam, lParam);
}

} // namespace lwplatform::detail
