// The kit-based and Photo CD codecs beside outside tools on the same files, each tool run as its
// own process without a shell:
// - quantizing a 12-megapixel picture to 256 colours and writing it as GIF, beside pnmquant 256
//   then pamtogif (two runs) and ImageMagick's convert -colors 256, with each one's mean colour
//   error (per channel, against the original);
// - reading that GIF, beside giftopnm and convert;
// - reading an ImageMagick Photo CD pack at resolution 3, beside convert;
// - drawing a Windows metafile of many records, beside wmf2gd and convert;
// - header reads of hostile metafiles (100,000 saved states, 70,000 brushes into a table of 65535,
//   a stretched bitmap claiming 30000 x 30000 in its record, a box of 30000 x 30000 in 82 bytes),
//   the slowest of them, beside wmf2gd drawing the one of 16,000 saved states.
// ours/peer below 1 means we are faster.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// A file that cannot be opened gives an empty vector, which MeanErrorOfPpm turns into -1.
std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    // The close is checked as well, because buffered bytes may reach the disk only then and a full
    // disk would show up there.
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
    // Reads width, height and maximum. A byte that is neither space nor digit, such as the # of a
    // comment, is not skipped: the remaining fields become 0 and the size check below returns -1.
    while (fields < 3 && pos < bytes.size()) {
        while (pos < bytes.size() && std::isspace(bytes[pos]))
            ++pos;
        long v = 0;
        while (pos < bytes.size() && std::isdigit(bytes[pos]))
            v = v * 10 + (bytes[pos++] - '0');
        values[fields++] = v;
    }
    // Exactly one white-space byte separates the maximum from the pixels; skipping more could
    // swallow pixel bytes that look like spaces.
    ++pos;
    // The length test is what keeps the loop below inside the file: 12,000,000 pixels need
    // 36,000,000 bytes after the header.
    if (values[0] != kWidth || values[1] != kHeight || values[2] != 255 || bytes.size() < pos + pixels.size() * 3)
        return -1;
    double sum = 0;
    // The file holds red, green, blue, while a pixel holds red in bits 16 to 23; for c = 0, 1, 2
    // the shift is therefore 16, 8 and 0.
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
    // Shrinking or repeating a size keeps the vector's capacity, so later iterations on the same
    // file need no new allocation.
    memory.resize(static_cast<std::size_t>(layer.PixelCount()));
    layer.pixels = reinterpret_cast<std::uint8_t*>(memory.data());
    layer.bitsPerPixel = 32;
    // Zero leaves the codec's own setting alone. The value is set after the header read, so it is
    // there for the pixel read only.
    if (resolution > 0)
        codec.GetLoadParams().SetInt("Resolution", resolution);
    return codec.ReadPixels(source, image);
}

