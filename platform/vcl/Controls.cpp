/*
 * Implements the base of the controls: a tree in which window controls own a window of the window
 * system and graphic controls draw and take the mouse through their parent's. Messages enter at
 * StandardWndProc, which finds the control by a window property and runs its WindowProc; WndProc
 * then hands notifications to the child they come from, mouse input to graphic children and the
 * rest to the window's former procedure. Bounds changes lead to the parent's Realign, which
 * applies anchors and then alignment. Windows are made on demand, parents before children, from
 * properties kept meanwhile. The one drag is shared through s_drag. Handlers may delete controls,
 * so many paths hold an alive token across a call and test it afterwards.
 */
#include "platform/vcl/Controls.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinSystem.h"

#include <algorithm>
#include <cstdio>

// The drag manager's way to the protected drag events of a control.
struct TControlDragAccess {
    // accept starts as true when an OnDragOver handler is set, so a handler that leaves it alone
    // agrees to the drag. A control without a handler refuses unless its DragOver override sets
    // accept itself.
    static bool Over(TControl* target, TObject* source, int x, int y, TDragState state)
    {
        bool accept = static_cast<bool>(target->OnDragOver);
        target->DragOver(source, x, y, state, accept);
        return accept;
    }
    static void Drop(TControl* target, TObject* source, int x, int y) { target->DragDrop(source, x, y); }
    static void End(TControl* source, TObject* target, int x, int y) { source->DoEndDrag(target, x, y); }
};

namespace {

// Window property that holds the TWinControl pointer. StandardWndProc sets it on the first message
// of a window of the library's own classes, CreateWnd sets it for a wrapped standard window;
// DetachWindow and WM_NCDESTROY remove it, after which FindControl gives null for the window.
const char kControlProp[] = "LwClassLibraryControl";
// The window class's own procedure of a wrapped standard window, kept while the class library's
// procedure may still be in the window's chain (another subclass was put over it).
const char kClassProcProp[] = "LwClassLibraryClassProc";

// The control whose window CreateWindowExA is making on this thread: its first messages arrive
// before the handle is known.
thread_local TWinControl* t_creating = nullptr;

// Buttons, Shift and Ctrl come from the flags carried by the message. Alt has no such flag and is
// read from the keyboard state instead. MK_LBUTTON | MK_SHIFT with Alt up gives ssShift | ssLeft.
TShiftState ShiftOf(WPARAM keys)
{
    TShiftState shift = 0;
    if (keys & MK_SHIFT)
        shift |= ssShift;
    if (keys & MK_CONTROL)
        shift |= ssCtrl;
    if (keys & MK_LBUTTON)
        shift |= ssLeft;
    if (keys & MK_RBUTTON)
        shift |= ssRight;
    if (keys & MK_MBUTTON)
        shift |= ssMiddle;
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    return shift;
}

bool IsMouseMessageControls(UINT msg)
{
    switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        return true;
    default:
        return false;
    }
}

// A double-click message takes the place of the second press, so it counts as a press here.
// Without it the second press of a double click would neither capture the mouse nor reach
// MouseDown.
bool IsButtonDown(UINT msg)
{
    return msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK ||
           msg == WM_MBUTTONDOWN || msg == WM_MBUTTONDBLCLK;
}

bool IsButtonUp(UINT msg)
{
    return msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP;
}

// ---------------------------------------------------------------------------------------------
// The one drag of the class library that may run at a time. Until the pointer passes the threshold
// the source keeps its own mouse handling (a release there is a click); once started, a hidden
// window of its own holds the capture and follows the pointer.

const char kDragClass[] = "LwClassLibraryDrag";

// State of one drag, made by BeginDrag and freed by FinishDrag. source and target are plain
// pointers that may be used only while the token beside them reads true. started separates a drag
// that merely waits for the pointer to move from a running one.
struct DragRun {
    TControl* source = nullptr;
    std::shared_ptr<const bool> sourceAlive;
    POINT start{0, 0};
    int threshold = 0;
    bool started = false;
    // Set before FinishDrag gives up the capture, because that sends WM_CAPTURECHANGED back to the
    // drag window, which would otherwise cancel the drag a second time.
    bool ending = false;
    TControl* target = nullptr;
    std::shared_ptr<const bool> targetAlive;
    // The last known pointer position in screen coordinates, like start. It is turned into client
    // coordinates of the target or source just before an event is sent.
    POINT at{0, 0};
    bool accepted = false;
    HWND window = nullptr;
};

// The running drag (the GUI thread's only).
DragRun* s_drag = nullptr;

// A missing token counts as dead, so a pointer that was never set and one whose control is gone
// are treated alike.
bool Alive(const std::shared_ptr<const bool>& token)
{
    return token && *token;
}

// The window under the pointer may have no control, such as an inner window of a standard control,
// so the search climbs until a window with one is found. A graphic control at the point is
// preferred to the window control that carries it. Null when no window on the way up has a
// control.
TControl* FindDragTarget(POINT screen)
{
    HWND window = WindowFromPoint(screen);
    while (window && !TWinControl::FindControl(window))
        window = GetParent(window);
    TWinControl* control = TWinControl::FindControl(window);
    if (!control)
        return nullptr;
    if (TControl* graphic = control->ControlAtPos(control->ScreenToClient(TPoint(screen))))
        return graphic;
    return control;
}

void FinishDrag(bool drop);
void DragMoveTo(POINT screen);

// s_drag->window is set once CreateWindowExA has returned, so the messages sent while the window
// is being made fall through to the default procedure, as do those of a window that does not
// belong to the current drag.
LRESULT CALLBACK DragWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!s_drag || s_drag->window != window)
        return DefWindowProcA(window, message, wParam, lParam);
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_MOUSEMOVE:
        // With the mouse captured, positions arrive relative to the drag window wherever the
        // pointer is; the drag works in screen coordinates, so they are converted first.
        ClientToScreen(window, &p);
        DragMoveTo(p);
        return 0;
    case WM_LBUTTONUP:
        ClientToScreen(window, &p);
        // The release position is stored for the drop events, but the target is not looked up
        // again: the drop goes to the target of the last move.
        s_drag->at = p;
        FinishDrag(true);
        return 0;
    case WM_RBUTTONDOWN:
        FinishDrag(false);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
            FinishDrag(false);
        return 0;
    case WM_SETCURSOR:
        ::SetCursor(CursorHandle(s_drag->accepted ? crDrag : crNoDrop));
        return TRUE;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        // Losing the capture to another window cancels the drag. FinishDrag gives the capture up
        // itself, and ending keeps that from being taken for a cancel.
        if (!s_drag->ending)
            FinishDrag(false);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The class is registered on first use and found again for later drags. The window has no size and
