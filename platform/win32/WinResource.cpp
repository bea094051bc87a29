/*
 * Keeps the resources of the program, of modules made at run time and of loaded libraries in one
 * locked registry, and answers the Windows resource calls from it. Registration calls fill a
 * module with strings, a version and raw resources; lookups turn a type and name into keys, choose
 * a language and hand out a numeric handle, which SizeofResource and LoadResource resolve again
 * under the lock. Bitmap loading runs on top of those public calls and checks the bytes before
 * use. The lock is not recursive, so the program's file name, whose query takes it too, must be
 * fetched before locking. Data pointers stay usable after the lock is released, but not after
 * their module is removed.
 */
#include "platform/win32/WinResource.h"

#include "platform/win32/LibraryResources.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// A resource type or name: a number, or a text kept in lower case (compared without case).
struct ResourceKey {
    // Says which of the two fields below counts: id when true, text when false.
    bool number = false;
    WORD id = 0;
    std::string text;
    bool operator==(const ResourceKey& other) const
    {
        // A number never equals a text: the number 5 and the name "5" differ, while "#5" has
        // already become the number 5 in KeyOf.
        return number == other.number && (number ? id == other.id : text == other.text);
    }
};

// Held through a unique_ptr, so a Resource keeps its address while its module's list grows. The
// data pointer leads to one of four places: the copy below, memory of the registering caller, a
// library's block, or kNoBytes.
struct Resource {
    // Drawn from a counter that starts at 1, so it is not an address and 0 can mean "none". A
    // handle kept after its module is gone matches nothing registered later.
    ULONG_PTR handle = 0; // its HRSRC: never given to another resource
    ResourceKey type;
    ResourceKey name;
    LANGID language = 0;
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    // Must not be changed once data points into it, since a reallocation would leave that pointer
    // behind.
    std::vector<unsigned char> copy; // the bytes when the module keeps its own copy
};

// One set of resources, either the program's own or that of a handle in the registry's map. It
// owns its strings and copied bytes but not libraryBlock, which the library must keep valid until
// it is unregistered.
struct Module {
    std::uint64_t serial = 0; // never shared by two modules, even at one address
    std::string fileName;  // empty for the program module: its name comes from the file layer
    std::map<UINT, std::string> strings;
    // Tells a module without a version from one whose registered version is 0.0.0.0.
    bool hasVersion = false;
    lwplatform::ModuleVersion version{};
    std::vector<std::unique_ptr<Resource>> resources;
    // A loaded library's directory block, which holds all its resource data.
    const unsigned char* libraryBlock = nullptr;
    std::size_t libraryBlockSize = 0;
};

// The address of a resource of 0 bytes.
const unsigned char kNoBytes[1] = {0};

// Atomic because the language is read and set without the registry lock by SystemResourceLanguage
// and the test hook, while LookUp reads it with the lock held.
std::atomic<LANGID> g_systemLanguage{0x0409};

// Windows passes small integers in the pointer itself: a value whose bits above the low 16 are
// zero (0 to 65535) is a number and must not be dereferenced. Null counts as number 0 here, so
// callers that refuse null test for it first.
bool IsNumber(LPCSTR value)
{
    return (reinterpret_cast<ULONG_PTR>(value) >> 16) == 0;
}

// A number, "#123" (decimal, up to 65535) as the number 123, or a text.
ResourceKey KeyOf(LPCSTR value)
{
    ResourceKey key;
    if (IsNumber(value)) {
        key.number = true;
        key.id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(value));
        return key;
    }
    // The second test leaves a lone "#" as a text.
    if (value[0] == '#' && value[1]) {
        unsigned long id = 0;
        const char* p = value + 1;
        // The bound on id stops the loop before the value can overflow. "#65536" leaves it with
        // 65536 and "#12a" stops at the letter; both fail the test below and stay texts.
        while (*p >= '0' && *p <= '9' && id <= 0xFFFF)
            id = id * 10 + static_cast<unsigned long>(*p++ - '0');
        if (!*p && id <= 0xFFFF) {
            key.number = true;
            key.id = static_cast<WORD>(id);
            return key;
        }
    }
    key.text = value;
    // Changes ASCII letters only, so the bytes of UTF-8 characters stay as they are and names with
    // other letters still compare by exact case.
    for (char& c : key.text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// The version block handed out by GetFileVersionInfoA: a tag, the block's length, then the fixed
// file information (the root that VerQueryValueA answers).
constexpr char kVersionTag[4] = {'L', 'W', 'V', 'I'};
// Four bytes of tag and four of length; the fixed information starts at this offset.
constexpr DWORD kVersionHeader = 8;
// With the 52 bytes of VS_FIXEDFILEINFO this is 60, the size that GetFileVersionInfoSizeA reports
// and the least that GetFileVersionInfoA accepts.
constexpr DWORD kVersionBlockSize = kVersionHeader + sizeof(VS_FIXEDFILEINFO);

// The state shared by all calls here; the lock guards the modules and both counters. In the map, a
// module from CreateResourceModule is keyed by its own address and a library by the handle its
// caller supplied. The program module is not in the map, so erasing by handle cannot remove it.
struct RegistryWinResource {
    std::mutex lock;
    Module program;
    std::map<HINSTANCE, std::unique_ptr<Module>> created;
    ULONG_PTR nextResource = 1;
    // Starts at 1, which leaves serial 0 to the program module.
    std::uint64_t nextModule = 1;

    // The address serves as an identity to compare and is not read through. It is stable because
    // the registry is a single static object.
    HINSTANCE ProgramHandle() { return reinterpret_cast<HINSTANCE>(&program); }

    // Caller holds the lock.
    Module* Find(HINSTANCE handle)
    {
        // Null and the program's own handle mean the same module, so a caller may pass either.
        if (!handle || handle == ProgramHandle())
            return &program;
        const auto it = created.find(handle);
        return it == created.end() ? nullptr : it->second.get();
    }

    // The resource behind a handle, when it belongs to the module; caller holds the lock.
    Resource* FindResource(HINSTANCE handle, HRSRC resource)
    {
        Module* module = Find(handle);
        if (!module || !resource)
            return nullptr;
        // The search stays within the given module: a valid handle of another module is not found.
        for (auto& r : module->resources)
            if (reinterpret_cast<HRSRC>(r->handle) == resource)
                return r.get();
        return nullptr;
    }
};

RegistryWinResource& GetRegistry()
{
    // Built on first use, so a registration made while another file's static objects are
    // initialised finds it ready.
    static RegistryWinResource registry;
    return registry;
}

// Makes file names comparable: slashes become backslashes and ASCII letters lower case, so
// "C:/App/Main.EXE" becomes "c:\app\main.exe". Null gives an empty name.
std::string NormalizedName(const char* name)
{
    std::string out = name ? name : "";
    for (char& c : out) {
        if (c == '/')
            c = '\\';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Looks for backslashes only, so the name must have gone through NormalizedName first.
std::string BaseName(const std::string& normalized)
{
    const std::size_t slash = normalized.rfind('\\');
    return slash == std::string::npos ? normalized : normalized.substr(slash + 1);
}

// Takes the registry lock inside GetModuleFileNameOf, so calling it with the lock held would
// deadlock. The name stays empty when the file layer gives none.
std::string ProgramFileName()
{
    std::string name;
    lwplatform::GetModuleFileNameOf(nullptr, name);
    return name;
}

// The module whose file name equals fileName (case-insensitively); caller holds the lock.
Module* FindByFileName(RegistryWinResource& registry, const std::string& normalized, const std::string& programName)
{
    // A null file name arrives here as an empty one. Without this test it would match a module
    // that was created without a name.
    if (normalized.empty())
        return nullptr;
    // The whole normalized path must match; unlike GetModuleHandleA, a bare file name does not
    // find a module stored with its folder.
    for (auto& [handle, module] : registry.created)
        if (NormalizedName(module->fileName.c_str()) == normalized)
            return module.get();
    if (!programName.empty() && NormalizedName(programName.c_str()) == normalized)
        return &registry.program;
    return nullptr;
}

// Decodes one line's text part; false on a bad escape, a NUL byte or an empty text.
bool DecodeText(const char* begin, const char* end, std::string& out)
{
    out.clear();
    for (const char* p = begin; p < end; ++p) {
        if (*p == '\0')
            return false;
        if (*p != '\\') {
            out += *p;
            continue;
        }
        // A backslash as the last character has nothing to escape, and stepping first keeps the
        // switch from reading at end.
        if (++p == end)
            return false;
        switch (*p) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        default: return false;
        }
    }
    return !out.empty();
}

// Reads decimal digits and leaves p on the first character after them, for the caller to check the
// separator. Fails without a digit or above 65535; leading zeros are accepted, so "007" is 7.
bool ParseId(const char*& p, const char* end, UINT& id)
{
    const char* start = p;
    unsigned long value = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        value = value * 10 + static_cast<unsigned long>(*p - '0');
        // Tested after each digit, so the value cannot grow far enough to overflow.
        if (value > 0xFFFF)
            return false;
        ++p;
    }
    id = static_cast<UINT>(value);
    return p != start;
}

// The best resource of a type and name for a language; any language when `exact` is false (the
// order of FindResourceA). Caller holds the lock; sets the error when nothing is found.
Resource* LookUp(Module& module, LPCSTR type, LPCSTR name, LANGID language, bool exact)
{
    if (!type || !name) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const ResourceKey typeKey = KeyOf(type);
    const ResourceKey nameKey = KeyOf(name);
    // Separates the two errors below: a type the module lacks altogether, and a type that is there
    // without this name.
    bool typeSeen = false;
    std::vector<Resource*> found;
    for (auto& r : module.resources) {
        if (!(r->type == typeKey))
            continue;
        typeSeen = true;
        if (r->name == nameKey)
            found.push_back(r.get());
    }
    if (found.empty()) {
        SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    auto first = [&](auto&& matches) -> Resource* {
        for (Resource* r : found)
            if (matches(r->language))
                return r;
        return nullptr;
    };
    if (exact) {
        if (Resource* r = first([&](LANGID l) { return l == language; }))
            return r;
        SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
        return nullptr;
    }
    // The order is neutral, the exact system language, the same primary language, then the first
    // registered. With system language 0x0409 and resources in 0x0407 and 0x0809, the first two
    // steps find nothing; the third takes 0x0809, whose primary part is 0x09 as well.
    const LANGID system = g_systemLanguage.load();
    if (Resource* r = first([](LANGID l) { return PRIMARYLANGID(l) == LANG_NEUTRAL; }))
        return r;
    if (Resource* r = first([&](LANGID l) { return l == system; }))
        return r;
    if (Resource* r = first([&](LANGID l) { return PRIMARYLANGID(l) == PRIMARYLANGID(system); }))
        return r;
    return found.front();
}

// Returns the numeric handle rather than the Resource pointer, because the pointer may be used
// only under the lock, which ends with this call.
HRSRC LookUpResource(HMODULE module, LPCSTR type, LPCSTR name, LANGID language, bool exact)
{
    RegistryWinResource& registry = GetRegistry();
    std::lock_guard guard(registry.lock);
    Module* found = registry.Find(module);
    if (!found) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const Resource* resource = LookUp(*found, type, name, language, exact);
    return resource ? reinterpret_cast<HRSRC>(resource->handle) : nullptr;
}

} // namespace

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    RegistryWinResource& registry = GetRegistry();
    if (!moduleName)
        return registry.ProgramHandle();
    const std::string wanted = NormalizedName(moduleName);
    // Fetched before the lock below, which ProgramFileName takes itself.
    const std::string programName = ProgramFileName();
    std::lock_guard guard(registry.lock);
    for (auto& [handle, module] : registry.created) {
        const std::string name = NormalizedName(module->fileName.c_str());
        // A wanted name without a folder matches a module in any folder; one with a folder must
        // equal the stored name in full.
        if (name == wanted || BaseName(name) == wanted)
            return handle;
    }
    const std::string program = NormalizedName(programName.c_str());
    if (!program.empty() && (program == wanted || BaseName(program) == wanted))
        return registry.ProgramHandle();
    // Asked last, so registered modules win over the loader's list. The registry lock is still
    // held here, so this call must not come back into a function that takes it.
    if (HMODULE library = lwplatform::LoadedLibraryHandle(moduleName))
        return library;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

// Works on a snapshot of the names, each listed once however many languages it has. The callback
// runs without the lock, so it may itself find and load resources.
BOOL EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA callback, LONG_PTR param)
{
    if (!type || !callback) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RegistryWinResource& registry = GetRegistry();
    std::vector<ResourceKey> names;
    std::uint64_t serial = 0;
    {
        std::lock_guard guard(registry.lock);
        const Module* found = registry.Find(module);
        if (!found) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return FALSE;
        }
        // Remembered to recognise the module after each callback: one destroyed and another
        // created at the same address would have the same handle but a different serial.
        serial = found->serial;
        const ResourceKey typeKey = KeyOf(type);
        for (const auto& r : found->resources)
            if (r->type == typeKey && std::find(names.begin(), names.end(), r->name) == names.end())
                names.push_back(r->name);
    }
    if (names.empty()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    // Keys are kept in lower case, but callbacks receive names in upper case. This must precede
    // the sort, which orders the texts as they are passed.
    for (ResourceKey& name : names)
        for (char& c : name.text)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
    // Texts come first in byte order, then numbers ascending: 10, "B", 2, "A" is passed as "A",
    // "B", 2, 10.
    std::sort(names.begin(), names.end(), [](const ResourceKey& a, const ResourceKey& b) {
        if (a.number != b.number)
            return !a.number;
        return a.number ? a.id < b.id : a.text < b.text;
    });
    for (ResourceKey& name : names) {
        // A number travels in the pointer value itself. A text points into the local snapshot, so
        // the callback must copy what it wants to keep.
        LPSTR passed = name.number ? reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(name.id)) : name.text.data();
        if (!callback(module, type, passed, param)) {
            SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
            return FALSE;
        }
        // Runs after the last callback too, so a module removed during that one also makes the
        // enumeration fail.
        std::lock_guard guard(registry.lock);
        const Module* still = registry.Find(module);
        if (!still || still->serial != serial) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return FALSE;
        }
    }
    return TRUE;
}

// Returns the number of bytes copied, without the terminating zero. An unknown module, a missing
// id and an empty text all give 0 and an empty buffer.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return 0;
    buffer[0] = '\0';
    RegistryWinResource& registry = GetRegistry();
    std::lock_guard guard(registry.lock);
    const Module* found = registry.Find(module);
    if (!found)
        return 0;
    const auto it = found->strings.find(id);
    if (it == found->strings.end())
        return 0;
    const std::string& text = it->second;
    // One byte is kept for the terminating zero. For "a" followed by a two-byte character and a
    // buffer of 3, count starts at 2, text[2] is a continuation byte, and the loop below steps
    // back to 1, leaving just "a".
    std::size_t count = std::min(text.size(), static_cast<std::size_t>(bufferSize - 1));
    // A cut text ends before a partial UTF-8 sequence, never inside it.
    if (count < text.size())
        while (count > 0 && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80)
            --count;
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

// Gives 0 for a null or unknown name and for a module without a version; the last error is not set
// here.
DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle)
{
    if (handle)
        *handle = 0;
    RegistryWinResource& registry = GetRegistry();
    const std::string programName = ProgramFileName();
    std::lock_guard guard(registry.lock);
    const Module* module = FindByFileName(registry, NormalizedName(fileName), programName);
    return module && module->hasVersion ? kVersionBlockSize : 0;
}

BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD /*handle*/, DWORD length, LPVOID data)
{
    if (!data || length < kVersionBlockSize)
        return FALSE;
    RegistryWinResource& registry = GetRegistry();
    const std::string programName = ProgramFileName();
    std::lock_guard guard(registry.lock);
    const Module* module = FindByFileName(registry, NormalizedName(fileName), programName);
    if (!module || !module->hasVersion)
        return FALSE;
    const lwplatform::ModuleVersion& v = module->version;
    VS_FIXEDFILEINFO info{};
    info.dwSignature = VS_FFI_SIGNATURE;
    info.dwStrucVersion = VS_FFI_STRUCVERSION;
    info.dwFileVersionMS = (static_cast<DWORD>(v.major) << 16) | v.minor;
    info.dwFileVersionLS = (static_cast<DWORD>(v.patch) << 16) | v.build;
    info.dwProductVersionMS = info.dwFileVersionMS;
    info.dwProductVersionLS = info.dwFileVersionLS;
    info.dwFileOS = VOS__WINDOWS32;
    info.dwFileType = VFT_APP;
    auto* bytes = static_cast<unsigned char*>(data);
    std::memcpy(bytes, kVersionTag, sizeof kVersionTag);
    // The length goes right behind the tag, where VerQueryValueA reads it back.
    std::memcpy(bytes + 4, &kVersionBlockSize, sizeof kVersionBlockSize);
    std::memcpy(bytes + kVersionHeader, &info, sizeof info);
    return TRUE;
}

