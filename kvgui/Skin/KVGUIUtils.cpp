/*
 * Creates and deletes the library's shared objects and keeps two caches, one of parsed INI readers
 * and one of template files, beside small helpers for system functions, numbers, memory,
 * rectangles and dialogs. The shared state lives in file-level pointers that the CKVGUIUtils
 * constructor fills and its destructor empties, so the cache functions test their pointer first. A
 * request for a reader looks up the path, loads the file on a miss and trims the cache before the
 * new entry goes in. Pins keep readers alive, while user counts track the holders of template
 * files. Nothing here takes a lock, so the callers must not run these functions at the same time.
 */
#include "kvgui/Skin/KVGUIUtils.h"

#include "kvgui/Skin/KVControlTemplateCacheEntry.h"
#include "kvgui/Skin/KVDLL.h"
#include "kvgui/Skin/KVDialogUtilities.h"
#include "kvgui/Skin/KVIniFileReader.h"
#include "kvgui/Skin/KVStringAndIntTable.h"
#include "kvgui/Skin/KVTextException.h"
#include "kvgui/Skin/KVTimerObject.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinSystem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

CKVStringAndIntTable* g_pKVFlagTable = nullptr;
CKV_DIBList* g_pKVDIBList = nullptr;
CKVTimerObject* g_pKVTimerObject = nullptr;

