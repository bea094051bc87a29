// Starting programs and opening documents. ShellExecuteExA with the verb "open" (or none): a bare
// program name is looked up in the program's own folder only; an executable file is started with an
// argument list (posix_spawn, never a shell), the parameter text split by the Windows command-line
// rules; any other file is handed to the desktop's opener (xdg-open) as one argument. The call
// returns as soon as the process has started. A test hook records starts instead of running them.
#pragma once

#include "platform/win32/WinTypes.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

using HKEY = void*;
using LPDWORD = DWORD*;

#define SEE_MASK_DEFAULT 0x00000000u
#define SEE_MASK_NOCLOSEPROCESS 0x00000040u
#define SEE_MASK_FLAG_NO_UI 0x00000400u
#define SEE_MASK_NOASYNC 0x00000100u

// ShellExecuteA results at or below 32 are errors.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define STILL_ACTIVE 259u

struct SHELLEXECUTEINFOA {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCSTR lpVerb;
    LPCSTR lpFile;
    LPCSTR lpParameters;
    LPCSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp; // on failure: the SE_ERR_ code
    void* lpIDList;
    LPCSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess; // with SEE_MASK_NOCLOSEPROCESS: the started process (close it)
};
using LPSHELLEXECUTEINFOA = SHELLEXECUTEINFOA*;

BOOL ShellExecuteExA(LPSHELLEXECUTEINFOA info);
// Above 32 on success, an SE_ERR_ code otherwise.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int showCommand);

// Waits for a process to end or another waitable object (WinSync.h) to be signalled:
// WAIT_OBJECT_0, WAIT_ABANDONED (a mutex whose holder died), WAIT_TIMEOUT, WAIT_FAILED.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// STILL_ACTIVE while the process runs; a process ended by a signal reports 128 + the signal.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// The host process id of this process.
DWORD GetCurrentProcessId();

namespace lwplatform {

// Splits a parameter text into arguments by the Windows command-line rules: blanks separate,
// double quotes group, 2n backslashes before a quote give n backslashes and the quote groups,
// 2n+1 give n backslashes and a literal quote, other backslashes are literal, and "" inside a
// quoted part is a literal quote.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// A start as the test hook sees it: the texts as the caller gave them.
struct ShellStart {
    std::string verb;
    std::string file;
    std::string parameters;
    std::string directory;
};

// The hook's answer: started or not (then error is the Windows error code, e.g.
// ERROR_FILE_NOT_FOUND), and the exit code the pretended process ends with at once.
struct ShellStartResult {
    bool started = true;
    DWORD error = 0;
    DWORD exitCode = 0;
};

using ShellExecuteHook = std::function<ShellStartResult(const ShellStart&)>;

// Installs the hook (an empty function removes it); returns the previous one.
ShellExecuteHook SetShellExecuteHook(ShellExecuteHook hook);
// Replaces the desktop's opener program (host path) that documents and web addresses are handed
// to; returns the previous one. For tests.
std::string SetDesktopOpener(const std::string& hostPath);

// The program's folder as a host path (the folder of the running executable).
std::string ProgramFolderHost();

} // namespace lwplatform
