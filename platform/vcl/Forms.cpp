/*
 * Runs forms and the application object that drives them. A form turns its border fields into
 * window styles when its window is made and remembers its focused control across activations. Show
 * leads through VisibleChanged to UpdateShowing; Close asks OnClose what to do, and freeing goes
 * through a posted message that WndProc handles. ShowModal runs a loop until a result is set or
 * the form is hidden. The application pumps messages, minimizes and restores its forms together,
 * lowers topmost forms around message boxes and shows tooltips with one timer for both waiting and
 * hiding.
 */
#include "platform/vcl/Forms.h"

#include "platform/win32/WinControls.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinSystem.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

// Posted to a form closed with caFree: it is deleted once the current message is done.
constexpr UINT kReleaseMessage = WM_USER + 0x7F01;

constexpr int kModalCancel = 2; // the result of a modal form closed without a result

} // namespace

// The application a form belongs to: its owner when that is an application, else the global one.
static TApplication* ApplicationOf(const TForm* form)
{
    // The chain is walked to its top, so a form owned by another form still finds the application
    // above them.
    for (TComponent* c = form->Owner(); c; c = c->Owner())
        if (auto* app = dynamic_cast<TApplication*>(c))
            return app;
    return Application;
}

TApplication* Application = new TApplication(nullptr);

// ---------------------------------------------------------------------------------------------
TForm::TForm(TComponent* owner)
    : TWinControl(owner), m_canvas(std::make_unique<TControlCanvas>(this)),
      m_horzScrollBar(std::make_unique<TControlScrollBar>(this, SB_HORZ)),
      m_vertScrollBar(std::make_unique<TControlScrollBar>(this, SB_VERT))
{
    // Forms are made hidden; Show makes the window appear.
    SetVisibleField(false);
    SetBounds(0, 0, 320, 240);
}

TForm::~TForm()
{
    MarkDestroying();
    m_canvas->FreeHandle();
    // The application drops its pointer here, as it would otherwise outlive the form.
    if (TApplication* app = ApplicationOf(this); app && app->MainForm() == this)
        app->MainFormDestroyed(this);
}

void TForm::SetBorderStyle(TFormBorderStyle style)
{
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    // The border style reaches the window through CreateParams, so a change needs a new window.
    RecreateWnd();
}

