// The effect preview box's latency: from a parameter change of a point effect (brightness and
// contrast) to the updated after view shown on the GUI thread, for an 800 x 600 view of an
// 800 x 600 picture at 1:1 (goal: under 33 ms, two frames at 60 Hz). The time covers the request,
// the worker's pass (the effect over the rows shown, the mix with the source, the drawing through
// the display tables over the checkerboard), the hand-over to the GUI thread and the painting of
// the after view. Beside it, OpenCV
// does the same pixel work on the same picture in the same run (the effect's table and the
// display tables as two LUTs); ours/peer below 1 means we are faster.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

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

constexpr int kW = 800;
constexpr int kH = 600;

const std::vector<std::uint32_t>& Input()
{
    static const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kW, kH);
    return pixels;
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
    const PixMapARGB32 source(Input().data(), kW, kH);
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
        state.SkipWithError("the view is not 800 x 600 at 1:1");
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
    if (state.iterations() > 0)
        bench::OurSeconds()["preview"] = spent.count() / static_cast<double>(state.iterations());
    delete box;
}

#ifdef LW_HAVE_OPENCV
void BM_OpenCVSamePixelWork(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat src(kH, kW, CV_8UC4, const_cast<std::uint32_t*>(Input().data()));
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
        bench::ReportRatio(state, "preview", spent.count() / static_cast<double>(state.iterations()), 1);
}
#endif

} // namespace

BENCHMARK(BM_PreviewLatency)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef LW_HAVE_OPENCV
BENCHMARK(BM_OpenCVSamePixelWork)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
