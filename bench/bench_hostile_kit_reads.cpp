// Browser thumbnails (a header read, then a reduced copy into 128 x 128) and opens (the load
// service's full read) of small files whose declared work is far beyond their bytes, beside the
// outside tools on the same files where they read them:
// - icons whose entries point at one PNG whose header claims 16384 x 16384 over 33 KB of data (1,
//   20 and 200 entries), a 6 KB icon of 200 entries at one PNG claiming 5000 x 5000, and 200
//   entries at PNG headers of their own each declaring the rest of the file;
// - Windows metafiles of one and of eight 3000-character text records;
// - 20,000 full-picture ellipses as a Windows metafile and as an enhanced metafile, and 200,000
//   as an enhanced metafile (4.8 MB); an enhanced metafile of eight 3000-character text records;
// - a 4 x 4 run-length BMP of 4 MB of runs, beside ImageMagick's convert.
// For one read's peak memory under /usr/bin/time -v: "--write-files FOLDER" writes the files,
// "--read-once thumbnail|open FILE" reads one (host path) and prints its time.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "document/Picture.h"
#include "document/Thumbnail.h"
#include "imageio/LoaderSrv.h"
#include "imageio/ReadWork.h"
#include "tests/support/LittleEndianBytes.h"

#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kThumbSide = 128;

