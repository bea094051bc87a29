// Libraries loaded at run time (dlopen). A library is always loaded from an explicit file, never by
// a search of the system's library paths:
// - a bare name ("X.dll") is looked up in the program folder (the executable's folder);
// - a name in the Windows or system folder ("C:\windows\system32\X.ocx") names a system module,
//   which on this platform is a stand-in library of ours in the program folder;
// - any other path is taken as it stands.
// In the chosen folder the file itself is used when it exists; otherwise "X.dll" and "X.ocx" map to
// the shared library "libX.so" there. Names are matched without regard to case.
//
// The system modules "USER32.DLL", "Msimg32.dll" and "RICHED20.DLL" (bare, or in the Windows or
// system folder) are built into the platform library and have no file. Each loads only while the
// availability switch of its name is on (ERROR_MOD_NOT_FOUND otherwise). Their loads and frees are
// counted like those of files; GetProcAddress answers the platform's own functions that the module exports, each
// only while its availability switch is on (lwplatform::SetOptionalFunctionAvailable, WinGdi.h):
// "AlphaBlend" and "TransparentBlt" of Msimg32.dll, "SetMenuInfo" and "SetLayeredWindowAttributes"
// of USER32.DLL.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>

// A generic function address: cast it to the entry point's real type.
using FARPROC = void (*)();

#define ERROR_PROC_NOT_FOUND 127u
#define ERROR_BAD_EXE_FORMAT 193u

// Null on failure: ERROR_MOD_NOT_FOUND (no file) or ERROR_BAD_EXE_FORMAT (the file is no library
// of this system). Loading the same file again returns the same handle and counts it.
HMODULE LoadLibraryA(LPCSTR fileName);
// Null (ERROR_PROC_NOT_FOUND) when the library does not export the name. A number given as
// MAKEINTRESOURCEA(n) is looked up in the library's ordinal table (LwOrdinalExport): a library
// without one, or a number it does not list, gives ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);

// A library of ours that exports functions by number lists them in an array of these under the
// C-linkage name kOrdinalTableSymbol, ended by an entry with number 0.
struct LwOrdinalExport {
    unsigned short ordinal;
    const char* name;
};
inline constexpr const char* kOrdinalTableSymbol = "LwOrdinalTable";
// Unloads when the count reaches 0. FALSE (ERROR_INVALID_HANDLE) for an unknown handle.
BOOL FreeLibrary(HMODULE module);

namespace lwplatform {
// The host path a library was loaded from; empty for an unknown handle and for a built-in module.
std::string LibraryHostPath(HMODULE module);
// The handle of a library now loaded by LoadLibraryA under that name (the loader's rules; a name
// without an extension also as "<name>.dll"), without counting a load; null when none is.
HMODULE LoadedLibraryHandle(const std::string& fileName);
// The host path LoadLibraryA would load for a name, or empty when there is no such file (a
// built-in system module has none).
std::string ResolveLibraryPath(const std::string& fileName);
// The host file that a path in the Windows or system folder naming a library ("X.dll", "X.ocx")
// stands for when no file of its own lies there: the library LoadLibraryA would load for it, so
// the file calls and the loader see the same file. Empty for other paths and when there is none.
std::string SystemModuleFile(const std::string& windowsPath);
// Test switch: while on, the library of that name (bare, or in the Windows or system folder) is
// absent for the loader (ERROR_MOD_NOT_FOUND) and for the file calls alike.
void SetSystemLibraryAbsent(const std::string& fileName, bool absent);
} // namespace lwplatform