// A metafile of many filled rectangles and polygons over a 1000 x 750 window, 96 units an inch.
std::vector<std::uint8_t> ManyRecords()
{
    std::vector<std::uint8_t> body;
    // Metafile words are little-endian; the higher bits of v are dropped.
    const auto word = [&body](int v) {
        body.push_back(static_cast<std::uint8_t>(v));
        body.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    // A record's size is counted in words and includes its own three: two for the size, one for
    // the function. The call with {8} thus writes 4, 0, 0x0103, 8.
    const auto record = [&](int function, const std::vector<int>& params) {
        const std::uint32_t words = static_cast<std::uint32_t>(3 + params.size());
        word(static_cast<int>(words & 0xFFFF));
        word(static_cast<int>(words >> 16));
        word(function);
        for (int p : params)
            word(p);
    };
    // These three records set the mapping mode, the window origin and the window extent. The
    // extent is given as height, then width.
    record(0x0103, {8});
    record(0x020B, {0, 0});
    record(0x020C, {750, 1000});
    std::uint32_t state = 7;
    for (int i = 0; i < kMetafileRecords; ++i) {
        state = state * 1664525u + 1013904223u;
        // The remainders keep the shapes inside the window: x is at most 949, so x + 50 is at most
        // 999, and y + 50 is at most 749.
        const int x = static_cast<int>(state >> 8) % 950, y = static_cast<int>(state >> 20) % 700;
        // Creates a solid brush, its colour split into a low and a high word. Since the brush is
        // deleted at the end of each round, slot 0 is free again, and selecting object 0 picks the
        // new brush each time.
        record(0x02FC, {0, static_cast<int>(state & 0xFFFF), static_cast<int>(state >> 16 & 0xFF), 0});
        record(0x012D, {0});
        // Odd rounds draw a rectangle, whose parameters run bottom, right, top, left; even ones
        // draw a triangle, given as a point count and x, y pairs. That makes 10,000 of each.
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
    // The checksum is the exclusive or of the ten words before it; here it comes to 0x5677.
    // Changing the box or the units needs no other edit, as it is computed while writing.
    std::uint16_t checksum = 0;
    for (std::uint16_t w : placeable) {
        put16(w);
        checksum ^= w;
    }
    put16(checksum);
    // The size is in words and covers the 18-byte header and the records, but not the placeable
    // part. The body has 470,017 words, so the field is 470,026, split into 11274 and 7.
    const std::uint32_t size = static_cast<std::uint32_t>((18 + body.size()) / 2);
    // The header announces one object, since a single brush exists at a time, and a largest record
    // of 10 words, which is the triangle's: 3 + 7.
    for (int v : {1, 9, 0x300, static_cast<int>(size & 0xFFFF), static_cast<int>(size >> 16), 1, 10, 0, 0})
        put16(v);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A metafile with a placeable box of w x h at 96 units an inch, a table of the given objects and
// the records (the end record added).
std::vector<std::uint8_t> HostileMetafile(int w, int h, int objects, const std::vector<std::vector<int>>& records,
                                          const std::vector<std::uint8_t>& lastData = {})
{
    std::vector<std::uint8_t> body;
    const auto word = [&body](int v) {
        body.push_back(static_cast<std::uint8_t>(v));
        body.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    // Each record: function, then its parameters; the last one carries lastData after them.
    std::size_t largest = 3;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const bool last = r + 1 == records.size();
        // The function is the first value of the list and already among the three fixed words,
        // hence the - 1: {0x0103, 8} gives 4. Trailing data is rounded up to whole words, so the
        // bitmap record has 3 + 12 - 1 + 75 = 89. An empty inner list would break this count.
        const std::size_t words = 3 + records[r].size() - 1 + (last ? (lastData.size() + 1) / 2 : 0);
        largest = std::max(largest, words);
        word(static_cast<int>(words & 0xFFFF));
        word(static_cast<int>(words >> 16));
        for (int v : records[r])
            word(v);
        if (last) {
            body.insert(body.end(), lastData.begin(), lastData.end());
            // Pads odd data to the word boundary that the size above has counted.
            if (lastData.size() % 2)
                body.push_back(0);
        }
    }
    // The end record: a size of three words and function 0. It is why largest starts at 3.
    for (int v : {3, 0, 0})
        word(v);
    std::vector<std::uint8_t> out;
    const auto put16 = [&out](int v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    // Box sides are stored in 16 bits, and readers take them as signed, so 30000 still fits below
    // 32767.
    const std::uint16_t placeable[10] = {0xCDD7, 0x9AC6, 0, 0, 0, static_cast<std::uint16_t>(w),
                                         static_cast<std::uint16_t>(h), 96, 0, 0};
    std::uint16_t checksum = 0;
    for (std::uint16_t v : placeable) {
        put16(v);
        checksum ^= v;
    }
    put16(checksum);
    const std::uint32_t size = static_cast<std::uint32_t>((18 + body.size()) / 2);
    for (int v : {1, 9, 0x300, static_cast<int>(size & 0xFFFF), static_cast<int>(size >> 16), objects,
                  static_cast<int>(largest & 0xFFFF), static_cast<int>(largest >> 16), 0})
        put16(v);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// These names must match those written below. The file of 16,000 saved states is left out because
// only wmf2gd draws it.
const char* const kHostileMetafiles[] = {"saves100000.wmf", "brushes70000.wmf", "stretchdib.wmf", "box30000.wmf"};

void WriteHostileMetafiles(const bench::TempFolder& folder)
{
    const std::vector<int> window[] = {{0x0103, 8}, {0x020B, 0, 0}, {0x020C, 100, 100}};
    // Puts the three window records in front of the given record, repeated the given number of
    // times. With 0 just the window remains.
    const auto scene = [&](std::vector<int> record, int times) {
        std::vector<std::vector<int>> records(std::begin(window), std::end(window));
        records.insert(records.end(), static_cast<std::size_t>(times), record);
        return records;
    };
    // Each saved state is a bare record of three words, so 100,000 of them take only 600,000
    // bytes, with nothing that restores one.
    WriteBytes(folder.HostFile("saves100000.wmf"), HostileMetafile(100, 100, 8, scene({0x001E}, 100000)));
    WriteBytes(folder.HostFile("saves16000.wmf"), HostileMetafile(100, 100, 8, scene({0x001E}, 16000)));
    // No brush is deleted in between, so the creations outnumber the table's 65,535 slots by
    // 4,465.
    WriteBytes(folder.HostFile("brushes70000.wmf"),
               HostileMetafile(100, 100, 65535, scene({0x02FC, 0, 0xFF, 0, 0}, 70000)));
    // The bitmap header claims 30000 (bytes 0x30, 0x75) in both directions at 24 bits, which would
    // be 2,700,000,000 bytes of pixels. The vector holds 150 bytes; those after the first 16 are
    // filled with 0x7F.
    std::vector<std::uint8_t> dib = {40, 0, 0, 0, 0x30, 0x75, 0, 0, 0x30, 0x75, 0, 0, 1, 0, 24, 0};
    dib.resize(40 + 110, 0x7F);
    WriteBytes(folder.HostFile("stretchdib.wmf"),
               HostileMetafile(100, 100, 8, scene({0x0F43, 0x20, 0xCC, 0, 30000, 30000, 0, 0, 100, 100, 0, 0}, 1), dib));
    // Here the size lies in the placeable box alone; there is no drawing record.
    WriteBytes(folder.HostFile("box30000.wmf"), HostileMetafile(30000, 30000, 8, scene({0x0103, 8}, 0)));
}

struct Fixture {
    bench::TempFolder folder{"kitcodecs"};
    std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kWidth, kHeight);
    // Pixel memory shared by the read and draw benchmarks, so that it grows once to the largest
    // picture.
    std::vector<std::uint32_t> target;

    Fixture()
    {
        WriteBytes(folder.HostFile("f.ppm"), bench::PpmBytes(pixels, kWidth, kHeight));
        // The reading cases, ours and the tools', take this file as input, so nothing useful could
        // be measured without it.
        if (WriteGif("f.gif") != ImgOk)
            std::abort();
        const std::vector<std::uint32_t> small = bench::PhotoLikePixels(768, 512);
        WriteBytes(folder.HostFile("s.ppm"), bench::PpmBytes(small, 768, 512));
        // Without convert there is no pack, and BM_PcdRead then reports its read as failed while
        // the other cases still run.
        if (bench::HaveTool("/usr/bin/convert"))
            bench::RunTool({"/usr/bin/convert", folder.HostFile("s.ppm"), folder.HostFile("f.pcd")});
        WriteBytes(folder.HostFile("f.wmf"), ManyRecords());
        WriteHostileMetafiles(folder);
    }

    // Passes the fixture's own pixels to the codec, and the name in the program's form; the tools
    // get the host's form of the same file through HostFile.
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
        // Writes to w.gif, because f.gif is the input of the reading cases.
        if (f.WriteGif("w.gif") != ImgOk)
            state.SkipWithError("write failed");
        total += Seconds(t0);
        ++runs;
    }
    OurSeconds()["gif write"] = total / runs;
    // Done after the loop and so not timed. The tools' results go through the same decoder, which
    // makes the mean errors comparable; a failed conversion shows as -1.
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
    // Replaces a leading @ by the path in the fixture's folder, which is not known when the cases
    // are registered.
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
        // The commands run one after the other, and a later one may read what an earlier one
        // wrote, so the order counts. outputs needs an entry for each command; an empty one
        // discards standard output.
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
        // Asks for resolution 3 through Read, which sets it on the codec just before the pixels
        // are read.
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

// Header reads of the hostile metafiles (each refused); the slowest counts.
void BM_HostileWmfHeaders(benchmark::State& state)
{
    Fixture& f = TheFixture();
    double slowest = 0;
    for (auto _ : state) {
        for (const char* name : kHostileMetafiles) {
            const auto t0 = std::chrono::steady_clock::now();
            GImageLoaderWMF codec;
            GImage image(nullptr);
            GImageSource source;
            source.fileName = f.folder.File(name);
            // Success is the error here: the header read has to refuse each of these files, and
            // the time measured is the time to refuse.
            if (codec.ReadHeader(source, image, nullptr) == ImgOk)
                state.SkipWithError("a hostile metafile was accepted");
            const double seconds = Seconds(t0);
            // Keeps the maximum over the files and iterations, whereas the counter of each file is
            // overwritten and ends with its last iteration, in milliseconds.
            slowest = std::max(slowest, seconds);
            state.counters[name] = seconds * 1000;
        }
    }
    OurSeconds()["wmf hostile header"] = slowest;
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
    // Arguments are resolved once, ahead of the timing. No shell is involved, so a leading > is
    // taken out of the list here: ">r.ppm" redirects the output and is not passed to the tool.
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
    // The key must be the one our own benchmark stored, and that benchmark must have run earlier.
    ReportRatio(state, key, total / runs, 1);
}

} // namespace

// Registration order is running order, so in each group our case comes first and leaves the figure
// that the tools are compared with.
BENCHMARK(BM_GifQuantizeWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// The first command's output q.ppm is the second one's input @q.ppm; the time covers both, and the
// error is taken from t1.gif.
BENCHMARK_CAPTURE(BM_GifWriteTools, pnmquant_pamtogif,
                  std::vector<std::vector<std::string>>{{"/usr/bin/pnmquant", "256", "@f.ppm"},
                                                        {"/usr/bin/pamtogif", "@q.ppm"}},
                  std::vector<std::string>{"q.ppm", "t1.gif"}, std::string("t1.gif"))
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Here convert writes its file itself, so the output entry is empty and only the name to check is
// given.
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

BENCHMARK(BM_HostileWmfHeaders)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// The tool draws its smaller file while our figure is the slowest of the header reads, so this
// ratio compares different work, over a single run.
BENCHMARK_CAPTURE(BM_Tool, wmf2gd_saves16000, std::string("wmf hostile header"),
                  std::vector<std::string>{"/usr/bin/wmf2gd", "-o", "@h.png", "@saves16000.wmf"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK(BM_WmfRender)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// The limits match the metafile's 1000 x 750 window, so the tool draws at the size our codec is
// compared at.
BENCHMARK_CAPTURE(BM_Tool, wmf2gd, std::string("wmf draw"),
                  std::vector<std::string>{"/usr/bin/wmf2gd", "--maxwidth=1000", "--maxheight=750", "--maxpect", "-o", "@w.png", "@f.wmf"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// A density of 96 equals the file's units an inch, so one unit becomes one pixel and the picture
// is 1000 x 750 here too.
BENCHMARK_CAPTURE(BM_Tool, convert_wmf, std::string("wmf draw"),
                  std::vector<std::string>{"/usr/bin/convert", "-density", "96", "@f.wmf", "ppm:-", ">m.ppm"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
