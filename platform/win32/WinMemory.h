// Memory of the emulated Windows API: virtual memory (mmap), the process heap (malloc) and the
// memory status of the machine (/proc/meminfo, 64-bit counts).
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>

#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_DECOMMIT 0x00004000u
#define MEM_RELEASE 0x00008000u
#define MEM_LARGE_PAGES 0x20000000u

#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u

#define HEAP_NO_SERIALIZE 0x00000001u
#define HEAP_GENERATE_EXCEPTIONS 0x00000004u
#define HEAP_ZERO_MEMORY 0x00000008u
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010u

// Reserves and/or commits a region. A null address with MEM_RESERVE (and usually MEM_COMMIT) maps a
// fresh region, which starts zeroed; MEM_COMMIT alone on an address inside a reserved region makes
// those pages accessible. Null with GetLastError() ERROR_NOT_ENOUGH_MEMORY or
// ERROR_INVALID_PARAMETER on failure.
// With MEM_LARGE_PAGES as well, a fresh region starts on a large-page boundary, is rounded up to
// whole large pages and asks the system for transparent huge pages, so that its first touch costs
// one fault per large page instead of one per page; where the system has none (or while switched
// off for tests), the flag is ignored and small pages serve.
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);

// The size of a large page; 0 when the system offers none.
SIZE_T GetLargePageMinimum();

// MEM_RELEASE frees a whole region returned by VirtualAlloc (size must be 0, address its start);
// MEM_DECOMMIT gives the pages of a range back to the system, leaving them reserved.
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType);

// The process heap: blocks from the C library, each remembering its requested size.
HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
// Null block: TRUE, as Windows does.
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
// HEAP_ZERO_MEMORY zeroes the grown part. On failure the old block stays valid and null is returned.
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes);
// The requested size of the block; (SIZE_T)-1 for a null block.
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID block);

struct MEMORYSTATUSEX {
    DWORD dwLength; // must be sizeof(MEMORYSTATUSEX) on entry
    DWORD dwMemoryLoad; // percent of physical memory in use
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile; // physical memory plus swap
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual; // the user address space
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual; // always 0
};
using LPMEMORYSTATUSEX = MEMORYSTATUSEX*;

// FALSE (ERROR_INVALID_PARAMETER) when dwLength is not the size of the record.
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status);

namespace lwplatform {

// Readies the process heap for a program's start, which touches a few megabytes of fresh memory,
// each page of it a fault of its own: the heap grows once by about `bytes` (at most 32 MiB) and
// asks the system for transparent huge pages for that stretch, one fault per large page. Nothing
// else changes: the heap is in the state the C library puts it in after the first large block is
// freed (blocks up to that size are served from the heap, and free memory up to twice it stays
// there). Does nothing where the system offers no huge pages, or the heap does not grow in place.
// Call before any other thread is started.
void PrepareStartHeap(std::size_t bytes);

// Gives the pages of the heap's free blocks back to the system; a block that uses them again
// finds them zeroed. For a moment when much was freed and little is to come (after a start).
void GiveBackFreeHeap();

} // namespace lwplatform

namespace lwplatform::test {

// Switches large pages off (GetLargePageMinimum answers 0) and on again.
void SetLargePagesAvailable(bool available);

// The machine's memory as GlobalMemoryStatusEx is to report it, in bytes (the page-file figures
// are physical memory plus swap, as on the real machine).
struct MemoryFigures {
    DWORDLONG totalPhys = 0;
    DWORDLONG availPhys = 0;
    DWORDLONG totalSwap = 0;
    DWORDLONG freeSwap = 0;
};
// Makes GlobalMemoryStatusEx report the figures instead of the machine's; null returns to the
// machine's.
void SetMemoryFigures(const MemoryFigures* figures);

} // namespace lwplatform::test