namespace {

// Bytes counted for each reserved entry of the reader cache list.
constexpr std::uint64_t kBytesPerCacheSlot = 40;

struct IniReaderCacheEntry {
    std::string path;
    std::shared_ptr<CKVIniFileReader> reader;
    // Performance counter ticks of the last request. Only their order matters: the smallest value
    // is trimmed first.
    LONGLONG lastUse = 0;
    int pins = 0;
};

// A pinned reader whose path was reloaded: it lives until its last pin is released.
struct RetiredReader {
    std::shared_ptr<CKVIniFileReader> reader;
    int pins = 0;
};

struct ReaderCache {
    std::vector<IniReaderCacheEntry> entries;
    std::vector<RetiredReader> retired;
    std::uint32_t limit = kIniReaderCacheDefaultLimit;
};

struct TemplateFileCacheRecord {
    std::string fileName;
    std::string folder;
    std::unique_ptr<CKVControlTemplateCacheEntry> entry;
    // A fresh record starts at 0, so being cached does not itself count as a use.
    int users = 0;
};

// Failed also covers the time after shut-down, so the DLL is not loaded again until a new
// CKVGUIUtils sets NotTried.
enum class LoadState { NotTried, Loaded, Failed };

ReaderCache* g_readerCache = nullptr;
std::vector<TemplateFileCacheRecord>* g_templateCache = nullptr;
LoadState g_msimgState = LoadState::NotTried;
CKVDLL* g_msimg = nullptr;
AlphaBlendProc g_alphaBlend = nullptr;
TransparentBltProc g_transparentBlt = nullptr;
int g_versionClass = 0;
bool g_versionRead = false;
UINT g_doDropMessage = 0;
UINT g_queryDropMessage = 0;

LONGLONG Now()
{
    LARGE_INTEGER counter;
    counter.QuadPart = 0;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

void LoadMsimg()
{
    if (g_msimgState != LoadState::NotTried)
        return;
    g_msimg = new CKVDLL("Msimg32.dll");
    if (!g_msimg->GetModule()) {
        delete g_msimg;
        g_msimg = nullptr;
        g_alphaBlend = nullptr;
        g_transparentBlt = nullptr;
        g_msimgState = LoadState::Failed;
        return;
    }
    // A missing export leaves its pointer null while the state still becomes Loaded, so one getter
    // can return null and the other a function.
    g_transparentBlt = reinterpret_cast<TransparentBltProc>(g_msimg->GetProcAddress("TransparentBlt"));
    g_alphaBlend = reinterpret_cast<AlphaBlendProc>(g_msimg->GetProcAddress("AlphaBlend"));
    g_msimgState = LoadState::Loaded;
}

void FreeMsimg()
{
    delete g_msimg;
    g_msimg = nullptr;
    g_alphaBlend = nullptr;
    g_transparentBlt = nullptr;
    g_msimgState = LoadState::Failed;
}

// The result points into the entries vector and holds only until an entry is added or removed.
IniReaderCacheEntry* FindEntry(const char* path)
{
    for (IniReaderCacheEntry& entry : g_readerCache->entries)
        if (strcasecmp(entry.path.c_str(), path) == 0)
            return &entry;
    return nullptr;
}

// Drops a cache entry; a pinned reader moves to the retired readers.
void DropEntry(IniReaderCacheEntry* entry)
{
    // Copying the shared pointer first keeps the reader alive when the erase below destroys the
    // entry's own reference.
    if (entry->pins > 0)
        g_readerCache->retired.push_back({entry->reader, entry->pins});
    // The index comes from the address, so the entry must be an element of this vector, not a
    // copy.
    const auto index = entry - g_readerCache->entries.data();
    g_readerCache->entries.erase(g_readerCache->entries.begin() + index);
}

// Releasing with no pins left changes nothing and still returns true, so the count never drops
// below zero.
bool ChangePins(int* pins, bool pinned)
{
    if (pinned)
        ++*pins;
    else if (*pins > 0)
        --*pins;
    return true;
}

} // namespace

// Shared objects that already exist are kept, because each is created only while its pointer is
// null.
CKVGUIUtils::CKVGUIUtils()
{
    // Each start of the library loads Msimg32.dll and reads the Windows version afresh.
    if (!g_msimg)
        g_msimgState = LoadState::NotTried;
    g_versionRead = false;
    RegisterKVDropMessages();
    if (!g_templateCache)
        g_templateCache = new std::vector<TemplateFileCacheRecord>;
    if (!g_readerCache) {
        g_readerCache = new ReaderCache;
        SetIniReaderCacheLimit(kIniReaderCacheDefaultLimit);
    }
    if (!g_pKVFlagTable)
        g_pKVFlagTable = new CKVStringAndIntTable;
    if (!g_pKVDIBList)
        g_pKVDIBList = new CKV_DIBList;
    if (!g_pKVTimerObject) {
        // A timer object that cannot be created does not stop the start; the pointer stays null.
        try {
            g_pKVTimerObject = new CKVTimerObject;
        } catch (const CKVTextException&) {
            g_pKVTimerObject = nullptr;
        }
    }
}

CKVGUIUtils::~CKVGUIUtils()
{
    FreeMsimg();
    delete g_pKVDIBList;
    g_pKVDIBList = nullptr;
    delete g_pKVFlagTable;
    g_pKVFlagTable = nullptr;
    if (g_templateCache) {
        // Entries unpin their readers while the reader cache still exists.
        g_templateCache->clear();
        delete g_templateCache;
        g_templateCache = nullptr;
    }
    delete g_readerCache;
    g_readerCache = nullptr;
    delete g_pKVTimerObject;
    g_pKVTimerObject = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Reader cache

CKVIniFileReader* GetIniFileReader(const char* path, bool reload)
{
    if (!g_readerCache || !path)
        return nullptr;
    if (IniReaderCacheEntry* entry = FindEntry(path)) {
        if (!reload) {
            entry->lastUse = Now();
            return entry->reader.get();
        }
        // The old entry goes before the file is read, so if the load below fails the path has no
        // entry left.
        DropEntry(entry);
    }
    auto reader = std::make_shared<CKVIniFileReader>();
    if (!reader->LoadFile(path))
        return nullptr;
    const std::uint32_t limit = g_readerCache->limit;
    // Trimming comes before the new reader is added, so that reader cannot be a victim, but the
    // cache may stand above its limit until a later load. With the default limit of 524288 the
    // target is 419430.
    if (GetIniReaderCacheSize() > limit)
        TrimIniReaderCache(static_cast<std::uint32_t>(limit * 0.8));
    g_readerCache->entries.push_back({path, reader, Now(), 0});
    return reader.get();
}

bool SetIniReaderKeep(const CKVIniFileReader* reader, bool pinned)
{
    if (!g_readerCache || !reader)
        return false;
    // Readers are matched by address, first among the live entries and then among the retired
    // ones, so holders pass the same pointer after a reload.
    for (IniReaderCacheEntry& entry : g_readerCache->entries)
        if (entry.reader.get() == reader)
            return ChangePins(&entry.pins, pinned);
    auto& retired = g_readerCache->retired;
    for (auto it = retired.begin(); it != retired.end(); ++it) {
        if (it->reader.get() != reader)
            continue;
        ChangePins(&it->pins, pinned);
        // The retired list held the cache's last reference, so erasing the record lets the reader
        // go. It also invalidates the iterator, which is why the function returns at once.
        if (it->pins == 0)
            retired.erase(it);
        return true;
    }
    return false;
}

std::uint32_t GetIniReaderCacheSize()
{
    // Without a cache the answer is the largest value, not 0.
    if (!g_readerCache)
        return std::numeric_limits<std::uint32_t>::max();
    // Reserved slots count, not used ones: a capacity of 4 adds 160 bytes even with one reader.
    // The sum is kept in 64 bits and capped on return.
    std::uint64_t bytes = g_readerCache->entries.capacity() * kBytesPerCacheSlot;
    for (const IniReaderCacheEntry& entry : g_readerCache->entries)
        bytes += entry.reader->EstimateSize();
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, std::numeric_limits<std::uint32_t>::max()));
}

bool SetIniReaderCacheLimit(std::uint32_t bytes)
{
    if (!g_readerCache || bytes < kIniReaderCacheDefaultLimit)
        return false;
    if (bytes > GetIniReaderCacheSize()) {
        g_readerCache->limit = bytes;
        return true;
    }
    // The product is taken in 64 bits because four times the value overflows 32 bits from
    // 1073741824 on.
    return TrimIniReaderCache(static_cast<std::uint32_t>(static_cast<std::uint64_t>(bytes) * 4 / 5));
}

bool TrimIniReaderCache(std::uint32_t targetBytes)
{
    if (!g_readerCache)
        return false;
    const std::uint64_t estimate = GetIniReaderCacheSize();
    auto& entries = g_readerCache->entries;
    // A single reader is never trimmed, however large it is.
    if (targetBytes >= estimate || entries.size() < 2)
        return false;
    // The copies share the readers with the cache, so nothing is destroyed while the choice is
    // made.
    std::vector<IniReaderCacheEntry> ordered = entries;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const IniReaderCacheEntry& a, const IniReaderCacheEntry& b) { return a.lastUse < b.lastUse; });
    std::vector<IniReaderCacheEntry> kept;
    std::uint64_t freed = 0;
    for (IniReaderCacheEntry& entry : ordered) {
        // Goes from the least recently used reader on and stops freeing once the target is met.
        // With an estimate of 1000, a target of 800 and unpinned readers of 150, 100 and 300, the
        // first two go (850, then 750) and the third stays. Pinned readers stay even if the target
        // is then missed.
        if (estimate - freed <= targetBytes || entry.pins > 0) {
            kept.push_back(std::move(entry));
            continue;
        }
        freed += entry.reader->EstimateSize();
    }
    // The kept entries return in order of last use; the others disappear with the ordered copy at
    // the end of the function.
    entries.clear();
    for (IniReaderCacheEntry& entry : kept)
        entries.push_back(std::move(entry));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Template-file cache

