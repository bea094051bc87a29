// The "Button" class: push and default push buttons, check boxes, radio buttons, group boxes and
// owner-drawn buttons.
#include "platform/win32/WinControlInternal.h"

namespace lwplatform::controls {

namespace {

// In pixels. The dot of a checked button keeps 4 pixels clear on each side, so 12 leaves a 4 by 4
// dot; another size changes the dot with it.
constexpr int kRadioSize = 12;
constexpr int kBoxGap = 4;

// What a button keeps between messages. mouseDown and spaceDown tell what holds the button, pushed
// how it is drawn, and they can differ: while a held mouse is outside the client area, mouseDown
// stays true and pushed is false. BM_SETSTATE sets pushed with neither of them.
struct ButtonState : ControlState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;     // drawn pressed (mouse held inside, Space held, BM_SETSTATE)
    bool mouseDown = false;  // the left button went down on the button and is held
    bool spaceDown = false;
    bool focused = false;
};

// The kind is a number in the low style bits, not a set of flags, so it is compared with == after
// masking. It is read afresh from the style, which lets BM_SETSTYLE change the kind of a living
// button.
DWORD KindOf(HWND window)
{
    return StyleOf(window) & BS_TYPEMASK;
}

bool IsPush(DWORD kind)
{
    return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

bool IsRadio(DWORD kind)
{
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

bool IsCheck(DWORD kind)
{
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}

bool Checkable(DWORD kind)
{
    return IsRadio(kind) || IsCheck(kind);
}

// Answers WM_GETDLGCODE, by which the buttons of this file also recognise each other: UncheckGroup
// looks for the radio code, the default frame logic for the two push button codes. A change here
// therefore changes which siblings are unchecked or redrawn.
UINT DialogCodeOf(DWORD kind)
{
    if (kind == BS_DEFPUSHBUTTON)
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    if (kind == BS_PUSHBUTTON || kind == BS_OWNERDRAW)
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    if (IsRadio(kind))
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    if (kind == BS_GROUPBOX)
        return DLGC_STATIC;
    return DLGC_BUTTON;
}

std::string TextOf(HWND window)
{
    const int length = GetWindowTextLengthA(window);
    // One character more than the text, for the NUL that GetWindowTextA writes. For "OK" the
    // buffer has 3 characters, and the returned count of 2 cuts the NUL off again. Negative
    // results count as 0.
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    text.resize(static_cast<std::size_t>(std::max(GetWindowTextA(window, text.data(), length + 1), 0)));
    return text;
}

// The siblings of a control in creation order (this window system puts a new child on top of its
// siblings, so that is the z-order from the bottom).
std::vector<HWND> SiblingsInCreationOrder(HWND control)
{
    std::vector<HWND> out;
    HWND parent = GetParent(control);
    // GW_CHILD gives the topmost sibling and GW_HWNDNEXT goes down from it, so inserting at the
    // front puts the oldest first. The control itself is in the list; without a parent the list is
    // empty.
    for (HWND c = parent ? GetWindow(parent, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
        out.insert(out.begin(), c);
    return out;
}

// Unchecks the other radio buttons of the control's group: from the nearest window with WS_GROUP
// at or before it up to the next one.
void UncheckGroup(HWND control)
{
    // A copy made before the first message goes out: a sibling's handler may destroy windows while
    // the loop below runs, and those are then skipped by IsWindow.
    const std::vector<HWND> siblings = SiblingsInCreationOrder(control);
    auto at = std::find(siblings.begin(), siblings.end(), control);
    if (at == siblings.end())
        return;
    // With siblings A, B, C, D in creation order, WS_GROUP on A and D, and C as the control, first
    // goes back to A and last stops at D, so A, B and C are the group. A control that has WS_GROUP
    // itself starts its own group.
    auto first = at;
    while (first != siblings.begin() && !(StyleOf(*first) & WS_GROUP))
        --first;
    auto last = at + 1;
    while (last != siblings.end() && !(StyleOf(*last) & WS_GROUP))
        ++last;
    for (auto it = first; it != last; ++it) {
        if (*it == control || !IsWindow(*it))
            continue;
        // Asking for the dialog code finds radio buttons of other window classes too, and leaves
        // check boxes and labels inside the group alone.
        if (SendMessageA(*it, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
            SendMessageA(*it, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

void SetCheck(HWND window, ButtonState& s, WPARAM value)
{
    const DWORD kind = KindOf(window);
    if (!Checkable(kind))
        return;
    const bool threeState = kind == BS_3STATE || kind == BS_AUTO3STATE;
    // The indeterminate state exists for the three-state kinds alone. On a plain check box or a
    // radio button BST_INDETERMINATE counts as checked, like other nonzero values.
    const UINT check = value == BST_INDETERMINATE && threeState ? BST_INDETERMINATE : value ? BST_CHECKED : BST_UNCHECKED;
    // A checked radio button is the one Tab reaches in its group.
    if (IsRadio(kind)) {
        const DWORD style = StyleOf(window);
        const DWORD wanted = check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
        if (wanted != style)
            SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(wanted));
    }
    // Tested after the tab stop is set, not before: a radio button created with WS_TABSTOP and
    // unchecked again while already unchecked must still lose its tab stop.
    if (check == s.check)
        return;
    s.check = check;
    Redraw(window);
}

// The click of the user or of BM_CLICK: automatic buttons change their state, then BN_CLICKED.
void Click(HWND window, const std::shared_ptr<ButtonState>& s)
{
    const DWORD kind = KindOf(window);
    // The kinds without AUTO in their name fall through all three branches: they keep their state
    // and only notify, and the program sets the check with BM_SETCHECK.
    if (kind == BS_AUTOCHECKBOX)
        SetCheck(window, *s, s->check ? BST_UNCHECKED : BST_CHECKED);
    else if (kind == BS_AUTO3STATE)
        SetCheck(window, *s, (s->check + 1) % 3);
    else if (kind == BS_AUTORADIOBUTTON) {
        // The others are unchecked by messages, whose handlers may destroy this button; alive is
        // tested before its state is touched again.
        UncheckGroup(window);
        if (!s->alive)
            return;
        SetCheck(window, *s, BST_CHECKED);
    }
    // Comes last, so that the parent already reads the new state with BM_GETCHECK. The parent may
    // destroy the button in its handler, so nothing here uses the button afterwards.
    NotifyCommand(window, BN_CLICKED);
}

void SetPushed(HWND window, ButtonState& s, bool pushed)
{
    if (s.pushed == pushed)
        return;
    // Painted at once by UpdateWindow instead of at the next WM_PAINT from the queue. A click
    // handler that runs long would otherwise leave the old look on the screen. The early return
    // above keeps mouse moves from repainting an unchanged button.
    s.pushed = pushed;
    Redraw(window);
    UpdateWindow(window);
}

// Whether another push button of the same parent holds the focus (it shows the default frame then).
bool FocusOnOtherPushButton(HWND window)
{
    HWND focus = GetFocus();
    // A focus under a different parent, such as in another dialog, does not take the default frame
    // away here.
    if (!focus || focus == window || GetParent(focus) != GetParent(window))
        return false;
    return (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// The default push buttons beside a push button that gains or loses the focus show their frame
// again or give it up.
void RedrawDefaultSiblings(HWND window)
{
    // The focus on a check box or radio button moves no default frame, so its siblings need no
    // repaint.
    if (!IsPush(KindOf(window)))
        return;
    for (HWND c : SiblingsInCreationOrder(window))
        if (c != window && (SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
            Redraw(c);
}

UINT TextAlignment(DWORD style, UINT fallback)
{
    // BS_CENTER is the bits of BS_LEFT and BS_RIGHT together, so it serves both as the mask and as
    // one of the cases. With neither bit set the caller's choice applies.
    switch (style & BS_CENTER) {
    case BS_LEFT: return DT_LEFT;
    case BS_RIGHT: return DT_RIGHT;
    case BS_CENTER: return DT_CENTER;
    default: return fallback;
    }
}

void DrawRadio(HDC dc, int x, int y, bool checked, bool enabled)
{
    HBRUSH inside = CreateSolidBrush(enabled ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE));
    HPEN frame = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ oldBrush = SelectObject(dc, inside);
    HGDIOBJ oldPen = SelectObject(dc, frame);
    Ellipse(dc, x, y, x + kRadioSize, y + kRadioSize);
    // The old brush and pen go back before the deletes, since a GDI object must not be deleted
    // while it is selected into a device context.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(inside);
    DeleteObject(frame);
    if (!checked)
        return;
    HBRUSH dot = CreateSolidBrush(enabled ? RGB(0, 0, 0) : RGB(128, 128, 128));
    const RECT r{x + 4, y + 4, x + kRadioSize - 4, y + kRadioSize - 4};
    FillRect(dc, &r, dot);
    DeleteObject(dot);
}

void PaintPush(HWND window, HDC dc, const ButtonState& s, const RECT& client)
{
    const std::string text = TextOf(window);
    UINT look = 0;
    if (s.pushed)
        look |= kPushPressed;
    // The focused button takes the default frame whatever its style, and a default button gives it
    // up meanwhile. With OK as the default and the focus on Cancel, Cancel has the frame; when the
    // focus moves to an edit field, OK has it again.
    if (s.focused)
        look |= kPushFocused | kPushDefault;
    else if (KindOf(window) == BS_DEFPUSHBUTTON && !FocusOnOtherPushButton(window))
        look |= kPushDefault;
    if (!Enabled(window))
        look |= kPushDisabled;
    DrawPushButton(dc, client, text.c_str(), look);
}

void PaintCheckOrRadio(HWND window, HDC dc, const ButtonState& s, const RECT& client, HBRUSH brush)
{
    FillRect(dc, &client, brush);
    const DWORD style = StyleOf(window);
    const bool radio = IsRadio(style & BS_TYPEMASK);
    const int size = radio ? kRadioSize : kCheckBoxSize;
    const bool leftText = (style & BS_LEFTTEXT) != 0;
    // For a radio button in a client area 100 wide and 20 high with BS_LEFTTEXT, the circle starts
    // at x 88 and y 4, and the text ends at 84, which leaves the gap of 4.
    const int boxX = leftText ? client.right - size : client.left;
    const int boxY = client.top + (client.bottom - client.top - size) / 2;
    const bool enabled = Enabled(window);
    // A held button is passed as not enabled, which gives it its pressed look: the radio circle is
    // then filled with the button face colour.
    if (radio)
        DrawRadio(dc, boxX, boxY, s.check != BST_UNCHECKED, enabled && !s.pushed);
    else
        DrawCheckBox(dc, boxX, boxY, s.check != BST_UNCHECKED, enabled && !s.pushed);
    RECT text = client;
    if (leftText)
        text.right -= size + kBoxGap;
    else
        text.left += size + kBoxGap;
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    const std::string label = TextOf(window);
    const UINT lines = (style & BS_MULTILINE) ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
    DrawTextA(dc, label.c_str(), -1, &text, lines | TextAlignment(style, leftText ? DT_RIGHT : DT_LEFT));
    if (s.focused && !label.empty()) {
        RECT measured = text;
        DrawTextA(dc, label.c_str(), -1, &measured, DT_CALCRECT | DT_SINGLELINE);
        // The focus rectangle is centred on the label's height with one pixel to spare. A label 13
        // high in a text area from 0 to 20 gets a rectangle from 2 to 17.
        const int height = measured.bottom - measured.top;
        RECT focus{text.left - 1, text.top + (text.bottom - text.top - height) / 2 - 1,
                   text.left + (measured.right - measured.left) + 1, text.top + (text.bottom - text.top + height) / 2 + 1};
        // A label wider than the control would put the rectangle's right side out of view; cut to
        // the client area, it still closes.
        IntersectRect(&focus, &focus, &client);
        DrawFocusRect(dc, &focus);
    }
}

void PaintGroupBox(HWND window, HDC dc, HBRUSH brush, const RECT& client)
{
    const std::string label = TextOf(window);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    RECT frame = client;
    // The frame begins half a text line down, so that its top edge runs through the middle of the
    // label: with a text height of 16 it starts at 8.
    frame.top += tm.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (label.empty())
        return;
    RECT text{client.left + 8, client.top, client.right - 8, client.top + tm.tmHeight};
    RECT measured = text;
    DrawTextA(dc, label.c_str(), -1, &measured, DT_SINGLELINE | DT_CALCRECT);
    // Covers the frame's top edge behind the label, 2 pixels wider than the text on either side
    // but not past the label's area. It has to be filled after the frame and before the text.
    RECT back{text.left - 2, text.top, std::min(text.right, measured.right + 2), text.bottom};
    FillRect(dc, &back, brush);
    if (!Enabled(window))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, label.c_str(), -1, &text, DT_SINGLELINE | DT_LEFT | DT_TOP);
}

void PaintOwnerDrawn(HWND window, HDC dc, const ButtonState& s, const RECT& client)
{
    HWND parent = NotifyTarget(window);
    if (!parent)
        return;
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
    // Each paint asks for the whole button. Changes of focus and pressing also arrive this way,
    // told apart by itemState alone.
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (s.pushed ? ODS_SELECTED : 0u) | (s.focused ? ODS_FOCUS : 0u) | (Enabled(window) ? 0u : ODS_DISABLED);
    dis.hwndItem = window;
    dis.hDC = dc;
    dis.rcItem = client;
    // Sent and not posted, because the structure lies on this stack and the device context ends
    // with the paint.
    SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void Paint(HWND window, const std::shared_ptr<ButtonState>& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    const DWORD kind = KindOf(window);
    // Undoes the font, colours and background mode that the drawing or the parent's handler sets,
    // before the device context is given back.
    const int saved = SaveDC(dc);
    SelectObject(dc, FontOf(*s));
    if (kind == BS_OWNERDRAW) {
        PaintOwnerDrawn(window, dc, *s, client);
    } else {
        HBRUSH brush = ControlColors(window, dc, WM_CTLCOLORBTN);
        // The parent may destroy the button while it answers the colour message. The drawing is
        // then skipped, but RestoreDC and EndPaint still run to close the paint.
        if (s->alive && IsWindow(window)) {
            if (kind == BS_GROUPBOX)
                PaintGroupBox(window, dc, brush, client);
            else if (Checkable(kind))
                PaintCheckOrRadio(window, dc, *s, client, brush);
            else
                PaintPush(window, dc, *s, client);
        }
    }
    RestoreDC(dc, saved);
    EndPaint(window, &ps);
}

bool InsideClient(HWND window, LPARAM lParam)
{
    RECT client{};
    GetClientRect(window, &client);
    // The coordinates are taken as signed: while the mouse is captured, a pointer left of or above
    // the button gives negative values, which would read as large positive ones otherwise.
    return PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE;
}

LRESULT MouseMessage(HWND window, const std::shared_ptr<ButtonState>& s, UINT message, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click; handled as a press, it makes two
    // fast clicks count as two.
    case WM_LBUTTONDBLCLK:
        // Moving the focus runs the handlers of both windows, and one of them may destroy this
        // button, hence the test of alive before the press is recorded.
        if (GetFocus() != window)
            SetFocus(window);
        if (!s->alive)
            return 0;
        s->mouseDown = true;
        SetCapture(window);
        SetPushed(window, *s, true);
        return 0;
    case WM_MOUSEMOVE:
        // With the capture held, moves outside the button arrive here too: it is drawn released
        // while the pointer is away and pressed again when it returns.
        if (s->mouseDown && GetCapture() == window)
            SetPushed(window, *s, InsideClient(window, lParam));
        return 0;
    case WM_LBUTTONUP: {
        if (!s->mouseDown)
            return 0;
        const bool inside = InsideClient(window, lParam);
        // Cleared before ReleaseCapture, which brings WM_CAPTURECHANGED to this same window; that
        // handler would otherwise take the release for a press that was broken off.
        s->mouseDown = false;
        if (GetCapture() == window)
            ReleaseCapture();
        if (!s->alive)
            return 0;
        SetPushed(window, *s, false);
        // Letting go outside the button cancels the click. The released look is painted before the
        // click handler runs.
        if (inside)
            Click(window, s);
        return 0;
    }
    default:
        return 0;
    }
}

LRESULT ButtonMessage(HWND window, const std::shared_ptr<ButtonState>& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    const DWORD kind = KindOf(window);
    switch (message) {
    case WM_NCHITTEST:
        // A group box lets the mouse through to the controls it frames.
        return kind == BS_GROUPBOX ? HTTRANSPARENT : DefWindowProcA(window, message, wParam, lParam);
    case WM_GETDLGCODE:
        return DialogCodeOf(kind);
    // Reports the background as erased without drawing, so nothing flashes before WM_PAINT; check
    // boxes and radio buttons fill their own background there.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(window, s);
        return 0;
    case WM_SETTEXT: {
        // The default procedure stores the new text first, so that the repaint reads it.
        const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        Redraw(window);
        return result;
    }
    case WM_ENABLE:
        Redraw(window);
        return 0;
    case WM_SETFOCUS:
        s->focused = true;
        Redraw(window);
        RedrawDefaultSiblings(window);
        if (StyleOf(window) & BS_NOTIFY)
            NotifyCommand(window, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        // A Space press ends without a click when the focus leaves, since its key release will go
        // to another window. A mouse press that still has the capture stays pressed.
        s->spaceDown = false;
        SetPushed(window, *s, s->mouseDown && GetCapture() == window);
        RedrawDefaultSiblings(window);
        if (StyleOf(window) & BS_NOTIFY)
            NotifyCommand(window, BN_KILLFOCUS);
        return 0;
    case WM_CAPTURECHANGED:
        // lParam is the window that takes the capture. Losing it to another one breaks the mouse
        // press off without a click; the button stays pressed only if Space is still held.
        if (s->mouseDown && reinterpret_cast<HWND>(lParam) != window) {
            s->mouseDown = false;
            SetPushed(window, *s, s->spaceDown);
        }
        return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE: case WM_LBUTTONUP:
        if (kind == BS_GROUPBOX)
            return 0;
        return MouseMessage(window, s, message, lParam);
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && kind != BS_GROUPBOX) {
            // A held key repeats WM_KEYDOWN; just the first one presses the button.
            if (!s->spaceDown) {
                s->spaceDown = true;
                SetPushed(window, *s, true);
            }
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_KEYUP:
        // A release counts only when its press came here. Space held down while the focus arrives
        // from another control does not click this one.
        if (wParam == VK_SPACE && s->spaceDown) {
            s->spaceDown = false;
            SetPushed(window, *s, false);
            Click(window, s);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_CHAR:
        // The space character belongs to a key press already handled by WM_KEYDOWN and WM_KEYUP,
        // so it goes no further.
        return wParam == ' ' ? 0 : DefWindowProcA(window, message, wParam, lParam);
    case BM_GETCHECK:
        return Checkable(kind) ? s->check : 0;
    case BM_SETCHECK:
        SetCheck(window, *s, wParam);
        return 0;
    case BM_GETSTATE:
        return s->check | (s->pushed ? BST_PUSHED : 0u) | (s->focused ? BST_FOCUS : 0u);
    case BM_SETSTATE:
        // Changes the look alone: no click, no notification, and no hold that a later mouse or key
        // release would end.
        SetPushed(window, *s, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        // Just the low 16 bits are the button's own; the window bits above them, such as
        // WS_VISIBLE, WS_GROUP and WS_TABSTOP, stay. A style of 0x50010001 with wParam 0 becomes
        // 0x50010000.
        const DWORD style = (StyleOf(window) & 0xFFFF0000u) | (static_cast<DWORD>(wParam) & 0xFFFFu);
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(style));
        if (lParam)
            Redraw(window);
        return 0;
    }
    case BM_CLICK:
        // Goes straight to the click without a pressed look or a change of focus; a disabled
        // button ignores it.
        if (Enabled(window) && kind != BS_GROUPBOX)
            Click(window, s);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

} // namespace lwplatform::controls

namespace lwplatform::detail {

using namespace lwplatform::controls;

// The window procedure of the class. The template supplies the window's ButtonState and passes it
// to ButtonMessage, where the behaviour lies.
LRESULT CALLBACK ButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlWindowProc<ButtonState>(window, message, wParam, lParam, ButtonMessage);
}

} // namespace lwplatform::detail
