// ResampleBitmap beside its peers on the same generated input, in the same run:
//   area down-scale of a 24-megapixel 4-channel image to 6 megapixels (OpenCV INTER_AREA, libvips
//   shrink), cubic up-scale of a 2-megapixel image to 8 megapixels (OpenCV INTER_CUBIC, libvips
//   resize with the cubic kernel).
// Each benchmark runs ours and the peer alternately with the same thread count on both sides
// (the argument: 1, then every core) and reports ours_ms, peer_ms and ratio = ours / peer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "document/PixChannelParallel.h"
#include "document/Resample.h"

#ifdef LW_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef LW_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace {

constexpr int kBigW = 6000, kBigH = 4000;      // 24 MP
constexpr int kSmallW = 3000, kSmallH = 2000;  // 6 MP
constexpr int kUpFromW = 1732, kUpFromH = 1155; // 2 MP
constexpr int kUpToW = 3464, kUpToH = 2310;     // 8 MP

// A photo-like test image: smooth gradients with noise, the same bytes for every benchmark.
const std::vector<unsigned char>& Image(int w, int h)
{
    static std::vector<unsigned char> big, small;
    std::vector<unsigned char>& img = w == kBigW ? big : small;
    if (img.empty()) {
        img.resize(static_cast<std::size_t>(w) * h * 4);
        std::mt19937 rng(1234);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* p = &img[(static_cast<std::size_t>(y) * w + x) * 4];
                const unsigned noise = rng();
                p[0] = static_cast<unsigned char>((x * 255 / w + (noise & 15)) & 0xFF);
                p[1] = static_cast<unsigned char>((y * 255 / h + ((noise >> 4) & 15)) & 0xFF);
                p[2] = static_cast<unsigned char>(((x + y) * 127 / (w + h) + ((noise >> 8) & 31)) & 0xFF);
                p[3] = 255;
            }
    }
    return img;
}

int Threads(const benchmark::State& state)
{
    return static_cast<int>(state.range(0));
}

using Clock = std::chrono::steady_clock;

template <class Ours, class Peer>
void RunPair(benchmark::State& state, Ours&& ours, Peer&& peer)
{
    // One untimed round of each: the inputs are generated and the outputs' pages touched.
    ours();
    peer();
    double oursTotal = 0, peerTotal = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        peer();
        const auto t2 = Clock::now();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        oursTotal += a;
        peerTotal += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(a);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursTotal / n * 1e3;
    state.counters["peer_ms"] = peerTotal / n * 1e3;
    state.counters["ratio"] = peerTotal > 0 ? oursTotal / peerTotal : 0;
}

void Ours(int newW, int newH, int oldW, int oldH, char filter, std::vector<unsigned char>& dst)
{
    if (!ResampleBitmap(Image(oldW, oldH).data(), dst.data(), newW, newH, oldW, oldH, 4, filter, nullptr))
        std::abort();
}

#ifdef LW_HAVE_OPENCV
void VsOpenCV(benchmark::State& state, int oldW, int oldH, int newW, int newH, char filter, int interpolation)
{
    SetPixelThreadCount(Threads(state));
    cv::setNumThreads(Threads(state));
    std::vector<unsigned char> dst(static_cast<std::size_t>(newW) * newH * 4);
    const cv::Mat src(oldH, oldW, CV_8UC4, const_cast<unsigned char*>(Image(oldW, oldH).data()));
    cv::Mat out(newH, newW, CV_8UC4);
    RunPair(
        state, [&] { Ours(newW, newH, oldW, oldH, filter, dst); },
        [&] { cv::resize(src, out, cv::Size(newW, newH), 0, 0, interpolation); });
    SetPixelThreadCount(0);
}

void BM_AreaDown_vs_OpenCV(benchmark::State& state)
{
    VsOpenCV(state, kBigW, kBigH, kSmallW, kSmallH, 1, cv::INTER_AREA);
}
// A shrink by 2.5 takes the general float path (no whole-number ratio).
void BM_AreaDownFractional_vs_OpenCV(benchmark::State& state)
{
    VsOpenCV(state, kBigW, kBigH, kBigW * 2 / 5, kBigH * 2 / 5, 1, cv::INTER_AREA);
}
void BM_CubicUp_vs_OpenCV(benchmark::State& state)
{
    VsOpenCV(state, kUpFromW, kUpFromH, kUpToW, kUpToH, 2, cv::INTER_CUBIC);
}
#endif