CKVControlTemplateCacheEntry* GetControlTemplateCacheEntry(const char* folder, const char* fileName)
{
    if (!g_templateCache || !folder || !fileName)
        return nullptr;
    for (const TemplateFileCacheRecord& record : *g_templateCache)
        if (strcasecmp(record.fileName.c_str(), fileName) == 0 && strcasecmp(record.folder.c_str(), folder) == 0)
            return record.entry.get();
    auto entry = std::make_unique<CKVControlTemplateCacheEntry>();
    // A failed load leaves no record, so the next request for the same file tries again.
    if (!entry->Load(folder, fileName))
        return nullptr;
    g_templateCache->push_back({fileName, folder, std::move(entry), 0});
    // The record owns the entry through a pointer, so the returned address survives growth of the
    // vector.
    return g_templateCache->back().entry.get();
}

// Removes the entry whatever its user count is; ReleaseControlTemplateCacheEntry is the call that
// looks at the count.
bool RemoveControlTemplateCacheEntry(CKVControlTemplateCacheEntry* entry)
{
    if (!g_templateCache || !entry)
        return false;
    for (auto it = g_templateCache->begin(); it != g_templateCache->end(); ++it)
        if (it->entry.get() == entry) {
            g_templateCache->erase(it);
            return true;
        }
    return false;
}

bool HoldControlTemplateCacheEntry(CKVControlTemplateCacheEntry* entry)
{
    if (!g_templateCache || !entry)
        return false;
    for (TemplateFileCacheRecord& record : *g_templateCache)
        if (record.entry.get() == entry) {
            ++record.users;
            return true;
        }
    return false;
}

bool ReleaseControlTemplateCacheEntry(CKVControlTemplateCacheEntry* entry, bool removeWhenUnused)
{
    if (!g_templateCache || !entry)
        return false;
    for (auto it = g_templateCache->begin(); it != g_templateCache->end(); ++it)
        if (it->entry.get() == entry) {
            if (it->users > 0)
                --it->users;
            // The count is tested after the decrement, so the last holder's release frees the
            // entry. An entry that nobody held is freed here too.
            if (removeWhenUnused && it->users == 0)
                g_templateCache->erase(it);
            return true;
        }
    return false;
}

int GetControlTemplateCacheUsers(const CKVControlTemplateCacheEntry* entry)
{
    if (!g_templateCache || !entry)
        return 0;
    for (const TemplateFileCacheRecord& record : *g_templateCache)
        if (record.entry.get() == entry)
            return record.users;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Utilities

AlphaBlendProc GetAlphaBlendProc()
{
    LoadMsimg();
    return g_msimgState == LoadState::Loaded ? g_alphaBlend : nullptr;
}

TransparentBltProc GetTransparentBltProc()
{
    LoadMsimg();
    return g_msimgState == LoadState::Loaded ? g_transparentBlt : nullptr;
}

int GetOsVersionClass()
{
    if (g_versionRead)
        return g_versionClass;
    // Set before the query so that a failed one is not repeated; the class then stays 0 until the
    // next start.
    g_versionRead = true;
    g_versionClass = 0;
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info))
        return g_versionClass;
    const DWORD major = info.dwMajorVersion;
    const DWORD minor = info.dwMinorVersion;
    if (major == 4 && (minor == 0 || minor == 10 || minor == 90))
        return g_versionClass;
    // Versions without a case of their own keep 1, for example 5.1 and 6.1.
    g_versionClass = 1;
    if (major == 5 && minor == 0)
        g_versionClass = 2;
    else if (major == 6 && minor == 0)
        g_versionClass = 3;
    return g_versionClass;
}

UINT KVRegisteredDoDropMessage()
{
    return g_doDropMessage;
}

UINT KVRegisteredQueryDropMessage()
{
    return g_queryDropMessage;
}

void RegisterKVDropMessages()
{
    // Windows gives the same number for the same string within a session, so registering again at
    // a later start is harmless.
    g_doDropMessage = ::RegisterWindowMessageA("MyListBox.DoDrop");
    g_queryDropMessage = ::RegisterWindowMessageA("MyListBox.QueryDrop");
}

bool IsWin4xPlatform()
{
    return GetOsVersionClass() == 0;
}

