/*
 * Treats the smoothed picture as a height field and shades each pixel by its slope and its
 * distance from a light. For each band of rows Apply first fills the worker's Scratch through
 * Heights, including the row above the band, and then derives the slopes from the left and upper
 * neighbours. Slope and distance combine into a brightness c of 0 to 255, which either scales the
 * source colour or, with Metal as a further factor, the light colour. Bands depend on no other
 * band's results, so they can run in any order.
 */
#include "effects/FxBumpMap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "effects/AreaFrame.h"

namespace {

using areaframe::Byte;

// Every number is held within its panel range: beyond it the position's integer scaling and the
// light's real terms would overflow their conversions.
const ParamTable<BumpMapParams> kTableFxBumpMap{
    .params =
        {
            {.key = "HorzPos", .field = &BumpMapParams::horzPos, .defaultValue = 50, .panelMin = 0, .panelMax = 100, .record = {},
             .clamped = true, .neutral = std::nullopt},
            {.key = "VertPos", .field = &BumpMapParams::vertPos, .defaultValue = 50, .panelMin = 0, .panelMax = 100, .record = {},
             .clamped = true, .neutral = std::nullopt},
            {.key = "LightWidth", .field = &BumpMapParams::lightWidth, .defaultValue = 90, .panelMin = 1, .panelMax = 100,
             .record = {}, .clamped = true, .neutral = std::nullopt},
            {.key = "LightHeight", .field = &BumpMapParams::lightHeight, .defaultValue = 90, .panelMin = 1, .panelMax = 100,
             .record = {}, .clamped = true, .neutral = std::nullopt},
            {.key = "Roughness", .field = &BumpMapParams::roughness, .defaultValue = 20, .panelMin = 1, .panelMax = 100,
             .record = {}, .clamped = true, .neutral = std::nullopt},
            {.key = "Intensity", .field = &BumpMapParams::intensity, .defaultValue = 30, .panelMin = 1, .panelMax = 100,
             .record = {}, .clamped = true, .neutral = std::nullopt},
            {.key = "Metallic", .field = &BumpMapParams::metallic, .defaultValue = 1, .panelMin = 0, .panelMax = 1, .record = {},
             .clamped = false, .neutral = std::nullopt},
            {.key = "Color", .field = &BumpMapParams::color, .defaultValue = 0xFFFFFF, .panelMin = 0, .panelMax = 0xFFFFFF,
             .record = {}, .clamped = false, .neutral = std::nullopt},
        },
    .presets = {},
};

// The heights of row y from column x0 - 1 (when inside) to x1 - 1: per channel the sum of the
// pixel and its four direct neighbours inside the map (the divisor stays 5 at the borders), the
// largest quotient.
void Heights(const areaframe::Maps& m, int y, int x0, int x1, int* out)
{
    const std::uint32_t* mid = m.src + m.Index(0, y);
    const std::uint32_t* up = y > 0 ? mid - m.width : nullptr;
    const std::uint32_t* down = y + 1 < m.height ? mid + m.width : nullptr;
    for (int x = std::max(x0 - 1, 0); x < x1; ++x) {
        int best = 0;
        for (int c = 0; c < 3; ++c) {
            int sum = Byte(mid[x], c);
            if (x > 0)
                sum += Byte(mid[x - 1], c);
            if (x + 1 < m.width)
                sum += Byte(mid[x + 1], c);
            if (up)
                sum += Byte(up[x], c);
            if (down)
                sum += Byte(down[x], c);
            // In a flat area of 200 the height is 200 inside, 160 along an edge and 120 in a
            // corner, so the picture's borders count as slopes.
            best = std::max(best, sum / 5);
        }
        // Entry 0 belongs to column x0 - 1. When x0 is 0 it is not written here, and Apply does
        // not read it either.
        out[x - x0 + 1] = best;
    }
}

// 255 plus the largest of (channel above - channel to the right), at least 0; the first row has
// nothing above (0), the last column nothing to subtract.
int Metal(const areaframe::Maps& m, int x, int y)
{
    const std::uint32_t above = y > 0 ? m.Src(x, y - 1) : 0;
    const std::uint32_t right = x + 1 < m.width ? m.Src(x + 1, y) : 0;
    int best = 0;
    for (int c = 0; c < 3; ++c)
        best = std::max(best, Byte(above, c) - Byte(right, c));
    return 255 + best;
}

// The heights of the band's rows and the row above, from the column left of the first on.
struct Scratch {
    // Resized for each band; rows are n entries apart, one more than the columns drawn.
    std::vector<int> heights;
};

} // namespace

