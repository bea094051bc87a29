/*
 * Runs the system save dialog with a template and a hook of its own and keeps the typed name, the
 * type entry and the extension in step. The constructor fills the dialog record, SetFileName and
 * SetFilterIndex preset it, and Execute blocks while Hook passes the dialog's messages on to the
 * private methods. The constructor and Execute both make the object the one Hook works for; the
 * destructor withdraws it. Call SetFileName before SetFilterIndex, which changes the extension
 * only of a name already there.
 */
#include "controls/SaveDialogEx.h"

#include "controls/FileDialogSupport.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinControls.h"

#include <cstring>
#include <string>

namespace {

constexpr int SaveAsStringId = 50034;
constexpr int OptionsStringIdSaveDialogEx = 49864;

SaveDialogEx* g_currentSaveDialogEx = nullptr;

// The current entry of the dialog's type list, counted from 0.
int CurrentType(HWND hook)
{
    // The combo box belongs to the parent, because hook is the child window made from the
    // template. With nothing selected the answer is CB_ERR, -1, so callers check the range.
    return static_cast<int>(SendDlgItemMessageA(GetParent(hook), cmb1, CB_GETCURSEL, 0, 0));
}

bool HasEncoderDialog(GImageFormat format)
{
    const LoaderSrv* service = GetCurrentLoaderSrv();
    return service && service->HasEncoderOptions(format);
}

// The typed name with the extension put in place of its own (or added): only what follows the
// last separator (either kind) is the name, so a folder with a dot in its name keeps it.
std::string SaveDialogExWithExtension(const std::string& typed, const GString& extension)
{
    const std::size_t separator = typed.find_last_of("\\/");
    const std::size_t name = separator == std::string::npos ? 0 : separator + 1;
    const std::size_t dot = typed.rfind('.');
    // A dot that opens the name is part of it, hence > and not >=: ".profile" becomes
    // ".profile.jpg", while "pic.png" becomes "pic.jpg".
    const std::string stem = dot != std::string::npos && dot > name ? typed.substr(0, dot) : typed;
    return extension.IsEmpty() ? stem : stem + "." + extension.c_str();
}

} // namespace

SaveDialogEx::SaveDialogEx(const SaveFileDlgFilter& filter) : m_filter(filter)
{
    g_currentSaveDialogEx = this;
    m_filterText = NulSeparatedFilter(filter.GetFilter());
    m_caption = LoadGStr(SaveAsStringId);
    m_ofn.lStructSize = FileDialogRecordSize();
    m_ofn.hwndOwner = FileDialogOwner();
    m_ofn.hInstance = GetResourceModule();
    // From here on the record holds bare pointers into m_filterText, m_file, m_title and
    // m_caption, so these strings must not change or move while the record is in use.
    m_ofn.lpstrFilter = m_filterText.empty() ? nullptr : m_filterText.c_str();
    m_ofn.nFilterIndex = 1;
    m_ofn.lpstrFile = m_file;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrFileTitle = m_title;
    m_ofn.nMaxFileTitle = MAX_PATH;
    m_ofn.lpstrTitle = m_caption.c_str();
    m_ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY |
                  OFN_OVERWRITEPROMPT;
    m_ofn.lpfnHook = &SaveDialogEx::Hook;
    m_ofn.lpTemplateName = "MYSAVEDIALOGEX";
}

SaveDialogEx::~SaveDialogEx()
{
    if (g_currentSaveDialogEx == this)
        g_currentSaveDialogEx = nullptr;
}

void SaveDialogEx::SetFileName(const GFileName& name)
{
    m_file[0] = '\0';
    // Strictly less leaves room for the terminating zero: 259 characters and the zero fill the 260
    // bytes.
    if (name.GetLength() < MAX_PATH) {
        std::memcpy(m_file, name.c_str(), static_cast<std::size_t>(name.GetLength()) + 1);
        return;
    }
    const GString last = name.GetName(true);
    if (last.GetLength() < MAX_PATH)
        std::memcpy(m_file, last.c_str(), static_cast<std::size_t>(last.GetLength()) + 1);
}

GString SaveDialogEx::GetFilterExtension(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_filter.size()))
        return GString();
    const GString pattern = FileDlgFilter::MakeEntry(m_filter.FormatAt(index));
    return pattern.Mid(2, 3);
}

void SaveDialogEx::SetFilterIndex(int index)
{
    // The record counts entries from 1; GetFilterIndex takes the 1 off again.
    m_ofn.nFilterIndex = static_cast<DWORD>(index + 1);
    if (m_file[0] == '\0')
        return;
    GFileName name(m_file);
    name.SetExtension(GetFilterExtension(index));
    // Stored through SetFileName so that the length is checked again, as the new extension can be
    // longer than the old.
    SetFileName(name);
}

bool SaveDialogEx::Execute()
{
    // Set again because another SaveDialogEx constructed in the meantime would have taken the
    // pointer over.
    g_currentSaveDialogEx = this;
    const bool chosen = GetSaveFileNameA(&m_ofn) != FALSE;
    RemovePendingMouseMessage();
    return chosen;
}

void SaveDialogEx::PlaceOptionsButton(HWND hook) const
{
    // MoveWindow places a child in its parent's coordinates, so the Cancel button's rectangle is
    // needed relative to hook, although Cancel itself sits in the parent dialog.
    const RECT cancel = ControlRectIn(GetDlgItem(GetParent(hook), IDCANCEL), hook);
    HWND button = GetDlgItem(hook, OptionsButtonId);
    RECT own{};
    // These are screen coordinates; only their differences, the button's width and height, are
    // used.
    GetWindowRect(button, &own);
    MoveWindow(button, cancel.left, cancel.bottom + 8, own.right - own.left, own.bottom - own.top, TRUE);
}

void SaveDialogEx::TypeChanged(HWND hook)
{
    const int type = CurrentType(hook);
    if (type >= 0 && type < static_cast<int>(m_filter.size()))
        EnableWindow(GetDlgItem(hook, OptionsButtonId), HasEncoderDialog(m_filter.FormatAt(type)));
    // With no name typed the path is the folder's: giving it an extension would make a hidden name.
    const std::string typed = DialogText(GetParent(hook), CDM_GETSPEC);
    if (typed.empty())
        return;
    // The name stays as the user typed it (a host path stays one): only its extension changes.
    const std::string named = SaveDialogExWithExtension(typed, GetFilterExtension(type));
    SendMessageA(GetParent(hook), CDM_SETCONTROLTEXT, edt1, reinterpret_cast<LPARAM>(named.c_str()));
}

bool SaveDialogEx::FileOk(HWND hook, OPENFILENAMEA& record)
{
    HWND dialog = GetParent(hook);
    GFileName path(DialogText(dialog, CDM_GETFILEPATH).c_str());
    if (path.IsEmpty())
        return false;
    if (!path.HasExtension()) {
        path.SetExtension(GetFilterExtension(CurrentType(hook)));
        SendMessageA(dialog, CDM_SETCONTROLTEXT, edt1, reinterpret_cast<LPARAM>(path.c_str()));
        // Sent, not posted: the dialog handles the second OK, now with the completed name, before
        // this pass goes on to refuse the first one.
        SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        return true;
    }
    // The extension chooses the codec when the file is read again: the entry follows the name.
    const int owner = FindFormatOfExtension(m_filter, path.GetExtension());
    if (owner >= 0 && owner != CurrentType(hook)) {
        // CB_SETCURSEL raises no selection notification, so TypeChanged does not run and the
        // record's index, counted from 1, has to be set by hand.
        SendDlgItemMessageA(dialog, cmb1, CB_SETCURSEL, static_cast<WPARAM>(owner), 0);
        record.nFilterIndex = static_cast<DWORD>(owner + 1);
    }
    return false;
}

void SaveDialogEx::EditOptions(HWND hook) const
{
    const int type = CurrentType(hook);
    LoaderSrv* service = GetCurrentLoaderSrv();
    if (!service || type < 0 || type >= static_cast<int>(m_filter.size()))
        return;
    service->EditEncoderOptions(m_filter.FormatAt(type));
}

UINT_PTR CALLBACK SaveDialogEx::Hook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam)
{
    SaveDialogEx* self = g_currentSaveDialogEx;
    // Answering FALSE leaves a message to the dialog's own processing.
    if (!self)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(hook, GWLP_USERDATA, lParam);
        SetDlgItemTextA(hook, OptionsButtonId, LoadGStr(OptionsStringIdSaveDialogEx).c_str());
        return TRUE;
    case WM_SIZE:
        self->PlaceOptionsButton(hook);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == OptionsButtonId && HIWORD(wParam) == BN_CLICKED) {
            self->EditOptions(hook);
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        auto* notify = reinterpret_cast<OFNOTIFYA*>(lParam);
        if (notify->hdr.code == CDN_TYPECHANGE) {
            self->TypeChanged(hook);
            return FALSE;
        }
        if (notify->hdr.code == CDN_FILEOK) {
            const bool refused = self->FileOk(hook, *notify->lpOFN);
            // The OK sent from FileOk may already have closed the dialog, so the window is checked
            // first. The dialog stays open only if this result is nonzero and the hook also
            // answers TRUE.
            if (IsWindow(hook))
                SetWindowLongPtrA(hook, DWLP_MSGRESULT, refused ? 1 : 0);
            return refused ? TRUE : FALSE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}
