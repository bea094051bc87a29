// The rank-order, noise, distortion and stylize effects on the 24-megapixel photo-like picture,
// source and destination maps apart, beside the nearest operations of the peers (OpenCV, libvips,
// ImageMagick, called in-process; their benchmarks report ours/peer, our time over theirs, below
// 1: we are faster). Every case runs on one thread, then on all cores, with the count pinned on
// both sides.
//   median r 1, 5, 20; spot removal r 5
//                   OpenCV medianBlur, libvips median, ImageMagick statistic Median
//   minimum, maximum r 1, 10, 50
//                   OpenCV erode/dilate (rectangle), libvips rank, ImageMagick statistic
//   edges           OpenCV erode plus subtract, ImageMagick morphology EdgeIn
//   relief          OpenCV filter2D with the relief's taps (rough)
//   emboss, bump map
//                   ImageMagick shade
//   noise suppression (both)
//                   OpenCV medianBlur 3 x 3 (rough), ImageMagick despeckle
//   add noise, randomize
//                   ImageMagick noise Gaussian, spread
//   twirl, dent/bump, planar waves, barrel, perspective
//                   ImageMagick swirl, implode, wave, distort Barrel and Perspective; OpenCV
//                   warpPerspective (bilinear) for the perspective
//   twirl, concentric waves
//                   OpenCV remap and libvips mapim given the same ready map (rough: they do not
//                   compute the map, ours computes every pixel's sample point)
//   twirl           OpenCV computing the map too (BM_OpenCV_TwirlWithMap): its array functions
//                   form each pixel's distance, angle, turn and turned point in single precision
//                   from the pixels' offsets, then remap samples: the work ours does
//   concentric waves
//                   OpenCV computing the map too (BM_OpenCV_ConcentricWithMap): each pixel's
//                   distance, displaced distance and point in single precision, then the
//                   bilinear remap
//   chromatic aberration, page flip: ours alone, as time per megapixel (ms_per_MP).
// ImageMagick's rank filters visit the whole window at every pixel; they are timed on a band of
// rows of the picture and scaled to the whole (magick_rows tells the band).
#include <benchmark/benchmark.h>

// libvips, before any header of ours.
#include "bench/BenchVips.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "effects/FxAddNoise.h"
#include "effects/FxBarrelPin.h"
#include "effects/FxBumpMap.h"
#include "effects/FxChromAbber.h"
#include "effects/FxConcentricWaves.h"
#include "effects/FxDentBump.h"
#include "effects/FxEdges.h"
#include "effects/FxEmboss.h"
#include "effects/FxFlipPage.h"
#include "effects/FxMaximum.h"
#include "effects/FxMedian.h"
#include "effects/FxMinimum.h"
#include "effects/FxNoiseSurp.h"
#include "effects/FxNoiseSurpSel.h"
#include "effects/FxPerspective.h"
#include "effects/FxPlanarWaves.h"
#include "effects/FxRandomize.h"
#include "effects/FxRelief.h"
#include "effects/FxRemoveSpots.h"
#include "effects/FxTwirl.h"

#ifdef LW_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef LW_HAVE_MAGICK
#include <Magick++.h>
#endif

namespace {

using bench::OurSeconds;
using bench::ReportRatio;
using bench::ThreadsOf;
using Clock = std::chrono::steady_clock;

constexpr int kW = 6000;
constexpr int kH = 4000;
constexpr std::size_t kBytes = static_cast<std::size_t>(kW) * kH * 4;
constexpr double kPi = std::numbers::pi;

enum Case {
    MedianR1, MedianR5, MedianR20, Spots5,
    MinR1, MinR10, MinR50, MaxR1, MaxR10, MaxR50,
    Edges, Relief, Emboss, BumpMap, NoiseSurp, NoiseSurpSel, AddNoise, Randomize,
    Twirl, DentBump, PlanarWaves, Barrel, Perspective, Concentric, Chromatic, FlipPage,
    kCases
};

const std::vector<std::uint32_t>& Input()
{
    static const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kW, kH);
    return pixels;
}

