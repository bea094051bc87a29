// The skinned-control library's drawing beside in-process peers on the same input, one thread:
// - the image-processing stand-in's resize of a 1024 x 1024 24-bit picture to 300 x 40 and of a
//   64 x 64 one to 1024 x 1024, for each code (0 nearest, 1 linear, 2 cubic, 3 super-sampling),
//   beside QImage::scaled on the same 24-bit bytes (Fast for nearest, Smooth for the others);
// - a layer's BlendFrom of a 400 x 160 layer at alpha 128, through AlphaBlend and in memory,
//   beside pixman's OVER with a constant mask of the same alpha;
// - CreateRegionFromDIB of an 800 x 600 ragged skin beside a QRegion made from a QBitmap mask of
//   the same picture (the mask made from the key colour, then the region).
// Times are the process's CPU time, all its threads counted (Qt scales on worker threads), so that a
// loaded machine's waiting does not count; run pinned to one core. Each peer reports ours/peer
// (below 1: we are faster). The "Beside" benchmarks run ours and the peer in turns and report the
// ratio of the two medians, the figure to trust on a busy machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <time.h>
#include <vector>

#include <QBitmap>
#include <QImage>
#include <QRegion>

#include "bench/BenchSupport.h"
#include "kvgui/Skin/KVBitmapPlacement.h"
#include "kvgui/Skin/KVDCLayer.h"
#include "kvgui/Skin/KVDialogUtilities.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/mfc/CDC.h"
#include "platform/standins/KelpoIpl/KelpoIpl.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinUser.h"

#ifdef LW_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using bench::OurSeconds;
using bench::ReportRatio;

// Ours and the peer in turns (which one goes first alternates), each timed on its own, so that a
// busy machine slows both alike: reports the median CPU time of each and the ratio of the medians.
template <class Ours, class Peer>
void Interleaved(benchmark::State& state, Ours&& ours, Peer&& peer)
{
    // One untimed run of each side first, so that page faults on fresh buffers, cold caches and
    // anything set up on first use fall outside the samples. Both bodies therefore run once more
    // than the iteration count.
    ours();
    peer();
    std::vector<double> oursTimes, peerTimes;
    bool oursFirst = true;
    // The second clock reading is taken while the argument is evaluated, before push_back runs, so
    // a reallocation of the sample vector is not charged to the body. Whatever the body destroys
    // on leaving its own scope is charged to it.
    const auto timed = [](auto& body, std::vector<double>& into) {
        const double t0 = bench::ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        body();
        into.push_back(bench::ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - t0);
    };
    for (auto _ : state) {
        if (oursFirst) {
            timed(ours, oursTimes);
            timed(peer, peerTimes);
        } else {
            timed(peer, peerTimes);
            timed(ours, oursTimes);
        }
        oursFirst = !oursFirst;
    }
    // A ratio of medians rather than of totals: one sample stretched by an interruption moves a
    // sum, but hardly moves the middle value.
    const double o = bench::Median(oursTimes), p = bench::Median(peerTimes);
    state.counters["ours_us"] = o * 1e6;
    state.counters["peer_us"] = p * 1e6;
    // A peer time of zero, possible if the clock did not advance, gives a ratio of 0 instead of a
    // division by zero.
    state.counters["ours/peer"] = p > 0 ? o / p : 0;
}

// ---------------------------------------------------------------------------------------------
// Resizing

struct ResizeCase {
    int fromSide;
    int toWidth;
    int toHeight;
};
// Indexed by the first benchmark argument. ResizeArgs spells out the count of 2, and Bgr keeps one
// picture for side 1024 and one slot for any other side, so a further case with a new side needs
// changes in both places.
constexpr ResizeCase kResizeCases[] = {{1024, 300, 40}, {64, 1024, 1024}};

// A photograph-like picture as 24-bit BGR rows (the rows of these sides need no padding).
const std::vector<unsigned char>& Bgr(int side)
{
    // Built on the first request for a side and kept for the rest of the process, so the returned
    // reference stays valid and the making of the picture stays out of the timed loops.
    static std::vector<unsigned char> pictures[2];
    // Slot 1 serves every side except 1024. Two different smaller sides would share it, and the
    // second would get the picture of the first.
    std::vector<unsigned char>& bytes = pictures[side == 1024 ? 0 : 1];
    if (bytes.empty()) {
        for (std::uint32_t v : bench::PhotoLikePixels(static_cast<std::uint32_t>(side), static_cast<std::uint32_t>(side))) {
            // Lowest byte first: the pixel 0x112233 is stored as 33, 22, 11, which is the order
            // Format_BGR888 reads.
            bytes.push_back(static_cast<unsigned char>(v));
            bytes.push_back(static_cast<unsigned char>(v >> 8));
            bytes.push_back(static_cast<unsigned char>(v >> 16));
        }
    }
    return bytes;
}

// Describes a 24-bit top-down picture around memory the caller owns; nothing is allocated or
// copied, so the buffer must outlive the header. With null data it still works out imageSize,
// which the callers use to size the target before making the real header.
IplImageHeader Header(int width, int height, unsigned char* data)
{
    IplImageHeader h{};
    h.size = 112;
    h.channels = 3;
    h.depth = IPL_DEPTH_8U;
    h.origin = IPL_ORIGIN_TL;
    h.alignment = 4;
    h.width = width;
    h.height = height;
    // Rounds the row up to a multiple of 4 bytes: width 300 gives 900, already a multiple, while
    // width 5 would give 15 and become 16. For the 300 x 40 target imageSize is 900 * 40 = 36000.
    h.rowStep = (width * 3 + 3) & ~3;
    h.imageSize = h.rowStep * height;
    h.data = data;
    return h;
}

// The name under which our time is stored and the peer finds it, such as "resize/1/2" for case 1
// with code 2. Both benchmarks must be registered with the same arguments for the keys to meet.
std::string ResizeKey(const benchmark::State& state)
{
    return "resize/" + std::to_string(state.range(0)) + "/" + std::to_string(state.range(1));
}

// Leaves its mean seconds per iteration in OurSeconds for BM_QImage_Scaled. The benchmark library
// may call this several times with growing iteration counts; each call overwrites the entry, so
// the last one stands.
void BM_KVResize(benchmark::State& state)
{
    const ResizeCase& c = kResizeCases[state.range(0)];
    const int code = static_cast<int>(state.range(1));
    // A copy of the cached picture, because Header takes a pointer to writable bytes and Bgr
    // returns a const vector.
    std::vector<unsigned char> source = Bgr(c.fromSide);
    const IplImageHeader from = Header(c.fromSide, c.fromSide, source.data());
    std::vector<unsigned char> target(static_cast<std::size_t>(Header(c.toWidth, c.toHeight, nullptr).imageSize));
    IplImageHeader to = Header(c.toWidth, c.toHeight, target.data());
    double total = 0;
    for (auto _ : state) {
        const double t0 = bench::ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        // The factors go in as fractions, target over source: 300/1024 across and 40/1024 down in
        // the first case, 1024/64 = 16 both ways in the second. A non-zero return counts as
        // failure.
        if (iplResize(&from, &to, c.toWidth, c.fromSide, c.toHeight, c.fromSide, code) != 0)
            state.SkipWithError("resize refused");
        benchmark::DoNotOptimize(target.data());
        total += bench::ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - t0;
    }
    OurSeconds()[ResizeKey(state)] = total / static_cast<double>(state.iterations());
}

