// The brush: the working tip's rebuild at sides 50, 200 and 300, softness 0, 50 and 100 and
// turns of 0 and 45 degrees, beside OpenCV doing the like on a mask of the same size (a linear
// resize, two Gaussian blurs of the rebuild's window and, when turned, an affine warp); and a
// 1000-point stroke of a 100-pixel soft tip with 10 dots and 10 orbits on a 4000 x 3000 layer,
// beside OpenCV adding the same working tip at the same places (a saturating add per dot for the
// coverage; with colour also a weighted blend of the colour map toward the dab colour). All on
// one thread; the peer benchmarks report ours/peer (below 1: we are faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "document/Effect.h"
#include "document/EffectHost.h"
#include "document/Object.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "libs/GCL/GParamSet.h"
#include "tools/Brush.h"

#ifdef LW_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bench::OurSeconds;
using bench::ReportRatio;

// A round mask of 64 pixels with a soft shoulder, as a delivered tip.
const std::vector<std::uint8_t>& RoundMask()
{
    static const std::vector<std::uint8_t> mask = [] {
        std::vector<std::uint8_t> m(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const double r = std::hypot(x - 31.5, y - 31.5) / 32.0;
                m[static_cast<std::size_t>(y * 64 + x)] =
                    r < 1.0 ? static_cast<std::uint8_t>(255 * std::min(1.0, (1.0 - r) * 4)) : 0;
            }
        return m;
    }();
    return mask;
}

LW::BrushParams TipBlock(int size, int soft, int rotate)
{
    LW::BrushParams p;
    p.maskSide = 64;
    p.size = size;
    p.soft = soft;
    p.rotate = rotate;
    p.pressure = 100;
    p.step = 10;
    p.dots = 1;
    return p;
}

std::string TipKey(benchmark::State& state)
{
    return std::to_string(state.range(0)) + "/" + std::to_string(state.range(1)) + "/" + std::to_string(state.range(2));
}

void BM_BrushTipRebuild(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    LW::Brush brush(TipBlock(size, static_cast<int>(state.range(1)), static_cast<int>(state.range(2))),
                    RoundMask().data(), "bench");
    const double seconds = bench::MeanRunSeconds(state, [&] { brush.RebuildTip(); });
    OurSeconds()[TipKey(state)] = seconds;
    state.counters["ms"] = seconds * 1000;
    state.counters["tipSide"] = brush.GetTipSide();
}

#ifdef LW_HAVE_OPENCV
void BM_OpenCV_TipPipeline(benchmark::State& state)
{
    cv::setNumThreads(1);
    const int size = static_cast<int>(state.range(0));
    const int soft = static_cast<int>(state.range(1));
    const int rotate = static_cast<int>(state.range(2));
    const cv::Mat mask(64, 64, CV_8UC1, const_cast<std::uint8_t*>(RoundMask().data()));
    const int taps = 2 * (soft * size / 200 + 1) + 1;
    const double sigma = taps / 6.6;
    cv::Mat scaled, blurred, turned;
    const double seconds = bench::MeanRunSeconds(state, [&] {
        cv::resize(mask, scaled, cv::Size(size, size), 0, 0, cv::INTER_LINEAR);
        if (soft > 0) {
            cv::GaussianBlur(scaled, blurred, cv::Size(taps, taps), sigma, sigma, cv::BORDER_CONSTANT);
            cv::GaussianBlur(blurred, scaled, cv::Size(taps, taps), sigma, sigma, cv::BORDER_CONSTANT);
        }
        if (rotate != 0) {
            const int side = static_cast<int>(size * std::numbers::sqrt2) + 2;
            cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(size / 2.0f, size / 2.0f), rotate, 1.0);
            m.at<double>(0, 2) += (side - size) / 2.0;
            m.at<double>(1, 2) += (side - size) / 2.0;
            cv::warpAffine(scaled, turned, m, cv::Size(side, side), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        }
        benchmark::DoNotOptimize(scaled.data);
    });
    ReportRatio(state, TipKey(state), seconds, 1);
    state.counters["ms"] = seconds * 1000;
}
#endif

