#include "effects/FxTwirl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "effects/AreaFrame.h"
#include "effects/TwirlKernels.h"

namespace {

const ParamTable<TwirlParams> kTableFxTwirl{
    .params =
        {
            {.key = "Factor", .field = &TwirlParams::factor, .defaultValue = -20, .panelMin = -500, .panelMax = 500,
             .record = {RecordEntrySpec::Int, 49392, -500, 500, 0}, .clamped = true, .neutral = 0.0},
        },
    .presets = {},
};

// The twirl's centre, radius and turn divisor.
struct TwirlGeometry {
    int cx, cy, bigR;
    double k;
};

// One pixel inside the rectangle whose mask value is not 0, by the defining formula: the point
// at distance r from the centre is turned by phi = (mask / 255) * 10 sqrt(r) / k * cos^2(pi/2 r/R)
// and the pixel takes the colour at the truncated turned point (its own outside the circle or
// the map).
void TwirlPixel(const areaframe::Maps& m, const TwirlGeometry& g, int x, int y, std::size_t i)
{
    const int cx = g.cx, cy = g.cy, bigR = g.bigR;
    const double dx = cx - x, dy = cy - y;
    const double r = std::sqrt(dx * dx + dy * dy);
    // Only pixels inside the circle take a turned sample.
    if (!(r < bigR)) {
        m.PutColour(i, m.src[i]);
        return;
    }
    double phi = 10 * std::sqrt(r) / g.k;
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
}

// Pixels of row y farther than this from the centre column lie outside the circle (-1: all of
// them): inside needs (x - cx)^2 < R^2 - (y - cy)^2.
int TwirlHalfSpan(const TwirlGeometry& g, int y)
{
    const long long dy = g.cy - y;
    const long long room = static_cast<long long>(g.bigR) * g.bigR - dy * dy;
    return room <= 0 ? -1 : static_cast<int>(std::sqrt(static_cast<double>(room))) + 1;
}

// Rows y0..y1-1, columns x0..x1-1 of a map of fewer than 2^31 pixels through the vector kernels:
// the pixels outside the circle keep their colour; those inside take the sample the kernels find,
// or the formula's where the kernels leave it. Without a mask each pixel right of the centre
// column is done with its mirror image left of it (see twirlk::MirroredIndices).
void TwirlRowsVector(const areaframe::Maps& m, const TwirlGeometry& g, int x0, int x1, int y0, int y1)
{
    const int cx = g.cx;
    for (int y = y0; y < y1; ++y) {
        const int span = TwirlHalfSpan(g, y);
        const int a = span < 0 ? x1 : std::clamp(cx - span, x0, x1);
        const int b = span < 0 ? x1 : std::clamp(cx + span + 1, a, x1);
        twirlk::PutOwnColours(m.src + m.Index(x0, y), m.dst + m.Index(x0, y), a - x0);
        twirlk::PutOwnColours(m.src + m.Index(b, y), m.dst + m.Index(b, y), x1 - b);
    }
    auto row = [&](int y) {
        return twirlk::TwirlRow{static_cast<double>(g.cx), static_cast<double>(g.cy), static_cast<double>(y - g.cy),
                                static_cast<double>(g.bigR), std::numbers::pi / 2 / g.bigR, 10.0 / g.k / 255.0,
                                static_cast<double>(m.width), static_cast<double>(m.height),
                                static_cast<double>(m.Index(0, y))};
    };
    // Samples of pixels start..start+count-1 of row y inside the rectangle, from buf.
    auto put = [&](const std::int32_t* buf, int start, int count, int y) {
        const int a = std::max(start, x0), b = std::min(start + count, x1);
        if (a >= b)
            return;
        const std::size_t i = m.Index(a, y);
        const std::int32_t* at = buf + (a - start);
        twirlk::PutSamples(m.src, m.dst + i, at, b - a);
        for (int k = 0; k < b - a; ++k)
            if (at[k] == twirlk::kTwirlExact)
                TwirlPixel(m, g, a + k, y, i + static_cast<std::size_t>(k));
    };
    // Tiles, so the samples of neighbouring rows, a turned tile of the source, stay in the cache.
    constexpr int kTileW = 256, kTileH = 64;
    std::vector<std::int32_t> at(kTileW + 16), left(kTileW + 16);
    if (m.mask) {
        for (int ty = y0; ty < y1; ty += kTileH)
            for (int tx = x0; tx < x1; tx += kTileW)
                for (int y = ty; y < std::min(y1, ty + kTileH); ++y) {
                    const int span = TwirlHalfSpan(g, y);
                    const int a = std::max(tx, cx - span), b = std::min({tx + kTileW, x1, cx + span + 1});
                    if (span < 0 || a >= b)
                        continue;
                    twirlk::TurnedIndices(row(y), a, b - a, m.mask + m.Index(a, y), at.data());
                    put(at.data(), a, b - a, y);
                }
        return;
    }
    // Offsets 1..reach right of the centre column and their mirror images cover the rectangle.
    const int reach = std::max(x1 - 1 - cx, cx - x0);
    for (int ty = y0; ty < y1; ty += kTileH)
        for (int o0 = 1; o0 <= reach; o0 += kTileW)
            for (int y = ty; y < std::min(y1, ty + kTileH); ++y) {
                const int n = std::min({o0 + kTileW, TwirlHalfSpan(g, y) + 1, reach + 1}) - o0;
                if (n <= 0)
                    continue;
                const int count = (n + 15) / 16 * 16;
                twirlk::MirroredIndices(row(y), cx + o0, count, at.data(), left.data());
                put(at.data(), cx + o0, n, y);
                put(left.data() + (count - n), cx - o0 - n + 1, n, y);
            }
    if (cx >= x0 && cx < x1)
        for (int y = y0; y < y1; ++y)
            TwirlPixel(m, g, cx, y, m.Index(cx, y));
}

} // namespace

FxTwirl::FxTwirl() : ParamEffect(EffectIdTwirl, kTableFxTwirl)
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
    // With Factor 0 the turn is still sqrt(r) / 10000.
    const TwirlGeometry g{cx, cy, std::min(cx, cy), p.factor != 0 ? -2500.0 / p.factor : 100000.0};
    // The vector kernels index the map with 32-bit numbers.
    const bool vectors = static_cast<long long>(dst.GetWidth()) * dst.GetHeight() < (1LL << 31) - 64;
    return ApplyArea(*this, rect, dst, src, mask, {}, [&](const areaframe::Maps& m, int y0, int y1) {
        const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, m.width);
        if (!vectors) {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const std::size_t i = m.Index(x, y);
                    if (m.MaskAt(i) == 0)
                        m.PutColour(i, m.src[i]);
                    else
                        TwirlPixel(m, g, x, y, i);
                }
            return;
        }
        TwirlRowsVector(m, g, x0, x1, y0, y1);
    });
}
