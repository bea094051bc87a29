// Levels, curves, recolouring, pixel copies, blurs, sharpening and convolution on the 24-megapixel
// photo-like picture, source and destination maps apart. Our benchmark reports ours_ms (and
// ms_per_MP); the table and copy effects also a memcpy of the same 96 MB over the same threads
// (memcpy_ms, ours/memcpy). The peers, called in-process, report ours/peer (our time over theirs,
// below 1: we are faster). Every case runs on one thread, then on all cores, pinned on both sides.
//   levels, tone curve   OpenCV LUT and libvips maplut with our tables; ImageMagick level, clut
//   colorize, gradient (each mode), deinterlace
//                        memcpy only
//   pixelize 8 x 8       OpenCV resize nearest down and up; ImageMagick sample down and up
//   box blur 2, 10, 50   OpenCV blur; ImageMagick statistic Mean
//   Gaussian 2, 10, 50   OpenCV GaussianBlur (2r + 1 taps, sigma (2r + 1) / 6.6, edge replicated),
//                        ImageMagick blur r x sigma, libvips gaussblur (sigma, min_ampl 0.0043)
//   selective 4, 10      ImageMagick selective-blur (window 2R - 1, sigma R / 3.3)
//   unsharp mask         ImageMagick unsharp; OpenCV GaussianBlur plus addWeighted
//   sharpen              OpenCV filter2D 3 x 3 (edge replicated); ImageMagick sharpen
//   5 x 5 convolution    OpenCV filter2D (edge replicated), ImageMagick morphology Convolve, libvips conv
//   motion blur          ImageMagick motion-blur
//   rotation blur        ImageMagick rotational-blur
//   zoom blur, bidirectional sharpen and soften: alone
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
#include "effects/FxBiDirSharpen.h"
#include "effects/FxBlur.h"
#include "effects/FxColorGradient.h"
#include "effects/FxColorize.h"
#include "effects/FxConvolution.h"
#include "effects/FxDeinterlace.h"
#include "effects/FxGaussBlur.h"
#include "effects/FxGaussBlurSel.h"
#include "effects/FxLevelBalance.h"
#include "effects/FxMotionBlur.h"
#include "effects/FxPixelize.h"
#include "effects/FxRotationBlur.h"
#include "effects/FxSharpen.h"
#include "effects/FxToneCurve.h"
#include "effects/FxUnsharpMask.h"
#include "effects/FxZoomBlur.h"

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

// The picture has 24 megapixels at four bytes each, so kBytes is 6000 * 4000 * 4 = 96,000,000.
// Both sides divide by 8, so the peers' pixelize shrinks to exactly 750 x 500.
constexpr int kW = 6000;
constexpr int kH = 4000;
constexpr std::size_t kBytes = static_cast<std::size_t>(kW) * kH * 4;

// The order carries meaning: IsCopyLike takes everything up to Deinterlace, and GradientSettings
// subtracts GradBright to get the mode, so the six Grad entries must stay adjacent and in this
// order. The numeric values are also the benchmark arguments and part of the result keys.
enum Op {
    Levels, Curve, Colorize, GradBright, GradHue, GradIntensity, GradRed, GradGreen, GradBlue, Pixelize, Deinterlace,
    Box2, Box10, Box50, Gauss2, Gauss10, Gauss50, Sel4, Sel10, Unsharp, Sharpen, Conv5, Motion, Rotation, Zoom,
    BiDirSharp, BiDirSoft, kOps
};

// Decides by position in Op which cases are set against a plain memcpy; a new neighbourhood filter
// must therefore be added after Deinterlace.
bool IsCopyLike(int op)
{
    return op <= Deinterlace;
}

// The radius goes to our effect and to the peers alike. Cases without an entry get 0, so Unsharp
// and Sharpen carry their sizes as literals where they are used.
int Radius(int op)
{
    switch (op) {
    case Box2: case Gauss2: return 2;
    case Box10: case Gauss10: case Sel10: return 10;
    case Box50: case Gauss50: return 50;
    case Sel4: return 4;
    default: return 0;
    }
}

