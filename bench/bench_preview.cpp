// The effect preview box's latency: from a parameter change of a point effect (brightness and
// contrast) to the updated after view shown on the GUI thread, at 1:1 for an 800 x 600 view of an
// 800 x 600 picture (goal: under 33 ms, two frames at 60 Hz) and for a 1920 x 1080 view of a
// 1920 x 1080 picture (goal: 60 frames a second, under 16.7 ms; the counter "fps" gives the
// frames a second the loop of changes reaches). The time covers the request,
// the worker's pass (the effect over the rows shown, the mix with the source, the drawing through
// the display tables over the checkerboard), the hand-over to the GUI thread and the painting of
// the after view. Beside it, OpenCV
// does the same pixel work on the same picture in the same run (the effect's table and the
// display tables as two LUTs); ours/peer below 1 means we are faster.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "controls/PreviewBoxEx3.h"
#include "document/PixMapARGB32.h"
#include "effects/FxBrightContrast.h"
#include "libs/GCL/GParamSet.h"
#include "platform/vcl/Forms.h"

#ifdef LW_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

// The view sizes measured, by the benchmarks' argument.
constexpr int kSizes[][2] = {{800, 600}, {1920, 1080}};

const std::vector<std::uint32_t>& Input(int size)
{
    static const std::vector<std::uint32_t> small = bench::PhotoLikePixels(kSizes[0][0], kSizes[0][1]);
    static const std::vector<std::uint32_t> large = bench::PhotoLikePixels(kSizes[1][0], kSizes[1][1]);
    return size == 0 ? small : large;
}

std::string KeyOfSize(int size)
{
    return "preview/" + std::to_string(kSizes[size][0]) + "x" + std::to_string(kSizes[size][1]);
}

// The preview's effect source over one effect.
class EffectSource : public EffectCallbackProvider {
public:
    explicit EffectSource(LW::Effect& effect) : m_effect(effect) {}
    bool Render(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override
    {
        return m_effect.Apply(rect, dst, src, mask);
    }
    EffectEnv& GetEnv() override { return m_effect.GetEnv(); }

private:
    LW::Effect& m_effect;
};

void SetBrightness(FxBrightContrast& effect, int brightness)
{
    GParamSet set;
    effect.GetParams(set);
    set.SetInt("Brightness", brightness);
    effect.SetParams(set);
}

// Waits in the message loop until the worker's result has been taken over, then paints it.
void PumpUntilShown(TPreviewBoxEx3& box, TForm& form)
{
    MSG msg;
    while (!box.RenderIdle() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    form.Update();
}

void BM_PreviewLatency(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int size = static_cast<int>(state.range(0));
    const int kW = kSizes[size][0];
    const int kH = kSizes[size][1];
    const PixMapARGB32 source(Input(size).data(), kW, kH);
    FxBrightContrast effect;
    EffectSource provider(effect);
    TPreviewBoxEx3::SetSinglePreview(true);
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, kW + 60, kH + 80);
    form->Show();
    auto* box = new TPreviewBoxEx3(form.get());
    box->SetParent(form.get());
    // Single view: the view is 40 pixels narrower and 50 lower than the box.
    box->SetEffectPreview(GRect(0, 0, kW - 1, kH - 1), &source, nullptr, 0, 0, &provider, kW + 40, kH + 50, 0, 0);
    PumpUntilShown(*box, *form);
    if (box->ViewWidth() != kW || box->ViewHeight() != kH || box->Zoom() != 15) {
        state.SkipWithError("the view is not the picture's size at 1:1");
        return;
    }
    int brightness = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        brightness = (brightness + 7) % 100;
        SetBrightness(effect, brightness);
        box->RequestRender();
        PumpUntilShown(*box, *form);
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    if (state.iterations() > 0) {
        const double frame = spent.count() / static_cast<double>(state.iterations());
        bench::OurSeconds()[KeyOfSize(size)] = frame;
        state.counters["fps"] = 1 / frame;
    }
    delete box;
}

#ifdef LW_HAVE_OPENCV
void BM_OpenCVSamePixelWork(benchmark::State& state)
{
    cv::setNumThreads(1);
    const int size = static_cast<int>(state.range(0));
    const int kW = kSizes[size][0];
    const int kH = kSizes[size][1];
    const cv::Mat src(kH, kW, CV_8UC4, const_cast<std::uint32_t*>(Input(size).data()));
    cv::Mat effect(kH, kW, CV_8UC4), shown(kH, kW, CV_8UC4);
    std::uint8_t table[256];
    BrightContrastParams p;
    p.brightness = 21;
    FxBrightContrast::BuildTable(p, table);
    const cv::Mat lut(1, 256, CV_8U, table);
    cv::Mat identity(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i)
        identity.at<std::uint8_t>(i) = static_cast<std::uint8_t>(i);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        cv::LUT(src, lut, effect);
        cv::LUT(effect, identity, shown);
        benchmark::DoNotOptimize(shown.data);
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    if (state.iterations() > 0)
        bench::ReportRatio(state, KeyOfSize(size), spent.count() / static_cast<double>(state.iterations()), 1);
}
#endif

} // namespace

BENCHMARK(BM_PreviewLatency)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef LW_HAVE_OPENCV
BENCHMARK(BM_OpenCVSamePixelWork)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