// is never shown, which is enough to hold the capture.
HWND MakeDragWindow()
{
    WNDCLASSA existing{};
    if (!GetClassInfoA(nullptr, kDragClass, &existing)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DragWindowProc;
        wc.lpszClassName = kDragClass;
        RegisterClassA(&wc);
    }
    return CreateWindowExA(0, kDragClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// Turns a waiting drag into a running one. The source gives up its capture before the hidden
// window takes the mouse over. A first move is then played at the last known position, so the
// target and the cursor are right before the pointer moves again.
void StartDragging()
{
    DragRun& d = *s_drag;
    d.started = true;
    d.source->SetMouseCapture(false);
    d.window = MakeDragWindow();
    if (d.window)
        SetCapture(d.window);
    DragMoveTo(d.at);
}

// Offers the drag to a control at the pointer; true when it accepts.
bool OfferDrag(TControl* target, TDragState state)
{
    const TPoint p = target->ScreenToClient(TPoint(s_drag->at));
    return TControlDragAccess::Over(target, s_drag->source, p.x, p.y, state);
}

// Follows the pointer: a change of target sends dsDragLeave to the old one and dsDragEnter to the
// new one, then dsDragMove asks the current target. The answer to dsDragEnter is dropped because
// the dsDragMove right after it decides accepted.
void DragMoveTo(POINT screen)
{
    DragRun& d = *s_drag;
    d.at = screen;
    TControl* target = FindDragTarget(screen);
    // A new control can be made at the address of a deleted one, so an equal pointer means the
    // same target only while its token is alive.
    if (target != d.target || !Alive(d.targetAlive)) {
        if (d.target && Alive(d.targetAlive))
            OfferDrag(d.target, dsDragLeave);
        // The leave handler may have ended the drag, which frees d. s_drag then no longer points
        // to it, and comparing the address does not read the freed run. The same holds after
        // dsDragEnter.
        if (s_drag != &d)
            return;
        d.target = target;
        d.targetAlive = target ? target->AliveToken() : nullptr;
        if (target)
            OfferDrag(target, dsDragEnter);
        if (s_drag != &d)
            return;
    }
    d.accepted = d.target && Alive(d.targetAlive) && OfferDrag(d.target, dsDragMove);
    if (s_drag == &d)
        ::SetCursor(CursorHandle(d.accepted ? crDrag : crNoDrop));
}

// Ends the drag: the target (when it accepted and drop is asked) gets the drop, the source its end.
void FinishDrag(bool drop)
{
    // Ending a drag runs handlers and sends window messages that can lead back here; the flag
    // makes such a second call do nothing.
    if (!s_drag || s_drag->ending)
        return;
    // The local pointer owns the run from here and frees it on return. s_drag still points to it
    // until the leave has been sent, so Dragging stays true and no new drag can begin before that.
    std::unique_ptr<DragRun> d(s_drag);
    d->ending = true;
    if (d->window) {
        if (GetCapture() == d->window)
            ReleaseCapture();
        DestroyWindow(d->window);
        d->window = nullptr;
    }
    TControl* target = d->target && Alive(d->targetAlive) ? d->target : nullptr;
    // A drop needs a started drag, so a release before the threshold never drops. accepted is the
    // target's answer to the last dsDragMove.
    const bool dropped = drop && d->started && d->accepted && target;
    // The target gets dsDragLeave even when a drop follows, so a handler must not take the leave
    // as a sign that nothing will be dropped. The source is passed as null when it is already
    // gone.
    if (target && d->started) {
        const TPoint p = target->ScreenToClient(TPoint(d->at));
        TControlDragAccess::Over(target, Alive(d->sourceAlive) ? d->source : nullptr, p.x, p.y, dsDragLeave);
    }
    // Cleared before the drop and end events, so their handlers see no drag running and may begin
    // a new one.
    s_drag = nullptr;
    TControl* source = Alive(d->sourceAlive) ? d->source : nullptr;
    if (dropped && Alive(d->targetAlive)) {
        const TPoint p = target->ScreenToClient(TPoint(d->at));
        TControlDragAccess::Drop(target, source, p.x, p.y);
    } else {
        // A null target tells the source's OnEndDrag that nothing took the drop.
        target = nullptr;
    }
    // The token is read again because the drop handler may have deleted the source. The target is
    // tested the same way before it is passed on.
    if (source && Alive(d->sourceAlive)) {
        const TPoint p = source->ScreenToClient(TPoint(d->at));
        TControlDragAccess::End(source, target && Alive(d->targetAlive) ? target : nullptr, p.x, p.y);
    }
}

} // namespace

// The part before the first bar: "Save|Saves the file" gives "Save". A hint without a bar serves
// as both the short and the long one.
AnsiString GetShortHint(const AnsiString& hint)
{
    const std::size_t bar = hint.str().find('|');
    return bar == std::string::npos ? hint : AnsiString(hint.str().substr(0, bar));
}

// The part after the first bar; later bars stay in the text, so "a|b|c" gives "b|c".
AnsiString GetLongHint(const AnsiString& hint)
{
    const std::size_t bar = hint.str().find('|');
    return bar == std::string::npos ? hint : AnsiString(hint.str().substr(bar + 1));
}

// Values without a case give null, which SetCursor and the WM_SETCURSOR handling take as leaving
// the cursor alone. The handles are the system's shared cursors and must not be destroyed by the
// caller.
HCURSOR CursorHandle(TCursor cursor)
{
    LPCSTR id = nullptr;
    switch (cursor) {
    case crArrow: id = IDC_ARROW; break;
    case crCross: id = IDC_CROSS; break;
    case crIBeam: id = IDC_IBEAM; break;
    case crSizeNESW: id = IDC_SIZENESW; break;
    case crSizeNS: id = IDC_SIZENS; break;
    case crSizeNWSE: id = IDC_SIZENWSE; break;
    case crSizeWE: id = IDC_SIZEWE; break;
    case crUpArrow: id = IDC_UPARROW; break;
    case crHourGlass: id = IDC_WAIT; break;
    case crNo: id = IDC_NO; break;
    case crAppStart: id = IDC_APPSTARTING; break;
    case crHelp: id = IDC_HELP; break;
    case crHandPoint: id = IDC_HAND; break;
    case crSizeAll: id = IDC_SIZEALL; break;
    case crHSplit: id = IDC_HSPLIT; break;
    // The system has no drag cursor of its own: a drag that may drop shows the arrow.
    case crDrag: id = IDC_ARROW; break;
    case crNoDrop: id = IDC_NO; break;
    default: return nullptr;
    }
    return LoadCursorA(nullptr, id);
}

// ---------------------------------------------------------------------------------------------
void TSizeConstraints::SetMinWidth(int value)
{
    value = std::max(value, 0);
    if (value == m_minWidth)
        return;
    m_minWidth = value;
    if (m_maxWidth > 0 && m_maxWidth < value)
        m_maxWidth = value;
    Changed();
}

void TSizeConstraints::SetMinHeight(int value)
{
    value = std::max(value, 0);
    if (value == m_minHeight)
        return;
    m_minHeight = value;
    if (m_maxHeight > 0 && m_maxHeight < value)
        m_maxHeight = value;
    Changed();
}

// A maximum below the minimum is raised to it rather than lowering the minimum: with a minimum of
// 150, asking for 100 stores 150. The comparison with the stored value comes after that, so
// OnChange fires for real changes only.
void TSizeConstraints::SetMaxWidth(int value)
{
    value = std::max(value, 0);
    if (value > 0 && value < m_minWidth)
        value = m_minWidth;
    if (value == m_maxWidth)
        return;
    m_maxWidth = value;
    Changed();
}

void TSizeConstraints::SetMaxHeight(int value)
{
    value = std::max(value, 0);
    if (value > 0 && value < m_minHeight)
        value = m_minHeight;
    if (value == m_maxHeight)
        return;
    m_maxHeight = value;
    Changed();
}

// The maximum is applied first and the minimum last. With limits of 150 and 300, a width of 500
// becomes 300 and one of 50 becomes 150.
int TSizeConstraints::ConstrainWidth(int width) const
{
    if (m_maxWidth > 0)
        width = std::min(width, m_maxWidth);
    return std::max(width, m_minWidth);
}

int TSizeConstraints::ConstrainHeight(int height) const
{
    if (m_maxHeight > 0)
        height = std::min(height, m_maxHeight);
    return std::max(height, m_minHeight);
}

void TSizeConstraints::Changed()
{
    if (OnChange)
        OnChange(this);
}

// ---------------------------------------------------------------------------------------------
TControl::TControl(TComponent* owner)
    : TComponent(owner), m_font(std::make_unique<TFont>()), m_constraints(std::make_unique<TSizeConstraints>())
{
    // A change to the font made by the program ends the following of the parent's font.
    // ParentFontChanged sets m_settingParentFont around its own change so that copying the
    // parent's font does not end it too.
    m_font->OnChange = [this](TObject*) {
        if (!m_settingParentFont)
            m_parentFont = false;
        FontChanged();
    };
    // Setting the present bounds again sends them through ConstrainSize, so new limits take effect
    // at once. If the size already fits, SetBounds finds nothing to change.
    m_constraints->OnChange = [this](TObject*) { SetBounds(m_left, m_top, m_width, m_height); };
    WindowProc = DefaultWindowProc();
}

// The token is cleared first, so FinishDrag below sees a dead source and sends it no OnEndDrag.
// The derived parts are already destroyed here: RemoveControl no longer finds a window control in
// this object, and its window was dealt with by ~TWinControl.
TControl::~TControl()
{
    *m_alive = false;
    MarkDestroying();
    if (s_drag && s_drag->source == this)
        FinishDrag(false);
    WindowProc = DefaultWindowProc();
    if (Application)
        Application->ControlDestroyed(this);
    if (m_parent)
        m_parent->RemoveControl(this);
    m_parent = nullptr;
}

// WindowProc starts as a wrapper round the virtual WndProc. Code that replaces WindowProc can keep
// the old value and call it for the messages it does not handle.
TWndMethod TControl::DefaultWindowProc()
{
    return [this](TMessage& message) { WndProc(message); };
}

void TControl::WndProc(TMessage& message)
{
    message.Result = 0;
    if (IsMouseMessageControls(message.Msg))
        MouseMessage(message);
}

// Turns one mouse message into hint handling, drag start, click and mouse events. The position is
// in client coordinates and may be negative or beyond the size while the mouse is captured. Since
// handlers may delete the control, the token is held from the start.
void TControl::MouseMessage(TMessage& message)
{
    const int x = GET_X_LPARAM(message.LParam);
    const int y = GET_Y_LPARAM(message.LParam);
    TShiftState shift = ShiftOf(message.WParam);
    const std::shared_ptr<const bool> alive = AliveToken();
    if (Application)
        Application->HintMouseMessage(this, message.Msg, x, y);
    if (!*alive)
        return;
    if (message.Msg == WM_MOUSEMOVE) {
        if (s_drag && s_drag->source == this && !s_drag->started) {
            const TPoint p = ClientToScreen(TPoint(x, y));
            s_drag->at = p;
            // Either axis may pass the threshold, and it must be exceeded: with a threshold of 4,
            // a move of 4 pixels still leaves a click and 5 starts the drag.
            if (std::abs(p.x - s_drag->start.x) > s_drag->threshold ||
                std::abs(p.y - s_drag->start.y) > s_drag->threshold) {
                // The press has become a drag, so a later release must not count as a click.
                m_clicking = false;
                StartDragging();
                return;
            }
        }
        MouseMove(shift, x, y);
        return;
    }
    if (IsButtonDown(message.Msg)) {
        const UINT msg = message.Msg;
        const TMouseButton button = (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK)   ? mbLeft
                                    : (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK) ? mbRight
                                                                                         : mbMiddle;
        const bool twice = msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
        // Remembers that a left press began on this control. The click itself fires on release,
        // and only for a control style with csClickEvents.
        if (button == mbLeft)
            m_clicking = (ControlStyle() & csClickEvents) != 0;
        // DblClick runs before MouseDown of the second press. m_clicking was set just above, so
        // the second release can give another Click as well.
        if (twice && (ControlStyle() & csDoubleClicks)) {
            shift |= ssDouble;
            if (button == mbLeft)
                DblClick();
        }
        if (!*alive || Destroying())
            return;
        MouseDown(button, shift, x, y);
        // An automatic drag is only prepared here, after MouseDown, and waits for the pointer to
        // pass the threshold. The second press of a double click does not prepare one, nor does a
        // control that begins its drags itself.
        if (*alive && msg == WM_LBUTTONDOWN && m_dragMode == dmAutomatic && !s_drag && !BeginsDragItself())
            BeginDrag(false);
        return;
    }
    if (IsButtonUp(message.Msg)) {
        const TMouseButton button = message.Msg == WM_LBUTTONUP   ? mbLeft
                                    : message.Msg == WM_RBUTTONUP ? mbRight
                                                                  : mbMiddle;
        if (button == mbLeft && s_drag && s_drag->source == this && !s_drag->started) {
            // Released before the drag began: no drag, the click stays a click.
            s_drag->at = ClientToScreen(TPoint(x, y));
            FinishDrag(false);
            if (!*alive)
                return;
        }
        // Click comes before MouseUp. The flag is cleared first, and a release outside the client
        // area gives MouseUp alone.
        if (button == mbLeft && m_clicking) {
            m_clicking = false;
            if (x >= 0 && y >= 0 && x < ClientWidth() && y < ClientHeight())
                Click();
        }
        if (!*alive || Destroying())
            return;
        MouseUp(button, shift, x, y);
    }
}

// Prepares a drag; it is refused while another one exists or the control has no parent. A negative
// threshold takes the system's drag width. Without immediate, the drag waits until MouseMessage
// sees the pointer move far enough.
void TControl::BeginDrag(bool immediate, int threshold)
{
    if (s_drag || !m_parent)
        return;
    const std::shared_ptr<const bool> alive = AliveToken();
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    auto* d = new DragRun;
    d->source = this;
    d->sourceAlive = alive;
    d->start = cursor;
    d->at = cursor;
    d->threshold = threshold >= 0 ? threshold : GetSystemMetrics(SM_CXDRAG);
    s_drag = d;
    // s_drag is already set, so the handler sees Dragging as true and may call EndDrag. In that
    // case the run is freed and s_drag no longer equals d, which the next test notices.
    DoStartDrag();
    if (!*alive || s_drag != d)
        return;
    if (immediate) {
        m_clicking = false;
        StartDragging();
    }
}

void TControl::EndDrag(bool drop)
{
    if (s_drag && s_drag->source == this)
        FinishDrag(drop);
}

// True from BeginDrag on, so also while the drag still waits for the pointer to pass the
// threshold.
bool TControl::Dragging() const
{
    return s_drag && s_drag->source == this;
}

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept)
{
    if (OnDragOver) {
        const TDragOverEvent handler = OnDragOver;
        handler(this, source, x, y, state, accept);
    }
}

void TControl::DragDrop(TObject* source, int x, int y)
{
    if (OnDragDrop) {
        const TDragDropEvent handler = OnDragDrop;
        handler(this, source, x, y);
    }
}