#ifdef LW_HAVE_VIPS
void InitVips()
{
    static bool done = false;
    if (!done) {
        if (VIPS_INIT("bench_resample"))
            std::abort();
        vips_cache_set_max(0);  // every call must do the work
        done = true;
    }
}

// Runs a libvips operation on the input in memory and writes the result to memory, so the whole
// pipeline is evaluated.
template <class Op>
void VipsRun(int w, int h, Op&& op)
{
    const std::vector<unsigned char>& img = Image(w, h);
    VipsImage* in = vips_image_new_from_memory(img.data(), img.size(), w, h, 4, VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    if (!in || op(in, &out))
        std::abort();
    std::size_t size = 0;
    void* bytes = vips_image_write_to_memory(out, &size);
    if (!bytes)
        std::abort();
    g_free(bytes);
    g_object_unref(out);
    g_object_unref(in);
}

void BM_AreaDown_vs_Vips(benchmark::State& state)
{
    InitVips();
    SetPixelThreadCount(Threads(state));
    vips_concurrency_set(Threads(state));
    std::vector<unsigned char> dst(static_cast<std::size_t>(kSmallW) * kSmallH * 4);
    RunPair(
        state, [&] { Ours(kSmallW, kSmallH, kBigW, kBigH, 1, dst); },
        [&] { VipsRun(kBigW, kBigH, [](VipsImage* in, VipsImage** out) { return vips_shrink(in, out, 2.0, 2.0, nullptr); }); });
    SetPixelThreadCount(0);
}

void BM_CubicUp_vs_Vips(benchmark::State& state)
{
    InitVips();
    SetPixelThreadCount(Threads(state));
    vips_concurrency_set(Threads(state));
    std::vector<unsigned char> dst(static_cast<std::size_t>(kUpToW) * kUpToH * 4);
    RunPair(
        state, [&] { Ours(kUpToW, kUpToH, kUpFromW, kUpFromH, 2, dst); },
        [&] {
            VipsRun(kUpFromW, kUpFromH, [](VipsImage* in, VipsImage** out) {
                return vips_resize(in, out, 2.0, "kernel", VIPS_KERNEL_CUBIC, nullptr);
            });
        });
    SetPixelThreadCount(0);
}
#endif

// Ours alone, for machines without the peers.
void BM_AreaDown(benchmark::State& state)
{
    SetPixelThreadCount(Threads(state));
    std::vector<unsigned char> dst(static_cast<std::size_t>(kSmallW) * kSmallH * 4);
    Ours(kSmallW, kSmallH, kBigW, kBigH, 1, dst);
    for (auto _ : state)
        Ours(kSmallW, kSmallH, kBigW, kBigH, 1, dst);
    SetPixelThreadCount(0);
}

void BM_CubicUp(benchmark::State& state)
{
    SetPixelThreadCount(Threads(state));
    std::vector<unsigned char> dst(static_cast<std::size_t>(kUpToW) * kUpToH * 4);
    Ours(kUpToW, kUpToH, kUpFromW, kUpFromH, 2, dst);
    for (auto _ : state)
        Ours(kUpToW, kUpToH, kUpFromW, kUpFromH, 2, dst);
    SetPixelThreadCount(0);
}

void ThreadArgs(benchmark::internal::Benchmark* b)
{
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    b->Arg(1);
    if (cores > 1)
        b->Arg(cores);
    b->Unit(benchmark::kMillisecond);
}

#if defined(LW_HAVE_OPENCV) || defined(LW_HAVE_VIPS)
void PairArgs(benchmark::internal::Benchmark* b)
{
    ThreadArgs(b);
    b->UseManualTime();
}
#endif

}  // namespace

BENCHMARK(BM_AreaDown)->Apply(ThreadArgs);
BENCHMARK(BM_CubicUp)->Apply(ThreadArgs);
#ifdef LW_HAVE_OPENCV
BENCHMARK(BM_AreaDown_vs_OpenCV)->Apply(PairArgs);
BENCHMARK(BM_CubicUp_vs_OpenCV)->Apply(PairArgs);
BENCHMARK(BM_AreaDownFractional_vs_OpenCV)->Apply(PairArgs);
#endif
#ifdef LW_HAVE_VIPS
BENCHMARK(BM_AreaDown_vs_Vips)->Apply(PairArgs);
BENCHMARK(BM_CubicUp_vs_Vips)->Apply(PairArgs);
#endif
