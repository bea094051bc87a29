// The image selector's recursive name search over a generated tree of 100,000 files in 1,111
// folders of three levels, 900 of them small pictures whose names hold the typed word (below the
// 1,000 at which the search stops, so the walk covers the whole tree), beside
// `find <tree> -iname '*urlaub*'` over the same tree. The search's time is the walk plus the
// header reads of its hits; the header reads are timed on their own (the hits added to a fresh
// list), and the walk is the difference. Goal: the walk within 2x of find.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "browser/FileListView.h"
#include "browser/ImageSelector.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "platform/win32/WinWindowHost.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

constexpr int kSearchFanOut = 10;       // folders per folder, three levels
constexpr int kSearchFilesPerLeaf = 100; // 1,000 leaves
constexpr int kSearchPictures = 900;

struct ImageSearchBench {
    ImageSearchBench() : tree("imagesearch")
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        lwplatform::test::ResetWindowSystem();
        SetCurrentLoaderSrv(&service);
        // One small picture, copied for every hit.
        const std::string seed = tree.HostFile("seed.bmp");
        {
            LW::Picture picture(GSize(16, 12));
            const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(16, 12);
            std::memcpy(picture.GetBackground()->GetPixMap()->GetBits(), pixels.data(), pixels.size() * 4);
            if (service.Save(tree.File("seed.bmp"), picture, ImageFormatBMP, nullptr) != 0)
                std::abort();
        }
        root = tree.Host() + "/root";
        int leaf = 0;
        int pictures = 0;
        for (int a = 0; a < kSearchFanOut; ++a)
            for (int b = 0; b < kSearchFanOut; ++b)
                for (int c = 0; c < kSearchFanOut; ++c, ++leaf) {
                    const std::string dir = root + "/d" + std::to_string(a) + "/e" + std::to_string(b) + "/f" +
                                            std::to_string(c);
                    std::filesystem::create_directories(dir);
                    for (int i = 0; i < kSearchFilesPerLeaf; ++i) {
                        // Nine pictures in each of the first hundred leaves: 900 in all.
                        if (i < 9 && leaf < kSearchPictures / 9) {
                            const std::string name = dir + "/Urlaub" + std::to_string(leaf) + "_" + std::to_string(i) + ".bmp";
                            std::filesystem::copy_file(seed, name);
                            hits.push_back(lwplatform::FromHostPath(name));
                            ++pictures;
                        } else {
                            std::ofstream(dir + "/doc" + std::to_string(i) + ".txt") << i;
                        }
                    }
                }
        std::filesystem::remove(seed);
        if (pictures != kSearchPictures)
            std::abort();
        windowsRoot = lwplatform::FromHostPath(root);
    }
    ~ImageSearchBench() { SetCurrentLoaderSrv(nullptr); }

    LoaderSrv service;
    bench::TempFolder tree;
    std::string root;
    std::string windowsRoot;
    std::vector<std::string> hits;
};

ImageSearchBench& SearchBench()
{
    static ImageSearchBench bench;
    return bench;
}

double g_searchSeconds = 0;
double g_headerSeconds = 0;

void BM_SelectorSearch100000(benchmark::State& state)
{
    ImageSearchBench& b = SearchBench();
    TImageSelector selector(nullptr, "", {});
    int found = 0;
    const double seconds = bench::MeanRunSeconds(state, [&] {
        selector.DirView->Clear();
        selector.DirView->SetUseAlbum(true);
        selector.DirView->BeginUpdate();
        selector.SearchFolder("*urlaub*", b.windowsRoot, true);
        selector.DirView->EndUpdate();
        found = selector.DirView->Items()->Count();
    });
    if (found != kSearchPictures)
        state.SkipWithError("the search did not find every picture");
    g_searchSeconds = seconds;
    state.counters["found"] = found;
}
BENCHMARK(BM_SelectorSearch100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The header reads of the hits alone: each hit added to a fresh list as the search adds it.
void BM_SelectorHitHeaders(benchmark::State& state)
{
    ImageSearchBench& b = SearchBench();
    TImageSelector selector(nullptr, "", {});
    const double seconds = bench::MeanRunSeconds(state, [&] {
        selector.DirView->Clear();
        selector.DirView->SetUseAlbum(true);
        selector.DirView->BeginUpdate();
        for (const std::string& hit : b.hits)
            selector.DirView->AddFilteredFile(hit);
        selector.DirView->EndUpdate();
    });
    g_headerSeconds = seconds;
    const double walk = g_searchSeconds - g_headerSeconds;
    bench::OurSeconds()["walk"] = walk;
    state.counters["walk_ms"] = walk * 1000;
}
BENCHMARK(BM_SelectorHitHeaders)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_PeerFindIname(benchmark::State& state)
{
    ImageSearchBench& b = SearchBench();
    const double seconds =
        bench::MeanRunSeconds(state, [&] { bench::RunTool({"/usr/bin/find", b.root, "-iname", "*urlaub*"}); });
    bench::ReportRatio(state, "walk", seconds, 1);
}
BENCHMARK(BM_PeerFindIname)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