#if defined(LW_HAVE_OPENCV) || defined(LW_HAVE_VIPS) || defined(LW_HAVE_MAGICK)
const unsigned char* InputBytes()
{
    return reinterpret_cast<const unsigned char*>(Input().data());
}
#endif

int Radius(int c)
{
    switch (c) {
    case MedianR1: case MinR1: case MaxR1: return 1;
    case MedianR5: case Spots5: return 5;
    case MedianR20: return 20;
    case MinR10: case MaxR10: return 10;
    case MinR50: case MaxR50: return 50;
    default: return 0;
    }
}

const PerspectiveParams kPerspective{15, true, -1};
const ConcentricWavesParams kConcentric{20, 10, true};
constexpr int kTwirl = -100;

template <class Fx, class P>
std::unique_ptr<LW::Effect> With(const P& p)
{
    auto fx = std::make_unique<Fx>();
    fx->SetValues(p);
    return fx;
}

std::unique_ptr<LW::Effect> MakeOurs(int c)
{
    const int r = Radius(c);
    switch (c) {
    case MedianR1: case MedianR5: case MedianR20: return With<FxMedian>(RankParams{r, r});
    case Spots5: return With<FxRemoveSpots>(RankParams{5, 10});
    case MinR1: case MinR10: case MinR50: return With<FxMinimum>(RankParams{r, r});
    case MaxR1: case MaxR10: case MaxR50: return With<FxMaximum>(RankParams{r, r});
    case Edges: return std::make_unique<FxEdges>();
    case Relief: return std::make_unique<FxRelief>();
    case Emboss: return std::make_unique<FxEmboss>();
    case BumpMap: return std::make_unique<FxBumpMap>();
    case NoiseSurp: return std::make_unique<FxNoiseSurp>();
    case NoiseSurpSel: return std::make_unique<FxNoiseSurpSel>();
    case AddNoise: return std::make_unique<FxAddNoise>();
    case Randomize: return std::make_unique<FxRandomize>();
    case Twirl: return With<FxTwirl>(TwirlParams{kTwirl});
    case DentBump: return With<FxDentBump>(DentBumpParams{-92, true});
    case PlanarWaves: return std::make_unique<FxPlanarWaves>();
    case Barrel: return With<FxBarrelPin>(BarrelPinParams{50, false, 0xFFFFFF});
    case Perspective: return With<FxPerspective>(kPerspective);
    case Concentric: return With<FxConcentricWaves>(kConcentric);
    case Chromatic: return With<FxChromAbber>(ChromAbberParams{-100});
    default: {
        auto fx = std::make_unique<FxFlipPage>();
        fx->SelectPreset(0);
        return fx;
    }
    }
}

std::string Key(int c, int threads)
{
    return std::to_string(c) + "/" + std::to_string(threads);
}

void BM_Ours(benchmark::State& state)
{
    const int c = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    SetPixelThreadCount(threads);
    auto fx = MakeOurs(c);
    const PixMapARGB32 src(Input().data(), kW, kH);
    PixMapARGB32 dst(GSize(kW, kH));
    const GRect all(0, 0, kW, kH);
    fx->Apply(all, dst, src, nullptr); // pages touched
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        fx->Apply(all, dst, src, nullptr);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(dst.GetBits());
        total += s;
        state.SetIterationTime(s);
    }
    const double n = static_cast<double>(state.iterations());
    OurSeconds()[Key(c, threads)] = total / n;
    state.counters["ms_per_MP"] = total / n * 1e3 / (kW * static_cast<double>(kH) / 1e6);
    state.counters["threads"] = threads;
    SetPixelThreadCount(0);
}

template <class Body>
void TimePeer(benchmark::State& state, int c, int threads, Body&& body, double scale = 1)
{
    body(); // warm-up
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        body();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count() * scale;
        total += s;
        state.SetIterationTime(s);
    }
    ReportRatio(state, Key(c, threads), total / static_cast<double>(state.iterations()), threads);
}

