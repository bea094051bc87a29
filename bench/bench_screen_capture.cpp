// One full-screen capture on a 3840 x 2160 virtual X server: the capture service's grab of the
// screen with its conversion into a picture, beside ImageMagick's import writing the same screen
// to a PPM file. Goal: under 50 ms a grab, and faster than import.
#include "BenchSupport.h"

#include "document/Picture.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinUser.h"
#include "capture/CaptureHost.h"
#include "capture/CaptureService.h"

#include <csignal>
#include <memory>
#include <string>

namespace {

// Takes the pictures and counts them.
class CountingCaptureHostBench final : public CaptureHost {
public:
    void SaveCapture(LW::Picture*, GImageFormat, const GString&) override {}
    // The host owns each picture handed to it, so its size is read before the delete. The product
    // is widened to 64 bits because one screen is 3840 * 2160 = 8,294,400 pixels, and a 32-bit
    // total would overflow at the 259th grab.
    void AddCapturedPicture(LW::Picture* picture, bool) override
    {
        pixels += static_cast<std::int64_t>(picture->GetWidth()) * picture->GetHeight();
        delete picture;
        ++pictures;
    }
    HWND MainWindowHandle() const override { return nullptr; }
    GString ProgramTitle() const override { return "bench"; }
    GFileName SettingsIniFile() const override { return ini; }
    GFileName ini;
    int pictures = 0;
    std::int64_t pixels = 0;
};

bench::VirtualXServer& ServerBench()
{
    // Built on the first call and kept until the process ends, so both benchmarks grab from the
    // same server.
    static bench::VirtualXServer server({"-screen", "0", "3840x2160x24"});
    return server;
}

bool StartDisplayBench()
{
    // The lambda runs once and its result is kept, so a failed start is not tried again by the
    // second benchmark.
    static bool started = [] {
        if (!bench::HaveTool("/usr/bin/Xvfb") || ServerBench().pid < 0)
            return false;
        // Both variables must be set before StartScreen. The last argument of 1 replaces a DISPLAY
        // that is already there, so the grab cannot land on the user's own desktop.
        setenv("DISPLAY", ServerBench().display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return lwplatform::StartScreen() && lwplatform::ScreenIsDisplay();
    }();
    return started;
}

void BM_CaptureServiceWholeScreen(benchmark::State& state)
{
    if (!StartDisplayBench()) {
        state.SkipWithError("no virtual X server");
        return;
    }
    CountingCaptureHostBench host;
    const std::string ini = std::filesystem::temp_directory_path().string() + "/bench-capture-" +
                            std::to_string(getpid()) + ".ini";
    host.ini = GFileName(lwplatform::FromHostPath(ini).c_str());
    // The host is installed before the service is made. The inner block ends the service before
    // the host is taken away and goes out of scope.
    SetCaptureHost(&host);
    {
        CaptureClass service;
        CaptureSettings settings = service.GetSettings();
        settings.area = 0;
        settings.drawCursor = false;
        settings.saveToFile = false;
        settings.hotKeyMode = false;
        settings.delaySeconds = 1000;
        service.SetSettings(settings);
        service.Stop();
        // The hot-key message is made by hand and given straight to the handler, so the timing
        // holds no key press and no message queue.
        TMessage message{WM_HOTKEY, CaptureClass::kHotKeyId, 0, 0};
        for (auto _ : state)
            service.OnHotKey(message);
        state.counters["pictures"] = host.pictures;
        state.counters["MPixel/s"] =
            benchmark::Counter(static_cast<double>(host.pixels) / 1e6, benchmark::Counter::kIsRate);
    }
    SetCaptureHost(nullptr);
    std::filesystem::remove(ini);
    // The pixel total proves the size of the grabs: two of them must give 16,588,800. No picture
    // at all also fails, since zero pixels would otherwise match zero pictures.
    if (host.pictures == 0 || host.pixels != static_cast<std::int64_t>(host.pictures) * 3840 * 2160)
        state.SkipWithError("the grab gave no whole-screen picture");
}
BENCHMARK(BM_CaptureServiceWholeScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportRootWindowToPpm(benchmark::State& state)
{
    if (!StartDisplayBench() || !bench::HaveTool("/usr/bin/import")) {
        state.SkipWithError("no virtual X server or no import");
        return;
    }
    const std::string out = std::filesystem::temp_directory_path().string() + "/bench-capture-" +
                            std::to_string(getpid()) + ".ppm";
    for (auto _ : state) {
        // Each iteration starts a new process and overwrites the same file, so process start and
        // file writing are part of the time.
        if (bench::RunTool({"/usr/bin/import", "-display", ServerBench().display, "-window", "root", out}) != 0) {
            state.SkipWithError("import failed");
            break;
        }
    }
    std::filesystem::remove(out);
}
// Real time is needed here because import and the X server work in other processes, whose CPU time
// is not charged to this one.
BENCHMARK(BM_ImportRootWindowToPpm)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
