// Global memory blocks (HGLOBAL), the currency of the clipboard and of drag and drop. A fixed block's
// handle is its address; a movable block's handle is an opaque value that GlobalLock turns into the
// address and that counts its locks. GlobalSize answers the size asked for, so readers of data from
// elsewhere can check their records against it. Every call is thread-safe; an unknown handle fails
// with ERROR_INVALID_HANDLE.
#pragma once

#include "platform/win32/WinTypes.h"

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_NOCOMPACT 0x0010u
#define GMEM_NODISCARD 0x0020u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_MODIFY 0x0080u
#define GMEM_DISCARDABLE 0x0100u
#define GMEM_DDESHARE 0x2000u
#define GMEM_SHARE 0x2000u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
// GlobalFlags: the low byte is the lock count.
#define GMEM_LOCKCOUNT 0x00FFu
#define GMEM_DISCARDED 0x4000u
#define GMEM_INVALID_HANDLE 0x8000u

// Null on failure (ERROR_NOT_ENOUGH_MEMORY, or ERROR_INVALID_PARAMETER for unknown flags). A block
// of 0 bytes is allowed: a movable one is "discarded" (GlobalLock gives null), a fixed one has an
// address but no bytes. Blocks above 4 GiB are refused.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Null on success, the handle when it is not a block.
HGLOBAL GlobalFree(HGLOBAL memory);
// The block's address (movable blocks count the lock; null for a discarded block).
LPVOID GlobalLock(HGLOBAL memory);
// Movable blocks: TRUE while still locked; FALSE with NO_ERROR when the count reaches 0, FALSE with
// ERROR_NOT_LOCKED when it was not locked. Fixed blocks: FALSE with NO_ERROR.
BOOL GlobalUnlock(HGLOBAL memory);
// The size asked for at allocation (0 for an unknown handle).
SIZE_T GlobalSize(HGLOBAL memory);
// New size; GMEM_ZEROINIT zeroes the grown part. A movable block keeps its handle and may not move
// while locked; a fixed block moves (new handle) only with GMEM_MOVEABLE, else it may only shrink.
// Null on failure, the old block unchanged.
HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags);
// The handle of a block from its address (a fixed block's address is its handle); null if none.
HGLOBAL GlobalHandle(LPCVOID address);
// Lock count in the low byte, GMEM_DISCARDED for an empty movable block; GMEM_INVALID_HANDLE.
UINT GlobalFlags(HGLOBAL memory);

#define ERROR_DISCARDED 157u
#define ERROR_NOT_LOCKED 158u

namespace lwplatform {
// The number of live global blocks, for leak tests.
int GlobalBlockCount();
} // namespace lwplatform
