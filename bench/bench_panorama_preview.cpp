// The panorama dialog's live preview: one redraw of a 1920 x 900 preview over three 12-megapixel
// pictures (4000 x 3000) overlapping by 20 % (800 columns, cross-faded over the whole overlap), at
// zoom steps -4 (an eighth), 0 (1:1, the view over the first overlap) and +2 (four times, the view
// over the first overlap), as a slider drag redraws it on every step. Beside libvips in-process:
// vips_merge of the three (blended over the whole overlap), then the same visible region subsampled or enlarged by the same factor
// (pixel replication, as the preview samples) and written to memory, the picture smaller than the
// preview put on white. One thread on both sides; the peer reports ours/peer (below 1: we are
// faster) against ours without display gamma, which is also timed with it (the second argument).
#include "bench/BenchVips.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "controls/PreviewBoxEx3.h"
#include "document/Layer.h"
#include "document/Panorama.h"
#include "document/Picture.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "kit/DisplayGamma.h"
#include "kit/GcCursorMap.h"
#include "libs/GCL/GclInit.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinResource.h"
#include "panorama/MergeImagesDialog.h"
#include "resources/ProgramResources.h"

namespace {

constexpr int kWPanoPreviewBench = 4000;
constexpr int kHPanoPreviewBench = 3000;
constexpr int kOverlapPanoPreviewBench = kWPanoPreviewBench / 5;
constexpr int kPreviewWPanoPreviewBench = 1920;
constexpr int kPreviewHPanoPreviewBench = 900;
// The view's top-left corner in the merged picture (unzoomed pixels) at steps 0 and +2: the first
// overlap (columns 3200 to 4000) in view.
constexpr int kViewXPanoPreviewBench = 2600;
constexpr int kViewYPanoPreviewBench = 1000;

// Three different photograph-like pictures.
const std::vector<std::vector<std::uint32_t>>& InputsPanoPreviewBench()
{
    static const std::vector<std::vector<std::uint32_t>> inputs = [] {
        std::vector<std::vector<std::uint32_t>> v;
        const std::vector<std::uint32_t> base = bench::PhotoLikePixels(kWPanoPreviewBench, kHPanoPreviewBench);
        for (int i = 0; i < 3; ++i) {
            v.push_back(base);
            for (std::uint32_t& p : v.back())
                p = (p ^ static_cast<std::uint32_t>(i * 0x00242424)) | 0xFF000000u;
        }
        return v;
    }();
    return inputs;
}

// The dialog with its three open pictures added and their overlaps set; shown to its preview
// (list filled, preview started) but not on the screen.
struct OursPanoPreviewBench {
    std::vector<std::unique_ptr<LW::Picture>> pictures;
    std::unique_ptr<TMergeImagesDialog> dialog;

    OursPanoPreviewBench()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        lwres::RegisterProgramResources();
        GclInitialize(GetModuleHandleA(nullptr));
        BuildCursorMap();
        lwplatform::test::UseManualClock();
        std::vector<LW::Picture*> offered;
        for (int i = 0; i < 3; ++i) {
            pictures.push_back(std::make_unique<LW::Picture>(GSize(kWPanoPreviewBench, kHPanoPreviewBench)));
            std::memcpy(pictures.back()->GetBackground()->GetPixMap()->GetBits(), InputsPanoPreviewBench()[i].data(),
                        static_cast<std::size_t>(kWPanoPreviewBench) * kHPanoPreviewBench * 4);
            offered.push_back(pictures.back().get());
        }
        dialog = std::make_unique<TMergeImagesDialog>(nullptr, [offered] { return offered; });
        dialog->CallbackPreview->SetBounds(0, 0, kPreviewWPanoPreviewBench, kPreviewHPanoPreviewBench);
        dialog->FormShow();
        for (LW::Picture* p : offered)
            dialog->AddPicture(p);
        const LW::MergeElemVector& list = dialog->GetMergeList();
        for (std::size_t i = 1; i < list.size(); ++i) {
            list[i]->overlap = kOverlapPanoPreviewBench;
            list[i]->blendWidth = 100;
            list[i]->blendPos = 0;
        }
        dialog->RefreshControls();
    }
    bool Laid() const
    {
        const GSize size = LW::Picture::CalcPanoramaSize(dialog->GetMergeList());
        return size.cx == 3 * kWPanoPreviewBench - 2 * kOverlapPanoPreviewBench && size.cy == kHPanoPreviewBench;
    }
    // The view at a zoom step from the dialog's -4, scrolled to the view's corner.
    void ViewAt(int step)
    {
        while (TMergeImagesDialog::ZoomStep() < step)
            dialog->ZoomInButtonClick();
        while (TMergeImagesDialog::ZoomStep() > step)
            dialog->ZoomOutButtonClick();
        const int factor = step > 0 ? 2 * step : 1;
        TMergeImagesDialog::SetScroll(step < 0 ? 0 : kViewXPanoPreviewBench * factor,
                                      step < 0 ? 0 : kViewYPanoPreviewBench * factor);
        dialog->ClampScroll();
    }
};

OursPanoPreviewBench& OursPanoPreview()
{
    static OursPanoPreviewBench ours;
    return ours;
}

std::string KeyPanoPreviewBench(int step) { return "zoom " + std::to_string(step); }

