// The kit-based and Photo CD codecs beside outside tools on the same files, each tool run as its
// own process without a shell:
// - quantizing a 12-megapixel picture to 256 colours and writing it as GIF, beside pnmquant 256
//   then pamtogif (two runs) and ImageMagick's convert -colors 256, with each one's mean colour
//   error (per channel, against the original);
// - reading that GIF, beside giftopnm and convert;
// - reading an ImageMagick Photo CD pack at resolution 3, beside convert;
// - drawing a Windows metafile of many records, beside wmf2gd and convert.
// ours/peer below 1 means we are faster.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderGIF.h"
#include "imageio/GImageLoaderPCD.h"
#include "imageio/GImageLoaderWMF.h"

namespace {

using bench::OurSeconds;
using bench::ReportRatio;

constexpr std::uint32_t kWidth = 4000;
constexpr std::uint32_t kHeight = 3000;
constexpr int kMetafileRecords = 20000;

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
        std::abort();
}

// Mean per-channel difference of a binary P6 anymap (maximum 255) from the pixels; -1 when the
// file is not one of that size.
double MeanErrorOfPpm(const std::string& path, const std::vector<std::uint32_t>& pixels)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    std::size_t pos = 0, fields = 0;
    long values[3] = {};
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6')
        return -1;
    pos = 2;
    while (fields < 3 && pos < bytes.size()) {
        while (pos < bytes.size() && std::isspace(bytes[pos]))
            ++pos;
        long v = 0;
        while (pos < bytes.size() && std::isdigit(bytes[pos]))
            v = v * 10 + (bytes[pos++] - '0');
        values[fields++] = v;
    }
    ++pos;
    if (values[0] != kWidth || values[1] != kHeight || values[2] != 255 || bytes.size() < pos + pixels.size() * 3)
        return -1;
    double sum = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        for (int c = 0; c < 3; ++c)
            sum += std::abs(int(bytes[pos + 3 * i + c]) - int(pixels[i] >> (16 - 8 * c) & 255));
    return sum / (3.0 * static_cast<double>(pixels.size()));
}

// Header read, then the pixel read into memory sized by the header; memory is reused.
GImageStatus Read(GImageLoader& codec, const GFileName& name, std::vector<std::uint32_t>& memory, int resolution = 0)
{
    GImage image(nullptr);
    GImageSource source;
    source.fileName = name;
    GImageStatus status = codec.ReadHeader(source, image, nullptr);
    if (status != ImgOk)
        return status;
    GLayerDesc& layer = image.GetLayers()[0];
    memory.resize(static_cast<std::size_t>(layer.PixelCount()));
    layer.pixels = reinterpret_cast<std::uint8_t*>(memory.data());
    layer.bitsPerPixel = 32;
    if (resolution > 0)
        codec.GetLoadParams().SetInt("Resolution", resolution);
    return codec.ReadPixels(source, image);
}

// A metafile of many filled rectangles and polygons over a 1000 x 750 window, 96 units an inch.
std::vector<std::uint8_t> ManyRecords()
{
    std::vector<std::uint8_t> body;
    const auto word = [&body](int v) {
        body.push_back(static_cast<std::uint8_t>(v));
        body.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto record = [&](int function, const std::vector<int>& params) {
        const std::uint32_t words = static_cast<std::uint32_t>(3 + params.size());
        word(static_cast<int>(words & 0xFFFF));
        word(static_cast<int>(words >> 16));
        word(function);
        for (int p : params)
            word(p);
    };
    record(0x0103, {8});
    record(0x020B, {0, 0});
    record(0x020C, {750, 1000});
    std::uint32_t state = 7;
    for (int i = 0; i < kMetafileRecords; ++i) {
        state = state * 1664525u + 1013904223u;
        const int x = static_cast<int>(state >> 8) % 950, y = static_cast<int>(state >> 20) % 700;
        record(0x02FC, {0, static_cast<int>(state & 0xFFFF), static_cast<int>(state >> 16 & 0xFF), 0});
        record(0x012D, {0});
        if (i % 2)
            record(0x041B, {y + 50, x + 50, y, x});
        else
            record(0x0324, {3, x, y, x + 50, y, x + 25, y + 50});
        record(0x01F0, {0});
    }
    record(0, {});
    std::vector<std::uint8_t> out;
    const auto put16 = [&out](int v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const std::uint16_t placeable[10] = {0xCDD7, 0x9AC6, 0, 0, 0, 1000, 750, 96, 0, 0};
    std::uint16_t checksum = 0;
    for (std::uint16_t w : placeable) {
        put16(w);
        checksum ^= w;
    }
    put16(checksum);
    const std::uint32_t size = static_cast<std::uint32_t>((18 + body.size()) / 2);
    for (int v : {1, 9, 0x300, static_cast<int>(size & 0xFFFF), static_cast<int>(size >> 16), 1, 10, 0, 0})
        put16(v);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

struct Fixture {
    bench::TempFolder folder{"kitcodecs"};
    std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kWidth, kHeight);
    std::vector<std::uint32_t> target;

    Fixture()
    {
        WriteBytes(folder.HostFile("f.ppm"), bench::PpmBytes(pixels, kWidth, kHeight));
        if (WriteGif("f.gif") != ImgOk)
            std::abort();
        const std::vector<std::uint32_t> small = bench::PhotoLikePixels(768, 512);
        WriteBytes(folder.HostFile("s.ppm"), bench::PpmBytes(small, 768, 512));
        if (bench::HaveTool("/usr/bin/convert"))
            bench::RunTool({"/usr/bin/convert", folder.HostFile("s.ppm"), folder.HostFile("f.pcd")});
        WriteBytes(folder.HostFile("f.wmf"), ManyRecords());
    }

    GImageStatus WriteGif(const char* name)
    {
        GImage image(nullptr);
        GLayerDesc layer;
        layer.width = kWidth;
        layer.height = kHeight;
        layer.bitsPerPixel = 32;
        layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        image.AddLayer(layer);
        GImageSource out;
        out.fileName = folder.File(name);
        GImageLoaderGIF codec;
        return codec.Write(out, image);
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_GifQuantizeWrite(benchmark::State& state)
{
    Fixture& f = TheFixture();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (f.WriteGif("w.gif") != ImgOk)
            state.SkipWithError("write failed");
        total += Seconds(t0);
        ++runs;
    }
    OurSeconds()["gif write"] = total / runs;
    bench::RunTool({"/usr/bin/giftopnm", f.folder.HostFile("w.gif")}, f.folder.HostFile("w.ppm"));
    state.counters["mean error"] = MeanErrorOfPpm(f.folder.HostFile("w.ppm"), f.pixels);
}

// Runs each command in turn per iteration; {out} of the last one is checked for its error.
void BM_GifWriteTools(benchmark::State& state, std::vector<std::vector<std::string>> commands,
                      std::vector<std::string> outputs, std::string check)
{
    Fixture& f = TheFixture();
    for (const auto& c : commands)
        if (!bench::HaveTool(c.front().c_str())) {
            state.SkipWithError("tool not installed");
            return;
        }
    const auto resolve = [&f](std::vector<std::string> args) {
        for (std::string& a : args)
            if (!a.empty() && a[0] == '@')
                a = f.folder.HostFile(a.substr(1));
        return args;
    };
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < commands.size(); ++i)
            if (bench::RunTool(resolve(commands[i]), outputs[i].empty() ? "/dev/null" : f.folder.HostFile(outputs[i])) != 0)
                state.SkipWithError("tool failed");
        total += Seconds(t0);
        ++runs;
    }
    ReportRatio(state, "gif write", total / runs, 1);
    bench::RunTool({"/usr/bin/giftopnm", f.folder.HostFile(check)}, f.folder.HostFile("t.ppm"));
    state.counters["mean error"] = MeanErrorOfPpm(f.folder.HostFile("t.ppm"), f.pixels);
}

void BM_GifRead(benchmark::State& state)
{
    Fixture& f = TheFixture();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        GImageLoaderGIF codec;
        if (Read(codec, f.folder.File("f.gif"), f.target) != ImgOk)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(f.target.data());
        total += Seconds(t0);
        ++runs;
    }
    OurSeconds()["gif read"] = total / runs;
}

