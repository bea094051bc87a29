/*
 * Samples blue, green and red at three distances along the line from the centre through the pixel
 * and joins the samples into one colour. The parameter table supplies the strength, and Apply
 * turns it into scale factors.
 */
#include "effects/FxChromAbber.h"

#include <cmath>

#include "effects/AreaFrame.h"

namespace {

const ParamTable<ChromAbberParams> kTableFxChromAbber{
    .params =
        {
            {.key = "Value", .field = &ChromAbberParams::value, .defaultValue = 0, .panelMin = -100, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 50195, -100, 100, 0}, .clamped = false, .neutral = 0.0},
        },
    .presets = {{0, {-100}}},
};

} // namespace

FxChromAbber::FxChromAbber() : ParamEffect(EffectIdChromAbber, kTableFxChromAbber)
{
    InitParams();
}

const ParamTable<ChromAbberParams>& FxChromAbber::Params()
{
    return kTableFxChromAbber;
}

bool FxChromAbber::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    // Value 100 gives c = 0.01 and the factors 0.98, 0.99 and 1 for blue, green and red; -100
    // gives 1, 0.99 and 0.98. No factor exceeds 1.
    const double c = Values().value * 0.0001;
    // Scale factors of blue, green and red (byte order).
    const double k[3] = {c < 0 ? 1 : 1 - 2 * c, c < 0 ? 1 + c : 1 - c, c < 0 ? 1 + 2 * c : 1};
    const double cx = dst.GetWidth() * 0.5, cy = dst.GetHeight() * 0.5;
    return ApplyAreaPixels(*this, rect, dst, src, mask, [&](const areaframe::Maps& m, int x, int y, std::size_t i) {
        const double dx = x - cx, dy = y - cy;
        const double r = std::sqrt(dx * dx + dy * dy);
        // At the centre r is 0 and the direction would be 0 / 0; any finite direction serves
        // there, as it is multiplied by r.
        const double ux = r == 0 ? 1 : dx / r, uy = r == 0 ? 1 : dy / r;
        std::uint32_t out = 0;
        for (int ch = 0; ch < 3; ++ch)
            out |= areaframe::SampleBackground(m, cx + k[ch] * r * ux, cy + k[ch] * r * uy, 0xFFFFFFFFu, 1 << ch);
        m.PutColour(i, out);
    });
}