void BM_PanoramaPreviewRedraw(benchmark::State& state)
{
    const int step = static_cast<int>(state.range(0));
    const bool gamma = state.range(1) != 0;
    SetPixelThreadCount(1);
    OursPanoPreviewBench& ours = OursPanoPreview();
    // Without display gamma (the default) the tables are the identity; with it every pixel is
    // looked up in them.
    SetDisplayGammaSettingsProvider([gamma] {
        DisplayGammaSettings s;
        s.on = gamma;
        s.red = s.green = s.blue = 1.8;
        return s;
    });
    InitDisplayGamma();
    ours.ViewAt(step);
    TCallbackPreview* preview = ours.dialog->CallbackPreview;
    if (preview->Picture()->Bitmap()->Width() != kPreviewWPanoPreviewBench || !ours.Laid()) {
        state.SkipWithError("the preview is not 1920 pixels wide or the pictures are not laid out");
        return;
    }
    const double seconds = bench::MeanRunSeconds(state, [&] { preview->Redraw(); });
    if (!gamma)
        bench::OurSeconds()[KeyPanoPreviewBench(step)] = seconds;
    state.counters["threads"] = 1;
    state.counters["gamma"] = gamma ? 1 : 0;
    state.counters["ms"] = seconds * 1000;
    SetPixelThreadCount(0);
}

#ifdef LW_HAVE_VIPS
void InitVipsPanoPreviewBench()
{
    static const bool done = [] {
        if (VIPS_INIT("bench_panorama_preview"))
            std::abort();
        vips_cache_set_max(0); // every redraw does the work
        vips_concurrency_set(1);
        return true;
    }();
    (void)done;
}

// One redraw: the three merged, the visible region cut out and scaled, written to memory.
bool VipsRedrawPanoPreviewBench(int step)
{
    VipsImage* in[3] = {};
    for (int i = 0; i < 3; ++i)
        in[i] = vips_image_new_from_memory(InputsPanoPreviewBench()[static_cast<std::size_t>(i)].data(),
                                           static_cast<std::size_t>(kWPanoPreviewBench) * kHPanoPreviewBench * 4,
                                           kWPanoPreviewBench, kHPanoPreviewBench, 4, VIPS_FORMAT_UCHAR);
    VipsImage* first = nullptr;
    VipsImage* merged = nullptr;
    VipsImage* region = nullptr;
    VipsImage* scaled = nullptr;
    VipsImage* view = nullptr;
    const int pitch = kWPanoPreviewBench - kOverlapPanoPreviewBench;
    // Blended over the whole overlap (no limit on the blend's width), as ours fades.
    bool ok = vips_merge(in[0], in[1], &first, VIPS_DIRECTION_HORIZONTAL, -pitch, 0, "mblend", -1, nullptr) == 0 &&
              vips_merge(first, in[2], &merged, VIPS_DIRECTION_HORIZONTAL, -2 * pitch, 0, "mblend", -1, nullptr) == 0;
    if (ok && step < 0) {
        // An eighth of the merged picture, on white at the preview's top left.
        ok = vips_subsample(merged, &scaled, 8, 8, nullptr) == 0;
        double white[4] = {255, 255, 255, 255};
        VipsArrayDouble* background = vips_array_double_new(white, 4);
        ok = ok && vips_embed(scaled, &view, 0, 0, kPreviewWPanoPreviewBench, kPreviewHPanoPreviewBench, "extend",
                              VIPS_EXTEND_BACKGROUND, "background", background, nullptr) == 0;
        vips_area_unref(VIPS_AREA(background));
    } else if (ok) {
        const int factor = step > 0 ? 2 * step : 1;
        ok = vips_crop(merged, &region, kViewXPanoPreviewBench, kViewYPanoPreviewBench,
                       kPreviewWPanoPreviewBench / factor, kPreviewHPanoPreviewBench / factor, nullptr) == 0;
        if (ok && factor > 1) {
            ok = vips_zoom(region, &view, factor, factor, nullptr) == 0;
        } else if (ok) {
            view = region;
            g_object_ref(view);
        }
    }
    std::size_t size = 0;
    void* bytes = ok ? vips_image_write_to_memory(view, &size) : nullptr;
    ok = bytes && size == static_cast<std::size_t>(kPreviewWPanoPreviewBench) * kPreviewHPanoPreviewBench * 4;
    g_free(bytes);
    for (VipsImage* image : {view, scaled, region, merged, first, in[0], in[1], in[2]})
        if (image)
            g_object_unref(image);
    return ok;
}

void BM_VipsMergeRegion(benchmark::State& state)
{
    const int step = static_cast<int>(state.range(0));
    InitVipsPanoPreviewBench();
    bool ok = true;
    const double seconds = bench::MeanRunSeconds(state, [&] { ok = VipsRedrawPanoPreviewBench(step) && ok; });
    if (!ok)
        state.SkipWithError("libvips failed");
    bench::ReportRatio(state, KeyPanoPreviewBench(step), seconds, 1);
    state.counters["ms"] = seconds * 1000;
}
#endif

void ZoomStepsPanoPreviewBench(benchmark::internal::Benchmark* b)
{
    for (int step : {-4, 0, 2})
        b->Arg(step);
}

void ZoomStepsAndGammaPanoPreviewBench(benchmark::internal::Benchmark* b)
{
    for (int gamma : {0, 1})
        for (int step : {-4, 0, 2})
            b->Args({step, gamma});
}

} // namespace

BENCHMARK(BM_PanoramaPreviewRedraw)->Apply(ZoomStepsAndGammaPanoPreviewBench)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
#ifdef LW_HAVE_VIPS
BENCHMARK(BM_VipsMergeRegion)->Apply(ZoomStepsPanoPreviewBench)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif
