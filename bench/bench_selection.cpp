// Selection work on 24 megapixels beside OpenCV:
//   - the magic wand (Selection::SelectByFloodFill, tolerance 0) on a generated picture with a
//     large twisted area, beside OpenCV floodFill (4-connected, mask only, zero difference);
//   - a feathered ellipse (Selection::SelectEllipse, feather 10 and 100) beside an OpenCV filled
//     ellipse followed by GaussianBlur with the same taps and sigma ((2R+1)/6.6).
// Each runs on one thread and then on all cores; the peer benchmarks report ours/peer (below 1:
// we are faster). The flood fill is sequential in both.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "document/MagicWandTolerance.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"

#ifdef LW_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bench::OurSeconds;
using bench::ReportRatio;
using bench::ThreadsOf;

constexpr int kW = 6000;
constexpr int kH = 4000;

// A maze-like picture: a background colour with walls of another colour, so the area reached
// from the seed is large and winding.
const std::vector<std::uint32_t>& Picture()
{
    static const std::vector<std::uint32_t> data = [] {
        std::vector<std::uint32_t> v(static_cast<size_t>(kW) * kH, 0xFF3060A0u);
        std::uint32_t s = 24681357u;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                s = s * 1664525u + 1013904223u;
                const bool wall = (x % 64 == 0 && (y / 256) % 2 == 0) || (y % 48 == 0 && (x / 200) % 3 == 1) ||
                                  (s >> 26) == 0;
                if (wall)
                    v[static_cast<size_t>(y) * kW + x] = 0xFFF0F0F0u;
            }
        v[0] = 0xFF3060A0u;
        return v;
    }();
    return data;
}

std::string Key(const char* what, int a, int threads)
{
    return std::string(what) + "/" + std::to_string(a) + "/" + std::to_string(threads);
}

const GRect kEllipse(300, 200, 5700, 3800);

void BM_FloodFill(benchmark::State& state)
{
    const int threads = ThreadsOf(state, 0);
    SetPixelThreadCount(threads);
    const PixMapARGB32 map(Picture().data(), kW, kH);
    Selection sel(GSize(kW, kH));
    MagicWandTolerance t;
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(sel.SelectByFloodFill(map, 0, GPoint(0, 0), t));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    OurSeconds()[Key("fill", 0, threads)] = total / runs;
    state.counters["threads"] = threads;
    SetPixelThreadCount(0);
}

void BM_FeatherEllipse(benchmark::State& state)
{
    const int feather = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state, 1);
    SetPixelThreadCount(threads);
    Selection sel(GSize(kW, kH));
    sel.SelectEllipse(0, kEllipse, feather); // warm-up: the soften's buffers
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(sel.SelectEllipse(0, kEllipse, feather));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    OurSeconds()[Key("feather", feather, threads)] = total / runs;
    state.counters["threads"] = threads;
    SetPixelThreadCount(0);
}

#ifdef LW_HAVE_OPENCV
void BM_OpenCV_FloodFill(benchmark::State& state)
{
    const int threads = ThreadsOf(state, 0);
    cv::setNumThreads(threads);
    const cv::Mat src(kH, kW, CV_8UC4, const_cast<std::uint32_t*>(Picture().data()));
    cv::Mat rgb;
    cv::cvtColor(src, rgb, cv::COLOR_BGRA2BGR); // floodFill takes 1 or 3 channels
    cv::Mat mask(kH + 2, kW + 2, CV_8UC1);
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        // A new selection starts from a cleared mask, as ours does.
        const auto t0 = std::chrono::steady_clock::now();
        mask.setTo(0);
        cv::floodFill(rgb, mask, cv::Point(0, 0), cv::Scalar(), nullptr, cv::Scalar(0, 0, 0), cv::Scalar(0, 0, 0),
                      4 | cv::FLOODFILL_MASK_ONLY | cv::FLOODFILL_FIXED_RANGE | (255 << 8));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    ReportRatio(state, Key("fill", 0, threads), total / runs, threads);
}

void BM_OpenCV_EllipseBlur(benchmark::State& state)
{
    const int feather = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state, 1);
    cv::setNumThreads(threads);
    cv::Mat mask(kH, kW, CV_8UC1), out;
    const int taps = 2 * feather + 1;
    const double sigma = taps / 6.6;
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        mask.setTo(0);
        cv::ellipse(mask, cv::Point(3000, 2000), cv::Size(2700, 1800), 0, 0, 360, cv::Scalar(255), cv::FILLED);
        cv::GaussianBlur(mask, out, cv::Size(taps, taps), sigma, sigma, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    ReportRatio(state, Key("feather", feather, threads), total / runs, threads);
}
#endif

void FillArgs(benchmark::internal::Benchmark* b)
{
    for (int threads : {1, 0})
        b->Args({threads});
}

void FeatherArgs(benchmark::internal::Benchmark* b)
{
    for (int threads : {1, 0})
        for (int feather : {10, 100})
            b->Args({feather, threads});
}

} // namespace

BENCHMARK(BM_FloodFill)->Apply(FillArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FeatherEllipse)->Apply(FeatherArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#ifdef LW_HAVE_OPENCV
BENCHMARK(BM_OpenCV_FloodFill)->Apply(FillArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenCV_EllipseBlur)->Apply(FeatherArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#endif
