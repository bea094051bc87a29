// The worst members of the metafile families whose drawing costs far beyond their bytes, read as
// the browser reads a file (its header, then a reduced copy into 128 x 128) and as an open does
// (the load service's full read):
// - Windows metafile text on the default opaque background: 8192 x 2048, a font 2000 units high,
//   300, 3,000 and 30,000 characters;
// - polygons of 4096 x 4096 whose vertices zig-zag between the top and bottom rows, as Windows
//   (16, 300 and 15,000 vertices) and as enhanced metafiles (3, 50 and 15,000);
// - polylines zig-zagging alike under a pen 300 pixels wide: Windows metafiles of 2, 30 and 15,000
//   points and a line under a pen stretched by the mapping, enhanced ones of 5 and 15,000 points
//   and of 6 points under a pen of a pixel;
// - an enhanced metafile's Bezier curve of 31 and of 15,001 points zig-zagging alike;
// - 2,500 (60 KB) and 100,000 (2.4 MB) clipping records before one rectangle, and 50,000 clipping
//   records each before a rectangle of a pixel;
// - enhanced metafile text over 8192 x 2048: 100 lines of 200 letters 63 pixels high, 10 lines of 400
//   letters 20 pixels high, one line of 3,000 letters 2,000 pixels high;
// - 480 bitmaps of 2 x 2 pixels each stretched over 4096 x 4096 (enhanced metafile);
// - Windows metafile bitmaps stretched over 4096 x 4096: one of a pixel, one of 2 x 2, 700 of
//   2 x 2; a pattern brush of 400 x 400 pixels under 2,000 small rectangles and under 2,000 small
//   triangles; a bitmap to the device stating 65535 scan lines (refused), a real 2000 x 2000 bitmap
//   of runs;
// - for reference, a metafile of 8192 x 2048 and of 4096 x 4096 holding one small square.
// The members that just fit the work their bytes buy are the costliest drawn; the larger ones are
// left out from their costly record on.
// "--write-files FOLDER" writes the files there and ends; "--read-once thumbnail|open FILE" reads
// one (host path) after a small metafile of each kind has been read, and prints its CPU seconds and
// the growth of the peak resident memory over what the process held before it. "--same-as-library
// FILE…" opens each Windows metafile twice, drawn into the picture's own pixels and by the drawing
// library into a picture of its own, and prints for each whether the pictures are the same to the
// pixel (where not, how many pixels differ and how many shapes each drawing left out beyond its
// work: the library's picture pays the library's walk), then the counts.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "document/Picture.h"
#include "document/Thumbnail.h"
#include "document/Layer.h"
#include "document/PixMapARGB32.h"
#include "imageio/CxKitMetafile.h"
#include "imageio/LoaderSrv.h"
#include "imageio/ReadWork.h"
#include "tests/support/HostileMetafiles.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace hostilemetafiles;

constexpr int kThumbSide = 128;

// 50,000 clipping records, each before a 1 x 1 rectangle (2.4 MB).
Bytes ClippedRectangles()
{
    std::vector<Bytes> records = EmfBlackBrush();
    for (std::uint32_t i = 0; i < 50000; ++i) {
        records.push_back(EmfRecord(30, {0, 0, 4096, 4096}));
        records.push_back(EmfRecord(43, {i % 4000, i / 4000 * 4, i % 4000 + 1, i / 4000 * 4 + 1}));
    }
    return Emf(4096, records);
}

