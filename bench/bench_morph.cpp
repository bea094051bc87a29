// Channel grow and shrink (PixChannel::GrowShrink) at r 1, 10 and 99 on a generated 24-megapixel
// channel, beside OpenCV dilate/erode with a square (2r+1)^2 kernel on the same input; one thread,
// then all cores. The OpenCV runs report ours/peer, our time over theirs (below 1: we are faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "document/PixChannel.h"
#include "document/PixChannelParallel.h"

#ifdef LW_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bench::AllCores;
using bench::OurSeconds;
using bench::ThreadsOf;

// Times growing and shrinking of one shared synthetic channel, first with PixChannel and then with
// OpenCV. BM_GrowShrink stores its mean seconds in OurSeconds under a radius and thread key, and
// BM_OpenCV_Morph later reports its ratio under the same key. The sign of the radius picks the
// operation: positive grows, negative shrinks.
constexpr int kW = 6000;
constexpr int kH = 4000;

const std::vector<unsigned char>& Input()
{
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> v(static_cast<size_t>(kW) * kH);
        std::uint32_t s = 777;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // The fixed seed and wrapping 32-bit arithmetic give the same noise in every run.
                // The top byte is used because the low bits of such a generator repeat quickly.
                s = s * 1664525u + 1013904223u;
                // Solid 255 blocks of 53 x 89 pixels sit in the noise: x = 0 and x = 212 start one
                // in the top row (0 and 4, modulo 4), x = 53 does not.
                const bool block = ((x / 53) + (y / 89)) % 4 == 0;
                v[static_cast<size_t>(y) * kW + x] = block ? 255 : static_cast<unsigned char>(s >> 24);
            }
        return v;
    }();
    return data;
}

std::string Key(int radius, int threads)
{
    return std::to_string(radius) + "/" + std::to_string(threads);
}

void BM_GrowShrink(benchmark::State& state)
{
    const int radius = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    SetPixelThreadCount(threads);
    PixChannel channel(GSize(kW, kH));
    // Two untimed runs first, so the timed ones do not pay for the heap growing to hold the
    // result buffer.
    for (int warm = 0; warm < 2; ++warm) {
        std::memcpy(channel.GetBits(), Input().data(), Input().size());
        channel.GrowShrink(radius);
    }
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Refilled outside the timing, so that each run starts from the same input.
        std::memcpy(channel.GetBits(), Input().data(), Input().size());
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(channel.GrowShrink(radius));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    OurSeconds()[Key(radius, threads)] = total / runs;
    state.counters["threads"] = threads;
    // The setting lives outside the channel, so it is reset for whatever runs next.
    SetPixelThreadCount(0);
}

#ifdef LW_HAVE_OPENCV
void BM_OpenCV_Morph(benchmark::State& state)
{
    const int radius = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    cv::setNumThreads(threads);
    // The matrix wraps the shared input without copying it; the filters write only to dst, so no
    // refill is needed.
    const cv::Mat src(kH, kW, CV_8UC1, const_cast<unsigned char*>(Input().data()));
    const int r = radius < 0 ? -radius : radius;
    // Radius -10 gives r = 10, a 21 x 21 kernel and an erode.
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * r + 1, 2 * r + 1));
    cv::Mat dst;
    // An untimed first run allocates dst, which the timed runs then reuse.
    if (radius > 0)
        cv::dilate(src, dst, kernel);
    else
        cv::erode(src, dst, kernel);
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (radius > 0)
            cv::dilate(src, dst, kernel);
        else
            cv::erode(src, dst, kernel);
        benchmark::DoNotOptimize(dst.data);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    bench::ReportRatio(state, Key(radius, threads), total / runs, threads);
}
#endif

void Radii(benchmark::internal::Benchmark* b)
{
    for (int threads : {1, 0}) // 0: all cores
        for (int radius : {1, 10, 99, -1, -10, -99})
            b->Args({radius, threads});
}

} // namespace

BENCHMARK(BM_GrowShrink)->Apply(Radii)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
#ifdef LW_HAVE_OPENCV
// Registered after BM_GrowShrink, so our times are stored before the ratios need them.
BENCHMARK(BM_OpenCV_Morph)->Apply(Radii)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
#endif
