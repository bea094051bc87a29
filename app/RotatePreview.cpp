/*
 * Turns a layered picture by an angle and draws it, reduced to fit, one row of 32-bit pixels at a
 * time. RotatePreviewLayout does the work shared by the rows: it gathers the visible layers,
 * places the turned corners and finds the crop outline. RotatePreviewRow then only reads that
 * state: it maps preview pixels back into the picture, mixes the layers there and inverts the
 * outline on top. The layer views hold raw pixel pointers, so the layout must be made again after
 * the picture's layers change and before more rows are drawn.
 */
#include "app/RotatePreview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "document/Blend.h"
#include "document/Layer.h"
#include "document/PixMapARGB32.h"
#include "document/Picture.h"

namespace {

struct Corner {
    double x;
    double y;
};

// Copies what the rows need, so that drawing a pixel takes no calls into the layers. The layers
// keep the picture's order, because mixing has to run from the bottom up. state.picture must be
// set, which the layout checks first.
void TakeLayers(RotatePreviewState& state)
{
    state.layers.clear();
    const LW::Picture& picture = *state.picture;
    const LW::Layer* background = picture.GetBackground();
    state.backgroundX = background->GetPosition().x;
    state.backgroundY = background->GetPosition().y;
    state.backgroundWidth = background->GetWidth();
    state.backgroundHeight = background->GetHeight();
    for (int i = 0; i < picture.GetLayerCount(); ++i) {
        const LW::Layer* layer = picture.GetLayer(i);
        if (!layer || !layer->IsVisible() || !layer->GetPixMap())
            continue;
        RotatePreviewState::LayerView view;
        // Borrowed, not copied: the view is good only as long as the layer keeps this pixel
        // buffer.
        view.pixels = layer->GetPixMap()->GetBits();
        view.x = layer->GetPosition().x;
        view.y = layer->GetPosition().y;
        view.width = layer->GetWidth();
        view.height = layer->GetHeight();
        view.mode = layer->GetMixOp();
        view.transparency = ClampTransparency(layer->GetMixTransp());
        state.layers.push_back(view);
    }
}

// One axis of the image rectangle: the first and the past-the-end pixel and the offset added to
// the placed corners.
void PlaceAxis(double extent, int previewExtent, int& first, int& end, double& offset)
{
    // The first and the last preview pixel are kept for the frame, so the image ends before pixel
    // previewExtent - 1.
    const int last = static_cast<int>(static_cast<double>(previewExtent) - 1);
    if (extent >= previewExtent) {
        offset = 0.0;
        first = 1;
        end = last;
        return;
    }
    // Centres the image. An extent of 50 in a preview of 101 gives the offset 25.5, first 25 and
    // end 76, so a half-covered pixel at the near side is drawn too.
    offset = (previewExtent - extent) / 2;
    first = std::max(1, static_cast<int>(offset));
    end = std::min(static_cast<int>(offset + extent + 0.5), last);
}

// A picture pixel's place (y x width + x) inside the background, or -1 for a point outside it.
constexpr std::int64_t kOutside = -1;

// Mixes one layer over the values of a row's points (the colours mixed so far).
void MixLayer(const RotatePreviewState& state, const RotatePreviewState::LayerView& layer,
              const std::int64_t* places, std::uint32_t* values, int count)
{
    const int bw = state.backgroundWidth;
    // Most layers lie where the background lies: then a point's place is the layer's too.
    const bool sameAsBackground = layer.x == state.backgroundX && layer.y == state.backgroundY &&
                                  layer.width == bw && layer.height == state.backgroundHeight;
    const bool opaqueNormal = layer.mode == BlendNormal && layer.transparency == 0;
    constexpr int kAhead = 16;
    for (int i = 0; i < count; ++i) {
        // A slanted row jumps between distant picture rows in memory, so the pixel needed 16
        // points later is requested early. This affects speed only, not the result.
        if (sameAsBackground && i + kAhead < count && places[i + kAhead] != kOutside)
            __builtin_prefetch(layer.pixels + places[i + kAhead]);
        const std::int64_t place = places[i];
        if (place == kOutside)
            continue;
        std::int64_t at = place;
        if (!sameAsBackground) {
            // The place is split into background coordinates and moved into the layer's own. With
            // bw 100, place 205 is (5, 2); a layer 10 wide at (3, 1), over a background at (0, 0),
            // is read at (2, 1), which is index 12.
            const int sx = static_cast<int>(place % bw) + state.backgroundX - layer.x;
            const int sy = static_cast<int>(place / bw) + state.backgroundY - layer.y;
            if (sx < 0 || sy < 0 || sx >= layer.width || sy >= layer.height)
                continue;
            at = static_cast<std::int64_t>(sy) * layer.width + sx;
        }
        const std::uint32_t pixel = layer.pixels[at];
        const std::uint32_t alpha = pixel >> 24;
        if (alpha == 0)
            continue;
        // An opaque pixel mixed normally and fully replaces what lies under it.
        if (alpha == 255 && opaqueNormal)
            values[i] = pixel & 0xFFFFFFu;
        else
            values[i] = BlendPixelRGB(values[i], pixel, layer.mode, layer.transparency);
    }
}

// The tables lie one after another, 256 bytes each for red, green and blue: 0x102030 reads entries
// 16, 288 and 560. The top byte is dropped with or without tables.
std::uint32_t Gamma(const std::uint8_t* tables, std::uint32_t value)
{
    if (!tables)
        return value & 0xFFFFFFu;
    return static_cast<std::uint32_t>(tables[(value >> 16) & 255]) << 16 |
           static_cast<std::uint32_t>(tables[256 + ((value >> 8) & 255)]) << 8 | tables[512 + (value & 255)];
}

// Columns left..right - 1 of an image row: each preview pixel mapped back into the picture, the
// visible layers mixed there from the background up, black outside the background. The places of
// the whole row are found first, so that the layers are then read in one plain pass each.
void DrawImagePixels(const RotatePreviewState& state, int r, std::uint32_t* pixels)
{
    const int count = state.right - state.left;
    if (count <= 0)
        return;
    std::vector<std::int64_t> places(static_cast<std::size_t>(count), kOutside);
    // Solves point = u * e1 + v * e2 for u and v, the shares of the picture's width and height.
    // Unturned and unscaled, 200 x 100 gives det 20000, and the point (50, 25) from the corner
    // gives u = v = 0.25, which is pixel (50, 25). A det of 0 means a picture without area: the
    // loop is skipped and every point stays outside.
    const double det = state.e1x * state.e2y - state.e1y * state.e2x;
    const int bw = state.backgroundWidth;
    const int bh = state.backgroundHeight;
    const double py = r - state.ay;
    for (int i = 0; i < count && det != 0.0; ++i) {
        const double px = state.left + i - state.ax;
        const double u = (px * state.e2y - py * state.e2x) / det;
        const double v = (state.e1x * py - state.e1y * px) / det;
        // Points on or before the corner's edges lie outside, as do those past the far edges
        // (checked before the conversion so that no far point overflows an int).
        if (!(u > 0.0 && v > 0.0 && u < 1.0 && v < 1.0))
            continue;
        // Cutting off the fraction picks the one picture pixel that holds the point; neighbours
        // are not averaged.
        const int sx = static_cast<int>(u * bw);
        const int sy = static_cast<int>(v * bh);
        if (sx < bw && sy < bh)
            places[static_cast<std::size_t>(i)] = static_cast<std::int64_t>(sy) * bw + sx;
    }
    // The output row itself collects the mixed colours, so it must start black before the first
    // layer is blended over it.
    std::uint32_t* values = pixels + state.left;
    std::fill(values, values + count, 0u);
    for (const RotatePreviewState::LayerView& layer : state.layers)
        MixLayer(state, layer, places.data(), values, count);
    // Gamma comes last, so that the layers are blended in the picture's own values.
    for (int i = 0; i < count; ++i)
        values[i] = Gamma(state.gammaTables, places[static_cast<std::size_t>(i)] == kOutside ? 0 : values[i]);
}

void InvertAt(std::uint32_t* pixels, int c)
{
    // Flips the colour bits, which keeps the outline visible on dark and light pixels. A second
    // flip would restore the pixel, hence the test for equal columns in the caller.
    pixels[c] ^= 0xFFFFFFu;
}

// The crop outline over the image pixels of row r, 4 pixels on and 4 off; only inside the image
// rectangle.
void DrawCropOutline(const RotatePreviewState& state, int r, std::uint32_t* pixels)
{
    if (!state.crop || !state.cropEnabled)
        return;
    // The crop columns are not clamped to the image, so each is tested before its pixel is
    // touched.
    const auto insideColumn = [&state](int c) { return c >= state.left && c < state.right; };
    if ((r & 4) && r >= state.cropTop && r <= state.cropBottom) {
        if (insideColumn(state.cropLeft))
            InvertAt(pixels, state.cropLeft);
        if (insideColumn(state.cropRight) && state.cropRight != state.cropLeft)
            InvertAt(pixels, state.cropRight);
    }
    if (r != state.cropTop && r != state.cropBottom)
        return;
    // The dashes follow the preview's column numbers, not the outline's start: from column 10 the
    // first inverted pixels are 12 to 15.
    const int from = std::max(state.left, state.cropLeft);
    const int to = std::min(state.right - 1, state.cropRight);
    for (int c = from; c <= to; ++c)
        if (c & 4)
            InvertAt(pixels, c);
}

} // namespace

