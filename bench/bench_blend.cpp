// PixMapARGB32::Blend in normal mode with transparency 0 of two 4096 x 4096 maps, an opaque and a
// half-transparent overlay, beside a memcpy of the same bytes in the same run, split over the same
// threads in bands of rows. The argument is the thread count (1, then every core); counters:
// ours_ms, memcpy_ms and ratio = ours / memcpy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "document/Blend.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"

namespace {

constexpr int kSide = 4096;

void FillMap(PixMapARGB32& map, std::uint32_t alpha, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uint32_t* bits = map.GetBits();
    for (std::size_t i = 0, n = static_cast<std::size_t>(kSide) * kSide; i < n; ++i)
        bits[i] = (rng() & 0x00FFFFFFu) | alpha << 24;
}

// The peer: memcpy of the map's bytes, in bands of 64 rows over `threads` threads of the same pool.
void CopyInBands(unsigned char* to, const std::uint32_t* from, int threads)
{
    const std::size_t rowBytes = static_cast<std::size_t>(kSide) * 4;
    const auto* source = reinterpret_cast<const unsigned char*>(from);
    ParallelChunks(threads, kSide, 64, [&](int, int begin, int end) {
        std::memcpy(to + begin * rowBytes, source + begin * rowBytes, (end - begin) * rowBytes);
    });
}

void BlendVsMemcpy(benchmark::State& state, std::uint32_t overlayAlpha)
{
    const int threads = static_cast<int>(state.range(0));
    SetPixelThreadCount(threads);
    PixMapARGB32 base{GSize(kSide, kSide)}, over{GSize(kSide, kSide)}, work{GSize(kSide, kSide)};
    FillMap(base, 255, 1);
    FillMap(over, overlayAlpha, 2);
    const std::size_t bytes = static_cast<std::size_t>(kSide) * kSide * 4;
    std::vector<unsigned char> copy(bytes);
    std::memcpy(copy.data(), base.GetBits(), bytes);
    double oursTotal = 0, copyTotal = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.GetBits(), base.GetBits(), bytes);  // the same starting pixels every time
        state.ResumeTiming();
        const auto t0 = Clock::now();
        work.Blend(over, GPoint(0, 0), 0, BlendNormal);
        const auto t1 = Clock::now();
        CopyInBands(copy.data(), over.GetBits(), threads);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(work.GetBits());
        benchmark::DoNotOptimize(copy.data());
        const double a = std::chrono::duration<double>(t1 - t0).count();
        oursTotal += a;
        copyTotal += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(a);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursTotal / n * 1e3;
    state.counters["memcpy_ms"] = copyTotal / n * 1e3;
    state.counters["ratio"] = copyTotal > 0 ? oursTotal / copyTotal : 0;
    SetPixelThreadCount(0);
}

void BM_BlendNormal_Opaque_vs_memcpy(benchmark::State& state)
{
    BlendVsMemcpy(state, 255);
}

void BM_BlendNormal_HalfTransparent_vs_memcpy(benchmark::State& state)
{
    BlendVsMemcpy(state, 128);
}

void ThreadArgs(benchmark::internal::Benchmark* b)
{
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    b->Arg(1);
    if (cores > 1)
        b->Arg(cores);
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}

}  // namespace

BENCHMARK(BM_BlendNormal_Opaque_vs_memcpy)->Apply(ThreadArgs);
BENCHMARK(BM_BlendNormal_HalfTransparent_vs_memcpy)->Apply(ThreadArgs);
