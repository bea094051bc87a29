// Files of the emulated Windows API over POSIX file descriptors. Paths enter and leave in Windows
// form (see WinPath.h for the mapping). Share modes are advisory among our own processes: a handle
// opened with share mode 0 holds an exclusive flock, any other handle a shared one, both taken
// without waiting; programs that do not take locks are never blocked.
#pragma once

#include "platform/win32/WinClock.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using LPDWORD = DWORD*;
using LPLONG = LONG*;
using PLONG = LONG*;
using PVOID = void*;

// Error codes, as Windows numbers them.
#define ERROR_SUCCESS 0u
#define NO_ERROR 0u
#define ERROR_INVALID_FUNCTION 1u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_TOO_MANY_OPEN_FILES 4u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_OUTOFMEMORY 14u
#define ERROR_INVALID_DRIVE 15u
#define ERROR_CURRENT_DIRECTORY 16u
#define ERROR_NOT_SAME_DEVICE 17u
#define ERROR_NO_MORE_FILES 18u
#define ERROR_WRITE_FAULT 29u
#define ERROR_READ_FAULT 30u
#define ERROR_GEN_FAILURE 31u
#define ERROR_SHARING_VIOLATION 32u
#define ERROR_LOCK_VIOLATION 33u
#define ERROR_HANDLE_EOF 38u
#define ERROR_HANDLE_DISK_FULL 39u
#define ERROR_NOT_SUPPORTED 50u
#define ERROR_FILE_EXISTS 80u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_DISK_FULL 112u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_INVALID_NAME 123u
#define ERROR_MOD_NOT_FOUND 126u
#define ERROR_NEGATIVE_SEEK 131u
#define ERROR_DIR_NOT_EMPTY 145u
#define ERROR_BAD_PATHNAME 161u
#define ERROR_ALREADY_EXISTS 183u
#define ERROR_FILENAME_EXCED_RANGE 206u
#define ERROR_MORE_DATA 234u
#define ERROR_DIRECTORY 267u
#define ERROR_NO_ASSOCIATION 1155u

// Desired access.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u
#define FILE_READ_DATA 0x0001u
#define FILE_WRITE_DATA 0x0002u
#define FILE_APPEND_DATA 0x0004u
#define DELETE 0x00010000u

// Share modes.
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

// Creation dispositions.
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

// Attributes and flags.
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u // a symbolic link (alone when its target is missing)
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

// Move methods.
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u

// MoveFileExA flags.
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
// With MOVEFILE_WRITE_THROUGH the file is on the disk before it moves, and the move itself after:
// a failure of either ends the call with FALSE (ERROR_WRITE_FAULT), the move then perhaps done.
#define MOVEFILE_WRITE_THROUGH 0x00000008u

// LARGE_INTEGER comes with the clock's header.
using PLARGE_INTEGER = LARGE_INTEGER*;

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

struct OVERLAPPED; // not supported: always pass null
using LPOVERLAPPED = OVERLAPPED*;

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0, GetFileExMaxInfoLevel = 1 };

// Last error of the calling thread.
DWORD GetLastError();
void SetLastError(DWORD error);

// Closes a handle of any kind (file, find handles excepted: FindClose).
BOOL CloseHandle(HANDLE handle);

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// Synchronous only (overlapped must be null). Reading at the end of the file succeeds with 0 bytes.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped);
// Without distanceHigh the distance is a signed 32-bit value and the new position must fit in
// 32 bits; INVALID_SET_FILE_POINTER on failure (check GetLastError, which success sets to NO_ERROR).
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD moveMethod);
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER fileSize);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);

// Deleting or replacing a file that one of our handles holds fails with ERROR_SHARING_VIOLATION.
// The old open call, for its existence test only: OF_EXIST fills the record's full path and
// returns a value other than HFILE_ERROR when the file exists; other modes fail
// (ERROR_INVALID_PARAMETER). Sees what the other file calls see.
using HFILE = int;
#define HFILE_ERROR (-1)
#define OFS_MAXPATHNAME 128
#define OF_EXIST 0x00004000u
struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
};
HFILE OpenFile(LPCSTR fileName, OFSTRUCT* openBuffer, UINT style);
BOOL DeleteFileA(LPCSTR fileName);
BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);
BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName);
BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);
BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryA(LPCSTR pathName);
DWORD GetFileAttributesA(LPCSTR fileName);
BOOL GetFileAttributesExA(LPCSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel, LPVOID fileInformation);
// Only FILE_ATTRIBUTE_READONLY has an effect (the owner's write permission).
BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes);

// Directory scans: '*' and '?' in the last element, matched case-insensitively; "." and ".."
// come first (except at a drive root); entries in byte order of their names. Host names that
// cannot be written in Windows form are skipped.
HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData);
// The same scan. FindExSearchLimitToDirectories, as on Windows a hint, leaves out the entries the
// folder's listing names as plain files without asking for their details (links and entries of
// an unknown kind stay, so callers still check the attributes); both info levels fill the whole
// record. No search filter or further flags.
enum FINDEX_INFO_LEVELS { FindExInfoStandard = 0, FindExInfoBasic = 1 };
enum FINDEX_SEARCH_OPS { FindExSearchNameMatch = 0, FindExSearchLimitToDirectories = 1 };
HANDLE FindFirstFileExA(LPCSTR fileName, FINDEX_INFO_LEVELS infoLevel, LPVOID findData, FINDEX_SEARCH_OPS searchOp,
                        LPVOID searchFilter, DWORD additionalFlags);
