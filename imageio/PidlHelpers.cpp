/*
 * Walks, measures, copies and joins item-id lists through the shell's own functions, while raw
 * blocks are allocated and freed through the shell's allocator.
 */
#include "imageio/PidlHelpers.h"

#include "platform/win32/WinShellMalloc.h"

#include <algorithm>
#include <cstring>

LPITEMIDLIST PidlNext(LPCITEMIDLIST item)
{
    return ILGetNext(item);
}

UINT PidlSize(LPCITEMIDLIST list)
{
    return ILGetSize(list);
}

LPITEMIDLIST AllocPidl(UINT size)
{
    IMalloc* allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)))
        return nullptr;
    void* block = allocator->Alloc(size);
    // Drops only the interface reference; the block stays allocated until FreePidl.
    allocator->Release();
    // A zero 16-bit size ends a list, so a block of 2 bytes or more starts as an empty list.
    if (block)
        std::memset(block, 0, std::min<UINT>(size, 4));
    return static_cast<LPITEMIDLIST>(block);
}

LPITEMIDLIST CopyPidl(LPCITEMIDLIST list)
{
    return ILClone(list);
}

LPITEMIDLIST ConcatPidl(LPCITEMIDLIST first, LPCITEMIDLIST second)
{
    return ILCombine(first, second);
}

void FreePidl(LPITEMIDLIST list)
{
    if (!list)
        return;
    IMalloc* allocator = nullptr;
    SHGetMalloc(&allocator);
    allocator->Free(list);
    allocator->Release();
}
