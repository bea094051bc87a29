// Interlaced PNG pictures of narrow samples whose few bytes really fill a large picture, opened as
// File > Open opens them (header read, picture memory, pixel read) and read as the browser's
// 160 x 120 reduced copy:
// - 16384 x 14000 grey of 2 bits a sample, all black (56 KB: deflate at its densest over rows
//   of zero bytes);
// - the same with a palette of four colours;
// - 16384 x 14000 grey of 1 bit a sample.
// The reported time is the processor's (the open runs on one thread). "--write-files FOLDER" writes
// the files there and ends (for a profiler).
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "document/Picture.h"
#include "document/Thumbnail.h"
#include "imageio/LoaderSrv.h"

#include <sys/resource.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutChunkOfPngBench(Bytes& out, const char* type, const Bytes& data)
{
    const auto size = static_cast<std::uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(size >> shift));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    const auto crc = static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(crc >> shift));
}

// An interlaced PNG of width x height samples of `depth` bits (colour type 0 grey, 3 palette) whose
// stored rows all hold the one byte `fill` (filter byte 0), compressed at deflate's best.
Bytes InterlacedPng(std::uint32_t width, std::uint32_t height, int depth, int colourType, std::uint8_t fill)
{
    static const std::uint32_t kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    Bytes raw;
    for (const auto& p : kPass) {
        const std::uint64_t columns = width > p[0] ? (width - p[0] + p[2] - 1) / p[2] : 0;
        const std::uint64_t rows = height > p[1] ? (height - p[1] + p[3] - 1) / p[3] : 0;
        if (columns == 0 || rows == 0)
            continue;
        Bytes row(1 + (columns * static_cast<std::uint64_t>(depth) + 7) / 8, fill);
        row[0] = 0;
        for (std::uint64_t r = 0; r < rows; ++r)
            raw.insert(raw.end(), row.begin(), row.end());
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        std::abort();
    packed.resize(packedSize);

    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    for (const std::uint32_t side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<std::uint8_t>(side >> shift));
    header.insert(header.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colourType), 0, 0, 1});
    PutChunkOfPngBench(out, "IHDR", header);
    if (colourType == 3)
        PutChunkOfPngBench(out, "PLTE", {10, 20, 30, 200, 100, 50, 0, 255, 0, 250, 250, 250});
    PutChunkOfPngBench(out, "IDAT", packed);
    PutChunkOfPngBench(out, "IEND", {});
    return out;
}

struct InterlacedFile {
    const char* name;
    Bytes bytes;
};

std::vector<InterlacedFile> MakeFiles()
{
    std::vector<InterlacedFile> files;
    files.push_back({"grey2-16384x14000.png", InterlacedPng(16384, 14000, 2, 0, 0)});
    files.push_back({"palette2-16384x14000.png", InterlacedPng(16384, 14000, 2, 3, 0x1B)});
    files.push_back({"grey1-16384x14000.png", InterlacedPng(16384, 14000, 1, 0, 0x5A)});
    return files;
}

void WriteInterlacedFile(const std::string& path, const Bytes& bytes)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
        std::abort();
}

struct Inputs {
    bench::TempFolder folder{"png-interlaced"};
    LoaderSrv service;
    std::vector<InterlacedFile> files = MakeFiles();

    Inputs()
    {
        for (const InterlacedFile& f : files)
            WriteInterlacedFile(folder.HostFile(f.name), f.bytes);
    }
};

Inputs& TheInputs()
{
    static Inputs inputs;
    return inputs;
}

// The processor time this thread has spent in the program and in the system, in milliseconds.
void ThreadTimesOfPngBench(double& user, double& system)
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    user = static_cast<double>(usage.ru_utime.tv_sec) * 1e3 + static_cast<double>(usage.ru_utime.tv_usec) / 1e3;
    system = static_cast<double>(usage.ru_stime.tv_sec) * 1e3 + static_cast<double>(usage.ru_stime.tv_usec) / 1e3;
}

// The open's processor time split into the program's (user_ms) and the system's (sys_ms: above all
// the picture's fresh memory, which the system clears as the read first writes it).
void BM_Open(benchmark::State& state)
{
    Inputs& in = TheInputs();
    const InterlacedFile& file = in.files[static_cast<std::size_t>(state.range(0))];
    std::uint8_t result = 0;
    double user = 0, system = 0;
    for (auto _ : state) {
        double user0 = 0, system0 = 0, user1 = 0, system1 = 0;
        ThreadTimesOfPngBench(user0, system0);
        std::unique_ptr<LW::Picture> picture;
        result = in.service.Load(in.folder.File(file.name), picture, 0, true, false, nullptr);
        picture.reset();
        ThreadTimesOfPngBench(user1, system1);
        user += user1 - user0;
        system += system1 - system0;
    }
    state.counters["user_ms"] = benchmark::Counter(user / static_cast<double>(state.iterations()));
    state.counters["sys_ms"] = benchmark::Counter(system / static_cast<double>(state.iterations()));
    state.SetLabel(std::string(file.name) + " (" + std::to_string(file.bytes.size())
                   + " bytes): " + (result == LoaderSrv::Loaded ? "opened" : "refused"));
}

void BM_ReducedCopy(benchmark::State& state)
{
    Inputs& in = TheInputs();
    const InterlacedFile& file = in.files[static_cast<std::size_t>(state.range(0))];
    std::vector<std::uint32_t> box(160 * 120);
    bool read = false;
    for (auto _ : state) {
        Thumbnail thumbnail;
        read = in.service.LoadThumbnail(in.folder.File(file.name), thumbnail, true, GSize(160, 120), box.data());
        benchmark::DoNotOptimize(box.data());
    }
    state.SetLabel(std::string(file.name) + ": " + (read ? "copy" : "no copy"));
}

BENCHMARK(BM_Open)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReducedCopy)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(0.5);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-files") == 0) {
        for (const InterlacedFile& f : MakeFiles())
            WriteInterlacedFile(std::string(argv[2]) + "/" + f.name, f.bytes);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
