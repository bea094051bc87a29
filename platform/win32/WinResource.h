// Modules and their resources. A module (HINSTANCE) is the program itself or a resource-only module
// made at run time (a library's resources, a test table). Each module holds a string table and a
// version block, registered by the code that compiles them in; they are read with the usual calls.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <string>

using PUINT = UINT*;
using LPDWORD = DWORD*;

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

// The program's own module (never null).
HMODULE GetModuleHandleA(LPCSTR moduleName);

// Copies the string-table entry into buffer (cut to size - 1 bytes, never inside a UTF-8 sequence,
// always NUL-terminated); the number of bytes copied, 0 when there is no such entry or no room.
// A null module means the program's module.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int bufferSize);

// Version information of a module, found by its file name: the size of the block (0 when the file
// has none), the block itself, and the fixed file information at the root ("\\") of a block.
DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD length, LPVOID data);
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* value, PUINT valueLength);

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

} // namespace lwplatform