void RotatePreviewLayout(RotatePreviewState& state, int pw, int ph)
{
    // Cleared first, so that an early return leaves rows of plain background and no old pixel
    // pointers.
    state.showImage = false;
    state.layers.clear();
    // The frame takes two pixels each way; a size of 2 would also make the scale below divide by
    // zero.
    if (!state.picture || pw <= 2 || ph <= 2)
        return;
    TakeLayers(state);
    const double w = state.backgroundWidth;
    const double h = state.backgroundHeight;
    const double cosA = std::cos(state.angle);
    const double sinA = std::sin(state.angle);
    // The order matters: corners 0, 1 and 3 later give the origin and the two edges.
    Corner corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const double x = corners[i].x - w / 2;
        const double y = corners[i].y - h / 2;
        corners[i] = {cosA * x - sinA * y, sinA * x + cosA * y};
        minX = i == 0 ? corners[i].x : std::min(minX, corners[i].x);
        minY = i == 0 ? corners[i].y : std::min(minY, corners[i].y);
        maxX = i == 0 ? corners[i].x : std::max(maxX, corners[i].x);
        maxY = i == 0 ? corners[i].y : std::max(maxY, corners[i].y);
    }
    for (Corner& corner : corners)
        corner = {corner.x - minX, corner.y - minY};
    const double bw0 = maxX - minX;
    const double bh0 = maxY - minY;
    double bw = bw0;
    double bh = bh0;
    // The larger ratio makes both sides fit. A 400 x 200 picture at angle 0 in a 202 x 202 preview
    // has ratios 2 and 1, so it is drawn 200 x 100, in columns 1 to 200 and rows 51 to 150.
    const double scale = std::max(bw / (pw - 2), bh / (ph - 2));
    if (scale > 1) {
        for (Corner& corner : corners)
            corner = {corner.x / scale, corner.y / scale};
        bw /= scale;
        bh /= scale;
    }
    double dx = 0, dy = 0;
    PlaceAxis(bw, pw, state.left, state.right, dx);
    PlaceAxis(bh, ph, state.top, state.bottom, dy);
    state.ax = corners[0].x + dx;
    state.ay = corners[0].y + dy;
    state.e1x = corners[1].x - corners[0].x;
    state.e1y = corners[1].y - corners[0].y;
    state.e2x = corners[3].x - corners[0].x;
    state.e2y = corners[3].y - corners[0].y;

    const RotatedHalfSize inner = RotatedInnerSize(state.backgroundWidth, state.backgroundHeight, state.angle);
    // The inner half size is taken as a share of the unscaled box and applied to the scaled one:
    // 100 of a half box of 200 becomes 50 when that half box is drawn as 100.
    const int cw = static_cast<int>(inner.halfWidth / (bw0 / 2) * (bw / 2));
    const int ch = static_cast<int>(inner.halfHeight / (bh0 / 2) * (bh / 2));
    state.cropLeft = static_cast<int>(bw / 2 + dx - cw);
    state.cropRight = static_cast<int>(bw / 2 + dx + cw);
    state.cropTop = static_cast<int>(bh / 2 + dy - ch);
    state.cropBottom = static_cast<int>(bh / 2 + dy + ch);
    state.previewWidth = pw;
    state.showImage = true;
}

void RotatePreviewRow(const RotatePreviewState& state, int r, int pw, std::uint32_t* pixels)
{
    if (!pixels || pw <= 0)
        return;
    std::fill(pixels, pixels + pw, state.background);
    // The layout's columns fit only a row of the width it was made for; in a narrower one the
    // writes below could pass the end.
    if (!state.showImage || pw != state.previewWidth || r < state.top - 1 || r > state.bottom)
        return;
    // The top line starts one pixel left of the image and the bottom line ends one pixel right of
    // it, so the shadow and the highlight each own one corner.
    if (r == state.top - 1) {
        std::fill(pixels + state.left - 1, pixels + state.right, state.shadow);
        return;
    }
    if (r == state.bottom) {
        std::fill(pixels + state.left, pixels + state.right + 1, state.highlight);
        return;
    }
    // Both writes stay in the row, because PlaceAxis keeps left at 1 or more and right at pw - 1
    // or less.
    pixels[state.left - 1] = state.shadow;
    pixels[state.right] = state.highlight;
    DrawImagePixels(state, r, pixels);
    // Has to follow the image, whose pixels it inverts.
    DrawCropOutline(state, r, pixels);
}
