// Modules and their resources. A module (HINSTANCE) is the program itself or a resource-only module
// made at run time (a library's resources, a test table). Each module holds a string table, a
// version block and resources found by type, name and language, registered by the code that
// compiles them in; they are read with the usual calls.
//
// Resources by type and name: a type or a name is a number (MAKEINTRESOURCEA, or the text "#123",
// read as Windows reads it) or a text compared without regard to case. Each resource is registered
// with a language. The data of a resource is what its file holds, as Windows keeps it:
// - RT_BITMAP: a packed DIB (a .bmp file without its 14-byte file header);
// - RT_GROUP_CURSOR: a .cur file as it stands (read by LoadCursorA, WinImageList.h);
// - RT_MENU: the standard menu template (LoadMenuA, WinMenu.h);
// - RT_DIALOG: the standard dialog template (CreateDialogParamA, WinDialog.h);
// - RT_RCDATA, RT_DLGINIT and any other type: bytes read by their users.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using PUINT = UINT*;
using LPDWORD = DWORD*;
using LANGID = WORD;

// Languages (a primary language in the low 10 bits, a sub-language above).
inline constexpr LANGID MAKELANGID(WORD primary, WORD sub) { return static_cast<LANGID>((sub << 10) | primary); }
inline constexpr WORD PRIMARYLANGID(LANGID language) { return static_cast<WORD>(language & 0x3FFu); }
inline constexpr WORD SUBLANGID(LANGID language) { return static_cast<WORD>(language >> 10); }
#define LANG_NEUTRAL 0x00u
#define LANG_GERMAN 0x07u
#define LANG_ENGLISH 0x09u
#define LANG_DUTCH 0x13u
#define SUBLANG_NEUTRAL 0x00u
#define SUBLANG_DEFAULT 0x01u
#define SUBLANG_SYS_DEFAULT 0x02u

// Resource types.
#define LW_RESOURCE_TYPE(n) (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(n)))
#define RT_CURSOR LW_RESOURCE_TYPE(1)
#define RT_BITMAP LW_RESOURCE_TYPE(2)
#define RT_ICON LW_RESOURCE_TYPE(3)
#define RT_MENU LW_RESOURCE_TYPE(4)
#define RT_DIALOG LW_RESOURCE_TYPE(5)
#define RT_STRING LW_RESOURCE_TYPE(6)
#define RT_RCDATA LW_RESOURCE_TYPE(10)
#define RT_GROUP_CURSOR LW_RESOURCE_TYPE(12)
#define RT_GROUP_ICON LW_RESOURCE_TYPE(14)
#define RT_VERSION LW_RESOURCE_TYPE(16)
#define RT_DLGINIT LW_RESOURCE_TYPE(240)

#define ERROR_RESOURCE_DATA_NOT_FOUND 1812u
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813u
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814u
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815u

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VOS__WINDOWS32 0x00000004u
#define VFT_APP 0x00000001u

// A module by its file name: null for the program's own module; else a resource module's or the
// program's file name (full, or the name alone), or a library loaded by LoadLibraryA, found by the
// loader's name rules (the name alone, with or without ".dll", or a Windows-form path) without
// counting a load. Null with ERROR_MOD_NOT_FOUND when none is loaded (a library whose last
// FreeLibrary has run is not).
HMODULE GetModuleHandleA(LPCSTR moduleName);

#define ERROR_RESOURCE_ENUM_USER_STOP 15106u

using ENUMRESNAMEPROCA = BOOL (*)(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param);

// Calls the callback once for each name of the type in the module, whatever its languages: the
// text names first, in upper case and in the order of their upper-case spelling, then the numbers
// ascending (as MAKEINTRESOURCEA). The walk covers the names there were when it started: resources
// registered by a callback do not join it, and destroying the module ends it (FALSE with
// ERROR_RESOURCE_DATA_NOT_FOUND). A callback answering FALSE stops it (FALSE with
// ERROR_RESOURCE_ENUM_USER_STOP); a type without resources gives FALSE with
// ERROR_RESOURCE_TYPE_NOT_FOUND, an unknown module ERROR_RESOURCE_DATA_NOT_FOUND.
BOOL EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA callback, LONG_PTR param);

// Copies the string-table entry into buffer (cut to size - 1 bytes, never inside a UTF-8 sequence,
// always NUL-terminated); the number of bytes copied, 0 when there is no such entry or no room.
// A null module means the program's module.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int bufferSize);

// Version information of a module, found by its file name: the size of the block (0 when the file
// has none), the block itself, and the fixed file information at the root ("\\") of a block.
DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD length, LPVOID data);
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* value, PUINT valueLength);