void TControl::DoStartDrag()
{
    if (OnStartDrag) {
        const TStartDragEvent handler = OnStartDrag;
        handler(this);
    }
}

void TControl::DoEndDrag(TObject* target, int x, int y)
{
    if (OnEndDrag) {
        const TEndDragEvent handler = OnEndDrag;
        handler(this, target, x, y);
    }
}

// A graphic control has no window to capture with. It holds the mouse when its parent's window has
// the capture and the parent has noted this control as the one it captures for.
bool TControl::MouseCapture() const
{
    if (auto* win = dynamic_cast<const TWinControl*>(this))
        return win->m_handle && GetCapture() == win->m_handle;
    return m_parent && m_parent->m_captureControl == this && Alive(m_parent->m_captureAlive) &&
           m_parent->m_handle && GetCapture() == m_parent->m_handle;
}

// For a graphic control the parent's window takes the capture and the parent notes the control,
// which RouteMouseToGraphic then prefers to the control under the pointer. Without a window to
// hold the capture the call does nothing.
void TControl::SetMouseCapture(bool capture)
{
    if (capture == MouseCapture())
        return;
    auto* win = dynamic_cast<TWinControl*>(this);
    TWinControl* holder = win ? win : m_parent;
    if (!holder || !holder->HandleAllocated())
        return;
    if (!win) {
        holder->m_captureControl = capture ? this : nullptr;
        holder->m_captureAlive = capture ? AliveToken() : nullptr;
    }
    if (capture)
        SetCapture(holder->m_handle);
    else if (GetCapture() == holder->m_handle)
        ReleaseCapture();
}

// Calls the control's procedure directly, without the window system, so it also works for graphic
// controls and for controls without a window. It goes through WindowProc, so a replaced procedure
// sees these messages too.
LRESULT TControl::Perform(UINT message, WPARAM wParam, LPARAM lParam)
{
    TMessage m;
    m.Msg = message;
    m.WParam = wParam;
    m.LParam = lParam;
    if (WindowProc)
        WindowProc(m);
    else
        WndProc(m);
    return m.Result;
}

// Event handlers are called through a copy: a handler may delete the control, and with it the
// handler object it is running in.
void TControl::Click()
{
    if (OnClick) {
        const TNotifyEvent handler = OnClick;
        handler(this);
    }
}

void TControl::DblClick()
{
    if (OnDblClick) {
        const TNotifyEvent handler = OnDblClick;
        handler(this);
    }
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown) {
        const TMouseEvent handler = OnMouseDown;
        handler(this, button, shift, x, y);
    }
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp) {
        const TMouseEvent handler = OnMouseUp;
        handler(this, button, shift, x, y);
    }
}

void TControl::SetCursor(TCursor cursor)
{
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    // The cursor changes at once when the mouse is over the control.
    auto* win = dynamic_cast<TWinControl*>(this);
    // A change to crDefault waits for the next WM_SETCURSOR, which the window class then answers
    // with its own cursor.
    if (!win || !win->HandleAllocated() || cursor == crDefault)
        return;
    POINT p{0, 0};
    GetCursorPos(&p);
    if (WindowFromPoint(p) == win->Handle())
        if (HCURSOR c = CursorHandle(cursor))
            ::SetCursor(c);
}

// Adds the control's place and lets the parent go on, until a window control with a window asks
// the system. Without windows, point (1, 2) of a control at (10, 20) in a parent at (100, 50)
// gives (111, 72).
TPoint TControl::ClientToScreen(const TPoint& point) const
{
    TPoint p(point.x + m_left, point.y + m_top);
    return m_parent ? m_parent->ClientToScreen(p) : p;
}

TPoint TControl::ScreenToClient(const TPoint& point) const
{
    TPoint origin = ClientToScreen(TPoint(0, 0));
    return TPoint(point.x - origin.x, point.y - origin.y);
}

// InsertControl of the new parent sets m_parent. A control cannot be its own parent, which would
// make the walks up the parents endless.
void TControl::SetParent(TWinControl* parent)
{
    if (parent == m_parent || parent == this)
        return;
    if (m_parent)
        m_parent->RemoveControl(this);
    m_parent = nullptr;
    if (parent)
        parent->InsertControl(this);
}

void TControl::ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight)
{
    if (!OnConstrainedResize)
        return;
    const TConstrainedResizeEvent handler = OnConstrainedResize;
    handler(this, minWidth, minHeight, maxWidth, maxHeight);
}

// Limits a size to the constraints, after OnConstrainedResize had the chance to change them for
// this one call; its values are not stored. The minimum is applied last, so it wins if the handler
// leaves a minimum above the maximum.
void TControl::ConstrainSize(int& width, int& height)
{
    int minWidth = m_constraints->MinWidth();
    int minHeight = m_constraints->MinHeight();
    int maxWidth = m_constraints->MaxWidth();
    int maxHeight = m_constraints->MaxHeight();
    ConstrainedResize(minWidth, minHeight, maxWidth, maxHeight);
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (maxWidth > 0)
        width = std::min(width, maxWidth);
    if (maxHeight > 0)
        height = std::min(height, maxHeight);
    width = std::max(width, minWidth);
    height = std::max(height, minHeight);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    ConstrainSize(width, height);
    const bool sized = width != m_width || height != m_height;
    if (!sized && left == m_left && top == m_top)
        return;
    Invalidate(); // the place it leaves
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    // Bounds set by the program become the new base for the anchors. Resize runs last, when the
    // fields are set and the parent has aligned its controls.
    RememberAnchorOrigin();
    Invalidate();
    RequestAlign();
    if (sized)
        Resize();
}

void TControl::SetAnchors(TAnchors anchors)
{
    m_anchors = anchors;
    RememberAnchorOrigin();
}

// Keeps the bounds and the parent's client size from which ApplyAnchors calculates. While the
// parent applies anchors the base stays, so nothing is lost in steps: a 100 wide control anchored
// left and right shrinks to 0 when its parent loses 150 and is 100 wide again when the parent
// grows back.
void TControl::RememberAnchorOrigin()
{
    if (!m_parent || m_parent->m_anchoring)
        return;
    m_anchorBounds = BoundsRect();
    m_anchorParentSize = SIZE{m_parent->ClientWidth(), m_parent->ClientHeight()};
}

// Places the control by the parent's change since the base was kept, not since the last call. Left
// and top anchors alone mean a fixed place, and aligned controls are placed by Realign instead.
void TControl::ApplyAnchors()
{
    if (!m_parent || m_align != alNone || m_anchors == (akLeft | akTop))
        return;
    const int dx = SaturatedSum(m_parent->ClientWidth(), -static_cast<long long>(m_anchorParentSize.cx));
    const int dy = SaturatedSum(m_parent->ClientHeight(), -static_cast<long long>(m_anchorParentSize.cy));
    // One axis at a time. With the parent 100 wider and a control at 50 with width 100: both
    // anchors give width 200, the far one alone gives position 150, neither gives position 100,
    // since the control moves by half the change.
    auto place = [](int origin, int size, int change, bool first, bool second, int& outOrigin, int& outSize) {
        outOrigin = origin;
        outSize = size;
        if (first && second)
            outSize = std::max(SaturatedSum(size, change), 0);
        else if (second)
            outOrigin = SaturatedSum(origin, change);
        else if (!first)
            outOrigin = SaturatedSum(origin, change / 2);
    };
    int left = 0, width = 0, top = 0, height = 0;
    const int anchorWidth = SaturatedSum(m_anchorBounds.right, -static_cast<long long>(m_anchorBounds.left));
    const int anchorHeight = SaturatedSum(m_anchorBounds.bottom, -static_cast<long long>(m_anchorBounds.top));
    place(m_anchorBounds.left, anchorWidth, dx, m_anchors & akLeft, m_anchors & akRight, left, width);
    place(m_anchorBounds.top, anchorHeight, dy, m_anchors & akTop, m_anchors & akBottom, top, height);
    SetBounds(left, top, width, height);
}

// Records bounds the window already has. Unlike SetBounds it applies no limits and asks for no
// repaint or alignment.
void TControl::UpdateBoundsFields(int left, int top, int width, int height)
{
    const bool sized = width != m_width || height != m_height;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    RememberAnchorOrigin();
    if (sized)
        Resize();
}

// Follows the Visible property up the parents. It does not ask whether windows exist or are on the
// screen.
bool TControl::Showing() const
{
    for (const TControl* c = this; c; c = c->m_parent)
        if (!c->m_visible)
            return false;
    return true;
}

void TControl::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    VisibleChanged();
    // Alignment skips hidden controls, so the others take over the room or give it back.
    RequestAlign();
}

void TControl::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    EnabledChanged();
}

void TControl::SetAlign(TAlign align)
{
    if (align == m_align)
        return;
    m_align = align;
    RequestAlign();
}

void TControl::RequestAlign()
{
    if (m_parent && !m_parent->Destroying())
        m_parent->Realign();
}

void TControl::SetParentFont(bool parentFont)
{
    m_parentFont = parentFont;
    if (parentFont)
        ParentFontChanged();
}

void TControl::ParentFontChanged()
{
    if (!m_parentFont || !m_parent)
        return;
    // Marks the change as coming from the parent; without it the font's OnChange would clear
    // m_parentFont and the control would stop following after the first change.
    m_settingParentFont = true;
    m_font->Assign(*m_parent->Font());
    m_settingParentFont = false;
}

void TControl::SetColor(TColor color)
{
    // Setting a colour ends the following of the parent's colour, even when it is the colour the
    // control already has.
    m_parentColor = false;
    if (color == m_color)
        return;
    m_color = color;
    ColorChanged();
}

void TControl::SetParentColor(bool parentColor)
{
    m_parentColor = parentColor;
    if (parentColor)
        ParentColorChanged();
}

void TControl::ParentColorChanged()
{
    // An equal colour stops here, so a change running down the tree does not repaint controls that
    // already have it.
    if (!m_parentColor || !m_parent || m_parent->Color() == m_color)
        return;
    m_color = m_parent->Color();
    ColorChanged();
}

void TControl::SetText(const AnsiString& text)
{
    if (text == Text())
        return;
    m_text = text;
    TextChanged();
}

void TControl::Invalidate() {}

void TControl::Repaint()
{
    Invalidate();
    Update();
}

void TControl::Update()
{
    if (m_parent && m_parent->HandleAllocated())
        UpdateWindow(m_parent->Handle());
}

void TControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

void TControl::FontChanged()
{
    Invalidate();
}

void TControl::ColorChanged()
{
    Invalidate();
}

void TControl::TextChanged()
{
    Invalidate();
}

void TControl::VisibleChanged() {}

void TControl::EnabledChanged()
{
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl()
{
    MarkDestroying();
    // Whoever replaced WindowProc may be gone before the window's last messages arrive.
    WindowProc = DefaultWindowProc();
    // The controls this one parents go with it (newest first), then the window.
    while (!m_controls.empty()) {
        // The child is off the list and has no parent before it is deleted, so its destructor does
        // not come back to RemoveControl and change the list during this loop.
        TControl* c = m_controls.back();
        m_controls.pop_back();
        c->m_parent = nullptr;
        delete c;
    }
    if (m_handle) {
        // The control lets go of the window before destroying it, so the last messages go to the
        // window class and not to a half-destroyed control.
        HWND handle = m_handle;
        DetachWindow();
        DestroyWindow(handle);
    }
    if (m_ctlColorBrush)
        DeleteObject(m_ctlColorBrush);
}

TControl* TWinControl::Controls(int index) const
{
    if (index < 0 || index >= ControlCount())
        return nullptr;
    return m_controls[static_cast<std::size_t>(index)];
}

TWinControl* TWinControl::FindControl(HWND window)
{
    if (!window)
        return nullptr;
    return static_cast<TWinControl*>(GetPropA(window, kControlProp));
}

void TWinControl::InsertControl(TControl* control)
{
    m_controls.push_back(control);
    control->m_parent = this;
    // These calls read m_parent, which is therefore set first. They give the control its anchor
    // base and, if it follows the parent, the parent's font and colour.
    control->RememberAnchorOrigin();
    control->ParentFontChanged();
    control->ParentColorChanged();
    if (auto* win = dynamic_cast<TWinControl*>(control)) {
        m_tabList.push_back(win);
        // A child gets its window at once only if the parent has one. Otherwise it waits for the
        // parent's CreateHandle, which makes the windows of its children.
        if (m_handle) {
            if (win->m_handle)
                SetParentWindowOf(win);
            else
                win->CreateHandle();
        }
    }
    Realign();
    Invalidate();
}

void TWinControl::SetParentWindowOf(TWinControl* child)
{
    ::SetParent(child->m_handle, m_handle);
    SetWindowPos(child->m_handle, nullptr, child->Left(), child->Top(), child->Width(), child->Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::RemoveControl(TControl* control)
{
    auto it = std::find(m_controls.begin(), m_controls.end(), control);
    if (it == m_controls.end())
        return;
    m_controls.erase(it);
    m_tabList.erase(std::remove(m_tabList.begin(), m_tabList.end(), control), m_tabList.end());
    // The control is forgotten as the holder of the capture and as the one under the pointer, so
    // no later mouse message is sent to it.
    if (control == m_captureControl) {
        m_captureControl = nullptr;
        m_captureAlive = nullptr;
    }
    if (control == m_mouseControl) {
        m_mouseControl = nullptr;
        m_mouseAlive = nullptr;
    }
    control->m_parent = nullptr;
    if (auto* win = dynamic_cast<TWinControl*>(control)) {
        if (win->m_handle && !win->Destroying()) {
            // A window cannot live without its parent window: it is made again when needed.
            HWND handle = win->m_handle;
            win->DetachWindow();
            DestroyWindow(handle);
        }
    }
    if (!Destroying()) {
        Realign();
        Invalidate();
    }
}

void TWinControl::SetParent(TWinControl* parent)
{
    TControl::SetParent(parent);
}

// Asking for the handle makes the window, and those of the parents with it. HandleAllocated looks
// without making one. The result is null while the control is being destroyed or when the window
// cannot be made.
HWND TWinControl::Handle()
{
    if (!m_handle)
        CreateHandle();
    return m_handle;
}

void TWinControl::CreateHandle()
{
    if (m_handle || Destroying())
        return;
    // Making the parent's window makes its children's, this one's included.
    if ((Parent() && !Parent()->Handle()) || m_handle)
        return;
    CreateWnd();
    if (!m_handle)
        return;
    // What depends on a real window follows its creation: the font, then the children's windows,
    // then alignment, which now measures the window's true client area. The list is copied because
    // making a child's window may change it.
    SendMessageA(m_handle, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 0);
    for (TControl* c : std::vector<TControl*>(m_controls))
        if (auto* win = dynamic_cast<TWinControl*>(c))
            win->CreateHandle();
    Realign();
}

// Fills in the settings a window is made with; derived classes change them. ClientWidth and
// ClientHeight also call this while there is no window, just to learn the styles, so an override
// must bear being called repeatedly with no window made afterwards.
void TWinControl::CreateParams(TCreateParams& params)
{
    params.Caption = TControl::Text();
    params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    // A child window starts out visible by its own Visible. A window without a parent is made
    // hidden and shown later by UpdateShowing.
    if (Parent()) {
        params.Style |= WS_CHILD;
        params.WndParent = Parent()->m_handle;
        if (Visible())
            params.Style |= WS_VISIBLE;
    }
    if (!Enabled())
        params.Style |= WS_DISABLED;
    params.X = Left();
    params.Y = Top();
    params.Width = Width();
    params.Height = Height();
    params.WinClassName = ClassName();
    params.Cursor = LoadCursorA(nullptr, IDC_ARROW);
}

void TWinControl::CreateWnd()
{
    TCreateParams params;
    CreateParams(params);
    // Three cases follow. A standard class of the system is known with its own procedure and is
    // wrapped after creation, a class registered here before with equal settings is used again,
    // and an unknown name is registered with StandardWndProc.
    WNDCLASSA existing{};
    bool known = GetClassInfoA(nullptr, params.WinClassName.c_str(), &existing) != FALSE;
    if (known && existing.lpfnWndProc == StandardWndProc &&
        (existing.style != params.ClassStyle || existing.hCursor != params.Cursor ||
         existing.hbrBackground != params.Background)) {
        // A class of the class library registered with other class settings by a control of the
        // same class name: this control gets a class of its own settings.
        char suffix[64];
        // Settings become part of the name, so controls with equal settings share a class. Class
        // style 8 with no cursor and no background gives ".8.0.0". The longest suffix, 8 and twice
        // 16 digits with three dots, has 43 characters and fits.
        std::snprintf(suffix, sizeof suffix, ".%x.%llx.%llx", params.ClassStyle,
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(params.Cursor)),
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(params.Background)));
        params.WinClassName = params.WinClassName + suffix;
        existing = WNDCLASSA{};
        known = GetClassInfoA(nullptr, params.WinClassName.c_str(), &existing) != FALSE;
    }
    if (!known) {
        WNDCLASSA wc{};
        wc.style = params.ClassStyle;
        wc.lpfnWndProc = StandardWndProc;
        wc.hCursor = params.Cursor;
        wc.hbrBackground = params.Background;
        wc.lpszClassName = params.WinClassName.c_str();
        if (!RegisterClassA(&wc))
            return;
        // Marks the new class as one of the library's own for the test after creation.
        existing.lpfnWndProc = StandardWndProc;
    }
    // Making a window can lead to another one being made before it returns, so the former value is
    // put back afterwards instead of null.
    TWinControl* previous = t_creating;
    t_creating = this;
    // A child window gets an identifier of its own, so that notifications naming only the
    // identifier (WM_MEASUREITEM) find their control.
    static UINT nextId = 0;
    HMENU id = nullptr;
    if (params.Style & WS_CHILD) {
        // Runs from 1 to 65535 and then starts at 1 again, so zero is never given out and the
        // number fits in 16 bits.
        nextId = nextId % 0xFFFFu + 1u;
        id = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nextId));
    }
    HWND handle = CreateWindowExA(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(),
                                  params.Style, params.X, params.Y, params.Width, params.Height,
                                  params.WndParent, id, nullptr, nullptr);
    t_creating = previous;
    if (!handle)
        return;
    // A window of the library's own class was tied to its control by the first message, in
    // StandardWndProc. A standard class has handled its creation messages itself, without the
    // control seeing them.
    if (existing.lpfnWndProc == StandardWndProc) {
        m_defProc = DefWindowProcA;
    } else {
        // A window class of its own (a standard control): wrap its procedure.
        SetPropA(handle, kControlProp, this);
        // The property and the handle are in place before the procedure is exchanged, so the first
        // message to reach StandardWndProc finds its control. The former procedure is kept in
        // m_defProc, to which DefaultHandler passes messages.
        m_handle = handle;
        m_defProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StandardWndProc)));
    }
    m_handle = handle;
    // The system may have adjusted the size asked for, so the fields are read back from the
    // window.
    UpdateBoundsFromWindow();
}

void TWinControl::DestroyWnd()
{
    if (!m_handle)
        return;
    // The text lives in the window while there is one, and the user may have edited it. It is
    // fetched before the window goes so that a new window starts with it.
    SetTextField(Text());
    HWND handle = m_handle;
    DetachWindow();
    DestroyWindow(handle);
}

// For settings that a window takes only when it is made: the old one is destroyed and CreateParams
// runs again. Without a window nothing is needed, since the first one will be made with the new
// settings.
void TWinControl::RecreateWnd()
{
    if (!m_handle)
        return;
    DestroyWnd();
    CreateHandle();
    if (m_handle && Showing())
        UpdateShowing();
}

void TWinControl::DetachWindow()
{
    if (!m_handle)
        return;
    // Children's windows go with this one: forget them first.
    for (TControl* c : m_controls)
        if (auto* win = dynamic_cast<TWinControl*>(c))
            win->DetachWindow();
    HWND handle = m_handle;
    m_handle = nullptr;
    if (IsWindow(handle)) {
        if (m_defProc && m_defProc != DefWindowProcA) {
            // The class procedure can be put back only while StandardWndProc is the outermost one.
            // If another subclass was put on top, restoring here would cut that out of the chain,
            // so the class procedure is left in a property for StandardWndProc to find.
            if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(handle, GWLP_WNDPROC)) == StandardWndProc)
                SetWindowLongPtrA(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_defProc));
            else
                SetPropA(handle, kClassProcProp, reinterpret_cast<HANDLE>(m_defProc));
        }
        RemovePropA(handle, kControlProp);
    }
}

LRESULT CALLBACK TWinControl::StandardWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TWinControl* control = FindControl(window);
    // The first message of a window being made ties it to the waiting control. Once that control
    // has a handle, messages of other windows met during its creation are no longer taken for its
    // own.
    if (!control && t_creating && !t_creating->m_handle) {
        control = t_creating;
        control->m_handle = window;
        control->m_defProc = DefWindowProcA;
        SetPropA(window, kControlProp, control);
    }
    if (!control) {
        // The window outlived its control (being destroyed after the control let go): its class
        // still gets its messages, its destruction included.
        if (auto classProc = reinterpret_cast<WNDPROC>(GetPropA(window, kClassProcProp))) {
            if (message == WM_NCDESTROY)
                RemovePropA(window, kClassProcProp);
            return CallWindowProcA(classProc, window, message, wParam, lParam);
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE && s_drag && s_drag->started) {
        // Esc ends a running drag with no drop, wherever the focus is.
        FinishDrag(false);
        return 0;
    }
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_CHAR) {
        // The control's own key handling comes first (the form's shortcuts, Tab), as when the
        // class library's message loop offers the key before dispatching it.
        const std::shared_ptr<const bool> alive = control->AliveToken();
        // A nonzero answer means the key is used up, as for a shortcut or a Tab that moved the
        // focus. The window's key message is then dropped and no KeyDown follows.
        if (control->Perform(CN_BASE + message, wParam, lParam) != 0 || !*alive)
            return 0;
    }
    TMessage m;
    m.Msg = message;
    m.WParam = wParam;
    m.LParam = lParam;
    if (control->WindowProc) {
        // Through a copy: the message may end in the control's deletion.
        const TWndMethod proc = control->WindowProc;
        proc(m);
    } else
        control->WndProc(m);
    return m.Result;
}

