// The "ListBox" class (single selection) and the drop-down list of combo boxes ("ComboLBox"),
// which is the same list in a top-level popup that tells its combo box what the user chose.
#include "platform/win32/WinControlInternal.h"

#include <vector>

namespace lwplatform::controls {

namespace {

constexpr int kWheelLines = 3;
constexpr int kMaxItemHeight = 255;
constexpr int kTextIndent = 2;

struct Item {
    std::string text;
    ULONG_PTR data = 0;
};

struct ListState : ControlState {
    std::vector<Item> items;
    int current = -1; // the selected item
    int top = 0;
    int itemHeight = 0; // 0: the font's line height
    bool focused = false;
    bool tracking = false; // the left button is held on the list
    HWND combo = nullptr;  // the combo box of a drop-down list
    bool hasBar = false;   // made with WS_VSCROLL: the frame bar follows the items
};

using ListPtr = std::shared_ptr<ListState>;

int Count(const ListState& s)
{
    return static_cast<int>(s.items.size());
}

int ItemHeight(const ListState& s)
{
    return s.itemHeight > 0 ? s.itemHeight : LineHeightOf(FontOf(s));
}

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
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, Count(s) - 1),
                    static_cast<UINT>(VisibleItems(window, s)), s.top, 0};
    if (StyleOf(window) & LBS_DISABLENOSCROLL)
        info.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(window, SB_VERT, &info, TRUE);
}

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

void Changed(HWND window, ListState& s)
{
    s.current = std::min(s.current, Count(s) - 1);
    SetTop(window, s, s.top);
    UpdateScrollBar(window, s);
    Redraw(window);
}

// Selects an item; the user's changes notify (LBN_SELCHANGE with LBS_NOTIFY).
void Select(HWND window, const ListPtr& s, int index, bool user)
{
    index = Count(*s) ? std::clamp(index, -1, Count(*s) - 1) : -1;
    ShowItem(window, *s, index);
    if (index == s->current)
        return;
    s->current = index;
    Redraw(window);
    if (user && !s->combo && (StyleOf(window) & LBS_NOTIFY))
        NotifyCommand(window, LBN_SELCHANGE);
}

int InsertAt(HWND window, ListState& s, int index, const char* text)
{
    Item item;
    item.text = text ? text : "";
    if (index < 0 || index > Count(s))
        index = Count(s);
    s.items.insert(s.items.begin() + index, std::move(item));
    if (s.current >= index)
        ++s.current;
    Changed(window, s);
    return index;
}

int SortedIndex(const ListState& s, const char* text)
{
    const std::string key = text ? text : "";
    int index = 0;
    while (index < Count(s) && CompareNoCase(s.items[static_cast<std::size_t>(index)].text, key) <= 0)
        ++index;
    return index;
}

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
        const int i = (s.current + k + n) % n;
        if (StartsWithNoCase(s.items[static_cast<std::size_t>(i)].text, prefix))
            return i;
    }
    return -1;
}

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
    const int row = p.y < 0 ? -1 : p.y / ItemHeight(s);
    return std::clamp(s.top + row, 0, Count(s) - 1);
}

void Paint(HWND window, const ListPtr& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    const int saved = SaveDC(dc);
    SelectObject(dc, FontOf(*s));
    HWND asked = s->combo ? s->combo : window;
    HBRUSH brush = ControlColors(asked, dc, WM_CTLCOLORLISTBOX);
    if (!s->alive || !IsWindow(window)) {
        RestoreDC(dc, saved);
        EndPaint(window, &ps);
        return;
    }
    FillRect(dc, &client, brush);
    const COLORREF text = Enabled(window) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    SetBkMode(dc, TRANSPARENT);
    const int height = ItemHeight(*s);
    for (int i = s->top; i < Count(*s) && (i - s->top) * height < client.bottom; ++i) {
        RECT row{0, (i - s->top) * height, client.right, (i - s->top + 1) * height};
        const bool selected = i == s->current;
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
        if (selected && s->focused && !s->combo)
            DrawFocusRect(dc, &row);
    }
    RestoreDC(dc, saved);
    EndPaint(window, &ps);
}

void VerticalScroll(HWND window, ListState& s, WPARAM wParam)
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
    case SB_THUMBPOSITION: {
        SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(window, SB_VERT, &info);
        SetTop(window, s, info.nTrackPos);
        break;
    }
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
    const int frame = (window_.bottom - window_.top) - client.bottom;
    const int height = ItemHeight(s);
    const int inside = pos.cy - frame;
    if (inside > height)
        pos.cy = frame + inside / height * height;
}

LRESULT ListMessage(HWND window, const ListPtr& s, UINT message, WPARAM wParam, LPARAM lParam);

