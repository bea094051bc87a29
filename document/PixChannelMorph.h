// Grey-level grow (dilation) and shrink (erosion) of 8-bit channels with a square window, and the
// window extremes they are built on: rectangular windows cut at the map's edges, over channels or
// over the bytes of 32-bit pixels.
//
// The window of sample (x, y) is rows max(0, y-r)..min(height-1, y+r) and columns
// max(0, x-r)..min(width-1, x+r). Grow takes the largest sample of the clipped window. Shrink takes
// the smallest, but gives 0 wherever the window reaches outside the channel, so a shrink always
// clears a border r samples wide.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "libs/GCL/GSize.h"

// The largest radius of the 200-entry column ring of the original formulation.
constexpr int kMaxGrowShrinkRadius = 99;

// Grows the channel for radius > 0, shrinks it for radius < 0; 0 does nothing (true). The main
// progress display gets 0 first, p = y*100/height before each row y when p % 5 == 0, and 0 at the
// end. False, channel unchanged and no progress shown, when |radius| exceeds kMaxGrowShrinkRadius
// or the result buffer cannot be had.
bool GrowShrinkChannelSamples(int radius, unsigned char* bytes, const GSize& size);

// Test hook: true makes GrowShrinkChannelSamples and WindowExtremeRows use their portable path
// even where the vector path is available.
void GrowShrinkForceScalarPath(bool scalar);

// A window extreme over a map of 8-bit samples: the result at (x, y) is the largest (maximum) or
// smallest sample of rows max(0, y-ry)..min(height-1, y+ry) by columns max(0, x-rx)..min(width-1,
// x+rx), the window cut at the map's edges. A sample is `sampleBytes` bytes wide (1: a channel;
// 4: a 32-bit pixel, each of whose bytes takes the extreme of its own kind); rows lie `stride`
// bytes apart. The cost does not depend on the radii.
struct WindowExtremeJob {
    const unsigned char* src = nullptr;
    std::size_t stride = 0;
    int width = 0;
    int height = 0;
    int sampleBytes = 1;
    int rx = 0;
    int ry = 0;
    bool maximum = true;
};

// The work rows of one thread, kept from call to call.
class WindowExtremeBuffers {
public:
    WindowExtremeBuffers();
    ~WindowExtremeBuffers();
    WindowExtremeBuffers(WindowExtremeBuffers&&) noexcept;
    WindowExtremeBuffers& operator=(WindowExtremeBuffers&&) noexcept;

    // Makes room for result rows of the columns x0..x1-1; false when the memory cannot be had.
    bool Reserve(const WindowExtremeJob& job, int x0, int x1);

    struct Rows;

private:
    friend bool WindowExtremeRows(const WindowExtremeJob&, int, int, int, int, WindowExtremeBuffers&,
                                  const std::function<void(int, const unsigned char*)>&);
    std::unique_ptr<Rows> rows;
};

// The result rows y0..y1-1 for the columns x0..x1-1 (all within the map), each handed in order to
// row(y, samples), samples[0] being column x0's and valid during the call only. False, nothing
// handed out, when the buffers cannot be had.
bool WindowExtremeRows(const WindowExtremeJob& job, int x0, int x1, int y0, int y1, WindowExtremeBuffers& buffers,
                       const std::function<void(int, const unsigned char*)>& row);
