/*
 * Implements the global memory calls on the C heap plus one table from handle to block record.
 * GlobalAlloc enters a record, GlobalFree removes it, and the calls in between look the handle up
 * there, so a handle missing from the table is refused without being dereferenced. One mutex
 * guards the table and the lock counts, not the bytes in the blocks. A movable block can change
 * address behind its handle, whereas a fixed block that has to move gets a new handle.
 */
#include "platform/win32/WinGlobal.h"

#include "platform/win32/WinFile.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

constexpr SIZE_T kMaxBlock = SIZE_T(1) << 32;

struct Block {
    void* memory = nullptr; // null for a discarded (empty) movable block
    SIZE_T size = 0;
    bool movable = false;
    unsigned locks = 0;
};

// Movable handles are the addresses of small tokens of ours; fixed handles are the block addresses.
struct Token {
    // The content is never used, just the address. Tokens and block memory are live heap objects,
    // so both kinds of handle can share one table without clashing.
    char unused;
};

std::mutex& Lock()
{
    static std::mutex m;
    return m;
}

std::unordered_map<HGLOBAL, Block>& Blocks()
{
    // Never deleted, so the table outlasts static destruction. Callers hold Lock() while they use
    // it.
    static auto* blocks = new std::unordered_map<HGLOBAL, Block>;
    return *blocks;
}

void* AllocateBytes(SIZE_T bytes, bool zero)
{
    // A fixed block of 0 bytes still needs an address of its own.
    const SIZE_T n = bytes ? bytes : 1;
    return zero ? std::calloc(n, 1) : std::malloc(n);
}

// Call with Lock() held and drop the pointer before releasing it: another thread's GlobalFree may
// erase the record.
Block* FindBlockWinGlobal(HGLOBAL memory)
{
    auto it = Blocks().find(memory);
    return it == Blocks().end() ? nullptr : &it->second;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    constexpr UINT known = GMEM_MOVEABLE | GMEM_NOCOMPACT | GMEM_NODISCARD | GMEM_ZEROINIT | GMEM_DISCARDABLE | GMEM_SHARE;
    if (flags & ~known) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (bytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const bool movable = (flags & GMEM_MOVEABLE) != 0;
    Block block;
    block.size = bytes;
    block.movable = movable;
    // A movable block of 0 bytes gets no memory and starts out discarded; a fixed one needs an
    // address to serve as its handle.
    if (!movable || bytes > 0) {
        block.memory = AllocateBytes(bytes, (flags & GMEM_ZEROINIT) != 0);
        if (!block.memory) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    HGLOBAL handle = movable ? reinterpret_cast<HGLOBAL>(new Token) : static_cast<HGLOBAL>(block.memory);
    std::lock_guard<std::mutex> guard(Lock());
    Blocks()[handle] = block;
    return handle;
}

HGLOBAL GlobalFree(HGLOBAL memory)
{
    if (!memory)
        return nullptr;
    Block block;
    {
        std::lock_guard<std::mutex> guard(Lock());
        auto it = Blocks().find(memory);
        if (it == Blocks().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return memory;
        }
        block = it->second;
        // The record goes before the memory. After free, another thread's GlobalAlloc may receive
        // the same address and register it, and a late erase would remove that new record.
        Blocks().erase(it);
    }
    std::free(block.memory);
    if (block.movable)
        delete reinterpret_cast<Token*>(memory);
    return nullptr;
}

LPVOID GlobalLock(HGLOBAL memory)
{
    std::lock_guard<std::mutex> guard(Lock());
    Block* block = FindBlockWinGlobal(memory);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!block->memory || (block->movable && block->size == 0)) {
        SetLastError(ERROR_DISCARDED);
        return nullptr;
    }
    // Counting stops at 255 to fit the low byte GlobalFlags reports; lock number 256 still returns
    // the address but adds nothing.
    if (block->movable && block->locks < GMEM_LOCKCOUNT)
        ++block->locks;
    return block->memory;
}

BOOL GlobalUnlock(HGLOBAL memory)
{
    std::lock_guard<std::mutex> guard(Lock());
    Block* block = FindBlockWinGlobal(memory);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!block->movable) {
        SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
    if (block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--block->locks > 0)
        return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

SIZE_T GlobalSize(HGLOBAL memory)
{
    std::lock_guard<std::mutex> guard(Lock());
    const Block* block = FindBlockWinGlobal(memory);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return block->size;
}

HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags)
{
    if (flags & GMEM_MODIFY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (bytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const bool zero = (flags & GMEM_ZEROINIT) != 0;
    std::lock_guard<std::mutex> guard(Lock());
    Block* block = FindBlockWinGlobal(memory);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const SIZE_T old = block->size;
    if (block->movable) {
        // realloc may move the bytes and leave pointers handed out by GlobalLock dangling, so a
        // locked block can't grow.
        if (block->locks > 0 && bytes > old) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        if (bytes == 0) {
            std::free(block->memory);
            block->memory = nullptr;
            block->size = 0;
            return memory;
        }
        void* grown = block->memory ? std::realloc(block->memory, bytes) : AllocateBytes(bytes, false);
        if (!grown) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        // Growing from 40 to 100 clears bytes 40 to 99; a discarded block has old 0 and is cleared
        // whole.
        if (zero && bytes > old)
            std::memset(static_cast<char*>(grown) + old, 0, bytes - old);
        block->memory = grown;
        block->size = bytes;
        return memory;
    }
    // Fixed block: the address is the handle.
    if (bytes <= old) {
        // Just the recorded size drops; the allocation keeps its address. Shrinking 100 to 40 and
        // then asking for 60 therefore counts as growth and needs GMEM_MOVEABLE.
        block->size = bytes;
        return memory;
    }
    if (!(flags & GMEM_MOVEABLE)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* grown = std::realloc(block->memory, bytes);
    if (!grown) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (zero)
        std::memset(static_cast<char*>(grown) + old, 0, bytes - old);
    // Copied first because erase destroys the record that block points to. The lock is held from
    // realloc to here, so no other thread can register the released address before the old entry
    // is gone.
    Block moved = *block;
    moved.memory = grown;
    moved.size = bytes;
    Blocks().erase(memory);
    Blocks()[static_cast<HGLOBAL>(grown)] = moved;
    return static_cast<HGLOBAL>(grown);
}

HGLOBAL GlobalHandle(LPCVOID address)
{
    if (!address)
        return nullptr;
    std::lock_guard<std::mutex> guard(Lock());
    // Matches the start of a block, not an address inside it.
    for (const auto& [handle, block] : Blocks())
        if (block.memory == address)
            return handle;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

UINT GlobalFlags(HGLOBAL memory)
{
    std::lock_guard<std::mutex> guard(Lock());
    const Block* block = FindBlockWinGlobal(memory);
    if (!block)
        return GMEM_INVALID_HANDLE;
    UINT flags = block->locks & GMEM_LOCKCOUNT;
    if (block->movable && !block->memory)
        flags |= GMEM_DISCARDED;
    return flags;
}

namespace lwplatform {
int GlobalBlockCount()
{
    std::lock_guard<std::mutex> guard(Lock());
    return static_cast<int>(Blocks().size());
}
} // namespace lwplatform