void BM_QImage_Scaled(benchmark::State& state)
{
    const ResizeCase& c = kResizeCases[state.range(0)];
    const int code = static_cast<int>(state.range(1));
    const std::vector<unsigned char>& bytes = Bgr(c.fromSide);
    // The image wraps the cached bytes without copying them. The stride is passed explicitly as
    // side * 3, 3072 or 192 bytes, the same row step Header computes for these sides.
    const QImage source(bytes.data(), c.fromSide, c.fromSide, c.fromSide * 3, QImage::Format_BGR888);
    const Qt::TransformationMode mode = code == IPL_INTER_NN ? Qt::FastTransformation : Qt::SmoothTransformation;
    double total = 0;
    for (auto _ : state) {
        const double t0 = bench::ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        QImage scaled = source.scaled(c.toWidth, c.toHeight, Qt::IgnoreAspectRatio, mode);
        benchmark::DoNotOptimize(scaled.constBits());
        // Read before the scaled image goes out of scope, so its allocation is counted and its
        // release is not. In the benchmark run in turns the release falls inside the timed body.
        total += bench::ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - t0;
    }
    ReportRatio(state, ResizeKey(state), total / static_cast<double>(state.iterations()), 1);
}

// Our resize and QImage::scaled in turns.
void BM_KVResizeBesideQImage(benchmark::State& state)
{
    const ResizeCase& c = kResizeCases[state.range(0)];
    const int code = static_cast<int>(state.range(1));
    std::vector<unsigned char> source = Bgr(c.fromSide);
    const IplImageHeader from = Header(c.fromSide, c.fromSide, source.data());
    std::vector<unsigned char> target(static_cast<std::size_t>(Header(c.toWidth, c.toHeight, nullptr).imageSize));
    IplImageHeader to = Header(c.toWidth, c.toHeight, target.data());
    // Wraps the same buffer that the header `from` points to, so both sides read identical memory;
    // source must stay alive and unresized until Interleaved returns.
    const QImage picture(source.data(), c.fromSide, c.fromSide, c.fromSide * 3, QImage::Format_BGR888);
    const Qt::TransformationMode mode = code == IPL_INTER_NN ? Qt::FastTransformation : Qt::SmoothTransformation;
    Interleaved(
        state,
        [&] {
            iplResize(&from, &to, c.toWidth, c.fromSide, c.toHeight, c.fromSide, code);
            benchmark::DoNotOptimize(target.data());
        },
        [&] {
            QImage scaled = picture.scaled(c.toWidth, c.toHeight, Qt::IgnoreAspectRatio, mode);
            benchmark::DoNotOptimize(scaled.constBits());
        });
}

// Crosses both cases with each code, 2 * 4 = 8 runs. The inner loop relies on the IPL_INTER codes
// being consecutive from nearest to super-sampling.
void ResizeArgs(benchmark::internal::Benchmark* b)
{
    for (int c = 0; c < 2; ++c)
        for (int code = IPL_INTER_NN; code <= IPL_INTER_SUPER; ++code)
            b->Args({c, code});
}

// ---------------------------------------------------------------------------------------------
// Blending layers

constexpr int kLayerW = 400, kLayerH = 160;
constexpr BYTE kAlpha = 128;

// The seed changes the picture by changing the width asked of the generator: seed 7 makes rows of
// 407 pixels, of which the first 400 are drawn. The pixman benchmarks ask for the same two widths,
// so both sides start from the same pictures.
void FillLayer(HDC dc, unsigned seed)
{
    const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kLayerW + seed, kLayerH);
    BITMAPINFO info{};
    // The negative height marks the rows as top-down, matching the order of the vector. The width
    // must be the generated one, 407 for seed 7, since it sets the distance between rows; with 400
    // the picture would shear.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), static_cast<LONG>(kLayerW + seed), -kLayerH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    SetDIBitsToDevice(dc, 0, 0, kLayerW, kLayerH, 0, 0, 0, kLayerH, pixels.data(), &info, DIB_RGB_COLORS);
}

// Argument 0: through AlphaBlend; 1: in memory, byte by byte.
void BM_KVLayerBlendFrom(benchmark::State& state)
{
    lwplatform::EnsureGuiApplication();
    const bool inMemory = state.range(0) == 1;
    // This setting outlives the function, so it is put back at the end. It is made before the
    // library object and the layers exist, and the inner scope destroys them before it changes
    // again, so their whole life passes under one setting.
    lwplatform::SetOptionalFunctionAvailable("AlphaBlend", !inMemory);
    {
        CKVGUIUtils library;
        // The screen DC is needed just for constructing the two layers and is released before any
        // drawing.
        HDC screen = GetDC(nullptr);
        const RECT r{0, 0, kLayerW, kLayerH};
        CKVDCLayer target(screen, r, false);
        CKVDCLayer other(screen, r, false);
        ReleaseDC(nullptr, screen);
        FillLayer(target.GetHDC(), 0);
        FillLayer(other.GetHDC(), 7);
        other.SetAlpha(kAlpha);
        double total = 0;
        for (auto _ : state) {
            const double t0 = bench::ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
            if (!target.BlendFrom(other))
                state.SkipWithError("nothing blended");
            total += bench::ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - t0;
        }
        // Stored as "blend/0" or "blend/1", one entry for each path, to be looked up by the pixman
        // benchmark with the same argument.
        OurSeconds()["blend/" + std::to_string(state.range(0))] = total / static_cast<double>(state.iterations());
    }
    lwplatform::SetOptionalFunctionAvailable("AlphaBlend", true);
}

#ifdef LW_HAVE_PIXMAN
// The argument does not alter the work done here; it selects which of our two paths, "blend/0" or
// "blend/1", the time is compared with.
void BM_Pixman_OverConstantMask(benchmark::State& state)
{
    std::vector<std::uint32_t> dest = bench::PhotoLikePixels(kLayerW, kLayerH);
    std::vector<std::uint32_t> source = bench::PhotoLikePixels(kLayerW + 7, kLayerH);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kLayerW, kLayerH, dest.data(), kLayerW * 4);
    // The images refer to the vectors' memory instead of copying it, so the vectors must outlive
    // them. The source stride is 407 * 4 = 1628 bytes although 400 columns are composited.
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_x8r8g8b8, kLayerW, kLayerH, source.data(), (kLayerW + 7) * 4);
    // Widens the 8-bit alpha to pixman's 16 bits: 128 * 257 = 32896, or 0x8080, and 255 would give
    // exactly 65535. The mask's colour channels may stay zero because an ordinary mask contributes
    // its alpha alone.
    const pixman_color_t alpha{0, 0, 0, static_cast<std::uint16_t>(kAlpha * 257)};
    pixman_image_t* mask = pixman_image_create_solid_fill(&alpha);
    double total = 0;
    for (auto _ : state) {
        const double t0 = bench::ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        // The x8r8g8b8 source counts as opaque, so the mask alone sets the weight. The destination
        // is not refilled between iterations: a channel difference of 100 shrinks to about 50,
        // then 25, until the two pictures nearly agree.
        pixman_image_composite32(PIXMAN_OP_OVER, s, mask, d, 0, 0, 0, 0, 0, 0, kLayerW, kLayerH);
        benchmark::DoNotOptimize(dest.data());
        total += bench::ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - t0;
    }
    pixman_image_unref(mask);
    pixman_image_unref(s);
    pixman_image_unref(d);
    ReportRatio(state, "blend/" + std::to_string(state.range(0)), total / static_cast<double>(state.iterations()), 1);
}

// The in-memory BlendFrom and pixman's OVER in turns.
void BM_KVLayerBlendInMemoryBesidePixman(benchmark::State& state)
{
    lwplatform::EnsureGuiApplication();
    lwplatform::SetOptionalFunctionAvailable("AlphaBlend", false);
    {
        CKVGUIUtils library;
        HDC screen = GetDC(nullptr);
        const RECT r{0, 0, kLayerW, kLayerH};
        CKVDCLayer target(screen, r, false);
        CKVDCLayer other(screen, r, false);
        ReleaseDC(nullptr, screen);
        FillLayer(target.GetHDC(), 0);
        FillLayer(other.GetHDC(), 7);
        other.SetAlpha(kAlpha);
        std::vector<std::uint32_t> dest = bench::PhotoLikePixels(kLayerW, kLayerH);
        std::vector<std::uint32_t> source = bench::PhotoLikePixels(kLayerW + 7, kLayerH);
        pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kLayerW, kLayerH, dest.data(), kLayerW * 4);
        pixman_image_t* s = pixman_image_create_bits(PIXMAN_x8r8g8b8, kLayerW, kLayerH, source.data(), (kLayerW + 7) * 4);
        const pixman_color_t alpha{0, 0, 0, static_cast<std::uint16_t>(kAlpha * 257)};
        pixman_image_t* mask = pixman_image_create_solid_fill(&alpha);
        // Each side blends into its own destination, and Interleaved runs both equally often, so
        // neither sees the other's result.
        Interleaved(
            state, [&] { target.BlendFrom(other); },
            [&] {
                pixman_image_composite32(PIXMAN_OP_OVER, s, mask, d, 0, 0, 0, 0, 0, 0, kLayerW, kLayerH);
                benchmark::DoNotOptimize(dest.data());
            });
        // Released while dest and source still exist, since the images point into them.
        pixman_image_unref(mask);
        pixman_image_unref(s);
        pixman_image_unref(d);
    }
    lwplatform::SetOptionalFunctionAvailable("AlphaBlend", true);
}
#endif

// ---------------------------------------------------------------------------------------------
// Regions from skins

constexpr int kSkinW = 800, kSkinH = 600;
// Red and blue are equal, so the value reads the same in COLORREF, RGB and BGR order. It must stay
// in step with the 0xFF00FF written by Skin and the qRgb(255, 0, 255) given to Qt.
constexpr COLORREF kKey = RGB(255, 0, 255);

// A ragged skin: rows starting and ending at varying columns, with a few holes in each row.
bool SkinOpaque(int x, int y)
{
    // The left edge wanders over columns 0 to 22 and the right edge over 770 to 800, exclusive.
    // Holes are 3 pixels wide, 97 columns apart, and move 3 columns left with each row. Row 10
    // runs from column 1 to 780, with its first hole at 67 to 69.
    const int left = (y * 7) % 23;
    const int right = kSkinW - (y * 5) % 31;
    return x >= left && x < right && (x + 3 * y) % 97 > 2;
}

const CKV_DIB& Skin()
{
    static CKV_DIB dib;
    // Filled on the first call and shared by the region benchmarks afterwards, so they all measure
    // the same shape.
    if (dib.IsEmpty()) {
        dib.Create(kSkinW, kSkinH, 24, 0);
        const std::vector<std::uint32_t> photo = bench::PhotoLikePixels(kSkinW, kSkinH);
        for (int y = 0; y < kSkinH; ++y)
            for (int x = 0; x < kSkinW; ++x) {
                BYTE* p = dib.RowPointer(y) + x * 3;
                // Clearing the top bit of each channel keeps opaque pixels at 127 or below, for
                // example 0xFF80C3 becomes 0x7F0043. No picture pixel can then equal the key
                // colour and add a hole of its own.
                const std::uint32_t v = SkinOpaque(x, y) ? photo[static_cast<std::size_t>(y) * kSkinW + x] & 0x7F7F7F
                                                         : 0xFF00FF;
                p[0] = static_cast<BYTE>(v);
                p[1] = static_cast<BYTE>(v >> 8);
                p[2] = static_cast<BYTE>(v >> 16);
            }
    }
    return dib;
}

void BM_KVCreateRegionFromDIB(benchmark::State& state)
{
    lwplatform::EnsureGuiApplication();
    CKVGUIUtils library;
    const CKV_DIB& skin = Skin();
    BitmapPlacement placement;
    placement.Init();
    double total = 0;
    for (auto _ : state) {
        const double t0 = bench::ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        // A fresh region for each iteration, made inside the timed span; it is destroyed after the
        // clock has been read.
        CRgn region;
        if (!CreateRegionFromDIB(&region, RECT{0, 0, kSkinW, kSkinH}, RECT{}, &skin, &placement, kKey, 0x141414))
            state.SkipWithError("no region");
        total += bench::ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - t0;
    }
    OurSeconds()["region"] = total / static_cast<double>(state.iterations());
}

