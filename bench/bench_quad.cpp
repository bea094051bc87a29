// DeformQuad::Render of a 1920x1080 output from a 2048x1536 layer through a perspective quad, at
// quality 0 (nearest) and 1 (bilinear), beside OpenCV warpPerspective with the same inverse map
// (INTER_NEAREST / INTER_LINEAR, zero border); one thread, then all cores. The OpenCV runs report
// ours/peer, our time over theirs (below 1: we are faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

#include "bench/BenchSupport.h"
#include "document/DeformQuad.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"

#ifdef LW_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bench::AllCores;
using bench::OurSeconds;
using bench::ThreadsOf;

// Times one perspective render of a fixed noise layer by our code and by OpenCV, both reading the
// same Source() pixels and the same Quad(). BM_DeformQuadRender leaves its mean seconds in the
// shared OurSeconds() map under a quality/threads key, and the OpenCV benchmark passes the same
// key to ReportRatio. Ours therefore has to run before the peer, which the registration order at
// the end provides.
constexpr int kSrcW = 2048;
constexpr int kSrcH = 1536;

const PixMapARGB32& Source()
{
    static const PixMapARGB32 map = [] {
        PixMapARGB32 m(GSize(kSrcW, kSrcH));
        // The fixed seed gives the same noise on each run; one 32-bit step fills a whole pixel, so
        // alpha varies along with the colours.
        std::uint32_t s = 99;
        for (int i = 0; i < kSrcW * kSrcH; ++i) {
            s = s * 1664525u + 1013904223u;
            m.GetBits()[i] = s;
        }
        return m;
    }();
    return map;
}

// A perspective quad whose bounds are exactly (0, 0, 1920, 1080).
const DeformQuad& Quad()
{
    static const DeformQuad quad = [] {
        DeformQuad q;
        q.InitFromRect(GRect(0, 0, kSrcW, kSrcH));
        // Left 0 comes from the first corner, top 0 and right 1920 from the second, bottom 1080
        // from the third, so output pixels need no offset.
        q.SetCorners(0, P2D(0, 60), P2D(1920, 0), P2D(1800, 1080), P2D(90, 1000));
        return q;
    }();
    return quad;
}

std::string Key(int quality, int threads)
{
    return std::to_string(quality) + "/" + std::to_string(threads);
}

void BM_DeformQuadRender(benchmark::State& state)
{
    const int quality = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    SetPixelThreadCount(threads);
    const GRect b = Quad().GetBounds();
    PixMapARGB32 dst(GSize(b.right - b.left, b.bottom - b.top));
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Quad().Render(dst, Source(), static_cast<char>(quality));
        benchmark::DoNotOptimize(dst.GetBits());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    // The library may call this function several times with growing iteration counts; each call
    // overwrites the entry, so the mean of the last run stays.
    OurSeconds()[Key(quality, threads)] = total / runs;
    state.counters["threads"] = threads;
    state.counters["ms_per_frame"] = 1000 * total / runs;
    // Back to 0, so that this case's count does not carry over to later benchmarks.
    SetPixelThreadCount(0);
}

#ifdef LW_HAVE_OPENCV
void BM_OpenCV_WarpPerspective(benchmark::State& state)
{
    const int quality = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    cv::setNumThreads(threads);
    // Wraps the layer's pixels without a copy; the cast only satisfies cv::Mat's non-const
    // pointer, as warpPerspective just reads its source.
    const cv::Mat src(kSrcH, kSrcW, CV_8UC4, const_cast<std::uint32_t*>(Source().GetBits()));
    const double* m = Quad().GetInverse().m;
    const cv::Mat inverse = (cv::Mat_<double>(3, 3) << m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
    const GRect b = Quad().GetBounds();
    cv::Mat dst;
    // The matrix already leads from output to source pixels, so WARP_INVERSE_MAP keeps OpenCV from
    // inverting it.
    const int flags = (quality == 0 ? cv::INTER_NEAREST : cv::INTER_LINEAR) | cv::WARP_INVERSE_MAP;
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        cv::warpPerspective(src, dst, inverse, cv::Size(b.right - b.left, b.bottom - b.top), flags,
                            cv::BORDER_CONSTANT, cv::Scalar());
        benchmark::DoNotOptimize(dst.data);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    bench::ReportRatio(state, Key(quality, threads), total / runs, threads);
}
#endif

void Cases(benchmark::internal::Benchmark* b)
{
    for (int threads : {1, 0}) // 0: all cores
        for (int quality : {0, 1})
            b->Args({quality, threads});
}

} // namespace

BENCHMARK(BM_DeformQuadRender)->Apply(Cases)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
#ifdef LW_HAVE_OPENCV
BENCHMARK(BM_OpenCV_WarpPerspective)->Apply(Cases)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
#endif
