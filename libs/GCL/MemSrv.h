// MemSrv: the memory service of pixel data. Blocks above 1 MB come from virtual memory (on large
// pages where the system has them so that a picture's first touch does not pay a fault per small
// page), smaller ones from the process heap. A freed large block is kept for the next request of
// about its size, up to a few blocks and a bound on their bytes, so closing a picture and opening
// another, or the undo copies of one layer, do not map, fault in and zero the same memory again;
// what is not kept goes back to the system whole. A fresh large block is zero; a kept one handed
// out again is zero only when zero is asked for. The service counts the bytes in use and their
// peak, as 64-bit values (kept blocks are not in use).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

class MemChunk;

class MemSrv {
public:
    static constexpr std::size_t kLargeBlockThreshold = 1048576;
    // Bounds of the freed large blocks kept for reuse.
    static constexpr std::size_t kMaxKeptBlocks = 8;
    static constexpr std::size_t kMaxKeptBytes = std::size_t(256) << 20;

    MemSrv() = default;
    // Returns the kept blocks to the system; every chunk must be gone by then.
    virtual ~MemSrv();

    MemSrv(const MemSrv&) = delete;
    MemSrv& operator=(const MemSrv&) = delete;

    // The service the program allocates through: the one installed with SetInstance, or a
    // process-wide default service when none is installed.
    static MemSrv& Get();
    // Installs the service Get answers (null restores the default); returns the previous one.
    static MemSrv* SetInstance(MemSrv* srv);

    // Null on failure (counters unchanged). Zero only when zero is asked for or the block is fresh
    // virtual memory. A large request first takes a kept block that holds it without wasting more
    // than an eighth of the size; when the system has no memory left the kept blocks are returned
    // and the request tried once more.
    void* Allocate(std::size_t size, bool zero);
    // Frees a block obtained with that very size; the size alone decides which release is used. A
    // large block is kept for reuse (the oldest kept ones go back to the system beyond the bounds).
    bool Free(void* p, std::size_t size);
    // Returns every kept block to the system.
    void ReleaseKeptBlocks();
    std::size_t GetKeptBytes() const;
    // The process-heap path of Allocate and Free, without counting.
    void* HeapAllocate(std::size_t size, bool zero);
    bool HeapRelease(void* p);

    // Allocate wrapped in a new chunk; null when either fails. A negative size gives null.
    MemChunk* NewChunk(std::int32_t size, bool zero);
    // Frees the chunk's block and leaves the chunk empty (size 0, no block); the chunk object
    // itself is not deleted.
    void FreeChunk(MemChunk* chunk);

    // A cap on the bytes in use (0: none): an allocation that would pass it fails as one the system
    // cannot give, so a picture too large to hold can be staged without taking its memory.
    void SetLimit(std::uint64_t bytes) { m_limit = bytes; }
    std::uint64_t GetLimit() const { return m_limit; }

    std::uint64_t GetCurrentBytes() const { return m_current; }
    std::uint64_t GetPeakBytes() const { return m_peak; }
    std::size_t GetThreshold() const { return m_threshold; }

private:
    struct KeptBlock {
        void* block;
        // The bytes the block surely holds: its size rounded up to whole pages.
        std::size_t capacity;
    };

    void* TakeKeptBlock(std::size_t size);
    bool KeepBlock(void* p, std::size_t size);

    // Guards only the kept blocks, which a stray free from another thread must not corrupt.
    mutable std::mutex m_keptMutex;
    KeptBlock m_kept[kMaxKeptBlocks] = {};
    std::size_t m_keptCount = 0;
    std::size_t m_keptBytes = 0;
    std::uint64_t m_current = 0;
    std::uint64_t m_peak = 0;
    std::uint64_t m_limit = 0;
    std::size_t m_threshold = kLargeBlockThreshold;
};
