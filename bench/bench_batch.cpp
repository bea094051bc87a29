// The batch converter over many photographs: 6-megapixel JPEGs resized to 50 % (keeping the
// aspect) and flipped vertically, saved as JPEG at our encoder's default quality.
//   BM_BatchWholeRun: the run as a user starts it, the run window on the real clock with its input
//                     and paint handling between files;
//   BM_BatchProcessing: the processing alone, ProcessFile for each file;
//   BM_Mogrify/threads: ImageMagick's mogrify doing the same steps on the same files, with all
//                       cores (0) and with one thread (MAGICK_THREAD_LIMIT=1).
// Counters: files per minute and the peak resident memory (ours: this process; mogrify: its
// process). Goals: the processing ahead of mogrify at the same thread count; the whole run within
// the processing plus 15 ms a file. LW_BENCH_BATCH_FILES sets the file count (default 200).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "browser/BatchRun.h"
#include "browser/BatchStatusDialog.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"

namespace {

// 3000 x 2000 is 6,000,000 pixels, and halving both sides gives whole numbers, 1500 x 1000.
constexpr std::uint32_t kBatchBenchWidth = 3000;
constexpr std::uint32_t kBatchBenchHeight = 2000;

// atoi gives 0 for text that is not a number, so an unset variable, "abc", "0" and "-5" all end up
// as 200 files.
int BatchBenchFileCount()
{
    const char* n = std::getenv("LW_BENCH_BATCH_FILES");
    const int count = n ? std::atoi(n) : 200;
    return count > 0 ? count : 200;
}

// The inputs, written once for the process.
struct BatchBenchInputs {
    bench::TempFolder folder{"batch"};
    // The same files in the same order as the list below: these host paths go on mogrify's command
    // line, the converted ones to our loader and batch run.
    std::vector<std::string> hostFiles;
    std::vector<GString> files;
    // Stays at 75 unless the JPEG encoder offers a "Quality" parameter. Mogrify is given this
    // number, so that both sides compress alike.
    int quality = 75;
    BatchBenchInputs()
    {
        // The last argument 0 keeps a platform already chosen in the environment; otherwise the
        // run needs no display.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        lwres::RegisterProgramResources();
        GclInitialize(GetModuleHandleA(nullptr));
        LoaderSrv& loader = Loader();
        if (GParamSet* params = loader.GetEncoderParams(ImageFormatJPEG)) {
            std::int32_t q = quality;
            if (params->GetInt("Quality", q))
                quality = q;
        }
        const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kBatchBenchWidth, kBatchBenchHeight);
        LW::Picture picture(GSize(kBatchBenchWidth, kBatchBenchHeight));
        // The copy has no bounds check of its own: the picture must be made with the same width
        // and height as the pixel vector.
        std::copy(pixels.begin(), pixels.end(), picture.GetLayer(0)->GetPixMap()->GetBits());
        std::filesystem::create_directories(folder.Host() + "/in");
        for (int i = 0; i < BatchBenchFileCount(); ++i) {
            const std::string name = "in/photo" + std::to_string(i) + ".jpg";
            hostFiles.push_back(folder.HostFile(name));
            files.emplace_back(lwplatform::FromHostPath(folder.HostFile(name)).c_str());
            // Save returns 0 on success. A missing input would make every later figure and file
            // count wrong, so the program stops here.
            if (loader.Save(GFileName(files.back().c_str()), picture, ImageFormatJPEG, nullptr) != 0)
                std::abort();
        }
    }
    static LoaderSrv& Loader()
    {
        static LoaderSrv service;
        // The comma expression lets a static's initialiser make the call, so the service is
        // installed exactly once, after it is built. Being static as well, it outlives the pointer
        // handed over.
        static const bool installed = (SetCurrentLoaderSrv(&service), true);
        (void)installed;
        return service;
    }
    // Builds the job for our side. Each caller passes its own folder name, so the runs' outputs
    // stay apart, and the order, resize and then flip, matches mogrify's arguments.
    BatchRunSettings Settings(const std::string& out) const
    {
        BatchRunSettings s;
        s.inputs = files;
        BatchAction half = BatchAction::Resize();
        half.SetField(BatchField::PercentMode, 1);
        half.SetField(BatchField::WidthPercent, 50);
        s.actions = {half, BatchAction::Flip(kBatchFlipVertical)};
        s.destination = lwplatform::FromHostPath(folder.HostFile(out)).c_str();
        s.format = ImageFormatJPEG;
        return s;
    }
};

// Built on the first call. The benchmarks call this before starting their clocks, so writing the
// input files is never part of a measured time.
BatchBenchInputs& Inputs()
{
    static BatchBenchInputs inputs;
    return inputs;
}