void TipArgs(benchmark::internal::Benchmark* b)
{
    for (int size : {50, 200, 300})
        for (int soft : {0, 50, 100})
            for (int rotate : {0, 45})
                b->Args({size, soft, rotate});
}

// --- the stroke

constexpr int kLayerW = 4000;
constexpr int kLayerH = 3000;

// The paint effect as far as the layer needs it to hold a coverage channel and a colour map.
class BenchPaintEffect : public LW::Effect {
public:
    void GetParams(GParamSet&) const override {}
    void SetParams(const GParamSet&) override {}
    void SetDefaults() override {}
    EffectId GetId() const override { return EffectIdPaint; }
    std::uint16_t GetGroup() const override { return 0; }
    GString GetName() const override { return "Paint"; }
    void OnPanelChanged() override {}
    bool IsNeutral() const override { return false; }
};

// The places of the 1000 dabs: a snake of rows joined by columns, every place 12 pixels from the
// last, so that with a spacing of 10 pixels every place gets exactly one dab.
std::vector<GPoint> StrokePlaces()
{
    std::vector<GPoint> places;
    int x = 96, y = 200, dir = 1;
    while (places.size() < 1000) {
        places.push_back(GPoint(x, y));
        const int nx = x + 12 * dir;
        if (nx < 96 || nx > 3888) {
            // Down one row gap of 696 pixels in steps of 12, then back.
            for (int k = 1; k < 58 && places.size() < 1000; ++k)
                places.push_back(GPoint(x, y + 12 * k));
            y += 696;
            dir = -dir;
        } else {
            x = nx;
        }
    }
    places.resize(1000);
    return places;
}

LW::BrushParams StrokeBlock()
{
    LW::BrushParams p = TipBlock(100, 50, 0);
    p.step = 10;
    p.dots = 10;
    p.dotRadius = 8;
    p.orbitsOn = 1;
    p.orbitNum = 10;
    p.orbitRadius = 40;
    p.orbitRotSpeed = 7;
    return p;
}

struct StrokeLayer {
    StrokeLayer() : layer(GPoint(0, 0), GSize(kLayerW, kLayerH), nullptr)
    {
        layer.GetPixMap()->FillRect(GRect(0, 0, kLayerW, kLayerH), GColor(255, 255, 255, 255));
        layer.AttachEffect(new BenchPaintEffect, 0);
    }
    void Clear()
    {
        layer.GetMaskChannel(false)->Fill(0);
        layer.GetWorkPixMap(false)->FillRect(GRect(0, 0, kLayerW, kLayerH), GColor(255, 255, 255, 255));
    }
    LW::Object layer;
};

void BM_BrushStroke(benchmark::State& state)
{
    const bool colour = state.range(0) != 0;
    static StrokeLayer target;
    LW::Brush brush(StrokeBlock(), RoundMask().data(), "stroke");
    const std::vector<GPoint> places = StrokePlaces();
    const int half = brush.GetTipSide() / 2;
    const auto run = [&] {
        brush.GetRandom().Seed(1);
        brush.BeginStroke();
        for (std::size_t i = 0; i + 1 < places.size(); ++i)
            brush.PaintSegment(target.layer, places[i].x - half, places[i].y - half, places[i + 1].x - half,
                               places[i + 1].y - half, 0, colour);
        // The last place as a segment to itself.
        brush.PaintSegment(target.layer, places.back().x - half, places.back().y - half, places.back().x - half,
                           places.back().y - half, 0, colour);
    };
    target.Clear();
    run();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        target.Clear();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        run();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    OurSeconds()["stroke/" + std::to_string(colour)] = total / runs;
    state.counters["ms"] = total / runs * 1000;
}