void TWinControl::DefaultHandler(TMessage& message)
{
    if (!m_handle) {
        message.Result = 0;
        return;
    }
    // For a wrapped standard window this is the class's own procedure, so messages passed on here
    // give the standard behaviour.
    WNDPROC proc = m_defProc ? m_defProc : DefWindowProcA;
    message.Result = CallWindowProcA(proc, m_handle, message.Msg, message.WParam, message.LParam);
}

// The press and release of a window control's own mouse handling: a press captures the mouse for
// the control (unless the window class keeps it itself), the release of the last button frees it.
void TWinControl::WinMouseMessage(TMessage& message)
{
    const bool own = (ControlStyle() & csCaptureMouse) && m_handle && !HasClassProcedure();
    if (own && IsButtonDown(message.Msg))
        SetCapture(m_handle);
    if (own && IsButtonUp(message.Msg) && GetCapture() == m_handle &&
        !(message.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)))
        ReleaseCapture();
    // The system reports the leaving of the window once per request, so the request is made on the
    // first move after entering. MouseLeftWindow resets the flag for the next time.
    if (message.Msg == WM_MOUSEMOVE && !m_mouseInWindow && m_handle) {
        m_mouseInWindow = true;
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_handle, 0};
        TrackMouseEvent(&track);
        const std::shared_ptr<const bool> alive = AliveToken();
        Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(this));
        if (!*alive)
            return;
    }
    MouseMessage(message);
}

TControl* TWinControl::ControlAtPos(const TPoint& point) const
{
    // Searches from the last control to the first, because PaintControls paints in list order and
    // the last one lies on top. Window controls are skipped, as the system sends them their mouse
    // messages directly. Right and bottom edges lie outside a control.
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        TControl* c = *it;
        if (dynamic_cast<TWinControl*>(c) || !c->Visible() || !c->Enabled())
            continue;
        const RECT r = c->BoundsRect();
        if (point.x >= r.left && point.y >= r.top && point.x < r.right && point.y < r.bottom)
            return c;
    }
    return nullptr;
}

bool TWinControl::HasGraphicControls() const
{
    return std::any_of(m_controls.begin(), m_controls.end(),
                       [](TControl* c) { return dynamic_cast<TGraphicControl*>(c) != nullptr; });
}

// The pointer moved onto another graphic control (or onto the window itself): the one left gets
// CM_MOUSELEAVE, the new one CM_MOUSEENTER.
void TWinControl::SetMouseControl(TControl* control)
{
    TControl* old = Alive(m_mouseAlive) ? m_mouseControl : nullptr;
    if (control == old)
        return;
    // The new control is noted before the old one hears of it. The leave handler may move the
    // pointer's control again or delete the new one, so both are tested before CM_MOUSEENTER.
    m_mouseControl = control;
    m_mouseAlive = control ? control->AliveToken() : nullptr;
    if (old)
        old->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(old));
    if (control && m_mouseControl == control && Alive(m_mouseAlive))
        control->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(control));
}

void TWinControl::MouseLeftWindow()
{
    const std::shared_ptr<const bool> alive = AliveToken();
    m_mouseInWindow = false;
    // The graphic control under the pointer hears of the leaving first, then the window control
    // itself, if it still exists.
    SetMouseControl(nullptr);
    if (*alive)
        Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(this));
}

// A mouse message over (or kept by) a graphic control goes to it, in its coordinates. True when
// a graphic control took it.
bool TWinControl::RouteMouseToGraphic(TMessage& message)
{
    if (HasClassProcedure() || !m_handle)
        return false;
    const TPoint point(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    // A control that holds the mouse gets the message wherever the pointer is; otherwise the place
    // decides.
    TControl* target = Alive(m_captureAlive) ? m_captureControl : nullptr;
    if (!target)
        target = ControlAtPos(point);
    const std::shared_ptr<const bool> alive = AliveToken();
    if (message.Msg == WM_MOUSEMOVE) {
        if (!m_mouseInWindow) {
            m_mouseInWindow = true;
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_handle, 0};
            TrackMouseEvent(&track);
            Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(this));
        }
        // The control under the pointer is followed by place even while another one holds the
        // mouse, so entering and leaving still match what the user sees.
        if (*alive)
            SetMouseControl(ControlAtPos(point));
        if (!*alive)
            return true;
    }
    if (!target || (target != m_captureControl && !Alive(target->AliveToken())))
        return false;
    // The press captures the mouse for the control, so the release reaches it even outside its
    // bounds.
    if (IsButtonDown(message.Msg) && (target->ControlStyle() & csCaptureMouse)) {
        m_captureControl = target;
        m_captureAlive = target->AliveToken();
        SetCapture(m_handle);
    }
    // The last release lets the capture go before the control hears of it, as a window control's
    // does: its click may open a modal window, whose clicks must not go on reaching this window.
    if (IsButtonUp(message.Msg) && !(message.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) && m_captureControl) {
        m_captureControl = nullptr;
        m_captureAlive = nullptr;
        if (GetCapture() == m_handle)
            ReleaseCapture();
    }
    TMessage routed = message;
    // The position is shifted to the control's own corner: (120, 45) over a control at (100, 40)
    // arrives as (20, 5).
    routed.LParam = MAKELPARAM(point.x - target->Left(), point.y - target->Top());
    target->Perform(routed.Msg, routed.WParam, routed.LParam);
    if (!*alive)
        return true;
    message.Result = 0;
    return true;
}

void TWinControl::SetDoubleBuffered(bool doubleBuffered)
{
    if (doubleBuffered == m_doubleBuffered)
        return;
    m_doubleBuffered = doubleBuffered;
    Invalidate();
}

void TWinControl::PaintAll(HDC dc)
{
    // The DC may belong to somebody else, so its former font is put back. The control's own
    // surface is painted first and the graphic controls over it.
    HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
    PaintWindow(dc);
    SelectObject(dc, oldFont);
    PaintControls(dc);
}

void TWinControl::PaintMessage(TMessage& message)
{
    message.Result = 0;
    if (message.WParam) {
        // Painting into a DC given by the sender (a transparent child shows its parent).
        PaintAll(reinterpret_cast<HDC>(message.WParam));
        return;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_handle, &ps);
    const std::shared_ptr<const bool> alive = AliveToken();
    if (dc && !m_doubleBuffered) {
        PaintAll(dc);
    } else if (dc) {
        RECT rc;
        GetClientRect(m_handle, &rc);
        HDC buffer = CreateCompatibleDC(dc);
        // The buffer covers the whole client area, at least 1 by 1 so that an empty window still
        // gets a usable bitmap. Only the part to be repainted is copied to the screen.
        HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(rc.right, 1), std::max<LONG>(rc.bottom, 1));
        HGDIOBJ old = SelectObject(buffer, bitmap);
        // Must be set before the erase message: with a double-buffered control, WM_ERASEBKGND
        // fills nothing while m_bufferDC is null.
        m_bufferDC = buffer;
        Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(buffer), 0);
        if (*alive)
            PaintAll(buffer);
        if (*alive) {
            m_bufferDC = nullptr;
            BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                   ps.rcPaint.bottom - ps.rcPaint.top, buffer, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        }
        // These are locals, so they are freed even when a paint handler has deleted the control.
        SelectObject(buffer, old);
        DeleteObject(bitmap);
        DeleteDC(buffer);
    }
    if (*alive && m_handle)
        EndPaint(m_handle, &ps);
}

void TWinControl::PaintControls(HDC dc)
{
    RECT clip{0, 0, 0, 0};
    GetClipBox(dc, &clip);
    for (TControl* c : std::vector<TControl*>(m_controls)) {
        auto* graphic = dynamic_cast<TGraphicControl*>(c);
        if (!graphic || !graphic->Visible())
            continue;
        const RECT r = graphic->BoundsRect();
        RECT common;
        if (!IntersectRect(&common, &r, &clip))
            continue;
        // The clip is cut first, while the rectangle still matches the parent's coordinates; then
        // the origin moves to the control's corner, so it paints from (0, 0). RestoreDC undoes
        // both before the next control.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
        OffsetViewportOrgEx(dc, r.left, r.top, nullptr);
        graphic->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        RestoreDC(dc, saved);
    }
}

void TWinControl::EnterMessage(HWND lostFocus)
{
    // The controls entered, outermost first; the form itself is not entered.
    std::vector<std::shared_ptr<const bool>> tokens;
    std::vector<TWinControl*> entered;
    for (TWinControl* c = this; c && c->Parent(); c = c->Parent()) {
        HWND window = c->m_handle;
        // The climb stops at the first control that already held the focus inside it. Moving
        // between two edits on one panel enters the second edit but not the panel again.
        if (!window || (lostFocus && (lostFocus == window || IsChild(window, lostFocus))))
            break;
        entered.push_back(c);
        tokens.push_back(c->AliveToken());
    }
    // The list was filled from the inside out and is run backwards. An outer control's handler may
    // delete inner ones, so each token is tested first.
    for (std::size_t i = entered.size(); i-- > 0;)
        if (*tokens[i])
            entered[i]->Perform(CM_ENTER, 0, 0);
}

void TWinControl::DoEnter()
{
    if (!OnEnter)
        return;
    const TNotifyEvent handler = OnEnter;
    handler(this);
}