// Answers the root block "\" and no other path. The result points into the caller's block, so it
// is valid as long as that block is.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* value, PUINT valueLength)
{
    if (!block || !subBlock || !value)
        return FALSE;
    const auto* bytes = static_cast<const unsigned char*>(block);
    DWORD size = 0;
    std::memcpy(&size, bytes + 4, sizeof size);
    if (std::memcmp(bytes, kVersionTag, sizeof kVersionTag) != 0 || size < kVersionBlockSize)
        return FALSE;
    if (std::strcmp(subBlock, "\\") != 0)
        return FALSE;
    *value = const_cast<unsigned char*>(bytes + kVersionHeader);
    if (valueLength)
        *valueLength = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type)
{
    // The public call takes the name before the type, the inner one the type before the name. The
    // language 0 is not used when exact is false.
    return LookUpResource(module, type, name, 0, false);
}

HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language)
{
    return LookUpResource(module, type, name, language, true);
}

// An empty resource gives 0 as well; a handle that was not found is told apart by the error being
// set.
DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    RegistryWinResource& registry = GetRegistry();
    std::lock_guard guard(registry.lock);
    const Resource* r = registry.FindResource(module, resource);
    if (!r) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(r->size);
}

// The returned handle is the address of the data itself, nothing is allocated. The bytes may lie
// in constant memory, so they must not be written to, and they last no longer than the module's
// registration.
HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    RegistryWinResource& registry = GetRegistry();
    std::lock_guard guard(registry.lock);
    const Resource* r = registry.FindResource(module, resource);
    if (!r) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return reinterpret_cast<HGLOBAL>(const_cast<unsigned char*>(r->data));
}

// LoadResource has already given the address. Null passes through, so a failed load shows up as a
// null pointer here.
LPVOID LockResource(HGLOBAL data)
{
    return data;
}

// There is nothing to release: the memory belongs to the module or its provider.
BOOL FreeResource(HGLOBAL)
{
    return FALSE;
}

