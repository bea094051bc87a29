// PNG and TIFF codecs on a 24-megapixel picture (6000 x 4000): header and pixel read of a file
// into memory, and writing the file; beside the libraries' own tools on the same files, each run
// as its own process: pngtopnm (read) and pnmtopng (write) of netpbm, tiff2rgba (read through the
// same RGBA interface) and tiffcp (write with the same compression) of libtiff's tools. The tools
// write their output to a file in the same private folder (tiff2rgba and tiffcp need a seekable
// one), as the codec does. The PNG writers report the file's size beside the time ("file MB"), and
// pnmtopng our time and size over its own ("ours/peer", "size ours/peer").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderPNG.h"
#include "imageio/GImageLoaderTIFF.h"

namespace {

constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;

// The picture, its files in a private folder (removed at exit), and the memory the reads fill.
struct Fixture {
    bench::TempFolder folder{"pngtiff"};
    std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kWidth, kHeight);
    std::vector<std::uint32_t> target;

    Fixture()
    {
        target.assign(pixels.size(), 0u);
        GImageLoaderPNG png;
        if (Write(png, "f.png") != ImgOk)
            std::abort();
        for (int compression = 0; compression <= 3; ++compression) {
            GImageLoaderTIF tiff;
            tiff.GetSaveParams().SetInt("Compression", compression);
            if (Write(tiff, TiffName(compression).c_str()) != ImgOk)
                std::abort();
        }
        // The tools' writers start from an anymap of the picture.
        const std::vector<std::uint8_t> bytes = bench::PpmBytes(pixels, kWidth, kHeight);
        FILE* out = std::fopen(folder.HostFile("f.ppm").c_str(), "wb");
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
            std::abort();
    }

    static std::string TiffName(int compression) { return "f" + std::to_string(compression) + ".tif"; }

