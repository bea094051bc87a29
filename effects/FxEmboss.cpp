#include "effects/FxEmboss.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

#include "effects/AreaFrame.h"

namespace {

using areaframe::Byte;

// A depth of 141 divides by zero, an environment light of 151 divides by zero in integers, a
// gloss below -10 raises 0 to a negative power, and smoothing and incidence beyond their ranges
// overflow their integer scaling: these are held within their panel ranges.
const ParamTable<EmbossParams> kTableFxEmboss{
    .params =
        {
            {.key = "Direction", .field = &EmbossParams::direction, .defaultValue = 0, .panelMin = 0, .panelMax = 36000,
             .record = {}, .clamped = false, .neutral = std::nullopt},
            {.key = "Depth", .field = &EmbossParams::depth, .defaultValue = 75, .panelMin = 1, .panelMax = 100, .record = {},
             .clamped = true, .neutral = std::nullopt},
            {.key = "EnvLight", .field = &EmbossParams::envLight, .defaultValue = 50, .panelMin = 0, .panelMax = 100,
             .record = {}, .clamped = true, .neutral = std::nullopt},
            {.key = "Smooth", .field = &EmbossParams::smooth, .defaultValue = 100, .panelMin = 0, .panelMax = 100, .record = {},
             .clamped = true, .neutral = std::nullopt},
            {.key = "Glanz", .field = &EmbossParams::glanz, .defaultValue = 100, .panelMin = 0, .panelMax = 300, .record = {},
             .clamped = true, .neutral = std::nullopt},
            {.key = "Inclination", .field = &EmbossParams::inclination, .defaultValue = 0, .panelMin = 0, .panelMax = 90,
             .record = {}, .clamped = true, .neutral = std::nullopt},
            {.key = "Metal", .field = &EmbossParams::metal, .defaultValue = 0, .panelMin = 0, .panelMax = 255, .record = {},
             .clamped = false, .neutral = std::nullopt},
            {.key = "Color", .field = &EmbossParams::color, .defaultValue = 0xFFFFFF, .panelMin = 0, .panelMax = 0xFFFFFF,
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

Light MakeLight(const EmbossParams& p)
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
    l.lx = std::sin(a * std::numbers::pi / 180) * l.ds * (255 - inc);
    l.ly = std::cos(a * std::numbers::pi / 180) * l.ds * (255 - inc);
    for (int i = 0; i < 256; ++i)
        l.gloss[i] = static_cast<std::uint8_t>(
            static_cast<int>(std::pow((std::sin(i * std::numbers::pi / 255 * mf - std::numbers::pi / 2) + 1) * 0.5, 1 / gl) * 255));
    return l;
}

// The heights span 0..255 (smoothing 0..100), so the slopes span -255..255: the light's offset s
// of every slope pair, computed once per call by the pixel formula.
constexpr int kSlopes = 511;

std::vector<int> ShiftTable(const Light& l)
{
    double nx[kSlopes];
    for (int g = 0; g < kSlopes; ++g)
        nx[g] = (g - 255) / l.ds + l.lx;
    const int divisor = (l.env + 50) * 255 / 100;
    std::vector<int> shift(static_cast<std::size_t>(kSlopes) * kSlopes);
    for (int gy = 0; gy < kSlopes; ++gy) {
        const double ny = (gy - 255) / l.ds + l.ly;
        for (int gx = 0; gx < kSlopes; ++gx) {
            const int d = std::max(areaframe::TruncIndex(255 - std::sqrt(nx[gx] * nx[gx] + ny * ny) * 0.525 / l.ds), 0);
            int e = 2 * (d * 255 / divisor);
            if (e > 255)
                e = l.gloss[std::min(e, 511) - 256] + 255;
            shift[static_cast<std::size_t>(gy) * kSlopes + gx] = e / 2 - 128;
        }
    }
    return shift;
}

// The work rows of one thread.
struct ScratchFxEmboss {
    std::vector<int> v;   // the largest channel, rows and columns clamped into the map
    std::vector<int> hgt; // heights of the band's rows and the row below
};

// The heights of the rows ya..yb (inclusive) of the columns x0..x1 (inclusive), each row and
// column clamped into the map: (c (255 - sw) + (s9 / 25) sw) / 255, the nine samples divided by
// 25. A height beyond the map's last column or row is computed from clamped neighbours and is
// never used (the slope there is 0).
void Heights(const areaframe::Maps& m, int sw, int ya, int yb, int x0, int x1, ScratchFxEmboss& s)
{
    const int n = x1 - x0 + 1, stride = n + 2, rows = yb - ya + 3;
    s.v.resize(static_cast<std::size_t>(rows) * stride);
    for (int r = 0; r < rows; ++r) {
        const std::uint32_t* row = m.src + m.Index(0, std::clamp(ya - 1 + r, 0, m.height - 1));
        int* v = &s.v[static_cast<std::size_t>(r) * stride];
        for (int k = 0; k < stride; ++k)
            v[k] = Largest(row[std::clamp(x0 - 1 + k, 0, m.width - 1)]);
    }
    s.hgt.resize(static_cast<std::size_t>(yb - ya + 1) * n);
    for (int y = ya; y <= yb; ++y) {
        const int* up = &s.v[static_cast<std::size_t>(y - ya) * stride];
        const int* mid = up + stride;
        const int* down = mid + stride;
        int* out = &s.hgt[static_cast<std::size_t>(y - ya) * n];
        for (int k = 0; k < n; ++k) {
            const int s9 = up[k] + up[k + 1] + up[k + 2] + mid[k] + mid[k + 1] + mid[k + 2] + down[k] + down[k + 1] +
                           down[k + 2];
            out[k] = (mid[k + 1] * (255 - sw) + (s9 / 25) * sw) / 255;
        }
    }
}

} // namespace

FxEmboss::FxEmboss() : ParamEffect(EffectIdEmboss, kTableFxEmboss)
{
    InitParams();
}

const ParamTable<EmbossParams>& FxEmboss::Params()
{
    return kTableFxEmboss;
}

bool FxEmboss::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const Light l = MakeLight(Values());
    std::vector<int> shiftOf;
    try {
        shiftOf = ShiftTable(l);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::atomic<bool> failed{false};
    const bool ran = ApplyAreaWith<ScratchFxEmboss>(*this, rect, dst, src, mask, {}, [&](const areaframe::Maps& m,
                                                                                 ScratchFxEmboss& scratch, int y0, int y1) {
        const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, m.width);
        // Heights of the band's rows and the row below, columns x0..x1 (one beyond).
        try {
            Heights(m, l.sw, y0, y1, x0, x1, scratch);
        } catch (const std::bad_alloc&) {
            failed = true;
            return;
        }
        const int n = x1 - x0 + 1;
        for (int y = y0; y < y1; ++y) {
            const int* row = &scratch.hgt[static_cast<std::size_t>(y - y0) * n];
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
                const int shift = shiftOf[static_cast<std::size_t>(gy + 255) * kSlopes + (gx + 255)];
                std::uint32_t out = 0;
                for (int c = 0; c < 3; ++c)
                    out |= static_cast<std::uint32_t>(std::clamp(l.colour[c] + shift + Byte(s, c) - 255, 0, 255)) << (8 * c);
                m.PutColour(i, out);
            }
        }
    });
    return ran && !failed;
}
