// Integer window sums of the averaging filters: pixels widened to four 32-bit lanes (B, G, R, A),
// added and subtracted exactly, and divided by their counts with truncation. Every path gives the
// scalar path's values.
#pragma once

#include <cstdint>

#include "effects/PixelPath.h"

namespace windowsums {

// lanes[4i + c] += byte c of add[i] - byte c of drop[i], for i < n; a null row counts 0.
void UpdateColumns(PixelPath path, std::int32_t* lanes, const std::uint32_t* add, const std::uint32_t* drop, int n);

// Sums of `window` consecutive columns: out[i] (four lanes) = columns i + 1 .. i + window of cols,
// for i < n; cols holds n + window columns.
void SlideRow(PixelPath path, const std::int32_t* cols, int window, std::int32_t* out, int n);

// out[i] = the four lanes of sums[i] each divided by counts[i] (whole numbers 1..2^24), truncated,
// as the bytes of a pixel, for i < n. The quotients must lie in 0..255 and the sums below 2^24.
void DivideSums(PixelPath path, const std::int32_t* sums, const float* counts, std::uint32_t* out, int n);

} // namespace windowsums