void BM_PcdRead(benchmark::State& state)
{
    Fixture& f = TheFixture();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        GImageLoaderPCD codec;
        if (Read(codec, f.folder.File("f.pcd"), f.target, 3) != ImgOk)
            state.SkipWithError("read failed (no pack from convert?)");
        benchmark::DoNotOptimize(f.target.data());
        total += Seconds(t0);
        ++runs;
    }
    OurSeconds()["pcd read"] = total / runs;
}

void BM_WmfRender(benchmark::State& state)
{
    Fixture& f = TheFixture();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        GImageLoaderWMF codec;
        if (Read(codec, f.folder.File("f.wmf"), f.target) != ImgOk)
            state.SkipWithError("draw failed");
        benchmark::DoNotOptimize(f.target.data());
        total += Seconds(t0);
        ++runs;
    }
    OurSeconds()["wmf draw"] = total / runs;
}

// An outside tool's run for a case of ours: "@name" is a file of the fixture's folder, ">name"
// takes standard output.
void BM_Tool(benchmark::State& state, std::string key, std::vector<std::string> args)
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
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (bench::RunTool(resolved, out) != 0)
            state.SkipWithError("tool failed");
        total += Seconds(t0);
        ++runs;
    }
    ReportRatio(state, key, total / runs, 1);
}

} // namespace

BENCHMARK(BM_GifQuantizeWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_GifWriteTools, pnmquant_pamtogif,
                  std::vector<std::vector<std::string>>{{"/usr/bin/pnmquant", "256", "@f.ppm"},
                                                        {"/usr/bin/pamtogif", "@q.ppm"}},
                  std::vector<std::string>{"q.ppm", "t1.gif"}, std::string("t1.gif"))
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_GifWriteTools, convert_colors256,
                  std::vector<std::vector<std::string>>{{"/usr/bin/convert", "@f.ppm", "-colors", "256", "@t2.gif"}},
                  std::vector<std::string>{""}, std::string("t2.gif"))
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK(BM_GifRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Tool, giftopnm, std::string("gif read"), std::vector<std::string>{"/usr/bin/giftopnm", "@f.gif", ">r.ppm"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Tool, convert_gif, std::string("gif read"), std::vector<std::string>{"/usr/bin/convert", "@f.gif", "ppm:-", ">r.ppm"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK(BM_PcdRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK_CAPTURE(BM_Tool, convert_pcd, std::string("pcd read"), std::vector<std::string>{"/usr/bin/convert", "@f.pcd", "ppm:-", ">p.ppm"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

BENCHMARK(BM_WmfRender)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Tool, wmf2gd, std::string("wmf draw"),
                  std::vector<std::string>{"/usr/bin/wmf2gd", "--maxwidth=1000", "--maxheight=750", "--maxpect", "-o", "@w.png", "@f.wmf"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Tool, convert_wmf, std::string("wmf draw"),
                  std::vector<std::string>{"/usr/bin/convert", "-density", "96", "@f.wmf", "ppm:-", ">m.ppm"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
