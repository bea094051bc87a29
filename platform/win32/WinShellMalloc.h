// The shell's allocator: the task allocator, whose blocks are those of CoTaskMemAlloc, so either
// side may free them (the item-id lists of WinShellItems.h included).
#pragma once

#include "platform/com/Ole.h"

struct IMalloc : IUnknown {
    virtual void* Alloc(SIZE_T bytes) = 0;
    virtual void* Realloc(void* block, SIZE_T bytes) = 0;
    virtual void Free(void* block) = 0;

protected:
    ~IMalloc() = default;
};
using LPMALLOC = IMalloc*;

// One object for the process: its references are counted but it is never deleted. S_OK, or
// E_POINTER for a null out-pointer.
HRESULT SHGetMalloc(IMalloc** allocator);
