/*
 * Loads libraries by their Windows names on a host with dlopen, keeps a counted table of them, and
 * reads and builds the resource block that a library can carry. A name is tried first against the
 * built-in modules, which are constant tables here, and otherwise resolved to a host file. Both
 * kinds share one mutex-guarded table keyed by handle. LoadLibraryA adds a count and FreeLibrary
 * takes one away; GetProcAddress answers only for handles in the table. The first load of a file
 * registers its resources, and the last release removes them before the file is closed.
 */
#include "platform/win32/WinLibrary.h"

#include "platform/ByteOrder.h"
#include "platform/win32/LibraryResources.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinMenu.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinUser.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

// One function of a built-in system module, answered while its availability switch is on.
struct BuiltinExport {
    const char* name;
    FARPROC address;
};

// The file name is both what callers ask for and the name of the availability switch that
// LoadLibraryA checks.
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

// A built-in module has an empty host path, and a host file has a null builtin. The count is the
// number of loads not yet freed; the entry is erased when it reaches 0.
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

// The map is allocated once and not deleted, so it is still usable by code that runs during static
// destruction.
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
    // A slash in the name would lead out of the folder, so such a name finds nothing.
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    const std::string exact = folder + "/" + name;
    if (IsRegularFile(exact))
        return exact;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return {};
    std::string best;
    // The directory is read in no particular order, so the smallest match is kept to make the
    // answer stable. With "foo.dll" and "FOO.DLL" present and "Foo.dll" asked for, "FOO.DLL" wins
    // because capitals sort first.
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
    // A result as large as the buffer or larger is the size needed, not a length copied, and
    // counts as no folder.
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

// Both sides are normalized before the comparison, so different spellings of one folder match. A
// folder that normalizes to nothing is no system folder.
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

std::mutex& AbsentLibrariesMutex()
{
    static std::mutex m;
    return m;
}

// The libraries switched absent by tests, case-folded.
std::set<std::string>& AbsentLibraries()
{
    static auto* names = new std::set<std::string>;
    return *names;
}

bool IsLibraryAbsent(const std::string& name)
{
    std::lock_guard<std::mutex> guard(AbsentLibrariesMutex());
    return !AbsentLibraries().empty() && AbsentLibraries().count(lwplatform::FoldCase(name)) > 0;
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

// The address of the module's entry in the constant table is its handle. It is unique and stays
// valid for the whole run; the const is removed only to fit the handle type.
HMODULE HandleOf(const BuiltinModule* module)
{
    return reinterpret_cast<HMODULE>(const_cast<BuiltinModule*>(module));
}

FARPROC FindBuiltinExport(const BuiltinModule& module, const char* procName)
{
    // Names are compared with case. The switch is asked at each lookup, so a function switched off
    // disappears even from a module that is already loaded.
    for (const BuiltinExport& entry : module.exports)
        if (std::strcmp(entry.name, procName) == 0 && lwplatform::IsOptionalFunctionAvailable(entry.name))
            return entry.address;
    return nullptr;
}

} // namespace

namespace lwplatform {

// Returns the host file for a Windows library name, or an empty string for a built-in module or
// when nothing is found. A bare name and one in a system folder are both looked up in the
// program's folder; another folder is converted to its host path. The name itself is tried before
// the "lib….so" form.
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
        // For "\foo.dll" the split leaves an empty folder, which has to become the root again
        // before it is converted.
        const std::string folder = folderPart.empty() ? std::string("\\") : folderPart;
        hostFolder = IsSystemFolder(folder) ? ProgramFolderHost() : ToHostPath(folder);
    }
    // The absence switch counts only for the program's folder, so a file of the same name
    // elsewhere is still found. Testing it before the search also hides the "lib….so" form.
    if (hostFolder == ProgramFolderHost() && IsLibraryAbsent(name))
        return {};
    if (hostFolder.empty())
        return {};
    if (std::string file = FindInFolder(hostFolder, name); !file.empty())
        return file;
    for (const char* extension : {".dll", ".ocx"}) {
        if (EndsWithNoCase(name, extension)) {
            // Both extensions have four characters, so "Foo.dll" gives the stem "Foo" and the file
            // "libFoo.so", again found without regard to case. The name ".dll" leaves no stem and
            // finds nothing.
            const std::string stem = name.substr(0, name.size() - 4);
            if (!stem.empty())
                return FindInFolder(hostFolder, "lib" + stem + ".so");
        }
    }
    return {};
}

// Answers only for a .dll or .ocx name with an explicit system folder. A built-in module gives an
// empty string, since ResolveLibraryPath has no file for it.
std::string SystemModuleFile(const std::string& windowsPath)
{
    std::string folder;
    std::string name;
    bool hasFolder = false;
    SplitLibraryName(windowsPath, folder, name, hasFolder);
    if (!hasFolder || folder.empty() || !(EndsWithNoCase(name, ".dll") || EndsWithNoCase(name, ".ocx")) ||
        !IsSystemFolder(folder))
        return {};
    return ResolveLibraryPath(windowsPath);
}

// Only the file name counts; a folder in front of it is ignored. Built-in modules are not
// affected, because they are recognized before this set is consulted. A library already loaded
// keeps its table entry.
void SetSystemLibraryAbsent(const std::string& fileName, bool absent)
{
    std::string folder;
    std::string name;
    bool hasFolder = false;
    SplitLibraryName(fileName, folder, name, hasFolder);
    std::lock_guard<std::mutex> guard(AbsentLibrariesMutex());
    if (absent)
        AbsentLibraries().insert(FoldCase(name));
    else
        AbsentLibraries().erase(FoldCase(name));
}

// Finds a loaded library without adding to its count, so the caller gets no load of its own to
// free.
HMODULE LoadedLibraryHandle(const std::string& fileName)
{
    if (fileName.empty())
        return nullptr;
    std::vector<std::string> names{fileName};
    const std::size_t slash = fileName.find_last_of("\\/");
    const std::string leaf = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    // Only the last part is tested for a dot, so a dot in a folder name does not stop ".dll" from
    // being added: "foo" is tried as "foo" and then as "foo.dll".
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
        // Files are matched by the host path stored at the first load, so different Windows
        // spellings that resolve to one path find the same handle.
        for (const auto& [handle, loaded] : Table())
            if (!loaded.builtin && loaded.hostPath == path)
                return reinterpret_cast<HMODULE>(handle);
    }
    return nullptr;
}

// Empty for a handle not in the table and for a built-in module, which has no file.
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
        // Indexing creates the entry with a count of 0 at the first load, so the increment is
        // right for first and later loads alike.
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
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(M());
        Loaded& loaded = Table()[handle];
        // dlopen returns the same handle when a file is opened again and counts its own opens. A
        // count of 0 here therefore marks the first load, the only one that stores the path and
        // registers resources.
        first = loaded.count == 0;
        if (first)
            loaded.hostPath = path;
        ++loaded.count;
    }
    // A library of ours may carry a resource directory: its entries become the module's resources.
    if (first) {
        if (void* symbol = dlsym(handle, lwplatform::kLibraryResourcesExport)) {
            const unsigned char* bytes = nullptr;
            std::uint64_t size = 0;
            reinterpret_cast<lwplatform::LibraryResourcesProc>(symbol)(&bytes, &size);
            // The library reports its size in 64 bits, so it is checked before being narrowed to
            // size_t.
            if (bytes && size <= SIZE_MAX)
                lwplatform::RegisterLibraryResources(reinterpret_cast<HMODULE>(handle), lwplatform::FromHostPath(path),
                                                     bytes, static_cast<std::size_t>(size));
        }
    }
    return reinterpret_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    if (!procName) {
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
        // The pointer may be used after the lock is released: it refers to the constant module
        // table, not to the map entry, which another thread could erase.
        builtin = it->second.builtin;
    }
    // A value below 0x10000 is a number and not an address, so it must be sorted out before
    // anything reads procName as a string.
    if (IS_INTRESOURCE(procName)) {
        // By number: the library's ordinal table names the export (built-in modules have none).
        const auto ordinal = static_cast<unsigned short>(reinterpret_cast<ULONG_PTR>(procName));
        const auto* table = builtin ? nullptr
                                    : static_cast<const LwOrdinalExport*>(
                                          dlsym(reinterpret_cast<void*>(module), kOrdinalTableSymbol));
        // An entry with ordinal 0 ends the table, so a request for 0 is never searched. The first
        // match settles the answer: if its symbol is missing, the lookup fails without trying
        // later entries.
        for (; ordinal != 0 && table && table->ordinal != 0; ++table)
            if (table->ordinal == ordinal && table->name) {
                if (void* symbol = dlsym(reinterpret_cast<void*>(module), table->name))
                    return reinterpret_cast<FARPROC>(symbol);
                break;
            }
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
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
        // After two loads, the first call brings the count to 1 and keeps the entry and resources;
        // the second reaches 0 and removes both.
        const bool last = --it->second.count == 0;
        if (last)
            Table().erase(it);
        // A built-in handle is the address of a table entry and did not come from dlopen, so it
        // must not reach dlclose.
        if (builtin)
            return TRUE;
        // dlclose can unmap the library together with its resource bytes, so the registration goes
        // first. dlclose itself runs for every release of a file, matching one dlopen per load.
        if (last)
            lwplatform::UnregisterLibraryResources(module);
    }
    dlclose(handle);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Resource directories of libraries

namespace {

constexpr unsigned char kLibResTag[4] = {'L', 'W', 'R', 'S'};

// A bounded reader over the directory block.
class LibResReader {
public:
    // The position never passes the size, so "size - pos" cannot wrap around. Each read compares
    // it with the bytes needed before touching them, and a read that is too long leaves the
    // position where it was.
    LibResReader(const unsigned char* bytes, std::size_t size) : bytes(bytes), size(size) {}
    bool U8(unsigned& value)
    {
        if (size - pos < 1)
            return false;
        value = bytes[pos++];
        return true;
    }
    bool U16(unsigned& value)
    {
        if (size - pos < 2)
            return false;
        value = lw::LoadLE16(bytes + pos);
        pos += 2;
        return true;
    }
    bool U32(std::uint32_t& value)
    {
        if (size - pos < 4)
            return false;
        value = lw::LoadLE32(bytes + pos);
        pos += 4;
        return true;
    }
    bool Text(std::size_t length, std::string& text)
    {
        if (size - pos < length)
            return false;
        text.assign(reinterpret_cast<const char*>(bytes + pos), length);
        pos += length;
        // A zero byte inside the text makes the read fail although the position has moved on;
        // ParseLibraryResources gives up at the first failure, so that does not matter.
        return text.find('\0') == std::string::npos;
    }
    // The first byte tells the form: 0 is followed by a 16-bit number, 1 by a length byte and the
    // text. The bytes 00 05 00 are the number 5, and 01 02 41 42 are the text "AB".
    bool Key(lwplatform::LibraryResourceKey& key)
    {
        unsigned form = 0;
        if (!U8(form))
            return false;
        if (form == 0) {
            unsigned number = 0;
            // Resource numbers run from 1: the number 0 would be a null name.
            if (!U16(number) || number == 0)
                return false;
            key.isNumber = true;
            key.number = static_cast<WORD>(number);
            return true;
        }
        unsigned length = 0;
        if (form != 1 || !U8(length) || length == 0)
            return false;
        key.isNumber = false;
        return Text(length, key.text);
    }
    std::size_t Remaining() const { return size - pos; }

private:
    const unsigned char* bytes;
    std::size_t size;
    std::size_t pos = 0;
};

// The smallest entry: two number keys, language, offset and size.
constexpr std::size_t kLibResMinEntry = 3 + 3 + 2 + 4 + 4;

// Writes the form that LibResReader::Key reads. The length has one byte, so a text must be 1 to
// 255 bytes long to be read back.
void PutLibResKey(std::vector<unsigned char>& out, const lwplatform::LibraryResourceKey& key)
{
    if (key.isNumber) {
        out.push_back(0);
        lw::AppendLE16(out, key.number);
        return;
    }
    out.push_back(1);
    out.push_back(static_cast<unsigned char>(key.text.size()));
    out.insert(out.end(), key.text.begin(), key.text.end());
}

} // namespace

namespace lwplatform {

// Reads the tag, a 32-bit count and then the entries; the resource data is only located, not
// copied. On failure the list is empty, never partly filled.
bool ParseLibraryResources(const unsigned char* bytes, std::size_t size, std::vector<LibraryResourceEntry>& entries)
{
    entries.clear();
    if (!bytes || size < 8 || std::memcmp(bytes, kLibResTag, 4) != 0)
        return false;
    LibResReader reader(bytes + 4, size - 4);
    std::uint32_t count = 0;
    // The size check above guarantees the four bytes of the count, so this read cannot fail.
    reader.U32(count);
    // Each entry takes at least kLibResMinEntry bytes: a count the block cannot hold is a fault,
    // found before anything is reserved.
    if (count > reader.Remaining() / kLibResMinEntry)
        return false;
    entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        LibraryResourceEntry entry;
        unsigned language = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        // The fields are read in the order they are stored. Offsets count from the start of the
        // block, tag included. Testing the offset first keeps "size - offset" from wrapping: in a
        // block of 100 bytes, offset 90 with length 10 passes and length 11 fails.
        if (!reader.Key(entry.type) || !reader.Key(entry.name) || !reader.U16(language) || !reader.U32(offset) ||
            !reader.U32(length) || offset > size || length > size - offset) {
            entries.clear();
            return false;
        }
        entry.language = static_cast<WORD>(language);
        entry.offset = offset;
        entry.size = length;
        entries.push_back(std::move(entry));
    }
    return true;
}

// Builds the block in two passes, because the data offsets are known only once all entries are
// written. The first pass writes the entries with eight empty bytes for offset and size, and the
// second appends the data and fills them in.
std::vector<unsigned char> BuildLibraryResources(const std::vector<LibraryResourceSource>& resources)
{
    std::vector<unsigned char> out(kLibResTag, kLibResTag + 4);
    out.resize(8);
    lw::StoreLE32(out.data() + 4, static_cast<std::uint32_t>(resources.size()));
    std::vector<std::size_t> offsetAt;
    for (const LibraryResourceSource& r : resources) {
        PutLibResKey(out, r.type);
        PutLibResKey(out, r.name);
        lw::AppendLE16(out, r.language);
        // Text keys make entries differ in length, so the place to fill in is remembered for each
        // one. A single resource with two number keys has its place at 8 + 3 + 3 + 2 = 16, and its
        // data starts at 24.
        offsetAt.push_back(out.size());
        out.resize(out.size() + 8);
    }
    for (std::size_t i = 0; i < resources.size(); ++i) {
        lw::StoreLE32(out.data() + offsetAt[i], static_cast<std::uint32_t>(out.size()));
        lw::StoreLE32(out.data() + offsetAt[i] + 4, static_cast<std::uint32_t>(resources[i].data.size()));
        out.insert(out.end(), resources[i].data.begin(), resources[i].data.end());
    }
    return out;
}

} // namespace lwplatform