void TForm::SetFormStyle(TFormStyle style)
{
    if (style == m_formStyle)
        return;
    m_formStyle = style;
    // An existing window changes its topmost state through SetWindowPos; without a window,
    // CreateParams adds WS_EX_TOPMOST when one is made.
    if (HandleAllocated())
        SetWindowPos(Handle(), style == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    // A form given a parent control is embedded in it: a child window (with its frame); otherwise a
    // top-level window.
    const bool embedded = Parent() != nullptr;
    // Visibility is taken out so that the window is made hidden. UpdateShowing can then place a
    // top-level form before it appears.
    params.Style &= ~static_cast<DWORD>(WS_CHILD | WS_VISIBLE);
    if (embedded)
        params.Style |= WS_CHILD;
    else
        params.WndParent = nullptr;
    switch (m_borderStyle) {
    case bsNone:
        if (!embedded)
            params.Style |= WS_POPUP;
        break;
    case bsSingle:
        params.Style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        break;
    case bsSizeable:
        params.Style |= WS_OVERLAPPEDWINDOW;
        break;
    case bsDialog:
        params.Style |= (embedded ? 0u : static_cast<DWORD>(WS_POPUP)) | WS_CAPTION | WS_SYSMENU;
        params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    case bsToolWindow:
        params.Style |= WS_CAPTION | WS_SYSMENU;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case bsSizeToolWin:
        params.Style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    if (m_formStyle == fsStayOnTop)
        params.ExStyle |= WS_EX_TOPMOST;
    params.ClassStyle = CS_DBLCLKS;
}

// The frame around the client area: the window's frame and the border band.
SIZE TForm::OuterSize()
{
    // CreateParams is run on a scratch record, so the frame is known before there is a window. A
    // border width of 4 adds 8 to the width and 8 to the height.
    TCreateParams params;
    CreateParams(params);
    const SIZE frame = FrameSize(params.Style, params.ExStyle);
    return SIZE{frame.cx + 2 * m_borderWidth, frame.cy + 2 * m_borderWidth};
}

void TForm::CreateWnd()
{
    // Client sizes asked for before the window existed are worked out again, since the border may
    // have changed in between: a client width of 300 and a frame of 16 give a width of 316. The
    // flags are cleared after the window exists, so a failed creation keeps them for the next try.
    if (m_hasClientWidth || m_hasClientHeight) {
        const SIZE frame = OuterSize();
        const int width = m_hasClientWidth ? m_clientWidth + frame.cx : Width();
        const int height = m_hasClientHeight ? m_clientHeight + frame.cy : Height();
        UpdateBoundsFields(Left(), Top(), width, height);
    }
    TWinControl::CreateWnd();
    if (!HandleAllocated())
        return;
    m_hasClientWidth = m_hasClientHeight = false;
    m_horzScrollBar->Apply();
    m_vertScrollBar->Apply();
}

void TForm::DestroyWnd()
{
    m_canvas->FreeHandle();
    TWinControl::DestroyWnd();
}

void TForm::Paint()
{
    if (OnPaint) {
        const TNotifyEvent handler = OnPaint;
        handler(this);
    }
}

void TForm::PaintWindow(HDC dc)
{
    // The paint DC replaces the handle the canvas held and is taken out again afterwards, because
    // it is valid for this paint alone. If the handler frees the form, the canvas has gone with it
    // and must not be touched.
    m_canvas->FreeHandle();
    m_canvas->SetHandle(dc);
    m_canvas->Font()->Assign(*Font());
    m_canvas->Brush()->SetColor(Color());
    const std::shared_ptr<const bool> alive = AliveToken();
    Paint();
    if (*alive)
        m_canvas->SetHandle(nullptr);
}

TWinControl* TForm::ActiveControl() const
{
    if (HandleAllocated()) {
        HWND focus = GetFocus();
        HWND self = const_cast<TForm*>(this)->Handle();
        for (HWND w = focus; w && w != self; w = GetParent(w))
            if (TWinControl* c = FindControl(w); c && w == focus)
                return c;
    }
    // The pointer is bare, so the token decides: a remembered control that has been freed answers
    // null.
    return m_activeAlive && *m_activeAlive ? m_activeControl : nullptr;
}

void TForm::SetActiveControl(TWinControl* control)
{
    m_activeControl = control;
    m_activeAlive = control ? control->AliveToken() : nullptr;
    // On a hidden form the control is just remembered; UpdateShowing focuses it when the form
    // appears.
    if (HandleAllocated() && IsWindowVisible(Handle()))
        FocusActiveControl();
}

bool TForm::FocusInside() const
{
    if (!HandleAllocated())
        return false;
    HWND focus = GetFocus();
    // IsChild is false for the form's own window, so focus on the bare form counts as outside and
    // FocusLastControl goes on to look for a control.
    return focus && IsChild(const_cast<TForm*>(this)->Handle(), focus);
}

void TForm::KeepFocusedControl()
{
    if (!HandleAllocated())
        return;
    HWND self = Handle();
    HWND focus = GetFocus();
    if (focus == self) {
        // The form itself had the keyboard: it gets it back itself.
        m_activeControl = nullptr;
        m_activeAlive = nullptr;
        return;
    }
    // Walks up from the focused window to the nearest one that belongs to a control, which covers
    // controls with inner windows of their own. Focus outside the form leaves the remembered
    // control as it was.
    for (HWND w = focus; w && w != self && IsChild(self, w); w = GetParent(w)) {
        if (TWinControl* c = FindControl(w)) {
            m_activeControl = c;
            m_activeAlive = c->AliveToken();
            return;
        }
    }
}

// Tries in turn the present focus, the remembered control and, for a modal form, the first tab
// stop. The answer tells WndProc whether the keyboard is inside the form, in which case the
// default activation is skipped because it would move the focus to the form itself.
bool TForm::FocusLastControl()
{
    if (!HandleAllocated())
        return false;
    if (FocusInside())
        return true;
    FocusActiveControl();
    if (!FocusInside() && m_modal) {
        // A modal form opening: the keyboard goes into its first tab stop, and a single-line
        // field there shows its text selected, so that what the user types first replaces it.
        SelectNext(true);
        HWND focus = GetFocus();
        if (focus && FocusInside() && (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) &&
            !(GetWindowLongA(focus, GWL_STYLE) & ES_MULTILINE))
            SendMessageA(focus, EM_SETSEL, 0, -1);
    }
    return FocusInside();
}

void TForm::FocusActiveControl()
{
    // The token is tested before the pointer is used, as the control may have been freed. A hidden
    // or disabled control is passed over and the focus stays where it is.
    if (m_activeControl && m_activeAlive && *m_activeAlive && m_activeControl->Showing() &&
        m_activeControl->Enabled())
        m_activeControl->SetFocus();
}

void TForm::SetBorderWidth(int width)
{
    width = std::max(width, 0);
    if (width == m_borderWidth)
        return;
    m_borderWidth = width;
    if (HandleAllocated()) {
        // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again, where WndProc takes the band
        // out of the client area. The children are aligned after that, to the new client size.
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        Realign();
    }
}

void TForm::PaintBorderBand()
{
    if (m_borderWidth <= 0 || !HandleAllocated())
        return;
    HWND window = Handle();
    RECT outer{};
    GetWindowRect(window, &outer);
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    RECT client{};
    GetClientRect(window, &client);
    // GetWindowDC counts from the window's own corner, so the client rectangle is shifted there. A
    // window at (100, 100) whose client area starts at (110, 130) gets the client corner (10, 30),
    // and with a border width of 6 the band starts at (4, 24).
    OffsetRect(&client, origin.x - outer.left, origin.y - outer.top);
    RECT band = client;
    InflateRect(&band, m_borderWidth, m_borderWidth);
    HDC dc = GetWindowDC(window);
    if (!dc)
        return;
    HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
    // The top and bottom strips span the full width and the side strips fit between them, so the
    // pieces do not overlap and the client area is left untouched.
    const RECT pieces[4] = {{band.left, band.top, band.right, client.top},
                            {band.left, client.bottom, band.right, band.bottom},
                            {band.left, client.top, client.left, client.bottom},
                            {client.right, client.top, band.right, client.bottom}};
    for (const RECT& r : pieces)
        FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

void TControlScrollBar::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    Apply();
}

void TControlScrollBar::Apply()
{
    // With a callback set, the bar's appearance is left to it and the window is not touched here.
    if (m_onChange) {
        m_onChange();
        return;
    }
    if (m_visible || !m_control->HandleAllocated())
        return;
    ShowScrollBar(m_control->Handle(), m_bar, FALSE);
}

void TControlScrollBar::Changed()
{
    if (m_onChange)
        m_onChange();
}

void TControlScrollBar::SetRange(int range)
{
    m_range = std::max(range, 0);
    Changed();
}

void TControlScrollBar::SetPosition(int position)
{
    // Without a callback the position is just stored, with no limit applied.
    if (!m_onChange) {
        m_position = position;
        return;
    }
    m_onChange(); // the bar shows before the position is kept inside it
    if (auto* box = dynamic_cast<TScrollBox*>(m_control))
        box->ScrollTo(this, position);
}

void TControlScrollBar::SetSize(int size)
{
    m_size = std::clamp(size, 0, 32767);
    Changed();
}

void TControlScrollBar::SetButtonSize(int size)
{
    m_buttonSize = std::clamp(size, 0, 32767);
    Changed();
}

int TForm::ClientWidth() const
{
    if (!HandleAllocated() && m_hasClientWidth)
        return m_clientWidth;
    return TWinControl::ClientWidth();
}

int TForm::ClientHeight() const
{
    if (!HandleAllocated() && m_hasClientHeight)
        return m_clientHeight;
    return TWinControl::ClientHeight();
}

void TForm::SetClientWidth(int width)
{
    width = std::max(width, 0);
    if (HandleAllocated()) {
        // The present frame is the outer width less the client width, and it is kept: outer 320,
        // client 304 and 400 asked for give 416.
        SetWidth(Width() - TWinControl::ClientWidth() + width);
        return;
    }
    // There is no window yet, so the wish is kept for CreateWnd and ClientWidth answers it
    // meanwhile. Realign runs even if the outer width stays the same, as the client width the
    // children see may still have changed.
    m_clientWidth = width;
    m_hasClientWidth = true;
    const int newWidth = width + OuterSize().cx;
    if (newWidth != Width())
        UpdateBoundsFields(Left(), Top(), newWidth, Height());
    Realign();
}

void TForm::SetClientHeight(int height)
{
    height = std::max(height, 0);
    if (HandleAllocated()) {
        SetHeight(Height() - TWinControl::ClientHeight() + height);
        return;
    }
    // As with the width: CreateWnd works the outer height out again from this value, so a border
    // set later does not eat into the client area.
    m_clientHeight = height;
    m_hasClientHeight = true;
    const int newHeight = height + OuterSize().cy;
    if (newHeight != Height())
        UpdateBoundsFields(Left(), Top(), Width(), newHeight);
    Realign();
}

void TForm::Show()
{
    SetVisible(true);
    // This also runs for a form that is already visible, so Show brings it to the front and
    // activates it. An embedded form is left in its place among its siblings.
    if (HandleAllocated() && !Parent())
        SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TForm::Hide()
{
    SetVisible(false);
}

void TForm::VisibleChanged()
{
    // The window is shown or hidden first, so OnShow and OnHide run with that already done.
    UpdateShowing();
    if (Visible()) {
        if (OnShow) {
            const auto alive = AliveToken();
            OnShow(this);
            // A form that shows its controls only in OnShow had none for the keyboard when its
            // window came up: a modal one gives it to its first tab stop now.
            if (*alive && m_modal && Visible() && HandleAllocated() && GetActiveWindow() == Handle())
                FocusLastControl();
        }
    } else if (OnHide) {
        OnHide(this);
    }
}

void TForm::PlaceForShow()
{
    if (m_placed)
        return;
    // Set before the position is looked at, so placing is tried once in the form's life, even if
    // the form to centre on has no window. Later shows leave the form where it was moved.
    m_placed = true;
    RECT area{};
    switch (m_position) {
    case poScreenCenter:
    case poDesktopCenter:
        area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        TForm* center = nullptr;
        if (m_position == poOwnerFormCenter)
            center = dynamic_cast<TForm*>(Owner());
        if (!center)
            if (TApplication* app = ApplicationOf(this))
                center = app->MainForm();
        if (!center || center == this || !center->HandleAllocated())
            return;
        GetWindowRect(center->Handle(), &area);
        break;
    }
    default:
        return;
    }
    // Kept on the work area where it fits: never over the top of the screen or off its edge.
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // The min keeps the right and bottom edges on the work area, and the max around it wins for a
    // form that is too large. A form of 320 by 240 centred on 1920 by 1080 goes to (800, 420). One
    // 1200 high over a work area 1040 high would start at -160 and is put at 0, so its title bar
    // stays in reach.
    const int left = std::max<int>(work.left, std::min<int>(area.left + ((area.right - area.left) - Width()) / 2,
                                                            work.right - Width()));
    const int top = std::max<int>(work.top, std::min<int>(area.top + ((area.bottom - area.top) - Height()) / 2,
                                                          work.bottom - Height()));
    SetBounds(left, top, Width(), Height());
}

void TForm::UpdateShowing()
{
    if (Parent()) {
        TWinControl::UpdateShowing();
        return;
    }
    if (Visible()) {
        if (!Handle())
            return;
        // Placed before ShowWindow, so the form does not flash up at its old position.
        PlaceForShow();
        const int command = m_windowState == wsMaximized   ? SW_SHOWMAXIMIZED
                            : m_windowState == wsMinimized ? SW_SHOWMINIMIZED
                                                           : SW_SHOW;
        ShowWindow(Handle(), command);
        FocusActiveControl();
    } else if (HandleAllocated()) {
        ShowWindow(Handle(), SW_HIDE);
    }
}

void TForm::Close()
{
    if (m_modal) {
        // A modal form is not closed here: a result ends the loop in ShowModal, which then asks
        // OnClose itself. A result that is already set is kept.
        if (m_modalResult == 0)
            m_modalResult = kModalCancel;
        return;
    }
    TApplication* app = ApplicationOf(this);
    const bool mainForm = app && app->MainForm() == this;
    // OnClose receives this default and may change it. Without a handler, closing the main form
    // ends the program and closing another form hides it.
    TCloseAction action = mainForm ? caFree : caHide;
    if (OnClose)
        OnClose(this, action);
    switch (action) {
    case caNone:
        return;
    case caHide:
        Hide();
        return;
    case caMinimize:
        if (HandleAllocated())
            ShowWindow(Handle(), SW_MINIMIZE);
        return;
    case caFree:
        if (mainForm) {
            Hide();
            // The main form is hidden and the loop told to end, but the form is not released here.
            app->Terminate();
        } else if (HandleAllocated()) {
            Hide();
            Release();
        }
        return;
    }
}

void TForm::Release()
{
    if (m_released || Destroying() || !Handle())
        return;
    // Keeps a second call from posting again, and is what WndProc checks before it deletes the
    // form.
    m_released = true;
    PostMessageA(Handle(), kReleaseMessage, 0, 0);
}

int TForm::ShowModal()
{
    if (Visible() || m_modal)
        return 0;
    m_modalResult = 0;
    // Set before Show, because showing runs VisibleChanged and the activation, and both lead to
    // code that gives a modal form's first tab stop the keyboard.
    m_modal = true;
    // Taken before the form shows: showing it activates it.
    const lwplatform::ActivationKeeper before;
    Show();
    HWND handle = HandleAllocated() ? Handle() : nullptr;
    TCloseAction action = caHide;
    if (handle) {
        lwplatform::TaskModalScope scope(handle);
        lwplatform::ModalLoopOptions options;
        options.watchWindow = handle;
        for (;;) {
            // The loop goes on until there is a result or the form is hidden. If it ends for
            // another reason, the form counts as cancelled and the caller gets 2.
            const lwplatform::ModalResult r =
                lwplatform::RunModalLoop([this] { return m_modalResult != 0 || !Visible(); }, options);
            const bool ended = r != lwplatform::ModalResult::Done;
            if (ended && m_modalResult == 0)
                m_modalResult = kModalCancel;
            // Hidden without a result: the form closed without being asked to.
            if (m_modalResult == 0)
                break;
            // A modal result closes the form as Close closes a modeless one: OnClose decides, and
            // may keep the form open (caNone) unless the loop could not go on.
            action = caHide;
            if (OnClose) {
                const TCloseEvent handler = OnClose;
                const auto alive = AliveToken();
                // Copied before the handler runs, since a freed form can no longer be asked for
                // it.
                const int result = m_modalResult;
                handler(this, action);
                if (!*alive)
                    return result;
            }
            if (action != caNone || ended || !IsWindow(handle) || !Visible())
                break;
            // OnClose refused with caNone, so the result is cleared and the loop waits again; left
            // set, it would end the loop at once. The other actions all leave the loop and hide
            // the form.
            m_modalResult = 0;
        }
    }
    m_modal = false;
    Hide();
    if (before.Active() != handle)
        before.Restore();
    // Release posts a message and does not delete here, so m_modalResult can still be read for the
    // return.
    if (action == caFree)
        Release();
    return m_modalResult;
}

void TForm::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_ACTIVATE:
        if (LOWORD(message.WParam) == WA_INACTIVE)
            KeepFocusedControl();
        else if (!Parent() && !IsIconic(Handle()) && FocusLastControl()) {
            // Activated: the keyboard goes back to the control that had it (instead of the form
            // itself, where the default activation puts it).
            message.Result = 0;
            return;
        }
        if (LOWORD(message.WParam) == WA_INACTIVE && OnDeactivate) {
            // Only another form of the program taking the activation counts.
            HWND other = reinterpret_cast<HWND>(message.LParam);
            HWND top = other ? GetAncestor(other, GA_ROOT) : nullptr;
            if (top && top != Handle() && dynamic_cast<TForm*>(FindControl(top))) {
                const TNotifyEvent handler = OnDeactivate;
                const auto alive = AliveToken();
                handler(this);
                if (!*alive)
                    return;
            }
        }
        break;
    case WM_CLOSE:
        // Answered without the base call, as the default handling of WM_CLOSE destroys the window
        // whatever OnClose decided.
        Close();
        message.Result = 0;
        return;
    case WM_HELP:
        // A form is a top-level window without an owner: help that none of its windows gave is
        // the application's, asked of its main form.
        if (!Parent()) {
            TApplication* app = ApplicationOf(this);
            TForm* main = app ? app->MainForm() : nullptr;
            if (main && main != this && main->HandleAllocated()) {
                message.Result = SendMessageA(main->Handle(), WM_HELP, message.WParam, message.LParam);
                return;
            }
        }
        break;
    case kReleaseMessage:
        // After the deletion no member may be touched, so the case returns instead of going on to
        // the base call.
        if (m_released)
            delete this;
        return;
    case WM_NCCALCSIZE:
        // The base handling takes out the normal frame first, then the band comes off what is
        // left. With WParam set the rectangle is the first one in the parameter record, otherwise
        // LParam points straight to it. A window too small for the band gets an empty client area
        // rather than an inverted one.
        TWinControl::WndProc(message);
        if (m_borderWidth > 0) {
            RECT* r = message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam)->rgrc[0]
                                     : reinterpret_cast<RECT*>(message.LParam);
            if (r) {
                InflateRect(r, -m_borderWidth, -m_borderWidth);
                r->right = std::max(r->right, r->left);
                r->bottom = std::max(r->bottom, r->top);
            }
        }
        return;
    case WM_NCPAINT:
        TWinControl::WndProc(message);
        PaintBorderBand();
        return;
    case WM_SIZE:
        // A hidden window's sizes (its creation) leave the state the form is to show in.
        if (!IsWindowVisible(Handle()) && message.WParam != SIZE_MINIMIZED && message.WParam != SIZE_MAXIMIZED)
            break;
        if (message.WParam == SIZE_MINIMIZED)
            m_windowState = wsMinimized;
        else if (message.WParam == SIZE_MAXIMIZED)
            m_windowState = wsMaximized;
        else
            m_windowState = wsNormal;
        break;
    default:
        break;
    }
    TWinControl::WndProc(message);
}