void TWinControl::ContextMenuMessage(TMessage& message)
{
    if (!PopupMenu()) {
        DefaultHandler(message);
        return;
    }
    message.Result = 0;
    TPoint at(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    // A position of -1 means the menu was asked for with the keyboard; it then opens at the
    // control's top left corner.
    if (message.LParam == -1)
        at = ClientToScreen(TPoint(0, 0));
    PopupMenu()->SetPopupComponent(this);
    PopupMenu()->Popup(at.x, at.y);
}

void TWinControl::WndProc(TMessage& message)
{
    // Notifications of child windows and key events come first. In the switch below, a case that
    // returns has finished its message, while one that breaks goes on to DefaultHandler at the
    // end.
    if (ReflectToChild(message) || KeyMessage(message))
        return;
    switch (message.Msg) {
    case WM_MOUSEWHEEL:
        MouseWheelMessage(message);
        return;
    case WM_CONTEXTMENU:
        ContextMenuMessage(message);
        return;
    case WM_GETMINMAXINFO: {
        DefaultHandler(message);
        auto* info = reinterpret_cast<MINMAXINFO*>(message.LParam);
        if (!info)
            return;
        // The limits as the handler leaves them; a frame drag or maximize stays within them.
        int minWidth = Constraints()->MinWidth();
        int minHeight = Constraints()->MinHeight();
        int maxWidth = Constraints()->MaxWidth();
        int maxHeight = Constraints()->MaxHeight();
        ConstrainedResize(minWidth, minHeight, maxWidth, maxHeight);
        // The larger minimum and the smaller maximum win, so the control's limits can tighten the
        // system's but not loosen them. A maximum of zero leaves the system's value.
        info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, minWidth);
        info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, minHeight);
        if (maxWidth > 0) {
            info->ptMaxTrackSize.x = std::min<LONG>(info->ptMaxTrackSize.x, maxWidth);
            info->ptMaxSize.x = std::min<LONG>(info->ptMaxSize.x, maxWidth);
        }
        if (maxHeight > 0) {
            info->ptMaxTrackSize.y = std::min<LONG>(info->ptMaxTrackSize.y, maxHeight);
            info->ptMaxSize.y = std::min<LONG>(info->ptMaxSize.y, maxHeight);
        }
        message.Result = 0;
        return;
    }
    case WM_SETFOCUS: {
        // WParam names the window that lost the focus, by which EnterMessage finds the controls
        // newly entered. The class still gets the message afterwards if the control survives.
        const auto alive = AliveToken();
        EnterMessage(reinterpret_cast<HWND>(message.WParam));
        if (!*alive)
            return;
        break;
    }
    case CM_ENTER:
        DoEnter();
        return;
    case CN_CTLCOLORMSGBOX:
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORDLG:
    case CN_CTLCOLORSCROLLBAR:
    case CN_CTLCOLORSTATIC:
        CtlColor(message);
        return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
        message.Result = DialogKey(message) ? 1 : 0;
        return;
    case CN_CHAR:
        // The character of a Tab that moved the focus.
        message.Result = message.WParam == '\t' && !WantsKey(VK_TAB) ? 1 : 0;
        return;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    {
        if (RouteMouseToGraphic(message))
            return;
        const std::shared_ptr<const bool> alive = AliveToken();
        WinMouseMessage(message);
        // The class gets the mouse message after the events, so a standard control still reacts as
        // usual. A handler may have deleted the control or its window, hence both tests.
        if (*alive && m_handle)
            DefaultHandler(message);
        return;
    }
    case WM_MOUSELEAVE: {
        const std::shared_ptr<const bool> alive = AliveToken();
        MouseLeftWindow();
        if (*alive && m_handle)
            DefaultHandler(message);
        return;
    }
    case WM_CAPTURECHANGED:
        // Another window may have taken the mouse; keeping the note would go on sending moves to
        // the graphic control.
        m_captureControl = nullptr;
        m_captureAlive = nullptr;
        break;
    case WM_SETCURSOR:
        // By default a child's WM_SETCURSOR is offered to its parent first. The test of WParam
        // keeps the parent from setting its cursor over a child window, and the hit test leaves
        // the frame to the system.
        if (Cursor() != crDefault && LOWORD(message.LParam) == HTCLIENT &&
            reinterpret_cast<HWND>(message.WParam) == m_handle) {
            if (HCURSOR c = CursorHandle(Cursor())) {
                ::SetCursor(c);
                message.Result = TRUE;
                return;
            }
        }
        break;
    case WM_CANCELMODE:
        // A press that was interrupted, as by a dialog opening, must not end in a click. The
        // graphic control holding the mouse is told before it is forgotten.
        m_clicking = false;
        if (Alive(m_captureAlive))
            m_captureControl->Perform(WM_CANCELMODE, 0, 0);
        m_captureControl = nullptr;
        m_captureAlive = nullptr;
        break;
    case WM_ERASEBKGND:
        // Fills the background for windows without a class procedure of their own and for controls
        // that paint themselves. Other standard controls erase through their class.
        if (PaintsItself() || !m_defProc || m_defProc == DefWindowProcA) {
            // A buffered control erases in its buffer, never on the screen.
            if (m_doubleBuffered && !m_bufferDC) {
                message.Result = 1;
                return;
            }
            RECT rc;
            GetClientRect(m_handle, &rc);
            HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
            FillRect(reinterpret_cast<HDC>(message.WParam), &rc, brush);
            DeleteObject(brush);
            message.Result = 1;
            return;
        }
        break;
    case WM_PAINT:
        if (PaintsItself() || (HasGraphicControls() && !HasClassProcedure())) {
            PaintMessage(message);
            return;
        }
        break;
    case WM_SIZE:
    case WM_MOVE:
        // The class handles the new size first. The fields are then read from the window, which
        // covers moves by the user as well, and a new size aligns the controls inside.
        DefaultHandler(message);
        UpdateBoundsFromWindow();
        if (message.Msg == WM_SIZE)
            Realign();
        return;
    case WM_NCDESTROY: {
        // This is the last message of a window, whoever destroyed it. The default procedure runs
        // while m_handle is still set; after that the handle is cleared, so Handle() can make a
        // new window later.
        DefaultHandler(message);
        HWND handle = m_handle;
        if (handle) {
            SetTextField(TControl::Text());
            m_handle = nullptr;
            RemovePropA(handle, kControlProp);
        }
        return;
    }
    default:
        break;
    }
    DefaultHandler(message);
}

TShiftState KeyboardStateToShiftState()
{
    TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    return shift;
}

namespace {

// The child window a parent's notification comes from, or null.
HWND NotifyingChild(const TMessage& message)
{
    switch (message.Msg) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<HWND>(message.LParam);
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
        return header ? header->hwndFrom : nullptr;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
        return item && item->CtlType != ODT_MENU ? item->hwndItem : nullptr;
    }
    default:
        return nullptr;
    }
}

} // namespace

bool TWinControl::ReflectToChild(TMessage& message)
{
    // A parent gets the notifications of its child windows and returns them to the child's control
    // as CN_BASE plus the message. A button's WM_COMMAND thus arrives at the button's control as
    // CN_BASE + WM_COMMAND, and the parent does nothing more with it.
    HWND child = NotifyingChild(message);
    // WM_MEASUREITEM names the child by its identifier alone. GetDlgItem finds the window by the
    // number CreateWnd gave it.
    if (message.Msg == WM_MEASUREITEM && m_handle) {
        const auto* item = reinterpret_cast<const MEASUREITEMSTRUCT*>(message.LParam);
        if (item && item->CtlType != ODT_MENU)
            child = GetDlgItem(m_handle, static_cast<int>(item->CtlID));
    }
    if (!child || child == m_handle)
        return false;
    TWinControl* control = FindControl(child);
    if (!control)
        return false;
    message.Result = control->Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
    return true;
}

void TWinControl::CtlColor(TMessage& message)
{
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    const COLORREF back = ColorToRGB(Color());
    SetTextColor(dc, ColorToRGB(Font()->Color()));
    SetBkColor(dc, back);
    // The brush belongs to the control and is kept between calls, because the window goes on using
    // it after the answer. It is replaced when the colour changes and freed in the destructor.
    if (!m_ctlColorBrush || m_ctlColorBrushColor != Color()) {
        if (m_ctlColorBrush)
            DeleteObject(m_ctlColorBrush);
        m_ctlColorBrush = CreateSolidBrush(back);
        m_ctlColorBrushColor = Color();
    }
    message.Result = reinterpret_cast<LRESULT>(m_ctlColorBrush);
}

bool TWinControl::WantsKey(WPARAM key)
{
    if (!m_handle)
        return false;
    // Asks the control as a dialog would, with a made-up key message. Tab has its own flag in the
    // answer; other keys need DLGC_WANTALLKEYS.
    MSG msg{m_handle, WM_KEYDOWN, key, 0, 0, {0, 0}};
    const LRESULT code = Perform(WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&msg));
    return key == VK_TAB ? (code & DLGC_WANTTAB) != 0 : (code & DLGC_WANTALLKEYS) != 0;
}

namespace {

// A Ctrl combination that the program's other window (the browser, the print layout) does not take
// goes to the main form's shortcuts, as the class library's application does for every window of
// the program while the main form takes input (a modal window holds it disabled). A text field keeps
// its editing keys. The main form to offer the key to; null when it is not offered.
TWinControl* MainFormOfControls(TWinControl* control, TWinControl* top, const TMessage& message, TShiftState shift)
{
    // Only pressing a key together with Ctrl counts; a modifier key pressed by itself is no
    // shortcut.
    if (message.Msg != CN_KEYDOWN || !(shift & ssCtrl) || !Application || message.WParam == VK_CONTROL ||
        message.WParam == VK_SHIFT || message.WParam == VK_MENU)
        return nullptr;
    TWinControl* main = Application->MainForm();
    if (!main || main == top || !main->HandleAllocated() || !IsWindowVisible(main->Handle()) ||
        !IsWindowEnabled(main->Handle()))
        return nullptr;
    // DLGC_HASSETSEL marks a text field. Ctrl+C there stays with the field, while Ctrl+S goes to
    // the main form.
    if (control->HandleAllocated() && (control->Perform(WM_GETDLGCODE, message.WParam, 0) & DLGC_HASSETSEL)) {
        switch (message.WParam) {
        case 'A': case 'C': case 'V': case 'X': case 'Y': case 'Z': case VK_INSERT: case VK_DELETE: case VK_BACK:
        case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END:
            return nullptr;
        default:
            break;
        }
    }
    return main;
}

} // namespace

