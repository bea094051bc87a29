#include "app/RotatePreview.h"

#include <algorithm>
#include <cmath>

#include "document/Blend.h"
#include "document/Layer.h"
#include "document/PixMapARGB32.h"
#include "document/Picture.h"

namespace {

struct Corner {
    double x;
    double y;
};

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
    const int last = static_cast<int>(static_cast<double>(previewExtent) - 1);
    if (extent >= previewExtent) {
        offset = 0.0;
        first = 1;
        end = last;
        return;
    }
    offset = (previewExtent - extent) / 2;
    first = std::max(1, static_cast<int>(offset));
    end = std::min(static_cast<int>(offset + extent + 0.5), last);
}

// The picture's colour under a picture pixel: the visible layers mixed from the background up,
// black outside the background.
std::uint32_t ComposedPixel(const RotatePreviewState& state, int sx, int sy)
{
    if (sx < state.backgroundX || sy < state.backgroundY || sx >= state.backgroundX + state.backgroundWidth ||
        sy >= state.backgroundY + state.backgroundHeight)
        return 0;
    std::uint32_t value = 0;
    for (const RotatePreviewState::LayerView& layer : state.layers) {
        const int lx = sx - layer.x;
        const int ly = sy - layer.y;
        if (lx < 0 || ly < 0 || lx >= layer.width || ly >= layer.height)
            continue;
        const std::uint32_t pixel = layer.pixels[static_cast<std::size_t>(ly) * layer.width + lx];
        const std::uint32_t alpha = pixel >> 24;
        if (alpha == 0)
            continue;
        // An opaque pixel mixed normally and fully replaces what lies under it.
        if (alpha == 255 && layer.mode == BlendNormal && layer.transparency == 0)
            value = pixel & 0xFFFFFFu;
        else
            value = BlendPixelRGB(value, pixel, layer.mode, layer.transparency);
    }
    return value;
}

std::uint32_t Gamma(const std::uint8_t* tables, std::uint32_t value)
{
    if (!tables)
        return value & 0xFFFFFFu;
    return static_cast<std::uint32_t>(tables[(value >> 16) & 255]) << 16 |
           static_cast<std::uint32_t>(tables[256 + ((value >> 8) & 255)]) << 8 | tables[512 + (value & 255)];
}

// Columns left..right - 1 of an image row: each preview pixel mapped back into the picture.
void DrawImagePixels(const RotatePreviewState& state, int r, std::uint32_t* pixels)
{
    const double det = state.e1x * state.e2y - state.e1y * state.e2x;
    const double w = state.backgroundWidth;
    const double h = state.backgroundHeight;
    const double py = r - state.ay;
    for (int c = state.left; c < state.right; ++c) {
        std::uint32_t value = 0;
        if (det != 0.0) {
            const double px = c - state.ax;
            const double u = (px * state.e2y - py * state.e2x) / det;
            const double v = (state.e1x * py - state.e1y * px) / det;
            // Points on or before the corner's edges lie outside, as do those past the far edges
            // (checked before the conversion so that no far point overflows an int).
            if (u > 0.0 && v > 0.0 && u < 1.0 && v < 1.0)
                value = ComposedPixel(state, static_cast<int>(u * w), static_cast<int>(v * h));
        }
        pixels[c] = Gamma(state.gammaTables, value);
    }
}

void InvertAt(std::uint32_t* pixels, int c)
{
    pixels[c] ^= 0xFFFFFFu;
}

// The crop outline over the image pixels of row r, 4 pixels on and 4 off; only inside the image
// rectangle.
void DrawCropOutline(const RotatePreviewState& state, int r, std::uint32_t* pixels)
{
    if (!state.crop || !state.cropEnabled)
        return;
    const auto insideColumn = [&state](int c) { return c >= state.left && c < state.right; };
    if ((r & 4) && r >= state.cropTop && r <= state.cropBottom) {
        if (insideColumn(state.cropLeft))
            InvertAt(pixels, state.cropLeft);
        if (insideColumn(state.cropRight) && state.cropRight != state.cropLeft)
            InvertAt(pixels, state.cropRight);
    }
    if (r != state.cropTop && r != state.cropBottom)
        return;
    const int from = std::max(state.left, state.cropLeft);
    const int to = std::min(state.right - 1, state.cropRight);
    for (int c = from; c <= to; ++c)
        if (c & 4)
            InvertAt(pixels, c);
}

} // namespace

void RotatePreviewLayout(RotatePreviewState& state, int pw, int ph)
{
    state.showImage = false;
    state.layers.clear();
    if (!state.picture || pw <= 2 || ph <= 2)
        return;
    TakeLayers(state);
    const double w = state.backgroundWidth;
    const double h = state.backgroundHeight;
    const double cosA = std::cos(state.angle);
    const double sinA = std::sin(state.angle);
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
    if (!state.showImage || pw != state.previewWidth || r < state.top - 1 || r > state.bottom)
        return;
    if (r == state.top - 1) {
        std::fill(pixels + state.left - 1, pixels + state.right, state.shadow);
        return;
    }
    if (r == state.bottom) {
        std::fill(pixels + state.left, pixels + state.right + 1, state.highlight);
        return;
    }
    pixels[state.left - 1] = state.shadow;
    pixels[state.right] = state.highlight;
    DrawImagePixels(state, r, pixels);
    DrawCropOutline(state, r, pixels);
}