#if defined(LW_HAVE_OPENCV) || defined(LW_HAVE_VIPS)
// The sample points of the twirl and the concentric waves for every pixel (the peers' ready maps).
void SampleMaps(int c, std::vector<float>& xs, std::vector<float>& ys)
{
    xs.resize(static_cast<std::size_t>(kW) * kH);
    ys.resize(xs.size());
    const int cx = kW / 2, cy = kH / 2, bigR = std::min(cx, cy);
    const double k = -2500.0 / kTwirl;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * kW + x;
            double sx, sy;
            if (c == Concentric) {
                FxConcentricWaves::SamplePoint(kConcentric, kW, kH, x, y, 255, sx, sy);
            } else {
                const double dx = cx - x, dy = cy - y, r = std::sqrt(dx * dx + dy * dy);
                double phi = 10 * std::sqrt(r) / k;
                if (r <= bigR) {
                    const double cc = std::cos(kPi / 2 * (r / bigR));
                    phi *= cc * cc;
                }
                double theta = x == cx ? (dy < 0 ? kPi / 2 : -kPi / 2) : std::atan(dy / dx);
                theta += phi + (dx > 0 ? kPi : 0);
                sx = cx + r * std::cos(theta);
                sy = cy + r * std::sin(theta);
            }
            xs[i] = static_cast<float>(sx);
            ys[i] = static_cast<float>(sy);
        }
}
#endif

#ifdef LW_HAVE_OPENCV
// The relief's taps as a kernel (distance 2, direction 0: -1 -1 +1 +1 around the pixel).
cv::Mat ReliefKernel()
{
    cv::Mat k = (cv::Mat_<float>(1, 4) << -1, -1, 1, 1);
    return k;
}

// Our perspective as the homography from destination to source.
cv::Mat PerspectiveMatrix()
{
    const FxPerspective::Plane p = FxPerspective::MakePlane(kPerspective, kW, kH);
    const cv::Matx33d n(p.n1[0], p.n1[1], p.n1[2], p.n2[0], p.n2[1], p.n2[2], p.n3[0], p.n3[1], p.n3[2]);
    const cv::Matx33d scale(kW, 0, 0, 0, kH, 0, 0, 0, 1);
    const cv::Matx33d shift(1, 0, -p.halfW, 0, 1, -p.halfH, 0, 0, 1);
    return cv::Mat(scale * n * shift);
}

void BM_OpenCV(benchmark::State& state)
{
    const int c = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    cv::setNumThreads(threads);
    const cv::Mat src(kH, kW, CV_8UC4, const_cast<unsigned char*>(InputBytes()));
    cv::Mat dst(kH, kW, CV_8UC4), low(kH, kW, CV_8UC4);
    const int r = Radius(c);
    const cv::Mat rect = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * r + 1, 2 * r + 1));
    const cv::Mat edgeRect = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7));
    const cv::Mat kernel = ReliefKernel();
    const cv::Mat homography = PerspectiveMatrix();
    cv::Mat mapX, mapY;
    if (c == Twirl || c == Concentric) {
        std::vector<float> xs, ys;
        SampleMaps(c, xs, ys);
        mapX = cv::Mat(kH, kW, CV_32FC1, xs.data()).clone();
        mapY = cv::Mat(kH, kW, CV_32FC1, ys.data()).clone();
    }
    TimePeer(state, c, threads, [&] {
        switch (c) {
        case MedianR1: case MedianR5: case MedianR20: case Spots5: cv::medianBlur(src, dst, 2 * r + 1); break;
        case MinR1: case MinR10: case MinR50: cv::erode(src, dst, rect); break;
        case MaxR1: case MaxR10: case MaxR50: cv::dilate(src, dst, rect); break;
        case Edges:
            cv::erode(src, low, edgeRect);
            cv::subtract(src, low, dst);
            break;
        case Relief: cv::filter2D(src, dst, -1, kernel, cv::Point(2, 0), 128); break;
        case NoiseSurp: case NoiseSurpSel: cv::medianBlur(src, dst, 3); break;
        case Perspective:
            cv::warpPerspective(src, dst, homography, src.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                                cv::BORDER_CONSTANT, cv::Scalar(255, 255, 255, 255));
            break;
        case Twirl: cv::remap(src, dst, mapX, mapY, cv::INTER_NEAREST); break;
        default: cv::remap(src, dst, mapX, mapY, cv::INTER_LINEAR); break;
        }
        benchmark::DoNotOptimize(dst.data);
    });
}

