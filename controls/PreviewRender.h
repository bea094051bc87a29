// The drawing of one view of the effect preview box: a part of a picture at one of 31 zoom steps,
// through the display tables, over a checkerboard of 204 and 255 grey where the picture is
// transparent or absent. The after view first has the effect computed for the source rows it shows.
// Both the GUI thread (before view) and the box's worker (after view) draw with it.
#pragma once

#include <cstdint>

class EffectCallbackProvider;
class PixChannel;
class PixMapARGB32;

constexpr int kPreviewMinZoom = 0;
constexpr int kPreviewMaxZoom = 30;
// The 1:1 step.
constexpr int kPreviewUnitZoom = 15;

// Source pixels per view pixel in 16.16 fixed point: (z - 14) << 16 from step 15 on, else
// 65536 / (16 - z). Steps outside 0..30 count as the nearest end.
std::int64_t PreviewScale16(int zoom);
// The same scale as a double.
double PreviewScale(int zoom);

// What a view shows: the zoom step, the view's top-left corner in view pixels of the zoomed
// source (negative when the picture is centred with a margin), the view's size and the 768-byte
// display tables (red, green, blue; null for none).
struct PreviewViewParams {
    int zoom = kPreviewUnitZoom;
    int offsetX = 0;
    int offsetY = 0;
    int width = 0;
    int height = 0;
    const std::uint8_t* tables = nullptr;
};

// The effect of an after view: provider's Render into the after map, then mixed with the source
// by transparency and blend mode inside the mask.
struct PreviewEffect {
    EffectCallbackProvider* provider = nullptr;
    PixMapARGB32* after = nullptr;
    PixChannel* mask = nullptr;
    int transparency = 0;
    unsigned char blendMode = 0;
};

// Draws the view of drawn into out (view height rows of stride pixels, B, G, R written, the fourth
// byte left). Rows and columns are those of the source map; pixels outside it, or outside drawn,
// show the checkerboard. With an effect, each source row the view shows is computed once over the
// columns the view shows (runs of consecutive rows in one call) before the view is drawn from the
// effect's after map (drawn must be that map).
void RenderPreviewView(const PreviewViewParams& view, const PixMapARGB32& drawn, const PixMapARGB32& source,
                       const PreviewEffect* effect, std::uint32_t* out, int stride);
