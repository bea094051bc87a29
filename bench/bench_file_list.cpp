// The file list view: listing a generated folder of 10,000 files (2,000 small JPEG and PNG
// pictures among them) with every header read, beside `ls -l` (the floor) and `identify -ping`
// over the same files (goal: within 2x of identify); and the thumbnails of 12 MP JPEGs at
// 90 x 74, made as the thumbnail timer's ticks make them, beside `vipsthumbnail --size 90x74` and
// `djpeg -scale 1/8` (goal: within 1.5x of vipsthumbnail; no single tick above 50 ms).
//
// The thumbnail set is kept to 60 pictures here, not 500: making 500 pictures of 12 MP takes
// minutes and gigabytes on a shared machine, and the time per picture is what is compared.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "browser/FileListView.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinWindowHost.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

// Times the file list view filling itself from a large folder and making thumbnails, then sets
// command-line tools beside it. Bench() creates one shared FileListBench on first use, with the
// loader service, a host form and two generated folders. The view benchmarks store their mean
// seconds in OurSeconds under "list" or "thumbs", and the peer benchmarks pass the same key to
// ReportRatio, so the view benchmark of each group is registered ahead of its peers.
constexpr int kListedFiles = 10000;
constexpr int kListedPictures = 2000;
constexpr int kThumbnailPictures = 60;
constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;

// Has the signature that the view's DescFactory expects. It returns a newly allocated descriptor
// and keeps no pointer to it.
FileDescBase* MakeBenchFileDesc(HDC dc, LPCITEMIDLIST folder, LPITEMIDLIST item)
{
    return new FileDesc(dc, folder, item);
}

// The service is declared first and so destroyed last, after the form. The pictures are saved
// through this same service, so it has to be in place before the folders are filled.
struct FileListBench {
    FileListBench() : listed("filelist"), photos("thumbs")
    {
        // The last argument 0 keeps a platform already chosen in the environment. This has to come
        // before any window is made, since Qt reads the variable when its application starts.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        lwplatform::test::ResetWindowSystem();
        SetCurrentLoaderSrv(&service);
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 800, 600);
        form->Show();

        const std::vector<std::uint32_t> small = bench::PhotoLikePixels(64, 48);
        for (int i = 0; i < kListedFiles; ++i) {
            char name[32];
            // The first 2,000 names are pictures, even numbers JPEG and odd ones PNG, so 1,000 of
            // each: pic00000.jpg, pic00001.png. The other 8,000 are short text files.
            if (i < kListedPictures) {
                std::snprintf(name, sizeof name, "pic%05d.%s", i, i % 2 ? "png" : "jpg");
                SavePicture(listed.File(name), small, 64, 48, i % 2 ? ImageFormatPNG : ImageFormatJPEG);
            } else {
                std::snprintf(name, sizeof name, "file%05d.txt", i);
                std::ofstream(listed.HostFile(name)) << "text " << i;
            }
            // The tools need host paths, while the view and the service use the converted ones, so
            // both forms of each name are in use.
            listedHostFiles.push_back(listed.HostFile(name));
        }
        // The pixels are made once and saved 60 times; the photos differ in name but not in
        // content.
        const std::vector<std::uint32_t> photo = bench::PhotoLikePixels(kPhotoWidth, kPhotoHeight);
        for (int i = 0; i < kThumbnailPictures; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "photo%03d.jpg", i);
            SavePicture(photos.File(name), photo, kPhotoWidth, kPhotoHeight, ImageFormatJPEG);
            photoHostFiles.push_back(photos.HostFile(name));
        }
    }
    // Clears the global pointer before the service it points to is destroyed.
    ~FileListBench() { SetCurrentLoaderSrv(nullptr); }

    void SavePicture(const GFileName& name, const std::vector<std::uint32_t>& pixels, int width, int height,
                     GImageFormat format)
    {
        LW::Picture picture(GSize(width, height));
        // Copies the pixels in one block, 4 bytes each, so the vector must hold exactly width x
        // height entries and the pixel map must have no gaps between rows. For 64 x 48 that is
        // 12,288 bytes.
        std::memcpy(picture.GetBackground()->GetPixMap()->GetBits(), pixels.data(), pixels.size() * 4);
        if (service.Save(name, picture, format, nullptr) != 0)
            std::abort();
    }

    // The view comes back without a path. Callers set it afterwards, when the style, the thumbnail
    // size and the descriptor factory are already in place. The view's parent is the shared form,
    // so it must be destroyed before the form is.
    std::unique_ptr<TFileListView> MakeView(bool thumbnails)
    {
        auto view = std::make_unique<TFileListView>(nullptr);
        view->SetParent(form.get());
        view->SetBounds(0, 0, 800, 600);
        view->SetViewStyle(thumbnails ? vsIcon : vsReport);
        view->SetThumbWidth(90);
        view->SetThumbHeight(74);
        view->SetThumbnailView(thumbnails);
        view->EndInit();
        view->DescFactory = MakeBenchFileDesc;
        return view;
    }

    LoaderSrv service;
    std::unique_ptr<TForm> form;
    bench::TempFolder listed;
    bench::TempFolder photos;
    std::vector<std::string> listedHostFiles;
    std::vector<std::string> photoHostFiles;
};

