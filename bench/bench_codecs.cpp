// Stream codecs on a 24-megapixel picture (6000 x 4000): header and pixel read from a file into
// memory, and writing the file, for BMP, PPM and Sun raster; beside the outside tools on the same
// files (each run as its own process, output to /dev/null): bmptopnm, rasttopnm, pnmtopnm and
// ImageMagick's convert to null: as readers, ppmtobmp, pnmtorast and pnmtopnm as writers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderBMP.h"
#include "imageio/GImageLoaderPNM.h"
#include "imageio/GImageLoaderRAS.h"
#include "libs/GCL/GFileStream.h"
#include "libs/GCL/GMemStream.h"

namespace {

constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;

// The picture, and one file of it per format in a private folder (removed at exit).
struct Fixture {
    bench::TempFolder folder{"codecs"};
    std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kWidth, kHeight);
    // The layer memory the reads fill, allocated and touched once: what is timed is the codec.
    std::vector<std::uint32_t> target;

    Fixture()
    {
        GImageLoaderBMP bmp;
        GImageLoaderPPM ppm;
        GImageLoaderRAS ras;
        target.assign(pixels.size(), 0u);
        if (Write(bmp, "f.bmp") != ImgOk || Write(ppm, "f.ppm") != ImgOk || Write(ras, "f.ras") != ImgOk)
            std::abort();
    }

    GImageStatus Write(GImageLoader& codec, const char* name)
    {
        GImage image(nullptr);
        GLayerDesc layer;
        layer.width = kWidth;
        layer.height = kHeight;
        layer.bitsPerPixel = 32;
        layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        image.AddLayer(layer);
        GFileStream stream(folder.File(name), 3, 2);
        GImageSource target;
        target.stream = &stream;
        const GImageStatus status = codec.Write(target, image);
        return stream.Close() ? status : static_cast<GImageStatus>(ImgReadWriteError);
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

// Header read, then the pixel read into the caller's memory, each on its own open of the file.
GImageStatus Read(GImageLoader& codec, const GFileName& name, std::vector<std::uint32_t>& memory)
{
    GImage image(nullptr);
    GImageSource source;
    {
        GFileStream stream(name, 0, 0);
        source.stream = &stream;
        const GImageStatus status = codec.ReadHeader(source, image, nullptr);
        if (status != ImgOk)
            return status;
    }
    GLayerDesc& layer = image.GetLayers()[0];
    if (layer.PixelCount() != memory.size())
        return ImgInvalidHeader;
    layer.pixels = reinterpret_cast<std::uint8_t*>(memory.data());
    layer.bitsPerPixel = 32;
    GFileStream stream(name, 0, 0);
    source.stream = &stream;
    return codec.ReadPixels(source, image);
}

std::unique_ptr<GImageLoader> MakeCodec(GImageFormat format)
{
    switch (format) {
    case ImageFormatBMP: return std::make_unique<GImageLoaderBMP>();
    case ImageFormatPPM: return std::make_unique<GImageLoaderPPM>();
    default: return std::make_unique<GImageLoaderRAS>();
    }
}

void BM_Read(benchmark::State& state, GImageFormat format, const char* name)
{
    Fixture& f = TheFixture();
    for (auto _ : state) {
        auto codec = MakeCodec(format);
        if (Read(*codec, f.folder.File(name), f.target) != ImgOk)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(f.target.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void BM_Write(benchmark::State& state, GImageFormat format, const char* name)
{
    Fixture& f = TheFixture();
    for (auto _ : state) {
        auto codec = MakeCodec(format);
        if (f.Write(*codec, name) != ImgOk)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

// Writing into memory: the outside tools write to /dev/null, so this is the like-for-like figure
// (the file writes above add the file system's own cost).
void BM_WriteMemory(benchmark::State& state, GImageFormat format)
{
    Fixture& f = TheFixture();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kWidth) * kHeight * 3 + (1u << 20), 0);
    GImage image(nullptr);
    GLayerDesc layer;
    layer.width = kWidth;
    layer.height = kHeight;
    layer.bitsPerPixel = 32;
    layer.pixels = reinterpret_cast<std::uint8_t*>(f.pixels.data());
    image.AddLayer(layer);
    for (auto _ : state) {
        auto codec = MakeCodec(format);
        GMemStream stream(out.data(), static_cast<std::int32_t>(out.size()));
        GImageSource target;
        target.stream = &stream;
        if (codec->Write(target, image) != ImgOk)
            state.SkipWithError("write failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

// An outside tool on one of the files: {program, options..., file, options after it...}.
void BM_Tool(benchmark::State& state, const char* program, const char* file, const char* after)
{
    if (!bench::HaveTool(program)) {
        state.SkipWithError("tool not installed");
        return;
    }
    Fixture& f = TheFixture();
    std::vector<std::string> args = {program, f.folder.HostFile(file)};
    if (after)
        args.push_back(after);
    for (auto _ : state) {
        if (bench::RunTool(args) != 0)
            state.SkipWithError("tool failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

} // namespace

BENCHMARK_CAPTURE(BM_Read, bmp, ImageFormatBMP, "f.bmp")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_Read, ppm, ImageFormatPPM, "f.ppm")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_Read, ras, ImageFormatRAS, "f.ras")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_Write, bmp, ImageFormatBMP, "w.bmp")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_Write, ppm, ImageFormatPPM, "w.ppm")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_Write, ras, ImageFormatRAS, "w.ras")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_WriteMemory, bmp, ImageFormatBMP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_WriteMemory, ppm, ImageFormatPPM)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_WriteMemory, ras, ImageFormatRAS)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Readers.
BENCHMARK_CAPTURE(BM_Tool, bmptopnm_bmp, "/usr/bin/bmptopnm", "f.bmp", nullptr)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Tool, convert_bmp, "/usr/bin/convert", "f.bmp", "null:")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Tool, pnmtopnm_ppm, "/usr/bin/pnmtopnm", "f.ppm", nullptr)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Tool, convert_ppm, "/usr/bin/convert", "f.ppm", "null:")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Tool, rasttopnm_ras, "/usr/bin/rasttopnm", "f.ras", nullptr)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Tool, convert_ras, "/usr/bin/convert", "f.ras", "null:")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// Writers (each reads the PPM and writes its format).
BENCHMARK_CAPTURE(BM_Tool, ppmtobmp, "/usr/bin/ppmtobmp", "f.ppm", nullptr)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Tool, pnmtorast, "/usr/bin/pnmtorast", "f.ppm", nullptr)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Tool, pnmtopnm_write, "/usr/bin/pnmtopnm", "f.ppm", nullptr)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