#if defined(LW_HAVE_OPENCV) || defined(LW_HAVE_VIPS) || defined(LW_HAVE_MAGICK)
// Makes the 2r + 1 taps span 6.6 sigma: r = 2 gives 5 / 6.6 = 0.76, r = 10 gives 3.18 and r = 50
// gives 15.3.
double Sigma(int r)
{
    return (2 * r + 1) / 6.6;
}
#endif

// Generated on the first call and then shared by every benchmark here. The peers wrap this memory
// without copying it, so nothing may write to it.
const std::vector<std::uint32_t>& Input()
{
    static const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kW, kH);
    return pixels;
}

const unsigned char* InputBytes()
{
    return reinterpret_cast<const unsigned char*>(Input().data());
}

// Each channel has its own range and gamma, so the peers' lookups need a four-channel table.
// BM_Magick passes one triple only, the last entries here: 20, 235 and 1.3.
LevelsParams LevelsSettings()
{
    LevelsParams p;
    p.inLow = {10, 0, 5, 20};
    p.inHigh = {240, 250, 255, 235};
    p.gamma = {1.0, 1.1, 0.9, 1.3};
    return p;
}

ToneCurveParams CurveSettings()
{
    ToneCurveParams p;
    p.curves[1].SetWhitePoint(220);
    // The points are replaced directly in the curve, so the table is rebuilt from them afterwards.
    p.curves[0].Points() = {GPoint(0, 10), GPoint(70, 60), GPoint(180, 210), GPoint(255, 250)};
    p.curves[0].RebuildTable(CurveChannel::kSmooth);
    return p;
}

ColorGradientParams GradientSettings(int op)
{
    ColorGradientParams p;
    // Packs three different ramps into one entry, the lowest byte rising, the next falling, the
    // third rising at half speed: i = 100 gives 100, 155 and 50, that is 0x00329B64.
    for (std::uint32_t i = 0; i < 256; ++i)
        p.map[i] = i | (255 - i) << 8 | (i / 2) << 16;
    // GradBright becomes mode 0 and GradBlue mode 5.
    p.mode = op - GradBright;
    return p;
}

ConvolutionParams ConvSettings()
{
    ConvolutionParams p;
    // The rows sum to 9, 18, 27, 18 and 9, together 81, which is the divisor, so flat areas keep
    // their value. The kernel is symmetric, so it makes no difference whether a library flips it
    // or swaps rows and columns.
    const std::int32_t k[25] = {1, 2, 3, 2, 1, 2, 4, 6, 4, 2, 3, 6, 9, 6, 3, 2, 4, 6, 4, 2, 1, 2, 3, 2, 1};
    std::copy(k, k + 25, p.kernel.begin());
    p.divisor = 81;
    return p;
}

// Builds an effect with its settings already stored and hands it over as the base type, so that
// the callers need only Apply.
template <class Fx, class P>
std::unique_ptr<LW::Effect> With(const P& p)
{
    auto fx = std::make_unique<Fx>();
    fx->SetValues(p);
    return fx;
}

// Gives a fresh effect owned by the caller. BiDirSoft is handled by the default branch, so a new
// Op without a case of its own would silently be measured as BiDirSoft.
std::unique_ptr<LW::Effect> MakeOurs(int op)
{
    switch (op) {
    case Levels: return With<FxLevelBalance>(LevelsSettings());
    case Curve: return With<FxToneCurve>(CurveSettings());
    case Colorize: return std::make_unique<FxColorize>();
    case GradBright: case GradHue: case GradIntensity: case GradRed: case GradGreen: case GradBlue:
        return With<FxColorGradient>(GradientSettings(op));
    case Pixelize: return With<FxPixelize>(PixelizeParams{8, 8});
    case Deinterlace: return With<FxDeinterlace>(DeinterlaceParams{0, 1});
    case Box2: case Box10: case Box50: return With<FxBlur>(BlurParams{Radius(op), Radius(op)});
    case Gauss2: case Gauss10: case Gauss50: return With<FxGaussBlur>(GaussBlurParams{Radius(op)});
    case Sel4: case Sel10: return With<FxGaussBlurSel>(GaussBlurSelParams{Radius(op), 40});
    case Unsharp: return With<FxUnsharpMask>(UnsharpMaskParams{2, 0});
    case Sharpen: return With<FxSharpen>(SharpenParams{2});
    case Conv5: return With<FxConvolution>(ConvSettings());
    case Motion: return With<FxMotionBlur>(MotionBlurParams{30, 20});
    case Rotation: return With<FxRotationBlur>(RotationBlurParams{10, 0});
    case Zoom: return With<FxZoomBlur>(ZoomBlurParams{20, 0});
    case BiDirSharp: return With<FxBiDirSharpen>(BiDirSharpenParams{16384});
    default: return With<FxBiDirSharpen>(BiDirSharpenParams{-32768});
    }
}

#if defined(LW_HAVE_OPENCV) || defined(LW_HAVE_VIPS) || defined(LW_HAVE_MAGICK)
// The composed tables of levels and tone curve in memory order B, G, R, A (alpha unchanged), for
// the peers' lookups: one pass over a neutral ramp through our own effect.
std::vector<unsigned char> Tables4(int op)
{
    PixMapARGB32 ramp(GSize(256, 1)), out(GSize(256, 1));
    // The multiplication repeats i in all four bytes: i = 200 gives 0xC8C8C8C8. After the effect
    // has run, pixel i holds what each channel maps the value i to. The largest product,
    // 0xFFFFFFFF, still fits.
    for (std::uint32_t i = 0; i < 256; ++i)
        ramp.GetBits()[i] = i * 0x01010101u;
    MakeOurs(op)->Apply(GRect(0, 0, 256, 1), out, ramp, nullptr);
    std::vector<unsigned char> t(256 * 4);
    // The result is 1024 interleaved bytes; the output for value i in channel c is at 4 * i + c.
    std::memcpy(t.data(), out.GetBits(), t.size());
    return t;
}
#endif

// Our run and the peers must build the same key, or a ratio finds no time of ours to compare with.
// Gauss10 on one thread is "15/1".
std::string Key(int op, int threads)
{
    return std::to_string(op) + "/" + std::to_string(threads);
}

void SplitMemcpy(unsigned char* dst, const unsigned char* src, int threads)
{
    const std::size_t row = static_cast<std::size_t>(kW) * 4;
    // Each chunk copies the rows from y0 up to but not including y1, 24,000 bytes per row, so the
    // chunks write to separate parts of dst.
    ParallelChunks(threads, kH, 64, [&](int, int y0, int y1) {
        std::memcpy(dst + row * y0, src + row * y0, row * static_cast<std::size_t>(y1 - y0));
    });
}

// Times our effect and leaves its mean in OurSeconds, which the peers' ratios are based on, so it
// has to run before them.
void BM_Ours(benchmark::State& state)
{
    const int op = static_cast<int>(state.range(0));
    const int threads = ThreadsOf(state);
    SetPixelThreadCount(threads);
    auto fx = MakeOurs(op);
    const PixMapARGB32 src(Input().data(), kW, kH);
    PixMapARGB32 dst(GSize(kW, kH));
    std::vector<unsigned char> copy(kBytes);
    const GRect all(0, 0, kW, kH);
    fx->Apply(all, dst, src, nullptr); // pages touched, tables warm
    SplitMemcpy(copy.data(), InputBytes(), threads);
    double ours = 0, mem = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        fx->Apply(all, dst, src, nullptr);
        const auto t1 = Clock::now();
        // The copy runs in the same iteration as the effect, so both see the same machine state.
        // For other cases t2 follows t1 at once and the tiny remainder in mem is not reported.
        if (IsCopyLike(op))
            SplitMemcpy(copy.data(), InputBytes(), threads);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(dst.GetBits());
        benchmark::DoNotOptimize(copy.data());
        ours += std::chrono::duration<double>(t1 - t0).count();
        mem += std::chrono::duration<double>(t2 - t1).count();
        // Only the effect counts as the iteration's time; the memcpy is kept out of it.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    OurSeconds()[Key(op, threads)] = ours / n;
    state.counters["ours_ms"] = ours / n * 1e3;
    // The divisor is 24 megapixels, so 48 ms would be reported as 2 ms per megapixel.
    state.counters["ms_per_MP"] = ours / n * 1e3 / (kW * static_cast<double>(kH) / 1e6);
    if (IsCopyLike(op)) {
        state.counters["memcpy_ms"] = mem / n * 1e3;
        state.counters["ours/memcpy"] = mem > 0 ? ours / mem : 0;
    }
    state.counters["threads"] = threads;
    // The thread count is a global setting that outlives this run, so the pinned value is
    // withdrawn at the end.
    SetPixelThreadCount(0);
}

