#include "platform/win32/WinFile.h"
// Temporary stubs, replaced shortly.
static thread_local DWORD t_lastError = 0;
DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD e) { t_lastError = e; }
BOOL CloseHandle(HANDLE) { return FALSE; }
HANDLE CreateFileA(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) { SetLastError(ERROR_NOT_SUPPORTED); return INVALID_HANDLE_VALUE; }
BOOL ReadFile(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) { return FALSE; }
BOOL WriteFile(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) { return FALSE; }
DWORD SetFilePointer(HANDLE, LONG, PLONG, DWORD) { return INVALID_SET_FILE_POINTER; }
BOOL SetFilePointerEx(HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD) { return FALSE; }
DWORD GetFileSize(HANDLE, LPDWORD) { return INVALID_FILE_SIZE; }
BOOL GetFileSizeEx(HANDLE, PLARGE_INTEGER) { return FALSE; }
BOOL SetEndOfFile(HANDLE) { return FALSE; }
BOOL FlushFileBuffers(HANDLE) { return FALSE; }
BOOL GetFileTime(HANDLE, FILETIME*, FILETIME*, FILETIME*) { return FALSE; }
BOOL DeleteFileA(LPCSTR) { return FALSE; }
BOOL MoveFileExA(LPCSTR, LPCSTR, DWORD) { return FALSE; }
BOOL MoveFileA(LPCSTR, LPCSTR) { return FALSE; }
BOOL CopyFileA(LPCSTR, LPCSTR, BOOL) { return FALSE; }
BOOL CreateDirectoryA(LPCSTR, LPSECURITY_ATTRIBUTES) { return FALSE; }
BOOL RemoveDirectoryA(LPCSTR) { return FALSE; }
DWORD GetFileAttributesA(LPCSTR) { return INVALID_FILE_ATTRIBUTES; }
BOOL GetFileAttributesExA(LPCSTR, GET_FILEEX_INFO_LEVELS, LPVOID) { return FALSE; }
BOOL SetFileAttributesA(LPCSTR, DWORD) { return FALSE; }
HANDLE FindFirstFileA(LPCSTR, LPWIN32_FIND_DATAA) { return INVALID_HANDLE_VALUE; }
BOOL FindNextFileA(HANDLE, LPWIN32_FIND_DATAA) { return FALSE; }
BOOL FindClose(HANDLE) { return FALSE; }
DWORD GetCurrentDirectoryA(DWORD, LPSTR) { return 0; }
BOOL SetCurrentDirectoryA(LPCSTR) { return FALSE; }
DWORD GetFullPathNameA(LPCSTR, DWORD, LPSTR, LPSTR*) { return 0; }
DWORD GetTempPathA(DWORD, LPSTR) { return 0; }
UINT GetWindowsDirectoryA(LPSTR, UINT) { return 0; }
UINT GetSystemDirectoryA(LPSTR, UINT) { return 0; }
DWORD GetModuleFileNameA(HMODULE, LPSTR, DWORD) { return 0; }
BOOL FileTimeToSystemTime(const FILETIME*, SYSTEMTIME*) { return FALSE; }
BOOL SystemTimeToFileTime(const SYSTEMTIME*, FILETIME*) { return FALSE; }
BOOL FileTimeToLocalFileTime(const FILETIME*, FILETIME*) { return FALSE; }
namespace lwplatform {
KernelObject::~KernelObject() = default;
DWORD KernelObject::Wait(DWORD) { return 0xFFFFFFFFu; }
HANDLE RegisterHandle(std::shared_ptr<KernelObject>) { return nullptr; }
std::shared_ptr<KernelObject> LookupHandle(HANDLE) { return nullptr; }
std::string ProfileDriveRoot() { return {}; }
std::string HostTempFolder() { return {}; }
FILETIME ToFileTime(std::int64_t, std::int64_t) { return {}; }
}
