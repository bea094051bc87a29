/*
 * Registers the static control's class for creation by name, and sets up and runs the system
 * colour chooser.
 */
#include "platform/mfc/CStatic.h"

IMPLEMENT_DYNCREATE(CStatic, CWnd)

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent)
{
    for (COLORREF& c : m_custom)
        c = RGB(255, 255, 255);
    m_cc.lStructSize = sizeof m_cc;
    m_cc.hwndOwner = parent ? parent->GetSafeHwnd() : nullptr;
    m_cc.rgbResult = initial;
    // The chooser writes edited custom colours back here, so they show again at the next DoModal.
    m_cc.lpCustColors = m_custom;
    m_cc.Flags = flags | (initial ? CC_RGBINIT : 0u);
}

INT_PTR CColorDialog::DoModal()
{
    return ::ChooseColorA(&m_cc) ? IDOK : IDCANCEL;
}
