// The load and save service beside the bare codec and the JPEG library's own tools, on the same
// files in the same run: a 24-megapixel JPEG loaded into a picture beside the bare GImage read
// into one buffer and djpeg; the picture saved beside the bare GImage write and cjpeg (the
// codec's settings: quality 75, no chroma subsampling); and the thumbnail list's information
// read (the header read and the EXIF summary of 1,000 camera-like JPEGs, with and without the
// preview) beside exiv2 -ps and -pa over the same files in one run. The tools run as processes,
// so their figures include starting one.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "imageio/FileDesc.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderPool.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/MemSrv.h"
#include "platform/win32/WinShellItems.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kCameraFiles = 1000;

const char* const kExiftool = "/usr/bin/exiftool";
const char* const kExiv2 = "/usr/bin/exiv2";

// The files every benchmark uses, made once: the 24-megapixel picture, its JPEG (written by the
// service) and anymap, and the camera-like files.
struct Inputs {
    bench::TempFolder folder{"loadersrv"};
    LoaderSrv service;
    std::unique_ptr<LW::Picture> picture;
    std::vector<std::string> cameraFiles;

    Inputs()
    {
        const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kWidth, kHeight);
        picture = std::make_unique<LW::Picture>(GSize(kWidth, kHeight));
        picture->SetResolution(300, 300);
        std::memcpy(picture->GetBackground()->GetPixMap()->GetBits(), pixels.data(), pixels.size() * 4);
        if (service.Save(folder.File("big.jpg"), *picture, ImageFormatJPEG, nullptr) != 0)
            std::abort();
        const std::vector<std::uint8_t> ppm = bench::PpmBytes(pixels, kWidth, kHeight);
        WriteHost("big.ppm", ppm);
        MakeCameraFiles();
    }

    void WriteHost(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        FILE* file = std::fopen(folder.HostFile(name).c_str(), "wb");
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
            std::abort();
        std::fclose(file);
    }

    // A 640 x 480 JPEG with a camera's tags and an embedded thumbnail, written by exiftool, then
    // copied under 1,000 names.
    void MakeCameraFiles()
    {
        if (!bench::HaveTool(kExiftool))
            return;
        const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(640, 480);
        LW::Picture small(GSize(640, 480));
        std::memcpy(small.GetBackground()->GetPixMap()->GetBits(), pixels.data(), pixels.size() * 4);
        LW::Picture thumb(GSize(160, 120));
        if (service.Save(folder.File("camera.jpg"), small, ImageFormatJPEG, nullptr) != 0 ||
            service.Save(folder.File("thumb.jpg"), thumb, ImageFormatJPEG, nullptr) != 0)
            std::abort();
        const std::string camera = folder.HostFile("camera.jpg");
        if (bench::RunTool({kExiftool, "-q", "-overwrite_original", "-Make=Lumicam", "-Model=LC-24 Mark II",
                            "-Artist=A. Photographer", "-ImageDescription=Harbour at dusk",
                            "-DateTimeOriginal=2026:06:01 19:42:07", "-ExposureTime=1/125", "-FNumber=5.6",
                            "-ISO=400", "-FocalLength=35", "-Flash=16", "-ExposureCompensation=-0.3",
                            "-ThumbnailImage<=" + folder.HostFile("thumb.jpg"), camera}) != 0)
            std::abort();
        std::filesystem::create_directory(folder.HostFile("camera"));
        for (int i = 0; i < kCameraFiles; ++i) {
            const std::string name = folder.HostFile("camera/IMG_" + std::to_string(1000 + i) + ".jpg");
            std::filesystem::copy_file(camera, name);
            cameraFiles.push_back(name);
        }
    }
};

Inputs& In()
{
    static Inputs inputs;
    return inputs;
}

void BM_LoadService(benchmark::State& state)
{
    Inputs& in = In();
    const GFileName name = in.folder.File("big.jpg");
    for (auto _ : state) {
        std::unique_ptr<LW::Picture> picture;
        if (in.service.Load(name, picture, 0, false, false, nullptr) != LoaderSrv::Loaded)
            state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadService)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LoadBareGImage(benchmark::State& state)
{
    Inputs& in = In();
    const GFileName name = in.folder.File("big.jpg");
    std::vector<std::uint32_t> memory(static_cast<std::size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        std::unique_ptr<GImage> image(in.service.GetPool().NewImage());
        if (image->Load(name) != ImgOk)
            return state.SkipWithError("header read failed");
        image->GetLayers()[0].pixels = reinterpret_cast<std::uint8_t*>(memory.data());
        image->GetLayers()[0].bitsPerPixel = 32;
        if (image->ReadPixels(name) != ImgOk)
            state.SkipWithError("pixel read failed");
        benchmark::DoNotOptimize(memory.data());
    }
}
BENCHMARK(BM_LoadBareGImage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The service and the bare read in turns (which one goes first alternates), so that a busy
// machine slows both alike; reports the median of each and the ratio of the medians. The bare read
// writes into a block of the same kind as a picture's (a large block of a memory service of its
// own, touched once), so that the two differ only in what the service does.
void BM_LoadServiceBesideBare(benchmark::State& state)
{
    Inputs& in = In();
    const GFileName name = in.folder.File("big.jpg");
    const std::size_t bytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
    MemSrv bareMemory;
    auto* memory = static_cast<std::uint8_t*>(bareMemory.Allocate(bytes, false));
    if (!memory)
        return state.SkipWithError("no memory");
    std::memset(memory, 0, bytes);
    const auto bare = [&] {
        std::unique_ptr<GImage> image(in.service.GetPool().NewImage());
        if (image->Load(name) != ImgOk)
            return false;
        image->GetLayers()[0].pixels = memory;
        image->GetLayers()[0].bitsPerPixel = 32;
        const bool ok = image->ReadPixels(name) == ImgOk;
        benchmark::DoNotOptimize(memory);
        return ok;
    };
    const auto service = [&] {
        std::unique_ptr<LW::Picture> picture;
        return in.service.Load(name, picture, 0, false, false, nullptr) == LoaderSrv::Loaded;
    };
    const auto seconds = [](const auto& body, bool& ok) {
        const auto t0 = std::chrono::steady_clock::now();
        ok = body() && ok;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    std::vector<double> bareTimes, serviceTimes;
    bool ok = bare() && service();
    bool first = true;
    for (auto _ : state) {
        if (first) {
            bareTimes.push_back(seconds(bare, ok));
            serviceTimes.push_back(seconds(service, ok));
        } else {
            serviceTimes.push_back(seconds(service, ok));
            bareTimes.push_back(seconds(bare, ok));
        }
        first = !first;
    }
    bareMemory.Free(memory, bytes);
    if (!ok)
        return state.SkipWithError("load failed");
    const double bareMedian = bench::Median(bareTimes), serviceMedian = bench::Median(serviceTimes);
    state.counters["bare_ms"] = bareMedian * 1e3;
    state.counters["service_ms"] = serviceMedian * 1e3;
    state.counters["service/bare"] = serviceMedian / bareMedian;
}
BENCHMARK(BM_LoadServiceBesideBare)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_LoadDjpeg(benchmark::State& state)
{
    if (!bench::HaveTool("/usr/bin/djpeg"))
        return state.SkipWithError("djpeg missing");
    const std::string file = In().folder.HostFile("big.jpg");
    for (auto _ : state)
        bench::RunTool({"/usr/bin/djpeg", "-outfile", "/dev/null", file});
}
BENCHMARK(BM_LoadDjpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_SaveService(benchmark::State& state)
{
    Inputs& in = In();
    const GFileName name = in.folder.File("save-service.jpg");
    for (auto _ : state)
        if (in.service.Save(name, *in.picture, ImageFormatJPEG, nullptr) != 0)
            state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveService)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SaveBareGImage(benchmark::State& state)
{
    Inputs& in = In();
    const GFileName name = in.folder.File("save-bare.jpg");
    GLayerDesc layer;
    layer.width = kWidth;
    layer.height = kHeight;
    layer.bitsPerPixel = 32;
    layer.pixels = reinterpret_cast<std::uint8_t*>(in.picture->GetBackground()->GetPixMap()->GetBits());
    for (auto _ : state) {
        std::unique_ptr<GImage> image(in.service.GetPool().NewImage());
        image->SetFormat(ImageFormatJPEG);
        image->SetResolution(300, 300);
        image->AddLayer(layer);
        if (image->Save(name) != ImgOk)
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_SaveBareGImage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SaveCjpeg(benchmark::State& state)
{
    if (!bench::HaveTool("/usr/bin/cjpeg"))
        return state.SkipWithError("cjpeg missing");
    const std::string in = In().folder.HostFile("big.ppm");
    const std::string out = In().folder.HostFile("save-cjpeg.jpg");
    for (auto _ : state)
        bench::RunTool({"/usr/bin/cjpeg", "-quality", "75", "-sample", "1x1", "-dct", "int", "-outfile", out, in});
}
BENCHMARK(BM_SaveCjpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Each file as the thumbnail list describes it: its find data and header, and with summary the
// EXIF summary (with the preview from the embedded thumbnail) as well; with summaryOnly the header
// and the EXIF summary without a preview, the work exiv2 -ps and -pa do.
void DescribeCameraFiles(benchmark::State& state, bool summary, bool summaryOnly = false)
{
    Inputs& in = In();
    if (in.cameraFiles.empty())
        return state.SkipWithError("exiftool missing");
    SetCurrentLoaderSrv(&in.service);
    for (auto _ : state) {
        for (const std::string& host : in.cameraFiles) {
            const std::string windows = lwplatform::FromHostPath(host);
            FileDesc desc(nullptr, nullptr, ILCreateFromPathA(windows.c_str()));
            desc.ReadFileInfo(AnsiString(windows.c_str()));
            if (!desc.HasImageInfo())
                return state.SkipWithError("header read failed");
            if (summary && (!desc.MakeThumbnail(100, 100) || desc.GetExifSummary().IsEmpty()))
                return state.SkipWithError("summary failed");
            if (summaryOnly) {
                desc.ReadExifSummary(AnsiString(windows.c_str()));
                if (desc.GetExifSummary().IsEmpty())
                    return state.SkipWithError("summary failed");
            }
        }
    }
    SetCurrentLoaderSrv(nullptr);
    state.counters["files"] = kCameraFiles;
}

void BM_HeaderRead1000(benchmark::State& state)
{
    DescribeCameraFiles(state, false);
}
BENCHMARK(BM_HeaderRead1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_HeaderReadAndSummary1000(benchmark::State& state)
{
    DescribeCameraFiles(state, true);
}
BENCHMARK(BM_HeaderReadAndSummary1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_HeaderReadAndExifSummary1000(benchmark::State& state)
{
    DescribeCameraFiles(state, false, true);
}
BENCHMARK(BM_HeaderReadAndExifSummary1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Exiv2PrintSummary1000(benchmark::State& state)
{
    Inputs& in = In();
    if (!bench::HaveTool(kExiv2) || in.cameraFiles.empty())
        return state.SkipWithError("exiv2 or exiftool missing");
    std::vector<std::string> args = {kExiv2, "-ps"};
    args.insert(args.end(), in.cameraFiles.begin(), in.cameraFiles.end());
    for (auto _ : state)
        bench::RunTool(args);
    state.counters["files"] = kCameraFiles;
}
BENCHMARK(BM_Exiv2PrintSummary1000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_Exiv2PrintAll1000(benchmark::State& state)
{
    Inputs& in = In();
    if (!bench::HaveTool(kExiv2) || in.cameraFiles.empty())
        return state.SkipWithError("exiv2 or exiftool missing");
    std::vector<std::string> args = {kExiv2, "-pa"};
    args.insert(args.end(), in.cameraFiles.begin(), in.cameraFiles.end());
    for (auto _ : state)
        bench::RunTool(args);
    state.counters["files"] = kCameraFiles;
}
BENCHMARK(BM_Exiv2PrintAll1000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace
