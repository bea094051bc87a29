#include "platform/win32/WinPath.h"
// Temporary stubs, replaced shortly.
namespace lwplatform {
std::string NormalizeWindowsPath(std::string_view, DWORD*) { return {}; }
std::string ToHostPath(std::string_view, DWORD*) { return {}; }
std::string FromHostPath(std::string_view) { return {}; }
bool IsWindowsCompatibleName(std::string_view) { return false; }
bool EqualsNoCase(std::string_view a, std::string_view b) { return a == b; }
std::string CurrentDirectory() { return {}; }
bool SetCurrentDirectory(std::string_view, DWORD*) { return false; }
DWORD CopyPathResult(const std::string&, LPSTR, DWORD) { return 0; }
}
