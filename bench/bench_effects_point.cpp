// The colour point effects on the 24-megapixel photo-like picture, source and destination maps
// apart, each beside a memcpy of the same 96 MB split over the same threads (ours_ms, memcpy_ms,
// ours/memcpy) and then beside the nearest operations of the peers (OpenCV, libvips, ImageMagick,
// called in-process; their benchmarks report ours/peer, our time over theirs, below 1: we are
// faster). Every case runs on one thread, then on all cores, with the count pinned on both sides.
//   negative        OpenCV bitwise_not, libvips invert, ImageMagick negate
//   channel swap    OpenCV mixChannels
//   brightness/contrast, gamma, posterize, colour balance
//                   OpenCV LUT and libvips maplut with our tables; ImageMagick brightness-contrast,
//                   gamma, posterize
//   RGB shift       OpenCV add of a constant (saturating), libvips linear, ImageMagick evaluate Add
//   threshold       OpenCV threshold, ImageMagick threshold
//   HSB, colour balance keeping brightness
//                   OpenCV cvtColor to HSV and back, libvips colourspace to HSV and back,
//                   ImageMagick modulate
#include <benchmark/benchmark.h>

// libvips, before any header of ours.
#include "bench/BenchVips.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "effects/FxBrightContrast.h"
#include "effects/FxChannelSwap.h"
#include "effects/FxColorBalance.h"
#include "effects/FxGamma.h"
#include "effects/FxHSB.h"
#include "effects/FxNegative.h"
#include "effects/FxPosterize.h"
#include "effects/FxRGB.h"
#include "effects/FxThreshold.h"
#include "effects/GammaTable.h"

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

// The picture is 6000 x 4000 = 24,000,000 pixels of four bytes, so kBytes is 96,000,000. Each side
// works on this one size, which is what makes the times comparable.
constexpr int kW = 6000;
constexpr int kH = 4000;
constexpr std::size_t kBytes = static_cast<std::size_t>(kW) * kH * 4;

// The value travels as a benchmark argument and forms the first part of Key, so reordering the
// names changes the arguments under which cases run.
enum Op { Negative, Swap, BrightContrast, Gamma, Posterize, Balance, Shift, Threshold, Hsb, BalanceKeepLum, kOps };

const std::vector<std::uint32_t>& Input()
{
    // Made once, on the first call, and kept until the program ends. The peers wrap this memory
    // without copying it, so it must never be changed or moved.
    static const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kW, kH);
    return pixels;
}

const unsigned char* InputBytes()
{
    return reinterpret_cast<const unsigned char*>(Input().data());
}

// The parameters every side uses.
const BrightContrastParams kBC{20, 15, 1.2f};
const GammaParams kGamma{0.8f, 1.2f, 1.6f, false};
const PosterizeParams kPosterize{4};
const RGBParams kShift{40, -30, 20};
const ThresholdParams kThreshold{255, 0, 127};
const HSBParams kHsb{60, 20, -10};

ColorBalanceParams BalanceParams(bool keepLum)
{
    // Moves a different channel in each of the three tone ranges, so the three tables differ.
    // keepLum is what separates Balance from BalanceKeepLum.
    ColorBalanceParams p;
    p.lowRed = 30;
    p.medGreen = -20;
    p.highBlue = 25;
    p.keepLum = keepLum;
    return p;
}

std::unique_ptr<LW::Effect> MakeOurs(int op)
{
    switch (op) {
    case Negative: return std::make_unique<FxNegative>();
    case Swap: return std::make_unique<FxChannelR2B>();
    case BrightContrast: {
        auto fx = std::make_unique<FxBrightContrast>();
        fx->SetValues(kBC);
        return fx;
    }
    case Gamma: {
        auto fx = std::make_unique<FxGamma>();
        fx->SetValues(kGamma);
        return fx;
    }
    case Posterize: {
        auto fx = std::make_unique<FxPosterize>();
        fx->SetValues(kPosterize);
        return fx;
    }
    case Balance:
    case BalanceKeepLum: {
        auto fx = std::make_unique<FxColorBalance>();
        fx->SetValues(BalanceParams(op == BalanceKeepLum));
        return fx;
    }
    case Shift: {
        auto fx = std::make_unique<FxRGB>();
        fx->SetValues(kShift);
        return fx;
    }
    case Threshold: {
        auto fx = std::make_unique<FxThreshold>();
        fx->SetValues(kThreshold);
        return fx;
    }
    // Stands for Hsb; an operation added to Op without a case here would silently be timed as Hsb.
    default: {
        auto fx = std::make_unique<FxHSB>();
        fx->SetValues(kHsb);
        return fx;
    }
    }
}