// The twirl's peer given the pixels' offsets from the centre only: the turned point of every
// pixel from OpenCV's array functions (single precision, so a rough match of ours), then the
// nearest-sample remap.
void BM_OpenCV_TwirlWithMap(benchmark::State& state)
{
    const int threads = ThreadsOf(state, 0);
    cv::setNumThreads(threads);
    const cv::Mat src(kH, kW, CV_8UC4, const_cast<unsigned char*>(InputBytes()));
    cv::Mat dst(kH, kW, CV_8UC4);
    const int cx = kW / 2, cy = kH / 2, bigR = std::min(cx, cy);
    cv::Mat ox(kH, kW, CV_32F), oy(kH, kW, CV_32F);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            ox.at<float>(y, x) = static_cast<float>(x - cx);
            oy.at<float>(y, x) = static_cast<float>(y - cy);
        }
    const cv::Mat ones = cv::Mat::ones(kH, kW, CV_32F);
    cv::Mat r, root, ringAngle, ringCos, ringSin, cos2, turn, outside, theta, mapX, mapY;
    auto body = [&] {
        cv::magnitude(ox, oy, r);
        cv::sqrt(r, root);
        r.convertTo(ringAngle, CV_32F, kPi / 2 / bigR);
        cv::polarToCart(ones, ringAngle, ringCos, ringSin);
        cv::multiply(ringCos, ringCos, cos2);
        cv::multiply(root, cos2, turn, 10.0 * kTwirl / -2500.0); // 10 / k
        cv::compare(r, bigR, outside, cv::CMP_GE);
        turn.setTo(0, outside);
        cv::phase(ox, oy, theta);
        cv::add(theta, turn, theta);
        cv::polarToCart(r, theta, mapX, mapY);
        cv::add(mapX, cv::Scalar(cx), mapX);
        cv::add(mapY, cv::Scalar(cy), mapY);
        cv::remap(src, dst, mapX, mapY, cv::INTER_NEAREST);
        benchmark::DoNotOptimize(dst.data);
    };
    body(); // warm-up
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        body();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        total += s;
        state.SetIterationTime(s);
    }
    ReportRatio(state, Key(Twirl, threads), total / static_cast<double>(state.iterations()), threads);
}

// The concentric waves' peer doing the same work as ours: the displaced point of every pixel from
// OpenCV's array functions (single precision: distance r, r + amplitude * sin(r / (wave / 4)),
// scaled along the pixel's offset from the centre), then the bilinear remap.
void BM_OpenCV_ConcentricWithMap(benchmark::State& state)
{
    const int threads = ThreadsOf(state, 0);
    cv::setNumThreads(threads);
    const cv::Mat src(kH, kW, CV_8UC4, const_cast<unsigned char*>(InputBytes()));
    cv::Mat dst(kH, kW, CV_8UC4);
    const int cx = kW / 2, cy = kH / 2;
    cv::Mat ox(kH, kW, CV_32F), oy(kH, kW, CV_32F);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            ox.at<float>(y, x) = static_cast<float>(x - cx);
            oy.at<float>(y, x) = static_cast<float>(y - cy);
        }
    const cv::Mat ones = cv::Mat::ones(kH, kW, CV_32F);
    cv::Mat r, angle, waveCos, waveSin, shifted, factor, mapX, mapY;
    auto body = [&] {
        cv::magnitude(ox, oy, r);
        r.convertTo(angle, CV_32F, 1.0 / (kConcentric.wave * 0.25));
        cv::polarToCart(ones, angle, waveCos, waveSin);
        cv::scaleAdd(waveSin, kConcentric.amplitude, r, shifted);
        cv::divide(shifted, r, factor); // 0 at the centre, where the point is the centre itself
        cv::multiply(ox, factor, mapX);
        cv::multiply(oy, factor, mapY);
        cv::add(mapX, cv::Scalar(kW * 0.5), mapX);
        cv::add(mapY, cv::Scalar(kH * 0.5), mapY);
        cv::remap(src, dst, mapX, mapY, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(dst.data);
    };
    body(); // warm-up
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        body();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        total += s;
        state.SetIterationTime(s);
    }
    ReportRatio(state, Key(Concentric, threads), total / static_cast<double>(state.iterations()), threads);
}
#endif

