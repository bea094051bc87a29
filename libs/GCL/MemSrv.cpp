/*
 * Serves memory blocks by size: those above the threshold come from the kept list or VirtualAlloc,
 * the rest from the process heap. Free repeats the same size test, so a block must come back with
 * the size it was requested with. The kept list stays ordered from oldest to newest, and its mutex
 * is taken separately inside each helper, so Allocate holds no lock when it calls them.
 */
#include "libs/GCL/MemSrv.h"

#include "libs/GCL/MemChunk.h"
#include "platform/win32/WinMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

MemSrv* g_installed = nullptr;

// Virtual memory comes in whole pages of at least this size, so a block of a given size holds at
// least its size rounded up to it.
constexpr std::size_t kMemSrvPage = 4096;

std::size_t MemSrvCapacity(std::size_t size)
{
    // 1048577 bytes round up to 257 pages, 1052672 bytes. A size too near SIZE_MAX is returned
    // unrounded because the addition would wrap.
    return size > SIZE_MAX - (kMemSrvPage - 1) ? size : (size + kMemSrvPage - 1) / kMemSrvPage * kMemSrvPage;
}

} // namespace

MemSrv::~MemSrv()
{
    ReleaseKeptBlocks();
}

void MemSrv::ReleaseKeptBlocks()
{
    std::lock_guard lock(m_keptMutex);
    for (std::size_t i = 0; i < m_keptCount; ++i)
        ::VirtualFree(m_kept[i].block, 0, MEM_RELEASE);
    m_keptCount = 0;
    m_keptBytes = 0;
}

std::size_t MemSrv::GetKeptBytes() const
{
    std::lock_guard lock(m_keptMutex);
    return m_keptBytes;
}

void* MemSrv::TakeKeptBlock(std::size_t size)
{
    std::lock_guard lock(m_keptMutex);
    // The smallest kept block that holds the size without wasting more than an eighth of it.
    std::size_t best = m_keptCount;
    for (std::size_t i = 0; i < m_keptCount; ++i) {
        const std::size_t capacity = m_kept[i].capacity;
        // Testing capacity >= size first keeps the unsigned subtraction from wrapping. A request
        // for 8 MB accepts blocks of up to 9 MB, and the tightest fit wins.
        if (capacity >= size && capacity - size <= size / 8 && (best == m_keptCount || capacity < m_kept[best].capacity))
            best = i;
    }
    if (best == m_keptCount)
        return nullptr;
    void* block = m_kept[best].block;
    m_keptBytes -= m_kept[best].capacity;
    // Closing the gap by shifting, not by moving the last entry in, preserves the age order that
    // KeepBlock evicts by.
    std::copy(m_kept + best + 1, m_kept + m_keptCount, m_kept + best);
    --m_keptCount;
    return block;
}

bool MemSrv::KeepBlock(void* p, std::size_t size)
{
    if (!p)
        return false;
    const std::size_t capacity = MemSrvCapacity(size);
    // A block larger than the whole bound could never fit, so it is released at once and evicts
    // nothing.
    if (capacity > kMaxKeptBytes)
        return ::VirtualFree(p, 0, MEM_RELEASE) != FALSE;
    std::lock_guard lock(m_keptMutex);
    for (std::size_t i = 0; i < m_keptCount; ++i) {
        // Freed twice: keeping it again would hand the one block to two owners.
        if (m_kept[i].block == p)
            return false;
    }
    // The oldest kept blocks make room.
    std::size_t drop = 0;
    std::size_t bytes = m_keptBytes;
    // Evicts until at most seven entries remain and the new capacity fits the byte bound. With 250
    // MB kept, a 10 MB block forces out old ones until 246 MB or less is left.
    while (drop < m_keptCount && (m_keptCount - drop >= kMaxKeptBlocks || bytes + capacity > kMaxKeptBytes)) {
        ::VirtualFree(m_kept[drop].block, 0, MEM_RELEASE);
        bytes -= m_kept[drop].capacity;
        ++drop;
    }
    std::copy(m_kept + drop, m_kept + m_keptCount, m_kept);
    m_keptCount -= drop;
    m_kept[m_keptCount++] = KeptBlock{p, capacity};
    m_keptBytes = bytes + capacity;
    return true;
}

MemSrv& MemSrv::Get()
{
    if (g_installed)
        return *g_installed;
    // Built on the first call that finds no installed service.
    static MemSrv defaultSrv;
    return defaultSrv;
}

MemSrv* MemSrv::SetInstance(MemSrv* srv)
{
    MemSrv* previous = g_installed;
    // Only the pointer is stored, so the caller must keep the service alive while it is installed.
    g_installed = srv;
    return previous;
}

void* MemSrv::HeapAllocate(std::size_t size, bool zero)
{
    return ::HeapAlloc(::GetProcessHeap(), zero ? HEAP_ZERO_MEMORY : 0, size);
}

bool MemSrv::HeapRelease(void* p)
{
    return ::HeapFree(::GetProcessHeap(), 0, p) != FALSE;
}

void* MemSrv::Allocate(std::size_t size, bool zero)
{
    // Subtracting from the limit avoids overflow in a sum: with limit 100 and 70 in use, a request
    // for 40 fails because 70 > 60.
    if (m_limit != 0 && (size > m_limit || m_current > m_limit - size))
        return nullptr;
    void* p;
    if (size > m_threshold) {
        p = TakeKeptBlock(size);
        if (p) {
            // A reused block still holds its previous owner's bytes, unlike fresh virtual memory.
            if (zero)
                std::memset(p, 0, size);
        } else {
            p = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE);
            if (!p && GetKeptBytes() > 0) {
                ReleaseKeptBlocks();
                p = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE);
            }
        }
    } else {
        p = HeapAllocate(size, zero);
    }
    if (!p)
        return nullptr;
    // Counts the requested size, not the page-rounded capacity, so Free can subtract the same
    // figure.
    m_current += size;
    if (m_current > m_peak)
        m_peak = m_current;
    return p;
}

bool MemSrv::Free(void* p, std::size_t size)
{
    const bool ok = size > m_threshold ? KeepBlock(p, size) : HeapRelease(p);
    // Stops at 0, since an unsigned counter would otherwise wrap to a huge value and make a set
    // limit refuse requests.
    m_current = m_current >= size ? m_current - size : 0;
    return ok;
}

MemChunk* MemSrv::NewChunk(std::int32_t size, bool zero)
{
    // Cast to size_t, a negative size would become an enormous request.
    if (size < 0)
        return nullptr;
    void* block = Allocate(static_cast<std::size_t>(size), zero);
    if (!block)
        return nullptr;
    MemChunk* chunk = new (std::nothrow) MemChunk(size, block, this);
    if (!chunk)
        Free(block, static_cast<std::size_t>(size));
    return chunk;
}

void MemSrv::FreeChunk(MemChunk* chunk)
{
    if (!chunk || !chunk->m_data)
        return;
    Free(chunk->m_data, static_cast<std::size_t>(chunk->m_size));
    // The chunk no longer owns the block, so its destructor cannot free it a second time.
    chunk->m_data = nullptr;
    chunk->m_size = 0;
}