// Runs the body once untimed and then once per iteration, so four iterations mean five calls. The
// body must leave its inputs unchanged, since every call has to do the same work.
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
    // Only wraps the shared input; the constructor wants a non-const pointer, but the operations
    // below read src and write elsewhere.
    const cv::Mat src(kH, kW, CV_8UC4, const_cast<unsigned char*>(InputBytes()));
    // dst already has the final size and type, so OpenCV reuses its memory instead of allocating
    // in the timed part.
    cv::Mat dst(kH, kW, CV_8UC4), small, blurred;
    cv::Mat lut;
    // Tables4 returns a temporary that the inner Mat merely points into; clone copies the bytes
    // before the temporary dies at the end of the statement.
    if (op == Levels || op == Curve)
        lut = cv::Mat(1, 256, CV_8UC4, Tables4(op).data()).clone();
    const int r = Radius(op);
    // The weights sum to 5 - 4 = 1, so flat areas stay as they are.
    const cv::Mat sharpen = (cv::Mat_<float>(3, 3) << 0, -1, 0, -1, 5, -1, 0, -1, 0);
    cv::Mat conv(5, 5, CV_32F);
    const ConvolutionParams c = ConvSettings();
    // Element i goes to row i / 5, column i % 5: i = 7 lands in row 1, column 2, with 6 / 81 =
    // 0.074. Dividing here is needed because filter2D has no divisor.
    for (int i = 0; i < 25; ++i)
        conv.at<float>(i / 5, i % 5) = static_cast<float>(c.kernel[static_cast<std::size_t>(i)]) / c.divisor;
    TimePeer(state, op, threads, [&] {
        switch (op) {
        case Levels: case Curve: cv::LUT(src, lut, dst); break;
        case Pixelize:
            // Nearest sampling keeps one pixel of each 8 x 8 cell, and the second resize repeats
            // it over the cell.
            cv::resize(src, small, cv::Size(kW / 8, kH / 8), 0, 0, cv::INTER_NEAREST);
            cv::resize(small, dst, cv::Size(kW, kH), 0, 0, cv::INTER_NEAREST);
            break;
        case Box2: case Box10: case Box50:
            cv::blur(src, dst, cv::Size(2 * r + 1, 2 * r + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
            break;
        case Gauss2: case Gauss10: case Gauss50:
            cv::GaussianBlur(src, dst, cv::Size(2 * r + 1, 2 * r + 1), Sigma(r), Sigma(r), cv::BORDER_REPLICATE);
            break;
        case Unsharp:
            cv::GaussianBlur(src, blurred, cv::Size(5, 5), Sigma(2), Sigma(2), cv::BORDER_REPLICATE);
            // 2 * src - blurred equals src + (src - blurred), an unsharp mask of amount 1,
            // saturated to 0..255.
            cv::addWeighted(src, 2.0, blurred, -1.0, 0.0, dst);
            break;
        case Sharpen: cv::filter2D(src, dst, -1, sharpen, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); break;
        // Conv5 comes here, and so would any operation added to OpenCVOps without its own case.
        default: cv::filter2D(src, dst, -1, conv, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); break;
        }
        benchmark::DoNotOptimize(dst.data);
    });
}
#endif

#ifdef LW_HAVE_VIPS
// The static makes the set-up happen once, however many libvips cases run.
void InitVips()
{
    static const bool done = [] {
        if (VIPS_INIT("bench_effects_filters"))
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
    std::vector<unsigned char> table;
    // libvips does not copy memory it is given, so the table lives outside the timed body and
    // outlasts every image made from it.
    if (op == Levels || op == Curve)
        table = Tables4(op);
    const ConvolutionParams c = ConvSettings();
    TimePeer(state, op, threads, [&] {
        VipsImage* in = vips_image_new_from_memory(InputBytes(), kBytes, kW, kH, 4, VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        VipsImage* extra = nullptr;
        int rc = 0;
        switch (op) {
        case Levels: case Curve:
            // A 256 x 1 image with four bands gives each channel its own lookup.
            extra = vips_image_new_from_memory(table.data(), table.size(), 256, 1, 4, VIPS_FORMAT_UCHAR);
            rc = vips_maplut(in, &out, extra, nullptr);
            break;
        case Gauss2: case Gauss10: case Gauss50:
            rc = vips_gaussblur(in, &out, Sigma(Radius(op)), "min_ampl", 0.0043, nullptr);
            break;
        default: {
            extra = vips_image_new_matrix(5, 5);
            // VIPS_MATRIX takes x before y, hence the column i % 5 first. The weights stay whole
            // numbers, and the "scale" of 81 does the division.
            for (int i = 0; i < 25; ++i)
                *VIPS_MATRIX(extra, i % 5, i / 5) = c.kernel[static_cast<std::size_t>(i)];
            vips_image_set_double(extra, "scale", c.divisor);
            vips_image_set_double(extra, "offset", 0);
            rc = vips_conv(in, &out, extra, "precision", VIPS_PRECISION_INTEGER, nullptr);
            break;
        }
        }
        if (rc || !out)
            std::abort();
        std::size_t size = 0;
        // libvips evaluates lazily: the calls above only build the pipeline, and the pixels are
        // computed here. The time therefore includes allocating the output buffer.
        void* bytes = vips_image_write_to_memory(out, &size);
        if (!bytes)
            std::abort();
        g_free(bytes);
        // extra stays null for the Gaussian cases, so it is checked before its reference is
        // dropped.
        for (VipsImage* image : {out, extra, in})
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
    // Converts 0..255 levels to ImageMagick's own range. With 16-bit quanta the factor is 65535 /
    // 255 = 257, so level 20 becomes 5140.
    const double quantum = QuantumRange / 255.0;
    const int r = Radius(op);
    Magick::Image clut;
    if (op == Curve) {
        const std::vector<unsigned char> t = Tables4(op);
        clut.read(256, 1, "BGRA", Magick::CharPixel, t.data());
    }
    std::string kernel = "5x5:";
    const ConvolutionParams c = ConvSettings();
    // Builds ImageMagick's kernel text with the weights already divided, starting
    // "5x5:0.012346,0.024691"; to_string keeps six decimals.
    for (int i = 0; i < 25; ++i)
        kernel += (i ? "," : "") + std::to_string(static_cast<double>(c.kernel[static_cast<std::size_t>(i)]) / c.divisor);
    double total = 0;
    for (auto _ : state) {
        // Most operations below change the image in place, so each iteration loads a fresh one.
        // The loading lies before t0 and does not count.
        state.PauseTiming();
        Magick::Image image;
        image.read(kW, kH, "BGRA", Magick::CharPixel, InputBytes());
        state.ResumeTiming();
        const auto t0 = Clock::now();
        switch (op) {
        case Levels: image.level(20 * quantum, 235 * quantum, 1.3); break;
        case Curve: image.clut(clut); break;
        case Pixelize:
            image.sample(Magick::Geometry(kW / 8, kH / 8));
            image.sample(Magick::Geometry(kW, kH));
            break;
        case Box2: case Box10: case Box50: {
            // StatisticImage returns a new image that belongs to the caller, so it and the
            // exception record are released by hand, within the timed span.
            MagickCore::ExceptionInfo* e = MagickCore::AcquireExceptionInfo();
            MagickCore::Image* mean = MagickCore::StatisticImage(image.constImage(), MagickCore::MeanStatistic,
                                                                 2 * r + 1, 2 * r + 1, e);
            if (mean)
                MagickCore::DestroyImage(mean);
            MagickCore::DestroyExceptionInfo(e);
            break;
        }
        case Gauss2: case Gauss10: case Gauss50: image.blur(r, Sigma(r)); break;
        // The radius r - 1 gives a window of 2r - 1: for r = 4 that is radius 3, 7 pixels wide,
        // with sigma 1.21. The threshold is the same 40 that our effect gets.
        case Sel4: case Sel10: image.selectiveBlur(r - 1, r / 3.3, 40 * quantum); break;
        case Unsharp: image.unsharpmask(2, Sigma(2), 1.0, 0); break;
        case Sharpen: image.sharpen(1, 0.5); break;
        case Conv5: image.morphology(MagickCore::ConvolveMorphology, kernel); break;
        case Motion: image.motionBlur(10, 10, 30); break;
        default: image.rotationalBlur(2.25); break; // our amount 10: +-1.125 degrees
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
    // All single-threaded cases are registered before the all-cores ones. The argument order
    // matters: the operation is read back from range(0), the thread count follows it.
    for (int threads : {1, 0}) // 0: all cores
        for (int op : ops)
            b->Args({op, threads});
    // With manual time every benchmark registered through here must call SetIterationTime in each
    // iteration.
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}

void AllOps(benchmark::internal::Benchmark* b)
{
    // An operation listed for a peer must be listed here as well, or there is no time of ours for
    // its ratio.
    Cases(b, {Levels, Curve, Colorize, GradBright, GradHue, GradIntensity, GradRed, GradGreen, GradBlue, Pixelize,
              Deinterlace, Box2, Box10, Box50, Gauss2, Gauss10, Gauss50, Sel4, Sel10, Unsharp, Sharpen, Conv5, Motion,
              Rotation, Zoom, BiDirSharp, BiDirSoft});
}

// Its only use is behind LW_HAVE_OPENCV, so builds without the library would otherwise warn about
// an unused function; the two lists below are marked for the same reason.
[[maybe_unused]] void OpenCVOps(benchmark::internal::Benchmark* b)
{
    Cases(b, {Levels, Curve, Pixelize, Box2, Box10, Box50, Gauss2, Gauss10, Gauss50, Unsharp, Sharpen, Conv5});
}

[[maybe_unused]] void VipsOps(benchmark::internal::Benchmark* b)
{
    // Only these have a branch in BM_Vips; anything else would run as the 5 x 5 convolution.
    Cases(b, {Levels, Curve, Gauss2, Gauss10, Gauss50, Conv5});
}

[[maybe_unused]] void MagickOps(benchmark::internal::Benchmark* b)
{
    // Anything listed without its own case in BM_Magick would be timed as the rotational blur.
    Cases(b, {Levels, Curve, Pixelize, Box2, Box10, Box50, Gauss2, Gauss10, Gauss50, Sel4, Sel10, Unsharp, Sharpen,
              Conv5, Motion, Rotation});
}

} // namespace

// Registered first because benchmarks run in registration order by default, and the peers need the
// times stored here.
BENCHMARK(BM_Ours)->Apply(AllOps)->Iterations(3);
#ifdef LW_HAVE_OPENCV
BENCHMARK(BM_OpenCV)->Apply(OpenCVOps)->Iterations(4);
#endif
#ifdef LW_HAVE_VIPS
BENCHMARK(BM_Vips)->Apply(VipsOps)->Iterations(2);
#endif
#ifdef LW_HAVE_MAGICK
// A single iteration without a warm-up call, so the ImageMagick figure is one measurement, not a
// mean.
BENCHMARK(BM_Magick)->Apply(MagickOps)->Iterations(1);
#endif
