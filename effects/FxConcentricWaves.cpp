#include "effects/FxConcentricWaves.h"

#include <cmath>

#include "effects/AreaFrame.h"

namespace {

// A wave length of 0 would divide by zero inside the sine.
const ParamTable<ConcentricWavesParams> kTableFxConcentricWaves{
    .params =
        {
            {.key = "Wave", .field = &ConcentricWavesParams::wave, .defaultValue = 20, .panelMin = 1, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 50179, 1, 100, 20}, .clamped = true, .neutral = std::nullopt},
            {.key = "Amplitude", .field = &ConcentricWavesParams::amplitude, .defaultValue = 10, .panelMin = 1, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 49224, 1, 100, 10}, .clamped = false, .neutral = std::nullopt},
            {.key = "HQ", .field = &ConcentricWavesParams::hq, .defaultValue = 1, .panelMin = 0, .panelMax = 1,
             .record = {RecordEntrySpec::Switch, 49577, 0, 1, 1}, .clamped = false, .neutral = std::nullopt},
        },
    .presets = {},
};

} // namespace

FxConcentricWaves::FxConcentricWaves() : ParamEffect(27, kTableFxConcentricWaves)
{
    InitParams();
}

const ParamTable<ConcentricWavesParams>& FxConcentricWaves::Params()
{
    return kTableFxConcentricWaves;
}

// The distance and the direction use the integer centre, the sample point the real half size.
void FxConcentricWaves::SamplePoint(const ConcentricWavesParams& p, int w, int h, int x, int y, int m, double& sx, double& sy)
{
    const int ci = w / 2, cj = h / 2;
    const double dx = x - ci, dy = y - cj;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double s = r + (m / 255.0) * p.amplitude * std::sin(r / (p.wave * 0.25));
    sx = w * 0.5 + (r == 0 ? s : s * dx / r);
    sy = h * 0.5 + (r == 0 ? s : s * dy / r);
}

bool FxConcentricWaves::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const ConcentricWavesParams p = Values();
    areaframe::Options opt;
    opt.maskedWhole = true;
    return ApplyAreaPixels(
        *this, rect, dst, src, mask,
        [&](const areaframe::Maps& m, int x, int y, std::size_t i) {
            double sx, sy;
            SamplePoint(p, m.width, m.height, x, y, m.MaskAt(i), sx, sy);
            if (p.hq) {
                m.PutColour(i, areaframe::SampleOwnEdge(m, sx, sy, x, y));
                return;
            }
            const int ix = areaframe::TruncIndex(sx), iy = areaframe::TruncIndex(sy);
            const bool inside = ix >= 0 && ix < m.width && iy >= 0 && iy < m.height;
            m.dst[i] = inside ? m.Src(ix, iy) : m.src[i];
        },
        opt);
}
