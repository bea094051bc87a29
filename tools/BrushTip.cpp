/*
 * Turns a square grey mask into the bytes a brush paints with. BuildBrushTip runs the four steps
 * on a local buffer, so the caller's tip changes only by the swap at the very end. A step that has
 * work to do reads one buffer, fills a second and swaps the two. The first three steps keep the
 * side equal to the size asked for; the rotation may change it, which is why a side is returned.
 * The soften step draws on two tables that are built on first use and then shared.
 */
#include "tools/BrushTip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "document/SampleScaledMask.h"

// The soften loops run over whole rows of doubles, each element summed in a fixed order, so the
// vectoriser may spread them over lanes without changing a result.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("tree-vectorize")
#endif

namespace LW {

namespace {

// The Gaussian table of the soft edge: 1024 samples of e^(-u^2/2) / (2 pi) over u in -3.3..3.3.
const double* BrushSoftGaussTable()
{
    // A local static is initialised once, even with several threads, and its storage is not
    // resized afterwards, so the returned pointer stays valid.
    static const auto table = [] {
        std::vector<double> g(1024);
        for (int t = 0; t < 1024; ++t) {
            // t = 0 gives -3.3, t = 512 gives 0 and t = 1023 gives about 3.294, so the right end
            // itself is not sampled.
            const double u = t * 6.6 / 1024 - 3.3;
            // The constant divisor scales each kernel weight alike and cancels when SoftenBrushTip
            // divides by the norm.
            g[static_cast<std::size_t>(t)] = std::exp(-u * u / 2) / (2 * std::numbers::pi);
        }
        return g;
    }();
    return table.data();
}

// The fourth roots of the byte values.
const double* BrushSoftQuarterRoots()
{
    // Softening averages these roots and raises the mean to the fourth power, so the table and
    // that power must stay inverse to each other: 16 is stored as 2 and comes back as 2^4 = 16.
    static const auto table = [] {
        std::vector<double> r(256);
        for (int v = 0; v < 256; ++v)
            r[static_cast<std::size_t>(v)] = std::pow(static_cast<double>(v), 0.25);
        return r;
    }();
    return table.data();
}

// acc[i] += k x src[i] along a row: one multiplication and one addition per element, in the
// same order whatever the register width, so every width gives the same doubles.
void BrushSoftAccumulate(double* __restrict acc, const double* __restrict src, double k, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        acc[i] += k * src[i];
}

#if defined(__x86_64__) || defined(__i386__)
// The attribute allows AVX2 in this function alone, so it may be called only after the processor
// check in BrushSoftAccumulateRow. AVX2 by itself brings no fused multiply-add, which would round
// once instead of twice and give other doubles.
__attribute__((target("avx2"))) void BrushSoftAccumulateAvx2(double* __restrict acc, const double* __restrict src,
                                                             double k, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        acc[i] += k * src[i];
}
#endif

// Picks the loop for the processor at hand. acc and src must not overlap, because both loops
// declare them __restrict.
void BrushSoftAccumulateRow(double* acc, const double* src, double k, std::size_t n)
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        BrushSoftAccumulateAvx2(acc, src, k, n);
        return;
    }
#endif
    BrushSoftAccumulate(acc, src, k, n);
}

} // namespace

// Fills a new size x size buffer and replaces whatever tip held. maskSide must not be 0, as it
// divides.
void ScaleBrushTip(const std::uint8_t* mask, int maskSide, int size, int pressure, std::vector<std::uint8_t>& tip)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    const double scale = static_cast<double>(size) / maskSide;
    // The opacity is cut to a whole number: pressure 50 gives 12750 / 100 = 127, and a mask sample
    // of 200 then becomes 127 x 200 / 255 = 99.
    const int opacity = pressure * 255 / 100;
    std::uint8_t* at = out.data();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            *at++ = static_cast<std::uint8_t>(opacity * SampleScaledMask(x, y, scale, mask, maskSide) / 255);
    tip.swap(out);
}

// Squeezes the tip vertically into a centred band of rows, each the average of the source rows it
// covers. The side stays the same and the rows above and below the band are empty.
void FlattenBrushTip(std::vector<std::uint8_t>& tip, int side, int flat)
{
    // Even a band as tall as the tip would average each row with the next one, so an unflattened
    // tip has to leave here to stay unchanged.
    if (flat == 0)
        return;
    // Side 10 with flat 50 gives 5.5, cut to 5 rows, starting at row (10 - 5) / 2 = 2. Flat 100
    // would give 0 rows; the lower limit of 1 keeps a line and avoids dividing by zero below.
    const int band = std::max(static_cast<int>((100 - flat) * side * 0.01 + 0.5), 1);
    const int first = (side - band) / 2;
    // Source rows per band row in 16.16 fixed point: 10 rows into 5 give 131072, which is 2.0. The
    // products below never exceed side x 65536, which for side 1024 is 67108864 and fits an int.
    const int stepFixed = side * 65536 / band;
    const std::size_t stride = static_cast<std::size_t>(side);
    std::vector<std::uint8_t> out(tip.size(), 0);
    std::vector<int> sums(stride);
    for (int i = 0; i < band; ++i) {
        const int from = (i * stepFixed) >> 16;
        // The end row is included, so neighbouring band rows share a source row: with step 2.0, i
        // = 0 covers rows 0 to 2 and i = 1 rows 2 to 4.
        const int to = ((i + 1) * stepFixed) >> 16;
        std::fill(sums.begin(), sums.end(), 0);
        // With side 10 and step 2.0 the last band row covers 8 to 10, and row 10 lies past the
        // tip. It is not read, but count still includes it, so it weighs in as an empty row.
        for (int row = from; row <= std::min(to, side - 1); ++row) {
            const std::uint8_t* src = tip.data() + static_cast<std::size_t>(row) * stride;
            for (std::size_t col = 0; col < stride; ++col)
                sums[col] += src[col];
        }
        const int count = to - from + 1;
        std::uint8_t* dst = out.data() + static_cast<std::size_t>(first + i) * stride;
        for (std::size_t col = 0; col < stride; ++col)
            dst[col] = static_cast<std::uint8_t>(sums[col] / count);
    }
    tip.swap(out);
}

// Blurs the tip twice with a window that grows with soft. The blur is split into a sum over rows
// and then one over columns, so a pixel costs about two windows of additions instead of a window
// squared. Pixels that are 0 stay 0, so the fade runs inwards and the shape never grows.
void SoftenBrushTip(std::vector<std::uint8_t>& tip, int side, int soft)
{
    if (soft <= 0)
        return;
    // Soft 50 on side 100 gives radius 26 and window 53. The added 1 keeps the window at 3 or
    // more.
    const int radius = soft * side / 200 + 1;
    const int window = 2 * radius + 1;
    const double* gauss = BrushSoftGaussTable();
    std::vector<double> kernel(static_cast<std::size_t>(window));
    double kernelSum = 0.0;
    for (int i = 0; i < window; ++i) {
        // i / window stays below 1, so the index stays inside the 1024 samples: window 3 reads 0,
        // 341 and 682. The square root turns e^(-u^2/2) into the wider e^(-u^2/4).
        kernel[static_cast<std::size_t>(i)] = std::sqrt(gauss[static_cast<int>(static_cast<double>(i) / window * 1024)]);
        kernelSum += kernel[static_cast<std::size_t>(i)];
    }
    // A pixel is weighted once by row and once by column, so the weights of a full window add up
    // to the square of the kernel sum.
    const double norm = kernelSum * kernelSum;
    const double* roots = BrushSoftQuarterRoots();
    const std::size_t stride = static_cast<std::size_t>(side);
    // The padding lets the column window start at any offset from 0 to 2 x radius and still read a
    // full row inside the buffer.
    const std::size_t padded = stride + 2 * static_cast<std::size_t>(radius);

    // The fourth roots of the tip, and which rows hold anything.
    std::vector<double> quarter(tip.size());
    std::vector<char> rowUsed(stride);
    // The column sums of one output row, with radius zero columns either side; the window sums
    // of the row.
    std::vector<double> columns(padded);
    std::vector<double> sums(stride);
    std::vector<std::uint8_t> out(tip.size());

    for (int pass = 0; pass < 2; ++pass) {
        // Each pass reads the tip as it stood before the pass.
        for (std::size_t row = 0; row < stride; ++row) {
            const std::uint8_t* src = tip.data() + row * stride;
            double* q = quarter.data() + row * stride;
            bool used = false;
            for (std::size_t col = 0; col < stride; ++col) {
                // Averaging roots favours the dark side: 0 and 16 in equal parts give a mean root
                // of 1 and so a value of 1, where a plain mean gives 8.
                q[col] = roots[src[col]];
                used |= src[col] != 0;
            }
            rowUsed[row] = used;
        }
        for (int row = 0; row < side; ++row) {
            const std::uint8_t* src = tip.data() + static_cast<std::size_t>(row) * stride;
            std::uint8_t* dst = out.data() + static_cast<std::size_t>(row) * stride;
            // A row without values holds only zero pixels, which stay zero whatever their
            // neighbours are, so the sums can be skipped.
            if (!rowUsed[static_cast<std::size_t>(row)]) {
                // After the first swap out holds the tip from before that pass, so an empty row
                // must be cleared here.
                std::fill(dst, dst + stride, 0);
                continue;
            }
            // Per column: the sum over the window's rows, in row order. Rows outside the tip or
            // without any value add nothing.
            std::fill(columns.begin(), columns.end(), 0.0);
            double* column = columns.data() + radius;
            for (int i = 0; i < window; ++i) {
                const int from = row - radius + i;
                // Skipped rows keep their share in norm, so pixels near the border or near empty
                // rows come out darker.
                if (from < 0 || from >= side || !rowUsed[static_cast<std::size_t>(from)])
                    continue;
                BrushSoftAccumulateRow(column, quarter.data() + static_cast<std::size_t>(from) * stride,
                                       kernel[static_cast<std::size_t>(i)], stride);
            }
            // Per pixel: the sum over the window's columns, in column order.
            std::fill(sums.begin(), sums.end(), 0.0);
            // columns[j + col] is tip column col - radius + j. With radius 1, pixel 0 reads the
            // zero padding for j = 0, then columns 0 and 1.
            for (int j = 0; j < window; ++j)
                BrushSoftAccumulateRow(sums.data(), columns.data() + j, kernel[static_cast<std::size_t>(j)], stride);
            for (std::size_t col = 0; col < stride; ++col) {
                if (src[col] == 0) {
                    dst[col] = 0;
                    continue;
                }
                // The quotient is the weighted mean root; a mean of 2 gives 16 below. The cap at
                // 255 catches rounding just above the top before the cast to a byte.
                const float value = norm <= 0.001 ? 0.0f : static_cast<float>(sums[col] / norm);
                const float square = value * value;
                const float fourth = square * square;
                dst[col] = static_cast<std::uint8_t>(std::min(fourth, 255.0f));
            }
        }
        tip.swap(out);
    }
}

// Turns the tip about its centre, trims the empty border and returns the side of the new square. A
// rotate of 360 takes this whole path too, so it may still trim.
int RotateBrushTip(std::vector<std::uint8_t>& tip, int side, int rotate)
{
    if (rotate == 0)
        return side;
    const double angle = rotate * std::numbers::pi / 180;
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    const int d = side - side / 2;
    int minX = 0, maxX = 0;
    bool firstCorner = true;
    for (const int cy : {-d, d})
        for (const int cx : {-d, d}) {
            const int x = static_cast<int>(cx * cosine - cy * sine);
            minX = firstCorner ? x : std::min(minX, x);
            maxX = firstCorner ? x : std::max(maxX, x);
            firstCorner = false;
        }
    // Side 100 at 45 degrees has corners at -70 and 70, cut from 70.7, which gives 142. The 2
    // makes up for the cutting towards zero. A turned square is as high as it is wide, so x alone
    // is enough.
    const int n = maxX - minX + 2;
    const int halfSide = side / 2;
    const int halfNew = n / 2;
    const std::size_t stride = static_cast<std::size_t>(side);
    // Reads outside the tip give 0, so the turned edge blends into empty.
    const auto at = [&](int x, int y) -> double {
        if (x < 0 || y < 0 || x >= side || y >= side)
            return 0.0;
        return tip[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)];
    };
    std::vector<std::uint8_t> turned(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    // An inverted box marks that no pixel was found yet; right stays -1 if none is.
    int left = n, top = n, right = -1, bottom = -1;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Works backwards from each new pixel to its place in the old tip, so no new pixel is
            // missed. At 90 degrees a pixel below the centre reads from the left of it.
            const double x = halfSide + cosine * (j - halfNew) - sine * (i - halfNew);
            const double y = halfSide + sine * (j - halfNew) + cosine * (i - halfNew);
            std::uint8_t value = 0;
            // Negative places are ruled out first, because the cast cuts towards zero and would
            // turn -0.3 into column 0 with a negative fraction.
            if (x >= 0 && y >= 0) {
                const int x0 = static_cast<int>(x);
                const int y0 = static_cast<int>(y);
                const double fx = x - x0;
                const double fy = y - y0;
                // Blends the four neighbours by distance and rounds: 100 and 200 at fx 0.25, fy 0
                // give 125.5, stored as 125. A full 255 reaches 255.5, hence the cap.
                const double sum = (1 - fx) * (1 - fy) * at(x0, y0) + fx * (1 - fy) * at(x0 + 1, y0) +
                                   (1 - fx) * fy * at(x0, y0 + 1) + fx * fy * at(x0 + 1, y0 + 1) + 0.5;
                value = static_cast<std::uint8_t>(std::min(sum, 255.0));
            }
            turned[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)] = value;
            if (value != 0) {
                left = std::min(left, j);
                right = std::max(right, j);
                top = std::min(top, i);
                bottom = std::max(bottom, i);
            }
        }
    // An empty tip becomes one zero byte, so the returned side is never 0.
    if (right < 0) {
        tip.assign(1, 0);
        return 1;
    }
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    // The box is widened to a square around its middle: width 10 and height 16 move left by 3. The
    // start can become negative, so the copy below checks both coordinates.
    const int square = std::max(width, height);
    if (width < height)
        left -= (height - width) / 2;
    else
        top -= (width - height) / 2;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(square) * static_cast<std::size_t>(square), 0);
    for (int row = 0; row < square; ++row) {
        const int y = top + row;
        if (y < 0 || y >= n)
            continue;
        for (int col = 0; col < square; ++col) {
            const int x = left + col;
            if (x >= 0 && x < n)
                out[static_cast<std::size_t>(row) * static_cast<std::size_t>(square) + static_cast<std::size_t>(col)] =
                    turned[static_cast<std::size_t>(y) * static_cast<std::size_t>(n) + static_cast<std::size_t>(x)];
        }
    }
    tip.swap(out);
    return square;
}

// The order matters: flattening squeezes only vertically, so it must come before the turn, and
// softening after it fades the flattened shape.
int BuildBrushTip(const std::uint8_t* mask, int maskSide, const BrushTipSettings& settings, std::vector<std::uint8_t>& tip)
{
    std::vector<std::uint8_t> work;
    const int size = settings.size;
    ScaleBrushTip(mask, maskSide, size, settings.pressure, work);
    FlattenBrushTip(work, size, settings.flat);
    SoftenBrushTip(work, size, settings.soft);
    const int side = RotateBrushTip(work, size, settings.rotate);
    tip.swap(work);
    return side;
}

} // namespace LW

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
