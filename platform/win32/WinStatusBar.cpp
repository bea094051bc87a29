// The "msctls_statusbar32" class: one text across the bar (the simple text in simple mode, the
// first part's otherwise), its background colour, and its place along the parent's bottom edge.
#include "platform/win32/WinControlInternal.h"

namespace lwplatform::controls {

namespace {

constexpr int kTextMargin = 4;

struct Part {
    std::string text;
    UINT type = 0; // SBT_ bits
};

struct StatusState : ControlState {
    bool simple = false;
    Part simpleText;
    Part first;
    COLORREF background = CLR_DEFAULT;
};

using StatusPtr = std::shared_ptr<StatusState>;

// Along the parent's bottom edge, as wide as its client area, as high as the font needs.
void Place(HWND window, const StatusState& s)
{
    const DWORD style = StyleOf(window);
    HWND parent = GetParent(window);
    if ((style & CCS_NORESIZE) || !parent || !(style & WS_CHILD))
        return;
    RECT area{};
    GetClientRect(parent, &area);
    const int height = LineHeightOf(FontOf(s)) + 2 * kTextMargin + 2;
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    if (style & CCS_NOPARENTALIGN)
        SetWindowPos(window, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
        SetWindowPos(window, nullptr, 0, area.bottom - height, area.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

Part& PartOf(StatusState& s, WPARAM wParam, bool* valid)
{
    const UINT index = static_cast<UINT>(wParam & 0xFFu);
    *valid = index == SB_SIMPLEID || index == 0;
    return index == SB_SIMPLEID ? s.simpleText : s.first;
}

void Paint(HWND window, const StatusPtr& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    HBRUSH brush = s->background == CLR_DEFAULT ? GetSysColorBrush(COLOR_BTNFACE) : CreateSolidBrush(s->background);
    FillRect(dc, &client, brush);
    if (s->background != CLR_DEFAULT)
        DeleteObject(brush);
    const Part& part = s->simple ? s->simpleText : s->first;
    RECT box = client;
    InflateRect(&box, -1, -1);
    if (!(part.type & SBT_NOBORDERS))
        DrawEdge(dc, &box, (part.type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    const int saved = SaveDC(dc);
    SelectObject(dc, FontOf(*s));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT text = box;
    text.left += kTextMargin;
    text.right -= kTextMargin;
    DrawTextA(dc, part.text.c_str(), static_cast<int>(part.text.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    RestoreDC(dc, saved);
    EndPaint(window, &ps);
}

LRESULT StatusMessage(HWND window, const StatusPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        Place(window, *s);
        return 0;
    case WM_SIZE:
        // The parent passes its own WM_SIZE on: the bar takes its place again.
        Place(window, *s);
        Redraw(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(window, s);
        return 0;
    case SB_SIMPLE:
        s->simple = wParam != 0;
        Redraw(window);
        return 0;
    case SB_ISSIMPLE:
        return s->simple ? TRUE : FALSE;
    case SB_SETTEXTA: {
        bool valid = false;
        Part& part = PartOf(*s, wParam, &valid);
        if (!valid)
            return FALSE;
        part.text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        part.type = static_cast<UINT>(wParam & 0xFF00u);
        Redraw(window);
        UpdateWindow(window);
        return TRUE;
    }
    case SB_GETTEXTA:
    case SB_GETTEXTLENGTHA: {
        bool valid = false;
        const Part& part = PartOf(*s, wParam, &valid);
        if (!valid)
            return 0;
        // SB_GETTEXT's buffer holds SB_GETTEXTLENGTH + 1 bytes (the message carries no size).
        if (message == SB_GETTEXTA && lParam)
            std::memcpy(reinterpret_cast<char*>(lParam), part.text.c_str(), part.text.size() + 1);
        return MAKELPARAM(static_cast<int>(std::min<std::size_t>(part.text.size(), 0xFFFF)), static_cast<int>(part.type));
    }
    case SB_SETBKCOLOR: {
        const COLORREF old = s->background;
        s->background = static_cast<COLORREF>(lParam);
        Redraw(window);
        return static_cast<LRESULT>(old);
    }
    case WM_SETTEXT:
        // The window text is the first part's (the simple text in simple mode).
        DefWindowProcA(window, message, wParam, lParam);
        return SendMessageA(window, SB_SETTEXTA, s->simple ? SB_SIMPLEID : 0, lParam);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

} // namespace lwplatform::controls

namespace lwplatform::detail {

using namespace lwplatform::controls;

LRESULT CALLBACK StatusBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        CreateState<StatusState>(window);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    auto s = StateOf<StatusState>(window);
    if (!s)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        DetachStateSlot(window);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (HandleCommonMessage(*s, message, wParam, lParam, &result))
        return result;
    return StatusMessage(window, s, message, wParam, lParam);
}

} // namespace lwplatform::detail
