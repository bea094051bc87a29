// JPEG benchmarks beside the JPEG library's own tools, on the same files in the same run: decoding
// beside djpeg, encoding beside cjpeg with the codec's settings (quality 75, no chroma
// subsampling), a reduced copy of a 24-megapixel picture by DCT scaling and from its embedded EXIF
// thumbnail beside djpeg -scale 1/8, the lossless rotation beside jpegtran, and the pixel read of an
// arithmetic-coded file of 2 KB claiming 8000 x 8000 (its work bounded by the bytes present) beside
// djpeg decoding all of it. The tools run as processes, so their figures include starting one
// (about a millisecond).
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "imageio/ExifTags.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderJPEG.h"
#include "imageio/JpegMemory.h"
#include "libs/GCL/GMemStream.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// An EXIF block with an IFD1 that locates a (placeholder) thumbnail, which the writer replaces by
// one made from the picture.
Bytes ExifBlockWithThumbnail()
{
    // The TIFF part is built on its own because its offsets count from its first byte. The header
    // ends at 8, where IFD0 starts; 2 + 12 + 4 bytes later IFD1 starts at 26; its 2 + 24 + 4 bytes
    // end at 56, where the four thumbnail bytes follow. Adding an entry means recomputing the 26
    // and the 56.
    Bytes t = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // Both helpers write the low byte first, to match the II byte order mark of the header.
    auto p16 = [&](unsigned v) { t.push_back(v & 255); t.push_back((v >> 8) & 255); };
    auto p32 = [&](unsigned v) { for (int i = 0; i < 4; ++i) t.push_back((v >> (8 * i)) & 255); };
    p16(1); p16(0x0112); p16(3); p32(1); p32(1); p32(26);                    // IFD0: orientation
    p16(2); p16(513); p16(4); p32(1); p32(56); p16(514); p16(4); p32(1); p32(4); p32(0); // IFD1
    for (const std::uint8_t byte : {0xFF, 0xD8, 0xFF, 0xD9})
        t.push_back(byte);
    // The length is big-endian, unlike the TIFF part, and counts its own two bytes and the six of
    // the signature: 60 + 8 = 68, stored as 0, 68. No segment marker goes in front.
    Bytes b = {static_cast<std::uint8_t>((t.size() + 8) >> 8), static_cast<std::uint8_t>(t.size() + 8), 'E', 'x', 'i', 'f', 0, 0};
    b.reserve(b.size() + t.size());
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

// Encodes into memory sized at four bytes a pixel plus 64 KB, then cuts the buffer to the stream's
// final position. The stream takes its size as a signed 32-bit number, so the buffer must stay
// below 2 GB; 6000 x 4000 needs 96,065,536 bytes.
Bytes EncodeOurs(const std::vector<std::uint32_t>& pixels, int w, int h, ExifTags* exif = nullptr)
{
    GImageLoaderJPG codec;
    GImage image(nullptr);
    image.SetExif(exif);
    GLayerDesc layer;
    layer.width = static_cast<std::uint32_t>(w);
    layer.height = static_cast<std::uint32_t>(h);
    layer.bitsPerPixel = 32;
    layer.pixels = reinterpret_cast<std::uint8_t*>(const_cast<std::uint32_t*>(pixels.data()));
    image.AddLayer(layer);
    Bytes out(static_cast<std::size_t>(w) * h * 4 + 65536);
    GMemStream stream(out.data(), static_cast<std::int32_t>(out.size()));
    GImageSource target;
    target.stream = &stream;
    codec.Write(target, image);
    out.resize(static_cast<std::size_t>(stream.Tell()));
    return out;
}

// The temporary stream closes at the end of the statement, so a tool started next finds the bytes
// on disk.
void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The files every benchmark uses, made once.
struct Inputs {
    // Members are initialised in the order of declaration, and dir reads folder, so folder has to
    // stay first.
    bench::TempFolder folder{"jpeg"};
    std::string dir = folder.Host();
    int w = 3000, h = 2000;          // decode, encode and rotation
    int bigW = 6000, bigH = 4000;    // 24 megapixels for the reduced copies
    std::vector<std::uint32_t> pixels;
    Bytes jpeg, big, bigExif;

    Inputs()
    {
        // The same pixels go out as a.jpg for the decoders and as a.ppm for cjpeg, which keeps
        // both comparisons on one picture.
        pixels = bench::PhotoLikePixels(w, h);
        jpeg = EncodeOurs(pixels, w, h);
        WriteFile(dir + "/a.jpg", jpeg);
        WriteFile(dir + "/a.ppm", bench::PpmBytes(pixels, w, h));
        const std::vector<std::uint32_t> bigPixels = bench::PhotoLikePixels(bigW, bigH);
        big = EncodeOurs(bigPixels, bigW, bigH);
        WriteFile(dir + "/big.jpg", big);
        ExifTags exif;
        const Bytes block = ExifBlockWithThumbnail();
        exif.ReadBlock(block.data(), static_cast<std::uint32_t>(block.size()));
        bigExif = EncodeOurs(bigPixels, bigW, bigH, &exif);
        // The rotation is given a single file name and no output path, so it works on a copy of
        // its own; a.jpg stays as it is for djpeg and jpegtran.
        WriteFile(dir + "/rot.jpg", jpeg);
    }
};

// The first call encodes the pictures, which takes far longer than a later call. Taking the
// reference ahead of the timed loop keeps that work out of the figure.
Inputs& In()
{
    static Inputs inputs;
    return inputs;
}

void BM_DecodeOurs(benchmark::State& state)
{
    Inputs& in = In();
    // Allocated once, ahead of the loop, so the 24 MB are not part of the decoding time.
    std::vector<std::uint32_t> memory(static_cast<std::size_t>(in.w) * in.h);
    for (auto _ : state) {
        GImageLoaderJPG codec;
        GImage image(nullptr);
        GMemStream stream(in.jpeg.data(), static_cast<std::int32_t>(in.jpeg.size()));
        GImageSource source;
        source.stream = &stream;
        // The header read creates the layer, and only then can the caller hang its own memory on
        // it. 32 bits a pixel matches the four-byte elements of that memory.
        codec.ReadHeader(source, image, nullptr);
        image.GetLayers()[0].pixels = reinterpret_cast<std::uint8_t*>(memory.data());
        image.GetLayers()[0].bitsPerPixel = 32;
        // The header read has consumed part of the stream, and the pixel read is to see the file
        // from its first byte.
        stream.Seek(0, 0);
        if (codec.ReadPixels(source, image) != ImgOk)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(memory.data());
    }
}
BENCHMARK(BM_DecodeOurs)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_DecodeDjpeg(benchmark::State& state)
{
    if (!bench::HaveTool("/usr/bin/djpeg"))
        return state.SkipWithError("djpeg missing");
    for (auto _ : state)
        bench::RunTool({"/usr/bin/djpeg", "-outfile", "/dev/null", In().dir + "/a.jpg"});
}
// Real time is needed for the tools: the work happens in a child process, whose processor time the
// benchmark's own clock does not count.
BENCHMARK(BM_DecodeDjpeg)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

void BM_EncodeOurs(benchmark::State& state)
{
    Inputs& in = In();
    // Each run includes zero-filling the output buffer of 24,065,536 bytes that EncodeOurs
    // allocates.
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeOurs(in.pixels, in.w, in.h).size());
}
BENCHMARK(BM_EncodeOurs)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_EncodeCjpeg(benchmark::State& state)
{
    if (!bench::HaveTool("/usr/bin/cjpeg"))
        return state.SkipWithError("cjpeg missing");
    for (auto _ : state)
        bench::RunTool({"/usr/bin/cjpeg", "-quality", "75", "-sample", "1x1", "-dct", "int", "-outfile", "/dev/null", In().dir + "/a.ppm"});
}
BENCHMARK(BM_EncodeCjpeg)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// Asks the header read for a reduced copy by passing it a request. The two callers differ only in
// the file, with or without an embedded thumbnail, so their figures compare the two ways to get
// the copy.
void Reduced(benchmark::State& state, const Bytes& file)
{
    // A browser-sized box: smaller than the embedded 160 x 107 thumbnail, so that one serves.
    std::vector<std::uint32_t> box(100 * 100);
    for (auto _ : state) {
        GImageLoaderJPG codec;
        GImage image(nullptr);
        GMemStream stream(file.data(), static_cast<std::int32_t>(file.size()));
        GImageSource source;
        source.stream = &stream;
        ThumbnailRequest request;
        request.boxWidth = 100;
        request.boxHeight = 100;
        request.buffer = box.data();
        if (codec.ReadHeader(source, image, &request) != ImgOk)
            state.SkipWithError("reduced copy failed");
        benchmark::DoNotOptimize(box.data());
    }
}

void BM_Thumbnail24MpDctScaling(benchmark::State& state)
{
    Reduced(state, In().big);
}
BENCHMARK(BM_Thumbnail24MpDctScaling)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Thumbnail24MpEmbeddedExif(benchmark::State& state)
{
    Reduced(state, In().bigExif);
}
BENCHMARK(BM_Thumbnail24MpEmbeddedExif)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Thumbnail24MpDjpegScale8(benchmark::State& state)
{
    if (!bench::HaveTool("/usr/bin/djpeg"))
        return state.SkipWithError("djpeg missing");
    // The scale turns 6000 x 4000 into 750 x 500 inside the inverse DCT; the other two switches
    // choose djpeg's quicker, rougher paths.
    for (auto _ : state)
        bench::RunTool({"/usr/bin/djpeg", "-scale", "1/8", "-dct", "fast", "-nosmooth", "-outfile", "/dev/null", In().dir + "/big.jpg"});
}
BENCHMARK(BM_Thumbnail24MpDjpegScale8)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

void BM_RotateOurs(benchmark::State& state)
{
    // The name is converted once, outside the loop, from the host's form to the one the program's
    // file functions take.
    const GString name(lwplatform::FromHostPath(In().dir + "/rot.jpg").c_str());
    for (auto _ : state)
        if (!TransformJpegFile(name, JpegTransformRotate90))
            state.SkipWithError("rotation failed");
}
BENCHMARK(BM_RotateOurs)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RotateJpegtran(benchmark::State& state)
{
    if (!bench::HaveTool("/usr/bin/jpegtran"))
        return state.SkipWithError("jpegtran missing");
    // At 8 x 8 blocks, 3000 x 2000 is exactly 375 x 250 of them, so -trim finds no partial edge to
    // drop. The result goes to a separate file, leaving the input intact for the next run.
    for (auto _ : state)
        bench::RunTool({"/usr/bin/jpegtran", "-rotate", "90", "-trim", "-outfile", In().dir + "/rot-tool.jpg", In().dir + "/a.jpg"});
}
BENCHMARK(BM_RotateJpegtran)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// An arithmetic-coded file made by cjpeg from 64 x 32 noise pixels, its frame then claiming
// 8000 x 8000: about 2 KB whose data ends at the top of the picture.
struct ArithmeticInput {
    // Calling In() here also makes sure that the shared folder exists before this object writes
    // into it.
    std::string path = In().dir + "/arith.jpg";
    // Stays empty when cjpeg is missing or fails; both benchmarks test for that before they start.
    Bytes bytes;

