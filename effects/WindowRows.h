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

// The three pixels of each column of a run's 3-row window sorted byte by byte: lo[j] <= mid[j] <=
// hi[j] in every byte, for the columns j = 0 .. n + 1 of a run of n outputs. Output q's window is
// the columns q, q + 1 and q + 2. Made zero (one object a band), so the lanes past a run's end
// that vector loops read unused hold bytes of earlier runs, never undefined ones.
struct SortedColumns {
    static constexpr int kSize = kRunPixels + 2 + 16;
    alignas(64) std::uint32_t lo[kSize];
    alignas(64) std::uint32_t mid[kSize];
    alignas(64) std::uint32_t hi[kSize];
};

LW_TARGET_AVX512 inline __mmask16 FirstLanes512(int n)
{
    return n >= 16 ? __mmask16(0xFFFF) : static_cast<__mmask16>((1u << n) - 1);
}

LW_TARGET_AVX2 inline __m256i FirstLanes256(int n)
{
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

LW_TARGET_AVX512 inline void SortColumns512(const WindowRows<1>& w, int columns, SortedColumns& s)
{
    for (int j = 0; j < columns; j += 16) {
        const __mmask16 k = FirstLanes512(columns - j);
        const __m512i a = _mm512_maskz_loadu_epi32(k, w.row[0] + j);
        const __m512i b = _mm512_maskz_loadu_epi32(k, w.row[1] + j);
        const __m512i c = _mm512_maskz_loadu_epi32(k, w.row[2] + j);
        const __m512i ab = _mm512_min_epu8(a, b), ba = _mm512_max_epu8(a, b);
        const __m512i hi = _mm512_max_epu8(ba, c), mc = _mm512_min_epu8(ba, c);
        _mm512_store_si512(s.lo + j, _mm512_min_epu8(ab, mc));
        _mm512_store_si512(s.mid + j, _mm512_max_epu8(ab, mc));
        _mm512_store_si512(s.hi + j, hi);
    }
}

LW_TARGET_AVX2 inline void SortColumns256(const WindowRows<1>& w, int columns, SortedColumns& s)
{
    for (int j = 0; j < columns; j += 8) {
        const __m256i k = FirstLanes256(columns - j);
        const __m256i a = _mm256_maskload_epi32(reinterpret_cast<const int*>(w.row[0] + j), k);
        const __m256i b = _mm256_maskload_epi32(reinterpret_cast<const int*>(w.row[1] + j), k);
        const __m256i c = _mm256_maskload_epi32(reinterpret_cast<const int*>(w.row[2] + j), k);
        const __m256i ab = _mm256_min_epu8(a, b), ba = _mm256_max_epu8(a, b);
        const __m256i hi = _mm256_max_epu8(ba, c), mc = _mm256_min_epu8(ba, c);
        _mm256_store_si256(reinterpret_cast<__m256i*>(s.lo + j), _mm256_min_epu8(ab, mc));
        _mm256_store_si256(reinterpret_cast<__m256i*>(s.mid + j), _mm256_max_epu8(ab, mc));
        _mm256_store_si256(reinterpret_cast<__m256i*>(s.hi + j), hi);
    }
}

// The sixth smallest of the nine bytes of the windows of outputs q .. q + 15, byte by byte. With
// each column sorted, take any threshold: the result reaches it when four or more of the nine do,
// that is when all three highs and one mid do, or two mids, or one low and two highs (a column
// holding a low that reaches it holds a mid that does).
LW_TARGET_AVX512 inline __m512i SixthOfNine512(const SortedColumns& s, int q)
{
    const __m512i a2 = _mm512_loadu_si512(s.hi + q), b2 = _mm512_loadu_si512(s.hi + q + 1),
                  c2 = _mm512_loadu_si512(s.hi + q + 2);
    const __m512i a1 = _mm512_loadu_si512(s.mid + q), b1 = _mm512_loadu_si512(s.mid + q + 1),
                  c1 = _mm512_loadu_si512(s.mid + q + 2);
    const __m512i a0 = _mm512_loadu_si512(s.lo + q), b0 = _mm512_loadu_si512(s.lo + q + 1),
                  c0 = _mm512_loadu_si512(s.lo + q + 2);
    const __m512i hLow = _mm512_min_epu8(a2, b2), hHigh = _mm512_max_epu8(a2, b2);
    const __m512i allHigh = _mm512_min_epu8(hLow, c2);                               // least high
    const __m512i twoHigh = _mm512_max_epu8(hLow, _mm512_min_epu8(hHigh, c2));       // middle high
    const __m512i mLow = _mm512_min_epu8(a1, b1), mHigh = _mm512_max_epu8(a1, b1);
    const __m512i oneMid = _mm512_max_epu8(mHigh, c1);                               // greatest mid
    const __m512i twoMid = _mm512_max_epu8(mLow, _mm512_min_epu8(mHigh, c1));        // middle mid
    const __m512i oneLow = _mm512_max_epu8(_mm512_max_epu8(a0, b0), c0);             // greatest low
    return _mm512_max_epu8(_mm512_max_epu8(_mm512_min_epu8(allHigh, oneMid), twoMid),
                           _mm512_min_epu8(oneLow, twoHigh));
}

LW_TARGET_AVX2 inline __m256i LoadSorted256(const std::uint32_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

LW_TARGET_AVX2 inline __m256i SixthOfNine256(const SortedColumns& s, int q)
{
    const auto at = LoadSorted256;
    const __m256i a2 = at(s.hi + q), b2 = at(s.hi + q + 1), c2 = at(s.hi + q + 2);
    const __m256i a1 = at(s.mid + q), b1 = at(s.mid + q + 1), c1 = at(s.mid + q + 2);
    const __m256i a0 = at(s.lo + q), b0 = at(s.lo + q + 1), c0 = at(s.lo + q + 2);
    const __m256i hLow = _mm256_min_epu8(a2, b2), hHigh = _mm256_max_epu8(a2, b2);
    const __m256i allHigh = _mm256_min_epu8(hLow, c2);
    const __m256i twoHigh = _mm256_max_epu8(hLow, _mm256_min_epu8(hHigh, c2));
    const __m256i mLow = _mm256_min_epu8(a1, b1), mHigh = _mm256_max_epu8(a1, b1);
    const __m256i oneMid = _mm256_max_epu8(mHigh, c1);
    const __m256i twoMid = _mm256_max_epu8(mLow, _mm256_min_epu8(mHigh, c1));
    const __m256i oneLow = _mm256_max_epu8(_mm256_max_epu8(a0, b0), c0);
    return _mm256_max_epu8(_mm256_max_epu8(_mm256_min_epu8(allHigh, oneMid), twoMid),
                           _mm256_min_epu8(oneLow, twoHigh));
}

} // namespace windowrows
