/*
 * Finds codec libraries at run time and hands out the table each one exports, keeping the outcome
 * of each attempt in a process-wide map. Load takes the mutex, looks up the pair of file and entry
 * name, and only for a new pair asks Folder for the directory and calls dlopen and dlsym. Failures
 * are recorded like successes, so a missing file is not tried again. IsLoaded reads the same map
 * under the same mutex.
 */
#include "imageio/CodecModule.h"

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstring>
#include <map>
#include <mutex>

namespace {

struct LoadedCodecModule {
    const void* table = nullptr;
    std::string error;
};

std::mutex& CodecModuleMutex()
{
    static std::mutex mutex;
    return mutex;
}

// By file name and entry name.
std::map<std::string, LoadedCodecModule>& CodecModuleTable()
{
    static std::map<std::string, LoadedCodecModule> modules;
    return modules;
}

} // namespace

namespace codecmodule {

std::string Folder()
{
    // The platform library is loaded with every program and test: its own folder, as the loader
    // found it, is where the modules are built and installed beside it.
    void* platform = dlopen("liblwplatform.so", RTLD_LAZY | RTLD_NOLOAD);
    if (!platform)
        return {};
    char origin[PATH_MAX + 1] = {};
    const bool found = dlinfo(platform, RTLD_DI_ORIGIN, origin) == 0 && origin[0] == '/';
    // RTLD_NOLOAD still takes a reference when it finds the library, so it is given back here;
    // origin already holds its own copy of the path.
    dlclose(platform);
    return found ? std::string(origin) + "/" : std::string();
}

const void* Load(const char* fileName, const char* entryName, std::uint32_t tableSize, std::string& error)
{
    const std::lock_guard<std::mutex> lock(CodecModuleMutex());
    auto [at, added] = CodecModuleTable().try_emplace(std::string(fileName) + '\n' + entryName);
    LoadedCodecModule& module = at->second;
    if (added) {
        const std::string folder = Folder();
        if (folder.empty()) {
            module.error = std::string("the codec module ") + fileName +
                           " cannot be found: the folder of the program's libraries is not known";
        } else {
            const std::string path = folder + fileName;
            // Kept to the process's end: the libraries behind it keep process-wide state.
            void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
            if (!handle) {
                const char* why = dlerror();
                module.error = "the codec module " + path + " cannot be loaded (" + (why ? why : "?") + ")";
            } else {
                using Entry = const void* (*)();
                const auto entry = reinterpret_cast<Entry>(dlsym(handle, entryName));
                module.table = entry ? entry() : nullptr;
                if (!module.table)
                    module.error = "the codec module " + path + " has no entry " + entryName;
            }
        }
    }
    // The size is compared on each call and the verdict is not stored: a caller passing another
    // tableSize gets null, while the recorded table stays and IsLoaded still answers true.
    std::uint32_t size = 0;
    if (module.table)
        std::memcpy(&size, module.table, sizeof size);
    if (module.table && size != tableSize) {
        error = "the codec module " + Folder() + fileName + " does not belong to this program";
        return nullptr;
    }
    error = module.error;
    return module.table;
}

bool IsLoaded(const char* fileName)
{
    const std::lock_guard<std::mutex> lock(CodecModuleMutex());
    const std::string prefix = std::string(fileName) + '\n';
    // Keys that share the prefix are adjacent in the sorted map, so the walk can stop at the first
    // other one; the newline keeps a longer file name that begins with this one from matching.
    for (auto at = CodecModuleTable().lower_bound(prefix); at != CodecModuleTable().end(); ++at) {
        if (at->first.compare(0, prefix.size(), prefix) != 0)
            break;
        if (at->second.table)
            return true;
    }
    return false;
}

} // namespace codecmodule