bool IsWin2000Platform()
{
    return GetOsVersionClass() == 2;
}

int RoundToInt(double value)
{
    // NaN fails both range tests below, and converting it to int would be undefined.
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value);
    // The ends are tested before the cast, since casting a double outside the int range is
    // undefined. For example, 3e9 gives INT_MAX.
    if (rounded >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (rounded <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(rounded);
}

void* AllocOrNull(std::size_t bytes)
{
    // What malloc returns for zero bytes depends on the implementation; here it is always null.
    return bytes == 0 ? nullptr : std::malloc(bytes);
}

void FreeIfNotNull(void* pointer)
{
    if (pointer)
        std::free(pointer);
}

bool IsRectInsideDIB(const CKV_DIB* dib, const RECT* rect)
{
    if (!dib || !rect || rect->left >= rect->right || rect->top >= rect->bottom)
        return false;
    const int width = dib->GetHeader() ? dib->Width() : -1;
    const int height = dib->GetHeader() ? dib->AbsHeight() : -1;
    // The right and bottom edges are exclusive: in a 16 x 16 bitmap (0, 0, 16, 16) passes and (0,
    // 0, 17, 16) does not.
    return rect->left >= 0 && rect->top >= 0 && rect->right <= width && rect->bottom <= height;
}

bool ClipRectToDIB(RECT* destination, const CKV_DIB* dib, const RECT* source)
{
    if (!destination)
        return false;
    // No intersection is taken: the rectangle is accepted whole or refused, and a refusal leaves
    // the destination unchanged.
    const RECT from = source ? *source : *destination;
    if (!IsRectInsideDIB(dib, &from))
        return false;
    *destination = from;
    return true;
}

void GetLongestToken(CString* output, const char* text, const char* delimiters)
{
    if (!output)
        return;
    output->Empty();
    if (!text)
        return;
    // Without delimiters the whole text is one token.
    const std::string separators(delimiters ? delimiters : "");
    const std::string whole(text);
    std::size_t bestStart = 0, bestLength = 0;
    std::size_t at = 0;
    while (at < whole.size()) {
        at = whole.find_first_not_of(separators, at);
        if (at == std::string::npos)
            break;
        std::size_t end = whole.find_first_of(separators, at);
        if (end == std::string::npos)
            end = whole.size();
        // The strict comparison keeps the first of equal tokens. Splitting "a,bbb,ccc" at commas
        // records "a", then "bbb", and "ccc" does not replace it.
        if (end - at > bestLength) {
            bestStart = at;
            bestLength = end - at;
        }
        at = end;
    }
    *output = CString(whole.c_str() + bestStart, static_cast<int>(bestLength));
}

int GetFreeDialogItemId(HWND window)
{
    IKVDialogUtilities* utilities = GetKVDialogUtilities();
    return utilities ? utilities->FindFreeDialogItemId(window) : 0;
}

void AlignWindow(HWND window, HWND reference, UINT referenceSides, UINT windowEdges, bool resize, const POINT* offset)
{
    if (IKVDialogUtilities* utilities = GetKVDialogUtilities())
        utilities->AlignWindowToWindow(window, reference, referenceSides, windowEdges, resize, offset, 0);
}

bool NormalizeDialog(HWND dialog)
{
    IKVDialogUtilities* utilities = GetKVDialogUtilities();
    return utilities && utilities->NormalizeDialogScale(dialog);
}

bool LoadLocaleDialogTemplate(const char** resourceName, HGLOBAL* templateHandle, void* templatePointer,
                              void** initData, DWORD* initSize)
{
    IKVDialogUtilities* utilities = GetKVDialogUtilities();
    if (!utilities)
        return false;
    // An exception from the utilities ends here and becomes false, so callers have one kind of
    // failure to handle.
    try {
        return utilities->LoadDialogTemplateForLocale(resourceName, templateHandle, templatePointer, initData,
                                                      initSize);
    } catch (...) {
        return false;
    }
}