#if defined(LW_HAVE_OPENCV) || defined(LW_HAVE_VIPS)
// Our tables, in memory order B, G, R, A (alpha unchanged), for the peers' table lookups.
std::vector<unsigned char> Tables4(int op)
{
    // Meant for BrightContrast, Posterize, Gamma and Balance only; any other operation would get
    // the colour balance tables. The first two have one table for all colours, so it is built once
    // and copied to the other two channels.
    std::uint8_t b[256], g[256], r[256];
    switch (op) {
    case BrightContrast: FxBrightContrast::BuildTable(kBC, b); std::memcpy(g, b, 256); std::memcpy(r, b, 256); break;
    case Posterize: FxPosterize::BuildTable(kPosterize.levels, b); std::memcpy(g, b, 256); std::memcpy(r, b, 256); break;
    case Gamma:
        BuildGammaTable(kGamma.blue, b);
        BuildGammaTable(kGamma.green, g);
        BuildGammaTable(kGamma.red, r);
        break;
    default: FxColorBalance::BuildTables(BalanceParams(false), r, g, b); break;
    }
    std::vector<unsigned char> t(256 * 4);
    // Interleaves the tables, one four-byte entry per input value: a blue of 100 is looked up at
    // t[400], a green of 100 at t[401]. Alpha maps to itself.
    for (int i = 0; i < 256; ++i) {
        t[4 * i] = b[i];
        t[4 * i + 1] = g[i];
        t[4 * i + 2] = r[i];
        t[4 * i + 3] = static_cast<unsigned char>(i);
    }
    return t;
}
#endif

std::string Key(int op, int threads)
{
    // Our run and a peer's run meet through this text: Gamma on one thread is "3/1" on both sides.
    return std::to_string(op) + "/" + std::to_string(threads);
}

// A memcpy of the whole picture in row bands over the threads.
void SplitMemcpy(unsigned char* dst, const unsigned char* src, int threads)
{
    const std::size_t row = static_cast<std::size_t>(kW) * 4;
    // The bands run from y0 up to but not including y1 and do not overlap, so the threads write
    // without locking. A row is 24,000 bytes.
    ParallelChunks(threads, kH, 64, [&](int, int y0, int y1) {
        std::memcpy(dst + row * y0, src + row * y0, row * static_cast<std::size_t>(y1 - y0));
    });
}

void BM_Ours(benchmark::State& state)
{
    const int op = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    // The thread count is a setting outside this function, so it is pinned before any work and put
    // back to 0 at the end, or it would carry over into whatever runs next.
    SetPixelThreadCount(threads);
    auto fx = MakeOurs(op);
    const PixMapARGB32 src(Input().data(), kW, kH);
    PixMapARGB32 dst(GSize(kW, kH));
    std::vector<unsigned char> copy(kBytes);
    const GRect all(0, 0, kW, kH);
    fx->Apply(all, dst, src, nullptr); // pages touched, tables warm
    // The plain copy gets an untimed run as well, so that neither side pays for a cold start.
    SplitMemcpy(copy.data(), InputBytes(), threads);
    double ours = 0, mem = 0;
    for (auto _ : state) {
        // Effect and copy alternate within one iteration, so both meet the same state of the
        // machine. Only the effect, t0 to t1, counts as the iteration's time; the copy goes into
        // the counters alone.
        const auto t0 = Clock::now();
        fx->Apply(all, dst, src, nullptr);
        const auto t1 = Clock::now();
        SplitMemcpy(copy.data(), InputBytes(), threads);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(dst.GetBits());
        benchmark::DoNotOptimize(copy.data());
        ours += std::chrono::duration<double>(t1 - t0).count();
        mem += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    // Leaves the mean time in seconds for the peers' benchmarks of the same operation and thread
    // count. With 0.012 s for the effect and 0.010 s for the copy, the counters read 12, 10 and
    // 1.2.
    OurSeconds()[Key(op, threads)] = ours / n;
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["memcpy_ms"] = mem / n * 1e3;
    state.counters["ours/memcpy"] = mem > 0 ? ours / mem : 0;
    state.counters["threads"] = threads;
    SetPixelThreadCount(0);
}

// Runs the body once untimed and then once per iteration, so a body must be repeatable and free
// what it allocates. Everything inside it is timed; set-up that should not count belongs before
// the call.
template <class Body>
void TimePeer(benchmark::State& state, int op, int threads, Body&& body)
{
    body(); // warm-up
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        body();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        total += s;
        state.SetIterationTime(s);
    }
    ReportRatio(state, Key(op, threads), total / static_cast<double>(state.iterations()), threads);
}

#ifdef LW_HAVE_OPENCV
void BM_OpenCV(benchmark::State& state)
{
    const int op = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    cv::setNumThreads(threads);
    // The Mat only wraps the shared picture. Its constructor takes a non-const pointer, hence the
    // cast; src must stay an input.
    const cv::Mat src(kH, kW, CV_8UC4, const_cast<unsigned char*>(InputBytes()));
    // dst is allocated up front because mixChannels does not create its output, and the other
    // calls reuse a buffer that already has the right size and type.
    cv::Mat dst(kH, kW, CV_8UC4), hsv;
    cv::Mat lut;
    // The Mat built on Tables4's result merely points into a temporary vector, so the clone has to
    // happen in the same statement, before that vector is destroyed.
    if (op == BrightContrast || op == Posterize || op == Gamma || op == Balance)
        lut = cv::Mat(1, 256, CV_8UC4, Tables4(op).data()).clone();
    // Pairs of source and destination channel: 0 to 2, 1 to 1, 2 to 0, 3 to 3. Blue and red change
    // places, green and alpha stay.
    const int fromTo[] = {0, 2, 1, 1, 2, 0, 3, 3};
    TimePeer(state, op, threads, [&] {
        switch (op) {
        case Negative: cv::bitwise_not(src, dst); break;
        case Swap: cv::mixChannels(&src, 1, &dst, 1, fromTo, 4); break;
        // The scalar follows the memory order, blue first, with 0 to leave alpha alone. Sums
        // saturate: 240 + 40 gives 255.
        case Shift: cv::add(src, cv::Scalar(kShift.blue, kShift.green, kShift.red, 0), dst); break;
        // Compares each byte by itself, alpha included: at a threshold of 127, 128 becomes 255 and
        // 127 becomes 0.
        case Threshold: cv::threshold(src, dst, kThreshold.threshold, 255, cv::THRESH_BINARY); break;
        case Hsb:
        case BalanceKeepLum:
            cv::cvtColor(src, hsv, cv::COLOR_BGR2HSV);
            // The HSV picture has three channels; asking for 4 on the way back keeps dst in its
            // four-channel format, so it is not reallocated.
            cv::cvtColor(hsv, dst, cv::COLOR_HSV2BGR, 4);
            break;
        default: cv::LUT(src, lut, dst); break;
        }
        benchmark::DoNotOptimize(dst.data);
    });
}
#endif

#ifdef LW_HAVE_VIPS
void InitVips()
{
    // The static's initialiser runs once per process, however many cases call this. VIPS_INIT
    // returns non-zero on failure.
    static const bool done = [] {
        if (VIPS_INIT("bench_effects_point"))
            std::abort();
        vips_cache_set_max(0); // every call must do the work
        return true;
    }();
    (void)done;
}

void BM_Vips(benchmark::State& state)
{
    InitVips();
    const int op = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    vips_concurrency_set(threads);
    // libvips refers to the table without copying it, so the vector must outlive every run of the
    // body below.
    std::vector<unsigned char> table;
    if (op == BrightContrast || op == Posterize || op == Gamma || op == Balance)
        table = Tables4(op);
    TimePeer(state, op, threads, [&] {
        VipsImage* in = vips_image_new_from_memory(InputBytes(), kBytes, kW, kH, 4, VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        VipsImage* mid = nullptr;
        VipsImage* lut = nullptr;
        int rc = 0;
        switch (op) {
        case Negative: rc = vips_invert(in, &out, nullptr); break;
        case Shift: {
            // Computes a * pixel + b per band, in the order B, G, R, A. Asking for "uchar" keeps
            // the output at 8 bits instead of float.
            const double a[4] = {1, 1, 1, 1};
            const double b[4] = {double(kShift.blue), double(kShift.green), double(kShift.red), 0};
            rc = vips_linear(in, &out, a, b, 4, "uchar", TRUE, nullptr);
            break;
        }
        case Hsb:
        case BalanceKeepLum:
            // The second conversion runs only if the first succeeded, so mid is never used while
            // null.
            rc = vips_colourspace(in, &mid, VIPS_INTERPRETATION_HSV, nullptr) ||
                 vips_colourspace(mid, &out, VIPS_INTERPRETATION_sRGB, nullptr);
            break;
        default:
            // A 256 x 1 picture with four bands, so each channel is looked up in its own table.
            lut = vips_image_new_from_memory(table.data(), table.size(), 256, 1, 4, VIPS_FORMAT_UCHAR);
            rc = vips_maplut(in, &out, lut, nullptr);
            break;
        }
        if (rc || !out)
            std::abort();
        std::size_t size = 0;
        // libvips evaluates lazily: the calls above mostly set up a pipeline, and the pixels are
        // computed here. Without this write the body would time almost nothing.
        void* bytes = vips_image_write_to_memory(out, &size);
        if (!bytes)
            std::abort();
        // The written buffer belongs to the caller. The images are released too, skipping mid and
        // lut where the operation did not use them, or every iteration would leak.
        g_free(bytes);
        for (VipsImage* image : {out, mid, lut, in})
            if (image)
                g_object_unref(image);
    });
}
#endif

#ifdef LW_HAVE_MAGICK
void BM_Magick(benchmark::State& state)
{
    static const bool initialised = [] {
        Magick::InitializeMagick(nullptr);
        return true;
    }();
    (void)initialised;
    const int op = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    Magick::ResourceLimits::thread(threads);
    using MagickCore::Quantum; // QuantumRange names it
    // Scales 8-bit values to ImageMagick's own range: with 16-bit quanta the factor is 65535 / 255
    // = 257, so 40 becomes 10280.
    const double quantum = QuantumRange / 255.0;
    double total = 0;
    for (auto _ : state) {
        // The operations change the image in place, so each iteration reads a fresh one. That
        // needs untimed work inside the loop, which TimePeer does not offer; the clock starts
        // after the read.
        state.PauseTiming();
        Magick::Image image;
        image.read(kW, kH, "BGRA", Magick::CharPixel, InputBytes());
        state.ResumeTiming();
        const auto t0 = Clock::now();
        switch (op) {
        case Negative: image.negate(); break;
        // brightnessContrast takes percentages, so an offset of 20 out of 255 is passed as about
        // 7.8.
        case BrightContrast: image.brightnessContrast(kBC.brightness * 100.0 / 255, kBC.contrast * 100.0 / 255); break;
        case Gamma: image.gamma(kGamma.red, kGamma.green, kGamma.blue); break;
        case Posterize: image.posterize(static_cast<std::size_t>(kPosterize.levels)); break;
        case Shift:
            image.quantumOperator(Magick::RedChannel, MagickCore::AddEvaluateOperator, kShift.red * quantum);
            image.quantumOperator(Magick::GreenChannel, MagickCore::AddEvaluateOperator, kShift.green * quantum);
            image.quantumOperator(Magick::BlueChannel, MagickCore::AddEvaluateOperator, kShift.blue * quantum);
            break;
        case Threshold: image.threshold(kThreshold.threshold * quantum); break;
        // Serves Hsb and BalanceKeepLum. The arguments are brightness, saturation and hue in
        // percent, 100 meaning no change; a hue of 60 degrees gives about 133.3. The first two are
        // literals and do not follow kHsb.
        default: image.modulate(90, 120, 100 + kHsb.hue * 100.0 / 180); break;
        }
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        total += s;
        state.SetIterationTime(s);
    }
    ReportRatio(state, Key(op, threads), total / static_cast<double>(state.iterations()), threads);
}
#endif

void Cases(benchmark::internal::Benchmark* b, std::initializer_list<int> ops)
{
    for (int threads : {1, 0}) // 0: all cores
        for (int op : ops)
            b->Args({op, threads});
    // Manual time is required because the benchmarks report their own measurements through
    // SetIterationTime.
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}

void AllOps(benchmark::internal::Benchmark* b)
{
    Cases(b, {Negative, Swap, BrightContrast, Gamma, Posterize, Balance, Shift, Threshold, Hsb, BalanceKeepLum});
}

[[maybe_unused]] void OpenCVOps(benchmark::internal::Benchmark* b)
{
    // Registration is compiled only when the library is present, hence maybe_unused on these
    // lists.
    AllOps(b);
}

[[maybe_unused]] void VipsOps(benchmark::internal::Benchmark* b)
{
    // Swap and Threshold are left out because BM_Vips has no case for them: they would reach its
    // table lookup with an empty table.
    Cases(b, {Negative, BrightContrast, Gamma, Posterize, Balance, Shift, Hsb, BalanceKeepLum});
}

[[maybe_unused]] void MagickOps(benchmark::internal::Benchmark* b)
{
    // Swap and Balance are left out because BM_Magick has no case for them: they would be timed as
    // modulate.
    Cases(b, {Negative, BrightContrast, Gamma, Posterize, Shift, Threshold, Hsb, BalanceKeepLum});
}

} // namespace

// Registered first so that it runs before the peers, whose ratios need the times it stores. A
// filter that excludes BM_Ours leaves them nothing to compare with.
BENCHMARK(BM_Ours)->Apply(AllOps)->Iterations(8);
#ifdef LW_HAVE_OPENCV
BENCHMARK(BM_OpenCV)->Apply(OpenCVOps)->Iterations(8);
#endif
#ifdef LW_HAVE_VIPS
BENCHMARK(BM_Vips)->Apply(VipsOps)->Iterations(4);
#endif
#ifdef LW_HAVE_MAGICK
BENCHMARK(BM_Magick)->Apply(MagickOps)->Iterations(2);
#endif
