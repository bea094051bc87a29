// The panorama merge (Picture::CreatePanorama) of six generated 12-megapixel pictures (4000 x
// 3000) overlapping by 20 % (800 columns each, cross-faded over the whole overlap), beside
// ImageMagick's +append (Magick::appendImages) of the same six pictures side by side, in memory on
// both sides. Ours on one thread and on all cores; the peer reports ours/peer (below 1: we are
// faster). The merged picture is 20000 x 3000; the appended one 24000 x 3000.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "document/Panorama.h"
#include "document/Picture.h"
#include "document/PixChannelParallel.h"

#ifdef LW_HAVE_MAGICK
#include <Magick++.h>
#endif

namespace {

using bench::OurSeconds;
using bench::ReportRatio;
using bench::ThreadsOf;

constexpr int kW = 4000;
constexpr int kH = 3000;
constexpr int kCount = 6;
constexpr int kOverlap = kW / 5;

// Six different pictures, each the photograph-like one with its colours turned a little.
const std::vector<std::vector<std::uint32_t>>& Inputs()
{
    static const std::vector<std::vector<std::uint32_t>> inputs = [] {
        std::vector<std::vector<std::uint32_t>> v;
        const std::vector<std::uint32_t> base = bench::PhotoLikePixels(kW, kH);
        for (int i = 0; i < kCount; ++i) {
            v.push_back(base);
            for (std::uint32_t& p : v.back())
                p ^= static_cast<std::uint32_t>(i * 0x00131313);
        }
        return v;
    }();
    return inputs;
}

void BM_Panorama(benchmark::State& state)
{
    const int threads = ThreadsOf(state, 0);
    SetPixelThreadCount(threads);
    std::vector<LW::MergeElem> elements(kCount);
    LW::MergeElemVector list;
    for (int i = 0; i < kCount; ++i) {
        LW::MergeElem& e = elements[static_cast<std::size_t>(i)];
        e.width = kW;
        e.height = kH;
        e.pixels = const_cast<std::uint32_t*>(Inputs()[static_cast<std::size_t>(i)].data());
        e.overlap = i == 0 ? 0 : kOverlap;
        list.push_back(&e);
    }
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::unique_ptr<LW::Picture> merged(LW::Picture::CreatePanorama(list, false));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
        if (!merged || merged->GetWidth() != kCount * kW - (kCount - 1) * kOverlap)
            state.SkipWithError("merge failed");
        state.PauseTiming();
        merged.reset();
        state.ResumeTiming();
    }
    OurSeconds()[std::to_string(threads)] = total / runs;
    state.counters["threads"] = threads;
    SetPixelThreadCount(0);
}

#ifdef LW_HAVE_MAGICK
// The system's policy caps pictures at 16K columns and 256 MiB of pixel memory (beyond which the
// pixels go to disk); the peer gets limits that let it hold the appended picture in memory, as
// ours does.
void AllowLargePictures(const bench::TempFolder& folder)
{
    std::ofstream policy(folder.HostFile("policy.xml"));
    policy << "<policymap>\n";
    for (const char* limit : {"memory\" value=\"16GiB", "map\" value=\"16GiB", "width\" value=\"64KP",
                              "height\" value=\"64KP", "area\" value=\"4GP", "disk\" value=\"16GiB"})
        policy << "  <policy domain=\"resource\" name=\"" << limit << "\"/>\n";
    policy << "</policymap>\n";
    setenv("MAGICK_CONFIGURE_PATH", folder.Host().c_str(), 1);
}

void BM_Magick_Append(benchmark::State& state)
{
    static const bench::TempFolder folder("panorama");
    static const bool initialised = [] {
        AllowLargePictures(folder);
        Magick::InitializeMagick(nullptr);
        return true;
    }();
    (void)initialised;
    const int threads = ThreadsOf(state, 0);
    Magick::ResourceLimits::thread(threads);
    std::vector<Magick::Image> images(kCount);
    for (int i = 0; i < kCount; ++i)
        images[static_cast<std::size_t>(i)].read(kW, kH, "BGRA", Magick::CharPixel,
                                                 Inputs()[static_cast<std::size_t>(i)].data());
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        Magick::Image appended;
        const auto t0 = std::chrono::steady_clock::now();
        Magick::appendImages(&appended, images.begin(), images.end(), false);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
        if (appended.columns() != static_cast<std::size_t>(kCount * kW))
            state.SkipWithError("append failed");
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

BENCHMARK(BM_Panorama)->Apply(ThreadCounts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#ifdef LW_HAVE_MAGICK
BENCHMARK(BM_Magick_Append)->Apply(ThreadCounts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#endif
