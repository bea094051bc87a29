// GSlabCache<T>: a pool of items handed out by 32-bit index. The items live in slabs of 2, 4, 8,
// ... items (each twice the one before), which stay in place until the pool is destroyed, so an
// item's address and index never change while it is out. Returned items go to a free list and are
// handed out again before a new slab is made.
#pragma once

#include "libs/GCL/GExceptions.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

template <class T>
class GSlabCache {
public:
    // The most items the 32-bit indices can name in doubling slabs: 2 + 4 + ... + 2^31.
    static constexpr std::uint32_t kMaxItems = 0xFFFFFFFEu;

    // A pool that holds at most `limit` items; a slab that would pass the limit is not made.
    explicit GSlabCache(std::uint32_t limit = kMaxItems) : limit(limit) {}
    GSlabCache(const GSlabCache&) = delete;
    GSlabCache& operator=(const GSlabCache&) = delete;

    // The index of a free item (its contents as last left). Throws GExNoMemory when the free list
    // is empty and no new slab can be had (memory, or the pool's limit).
    std::uint32_t Take()
    {
        if (freeItems.empty())
            Grow();
        const std::uint32_t index = freeItems.back();
        freeItems.pop_back();
        return index;
    }

    // Puts an item taken before back on the free list. Never allocates: the free list holds room
    // for every item of every slab.
    void Give(std::uint32_t index) { freeItems.push_back(index); }

    T& operator[](std::uint32_t index)
    {
        // Slab k holds 2^(k+1) items from index 2^(k+1) - 2 on.
        const std::uint64_t shifted = std::uint64_t{index} + 2;
        const int width = std::bit_width(shifted);
        return slabs[static_cast<std::size_t>(width - 2)][shifted - (std::uint64_t{1} << (width - 1))];
    }

    // Items held in slabs, and those on the free list.
    std::uint32_t Capacity() const { return capacity; }
    std::size_t FreeCount() const { return freeItems.size(); }

private:
    void Grow()
    {
        const std::uint64_t size = std::uint64_t{2} << slabs.size();
        if (capacity + size > limit)
            throw GExNoMemory();
        std::unique_ptr<T[]> slab(new (std::nothrow) T[size]);
        if (!slab)
            throw GExNoMemory();
        try {
            freeItems.reserve(capacity + size);
            slabs.push_back(std::move(slab));
        } catch (const std::bad_alloc&) {
            throw GExNoMemory();
        }
        // Handed out from the lowest index of the new slab up.
        for (std::uint64_t i = size; i-- > 0;)
            freeItems.push_back(static_cast<std::uint32_t>(capacity + i));
        capacity = static_cast<std::uint32_t>(capacity + size);
    }

    std::uint32_t limit;
    std::uint32_t capacity = 0;
    std::vector<std::unique_ptr<T[]>> slabs;
    std::vector<std::uint32_t> freeItems;
};
