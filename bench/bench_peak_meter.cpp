// The budget of the peak meter's fall-off: one timer tick of a 14-bar meter (every bar lowered by
// 5 % of the length and the strip it left invalidated, then the meter repainted as its paint
// message does) must stay well under a millisecond, so that the 80 ms tick never weighs on the GUI
// thread. No peer: no other library draws this meter.
#include <benchmark/benchmark.h>

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Controls/KVPeakMeterCtrl.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/mfc/CWnd.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinWindowHost.h"

#include <memory>

namespace {

std::unique_ptr<CKV_DIB> PeakBenchPicture(int width, int height, int shade)
{
    auto dib = std::make_unique<CKV_DIB>();
    dib->Create(width, height, 24, 0);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->RowPointer(y);
        for (int x = 0; x < width * 3; ++x)
            row[x] = static_cast<BYTE>(shade + x + y);
    }
    return dib;
}

// A 14-bar meter, 140 x 200, with peak markers and separation strips, in a window of its own.
struct PeakBenchScene {
    PeakBenchScene()
    {
        lwplatform::test::ResetWindowSystem();
        library = std::make_unique<CKVGUIUtils>();
        parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0);
        back = PeakBenchPicture(kWidth, kHeight, 20);
        lit = PeakBenchPicture(kWidth, kHeight, 120);
        meter.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, kWidth, kHeight}, &parent, 5);
        meter.Init(5, 1.0f, back.get(), lit.get(), KVP_DRAWPEAKMAX | KVP_DRAWSEPARATION, RECT{0, 0, kWidth, kHeight});
        meter.SetBars(14, 8, 2, 0, RGB(40, 40, 40));
    }
    ~PeakBenchScene()
    {
        meter.DestroyWindow();
        parent.DestroyWindow();
    }
    void Raise()
    {
        for (int i = 0; i < 14; ++i)
            meter.SetBarValue(i, 0.5f + 0.03f * static_cast<float>(i));
    }

    static constexpr int kWidth = 14 * 10, kHeight = 200;
    std::unique_ptr<CKVGUIUtils> library;
    CWnd parent;
    std::unique_ptr<CKV_DIB> back, lit;
    CKV_PeakMeterCtrl meter;
};

// The timer tick itself: every bar lowered and the strips it left invalidated.
void BM_PeakMeterFallOffTick(benchmark::State& state)
{
    PeakBenchScene scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Raise();
        ::ValidateRect(scene.meter.GetSafeHwnd(), nullptr);
        state.ResumeTiming();
        scene.meter.FallOff();
    }
}
BENCHMARK(BM_PeakMeterFallOffTick)->Unit(benchmark::kMicrosecond);

// The repaint that follows a tick: the whole meter drawn into its memory bitmap and shown.
void BM_PeakMeterRepaint(benchmark::State& state)
{
    PeakBenchScene scene;
    scene.Raise();
    HDC screen = ::GetDC(scene.meter.GetSafeHwnd());
    for (auto _ : state)
        scene.meter.PaintTo(screen);
    ::ReleaseDC(scene.meter.GetSafeHwnd(), screen);
}
BENCHMARK(BM_PeakMeterRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
