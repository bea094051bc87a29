// The print layout's page preview: a full repaint of a 6000 x 4000 file box filling a 1600 x 1000
// view, the picture shown at 25, 100 and 400 % (the whole picture, then a 1600 x 1000 part of it),
// sampled in 128 x 128 tiles through the display gamma; beside Qt's nearest-neighbour scaling
// (QImage::scaled with Qt::FastTransformation) of the same visible part of the picture followed by
// the same gamma-table pass. One thread on both sides.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "kit/DisplayGamma.h"
#include "kit/GcCursorMap.h"
#include "libs/GCL/GclInit.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinPrintFontDialog.h"
#include "platform/win32/WinPrintJob.h"
#include "platform/win32/WinPrinter.h"
#include "platform/win32/WinResource.h"
#include "print/LayoutPrint.h"
#include "resources/ProgramResources.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int kWidthPreviewBench = 6000;
constexpr int kHeightPreviewBench = 4000;
constexpr int kViewWidthPreviewBench = 1600;
constexpr int kViewHeightPreviewBench = 1000;

const std::vector<std::uint32_t>& PixelsPreviewBench()
{
    static const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kWidthPreviewBench, kHeightPreviewBench);
    return pixels;
}

// The display gamma both sides pass their pixels through (on, so the tables do change colours).
void GammaPreviewBench()
{
    static const bool done = [] {
        SetDisplayGammaSettingsProvider([] { return DisplayGammaSettings{true, 1.8, 2.0, 2.2}; });
        InitDisplayGamma();
        return true;
    }();
    (void)done;
}

// The window with one file box of the picture, page pixels shown one to one, and the view's
// memory DC of 1600 x 1000.
struct PreviewPreviewBench {
    std::unique_ptr<TLayoutPrint> window;
    PrintImgDef* box = nullptr;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;

    static PreviewPreviewBench& Get()
    {
        static PreviewPreviewBench p = [] {
            PreviewPreviewBench s;
            lwres::RegisterProgramResources();
            GclInitialize(GetModuleHandleA(nullptr));
            BuildCursorMap();
            lwplatform::test::UseManualClock();
            lwplatform::SetPrinterListHook([] {
                return std::vector<lwplatform::PrinterDescription>{
                    {lwplatform::kPdfPrinterName, "winspool", "PDF:", true, {DMPAPER_A4}, {600}}};
            });
            lwplatform::SetMessageBoxHook([](const lwplatform::MessageBoxRequest&) { return IDOK; });
            GammaPreviewBench();
            s.window = std::make_unique<TLayoutPrint>(nullptr);
            s.window->UpdatePageGeometry();
            s.window->previewPage = RECT{0, 0, s.window->pageWidth, s.window->pageHeight};
            s.window->pageOffsetX = s.window->pageOffsetY = 0;
            auto box = std::make_unique<PrintImgDef>();
            box->info.width = kWidthPreviewBench;
            box->info.height = kHeightPreviewBench;
            box->info.xResolution = box->info.yResolution = 300;
            const std::size_t bytes = static_cast<std::size_t>(kWidthPreviewBench) * kHeightPreviewBench * 4;
            box->pixels = static_cast<std::uint32_t*>(GlobalLock(GlobalAlloc(GPTR, bytes)));
            std::memcpy(box->pixels, PixelsPreviewBench().data(), bytes);
            s.box = box.get();
            s.window->boxes.push_back(std::move(box));
            BITMAPINFO bi{};
            bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            bi.bmiHeader.biWidth = kViewWidthPreviewBench;
            bi.bmiHeader.biHeight = -kViewHeightPreviewBench;
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 32;
            void* bits = nullptr;
            s.bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
            s.dc = CreateCompatibleDC(nullptr);
            SelectObject(s.dc, s.bitmap);
            return s;
        }();
        return p;
    }
};

// The zoom in percent, as the benchmarks' argument.
void BM_PreviewFileBoxRepaint(benchmark::State& state)
{
    PreviewPreviewBench& p = PreviewPreviewBench::Get();
    const double zoom = static_cast<double>(state.range(0)) / 100.0;
    // The box at the view's top-left corner, the picture at the zoom; the view shows what fits.
    p.box->rect = RECT{0, 0, static_cast<LONG>(kWidthPreviewBench * zoom), static_cast<LONG>(kHeightPreviewBench * zoom)};
    const RECT view{0, 0, kViewWidthPreviewBench, kViewHeightPreviewBench};
    const int before = p.window->tileFills;
    const double seconds = bench::MeanRunSeconds(state, [&] { p.window->PaintFileBox(p.box, p.dc, view); });
    bench::OurSeconds()[std::to_string(state.range(0))] = seconds;
    state.counters["tiles"] = static_cast<double>(p.window->tileFills - before) / static_cast<double>(state.iterations() + 1);
}
BENCHMARK(BM_PreviewFileBoxRepaint)->Arg(25)->Arg(100)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_QtFastScaledPeer(benchmark::State& state)
{
    GammaPreviewBench();
    const double zoom = static_cast<double>(state.range(0)) / 100.0;
    // The visible part: the view, or the whole picture where the picture is smaller.
    const int shownW = std::min(kViewWidthPreviewBench, static_cast<int>(kWidthPreviewBench * zoom));
    const int shownH = std::min(kViewHeightPreviewBench, static_cast<int>(kHeightPreviewBench * zoom));
    const int sourceW = std::min(kWidthPreviewBench, static_cast<int>(shownW / zoom));
    const int sourceH = std::min(kHeightPreviewBench, static_cast<int>(shownH / zoom));
    // The part of the picture as an image over the picture's own memory (no copy).
    const QImage part(reinterpret_cast<const uchar*>(PixelsPreviewBench().data()), sourceW, sourceH, kWidthPreviewBench * 4,
                      QImage::Format_RGB32);
    const std::uint8_t* gamma = GetDisplayGammaTables();
    const double seconds = bench::MeanRunSeconds(state, [&] {
        QImage shown = part.scaled(shownW, shownH, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        for (int y = 0; y < shown.height(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(shown.scanLine(y));
            for (int x = 0; x < shown.width(); ++x) {
                const std::uint32_t px = row[x];
                row[x] = (static_cast<std::uint32_t>(gamma[(px >> 16) & 0xFF]) << 16) |
                         (static_cast<std::uint32_t>(gamma[256 + ((px >> 8) & 0xFF)]) << 8) | gamma[512 + (px & 0xFF)];
            }
        }
        benchmark::DoNotOptimize(shown.constBits());
    });
    bench::ReportRatio(state, std::to_string(state.range(0)), seconds, 1);
}
BENCHMARK(BM_QtFastScaledPeer)->Arg(25)->Arg(100)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
