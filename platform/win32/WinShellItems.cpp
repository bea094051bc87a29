#include "platform/win32/WinShellItems.h"

#include "platform/win32/WinImageList.h"
#include "platform/win32/WinShellMalloc.h"
#include "platform/win32/WinPath.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kCountBytes = sizeof(WORD);

WORD CountOfWinShellItems(LPCITEMIDLIST item)
{
    WORD cb = 0;
    std::memcpy(&cb, item, sizeof cb);
    return cb;
}

std::string_view ElementOf(LPCITEMIDLIST item)
{
    const char* bytes = reinterpret_cast<const char*>(item) + kCountBytes;
    return std::string_view(bytes, CountOfWinShellItems(item) - kCountBytes);
}

bool IsDriveElement(std::string_view e)
{
    return e.size() == 3 && ((e[0] >= 'A' && e[0] <= 'Z') || (e[0] >= 'a' && e[0] <= 'z')) && e[1] == ':' &&
           e[2] == '\\';
}

bool IsNameElement(std::string_view e)
{
    return !e.empty() && e.size() < MAX_PATH && e.find_first_of(std::string_view("\\/:*?\"<>|\0", 10)) == e.npos;
}

// Elements of a Windows-form path: the drive ("Z:\") and each name after it.
std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> elements;
    if (path.size() < 3 || !IsDriveElement(std::string_view(path).substr(0, 3)))
        return elements;
    elements.push_back(path.substr(0, 3));
    std::size_t start = 3;
    while (start < path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            elements.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return elements;
}

LPITEMIDLIST MakeList(const std::vector<std::string>& elements)
{
    std::size_t total = kCountBytes;
    for (const std::string& e : elements)
        total += kCountBytes + e.size();
    BYTE* p = static_cast<BYTE*>(CoTaskMemAlloc(total));
    if (!p)
        return nullptr;
    BYTE* at = p;
    for (const std::string& e : elements) {
        const WORD cb = static_cast<WORD>(kCountBytes + e.size());
        std::memcpy(at, &cb, sizeof cb);
        std::memcpy(at + kCountBytes, e.data(), e.size());
        at += cb;
    }
    const WORD end = 0;
    std::memcpy(at, &end, sizeof end);
    return reinterpret_cast<LPITEMIDLIST>(p);
}

} // namespace

LPITEMIDLIST ILGetNext(LPCITEMIDLIST item)
{
    if (!item)
        return nullptr;
    const WORD cb = CountOfWinShellItems(item);
    if (cb < kCountBytes)
        return nullptr;
    const BYTE* next = reinterpret_cast<const BYTE*>(item) + cb;
    return const_cast<LPITEMIDLIST>(reinterpret_cast<LPCITEMIDLIST>(next));
}

UINT ILGetSize(LPCITEMIDLIST list)
{
    if (!list)
        return 0;
    UINT size = kCountBytes;
    for (LPCITEMIDLIST item = list; CountOfWinShellItems(item) >= kCountBytes; item = ILGetNext(item))
        size += CountOfWinShellItems(item);
    return size;
}

LPITEMIDLIST ILClone(LPCITEMIDLIST list)
{
    if (!list)
        return nullptr;
    return ILCombine(nullptr, list);
}

LPITEMIDLIST ILCombine(LPCITEMIDLIST first, LPCITEMIDLIST second)
{
    if (!first && !second)
        return nullptr;
    const UINT firstItems = first ? ILGetSize(first) - kCountBytes : 0;
    const UINT secondSize = second ? ILGetSize(second) : kCountBytes;
    BYTE* p = static_cast<BYTE*>(CoTaskMemAlloc(firstItems + secondSize));
    if (!p)
        return nullptr;
    if (firstItems)
        std::memcpy(p, first, firstItems);
    if (second) {
        std::memcpy(p + firstItems, second, secondSize);
    } else {
        const WORD end = 0;
        std::memcpy(p + firstItems, &end, sizeof end);
    }
    return reinterpret_cast<LPITEMIDLIST>(p);
}

void ILFree(LPITEMIDLIST list)
{
    CoTaskMemFree(list);
}

namespace {

class TaskAllocator final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    void* Alloc(SIZE_T bytes) override { return CoTaskMemAlloc(bytes); }
    void* Realloc(void* block, SIZE_T bytes) override { return CoTaskMemRealloc(block, bytes); }
    void Free(void* block) override { CoTaskMemFree(block); }
};

} // namespace

HRESULT SHGetMalloc(IMalloc** allocator)
{
    static TaskAllocator taskAllocator;
    if (!allocator)
        return E_POINTER;
    *allocator = &taskAllocator;
    return S_OK;
}

LPITEMIDLIST ILCreateFromPathA(LPCSTR path)
{
    if (!path || !*path)
        return nullptr;
    const lwplatform::ResolvedPath resolved = lwplatform::ResolvePath(path);
    if (!resolved.ok())
        return nullptr;
    // The Windows form of the host path has each existing element as it is spelled on disk.
    const std::string spelled = lwplatform::FromHostPath(resolved.host);
    return lwplatform::MakeIdListOfPath(spelled.empty() ? resolved.windows : spelled);
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path)
{
    if (!path)
        return FALSE;
    path[0] = '\0';
    const std::string text = lwplatform::PathOfIdList(list);
    if (text.empty() || text.size() >= MAX_PATH)
        return FALSE;
    std::memcpy(path, text.c_str(), text.size() + 1);
    return TRUE;
}

DWORD_PTR SHGetFileInfoA(LPCSTR path, DWORD, SHFILEINFOA* info, UINT size, UINT flags)
{
    if (!path || !info || size < sizeof(SHFILEINFOA))
        return 0;
    std::memset(info, 0, sizeof(SHFILEINFOA));
    // The empty path asks for the system image list alone (how a caller fetches its handle once).
    if (!(flags & SHGFI_PIDL) && path[0] == '\0' && (flags & SHGFI_SYSICONINDEX))
        return reinterpret_cast<DWORD_PTR>((flags & SHGFI_SMALLICON) ? lwplatform::SystemSmallIconList()
                                                                     : lwplatform::SystemLargeIconList());
    const std::string windows =
        (flags & SHGFI_PIDL) ? lwplatform::PathOfIdList(reinterpret_cast<LPCITEMIDLIST>(path)) : std::string(path);
    const lwplatform::ResolvedPath resolved = lwplatform::ResolvePath(windows);
    if (!resolved.ok())
        return 0;
    const QFileInfo file(QString::fromStdString(resolved.host));
    std::string type;
    int icon = lwplatform::IconOtherFile;
    if (windows.size() == 3) {
        icon = lwplatform::IconDrive;
        type = "Station";
    } else if (file.isDir()) {
        icon = lwplatform::IconFolder;
        type = "Bestandsmap";
    } else {
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(file);
        if (mime.name().startsWith("image/"))
            icon = lwplatform::IconPicture;
        else if (mime.inherits("text/plain"))
            icon = lwplatform::IconText;
        if (mime.isDefault() || mime.comment().isEmpty())
            type = file.suffix().toUpper().toStdString() + "-bestand";
        else
            type = mime.comment().toStdString();
    }
    if (flags & SHGFI_TYPENAME) {
        const std::size_t n = std::min(type.size(), sizeof info->szTypeName - 1);
        std::memcpy(info->szTypeName, type.data(), n);
    }
    if (!(flags & SHGFI_SYSICONINDEX))
        return 1;
    info->iIcon = icon;
    const HIMAGELIST list = (flags & SHGFI_SMALLICON) ? lwplatform::SystemSmallIconList() : lwplatform::SystemLargeIconList();
    return reinterpret_cast<DWORD_PTR>(list);
}

namespace lwplatform {

std::string DesktopFolder()
{
    const char* home = std::getenv("HOME");
    const std::string folder = FromHostPath(std::string(home && *home ? home : "/root") + "/Desktop");
    return folder.empty() ? std::string("Z:\\") : folder;
}

LPITEMIDLIST MakeIdListOfPath(const std::string& windowsPath)
{
    if (windowsPath.empty() || windowsPath.size() >= MAX_PATH || windowsPath.find('\0') != std::string::npos)
        return nullptr;
    std::vector<std::string> elements = SplitPath(windowsPath);
    if (elements.empty())
        return nullptr;
    elements.insert(elements.begin(), ComputerItemName);
    return MakeList(elements);
}

std::string PathOfIdList(LPCITEMIDLIST list)
{
    if (!list || CountOfWinShellItems(list) < kCountBytes)
        return std::string();
    std::string path;
    LPCITEMIDLIST item = list;
    if (ElementOf(item) == ComputerItemName) {
        item = ILGetNext(item);
        if (CountOfWinShellItems(item) < kCountBytes || !IsDriveElement(ElementOf(item)))
            return std::string();
        path = std::string(ElementOf(item));
        item = ILGetNext(item);
    } else {
        path = DesktopFolder();
    }
    for (; CountOfWinShellItems(item) >= kCountBytes; item = ILGetNext(item)) {
        const std::string_view element = ElementOf(item);
        // Each element is checked before the walk goes on, so a lying count is never followed.
        if (!IsNameElement(element) || path.size() + element.size() + 1 >= MAX_PATH)
            return std::string();
        if (path.back() != '\\')
            path += '\\';
        path += element;
    }
    return path;
}

} // namespace lwplatform