namespace {

// The system colour for one of the three greys of 3-D bitmaps; nullopt for any other colour.
std::optional<COLORREF> Map3DColor(int r, int g, int b)
{
    if (r != g || g != b)
        return std::nullopt;
    switch (r) {
    case 128: return GetSysColor(COLOR_3DSHADOW);
    case 192: return GetSysColor(COLOR_3DFACE);
    case 223: return GetSysColor(COLOR_3DLIGHT);
    default: return std::nullopt;
    }
}

// The 3-D greys of a checked DIB (header, colour table and pixels in `dib`) mapped in place.
void Map3DColors(unsigned char* dib, std::size_t headerBytes, std::size_t imageBytes)
{
    BITMAPINFOHEADER header{};
    std::memcpy(&header, dib, sizeof header);
    // Up to 8 bits per pixel the pixels are indexes into the colour table, so changing the table
    // recolours the image and the pixels stay untouched.
    if (header.biBitCount <= 8) {
        for (std::size_t at = header.biSize; at + 4 <= headerBytes; at += 4)
            if (auto c = Map3DColor(dib[at + 2], dib[at + 1], dib[at])) {
                // Table entries and pixels store blue first, then green and red; the fourth byte
                // of an entry is left alone.
                dib[at] = GetBValue(*c);
                dib[at + 1] = GetGValue(*c);
                dib[at + 2] = GetRValue(*c);
            }
        return;
    }
    // Other formats are left unmapped. The width test also matters for the loops below, where a
    // negative width would turn into a huge unsigned count.
    if (header.biCompression != BI_RGB || (header.biBitCount != 24 && header.biBitCount != 32) || header.biWidth <= 0)
        return;
    const std::size_t bytesPerPixel = header.biBitCount / 8u;
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 * 4
    // = 16 bytes for 15 bytes of pixels.
    const std::size_t stride = (static_cast<std::size_t>(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    // A negative height marks a top-down image. Widening before abs keeps the smallest 32-bit
    // value defined.
    const std::size_t rows = static_cast<std::size_t>(std::abs(static_cast<long long>(header.biHeight)));
    unsigned char* pixels = dib + headerBytes;
    for (std::size_t row = 0; row < rows && (row + 1) * stride <= imageBytes; ++row)
        for (std::size_t x = 0; x < static_cast<std::size_t>(header.biWidth); ++x) {
            unsigned char* p = pixels + row * stride + x * bytesPerPixel;
            if (auto c = Map3DColor(p[2], p[1], p[0])) {
                p[0] = GetBValue(*c);
                p[1] = GetGValue(*c);
                p[2] = GetRValue(*c);
            }
        }
}

HBITMAP LoadBitmapResource(HINSTANCE module, LPCSTR name, bool map3D)
{
    lwplatform::BitmapResourceDib dib;
    if (!lwplatform::FindBitmapResourceDib(module, name, dib))
        return nullptr;
    // Pixels are read byte by byte, so they stay where they are unless their colours change.
    std::vector<std::uint32_t> mapped;
    const BITMAPINFO* info = dib.Info();
    const unsigned char* pixels = dib.pixels;
    if (map3D) {
        // Rounded up to 32-bit words, which align the header for use as BITMAPINFO: 1074 bytes
        // take 269 words. The vector must live until CreateDIBitmap has read from it.
        mapped.resize((dib.headerBytes + dib.pixelBytes + 3) / 4);
        auto* bytes = reinterpret_cast<unsigned char*>(mapped.data());
        std::memcpy(bytes, dib.header.data(), dib.headerBytes);
        std::memcpy(bytes + dib.headerBytes, dib.pixels, dib.pixelBytes);
        Map3DColors(bytes, dib.headerBytes, dib.pixelBytes);
        info = reinterpret_cast<const BITMAPINFO*>(bytes);
        pixels = bytes + dib.headerBytes;
    }
    return CreateDIBitmap(nullptr, &info->bmiHeader, CBM_INIT, pixels, info, DIB_RGB_COLORS);
}

} // namespace

HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name)
{
    return LoadBitmapResource(module, name, false);
}

HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    // Supports bitmaps at their own size only; a request to scale or for an icon or cursor fails.
    // Of the flags, only LR_LOADMAP3DCOLORS is looked at.
    if (type != IMAGE_BITMAP || cx != 0 || cy != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadBitmapResource(module, name, (flags & LR_LOADMAP3DCOLORS) != 0);
}

namespace lwplatform {

// Fills dib on success only. The header is copied, but the pixels still point into the resource,
// so the module must stay registered while dib is in use.
bool FindBitmapResourceDib(HINSTANCE module, LPCSTR name, BitmapResourceDib& dib)
{
    HRSRC found = FindResourceA(module, name, RT_BITMAP);
    if (!found)
        return false;
    // Each of these calls takes the lock anew. If the module disappears in between, the size is 0
    // or the pointer null, and the test below refuses it.
    const std::size_t size = SizeofResource(module, found);
    const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(module, found)));
    // The header and the pixels are checked against what the resource holds before any pixel is
    // read.
    BITMAPINFOHEADER info{};
    std::size_t headerBytes = 0;
    std::size_t imageBytes = 0;
    if (!bytes || size < sizeof info) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return false;
    }
    std::memcpy(&info, bytes, sizeof info);
    // The header is compared first so that the subtraction cannot wrap. With 100 bytes and a
    // header of 40, an image of 61 is refused because only 60 remain.
    if (!DibSizes(&info, DIB_RGB_COLORS, &headerBytes, &imageBytes) || headerBytes > size ||
        imageBytes > size - headerBytes) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return false;
    }
    // Counted in units of four bytes, rounded up and zero-filled, so a header that is no multiple
    // of four still fits.
    dib.header.assign((headerBytes + 3) / 4, 0);
    std::memcpy(dib.header.data(), bytes, headerBytes);
    dib.headerBytes = headerBytes;
    dib.pixels = bytes + headerBytes;
    dib.pixelBytes = imageBytes;
    return true;
}

// Registers an empty module whose handle is its own address. A null file name becomes an empty
// one; the name is not checked against other modules.
HINSTANCE CreateResourceModule(const char* fileName)
{
    auto module = std::make_unique<Module>();
    module->fileName = fileName ? fileName : "";
    RegistryWinResource& registry = GetRegistry();
    std::lock_guard guard(registry.lock);
    module->serial = registry.nextModule++;
    // Must be read before the move below, which empties the pointer.
    const HINSTANCE handle = reinterpret_cast<HINSTANCE>(module.get());
    registry.created.emplace(handle, std::move(module));
    return handle;
}

// Frees the module's strings and copied data, so pointers from LoadResource into those copies end
// here. An unknown handle or the program's does nothing.
void DestroyResourceModule(HINSTANCE module)
{
    RegistryWinResource& registry = GetRegistry();
    std::lock_guard guard(registry.lock);
    registry.created.erase(module);
}

