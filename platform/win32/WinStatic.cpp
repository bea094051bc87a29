// The "Static" class: text, icons, rectangles and frames, owner-drawn statics.
#include "platform/win32/WinControlInternal.h"

namespace lwplatform::controls {

namespace {

// Runs a static control: StaticMessage receives each message with the control's shared state,
// which adds just the current icon to what ControlState holds. Kind and options are read from the
// window style at each use, so they are not cached. SetIcon is the one place that changes the
// icon, at creation and on STM_SETICON, and it may resize the window before asking for a redraw.
// Paint then picks one route by kind: owner-drawn, shape, or background followed by icon or text.
constexpr DWORD kRealSizeControl = 0x00000040u; // SS_REALSIZECONTROL: the icon fills the control

struct StaticState : ControlState {
    HICON icon = nullptr;
};

// The kind is a number in the low style bits, not a flag, so it has to be masked out and compared
// whole: style 0x203 is SS_CENTERIMAGE (0x200) plus kind 3, SS_ICON.
DWORD TypeOf(HWND window)
{
    return StyleOf(window) & SS_TYPEMASK;
}

// Gives 0 by 0 for a null icon or one that cannot be queried; FitToIcon relies on this to leave
// the window alone.
SIZE IconSize(HICON icon)
{
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return SIZE{0, 0};
    BITMAP bm{};
    HBITMAP shape = info.hbmColor ? info.hbmColor : info.hbmMask;
    GetObjectA(shape, sizeof bm, &bm);
    // An icon without a colour bitmap stacks its AND and XOR masks in one bitmap of double height:
    // a 32 by 64 mask means a 32 by 32 icon.
    const LONG height = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    // GetIconInfo creates both bitmaps for the caller, so they must be deleted here or each call
    // would leak GDI objects.
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return SIZE{bm.bmWidth, height};
}

// An icon static without SS_CENTERIMAGE or SS_REALSIZECONTROL takes the icon's size.
void FitToIcon(HWND window, HICON icon)
{
    const DWORD style = StyleOf(window);
    if (!icon || (style & (SS_CENTERIMAGE | kRealSizeControl)))
        return;
    const SIZE size = IconSize(icon);
    if (size.cx > 0 && size.cy > 0)
        SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns the previous icon without destroying it, so whoever sent STM_SETICON gets the handle
// back. A null icon clears the picture and keeps the window's size.
HICON SetIcon(HWND window, StaticState& s, HICON icon)
{
    const HICON old = s.icon;
    s.icon = icon;
    FitToIcon(window, icon);
    Redraw(window);
    return old;
}

UINT TextFormat(DWORD style)
{
    UINT format = DT_EXPANDTABS;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
    // Assigns instead of adding, which drops DT_EXPANDTABS: simple text is one line with no tab
    // expansion.
    case SS_SIMPLE: format = DT_LEFT | DT_SINGLELINE; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
    }
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    // DT_VCENTER works only together with DT_SINGLELINE, so word breaking has to go. SS_CENTER
    // with SS_CENTERIMAGE ends as DT_EXPANDTABS, DT_CENTER, DT_SINGLELINE and DT_VCENTER.
    if (style & SS_CENTERIMAGE)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS: format |= DT_END_ELLIPSIS; break;
    case SS_PATHELLIPSIS: format |= DT_PATH_ELLIPSIS; break;
    case SS_WORDELLIPSIS: format |= DT_WORD_ELLIPSIS; break;
    default: break;
    }
    return format;
}

void PaintText(HWND window, HDC dc, const RECT& client)
{
    const int length = GetWindowTextLengthA(window);
    // One extra character makes room for the terminating zero; the resize then cuts the string to
    // the count really copied.
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    text.resize(static_cast<std::size_t>(std::max(GetWindowTextA(window, text.data(), length + 1), 0)));
    // Runs after ControlColors in Paint, so grey replaces whatever text colour was set there for a
    // disabled control.
    if (!Enabled(window))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    RECT r = client;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, TextFormat(StyleOf(window)));
}

void PaintIcon(HWND window, HDC dc, const StaticState& s, const RECT& client)
{
    if (!s.icon)
        return;
    const DWORD style = StyleOf(window);
    // Tested first, so centring wins when both styles are set. An icon larger than the control is
    // cropped evenly: 32 in a width of 20 starts at -6.
    if (style & SS_CENTERIMAGE) {
        const SIZE size = IconSize(s.icon);
        DrawIconEx(dc, (client.right - size.cx) / 2, (client.bottom - size.cy) / 2, s.icon, size.cx, size.cy, 0,
                   nullptr, DI_NORMAL);
        return;
    }
    if (style & kRealSizeControl) {
        DrawIconEx(dc, 0, 0, s.icon, client.right, client.bottom, 0, nullptr, DI_NORMAL);
        return;
    }
    // Zero sizes without DI_DEFAULTSIZE make DrawIconEx use the icon's own size.
    DrawIconEx(dc, 0, 0, s.icon, 0, 0, 0, nullptr, DI_NORMAL);
}

