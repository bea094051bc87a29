// Full repaint of the colour wheel (256 x 256) and of the ring with square (512 x 512), each
// invalidated and painted in a headless window; goal: under 16 ms each. The peer fills a QImage of
// the same size pixel by pixel through Qt's own HSV conversion (QColor::fromHsvF), the plain way
// to draw such a surface on the toolkit underneath.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "kit/ColorPickers.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinWindowHost.h"

#include <QColor>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

struct Window {
    Window()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        lwplatform::test::ResetWindowSystem();
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 600, 600);
        form->Show();
    }
    std::unique_ptr<TForm> form;
};

Window& TheWindow()
{
    static Window window;
    return window;
}

template <class Picker>
void Repaint(benchmark::State& state, int size)
{
    Window& window = TheWindow();
    Picker picker(nullptr);
    picker.SetBounds(0, 0, size, size);
    picker.SetParent(window.form.get());
    lwplatform::PaintPendingWindows();
    for (auto _ : state) {
        picker.Invalidate();
        lwplatform::PaintPendingWindows();
    }
    picker.SetParent(nullptr);
}

void BM_WheelRepaint256(benchmark::State& state)
{
    Repaint<TColorWheel>(state, 256);
}
BENCHMARK(BM_WheelRepaint256)->Unit(benchmark::kMillisecond);

void BM_CombinationRepaint512(benchmark::State& state)
{
    Repaint<TColorCombination>(state, 512);
}
BENCHMARK(BM_CombinationRepaint512)->Unit(benchmark::kMillisecond);

void BM_PeerQtHsvFill256(benchmark::State& state)
{
    QImage image(256, 256, QImage::Format_RGB32);
    for (auto _ : state) {
        for (int y = 0; y < 256; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < 256; ++x) {
                const double dx = x - 128, dy = y - 128, d = std::sqrt(dx * dx + dy * dy);
                const double hue = std::fmod(std::atan2(dy, dx) / (2 * M_PI) + 1, 1);
                row[x] = d > 125 ? 0xFFD4D0C8u : QColor::fromHsvF(hue, std::min(1.0, d / 125), 1).rgb();
            }
        }
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_PeerQtHsvFill256)->Unit(benchmark::kMillisecond);

} // namespace
