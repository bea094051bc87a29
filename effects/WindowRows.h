// The rows that a run of output pixels of a (2R+1) x (2R+1) neighbourhood effect reads, with the
// neighbours beyond the map repeating its edge pixels, so that one vector loop serves the whole
// rectangle, its first and last rows and columns included.
//
// A row of outputs x0..x1-1 is cut into runs (NextRun): runs of at most kRunPixels whose columns
// x0 - R .. x0 + n + R - 1 lie inside the map, and at either edge a run of the at most R outputs
// whose window reaches beyond it. For a run, row[i][j] is the pixel at column x0 - R + j of row
// y - R + i, both clamped to the map, for j = 0 .. n + 2R - 1: a pointer into the map for a run
// inside it, else a copy with the edge pixels repeated (at most 3R pixels a row). Vector loops
// read past a run's last column only with masked loads, so no read leaves the map or the copy.
#pragma once

#include <algorithm>
#include <cstdint>

#include "effects/AreaFrame.h"

namespace windowrows {

constexpr int kRunPixels = 512;

// The length of the run of outputs starting at `start` (below end) in a map `width` pixels wide.
inline int NextRun(int start, int end, int width, int r)
{
    int n = std::min(kRunPixels, end - start);
    if (start < r)
        return std::min(n, r - start);
    const int inside = width - r - start; // outputs whose windows stay inside
    return inside > 0 ? std::min(n, inside) : n;
}

template <int R>
class WindowRows {
public:
    static constexpr int kRows = 2 * R + 1;

    // The rows of the run of n outputs from column x0 of row y.
    void Load(const areaframe::Maps& m, int x0, int n, int y)
    {
        const int c0 = x0 - R, count = n + 2 * R;
        const bool inside = c0 >= 0 && c0 + count <= m.width;
        for (int i = 0; i < kRows; ++i) {
            const std::uint32_t* src = m.src + m.Index(0, std::clamp(y - R + i, 0, m.height - 1));
            if (inside) {
                row[i] = src + c0;
                continue;
            }
            for (int j = 0; j < std::min(count, 3 * R); ++j)
                pad[i][j] = src[std::clamp(c0 + j, 0, m.width - 1)];
            row[i] = pad[i];
        }
    }

    const std::uint32_t* row[kRows] = {};

private:
    // An edge run has at most R outputs (NextRun).
    std::uint32_t pad[kRows][3 * R] = {};
};

// Calls run(window, x, n, y) for every run of the outputs x0..x1-1 of the rows y0..y1-1, with the
// run's window loaded.
template <int R, class Run>
void ForEachRun(const areaframe::Maps& m, int x0, int x1, int y0, int y1, Run&& run)
{
    WindowRows<R> window;
    for (int y = y0; y < y1; ++y)
        for (int x = x0, n = 0; x < x1; x += n) {
            n = NextRun(x, x1, m.width, R);
            window.Load(m, x, n, y);
            run(static_cast<const WindowRows<R>&>(window), x, n, y);
        }
}

// Calls put(x, y) for every output of the rows y0..y1-1, columns x0..x1-1 (the paths without
// vector loops).
template <class Put>
void ForEachPixel(int x0, int x1, int y0, int y1, Put&& put)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            put(x, y);
}

} // namespace windowrows

namespace windowrows {

// The lanes of the first n pixels (all sixteen from n = 16 on).
LW_TARGET_AVX512 inline __mmask16 FirstLanes512(int n)
{
    return n >= 16 ? __mmask16(0xFFFF) : static_cast<__mmask16>((1u << n) - 1);
}

} // namespace windowrows
