// The library framework's static control and colour dialog.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinMessageBox.h"

class CStatic : public CWnd {
    DECLARE_DYNCREATE(CStatic)
public:
    CStatic() = default;

    // A child window of the "Static" class.
    using CWnd::Create;
    BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF)
    {
        return CWnd::Create("Static", text, style, rect, parent, id);
    }
};

// The system colour chooser: DoModal answers IDOK with the chosen colour in GetColor, else
// IDCANCEL. The sixteen custom colours live as long as the object.
class CColorDialog : public CObject {
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);

    virtual INT_PTR DoModal();
    COLORREF GetColor() const { return m_cc.rgbResult; }

    CHOOSECOLORA m_cc{};

private:
    COLORREF m_custom[16] = {};
};
