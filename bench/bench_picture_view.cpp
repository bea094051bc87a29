// The picture renderer on a two-layer 24-megapixel picture (the upper layer half transparent) into
// a 1920 x 1080 client, on one thread and on all cores: full renders at the reducing zooms beside
// an area resize of the same source region (OpenCV INTER_AREA, libvips shrink, once per layer),
// at zoom 1 and 4 beside a copy of the client's bytes and a nearest-neighbour QPainter draw, a
// 256 x 256 repaint from the off-screen buffer, and a 10-pixel scroll.
#include <benchmark/benchmark.h>

// libvips, before any header of ours.
#include "bench/BenchVips.h"

#include "bench/BenchPicture.h"
#include "bench/BenchSupport.h"

#include <cstring>
#include <memory>
#include <string>

#include <QImage>
#include <QPainter>

#include "app/PictureView.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"

#ifdef LW_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bench::OurSeconds;
using bench::ReportRatio;
using bench::ThreadsOf;

constexpr int kW = 6000;
constexpr int kH = 4000;
constexpr int kClientW = 1920;
constexpr int kClientH = 1080;
const double kZooms[] = {0.1, 0.25, 0.5, 1.0, 4.0};

const std::vector<std::uint32_t>& Base()
{
    static const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kW, kH);
    return pixels;
}

// The upper layer: the base turned around, every pixel with alpha 128.
const std::vector<std::uint32_t>& Upper()
{
    static const std::vector<std::uint32_t> pixels = bench::TurnedPixels(Base(), 128);
    return pixels;
}

LW::Picture& ThePicture()
{
    static LW::Picture* picture = bench::MakePicture(kW, kH, Base(), &Upper()).release();
    return *picture;
}

// The scroll position that puts the picture's centre in the middle of the client.
int CentredPos(int extent, int client, double zoom)
{
    return std::max(0, static_cast<int>(extent * zoom / 2 - client / 2.0));
}

// The picture region the client shows at the zoom.
GRect SourceRegion(double zoom)
{
    const int w = std::min(kW, static_cast<int>(kClientW / zoom));
    const int h = std::min(kH, static_cast<int>(kClientH / zoom));
    const int x = (kW - w) / 2;
    const int y = (kH - h) / 2;
    return GRect(x, y, x + w, y + h);
}

LW::RenderRequest Request(double zoom, PixMapARGB32* target, const GRect& rect)
{
    LW::RenderRequest r;
    r.picture = &ThePicture();
    r.target = target;
    r.rect = rect;
    r.clientSize = GSize(kClientW, kClientH);
    r.zoom = zoom;
    r.hpos = CentredPos(kW, kClientW, zoom);
    r.vpos = CentredPos(kH, kClientH, zoom);
    return r;
}

std::string Key(const char* what, double zoom, int threads)
{
    return std::string(what) + "/" + std::to_string(zoom) + "/" + std::to_string(threads);
}

void BM_Render(benchmark::State& state)
{
    const double zoom = kZooms[state.range(0)];
    const int threads = ThreadsOf(state);
    SetPixelThreadCount(threads);
    LW::PictureView view;
    PixMapARGB32 client(GSize(kClientW, kClientH));
    const LW::RenderRequest request = Request(zoom, &client, GRect(0, 0, kClientW, kClientH));
    OurSeconds()[Key("render", zoom, threads)] = bench::MeanRunSeconds(state, [&] { view.Render(request); });
    state.counters["zoom"] = zoom;
    state.counters["threads"] = threads;
    SetPixelThreadCount(0);
}

#ifdef LW_HAVE_OPENCV
void BM_OpenCV_ResizeArea(benchmark::State& state)
{
    const double zoom = kZooms[state.range(0)];
    const int threads = ThreadsOf(state);
    cv::setNumThreads(threads);
    const GRect r = SourceRegion(zoom);
    const cv::Mat base(kH, kW, CV_8UC4, const_cast<std::uint32_t*>(Base().data()));
    const cv::Mat upper(kH, kW, CV_8UC4, const_cast<std::uint32_t*>(Upper().data()));
    const cv::Rect roi(r.left, r.top, r.right - r.left, r.bottom - r.top);
    const cv::Size size(static_cast<int>(roi.width * zoom), static_cast<int>(roi.height * zoom));
    cv::Mat out1, out2;
    const double s = bench::MeanRunSeconds(state, [&] {
        cv::resize(base(roi), out1, size, 0, 0, cv::INTER_AREA);
        cv::resize(upper(roi), out2, size, 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(out2.data);
    });
    ReportRatio(state, Key("render", zoom, threads), s, threads);
}
#endif

#ifdef LW_HAVE_VIPS
void BM_Vips_Shrink(benchmark::State& state)
{
    static const bool initialised = [] {
        if (VIPS_INIT("bench_picture_view"))
            std::abort();
        vips_cache_set_max(0);
        return true;
    }();
    (void)initialised;
    const double zoom = kZooms[state.range(0)];
    const int threads = ThreadsOf(state);
    vips_concurrency_set(threads);
    const GRect r = SourceRegion(zoom);
    const auto shrink = [&](const std::vector<std::uint32_t>& pixels) {
        VipsImage* in = vips_image_new_from_memory(pixels.data(), pixels.size() * 4, kW, kH, 4, VIPS_FORMAT_UCHAR);
        VipsImage* part = nullptr;
        VipsImage* out = nullptr;
        if (vips_extract_area(in, &part, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr) ||
            vips_shrink(part, &out, 1.0 / zoom, 1.0 / zoom, nullptr))
            std::abort();
        std::size_t size = 0;
        void* bytes = vips_image_write_to_memory(out, &size);
        benchmark::DoNotOptimize(bytes);
        g_free(bytes);
        g_object_unref(out);
        g_object_unref(part);
        g_object_unref(in);
    };
    const double s = bench::MeanRunSeconds(state, [&] {
        shrink(Base());
        shrink(Upper());
    });
    ReportRatio(state, Key("render", zoom, threads), s, threads);
}
#endif

void BM_MemcpyClient(benchmark::State& state)
{
    const double zoom = kZooms[state.range(0)];
    std::vector<std::uint32_t> client(static_cast<std::size_t>(kClientW) * kClientH);
    const double s = bench::MeanRunSeconds(state, [&] {
        std::memcpy(client.data(), Base().data(), client.size() * 4);
        benchmark::DoNotOptimize(client.data());
    });
    ReportRatio(state, Key("render", zoom, bench::AllCores()), s, 1);
}

void BM_QPainterNearest(benchmark::State& state)
{
    const double zoom = kZooms[state.range(0)];
    const QImage base(reinterpret_cast<const uchar*>(Base().data()), kW, kH, kW * 4, QImage::Format_ARGB32);
    const QImage upper(reinterpret_cast<const uchar*>(Upper().data()), kW, kH, kW * 4, QImage::Format_ARGB32);
    QImage client(kClientW, kClientH, QImage::Format_ARGB32);
    const GRect r = SourceRegion(zoom);
    const QRectF source(r.left, r.top, r.right - r.left, r.bottom - r.top);
    const QRectF target(0, 0, source.width() * zoom, source.height() * zoom);
    const double s = bench::MeanRunSeconds(state, [&] {
        QPainter painter(&client);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(target, base, source);
        painter.drawImage(target, upper, source);
    });
    ReportRatio(state, Key("render", zoom, bench::AllCores()), s, 1);
}

void BM_RepaintFromBuffer(benchmark::State& state)
{
    const int threads = ThreadsOf(state, 0);
    SetPixelThreadCount(threads);
    LW::PictureView view;
    view.SetBufferSize(GSize(kClientW, kClientH));
    view.Render(Request(1.0, nullptr, GRect(0, 0, kClientW, kClientH)));
    PixMapARGB32 client(GSize(kClientW, kClientH));
    const LW::RenderRequest repaint = Request(1.0, &client, GRect(800, 400, 1056, 656));
    bench::MeanRunSeconds(state, [&] { view.RenderSelection(repaint); });
    state.counters["threads"] = threads;
    SetPixelThreadCount(0);
}

void BM_Scroll10(benchmark::State& state)
{
    const int threads = ThreadsOf(state, 0);
    SetPixelThreadCount(threads);
    LW::PictureView view;
    view.SetBufferSize(GSize(kClientW, kClientH));
    view.Render(Request(1.0, nullptr, GRect(0, 0, kClientW, kClientH)));
    const LW::RenderRequest strip = Request(1.0, nullptr, GRect(kClientW - 10, 0, kClientW, kClientH));
    bench::MeanRunSeconds(state, [&] {
        view.ScrollBuffer(-10, 0);
        view.Render(strip);
    });
    state.counters["threads"] = threads;
    SetPixelThreadCount(0);
}

// (zoom index, threads): one thread, then all cores.
void Zooms(benchmark::internal::Benchmark* b)
{
    for (int threads : {1, 0})
        for (int z = 0; z < 5; ++z)
            b->Args({z, threads});
}

#if defined(LW_HAVE_OPENCV) || defined(LW_HAVE_VIPS)
void Reductions(benchmark::internal::Benchmark* b)
{
    for (int threads : {1, 0})
        for (int z = 0; z < 3; ++z)
            b->Args({z, threads});
}
#endif

void Magnifications(benchmark::internal::Benchmark* b)
{
    for (int z = 3; z < 5; ++z)
        b->Args({z});
}

} // namespace

BENCHMARK(BM_Render)->Apply(Zooms)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
#ifdef LW_HAVE_OPENCV
BENCHMARK(BM_OpenCV_ResizeArea)->Apply(Reductions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
#endif
#ifdef LW_HAVE_VIPS
BENCHMARK(BM_Vips_Shrink)->Apply(Reductions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
#endif
BENCHMARK(BM_MemcpyClient)->Apply(Magnifications)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_QPainterNearest)->Apply(Magnifications)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_RepaintFromBuffer)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_Scroll10)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);