bool TWinControl::DialogKey(const TMessage& message)
{
    const std::shared_ptr<const bool> alive = AliveToken();
    TWMKey key;
    key.CharCode = static_cast<WORD>(message.WParam);
    key.KeyData = message.LParam;
    // The order is the own form's shortcuts, the main form's, then Enter and Escape, then Tab. A
    // shortcut may delete this control, and true then also stops StandardWndProc from using it
    // further.
    if (TopParent()->IsShortCut(key) || !*alive)
        return true;
    const TShiftState shift = KeyboardStateToShiftState();
    if (TWinControl* main = MainFormOfControls(this, TopParent(), message, shift)) {
        if (main->IsShortCut(key) || !*alive)
            return true;
    }
    if ((message.WParam == VK_RETURN || message.WParam == VK_ESCAPE) && !(shift & (ssCtrl | ssAlt)) &&
        message.Msg == CN_KEYDOWN && !WantsKey(message.WParam)) {
        // A focused push button presses itself on Enter; Escape always cancels.
        MSG msg{m_handle, WM_KEYDOWN, message.WParam, 0, 0, {0, 0}};
        const LRESULT code = m_handle ? Perform(WM_GETDLGCODE, message.WParam, reinterpret_cast<LPARAM>(&msg)) : 0;
        if (message.WParam != VK_ESCAPE && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
            return false;
        // The nearest control with a command for the key runs it; the command may delete any of
        // them, so nothing is touched after it ran.
        for (TWinControl* c = this; c; c = c->Parent())
            if (c->DialogCommandKey(static_cast<WORD>(message.WParam)))
                return true;
        return !*alive;
    }
    if (message.WParam != VK_TAB || (shift & (ssCtrl | ssAlt)) || WantsKey(VK_TAB))
        return false;
    TWinControl* group = TopParent();
    // Tab stays inside the nearest enclosing tab group. Without one, it goes round all the stops
    // of the top control; with Shift it goes backwards.
    for (TWinControl* c = this; c; c = c->Parent())
        if (c->m_tabGroup) {
            group = c;
            break;
        }
    group->SelectNext((shift & ssShift) == 0);
    return true;
}

void TWinControl::SetDialogCommands(std::function<void()> defaultCommand, std::function<void()> cancelCommand)
{
    m_defaultCommand = std::move(defaultCommand);
    m_cancelCommand = std::move(cancelCommand);
}

bool TWinControl::DialogCommandKey(WORD key)
{
    // Through a copy: the command may end in the control's deletion.
    const std::function<void()> command = key == VK_RETURN ? m_defaultCommand : key == VK_ESCAPE ? m_cancelCommand : nullptr;
    // A disabled control's command does not count, so DialogKey goes on looking among its parents.
    if (!command || !Enabled())
        return false;
    command();
    return true;
}

TWinControl* TWinControl::TopParent()
{
    TWinControl* top = this;
    while (top->Parent())
        top = top->Parent();
    return top;
}

// Key messages of the window (after CN_KEYDOWN/CN_CHAR, see StandardWndProc): the key events; what
// is left goes to the window class. True when the message was finished here.
bool TWinControl::KeyMessage(TMessage& message)
{
    const UINT msg = message.Msg;
    if (msg != WM_KEYDOWN && msg != WM_SYSKEYDOWN && msg != WM_CHAR && msg != WM_KEYUP && msg != WM_SYSKEYUP)
        return false;
    const std::shared_ptr<const bool> alive = AliveToken();
    if (msg == WM_CHAR) {
        char key = static_cast<char>(message.WParam);
        KeyPress(key);
        // A handler that sets the key to zero uses it up. One that changes it passes the new key
        // to the class: turning 'a' into 'A' makes an edit receive 'A'.
        if (!*alive || key == 0) {
            message.Result = 0;
            return true;
        }
        // The cast keeps characters above 127 from being sign-extended: 0xE4 stays 0xE4 in WParam.
        message.WParam = static_cast<unsigned char>(key);
        return false;
    }
    WORD key = static_cast<WORD>(message.WParam);
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN)
        KeyDown(key, KeyboardStateToShiftState());
    else
        KeyUp(key, KeyboardStateToShiftState());
    if (!*alive || key == 0) {
        message.Result = 0;
        return true;
    }
    message.WParam = key;
    return false;
}

void TWinControl::KeyDown(WORD& key, TShiftState shift)
{
    if (OnKeyDown) {
        const TKeyEvent handler = OnKeyDown;
        handler(this, key, shift);
    }
}

void TWinControl::KeyPress(char& key)
{
    if (OnKeyPress) {
        const TKeyPressEvent handler = OnKeyPress;
        handler(this, key);
    }
}

void TWinControl::KeyUp(WORD& key, TShiftState shift)
{
    if (OnKeyUp) {
        const TKeyEvent handler = OnKeyUp;
        handler(this, key, shift);
    }
}

bool TWinControl::DoMouseWheel(TShiftState shift, int delta, TPoint mousePos)
{
    bool handled = false;
    if (OnMouseWheel) {
        const TMouseWheelEvent handler = OnMouseWheel;
        handler(this, shift, delta, mousePos, handled);
    }
    return handled;
}

void TWinControl::MouseWheelMessage(TMessage& message)
{
    const TShiftState shift = ShiftOf(GET_KEYSTATE_WPARAM(message.WParam));
    const int delta = GET_WHEEL_DELTA_WPARAM(message.WParam);
    const TPoint point(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    const std::shared_ptr<const bool> alive = AliveToken();
    // Offers the wheel to this control and then to its parents until one handles it. The token of
    // the control asked and that of this one are both tested, since either may be deleted by the
    // handler.
    for (TWinControl* c = this; c; c = c->Parent()) {
        const std::shared_ptr<const bool> alive2 = c->AliveToken();
        if (c->DoMouseWheel(shift, delta, point) || !*alive2 || !*alive) {
            message.Result = 0;
            return;
        }
    }
    // Nobody took it: the window class may scroll. The default procedure's own passing to the
    // parent would offer it to the parents a second time.
    if (m_defProc && m_defProc != DefWindowProcA)
        DefaultHandler(message);
    else
        message.Result = 0;
}

void TWinControl::SetTabStop(bool tabStop)
{
    if (tabStop == m_tabStop)
        return;
    m_tabStop = tabStop;
    if (m_handle) {
        const LONG_PTR style = GetWindowLongPtrA(m_handle, GWL_STYLE);
        SetWindowLongPtrA(m_handle, GWL_STYLE, tabStop ? (style | WS_TABSTOP) : (style & ~LONG_PTR(WS_TABSTOP)));
    }
}

int TWinControl::TabOrder() const
{
    if (!Parent())
        return -1;
    const auto& list = Parent()->m_tabList;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int order)
{
    if (!Parent())
        return;
    auto& list = Parent()->m_tabList;
    // The control is taken out before the order is limited, so the number is its place in the
    // finished list: with A, B, C, order 2 for A gives B, C, A. Negative numbers put it first, too
    // large ones last.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    order = std::clamp(order, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + order, this);
}

namespace {

// Sibling controls in reading order: sorted by their tops, cut into rows (a control joins the row
// when its vertical middle lies within the row's first control's height, or that one's middle
// within its own), each row from left to right.
std::vector<TWinControl*> ReadingOrderOfControls(std::vector<TWinControl*> controls)
{
    std::stable_sort(controls.begin(), controls.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->Top() < b->Top(); });
    // Middles doubled: whole numbers.
    const auto middle2 = [](const TWinControl* c) { return 2 * c->Top() + c->Height(); };
    const auto within2 = [](int value2, const TWinControl* c) {
        return value2 >= 2 * c->Top() && value2 < 2 * (c->Top() + c->Height());
    };
    auto rowStart = controls.begin();
    while (rowStart != controls.end()) {
        const TWinControl* first = *rowStart;
        auto rowEnd = rowStart + 1;
        // With the row's first control at top 10 and height 20, its doubled range is 20 up to 60.
        // A label at top 14 with height 12 has the doubled middle 40 and joins. A control at top
        // 32 with height 20 has 84, outside that range, and its own range of 64 up to 104 misses
        // the first's 40, so it starts a new row.
        while (rowEnd != controls.end() && (within2(middle2(*rowEnd), first) || within2(middle2(first), *rowEnd)))
            ++rowEnd;
        std::stable_sort(rowStart, rowEnd,
                         [](const TWinControl* a, const TWinControl* b) { return a->Left() < b->Left(); });
        rowStart = rowEnd;
    }
    return controls;
}

} // namespace

void TWinControl::CollectTabStops(std::vector<TWinControl*>& out, bool byPlace)
{
    // Order by place is passed down, so once a container uses it, everything inside does too.
    byPlace = byPlace || m_tabOrderByPlace;
    const std::vector<TWinControl*> order = byPlace ? ReadingOrderOfControls(m_tabList) : m_tabList;
    for (TWinControl* c : order) {
        // A hidden or disabled container drops out with all it holds. A tab stop comes before the
        // stops inside it.
        if (!c->Visible() || !c->Enabled())
            continue;
        if (c->m_tabStop)
            out.push_back(c);
        c->CollectTabStops(out, byPlace);
    }
}

void TWinControl::SelectNext(bool forward)
{
    std::vector<TWinControl*> stops;
    bool byPlace = false;
    // CollectTabStops passes the order down from where it starts, so a setting on a control
    // further up has to be looked for here.
    for (const TWinControl* c = Parent(); c && !byPlace; c = c->Parent())
        byPlace = c->m_tabOrderByPlace;
    CollectTabStops(stops, byPlace);
    if (stops.empty())
        return;
    HWND focus = GetFocus();
    // The focus may be in an inner window of a control, such as the edit of a combo box, so a
    // child of the control's window counts as well.
    auto current = std::find_if(stops.begin(), stops.end(), [&](TWinControl* c) {
        return c->m_handle && (c->m_handle == focus || IsChild(c->m_handle, focus));
    });
    std::size_t index = 0;
    if (current != stops.end()) {
        const std::size_t at = static_cast<std::size_t>(current - stops.begin());
        const bool wraps = forward ? at + 1 == stops.size() : at == 0;
        // The exit is asked only when the next step would wrap round. True means that it has dealt
        // with the focus, so the group does not go on to its other end.
        if (wraps && m_tabGroup && m_tabGroupExit) {
            // Through a copy: the exit may change the group.
            const std::function<bool(bool)> exit = m_tabGroupExit;
            if (exit(forward))
                return;
        }
        // With three stops, forward from the last is (2 + 1) % 3 = 0 and backward from the first
        // is (0 + 2) % 3 = 2. Adding the size before subtracting one keeps the unsigned index from
        // going below zero.
        index = forward ? (at + 1) % stops.size() : (at + stops.size() - 1) % stops.size();
    } else if (!forward) {
        index = stops.size() - 1;
    }
    stops[index]->SetFocus();
}