bool RegisterStringTable(HINSTANCE module, const StringResource* entries, std::size_t count)
{
    RegistryWinResource& registry = GetRegistry();
    std::lock_guard guard(registry.lock);
    Module* found = registry.Find(module);
    if (!found || (!entries && count))
        return false;
    // The first text for an id stays: a repeated id is ignored and the call still returns true. A
    // null text is stored as an empty one.
    for (std::size_t i = 0; i < count; ++i)
        found->strings.emplace(entries[i].id, entries[i].text ? entries[i].text : "");
    return true;
}

// Reads lines of a decimal id, a tab and an escaped text, skipping empty lines and those starting
// with "#". Returns the number of rejected lines, or -1 for an unknown module; valid lines are
// registered even when others are rejected.
int RegisterStringTableText(HINSTANCE module, const char* text, std::size_t length)
{
    RegistryWinResource& registry = GetRegistry();
    std::lock_guard guard(registry.lock);
    Module* found = registry.Find(module);
    if (!found)
        return -1;
    if (!text)
        return 0;
    int rejected = 0;
    const char* const end = text + length;
    std::string decoded;
    for (const char* line = text; line < end;) {
        const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
        const char* next = lineEnd ? lineEnd + 1 : end;
        if (!lineEnd)
            lineEnd = end;
        // Accepts CR LF line ends; the first test keeps lineEnd[-1] inside the line.
        if (lineEnd > line && lineEnd[-1] == '\r')
            --lineEnd;
        const char* p = line;
        // Moved on before the checks, so that every continue below goes to the next line.
        line = next;
        if (p == lineEnd || *p == '#')
            continue;
        UINT id = 0;
        // The order matters: ParseId moves p past the digits, and the end is tested before *p is
        // read. "70000" is out of range, "5 x" lacks the tab, and "5" with a tab but no text fails
        // in DecodeText.
        if (!ParseId(p, lineEnd, id) || p == lineEnd || *p != '\t' || !DecodeText(p + 1, lineEnd, decoded)) {
            ++rejected;
            continue;
        }
        if (!found->strings.emplace(id, decoded).second)
            ++rejected;  // a second entry for an id
    }
    return rejected;
}

bool RegisterVersion(HINSTANCE module, const ModuleVersion& version)
{
    RegistryWinResource& registry = GetRegistry();
    std::lock_guard guard(registry.lock);
    Module* found = registry.Find(module);
    if (!found)
        return false;
    // A later registration replaces the earlier version, unlike strings and resources, where the
    // first stays.
    found->version = version;
    found->hasVersion = true;
    return true;
}

// Refuses a second resource of the same type, name and language, where "#5" equals the number 5
// and the case of ASCII letters does not matter. Unless the data is copied, the caller must keep
// it valid while the module is registered.
bool RegisterResource(HINSTANCE module, LPCSTR type, LPCSTR name, LANGID language, const void* data,
                      std::size_t size, ResourceData keep)
{
    if (!type || !name || (!data && size))
        return false;
    // Built before locking, so copying a large resource does not hold up other threads.
    auto resource = std::make_unique<Resource>();
    resource->type = KeyOf(type);
    resource->name = KeyOf(name);
    resource->language = language;
    resource->size = size;
    if (keep == ResourceData::Copied) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        resource->copy.assign(bytes, bytes + size);
        resource->data = resource->copy.empty() ? kNoBytes : resource->copy.data();
    } else {
        resource->data = size ? static_cast<const unsigned char*>(data) : kNoBytes;
    }
    RegistryWinResource& registry = GetRegistry();
    std::lock_guard guard(registry.lock);
    Module* found = registry.Find(module);
    if (!found)
        return false;
    for (const auto& r : found->resources)
        if (r->type == resource->type && r->name == resource->name && r->language == language)
            return false;
    resource->handle = registry.nextResource++;
    found->resources.push_back(std::move(resource));
    return true;
}

