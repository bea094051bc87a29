/*
 * Dialog that loads its layout from an ini file and lets registered listeners take part when a
 * tooltip needs text. A tooltip notification passes from OnNotify to OnToolTipNeedText, which
 * hands the control's id to the listeners; unhandled ones go to the base dialog.
 */
#include "kvgui/Source/KVNFCBeautyDialog.h"

#include "platform/win32/WinControls.h"

#include <vector>

CKV_NFCBeautyDialog::CKV_NFCBeautyDialog() = default;

CKV_NFCBeautyDialog::~CKV_NFCBeautyDialog()
{
    // Listeners go first, so messages sent while the window is being destroyed no longer reach
    // them.
    LedListeners::RemoveAllListeners();
    if (GetSafeHwnd())
        DestroyWindow();
}

bool CKV_NFCBeautyDialog::LoadDesign(const char* iniName, const char* folder)
{
    AddControlName("IDC_BTN_LED", kLedButtonId, nullptr, nullptr);
    return LoadDialogIni(folder ? folder : "", iniName ? iniName : "", this);
}

BOOL CKV_NFCBeautyDialog::OnInitDialog()
{
    CKV_BeautyDialog::OnInitDialog();
    EnableToolTips(TRUE);
    return TRUE;
}

LRESULT CKV_NFCBeautyDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        LedListeners::RemoveAllListeners();
    return CKV_BeautyDialog::WindowProc(message, wParam, lParam);
}

BOOL CKV_NFCBeautyDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->code == TTN_NEEDTEXTA && ::GetDlgCtrlID(header->hwndFrom) == 0 &&
        OnToolTipNeedText(0, header, result))
        return TRUE;
    return CKV_BeautyDialog::OnNotify(wParam, lParam, result);
}

bool CKV_NFCBeautyDialog::OnToolTipNeedText(UINT, NMHDR* record, LRESULT*)
{
    // With TTF_IDISHWND set, idFrom holds the tool's window handle rather than an id, so the
    // control id must be looked up from it. Without the flag, false sends the notification on to
    // the base class.
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(record);
    if (!info || !(info->uFlags & TTF_IDISHWND))
        return false;
    int32_t id = ::GetDlgCtrlID(reinterpret_cast<HWND>(record->idFrom));
    LedListeners::NotifyAll(m_tipGuard, 0x1, [&](CKV_NFCBeautyDialogListener* l) { l->OnToolTipNeeded(&id); });
    return true;
}
