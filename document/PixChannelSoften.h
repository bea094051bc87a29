// The Gaussian soften of 8-bit channels (channel maps, and one byte of each pixel of a 32-bit map).
//
// The result is defined by double arithmetic in a fixed order, and every path here reproduces it
// bit for bit:
//   - a table of 1024 doubles G[i] = e^(-x*x/2) * 0.15915494309189535, x = i*6.6/1024 - 3.3;
//   - the 2R+1 weights K[k] = G[trunc(k / (2R+1) * 1024)], S their sum in index order;
//   - per sample, the column sums  C[c] = sum over rows r = y-R..y+R (ascending) of s(c, r) * K[r-y+R]
//     and  V = sum over columns c = x-R..x+R (ascending) of C[c] * K[c+R-x],
//     samples outside the channel counting 0;
//   - the output sample is trunc(V / (S*S)) when S*S > 0.001, else 0.
// Terms of samples outside the channel are +0 and adding +0 leaves a sum unchanged, so the fast
// path skips them; it vectorises across columns and sums the columns of four output rows in one
// sweep over their source rows, which keeps each sum's own order. It forms the quotient as
// V * (1 / (S*S)) where that lies farther than 1e-9 from a whole number (both then truncate alike:
// the two differ by far less) and by the division elsewhere. Up to radius 24 the vector paths
// first sum in float with the weights K / S, which gives V / S^2 within a bound derived from the
// number of taps; where that leaves the truncation in doubt (the quotient within the bound of a
// whole number) the sample is recomputed in the order above, a window of one sample value from a
// table of such windows' outputs. A window whose samples hold two neighbouring levels only has its
// real quotient strictly between them, farther from both than the formula's rounding reaches, so
// its output is the lower level; blocks of such windows (and flat ones) are settled from their
// levels without sums, first where the blocks above them were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "libs/GCL/GRect.h"
#include "libs/GCL/GSize.h"

// The largest radius whose window fits the 256-entry column ring of the original formulation.
constexpr int kMaxSoftenRadius = 127;

// Fills K[0..2R] with the weights of radius R (1..127) and returns their sum S.
double SoftenKernel(int radius, double* weights);

// Softens the channel in place. stride 1: one byte per sample; any other stride: four bytes per
// sample, the sample being the byte at `offset` within each. With showProgress the main progress
// display gets 0 first, p = y*100/height before each row y when p % 5 == 0, and 0 at the end.
// True when done, also for a radius <= 0 (nothing happens). False, channel unchanged and no
// progress shown, when the radius exceeds kMaxSoftenRadius or the work memory cannot be had.
bool SoftenChannelSamples(int radius, bool showProgress, unsigned char* bytes, const GSize& size, int stride,
                          int offset);

// Test hook: true makes SoftenChannelSamples use its portable path even where the vector path is
// available, so both can be compared with a reference.
void SoftenForceScalarPath(bool scalar);
// Test hook: true keeps SoftenChannelSamples to its AVX2 path even where a wider one exists.
void SoftenLimitToAvx2Path(bool limit);

// Test and benchmark hook: the samples the fast path could not settle from its float sums since
// the last call, taken from the cache of flat windows, summed exactly, and settled as windows of
// two neighbouring levels (their output is the lower level); the counts restart at 0.
struct SoftenFixCounts {
    long long flat;
    long long exact;
    long long step;
};
SoftenFixCounts SoftenTakeFixCounts();

// The work memory kept between calls (a soften's padded rows and rings are reused by the next one
// instead of faulted in afresh) goes back to the system; for when no picture is left to soften.
void SoftenReleaseKeptMemory();
// Test hook: the bytes of work memory kept between calls.
std::size_t SoftenKeptMemoryBytes();

// The rectangle form over the blue, green and red bytes of 32-bit pixels, each byte a channel of
// its own, with the same weights, order of sums and rounding, but samples outside the map
// repeating its edge instead of counting 0:
//   C[c] = sum over l = 0..2R (ascending) of s(clamp(c), clamp(y-R+l)) * K[l]
//   V    = sum over i = 0..2R (ascending) of C[x-R+i] * K[i]
// For each row y of the rectangle (clipped to the map) sink(y, blurred) runs on the thread that
// computed it, blurred[0..right-left) holding the result of the pixels left..right-1 as B, G, R
// bytes with alpha 0 (the row is the sink's to change); taken(y) runs on the calling thread, in row order, as the rows are taken up.
// Rows go in bands over the pixel threads; the result does not depend on their number. False,
// nothing done, for a radius outside 1..kMaxSoftenRadius or when the work memory cannot be had.
//
// `memory` names what the sink reads and writes for each row; the rows' share of it is asked for
// while the rows before them are worked on, so that the sink finds it in the cache. Only speed
// depends on it.
struct SoftenSinkMemory {
    const void* base = nullptr; // row y's bytes from base + y * stride; null: none
    std::ptrdiff_t stride = 0;
    std::size_t bytes = 0;
};
using SoftenRowSink = std::function<void(int y, std::uint32_t* blurred)>;
using SoftenRowTaken = std::function<void(int y)>;
bool SoftenPixelsRect(int radius, const std::uint32_t* pixels, const GSize& size, const GRect& rect,
                      const SoftenRowSink& sink, const SoftenRowTaken& taken,
                      std::span<const SoftenSinkMemory> memory = {});

// The rectangle form with each row as three planes: sink(y, blue, green, red) gets the result of
// the pixels left..right-1 as right-left bytes each, valid until it returns.
using SoftenPlanesSink =
    std::function<void(int y, const unsigned char* blue, const unsigned char* green, const unsigned char* red)>;
bool SoftenPixelsRectPlanes(int radius, const std::uint32_t* pixels, const GSize& size, const GRect& rect,
                            const SoftenPlanesSink& sink, const SoftenRowTaken& taken,
                            std::span<const SoftenSinkMemory> memory = {});
