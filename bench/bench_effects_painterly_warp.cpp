// The warp, the painterly effect and the bevel on the 12-megapixel photo-like picture, each on one
// thread and then on all cores (the count pinned on every side).
//   warp            a mesh warped by a few dozen strokes of every mode: the resampling into an
//                   existing map (WarpMesh::Warp) beside OpenCV remap (bilinear, four channels,
//                   edge pixels replicated) and libvips mapim (bilinear) given the mesh planes as
//                   their map, ours/peer below 1 meaning we are faster; and the whole apply
//                   (WarpMesh::ApplyToLayer: the copy of the layer into a fresh block, then the
//                   resampling into the layer) alone
//   painterly       BrushDensity 33 and 40 with the generated brush and paper, whole picture
//   bevel           BevelW 10 and 32 on an elliptic selection covering most of the picture
// The painterly effect and the bevel have no peer doing the same work: their counters give the
// time per megapixel. The generated data files are read from the tests' program folder
// (build/tests/fx), which the build fills.
#include <benchmark/benchmark.h>

// libvips, before any header of ours.
#include "bench/BenchVips.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPicture.h"
#include "bench/BenchSupport.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixChannel.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "effects/FxHighlight.h"
#include "effects/FxPennora.h"
#include "effects/WarpMesh.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProcess.h"

#ifdef LW_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bench::OurSeconds;
using bench::ReportRatio;
using bench::ThreadsOf;

constexpr int kW = 4000;
constexpr int kH = 3000;
constexpr double kMegapixels = kW * static_cast<double>(kH) / 1e6;

const std::vector<std::uint32_t>& Input()
{
    static const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kW, kH);
    return pixels;
}

// The picture, its layer, and a mesh warped by strokes of every mode across it.
struct Warp {
    std::unique_ptr<LW::Picture> picture = bench::MakePicture(kW, kH, Input());
    std::unique_ptr<WarpMesh> mesh;
    Warp()
    {
        mesh = std::make_unique<WarpMesh>(*picture->GetLayer(0));
        mesh->SetRadius(100);
        mesh->SetAmount(80);
        for (int k = 0; k < 40; ++k) {
            mesh->SetMode(1 + k % 9);
            const int x = 150 + (k * 397) % (kW - 300), y = 150 + (k * 263) % (kH - 300);
            mesh->SetLastPoint(x, y);
            mesh->ApplyStrokeSegment(x + 120, y + 60);
        }
    }
};

Warp& TheWarp()
{
    static Warp warp;
    return warp;
}

GFileName ProgramFolder()
{
    GFileName folder(lwplatform::FromHostPath(lwplatform::ProgramFolderHost() + "/../tests").c_str());
    folder.AddSeparator();
    return folder;
}

std::string Key(const char* what, int threads)
{
    return std::string(what) + "/" + std::to_string(threads);
}

void Report(benchmark::State& state, double seconds, int threads)
{
    state.counters["ours_ms"] = seconds * 1e3;
    state.counters["ms_per_MP"] = seconds * 1e3 / kMegapixels;
    state.counters["threads"] = threads;
}

// The whole apply: the copy of the layer's 48 MB (a fresh block each time) and the resampling.
void BM_WarpApply(benchmark::State& state)
{
    const int threads = ThreadsOf(state, 0);
    SetPixelThreadCount(threads);
    Warp& warp = TheWarp();
    const double s = bench::MeanRunSeconds(state, [&] {
        if (!warp.mesh->ApplyToLayer())
            std::abort();
    });
    OurSeconds()[Key("apply", threads)] = s;
    Report(state, s, threads);
    SetPixelThreadCount(0);
}

// The resampling alone, into a map that exists, as the peers below write theirs.
void BM_WarpOurs(benchmark::State& state)
{
    const int threads = ThreadsOf(state, 0);
    SetPixelThreadCount(threads);
    Warp& warp = TheWarp();
    const PixMapARGB32 src(Input().data(), kW, kH);
    PixMapARGB32 dst(GSize(kW, kH));
    const double s = bench::MeanRunSeconds(state, [&] {
        if (!warp.mesh->Warp(src, dst))
            std::abort();
    });
    OurSeconds()[Key("warp", threads)] = s;
    Report(state, s, threads);
    SetPixelThreadCount(0);
}

#ifdef LW_HAVE_OPENCV
void BM_WarpOpenCV(benchmark::State& state)
{
    const int threads = ThreadsOf(state, 0);
    cv::setNumThreads(threads);
    Warp& warp = TheWarp();
    const cv::Mat src(kH, kW, CV_8UC4, const_cast<std::uint32_t*>(Input().data()));
    const cv::Mat mapX(kH, kW, CV_32FC1, warp.mesh->MeshX()), mapY(kH, kW, CV_32FC1, warp.mesh->MeshY());
    cv::Mat dst(kH, kW, CV_8UC4);
    const double s = bench::MeanRunSeconds(state, [&] {
        cv::remap(src, dst, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(dst.data);
    });
    ReportRatio(state, Key("warp", threads), s, threads);
}
#endif

#ifdef LW_HAVE_VIPS
void BM_WarpVips(benchmark::State& state)
{
    static const bool initialised = [] {
        if (VIPS_INIT("bench_effects_painterly_warp"))
            std::abort();
        vips_cache_set_max(0); // every call must do the work
        return true;
    }();
    (void)initialised;
    const int threads = ThreadsOf(state, 0);
    vips_concurrency_set(threads);
    Warp& warp = TheWarp();
    // The mesh as a two-band float index image (x, y interleaved), made once.
    static std::vector<float> index = [&] {
        std::vector<float> v(static_cast<std::size_t>(kW) * kH * 2);
        for (std::size_t i = 0; i < static_cast<std::size_t>(kW) * kH; ++i) {
            v[2 * i] = warp.mesh->MeshX()[i];
            v[2 * i + 1] = warp.mesh->MeshY()[i];
        }
        return v;
    }();
    VipsInterpolate* bilinear = vips_interpolate_new("bilinear");
    const double s = bench::MeanRunSeconds(state, [&] {
        VipsImage* in = vips_image_new_from_memory(Input().data(), Input().size() * 4, kW, kH, 4, VIPS_FORMAT_UCHAR);
        VipsImage* map = vips_image_new_from_memory(index.data(), index.size() * 4, kW, kH, 2, VIPS_FORMAT_FLOAT);
        VipsImage* out = nullptr;
        if (vips_mapim(in, &out, map, "interpolate", bilinear, nullptr))
            std::abort();
        std::size_t size = 0;
        void* bytes = vips_image_write_to_memory(out, &size);
        if (!bytes)
            std::abort();
        g_free(bytes);
        for (VipsImage* image : {out, map, in})
            g_object_unref(image);
    });
    g_object_unref(bilinear);
    ReportRatio(state, Key("warp", threads), s, threads);
}
#endif

void BM_Painterly(benchmark::State& state)
{
    const int density = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    SetPixelThreadCount(threads);
    FxPennora fx(ProgramFolder());
    if (fx.GetBrushMap()->IsEmpty()) {
        state.SkipWithError("the generated brushes are missing (build lw_fx_data)");
        return;
    }
    PennoraParams p = fx.Values();
    p.brushDensity = density;
    fx.SetValues(p);
    const PixMapARGB32 src(Input().data(), kW, kH);
    PixMapARGB32 dst(GSize(kW, kH));
    const double s = bench::MeanRunSeconds(state, [&] { fx.Apply(GRect(0, 0, kW, kH), dst, src, nullptr); });
    Report(state, s, threads);
    SetPixelThreadCount(0);
}

void BM_Bevel(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    SetPixelThreadCount(threads);
    FxHighlight fx(ProgramFolder());
    HighlightParams p = fx.Values();
    p.bevelW = width;
    p.bevelNr = 3;
    fx.SetValues(p);
    PixChannel mask(GSize(kW, kH));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double u = (x - kW / 2.0) / (kW * 0.45), v = (y - kH / 2.0) / (kH * 0.45);
            mask.GetBits()[static_cast<std::size_t>(y) * kW + x] = u * u + v * v < 1 ? 255 : 0;
        }
    const PixMapARGB32 src(Input().data(), kW, kH);
    PixMapARGB32 dst(GSize(kW, kH));
    const double s = bench::MeanRunSeconds(state, [&] { fx.Apply(GRect(0, 0, kW, kH), dst, src, &mask); });
    Report(state, s, threads);
    SetPixelThreadCount(0);
}

void Threads(benchmark::internal::Benchmark* b)
{
    for (int threads : {1, 0}) // 0: all cores
        b->Args({threads});
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}

void Values(benchmark::internal::Benchmark* b, std::initializer_list<int> values)
{
    for (int threads : {1, 0})
        for (int v : values)
            b->Args({v, threads});
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}

} // namespace

BENCHMARK(BM_WarpApply)->Apply(Threads)->Iterations(5);
BENCHMARK(BM_WarpOurs)->Apply(Threads)->Iterations(5);
#ifdef LW_HAVE_OPENCV
BENCHMARK(BM_WarpOpenCV)->Apply(Threads)->Iterations(5);
#endif
#ifdef LW_HAVE_VIPS
BENCHMARK(BM_WarpVips)->Apply(Threads)->Iterations(3);
#endif
BENCHMARK(BM_Painterly)->Apply([](benchmark::internal::Benchmark* b) { Values(b, {33, 40}); })->Iterations(3);
BENCHMARK(BM_Bevel)->Apply([](benchmark::internal::Benchmark* b) { Values(b, {10, 32}); })->Iterations(3);
