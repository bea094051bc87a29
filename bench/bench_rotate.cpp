// Free rotation (PixMapARGB32::Rotate, bilinear, whole picture kept) of a generated 24-megapixel
// picture by 13 degrees, beside OpenCV warpAffine (bilinear, constant border, output large enough
// for the whole picture) and ImageMagick rotate on the same input. Each runs on one thread and
// then on all cores; the peer benchmarks report ours/peer (below 1: we are faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GColor.h"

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

// Times the same turn of one generated picture by our code and, where they are built in, by OpenCV
// and ImageMagick. Each benchmark sets its library's thread count, sums its own clock readings
// around the rotation alone and divides by the runs. BM_Rotate stores its mean in OurSeconds()
// under the thread count, and the peers hand ReportRatio the same key, so BM_Rotate is registered
// first.
constexpr int kW = 6000;
constexpr int kH = 4000;
// In radians, for our Rotate and for cos and sin; both peers take the angle in degrees.
constexpr double kAngle = 13.0 * 3.14159265358979323846 / 180.0;

const std::vector<std::uint32_t>& Input()
{
    static const std::vector<std::uint32_t> data = [] {
        std::vector<std::uint32_t> v(static_cast<size_t>(kW) * kH);
        std::uint32_t s = 987654321u;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                s = s * 1664525u + 1013904223u;
                const std::uint32_t r = static_cast<std::uint32_t>((x * 255) / kW), g = static_cast<std::uint32_t>((y * 255) / kH);
                // Opaque pixels with red rising to the right and green downwards, each from 0 to
                // 254, and noise in blue. The noise is the generator's top byte, because the low
                // bits of such a generator repeat after short periods.
                v[static_cast<size_t>(y) * kW + x] = 0xFF000000u | r << 16 | g << 8 | (s >> 24);
            }
        return v;
    }();
    return data;
}

void BM_Rotate(benchmark::State& state)
{
    const int threads = ThreadsOf(state, 0);
    SetPixelThreadCount(threads);
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration turns a new map made from the unrotated input, so turns do not add up;
        // making it, and the first call's generation of the input, stay outside the timing.
        PixMapARGB32 map(Input().data(), kW, kH);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(map.Rotate(false, kAngle, 0, 100, GColor(255, 255, 255, 255), nullptr));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    OurSeconds()[std::to_string(threads)] = total / runs;
    state.counters["threads"] = threads;
    SetPixelThreadCount(0);
}

#ifdef LW_HAVE_OPENCV
void BM_OpenCV_WarpAffine(benchmark::State& state)
{
    const int threads = ThreadsOf(state, 0);
    cv::setNumThreads(threads);
    const cv::Mat src(kH, kW, CV_8UC4, const_cast<std::uint32_t*>(Input().data()));
    const double c = std::cos(kAngle), s = std::sin(kAngle);
    // The bounding box of the turned picture: 6000 x 4000 at 13 degrees gives 6746 x 5247 after
    // truncation.
    const int nw = static_cast<int>(kW * c + kH * s), nh = static_cast<int>(kW * s + kH * c);
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(kW / 2.0f, kH / 2.0f), -13.0, 1.0);
    // The matrix turns about the input's centre (3000, 2000); adding half the growth, 373 and
    // 623.5, moves that point to the output's centre, so no corner is cut off.
    m.at<double>(0, 2) += (nw - kW) / 2.0;
    m.at<double>(1, 2) += (nh - kH) / 2.0;
    cv::Mat dst;
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        // A rotation makes a new picture: the peer writes into fresh memory as ours does.
        dst.release();
        // Started after the release, so freeing the old output is not timed, while warpAffine's
        // allocation of the new one is.
        const auto t0 = std::chrono::steady_clock::now();
        cv::warpAffine(src, dst, m, cv::Size(nw, nh), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar(255, 255, 255, 255));
        benchmark::DoNotOptimize(dst.data);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    ReportRatio(state, std::to_string(threads), total / runs, threads);
}
#endif

#ifdef LW_HAVE_MAGICK
void BM_Magick_Rotate(benchmark::State& state)
{
    static const bool initialised = [] {
        Magick::InitializeMagick(nullptr);
        return true;
    }();
    (void)initialised;
    const int threads = ThreadsOf(state, 0);
    Magick::ResourceLimits::thread(threads);
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Magick::Image image;
        // BGRA is the byte order of the 0xAARRGGBB words in little-endian memory. The picture is
        // read again for each iteration because rotate replaces the image's contents.
        image.read(kW, kH, "BGRA", Magick::CharPixel, Input().data());
        image.backgroundColor(Magick::Color("white"));
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        image.rotate(13.0);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    ReportRatio(state, std::to_string(threads), total / runs, threads);
}
#endif

void ThreadCounts(benchmark::internal::Benchmark* b)
{
    for (int threads : {1, 0}) // 0: all cores
        b->Args({threads});
}

} // namespace

BENCHMARK(BM_Rotate)->Apply(ThreadCounts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#ifdef LW_HAVE_OPENCV
BENCHMARK(BM_OpenCV_WarpAffine)->Apply(ThreadCounts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#endif
#ifdef LW_HAVE_MAGICK
// A single iteration, so the time reported here is one rotation and not a mean of three.
BENCHMARK(BM_Magick_Rotate)->Apply(ThreadCounts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
#endif
