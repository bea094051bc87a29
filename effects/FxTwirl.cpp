#include "effects/FxTwirl.h"

#include <cmath>
#include <numbers>

#include "effects/AreaFrame.h"

namespace {

const ParamTable<TwirlParams> kTableFxTwirl{
    .params =
        {
            {.key = "Factor", .field = &TwirlParams::factor, .defaultValue = -20, .panelMin = -500, .panelMax = 500,
             .record = {RecordEntrySpec::Int, 49392, -500, 500, 0}, .clamped = true, .neutral = 0.0},
        },
    .presets = {},
};

} // namespace

FxTwirl::FxTwirl() : ParamEffect(26, kTableFxTwirl)
{
    InitParams();
}

const ParamTable<TwirlParams>& FxTwirl::Params()
{
    return kTableFxTwirl;
}

bool FxTwirl::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const TwirlParams p = Values();
    const int cx = dst.GetWidth() / 2, cy = dst.GetHeight() / 2;
    const int bigR = std::min(cx, cy);
    // With Factor 0 the turn is still sqrt(r) / 10000.
    const double k = p.factor != 0 ? -2500.0 / p.factor : 100000.0;
    return ApplyAreaPixels(*this, rect, dst, src, mask, [&](const areaframe::Maps& m, int x, int y, std::size_t i) {
        const double dx = cx - x, dy = cy - y;
        const double r = std::sqrt(dx * dx + dy * dy);
        // Only pixels inside the circle take a turned sample.
        if (!(r < bigR)) {
            m.PutColour(i, m.src[i]);
            return;
        }
        double phi = 10 * std::sqrt(r) / k;
        if (r <= bigR && bigR > 0) {
            const double c = std::cos((std::numbers::pi / 2) * (r / bigR));
            phi = (m.MaskAt(i) / 255.0) * phi * (c * c);
        }
        double theta = x == cx ? (dy < 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2) : std::atan(dy / dx);
        theta += phi;
        if (dx > 0)
            theta += std::numbers::pi;
        const int sx = areaframe::TruncIndex(cx + r * std::cos(theta));
        const int sy = areaframe::TruncIndex(cy + r * std::sin(theta));
        const bool inside = sx >= 0 && sx < m.width && sy >= 0 && sy < m.height;
        m.PutColour(i, inside ? m.Src(sx, sy) : m.src[i]);
    });
}
