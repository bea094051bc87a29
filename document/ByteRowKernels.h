// Byte-wise operations on rows of samples, compiled for every instruction set the build knows
// (AVX-512, AVX2, SSE4, SSSE3 and the portable code) and run on the widest this processor has;
// every width gives the same bytes.
#pragma once

#include <cstddef>

namespace byterows {

// dst[i] = the greater (maximum) or the lesser of a[i] and b[i], i < n; dst may be a or b.
void ExtremeBytes(bool maximum, unsigned char* dst, const unsigned char* a, const unsigned char* b, std::size_t n);

// dst[i] = the greatest (maximum) or the least of a[i], b[i] and c[i], i < n; dst may be one of
// them.
void ExtremeBytes3(bool maximum, unsigned char* dst, const unsigned char* a, const unsigned char* b,
                   const unsigned char* c, std::size_t n);

// dst[i] = a[i] - b[i] modulo 256, i < n; dst may be a or b.
void DifferenceBytes(unsigned char* dst, const unsigned char* a, const unsigned char* b, std::size_t n);

} // namespace byterows
