#include "effects/FxEmboss.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "effects/AreaFrame.h"

namespace {

using P = EmbossParams;
using areaframe::Byte;
constexpr double kPi = std::numbers::pi;

// A depth of 141 divides by zero, an environment light of 151 divides by zero in integers, a
// gloss below -10 raises 0 to a negative power, and smoothing and incidence beyond their ranges
// overflow their integer scaling: these are held within their panel ranges.
const ParamTable<P> kTable{
    .params =
        {
            {.key = "Direction", .field = &P::direction, .defaultValue = 0, .panelMin = 0, .panelMax = 36000,
             .record = {}, .clamped = false, .neutral = std::nullopt},
            {.key = "Depth", .field = &P::depth, .defaultValue = 75, .panelMin = 1, .panelMax = 100, .record = {},
             .clamped = true, .neutral = std::nullopt},
            {.key = "EnvLight", .field = &P::envLight, .defaultValue = 50, .panelMin = 0, .panelMax = 100,
             .record = {}, .clamped = true, .neutral = std::nullopt},
            {.key = "Smooth", .field = &P::smooth, .defaultValue = 100, .panelMin = 0, .panelMax = 100, .record = {},
             .clamped = true, .neutral = std::nullopt},
            {.key = "Glanz", .field = &P::glanz, .defaultValue = 100, .panelMin = 0, .panelMax = 300, .record = {},
             .clamped = true, .neutral = std::nullopt},
            {.key = "Inclination", .field = &P::inclination, .defaultValue = 0, .panelMin = 0, .panelMax = 90,
             .record = {}, .clamped = true, .neutral = std::nullopt},
            {.key = "Metal", .field = &P::metal, .defaultValue = 0, .panelMin = 0, .panelMax = 255, .record = {},
             .clamped = false, .neutral = std::nullopt},
            {.key = "Color", .field = &P::color, .defaultValue = 0xFFFFFF, .panelMin = 0, .panelMax = 0xFFFFFF,
             .record = {}, .clamped = false, .neutral = std::nullopt},
        },
    .presets = {},
};

inline int Largest(std::uint32_t p)
{
    return std::max({Byte(p, 0), Byte(p, 1), Byte(p, 2)});
}

struct Light {
    int colour[3]; // B, G, R
    double ds, lx, ly;
    int env, sw;
    std::uint8_t gloss[256];
};

Light MakeLight(const P& p)
{
    Light l;
    for (int c = 0; c < 3; ++c)
        l.colour[c] = Byte(static_cast<std::uint32_t>(p.color), c);
    const double a = 360 - p.direction * 0.01;
    l.ds = (141 - p.depth) * 0.0025;
    l.env = 101 - p.envLight;
    l.sw = p.smooth * 255 / 100;
    const double gl = (p.glanz + 10) * 0.01;
    const int mf = p.metal / 128 + 1;
    const int inc = p.inclination * 255 / 90;
    l.lx = std::sin(a * kPi / 180) * l.ds * (255 - inc);
    l.ly = std::cos(a * kPi / 180) * l.ds * (255 - inc);
    for (int i = 0; i < 256; ++i)
        l.gloss[i] = static_cast<std::uint8_t>(
            static_cast<int>(std::pow((std::sin(i * kPi / 255 * mf - kPi / 2) + 1) * 0.5, 1 / gl) * 255));
    return l;
}

// The heights of the rows ya..yb (inclusive) of the columns x0..x1 (inclusive), each row and
// column clamped into the map: (c (255 - sw) + (s9 / 25) sw) / 255, the nine samples divided by
// 25.
void Heights(const areaframe::Maps& m, int sw, int ya, int yb, int x0, int x1, std::vector<int>& out)
{
    const int n = x1 - x0 + 1;
    out.assign(static_cast<std::size_t>(yb - ya + 1) * n, 0);
    auto v = [&](int x, int y) {
        return Largest(m.Src(std::clamp(x, 0, m.width - 1), std::clamp(y, 0, m.height - 1)));
    };
    for (int y = ya; y <= yb; ++y)
        for (int x = x0; x <= x1; ++x) {
            const int cy = std::clamp(y, 0, m.height - 1), cx = std::clamp(x, 0, m.width - 1);
            int s9 = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    s9 += v(cx + dx, cy + dy);
            out[static_cast<std::size_t>(y - ya) * n + (x - x0)] = (v(cx, cy) * (255 - sw) + (s9 / 25) * sw) / 255;
        }
}

} // namespace

FxEmboss::FxEmboss() : ParamEffect(46, kTable)
{
    InitParams();
}

const ParamTable<P>& FxEmboss::Params()
{
    return kTable;
}

bool FxEmboss::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const Light l = MakeLight(Values());
    const int divisor = (l.env + 50) * 255 / 100;
    return ApplyArea(*this, rect, dst, src, mask, {}, [&](const areaframe::Maps& m, int y0, int y1) {
        const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, m.width);
        // Heights of the band's rows and the row below, columns x0..x1 (one beyond, clamped).
        std::vector<int> hgt;
        Heights(m, l.sw, y0, y1, x0, x1, hgt);
        const int n = x1 - x0 + 1;
        for (int y = y0; y < y1; ++y) {
            const int* row = &hgt[static_cast<std::size_t>(y - y0) * n];
            // The row below, clamped: the last row's own heights.
            const int* below = y + 1 < m.height ? row + n : row;
            for (int x = x0; x < x1; ++x) {
                const std::size_t i = m.Index(x, y);
                const std::uint32_t s = m.src[i];
                if (m.MaskAt(i) == 0) {
                    m.PutColour(i, s);
                    continue;
                }
                const int k = x - x0;
                const int h0 = row[k];
                const int gx = (x + 1 < m.width ? row[k + 1] : h0) - h0;
                const int gy = below[k] - h0;
                const double nx = gx / l.ds + l.lx, ny = gy / l.ds + l.ly;
                const int d = std::max(areaframe::TruncIndex(255 - std::sqrt(nx * nx + ny * ny) * 0.525 / l.ds), 0);
                int e = 2 * (d * 255 / divisor);
                if (e > 255)
                    e = l.gloss[std::min(e, 511) - 256] + 255;
                const int shift = e / 2 - 128;
                std::uint32_t out = 0;
                for (int c = 0; c < 3; ++c)
                    out |= static_cast<std::uint32_t>(std::clamp(l.colour[c] + shift + Byte(s, c) - 255, 0, 255)) << (8 * c);
                m.PutColour(i, out);
            }
        }
    });
}
