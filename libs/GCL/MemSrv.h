// MemSrv: the memory service of pixel data. Blocks above 1 MB come from fresh virtual memory (always
// zeroed, returned to the system whole when freed, on large pages where the system has them so that
// a picture's first touch does not pay a fault per small page), smaller ones from the process heap.
// The service counts the bytes in use and their peak, as 64-bit values.
#pragma once

#include <cstddef>
#include <cstdint>

class MemChunk;

class MemSrv {
public:
    static constexpr std::size_t kLargeBlockThreshold = 1048576;

    MemSrv() = default;
    // Frees nothing: every chunk must be gone by then.
    virtual ~MemSrv();

    MemSrv(const MemSrv&) = delete;
    MemSrv& operator=(const MemSrv&) = delete;

    // The service the program allocates through: the one installed with SetInstance, or a
    // process-wide default service when none is installed.
    static MemSrv& Get();
    // Installs the service Get answers (null restores the default); returns the previous one.
    static MemSrv* SetInstance(MemSrv* srv);

    // Null on failure (counters unchanged). Blocks above the threshold are always zero; heap blocks
    // only when zero is asked for.
    void* Allocate(std::size_t size, bool zero);
    // Frees a block obtained with that very size; the size alone decides which release is used.
    bool Free(void* p, std::size_t size);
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
    std::uint64_t m_current = 0;
    std::uint64_t m_peak = 0;
    std::uint64_t m_limit = 0;
    std::size_t m_threshold = kLargeBlockThreshold;
};
