// The library framework's dialogs on the platform's dialog manager. A CDialog made from a
// template (by resource number or name in the application's resource module, or from template
// bytes in memory) becomes the dialog window's permanent object from the window's first message,
// so that its message map sees WM_INITDIALOG's neighbours; OnInitDialog answers WM_INITDIALOG.
// IDOK and IDCANCEL commands (Enter and Esc of the dialog manager) call OnOK and OnCancel, which
// end the dialog. PreTranslateMessage takes the dialog keys (IsDialogMessageA). F1 in the dialog
// (WM_HELP) asks the dialog for its help with WM_COMMANDHELP; help it does not give goes on to the
// dialog's owner.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/win32/WinDialog.h"

#include <string>
#include <vector>

class CDialog : public CWnd {
    DECLARE_DYNCREATE(CDialog)
    DECLARE_MESSAGE_MAP()
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    CDialog(LPCSTR templateName, CWnd* parent = nullptr);

    // Modeless dialogs.
    using CWnd::Create;
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL Create(LPCSTR templateName, CWnd* parent = nullptr);
    virtual BOOL CreateIndirect(const void* dialogTemplate, CWnd* parent = nullptr, HINSTANCE instance = nullptr);
    BOOL CreateIndirect(HGLOBAL dialogTemplate, CWnd* parent = nullptr, HINSTANCE instance = nullptr);
    // A modal dialog box of the constructor's template (or of InitModalIndirect's): the value given
    // to EndDialog, or -1 when the dialog could not be made or answered.
    virtual INT_PTR DoModal();
    BOOL InitModalIndirect(const void* dialogTemplate, CWnd* parent = nullptr);
    void EndDialog(int result);

    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    BOOL PreTranslateMessage(MSG* msg) override;
    void MapDialogRect(LPRECT rect) const { ::MapDialogRect(m_hWnd, rect); }

    // The dialog's help (WM_COMMANDHELP): lParam is a help context id, 0 for the dialog's own,
    // HID_BASE_RESOURCE + m_nIDHelp (none when m_nIDHelp is 0). The application's WinHelp shows
    // it; the answer is whether help was shown.
    virtual LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
    // The dialog's help id: its template's number when made from one, else 0.
    UINT m_nIDHelp = 0;

protected:
    LPCSTR m_lpszTemplateName = nullptr;
    const void* m_lpDialogTemplate = nullptr;
    CWnd* m_pParentWnd = nullptr;

private:
    friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT OnHelpInfoMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnCommandHelpMessage(WPARAM wParam, LPARAM lParam) { return OnCommandHelp(wParam, lParam); }
    void OnOKCommand() { OnOK(); }
    void OnCancelCommand() { OnCancel(); }
    const void* LoadTemplate(LPCSTR name) const;
    std::string m_templateNameText;
};

// The dialog procedure of this framework's dialogs.
INT_PTR CALLBACK AfxDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// A dialog template in global memory that can be changed before a dialog is made from it.
class CDialogTemplate {
public:
    CDialogTemplate() = default;
    CDialogTemplate(const CDialogTemplate&) = delete;
    CDialogTemplate& operator=(const CDialogTemplate&) = delete;
    ~CDialogTemplate();

    // Copies the RT_DIALOG resource of the application's resource module; false when there is
    // none or it cannot be read.
    BOOL Load(LPCSTR templateName);
    // Gives the template this font (DS_SETFONT); false without a template.
    BOOL SetFont(LPCSTR faceName, WORD pointSize);
    // Hands the memory over to the caller (who frees it with GlobalFree).
    HGLOBAL Detach();

    HGLOBAL m_hTemplate = nullptr;
    DWORD m_dwTemplateSize = 0;

private:
    BOOL SetTemplate(const std::vector<BYTE>& bytes);
};