    GImageStatus Write(GImageLoader& codec, const char* name)
    {
        GImage image(nullptr);
        GLayerDesc layer;
        layer.width = kWidth;
        layer.height = kHeight;
        layer.bitsPerPixel = 32;
        layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        image.AddLayer(layer);
        image.SetResolution(300, 300);
        GImageSource target;
        target.fileName = folder.File(name);
        return codec.Write(target, image);
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

// Header read, then the pixel read into the fixture's memory, each opening the file itself.
GImageStatus Read(GImageLoader& codec, const GFileName& name, std::vector<std::uint32_t>& memory)
{
    GImage image(nullptr);
    GImageSource source;
    source.fileName = name;
    const GImageStatus status = codec.ReadHeader(source, image, nullptr);
    if (status != ImgOk)
        return status;
    GLayerDesc& layer = image.GetLayers()[0];
    if (layer.PixelCount() != memory.size())
        return ImgInvalidHeader;
    layer.pixels = reinterpret_cast<std::uint8_t*>(memory.data());
    layer.bitsPerPixel = 32;
    return codec.ReadPixels(source, image);
}

void SetBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void BM_PngRead(benchmark::State& state)
{
    Fixture& f = TheFixture();
    for (auto _ : state) {
        GImageLoaderPNG codec;
        if (Read(codec, f.folder.File("f.png"), f.target) != ImgOk)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(f.target.data());
    }
    SetBytes(state);
}

// Our PNG write's mean time and file size, for pnmtopng's comparison.
double g_pngWriteSeconds = 0;
double g_pngWriteBytes = 0;

double FileMegabytes(const std::string& host)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(host, ec);
    return ec ? 0.0 : static_cast<double>(size) / 1e6;
}

void BM_PngWrite(benchmark::State& state)
{
    Fixture& f = TheFixture();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        GImageLoaderPNG codec;
        if (f.Write(codec, "w.png") != ImgOk)
            state.SkipWithError("write failed");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    g_pngWriteSeconds = total / runs;
    g_pngWriteBytes = FileMegabytes(f.folder.HostFile("w.png"));
    state.counters["file MB"] = g_pngWriteBytes;
    SetBytes(state);
}

// pnmtopng writing the same picture from its anymap.
void BM_PnmToPng(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const char* tool = "/usr/bin/pnmtopng";
    if (!bench::HaveTool(tool)) {
        state.SkipWithError("tool not installed");
        return;
    }
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (bench::RunTool({tool, "-force", f.folder.HostFile("f.ppm")}, f.folder.HostFile("t.png")) != 0)
            state.SkipWithError("tool failed");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    const double megabytes = FileMegabytes(f.folder.HostFile("t.png"));
    state.counters["file MB"] = megabytes;
    if (g_pngWriteSeconds > 0 && runs > 0 && megabytes > 0) {
        state.counters["ours/peer"] = g_pngWriteSeconds / (total / runs);
        state.counters["size ours/peer"] = g_pngWriteBytes / megabytes;
    }
    SetBytes(state);
}

void BM_TiffRead(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const std::string name = Fixture::TiffName(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        GImageLoaderTIF codec;
        if (Read(codec, f.folder.File(name.c_str()), f.target) != ImgOk)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(f.target.data());
    }
    SetBytes(state);
}

void BM_TiffWrite(benchmark::State& state)
{
    Fixture& f = TheFixture();
    for (auto _ : state) {
        GImageLoaderTIF codec;
        codec.GetSaveParams().SetInt("Compression", static_cast<std::int32_t>(state.range(0)));
        if (f.Write(codec, "w.tif") != ImgOk)
            state.SkipWithError("write failed");
    }
    SetBytes(state);
}

// An outside tool: {program, arguments...}; "@name" stands for a file of the fixture's folder and
// ">name" sends standard output there.
void BM_Tool(benchmark::State& state, std::vector<std::string> args)
{
    Fixture& f = TheFixture();
    if (!bench::HaveTool(args.front().c_str())) {
        state.SkipWithError("tool not installed");
        return;
    }
    std::string out = "/dev/null";
    std::vector<std::string> resolved;
    for (const std::string& a : args) {
        if (!a.empty() && a[0] == '@')
            resolved.push_back(f.folder.HostFile(a.substr(1)));
        else if (!a.empty() && a[0] == '>')
            out = f.folder.HostFile(a.substr(1));
        else
            resolved.push_back(a);
    }
    for (auto _ : state) {
        if (bench::RunTool(resolved, out) != 0)
            state.SkipWithError("tool failed");
    }
    SetBytes(state);
}

} // namespace

BENCHMARK(BM_PngRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK_CAPTURE(BM_Tool, pngtopnm, std::vector<std::string>{"/usr/bin/pngtopnm", "@f.png"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_PngWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_PnmToPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

// 0 none, 1 PackBits, 2 LZW, 3 Deflate.
BENCHMARK(BM_TiffRead)->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK_CAPTURE(BM_Tool, tiff2rgba_none, std::vector<std::string>{"/usr/bin/tiff2rgba", "-c", "none", "@f0.tif", "@t.tif"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK_CAPTURE(BM_Tool, tiff2rgba_lzw, std::vector<std::string>{"/usr/bin/tiff2rgba", "-c", "none", "@f2.tif", "@t.tif"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK_CAPTURE(BM_Tool, tiff2rgba_deflate, std::vector<std::string>{"/usr/bin/tiff2rgba", "-c", "none", "@f3.tif", "@t.tif"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_TiffWrite)->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK_CAPTURE(BM_Tool, tiffcp_none, std::vector<std::string>{"/usr/bin/tiffcp", "-c", "none", "@f0.tif", "@t.tif"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK_CAPTURE(BM_Tool, tiffcp_lzw, std::vector<std::string>{"/usr/bin/tiffcp", "-c", "lzw:2", "@f0.tif", "@t.tif"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK_CAPTURE(BM_Tool, tiffcp_deflate, std::vector<std::string>{"/usr/bin/tiffcp", "-c", "zip:2", "@f0.tif", "@t.tif"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
