/*
 * Replaces the global operator new and delete with malloc and free, so that allocations made while
 * a watch lives can be counted. Each form of new ends in Allocate, which adds to thread-local
 * counters that the constructor resets and the accessors read. The numbers outlast the watch,
 * until the next one begins on that thread.
 */
#include "tests/imageio/AllocationWatch.h"

#include <cstdlib>
#include <new>

namespace {

// The counters belong to the thread, not to a watch, so two watches on one thread must not
// overlap.
thread_local bool t_watching = false;
thread_local std::size_t t_total = 0;
thread_local std::size_t t_largest = 0;

void* Allocate(std::size_t size) noexcept
{
    if (t_watching) {
        t_total += size;
        if (size > t_largest)
            t_largest = size;
    }
    // malloc(0) may return null, which would pass for a failed allocation.
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size)
{
    void* p = Allocate(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace

AllocationWatch::AllocationWatch()
{
    t_total = 0;
    t_largest = 0;
    t_watching = true;
}

AllocationWatch::~AllocationWatch()
{
    t_watching = false;
}

std::size_t AllocationWatch::TotalBytes() const
{
    return t_total;
}

std::size_t AllocationWatch::LargestBytes() const
{
    return t_largest;
}

// The replaced allocation functions: malloc and free underneath, counted while a watch is alive.
void* operator new(std::size_t size)
{
    return AllocateOrThrow(size);
}

void* operator new[](std::size_t size)
{
    return AllocateOrThrow(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
