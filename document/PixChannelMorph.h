// Grey-level grow (dilation) and shrink (erosion) of 8-bit channels with a square window.
//
// The window of sample (x, y) is rows max(0, y-r)..min(height-1, y+r) and columns
// max(0, x-r)..min(width-1, x+r). Grow takes the largest sample of the clipped window. Shrink takes
// the smallest, but gives 0 wherever the window reaches outside the channel, so a shrink always
// clears a border r samples wide.
#pragma once

#include "libs/GCL/GSize.h"

// The largest radius of the 200-entry column ring of the original formulation.
constexpr int kMaxGrowShrinkRadius = 99;

// Grows the channel for radius > 0, shrinks it for radius < 0; 0 does nothing (true). The main
// progress display gets 0 first, p = y*100/height before each row y when p % 5 == 0, and 0 at the
// end. False, channel unchanged and no progress shown, when |radius| exceeds kMaxGrowShrinkRadius
// or the result buffer cannot be had.
bool GrowShrinkChannelSamples(int radius, unsigned char* bytes, const GSize& size);

// Test hook: true makes GrowShrinkChannelSamples use its portable path even where the vector path
// is available.
void GrowShrinkForceScalarPath(bool scalar);
