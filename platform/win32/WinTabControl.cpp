// The "SysTabControl32" class: tabs with a text, an image and data, one row or several
// (TCS_MULTILINE), the selected tab raised, and the user's changes asked of the parent first.
#include "platform/win32/WinControlInternal.h"

#include <climits>
#include <vector>

namespace lwplatform::controls {

namespace {

constexpr int kTabPad = 6;     // left and right of a tab's content
constexpr int kTabFirst = 2;   // left of the first tab
constexpr int kRaise = 2;      // how far the selected tab stands out
// Gap between the display area's frame and the usable area, applied by AdjustRect on all four
// sides.
constexpr int kDisplayMargin = 4;

// An image of -1 means none. param and state are kept for the caller; drawing takes neither into
// account, and the selected tab is known only by TabState::current.
struct Tab {
    std::string text;
    int image = -1;
    LPARAM param = 0;
    DWORD state = 0;
};

// current is either -1 (nothing selected) or a valid index into tabs, so whatever inserts or
// removes tabs must adjust it in the same step. The image list is only referenced and is not
// destroyed here.
struct TabState : ControlState {
    std::vector<Tab> tabs;
    int current = -1;
    HIMAGELIST images = nullptr;
    bool focused = false;
};

using TabPtr = std::shared_ptr<TabState>;

int Count(const TabState& s)
{
    return static_cast<int>(s.tabs.size());
}

bool Valid(const TabState& s, int index)
{
    return index >= 0 && index < Count(s);
}

// The taller of text line and image, with room for the raise above and below and 4 pixels of
// spacing: a 13 pixel line without images gives 13 + 4 + 4 = 21. All rows share this height.
int TabHeight(const TabState& s)
{
    int cy = 0;
    if (s.images) {
        int cx = 0;
        ImageList_GetIconSize(s.images, &cx, &cy);
    }
    return std::max(LineHeightOf(FontOf(s)), cy) + 2 * kRaise + 4;
}

struct Layout {
    std::vector<RECT> tabs; // by index, unraised
    int rows = 0;
};

// Places the tabs from left to right, measuring each text in the control's font. Nothing is
// cached: painting, hit testing and the rectangle messages each call this again, so they agree
// with each other and follow changes of text, font or window size.
Layout LayOut(HWND window, const TabState& s)
{
    Layout l;
    RECT client{};
    GetClientRect(window, &client);
    const bool multiline = (StyleOf(window) & TCS_MULTILINE) != 0;
    const int height = TabHeight(s);
    int imageWidth = 0;
    if (s.images) {
        int cy = 0;
        ImageList_GetIconSize(s.images, &imageWidth, &cy);
    }
    HDC dc = GetDC(window);
    // The font must be selected before TextWidth measures; the old one goes back in before the DC
    // is released.
    HGDIOBJ old = SelectObject(dc, FontOf(s));
    int x = kTabFirst;
    int row = 0;
    for (const Tab& tab : s.tabs) {
        // The image adds its width and one more pad only if the tab has one and a list is set: a
        // 30 pixel text with a 16 pixel image takes 12 + 30 + 16 + 6 = 64.
        const int width = 2 * kTabPad + TextWidth(dc, tab.text) + (tab.image >= 0 && imageWidth ? imageWidth + kTabPad : 0);
        // The first tab of a row is never wrapped, so one wider than the window does not leave an
        // empty row behind. In a client area 200 wide, tabs of 80 start at 2 and 82; the third
        // would reach 242, past 198, and starts row 1 at 2.
        if (multiline && x > kTabFirst && x + width > client.right - kTabFirst) {
            x = kTabFirst;
            ++row;
        }
        l.tabs.push_back(RECT{x, kRaise + row * height, x + width, kRaise + (row + 1) * height});
        x += width;
    }
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    l.rows = s.tabs.empty() ? 0 : row + 1;
    return l;
}

// The bottom edge of the tabs: where the display area begins.
int TabsBottom(HWND window, const TabState& s)
{
    // Without tabs the space of one row is still kept. With a height of 21, one row ends at 23 and
    // two rows end at 44, matching the bottoms LayOut gives.
    const Layout l = LayOut(window, s);
    return kRaise + std::max(1, l.rows) * TabHeight(s);
}

int TabAt(HWND window, const TabState& s, POINT p)
{
    const Layout l = LayOut(window, s);
    for (int i = 0; i < Count(s); ++i) {
        RECT r = l.tabs[static_cast<std::size_t>(i)];
        // The selected tab is hit over its raised area, as drawn: with tab 0 selected and ending
        // at 82, a click at x = 83 still belongs to it.
        if (i == s.current)
            InflateRect(&r, kRaise, kRaise);
        if (PtInRect(&r, p))
            return i;
    }
    return -1;
}

// Expects the caller to have selected the font and set a transparent background. r is a copy, so
// raising it leaves the layout untouched.
void DrawTab(HWND window, const TabState& s, HDC dc, int index, RECT r)
{
    const Tab& tab = s.tabs[static_cast<std::size_t>(index)];
    const bool selected = index == s.current;
    if (selected) {
        InflateRect(&r, kRaise, kRaise);
        r.bottom += 1; // over the display area's top edge
    }
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // The bottom edge is left out so that the tab runs into the display area.
    DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    // The extra pixel added below a selected tab is taken off again, so it does not shift the
    // centred content.
    RECT content{r.left + kTabPad, r.top + 2, r.right - kTabPad, r.bottom - (selected ? 1 : 0)};
    if (s.images && tab.image >= 0) {
        int cx = 0;
        int cy = 0;
        ImageList_GetIconSize(s.images, &cx, &cy);
        ImageList_Draw(s.images, tab.image, dc, content.left, content.top + (content.bottom - content.top - cy) / 2,
                       ILD_TRANSPARENT);
        content.left += cx + kTabPad;
    }
    SetTextColor(dc, GetSysColor(Enabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // DT_NOPREFIX shows an ampersand in the text as it is instead of underlining the next letter.
    DrawTextA(dc, tab.text.c_str(), static_cast<int>(tab.text.size()), &content,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    if (selected && s.focused) {
        RECT focus{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
        DrawFocusRect(dc, &focus);
    }
}

void Paint(HWND window, const TabPtr& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    // Saves the DC's font and background mode, which RestoreDC puts back before EndPaint.
    const int saved = SaveDC(dc);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SelectObject(dc, FontOf(*s));
    SetBkMode(dc, TRANSPARENT);
    // The order matters: the display frame first, then the unselected tabs, and the selected tab
    // last, because it overlaps both its neighbours and the frame's top edge.
    RECT display{0, TabsBottom(window, *s), client.right, client.bottom};
    DrawEdge(dc, &display, EDGE_RAISED, BF_RECT);
    const Layout l = LayOut(window, *s);
    for (int i = 0; i < Count(*s); ++i)
        if (i != s->current)
            DrawTab(window, *s, dc, i, l.tabs[static_cast<std::size_t>(i)]);
    if (Valid(*s, s->current))
        DrawTab(window, *s, dc, s->current, l.tabs[static_cast<std::size_t>(s->current)]);
    RestoreDC(dc, saved);
    EndPaint(window, &ps);
}

// The user's change of the tab: TCN_SELCHANGING may refuse, TCN_SELCHANGE follows.
void UserSelect(HWND window, const TabPtr& s, int index)
{
    // Also stops arrow keys at either end, where the index falls outside the tabs.
    if (!Valid(*s, index) || index == s->current)
        return;
    NMHDR nm{};
    // The parent's handler may destroy the window, so alive is checked before the state is used
    // again; any answer but 0 refuses the change.
    if (NotifyParent(window, nm, TCN_SELCHANGING) != 0 || !s->alive)
        return;
    // The handler may have removed tabs: an index that names none changes nothing.
    if (!Valid(*s, index))
        return;
    // Set before TCN_SELCHANGE, so a handler asking TCM_GETCURSEL gets the new tab. Nothing
    // touches the window after that last notification, since its handler may destroy it too.
    s->current = index;
    Redraw(window);
    NMHDR changed{};
    NotifyParent(window, changed, TCN_SELCHANGE);
}

void ApplyItem(Tab& tab, const TCITEMA& in)
{
    // LPSTR_TEXTCALLBACKA is a marker value and not the address of a text, so it must not be read;
    // the old text stays.
    if ((in.mask & TCIF_TEXT) && in.pszText && in.pszText != LPSTR_TEXTCALLBACKA)
        tab.text = in.pszText;
    if (in.mask & TCIF_IMAGE)
        tab.image = in.iImage;
    if (in.mask & TCIF_PARAM)
        tab.param = in.lParam;
    // Only the bits in dwStateMask change: state 0101 with mask 0011 and new bits 0010 becomes
    // 0110.
    if (in.mask & TCIF_STATE)
        tab.state = (tab.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
}

LRESULT GetItem(const TabState& s, int index, TCITEMA* out)
{
    if (!out || !Valid(s, index))
        return FALSE;
    const Tab& tab = s.tabs[static_cast<std::size_t>(index)];
    if (out->mask & TCIF_TEXT)
        CopyBounded(tab.text, out->pszText, out->cchTextMax);
    if (out->mask & TCIF_IMAGE)
        out->iImage = tab.image;
    if (out->mask & TCIF_PARAM)
        out->lParam = tab.param;
    if (out->mask & TCIF_STATE)
        out->dwState = tab.state & out->dwStateMask;
    return TRUE;
}

// The caller's rectangle moves in 64 bits and is kept within the int range.
LRESULT AdjustRect(HWND window, const TabState& s, bool larger, RECT* r)
{
    if (!r)
        return 0;
    // Turns a window rectangle into its display area, or the reverse when larger is set. With the
    // tabs ending at 23, {0, 0, 200, 100} becomes {4, 27, 196, 96}, and larger turns that back.
    const long long top = TabsBottom(window, s);
    const long long sign = larger ? -1 : 1;
    const auto Move = [](LONG value, long long by) {
        return static_cast<LONG>(std::clamp<long long>(value + by, INT_MIN, INT_MAX));
    };
    r->left = Move(r->left, sign * kDisplayMargin);
    r->right = Move(r->right, -sign * kDisplayMargin);
    r->bottom = Move(r->bottom, -sign * kDisplayMargin);
    r->top = Move(r->top, sign * (top + kDisplayMargin));
    return 0;
}

LRESULT ItemMessage(HWND window, const TabPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int index = static_cast<int>(wParam);
    switch (message) {
    case TCM_INSERTITEMA: {
        const auto* in = reinterpret_cast<const TCITEMA*>(lParam);
        if (!in || index < 0)
            return -1;
        // An index past the end appends.
        const int at = std::min(index, Count(*s));
        Tab tab;
        ApplyItem(tab, *in);
        s->tabs.insert(s->tabs.begin() + at, std::move(tab));
        // The same tab stays selected: with current 2, an insert at 1 moves it to 3. When nothing
        // is selected, tab 0 becomes current, without a notification to the parent.
        if (s->current >= at)
            ++s->current;
        else if (s->current < 0)
            s->current = 0;
        Redraw(window);
        return at;
    }
    case TCM_DELETEITEM:
        if (!Valid(*s, index))
            return FALSE;
        s->tabs.erase(s->tabs.begin() + index);
        // Deleting the selected tab leaves none selected; deleting one before it shifts the index,
        // so 3 becomes 2.
        if (s->current == index)
            s->current = -1;
        else if (s->current > index)
            --s->current;
        Redraw(window);
        return TRUE;
    case TCM_DELETEALLITEMS:
        s->tabs.clear();
        s->current = -1;
        Redraw(window);
        return TRUE;
    case TCM_GETITEMCOUNT:
        return Count(*s);
    case TCM_GETITEMA:
        return GetItem(*s, index, reinterpret_cast<TCITEMA*>(lParam));
    case TCM_SETITEMA: {
        const auto* in = reinterpret_cast<const TCITEMA*>(lParam);
        if (!in || !Valid(*s, index))
            return FALSE;
        ApplyItem(s->tabs[static_cast<std::size_t>(index)], *in);
        Redraw(window);
        return TRUE;
    }
    case TCM_GETCURSEL:
        return s->current;
    // Unlike UserSelect, this asks and tells the parent nothing. The old index returned may be -1.
    case TCM_SETCURSEL: {
        if (!Valid(*s, index))
            return -1;
        const int old = s->current;
        s->current = index;
        Redraw(window);
        return old;
    }
    // Gives the unraised rectangle, even for the selected tab.
    case TCM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || !Valid(*s, index))
            return FALSE;
        *r = LayOut(window, *s).tabs[static_cast<std::size_t>(index)];
        return TRUE;
    }
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
        if (!info)
            return -1;
        const int at = TabAt(window, *s, info->pt);
        info->flags = at < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
        return at;
    }
    case TCM_ADJUSTRECT:
        return AdjustRect(window, *s, wParam != 0, reinterpret_cast<RECT*>(lParam));
    case TCM_SETIMAGELIST: {
        // The previous list is handed back undestroyed, so the caller can free it.
        HIMAGELIST old = s->images;
        s->images = reinterpret_cast<HIMAGELIST>(lParam);
        Redraw(window);
        return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(s->images);
    case TCM_GETROWCOUNT:
        return std::max(1, LayOut(window, *s).rows);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT TabMessage(HWND window, const TabPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint(window, s);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, because Paint fills the whole client area itself;
        // erasing first would only flicker.
        return 1;
    case WM_SIZE:
    case WM_ENABLE:
        Redraw(window);
        return 0;
    case WM_GETDLGCODE:
        // Without this a dialog would use the arrow keys to move the focus, and WM_KEYDOWN below
        // would not see them.
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s->focused = message == WM_SETFOCUS;
        Redraw(window);
        return 0;
    case WM_LBUTTONDOWN: {
        const int index = TabAt(window, *s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (index < 0)
            return 0;
        // Changing the focus runs other handlers, which may destroy this window or remove tabs;
        // hence the alive test after it and the index check in UserSelect.
        if (!(StyleOf(window) & TCS_FOCUSNEVER) && GetFocus() != window)
            SetFocus(window);
        if (s->alive)
            UserSelect(window, s, index);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_LEFT || wParam == VK_RIGHT) {
            // There is no wrapping round. With nothing selected (-1), the right key picks tab 0
            // and the left key does nothing.
            UserSelect(window, s, s->current + (wParam == VK_LEFT ? -1 : 1));
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    default:
        return ItemMessage(window, s, message, wParam, lParam);
    }
}

} // namespace

} // namespace lwplatform::controls

namespace lwplatform::detail {

using namespace lwplatform::controls;

LRESULT CALLBACK TabControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlWindowProc<TabState>(window, message, wParam, lParam, TabMessage);
}

} // namespace lwplatform::detail
