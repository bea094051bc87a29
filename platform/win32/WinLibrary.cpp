#include "platform/win32/WinLibrary.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinUser.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>

namespace {

struct Loaded {
    std::string hostPath;
    int count = 0;
};

std::mutex& M()
{
    static std::mutex m;
    return m;
}

std::map<void*, Loaded>& Table()
{
    static auto* table = new std::map<void*, Loaded>;
    return *table;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file of that name in a host folder: the exact name first, else the first name that equals
// it without regard to case (in byte order). Empty when there is none.
std::string FindInFolder(const std::string& folder, const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    const std::string exact = folder + "/" + name;
    if (IsRegularFile(exact))
        return exact;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return {};
    std::string best;
    while (dirent* entry = readdir(dir)) {
        const std::string candidate = entry->d_name;
        if (lwplatform::EqualsNoCase(candidate, name) && (best.empty() || candidate < best) &&
            IsRegularFile(folder + "/" + candidate))
            best = candidate;
    }
    closedir(dir);
    return best.empty() ? std::string() : folder + "/" + best;
}

std::string WindowsFolder(UINT (*query)(LPSTR, UINT))
{
    char buffer[MAX_PATH + 1] = {};
    const UINT n = query(buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

bool IsSystemFolder(const std::string& windowsFolder)
{
    const std::string folder = lwplatform::NormalizeWindowsPath(windowsFolder);
    if (folder.empty())
        return false;
    for (const std::string& system : {WindowsFolder(GetWindowsDirectoryA), WindowsFolder(GetSystemDirectoryA)})
        if (!system.empty() && lwplatform::EqualsNoCase(folder, lwplatform::NormalizeWindowsPath(system)))
            return true;
    return false;
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
           lwplatform::EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

} // namespace

namespace lwplatform {

std::string ResolveLibraryPath(const std::string& fileName)
{
    if (fileName.empty())
        return {};
    const std::size_t cut = fileName.find_last_of("\\/");
    const std::string folderPart = cut == std::string::npos ? std::string() : fileName.substr(0, cut);
    const std::string name = cut == std::string::npos ? fileName : fileName.substr(cut + 1);
    if (name.empty() || name == "." || name == "..")
        return {};
    std::string hostFolder;
    if (cut == std::string::npos) {
        hostFolder = ProgramFolderHost();
    } else {
        const std::string folder = folderPart.empty() ? std::string("\\") : folderPart;
        hostFolder = IsSystemFolder(folder) ? ProgramFolderHost() : ToHostPath(folder);
    }
    if (hostFolder.empty())
        return {};
    if (std::string file = FindInFolder(hostFolder, name); !file.empty())
        return file;
    for (const char* extension : {".dll", ".ocx"}) {
        if (EndsWithNoCase(name, extension)) {
            const std::string stem = name.substr(0, name.size() - 4);
            if (!stem.empty())
                return FindInFolder(hostFolder, "lib" + stem + ".so");
        }
    }
    return {};
}

std::string LibraryHostPath(HMODULE module)
{
    std::lock_guard<std::mutex> guard(M());
    auto it = Table().find(reinterpret_cast<void*>(module));
    return it == Table().end() ? std::string() : it->second.hostPath;
}

} // namespace lwplatform

HMODULE LoadLibraryA(LPCSTR fileName)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string path = lwplatform::ResolveLibraryPath(fileName);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Always an absolute file: dlopen never searches the library paths for it.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(M());
    Loaded& loaded = Table()[handle];
    if (loaded.count == 0)
        loaded.hostPath = path;
    ++loaded.count;
    return reinterpret_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    if (!procName || IS_INTRESOURCE(procName)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(M());
        if (!Table().count(reinterpret_cast<void*>(module))) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
    }
    void* symbol = dlsym(reinterpret_cast<void*>(module), procName);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module)
{
    void* handle = reinterpret_cast<void*>(module);
    {
        std::lock_guard<std::mutex> guard(M());
        auto it = Table().find(handle);
        if (it == Table().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (--it->second.count == 0)
            Table().erase(it);
    }
    dlclose(handle);
    return TRUE;
}
