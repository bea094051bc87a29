// PictureView: draws a picture at any zoom, tile by tile, onto a canvas or into a pixel map. Every
// request is cut into blocks of at most 256 x 256 screen pixels; each block is composed in a
// reusable tile (background, checkerboard, the layers with their blend modes, highlights, view
// effects, display gamma, selection outline, overlays) and then blitted or copied. A block
// renderer decides what a block gets: the picture window's full render, the cheap repaint from the
// window's off-screen buffer, or a scaled thumbnail.
//
// Coordinates step through the picture in 16.16 fixed point (64-bit, so pictures of any size the
// loaders accept stay exact). Blocks are composed on the pixel threads (one tile per thread,
// allocated once); everything after the layers runs on the calling thread in block order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/ShellServices.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/GVector.h"
#include "tools/OverlayObject.h"

class FxNegative;
class GCanvas;
class PixMapARGB32;
class ViewEffect;

using ViewEffectVector = GVector<ViewEffect*>;

namespace LW {

class Layer;
class Picture;

// What the picture window asks to be drawn.
struct RenderRequest {
    Picture* picture = nullptr;
    // Where to blit; with neither a canvas nor a target only the off-screen buffer is drawn.
    GCanvas* canvas = nullptr;
    // A pixel map of the client's size to copy the blocks into instead (the picture window uses
    // none).
    PixMapARGB32* target = nullptr;
    const OverlayObjectVectors* overlays = nullptr;
    // Client coordinates; clipped to (0, 0, clientSize).
    GRect rect;
    GSize clientSize;
    double zoom = 1.0;
    int hpos = 0;
    int vpos = 0;
    int phase = 0;
    // Carried through; the outline depends only on the active object and the selection.
    bool showSelection = true;
    // Draw the foreground of a DVD-layout background picture.
    bool foreground = false;
};

// A picture scaled into a destination box of a canvas or of a pixel map.
struct ThumbnailRequest {
    Picture* picture = nullptr;
    GCanvas* canvas = nullptr;
    // With a target the blocks are copied into it (the canvas is then not drawn on).
    PixMapARGB32* target = nullptr;
    // Canvas (or target) coordinates.
    GRect clip;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // -1: every visible layer; else that layer only, shown even when hidden.
    int layerIndex = -1;
};

// What a block renderer receives, rebuilt for every block.
struct RenderBlock {
    // Block origin, client coordinates.
    int x = 0;
    int y = 0;
    Picture* picture = nullptr;
    PixMapARGB32* tile = nullptr;
    int layerIndex = -1;
    const OverlayObjectVectors* overlays = nullptr;
    const ViewEffectVector* viewEffects = nullptr;
    // The block clipped to the requested area, and the part of it the picture covers (both
    // tile-local).
    GRect block;
    GRect pictureArea;
    // Picture pixels under the picture area; right and bottom at least left + 1 and top + 1.
    GRect source;
    // The picture's extent in client coordinates.
    GRect extent;
    int hpos = 0;
    int vpos = 0;
    // 16.16 picture pixels per screen pixel, scroll offsets, and the picture coordinates of the
    // picture area's first column and row.
    std::int64_t step = 65536;
    std::int64_t hpos16 = 0;
    std::int64_t vpos16 = 0;
    std::int64_t x16 = 0;
    std::int64_t y16 = 0;
};

class BlockRenderer {
public:
    virtual ~BlockRenderer() = default;
    // Both phases of a block.
    void RenderBlock(RenderBlock& block)
    {
        Compose(block);
        Finish(block);
    }
    // The part of a block that only reads the picture (runs on any pixel thread).
    virtual void Compose(LW::RenderBlock& block) = 0;
    // The rest, on the calling thread in block order.
    virtual void Finish(LW::RenderBlock& block) = 0;
    // True when Finish would only copy the block's tile into memory of the block's own (nothing
    // drawn over it, nothing shared touched): then it may run on the thread that composed the block.
    virtual bool FinishesAnywhere(const LW::RenderBlock&) const { return false; }

