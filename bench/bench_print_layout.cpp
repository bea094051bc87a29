// Printing one 24-megapixel picture (6000 x 4000) to the PDF printer: the print layout window's
// page with one file box, the picture sent in bands of at most 64 KB; beside tiff2pdf -z writing the
// same picture from a TIFF file as a PDF, and Qt drawing the whole picture at once onto the same
// PDF printer. Each run is a process of its own (a fork, or tiff2pdf itself), so its peak resident
// memory is its own: counter peakMB (the picture's own 96 MB included where the process holds it).
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "kit/GcCursorMap.h"
#include "libs/GCL/GclInit.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinPrintFontDialog.h"
#include "platform/win32/WinPrintJob.h"
#include "platform/win32/WinPrinter.h"
#include "platform/win32/WinResource.h"
#include "print/LayoutPrint.h"
#include "resources/ProgramResources.h"

#include <cstring>
#include <fstream>
#include <spawn.h>
#include <fcntl.h>

#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kWidthPrintBench = 6000;
constexpr int kHeightPrintBench = 4000;

const std::vector<std::uint32_t>& PixelsPrintBench()
{
    static const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kWidthPrintBench, kHeightPrintBench);
    return pixels;
}

bench::TempFolder& FolderPrintBench()
{
    static bench::TempFolder folder("print");
    return folder;
}

// The picture as a TIFF file (300 dpi), made once from its anymap with netpbm; the print layout's
// box reads the same pixels, so it only needs the file to exist.
const std::string& TiffPrintBench()
{
    static const std::string tif = [] {
        const std::string ppm = FolderPrintBench().HostFile("picture.ppm");
        const std::string file = FolderPrintBench().HostFile("picture.tif");
        const std::vector<std::uint8_t> bytes = bench::PpmBytes(PixelsPrintBench(), kWidthPrintBench, kHeightPrintBench);
        std::ofstream(ppm, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (bench::HaveTool("/usr/bin/pnmtotiff"))
            bench::RunTool({"/usr/bin/pnmtotiff", "-truecolor", "-xresolution", "300", "-yresolution", "300", ppm}, file);
        else
            std::ofstream(file) << "x";
        return file;
    }();
    return tif;
}

// Runs a program and waits for it; its peak resident megabytes (-1 when it failed).
double SpawnPeakPrintBench(const std::vector<std::string>& args)
{
    std::vector<std::string> copy(args);
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (rc != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Runs the work in a child process; its seconds, and its peak resident megabytes.
template <class Work>
double ForkedPrintBench(Work&& work, double* peakMB)
{
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    *peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void PrintOursPrintBench(const std::string& out)
{
    lwres::RegisterProgramResources();
    GclInitialize(GetModuleHandleA(nullptr));
    BuildCursorMap();
    // The save dialog's answer is entered as the window system's test clock runs it.
    lwplatform::test::UseManualClock();
    lwplatform::SetPrinterListHook([] {
        return std::vector<lwplatform::PrinterDescription>{{lwplatform::kPdfPrinterName, "winspool", "PDF:", true, {DMPAPER_A4}, {600}}};
    });
    const std::string windowsOut = lwplatform::FromHostPath(out);
    lwplatform::SetFileDialogHook([&](const lwplatform::FileDialogRequest&, const lwplatform::FileDialogDriver&) {
        lwplatform::FileDialogAnswer a;
        a.names = {windowsOut};
        return a;
    });
    lwplatform::SetMessageBoxHook([](const lwplatform::MessageBoxRequest&) { return IDOK; });
    TLayoutPrint::SetThumbnailLoader([](const GFileName&, Thumbnail& info, bool pixels, const GSize& size, std::uint32_t* buffer) {
        info = Thumbnail();
        info.width = kWidthPrintBench;
        info.height = kHeightPrintBench;
        info.xResolution = info.yResolution = 300;
        info.bitsPerPixel = 24;
        if (pixels)
            std::memcpy(buffer, PixelsPrintBench().data(), static_cast<std::size_t>(size.cx) * size.cy * 4);
        return true;
    });
    const std::string picture = TiffPrintBench();
    TLayoutPrint w(nullptr);
    w.UpdatePageGeometry();
    w.AddFileBox(lwplatform::FromHostPath(picture).c_str(), "", 0, 0, false);
    if (w.boxes.size() != 1)
        _exit(2);
    w.boxes[0]->rect = RECT{200, 200, 4799, 3266}; // 4600 x 3067 printer pixels, the picture's aspect
    w.PrintPage();
}

void PrintQtWholePrintBench(const std::string& out)
{
    QPdfWriter writer(QString::fromStdString(out));
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    const QImage image(reinterpret_cast<const uchar*>(PixelsPrintBench().data()), kWidthPrintBench, kHeightPrintBench,
                       kWidthPrintBench * 4, QImage::Format_RGB32);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(200, 200, 4600, 3067), image);
    painter.end();
}

void BM_PrintLayoutBandsToPdf(benchmark::State& state)
{
    TiffPrintBench();
    const std::string out = FolderPrintBench().HostFile("ours.pdf");
    double peak = 0;
    const double seconds = bench::MeanRunSeconds(state, [&] {
        if (ForkedPrintBench([&] { PrintOursPrintBench(out); }, &peak) < 0)
            state.SkipWithError("the print failed");
    });
    bench::OurSeconds()["24MP"] = seconds;
    state.counters["peakMB"] = peak;
    state.counters["pdfMB"] = static_cast<double>(std::filesystem::file_size(out)) / (1 << 20);
}
BENCHMARK(BM_PrintLayoutBandsToPdf)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Tiff2PdfPeer(benchmark::State& state)
{
    if (!bench::HaveTool("/usr/bin/tiff2pdf") || !bench::HaveTool("/usr/bin/pnmtotiff")) {
        state.SkipWithError("tiff2pdf or pnmtotiff missing");
        return;
    }
    const std::string tif = TiffPrintBench();
    const std::string out = FolderPrintBench().HostFile("peer.pdf");
    double peak = 0;
    const double seconds = bench::MeanRunSeconds(state, [&] {
        peak = SpawnPeakPrintBench({"/usr/bin/tiff2pdf", "-z", "-o", out, tif});
        if (peak < 0)
            state.SkipWithError("tiff2pdf failed");
    });
    bench::ReportRatio(state, "24MP", seconds, 1);
    state.counters["peakMB"] = peak;
    state.counters["pdfMB"] = static_cast<double>(std::filesystem::file_size(out)) / (1 << 20);
}
BENCHMARK(BM_Tiff2PdfPeer)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_QtWholePictureToPdf(benchmark::State& state)
{
    const std::string out = FolderPrintBench().HostFile("qt.pdf");
    double peak = 0;
    bench::MeanRunSeconds(state, [&] {
        if (ForkedPrintBench([&] { PrintQtWholePrintBench(out); }, &peak) < 0)
            state.SkipWithError("Qt's print failed");
    });
    state.counters["peakMB"] = peak;
    state.counters["pdfMB"] = static_cast<double>(std::filesystem::file_size(out)) / (1 << 20);
}
BENCHMARK(BM_QtWholePictureToPdf)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
