/*
 * Runs a drop-down from the anchor's event to the listener's answer. A press or hover on the
 * anchor makes the container compute a screen rectangle and show the popup, whose own window
 * messages then drive fading, painting and hiding. WM_COMMAND messages of the content dialog are
 * looked up in the command map and passed to listeners; unless one objects, the owner is
 * activated, and the popup hides because it lost activation. The container owns the popup, the
 * popup owns the content, and the popup points back to the container, so teardown cuts that link
 * first. Init has to supply the owner before anything creates the popup.
 */
#include "kvgui/Dialogs/KVDropDown.h"

#include "kvgui/Controls/KVHighPerformanceTimer.h"
#include "platform/win32/WinUser.h"

#include <algorithm>

// ---- listener list ----

void CKV_DropDownContainerListenerAccu::NotifyDropDownShown(CKV_Sender* sender, UINT flags, POINT point)
{
    FanOut<CKV_DropDownContainerListener>(m_dropDownGuard, kShownBit, [&](CKV_DropDownContainerListener* l) {
        l->OnDropDownShown(sender, flags, point);
    });
}

bool CKV_DropDownContainerListenerAccu::NotifyDropDownCommand(CKV_Sender* sender, int32_t value)
{
    // The loop only ever lowers this, so a later true cannot undo an earlier false.
    bool result = true;
    FanOut<CKV_DropDownContainerListener>(m_dropDownGuard, kCommandBit, [&](CKV_DropDownContainerListener* l) {
        if (!l->OnDropDownCommand(sender, value))
            result = false;
    });
    return result;
}

void CKV_DropDownContainerListenerAccu::NotifyDropDownDialogLoaded(CKV_Sender* sender, CKV_BeautyDialog* dialog)
{
    FanOut<CKV_DropDownContainerListener>(m_dropDownGuard, kLoadedBit, [&](CKV_DropDownContainerListener* l) {
        l->OnDropDownDialogLoaded(sender, dialog);
    });
}

void CKV_DropDownContainerListenerAccu::NotifyDropDownControl(CKV_Sender* sender, CKV_BeautyDialog* dialog,
                                                              int32_t controlId)
{
    FanOut<CKV_DropDownContainerListener>(m_dropDownGuard, kControlBit, [&](CKV_DropDownContainerListener* l) {
        l->OnDropDownControl(sender, dialog, controlId);
    });
}

// ---- popup ----

CKV_DropDownDialog::CKV_DropDownDialog(CKV_DropDownContainer* container, CWnd* owner)
    : CKV_LayeredWindow(owner), m_owner(owner), m_container(container),
      m_clock(std::make_unique<CKVHighPerformanceTimer>())
{
    // The layered window starts visible; a popup shows only when asked to.
    if (GetSafeHwnd())
        ::ShowWindow(m_hWnd, SW_HIDE);
}

CKV_DropDownDialog::~CKV_DropDownDialog()
{
    // Destroying the windows below can still send WM_ACTIVATE here; with no container, OnActivated
    // returns at once.
    m_container = nullptr;
    if (m_content) {
        CKV_BeautyDialog* content = m_content;
        m_content = nullptr;
        // The content's window is a child of the popup when the popup created it, so it goes
        // first, while both objects are intact.
        if (content->GetSafeHwnd())
            content->DestroyWindow();
        delete content;
    }
    if (GetSafeHwnd())
        DestroyWindow();
}

void CKV_DropDownDialog::SetContentDialog(CKV_BeautyDialog* dialog)
{
    if (dialog)
        m_content = dialog;
}

// Content handed over earlier is reused, and a window is created only if it has none yet. When the
// INI fails to load, the content stays with the popup but the popup is not resized.
bool CKV_DropDownDialog::CreateContentDialog(const char* folder, const char* iniName, int templateId)
{
    if (!m_content)
        m_content = new CKV_BeautyDialog();
    if (!m_content->GetSafeHwnd())
        m_content->Create(static_cast<UINT>(templateId), this);
    if (!m_content->LoadDialogIni(folder ? folder : "", iniName ? iniName : "", m_content))
        return false;
    FitToContent();
    return true;
}

void CKV_DropDownDialog::FitToContent()
{
    if (!m_content || !m_content->GetSafeHwnd() || !GetSafeHwnd())
        return;
    // Only the size and the z-order are set here; the position comes later from ShowDropDown. A
    // null insert-after handle would mean HWND_TOP, so without an owner the z-order is left alone.
    // SWP_HIDEWINDOW means that calling this on an open popup closes it.
    RECT r{};
    m_content->GetWindowRect(&r);
    ::SetWindowPos(m_hWnd, m_owner ? m_owner->GetSafeHwnd() : nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                   SWP_NOMOVE | SWP_NOACTIVATE | SWP_HIDEWINDOW | (m_owner ? 0 : SWP_NOZORDER));
}

