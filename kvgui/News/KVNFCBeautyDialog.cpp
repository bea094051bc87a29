/*
 * Connects the LED button of a skinned dialog with the Windows tool tips and with the dialog's own
 * listeners. LoadDesign binds the button and subscribes to its mouse events, which RelayToTips
 * forwards to the tip windows. When a tip then asks for text, OnNotify passes the request to
 * OnToolTipNeedText, which tells the listeners the control's id. Listeners are dropped when the
 * window is destroyed.
 */
#include "kvgui/News/KVNFCBeautyDialog.h"

#include "platform/win32/WinControls.h"

#include <cstring>
#include <vector>

CKV_NFCBeautyDialog::CKV_NFCBeautyDialog() = default;

CKV_NFCBeautyDialog::~CKV_NFCBeautyDialog()
{
    LedListeners::RemoveAllListeners();
    if (GetSafeHwnd())
        DestroyWindow();
}

bool CKV_NFCBeautyDialog::LoadDesign(const char* iniName, const char* folder)
{
    // The name must be bound before the INI is loaded, so that the loader can match "IDC_BTN_LED"
    // to its control id.
    AddControlName("IDC_BTN_LED", kLedButtonId, nullptr, nullptr);
    const bool loaded = LoadDialogIni(folder ? folder : "", iniName ? iniName : "", this);
    // The skinned button answers its mouse messages itself, under the tip that watches the LED
    // button's window: the dialog passes the button's pointer moves and presses on to the tips of
    // its window (owned, as popups, by its top-level window).
    if (auto* button = dynamic_cast<CKV_UniButton*>(GetControlWindow("IDC_BTN_LED")))
        button->AddListenerWithMask(static_cast<CKV_UniButtonListener*>(this), 0);
    return loaded;
}

void CKV_NFCBeautyDialog::RelayToTips(CKV_Sender* sender, UINT message, POINT point)
{
    auto* button = sender ? static_cast<CKV_UniButton*>(sender->sender) : nullptr;
    // Goes on only for a button that is a direct child of this dialog, with both windows still
    // existing.
    if (!button || !GetSafeHwnd() || !button->GetSafeHwnd() || ::GetParent(button->GetSafeHwnd()) != m_hWnd)
        return;
    struct Owned {
        HWND owner;
        std::vector<HWND> tips;
    } owned{::GetAncestor(m_hWnd, GA_ROOT), {}};
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            // EnumWindows calls back before it returns, so the pointer to the local struct stays
            // valid throughout.
            auto* o = reinterpret_cast<Owned*>(param);
            char name[32] = {};
            ::GetClassNameA(window, name, sizeof name);
            if (::GetWindow(window, GW_OWNER) == o->owner && std::strcmp(name, TOOLTIPS_CLASSA) == 0)
                o->tips.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&owned));
    MSG msg{};
    msg.hwnd = button->GetSafeHwnd();
    msg.message = message;
    // Packs the position as a real mouse message does: x in the low word, y in the high word.
    msg.lParam = MAKELPARAM(point.x, point.y);
    ::GetCursorPos(&msg.pt);
    for (HWND tip : owned.tips)
        ::SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

void CKV_NFCBeautyDialog::OnButtonMouseMove(CKV_Sender* sender, POINT point)
{
    RelayToTips(sender, WM_MOUSEMOVE, point);
}

void CKV_NFCBeautyDialog::OnButtonPressed(CKV_Sender* sender, UINT, POINT point)
{
    RelayToTips(sender, WM_LBUTTONDOWN, point);
}

BOOL CKV_NFCBeautyDialog::OnInitDialog()
{
    CKV_BeautyDialog::OnInitDialog();
    EnableToolTips(TRUE);
    return TRUE;
}

LRESULT CKV_NFCBeautyDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Covers a window destroyed from outside, for instance with its parent, while this object
    // lives on. Listeners must be added again for a new window.
    if (message == WM_DESTROY)
        LedListeners::RemoveAllListeners();
    return CKV_BeautyDialog::WindowProc(message, wParam, lParam);
}

BOOL CKV_NFCBeautyDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // A request that OnToolTipNeedText declines, because its tool is not named by a window, still
    // goes to the base class.
    if (header && header->code == TTN_NEEDTEXTA && ::GetDlgCtrlID(header->hwndFrom) == 0 &&
        OnToolTipNeedText(0, header, result))
        return TRUE;
    return CKV_BeautyDialog::OnNotify(wParam, lParam, result);
}

bool CKV_NFCBeautyDialog::OnToolTipNeedText(UINT, NMHDR* record, LRESULT*)
{
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(record);
    if (!info || !(info->uFlags & TTF_IDISHWND))
        return false;
    // With TTF_IDISHWND, idFrom holds the tool's window handle, so it is turned into a control id
    // first: 1007 for the LED button.
    int32_t id = ::GetDlgCtrlID(reinterpret_cast<HWND>(record->idFrom));
    LedListeners::NotifyAll(m_tipGuard, 0x1, [&](CKV_NFCBeautyDialogListener* l) { l->OnToolTipNeeded(&id); });
    return true;
}
