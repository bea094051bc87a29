// Channel soften (PixChannel::Soften) at radii 2, 10, 50 and 127 on a generated 24-megapixel
// channel, beside OpenCV GaussianBlur (2R+1 taps, sigma = (2R+1)/6.6, zero border) and
// ImageMagick blur on the same input. Each runs on one thread and then on all cores; the peer
// benchmarks report ours/peer, the ratio of our time to theirs (below 1: we are faster).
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
#ifdef LW_HAVE_MAGICK
#include <Magick++.h>
#endif

namespace {

using bench::OurSeconds;
using bench::ReportRatio;
using bench::ThreadsOf;

constexpr int kW = 6000;
constexpr int kH = 4000;

// A mask-like test channel: soft gradients, hard-edged blocks and noise.
const std::vector<unsigned char>& Input()
{
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> v(static_cast<size_t>(kW) * kH);
        std::uint32_t s = 12345;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                s = s * 1664525u + 1013904223u;
                const bool block = ((x / 97) + (y / 61)) % 3 == 0;
                const int base = block ? 255 : (x + y) % 256;
                v[static_cast<size_t>(y) * kW + x] = static_cast<unsigned char>((base * 7 + (s >> 28)) / 8);
            }
        return v;
    }();
    return data;
}

std::string Key(int radius, int threads)
{
    return std::to_string(radius) + "/" + std::to_string(threads);
}

void BM_Soften(benchmark::State& state)
{
    const int radius = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    SetPixelThreadCount(threads);
    PixChannel channel(GSize(kW, kH));
    // Two untimed runs first, so the timed ones do not pay for the heap growing to hold the
    // result buffer.
    for (int warm = 0; warm < 2; ++warm) {
        std::memcpy(channel.GetBits(), Input().data(), Input().size());
        channel.Soften(radius, false);
    }
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(channel.GetBits(), Input().data(), Input().size());
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(channel.Soften(radius, false));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    OurSeconds()[Key(radius, threads)] = total / runs;
    state.counters["threads"] = threads;
    SetPixelThreadCount(0);
}

#ifdef LW_HAVE_OPENCV
void BM_OpenCV_GaussianBlur(benchmark::State& state)
{
    const int radius = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    cv::setNumThreads(threads);
    const cv::Mat src(kH, kW, CV_8UC1, const_cast<unsigned char*>(Input().data()));
    cv::Mat dst;
    const int taps = 2 * radius + 1;
    const double sigma = taps / 6.6;
    cv::GaussianBlur(src, dst, cv::Size(taps, taps), sigma, sigma, cv::BORDER_CONSTANT);
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        cv::GaussianBlur(src, dst, cv::Size(taps, taps), sigma, sigma, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(dst.data);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    ReportRatio(state, Key(radius, threads), total / runs, threads);
    state.counters["threads"] = threads;
}
#endif

#ifdef LW_HAVE_MAGICK
void BM_Magick_Blur(benchmark::State& state)
{
    static const bool initialised = [] {
        Magick::InitializeMagick(nullptr);
        return true;
    }();
    (void)initialised;
    const int radius = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    Magick::ResourceLimits::thread(threads);
    const double sigma = (2 * radius + 1) / 6.6;
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Magick::Image image;
        image.read(kW, kH, "I", Magick::CharPixel, Input().data());
        image.virtualPixelMethod(Magick::BlackVirtualPixelMethod); // samples outside count 0
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        image.blur(radius, sigma);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    ReportRatio(state, Key(radius, threads), total / runs, threads);
    state.counters["threads"] = threads;
}
#endif

void Radii(benchmark::internal::Benchmark* b)
{
    for (int threads : {1, 0}) // 0: all cores
        for (int radius : {2, 10, 50, 127})
            b->Args({radius, threads});
}

} // namespace

BENCHMARK(BM_Soften)->Apply(Radii)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#ifdef LW_HAVE_OPENCV
BENCHMARK(BM_OpenCV_GaussianBlur)->Apply(Radii)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#endif
#ifdef LW_HAVE_MAGICK
BENCHMARK(BM_Magick_Blur)->Apply(Radii)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
#endif
