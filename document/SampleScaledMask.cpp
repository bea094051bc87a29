/*
 * Reads one scaled pixel straight from the square source mask, without building a scaled copy:
 * factor 1 is a plain lookup, larger factors blend four neighbours, and smaller ones average the
 * box that BoxRange finds on each axis.
 */
#include "document/SampleScaledMask.h"

#include <algorithm>
#include <cmath>

namespace {

// The source columns (or rows) of box i at the factor: [first, last), never empty while n > 0.
void BoxRange(int i, double scale, int n, int& first, int& last)
{
    // Both ends round i / scale the same way, so neighbouring boxes meet without gap or overlap:
    // at scale 0.5 and n = 4, box 0 is [0, 2) and box 1 is [2, 4).
    first = std::min(static_cast<int>(std::trunc(i / scale + 0.5)), n - 1);
    last = std::min(static_cast<int>(std::trunc((i + 1) / scale + 0.5)), n);
    last = std::max(last, first + 1);
}

} // namespace

std::uint8_t SampleScaledMask(int x, int y, double scale, const std::uint8_t* mask, int n)
{
    const auto at = [mask, n](int col, int row) { return mask[static_cast<std::size_t>(row) * n + col]; };
    if (scale == 1.0)
        return at(x, y);
    if (scale > 1.0) {
        const double fx = x / scale;
        const double fy = y / scale;
        const int x0 = std::min(static_cast<int>(std::trunc(fx)), n - 1);
        const int y0 = std::min(static_cast<int>(std::trunc(fy)), n - 1);
        // At the last column or row this clamps to the same sample as x0 or y0, so the edge
        // repeats instead of reading past the mask.
        const int x1 = std::min(static_cast<int>(std::trunc(fx + 1)), n - 1);
        const int y1 = std::min(static_cast<int>(std::trunc(fy + 1)), n - 1);
        const double cx = fx - std::trunc(fx);
        const double cy = fy - std::trunc(fy);
        // Weights are in 1/256ths: x = 1, y = 0 at scale 3 gives 170 and 85, so a uniform 255
        // yields 255 * 255 >> 8 = 254.
        const int w00 = static_cast<int>((1 - cx) * (1 - cy) * 256);
        const int w10 = static_cast<int>(cx * (1 - cy) * 256);
        const int w01 = static_cast<int>((1 - cx) * cy * 256);
        const int w11 = static_cast<int>(cx * cy * 256);
        const int sum = w00 * at(x0, y0) + w10 * at(x1, y0) + w01 * at(x0, y1) + w11 * at(x1, y1);
        return static_cast<std::uint8_t>(sum >> 8);
    }
    int left = 0, right = 0, top = 0, bottom = 0;
    BoxRange(x, scale, n, left, right);
    BoxRange(y, scale, n, top, bottom);
    // 64 bits, because a box of over about 8.4 million samples of 255 would overflow an int.
    std::int64_t sum = 0;
    for (int row = top; row < bottom; ++row)
        for (int col = left; col < right; ++col)
            sum += at(col, row);
    return static_cast<std::uint8_t>(sum / (static_cast<std::int64_t>(right - left) * (bottom - top)));
}