// ---------------------------------------------------------------------------------------------
TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

TApplication::~TApplication()
{
    MarkDestroying();
    // A pending timer or s_hintApplication would lead HintTimerProc to a deleted object, so both
    // are cleared and the tooltip window is destroyed.
    CancelHint();
    if (HintWindowAlive())
        DestroyWindow(m_hintWindow);
    if (s_hintApplication == this)
        s_hintApplication = nullptr;
}

void TApplication::Initialize()
{
    lwplatform::StartScreen();
}

void TApplication::MainFormDestroyed(TForm* form)
{
    if (m_mainForm == form)
        m_mainForm = nullptr;
}

bool TApplication::ProcessMessage(bool wait)
{
    MSG msg;
    if (wait) {
        // GetMessageA gives 0 for WM_QUIT and -1 for an error; both end the program's loop.
        if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
            m_terminated = true;
            return false;
        }
    } else {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            return false;
        // PeekMessageA removes WM_QUIT from the queue like another message. It is noted in
        // m_terminated, as Run would otherwise go on waiting after a quit that ProcessMessages had
        // taken.
        if (msg.message == WM_QUIT) {
            m_terminated = true;
            return false;
        }
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

void TApplication::ProcessMessages()
{
    if (lwplatform::IsScreenStarted())
        lwplatform::ProcessScreenEvents();
    while (ProcessMessage(false)) {
    }
}

void TApplication::HandleMessage()
{
    ProcessMessage(true);
}

void TApplication::Run()
{
    if (m_mainForm && m_showMainForm)
        m_mainForm->Show();
    while (!m_terminated)
        HandleMessage();
}

void TApplication::Terminate()
{
    // m_terminated is set when the quit message is read, not here, so messages already posted are
    // still handled first.
    PostQuitMessage(0);
}

int TApplication::MessageBox(const char* text, const char* caption, int flags)
{
    HWND owner = GetActiveWindow();
    if (!owner && m_mainForm && m_mainForm->HandleAllocated())
        owner = m_mainForm->Handle();
    // Forms that stay on top (the start's splash, tool windows) step down while the box shows,
    // so that they never cover it.
    NormalizeTopMosts();
    const int answer = MessageBoxA(owner, text, caption, static_cast<UINT>(flags));
    RestoreTopMosts();
    return answer;
}

namespace {

// The application's visible top-level forms, front to back.
std::vector<HWND> VisibleTopLevelForms()
{
    std::vector<HWND> out;
    // The callback is a lambda without captures, as a plain function pointer is needed, so the
    // vector travels through the LPARAM. Returning TRUE keeps the enumeration going.
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            if (IsWindowVisible(window) && dynamic_cast<TForm*>(TWinControl::FindControl(window)))
                reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

// Handles kept in a list can outlive their windows, so a handle must still be a window and belong
// to a form before it is used.
bool IsFormWindow(HWND window)
{
    return IsWindow(window) && dynamic_cast<TForm*>(TWinControl::FindControl(window)) != nullptr;
}

} // namespace

void TApplication::Minimize()
{
    // A second Minimize before Restore can add forms that have appeared since, but keeps the
    // active window noted the first time.
    if (m_minimized.empty())
        m_activeBeforeMinimize = GetActiveWindow();
    for (HWND window : VisibleTopLevelForms()) {
        // For a top-level popup GetParent gives its owner. Owned windows are hidden by the system
        // with their owner, so they are not minimized separately.
        if (IsIconic(window) || GetParent(window))
            continue;
        ShowWindow(window, SW_MINIMIZE);
        if (std::find(m_minimized.begin(), m_minimized.end(), window) == m_minimized.end())
            m_minimized.push_back(window);
    }
}

void TApplication::Restore()
{
    // Both are taken out of the members first, so a Minimize or Restore set off by the messages
    // below starts from an empty state.
    const std::vector<HWND> minimized = std::exchange(m_minimized, {});
    const HWND active = std::exchange(m_activeBeforeMinimize, nullptr);
    // A main form minimized by another route, such as its own button, is not in the list and is
    // restored here.
    if (m_mainForm && m_mainForm->HandleAllocated() && IsIconic(m_mainForm->Handle()) &&
        std::find(minimized.begin(), minimized.end(), m_mainForm->Handle()) == minimized.end())
        ShowWindow(m_mainForm->Handle(), SW_RESTORE);
    // From the bottom up, so that each comes back over those that stood below it.
    for (auto it = minimized.rbegin(); it != minimized.rend(); ++it)
        if (IsFormWindow(*it) && IsIconic(*it))
            ShowWindow(*it, SW_RESTORE);
    // The window that was active before gets the activation back if it can still take it: still a
    // form's, visible, not minimized and enabled.
    if (active && IsFormWindow(active) && IsWindowVisible(active) && !IsIconic(active) && IsWindowEnabled(active) &&
        GetActiveWindow() != active)
        SetActiveWindow(active);
}

void TApplication::NormalizeTopMosts()
{
    // Calls nest: the first one lowers the forms and the last matching RestoreTopMosts raises
    // them. With a message box opened from another one the level goes 1, 2, 1, 0, and the forms
    // come back at 0.
    if (m_topMostLevel++ > 0)
        return;
    m_topMosts.clear();
    for (HWND window : VisibleTopLevelForms()) {
        if (!(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST))
            continue;
        m_topMosts.push_back(window);
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void TApplication::RestoreTopMosts()
{
    // A call without a matching NormalizeTopMosts finds the level at 0 and does nothing, so the
    // count cannot wrap below zero.
    if (m_topMostLevel == 0 || --m_topMostLevel > 0)
        return;
    const std::vector<HWND> windows = std::exchange(m_topMosts, {});
    // Back to front, so their order among themselves stays.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (IsFormWindow(*it))
            SetWindowPos(*it, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TApplication::BringToFront()
{
    HWND window = GetActiveWindow();
    // With no active window in this thread, the main form is the one brought forward.
    if (!window && m_mainForm && m_mainForm->HandleAllocated())
        window = m_mainForm->Handle();
    if (!window)
        return;
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window);
}

// ---------------------------------------------------------------------------------------------
// Tooltips

namespace {

const char kHintClass[] = "THintWindow";
constexpr int kHintMargin = 2;

LRESULT CALLBACK HintWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCHITTEST:
        // Lets the mouse through to the window beneath, so a tooltip under the pointer does not
        // take the moves meant for the control.
        return HTTRANSPARENT;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (dc) {
            RECT rc;
            GetClientRect(window, &rc);
            HBRUSH back = CreateSolidBrush(RGB(255, 255, 225));
            FillRect(dc, &rc, back);
            DeleteObject(back);
            HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
            FrameRect(dc, &rc, frame);
            DeleteObject(frame);
            const int length = GetWindowTextLengthA(window);
            // One more than the length, as GetWindowTextA writes the closing zero as well.
            std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
            const int got = GetWindowTextA(window, text.data(), length + 1);
            HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 0));
            TextOutA(dc, kHintMargin + 1, kHintMargin, text.c_str(), std::max(got, 0));
            SelectObject(dc, old);
        }
        EndPaint(window, &ps);
        return 0;
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

bool TApplication::HintWindowAlive() const
{
    // The handle may have gone with a reset of the window system and been given to another window.
    char name[32] = {};
    return m_hintWindow && IsWindow(m_hintWindow) && GetClassNameA(m_hintWindow, name, sizeof name) > 0 &&
           std::string(name) == kHintClass;
}

void TApplication::SetShowHint(bool show)
{
    m_showHint = show;
    if (!show)
        CancelHint();
}

HWND TApplication::HintWindow() const
{
    return m_hintShown && HintWindowAlive() ? m_hintWindow : nullptr;
}

// Goes back to idle from waiting or from showing: the timer is stopped, the tooltip hidden and the
// control and text forgotten. The window itself is kept for the next hint.
void TApplication::CancelHint()
{
    if (m_hintTimer) {
        KillTimer(nullptr, m_hintTimer);
        m_hintTimer = 0;
    }
    if (m_hintShown && HintWindowAlive())
        ShowWindow(m_hintWindow, SW_HIDE);
    m_hintShown = false;
    m_hintControl = nullptr;
    m_hintText = AnsiString();
}

void TApplication::ControlDestroyed(TControl* control)
{
    // m_hintControl is a bare pointer, so the hint must end before the control is gone.
    if (control && control == m_hintControl)
        CancelHint();
}

void TApplication::SetHint(const AnsiString& hint)
{
    if (hint == m_hint)
        return;
    // Stored before the handler runs, so that the handler reads the new text. An equal text has
    // already returned, which spares the handler repeated calls.
    m_hint = hint;
    const TNotifyEvent handler = OnHint;
    if (handler)
        handler(this);
}

void TApplication::HintMouseMessage(TControl* control, UINT message, int x, int y)
{
    (void)x;
    (void)y;
    if (message != WM_MOUSEMOVE) {
        // A press ends the hint; the next move over a control starts a new wait.
        CancelHint();
        return;
    }
    // A hint needs the application's switch, the control's switch and a text. If one is missing,
    // the mouse counts as having left the last control.
    const bool wants = m_showHint && control && control->ShowHint() && !control->Hint().IsEmpty();
    if (!wants) {
        if (m_hintControl)
            CancelHint();
        // The long hint of the control the mouse left goes from Hint (the status bar).
        if (m_controlHintInHint) {
            // The flag marks a text that came from a control, so a Hint the program set itself is
            // not wiped when the mouse moves away.
            m_controlHintInHint = false;
            SetHint(AnsiString());
        }
        return;
    }
    if (control == m_hintControl)
        return; // waiting, or shown: moving on the same control changes nothing
    CancelHint();
    m_hintControl = control;
    m_hintText = GetShortHint(control->Hint());
    // The long part goes to Hint at once (the status bar), the short one to the tooltip later.
    m_controlHintInHint = true;
    SetHint(GetLongHint(control->Hint()));
    if (m_hintControl != control)
        return; // the hint's handler ended it
    // The system hands the timer callback no object, so the application that started the wait is
    // kept in a static.
    s_hintApplication = this;
    m_hintTimer = SetTimer(nullptr, 0, static_cast<UINT>(std::max(m_hintPause, 0)), HintTimerProc);
}

TApplication* TApplication::s_hintApplication = nullptr;

void CALLBACK TApplication::HintTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time)
{
    (void)window;
    (void)message;
    (void)time;
    if (s_hintApplication)
        s_hintApplication->HintTimer(id);
}

void TApplication::HintTimer(UINT_PTR id)
{
    // A tick from a timer that has since been cancelled or replaced carries another identifier and
    // is ignored.
    if (id != m_hintTimer)
        return;
    // System timers repeat, so the timer is killed to make the pause a single one. m_hintShown
    // then tells which pause is over: the wait before the tooltip or the time it stays up.
    KillTimer(nullptr, m_hintTimer);
    m_hintTimer = 0;
    if (m_hintShown) {
        // The hide pause is over.
        const TControl* control = m_hintControl;
        CancelHint();
        // The control keeps its turn: the hint does not come back until the mouse leaves it.
        m_hintControl = const_cast<TControl*>(control);
        return;
    }
    ShowHintNow();
}

void TApplication::ShowHintNow()
{
    // A graphic control's hint shows over its parent's window.
    auto* win = dynamic_cast<TWinControl*>(m_hintControl);
    TWinControl* window = win ? win : m_hintControl ? m_hintControl->Parent() : nullptr;
    if (!window || !window->HandleAllocated())
        return;
    // The mouse must still rest on the control.
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    // A graphic control has no window of its own, so besides the parent's window the control at
    // that point must match; otherwise the hint would show over a sibling.
    if (WindowFromPoint(cursor) != window->Handle() ||
        (!win && window->ControlAtPos(window->ScreenToClient(TPoint(cursor))) != m_hintControl)) {
        CancelHint();
        return;
    }
    if (!HintWindowAlive()) {
        WNDCLASSA wc{};
        // The class is registered once and the window made on first use; later hints use the same
        // hidden window again.
        if (!GetClassInfoA(nullptr, kHintClass, &wc)) {
            wc.lpfnWndProc = HintWindowProc;
            wc.lpszClassName = kHintClass;
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            RegisterClassA(&wc);
        }
        m_hintWindow = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kHintClass, "", WS_POPUP, 0, 0, 0, 0,
                                       nullptr, nullptr, nullptr, nullptr);
        if (!m_hintWindow)
            return;
    }
    SetWindowTextA(m_hintWindow, m_hintText.c_str());
    SIZE size{0, 0};
    if (HDC dc = GetDC(m_hintWindow)) {
        // Measured in the font HintWindowProc draws with. A text of 100 by 13 makes a window of
        // 106 by 17, which leaves 3 pixels on the left and right and 2 above and below.
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        GetTextExtentPoint32A(dc, m_hintText.c_str(), m_hintText.Length(), &size);
        SelectObject(dc, old);
        ReleaseDC(m_hintWindow, dc);
    }
    // Below the cursor, where the pointer does not cover it.
    SetWindowPos(m_hintWindow, HWND_TOPMOST, cursor.x, cursor.y + 20, size.cx + 2 * kHintMargin + 2,
                 size.cy + 2 * kHintMargin, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    m_hintShown = true;
    // A pause of 0 or less leaves the tooltip up until the mouse leaves the control or another
    // mouse message ends it.
    if (m_hintHidePause > 0)
        m_hintTimer = SetTimer(nullptr, 0, static_cast<UINT>(m_hintHidePause), HintTimerProc);
}

bool TForm::IsShortCut(TWMKey& message)
{
    // Without a handler, or when the handler leaves the flag alone, the key counts as not handled.
    // The handler is called through a copy, as it may replace OnShortCut.
    bool handled = false;
    if (OnShortCut) {
        const TShortCutEvent handler = OnShortCut;
        handler(message, handled);
    }
    return handled;
}

void TForm::SetWindowState(TWindowState state)
{
    if (state == m_windowState)
        return;
    // Stored even without a visible window, because UpdateShowing turns it into the show command
    // later. For a visible form ShowWindow follows below, and the WM_SIZE it causes writes the
    // same field.
    m_windowState = state;
    if (!HandleAllocated() || !IsWindowVisible(Handle()))
        return; // applied when the form shows
    const bool wasZoomed = IsZoomed(Handle()) != FALSE;
    if (!wasZoomed)
        GetWindowRect(Handle(), &m_normalBounds);
    ShowWindow(Handle(), state == wsMaximized ? SW_MAXIMIZE : state == wsMinimized ? SW_MINIMIZE : SW_RESTORE);
    // The window system's restore keeps the maximized rectangle: the form puts back its own.
    if (state == wsNormal && wasZoomed && m_normalBounds.right > m_normalBounds.left)
        SetBounds(m_normalBounds.left, m_normalBounds.top, m_normalBounds.right - m_normalBounds.left,
                  m_normalBounds.bottom - m_normalBounds.top);
}