FileListBench& Bench()
{
    static FileListBench bench;
    return bench;
}

std::string WindowsFolder(const bench::TempFolder& folder)
{
    // Asking for an empty file name gives the folder with its trailing separator; the last
    // character is cut to leave the folder alone.
    std::string path = folder.File("").c_str();
    return path.substr(0, path.size() - 1);
}

void BM_ListFolder10000(benchmark::State& state)
{
    FileListBench& b = Bench();
    const std::string folder = WindowsFolder(b.listed);
    int items = 0;
    // The view is created, filled and destroyed inside the lambda, so no run finds items left by
    // an earlier one.
    const double seconds = bench::MeanRunSeconds(state, [&] {
        auto view = b.MakeView(false);
        view->SetPath(folder);
        items = view->Items()->Count();
    });
    // Checks the count from the last run, so that a partial listing is not reported as a fast one.
    if (items != kListedFiles)
        state.SkipWithError("not every file was listed");
    bench::OurSeconds()["list"] = seconds;
    state.counters["items"] = items;
}
BENCHMARK(BM_ListFolder10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_PeerLsLong(benchmark::State& state)
{
    const std::string host = Bench().listed.Host();
    const double seconds = bench::MeanRunSeconds(state, [&] { bench::RunTool({"/bin/ls", "-l", host}); });
    bench::ReportRatio(state, "list", seconds, 1);
}
BENCHMARK(BM_PeerLsLong)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_PeerIdentifyPing(benchmark::State& state)
{
    if (!bench::HaveTool("/usr/bin/identify")) {
        state.SkipWithError("identify is missing");
        return;
    }
    // The long argument list is built outside the lambda, so only running the tool is measured.
    std::vector<std::string> args = {"/usr/bin/identify", "-ping"};
    for (const std::string& file : Bench().listedHostFiles)
        args.push_back(file);
    const double seconds = bench::MeanRunSeconds(state, [&] { bench::RunTool(args); });
    bench::ReportRatio(state, "list", seconds, 1);
}
BENCHMARK(BM_PeerIdentifyPing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// What the thumbnail timer's ticks do, tick by tick: each item's descriptor makes its thumbnail.
void BM_ThumbnailPass(benchmark::State& state)
{
    FileListBench& b = Bench();
    const std::string folder = WindowsFolder(b.photos);
    double longestTick = 0;
    // Collects the ticks of all runs together, so the longest tick and the percentile cover the
    // whole benchmark.
    std::vector<double> ticks;
    const double seconds = bench::MeanRunSeconds(state, [&] {
        auto view = b.MakeView(true);
        view->SetPath(folder);
        for (int i = 0; i < view->Items()->Count(); ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            // The thumbnail is made by a direct call, without waiting for a timer, so a tick is
            // the cost of one picture.
            TFileListView::DescOf(view->Items()->Item(i))->MakeThumbnail(view->ThumbWidth(), view->ThumbHeight());
            const double tick = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            longestTick = std::max(longestTick, tick);
            ticks.push_back(tick);
        }
    });
    bench::OurSeconds()["thumbs"] = seconds;
    state.counters["longest_tick_ms"] = longestTick * 1000;
    // The longest tick is at the mercy of the machine's other work; the 95th percentile shows the
    // ticks a user sees.
    std::sort(ticks.begin(), ticks.end());
    // The index is rounded down: 180 ticks give 171. It stays below the size for any filled list,
    // but an empty one has no entry 0 to read.
    if (!ticks.empty())
        state.counters["p95_tick_ms"] = ticks[ticks.size() * 95 / 100] * 1000;
    state.counters["pictures"] = kThumbnailPictures;
}
BENCHMARK(BM_ThumbnailPass)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_PeerVipsThumbnail(benchmark::State& state)
{
    if (!bench::HaveTool("/usr/bin/vipsthumbnail")) {
        state.SkipWithError("vipsthumbnail is missing (libvips-tools)");
        return;
    }
    bench::TempFolder out("vipsthumbs");
    // vipsthumbnail replaces %s with the input's base name, so its results go to the separate
    // folder and not among the photos. One process handles the whole set.
    std::vector<std::string> args = {"/usr/bin/vipsthumbnail", "--size", "90x74", "-o", out.Host() + "/%s.jpg"};
    for (const std::string& file : Bench().photoHostFiles)
        args.push_back(file);
    const double seconds = bench::MeanRunSeconds(state, [&] { bench::RunTool(args); });
    bench::ReportRatio(state, "thumbs", seconds, 1);
}
BENCHMARK(BM_PeerVipsThumbnail)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_PeerDjpegEighth(benchmark::State& state)
{
    if (!bench::HaveTool("/usr/bin/djpeg")) {
        state.SkipWithError("djpeg is missing");
        return;
    }
    const double seconds = bench::MeanRunSeconds(state, [&] {
        // djpeg takes one input file, so each run starts 60 processes, and their start-up is part
        // of the figure.
        for (const std::string& file : Bench().photoHostFiles)
            bench::RunTool({"/usr/bin/djpeg", "-scale", "1/8", file});
    });
    bench::ReportRatio(state, "thumbs", seconds, 1);
}
BENCHMARK(BM_PeerDjpegEighth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
