// MemSrv allocate/free pairs beside malloc/free, for a small (4 KiB) and a large (8 MiB) block.
// The large block is touched once per page so both sides pay for the memory they hand out.
#include "libs/GCL/MemSrv.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace {

// Each loop takes a block, writes to it and gives it back inside the timed region, so a figure
// covers the full round trip. The block size arrives as the benchmark argument, and each MemSrv
// loop has a C library twin running the same steps: plain against malloc, zeroed against calloc.
// The service is built before its loop, so its setup is not timed.
constexpr std::size_t kSmall = 4096;
constexpr std::size_t kLarge = 8u << 20;
constexpr std::size_t kPage = 4096;

void TouchPages(void* p, std::size_t size)
{
    // Volatile keeps the compiler from dropping writes to memory that is freed unread. A 4096-byte
    // block gets one write, the 8 MiB block 2048.
    auto* b = static_cast<volatile unsigned char*>(p);
    for (std::size_t i = 0; i < size; i += kPage)
        b[i] = 1;
}

void BM_MemSrv(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    MemSrv srv;
    for (auto _ : state) {
        void* p = srv.Allocate(size, false);
        TouchPages(p, size);
        benchmark::DoNotOptimize(p);
        srv.Free(p, size);
    }
    // The rate counts the block's full size per pair, not the few bytes TouchPages writes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

void BM_Malloc(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(size);
        TouchPages(p, size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

void BM_MemSrvZeroed(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    MemSrv srv;
    for (auto _ : state) {
        void* p = srv.Allocate(size, true);
        TouchPages(p, size);
        benchmark::DoNotOptimize(p);
        srv.Free(p, size);
    }
}

void BM_Calloc(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* p = std::calloc(1, size);
        TouchPages(p, size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

} // namespace

BENCHMARK(BM_MemSrv)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_Malloc)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_MemSrvZeroed)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_Calloc)->Arg(kSmall)->Arg(kLarge);