void Put32BE(Bytes& b, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PngChunk(Bytes& out, const char* type, const Bytes& data)
{
    Put32BE(out, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    Put32BE(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// A PNG of 8-bit RGBA claiming side x side whose image data is the deflated form of zeroBytes
// zero bytes (a few hundred rows of the claimed width), with no end chunk.
Bytes LyingPng(std::uint32_t side, std::size_t zeroBytes)
{
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    Put32BE(ihdr, side);
    Put32BE(ihdr, side);
    for (std::uint8_t v : {8, 6, 0, 0, 0})
        ihdr.push_back(v);
    PngChunk(out, "IHDR", ihdr);
    const Bytes zeros(zeroBytes, 0);
    uLongf packedBytes = compressBound(static_cast<uLong>(zeros.size()));
    Bytes packed(packedBytes);
    if (compress2(packed.data(), &packedBytes, zeros.data(), static_cast<uLong>(zeros.size()), 9) != Z_OK)
        std::abort();
    packed.resize(packedBytes);
    PngChunk(out, "IDAT", packed);
    return out;
}

// An icon whose entries are at the given offsets into the data (after the directory), each
// declaring the given size.
Bytes Icon(const Bytes& data, const std::vector<std::uint32_t>& offsets, const std::vector<std::uint32_t>& sizes)
{
    Bytes out;
    lwtest::PutLe16(out, 0);
    lwtest::PutLe16(out, 1);
    lwtest::PutLe16(out, static_cast<std::uint32_t>(offsets.size()));
    const std::uint32_t start = static_cast<std::uint32_t>(6 + 16 * offsets.size());
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        for (int k = 0; k < 4; ++k)
            out.push_back(0);
        lwtest::PutLe16(out, 1);
        lwtest::PutLe16(out, 32);
        lwtest::PutLe32(out, sizes[i]);
        lwtest::PutLe32(out, start + offsets[i]);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes IconAtOnePng(const Bytes& png, std::size_t entries)
{
    return Icon(png, std::vector<std::uint32_t>(entries, 0),
                std::vector<std::uint32_t>(entries, static_cast<std::uint32_t>(png.size())));
}

// 200 PNG headers claiming 5000 x 5000, one after the other, each entry declaring the rest of the
// file as its own.
Bytes IconOfManyHeaders()
{
    const Bytes png = LyingPng(5000, 0);
    const Bytes header(png.begin(), png.begin() + 33);
    Bytes data;
    std::vector<std::uint32_t> offsets, sizes;
    const std::size_t entries = 200;
    for (std::size_t i = 0; i < entries; ++i) {
        offsets.push_back(static_cast<std::uint32_t>(data.size()));
        sizes.push_back(static_cast<std::uint32_t>((entries - i) * header.size() + 4096));
        data.insert(data.end(), header.begin(), header.end());
    }
    data.resize(data.size() + 4096, 0);
    return Icon(data, offsets, sizes);
}

// A Windows metafile with a placeable box of w x h at 96 units an inch over a window of the same
// units, then the records and the end record.
Bytes Metafile(int w, int h, const std::vector<Bytes>& records)
{
    Bytes body;
    std::size_t largest = 3;
    const auto add = [&](unsigned function, const std::vector<int>& params, const Bytes& data = {}) {
        Bytes r;
        const std::size_t words = 3 + params.size() + (data.size() + 1) / 2;
        lwtest::PutLe32(r, static_cast<std::uint32_t>(words));
        lwtest::PutLe16(r, function);
        for (int p : params)
            lwtest::PutLe16(r, static_cast<std::uint32_t>(p) & 0xFFFF);
        r.insert(r.end(), data.begin(), data.end());
        if (data.size() % 2)
            r.push_back(0);
        largest = std::max(largest, words);
        body.insert(body.end(), r.begin(), r.end());
    };
    add(0x0103, {8});
    add(0x020B, {0, 0});
    add(0x020C, {h, w});
    for (const Bytes& r : records) {
        body.insert(body.end(), r.begin(), r.end());
        largest = std::max(largest, r.size() / 2);
    }
    add(0, {});
    Bytes out;
    const std::uint16_t placeable[10] = {0xCDD7, 0x9AC6, 0, 0, 0, static_cast<std::uint16_t>(w),
                                         static_cast<std::uint16_t>(h), 96, 0, 0};
    std::uint16_t checksum = 0;
    for (std::uint16_t v : placeable) {
        lwtest::PutLe16(out, v);
        checksum ^= v;
    }
    lwtest::PutLe16(out, checksum);
    for (std::uint32_t v : {1u, 9u, 0x300u})
        lwtest::PutLe16(out, v);
    lwtest::PutLe32(out, static_cast<std::uint32_t>((18 + body.size()) / 2));
    lwtest::PutLe16(out, 8);
    lwtest::PutLe32(out, static_cast<std::uint32_t>(largest));
    lwtest::PutLe16(out, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes MetaRecord(unsigned function, const std::vector<int>& params, const Bytes& data = {})
{
    Bytes r;
    lwtest::PutLe32(r, static_cast<std::uint32_t>(3 + params.size() + (data.size() + 1) / 2));
    lwtest::PutLe16(r, function);
    for (int p : params)
        lwtest::PutLe16(r, static_cast<std::uint32_t>(p) & 0xFFFF);
    r.insert(r.end(), data.begin(), data.end());
    if (data.size() % 2)
        r.push_back(0);
    return r;
}

// A 20-unit Arial font selected, then texts of 3000 letters, one a line.
Bytes MetafileText(int lines)
{
    std::vector<Bytes> records = {
        MetaRecord(0x02FB, {20, 0, 0, 0, 400, 0, 0, 0, 0, 0x7241, 0x6169, 0x006C}), MetaRecord(0x012D, {0})};
    Bytes text;
    for (int i = 0; i < 3000; ++i)
        text.push_back(static_cast<std::uint8_t>('a' + i % 26));
    for (int line = 0; line < lines; ++line) {
        Bytes data = text;
        lwtest::PutLe16(data, static_cast<std::uint32_t>(20 + 24 * line));
        lwtest::PutLe16(data, 0);
        records.push_back(MetaRecord(0x0521, {3000}, data));
    }
    return Metafile(2000, 200, records);
}

// A red brush selected, then ellipses over the whole 1000 x 1000 window.
Bytes MetafileEllipses(int count)
{
    std::vector<Bytes> records = {MetaRecord(0x02FC, {0, 0x00FF, 0, 0}), MetaRecord(0x012D, {0})};
    records.insert(records.end(), static_cast<std::size_t>(count), MetaRecord(0x0418, {1000, 1000, 0, 0}));
    return Metafile(1000, 1000, records);
}

Bytes EmfRecord(std::uint32_t type, const std::vector<std::uint32_t>& fields)
{
    Bytes out;
    lwtest::PutLe32(out, type);
    lwtest::PutLe32(out, static_cast<std::uint32_t>(8 + 4 * fields.size()));
    for (std::uint32_t f : fields)
        lwtest::PutLe32(out, f);
    return out;
}

// An enhanced metafile of 1000 x 1000 pixels: a red brush selected, then ellipses over the whole
// picture.
Bytes EnhancedMetafileEllipses(int count)
{
    Bytes body = EmfRecord(39, {1, 0, 0x0000FF, 0});
    const Bytes select = EmfRecord(37, {1});
    body.insert(body.end(), select.begin(), select.end());
    const Bytes ellipse = EmfRecord(42, {0, 0, 999, 999});
    for (int i = 0; i < count; ++i)
        body.insert(body.end(), ellipse.begin(), ellipse.end());
    const Bytes end = EmfRecord(14, {0, 16, 20});
    body.insert(body.end(), end.begin(), end.end());
    Bytes out;
    lwtest::PutLe32(out, 1);
    lwtest::PutLe32(out, 108);
    for (std::uint32_t v : {0u, 0u, 999u, 999u, 0u, 0u, 1000u * 2540 / 96, 1000u * 2540 / 96, 0x464D4520u, 0x10000u})
        lwtest::PutLe32(out, v);
    lwtest::PutLe32(out, static_cast<std::uint32_t>(108 + body.size()));
    lwtest::PutLe32(out, static_cast<std::uint32_t>(count + 4));
    lwtest::PutLe16(out, 2);
    lwtest::PutLe16(out, 0);
    for (std::uint32_t v : {0u, 0u, 0u, 1024u, 768u, 270u, 203u, 0u, 0u, 0u, 270000u, 203000u})
        lwtest::PutLe32(out, v);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// An enhanced metafile of 2000 x 200 pixels: a 20-pixel Arial font, then lines of 3000 letters
// each with their advances.
Bytes EnhancedMetafileText(int lines)
{
    Bytes body;
    Bytes font;
    for (std::uint32_t v : {1u, static_cast<std::uint32_t>(-20), 0u, 0u, 0u, 400u, 0u, 0u})
        lwtest::PutLe32(font, v);
    const char* face = "Arial";
    for (int i = 0; i < 32; ++i)
        lwtest::PutLe16(font, i < 5 ? static_cast<std::uint32_t>(face[i]) : 0);
    Bytes create;
    lwtest::PutLe32(create, 82);
    lwtest::PutLe32(create, static_cast<std::uint32_t>(8 + font.size()));
    create.insert(create.end(), font.begin(), font.end());
    body.insert(body.end(), create.begin(), create.end());
    const Bytes select = EmfRecord(37, {1});
    body.insert(body.end(), select.begin(), select.end());
    const std::uint32_t chars = 3000;
    for (int line = 0; line < lines; ++line) {
        Bytes r;
        const std::uint32_t size = 76 + 2 * chars + 4 * chars;
        lwtest::PutLe32(r, 84);
        lwtest::PutLe32(r, size);
        for (std::uint32_t v : {0u, 0u, 2000u, 200u, 1u, 0u, 0u})
            lwtest::PutLe32(r, v);
        for (std::uint32_t v : {0u, static_cast<std::uint32_t>(20 + 24 * line), chars, 76u, 0u, 0u, 0u, 0u, 0u,
                                76u + 2 * chars})
            lwtest::PutLe32(r, v);
        for (std::uint32_t i = 0; i < chars; ++i)
            lwtest::PutLe16(r, 'a' + i % 26);
        for (std::uint32_t i = 0; i < chars; ++i)
            lwtest::PutLe32(r, 10);
        body.insert(body.end(), r.begin(), r.end());
    }
    const Bytes end = EmfRecord(14, {0, 16, 20});
    body.insert(body.end(), end.begin(), end.end());
    Bytes out;
    lwtest::PutLe32(out, 1);
    lwtest::PutLe32(out, 108);
    for (std::uint32_t v : {0u, 0u, 1999u, 199u, 0u, 0u, 2000u * 2540 / 96, 200u * 2540 / 96, 0x464D4520u, 0x10000u})
        lwtest::PutLe32(out, v);
    lwtest::PutLe32(out, static_cast<std::uint32_t>(108 + body.size()));
    lwtest::PutLe32(out, static_cast<std::uint32_t>(lines + 4));
    lwtest::PutLe16(out, 2);
    lwtest::PutLe16(out, 0);
    for (std::uint32_t v : {0u, 0u, 0u, 1024u, 768u, 270u, 203u, 0u, 0u, 0u, 270000u, 203000u})
        lwtest::PutLe32(out, v);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A 4 x 4 BMP of 8-bit run-length data: 4 MB of runs of 255 pixels, all in the first row.
Bytes RunLengthBmp()
{
    Bytes data;
    for (int i = 0; i < (2 << 20); ++i) {
        data.push_back(255);
        data.push_back(1);
    }
    data.push_back(0);
    data.push_back(1);
    Bytes out = {'B', 'M'};
    const std::uint32_t offset = 14 + 40 + 256 * 4;
    lwtest::PutLe32(out, static_cast<std::uint32_t>(offset + data.size()));
    lwtest::PutLe32(out, 0);
    lwtest::PutLe32(out, offset);
    for (std::uint32_t v : {40u, 4u, 4u})
        lwtest::PutLe32(out, v);
    lwtest::PutLe16(out, 1);
    lwtest::PutLe16(out, 8);
    for (std::uint32_t v : {1u, static_cast<std::uint32_t>(data.size()), 2835u, 2835u, 256u, 0u})
        lwtest::PutLe32(out, v);
    for (std::uint32_t i = 0; i < 256; ++i)
        lwtest::PutLe32(out, i * 0x010101u);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Writes every file through write(name, bytes).
template <class Write>
void WriteFiles(Write write)
{
    const Bytes png = LyingPng(16384, 33 << 20);
    write("png-entry.ico", IconAtOnePng(png, 1));
    write("png-20-entries.ico", IconAtOnePng(png, 20));
    write("png-200-entries.ico", IconAtOnePng(png, 200));
    write("png5000-200-entries.ico", IconAtOnePng(LyingPng(5000, 3 << 20), 200));
    write("png-200-headers.ico", IconOfManyHeaders());
    write("text-3000.wmf", MetafileText(1));
    write("text-8x3000.wmf", MetafileText(8));
    write("ellipses-20000.wmf", MetafileEllipses(20000));
    write("text-8x3000.emf", EnhancedMetafileText(8));
    write("ellipses-20000.emf", EnhancedMetafileEllipses(20000));
    write("ellipses-200000.emf", EnhancedMetafileEllipses(200000));
    write("rle8-runs.bmp", RunLengthBmp());
}

void WriteHostFile(const std::string& path, const Bytes& bytes)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
        std::abort();
}

struct Files {
    bench::TempFolder folder{"hostilekit"};

    Files()
    {
        WriteFiles([this](const char* name, const Bytes& bytes) { WriteHostFile(folder.HostFile(name), bytes); });
    }
};

Files& TheFiles()
{
    static Files files;
    return files;
}

// The work counts of one read (the last of the runs), as counters of the benchmark.
class WorkCounts {
public:
    void Start()
    {
        for (int k = 0; k < readwork::KindCount; ++k)
            m_before[k] = readwork::Total(static_cast<readwork::Kind>(k));
    }
    void Report(benchmark::State& state) const
    {
        const auto delta = [this](readwork::Kind kind) {
            return static_cast<double>(readwork::Total(kind) - m_before[kind]);
        };
        state.counters["shapes"] = delta(readwork::MetafileShapes);
        state.counters["left out"] = delta(readwork::MetafileShapesLeftOut);
        state.counters["chars laid out"] = delta(readwork::MetafileCharactersLaidOut);
        state.counters["chars drawn"] = delta(readwork::MetafileCharactersDrawn);
        state.counters["png rows"] = delta(readwork::PngEntryRows);
        state.counters["run pixels"] = delta(readwork::RunPixels);
    }

private:
    std::uint64_t m_before[readwork::KindCount] = {};
};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The browser's thumbnail of the file: its header, then its reduced copy.
void BM_Thumbnail(benchmark::State& state, const char* name)
{
    Files& files = TheFiles();
    LoaderSrv service;
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(kThumbSide) * kThumbSide);
    double total = 0;
    int runs = 0;
    bool shown = false;
    WorkCounts work;
    for (auto _ : state) {
        work.Start();
        const auto t0 = std::chrono::steady_clock::now();
        Thumbnail info;
        if (service.LoadThumbnail(files.folder.File(name), info, false, GSize(0, 0), nullptr))
            shown = service.LoadThumbnail(files.folder.File(name), info, true, GSize(kThumbSide, kThumbSide),
                                          buffer.data());
        total += Seconds(t0);
        ++runs;
    }
    bench::OurSeconds()[std::string("thumbnail ") + name] = total / runs;
    state.counters["shown"] = shown ? 1 : 0;
    work.Report(state);
}

// Opening the file into a picture.
void BM_Open(benchmark::State& state, const char* name)
{
    Files& files = TheFiles();
    LoaderSrv service;
    double total = 0;
    int runs = 0;
    bool opened = false;
    WorkCounts work;
    for (auto _ : state) {
        work.Start();
        const auto t0 = std::chrono::steady_clock::now();
        std::unique_ptr<LW::Picture> picture;
        opened = service.Load(files.folder.File(name), picture, 0, false, false, nullptr) == LoaderSrv::Loaded;
        picture.reset();
        total += Seconds(t0);
        ++runs;
    }
    bench::OurSeconds()[std::string("open ") + name] = total / runs;
    state.counters["opened"] = opened ? 1 : 0;
    work.Report(state);
}

// An outside tool converting the file to an anymap, beside our open of it.
void BM_ToolOpen(benchmark::State& state, const char* name, std::vector<std::string> command)
{
    Files& files = TheFiles();
    if (!bench::HaveTool(command.front().c_str())) {
        state.SkipWithError("tool not installed");
        return;
    }
    for (std::string& a : command)
        if (a == "@")
            a = files.folder.HostFile(name);
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        bench::RunTool(command);
        total += Seconds(t0);
        ++runs;
    }
    bench::ReportRatio(state, std::string("open ") + name, total / runs, 1);
}

const char* const kFiles[] = {"png-entry.ico",  "png-20-entries.ico", "png-200-entries.ico", "png5000-200-entries.ico",
                              "png-200-headers.ico", "text-3000.wmf",  "text-8x3000.wmf",     "ellipses-20000.wmf",
                              "ellipses-20000.emf",  "ellipses-200000.emf", "text-8x3000.emf",   "rle8-runs.bmp"};

const int kRegistered = [] {
    for (const char* name : kFiles) {
        benchmark::RegisterBenchmark((std::string("BM_Thumbnail/") + name).c_str(), BM_Thumbnail, name)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
        benchmark::RegisterBenchmark((std::string("BM_Open/") + name).c_str(), BM_Open, name)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    }
    benchmark::RegisterBenchmark("BM_ToolOpen/convert/rle8-runs.bmp", BM_ToolOpen, "rle8-runs.bmp",
                                 std::vector<std::string>{"/usr/bin/convert", "@", "ppm:/dev/null"})
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark("BM_ToolOpen/wmf2gd/ellipses-20000.wmf", BM_ToolOpen, "ellipses-20000.wmf",
                                 std::vector<std::string>{"/usr/bin/wmf2gd", "-o", "/dev/null", "@"})
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--write-files") {
        WriteFiles([&](const char* name, const Bytes& bytes) { WriteHostFile(std::string(argv[2]) + "/" + name, bytes); });
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--read-once") {
        LoaderSrv service;
        const GFileName file(lwplatform::FromHostPath(argv[3]).c_str());
        const auto t0 = std::chrono::steady_clock::now();
        bool done = false;
        if (std::string(argv[2]) == "thumbnail") {
            std::vector<std::uint32_t> buffer(static_cast<std::size_t>(kThumbSide) * kThumbSide);
            Thumbnail info;
            done = service.LoadThumbnail(file, info, false, GSize(0, 0), nullptr)
                   && service.LoadThumbnail(file, info, true, GSize(kThumbSide, kThumbSide), buffer.data());
        } else {
            std::unique_ptr<LW::Picture> picture;
            done = service.Load(file, picture, 0, false, false, nullptr) == LoaderSrv::Loaded;
        }
        std::printf("%s %s: %s in %.3f s\n", argv[2], argv[3], done ? "read" : "refused", Seconds(t0));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
