// ConvolveRect: the integer n x n convolution of the convolution effect (5 x 5) and the sharpen
// effect (3 x 3). Each colour channel becomes the kernel-weighted sum of its neighbourhood (the
// kernel applied as written, not mirrored; neighbours outside the map repeat its edge), divided
// by the divisor with truncation toward zero, plus the bias, limited to 0..255.
#pragma once

#include <cstdint>

#include "document/Effect.h"

// kernel: n x n weights row by row, copied at the start (a render in progress keeps them). Weights
// and the bias are held in -255..255 and the divisor in -255..255 with 0 counting as 1, the ranges
// within which the 32-bit sums cannot overflow. n: 1..15, odd. Progress: above 160 000 pixels a
// range of (rows - 1) steps, each row its offset from the rectangle's top. False, nothing written,
// for another n, maps or a mask of another size, or when the work memory cannot be had.
bool ConvolveRect(int n, const std::int32_t* kernel, std::int32_t divisor, std::int32_t bias, LW::Effect& effect,
                  const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, const PixChannel* mask);
