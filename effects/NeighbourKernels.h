// The 3 x 3 neighbourhood kernels of the rank and noise effects, one source for every vector width:
// each is compiled for every instruction set the build knows (AVX-512, AVX2, SSE4, SSSE3 and the
// portable code) and runs on the widest one this processor has. Every width gives the same bytes:
// the kernels take byte-wise minima and maxima and compare bytes, nothing that rounds.
//
// A kernel computes one row of outputs. Pointers are to the first pixel (column 0) of their row;
// outputs, mask bytes and source pixels are indexed by column.
#pragma once

#include <cstdint>

namespace nbkernels {

// The source rows a row of 3 x 3 windows reads: above, the row itself and below, each `width`
// pixels (above and below are the row itself at the map's top and bottom edges).
struct Rows3 {
    const std::uint32_t* above;
    const std::uint32_t* row;
    const std::uint32_t* below;
    int width;
};

// Where a row of outputs goes. Each output keeps the alpha byte dst holds and takes its colour
// bytes from the result, or from the source pixel where the mask byte is 0 (mask null: no mask).
struct RowOut {
    std::uint32_t* dst;
    const std::uint8_t* mask;
};

// Outputs x0..x1-1: every byte the least (greatest) of its 3 x 3 window, the columns beyond the
// map's edges repeating the edge columns.
void ExtremeRow3x3(bool maximum, const Rows3& rows, int x0, int x1, const RowOut& out);

// Outputs x0..x1-1 of the noise suppression: m, each colour byte the sixth smallest of its 3 x 3
// window (edge columns repeated), is taken for the whole pixel when one colour byte of the source
// differs from m by more than t (t < 0: always; t > 255: never); else the source pixel stays.
void SixthOfNineRow(const Rows3& rows, int x0, int x1, int t, const RowOut& out);

// Outputs x0..x1-1 of the median of a 3 x 3 window that lies inside the map (1 <= x0, x1 <=
// width - 1): each byte the fourth smallest of its nine. With `spot`, a byte keeps the source's
// value unless that differs from the median by more than threshold.
void FourthOfNineRow(const Rows3& rows, int x0, int x1, bool spot, int threshold, const RowOut& out);

// Outputs x0..x1-1 of the selective noise suppression over 3 x 3 windows (edge pixels repeated):
// each colour byte takes, of the k window bytes within tolerance (1..255) of the centre's, sorted,
// the one at rank (k + 1) / 2 counting from 0 (rank 0 for k = 1).
void SelectiveRow(const Rows3& rows, int x0, int x1, int tolerance, const RowOut& out);

// The instruction set the kernels run on here ("AVX3" is AVX-512, "EMU128" the portable code).
const char* KernelUnitName();

// Test hooks: the instruction sets this processor runs that the kernels are compiled for, one bit
// each (the portable code among them); pinning the kernels to one of them (0: the widest again);
// and keeping them to the portable code (widest 0), to AVX2 and below (1) or to any (2), which
// LimitPixelPath does for its paths.
std::int64_t KernelUnits();
void PinKernelUnit(std::int64_t unit);
const char* KernelUnitName(std::int64_t unit);
void LimitKernelUnits(int widest);

} // namespace nbkernels
