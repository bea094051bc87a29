// One scan of SANE's test backend at its largest area (200 x 200 mm) in colour at 300 dpi: from the
// press of the scanner window's Scan button to the opened picture (the scanner client over the
// program's data source manager: the read on the source's worker thread, the strips into the DIB,
// the picture made from it), beside scanimage writing the same scan as PNM to /dev/null (its own
// start, SANE's start and the device's opening included). Goal: within 1.25 times scanimage.
#include "BenchSupport.h"

#include "document/Picture.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinTwain.h"
#include "platform/win32/WinUser.h"
#include "scan/PImport.h"

#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr const char* kTestConfBenchScan =
    "number_of_devices 2\nmode Color\ndepth 8\nhand-scanner false\nthree-pass false\nthree-pass-order RGB\n"
    "resolution_min 1.0\nresolution_max 1200.0\nresolution_quant 1.0\nresolution 300.0\n"
    "test-picture \"Color pattern\"\ninvert-endianess false\nread-limit false\nread-limit-size 1\n"
    "read-delay false\nread-delay-duration 1000\nread-status-code \"Default\"\nfuzzy-parameters false\n"
    "ppl-loss 0\nnon-blocking false\nselect-fd false\nenable-test-options false\ngeometry_min 0.0\n"
    "geometry_max 200.0\ngeometry_quant 1.0\ntl_x 0.0\ntl_y 0.0\nbr_x 200.0\nbr_y 200.0\n";

bool SaneTestBackendBenchScan()
{
    return bench::HaveTool("/usr/bin/scanimage") && bench::HaveTool("/usr/bin/timeout") &&
           (std::filesystem::exists("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1") ||
            std::filesystem::exists("/usr/lib/sane/libsane-test.so.1"));
}

// SANE's configuration for both sides: the test backend only, at 300 dpi over its whole area.
const std::string& SaneFolderBenchScan()
{
    static bench::TempFolder folder("scan");
    static const bool written = [] {
        std::ofstream(folder.Host() + "/dll.conf") << "test\n";
        std::ofstream(folder.Host() + "/test.conf") << kTestConfBenchScan;
        setenv("SANE_CONFIG_DIR", folder.Host().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return true;
    }();
    (void)written;
    return folder.Host();
}

PImport* g_clientBenchScan = nullptr;

LRESULT CALLBACK HostProcBenchScan(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == LW::kScannerImageMessage && g_clientBenchScan) {
        TMessage m{message, wParam, lParam, 0};
        g_clientBenchScan->OnImageReceived(m);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The main window's part: the pictures opened are counted and dropped.
class HostBenchScan final : public LW::ScanHostPort {
public:
    HostBenchScan()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProcBenchScan;
        wc.lpszClassName = "BenchScanHost";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "BenchScanHost", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
        LW::SetScanHost(this);
    }
    ~HostBenchScan() override
    {
        LW::SetScanHost(nullptr);
        DestroyWindow(window);
    }
    HWND ScanWindow() const override { return window; }
    void OnScanSourceClosed() override {}
    int NextUntitledNumber() override { return 1; }
    bool AddPictureWindow(LW::Picture* picture) override
    {
        pixels += static_cast<std::int64_t>(picture->GetWidth()) * picture->GetHeight();
        delete picture;
        ++pictures;
        return true;
    }
    void CountUsage(const GString&) override {}
    void DebugPrint(const char*) override {}

    HWND window = nullptr;
    int pictures = 0;
    std::int64_t pixels = 0;
};

// The manager library of the program folder (build/app, beside this program's folder).
HMODULE ManagerBenchScan()
{
    static HMODULE module = [] {
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        const std::string app = (self.parent_path().parent_path() / "app").string();
        const std::string windows = lwplatform::FromHostPath(app);
        return windows.empty() ? nullptr : LoadLibraryA((windows + "\\TWAIN_32.DLL").c_str());
    }();
    return module;
}

void BM_ScanButtonToOpenedPicture(benchmark::State& state)
{
    if (!SaneTestBackendBenchScan()) {
        state.SkipWithError("no scanimage or SANE test backend");
        return;
    }
    SaneFolderBenchScan();
    HMODULE manager = ManagerBenchScan();
    const auto entry = manager ? reinterpret_cast<twain::DSMENTRYPROC>(GetProcAddress(manager, "DSM_Entry")) : nullptr;
    const auto press =
        manager ? reinterpret_cast<int (*)(int)>(GetProcAddress(manager, "LwTwainPressSourceButton")) : nullptr;
    if (!entry || !press) {
        state.SkipWithError("the manager stand-in was not found in build/app");
        return;
    }
    HostBenchScan host;
    auto scanOnce = [&]() -> bool {
        PImport client;
        client.SetEntryForTesting(entry);
        g_clientBenchScan = &client;
        if (!client.AcquireScan())
            return false;
        const int before = host.pictures;
        const auto t0 = std::chrono::steady_clock::now();
        if (!press(IDOK))
            return false;
        // The main window's loop: waits for messages, hands its own to the client while scanning
        // and dispatches the others.
        MSG msg;
        while (host.pictures == before && client.ManagerOpen()) {
            if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                WaitMessage();
                continue;
            }
            if (msg.hwnd == host.window) {
                TMessage m{msg.message, msg.wParam, msg.lParam, 0};
                client.ProcessEvent(m);
            } else {
                DispatchMessageA(&msg);
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        g_clientBenchScan = nullptr;
        if (host.pictures == before)
            return false;
        state.SetIterationTime(seconds);
        bench::OurSeconds()["scan"] = seconds;
        return true;
    };
    if (!scanOnce()) { // warm-up: SANE started, pages touched
        state.SkipWithError("the scan opened no picture");
        return;
    }
    host.pixels = 0;
    host.pictures = 0;
    for (auto _ : state)
        if (!scanOnce()) {
            state.SkipWithError("the scan opened no picture");
            break;
        }
    state.counters["MPixel"] = static_cast<double>(host.pixels) / 1e6 / std::max(1, host.pictures);
}
BENCHMARK(BM_ScanButtonToOpenedPicture)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ScanimageToPnm(benchmark::State& state)
{
    if (!SaneTestBackendBenchScan()) {
        state.SkipWithError("no scanimage or SANE test backend");
        return;
    }
    SaneFolderBenchScan();
    // SANE's test backend ends its reader thread by cancelling it at any moment, which now and then
    // leaves scanimage waiting forever on the memory allocator's lock: such a run is stopped after
    // ten seconds and the scan is timed again, up to three times.
    const std::vector<std::string> args = {"/usr/bin/timeout", "10", "/usr/bin/scanimage", "-d", "test:0", "--mode",
                                           "Color", "--resolution", "300", "-l", "0", "-t", "0", "-x", "200", "-y",
                                           "200", "--format=pnm"};
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int rc = bench::RunTool(args);
        for (int attempt = 1; rc == 124 && attempt < 3; ++attempt) {
            t0 = std::chrono::steady_clock::now();
            rc = bench::RunTool(args);
        }
        if (rc != 0) {
            state.SkipWithError("scanimage failed");
            break;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        total = seconds;
        bench::ReportRatio(state, "scan", seconds, 1);
    }
    (void)total;
}
BENCHMARK(BM_ScanimageToPnm)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
