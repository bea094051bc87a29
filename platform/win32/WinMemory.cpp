#include "platform/win32/WinMemory.h"

#include "platform/win32/WinFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Regions handed out by VirtualAlloc, by start address, so MEM_RELEASE can unmap the whole region.
std::mutex g_regionsMutex;
std::map<std::uintptr_t, std::size_t> g_regions;

std::size_t PageSize()
{
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

int ToProt(DWORD protect)
{
    switch (protect & 0xFFu) {
    case PAGE_NOACCESS: return PROT_NONE;
    case PAGE_READONLY: return PROT_READ;
    case PAGE_READWRITE: return PROT_READ | PROT_WRITE;
    default: return -1;
    }
}

// The region containing [p, p + size), or end.
std::map<std::uintptr_t, std::size_t>::iterator FindRegion(std::uintptr_t p, std::size_t size)
{
    auto it = g_regions.upper_bound(p);
    if (it == g_regions.begin())
        return g_regions.end();
    --it;
    if (p - it->first > it->second || size > it->second - (p - it->first))
        return g_regions.end();
    return it;
}

// Each heap block carries its requested size in a header; 16 bytes keep the block aligned as malloc's.
constexpr std::size_t kHeader = 16;
HANDLE const kProcessHeap = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x48454150)); // "HEAP"

void* HeaderOf(LPCVOID block)
{
    return static_cast<char*>(const_cast<void*>(block)) - kHeader;
}

std::atomic<bool> g_largePagesSwitchedOff{false};

// The size of the system's transparent huge pages; 0 when it offers none.
std::size_t HugePageSize()
{
    static const std::size_t size = [] {
        std::size_t value = 0;
        if (FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r")) {
            char mode[128] = {};
            const bool never = std::fgets(mode, sizeof mode, f) && std::strstr(mode, "[never]");
            std::fclose(f);
            if (never)
                return value;
        }
        if (FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", "r")) {
            unsigned long long bytes = 0;
            if (std::fscanf(f, "%llu", &bytes) == 1)
                value = static_cast<std::size_t>(bytes);
            std::fclose(f);
        }
        return value;
    }();
    return size;
}

// A fresh mapping of `length` bytes (a multiple of `alignment`) starting on a multiple of
// `alignment`: a larger mapping with the unaligned head and tail cut off.
void* MapAligned(std::size_t length, std::size_t alignment, int prot)
{
    if (length > SIZE_MAX - alignment)
        return MAP_FAILED;
    void* raw = mmap(nullptr, length + alignment, prot, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return raw;
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (begin + alignment - 1) / alignment * alignment;
    if (start > begin)
        munmap(raw, start - begin);
    if (const std::size_t tail = begin + alignment - start; tail > 0)
        munmap(reinterpret_cast<void*>(start + length), tail);
    void* p = reinterpret_cast<void*>(start);
    madvise(p, length, MADV_HUGEPAGE); // a request: small pages serve where huge ones are not to be had
    return p;
}

} // namespace

SIZE_T GetLargePageMinimum()
{
    return g_largePagesSwitchedOff ? 0 : HugePageSize();
}

void lwplatform::PrepareStartHeap(std::size_t bytes)
{
    const std::size_t large = GetLargePageMinimum();
    constexpr std::size_t kMost = 32u << 20; // the C library's own ceiling for the rise below
    if (large == 0 || bytes < 2 * large || bytes > kMost)
        return;
    // The heap serves blocks below the mapping threshold (128 KiB at first) and maps larger ones
    // apart; freeing a mapped block raises the threshold to its size. Freeing one of `bytes` makes
    // that rise now. (Through volatile: the pair must not be left out.)
    void* volatile mapped = std::malloc(bytes);
    std::free(mapped);
    // A block just under the threshold now comes from the heap, which grows by its size; the
    // stretch grown is asked for as huge pages. Freed, the block stays with the heap (its free
    // memory is given back only beyond twice the threshold) for the start to use.
    char* const before = static_cast<char*>(sbrk(0));
    void* volatile block = std::malloc(bytes - large / 2);
    char* const after = static_cast<char*>(sbrk(0));
    const std::size_t page = PageSize();
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(before) + page - 1) / page * page;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(after) / page * page;
    if (before != reinterpret_cast<char*>(-1) && block && end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    std::free(block);
}

