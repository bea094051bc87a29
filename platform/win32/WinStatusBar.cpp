// The "msctls_statusbar32" class: parts up to their right edges (each a text, or drawn by the
// parent), the simple text across the bar in simple mode, its background colour, and its place
// along the parent's bottom edge.
#include "platform/win32/WinControlInternal.h"

#include <algorithm>
#include <vector>

namespace lwplatform::controls {

namespace {

constexpr int kTextMarginWinStatusBar = 4;
constexpr int kPartGap = 2;
constexpr int kMaxParts = 256;

struct Part {
    std::string text;
    UINT type = 0;       // SBT_ bits
    ULONG_PTR data = 0;  // an owner-drawn part's SB_SETTEXT lParam, never read by the bar
};

struct StatusState : ControlState {
    bool simple = false;
    Part simpleText;
    std::vector<Part> parts = std::vector<Part>(1);
    std::vector<int> edges{-1}; // the right edge of each part; -1 runs to the end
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
    const int height = LineHeightOf(FontOf(s)) + 2 * kTextMarginWinStatusBar + 2;
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    if (style & CCS_NOPARENTALIGN)
        SetWindowPos(window, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
        SetWindowPos(window, nullptr, 0, area.bottom - height, area.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

Part* PartOf(StatusState& s, WPARAM wParam)
{
    const UINT index = static_cast<UINT>(wParam & 0xFFu);
    if (index == SB_SIMPLEID)
        return &s.simpleText;
    return index < s.parts.size() ? &s.parts[index] : nullptr;
}

// The rectangle of a part (SB_SIMPLEID: the whole bar), inside the bar's one-pixel margin.
RECT PartRect(HWND window, const StatusState& s, UINT index)
{
    RECT client{};
    GetClientRect(window, &client);
    RECT r{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    if (index == SB_SIMPLEID || index >= s.edges.size())
        return r;
    // Edges come from the caller as any int: form the gap after the previous one in 64 bits.
    const long long left = index == 0 ? 0 : static_cast<long long>(s.edges[index - 1]) + kPartGap;
    const int edge = s.edges[index];
    r.left = static_cast<int>(std::clamp<long long>(left, 0, client.right));
    r.right = edge < 0 ? client.right - 1 : std::min<int>(edge, client.right - 1);
    r.right = std::max(r.left, static_cast<int>(r.right));
    return r;
}

void DrawPart(HWND window, const StatusPtr& s, HDC dc, UINT index)
{
    const Part& part = index == SB_SIMPLEID ? s->simpleText : s->parts[index];
    RECT box = PartRect(window, *s, index);
    if (!(part.type & SBT_NOBORDERS))
        DrawEdge(dc, &box, (part.type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    if (part.type & SBT_OWNERDRAW) {
        DRAWITEMSTRUCT dis{};
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
        dis.itemID = index;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.hwndItem = window;
        dis.hDC = dc;
        dis.rcItem = box;
        InflateRect(&dis.rcItem, -1, -1);
        dis.itemData = part.data;
        if (HWND parent = NotifyTarget(window))
            SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    RECT text = box;
    text.left += kTextMarginWinStatusBar;
    text.right -= kTextMarginWinStatusBar;
    DrawTextA(dc, part.text.c_str(), static_cast<int>(part.text.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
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
    const int saved = SaveDC(dc);
    if (s->simple) {
        SelectObject(dc, FontOf(*s));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawPart(window, s, dc, SB_SIMPLEID);
    }
    for (UINT i = 0; !s->simple && s->alive && i < s->parts.size(); ++i) {
        SelectObject(dc, FontOf(*s));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawPart(window, s, dc, i);
    }
    RestoreDC(dc, saved);
    EndPaint(window, &ps);
}

// SB_SETPARTS: at most 256 parts, each text kept where its part stays.
LRESULT SetParts(HWND window, StatusState& s, int count, const int* edges)
{
    if (count <= 0 || count > kMaxParts || !edges)
        return FALSE;
    s.edges.assign(edges, edges + count);
    s.parts.resize(static_cast<std::size_t>(count));
    Redraw(window);
    return TRUE;
}

LRESULT GetParts(const StatusState& s, int count, int* edges)
{
    if (edges && count > 0)
        std::copy_n(s.edges.begin(), std::min<std::size_t>(s.edges.size(), static_cast<std::size_t>(count)), edges);
    return static_cast<LRESULT>(s.edges.size());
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
        Part* part = PartOf(*s, wParam);
        if (!part)
            return FALSE;
        part->type = static_cast<UINT>(wParam & 0xFF00u);
        // An owner-drawn part keeps lParam as its data; the bar never reads through it.
        part->data = (part->type & SBT_OWNERDRAW) ? static_cast<ULONG_PTR>(lParam) : 0;
        part->text = lParam && !(part->type & SBT_OWNERDRAW) ? reinterpret_cast<LPCSTR>(lParam) : "";
        Redraw(window);
        UpdateWindow(window);
        return TRUE;
    }
    case SB_GETTEXTA:
    case SB_GETTEXTLENGTHA: {
        const Part* part = PartOf(*s, wParam);
        if (!part)
            return 0;
        if (part->type & SBT_OWNERDRAW)
            return message == SB_GETTEXTA ? static_cast<LRESULT>(part->data) : 0;
        // SB_GETTEXT's buffer holds SB_GETTEXTLENGTH + 1 bytes (the message carries no size).
        if (message == SB_GETTEXTA && lParam)
            std::memcpy(reinterpret_cast<char*>(lParam), part->text.c_str(), part->text.size() + 1);
        return MAKELPARAM(static_cast<int>(std::min<std::size_t>(part->text.size(), 0xFFFF)), static_cast<int>(part->type));
    }
    case SB_SETPARTS:
        return SetParts(window, *s, static_cast<int>(wParam), reinterpret_cast<const int*>(lParam));
    case SB_GETPARTS:
        return GetParts(*s, static_cast<int>(wParam), reinterpret_cast<int*>(lParam));
    case SB_GETRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || wParam >= s->parts.size())
            return FALSE;
        *r = PartRect(window, *s, static_cast<UINT>(wParam));
        return TRUE;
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
    return ControlWindowProc<StatusState>(window, message, wParam, lParam, StatusMessage);
}

} // namespace lwplatform::detail
