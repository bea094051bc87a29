// Targa, Paintbrush, layered document and IFF codecs on a 24-megapixel picture (6000 x 4000):
// header and pixel read from a file into memory, and writing the file (IFF is read only), in
// megapixels a second; beside the outside tools on the same files, each run as its own process
// with its output to /dev/null: tgatoppm, pcxtoppm, ilbmtoppm and ImageMagick's convert to null:
// as readers, ppmtotga, ppmtopcx and convert as writers. netpbm has no reader or writer of the
// layered format and ImageMagick none of IFF pictures. A peer's row reports ours/peer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderLBM.h"
#include "imageio/GImageLoaderPCX.h"
#include "imageio/GImageLoaderPSD.h"
#include "imageio/GImageLoaderTGA.h"
#include "libs/GCL/GFileStream.h"

namespace {

constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;
constexpr double kMegapixels = kWidth * static_cast<double>(kHeight) / 1e6;

// A codec with its save setting, and the file it reads.
struct Variant {
    GImageFormat format;
    int compression;
    const char* file;
};

std::unique_ptr<GImageLoader> MakeCodec(const Variant& v)
{
    std::unique_ptr<GImageLoader> codec;
    switch (v.format) {
    case ImageFormatTGA: codec = std::make_unique<GImageLoaderTGA>(); break;
    case ImageFormatPCX: codec = std::make_unique<GImageLoaderPCX>(); break;
    case ImageFormatPSD: codec = std::make_unique<GImageLoaderPSD>(); break;
    default: codec = std::make_unique<GImageLoaderLBM>(); break;
    }
    codec->GetSaveParams().SetInt("Compression", v.compression);
    return codec;
}

const Variant kTgaRaw{ImageFormatTGA, 0, "f.tga"};
const Variant kTgaRle{ImageFormatTGA, 1, "r.tga"};
const Variant kPcx{ImageFormatPCX, 0, "f.pcx"};
const Variant kPsdRaw{ImageFormatPSD, 0, "f.psd"};
const Variant kPsdRle{ImageFormatPSD, 1, "r.psd"};
const Variant kLbm{ImageFormatLBM, 0, "f.iff"};

// The picture (alpha 0, so the Targa writer stores 24 bits as the tools do), one file of it per
// variant in a private folder (removed at exit), and its anymap for the tools' writers.
struct Fixture {
    bench::TempFolder folder{"tpl"};
    std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kWidth, kHeight);
    // The layer memory the reads fill, allocated and touched once: what is timed is the codec.
    std::vector<std::uint32_t> target;

    Fixture()
    {
        for (auto& v : pixels)
            v &= 0x00FFFFFFu;
        target.assign(pixels.size(), 0u);
        for (const Variant* v : {&kTgaRaw, &kTgaRle, &kPcx, &kPsdRaw, &kPsdRle}) {
            if (Write(*v, v->file) != ImgOk)
                std::abort();
        }
        const std::vector<std::uint8_t> ppm = bench::PpmBytes(pixels, kWidth, kHeight);
        GFileStream out(folder.File("f.ppm"), 3, 2);
        if (out.Write(ppm.data(), static_cast<std::int32_t>(ppm.size())) != static_cast<std::int32_t>(ppm.size()) || !out.Close())
            std::abort();
        // The deep IFF picture comes from the netpbm writer; without it the IFF rows are skipped.
        if (bench::HaveTool("/usr/bin/ppmtoilbm"))
            bench::RunTool({"/usr/bin/ppmtoilbm", "-24force", folder.HostFile("f.ppm")}, folder.HostFile("f.iff"));
    }

