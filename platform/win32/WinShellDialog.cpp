#include "platform/win32/WinShellDialog.h"

#include "platform/com/Ole.h"
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

std::mutex& HookMutexWinShellDialog()
{
    static std::mutex m;
    return m;
}

lwplatform::FolderDialogHandler& HookWinShellDialog()
{
    static lwplatform::FolderDialogHandler hook;
    return hook;
}

// The name a folder is shown by: its last element, or the root itself.
std::string DisplayNameOf(const std::string& path)
{
    if (path.size() <= 3)
        return path;
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder a chooser's callback names with BFFM_SETSELECTIONA while it answers
// BFFM_INITIALIZED: the callback is given a hidden window of its own that only notes the folder.
void CopyBoundedWinShellDialog(const std::string& text, LPSTR out, std::size_t room)
{
    if (!out || room == 0)
        return;
    const std::size_t n = std::min(text.size(), room - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

constexpr const char* kStartProbeClass = "LwFolderStartProbe";

// Takes BFFM_SETSELECTIONA for the callback's start folder into the string at GWLP_USERDATA.
LRESULT CALLBACK StartProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == BFFM_SETSELECTIONA) {
        auto* start = reinterpret_cast<std::string*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (start && lParam) {
            if (wParam)
                *start = lwplatform::NormalizeWindowsPath(reinterpret_cast<const char*>(lParam));
            else
                *start = lwplatform::PathOfIdList(reinterpret_cast<LPCITEMIDLIST>(lParam));
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The folder the caller's callback asks the dialog to open in; "" without a callback or an answer.
std::string StartAskedOfCallback(const BROWSEINFOA& info)
{
    if (!info.lpfn)
        return {};
    WNDCLASSA existing{};
    if (!GetClassInfoA(nullptr, kStartProbeClass, &existing)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = StartProbeProc;
        wc.lpszClassName = kStartProbeClass;
        if (!RegisterClassA(&wc))
            return {};
    }
    HWND probe = CreateWindowExA(0, kStartProbeClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!probe)
        return {};
    std::string start;
    SetWindowLongPtrA(probe, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&start));
    info.lpfn(probe, BFFM_INITIALIZED, 0, info.lParam);
    SetWindowLongPtrA(probe, GWLP_USERDATA, 0);
    DestroyWindow(probe);
    return start;
}

bool IsFolderWinShellDialog(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return !path.empty() && a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Where the dialog opens: the asked folder, the current folder, or a file dialog's start, never
// the program's folder.
std::string StartFolderWinShellDialog(const std::string& asked)
{
    for (const std::string& folder : {asked, lwplatform::CurrentDirectory()})
        if (IsFolderWinShellDialog(folder) && !lwplatform::IsInProgramFolder(folder))
            return folder;
    return lwplatform::FileDialogStartFolder(std::string());
}

} // namespace

namespace lwplatform {

FolderDialogHandler SetFolderDialogHook(FolderDialogHandler hook)
{
    std::lock_guard<std::mutex> lock(HookMutexWinShellDialog());
    FolderDialogHandler previous = std::move(HookWinShellDialog());
    HookWinShellDialog() = std::move(hook);
    return previous;
}

LPITEMIDLIST MakeFolderIdList(const std::string& path)
{
    return MakeIdListOfPath(path);
}

// The window system's own dialog (WinShellDialogWindow below).
std::optional<std::string> RunFolderDialog(const FolderDialogRequest& request);

} // namespace lwplatform

LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info)
{
    if (!info)
        return nullptr;
    lwplatform::FolderDialogRequest request;
    request.owner = info->hwndOwner;
    request.title = info->lpszTitle ? info->lpszTitle : "";
    request.flags = info->ulFlags;
    if (info->pidlRoot)
        request.root = lwplatform::PathOfIdList(info->pidlRoot);
    const std::string asked = StartAskedOfCallback(*info);
    if (request.root.empty()) {
        request.start = StartFolderWinShellDialog(asked);
    } else {
        // With a root the dialog opens at the root, or at the asked folder when that lies within it.
        const std::string root = lwplatform::NormalizeWindowsPath(request.root);
        const std::string prefix = root.empty() || root.back() == '\\' ? root : root + '\\';
        const bool within = IsFolderWinShellDialog(asked) && asked.size() > prefix.size() &&
                            lwplatform::EqualsNoCase(asked.substr(0, prefix.size()), prefix);
        request.start = within ? asked : root;
    }

    lwplatform::FolderDialogHandler hook;
    {
        std::lock_guard<std::mutex> lock(HookMutexWinShellDialog());
        hook = HookWinShellDialog();
    }
    std::optional<std::string> answer = hook ? hook(request) : lwplatform::RunFolderDialog(request);
    if (!answer)
        return nullptr;
    // The answer in its normal Windows form: a root keeps its backslash, other folders have none.
    const std::string path = lwplatform::NormalizeWindowsPath(*answer);
    if (path.empty())
        return nullptr;
    LPITEMIDLIST list = lwplatform::MakeFolderIdList(path);
    if (list && info->pszDisplayName)
        CopyBoundedWinShellDialog(DisplayNameOf(path), info->pszDisplayName, MAX_PATH);
    return list;
}