LRESULT CKV_DropDownDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SHOWWINDOW:
        OnShown(wParam != 0);
        break;
    case WM_TIMER: {
        const LRESULT result = CKV_LayeredWindow::WindowProc(message, wParam, lParam);
        if (wParam == KVDD_FADE_TIMER)
            OnFadeTick();
        return result;
    }
    // Not passed to the base class: PaintKey does the whole paint, and its BeginPaint validates
    // the region so that WM_PAINT does not keep coming.
    case WM_PAINT:
        PaintKey();
        return 0;
    case WM_ACTIVATE: {
        const LRESULT result = CKV_LayeredWindow::WindowProc(message, wParam, lParam);
        // The high word of wParam carries the minimised state, so only the low word is compared
        // with the WA_ values.
        OnActivated(LOWORD(wParam));
        return result;
    }
    default:
        break;
    }
    return CKV_LayeredWindow::WindowProc(message, wParam, lParam);
}

void CKV_DropDownDialog::OnShown(bool shown)
{
    if (!shown) {
        KillTimer(KVDD_FADE_TIMER);
        return;
    }
    // WM_SHOWWINDOW arrives before the window appears, so a fading popup does not flash at its
    // previous opacity. Fading wins when both flags are set; with neither, the opacity stays as it
    // was.
    if (m_flags & KVDD_FADE_IN)
        SetLayeredAttributes(0, RGB(255, 0, 255));
    else if (m_flags & KVDD_SHOW_OPAQUE)
        SetLayeredAttributes(255, RGB(255, 0, 255));
    // Started even when nothing fades; the first tick then stops it.
    SetTimer(KVDD_FADE_TIMER, KVDD_FADE_PERIOD);
    // Restarts the measurement, or the first tick would count all the time since the last fade and
    // jump to opaque.
    if (m_clock)
        m_clock->m_lastCount = CKVHighPerformanceTimer::Now();
    // A child is not told when its parent shows: the content learns that it shows now (work it
    // leaves while hidden, such as counting time on screen, goes on).
    if (m_content && m_content->GetSafeHwnd())
        ::SendMessageA(m_content->GetSafeHwnd(), WM_SHOWWINDOW, TRUE, 0);
}

void CKV_DropDownDialog::OnFadeTick()
{
    // The fade is over (or there is none): the timer has nothing left to do.
    if (!(m_flags & KVDD_FADE_IN) || GetAlpha() > 250 || !m_clock || m_fadeTime <= 0) {
        KillTimer(KVDD_FADE_TIMER);
        return;
    }
    const std::int64_t now = CKVHighPerformanceTimer::Now();
    // Measured time is used rather than the nominal period, because WM_TIMER messages can come
    // late or be merged.
    const double elapsed = static_cast<double>(now - m_clock->m_lastCount) * m_clock->m_secondsPerTick;
    m_clock->m_lastCount = now;
    // Elapsed time is in seconds and the fade time in milliseconds, hence the factor 1000. With a
    // fade time of 200, a tick after 40 ms adds 0.04 * (255 / 200) * 1000 = 51, so the popup is
    // opaque after about five ticks and the next one stops the timer.
    const double alpha = elapsed * (255.0 / m_fadeTime) * 1000.0 + GetAlpha();
    // Without a counter (no seconds per tick) the popup turns opaque at the first tick.
    const int value = m_clock->m_secondsPerTick > 0.0 ? static_cast<int>(std::clamp(alpha, 0.0, 255.0)) : 255;
    SetAlpha(static_cast<BYTE>(value));
}

void CKV_DropDownDialog::PaintKey()
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    // The window's size moved to the origin; it is at least as large as the client area, so the
    // fill covers all of it.
    RECT client{0, 0, window.right - window.left, window.bottom - window.top};
    HBRUSH key = ::CreateSolidBrush(GetColourKey());
    ::FillRect(dc, &client, key);
    ::DeleteObject(key);
    ::EndPaint(m_hWnd, &paint);
}

void CKV_DropDownDialog::OnActivated(UINT state)
{
    if (!m_container)
        return;
    if (state == WA_INACTIVE) {
        // Hiding also stops the fade timer, through WM_SHOWWINDOW. The anchor is unchecked so that
        // it does not look pressed with the popup gone.
        ShowWindow(SW_HIDE);
        if (CWnd* anchor = m_container->GetAnchor(); anchor && anchor->GetSafeHwnd())
            ::SendMessageA(anchor->GetSafeHwnd(), BM_SETCHECK, BST_UNCHECKED, 0);
    } else if (state == WA_ACTIVE) {
        // Keeps the owner's caption in the active state while the popup holds the activation.
        if (m_owner && m_owner->GetSafeHwnd())
            ::SendMessageA(m_owner->GetSafeHwnd(), WM_NCACTIVATE, 1, static_cast<LPARAM>(-1));
    }
}

