/*
 * Loads the print module lazily and publishes the service object it returns. The module's path is
 * built from where this library itself was loaded, its entry is looked up by name, and the result
 * is kept in one atomic pointer that the second query reads without starting a load. A load that
 * fails is not tried again, and callers then get null.
 */
#include "platform/win32/WinPrintSupport.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

std::atomic<lwplatform::PrintSupport*> g_printSupportWinPrintSupport{nullptr};

// The module beside this library.
std::string ModulePathWinPrintSupport()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&lwplatform::GetPrintSupport), &info) == 0 || !info.dli_fname)
        return {};
    std::string path(info.dli_fname);
    const std::size_t slash = path.rfind('/');
    path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return path + "liblwprintsupport.so";
}

} // namespace

namespace lwplatform {

PrintSupport* GetPrintSupport()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string path = ModulePathWinPrintSupport();
        // A bare file name would make dlopen search the system's library directories, so only an
        // absolute path is used.
        if (path.empty() || path[0] != '/')
            return;
        // Kept loaded to the process's end: Qt's print support registers itself with Qt.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) {
            std::fprintf(stderr, "print support: %s\n", dlerror());
            return;
        }
        using Entry = PrintSupport* (*)();
        const auto entry = reinterpret_cast<Entry>(dlsym(handle, "LwPrintSupportModule"));
        if (entry)
            g_printSupportWinPrintSupport.store(entry());
    });
    return g_printSupportWinPrintSupport.load();
}

bool PrintSupportLoaded()
{
    return g_printSupportWinPrintSupport.load() != nullptr;
}

} // namespace lwplatform
