#include "libs/GCL/MemSrv.h"

#include "libs/GCL/MemChunk.h"
#include "platform/win32/WinMemory.h"

#include <new>

namespace {

MemSrv* g_installed = nullptr;

} // namespace

MemSrv::~MemSrv() = default;

MemSrv& MemSrv::Get()
{
    if (g_installed)
        return *g_installed;
    static MemSrv defaultSrv;
    return defaultSrv;
}

MemSrv* MemSrv::SetInstance(MemSrv* srv)
{
    MemSrv* previous = g_installed;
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
    if (m_limit != 0 && (size > m_limit || m_current > m_limit - size))
        return nullptr;
    void* p;
    if (size > m_threshold)
        p = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE);
    else
        p = HeapAllocate(size, zero);
    if (!p)
        return nullptr;
    m_current += size;
    if (m_current > m_peak)
        m_peak = m_current;
    return p;
}

bool MemSrv::Free(void* p, std::size_t size)
{
    const bool ok = size > m_threshold ? ::VirtualFree(p, 0, MEM_RELEASE) != FALSE : HeapRelease(p);
    m_current = m_current >= size ? m_current - size : 0;
    return ok;
}

MemChunk* MemSrv::NewChunk(std::int32_t size, bool zero)
{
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
