#include "platform/win32/WinProcess.h"
// Temporary stubs, replaced shortly.
BOOL ShellExecuteExA(LPSHELLEXECUTEINFOA) { return FALSE; }
HINSTANCE ShellExecuteA(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, int) { return reinterpret_cast<HINSTANCE>(SE_ERR_FNF); }
DWORD WaitForSingleObject(HANDLE, DWORD) { return WAIT_FAILED; }
BOOL GetExitCodeProcess(HANDLE, LPDWORD) { return FALSE; }
namespace lwplatform {
std::vector<std::string> SplitCommandLine(std::string_view) { return {}; }
ShellExecuteHook SetShellExecuteHook(ShellExecuteHook) { return {}; }
std::string ProgramFolderHost() { return {}; }
}
