#include "platform/win32/WinEmfModule.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<const lwplatform::EmfModule*> g_moduleWinEmfModule{nullptr};

// The module beside this library.
std::string ModulePathWinEmfModule()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&lwplatform::LoadEmfModule), &info) == 0 || !info.dli_fname)
        return {};
    std::string path(info.dli_fname);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || path[0] != '/')
        return {};
    return path.substr(0, slash + 1) + "liblwemf.so";
}

} // namespace

namespace lwplatform {

const EmfModule* LoadEmfModule(std::string& error)
{
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        const std::string path = ModulePathWinEmfModule();
        if (path.empty()) {
            failure = "the metafile module liblwemf.so cannot be found: the platform library's folder is not known";
        } else {
            // Kept to the process's end: Qt's SVG module registers itself with Qt. Its own
            // libraries stay out of the process's global names (the metafile converter's library
            // defines names libwmf defines too).
            void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
            if (!handle) {
                const char* why = dlerror();
                failure = "the metafile module " + path + " cannot be loaded (" + (why ? why : "?") + ")";
            } else {
                using Entry = const EmfModule* (*)();
                const auto entry = reinterpret_cast<Entry>(dlsym(handle, "LwEmfModule"));
                const EmfModule* module = entry ? entry() : nullptr;
                if (!module || module->size != sizeof(EmfModule))
                    failure = "the metafile module " + path + " does not belong to this program";
                else
                    g_moduleWinEmfModule.store(module, std::memory_order_release);
            }
        }
        if (!failure.empty())
            std::fprintf(stderr, "%s\n", failure.c_str());
    });
    error = failure;
    return g_moduleWinEmfModule.load(std::memory_order_acquire);
}

bool EmfModuleLoaded()
{
    return g_moduleWinEmfModule.load(std::memory_order_acquire) != nullptr;
}

} // namespace lwplatform

// The metafile converter ends fontconfig (FcFini) after each font it looks up for a text record,
// while Qt's fonts still hold fontconfig's caches: fontconfig then stops the process on its own
// check that no cache is still in use, or frees what Qt's fonts go on using. The window system
// keeps fontconfig for the life of the process; this definition, in a library the program loads
// before fontconfig, is the one the converter's call reaches, and it leaves fontconfig as it is.
extern "C" __attribute__((visibility("default"))) void FcFini(void) {}

