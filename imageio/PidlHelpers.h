// Copying, joining and freeing shell item-id lists, over the shell's own walk of the chain
// (platform/win32/WinShellItems.h). Used by the file descriptors and the browser's folder views.
#pragma once

#include "platform/win32/WinShellItems.h"

// The item after this one.
LPITEMIDLIST PidlNext(LPCITEMIDLIST item);
// 0 for null; otherwise the list's bytes with its terminator.
UINT PidlSize(LPCITEMIDLIST list);
// A block of size bytes from the shell's allocator with its first 4 bytes (at most size) zeroed;
// null when it cannot be had.
LPITEMIDLIST AllocPidl(UINT size);
// A copy of the list; null for null or when memory cannot be had.
LPITEMIDLIST CopyPidl(LPCITEMIDLIST list);
// First's items, then second's items and terminator. Either may be null: the result is then a
// copy of the other.
LPITEMIDLIST ConcatPidl(LPCITEMIDLIST first, LPCITEMIDLIST second);
// Frees a list of the shell's allocator; nothing for null.
void FreePidl(LPITEMIDLIST list);
