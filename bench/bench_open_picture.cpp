// Opening a 24-megapixel JPEG through the main window: from OpenPictureFile to the first painted
// picture window, beside the load service's decode alone (the shell's own share is the
// difference) and beside ImageMagick reading the same file (`convert f.jpg null:`). The open is
// also timed for the longest stretch in which the program does not tick its long work (where it
// neither paints its windows nor answers the display): from the start, between two ticks and from
// the last tick to the painted window, of a 6000 x 4000 JPEG and a PNG of 5600 x 4200.
#include <benchmark/benchmark.h>

#include "bench/BenchPicture.h"
#include "bench/BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "app/Config.h"
#include "app/Core.h"
#include "app/MainForm.h"
#include "app/PicFrame.h"
#include "app/PictureView.h"
#include "document/Picture.h"
#include "document/SessionSrv.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GclInit.h"
#include "kit/SkinSrv.h"
#include "platform/win32/WinBusy.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinWindowHost.h"
#include "resources/ProgramResources.h"

namespace {

constexpr int kW = 6000;
constexpr int kH = 4000;

// The folder of the picture file. A static of its own, so it is removed at exit although the
// program's services and window below are never taken down.
bench::TempFolder& OpenFolder()
{
    static bench::TempFolder folder("open");
    return folder;
}

// The program's services and its main window, made once, headless.
struct OpenBench {
    OpenBench() : folder(OpenFolder())
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        lwres::RegisterProgramResources();
        GclInitialize(GetModuleHandleA(nullptr));
        CoreFactories f;
        f.sessionSrv = [] { return new LW::SessionSrv(); };
        f.loaderSrv = [] { return new LoaderSrv(); };
        core = std::make_unique<Core>(f);
        if (!core->Init())
            std::abort();
        TheCore = core.get();
        Config.gamma.on = false;
        LW::InstallPictureViewFactory(true);
        form = std::make_unique<TMainForm>(nullptr);
        form->SetBounds(0, 0, 1280, 800);
        form->AfterCreate();
        form->Show();
        lwplatform::PaintPendingWindows();

        const std::unique_ptr<LW::Picture> picture = bench::MakePicture(kW, kH, bench::PhotoLikePixels(kW, kH));
        path = folder.File("photo.jpg");
        if (core->GetLoaderSrv()->Save(path, *picture, ImageFormatJPEG, nullptr) != 0)
            std::abort();
        hostPath = folder.HostFile("photo.jpg");
        const std::unique_ptr<LW::Picture> deep = bench::MakePicture(5600, 4200, bench::PhotoLikePixels(5600, 4200));
        deepPath = folder.File("deep.png");
        if (core->GetLoaderSrv()->Save(deepPath, *deep, ImageFormatPNG, nullptr) != 0)
            std::abort();
    }

    bench::TempFolder& folder;
    std::unique_ptr<Core> core;
    std::unique_ptr<TMainForm> form;
    GFileName path;
    std::string hostPath;
    GFileName deepPath;
};

OpenBench& Bench()
{
    static OpenBench* bench = new OpenBench();
    return *bench;
}

// Runs the timed part once an iteration; the untimed part after it cleans up.
template <class Timed, class After>
double Measure(benchmark::State& state, Timed&& timed, After&& after)
{
    timed();
    after();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        timed();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        after();
        total += seconds;
        state.SetIterationTime(seconds);
    }
    return total / static_cast<double>(state.iterations());
}

void BM_OpenToFirstPaint(benchmark::State& state)
{
    OpenBench& b = Bench();
    TPicFrame* frame = nullptr;
    bench::OurSeconds()["open"] = Measure(
        state,
        [&] {
            frame = b.form->OpenPictureFile(b.path);
            lwplatform::PaintPendingWindows();
        },
        [&] {
            delete frame;
            frame = nullptr;
            lwplatform::PaintPendingWindows();
        });
    if (bench::OurSeconds().count("decode"))
        state.counters["shell_ms"] = (bench::OurSeconds()["open"] - bench::OurSeconds()["decode"]) * 1000;
}

// The longest stretch without a tick of the long work, from OpenPictureFile to the painted window.
void BM_LongestWithoutTick(benchmark::State& state)
{
    OpenBench& b = Bench();
    const GFileName& path = state.range(0) == 0 ? b.path : b.deepPath;
    using Clock = std::chrono::steady_clock;
    Clock::time_point last;
    double longest = 0, worst = 0, afterRead = 0;
    const auto stretch = [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    };
    lwplatform::test::SetBusyTickObserver(stretch);
    for (auto _ : state) {
        longest = 0;
        last = Clock::now();
        TPicFrame* frame = b.form->OpenPictureFile(path);
        lwplatform::PaintPendingWindows();
        const double before = longest;
        longest = 0;
        stretch();
        // The last stretch: the picture window built and painted after the read's last tick.
        afterRead = std::max(afterRead, longest);
        worst = std::max({worst, before, longest});
        state.PauseTiming();
        delete frame;
        lwplatform::PaintPendingWindows();
        state.ResumeTiming();
    }
    lwplatform::test::SetBusyTickObserver({});
    state.counters["longest_ms"] = worst;
    state.counters["after_read_ms"] = afterRead;
    state.SetLabel(state.range(0) == 0 ? "JPEG 6000 x 4000" : "PNG 5600 x 4200");
}

void BM_DecodeOnly(benchmark::State& state)
{
    OpenBench& b = Bench();
    std::unique_ptr<LW::Picture> picture;
    bench::OurSeconds()["decode"] = Measure(
        state, [&] { b.core->GetLoaderSrv()->Load(b.path, picture, 0, true, false, nullptr); },
        [&] { picture.reset(); });
}

void BM_ImageMagick_ConvertToNull(benchmark::State& state)
{
    OpenBench& b = Bench();
    if (!bench::HaveTool("/usr/bin/convert")) {
        state.SkipWithError("/usr/bin/convert missing");
        return;
    }
    const double peer = Measure(
        state, [&] { bench::RunTool({"/usr/bin/convert", b.hostPath, "null:"}); }, [] {});
    bench::ReportRatio(state, "open", peer, 1);
}

BENCHMARK(BM_DecodeOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LongestWithoutTick)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImageMagick_ConvertToNull)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
