#include "controls/PreviewRender.h"

#include <algorithm>

#include "controls/EffectCallbackProvider.h"
#include "document/PixMapARGB32.h"

namespace {

struct IdentityTables {
    std::uint8_t bytes[768];
    IdentityTables()
    {
        for (int i = 0; i < 768; ++i)
            bytes[i] = static_cast<std::uint8_t>(i & 255);
    }
};

const std::uint8_t* TablesOrIdentity(const std::uint8_t* tables)
{
    static const IdentityTables identity;
    return tables ? tables : identity.bytes;
}

// Computes the effect for the source rows [top, bottom) over the columns [left, right), clipped to
// the source.
void ComputeEffectRows(const PreviewEffect& effect, const PixMapARGB32& source, std::int64_t top,
                       std::int64_t bottom, std::int64_t left, std::int64_t right)
{
    const GRect rows(static_cast<std::int32_t>(std::max<std::int64_t>(left, 0)), static_cast<std::int32_t>(top),
                     static_cast<std::int32_t>(std::min<std::int64_t>(right, source.GetWidth())),
                     static_cast<std::int32_t>(bottom));
    if (rows.left >= rows.right)
        return;
    if (effect.provider->Render(rows, *effect.after, source, effect.mask))
        effect.after->MixMaps(source, *effect.after, effect.mask, effect.transparency, effect.blendMode, rows.left,
                              rows.top, rows.right, rows.bottom);
}

// Computes every source row the view shows, once each: runs of consecutive rows (every row, from
// 1:1 on into magnification) in one call, the rows a reduced view skips left out.
void ComputeShownRows(const PreviewEffect& effect, const PixMapARGB32& source, int viewHeight, std::int64_t s16,
                      std::int64_t offsetY, std::int64_t left, std::int64_t right)
{
    std::int64_t runTop = 0;
    std::int64_t runBottom = 0;
    for (int i = 0; i < viewHeight; ++i) {
        const std::int64_t y = ((i * s16) >> 16) + offsetY;
        if (y < 0 || y >= source.GetHeight() || (y >= runTop && y < runBottom))
            continue;
        if (y == runBottom && runBottom > runTop) {
            ++runBottom;
            continue;
        }
        if (runBottom > runTop)
            ComputeEffectRows(effect, source, runTop, runBottom, left, right);
        runTop = y;
        runBottom = y + 1;
    }
    if (runBottom > runTop)
        ComputeEffectRows(effect, source, runTop, runBottom, left, right);
}

} // namespace

std::int64_t PreviewScale16(int zoom)
{
    zoom = std::clamp(zoom, kPreviewMinZoom, kPreviewMaxZoom);
    return zoom >= kPreviewUnitZoom ? static_cast<std::int64_t>(zoom - 14) * 65536 : 65536 / (16 - zoom);
}

double PreviewScale(int zoom)
{
    zoom = std::clamp(zoom, kPreviewMinZoom, kPreviewMaxZoom);
    return zoom >= kPreviewUnitZoom ? zoom - 14.0 : 1.0 / (16 - zoom);
}

void RenderPreviewView(const PreviewViewParams& view, const PixMapARGB32& drawn, const PixMapARGB32& source,
                       const PreviewEffect* effect, std::uint32_t* out, int stride)
{
    const std::int64_t s16 = PreviewScale16(view.zoom);
    const std::uint8_t* tables = TablesOrIdentity(view.tables);
    const std::uint8_t* red = tables;
    const std::uint8_t* green = tables + 256;
    const std::uint8_t* blue = tables + 512;
    const std::int64_t offsetX = (view.offsetX * s16) >> 16;
    const std::int64_t offsetY = (view.offsetY * s16) >> 16;
    // Pixels are read from drawn within both maps, so a smaller after map is never overrun.
    const std::int64_t width = std::min(source.GetWidth(), drawn.GetWidth());
    const std::int64_t height = std::min(source.GetHeight(), drawn.GetHeight());
    const bool computes = effect && effect->provider && effect->after == &drawn;
    // The rightmost column any view column shows, plus one.
    const std::int64_t spanRight = view.width > 0 ? offsetX + (((view.width - 1) * s16) >> 16) + 1 : offsetX;
    if (computes)
        ComputeShownRows(*effect, source, view.height, s16, offsetY, offsetX, spanRight);
    const std::uint32_t* bits = drawn.GetBits();
    for (int i = 0; i < view.height; ++i) {
        const std::int64_t y = ((i * s16) >> 16) + offsetY;
        auto* row = reinterpret_cast<std::uint8_t*>(out + static_cast<std::int64_t>(i) * stride);
        const bool rowInside = y >= 0 && y < height;
        const std::uint32_t* src = rowInside ? bits + y * drawn.GetWidth() : nullptr;
        for (int j = 0; j < view.width; ++j) {
            const int c = (((j >> 4) + (i >> 4)) & 1) ? 255 : 204;
            std::uint8_t* d = row + j * 4;
            const std::int64_t x = offsetX + ((j * s16) >> 16);
            if (!rowInside || x < 0 || x >= width) {
                d[0] = d[1] = d[2] = static_cast<std::uint8_t>(c);
                continue;
            }
            const std::uint32_t p = src[x];
            const int w = static_cast<int>((p >> 24) * 256 / 255);
            d[0] = static_cast<std::uint8_t>(c + (((blue[p & 255] - c) * w) >> 8));
            d[1] = static_cast<std::uint8_t>(c + (((green[(p >> 8) & 255] - c) * w) >> 8));
            d[2] = static_cast<std::uint8_t>(c + (((red[(p >> 16) & 255] - c) * w) >> 8));
        }
    }
}
