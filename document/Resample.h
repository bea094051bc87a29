// The resampler: scales an interleaved 8-bit bitmap (any number of bytes per pixel, rows top-down
// without padding) to a new size. Enlarging interpolates (0 nearest, 1 linear, 2 cubic); shrinking
// averages areas whatever the filter.
#pragma once

#include <functional>

class GProgressListener;

// Fills dst (newWidth x newHeight pixels) from src. progress may be null (it gets Begin(newHeight),
// Step(rows done) and End). False, dst unchanged, for an empty or negative source or target size,
// a bytes-per-pixel below 1, or when the work buffers could not be had (End is still called then).
bool ResampleBitmap(const unsigned char* src, unsigned char* dst, int newWidth, int newHeight, int oldWidth,
                    int oldHeight, int bytesPerPixel, char filter, GProgressListener* progress);

// The same from a source whose rows are handed out on request instead of held whole (a decoder's
// rows made as they are asked for): rows(first, count) gives count consecutive source rows (at
// most 16 of them), each oldWidth x bytesPerPixel bytes, contiguous, valid until the next call;
// first never decreases from one call to the next. Runs on the calling thread and gives exactly
// ResampleBitmap's result.
using ResampleRowSource = std::function<const unsigned char*(int first, int count)>;
bool ResampleBitmapRows(const ResampleRowSource& rows, unsigned char* dst, int newWidth, int newHeight, int oldWidth,
                        int oldHeight, int bytesPerPixel, char filter, GProgressListener* progress);

// Test hook: false makes power-of-two shrinks take the general float path instead of their
// integer form, so both can be compared.
void ResampleUseIntegerBoxPath(bool enabled);
