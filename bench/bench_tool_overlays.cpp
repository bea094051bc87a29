// The tools' feedback on a 1920 x 1080 picture window painted in 256-pixel render blocks: a
// 2000-point lasso polyline, a rectangle, an ellipse, a line and the deformation frame inverted into
// each block they meet, beside QPainter drawing the same figures with RasterOp_NotDestination into
// one QImage. The brush outline (a 200-pixel tip at zoom 4, an 800 x 800 square walked through the
// mask each frame) has no QPainter equivalent and is timed alone.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <cmath>
#include <memory>
#include <vector>

#include "document/PixMapARGB32.h"
#include "tools/Brush.h"
#include "tools/DeformationOvOb.h"
#include "tools/OverlayObjects.h"
#include "tools/ToolHost.h"
#include "tools/ToolModeSrv.h"

namespace {

constexpr int kClientW = 1920;
constexpr int kClientH = 1080;
// The client takes 8 columns and 5 rows of blocks, 40 in all; the last column and row reach past
// it, to 2048 x 1280.
constexpr int kBlock = 256;

// A frame with no picture and no scroll: the zoom alone shapes its coordinates, and the repaint
// and capture calls do nothing, so they add no work to the timings.
class BenchToolFrame final : public ToolFrame {
public:
    LW::Picture* GetPicture() const override { return nullptr; }
    double GetZoom() const override { return zoom; }
    // The casts cut towards zero: client 7 at zoom 4 is picture pixel 1. The zoom must not be
    // zero.
    GPoint ClientToPicture(const GPoint& c) const override
    {
        return GPoint(static_cast<int>(c.x / zoom), static_cast<int>(c.y / zoom));
    }
    GPoint PictureToClient(const GPoint& p) const override { return PictureToClientF(p.x, p.y); }
    GPoint PictureToClientF(double x, double y) const override
    {
        return GPoint(static_cast<int>(std::trunc(x * zoom)), static_cast<int>(std::trunc(y * zoom)));
    }
    // Converts the two corners and, with grow, widens the result by one pixel at the left and top
    // and two at the right and bottom: (100, 100, 1800, 1000) at zoom 1 becomes (99, 99, 1802,
    // 1002).
    GRect PictureRectToClient(const GRect& r, bool grow) const override
    {
        const GPoint a = PictureToClient(GPoint(r.left, r.top));
        const GPoint b = PictureToClient(GPoint(r.right, r.bottom));
        // Corners that fall on one client point give an empty rectangle even with grow, so a
        // rectangle shrunk to nothing is not widened into a visible one.
        if (a == b)
            return GRect();
        return grow ? GRect(a.x - 1, a.y - 1, b.x + 2, b.y + 2) : GRect(a, b);
    }
    GPoint GetScrollOrigin() const override { return GPoint(); }
    void SetZoom(double z, bool) override { zoom = z; }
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
    double zoom = 1;
};

class BenchToolHost final : public ToolHost {
public:
    GString ProgramFolder() const override { return GString(); }
    ToolFrame* GetActiveFrame() const override { return frame; }
    ToolModeSrv* GetToolModeSrv() const override { return service; }
    ToolFrame* frame = nullptr;
    ToolModeSrv* service = nullptr;
};

class BenchBrushTool final : public ToolMode {
public:
    ToolModeID GetID() const override { return ToolPaintBrush; }
    std::uint8_t GetGroup() const override { return ToolGroupPaint; }
    GString GetName() const override { return GString("Paint"); }
    ToolParamsDlg* GetParamsDlg() const override { return nullptr; }
};

// A closed-looking lasso: 2000 points on a wavy loop across the client.
std::vector<GPoint> LassoPoints()
{
    std::vector<GPoint> points;
    for (int i = 0; i < 2000; ++i) {
        const double a = 2 * 3.14159265358979 * i / 2000;
        // The radius swings between 340 and 460, seventeen times a turn; with x stretched by 1.8
        // the loop stays within 132..1788 by 80..1000, inside the client.
        const double r = 400 + 60 * std::sin(a * 17);
        points.push_back(GPoint(static_cast<int>(960 + r * 1.8 * std::cos(a)), static_cast<int>(540 + r * std::sin(a))));
    }
    return points;
}

// The overlay list points at the scene's own members, so a scene must stay where it was built. It
// also installs its own host, so two scenes must not be alive at once.
struct OverlayScene {
    OverlayScene()
    {
        host.frame = &frame;
        SetToolHost(&host);
        const std::vector<GPoint> points = LassoPoints();
        polygon.SetPoints(GVector<GPoint>(points.begin(), points.end()));
        rect.SetRect(GRect(100, 100, 1800, 1000));
        ellipse.SetEllipse(true);
        // This rectangle runs from the ellipse's centre to a corner of its frame: the QPainter
        // benchmark draws the same figure around (960, 540) with half axes of about 540 and 440.
        ellipse.SetRect(GRect(960, 540, 1500, 980));
        line.SetPoints(GPoint(10, 1070), GPoint(1910, 20));
        DeformQuad quad;
        quad.InitFromRect(GRect(300, 200, 1600, 900));
        // Only the top right corner leaves the rectangle, which gives the quad that the QPainter
        // benchmark lists point by point.
        quad.SetCorner(1, P2D(1700, 150));
        deform.SetQuad(quad);
        overlays = {&polygon, &rect, &ellipse, &line, &deform};
        for (int y = 0; y < kClientH; y += kBlock)
            for (int x = 0; x < kClientW; x += kBlock)
                blocks.push_back({x, y, std::make_unique<PixMapARGB32>(GSize(kBlock, kBlock))});
    }
    // The host is withdrawn before the members are destroyed, so that nothing reaches a dead host
    // through it.
    ~OverlayScene() { SetToolHost(nullptr); }
    // What the renderer does for each block: every visible overlay whose bounds meet the block.
    void PaintAll(const std::vector<OverlayObject*>& list)
    {
        for (auto& b : blocks) {
            const GRect blockRect(0, 0, kBlock, kBlock);
            for (OverlayObject* o : list) {
                // Bounds are in client coordinates; taking off the block's origin moves them into
                // the block's own. An overlay starting at x = 300 starts at 44 in the block at
                // 256.
                if (GRect::Intersect(blockRect, o->GetBounds() - GPoint(b.x, b.y)).IsEmpty())
                    continue;
                // The blocks are not cleared between frames, so what one frame inverts the next
                // inverts back; the work stays the same.
                o->Paint(OverlayDrawContext{b.x, b.y, b.map.get()});
            }
        }
    }
    struct Block {
        int x, y;
        std::unique_ptr<PixMapARGB32> map;
    };
    BenchToolFrame frame;
    BenchToolHost host;
    PolygonOvOb polygon;
    RectOvOb rect;
    RectOvOb ellipse;
    LineOvOb line;
    DeformationOvOb deform;
    std::vector<OverlayObject*> overlays;
    std::vector<Block> blocks;
};

void BM_Overlays_Blocks(benchmark::State& state)
{
    OverlayScene scene;
    for (auto _ : state) {
        scene.PaintAll(scene.overlays);
        benchmark::DoNotOptimize(scene.blocks.front().map->GetBits());
    }
}

void BM_Overlays_QPainterNotDestination(benchmark::State& state)
{
    QImage image(kClientW, kClientH, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xFF808080u);
    QPolygon lasso;
    for (const GPoint& p : LassoPoints())
        lasso << QPoint(p.x, p.y);
    // The first point is repeated at the end because drawPolyline does not close a figure by
    // itself.
    const QPolygon quad({QPoint(300, 200), QPoint(1700, 150), QPoint(1600, 900), QPoint(300, 900), QPoint(300, 200)});
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        // The colour has no effect on the inverted figures: this raster operation looks only at
        // the destination. The pen just has to be a solid one.
        painter.setPen(Qt::white);
        painter.drawPolyline(lasso);
        // The scene's rectangle as PictureRectToClient grows it: from 99 to 1802 is 1703 wide,
        // from 99 to 1002 is 903 high. The ellipse below is widened in the same way.
        painter.drawRect(QRect(99, 99, 1703, 903));
        painter.drawEllipse(QRect(419, 99, 1083, 883));
        painter.drawLine(10, 1070, 1910, 20);
        painter.drawPolyline(quad);
        // The frame's eight handles are filled (not inverted) in both.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The four corners, then the middles of the sides: (300, 200) and (1700, 150) give (1000,
        // 175). Taking off 3 centres each 7-pixel square on its point.
        for (const QPoint& p : {QPoint(300, 200), QPoint(1700, 150), QPoint(1600, 900), QPoint(300, 900),
                                QPoint(1000, 175), QPoint(1650, 525), QPoint(950, 900), QPoint(300, 550)})
            painter.fillRect(QRect(p.x() - 3, p.y() - 3, 7, 7), QColor(255, 128, 0));
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_BrushOutline_200AtZoom4(benchmark::State& state)
{
    OverlayScene scene;
    scene.frame.zoom = 4;
    auto* tool = new BenchBrushTool();
    // The table's one creator returns the tool made above, so the benchmark keeps a pointer
    // through which to give it a brush.
    ToolModeSrv service(ToolCreationTable{[tool] { return tool; }});
    scene.host.service = &service;
    service.SetCurrent(ToolPaintBrush);
    LW::BrushParams p;
    p.size = p.maskSide = p.tipSide = 200;
    std::vector<std::uint8_t> mask(200 * 200, 0);
    // A disc around (100, 100): in the middle row x = 1 gives 99 * 99, which is not below the
    // limit and stays 0, while x = 2 to 198 are set. The tip thus never touches the mask's border.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            mask[static_cast<std::size_t>(y * 200 + x)] = (x - 100) * (x - 100) + (y - 100) * (y - 100) < 99 * 99 ? 255 : 0;
    tool->SetBrush(new LW::Brush(p, mask.data(), "round"));
    BrushOutlineOvOb outline;
    outline.SetPosition(P2D(240, 135)); // client (960, 540)
    const std::vector<OverlayObject*> list{&outline};
    for (auto _ : state) {
        scene.PaintAll(list);
        benchmark::DoNotOptimize(scene.blocks.front().map->GetBits());
    }
}

} // namespace

BENCHMARK(BM_Overlays_Blocks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Overlays_QPainterNotDestination)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrushOutline_200AtZoom4)->Unit(benchmark::kMicrosecond);
