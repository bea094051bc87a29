// The blur and sharpen kernels of the sidecar corrections (9 x 9 blur at amount -32768 and -30000
// (7 x 7 with a weighted ring), 3 x 3 sharpen at 32767) on a 12-megapixel 24-bit working bitmap,
// beside ImageMagick's convert -blur 4x2 (a 9-tap Gaussian) and -sharpen 1x1 on the same picture
// as a PPM file, limited to one thread as ours runs. The tool's time includes reading and writing
// the file; convert_copy measures that alone, and ours/peer_net compares with the tool's time
// without it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "imageio/Bitmap24.h"
#include "imageio/JpxCorrections.h"

namespace {

constexpr std::uint32_t kWidth = 4000;
constexpr std::uint32_t kHeight = 3000;
const char* const kConvert = "/usr/bin/convert";

// The order of the members matters: bitmap is built from pixels, which must be filled by then.
struct Fixture {
    bench::TempFolder folder{"jpx"};
    std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kWidth, kHeight);
    Bitmap24 bitmap{static_cast<int>(kWidth), static_cast<int>(kHeight), pixels.data()};
    // Zero means that the plain copy has not been timed; BM_Convert then leaves out the net ratio.
    double copySeconds = 0;

    Fixture()
    {
        const auto ppm = bench::PpmBytes(pixels, kWidth, kHeight);
        FILE* f = std::fopen(folder.HostFile("f.ppm").c_str(), "wb");
        std::fwrite(ppm.data(), 1, ppm.size(), f);
        std::fclose(f);
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// Puts the thread limit ahead of the input, the operation after it, and sends the result to
// standard output as PPM. An empty operation leaves a bare read and write, which is the copy
// measurement.
std::vector<std::string> ConvertArgs(const std::vector<std::string>& operation)
{
    std::vector<std::string> args = {kConvert, "-limit", "thread", "1", Shared().folder.HostFile("f.ppm")};
    args.insert(args.end(), operation.begin(), operation.end());
    args.push_back("ppm:-");
    return args;
}

// The shared bitmap is not refilled from pixels between iterations or cases; each call works on
// the bitmap as it stands. Only the kernel call lies between the two clock reads.
void BM_Ours(benchmark::State& state, const std::string& key, int amount)
{
    Fixture& f = Shared();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ApplyBlurSharpen(f.bitmap, amount);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(f.bitmap.Row(0)[0]);
    }
    // Stores the mean under the key that the matching BM_Convert case looks up.
    bench::OurSeconds()[key] = seconds / static_cast<double>(state.iterations());
    state.counters["threads"] = 1;
}

void BM_Convert(benchmark::State& state, const std::string& key, std::vector<std::string> operation)
{
    if (!bench::HaveTool(kConvert)) {
        state.SkipWithError("convert is not installed");
        return;
    }
    Fixture& f = Shared();
    const auto args = ConvertArgs(operation);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (bench::RunTool(args) != 0) {
            state.SkipWithError("convert failed");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double peer = seconds / static_cast<double>(state.iterations());
    // An empty key marks the copy run: its time is kept for the later cases and no ratio is
    // reported.
    if (key.empty()) {
        f.copySeconds = peer;
        return;
    }
    bench::ReportRatio(state, key, peer, 1);
    const auto ours = bench::OurSeconds().find(key);
    // Guards against a missing partner, an unmeasured copy and a zero or negative divisor. For
    // example, ours at 0.25 s, a peer at 0.9 s and a copy at 0.4 s give 0.25 / 0.5 = 0.5.
    if (ours != bench::OurSeconds().end() && peer > f.copySeconds && f.copySeconds > 0)
        state.counters["ours/peer_net"] = ours->second / (peer - f.copySeconds);
}

} // namespace

// Benchmarks run in the order of registration, and the comparison relies on it: our cases first,
// then the copy, then the tool's operations that need both.
BENCHMARK_CAPTURE(BM_Ours, blur9, std::string("blur9"), -32768)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Ours, blur7_ring, std::string("blur7_ring"), -30000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Ours, sharpen3, std::string("sharpen3"), 32767)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Convert, convert_copy, std::string(), std::vector<std::string>{})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Convert, convert_blur_4x2, std::string("blur9"), std::vector<std::string>{"-blur", "4x2"})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// A radius of 3 spans 2 x 3 + 1 = 7 pixels, the counterpart of the 7 x 7 kernel, as radius 4 is of
// the 9 x 9 one.
BENCHMARK_CAPTURE(BM_Convert, convert_blur_3x1_5, std::string("blur7_ring"), std::vector<std::string>{"-blur", "3x1.5"})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Convert, convert_sharpen_1x1, std::string("sharpen3"), std::vector<std::string>{"-sharpen", "1x1"})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
