// The normal blend of a row of pixels, compiled for every instruction set the build knows
// (AVX-512, AVX2, SSE4, SSSE3 and the portable code) and run on the widest this processor has;
// every width gives the same bytes (whole-number arithmetic only).
#pragma once

#include <cstdint>

namespace blendrows {

// The normal blend of over[i] onto under[i] for the whole vectors of pixels from the row's start:
// the colour moves from the underlying pixel to the overlay by weight wU = 255 - ((k x (a +
// (a >= 128))) >> 8) of the overlay's alpha a (c = (wU (U - O) + 256 O) >> 8 per colour byte),
// and the alpha becomes (65535 - (255 - under alpha) x (255 - over alpha)) >> 8. 0 <= k <= 255.
// Returns the pixels done, a multiple of the vector's pixels up to count; the caller does the rest.
int BlendNormalVectors(std::uint32_t* under, const std::uint32_t* over, int count, int k);

} // namespace blendrows
