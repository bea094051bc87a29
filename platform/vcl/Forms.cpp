#include "platform/vcl/Forms.h"

#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinScreen.h"

#include <algorithm>

namespace {

// Posted to a form closed with caFree: it is deleted once the current message is done.
constexpr UINT kReleaseMessage = WM_USER + 0x7F01;

constexpr int kModalCancel = 2; // the result of a modal form closed without a result

} // namespace

// The application a form belongs to: its owner when that is an application, else the global one.
static TApplication* ApplicationOf(const TForm* form)
{
    for (TComponent* c = form->Owner(); c; c = c->Owner())
        if (auto* app = dynamic_cast<TApplication*>(c))
            return app;
    return Application;
}

TApplication* Application = new TApplication(nullptr);

// ---------------------------------------------------------------------------------------------
TForm::TForm(TComponent* owner) : TWinControl(owner)
{
    // Forms are made hidden; Show makes the window appear.
    SetVisibleField(false);
    SetBounds(0, 0, 320, 240);
}

TForm::~TForm()
{
    MarkDestroying();
    if (TApplication* app = ApplicationOf(this); app && app->MainForm() == this)
        app->MainFormDestroyed(this);
}

void TForm::SetBorderStyle(TFormBorderStyle style)
{
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    RecreateWnd();
}

void TForm::SetFormStyle(TFormStyle style)
{
    if (style == m_formStyle)
        return;
    m_formStyle = style;
    if (HandleAllocated())
        SetWindowPos(Handle(), style == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.Style &= ~static_cast<DWORD>(WS_CHILD | WS_VISIBLE);
    params.WndParent = nullptr;
    switch (m_borderStyle) {
    case bsNone:
        params.Style |= WS_POPUP;
        break;
    case bsSingle:
        params.Style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        break;
    case bsSizeable:
        params.Style |= WS_OVERLAPPEDWINDOW;
        break;
    case bsDialog:
        params.Style |= WS_POPUP | WS_CAPTION | WS_SYSMENU;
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

void TForm::CreateWnd()
{
    if (m_hasClientWidth || m_hasClientHeight) {
        TCreateParams params;
        CreateParams(params);
        const SIZE frame = FrameSize(params.Style, params.ExStyle);
        const int width = m_hasClientWidth ? m_clientWidth + frame.cx : Width();
        const int height = m_hasClientHeight ? m_clientHeight + frame.cy : Height();
        UpdateBoundsFields(Left(), Top(), width, height);
    }
    TWinControl::CreateWnd();
    if (HandleAllocated())
        m_hasClientWidth = m_hasClientHeight = false;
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
        SetWidth(Width() - TWinControl::ClientWidth() + width);
        return;
    }
    m_clientWidth = width;
    m_hasClientWidth = true;
    TCreateParams params;
    CreateParams(params);
    const int newWidth = width + FrameSize(params.Style, params.ExStyle).cx;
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
    m_clientHeight = height;
    m_hasClientHeight = true;
    TCreateParams params;
    CreateParams(params);
    const int newHeight = height + FrameSize(params.Style, params.ExStyle).cy;
    if (newHeight != Height())
        UpdateBoundsFields(Left(), Top(), Width(), newHeight);
    Realign();
}

void TForm::Show()
{
    SetVisible(true);
    if (HandleAllocated())
        SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TForm::Hide()
{
    SetVisible(false);
}

void TForm::VisibleChanged()
{
    UpdateShowing();
    if (Visible()) {
        if (OnShow)
            OnShow(this);
    } else if (OnHide) {
        OnHide(this);
    }
}

void TForm::PlaceForShow()
{
    if (m_placed)
        return;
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
    const int left = area.left + ((area.right - area.left) - Width()) / 2;
    const int top = area.top + ((area.bottom - area.top) - Height()) / 2;
    SetBounds(left, top, Width(), Height());
}

void TForm::UpdateShowing()
{
    if (Visible()) {
        if (!Handle())
            return;
        PlaceForShow();
        ShowWindow(Handle(), SW_SHOW);
    } else if (HandleAllocated()) {
        ShowWindow(Handle(), SW_HIDE);
    }
}

void TForm::Close()
{
    if (m_modal) {
        if (m_modalResult == 0)
            m_modalResult = kModalCancel;
        return;
    }
    TApplication* app = ApplicationOf(this);
    const bool mainForm = app && app->MainForm() == this;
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
            app->Terminate();
        } else if (HandleAllocated()) {
            Hide();
            PostMessageA(Handle(), kReleaseMessage, 0, 0);
        }
        return;
    }
}

int TForm::ShowModal()
{
    if (Visible() || m_modal)
        return 0;
    m_modalResult = 0;
    m_modal = true;
    Show();
    HWND handle = HandleAllocated() ? Handle() : nullptr;
    if (handle) {
        lwplatform::TaskModalScope scope(handle);
        lwplatform::ModalLoopOptions options;
        options.watchWindow = handle;
        const lwplatform::ModalResult r =
            lwplatform::RunModalLoop([this] { return m_modalResult != 0 || !Visible(); }, options);
        if (r != lwplatform::ModalResult::Done && m_modalResult == 0)
            m_modalResult = kModalCancel;
    }
    m_modal = false;
    Hide();
    return m_modalResult;
}

void TForm::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_CLOSE:
        Close();
        message.Result = 0;
        return;
    case kReleaseMessage:
        delete this;
        return;
    case WM_SIZE:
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
        if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
            m_terminated = true;
            return false;
        }
    } else {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            return false;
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
    PostQuitMessage(0);
}

int TApplication::MessageBox(const char* text, const char* caption, int flags)
{
    HWND owner = GetActiveWindow();
    if (!owner && m_mainForm && m_mainForm->HandleAllocated())
        owner = m_mainForm->Handle();
    return MessageBoxA(owner, text, caption, static_cast<UINT>(flags));
}
