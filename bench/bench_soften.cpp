// Channel soften (PixChannel::Soften) at radii 2, 10, 50 and 127 on a generated 24-megapixel
// channel, beside OpenCV GaussianBlur (2R+1 taps, sigma = (2R+1)/6.6, zero border) and
// ImageMagick blur on the same input. Each runs on one thread and then on all cores; the peer
// benchmarks report ours/peer, the ratio of our time to theirs (below 1: we are faster).
// The *Mask benchmarks do the same at radii 2 and 10 on a selection-like mask: large flat areas
// of 0 and 255 with hard edges. Our rows also report, per output sample, the share the fast path
// took from its table of flat windows ("flat"), recomputed exactly ("exact") and settled as
// windows of two neighbouring levels ("step").
// BM_SoftenPixels times the rectangle form behind the Gaussian blur effect (blue, green and red of
// the photo-like 24-megapixel picture, edges repeated, each blurred row copied out) at radii 2 and
// 10, with the same shares per output sample of the three planes.
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "document/PixChannelSoften.h"
#include "libs/GCL/GRect.h"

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

// Overlapping rectangles of 0 and 255 on a 0 background, a quarter of them erased back to 0.
const std::vector<unsigned char>& MaskInput()
{
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> v(static_cast<size_t>(kW) * kH, 0);
        std::uint32_t s = 777;
        auto next = [&s](int n) {
            s = s * 1664525u + 1013904223u;
            return static_cast<int>((s >> 8) % static_cast<std::uint32_t>(n));
        };
        for (int r = 0; r < 400; ++r) {
            const int x0 = next(kW), y0 = next(kH);
            const int x1 = std::min(kW, x0 + 50 + next(900)), y1 = std::min(kH, y0 + 50 + next(600));
            const unsigned char level = r % 4 == 3 ? 0 : 255;
            for (int y = y0; y < y1; ++y)
                std::memset(v.data() + static_cast<size_t>(y) * kW + x0, level, static_cast<size_t>(x1 - x0));
        }
        return v;
    }();
    return data;
}

const std::vector<unsigned char>& InputOf(bool mask)
{
    return mask ? MaskInput() : Input();
}

std::string Key(int radius, int threads, bool mask = false)
{
    return (mask ? "mask/" : "") + std::to_string(radius) + "/" + std::to_string(threads);
}

void RunSoften(benchmark::State& state, bool mask)
{
    const std::vector<unsigned char>& input = InputOf(mask);
    const int radius = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    SetPixelThreadCount(threads);
    PixChannel channel(GSize(kW, kH));
    // Two untimed runs first, so the timed ones do not pay for the heap growing to hold the
    // result buffer.
    for (int warm = 0; warm < 2; ++warm) {
        std::memcpy(channel.GetBits(), input.data(), input.size());
        channel.Soften(radius, false);
    }
    double total = 0;
    int runs = 0;
    SoftenTakeFixCounts();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(channel.GetBits(), input.data(), input.size());
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(channel.Soften(radius, false));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    const SoftenFixCounts fixed = SoftenTakeFixCounts();
    const double samples = static_cast<double>(input.size()) * runs;
    state.counters["flat"] = static_cast<double>(fixed.flat) / samples;
    state.counters["exact"] = static_cast<double>(fixed.exact) / samples;
    state.counters["step"] = static_cast<double>(fixed.step) / samples;
    OurSeconds()[Key(radius, threads, mask)] = total / runs;
    state.counters["threads"] = threads;
    SetPixelThreadCount(0);
}

void BM_Soften(benchmark::State& state)
{
    RunSoften(state, false);
}

void BM_SoftenMask(benchmark::State& state)
{
    RunSoften(state, true);
}

void BM_SoftenPixels(benchmark::State& state)
{
    static const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kW, kH);
    const int radius = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    SetPixelThreadCount(threads);
    std::vector<std::uint32_t> out(pixels.size());
    const auto run = [&] {
        return SoftenPixelsRect(
            radius, pixels.data(), GSize(kW, kH), GRect(0, 0, kW, kH),
            [&](int y, std::uint32_t* row) {
                std::memcpy(out.data() + static_cast<size_t>(y) * kW, row, kW * sizeof(std::uint32_t));
            },
            [](int) {});
    };
    run(); // pages of the output touched
    SoftenTakeFixCounts();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(run());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    const SoftenFixCounts fixed = SoftenTakeFixCounts();
    const double samples = 3.0 * static_cast<double>(pixels.size()) * runs;
    state.counters["flat"] = static_cast<double>(fixed.flat) / samples;
    state.counters["exact"] = static_cast<double>(fixed.exact) / samples;
    state.counters["step"] = static_cast<double>(fixed.step) / samples;
    state.counters["ours_ms"] = total / runs * 1e3;
    state.counters["threads"] = threads;
    SetPixelThreadCount(0);
}

#ifdef LW_HAVE_OPENCV
void RunOpenCV(benchmark::State& state, bool mask)
{
    const int radius = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    cv::setNumThreads(threads);
    const cv::Mat src(kH, kW, CV_8UC1, const_cast<unsigned char*>(InputOf(mask).data()));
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
    ReportRatio(state, Key(radius, threads, mask), total / runs, threads);
    state.counters["threads"] = threads;
}

void BM_OpenCV_GaussianBlur(benchmark::State& state)
{
    RunOpenCV(state, false);
}

void BM_OpenCV_GaussianBlurMask(benchmark::State& state)
{
    RunOpenCV(state, true);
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

void SmallRadii(benchmark::internal::Benchmark* b)
{
    for (int threads : {1, 0})
        for (int radius : {2, 10})
            b->Args({radius, threads});
}

} // namespace

BENCHMARK(BM_Soften)->Apply(Radii)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SoftenMask)->Apply(SmallRadii)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SoftenPixels)->Apply(SmallRadii)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#ifdef LW_HAVE_OPENCV
BENCHMARK(BM_OpenCV_GaussianBlur)->Apply(Radii)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenCV_GaussianBlurMask)->Apply(SmallRadii)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#endif
#ifdef LW_HAVE_MAGICK
BENCHMARK(BM_Magick_Blur)->Apply(Radii)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
#endif
