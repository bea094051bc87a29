// The filter plug-in host's own work for one run of an identity filter on a 12 MP layer (4000 x
// 3000): the input and output buffers filled in tiles of 256 rows through advance state, the
// output written back, and, with a selection, the mask blend; beside a memcpy of the same layer in
// the same run. The filter itself only asks for its tiles (the output buffer arrives pre-filled).
// Counters: ours_ms, memcpy_ms and ratio = ours / memcpy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "document/PixChannel.h"
#include "document/PixMapARGB32.h"
#include "effects/PSPluginHost.h"

namespace {

constexpr int kBenchPlugW = 4000;
constexpr int kBenchPlugH = 3000;
constexpr int kBenchPlugTile = 256;

void BenchPlugRequest(fplug::FilterRecord* r, std::int32_t top)
{
    r->inRect = {r->filterRect.left, top, r->filterRect.right, std::min(top + kBenchPlugTile, r->filterRect.bottom)};
    r->outRect = r->inRect;
    r->maskRect = r->haveMask ? r->inRect : fplug::Rect32{0, 0, 0, 0};
}

void BenchPlugIdentity(std::int16_t selector, fplug::FilterRecord* r, std::intptr_t* data, std::int16_t* result)
{
    *result = 0;
    if (selector == fplug::kSelectorStart) {
        *data = r->filterRect.top;
        BenchPlugRequest(r, r->filterRect.top);
    } else if (selector == fplug::kSelectorContinue) {
        *data = r->inRect.bottom;
        if (*data >= r->filterRect.bottom)
            r->inRect = r->outRect = r->maskRect = fplug::Rect32{0, 0, 0, 0};
        else
            BenchPlugRequest(r, static_cast<std::int32_t>(*data));
    }
}

void PluginHostVsMemcpy(benchmark::State& state, bool withSelection)
{
    PixMapARGB32 layer{GSize(kBenchPlugW, kBenchPlugH)};
    PixMapARGB32 output{GSize(kBenchPlugW, kBenchPlugH)};
    std::mt19937 rng(5);
    const std::size_t n = static_cast<std::size_t>(kBenchPlugW) * kBenchPlugH;
    for (std::size_t i = 0; i < n; ++i)
        layer.GetBits()[i] = rng();
    PixChannel selection{GSize(kBenchPlugW, kBenchPlugH)};
    for (std::size_t i = 0; i < n; ++i)
        selection.GetBits()[i] = static_cast<std::uint8_t>(rng());
    std::uint8_t cases[7][4] = {};
    for (auto& entry : cases) {
        entry[0] = fplug::kInputStraightData;
        entry[1] = fplug::kOutputStraightData;
    }
    PluginRunParams params;
    params.input = &layer;
    params.output = &output;
    params.selection = withSelection ? &selection : nullptr;
    params.width = kBenchPlugW;
    params.height = kBenchPlugH;
    params.hasSelection = withSelection;
    params.area = GRect(0, 0, kBenchPlugW, kBenchPlugH);
    params.entry = &BenchPlugIdentity;
    params.cases = cases;
    std::vector<std::uint32_t> copy(n);
    double oursTotal = 0, copyTotal = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(output.GetBits(), layer.GetBits(), n * 4);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        if (!RunFilterPlugin(params))
            state.SkipWithError("the run failed");
        const auto t1 = Clock::now();
        std::memcpy(copy.data(), layer.GetBits(), n * 4);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(output.GetBits());
        benchmark::DoNotOptimize(copy.data());
        oursTotal += std::chrono::duration<double, std::milli>(t1 - t0).count();
        copyTotal += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursTotal / runs;
    state.counters["memcpy_ms"] = copyTotal / runs;
    state.counters["ratio"] = copyTotal > 0 ? oursTotal / copyTotal : 0;
}

void BM_PluginHost_NoSelection(benchmark::State& state)
{
    PluginHostVsMemcpy(state, false);
}
void BM_PluginHost_WithSelection(benchmark::State& state)
{
    PluginHostVsMemcpy(state, true);
}
BENCHMARK(BM_PluginHost_NoSelection)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_PluginHost_WithSelection)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace
