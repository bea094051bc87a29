// The work behind the open dialog's preview and the save-for-web wizard: a 24-megapixel JPEG read
// into the 170 x 170 preview through the load service and the display tables, beside djpeg
// -scale 1/8 on the same file; and the wizard's compression of a 1920 x 1080 picture at quality
// 30 (encode and decode in memory), beside cjpeg -quality 30 followed by djpeg. The tools run as
// processes, so their figures include starting them (about a millisecond each).
#include <benchmark/benchmark.h>
#include "bench/BenchSupport.h"
#include "document/Thumbnail.h"
#include "imageio/JpegMemory.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GSize.h"
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Times JPEG decoding for a small preview and a JPEG round trip in memory, each against
// command-line tools working on files with the same picture content. In() builds the shared Inputs
// on first use: it encodes the large picture to big.jpg and writes the smaller one as hd.ppm,
// while the in-memory round trip reads the pixels of hd directly. The files live in a temporary
// folder owned by Inputs.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Member order matters: dir is taken from folder, and both must be ready before the constructor
// body writes its files.
struct Inputs {
    bench::TempFolder folder{"filedialogs"};
    std::string dir = folder.Host();
    std::vector<std::uint32_t> hd = bench::PhotoLikePixels(1920, 1080);

    Inputs()
    {
        const std::vector<std::uint32_t> big = bench::PhotoLikePixels(6000, 4000);
        JpegOptions options;
        options.quality = 90;
        std::size_t length = 0;
        std::uint8_t* data = EncodeJpegMemory(reinterpret_cast<const std::uint8_t*>(big.data()), 6000, 4000, options,
                                              nullptr, length);
        if (!data)
            std::abort();
        WriteFile(dir + "/big.jpg", std::vector<std::uint8_t>(data, data + length));
        // The encoder's buffer is released with free, so it has to be copied into the vector
        // first.
        std::free(data);
        WriteFile(dir + "/hd.ppm", bench::PpmBytes(hd, 1920, 1080));
    }
};

Inputs& In()
{
    static Inputs inputs;
    return inputs;
}

void BM_PreviewOf24MpJpeg(benchmark::State& state)
{
    LoaderSrv service;
    const GFileName name(lwplatform::FromHostPath(In().dir + "/big.jpg").c_str());
    std::vector<std::uint32_t> preview(170 * 170);
    std::uint8_t tables[768];
    // Three tables of 256 entries, each mapping a value to itself (entry 300 holds 44). The
    // lookups cost their usual time but leave the colours unchanged.
    for (int i = 0; i < 768; ++i)
        tables[i] = static_cast<std::uint8_t>(i & 0xFF);
    for (auto _ : state) {
        Thumbnail thumbnail;
        if (!service.LoadThumbnail(name, thumbnail, true, GSize(170, 170), preview.data()))
            return state.SkipWithError("preview failed");
        for (int y = 0; y < thumbnail.previewHeight; ++y)
            for (int x = 0; x < thumbnail.previewWidth; ++x) {
                // Rows are 170 pixels apart even when the preview is narrower, so x = 5, y = 2 is
                // entry 345. The top byte is kept, and each lower byte goes through its own table.
                std::uint32_t& p = preview[static_cast<std::size_t>(y) * 170 + x];
                p = (p & 0xFF000000u) | (std::uint32_t{tables[(p >> 16) & 0xFF]} << 16) |
                    (std::uint32_t{tables[256 + ((p >> 8) & 0xFF)]} << 8) | tables[512 + (p & 0xFF)];
            }
        benchmark::DoNotOptimize(preview.data());
    }
}
BENCHMARK(BM_PreviewOf24MpJpeg)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PreviewDjpegScale8(benchmark::State& state)
{
    if (!bench::HaveTool("/usr/bin/djpeg"))
        return state.SkipWithError("djpeg missing");
    for (auto _ : state)
        bench::RunTool({"/usr/bin/djpeg", "-scale", "1/8", "-outfile", "/dev/null", In().dir + "/big.jpg"});
}
// Real time is used because the work happens in a child process, whose CPU time is not counted for
// this one.
BENCHMARK(BM_PreviewDjpegScale8)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

void BM_WizardRoundTrip1080pQ30(benchmark::State& state)
{
    Inputs& in = In();
    // Must hold as many pixels as the source, since the decoded picture is written here at full
    // size.
    std::vector<std::uint32_t> after(in.hd.size());
    JpegOptions options;
    options.quality = 30;
    for (auto _ : state) {
        std::size_t length = 0;
        if (!JpegRoundTrip(reinterpret_cast<const std::uint8_t*>(in.hd.data()),
                           reinterpret_cast<std::uint8_t*>(after.data()), 1920, 1080, options, length, nullptr))
            return state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(after.data());
    }
}
BENCHMARK(BM_WizardRoundTrip1080pQ30)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_WizardCjpegThenDjpeg(benchmark::State& state)
{
    if (!bench::HaveTool("/usr/bin/cjpeg") || !bench::HaveTool("/usr/bin/djpeg"))
        return state.SkipWithError("cjpeg or djpeg missing");
    const std::string encoded = In().dir + "/hd.jpg";
    for (auto _ : state) {
        // cjpeg must finish first, as djpeg reads the file it writes. Each pass overwrites hd.jpg,
        // and the decoded output is discarded.
        bench::RunTool({"/usr/bin/cjpeg", "-quality", "30", "-outfile", encoded, In().dir + "/hd.ppm"});
        bench::RunTool({"/usr/bin/djpeg", "-outfile", "/dev/null", encoded});
    }
}
BENCHMARK(BM_WizardCjpegThenDjpeg)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

} // namespace