    int tileShift = 8;
    int tileWidth = 256;
    int tileHeight = 256;

    static void FillChecker(const LW::RenderBlock& block, int shift);
    static void DrawLayers(const LW::RenderBlock& block, int shift);
    static void DrawLayer(const LW::RenderBlock& block, const Layer& layer);
    static void DrawSelectionOutline(const LW::RenderBlock& block, int phase);
    static void DrawOverlays(const LW::RenderBlock& block);
    static void ApplyDisplayTables(const LW::RenderBlock& block);
    // A picture rectangle in tile coordinates of the block.
    static GRect PictureRectToBlock(const LW::RenderBlock& block, const GRect& picture);
};

class FrameBlockRenderer : public BlockRenderer {
public:
    void Compose(LW::RenderBlock& block) override;
    void Finish(LW::RenderBlock& block) override;
    bool FinishesAnywhere(const LW::RenderBlock& block) const override;

    bool foreground = false;
    bool highlights = true;
    bool outline = true;
    bool showSelection = true;
    int phase = 0;
    PixMapARGB32* buffer = nullptr;
    bool bufferOnly = false;
    // Inverts the highlight rectangles; one Apply at a time.
    FxNegative* negative = nullptr;
};

class SelectionBlockRenderer : public BlockRenderer {
public:
    void Compose(LW::RenderBlock&) override {}
    void Finish(LW::RenderBlock& block) override;

    bool outline = true;
    bool showSelection = true;
    int phase = 0;
    PixMapARGB32* buffer = nullptr;
};

class ThumbnailBlockRenderer : public BlockRenderer {
public:
    void Compose(LW::RenderBlock& block) override;
    void Finish(LW::RenderBlock& block) override;
};

class PictureView : public PictureViewBase {
public:
    PictureView();
    ~PictureView() override;

    // Replaces the off-screen buffer by one of the size; false (no buffer) when it cannot be made.
    bool SetBufferSize(const GSize& size);
    PixMapARGB32* GetBuffer() const { return buffer.get(); }
    // Moves the buffer's content by (dx, dy) within itself; the uncovered strip keeps old pixels.
    bool ScrollBuffer(int dx, int dy);

    void AddViewEffect(ViewEffect* effect);
    void RemoveViewEffect(ViewEffect* effect);
    const ViewEffectVector& GetViewEffects() const { return viewEffects; }

    void Render(const RenderRequest& request);
    void RenderSelection(const RenderRequest& request);
    void RenderThumbnail(const ThumbnailRequest& request);

    // The first tile (the one the calling thread uses).
    PixMapARGB32* GetTile() const { return tiles.front().get(); }

    int tileShift = 8;
    int tileWidth = 256;
    int tileHeight = 256;

private:
    // The tile loop shared by the three requests.
    struct Loop {
        Picture* picture = nullptr;
        GCanvas* canvas = nullptr;
        PixMapARGB32* target = nullptr;
        const OverlayObjectVectors* overlays = nullptr;
        const ViewEffectVector* viewEffects = nullptr;
        GRect area;
        GPoint offset;
        // Destination limit (thumbnails): blocks are cut to it; 0 means none.
        GSize limit;
        double zoom = 1.0;
        int hpos = 0;
        int vpos = 0;
        int layerIndex = -1;
    };
    void RenderBlocks(const Loop& loop, BlockRenderer& renderer);
    void Output(const Loop& loop, const LW::RenderBlock& block);
    // Tiles for up to `count` blocks composed at once; fewer when memory runs out.
    int EnsureTiles(int count);

    std::vector<std::unique_ptr<PixMapARGB32>> tiles;
    std::vector<LW::RenderBlock> batch;
    std::unique_ptr<PixMapARGB32> buffer;
    ViewEffectVector viewEffects;
    std::unique_ptr<FxNegative> negative;
};

// Installs the factory that gives every new picture its PictureView (empty removes it).
void InstallPictureViewFactory(bool install);

} // namespace LW
