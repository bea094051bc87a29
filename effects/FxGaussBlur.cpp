#include "effects/FxGaussBlur.h"

#include <memory>

#include "document/PixChannelSoften.h"
#include "effects/FilterFrame.h"

namespace {

// A radius outside 1..127 has no window in the column ring.
const ParamTable<GaussBlurParams> kTableFxGaussBlur{
    .params = {{.key = "Sigma", .field = &GaussBlurParams::radius, .defaultValue = 2.0, .panelMin = 1, .panelMax = 100,
                .record = {RecordEntrySpec::Int, 49921, 1, 100, 2}, .clamped = true, .neutral = std::nullopt,
                .floatInSet = true}},
    .presets = {},
};

} // namespace

bool ApplyGaussRows(LW::Effect& effect, int radius, const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src,
                    const PixChannel* mask, const GaussRowFinish& finish)
{
    using namespace filterframe;
    Maps maps;
    std::unique_ptr<PixMapARGB32> copy;
    const Prepared prepared = Prepare(rect, dst, src, mask, maps, copy);
    if (prepared != Prepared::Run)
        return prepared == Prepared::Empty;
    const GRect r = maps.r;
    const int width = r.right - r.left;
    const bool report = static_cast<long long>(width) * (r.bottom - r.top) > 160000;
    if (report)
        effect.ProgressBegin(r.bottom - r.top - 1);
    return SoftenPixelsRect(
        radius, maps.src, GSize(maps.width, maps.height), r,
        [&](int y, std::uint32_t* blurred) {
            const std::size_t at = maps.At(r.left, y);
            finish(y, blurred, maps.src + at, maps.dst + at, maps.mask ? maps.mask + at : nullptr, width);
        },
        [&](int y) {
            if (report)
                effect.ProgressStep(y - r.top);
        });
}

FxGaussBlur::FxGaussBlur() : ParamEffect(EffectIdGaussBlur, kTableFxGaussBlur)
{
    InitParams();
}

const ParamTable<GaussBlurParams>& FxGaussBlur::Params()
{
    return kTableFxGaussBlur;
}

bool FxGaussBlur::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const PixelPath path = ActivePixelPath();
    return ApplyGaussRows(*this, Values().radius, rect, dst, src, mask,
                          [path](int, std::uint32_t* blurred, const std::uint32_t* s, std::uint32_t* d,
                                 const std::uint8_t* m, int width) { filterframe::CombineRow(path, s, blurred, d, m, width); });
}
