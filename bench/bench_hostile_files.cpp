// Small files that declare far more than they hold, read through the load service as the browser
// (a 160 x 120 reduced copy) and an open (header read, picture memory, pixel read) read them:
// - a 5 KB progressive JPEG of 11000 x 11000 grey pixels: one scan with data, 499 without;
// - 60-scan JPEGs of 11000 x 11000 grey pixels in under a kilobyte, arithmetic-coded and
//   Huffman-coded;
// - a progressive CMYK JPEG claiming 16383 x 16383, whose coefficients pass the working-memory
//   limit (the open is refused after the picture's gigabyte was allocated);
// - for reference, what any picture of 11000 x 11000 grey pixels costs to open: a baseline JPEG
//   of that size cut after its first rows (one scan: no coefficients held);
// - a 1 x 1 PNG carrying 90 KB of texts that inflate to 90 MB, and one carrying 1.8 MB of them;
// - a 33 KB GIF whose 1 x 1 image lies at (16383, 16383) on a 1 x 1 screen.
// djpeg decoding each JPEG file to nothing stands beside our open of it (ours/peer: our median time
// over its). Run one at a time under /usr/bin/time -v (--benchmark_filter) for the peak memory;
// "--write-files FOLDER" writes the files there and ends.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "document/Picture.h"
#include "document/Thumbnail.h"
#include "imageio/LoaderSrv.h"

#include <jpeglib.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A 64 x 64 progressive JPEG of noise (libjpeg's standard scan script).
Bytes SmallProgressive(int components, bool arithmetic)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = 64;
    cinfo.image_height = 64;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    cinfo.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(64 * components));
    std::uint32_t state = 77;
    while (cinfo.next_scanline < cinfo.image_height) {
        for (JSAMPLE& v : row) {
            state = state * 1103515245u + 12345u;
            v = static_cast<JSAMPLE>(state >> 24);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes file(out, out + size);
    std::free(out);
    return file;
}

// A 64 x 64 baseline JPEG of grey noise.
Bytes SmallBaseline()
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = 64;
    cinfo.image_height = 64;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(64);
    std::uint32_t state = 5;
    while (cinfo.next_scanline < cinfo.image_height) {
        for (JSAMPLE& v : row) {
            state = state * 1103515245u + 12345u;
            v = static_cast<JSAMPLE>(state >> 24);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes file(out, out + size);
    std::free(out);
    return file;
}

// The file's first scan with its data, then the header of its second scan repeated emptyScans
// times without data; the frame claims side x side pixels. emptyScans 0 keeps every scan.
Bytes Lying(Bytes genuine, int emptyScans, int side)
{
    Bytes out;
    std::size_t pos = 2;
    std::size_t secondStart = 0, secondEnd = 0;
    int scans = 0;
    while (pos + 4 <= genuine.size() && genuine[pos] == 0xFF && genuine[pos + 1] != 0xD9) {
        const std::size_t headerEnd = pos + 2 + (static_cast<std::size_t>(genuine[pos + 2]) << 8 | genuine[pos + 3]);
        std::size_t end = headerEnd;
        if (genuine[pos + 1] == 0xDA) {
            ++scans;
            if (scans == 2) {
                secondStart = pos;
                secondEnd = headerEnd;
            }
            while (end + 1 < genuine.size() && !(genuine[end] == 0xFF && genuine[end + 1] != 0
                                                  && (genuine[end + 1] < 0xD0 || genuine[end + 1] > 0xD7)))
                ++end;
        }
        if (genuine[pos + 1] >= 0xC0 && genuine[pos + 1] <= 0xCF && genuine[pos + 1] != 0xC4 && genuine[pos + 1] != 0xCC) {
            for (std::size_t at : {pos + 5, pos + 7}) {
                genuine[at] = static_cast<std::uint8_t>(side >> 8);
                genuine[at + 1] = static_cast<std::uint8_t>(side);
            }
        }
        pos = end;
    }
    if (emptyScans == 0 || secondStart == 0)
        return genuine;
    out.assign(genuine.begin(), genuine.begin() + static_cast<std::ptrdiff_t>(secondStart));
    for (int k = 0; k < emptyScans; ++k)
        out.insert(out.end(), genuine.begin() + static_cast<std::ptrdiff_t>(secondStart),
                   genuine.begin() + static_cast<std::ptrdiff_t>(secondEnd));
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

void PutChunk(Bytes& png, const char* type, const Bytes& data)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<std::uint8_t>(data.size() >> shift));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    const uLong crc = crc32(0, body.data(), static_cast<uInt>(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<std::uint8_t>(crc >> shift));
}

Bytes Deflated(const Bytes& data)
{
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    Bytes out(length);
    if (compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), 9) != Z_OK)
        std::abort();
    out.resize(length);
    return out;
}

// A 1 x 1 PNG with texts compressed texts (zTXt and iTXt by turns), each inflating to 7.9 MB.
Bytes PngTexts(int texts)
{
    const Bytes packed = Deflated(Bytes(7900000, 0));
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0});
    for (int k = 0; k < texts; ++k) {
        Bytes text = k % 2 ? Bytes{'X', 'M', 'L', 0, 1, 0, 0, 0} : Bytes{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
        text.insert(text.end(), packed.begin(), packed.end());
        PutChunk(png, k % 2 ? "iTXt" : "zTXt", text);
    }
    PutChunk(png, "IDAT", Deflated({0, 10, 20, 30}));
    PutChunk(png, "IEND", {});
    return png;
}

Bytes FarGif()
{
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 200, 0, 0, 0, 0, 200, 0x21, 0xFE};
    for (int k = 0; k < 128; ++k) {
        gif.push_back(255);
        gif.insert(gif.end(), 255, 'x');
    }
    gif.push_back(0);
    gif.insert(gif.end(), {0x2C, 0xFF, 0x3F, 0xFF, 0x3F, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B});
    return gif;
}

struct HostileFile {
    const char* name;
    Bytes bytes;
};

std::vector<HostileFile> MakeFiles()
{
    std::vector<HostileFile> files;
    files.push_back({"jpeg-499-empty-scans.jpg", Lying(SmallProgressive(1, false), 499, 11000)});
    files.push_back({"jpeg-60-scans-arithmetic.jpg", Lying(SmallProgressive(1, true), 59, 11000)});
    files.push_back({"jpeg-60-scans-huffman.jpg", Lying(SmallProgressive(1, false), 59, 11000)});
    files.push_back({"jpeg-cmyk-16383.jpg", Lying(SmallProgressive(4, false), 0, 16383)});
    files.push_back({"png-texts-90k.png", PngTexts(11)});
    files.push_back({"png-texts-1.8m.png", PngTexts(230)});
    files.push_back({"gif-far-image.gif", FarGif()});
    files.push_back({"reference-baseline-11000.jpg", Lying(SmallBaseline(), 0, 11000)});
    return files;
}

void WriteHostileFile(const std::string& path, const Bytes& bytes)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
        std::abort();
}

struct Inputs {
    bench::TempFolder folder{"hostile"};
    LoaderSrv service;
    std::vector<HostileFile> files = MakeFiles();

    Inputs()
    {
        for (const HostileFile& f : files)
            WriteHostileFile(folder.HostFile(f.name), f.bytes);
    }
};

Inputs& TheInputs()
{
    static Inputs inputs;
    return inputs;
}

void BM_ReducedCopy(benchmark::State& state)
{
    Inputs& in = TheInputs();
    const HostileFile& file = in.files[static_cast<std::size_t>(state.range(0))];
    std::vector<std::uint32_t> box(160 * 120);
    bool read = false;
    for (auto _ : state) {
        Thumbnail thumbnail;
        read = in.service.LoadThumbnail(in.folder.File(file.name), thumbnail, true, GSize(160, 120), box.data());
        benchmark::DoNotOptimize(box.data());
    }
    state.SetLabel(std::string(file.name) + " (" + std::to_string(file.bytes.size()) + " bytes): "
                   + (read ? "copy" : "no copy"));
}

void BM_Open(benchmark::State& state)
{
    Inputs& in = TheInputs();
    const HostileFile& file = in.files[static_cast<std::size_t>(state.range(0))];
    std::uint8_t result = 0;
    std::vector<double> runs;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::unique_ptr<LW::Picture> picture;
        result = in.service.Load(in.folder.File(file.name), picture, 0, true, false, nullptr);
        picture.reset();
        runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    bench::OurSeconds()[std::string("open ") + file.name] = bench::Median(runs);
    state.SetLabel(std::string(file.name) + ": " + (result == LoaderSrv::Loaded ? "opened" : "refused")
                   + (in.service.GetLastLoadReport().defect.damaged ? ", damaged" : ""));
}

// djpeg decoding the file to nothing, beside our open of it.
void BM_DjpegOpen(benchmark::State& state)
{
    Inputs& in = TheInputs();
    const HostileFile& file = in.files[static_cast<std::size_t>(state.range(0))];
    constexpr const char* kDjpeg = "/usr/bin/djpeg";
    if (!bench::HaveTool(kDjpeg)) {
        state.SkipWithError("djpeg not installed");
        return;
    }
    std::vector<double> runs;
    int status = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        status = bench::RunTool({kDjpeg, in.folder.HostFile(file.name)});
        runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    bench::ReportRatio(state, std::string("open ") + file.name, bench::Median(runs), 1);
    // djpeg exits with 2 when the data gave warnings (ended early, or corrupt).
    state.SetLabel(std::string(file.name) + ": djpeg exit " + std::to_string(status));
}

BENCHMARK(BM_ReducedCopy)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_Open)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_DjpegOpen)->DenseRange(0, 3)->Arg(7)->Unit(benchmark::kMillisecond)->MinTime(0.2);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-files") == 0) {
        for (const HostileFile& f : MakeFiles())
            WriteHostileFile(std::string(argv[2]) + "/" + f.name, f.bytes);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
