#include "platform/win32/WinShellDialog.h"

#include "platform/com/Ole.h"
#include "platform/win32/WinPath.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// The id list of this layer: one item holding the mark and the path with its terminating zero,
// then the empty item that ends every list.
constexpr char kMark[4] = {'L', 'W', 'P', ':'};

std::mutex& HookMutex()
{
    static std::mutex m;
    return m;
}

lwplatform::FolderDialogHandler& Hook()
{
    static lwplatform::FolderDialogHandler hook;
    return hook;
}

// The path an id list of this layer holds, or "" for anything else.
std::string PathOfIdList(LPCITEMIDLIST list)
{
    if (!list)
        return std::string();
    const BYTE* p = reinterpret_cast<const BYTE*>(list);
    WORD cb = 0;
    std::memcpy(&cb, p, sizeof cb);
    const std::size_t header = sizeof(WORD) + sizeof kMark;
    if (cb < header + 1 || cb > header + MAX_PATH)
        return std::string();
    if (std::memcmp(p + sizeof(WORD), kMark, sizeof kMark) != 0)
        return std::string();
    const char* text = reinterpret_cast<const char*>(p + header);
    const std::size_t room = cb - header;
    const std::size_t length = strnlen(text, room);
    if (length == room) // no terminating zero inside the item
        return std::string();
    return std::string(text, length);
}

// The name a folder is shown by: its last element, or the root itself.
std::string DisplayNameOf(const std::string& path)
{
    if (path.size() <= 3)
        return path;
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void CopyBounded(const std::string& text, LPSTR out, std::size_t room)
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
    std::lock_guard<std::mutex> lock(HookMutex());
    FolderDialogHandler previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

LPITEMIDLIST MakeFolderIdList(const std::string& path)
{
    if (path.empty() || path.size() >= MAX_PATH || path.find('\0') != std::string::npos)
        return nullptr;
    const std::size_t item = sizeof(WORD) + sizeof kMark + path.size() + 1;
    const std::size_t total = item + sizeof(WORD);
    BYTE* p = static_cast<BYTE*>(CoTaskMemAlloc(total));
    if (!p)
        return nullptr;
    const WORD cb = static_cast<WORD>(item);
    std::memcpy(p, &cb, sizeof cb);
    std::memcpy(p + sizeof(WORD), kMark, sizeof kMark);
    std::memcpy(p + sizeof(WORD) + sizeof kMark, path.c_str(), path.size() + 1);
    const WORD end = 0;
    std::memcpy(p + item, &end, sizeof end);
    return reinterpret_cast<LPITEMIDLIST>(p);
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
        request.root = PathOfIdList(info->pidlRoot);

    lwplatform::FolderDialogHandler hook;
    {
        std::lock_guard<std::mutex> lock(HookMutex());
        hook = Hook();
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
        CopyBounded(DisplayNameOf(path), info->pszDisplayName, MAX_PATH);
    return list;
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path)
{
    if (!path)
        return FALSE;
    path[0] = '\0';
    const std::string text = PathOfIdList(list);
    if (text.empty())
        return FALSE;
    CopyBounded(text, path, MAX_PATH);
    return TRUE;
}
