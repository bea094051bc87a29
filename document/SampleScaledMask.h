// One pixel of a square byte mask as it looks scaled by a factor: bilinear when enlarging, a box
// average when shrinking.
#pragma once

#include <cstdint>

// mask: n x n bytes, row after row; (x, y) a pixel of the scaled mask (below n x scale). The four
// bilinear weights are truncated separately, so a uniform 255 can read back 254 or 253. A box
// that holds no source byte reads the last source byte of its row or column.
std::uint8_t SampleScaledMask(int x, int y, double scale, const std::uint8_t* mask, int n);
