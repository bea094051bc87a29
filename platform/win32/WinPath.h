// Windows paths and host paths. Inside the program paths are in Windows form: drive Z: is the host
// root ("Z:\home\u\a.jpg" is "/home/u/a.jpg"), drive C: is a per-user folder of the program, other
// drives do not exist. "/" is accepted like "\", doubled separators collapse, "." and ".." are
// resolved, trailing dots and spaces are stripped from names. A name that does not exist exactly is
// looked up case-insensitively (the exact name wins, else the first case variant in byte order).
// Host names containing \ : * ? " < > | or invalid UTF-8 have no Windows form.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace lwplatform {

// The absolute, normalized Windows form of a path ("C:\dir\name", a root as "C:\"), resolved
// against the current directory; empty on failure, with *error set (ERROR_PATH_NOT_FOUND for an
// unknown drive or a UNC path, ERROR_INVALID_NAME for wildcards, bad characters or invalid UTF-8).
std::string NormalizeWindowsPath(std::string_view path, DWORD* error = nullptr);

// The host path of a Windows path, each existing element resolved case-insensitively; elements
// that do not exist are kept as given. Empty on failure (*error as above).
std::string ToHostPath(std::string_view windowsPath, DWORD* error = nullptr);

// The Windows form of an absolute host path: under the C: folder "C:\…", elsewhere "Z:\…".
// Empty when the host path is relative or has an element without Windows form.
std::string FromHostPath(std::string_view hostPath);

// The form in which a path is shown to the user: the host path of a path on drive Z: or C:
// ("Z:\home\u\a.jpg" shows as "/home/u/a.jpg", "C:\users\u\x.ini" as the C: folder's host path
// followed by "/users/u/x.ini"). Any other text (a name without a folder, a path of another drive,
// an empty text) is shown as it stands. For showing only: what is stored keeps the Windows form.
std::string DisplayPath(std::string_view path);
// A path as the user sees or enters it, in Windows form: a host path ("/home/u/a.jpg", "~/a.jpg")
// becomes its Windows form; any other text (a Windows path, a relative name) is returned as it
// stands, and so is a host path without a Windows form. DisplayPath's inverse.
std::string PathFromDisplay(std::string_view text);

// True when a host file name can be written in Windows form.
bool IsWindowsCompatibleName(std::string_view name);

// Case-insensitive comparison of UTF-8 names as Windows compares file, section and key names.
bool EqualsNoCase(std::string_view a, std::string_view b);

// The emulated current directory (Windows form, no trailing backslash except at a root). It starts
// as the process's working directory, or Z:\ when that has no Windows form.
std::string CurrentDirectory();
// False with *error when the path is not an existing directory.
bool SetCurrentDirectory(std::string_view windowsPath, DWORD* error = nullptr);

// Lower-case (case-folded) form of a UTF-8 name, for comparisons and wildcard matching.
std::string FoldCase(std::string_view name);

// Windows wildcard matching of a name ('*' any run, '?' one character), case-insensitive; a
// pattern ending in ".*" also matches names without an extension, "*.*" matches every name.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// A path resolved for the file calls: its Windows form and its host path (empty on failure,
// with error set). With allowWildcards the last element may hold '*' and '?' (not resolved).
// A name in the Windows or system folder with no file of its own there ("C:\windows\X.dll") stands
// for the system module the loader would load for it (lwplatform::SystemModuleFile): its host path
// is that library's, marked readOnly, and the file calls refuse to change it (ERROR_ACCESS_DENIED).
struct ResolvedPath {
    std::string windows;
    std::string host;
    DWORD error = 0;
    bool readOnly = false;
    bool ok() const { return !host.empty(); }
};
ResolvedPath ResolvePath(std::string_view windowsPath, bool allowWildcards = false);

// Copies text into a caller's buffer by the rules of the Get…Directory calls: returns the length
// without the NUL when it fits, else the size needed including the NUL (buffer untouched).
DWORD CopyPathResult(const std::string& text, LPSTR buffer, DWORD bufferLength);

} // namespace lwplatform
