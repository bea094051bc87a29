// The magnetic lasso's path search (LiveWire): settling a whole 12-megapixel picture from a seed,
// and the first path after a seed on a 2-megapixel picture (the seed's search stopped at once by
// input, then the path to a point 180 pixels away), beside scikit-image's minimum-cost-path
// search (MCP, 8-connected find_costs) on a cost grid of the same size, run by Debian's
// interpreter from bench_livewire_peer.py. One thread on both sides; the peer reports ours/peer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "tools/LiveWire.h"

namespace {

using bench::OurSeconds;
using bench::ReportRatio;

constexpr char kPython[] = "/usr/bin/python3";

struct WireBenchCase {
    int width, height;
    GPoint seed, target;
};
// 12 MP: the search settles every cell. 2 MP: the path to a point 180 pixels from the seed.
constexpr WireBenchCase kSettle{4000, 3000, GPoint(2000, 1500), GPoint(2000, 1500)};
constexpr WireBenchCase kPath{1732, 1155, GPoint(866, 577), GPoint(1010, 685)};

// A photograph-like picture with hard-edged blocks, so that edges are there to follow.
std::vector<std::uint32_t> WireBenchPixels(int width, int height)
{
    std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (((x / 157) + (y / 113)) % 4 == 0)
                pixels[static_cast<std::size_t>(y) * width + x] ^= 0x00806040u;
    return pixels;
}

std::unique_ptr<LW::Picture> WireBenchPicture(const WireBenchCase& c)
{
    auto picture = std::make_unique<LW::Picture>(GSize(c.width, c.height));
    const std::vector<std::uint32_t> pixels = WireBenchPixels(c.width, c.height);
    std::copy(pixels.begin(), pixels.end(), picture->GetBackground()->GetPixMap()->GetBits());
    return picture;
}

bool NoWireBenchInput()
{
    return false;
}

// Settling every cell of a new picture: the grid made, every cell's features computed once.
void BM_LiveWireSettle12MP(benchmark::State& state)
{
    auto picture = WireBenchPicture(kSettle);
    LiveWire wire(NoWireBenchInput);
    const double seconds = bench::MeanRunSeconds(state, [&] {
        if (!wire.SetPicture(picture.get()))
            state.SkipWithError("no grid");
        wire.SetStartPoint(kSettle.seed);
        if (wire.CellsToSettle() != 0)
            state.SkipWithError("not settled");
    });
    OurSeconds()["settle"] = seconds;
    state.counters["Mpixel/s"] = kSettle.width * static_cast<double>(kSettle.height) / 1e6 / seconds;
}

// The same with the features already in the grid: a second seed on the same picture.
void BM_LiveWireSettleAgain12MP(benchmark::State& state)
{
    auto picture = WireBenchPicture(kSettle);
    LiveWire wire(NoWireBenchInput);
    if (!wire.SetPicture(picture.get()))
        state.SkipWithError("no grid");
    const double seconds = bench::MeanRunSeconds(state, [&] { wire.SetStartPoint(kSettle.seed); });
    state.counters["Mpixel/s"] = kSettle.width * static_cast<double>(kSettle.height) / 1e6 / seconds;
}

// The lasso's first path after a click: a new picture's grid (untimed, made when the lasso
// starts), the seed's search stopped by the first input question, the path to the pointer.
void BM_LiveWireFirstPath2MP(benchmark::State& state)
{
    auto picture = WireBenchPicture(kPath);
    bool input = true;
    LiveWire wire([&input] { return input; });
    double total = 0;
    std::size_t points = 0;
    for (auto _ : state) {
        if (!wire.SetPicture(picture.get()))
            state.SkipWithError("no grid");
        input = true;
        const auto t0 = std::chrono::steady_clock::now();
        wire.SetStartPoint(kPath.seed);
        input = false;
        auto path = wire.GetPathTo(kPath.target);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!path)
            state.SkipWithError("no path");
        else
            points = path->points.size();
        total += seconds;
        state.SetIterationTime(seconds);
    }
    OurSeconds()["path"] = total / static_cast<double>(state.iterations());
    state.counters["points"] = static_cast<double>(points);
}

std::string WireBenchPeerScript()
{
    return (std::filesystem::path(__FILE__).parent_path() / "bench_livewire_peer.py").string();
}

// Runs the peer script on the case's picture; its mean seconds a run, or a negative number.
double RunWireBenchPeer(const WireBenchCase& c, const char* mode, int runs)
{
    bench::TempFolder folder("livewire");
    const std::vector<std::uint32_t> pixels = WireBenchPixels(c.width, c.height);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (std::uint32_t v : pixels) {
        rgb.push_back(static_cast<std::uint8_t>(v >> 16));
        rgb.push_back(static_cast<std::uint8_t>(v >> 8));
        rgb.push_back(static_cast<std::uint8_t>(v));
    }
    const std::string input = folder.HostFile("picture.rgb");
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    const std::string output = folder.HostFile("seconds.txt");
    const int rc = bench::RunTool({kPython, WireBenchPeerScript(), std::to_string(c.width), std::to_string(c.height), input,
                                   mode, std::to_string(c.seed.x), std::to_string(c.seed.y), std::to_string(c.target.x),
                                   std::to_string(c.target.y), std::to_string(runs)},
                                  output);
    double seconds = -1;
    if (rc == 0)
        std::ifstream(output) >> seconds;
    return seconds;
}

void WireBenchPeer(benchmark::State& state, const WireBenchCase& c, const char* mode, const char* key, int runs)
{
    if (!bench::HaveTool(kPython)) {
        state.SkipWithError("no /usr/bin/python3");
        return;
    }
    double seconds = -1;
    for (auto _ : state) {
        seconds = RunWireBenchPeer(c, mode, runs);
        if (seconds <= 0) {
            state.SkipWithError("the peer did not run (python3-skimage installed?)");
            break;
        }
        state.SetIterationTime(seconds);
    }
    if (seconds > 0)
        ReportRatio(state, key, seconds, 1);
}

void BM_PeerMcpSettle12MP(benchmark::State& state)
{
    WireBenchPeer(state, kSettle, "settle", "settle", 2);
}

void BM_PeerMcpFirstPath2MP(benchmark::State& state)
{
    WireBenchPeer(state, kPath, "path", "path", 5);
}

} // namespace

BENCHMARK(BM_LiveWireSettle12MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LiveWireSettleAgain12MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeerMcpSettle12MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LiveWireFirstPath2MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PeerMcpFirstPath2MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
