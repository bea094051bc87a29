// The slideshow painting a 24-megapixel picture (6000 x 4000) full-screen at 1920 x 1080: shrunk to
// fit, nearest neighbour in 128 x 128 blocks through its DIB section into a 1920 x 1080 target.
// Goal: within 1.5 times the peer and under 16 ms a frame on one core. The peer is the plain way on
// the toolkit underneath: QImage::scaled with Qt::FastTransformation to the same size, then
// drawImage of it into a 1920 x 1080 QImage. Times are the process's CPU time (the peer may use
// Qt's worker threads; a loaded machine stretches the wall clock).
#include <benchmark/benchmark.h>

#include "app/Slideshow.h"
#include "bench/BenchSupport.h"
#include "kit/DisplayGamma.h"
#include "platform/win32/WinGdi.h"
#include "tests/support/MemoryScreen.h"

#include <QImage>
#include <QPainter>

#include <ctime>
#include <cstdlib>

namespace {

constexpr int kPictureWidth = 6000;
constexpr int kPictureHeight = 4000;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

const std::vector<std::uint32_t>& Picture()
{
    static const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kPictureWidth, kPictureHeight);
    return pixels;
}

void BM_SlideshowPaint(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // before the first drawing
    const lwtest::MemoryScreen screen(kScreenWidth, kScreenHeight);
    SlidePainter painter(screen.dc);
    if (!painter.IsValid()) {
        state.SkipWithError("no DIB section");
        return;
    }
    const SlideLayout layout =
        SlideLayout::Of(kScreenWidth, kScreenHeight, kPictureWidth, kPictureHeight, kSlideShrinkToFit);
    const TRect clip(0, 0, kScreenWidth, kScreenHeight);
    const std::uint32_t* pixels = Picture().data();
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        painter.Paint(screen.dc, clip, layout, pixels, kPictureWidth, kPictureHeight, GetDisplayGammaTables());
        benchmark::ClobberMemory();
    }
    const double elapsed = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    if (state.iterations())
        bench::OurSeconds()["slideshow"] = elapsed / static_cast<double>(state.iterations());
}

void BM_SlideshowPaintQt(benchmark::State& state)
{
    const QImage source(reinterpret_cast<const uchar*>(Picture().data()), kPictureWidth, kPictureHeight,
                        kPictureWidth * 4, QImage::Format_RGB32);
    const SlideLayout layout =
        SlideLayout::Of(kScreenWidth, kScreenHeight, kPictureWidth, kPictureHeight, kSlideShrinkToFit);
    const QSize size(layout.dest.right - layout.dest.left, layout.dest.bottom - layout.dest.top);
    QImage target(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    target.fill(Qt::black);
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        const QImage scaled = source.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QPainter painter(&target);
        painter.drawImage(layout.dest.left, layout.dest.top, scaled);
        painter.end();
        benchmark::ClobberMemory();
    }
    const double elapsed = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    if (state.iterations())
        bench::ReportRatio(state, "slideshow", elapsed / static_cast<double>(state.iterations()), 1);
}

} // namespace

BENCHMARK(BM_SlideshowPaint)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SlideshowPaintQt)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