FxBumpMap::FxBumpMap() : ParamEffect(EffectIdBumpMap, kTableFxBumpMap)
{
    InitParams();
}

const ParamTable<BumpMapParams>& FxBumpMap::Params()
{
    return kTableFxBumpMap;
}

bool FxBumpMap::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const BumpMapParams p = Values();
    const int lx0 = p.horzPos * dst.GetWidth() / 100, ly0 = p.vertPos * dst.GetHeight() / 100;
    // A wider beam makes distance count less: width 100 gives a factor of 0.01 per pixel, width 1
    // gives 1.0.
    const double kx = (101 - p.lightWidth) * 0.01, ky = (101 - p.lightHeight) * 0.01;
    const double r = p.roughness * 0.05, k = p.intensity * 0.1;
    int light[3];
    for (int c = 0; c < 3; ++c)
        light[c] = Byte(static_cast<std::uint32_t>(p.color), c);
    // trunc(g r) of every slope -255..255 (the heights span 0..255).
    int rough[511];
    for (int g = 0; g < 511; ++g)
        rough[g] = static_cast<int>((g - 255) * r);
    // Bands may run on several threads, so the flag is atomic. A band that gets no memory draws
    // nothing, and Apply then returns false.
    std::atomic<bool> failed{false};
    const bool ran = ApplyAreaWith<Scratch>(*this, rect, dst, src, mask, {}, [&](const areaframe::Maps& m,
                                                                                 Scratch& scratch, int y0, int y1) {
        const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, m.width);
        // One extra column on the left and, except at the top of the map, one extra row above give
        // the first pixels their neighbours. Both must match the offsets used for row below.
        const int n = x1 - x0 + 1, ya = std::max(y0 - 1, 0);
        try {
            scratch.heights.resize(static_cast<std::size_t>(y1 - ya) * n);
        } catch (const std::bad_alloc&) {
            failed = true;
            return;
        }
        for (int y = ya; y < y1; ++y)
            Heights(m, y, x0, x1, &scratch.heights[static_cast<std::size_t>(y - ya) * n]);
        for (int y = y0; y < y1; ++y) {
            // Skips the extra column, so row[-1] is the height left of the first pixel drawn.
            const int* row = &scratch.heights[static_cast<std::size_t>(y - ya) * n + 1];
            const double rowLight = (ly0 - y) * ky;
            for (int x = x0; x < x1; ++x) {
                const std::size_t i = m.Index(x, y);
                const std::uint32_t s = m.src[i];
                if (m.MaskAt(i) == 0) {
                    m.PutColour(i, s);
                    continue;
                }
                const int e = row[x - x0];
                const int gx = x >= 1 ? row[x - x0 - 1] - e : 0;
                // Going back n entries reaches the same column one row up, which exists for y >= 1
                // because the heights start at ya. Row 0 has no upper neighbour and counts as
                // level.
                const int gy = y >= 1 ? row[x - x0 - n] - e : 0;
                const int tx = static_cast<int>(rough[gx + 255] + (lx0 - x) * kx);
                const int ty = static_cast<int>(rough[gy + 255] + rowLight);
                // The slope shifts the apparent distance to the light, and brightness falls
                // linearly with the result. With the defaults, on level ground in the light's row
                // and 100 columns away, tx is -11, ty is 0 and k is 3, so c = 255 - 33 = 222. Far
                // away it stops at 0.
                const int c = std::max(areaframe::TruncIndex(255 - std::sqrt(double(tx) * tx + double(ty) * ty) * k), 0);
                std::uint32_t out = 0;
                if (p.metallic) {
                    // Metal returns 255 to 510, so it keeps c or raises it up to twofold, and the
                    // minimum holds the result to a byte. On a level, even area c = 222 with a
                    // white light gives grey 222.
                    const int d = std::min(255, c * Metal(m, x, y) / 255);
                    for (int ch = 0; ch < 3; ++ch)
                        out |= static_cast<std::uint32_t>(d * light[ch] / 255) << (8 * ch);
                } else {
                    for (int ch = 0; ch < 3; ++ch) {
                        // A brightness of 128 leaves the colour as it is, less darkens and more
                        // brightens up to almost double. A byte of 100 with c = 222 becomes 22200
                        // / 128 = 173. Products above 32640, which is 255 x 128, are held at 255
                        // so that they don't spill into the next channel.
                        const int v = Byte(s, ch) * c;
                        out |= static_cast<std::uint32_t>(v > 32640 ? 255 : v / 128) << (8 * ch);
                    }
                }
                m.PutColour(i, out);
            }
        }
    });
    return ran && !failed;
}