void BM_QRegion_FromQBitmap(benchmark::State& state)
{
    // Qt needs a GUI application object before a QBitmap can be made.
    lwplatform::EnsureGuiApplication();
    const CKV_DIB& skin = Skin();
    // The copy into Qt's format is made before timing starts, so the peer is charged for the mask
    // and the region but not for the conversion.
    QImage picture(kSkinW, kSkinH, QImage::Format_RGB32);
    for (int y = 0; y < kSkinH; ++y)
        for (int x = 0; x < kSkinW; ++x) {
            const BYTE* p = skin.RowPointer(y) + x * 3;
            // The skin's bytes lie blue, green, red, while qRgb takes red first, hence the
            // reversed indexes.
            picture.setPixel(x, y, qRgb(p[2], p[1], p[0]));
        }
    double total = 0;
    for (auto _ : state) {
        const double t0 = bench::ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        // MaskOutColor sets the mask bits of the pixels that differ from the key, and QRegion
        // collects the set bits, so the region covers the opaque part of the skin.
        const QRegion region(QBitmap::fromImage(picture.createMaskFromColor(qRgb(255, 0, 255), Qt::MaskOutColor)));
        benchmark::DoNotOptimize(region.rectCount());
        total += bench::ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - t0;
    }
    ReportRatio(state, "region", total / static_cast<double>(state.iterations()), 1);
}

// CreateRegionFromDIB and the QRegion from a QBitmap mask in turns.
void BM_KVCreateRegionFromDIBBesideQRegion(benchmark::State& state)
{
    lwplatform::EnsureGuiApplication();
    CKVGUIUtils library;
    const CKV_DIB& skin = Skin();
    BitmapPlacement placement;
    placement.Init();
    QImage picture(kSkinW, kSkinH, QImage::Format_RGB32);
    for (int y = 0; y < kSkinH; ++y)
        for (int x = 0; x < kSkinW; ++x) {
            const BYTE* p = skin.RowPointer(y) + x * 3;
            picture.setPixel(x, y, qRgb(p[2], p[1], p[0]));
        }
    // Both bodies build and destroy their region inside the timed call, so here the release counts
    // on both sides.
    Interleaved(
        state,
        [&] {
            CRgn region;
            CreateRegionFromDIB(&region, RECT{0, 0, kSkinW, kSkinH}, RECT{}, &skin, &placement, kKey, 0x141414);
        },
        [&] {
            const QRegion region(QBitmap::fromImage(picture.createMaskFromColor(qRgb(255, 0, 255), Qt::MaskOutColor)));
            benchmark::DoNotOptimize(region.rectCount());
        });
}

} // namespace

// Registration order matters: each of our benchmarks stands before its peer, because the peer's
// ratio needs the time ours left in OurSeconds. A filter that picks a peer alone leaves it without
// a fresh figure.
BENCHMARK(BM_KVResize)->Apply(ResizeArgs)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_QImage_Scaled)->Apply(ResizeArgs)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_KVLayerBlendFrom)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
#ifdef LW_HAVE_PIXMAN
// Registered with both arguments so that the same pixman work is set against the AlphaBlend path
// and the in-memory path.
BENCHMARK(BM_Pixman_OverConstantMask)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
#endif
BENCHMARK(BM_KVCreateRegionFromDIB)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_QRegion_FromQBitmap)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
// The fixed count sets the number of samples, one per side per iteration, and being odd it leaves
// a single middle one, the 101st of 201. An iteration runs both sides, so the library's own time
// column covers the two together; the comparison is in the counters.
BENCHMARK(BM_KVResizeBesideQImage)->Apply(ResizeArgs)->Unit(benchmark::kMillisecond)->Iterations(201);
#ifdef LW_HAVE_PIXMAN
BENCHMARK(BM_KVLayerBlendInMemoryBesidePixman)->Unit(benchmark::kMicrosecond)->Iterations(2001);
#endif
BENCHMARK(BM_KVCreateRegionFromDIBBesideQRegion)->Unit(benchmark::kMillisecond)->Iterations(201);
