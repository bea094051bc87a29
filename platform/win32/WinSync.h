// Synchronisation objects, waits and shared memory of the emulated Windows API.
//
// Unnamed semaphores, mutexes and events live in this process only. Named ones, and named file
// mappings, are shared-memory files shared by every process of the same user, in a private folder
// of that user (/dev/shm/lumidarwell-<uid>; when another user holds that name, a folder of the
// user's own elsewhere: see ClaimPrivateFolder); objects of another user are never opened. Each named object has a users lock held
// (flock, shared) by every process that has it open, so an object whose users all died is
// recognised at the next open and started afresh instead of being reused with stale contents, and
// the object is removed when the last live user closes it. A named mutex is held through an
// exclusive flock that ends with its holder, so a crashed holder never keeps it: the next waiter
// gets WAIT_ABANDONED. Names of different kinds do not collide with each other.
//
// Waits and Sleep follow real time (never the window system's test clock). Waits on named objects
// notice changes made by other processes within a few milliseconds.
#pragma once

#include "platform/win32/WinFile.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinTypes.h"

#define MAXIMUM_WAIT_OBJECTS 64u
#define WAIT_ABANDONED_0 WAIT_ABANDONED

#define ERROR_TIMEOUT 1460u
#define ERROR_TOO_MANY_POSTS 298u
#define ERROR_NOT_OWNER 288u
#define ERROR_MAPPED_ALIGNMENT 1132u
#define ERROR_COMMITMENT_LIMIT 1455u
#define ERROR_INVALID_ADDRESS 487u

// Access rights.
#define SYNCHRONIZE 0x00100000u
#define STANDARD_RIGHTS_REQUIRED 0x000F0000u
#define MUTEX_ALL_ACCESS 0x001F0001u
#define MUTEX_MODIFY_STATE 0x0001u
#define SEMAPHORE_ALL_ACCESS 0x001F0003u
#define SEMAPHORE_MODIFY_STATE 0x0002u
#define EVENT_ALL_ACCESS 0x001F0003u
#define EVENT_MODIFY_STATE 0x0002u

// Page protections of a mapping.
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u

// View access.
#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

// Semaphores. ReleaseSemaphore fails with ERROR_TOO_MANY_POSTS (count unchanged) when the count
// would pass the maximum.
HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES security, LONG initialCount, LONG maximumCount, LPCSTR name);
HANDLE OpenSemaphoreA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

// Mutexes are owned by a thread and may be taken again by their owner (each wait needs a release).
// ReleaseMutex by a thread that does not own it fails with ERROR_NOT_OWNER.
// WAIT_ABANDONED reports a named mutex whose holding process died; a thread of this process that
// ends while owning a mutex leaves it owned.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name);
HANDLE OpenMutexA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// Events: a manual-reset event stays signalled until ResetEvent; an auto-reset event releases one
// waiter and resets itself.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name);
HANDLE OpenEventA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Waits for one or all of up to MAXIMUM_WAIT_OBJECTS handles (semaphores, mutexes, events,
// processes). Result: WAIT_OBJECT_0 + index of the signalled object (the lowest index when several
// are), WAIT_ABANDONED_0 + index for an abandoned mutex, WAIT_TIMEOUT or WAIT_FAILED. With waitAll
// the objects are taken together once all are signalled; that is atomic among the threads of this
// process, not against other processes.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// Real time, never the test clock.
void Sleep(DWORD milliseconds);

// File mappings. Only mappings backed by the paging file (file = INVALID_HANDLE_VALUE) are
// supported; their memory starts zeroed, sizes beyond the machine's memory and swap are refused, and
// a named mapping's memory is reserved when the mapping is made. Creating a named
// mapping that already exists returns it (at its existing size) with GetLastError() ==
// ERROR_ALREADY_EXISTS; otherwise GetLastError() is 0 after success. A view keeps its mapping alive
// after the mapping's handle is closed. View offsets must be multiples of 64 KiB; a view larger
// than the mapping fails.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name);
HANDLE OpenFileMappingA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     SIZE_T numberOfBytesToMap);
BOOL UnmapViewOfFile(LPCVOID baseAddress);

#include <string>

namespace lwplatform {

// The scope of named objects and message sockets beyond the user: empty normally; with
// LW_PROFILE_DIR set (tests give every test process its own, and the programs it starts inherit
// it) "p" and 16 hex digits of a hash of that folder, so processes of different profiles never
// find each other's objects.
std::string NamedObjectScope();

// The private host folder of this user's (and scope's) named objects, created when missing: the
// shared-memory folder's "lumidarwell-<uid>" (".<scope>" added with a scope), or the folder
// ClaimPrivateFolder takes instead. Empty when none can be had (named objects then fail).
std::string NamedObjectFolder();

} // namespace lwplatform