    GImageStatus Write(const Variant& v, const char* name)
    {
        auto codec = MakeCodec(v);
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
        const GImageStatus status = codec->Write(target, image);
        return stream.Close() ? status : static_cast<GImageStatus>(ImgReadWriteError);
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

// Header read, then the pixel read into the caller's memory, each on its own open of the file.
GImageStatus Read(const Variant& v, const GFileName& name, std::vector<std::uint32_t>& memory)
{
    auto codec = MakeCodec(v);
    GImage image(nullptr);
    GImageSource source;
    {
        GFileStream stream(name, 0, 0);
        source.stream = &stream;
        const GImageStatus status = codec->ReadHeader(source, image, nullptr);
        if (status != ImgOk)
            return status;
    }
    GLayerDesc& layer = image.GetLayers()[0];
    if (image.GetLayerCount() != 1 || layer.PixelCount() != memory.size())
        return ImgInvalidHeader;
    layer.pixels = reinterpret_cast<std::uint8_t*>(memory.data());
    layer.bitsPerPixel = 32;
    GFileStream stream(name, 0, 0);
    source.stream = &stream;
    return codec->ReadPixels(source, image);
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Report(benchmark::State& state, double seconds, int runs)
{
    state.counters["MP/s"] = runs > 0 && seconds > 0 ? kMegapixels * runs / seconds : 0;
}

void BM_Read(benchmark::State& state, const Variant& v, const std::string& key)
{
    Fixture& f = TheFixture();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (Read(v, f.folder.File(v.file), f.target) != ImgOk)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(f.target.data());
        total += Seconds(t0);
        ++runs;
    }
    bench::OurSeconds()[key] = total / runs;
    Report(state, total, runs);
}

void BM_Write(benchmark::State& state, const Variant& v, const std::string& key)
{
    Fixture& f = TheFixture();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (f.Write(v, "w.out") != ImgOk)
            state.SkipWithError("write failed");
        total += Seconds(t0);
        ++runs;
    }
    bench::OurSeconds()[key] = total / runs;
    Report(state, total, runs);
}

// An outside tool on one of the files: {program, options..., file, options after it...}.
void BM_Tool(benchmark::State& state, const std::string& key, std::vector<std::string> before, const char* file,
             std::vector<std::string> after)
{
    if (!bench::HaveTool(before.front().c_str())) {
        state.SkipWithError("tool not installed");
        return;
    }
    Fixture& f = TheFixture();
    std::vector<std::string> args = std::move(before);
    args.push_back(f.folder.HostFile(file));
    args.insert(args.end(), after.begin(), after.end());
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (bench::RunTool(args) != 0)
            state.SkipWithError("tool failed");
        total += Seconds(t0);
        ++runs;
    }
    Report(state, total, runs);
    bench::ReportRatio(state, key, total / runs, 1);
}

const char* const kConvert = "/usr/bin/convert";

} // namespace

#define OURS(kind, name, variant, key) \
    BENCHMARK_CAPTURE(BM_##kind, name, variant, key)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)
#define PEER(name, key, before, file, after) \
    BENCHMARK_CAPTURE(BM_Tool, name, key, before, file, after)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)

using Args = std::vector<std::string>;

// Readers.
OURS(Read, tga_raw, kTgaRaw, "read tga");
PEER(tgatoppm_raw, "read tga", Args{"/usr/bin/tgatoppm"}, "f.tga", Args{});
PEER(convert_tga_raw, "read tga", Args{kConvert}, "f.tga", Args{"null:"});
OURS(Read, tga_rle, kTgaRle, "read tga rle");
PEER(tgatoppm_rle, "read tga rle", Args{"/usr/bin/tgatoppm"}, "r.tga", Args{});
PEER(convert_tga_rle, "read tga rle", Args{kConvert}, "r.tga", Args{"null:"});
OURS(Read, pcx, kPcx, "read pcx");
PEER(pcxtoppm, "read pcx", Args{"/usr/bin/pcxtoppm"}, "f.pcx", Args{});
PEER(convert_pcx, "read pcx", Args{kConvert}, "f.pcx", Args{"null:"});
OURS(Read, psd_raw, kPsdRaw, "read psd");
PEER(convert_psd_raw, "read psd", Args{kConvert}, "f.psd", Args{"null:"});
OURS(Read, psd_rle, kPsdRle, "read psd rle");
PEER(convert_psd_rle, "read psd rle", Args{kConvert}, "r.psd", Args{"null:"});
OURS(Read, lbm, kLbm, "read lbm");
PEER(ilbmtoppm, "read lbm", Args{"/usr/bin/ilbmtoppm"}, "f.iff", Args{});

// Writers: ours to a file, the tools from the anymap to /dev/null.
OURS(Write, tga_raw, kTgaRaw, "write tga");
PEER(ppmtotga_raw, "write tga", (Args{"/usr/bin/ppmtotga", "-rgb", "-norle"}), "f.ppm", Args{});
PEER(convert_write_tga_raw, "write tga", Args{kConvert}, "f.ppm", (Args{"-compress", "None", "tga:-"}));
OURS(Write, tga_rle, kTgaRle, "write tga rle");
PEER(ppmtotga_rle, "write tga rle", (Args{"/usr/bin/ppmtotga", "-rgb"}), "f.ppm", Args{});
PEER(convert_write_tga_rle, "write tga rle", Args{kConvert}, "f.ppm", (Args{"-compress", "RLE", "tga:-"}));
OURS(Write, pcx, kPcx, "write pcx");
PEER(ppmtopcx, "write pcx", (Args{"/usr/bin/ppmtopcx", "-24bit"}), "f.ppm", Args{});
PEER(convert_write_pcx, "write pcx", Args{kConvert}, "f.ppm", Args{"pcx:-"});
OURS(Write, psd_raw, kPsdRaw, "write psd");
PEER(convert_write_psd_raw, "write psd", Args{kConvert}, "f.ppm", (Args{"-compress", "None", "psd:-"}));
OURS(Write, psd_rle, kPsdRle, "write psd rle");
PEER(convert_write_psd_rle, "write psd rle", Args{kConvert}, "f.ppm", (Args{"-compress", "RLE", "psd:-"}));