#ifdef LW_HAVE_VIPS
void InitVips()
{
    static const bool done = [] {
        if (VIPS_INIT("bench_effects_rank_geometry"))
            std::abort();
        vips_cache_set_max(0); // every call must do the work
        return true;
    }();
    (void)done;
}

void BM_Vips(benchmark::State& state)
{
    InitVips();
    const int c = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    vips_concurrency_set(threads);
    const int r = Radius(c), size = 2 * r + 1;
    std::vector<float> index;
    if (c == Twirl || c == Concentric) {
        std::vector<float> xs, ys;
        SampleMaps(c, xs, ys);
        index.resize(xs.size() * 2);
        for (std::size_t i = 0; i < xs.size(); ++i) {
            index[2 * i] = xs[i];
            index[2 * i + 1] = ys[i];
        }
    }
    TimePeer(state, c, threads, [&] {
        VipsImage* in = vips_image_new_from_memory(InputBytes(), kBytes, kW, kH, 4, VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        VipsImage* map = nullptr;
        int rc = 0;
        switch (c) {
        case MedianR1: case MedianR5: case MedianR20: case Spots5: rc = vips_median(in, &out, size, nullptr); break;
        case MinR1: case MinR10: case MinR50: rc = vips_rank(in, &out, size, size, 0, nullptr); break;
        case MaxR1: case MaxR10: case MaxR50: rc = vips_rank(in, &out, size, size, size * size - 1, nullptr); break;
        default: {
            map = vips_image_new_from_memory(index.data(), index.size() * sizeof(float), kW, kH, 2, VIPS_FORMAT_FLOAT);
            VipsInterpolate* how = c == Twirl ? vips_interpolate_nearest_static() : vips_interpolate_bilinear_static();
            rc = vips_mapim(in, &out, map, "interpolate", how, nullptr);
            break;
        }
        }
        if (rc || !out)
            std::abort();
        std::size_t bytes = 0;
        void* memory = vips_image_write_to_memory(out, &bytes);
        if (!memory)
            std::abort();
        g_free(memory);
        for (VipsImage* image : {out, map, in})
            if (image)
                g_object_unref(image);
    });
}
#endif

#ifdef LW_HAVE_MAGICK
// The rows ImageMagick is timed on (the whole picture, or a band for its rank filters).
int MagickRows(int c)
{
    switch (c) {
    case MedianR20: return 40;
    case MinR50: case MaxR50: return 10;
    case MedianR5: case Spots5: case MinR10: case MaxR10: return 200;
    default: return kH;
    }
}

void Statistic(Magick::Image& image, MagickCore::StatisticType type, int size)
{
    MagickCore::ExceptionInfo* error = MagickCore::AcquireExceptionInfo();
    MagickCore::Image* out = MagickCore::StatisticImage(image.constImage(), type, static_cast<std::size_t>(size),
                                                        static_cast<std::size_t>(size), error);
    MagickCore::DestroyExceptionInfo(error);
    if (!out)
        std::abort();
    image.replaceImage(out);
}

void BM_Magick(benchmark::State& state)
{
    static const bool initialised = [] {
        Magick::InitializeMagick(nullptr);
        return true;
    }();
    (void)initialised;
    const int c = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    Magick::ResourceLimits::thread(threads);
    const int rows = MagickRows(c);
    const int size = 2 * Radius(c) + 1;
    const double scale = static_cast<double>(kH) / rows;
    // The perspective's four corners: where our mapping sends them.
    const FxPerspective::Plane plane = FxPerspective::MakePlane(kPerspective, kW, kH);
    double corners[16];
    const int cornerXY[4][2] = {{0, 0}, {kW, 0}, {kW, kH}, {0, kH}};
    for (int k = 0; k < 4; ++k) {
        float sx, sy;
        FxPerspective::SamplePoint(plane, cornerXY[k][0], cornerXY[k][1], sx, sy);
        corners[4 * k] = sx;
        corners[4 * k + 1] = sy;
        corners[4 * k + 2] = cornerXY[k][0];
        corners[4 * k + 3] = cornerXY[k][1];
    }
    const double barrel[4] = {0.0, 0.0, -0.05, 1.05};
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Magick::Image image;
        image.read(kW, rows, "BGRA", Magick::CharPixel, InputBytes());
        state.ResumeTiming();
        const auto t0 = Clock::now();
        switch (c) {
        case MedianR1: case MedianR5: case MedianR20: case Spots5:
            Statistic(image, MagickCore::MedianStatistic, size);
            break;
        case MinR1: case MinR10: case MinR50: Statistic(image, MagickCore::MinimumStatistic, size); break;
        case MaxR1: case MaxR10: case MaxR50: Statistic(image, MagickCore::MaximumStatistic, size); break;
        case Edges: image.morphology(MagickCore::EdgeInMorphology, "Square:3"); break;
        case Emboss: case BumpMap: image.shade(30, 30, true); break;
        case NoiseSurp: case NoiseSurpSel: image.despeckle(); break;
        case AddNoise: image.addNoise(MagickCore::GaussianNoise); break;
        case Randomize: image.spread(5); break;
        case Twirl: image.swirl(90); break;
        case DentBump: image.implode(0.5); break;
        case PlanarWaves: image.wave(25, 150); break;
        case Barrel: image.distort(MagickCore::BarrelDistortion, 4, barrel); break;
        default: image.distort(MagickCore::PerspectiveDistortion, 16, corners); break;
        }
        const double s = std::chrono::duration<double>(Clock::now() - t0).count() * scale;
        total += s;
        state.SetIterationTime(s);
    }
    ReportRatio(state, Key(c, threads), total / static_cast<double>(state.iterations()), threads);
    state.counters["magick_rows"] = rows;
}
#endif

