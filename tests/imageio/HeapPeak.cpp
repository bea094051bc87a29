/*
 * Replaces the C allocation functions with wrappers that call the C library's own and, on a thread
 * with a live watch, keep a running total of held bytes and its peak. Each block's size is stored
 * in a fixed hash table, so that giving it back can subtract the right amount. In a sanitizer
 * build the wrappers are left out and the watch reports zero.
 */
#include "tests/imageio/HeapPeak.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define LW_HEAP_PEAK_OFF 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LW_HEAP_PEAK_OFF 1
#endif

#ifndef LW_HEAP_PEAK_OFF

extern "C" {
// Called directly because a plain malloc or free here would re-enter the wrappers below without
// end.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

// The blocks taken while a watch is alive, by address (open addressing, no allocation of its
// own); a block beyond the table's room stays counted as held. One watch at a time.
constexpr std::size_t kHeapPeakSlots = std::size_t{1} << 16;
struct HeapPeakSlot {
    // Null marks an empty slot, which ends a probe.
    void* block;
    std::size_t bytes;
};
HeapPeakSlot g_heapPeakSlots[kHeapPeakSlots]; // the watching thread's alone
thread_local bool t_heapPeakWatching = false;
thread_local std::size_t t_heapPeakHeld = 0;
thread_local std::size_t t_heapPeakPeak = 0;

std::size_t HeapPeakSlotOf(const void* block)
{
    // The shift by 48 keeps the product's top 16 bits, an index from 0 to 65535 that matches the
    // table's size.
    return (reinterpret_cast<std::uintptr_t>(block) >> 4) * 0x9E3779B97F4A7C15ull >> 48;
}

void HeapPeakTaken(void* block, std::size_t bytes)
{
    if (!t_heapPeakWatching || !block)
        return;
    t_heapPeakHeld += bytes;
    if (t_heapPeakHeld > t_heapPeakPeak)
        t_heapPeakPeak = t_heapPeakHeld;
    for (std::size_t i = HeapPeakSlotOf(block), n = 0; n < kHeapPeakSlots; i = (i + 1) % kHeapPeakSlots, ++n) {
        if (!g_heapPeakSlots[i].block) {
            g_heapPeakSlots[i] = {block, bytes};
            return;
        }
    }
}

void HeapPeakGiven(void* block)
{
    if (!t_heapPeakWatching || !block)
        return;
    // A block taken before the watch meets an empty slot, so nothing is subtracted for it.
    for (std::size_t i = HeapPeakSlotOf(block), n = 0; n < kHeapPeakSlots && g_heapPeakSlots[i].block;
         i = (i + 1) % kHeapPeakSlots, ++n) {
        if (g_heapPeakSlots[i].block == block) {
            t_heapPeakHeld -= g_heapPeakSlots[i].bytes;
            // Backward-shift deletion keeps every later entry reachable.
            std::size_t hole = i;
            for (std::size_t j = (i + 1) % kHeapPeakSlots; g_heapPeakSlots[j].block; j = (j + 1) % kHeapPeakSlots) {
                const std::size_t home = HeapPeakSlotOf(g_heapPeakSlots[j].block);
                // An entry stays if its home lies after the hole, up to j, counting round the
                // table's end. With hole 5 and j 7, home 6 stays but home 5 moves, as a probe from
                // 5 would stop at the hole.
                const bool between = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
                if (!between) {
                    g_heapPeakSlots[hole] = g_heapPeakSlots[j];
                    hole = j;
                }
            }
            g_heapPeakSlots[hole] = {nullptr, 0};
            return;
        }
    }
}

} // namespace

extern "C" void* malloc(std::size_t size)
{
    void* block = __libc_malloc(size);
    HeapPeakTaken(block, size);
    return block;
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    void* block = __libc_calloc(count, size);
    // If the product overflows, the C library returns null and nothing is counted.
    HeapPeakTaken(block, count * size);
    return block;
}

extern "C" void* realloc(void* block, std::size_t size)
{
    void* moved = __libc_realloc(block, size);
    // A failed resize leaves the old block alive, so its entry must stay. Otherwise the old size
    // comes off before the new one goes on: growing 100 bytes to 150 adds 50.
    if (moved || size == 0) {
        HeapPeakGiven(block);
        HeapPeakTaken(moved, size);
    }
    return moved;
}

extern "C" void free(void* block)
{
    HeapPeakGiven(block);
    __libc_free(block);
}

HeapPeakWatch::HeapPeakWatch()
{
    // Entries left by an earlier watch could match reused addresses and be subtracted from the new
    // total.
    for (HeapPeakSlot& slot : g_heapPeakSlots)
        slot = {nullptr, 0};
    t_heapPeakHeld = 0;
    t_heapPeakPeak = 0;
    t_heapPeakWatching = true;
}

HeapPeakWatch::~HeapPeakWatch()
{
    t_heapPeakWatching = false;
}

std::size_t HeapPeakWatch::PeakBytes() const
{
    return t_heapPeakPeak;
}

bool HeapPeakWatch::Available()
{
    return true;
}

#else

HeapPeakWatch::HeapPeakWatch() = default;
HeapPeakWatch::~HeapPeakWatch() = default;

std::size_t HeapPeakWatch::PeakBytes() const
{
    return 0;
}

bool HeapPeakWatch::Available()
{
    return false;
}

#endif