void TWinControl::UpdateBoundsFromWindow()
{
    if (!m_handle)
        return;
    RECT r;
    if (!GetWindowRect(m_handle, &r))
        return;
    // GetWindowRect answers in screen coordinates, while Left and Top count from the parent's
    // client area.
    if (Parent() && Parent()->m_handle)
        MapWindowPoints(nullptr, Parent()->m_handle, reinterpret_cast<POINT*>(&r), 2);
    UpdateBoundsFields(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    ConstrainSize(width, height);
    if (m_handle) {
        SetWindowPos(m_handle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        // The window system has the last word on the size, so the fields are read back instead of
        // taking the values asked for.
        UpdateBoundsFromWindow();
        Realign();
        RequestAlign();
        return;
    }
    // Compared before the base call, which overwrites the old size. Only a new size changes the
    // room of the controls inside.
    const bool sized = width != Width() || height != Height();
    TControl::SetBounds(left, top, width, height);
    if (sized)
        Realign();
}

SIZE TWinControl::FrameSize(DWORD style, DWORD exStyle)
{
    // An empty client area is grown by the frame, so what results is the width and height the
    // frame adds, without a menu.
    RECT r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

int TWinControl::ClientWidth() const
{
    if (m_handle) {
        RECT rc;
        GetClientRect(m_handle, &rc);
        return rc.right - rc.left;
    }
    // Without a window the client width is worked out from the styles the window would get. A
    // control narrower than its frame gives 0, not a negative width.
    TCreateParams params;
    const_cast<TWinControl*>(this)->CreateParams(params);
    return std::max(0, Width() - FrameSize(params.Style, params.ExStyle).cx);
}

int TWinControl::ClientHeight() const
{
    if (m_handle) {
        RECT rc;
        GetClientRect(m_handle, &rc);
        return rc.bottom - rc.top;
    }
    TCreateParams params;
    const_cast<TWinControl*>(this)->CreateParams(params);
    return std::max(0, Height() - FrameSize(params.Style, params.ExStyle).cy);
}

AnsiString TWinControl::Text() const
{
    if (!m_handle)
        return TControl::Text();
    const int length = GetWindowTextLengthA(m_handle);
    // One character more than the length makes room for the closing zero; the string is then cut
    // to what was really read.
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    const int got = GetWindowTextA(m_handle, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(got, 0)));
    return AnsiString(std::move(text));
}

void TWinControl::TextChanged()
{
    if (m_handle)
        SetWindowTextA(m_handle, TControl::Text().c_str());
    TControl::TextChanged();
}

void TWinControl::FontChanged()
{
    if (m_handle)
        SendMessageA(m_handle, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), TRUE);
    // Children that follow the parent's font take it over here, and window controls among them
    // pass it on in turn.
    for (TControl* c : m_controls)
        c->ParentFontChanged();
    Invalidate();
}

void TWinControl::ColorChanged()
{
    for (TControl* c : m_controls)
        c->ParentColorChanged();
    Invalidate();
}

void TWinControl::VisibleChanged()
{
    UpdateShowing();
}

void TWinControl::EnabledChanged()
{
    if (m_handle)
        EnableWindow(m_handle, Enabled() ? TRUE : FALSE);
    Invalidate();
}

void TWinControl::UpdateShowing()
{
    if (Parent()) {
        // A child window's own visibility is its Visible; its parents decide whether it shows.
        if (Visible() && Parent()->m_handle)
            Handle();
        if (m_handle)
            ShowWindow(m_handle, Visible() ? SW_SHOWNA : SW_HIDE);
        return;
    }
    // A top window is made when it is first shown. Hiding one that has no window makes none.
    if (Visible()) {
        if (Handle())
            ShowWindow(m_handle, SW_SHOW);
    } else if (m_handle) {
        ShowWindow(m_handle, SW_HIDE);
    }
}

void TWinControl::Invalidate()
{
    if (m_handle)
        InvalidateRect(m_handle, nullptr, TRUE);
}

void TWinControl::Realign()
{
    // Setting a child's bounds asks its parent to align again, which leads back here; the flag
    // stops that circle.
    if (m_aligning || Destroying())
        return;
    m_aligning = true;
    // Set while anchors move the controls, so the new places do not replace the base the anchors
    // are worked out from. Controls without alignment are placed first, the aligned ones after
    // them.
    m_anchoring = true;
    for (TControl* c : std::vector<TControl*>(m_controls))
        c->ApplyAnchors();
    m_anchoring = false;
    RECT area = ClientRect();
    auto place = [&](TAlign align) {
        for (TControl* c : std::vector<TControl*>(m_controls)) {
            if (c->Align() != align || !c->Visible())
                continue;
            switch (align) {
            case alTop:
                c->SetBounds(area.left, area.top, area.right - area.left, c->Height());
                // The height is read after SetBounds, so the strip taken is what the control
                // really got within its limits.
                area.top += c->Height();
                break;
            case alBottom:
                c->SetBounds(area.left, area.bottom - c->Height(), area.right - area.left, c->Height());
                area.bottom -= c->Height();
                break;
            case alLeft:
                c->SetBounds(area.left, area.top, c->Width(), area.bottom - area.top);
                area.left += c->Width();
                break;
            case alRight:
                c->SetBounds(area.right - c->Width(), area.top, c->Width(), area.bottom - area.top);
                area.right -= c->Width();
                break;
            case alClient:
                // The area is not reduced here, so several alClient controls all cover the same
                // rest.
                c->SetBounds(area.left, area.top, std::max<LONG>(0, area.right - area.left),
                             std::max<LONG>(0, area.bottom - area.top));
                break;
            default:
                break;
            }
        }
    };
    // Top and bottom come first and run the full width; left and right share the height between
    // them. In an area of 300 by 200, a top bar of 30 and a bottom bar of 20 leave 300 by 150 at
    // (0, 30) for alClient.
    place(alTop);
    place(alBottom);
    place(alLeft);
    place(alRight);
    place(alClient);
    m_aligning = false;
}

bool TWinControl::Focused() const
{
    return m_handle && GetFocus() == m_handle;
}

void TWinControl::SetFocus()
{
    if (Handle())
        ::SetFocus(m_handle);
}

TPoint TWinControl::ClientToScreen(const TPoint& point) const
{
    if (!m_handle)
        return TControl::ClientToScreen(point);
    POINT p = point;
    ::ClientToScreen(m_handle, &p);
    return TPoint(p);
}

TPoint TWinControl::ScreenToClient(const TPoint& point) const
{
    if (!m_handle)
        return TControl::ScreenToClient(point);
    POINT p = point;
    ::ScreenToClient(m_handle, &p);
    return TPoint(p);
}

// ---------------------------------------------------------------------------------------------
TControlCanvas::~TControlCanvas()
{
    FreeHandle();
}

void TControlCanvas::CreateHandle()
{
    if (!m_control || !m_control->HandleAllocated())
        return;
    HWND window = m_control->Handle();
    HDC dc = GetDC(window);
    if (!dc)
        return;
    // A set m_window marks a DC taken with GetDC, which must be released. A DC lent for painting
    // comes in through SetHandle and leaves m_window null, so FreeHandle only lets go of it.
    m_window = window;
    SetHandle(dc);
}

void TControlCanvas::FreeHandle()
{
    if (m_window) {
        HDC dc = HandleAllocated() ? Handle() : nullptr;
        if (dc)
            ReleaseDC(m_window, dc);
        m_window = nullptr;
    }
    SetHandle(nullptr);
}

// ---------------------------------------------------------------------------------------------
TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner), m_canvas(std::make_unique<TControlCanvas>(this))
{
}

TCustomControl::~TCustomControl()
{
    MarkDestroying();
    // The DC goes back while the window still exists, as ~TWinControl destroys it afterwards.
    m_canvas->FreeHandle();
}

TCanvas* TCustomControl::Canvas() const
{
    return m_canvas.get();
}

void TCustomControl::PaintWindow(HDC dc)
{
    // A DC left from drawing outside painting is released before the paint DC takes its place, or
    // it would be lost. Font and brush colour start from the control's for each paint, and the
    // borrowed DC is dropped at the end.
    m_canvas->FreeHandle();
    m_canvas->SetHandle(dc);
    m_canvas->Font()->Assign(*Font());
    m_canvas->Brush()->SetColor(Color());
    Paint();
    m_canvas->SetHandle(nullptr);
}

void TCustomControl::DestroyWnd()
{
    // The base detaches the control before the window is destroyed, so WM_DESTROY does not arrive
    // here and the DC has to go now. WndProc covers windows destroyed from outside.
    m_canvas->FreeHandle();
    TWinControl::DestroyWnd();
}

void TCustomControl::WndProc(TMessage& message)
{
    if (message.Msg == WM_DESTROY)
        m_canvas->FreeHandle();
    TWinControl::WndProc(message);
}

// ---------------------------------------------------------------------------------------------
// The canvas of a graphic control: in painting, the parent's paint DC set up by the parent;
// outside painting, a DC of the parent's window moved to the control and clipped to it.
class TGraphicControl::TGraphicCanvas : public TCanvas {
public:
    explicit TGraphicCanvas(TGraphicControl* control) : m_control(control) {}
    ~TGraphicCanvas() override { FreeHandle(); }

    void FreeHandle()
    {
        if (m_window) {
            // The parent's window may be gone already, and its DC with it; then there is nothing
            // to release.
            if (HandleAllocated() && IsWindow(m_window))
                ReleaseDC(m_window, Handle());
            m_window = nullptr;
        }
        SetHandle(nullptr);
    }

protected:
    void CreateHandle() override
    {
        TWinControl* parent = m_control->Parent();
        if (!parent || !parent->HandleAllocated())
            return;
        HWND window = parent->Handle();
        HDC dc = GetDC(window);
        if (!dc)
            return;
        m_window = window;
        // The origin is moved first, so the clip can be given in the control's own coordinates.
        SetViewportOrgEx(dc, m_control->Left(), m_control->Top(), nullptr);
        IntersectClipRect(dc, 0, 0, m_control->Width(), m_control->Height());
        SetHandle(dc);
    }

private:
    TGraphicControl* m_control;
    HWND m_window = nullptr;
};

TGraphicControl::TGraphicControl(TComponent* owner)
    : TControl(owner), m_canvas(std::make_unique<TGraphicCanvas>(this))
{
}

TGraphicControl::~TGraphicControl()
{
    MarkDestroying();
    // Asks the parent to repaint the place while the control is still its child. Later, in
    // ~TControl, Invalidate would be the empty one of the base.
    Invalidate();
    m_canvas->FreeHandle();
}

TCanvas* TGraphicControl::Canvas() const
{
    return m_canvas.get();
}

void TGraphicControl::ReleaseCanvas()
{
    m_canvas->FreeHandle();
}

void TGraphicControl::SetParent(TWinControl* parent)
{
    if (parent == Parent())
        return;
    // The DC belongs to the old parent's window and must go back before the change. Invalidate is
    // called on both sides of it, once for the place left and once for the new one.
    m_canvas->FreeHandle();
    Invalidate();
    TControl::SetParent(parent);
    Invalidate();
}

void TGraphicControl::Invalidate()
{
    TWinControl* parent = Parent();
    if (!parent || !parent->HandleAllocated())
        return;
    const RECT r = BoundsRect();
    InvalidateRect(parent->Handle(), &r, TRUE);
}

void TGraphicControl::VisibleChanged()
{
    TWinControl* parent = Parent();
    if (!parent || !parent->HandleAllocated())
        return;
    // Shown or hidden: its place in the parent is painted again either way.
    const RECT r = BoundsRect();
    InvalidateRect(parent->Handle(), &r, TRUE);
}

void TGraphicControl::WndProc(TMessage& message)
{
    // PaintControls of the parent sends this with its DC, origin and clip already set for this
    // control. The canvas borrows the DC while Paint runs and lets it go without releasing it.
    if (message.Msg == WM_PAINT && message.WParam) {
        m_canvas->FreeHandle();
        m_canvas->SetHandle(reinterpret_cast<HDC>(message.WParam));
        m_canvas->Font()->Assign(*Font());
        m_canvas->Brush()->SetColor(Color());
        Paint();
        m_canvas->SetHandle(nullptr);
        message.Result = 0;
        return;
    }
    TControl::WndProc(message);
}