// The rectangles and frames of the black, grey, white and etched kinds.
void PaintShape(HDC dc, DWORD type, const RECT& client)
{
    // FillRect and FrameRect take system colour brushes here, which belong to the system and must
    // not be deleted.
    RECT r = client;
    switch (type) {
    case SS_BLACKRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITERECT: FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)); break;
    case SS_BLACKFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITEFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)); break;
    case SS_ETCHEDHORZ: DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP); break;
    case SS_ETCHEDVERT: DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT); break;
    case SS_ETCHEDFRAME: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); break;
    default: break;
    }
}

// Depends on the numeric order of the SS_ kinds: 4 to 9 and 0x10 to 0x12 are shapes, while the
// values between, such as SS_SIMPLE (0xB) and SS_OWNERDRAW (0xD), are not.
bool IsShape(DWORD type)
{
    return (type >= SS_BLACKRECT && type <= SS_WHITEFRAME) || (type >= SS_ETCHEDHORZ && type <= SS_ETCHEDFRAME);
}

void PaintOwnerDrawn(HWND window, HDC dc, const RECT& client)
{
    HWND parent = NotifyTarget(window);
    if (!parent)
        return;
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_STATIC;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = Enabled(window) ? 0u : ODS_DISABLED;
    dis.hwndItem = window;
    dis.hDC = dc;
    dis.rcItem = client;
    // SendMessageA returns only after the parent has handled the message, so the structure can
    // live on the stack.
    SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void Paint(HWND window, const std::shared_ptr<StaticState>& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    const DWORD type = TypeOf(window);
    // Paired with RestoreDC below, which puts back the font, colours and background mode before
    // EndPaint, including what an owner-drawing parent changed.
    const int saved = SaveDC(dc);
    SelectObject(dc, FontOf(*s));
    if (type == SS_OWNERDRAW) {
        PaintOwnerDrawn(window, dc, client);
    } else if (IsShape(type)) {
        PaintShape(dc, type, client);
    } else {
        HBRUSH brush = ControlColors(window, dc, WM_CTLCOLORSTATIC);
        // The window may be gone once ControlColors returns, so both state and handle are checked
        // before more drawing; the DC is still restored and the paint ended.
        if (s->alive && IsWindow(window)) {
            FillRect(dc, &client, brush);
            if (type == SS_ICON)
                PaintIcon(window, dc, *s, client);
            else if (type != SS_BITMAP && type != SS_ENHMETAFILE && type != SS_USERITEM)
                PaintText(window, dc, client);
        }
    }
    RestoreDC(dc, saved);
    EndPaint(window, &ps);
}

// The icon an icon static names in its creation text (a resource name or number of its module).
HICON IconOfCreation(const CREATESTRUCTA* cs)
{
    if (!cs || !cs->lpszName)
        return nullptr;
    // A resource number is carried in the pointer value itself, so it must be ruled out before the
    // first character is read: 101 is not an address.
    if (!IS_INTRESOURCE(cs->lpszName) && !*cs->lpszName)
        return nullptr;
    return LoadIconA(cs->hInstance, cs->lpszName);
}

LRESULT StaticMessage(HWND window, const std::shared_ptr<StaticState>& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if (TypeOf(window) == SS_ICON)
            SetIcon(window, *s, IconOfCreation(reinterpret_cast<const CREATESTRUCTA*>(lParam)));
        return 0;
    case WM_NCHITTEST:
        // Without SS_NOTIFY a static lets the mouse through to what lies beneath.
        return (StyleOf(window) & SS_NOTIFY) ? DefWindowProcA(window, message, wParam, lParam) : HTTRANSPARENT;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_ERASEBKGND:
        // Nonzero reports the background as erased; Paint fills it for text and icons, which
        // avoids a separate erase and its flicker.
        return 1;
    case WM_PAINT:
        Paint(window, s);
        return 0;
    case WM_SETTEXT: {
        // The default procedure stores the text first, because PaintText reads it back from the
        // window.
        const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        Redraw(window);
        return result;
    }
    case WM_ENABLE:
        Redraw(window);
        return 0;
    case WM_LBUTTONDOWN:
        // The hit test steers only real mouse input, so a click message sent straight to the
        // window still needs this check.
        if (StyleOf(window) & SS_NOTIFY)
            NotifyCommand(window, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (StyleOf(window) & SS_NOTIFY)
            NotifyCommand(window, STN_DBLCLK);
        return 0;
    case STM_SETICON:
        return reinterpret_cast<LRESULT>(SetIcon(window, *s, reinterpret_cast<HICON>(wParam)));
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(s->icon);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

} // namespace lwplatform::controls

namespace lwplatform::detail {

using namespace lwplatform::controls;

LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlWindowProc<StaticState>(window, message, wParam, lParam, StaticMessage);
}

} // namespace lwplatform::detail
