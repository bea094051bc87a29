// One live step of an object-tool drag on a 12-megapixel object shown in a 1920 x 1080 client at
// the fit-to-window zoom: the tool's move (the frame's new quad), the document's direct deform of
// the object and the picture renderer's repaint of the changed part of the client, for a scale
// and a perspective corner drag; beside it the quad render of the same output size alone
// (DeformQuad::Render, as bench_quad times it), one thread and all cores.
#include <benchmark/benchmark.h>

#include "bench/BenchPicture.h"
#include "bench/BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "app/PictureView.h"
#include "document/DeformQuad.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "tools/DeformationToolMode.h"
#include "tools/ToolFrame.h"
#include "tools/ToolHost.h"

namespace {

constexpr int kObjW = 4000;
constexpr int kObjH = 3000;
constexpr int kClientW = 1920;
constexpr int kClientH = 1080;
// The whole picture in the client.
const double kFitZoom = std::min(static_cast<double>(kClientW) / kObjW, static_cast<double>(kClientH) / kObjH);

// The picture window as the tool sees it: converting at the zoom, no scrolling.
class DragBenchFrame final : public ToolFrame {
public:
    LW::Picture* GetPicture() const override { return picture; }
    double GetZoom() const override { return kFitZoom; }
    GPoint ClientToPicture(const GPoint& c) const override
    {
        return GPoint(static_cast<int>(c.x / kFitZoom), static_cast<int>(c.y / kFitZoom));
    }
    GPoint PictureToClient(const GPoint& p) const override { return PictureToClientF(p.x, p.y); }
    GPoint PictureToClientF(double x, double y) const override
    {
        return GPoint(static_cast<int>(x * kFitZoom), static_cast<int>(y * kFitZoom));
    }
    GRect PictureRectToClient(const GRect& r, bool grow) const override
    {
        const GPoint a = PictureToClient(GPoint(r.left, r.top));
        const GPoint b = PictureToClient(GPoint(r.right, r.bottom));
        return grow ? GRect(a.x - 1, a.y - 1, b.x + 2, b.y + 2) : GRect(a, b);
    }
    GPoint GetScrollOrigin() const override { return GPoint(); }
    void SetZoom(double, bool) override {}
    void InvalidateClient() override {}
    void InvalidateRect(const GRect&) override {}
    void Refresh() override {}
    void RepaintDirty() override {}
    void SetShowSelection(bool) override {}
    bool SetMouseCursor(GMouseCursorIcon) override { return true; }
    bool CaptureMouse() override { return true; }
    bool ReleaseMouse() override { return true; }
    void AddOverlay(OverlayObject*) override {}
    void RemoveOverlay(OverlayObject*) override {}
    void EnableBrushHoldTimer(bool) override {}
    void SetTemporaryTool(ToolModeID) override {}
    void EndTemporaryTool() override {}
    void ResendMouseMove(bool) override {}
    void ShowContextMenu(const GPoint&, bool) override {}
    void ShowViewMenu(const GPoint&) override {}

    LW::Picture* picture = nullptr;
};

class DragBenchHost final : public ToolHost {
public:
    GString ProgramFolder() const override { return GString(); }
    ToolFrame* GetActiveFrame() const override { return frame; }
    ToolFrame* frame = nullptr;
};

// A picture holding one 12-megapixel object over its background, the object active.
std::unique_ptr<LW::Picture> DragBenchPicture()
{
    static const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kObjW, kObjH);
    auto picture = bench::MakePicture(kObjW, kObjH, pixels, &pixels);
    picture->PushDefaultModalSession();
    picture->SetActiveIndex(1);
    return picture;
}

// One live step: the pointer moves on with the left button held over corner 2, alternating
// between two places, and the client repaints what the step changed.
void BM_LiveDragStep(benchmark::State& state)
{
    const std::uint8_t mode = static_cast<std::uint8_t>(state.range(0));
    const int threads = bench::ThreadsOf(state);
    SetPixelThreadCount(threads);
    std::unique_ptr<LW::Picture> picture = DragBenchPicture();
    DragBenchFrame frame;
    frame.picture = picture.get();
    DragBenchHost host;
    host.frame = &frame;
    SetToolHost(&host);
    {
        DeformationToolMode tool;
        tool.SetMode(mode);
        tool.Activate(&frame);
        LW::PictureView view;
        PixMapARGB32 client(GSize(kClientW, kClientH));
        LW::RenderRequest request;
        request.picture = picture.get();
        request.target = &client;
        request.clientSize = GSize(kClientW, kClientH);
        request.zoom = kFitZoom;
        const GPoint corner = frame.PictureToClient(GPoint(kObjW, kObjH));
        const GPoint press(corner.x - 2, corner.y - 2);
        tool.MouseDown(&frame, press, frame.ClientToPicture(press), 8, ToolButtonLeft);
        int step = 0;
        double total = 0;
        int runs = 0;
        for (auto _ : state) {
            const GPoint to(press.x - 40 - (step & 1) * 30, press.y - 25 - (step & 1) * 20);
            ++step;
            const auto t0 = std::chrono::steady_clock::now();
            tool.MouseMove(&frame, to, frame.ClientToPicture(to), 8);
            request.rect = frame.PictureRectToClient(picture->GetDirtyRect(), true);
            picture->ClearDirtyRect();
            view.Render(request);
            benchmark::DoNotOptimize(client.GetBits());
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            ++runs;
        }
        tool.MouseUp(&frame, press, frame.ClientToPicture(press), 0, ToolButtonLeft);
        state.counters["ms_per_step"] = 1000 * total / runs;
    }
    SetToolHost(nullptr);
    state.counters["threads"] = threads;
    SetPixelThreadCount(0);
}

// The quad render alone for an output of the same size (the object's 4000 x 3000 pixels through
// a perspective quad), as bench_quad times it.
void BM_QuadRenderSameSize(benchmark::State& state)
{
    const int threads = bench::ThreadsOf(state, 0);
    SetPixelThreadCount(threads);
    static const std::vector<std::uint32_t> pixels = bench::PhotoLikePixels(kObjW, kObjH);
    PixMapARGB32 source(GSize(kObjW, kObjH));
    std::copy(pixels.begin(), pixels.end(), source.GetBits());
    DeformQuad quad;
    quad.InitFromRect(GRect(0, 0, kObjW, kObjH));
    quad.SetCorners(0, P2D(0, 100), P2D(kObjW, 0), P2D(kObjW - 200, kObjH), P2D(150, kObjH - 120));
    const GRect b = quad.GetBounds();
    PixMapARGB32 out(GSize(b.right - b.left, b.bottom - b.top));
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        quad.Render(out, source, 0);
        benchmark::DoNotOptimize(out.GetBits());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    state.counters["ms_per_frame"] = 1000 * total / runs;
    state.counters["threads"] = threads;
    SetPixelThreadCount(0);
}

void DragBenchCases(benchmark::internal::Benchmark* b)
{
    for (int threads : {1, 0})
        for (int mode : {0, 4})
            b->Args({mode, threads});
}

} // namespace

BENCHMARK(BM_LiveDragStep)->Apply(DragBenchCases)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_QuadRenderSameSize)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