    ArithmeticInput()
    {
        std::vector<std::uint32_t> noise(64 * 32);
        // A fixed start value gives the same noise on each run. The product wraps at 32 bits: 5
        // leads to 1222621274, and the shift by 8 makes the first pixel 4775864, with the top byte
        // zero.
        std::uint32_t state = 5;
        for (std::uint32_t& v : noise) {
            state = state * 1103515245u + 12345u;
            v = state >> 8;
        }
        WriteFile(In().dir + "/noise.ppm", bench::PpmBytes(noise, 64, 32));
        if (!bench::HaveTool("/usr/bin/cjpeg")
            || bench::RunTool({"/usr/bin/cjpeg", "-arithmetic", "-quality", "50", In().dir + "/noise.ppm"}, path) != 0)
            return;
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // FF C9 opens the frame header of an arithmetic-coded file. After the marker come two
        // length bytes and one for the precision, so the height is at i + 5 and the width at i +
        // 7, each big-endian: 8000 is stored as 31, 64. The loop's bound keeps these writes inside
        // the data.
        for (std::size_t i = 0; i + 9 < bytes.size(); ++i) {
            if (bytes[i] == 0xFF && bytes[i + 1] == 0xC9) {
                for (std::size_t at : {i + 5, i + 7}) {
                    bytes[at] = 8000 >> 8;
                    bytes[at + 1] = 8000 & 255;
                }
                break;
            }
        }
        // The changed bytes replace the file too, so that djpeg reads what our codec gets from
        // memory.
        WriteFile(path, bytes);
    }
};

ArithmeticInput& Arith()
{
    static ArithmeticInput input;
    return input;
}

void BM_ArithmeticClaiming8000Ours(benchmark::State& state)
{
    ArithmeticInput& in = Arith();
    if (in.bytes.empty())
        return state.SkipWithError("cjpeg missing");
    // 64,000,000 pixels, or 256 MB, reserved outside the timed part.
    std::vector<std::uint32_t> memory(std::size_t{8000} * 8000);
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        GImageLoaderJPG codec;
        GImage image(nullptr);
        GMemStream stream(in.bytes.data(), static_cast<std::int32_t>(in.bytes.size()));
        GImageSource source;
        source.stream = &stream;
        codec.ReadHeader(source, image, nullptr);
        image.GetLayers()[0].pixels = reinterpret_cast<std::uint8_t*>(memory.data());
        image.GetLayers()[0].bitsPerPixel = 32;
        stream.Seek(0, 0);
        // Data that ends early has to count as success here: the codec must return ImgOk though
        // the file covers only a sliver of the claimed size.
        if (codec.ReadPixels(source, image) != ImgOk)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(memory.data());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    // The peer benchmark looks this figure up by the same text, so the two keys must change
    // together and this one must run first.
    bench::OurSeconds()["arithmetic 8000 x 8000 from 2 KB"] = total / runs;
}
BENCHMARK(BM_ArithmeticClaiming8000Ours)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ArithmeticClaiming8000Djpeg(benchmark::State& state)
{
    ArithmeticInput& in = Arith();
    if (in.bytes.empty() || !bench::HaveTool("/usr/bin/djpeg"))
        return state.SkipWithError("cjpeg or djpeg missing");
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        bench::RunTool({"/usr/bin/djpeg", "-outfile", "/dev/null", in.path});
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    bench::ReportRatio(state, "arithmetic 8000 x 8000 from 2 KB", total / runs, 1);
}
BENCHMARK(BM_ArithmeticClaiming8000Djpeg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