// ---- container ----

CKV_DropDownContainer::CKV_DropDownContainer() = default;

CKV_DropDownContainer::~CKV_DropDownContainer()
{
    if (m_popup)
        m_popup->ForgetContainer();
    // Must come before the popup is reset, which deletes the content. The cast selects the same
    // base that was registered.
    if (CKV_BeautyDialog* content = GetContentDialog())
        content->RemoveListener(static_cast<CKV_BeautyDialogDesignerListener*>(this));
    SetAnchor(nullptr);
    m_popup.reset();
    m_commandMap.clear();
    RemoveAllListeners();
}

bool CKV_DropDownContainer::Init(CWnd* owner, int reserved, bool createPopup)
{
    if (!owner)
        return false;
    m_owner = owner;
    m_reserved = reserved;
    if (createPopup)
        MakePopup();
    return true;
}

void CKV_DropDownContainer::MakePopup()
{
    // An existing popup is kept, so it stays with the owner it was created with even if Init is
    // called again.
    if (!m_popup)
        m_popup = std::make_unique<CKV_DropDownDialog>(this, m_owner);
}

bool CKV_DropDownContainer::SetAnchor(CKV_ListenerAccu* anchor)
{
    // The old anchor must still be alive here, since its list is edited; for one that is going
    // away, DetachAnchor drops the pointer without touching the object. A null argument still
    // unregisters from the old anchor.
    if (m_anchor) {
        if (auto* old = dynamic_cast<CKV_ListenerAccu*>(m_anchor))
            old->RemoveListener(static_cast<CKV_UniButtonListener*>(this));
        m_anchor = nullptr;
    }
    if (!anchor)
        return false;
    anchor->AddListenerWithMask(static_cast<CKV_UniButtonListener*>(this), 0);
    m_anchor = dynamic_cast<CWnd*>(anchor);
    return true;
}

CWnd* CKV_DropDownContainer::DetachAnchor()
{
    CWnd* anchor = m_anchor;
    m_anchor = nullptr;
    return anchor;
}

void CKV_DropDownContainer::GetAnchorRect(RECT* out) const
{
    // Leaves *out untouched without an anchor window, so callers should initialise it.
    if (!out || !m_anchor || !m_anchor->GetSafeHwnd())
        return;
    m_anchor->GetWindowRect(out);
}

void CKV_DropDownContainer::SetDialogFlags(DWORD flags)
{
    // Both objects need the word: the container reads the open-on-press and open-on-hover bits,
    // the popup the fade and opaque bits.
    m_flags = flags;
    if (m_popup)
        m_popup->SetFlags(flags);
}

bool CKV_DropDownContainer::SetContentDialog(CKV_BeautyDialog* dialog)
{
    if (!dialog)
        return false;
    MakePopup();
    if (m_popup) {
        // From here the popup will delete the dialog, so it must come from new and the caller must
        // not delete it.
        m_popup->SetContentDialog(dialog);
        dialog->AddListenerWithMask(static_cast<CKV_BeautyDialogDesignerListener*>(this), 0);
        dialog->ModifyFlags(KVBDLG_FLG_OFFER_MESSAGES, false);
        m_popup->FitToContent();
    }
    return true;
}

bool CKV_DropDownContainer::CreateContentDialog(const char* folder, const char* iniName, int templateId)
{
    MakePopup();
    if (!m_popup->GetContentDialog())
        m_popup->SetContentDialog(new CKV_BeautyDialog());
    CKV_BeautyDialog* content = m_popup->GetContentDialog();
    // Registered before the INI is loaded, so that OnDialogSectionRead can hear the reading.
    content->AddListenerWithMask(static_cast<CKV_BeautyDialogDesignerListener*>(this), 0);
    m_popup->CreateContentDialog(folder, iniName, templateId);
    content->ModifyFlags(KVBDLG_FLG_OFFER_MESSAGES, false);
    NotifyContentControls(content);
    return true;
}

void CKV_DropDownContainer::NotifyContentControls(CKV_BeautyDialog* dialog)
{
    if (!dialog || !dialog->GetSafeHwnd())
        return;
    CKV_Sender sender = Sender();
    // Visits direct children only, in z-order; controls nested inside another control are not
    // reported.
    for (HWND child = ::GetWindow(dialog->GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        NotifyDropDownControl(&sender, dialog, ::GetDlgCtrlID(child));
}

bool CKV_DropDownContainer::MapControl(const CommandEntry* entry, int32_t controlId)
{
    // A second entry for the same control replaces the first. A null entry leaves the map
    // unchanged, and the answer is still true.
    if (entry)
        m_commandMap[controlId] = *entry;
    return true;
}

bool CKV_DropDownContainer::GetDropDownRect(RECT* out) const
{
    CKV_BeautyDialog* content = GetContentDialog();
    if (!out || !content || !content->GetSafeHwnd())
        return false;
    RECT a{};
    GetAnchorRect(&a);
    RECT c{};
    content->GetWindowRect(&c);
    const int w = c.right - c.left;
    const int h = c.bottom - c.top;
    int left = a.left;
    int top = a.bottom + m_gap;
    // Example: anchor (300,400)-(380,420), content 120 by 200, gap 2. Below gives
    // (300,422)-(420,622), below right-aligned (260,422)-(380,622), left (178,400)-(298,600) and
    // above (300,198)-(420,398). KVDD_SIDE_BELOW has no case of its own, as the initial values
    // already describe it.
    switch (m_side) {
    case KVDD_SIDE_LEFT:
        left = a.left - m_gap - w;
        top = a.top;
        break;
    case KVDD_SIDE_RIGHT:
        left = a.right + m_gap;
        top = a.top;
        break;
    case KVDD_SIDE_ABOVE:
        left = a.left;
        top = a.top - m_gap - h;
        break;
    case KVDD_SIDE_BELOW_RIGHT_ALIGNED:
        left = a.right - w;
        top = a.bottom + m_gap;
        break;
    default:
        break;
    }
    *out = RECT{left, top, left + w, top + h};
    return true;
}

void CKV_DropDownContainer::ShowDropDown(bool show)
{
    if (!m_popup || !m_popup->GetSafeHwnd())
        return;
    if (!show) {
        m_popup->ShowWindow(SW_HIDE);
        return;
    }
    RECT r{};
    // Without a content dialog there is nothing to show.
    if (!GetDropDownRect(&r))
        return;
    ::SetWindowPos(m_popup->GetSafeHwnd(), HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOACTIVATE);
    // Shown only after the move, so it never appears at its old place. SW_SHOW also activates the
    // popup, and losing that activation is what closes it later.
    m_popup->ShowWindow(SW_SHOW);
}

void CKV_DropDownContainer::ActivateOwner()
{
    if (m_owner && m_owner->GetSafeHwnd())
        ::SetActiveWindow(m_owner->GetSafeHwnd());
}

void CKV_DropDownContainer::OnButtonPressed(CKV_Sender*, UINT flags, POINT point)
{
    if (!(m_flags & KVDD_OPEN_ON_PRESS))
        return;
    // Opened before the notification, so listeners find the popup already in place.
    ShowDropDown(true);
    CKV_Sender sender = Sender();
    NotifyDropDownShown(&sender, flags, point);
}

void CKV_DropDownContainer::OnButtonMouseMove(CKV_Sender* sender, POINT)
{
    // The visibility test keeps further mouse moves from showing an open popup again.
    if (!m_popup || !sender || !m_anchor || !(m_flags & KVDD_OPEN_ON_HOVER) || m_popup->IsWindowVisible())
        return;
    auto* anchorButton = dynamic_cast<CKV_UniButton*>(m_anchor);
    // The sender is an untyped pointer, and one object can have different addresses as a
    // CKV_UniButton and as a CWnd, so both are compared.
    if (sender->sender != static_cast<void*>(anchorButton) && sender->sender != static_cast<void*>(m_anchor))
        return;
    ShowDropDown(true);
}

void CKV_DropDownContainer::OnDialogSectionRead(CKV_Sender*, DialogInfo*, CKVIniFileReader*)
{
    CKV_Sender sender = Sender();
    NotifyDropDownDialogLoaded(&sender, GetContentDialog());
}

bool CKV_DropDownContainer::OnDialogMessage(CKV_Sender*, LRESULT*, UINT message, WPARAM wParam, LPARAM)
{
    if (message != WM_COMMAND)
        return false;
    // Ids come out as 0 to 65535, so an entry mapped under a negative id is not found. A click on
    // button 1001 gives id 1001 and code BN_CLICKED, which is 0 and so matches an entry's default
    // notifyCode.
    const int32_t id = LOWORD(wParam);
    const int32_t code = HIWORD(wParam);
    const auto found = m_commandMap.find(id);
    if (found == m_commandMap.end() || found->second.notifyCode != code)
        return false;
    CKV_Sender sender = Sender();
    if (NotifyDropDownCommand(&sender, found->second.value))
        ActivateOwner();
    return false;
}