LRESULT Mouse(HWND window, const ListPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_LBUTTONDOWN:
        if (GetFocus() != window)
            SetFocus(window);
        if (!s->alive)
            return 0;
        s->tracking = true;
        SetCapture(window);
        if (const int index = ItemAt(window, *s, p); index >= 0)
            Select(window, s, index, true);
        return 0;
    case WM_MOUSEMOVE:
        if (s->tracking && GetCapture() == window)
            Select(window, s, NearestItem(*s, p), true);
        return 0;
    case WM_LBUTTONUP:
        if (s->tracking) {
            s->tracking = false;
            if (GetCapture() == window)
                ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK: {
        const int index = ItemAt(window, *s, p);
        if (index < 0)
            return 0;
        Select(window, s, index, true);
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
        if (index >= 0)
            Select(window, s, index, false);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (index < 0) {
            RECT client{};
            GetClientRect(window, &client);
            if (!PtInRect(&client, p))
                ComboListEnded(s->combo, false);
            return 0;
        }
        s->tracking = true;
        Select(window, s, index, false);
        return 0;
    case WM_LBUTTONUP:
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
    const bool valid = index >= 0 && index < Count(*s);
    switch (message) {
    case LB_ADDSTRING:
        return InsertAt(window, *s, (StyleOf(window) & LBS_SORT) ? SortedIndex(*s, reinterpret_cast<LPCSTR>(lParam))
                                                                   : Count(*s),
                        reinterpret_cast<LPCSTR>(lParam));
    case LB_INSERTSTRING:
        if (index > Count(*s))
            return LB_ERR;
        return InsertAt(window, *s, index, reinterpret_cast<LPCSTR>(lParam));
    case LB_DELETESTRING:
        if (!valid)
            return LB_ERR;
        s->items.erase(s->items.begin() + index);
        if (s->current == index)
            s->current = -1;
        else if (s->current > index)
            --s->current;
        Changed(window, *s);
        return Count(*s);
    case LB_RESETCONTENT:
        s->items.clear();
        s->current = -1;
        s->top = 0;
        Changed(window, *s);
        return 0;
    case LB_GETCOUNT:
        return Count(*s);
    case LB_GETTEXT: {
        if (!valid || !lParam)
            return LB_ERR;
        const std::string& text = s->items[static_cast<std::size_t>(index)].text;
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
        const int h = ItemHeight(*s);
        *r = RECT{0, (index - s->top) * h, client.right, (index - s->top + 1) * h};
        return LB_OKAY;
    }
    default:
        return ListMessage(window, s, message, wParam, lParam);
    }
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
        Select(window, s, index, false);
        return index < 0 ? LB_ERR : index;
    case LB_GETTOPINDEX:
        return s->top;
    case LB_SETTOPINDEX:
        if (index < 0 || index >= std::max(1, Count(*s)))
            return LB_ERR;
        SetTop(window, *s, index);
        return LB_OKAY;
    case LB_SETITEMHEIGHT: {
        const int height = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        if (height <= 0 || height > kMaxItemHeight)
            return LB_ERR;
        s->itemHeight = height;
        Changed(window, *s);
        return LB_OKAY;
    }
    case LB_GETITEMHEIGHT:
        return ItemHeight(*s);
    case WM_GETDLGCODE:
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
            SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_SIZE:
        SetTop(window, *s, s->top);
        UpdateScrollBar(window, *s);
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
        VerticalScroll(window, *s, wParam);
        return 0;
    case WM_MOUSEWHEEL:
        SetTop(window, *s, s->top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * kWheelLines);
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
        if (s->combo && reinterpret_cast<HWND>(lParam) != window && IsWindowVisible(window))
            ComboListEnded(s->combo, false);
        return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE: case WM_LBUTTONUP:
        return s->combo ? ComboMouse(window, s, message, lParam) : Mouse(window, s, message, wParam, lParam);
    case WM_KEYDOWN: {
        const int target = KeyTarget(window, *s, wParam);
        if (target == -2 || Count(*s) == 0)
            return DefWindowProcA(window, message, wParam, lParam);
        Select(window, s, target, true);
        return 0;
    }
    case WM_CHAR:
        if (const int found = FindByLetter(*s, static_cast<unsigned>(wParam)); found >= 0)
            Select(window, s, found, true);
        return 0;
    case WM_MOUSEACTIVATE:
        return s->combo ? MA_NOACTIVATE : DefWindowProcA(window, message, wParam, lParam);
    default:
        return ItemMessage(window, s, message, wParam, lParam);
    }
}

LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool comboList)
{
    if (message == WM_NCCREATE) {
        auto s = CreateState<ListState>(window);
        if (comboList) {
            const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            s->combo = cs ? static_cast<HWND>(cs->lpCreateParams) : nullptr;
        }
        s->hasBar = (StyleOf(window) & WS_VSCROLL) != 0;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    auto s = StateOf<ListState>(window);
    if (!s)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        DetachStateSlot(window);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (HandleCommonMessage(*s, message, wParam, lParam, &result)) {
        if (message == WM_SETFONT)
            Changed(window, *s);
        return result;
    }
    return InputMessage(window, s, message, wParam, lParam);
}

} // namespace

} // namespace lwplatform::controls

namespace lwplatform::detail {

LRESULT CALLBACK ListBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return lwplatform::controls::Dispatch(window, message, wParam, lParam, false);
}

LRESULT CALLBACK ComboListWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return lwplatform::controls::Dispatch(window, message, wParam, lParam, true);
}

} // namespace lwplatform::detail
