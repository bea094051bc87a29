// Text layer rendering (TextObject::Render) of a text about 2000 x 400 pixels: with a bevel of
// width 4 and of width 32, and with a drop shadow of softness 100. Beside it ImageMagick does the
// nearest work it offers on a text of the same size: drawing the text, then for the bevel a blur of
// the bevel's width and a shade (its lit relief), for the shadow a blur of radius 100 (sigma
// (2R+1)/6.6). Each runs on one thread and then on all cores; the peer reports ours/peer (below 1:
// we are faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

#include "bench/BenchSupport.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "document/TextObject.h"
#include "platform/win32/WinGdi.h"

#ifdef LW_HAVE_MAGICK
#include <Magick++.h>
#endif

namespace {

using bench::OurSeconds;
using bench::ReportRatio;
using bench::ThreadsOf;

// One line of DejaVu Sans at this size is about 2000 x 400 pixels.
constexpr const char* kText = "Lumidarwell";
constexpr int kPoints = 250;

enum Case { Bevel4 = 0, Bevel32 = 1, Shadow100 = 2 };

LW::TextStyle StyleFor(int which)
{
    LW::TextStyle style;
    style.textColor = 0x00C08040;
    if (which == Shadow100) {
        style.shadowOn = 1;
        style.shadowDistance = 10;
        style.shadowDirection = 135;
        style.shadowSoftness = 100;
        style.shadowTransparency = 30;
        return style;
    }
    style.bevelOn = 1;
    style.bevelWidth = which == Bevel4 ? 4 : 32;
    style.bevelProfile = 3;
    style.bevelDirection = 315;
    style.bevelInclination = 30;
    style.bevelDepth = 60;
    style.bevelGloss = 100;
    return style;
}

// The size of our rendered text per case, so the peer works on a canvas of the same size.
std::map<int, GSize>& OurSizes()
{
    static std::map<int, GSize> sizes;
    return sizes;
}

std::string Key(int which, int threads)
{
    return std::to_string(which) + "/" + std::to_string(threads);
}

void BM_TextRender(benchmark::State& state)
{
    lwplatform::EnsureGuiApplication();
    const int which = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    SetPixelThreadCount(threads);
    const LW::TextStyle style = StyleFor(which);
    LW::TextObject object(&style, kText, "Arial", kPoints, GPoint(0, 0), nullptr);
    object.Render(); // warm the glyph cache
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        object.Render();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    OurSeconds()[Key(which, threads)] = total / runs;
    OurSizes()[which] = object.GetSize();
    state.counters["width"] = object.GetWidth();
    state.counters["height"] = object.GetHeight();
    state.counters["threads"] = threads;
    SetPixelThreadCount(0);
}

#ifdef LW_HAVE_MAGICK
void BM_Magick_Text(benchmark::State& state)
{
    static const bool initialised = [] {
        Magick::InitializeMagick(nullptr);
        return true;
    }();
    (void)initialised;
    const int which = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    Magick::ResourceLimits::thread(threads);
    const double radius = which == Shadow100 ? 100 : which == Bevel4 ? 4 : 32;
    const double sigma = (2 * radius + 1) / 6.6;
    const auto size = OurSizes().find(which);
    const GSize canvas = size != OurSizes().end() ? size->second : GSize(2000, 400);
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Magick::Image image(Magick::Geometry(canvas.cx, canvas.cy), Magick::Color("white"));
        image.font("DejaVu-Sans");
        image.fontPointsize(kPoints * 96.0 / 72.0); // pixels at its 72 dots per inch
        image.fillColor("black");
        image.annotate(kText, Magick::NorthWestGravity);
        image.blur(radius, sigma);
        if (which != Shadow100)
            image.shade(315, 30, true);
        benchmark::DoNotOptimize(image.columns());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    ReportRatio(state, Key(which, threads), total / runs, threads);
}
#endif

void Cases(benchmark::internal::Benchmark* b)
{
    for (int threads : {1, 0}) // 0: all cores
        for (int which : {Bevel4, Bevel32, Shadow100})
            b->Args({which, threads});
}

} // namespace

BENCHMARK(BM_TextRender)->Apply(Cases)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
#ifdef LW_HAVE_MAGICK
BENCHMARK(BM_Magick_Text)->Apply(Cases)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#endif
