#include "platform/win32/WinShellDialog.h"

#include "platform/com/Ole.h"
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
constexpr char kStartProbeClassWinShellDialog[] = "LwFolderStartProbe";

LRESULT CALLBACK StartProbeProcWinShellDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == BFFM_SETSELECTIONA && lParam) {
        if (auto* start = reinterpret_cast<std::string*>(GetWindowLongPtrA(window, GWLP_USERDATA)))
            *start = wParam ? std::string(reinterpret_cast<LPCSTR>(lParam))
                            : lwplatform::PathOfIdList(reinterpret_cast<LPCITEMIDLIST>(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

std::string StartFolderOfCallbackWinShellDialog(const BROWSEINFOA& info)
{
    WNDCLASSA existing{};
    if (!GetClassInfoA(nullptr, kStartProbeClassWinShellDialog, &existing)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = StartProbeProcWinShellDialog;
        wc.lpszClassName = kStartProbeClassWinShellDialog;
        if (!RegisterClassA(&wc))
            return std::string();
    }
    HWND probe = CreateWindowExA(0, kStartProbeClassWinShellDialog, "", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 nullptr, nullptr);
    if (!probe)
        return std::string();
    std::string start;
    SetWindowLongPtrA(probe, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&start));
    info.lpfn(probe, BFFM_INITIALIZED, 0, info.lParam);
    if (IsWindow(probe)) {
        SetWindowLongPtrA(probe, GWLP_USERDATA, 0);
        DestroyWindow(probe);
    }
    if (start.empty())
        return start;
    const std::string folder = lwplatform::NormalizeWindowsPath(start);
    const DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? folder : std::string();
}

void CopyBoundedWinShellDialog(const std::string& text, LPSTR out, std::size_t room)
{
    if (!out || room == 0)
        return;
    const std::size_t n = std::min(text.size(), room - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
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
    if (info->lpfn)
        request.start = StartFolderOfCallbackWinShellDialog(*info);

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
