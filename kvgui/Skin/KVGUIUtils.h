// The library-wide service of the skinned-control library. One CKVGUIUtils exists while the
// library is loaded: its construction creates the shared objects (template-file cache, INI reader
// cache, flag name table, shared bitmap list, timer object) and its destruction deletes them.
// Outside that span the shared pointers are null and every user tests them.
//
// The INI reader cache keeps one parsed reader per file path (paths compare without regard to
// ASCII case). A reader returned by GetIniFileReader stays valid until a later GetIniFileReader
// call trims the cache or reloads that path, unless it is pinned with SetIniReaderKeep; pins are
// counted, and a pinned reader that a reload replaced lives on until its last pin is released.
// Holders never delete readers.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win32/WinGdi.h"

#include <cstddef>
#include <cstdint>

class CKVIniFileReader;
class CKVControlTemplateCacheEntry;
class CKVStringAndIntTable;
class CKVTimerObject;
class CKV_DIB;
class CKV_DIBList;

class CKVGUIUtils {
public:
    CKVGUIUtils();
    CKVGUIUtils(const CKVGUIUtils&) = delete;
    CKVGUIUtils& operator=(const CKVGUIUtils&) = delete;
    virtual ~CKVGUIUtils();
};

// The shared objects (null before start-up and after shut-down).
extern CKVStringAndIntTable* g_pKVFlagTable;
extern CKV_DIBList* g_pKVDIBList;
extern CKVTimerObject* g_pKVTimerObject;

constexpr std::uint32_t kIniReaderCacheDefaultLimit = 524288;

// Reader cache.
CKVIniFileReader* GetIniFileReader(const char* path, bool reload);
bool SetIniReaderKeep(const CKVIniFileReader* reader, bool pinned);
std::uint32_t GetIniReaderCacheSize();
bool SetIniReaderCacheLimit(std::uint32_t bytes);
bool TrimIniReaderCache(std::uint32_t targetBytes);

// Template-file cache.
CKVControlTemplateCacheEntry* GetControlTemplateCacheEntry(const char* folder, const char* fileName);
bool RemoveControlTemplateCacheEntry(CKVControlTemplateCacheEntry* entry);
// User counts of cached template files: every holder that keeps an entry (a dialog's designer)
// takes a user and gives it back; with removeWhenUnused the entry is freed once no user is left.
// False for an entry that is not cached.
bool HoldControlTemplateCacheEntry(CKVControlTemplateCacheEntry* entry);
bool ReleaseControlTemplateCacheEntry(CKVControlTemplateCacheEntry* entry, bool removeWhenUnused);
int GetControlTemplateCacheUsers(const CKVControlTemplateCacheEntry* entry);

// Optional system functions of Msimg32.dll, loaded on first use; null when missing.
using AlphaBlendProc = decltype(&::AlphaBlend);
using TransparentBltProc = decltype(&::TransparentBlt);
AlphaBlendProc GetAlphaBlendProc();
TransparentBltProc GetTransparentBltProc();

// The Windows version class, read once per library start: 0 for Windows 4.x (4.0, 4.10, 4.90) and
// when the version cannot be read, 2 for 5.0, 3 for 6.0, 1 for every other version.
int GetOsVersionClass();
bool IsWin4xPlatform();
bool IsWin2000Platform();

// The registered messages a list sends to a button it drags over ("MyListBox.DoDrop" and
// "MyListBox.QueryDrop"), registered when the library starts; 0 before.
UINT KVRegisteredDoDropMessage();
UINT KVRegisteredQueryDropMessage();
void RegisterKVDropMessages();

// The nearest integer, halves away from zero; values beyond the int range give its ends.
int RoundToInt(double value);
void* AllocOrNull(std::size_t bytes);
void FreeIfNotNull(void* pointer);
// The rectangle is non-empty and lies inside the bitmap (a bitmap without header counts as -1 x -1).
bool IsRectInsideDIB(const CKV_DIB* dib, const RECT* rect);
// Copies the source (null: the destination itself) into the destination when it lies inside the bitmap.
bool ClipRectToDIB(RECT* destination, const CKV_DIB* dib, const RECT* source);
// The longest token of the text split at any of the delimiter characters; the first of equally
// long tokens; empty when there is none.
void GetLongestToken(CString* output, const char* text, const char* delimiters);

// Forwarders to the dialog utilities (KVDialogUtilities.h).
int GetFreeDialogItemId(HWND window);
void AlignWindow(HWND window, HWND reference, UINT referenceSides, UINT windowEdges, bool resize,
                 const POINT* offset);
bool NormalizeDialog(HWND dialog);
// False also when the call throws.
bool LoadLocaleDialogTemplate(const char** resourceName, HGLOBAL* templateHandle, void* templatePointer,
                              void** initData, DWORD* initSize);