// A resource of the module (null: the program's module) by name and type. Resource handles are
// never reused: a handle of a resource whose module is gone names no other resource. FindResourceA, which
// names no language, takes a language-neutral resource first, then one in the system's language
// (lwplatform::SystemResourceLanguage), then one of the same primary language, then any other.
// FindResourceExA finds exactly the language given. Null on failure with
// ERROR_RESOURCE_TYPE_NOT_FOUND (no resource of the type), ERROR_RESOURCE_NAME_NOT_FOUND or
// ERROR_RESOURCE_LANG_NOT_FOUND.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
// The size of the resource's data in bytes (0 for a handle of no resource of the module).
DWORD SizeofResource(HMODULE module, HRSRC resource);
// A handle that LockResource turns into the address of the data; the data stays valid as long as
// the module lives. A resource of 0 bytes has an address too.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
// Does nothing (resources live as long as their module); FALSE as on Windows.
BOOL FreeResource(HGLOBAL data);
// The bitmap resource (RT_BITMAP) as a bitmap with its pixels (delete it with DeleteObject). The
// header is checked against the resource's size before any pixel is read: null with
// ERROR_RESOURCE_DATA_NOT_FOUND for a header that claims more than the resource holds or that is
// no DIB of this system.
HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name);

#define IMAGE_BITMAP 0u
#define LR_DEFAULTCOLOR 0x00000000u
#define LR_LOADMAP3DCOLORS 0x00001000u
// IMAGE_BITMAP from a module's resources, by name or number, as LoadBitmapA reads it (delete it
// with DeleteObject). LR_LOADMAP3DCOLORS turns the greys 128, 192 and 223 into COLOR_3DSHADOW,
// COLOR_3DFACE and COLOR_3DLIGHT: in the colour table, or in the pixels of a 24- or 32-bit bitmap.
// The bitmap keeps the resource's size: other image types and a cx or cy other than 0 answer null
// with ERROR_INVALID_PARAMETER.
HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags);

struct BITMAPINFO;

namespace lwplatform {

// One entry of a string table as compiled in.
struct StringResource {
    UINT id;
    const char* text;
};

// Version numbers of a module: major, minor, third and fourth part.
struct ModuleVersion {
    WORD major;
    WORD minor;
    WORD patch;
    WORD build;
};

// The bitmap resource (RT_BITMAP) checked as LoadBitmapA checks it, without making a bitmap: its
// header and colour table copied (aligned, to be read as a BITMAPINFO) and its pixels where the
// resource holds them (read them byte by byte: they need not be aligned). False with
// ERROR_RESOURCE_DATA_NOT_FOUND where LoadBitmapA answers null.
struct BitmapResourceDib {
    std::vector<std::uint32_t> header; // headerBytes bytes, then padding
    std::size_t headerBytes = 0;
    const unsigned char* pixels = nullptr;
    std::size_t pixelBytes = 0;
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(header.data()); }
};
bool FindBitmapResourceDib(HINSTANCE module, LPCSTR name, BitmapResourceDib& dib);

// Makes a resource-only module whose file name (Windows form) is fileName; the handle stays valid
// until DestroyResourceModule.
HINSTANCE CreateResourceModule(const char* fileName);
void DestroyResourceModule(HINSTANCE module);

// Adds entries to a module's string table; the texts are copied. An id registered twice keeps
// its first text. False for an unknown module.
bool RegisterStringTable(HINSTANCE module, const StringResource* entries, std::size_t count);

// Parses a string-table source text and adds its entries to the module. Format, one entry a line:
// the decimal id (0 to 65535), one TAB, the UTF-8 text with the escapes \n, \t and \\. Empty lines
// and lines starting with '#' are skipped; CRLF line ends are accepted. Returns the number of
// malformed lines (which are skipped), or -1 for an unknown module.
int RegisterStringTableText(HINSTANCE module, const char* text, std::size_t length);

// Gives the module a version block with the version as both file and product version.
bool RegisterVersion(HINSTANCE module, const ModuleVersion& version);

// The module's file name: a created module's own name, the program's from GetModuleFileNameA.
bool GetModuleFileNameOf(HINSTANCE module, std::string& fileName);

// How RegisterResource keeps the data.
enum class ResourceData {
    Referenced, // the data lives as long as the module (compiled-in data): only its address is kept
    Copied,     // the module keeps a copy of the bytes (tests, data made at run time)
};

// Registers a resource with a module (null: the program's module): its type and name (numbers or
// texts, as FindResourceA takes them), its language and its data. False for an unknown module, a
// null type or name, data missing for a non-zero size, or a type, name and language registered
// before (the first registration stays).
bool RegisterResource(HINSTANCE module, LPCSTR type, LPCSTR name, LANGID language, const void* data,
                      std::size_t size, ResourceData keep = ResourceData::Referenced);

// The resource data that holds an address, for readers that bound their reads by the block they
// read from: true with the start and the size of the resource's data.
bool FindResourceBlock(const void* address, const unsigned char** start, std::size_t* size);

// The system's language, which FindResourceA prefers after language-neutral resources. US English
// (0x0409) unless a test chose another.
LANGID SystemResourceLanguage();
namespace test {
void SetSystemResourceLanguage(LANGID language);
} // namespace test

} // namespace lwplatform
