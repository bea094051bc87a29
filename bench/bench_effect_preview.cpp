// The fast-preview window's latency: from a panel edit of the effect copy to the updated after
// view shown on the GUI thread, for an 800 x 600 view of a 12 MP layer (4000 x 3000), through the
// preview's effect provider and the effect's own panel (its slider's handler stores the value
// through the effect's setter). Measured at 1:1 (zoom step 15) and at the step that shows the
// whole layer, where the box computes each shown source row whole (about 2.4 MP). Effects:
// brightness/contrast (a table per channel) and hue/saturation/brightness (floating point per
// pixel). Goal: under 33 ms. Beside it, OpenCV does comparable pixel work over the same number of
// source pixels (a LUT, or an HSV round trip), on one thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "controls/PreviewBoxEx3.h"
#include "document/PixMapARGB32.h"
#include "effects/FxBrightContrast.h"
#include "effects/FxHSB.h"
#include "effectpanels/ColorAdjustPanels.h"
#include "effectpanels/EffectProvider.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"

#ifdef LW_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kLayerW = 4000;
constexpr int kLayerH = 3000;
constexpr int kViewW = 800;
constexpr int kViewH = 600;

const PixMapARGB32& Layer()
{
    static const PixMapARGB32 layer = [] {
        const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kLayerW, kLayerH);
        return PixMapARGB32(pixels.data(), kLayerW, kLayerH);
    }();
    return layer;
}

void PumpUntilPreviewShown(TPreviewBoxEx3& box, TForm& form)
{
    MSG msg;
    while (!box.RenderIdle() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    form.Update();
}

// kind 0: brightness/contrast, 1: hue/saturation/brightness; fitted: the whole layer in view.
void BM_PanelEditToAfterView(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const bool hsb = state.range(0) == 1;
    const bool fitted = state.range(1) == 1;
    RegisterEffectPanels();
    std::unique_ptr<InternEffect> effect;
    TTrackBar* bar = nullptr;
    if (hsb) {
        auto* fx = new FxHSB();
        effect.reset(fx);
        bar = dynamic_cast<TFxHSBDlg*>(fx->GetPanel())->channels[0].bar;
    } else {
        auto* fx = new FxBrightContrast();
        effect.reset(fx);
        bar = dynamic_cast<TFxBrightContrastDlg*>(fx->GetPanel())->BrightBar;
    }
    EffectProvider provider(*effect);
    TPreviewBoxEx3::SetSinglePreview(true);
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, kViewW + 60, kViewH + 80);
    form->Show();
    auto* box = new TPreviewBoxEx3(form.get());
    box->SetParent(form.get());
    const GRect view = fitted ? GRect(0, 0, kLayerW - 1, kLayerH - 1) : GRect(0, 0, kViewW - 1, kViewH - 1);
    box->SetEffectPreview(view, &Layer(), nullptr, 0, 0, &provider, kViewW + 40, kViewH + 50, 0, 0);
    PumpUntilPreviewShown(*box, *form);
    if (!fitted && box->Zoom() != 15) {
        state.SkipWithError("the view is not at 1:1");
        return;
    }
    state.counters["zoom_step"] = box->Zoom();
    int value = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        value = (value + 7) % 100;
        bar->SetPosition(value + 1);
        box->RequestRender();
        PumpUntilPreviewShown(*box, *form);
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    if (state.iterations() > 0)
        bench::OurSeconds()[std::string(hsb ? "hsb" : "bc") + (fitted ? "_fit" : "_1to1")] =
            spent.count() / static_cast<double>(state.iterations());
    delete box;
    effect.reset();
    UnregisterEffectPanels();
}

#ifdef LW_HAVE_OPENCV
// The same number of source pixels as the box computes: 800 x 600 at 1:1, 4000 x 600 fitted.
void BM_OpenCVComparableWork(benchmark::State& state)
{
    cv::setNumThreads(1);
    const bool hsb = state.range(0) == 1;
    const bool fitted = state.range(1) == 1;
    const int w = fitted ? kLayerW : kViewW;
    const cv::Mat src(kViewH, w, CV_8UC4, const_cast<std::uint32_t*>(Layer().GetBits()), kLayerW * 4);
    cv::Mat bgr, hsv, out;
    std::uint8_t table[256];
    BrightContrastParams p;
    p.brightness = 21;
    FxBrightContrast::BuildTable(p, table);
    const cv::Mat lut(1, 256, CV_8U, table);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (hsb) {
            cv::cvtColor(src, bgr, cv::COLOR_BGRA2BGR);
            bgr.convertTo(bgr, CV_32FC3, 1.0 / 255);
            cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
            cv::cvtColor(hsv, out, cv::COLOR_HSV2BGR);
        } else {
            cv::LUT(src, lut, out);
        }
        benchmark::DoNotOptimize(out.data);
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    if (state.iterations() > 0)
        bench::ReportRatio(state, std::string(hsb ? "hsb" : "bc") + (fitted ? "_fit" : "_1to1"),
                           spent.count() / static_cast<double>(state.iterations()), 1);
}
#endif

} // namespace

BENCHMARK(BM_PanelEditToAfterView)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"hsb", "fitted"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#ifdef LW_HAVE_OPENCV
BENCHMARK(BM_OpenCVComparableWork)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"hsb", "fitted"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif
