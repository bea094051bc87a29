/*
 * Blurs a picture along the rays from its centre. Apply prepares the maps, fills one ZoomJob with
 * the parameters, the centre and the distance to the corner, and then shares the rows out among
 * threads that only read the job. ZoomPixel averages the samples of one pixel.
 */
#include "effects/FxZoomBlur.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "effects/FilterFrame.h"

namespace {

// Far beyond 100 the samples per pixel grow without bound (and strength x radius overflows);
// modes outside 0..2 have no sample range.
const ParamTable<ZoomBlurParams> kTableFxZoomBlur{
    .params =
        {
            {.key = "Distance", .field = &ZoomBlurParams::strength, .defaultValue = 20, .panelMin = 1, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 50049, 1, 100, 20}, .clamped = true, .neutral = 1.0},
            {.key = "Mode", .field = &ZoomBlurParams::mode, .defaultValue = 0, .panelMin = 0, .panelMax = 2,
             .record = {RecordEntrySpec::Int, 49766, 0, 2, 0}, .clamped = true, .neutral = std::nullopt},
        },
    .presets = {},
};

struct ZoomJob {
    filterframe::Maps maps;
    int strength, mode;
    int cx, cy, rmax;
};

std::uint32_t ZoomPixel(const ZoomJob& j, int x, int y)
{
    const filterframe::Maps& m = j.maps;
    const int dx = x - j.cx, dy = y - j.cy;
    const int r = static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    // Scales the samples per side with the distance: strength 20, rmax 500 and r = 250 give n =
    // 10, so 21 samples in mode 0 and 11 in the others. rmax is 0 when the centre is pixel (0, 0),
    // where the division would fail.
    const int n = j.rmax == 0 ? 1 : j.strength * std::min(j.rmax, r) / j.rmax;
    // atan covers only the right half-plane, so the cases below turn the angle into the pixel's
    // own quadrant. It then points from the centre outward, which makes a positive l lead away
    // from the centre.
    double t = dx != 0 ? std::atan(static_cast<double>(dy) / dx) : std::numbers::pi / 2;
    if (dy < 0 && dx > 0)
        t += 2 * std::numbers::pi;
    else if (dy < 0 && dx == 0)
        t += std::numbers::pi;
    else if (dx < 0)
        t += std::numbers::pi;
    const float theta = static_cast<float>(t);
    const int a = static_cast<int>(std::cos(static_cast<double>(theta)) * 65536);
    const int b = static_cast<int>(std::sin(static_cast<double>(theta)) * 65536);
    const int first = j.mode == 2 ? 0 : -n, last = j.mode == 1 ? 0 : n;
    int sum[3] = {0, 0, 0}, count = 0;
    for (int l = first; l <= last; ++l) {
        // 16.16 fixed point; the shift rounds down, so on a 45 degree ray (a = 46340) l = 2 moves
        // by 1 but l = -2 by -2.
        const int sx = x + ((a * l) >> 16), sy = y + ((b * l) >> 16);
        if (sx < 0 || sy < 0 || sx >= m.width || sy >= m.height)
            continue;
        const std::uint32_t s = m.src[m.At(sx, sy)];
        sum[0] += static_cast<int>(s & 0xFF);
        sum[1] += static_cast<int>(s >> 8 & 0xFF);
        sum[2] += static_cast<int>(s >> 16 & 0xFF);
        ++count;
    }
    // Every mode's range includes l = 0, the pixel itself, so count is at least 1 inside the
    // picture; samples beyond the edges are left out of the mean.
    if (count == 0)
        return m.src[m.At(x, y)];
    return static_cast<std::uint32_t>(sum[0] / count) | static_cast<std::uint32_t>(sum[1] / count) << 8 |
           static_cast<std::uint32_t>(sum[2] / count) << 16;
}

} // namespace

FxZoomBlur::FxZoomBlur() : ParamEffect(EffectIdZoomBlur, kTableFxZoomBlur)
{
    InitParams();
}

const ParamTable<ZoomBlurParams>& FxZoomBlur::Params()
{
    return kTableFxZoomBlur;
}

bool FxZoomBlur::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    using namespace filterframe;
    const ZoomBlurParams p = Values();
    ZoomJob j;
    std::unique_ptr<PixMapARGB32> copy;
    const Prepared prepared = Prepare(rect, dst, src, mask, j.maps, copy);
    // An empty area counts as success; any other outcome that is not Run reports failure.
    if (prepared != Prepared::Run)
        return prepared == Prepared::Empty;
    j.strength = p.strength;
    j.mode = p.mode;
    j.cx = j.maps.width / 2;
    j.cy = j.maps.height / 2;
    j.rmax = static_cast<int>(std::sqrt(static_cast<double>(j.cx) * j.cx + static_cast<double>(j.cy) * j.cy));
    const GRect r = j.maps.r;
    const long long pixels = static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
    const int threads = ThreadsFor(r, pixels * (p.strength + 8), 1 << 20);
    const filterframe::Maps& m = j.maps;
    RunRows(*this, r, RowPlan(r), threads, 2, [&](int, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const std::size_t i = m.At(x, y);
                const bool selected = !m.mask || m.mask[i] != 0;
                // The mask acts as a switch here: any value but 0 blurs fully, and 0 takes the
                // source pixel without walking the ray.
                m.dst[i] = filterframe::Put(m.dst[i], selected ? ZoomPixel(j, x, y) : m.src[i], m.src[i], nullptr, 0);
            }
    });
    return true;
}