BOOL FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findData);
BOOL FindClose(HANDLE findFile);

// Buffer rules as Windows: the length copied without the NUL, or the size needed with the NUL
// when the buffer is too small.
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR pathName);
DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
// The private temporary folder, with a trailing backslash.
DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer);
// C:\windows and C:\windows\system32, created on demand; no trailing backslash.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
// A null module is the running executable. The name is cut to size - 1 (ERROR_INSUFFICIENT_BUFFER)
// and the result is the number of characters copied.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// 100-nanosecond intervals since 1601 and back.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);

namespace lwplatform {

// A kernel object behind a HANDLE (file, process, …). Handles are owned by the handle table;
// CloseHandle removes them.
class KernelObject {
public:
    virtual ~KernelObject();
    // WaitForSingleObject on the object: WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
    virtual DWORD Wait(DWORD milliseconds);
};

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// The host folder of drive C: ($LW_PROFILE_DIR/c, else ~/.local/share/lumidarwell/c).
std::string ProfileDriveRoot();

// The user's host home folder ($HOME, else the password entry's), empty when there is none.
std::string HostHomeFolder();

// The private temporary folder as a host path (created 0700), empty when it cannot be made safe.
std::string HostTempFolder();

// The host's error number (errno) behind the last error of this thread when a system call of the
// file functions failed (a full disk is ENOSPC, a read-only file system EROFS); 0 when the last
// failure came from no system call, and after SetLastError.
int LastHostError();

// Eight hex digits naming this machine (from its host name) and its current boot (from the
// kernel's boot id): files that processes leave in folders other machines may share carry them, so
// that a file is only taken for stale where its process can be asked for.
const std::string& HostTag();
const std::string& BootTag();

// Makes a folder that only we can use (0700) when missing; false when it is a link, not a folder or
// somebody else's. Loosened permissions are tightened.
bool MakePrivateFolder(const std::string& path);

// The private folder for a name in a place others can write to (/tmp, /dev/shm): the path itself
// when it is, or can be made, a folder of ours (MakePrivateFolder); when something else stands
// there (another user's folder, a file, a link), that is never used: one line on standard error
// says what was found, and a private folder of the same name under the user's own data folder
// (under $LW_PROFILE_DIR/run when that is set) is used instead. Empty when neither can be had.
// Decided once per path and process.
std::string ClaimPrivateFolder(const std::string& path);

// Flushes a host folder's entries to the disk, so that a file renamed or created in it stays after
// a power loss; file systems that cannot flush a folder count as done.
bool SyncHostFolder(const std::string& hostFolder);
// Flushes a host file's content to the disk (the same).
bool SyncHostFile(const std::string& hostFile);

// CopyFileA (an existing target replaced) on host paths the caller has already found, without
// its flushes (the copy's content and its folder entry), with the same checks and fault hook: for
// copying many files and flushing their file system once afterwards with SyncHostFileSystem,
// before anything relies on the copies being on the disk. A target whose name Windows cannot
// spell is refused (ERROR_INVALID_NAME).
BOOL CopyHostFileUnsynced(const std::string& fromHost, const std::string& toHost);
// MoveFileExA on host paths the caller has already found (the same checks, flags and fault hook):
// for moving many entries without looking each name up again. A target whose name Windows cannot
// spell is refused (ERROR_INVALID_NAME).
BOOL MoveHostEntry(const std::string& fromHost, const std::string& toHost, DWORD flags);
// Flushes the whole file system holding the host path to the disk; false when it cannot.
bool SyncHostFileSystem(const std::string& hostPath);

// Windows FILETIME of a host time.
FILETIME ToFileTime(std::int64_t seconds, std::int64_t nanoseconds);

// Test hook of the file layer: operations that fail as if access were denied, for the paths the
// hook chooses (tests run as root, where permission bits cannot make them fail). Write: opening a
// file for writing; Read: opening a file for reading; Rename: MoveFileExA onto the path; ListFolder: a wildcard search in the folder
// (the path is the folder's, without a trailing backslash). Paths in Windows form. An empty
// function removes the hook; returns the previous one.
enum class FileFault { Write, Rename, ListFolder, Read };
using FileFaultHook = std::function<bool(FileFault fault, const std::string& windowsPath)>;
FileFaultHook SetFileFaultHook(FileFaultHook hook);

// The name of the list of hidden names a folder may hold, one name a line, which the desktop's file
// managers honour: names listed there are reported hidden, and SetFileAttributesA with or without
// FILE_ATTRIBUTE_HIDDEN adds or removes a name that does not begin with ".".
constexpr const char* HiddenListName = ".hidden";

} // namespace lwplatform