#ifdef LW_HAVE_OPENCV
// Every place of a dot the brush paints: 1000 dabs x (centre + 10 orbits) x 10 dots, with the same
// scatter and orbit arithmetic as the brush, computed before the timing.
std::vector<cv::Point> DotPlaces(const LW::BrushParams& p, int half)
{
    std::vector<cv::Point> out;
    LW::BrushRandom random;
    random.Seed(1);
    struct Orbit {
        int angle, radius;
    };
    std::vector<Orbit> orbits(static_cast<std::size_t>(p.orbitNum) + 1);
    for (int i = 0; i < p.orbitNum; ++i)
        orbits[static_cast<std::size_t>(i)] = {i * (360 / p.orbitNum), p.orbitRadius * 32};
    for (const GPoint& place : StrokePlaces()) {
        const int cx = place.x - half, cy = place.y - half;
        for (int k = 0; k <= p.orbitNum; ++k) {
            int x = cx, y = cy;
            if (k > 0) {
                Orbit& o = orbits[static_cast<std::size_t>(k - 1)];
                const double a = o.angle * std::numbers::pi / 180;
                x += static_cast<int>(std::sin(a) * o.radius) >> 5;
                y += static_cast<int>(o.radius * std::cos(a)) >> 5;
                o.angle = (o.angle + p.orbitRotSpeed) % 360;
            }
            for (int d = 0; d < p.dots; ++d) {
                const int r = random.Next() % (p.dotRadius + 1);
                const double alpha = (random.Next() % 360) * std::numbers::pi / 180;
                out.push_back(cv::Point(x + static_cast<int>(std::sin(alpha) * r), y + static_cast<int>(r * std::cos(alpha))));
            }
        }
    }
    return out;
}

void BM_OpenCV_StrokeBlend(benchmark::State& state)
{
    cv::setNumThreads(1);
    const bool colour = state.range(0) != 0;
    const LW::BrushParams block = StrokeBlock();
    LW::Brush brush(block, RoundMask().data(), "stroke");
    const int side = brush.GetTipSide();
    const cv::Mat tip(side, side, CV_8UC1, const_cast<std::uint8_t*>(brush.GetTip()));
    cv::Mat tipWeight, tipInverse;
    tip.convertTo(tipWeight, CV_32F, 1.0 / 255);
    cv::subtract(cv::Scalar(1.0), tipWeight, tipInverse);
    const std::vector<cv::Point> dots = DotPlaces(block, side / 2);
    cv::Mat cover(kLayerH, kLayerW, CV_8UC1, cv::Scalar(0));
    cv::Mat pixels(kLayerH, kLayerW, CV_8UC4, cv::Scalar(255, 255, 255, 255));
    const cv::Mat solid(side, side, CV_8UC4, cv::Scalar(220, 90, 40, 255));
    const cv::Rect whole(0, 0, kLayerW, kLayerH);
    const auto run = [&] {
        for (const cv::Point& at : dots) {
            const cv::Rect area = cv::Rect(at.x, at.y, side, side) & whole;
            if (area.empty())
                continue;
            const cv::Rect inTip(area.x - at.x, area.y - at.y, area.width, area.height);
            cv::Mat coverArea = cover(area);
            cv::add(coverArea, tip(inTip), coverArea);
            if (colour) {
                cv::Mat colourArea = pixels(area);
                cv::blendLinear(solid(cv::Rect(0, 0, area.width, area.height)), colourArea, tipWeight(inTip),
                                tipInverse(inTip), colourArea);
            }
        }
    };
    run();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cover.setTo(0);
        pixels.setTo(cv::Scalar(255, 255, 255, 255));
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        run();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    ReportRatio(state, "stroke/" + std::to_string(colour), total / runs, 1);
    state.counters["ms"] = total / runs * 1000;
    state.counters["dots"] = static_cast<double>(dots.size());
}
#endif

} // namespace

BENCHMARK(BM_BrushTipRebuild)->Apply(TipArgs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
#ifdef LW_HAVE_OPENCV
BENCHMARK(BM_OpenCV_TipPipeline)->Apply(TipArgs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
#endif
BENCHMARK(BM_BrushStroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
#ifdef LW_HAVE_OPENCV
BENCHMARK(BM_OpenCV_StrokeBlend)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
#endif
