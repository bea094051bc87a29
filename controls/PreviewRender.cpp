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
    // The view columns [j0, j1) show pixels of drawn: x = offsetX + ((j * s16) >> 16) never falls
    // as j grows.
    const auto columnX = [&](int j) { return offsetX + ((j * s16) >> 16); };
    int j0 = 0;
    while (j0 < view.width && columnX(j0) < 0)
        ++j0;
    int j1 = j0;
    while (j1 < view.width && columnX(j1) < width)
        ++j1;
    const bool unit = s16 == 65536;
    for (int i = 0; i < view.height; ++i) {
        const std::int64_t y = ((i * s16) >> 16) + offsetY;
        std::uint32_t* row = out + static_cast<std::int64_t>(i) * stride;
        const bool rowInside = y >= 0 && y < height;
        const auto checker = [i](int j) -> std::uint32_t { return (((j >> 4) + (i >> 4)) & 1) ? 255u : 204u; };
        // B, G and R of a pixel, its fourth byte left.
        const auto put = [row](int j, std::uint32_t b, std::uint32_t g, std::uint32_t r) {
            row[j] = (row[j] & 0xFF000000u) | b | g << 8 | r << 16;
        };
        const int inside0 = rowInside ? j0 : view.width;
        const int inside1 = rowInside ? j1 : view.width;
        for (int j = 0; j < inside0; ++j)
            put(j, checker(j), checker(j), checker(j));
        const std::uint32_t* src = rowInside ? bits + y * drawn.GetWidth() : nullptr;
        for (int j = inside0; j < inside1; ++j) {
            const std::uint32_t p = src[unit ? offsetX + j : columnX(j)];
            const std::uint32_t a = p >> 24;
            if (a == 255) {
                // Weight 256: the tables' values themselves.
                put(j, blue[p & 255], green[(p >> 8) & 255], red[(p >> 16) & 255]);
                continue;
            }
            const int c = static_cast<int>(checker(j));
            const int w = static_cast<int>(a * 256 / 255);
            const auto mix = [c, w](int t) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(c + (((t - c) * w) >> 8))); };
            put(j, mix(blue[p & 255]), mix(green[(p >> 8) & 255]), mix(red[(p >> 16) & 255]));
        }
        for (int j = inside1; j < view.width; ++j)
            put(j, checker(j), checker(j), checker(j));
    }
}
