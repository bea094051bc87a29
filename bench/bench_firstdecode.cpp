// The first decode of a 24-megapixel JPEG into fresh memory from the memory service, as opening a
// picture does, beside djpeg decoding the same file, with the page faults each side takes
// (getrusage: minor faults of this process, of the reaped tool for djpeg). Fresh memory is asked
// for with large pages switched off (one fault per 4 KiB page) and on (one per huge page where
// the system has them); a decode into memory touched before shows what the faults cost.
//
// The whole load of the same file by the load service (header, an editor picture with its
// background layer, selection and undo set-up, the pixel read, the sidecar look-up) is timed
// beside the JPEG library decoding the file in-process into fresh memory of its own (read from the
// file, 4 bytes a pixel, one block from malloc a decode), so that the row tells what the service
// adds above the decode. bench/compare.py runs it as it is and with huge pages for both sides.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "document/Picture.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderJPEG.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GMemStream.h"
#include "libs/GCL/MemSrv.h"
#include "platform/win32/WinMemory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr std::size_t kBytes = std::size_t{kWidth} * kHeight * 4;

struct Input {
    bench::TempFolder folder{"firstdecode"};
    std::string file = folder.HostFile("big.jpg");
    std::vector<std::uint8_t> jpeg;

    Input()
    {
        const std::string ppm = folder.HostFile("big.ppm");
        const std::vector<std::uint8_t> bytes = bench::PpmBytes(bench::PhotoLikePixels(kWidth, kHeight), kWidth, kHeight);
        std::ofstream(ppm, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (bench::RunTool({"/usr/bin/cjpeg", "-quality", "90", "-outfile", file, ppm}) != 0)
            return;
        std::ifstream in(file, std::ios::binary);
        jpeg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

Input& In()
{
    static Input input;
    return input;
}

long MinorFaults(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_minflt;
}

bool Decode(const std::vector<std::uint8_t>& jpeg, void* pixels)
{
    GImageLoaderJPG codec;
    GImage image(nullptr);
    GMemStream stream(const_cast<std::uint8_t*>(jpeg.data()), static_cast<std::int32_t>(jpeg.size()));
    GImageSource source;
    source.stream = &stream;
    if (codec.ReadHeader(source, image, nullptr) != ImgOk)
        return false;
    image.GetLayers()[0].pixels = static_cast<std::uint8_t*>(pixels);
    image.GetLayers()[0].bitsPerPixel = 32;
    stream.Seek(0, 0);
    return codec.ReadPixels(source, image) == ImgOk;
}

void ReportFaults(benchmark::State& state, long faults)
{
    state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

double Seconds(std::chrono::steady_clock::time_point start, const benchmark::State& state)
{
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return state.iterations() ? spent.count() / static_cast<double>(state.iterations()) : 0;
}

// Each decode gets a new block from the memory service and gives it back afterwards; the time per
// decode with large pages is what djpeg's ratio is reported against.
void FreshDecode(benchmark::State& state, bool largePages)
{
    const Input& in = In();
    if (in.jpeg.empty())
        return state.SkipWithError("cjpeg missing or failed");
    lwplatform::test::SetLargePagesAvailable(largePages);
    MemSrv& srv = MemSrv::Get();
    const long before = MinorFaults(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        void* block = srv.Allocate(kBytes, false);
        if (!block || !Decode(in.jpeg, block))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(block);
        srv.Free(block, kBytes);
    }
    if (largePages)
        bench::OurSeconds()["first decode"] = Seconds(start, state);
    ReportFaults(state, MinorFaults(RUSAGE_SELF) - before);
    lwplatform::test::SetLargePagesAvailable(true);
}

void BM_FirstDecode24MpSmallPages(benchmark::State& state)
{
    FreshDecode(state, false);
}
BENCHMARK(BM_FirstDecode24MpSmallPages)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_FirstDecode24MpLargePages(benchmark::State& state)
{
    FreshDecode(state, true);
}
BENCHMARK(BM_FirstDecode24MpLargePages)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_Decode24MpIntoTouchedMemory(benchmark::State& state)
{
    const Input& in = In();
    if (in.jpeg.empty())
        return state.SkipWithError("cjpeg missing or failed");
    std::vector<std::uint32_t> memory(kBytes / 4, 1);
    const long before = MinorFaults(RUSAGE_SELF);
    for (auto _ : state)
        if (!Decode(in.jpeg, memory.data()))
            state.SkipWithError("decode failed");
    ReportFaults(state, MinorFaults(RUSAGE_SELF) - before);
}
BENCHMARK(BM_Decode24MpIntoTouchedMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_Decode24MpDjpeg(benchmark::State& state)
{
    if (!bench::HaveTool("/usr/bin/djpeg") || In().jpeg.empty())
        return state.SkipWithError("djpeg or the input missing");
    const long before = MinorFaults(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        bench::RunTool({"/usr/bin/djpeg", "-outfile", "/dev/null", In().file});
    bench::ReportRatio(state, "first decode", Seconds(start, state), 1);
    ReportFaults(state, MinorFaults(RUSAGE_CHILDREN) - before);
}
BENCHMARK(BM_Decode24MpDjpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The load service's whole open of the file, as the editor opens a picture. As the program runs,
// the blocks of the picture closed before are kept by the memory service and taken again; with
// fresh memory they are handed back to the system after each load, so that each load maps and
// first touches its memory as the library's fresh decode below does.
void LoadService(benchmark::State& state, bool freshMemory)
{
    const Input& in = In();
    if (in.jpeg.empty())
        return state.SkipWithError("cjpeg missing or failed");
    LoaderSrv service;
    const GFileName name = in.folder.File("big.jpg");
    MemSrv& memory = MemSrv::Get();
    memory.ReleaseKeptBlocks();
    const long before = MinorFaults(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::unique_ptr<LW::Picture> picture;
        if (service.Load(name, picture, 3, true, false, nullptr) != LoaderSrv::Loaded)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(picture.get());
        picture.reset();
        if (freshMemory)
            memory.ReleaseKeptBlocks();
    }
    bench::OurSeconds()[freshMemory ? "whole load, fresh memory" : "whole load"] = Seconds(start, state);
    ReportFaults(state, MinorFaults(RUSAGE_SELF) - before);
}

void BM_LoadService24Mp(benchmark::State& state)
{
    LoadService(state, false);
}
BENCHMARK(BM_LoadService24Mp)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_LoadService24MpFreshMemory(benchmark::State& state)
{
    LoadService(state, true);
}
BENCHMARK(BM_LoadService24MpFreshMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The JPEG library on its own: the file read through stdio, B, G, R and alpha into a block of
// its own, fresh from malloc for each decode unless one is given (then reused, touched before).
bool LibraryDecode(const std::string& file, JSAMPLE* given = nullptr)
{
    FILE* input = std::fopen(file.c_str(), "rb");
    if (!input)
        return false;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, input);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = std::size_t{cinfo.output_width} * 4;
    auto* pixels = given ? given : static_cast<JSAMPLE*>(std::malloc(stride * cinfo.output_height));
    bool ok = pixels != nullptr;
    while (ok && cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[4];
        const JDIMENSION count = std::min<JDIMENSION>(4, cinfo.output_height - cinfo.output_scanline);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = pixels + (cinfo.output_scanline + i) * stride;
        ok = jpeg_read_scanlines(&cinfo, rows, count) > 0;
    }
    if (ok)
        jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(input);
    benchmark::DoNotOptimize(pixels);
    if (!given)
        std::free(pixels);
    return ok;
}

void BM_Decode24MpLibraryInProcess(benchmark::State& state)
{
    const Input& in = In();
    if (in.jpeg.empty())
        return state.SkipWithError("cjpeg missing or failed");
    const long before = MinorFaults(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (!LibraryDecode(in.file))
            state.SkipWithError("decode failed");
    bench::ReportRatio(state, "whole load, fresh memory", Seconds(start, state), 1);
    ReportFaults(state, MinorFaults(RUSAGE_SELF) - before);
}
BENCHMARK(BM_Decode24MpLibraryInProcess)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The library's decode alone, into one block touched before: the floor of any load, which no
// first touch of fresh memory adds to (the service reuses the blocks of a closed picture).
void BM_Decode24MpLibraryIntoTouchedMemory(benchmark::State& state)
{
    const Input& in = In();
    if (in.jpeg.empty())
        return state.SkipWithError("cjpeg missing or failed");
    std::vector<std::uint8_t> memory(kBytes, 1);
    const long before = MinorFaults(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (!LibraryDecode(in.file, memory.data()))
            state.SkipWithError("decode failed");
    bench::ReportRatio(state, "whole load", Seconds(start, state), 1);
    ReportFaults(state, MinorFaults(RUSAGE_SELF) - before);
}
BENCHMARK(BM_Decode24MpLibraryIntoTouchedMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace
