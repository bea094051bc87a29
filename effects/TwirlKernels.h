// The twirl's sample points and samples for whole vectors of pixels, one source for every vector
// width: compiled for every instruction set the build knows and run on the widest one this
// processor has (the same choice, and the same test hooks, as effects/NeighbourKernels.h).
//
// The turned point of a pixel is its offset from the centre rotated by the turn phi, the sine and
// cosine of phi taken from series. That point lies within 1e-9 of the one the twirl's formula gives
// (angles from the library's atan, cos and sin), so where it lies more than 1e-6 from a whole
// number in both coordinates, its truncation is the formula's. Pixels whose point lies nearer are
// left to the formula (kTwirlExact), so every width gives the formula's bytes.
#pragma once

#include <cstdint>

namespace twirlk {

// One row y of the twirl of a map of fewer than 2^31 pixels.
struct TwirlRow {
    double cx, cy;     // the centre
    double oy;         // y - cy
    double bigR;       // the radius: only pixels nearer the centre than this turn
    double ringScale;  // pi / 2 / bigR
    double turnScale;  // 10 / k / 255: the turn is mask * sqrt(r) * turnScale * cos^2(r * ringScale)
    double width, height;
    double rowStart;   // the index of pixel (0, y)
};

// The index a pixel left to the formula receives.
constexpr std::int32_t kTwirlExact = -1;

// For pixels x .. x + count - 1 of the row, at[k] receives the index of the source pixel pixel
// x + k takes: the turned point's for pixels inside the circle whose point lies on the map, the
// pixel's own for those outside the circle or off the map and those whose mask byte (mask[k];
// null: 255 each) is 0, kTwirlExact for the others.
void TurnedIndices(const TwirlRow& row, int x, int count, const std::uint8_t* mask, std::int32_t* at);

// Without a mask, pixels x and 2 cx - x lie at the same distance from the centre and turn by the
// same angle: one series serves both. For x > cx and count a multiple of 16, fills right[k] for
// pixels x + k and left[k] for pixels 2 cx - x - count + 1 + k as TurnedIndices does (every mask
// byte 255). Pixels beyond the map get values that must not be used.
void MirroredIndices(const TwirlRow& row, int x, int count, std::int32_t* right, std::int32_t* left);

// dst[k], k < n, takes the colour bytes of src[at[k]] and keeps its alpha byte; left alone where
// at[k] is kTwirlExact.
void PutSamples(const std::uint32_t* src, std::uint32_t* dst, const std::int32_t* at, int n);

// dst[k], k < n, takes the colour bytes of src[k] and keeps its alpha byte.
void PutOwnColours(const std::uint32_t* src, std::uint32_t* dst, int n);

} // namespace twirlk