// Discards messages and answers yes to overwriting, so no question can hold up a timed run.
class BatchBenchEvents : public BatchRunEvents {
public:
    void Log(const GString&) override {}
    void Status(const GString&) override {}
    bool AskOverwrite(const GString&) override { return true; }
};

// Linux gives ru_maxrss in kilobytes, so 512000 becomes 500 MB. It is a high-water mark that never
// falls: for this process it includes preparing the inputs and earlier benchmarks, and for
// children it is the largest one waited for, not their sum.
double PeakMegabytes(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// For example, 200 files in 10 seconds give 1200 files per minute and 50 ms per file. Zero seconds
// or zero files give 0 instead of a division by zero.
void Report(benchmark::State& state, int files, double seconds, double peak)
{
    state.counters["files"] = files;
    state.counters["filesPerMinute"] = seconds > 0 ? files * 60.0 / seconds : 0;
    state.counters["msPerFile"] = files > 0 ? seconds * 1000.0 / files : 0;
    state.counters["peakMB"] = peak;
}

void BM_BatchProcessing(benchmark::State& state)
{
    BatchBenchInputs& in = Inputs();
    for (auto _ : state) {
        BatchBenchEvents events;
        BatchRun run(in.Settings("processing"), events);
        if (!run.Start())
            state.SkipWithError("the run did not start");
        // The clock covers only the ProcessFile calls; Start and RestoreFolder stay outside it.
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < run.GetFileCount(); ++i)
            run.ProcessFile(i);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.RestoreFolder();
        // Files that failed could make the run look fast, so the time counts only if every file
        // was written.
        if (run.GetWritten() != run.GetFileCount())
            state.SkipWithError("not every file was written");
        Report(state, run.GetFileCount(), seconds, PeakMegabytes(RUSAGE_SELF));
        state.SetIterationTime(seconds);
    }
}
// One iteration is already the whole batch, and the reported time is the one passed to
// SetIterationTime.
BENCHMARK(BM_BatchProcessing)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_BatchWholeRun(benchmark::State& state)
{
    BatchBenchInputs& in = Inputs();
    for (auto _ : state) {
        TBatchStatusDialog window(nullptr, ImageFormatJPEG, nullptr);
        window.SetSettings(in.Settings("whole"));
        // The user's OK once the run has finished, looked for every 50 ms.
        TTimer closer(nullptr);
        closer.SetInterval(50);
        // Execute returns only once a modal result is set, so this timer ends the run. The wait
        // for its next tick is inside the measured time: up to about 50 ms, or 0.25 ms a file over
        // 200 files.
        closer.OnTimer = [&](TObject*) {
            if (window.IsFinished())
                window.SetModalResult(TBatchStatusDialog::kModalOk);
        };
        const auto start = std::chrono::steady_clock::now();
        window.Execute();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        closer.SetEnabled(false);
        // The window may have no run at all, so the pointer is tested before its count is read.
        if (!window.GetRun() || window.GetRun()->GetWritten() != static_cast<int>(in.files.size()))
            state.SkipWithError("not every file was written");
        Report(state, static_cast<int>(in.files.size()), seconds, PeakMegabytes(RUSAGE_SELF));
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_BatchWholeRun)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_Mogrify(benchmark::State& state)
{
    if (!bench::HaveTool("/usr/bin/mogrify")) {
        state.SkipWithError("/usr/bin/mogrify is missing");
        return;
    }
    BatchBenchInputs& in = Inputs();
    const int threads = static_cast<int>(state.range(0));
    // The child process inherits the environment. For 0 the variable is removed, so that a limit
    // set outside the program cannot hold back the run on all cores.
    if (threads > 0)
        setenv("MAGICK_THREAD_LIMIT", std::to_string(threads).c_str(), 1);
    else
        unsetenv("MAGICK_THREAD_LIMIT");
    const std::string out = in.folder.HostFile("mogrify" + std::to_string(threads));
    // With -path mogrify writes its results into this folder, which must exist; without it the
    // input files would be overwritten in place.
    std::filesystem::create_directories(out);
    for (auto _ : state) {
        std::vector<std::string> args = {"/usr/bin/mogrify", "-path", out, "-resize", "50%", "-flip", "-quality",
                                         std::to_string(in.quality)};
        // All files go to a single process, so its start-up is paid once and is part of the
        // measured time.
        args.insert(args.end(), in.hostFiles.begin(), in.hostFiles.end());
        const auto start = std::chrono::steady_clock::now();
        if (bench::RunTool(args) != 0)
            state.SkipWithError("mogrify failed");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Report(state, static_cast<int>(in.files.size()), seconds, PeakMegabytes(RUSAGE_CHILDREN));
        state.SetIterationTime(seconds);
    }
    unsetenv("MAGICK_THREAD_LIMIT");
}
BENCHMARK(BM_Mogrify)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace
