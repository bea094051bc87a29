/*
 * Runs modal and modeless dialogs from templates and edits templates in memory. Both creation
 * paths note the dialog in a per-thread variable and pass AfxDlgProc to the platform, which
 * attaches the object to its window at the first message and later calls OnInitDialog. A dialog
 * object serves one window at a time, so creation is refused while `m_hWnd` is set.
 * CDialogTemplate owns a global memory block that Load fills, SetFont rebuilds and Detach hands
 * out.
 */
#include "platform/mfc/CDialog.h"

#include "platform/mfc/CWinApp.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinResource.h"

#include <cstring>

namespace {
// The dialog whose window is being made: it subclasses the window at its first message.
thread_local CDialog* t_creatingDialog = nullptr;

// Saves and restores the earlier value, so a dialog created while another is still being made does
// not lose the outer one, and early returns clean up too.
struct CreatingDialog {
    explicit CreatingDialog(CDialog* dialog) : previous(t_creatingDialog) { t_creatingDialog = dialog; }
    ~CreatingDialog() { t_creatingDialog = previous; }
    CDialog* previous;
};
} // namespace

IMPLEMENT_DYNCREATE(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOKCommand)
ON_COMMAND(IDCANCEL, OnCancelCommand)
ON_MESSAGE(WM_HELP, OnHelpInfoMessage)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelpMessage)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nIDHelp(templateId), m_lpszTemplateName(MAKEINTRESOURCEA(templateId)), m_pParentWnd(parent)
{
}

LRESULT CDialog::OnHelpInfoMessage(WPARAM wParam, LPARAM lParam)
{
    // A nonzero reply means help was shown; otherwise WM_HELP gets its default handling.
    if (SendMessage(WM_COMMANDHELP, 0, 0))
        return TRUE;
    return DefWindowProc(WM_HELP, wParam, lParam);
}

LRESULT CDialog::OnCommandHelp(WPARAM, LPARAM lParam)
{
    // Without a context from the sender, the help context is derived from the template id; with
    // neither, the result is 0 and no help opens.
    if (lParam == 0 && m_nIDHelp != 0)
        lParam = static_cast<LPARAM>(HID_BASE_RESOURCE + m_nIDHelp);
    CWinApp* app = AfxGetApp();
    return lParam != 0 && app && app->WinHelp(static_cast<DWORD_PTR>(lParam), HELP_CONTEXT);
}

CDialog::CDialog(LPCSTR templateName, CWnd* parent) : m_pParentWnd(parent)
{
    // A numeric id is stored in the pointer value itself and must not be read as text. A real name
    // is copied, so the caller's buffer need not outlive the constructor.
    if (IS_INTRESOURCE(templateName)) {
        m_lpszTemplateName = templateName;
    } else if (templateName) {
        m_templateNameText = templateName;
        m_lpszTemplateName = m_templateNameText.c_str();
    }
}

const void* CDialog::LoadTemplate(LPCSTR name) const
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC resource = ::FindResourceA(module, name, RT_DIALOG);
    HGLOBAL data = resource ? ::LoadResource(module, resource) : nullptr;
    // Resource memory belongs to the module and is not freed by the caller.
    return data ? ::LockResource(data) : nullptr;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_nIDHelp = templateId;
    return Create(MAKEINTRESOURCEA(templateId), parent);
}

BOOL CDialog::Create(LPCSTR templateName, CWnd* parent)
{
    const void* data = LoadTemplate(templateName);
    return data && CreateIndirect(data, parent, AfxGetResourceHandle());
}

BOOL CDialog::CreateIndirect(const void* dialogTemplate, CWnd* parent, HINSTANCE instance)
{
    if (m_hWnd || !dialogTemplate)
        return FALSE;
    m_pParentWnd = parent;
    // Must be in place before the call below, because the window receives messages while it is
    // still being created.
    CreatingDialog creating(this);
    HWND window = ::CreateDialogIndirectParamA(instance, static_cast<LPCDLGTEMPLATEA>(dialogTemplate),
                                               parent ? parent->GetSafeHwnd() : nullptr, &AfxDlgProc,
                                               reinterpret_cast<LPARAM>(this));
    if (!window) {
        // Creation can fail after AfxDlgProc has already attached the window, so the object is
        // detached to be usable again.
        if (m_hWnd)
            UnsubclassWindow();
        return FALSE;
    }
    // Normally the first message has attached the window already; this covers the case where it
    // has not.
    return m_hWnd == window || SubclassWindow(window);
}

BOOL CDialog::CreateIndirect(HGLOBAL dialogTemplate, CWnd* parent, HINSTANCE instance)
{
    // The block stays locked while the platform reads the template and is unlocked whether or not
    // creation worked. It remains the caller's.
    const void* data = dialogTemplate ? ::GlobalLock(dialogTemplate) : nullptr;
    const BOOL made = data && CreateIndirect(data, parent, instance);
    if (data)
        ::GlobalUnlock(dialogTemplate);
    return made;
}

