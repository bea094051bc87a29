#include "imageio/PidlHelpers.h"

#include "platform/com/Ole.h"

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
    void* block = CoTaskMemAlloc(size);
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
    ILFree(list);
}
