#include "platform/win32/WinLibrary.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinMenu.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinUser.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace {

// One function of a built-in system module, answered while its availability switch is on.
struct BuiltinExport {
    const char* name;
    FARPROC address;
};

struct BuiltinModule {
    const char* fileName;
    std::span<const BuiltinExport> exports;
};

const BuiltinExport kMsimg32Exports[] = {
    {"AlphaBlend", reinterpret_cast<FARPROC>(&AlphaBlend)},
    {"TransparentBlt", reinterpret_cast<FARPROC>(&TransparentBlt)},
};

const BuiltinExport kUser32Exports[] = {
    {"SetMenuInfo", reinterpret_cast<FARPROC>(&SetMenuInfo)},
    {"SetLayeredWindowAttributes", reinterpret_cast<FARPROC>(&SetLayeredWindowAttributes)},
};

const BuiltinModule kBuiltinModules[] = {
    {"USER32.DLL", kUser32Exports},
    {"Msimg32.dll", kMsimg32Exports},
    // The rich edit's module: its class "RichEdit20A" is a system class; it exports nothing used.
    {"RICHED20.DLL", {}},
};

struct Loaded {
    std::string hostPath;
    const BuiltinModule* builtin = nullptr;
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

// The folder part ("" for a bare name) and the file name of a library name.
void SplitLibraryName(const std::string& fileName, std::string& folder, std::string& name, bool& hasFolder)
{
    const std::size_t cut = fileName.find_last_of("\\/");
    hasFolder = cut != std::string::npos;
    folder = hasFolder ? fileName.substr(0, cut) : std::string();
    name = hasFolder ? fileName.substr(cut + 1) : fileName;
}

// The built-in system module a name stands for: a bare name or one in the Windows or system folder.
const BuiltinModule* FindBuiltinModule(const std::string& fileName)
{
    std::string folder;
    std::string name;
    bool hasFolder = false;
    SplitLibraryName(fileName, folder, name, hasFolder);
    if (hasFolder && (folder.empty() || !IsSystemFolder(folder)))
        return nullptr;
    for (const BuiltinModule& module : kBuiltinModules)
        if (lwplatform::EqualsNoCase(name, module.fileName))
            return &module;
    return nullptr;
}

HMODULE HandleOf(const BuiltinModule* module)
{
    return reinterpret_cast<HMODULE>(const_cast<BuiltinModule*>(module));
}

FARPROC FindBuiltinExport(const BuiltinModule& module, const char* procName)
{
    for (const BuiltinExport& entry : module.exports)
        if (std::strcmp(entry.name, procName) == 0 && lwplatform::IsOptionalFunctionAvailable(entry.name))
            return entry.address;
    return nullptr;
}

} // namespace

namespace lwplatform {

std::string ResolveLibraryPath(const std::string& fileName)
{
    if (fileName.empty() || FindBuiltinModule(fileName))
        return {};
    std::string folderPart;
    std::string name;
    bool hasFolder = false;
    SplitLibraryName(fileName, folderPart, name, hasFolder);
    if (name.empty() || name == "." || name == "..")
        return {};
    std::string hostFolder;
    if (!hasFolder) {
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

HMODULE LoadedLibraryHandle(const std::string& fileName)
{
    if (fileName.empty())
        return nullptr;
    std::vector<std::string> names{fileName};
    const std::size_t slash = fileName.find_last_of("\\/");
    const std::string leaf = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    if (leaf.find('.') == std::string::npos)
        names.push_back(fileName + ".dll");
    for (const std::string& name : names) {
        if (const BuiltinModule* builtin = FindBuiltinModule(name)) {
            std::lock_guard<std::mutex> guard(M());
            if (Table().count(HandleOf(builtin)))
                return HandleOf(builtin);
            continue;
        }
        const std::string path = ResolveLibraryPath(name);
        if (path.empty())
            continue;
        std::lock_guard<std::mutex> guard(M());
        for (const auto& [handle, loaded] : Table())
            if (!loaded.builtin && loaded.hostPath == path)
                return reinterpret_cast<HMODULE>(handle);
    }
    return nullptr;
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
    if (const BuiltinModule* builtin = FindBuiltinModule(fileName)) {
        if (!lwplatform::IsOptionalFunctionAvailable(builtin->fileName)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        std::lock_guard<std::mutex> guard(M());
        Loaded& loaded = Table()[HandleOf(builtin)];
        loaded.builtin = builtin;
        ++loaded.count;
        return HandleOf(builtin);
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
    const BuiltinModule* builtin = nullptr;
    {
        std::lock_guard<std::mutex> guard(M());
        auto it = Table().find(reinterpret_cast<void*>(module));
        if (it == Table().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        builtin = it->second.builtin;
    }
    if (builtin) {
        FARPROC address = FindBuiltinExport(*builtin, procName);
        if (!address)
            SetLastError(ERROR_PROC_NOT_FOUND);
        return address;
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
        const bool builtin = it->second.builtin != nullptr;
        if (--it->second.count == 0)
            Table().erase(it);
        if (builtin)
            return TRUE;
    }
    dlclose(handle);
    return TRUE;
}
