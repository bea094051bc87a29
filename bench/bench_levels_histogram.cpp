// The levels panel's histogram count: the work the panel does when the parameter window binds it
// to another layer (never per edit), on a 24 MP layer (6000 x 4000) of photo-like pixels, through
// the panel's own "shown for this layer" call. Beside it, OpenCV counts the same three channels
// of the same pixels (cv::calcHist, one channel at a time), on one thread.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "controls/Histogram.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "effects/FxLevelBalance.h"
#include "effectpanels/ColorEffectPanels.h"
#include "effectpanels/LevelsPanel.h"
#include "libs/GCL/GclInit.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"

#ifdef LW_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kLevelsBenchW = 6000;
constexpr int kLevelsBenchH = 4000;

const std::vector<std::uint32_t>& LevelsBenchPixels()
{
    static const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kLevelsBenchW, kLevelsBenchH);
    return pixels;
}

// A picture whose background layer holds the pixels.
std::unique_ptr<LW::Picture> LevelsBenchPicture(int width, int height, const std::uint32_t* pixels)
{
    auto picture = std::make_unique<LW::Picture>(GSize(width, height));
    PixMapARGB32* map = picture->GetBackground()->GetPixMap();
    std::memcpy(map->GetBits(), pixels, static_cast<std::size_t>(width) * height * 4);
    return picture;
}

// Each iteration binds the panel to the large layer after a small one: one count of 24 MP.
void BM_LevelsPanelHistogramCount(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    lwres::RegisterProgramResources();
    GclInitialize(GetModuleHandleA(nullptr));
    RegisterColorEffectPanels();
    {
        FxLevelBalance effect;
        auto* panel = dynamic_cast<TFxLevelBalanceDlg*>(effect.GetPanel());
        const std::uint32_t one = 0xFF808080u;
        auto large = LevelsBenchPicture(kLevelsBenchW, kLevelsBenchH, LevelsBenchPixels().data());
        auto small = LevelsBenchPicture(1, 1, &one);
        for (auto _ : state) {
            panel->ShownForLayer(*large->GetBackground(), nullptr);
            benchmark::DoNotOptimize(panel->Histogram->Counts()[128]);
            state.PauseTiming();
            panel->ShownForLayer(*small->GetBackground(), nullptr);
            state.ResumeTiming();
        }
        state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kLevelsBenchW) * kLevelsBenchH / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
    }
    UnregisterColorEffectPanels();
}
BENCHMARK(BM_LevelsPanelHistogramCount)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef LW_HAVE_OPENCV
void BM_OpenCvCalcHistThreeChannels(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat image(kLevelsBenchH, kLevelsBenchW, CV_8UC4,
                        const_cast<std::uint32_t*>(LevelsBenchPixels().data()));
    const int histSize = 256;
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    cv::Mat hist;
    for (auto _ : state) {
        for (int channel = 0; channel < 3; ++channel) {
            cv::calcHist(&image, 1, &channel, cv::Mat(), hist, 1, &histSize, ranges);
            benchmark::DoNotOptimize(hist.data);
        }
    }
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kLevelsBenchW) * kLevelsBenchH / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OpenCvCalcHistThreeChannels)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace
