// Resizing of 8-bit pictures. Sample positions map pixel centres: a target pixel x samples the
// source at (x + 0.5) * xSrc / xDst - 0.5, clamped to the picture. Nearest neighbour takes the
// pixel under that point, linear interpolates the 2 x 2 pixels around it, cubic the 4 x 4 pixels
// around it (Catmull-Rom weights, results clamped to 0..255) and super-sampling averages the
// source area a target pixel covers, weighting partly covered pixels by their share.
#include "platform/standins/KelpoIpl/KelpoIpl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct Plane {
    const IplImageHeader* header;
    int Row(int y) const { return header->origin == IPL_ORIGIN_BL ? header->height - 1 - y : y; }
    const unsigned char* At(int x, int y) const
    {
        return header->data + static_cast<std::int64_t>(Row(y)) * header->rowStep
             + static_cast<std::int64_t>(x) * header->channels;
    }
};

bool Usable(const IplImageHeader* h)
{
    return h && h->data && (h->channels == 1 || h->channels == 3) && h->depth == IPL_DEPTH_8U && h->width > 0
        && h->height > 0 && h->rowStep >= h->width * h->channels;
}

unsigned char Clamp(double v)
{
    return static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L));
}

double CubicWeight(double t)
{
    t = std::fabs(t);
    if (t < 1.0)
        return (1.5 * t - 2.5) * t * t + 1.0;
    if (t < 2.0)
        return ((-0.5 * t + 2.5) * t - 4.0) * t + 2.0;
    return 0.0;
}

// Sample positions and weights of one axis: for each target index, the source indices with their
// weights (weights sum to 1).
struct Tap {
    int index;
    double weight;
};
using Taps = std::vector<std::vector<Tap>>;

Taps AxisTaps(int targetSize, int sourceSize, double sourcePerTarget, int interpolation)
{
    Taps taps(static_cast<std::size_t>(targetSize));
    auto clampIndex = [&](long i) { return static_cast<int>(std::clamp<long>(i, 0, sourceSize - 1)); };
    for (int x = 0; x < targetSize; ++x) {
        std::vector<Tap>& t = taps[static_cast<std::size_t>(x)];
        const double centre = (x + 0.5) * sourcePerTarget - 0.5;
        if (interpolation == IPL_INTER_NN) {
            t.push_back({clampIndex(std::lround(std::floor(centre + 0.5))), 1.0});
        } else if (interpolation == IPL_INTER_CUBIC) {
            const long base = static_cast<long>(std::floor(centre));
            for (long i = base - 1; i <= base + 2; ++i)
                t.push_back({clampIndex(i), CubicWeight(centre - static_cast<double>(i))});
        } else if (interpolation == IPL_INTER_SUPER && sourcePerTarget > 1.0) {
            const double from = x * sourcePerTarget;
            const double to = std::min((x + 1) * sourcePerTarget, static_cast<double>(sourceSize));
            for (long i = static_cast<long>(std::floor(from)); i < to; ++i) {
                const double cover = std::min(to, i + 1.0) - std::max(from, static_cast<double>(i));
                if (cover > 0)
                    t.push_back({clampIndex(i), cover / (to - from)});
            }
        } else {
            const double c = std::clamp(centre, 0.0, static_cast<double>(sourceSize - 1));
            const long base = static_cast<long>(std::floor(c));
            const double frac = c - static_cast<double>(base);
            t.push_back({clampIndex(base), 1.0 - frac});
            if (frac > 0)
                t.push_back({clampIndex(base + 1), frac});
        }
    }
    return taps;
}

} // namespace

extern "C" int iplResize(const IplImageHeader* source, IplImageHeader* target, int xDst, int xSrc, int yDst,
                         int ySrc, int interpolation)
{
    if (!Usable(source) || !Usable(target) || source->channels != target->channels || xDst <= 0 || xSrc <= 0
        || yDst <= 0 || ySrc <= 0)
        return -1;
    const Taps columns = AxisTaps(target->width, source->width, static_cast<double>(xSrc) / xDst, interpolation);
    const Taps rows = AxisTaps(target->height, source->height, static_cast<double>(ySrc) / yDst, interpolation);
    const Plane from{source};
    const int channels = source->channels;
    std::vector<double> sums(static_cast<std::size_t>(channels));
    for (int y = 0; y < target->height; ++y) {
        unsigned char* out = target->data + static_cast<std::int64_t>(Plane{target}.Row(y)) * target->rowStep;
        for (int x = 0; x < target->width; ++x) {
            std::fill(sums.begin(), sums.end(), 0.0);
            for (const Tap& row : rows[static_cast<std::size_t>(y)])
                for (const Tap& column : columns[static_cast<std::size_t>(x)]) {
                    const unsigned char* p = from.At(column.index, row.index);
                    const double w = row.weight * column.weight;
                    for (int c = 0; c < channels; ++c)
                        sums[static_cast<std::size_t>(c)] += w * p[c];
                }
            for (int c = 0; c < channels; ++c)
                out[x * channels + c] = Clamp(sums[static_cast<std::size_t>(c)]);
        }
    }
    return 0;
}