template <class Write>
void WriteFiles(Write write)
{
    // For reference, what any metafile of those sizes costs: one small square.
    const auto square = [] { return WmfRecord(0x041B, {20, 20, 10, 10}); };
    write("plain-8192x2048.wmf", Wmf(8192, 2048, {WmfBlackBrush(), WmfSelect(0), square()}));
    write("plain-4096.wmf", Wmf(4096, 4096, {WmfBlackBrush(), WmfSelect(0), square()}));
    write("plain-4096.emf", Emf(4096, {EmfRecord(39, {1, 0, 0, 0}), EmfRecord(37, {1}), EmfRecord(43, {10, 10, 20, 20})}));
    write("text-300.wmf", WmfOpaqueText(8192, 2048, 2000, 300));
    write("text-3000.wmf", WmfOpaqueText(8192, 2048, 2000, 3000));
    write("text-30000.wmf", WmfOpaqueText(8192, 2048, 2000, 30000));
    write("zigzag-16.wmf", WmfZigZagPolygon(4096, 16));
    write("zigzag-300.wmf", WmfZigZagPolygon(4096, 300));
    write("zigzag-15000.wmf", WmfZigZagPolygon(4096, 15000));
    write("zigzag-3.emf", EmfZigZagPolygon(4096, 3));
    write("zigzag-50.emf", EmfZigZagPolygon(4096, 50));
    write("zigzag-15000.emf", EmfZigZagPolygon(4096, 15000));
    write("pen300-2.wmf", WmfWidePolyline(4096, 300, 2));
    write("pen300-30.wmf", WmfWidePolyline(4096, 300, 30));
    write("pen300-15000.wmf", WmfWidePolyline(4096, 300, 15000));
    write("pen-stretched.wmf", WmfStretchedPenLine());
    write("pen1-6.emf", EmfWidePolyline(4096, 1, 6));
    write("pen300-5.emf", EmfWidePolyline(4096, 300, 5));
    write("pen300-15000.emf", EmfWidePolyline(4096, 300, 15000));
    write("bezier-31.emf", EmfLongBezier(4096, 31));
    write("bezier-15001.emf", EmfLongBezier(4096, 15001));
    write("clips-2500.wmf", WmfClipRecords(4096, 2500));
    write("clips-2500.emf", EmfClipRecords(4096, 2500));
    write("clips-100000.emf", EmfClipRecords(4096, 100000));
    write("clipped-rects-50000.emf", ClippedRectangles());
    write("text-lines-63.emf", EmfTextLines(8192, 2048, 63, 200, 100));
    write("text-lines-20.emf", EmfTextLines(8192, 2048, 20, 400, 10));
    write("text-2000.emf", EmfTextLines(8192, 2048, 2000, 3000, 1));
    write("stretched-480.emf", EmfStretchedBitmaps(4096, 480));
    write("stretched-1.wmf", WmfStretchedBitmaps(4096, 1, 1));
    write("stretched-2.wmf", WmfStretchedBitmaps(4096, 1, 2));
    write("stretched-700.wmf", WmfStretchedBitmaps(4096, 700, 2));
    write("pattern-rects-2000.wmf", WmfPatternShapes(4096, 400, 2000));
    write("pattern-triangles-2000.wmf", WmfPatternShapes(4096, 400, 2000, true));
    write("bitmap-lines-65535.wmf", WmfBitmapOfStatedLines(65535));
    write("runs-2000.wmf", WmfRunsBitmap(2000));
}

const char* const kFiles[] = {
    "plain-8192x2048.wmf", "plain-4096.wmf",   "plain-4096.emf",   "text-300.wmf",      "text-3000.wmf",
    "text-30000.wmf",      "zigzag-16.wmf",    "zigzag-300.wmf",   "zigzag-15000.wmf",  "zigzag-3.emf",
    "zigzag-50.emf",       "zigzag-15000.emf", "pen300-2.wmf",     "pen300-30.wmf",     "pen300-15000.wmf",
    "pen-stretched.wmf",   "pen1-6.emf",       "pen300-5.emf",     "pen300-15000.emf",  "bezier-31.emf",
    "bezier-15001.emf",    "clips-2500.wmf",   "clips-2500.emf",   "clips-100000.emf",  "clipped-rects-50000.emf",
    "text-lines-63.emf",   "text-lines-20.emf", "text-2000.emf",    "stretched-480.emf", "stretched-1.wmf",
    "stretched-2.wmf",     "stretched-700.wmf", "pattern-rects-2000.wmf", "pattern-triangles-2000.wmf",
    "bitmap-lines-65535.wmf", "runs-2000.wmf"};

void WriteHostFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        std::abort();
}

struct Files {
    bench::TempFolder folder{"hostilemetafiles"};

    Files()
    {
        WriteFiles([this](const char* name, const Bytes& bytes) { WriteHostFile(folder.HostFile(name), bytes); });
    }
};

Files& TheFiles()
{
    static Files files;
    return files;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool ReadThumbnail(LoaderSrv& service, const GFileName& file)
{
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(kThumbSide) * kThumbSide);
    Thumbnail info;
    return service.LoadThumbnail(file, info, false, GSize(0, 0), nullptr)
           && service.LoadThumbnail(file, info, true, GSize(kThumbSide, kThumbSide), buffer.data());
}

bool ReadOpen(LoaderSrv& service, const GFileName& file)
{
    std::unique_ptr<LW::Picture> picture;
    return service.Load(file, picture, 0, false, false, nullptr) == LoaderSrv::Loaded;
}

void Report(benchmark::State& state, const std::uint64_t (&before)[readwork::KindCount])
{
    const auto delta = [&](readwork::Kind kind) { return static_cast<double>(readwork::Total(kind) - before[kind]); };
    state.counters["shapes"] = delta(readwork::MetafileShapes);
    state.counters["left out"] = delta(readwork::MetafileShapesLeftOut);
    state.counters["pixels"] = delta(readwork::MetafilePixels);
    state.counters["steps"] = delta(readwork::MetafileRasterSteps);
}

void BM_Read(benchmark::State& state, const char* name, bool open)
{
    Files& files = TheFiles();
    LoaderSrv service;
    std::uint64_t before[readwork::KindCount] = {};
    bool read = false;
    for (auto _ : state) {
        for (int k = 0; k < readwork::KindCount; ++k)
            before[k] = readwork::Total(static_cast<readwork::Kind>(k));
        read = open ? ReadOpen(service, files.folder.File(name)) : ReadThumbnail(service, files.folder.File(name));
    }
    state.counters["read"] = read ? 1 : 0;
    Report(state, before);
}

const int kRegistered = [] {
    for (const char* name : kFiles) {
        benchmark::RegisterBenchmark((std::string("BM_Thumbnail/") + name).c_str(), BM_Read, name, false)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
        benchmark::RegisterBenchmark((std::string("BM_Open/") + name).c_str(), BM_Read, name, true)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    }
    return 0;
}();

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The process's peak resident memory so far, in megabytes.
double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

// The process's resident memory now, in megabytes.
double ResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    }
    return 0;
}

// The opened picture's pixels, or none when the open failed.
std::vector<std::uint32_t> OpenedPixels(LoaderSrv& service, const GFileName& file)
{
    std::unique_ptr<LW::Picture> picture;
    if (service.Load(file, picture, 0, false, false, nullptr) != LoaderSrv::Loaded || !picture)
        return {};
    const LW::Layer* background = picture->GetBackground();
    const std::uint32_t* bits = background->GetPixMap()->GetBits();
    return std::vector<std::uint32_t>(bits, bits + std::size_t(background->GetWidth()) * background->GetHeight());
}

int CompareWithLibrary(int count, char** files)
{
    LoaderSrv service;
    int same = 0, differ = 0, unread = 0;
    for (int i = 0; i < count; ++i) {
        const GFileName file(lwplatform::FromHostPath(files[i]).c_str());
        const std::uint64_t before = readwork::Total(readwork::MetafileShapesLeftOut);
        const std::vector<std::uint32_t> ours = OpenedPixels(service, file);
        const std::uint64_t between = readwork::Total(readwork::MetafileShapesLeftOut);
        cxkit::test::UseLibraryPicture(true);
        const std::vector<std::uint32_t> library = OpenedPixels(service, file);
        cxkit::test::UseLibraryPicture(false);
        const std::uint64_t leftOutHere = between - before;
        const std::uint64_t leftOutByLibrary = readwork::Total(readwork::MetafileShapesLeftOut) - between;
        const char* verdict = "same";
        if (ours.empty() && library.empty()) {
            verdict = "unread";
            ++unread;
        } else if (ours == library) {
            ++same;
        } else {
            verdict = "DIFFERENT";
            ++differ;
        }
        std::printf("%s %s\n", verdict, files[i]);
        if (ours.size() == library.size() && ours != library) {
            std::size_t pixels = 0, first = 0;
            for (std::size_t p = ours.size(); p-- > 0;) {
                if (ours[p] != library[p]) {
                    ++pixels;
                    first = p;
                }
            }
            std::printf("  %zu pixels differ, the first at %zu: %08x here, %08x by the library; shapes left out "
                        "beyond the work: %llu here, %llu by the library\n",
                        pixels, first, ours[first], library[first], static_cast<unsigned long long>(leftOutHere),
                        static_cast<unsigned long long>(leftOutByLibrary));
        }
    }
    std::printf("same %d, different %d, unread %d\n", same, differ, unread);
    return differ == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--same-as-library")
        return CompareWithLibrary(argc - 2, argv + 2);
    if (argc == 3 && std::string(argv[1]) == "--write-files") {
        WriteFiles([&](const char* name, const Bytes& bytes) { WriteHostFile(std::string(argv[2]) + "/" + name, bytes); });
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--read-once") {
        LoaderSrv service;
        const bool open = std::string(argv[2]) == "open";
        {
            // The libraries, fonts and modules a first metafile loads, loaded before the read.
            const bench::TempFolder warm("metafilewarmup");
            WriteHostFile(warm.HostFile("w.wmf"), WmfZigZagPolygon(16, 4));
            WriteHostFile(warm.HostFile("w.emf"), EmfZigZagPolygon(16, 4));
            WriteHostFile(warm.HostFile("t.wmf"), WmfOpaqueText(64, 16, 10, 4));
            for (const char* name : {"w.wmf", "w.emf", "t.wmf"})
                open ? ReadOpen(service, warm.File(name)) : ReadThumbnail(service, warm.File(name));
        }
        const GFileName file(lwplatform::FromHostPath(argv[3]).c_str());
        std::uint64_t before[readwork::KindCount] = {};
        for (int k = 0; k < readwork::KindCount; ++k)
            before[k] = readwork::Total(static_cast<readwork::Kind>(k));
        const double resident = ResidentMegabytes();
        const double cpu = CpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        const bool done = open ? ReadOpen(service, file) : ReadThumbnail(service, file);
        const double seconds = Seconds(t0), cpuSeconds = CpuSeconds() - cpu, peak = PeakMegabytes() - resident;
        const auto delta = [&](readwork::Kind kind) {
            return static_cast<unsigned long long>(readwork::Total(kind) - before[kind]);
        };
        std::printf("%s %s: %s in %.3f s (%.3f s CPU), peak %.0f MB over %.0f MB held before; shapes %llu, left out "
                    "%llu, pixels %llu, steps %llu\n",
                    argv[2], argv[3], done ? "read" : "refused", seconds, cpuSeconds, peak, resident,
                    delta(readwork::MetafileShapes), delta(readwork::MetafileShapesLeftOut),
                    delta(readwork::MetafilePixels), delta(readwork::MetafileRasterSteps));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
