#include "effects/FxUnsharpMask.h"

#include <algorithm>
#include <cstdlib>

#include "effects/FilterFrame.h"
#include "effects/FxGaussBlur.h"

namespace {

using P = UnsharpMaskParams;

// The radius shares the Gaussian blur's limits; a threshold outside 0..255 would overflow.
const ParamTable<P> kTable{
    .params =
        {
            {.key = "Sigma", .field = &P::radius, .defaultValue = 2.0, .panelMin = 1, .panelMax = 30,
             .record = {RecordEntrySpec::Int, 49921, 1, 30, 2}, .clamped = true, .neutral = std::nullopt},
            {.key = "Threshold", .field = &P::threshold, .defaultValue = 0, .panelMin = 0, .panelMax = 255,
             .record = {RecordEntrySpec::Int, 49541, 0, 255, 0}, .clamped = true, .neutral = std::nullopt},
        },
    .presets = {},
};

} // namespace

FxUnsharpMask::FxUnsharpMask() : ParamEffect(12, kTable)
{
    InitParams();
}

const ParamTable<P>& FxUnsharpMask::Params()
{
    return kTable;
}

// The sharpened value 2s - b moved back toward s by the threshold, when the difference exceeds it.
int FxUnsharpMask::Sharpen(int s, int b, int t)
{
    const int d = b - s;
    if (std::abs(d) <= t)
        return s;
    return std::clamp(d > 0 ? s - d + t : s - d - t, 0, 255);
}

bool FxUnsharpMask::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const P p = Values();
    const int t = p.threshold;
    return ApplyGaussRows(*this, p.radius, rect, dst, src, mask,
                          [t](int, const std::uint32_t* blurred, const std::uint32_t* s, std::uint32_t* d,
                              const std::uint8_t* m, int width) {
                              for (int x = 0; x < width; ++x) {
                                  const std::uint32_t u = s[x], b = blurred[x];
                                  std::uint32_t v = 0;
                                  for (int shift = 0; shift < 24; shift += 8)
                                      v |= static_cast<std::uint32_t>(Sharpen(u >> shift & 0xFF, b >> shift & 0xFF, t))
                                           << shift;
                                  d[x] = filterframe::Put(d[x], v, u, m, static_cast<std::size_t>(x));
                              }
                          });
}