void lwplatform::GiveBackFreeHeap()
{
    malloc_trim(0);
}

namespace lwplatform::test {

void SetLargePagesAvailable(bool available)
{
    g_largePagesSwitchedOff = !available;
}

namespace {
std::mutex g_figuresMutex;
std::optional<MemoryFigures> g_figures;
} // namespace

void SetMemoryFigures(const MemoryFigures* figures)
{
    std::lock_guard lock(g_figuresMutex);
    if (figures)
        g_figures = *figures;
    else
        g_figures.reset();
}

} // namespace lwplatform::test

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect)
{
    const int prot = ToProt(protect);
    if (size == 0 || prot < 0 || !(allocationType & (MEM_COMMIT | MEM_RESERVE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::size_t page = PageSize();
    if (size > SIZE_MAX - page) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!address) {
        // Large pages: the region is a whole number of them, on a boundary of one.
        const std::size_t large = (allocationType & MEM_LARGE_PAGES) ? GetLargePageMinimum() : 0;
        const std::size_t unit = large > page ? large : page;
        if (size > SIZE_MAX - unit) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        const std::size_t length = (size + unit - 1) / unit * unit;
        // A reserve-only region is inaccessible until committed.
        const int mapProt = (allocationType & MEM_COMMIT) ? prot : PROT_NONE;
        void* p = unit > page ? MapAligned(length, unit, mapProt)
                              : mmap(nullptr, length, mapProt, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(g_regionsMutex);
        g_regions[reinterpret_cast<std::uintptr_t>(p)] = length;
        return p;
    }
    // Committing pages inside a reserved region.
    if (!(allocationType & MEM_COMMIT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(address) / page * page;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(address) + size + page - 1) / page * page;
    std::lock_guard<std::mutex> lock(g_regionsMutex);
    if (FindRegion(start, end - start) == g_regions.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (mprotect(reinterpret_cast<void*>(start), end - start, prot) != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return reinterpret_cast<LPVOID>(start);
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType)
{
    const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(address);
    std::lock_guard<std::mutex> lock(g_regionsMutex);
    if (freeType == MEM_RELEASE) {
        auto it = g_regions.find(p);
        if (size != 0 || it == g_regions.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        munmap(address, it->second);
        g_regions.erase(it);
        return TRUE;
    }
    if (freeType == MEM_DECOMMIT) {
        const std::size_t page = PageSize();
        const std::uintptr_t start = p / page * page;
        auto region = FindRegion(start, 0);
        if (region == g_regions.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // Size 0 decommits the rest of the region.
        const std::uintptr_t regionEnd = region->first + region->second;
        std::uintptr_t end = size == 0 ? regionEnd : (p + size + page - 1) / page * page;
        if (end > regionEnd || end < start) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        void* q = reinterpret_cast<void*>(start);
        madvise(q, end - start, MADV_DONTNEED);
        mprotect(q, end - start, PROT_NONE);
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

HANDLE GetProcessHeap()
{
    return kProcessHeap;
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    if (heap != kProcessHeap || bytes > SIZE_MAX - kHeader) {
        SetLastError(heap != kProcessHeap ? ERROR_INVALID_HANDLE : ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* p = (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, bytes + kHeader) : std::malloc(bytes + kHeader);
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::memcpy(p, &bytes, sizeof bytes);
    return static_cast<char*>(p) + kHeader;
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID block)
{
    if (heap != kProcessHeap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (block)
        std::free(HeaderOf(block));
    return TRUE;
}

LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes)
{
    if (heap != kProcessHeap || !block) {
        SetLastError(heap != kProcessHeap ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const SIZE_T old = HeapSize(heap, 0, block);
    if (flags & HEAP_REALLOC_IN_PLACE_ONLY) {
        if (bytes > old) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        std::memcpy(HeaderOf(block), &bytes, sizeof bytes);
        return block;
    }
    if (bytes > SIZE_MAX - kHeader) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* p = std::realloc(HeaderOf(block), bytes + kHeader);
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::memcpy(p, &bytes, sizeof bytes);
    char* data = static_cast<char*>(p) + kHeader;
    if ((flags & HEAP_ZERO_MEMORY) && bytes > old)
        std::memset(data + old, 0, bytes - old);
    return data;
}

SIZE_T HeapSize(HANDLE heap, DWORD, LPCVOID block)
{
    if (heap != kProcessHeap || !block) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<SIZE_T>(-1);
    }
    SIZE_T size;
    std::memcpy(&size, HeaderOf(block), sizeof size);
    return size;
}

namespace {

// Values of /proc/meminfo in bytes, 0 when missing.
struct MemInfo {
    std::uint64_t total = 0, available = 0, free = 0, swapTotal = 0, swapFree = 0;
};

MemInfo ReadMemInfo()
{
    MemInfo info;
    FILE* f = std::fopen("/proc/meminfo", "re");
    if (!f)
        return info;
    char line[256];
    bool haveAvailable = false;
    while (std::fgets(line, sizeof line, f)) {
        char name[64];
        unsigned long long kb = 0;
        if (std::sscanf(line, "%63[^:]: %llu", name, &kb) != 2)
            continue;
        const std::uint64_t bytes = static_cast<std::uint64_t>(kb) * 1024u;
        if (!std::strcmp(name, "MemTotal"))
            info.total = bytes;
        else if (!std::strcmp(name, "MemAvailable")) {
            info.available = bytes;
            haveAvailable = true;
        } else if (!std::strcmp(name, "MemFree"))
            info.free = bytes;
        else if (!std::strcmp(name, "SwapTotal"))
            info.swapTotal = bytes;
        else if (!std::strcmp(name, "SwapFree"))
            info.swapFree = bytes;
    }
    std::fclose(f);
    if (!haveAvailable)
        info.available = info.free;
    if (info.available > info.total)
        info.available = info.total;
    return info;
}

// The figures a test set, else the machine's.
MemInfo CurrentMemInfo()
{
    {
        std::lock_guard lock(lwplatform::test::g_figuresMutex);
        if (lwplatform::test::g_figures) {
            const auto& f = *lwplatform::test::g_figures;
            MemInfo info;
            info.total = f.totalPhys;
            info.available = std::min(f.availPhys, f.totalPhys);
            info.free = info.available;
            info.swapTotal = f.totalSwap;
            info.swapFree = f.freeSwap;
            return info;
        }
    }
    return ReadMemInfo();
}

// The process's mapped address space in bytes (VmSize of /proc/self/status).
std::uint64_t ProcessVirtualSize()
{
    FILE* f = std::fopen("/proc/self/status", "re");
    if (!f)
        return 0;
    char line[256];
    std::uint64_t bytes = 0;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kb = 0;
        if (std::sscanf(line, "VmSize: %llu", &kb) == 1) {
            bytes = static_cast<std::uint64_t>(kb) * 1024u;
            break;
        }
    }
    std::fclose(f);
    return bytes;
}

} // namespace

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status)
{
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const MemInfo info = CurrentMemInfo();
    status->ullTotalPhys = info.total;
    status->ullAvailPhys = info.available;
    status->dwMemoryLoad =
        info.total ? static_cast<DWORD>((info.total - info.available) * 100u / info.total) : 0;
    status->ullTotalPageFile = info.total + info.swapTotal;
    status->ullAvailPageFile = info.available + std::min(info.swapFree, info.swapTotal);
    // A 47-bit user address space, as on x86-64 Linux.
    const std::uint64_t addressSpace = std::uint64_t{1} << 47;
    const std::uint64_t used = std::min(ProcessVirtualSize(), addressSpace);
    status->ullTotalVirtual = addressSpace;
    status->ullAvailVirtual = addressSpace - used;
    status->ullAvailExtendedVirtual = 0;
    return TRUE;
}
