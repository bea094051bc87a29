// One read of the worst member of each family of small files that declare far more than their
// bytes hold (tests/imageio/DeclaredSizeFiles.h), on the program's two roads: an open as File >
// Open calls the load service (header, picture, pixels, EXIF), and the browser's three reads of a
// file (header, a reduced copy into 160 x 120, the EXIF summary).
// For one read's CPU time and peak memory under /usr/bin/time -v: "--write-files FOLDER" writes
// the files, "--read-once open|browser FILE" reads one (host path) and prints what came of it.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "document/Picture.h"
#include "document/Thumbnail.h"
#include "imageio/ExifTags.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GFileStream.h"
#include "platform/win32/WinPath.h"
#include "tests/imageio/DeclaredSizeFiles.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kBoxWidth = 160;
constexpr int kBoxHeight = 120;

void WriteMember(const std::string& path, const declared::Bytes& bytes)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
        std::abort();
}

// The open as File > Open does it: Loaded or why not.
std::string Open(LoaderSrv& service, const GFileName& file)
{
    std::unique_ptr<LW::Picture> picture;
    const std::uint8_t result = service.Load(file, picture, 0, true, false, nullptr);
    if (result != LoaderSrv::Loaded)
        return "refused (status " + std::to_string(service.GetLastLoadReport().status) + ")";
    return "opened " + std::to_string(picture->GetWidth()) + " x " + std::to_string(picture->GetHeight()) + ", "
           + std::to_string(picture->GetLayerCount()) + " layers"
           + (service.GetLastLoadReport().defect.damaged ? ", damaged" : "");
}

// The browser's reads of a file: header, reduced copy, EXIF summary.
std::string Browse(LoaderSrv& service, const GFileName& file)
{
    Thumbnail info;
    const bool header = service.LoadThumbnail(file, info, false, GSize(0, 0), nullptr);
    std::vector<std::uint32_t> box(static_cast<std::size_t>(kBoxWidth) * kBoxHeight);
    Thumbnail copy;
    const bool reduced = header && service.LoadThumbnail(file, copy, true, GSize(kBoxWidth, kBoxHeight), box.data());
    if (std::unique_ptr<GFileStream> stream = OpenFileStream(file, 0, 0)) {
        ExifTags tags;
        tags.Read(*stream);
    }
    return std::string(header ? "header " + std::to_string(info.width) + " x " + std::to_string(info.height) : "no header")
           + (reduced ? ", copy " + std::to_string(copy.previewWidth) + " x " + std::to_string(copy.previewHeight)
                      : ", no copy");
}

struct Members {
    bench::TempFolder folder{"declared"};
    LoaderSrv service;
    std::vector<declared::Member> members = declared::WorstMembers();

    Members()
    {
        for (const declared::Member& m : members)
            WriteMember(folder.HostFile(m.name), m.bytes);
    }
};

Members& TheMembers()
{
    static Members members;
    return members;
}

void BM_Open(benchmark::State& state)
{
    Members& in = TheMembers();
    const declared::Member& m = in.members[static_cast<std::size_t>(state.range(0))];
    std::string what;
    for (auto _ : state)
        what = Open(in.service, in.folder.File(m.name.c_str()));
    state.SetLabel(m.family + ": " + what);
}

void BM_Browse(benchmark::State& state)
{
    Members& in = TheMembers();
    const declared::Member& m = in.members[static_cast<std::size_t>(state.range(0))];
    std::string what;
    for (auto _ : state)
        what = Browse(in.service, in.folder.File(m.name.c_str()));
    state.SetLabel(m.family + ": " + what);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--write-files") {
        for (const declared::Member& m : declared::WorstMembers())
            WriteMember(std::string(argv[2]) + "/" + m.name, m.bytes);
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--read-once") {
        // "none" starts the service and reads nothing: what every read's figures include.
        LoaderSrv service;
        const GFileName file(lwplatform::FromHostPath(argv[3]).c_str());
        const std::string road = argv[2];
        const std::string what = road == "open" ? Open(service, file) : road == "browser" ? Browse(service, file) : "";
        std::printf("%s %s: %s\n", argv[2], argv[3], what.c_str());
        return 0;
    }
    const auto count = static_cast<std::int64_t>(TheMembers().members.size());
    benchmark::RegisterBenchmark("BM_Open", BM_Open)->DenseRange(0, count - 1)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_Browse", BM_Browse)->DenseRange(0, count - 1)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