BOOL CDialog::InitModalIndirect(const void* dialogTemplate, CWnd* parent)
{
    // Only the pointer is kept, so the template must stay valid until DoModal returns. It takes
    // precedence over a template name there.
    m_lpDialogTemplate = dialogTemplate;
    m_pParentWnd = parent;
    return dialogTemplate != nullptr;
}

INT_PTR CDialog::DoModal()
{
    if (m_hWnd)
        return -1;
    const void* data = m_lpDialogTemplate ? m_lpDialogTemplate : LoadTemplate(m_lpszTemplateName);
    if (!data)
        return -1;
    CreatingDialog creating(this);
    // Blocks until EndDialog and returns its result, or -1 if the dialog could not be made.
    return ::DialogBoxIndirectParamA(AfxGetResourceHandle(), static_cast<LPCDLGTEMPLATEA>(data),
                                     m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr, &AfxDlgProc,
                                     reinterpret_cast<LPARAM>(this));
}

void CDialog::EndDialog(int result)
{
    ::EndDialog(m_hWnd, result);
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // Only keyboard messages are offered to the dialog's navigation (Tab, arrows, Enter, Esc).
    // TRUE means the message is used up and must not be dispatched again.
    if (!msg || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return FALSE;
    return ::IsDialogMessageA(m_hWnd, msg);
}

INT_PTR CALLBACK AfxDlgProc(HWND window, UINT message, WPARAM, LPARAM)
{
    CDialog* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(window));
    // The `m_hWnd` test lets only the first unknown window claim the waiting dialog; once
    // attached, it cannot be taken over by another window.
    if (!dialog && t_creatingDialog && !t_creatingDialog->m_hWnd) {
        dialog = t_creatingDialog;
        dialog->SubclassWindow(window);
    }
    if (!dialog || message != WM_INITDIALOG)
        return FALSE;
    // TRUE lets the system set the initial focus; FALSE keeps the focus the dialog chose itself.
    return dialog->OnInitDialog();
}

CDialogTemplate::~CDialogTemplate()
{
    if (m_hTemplate)
        ::GlobalFree(m_hTemplate);
}

BOOL CDialogTemplate::SetTemplate(const std::vector<BYTE>& bytes)
{
    // The new block is filled completely before the old one is freed, so a failed allocation
    // leaves the current template intact.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    void* data = memory ? ::GlobalLock(memory) : nullptr;
    if (!data) {
        if (memory)
            ::GlobalFree(memory);
        return FALSE;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    ::GlobalUnlock(memory);
    if (m_hTemplate)
        ::GlobalFree(m_hTemplate);
    m_hTemplate = memory;
    m_dwTemplateSize = static_cast<DWORD>(bytes.size());
    return TRUE;
}

BOOL CDialogTemplate::Load(LPCSTR templateName)
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC resource = ::FindResourceA(module, templateName, RT_DIALOG);
    HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    const auto* data = static_cast<const BYTE*>(loaded ? ::LockResource(loaded) : nullptr);
    if (!data)
        return FALSE;
    const DWORD size = ::SizeofResource(module, resource);
    // The parsed description is thrown away; parsing only proves that the bytes form a readable
    // template before they are kept.
    lwplatform::DialogDescription check;
    if (!lwplatform::ReadDialogTemplate(data, size, check))
        return FALSE;
    return SetTemplate(std::vector<BYTE>(data, data + size));
}

BOOL CDialogTemplate::SetFont(LPCSTR faceName, WORD pointSize)
{
    if (!m_hTemplate || !faceName)
        return FALSE;
    lwplatform::DialogDescription dialog;
    const void* data = ::GlobalLock(m_hTemplate);
    const bool read = data && lwplatform::ReadDialogTemplate(data, m_dwTemplateSize, dialog);
    // Unlocked before SetTemplate below, which frees this very block.
    if (data)
        ::GlobalUnlock(m_hTemplate);
    if (!read)
        return FALSE;
    // The style bit tells readers of the template that a size and face name follow, so it has to
    // be set together with them.
    dialog.style |= DS_SETFONT;
    dialog.face = faceName;
    dialog.pointSize = pointSize;
    return SetTemplate(lwplatform::BuildDialogTemplate(dialog));
}

HGLOBAL CDialogTemplate::Detach()
{
    // The caller now has to free the block with GlobalFree; the destructor finds nothing left.
    HGLOBAL memory = m_hTemplate;
    m_hTemplate = nullptr;
    m_dwTemplateSize = 0;
    return memory;
}