// Registers a library's parsed directory under the loader's handle, without copying the data:
// bytes must stay valid until UnregisterLibraryResources. Fails for a null handle, a block that
// does not parse, or a handle already registered.
bool RegisterLibraryResources(HMODULE library, const std::string& fileName, const unsigned char* bytes,
                              std::size_t size)
{
    std::vector<LibraryResourceEntry> entries;
    if (!library || !ParseLibraryResources(bytes, size, entries))
        return false;
    auto module = std::make_unique<Module>();
    module->fileName = fileName;
    module->libraryBlock = bytes;
    module->libraryBlockSize = size;
    for (const LibraryResourceEntry& entry : entries) {
        auto resource = std::make_unique<Resource>();
        resource->type = entry.type.isNumber ? KeyOf(MAKEINTRESOURCEA(entry.type.number)) : KeyOf(entry.type.text.c_str());
        resource->name = entry.name.isNumber ? KeyOf(MAKEINTRESOURCEA(entry.name.number)) : KeyOf(entry.name.text.c_str());
        resource->language = entry.language;
        resource->size = entry.size;
        resource->data = entry.size ? bytes + entry.offset : kNoBytes;
        // A repeated type, name and language is dropped silently and the first entry stays; the
        // library still registers.
        bool twice = false;
        for (const auto& r : module->resources)
            twice = twice || (r->type == resource->type && r->name == resource->name && r->language == resource->language);
        if (!twice)
            module->resources.push_back(std::move(resource));
    }
    RegistryWinResource& registry = GetRegistry();
    std::lock_guard guard(registry.lock);
    if (registry.created.count(library))
        return false;
    // Serial and handles come from counters shared by all modules, so they are drawn under the
    // lock, once the registration can no longer be refused.
    module->serial = registry.nextModule++;
    for (auto& r : module->resources)
        r->handle = registry.nextResource++;
    registry.created.emplace(library, std::move(module));
    return true;
}

// True for library modules only; otherwise start and size are left as they were.
bool LibraryResourceBlock(HMODULE library, const unsigned char** start, std::size_t* size)
{
    RegistryWinResource& registry = GetRegistry();
    std::lock_guard guard(registry.lock);
    const auto it = registry.created.find(library);
    if (it == registry.created.end() || !it->second->libraryBlock)
        return false;
    *start = it->second->libraryBlock;
    *size = it->second->libraryBlockSize;
    return true;
}

// Drops the entry but does not free the block, which is not owned here. Call it before the block
// becomes invalid, since lookups would otherwise still hand out addresses inside it.
void UnregisterLibraryResources(HMODULE library)
{
    RegistryWinResource& registry = GetRegistry();
    std::lock_guard guard(registry.lock);
    registry.created.erase(library);
}

bool FindResourceBlock(const void* address, const unsigned char** start, std::size_t* size)
{
    const auto* p = static_cast<const unsigned char*>(address);
    // Tested first because the range search below cannot match an empty resource: no address is
    // both at or after its start and before its end.
    if (p == kNoBytes) {
        *start = kNoBytes;
        *size = 0;
        return true;
    }
    RegistryWinResource& registry = GetRegistry();
    std::lock_guard guard(registry.lock);
    auto search = [&](const Module& module) {
        for (const auto& r : module.resources) {
            // The end is exclusive: for data at 1000 with 20 bytes, 1019 belongs to the resource
            // and 1020 does not.
            if (p < r->data || p >= r->data + r->size)
                continue;
            *start = r->data;
            *size = r->size;
            return true;
        }
        return false;
    };
    if (search(registry.program))
        return true;
    for (const auto& [handle, module] : registry.created)
        if (search(*module))
            return true;
    return false;
}

LANGID SystemResourceLanguage()
{
    return g_systemLanguage.load();
}

namespace test {
// Affects later lookups only; handles already given out keep the language they were chosen for.
void SetSystemResourceLanguage(LANGID language)
{
    g_systemLanguage.store(language);
}
} // namespace test

bool GetModuleFileNameOf(HINSTANCE module, std::string& fileName)
{
    RegistryWinResource& registry = GetRegistry();
    {
        // The lock ends with this block, so the file layer is asked below without holding it.
        std::lock_guard guard(registry.lock);
        Module* found = registry.Find(module);
        if (!found)
            return false;
        if (found != &registry.program) {
            fileName = found->fileName;
            return true;
        }
    }
    // The program's own file name is the file layer's answer.
    char buffer[MAX_PATH * 2];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    // A length that fills the buffer may mean a cut name, so it counts as a failure rather than
    // giving a wrong path; fileName is then left unchanged.
    if (length == 0 || length >= sizeof buffer - 1)
        return false;
    fileName.assign(buffer, length);
    return true;
}

} // namespace lwplatform