void Cases(benchmark::internal::Benchmark* b, std::initializer_list<int> cases)
{
    for (int threads : {1, 0}) // 0: all cores
        for (int c : cases)
            b->Args({c, threads});
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}

void AllCases(benchmark::internal::Benchmark* b)
{
    for (int threads : {1, 0})
        for (int c = 0; c < kCases; ++c)
            b->Args({c, threads});
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}

[[maybe_unused]] void OpenCVCases(benchmark::internal::Benchmark* b)
{
    Cases(b, {MedianR1, MedianR5, MedianR20, Spots5, MinR1, MinR10, MinR50, MaxR1, MaxR10, MaxR50, Edges, Relief,
              NoiseSurp, NoiseSurpSel, Perspective, Twirl, Concentric});
}

[[maybe_unused]] void VipsCases(benchmark::internal::Benchmark* b)
{
    Cases(b, {MedianR1, MedianR5, MedianR20, Spots5, MinR1, MinR10, MinR50, MaxR1, MaxR10, MaxR50, Twirl, Concentric});
}

[[maybe_unused]] void MagickCases(benchmark::internal::Benchmark* b)
{
    Cases(b, {MedianR1, MedianR5, MedianR20, Spots5, MinR1, MinR10, MinR50, MaxR1, MaxR10, MaxR50, Edges, Emboss,
              BumpMap, NoiseSurp, NoiseSurpSel, AddNoise, Randomize, Twirl, DentBump, PlanarWaves, Barrel,
              Perspective});
}

} // namespace

BENCHMARK(BM_Ours)->Apply(AllCases)->Iterations(3);
#ifdef LW_HAVE_OPENCV
BENCHMARK(BM_OpenCV)->Apply(OpenCVCases)->Iterations(3);
BENCHMARK(BM_OpenCV_TwirlWithMap)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_OpenCV_ConcentricWithMap)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
#endif
#ifdef LW_HAVE_VIPS
BENCHMARK(BM_Vips)->Apply(VipsCases)->Iterations(2);
#endif
#ifdef LW_HAVE_MAGICK
BENCHMARK(BM_Magick)->Apply(MagickCases)->Iterations(1);
#endif
