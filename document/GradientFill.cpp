// The gradient fill of a layer's effect mask (and, on request, of its effect result map).
#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "document/GProgressListener.h"
#include "document/Gradient.h"
#include "document/Layer.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"

namespace LW {

namespace {

// Colours of the full table when the count is not limited.
constexpr int kFullTableLast = 16383;
// More repetitions than this cannot be told apart on any layer; the cap keeps the level
// arithmetic within 64 bits.
constexpr std::int64_t kMaxRepetitions = 1 << 16;

// What stays constant over one fill: the start point (x1, y1), the layer's size, the highest level
// t, the drag length s in pixels and the drag direction (ux, uy). For a drag of (3, 4), s is 5,
// but 4 for the square shape, which measures along the longer axis.
struct LevelParams {
    int mode;
    std::int64_t x1, y1;
    std::int64_t width, height;
    std::int64_t t;
    std::int64_t s;
    double ux, uy;
};

// The raw level of the pixel at offset (dx, dy) from the start point, before repetition.
std::int64_t RawLevel(const LevelParams& p, std::int64_t dx, std::int64_t dy)
{
    const double t = static_cast<double>(p.t);
    const double s = static_cast<double>(p.s);
    const double fdx = static_cast<double>(dx);
    const double fdy = static_cast<double>(dy);
    switch (p.mode) {
    case GradientLinear:
        // Projects the offset onto the drag, so the end point gets level t and pixels before the
        // start get negative levels. With a drag of (100, 0) and t = 16383, dx = 50 gives 8191.
        return static_cast<std::int64_t>((fdx * p.ux + fdy * p.uy) * t / s);
    case GradientCircle:
        return static_cast<std::int64_t>(t * std::sqrt(fdx * fdx + fdy * fdy) / s);
    case GradientConical: {
        const double r = std::sqrt(fdx * fdx + fdy * fdy);
        // The start point itself has no angle, and r is a divisor below.
        if (r == 0)
            return 0;
        // s is cut to a whole number, so (ux, uy) can be longer than 1: a drag of (1, 1) has s = 1
        // and gives a cosine of 1.41 along its own direction. Without the clamp acos would return
        // NaN.
        const double c = std::clamp((fdx / r) * p.ux + (fdy / r) * p.uy, -1.0, 1.0);
        double a = std::acos(c) * std::numbers::inv_pi;
        if (a < 0)
            a = 0;
        else if (a >= 1)
            a = 1;
        return static_cast<std::int64_t>(t * a);
    }
    case GradientSquare:
        return p.t * std::max(std::llabs(dx), std::llabs(dy)) / p.s;
    default: { // GradientRectangle: the start point is the centre, the layer's edges are level t
        const std::int64_t horizontal = dx < 0 ? p.x1 : p.width - p.x1;
        const std::int64_t vertical = dy < 0 ? p.y1 : p.height - p.y1;
        const std::int64_t adx = std::llabs(dx);
        const std::int64_t ady = std::llabs(dy);
        // Picks the edge that a ray from the start point through the pixel meets first. In a 100 x
        // 50 layer with the start at (50, 25), the offset (30, 10) compares 50/25 = 2 with 30/10 =
        // 3, so the level is t x 30 / 50. The zero tests come first to keep both divisions valid.
        const bool useHorizontal = dy == 0 || vertical == 0 ||
                                   static_cast<double>(horizontal) / static_cast<double>(vertical) <
                                       static_cast<double>(adx) / static_cast<double>(ady);
        if (useHorizontal)
            return horizontal == 0 ? 0 : p.t * adx / horizontal;
        return vertical == 0 ? 0 : p.t * ady / vertical;
    }
    }
}

} // namespace

// Adds the gradient's opacity to the effect mask and, with paintColors, blends its colours into
// the result map. Every refusal comes before the first pixel is written, so false means that both
// maps are unchanged.
bool Layer::FillGradient(const GPoint& start, const GPoint& end, const GradientBase* gradient,
                         const GradientFillSettings& settings, bool paintColors)
{
    if (!effect || !fxMask || !gradient)
        return false;
    if (settings.fillMode < GradientLinear || settings.fillMode > GradientRectangle)
        return false;
    const GSize size = pixels->GetSize();
    if (!(fxMask->GetSize() == size))
        return false;
    if (paintColors && (!fxResult || !(fxResult->GetSize() == size)))
        return false;

    LevelParams p{};
    p.mode = settings.fillMode;
    p.x1 = start.x;
    p.y1 = start.y;
    p.width = size.cx;
    p.height = size.cy;
    // Widened before subtracting, so points far apart do not overflow an int.
    const std::int64_t ex = static_cast<std::int64_t>(end.x) - start.x;
    const std::int64_t ey = static_cast<std::int64_t>(end.y) - start.y;
    if (p.mode == GradientSquare)
        p.s = std::max(std::llabs(ex), std::llabs(ey));
    else
        p.s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(ex) * ex + static_cast<double>(ey) * ey));
    // A drag without length has no direction and would divide by zero below; it paints nothing and
    // still counts as done.
    if (p.s == 0)
        return true;
    p.ux = static_cast<double>(ex) / static_cast<double>(p.s);
    p.uy = static_cast<double>(ey) / static_cast<double>(p.s);
    // t is the last table index, one less than the number of colours; a limit of 1 gives t = 0 and
    // a single colour.
    p.t = settings.colorCountLimited ? std::max(settings.colorCount, 1) - 1 : kFullTableLast;

    std::vector<std::uint32_t> table;
    try {
        table.resize(static_cast<std::size_t>(p.t) + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The gradient is sampled once per level here, so the pixel loop needs only a lookup.
    for (std::int64_t i = 0; i <= p.t; ++i)
        table[static_cast<std::size_t>(i)] = gradient->ColorAt(0, static_cast<int>(p.t), static_cast<int>(i));

    // On the background a selection limits the opacity.
    Selection* limit = GetSelectionLimit();
    // A limiting selection of another size leaves the samples null while limited stays true, so
    // the opacity becomes 0 everywhere.
    const unsigned char* limitSamples = limit && limit->GetSize() == size ? limit->GetBits() : nullptr;
    const bool limited = limit != nullptr;

    const std::int64_t repeatFactor = std::clamp<std::int64_t>(settings.repetitions, 0, kMaxRepetitions) + 1;
    unsigned char* mask = fxMask->GetBits();
    std::uint32_t* result = paintColors ? fxResult->GetBits() : nullptr;
    for (int y = 0; y < size.cy; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(size.cx);
        const std::int64_t dy = y - p.y1;
        for (int x = 0; x < size.cx; ++x) {
            std::int64_t v = RawLevel(p, x - p.x1, dy);
            if (settings.repeat)
                v = std::llabs(v);
            else
                v = std::clamp<std::int64_t>(v, 0, p.t);
            // Stretches the levels over all the runs, then folds them back into 0 to t, the range
            // of the table. With t = 99 and one repetition, level 30 becomes 60 in run 0, while
            // level 70 becomes 140, which is 40 in run 1 and reads backwards as 59.
            v *= repeatFactor;
            const std::int64_t k = v / (p.t + 1);
            v %= p.t + 1;
            if (k % 2 != 0)
                v = p.t - v; // every other repetition runs backwards
            const std::uint32_t colour = table[static_cast<std::size_t>(v)];
            unsigned q = 255 - (colour >> 24);
            const std::size_t i = row + static_cast<std::size_t>(x);
            if (limited)
                q = q * (limitSamples ? limitSamples[i] : 0) / 255;
            // Opacity accumulates over earlier fills and stops at 255 instead of wrapping round.
            mask[i] = static_cast<unsigned char>(std::min(255u, mask[i] + q));
            if (result) {
                const std::uint32_t old = result[i];
                // Gradient colours carry red in the low byte; pixels keep blue there.
                const unsigned c[3] = {(colour >> 16) & 0xFFu, (colour >> 8) & 0xFFu, colour & 0xFFu};
                std::uint32_t out = 0;
                for (int b = 0; b < 3; ++b) {
                    const unsigned o = (old >> (8 * b)) & 0xFFu;
                    // Adding 255 and shifting by 8 stands in for a division by 255. It is exact at
                    // both ends: q = 255 yields the gradient's colour and q = 0 keeps the old one.
                    out |= ((q * c[b] + (255 - q) * o + 255) >> 8) << (8 * b);
                }
                out |= std::min(255u, (old >> 24) + q) << 24;
                result[i] = out;
            }
        }
        SetMainProgress(y, size.cy);
    }
    SetMainProgress(0, 1);
    // The mask bytes were written directly through GetBits, so the bounds are brought up to date
    // once all rows are done.
    fxMask->UpdateBounds();
    return true;
}

} // namespace LW
