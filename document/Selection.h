// Selection: the picture's selection mask, an 8-bit channel in which 0 is not selected, 255 fully
// selected and values between partly selected. It keeps the bounding rectangle of its non-zero
// samples current after every change it makes, so IsEmpty and the area effects cover cost nothing.
// It carries the selection tools' work: rectangle and ellipse (optionally with a Gaussian
// feather), polygon, and the colour-similarity flood fill of the magic wand.
//
// Every channel operation that changes samples is overridden or hidden here so that it refreshes
// the bounds, and every change of size refreshes them whichever class it was called through. Code
// that writes samples through GetBits(), or calls a same-size channel operation through a
// PixChannel reference, calls UpdateBounds afterwards.
//
// Stream form: the bounds (four big-endian 32-bit ints left, top, right, bottom), then the
// channel's pixel-map record (size, format 208, samples).
#pragma once

#include <cstdint>

#include "document/ClipRect.h"
#include "document/PixChannel.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GVector.h"

class GProgressListener;
class GStream;
class PixMapARGB32;
struct MagicWandTolerance;

namespace LW {
class Layer;
}

// How a new selection shape combines with the mask.
enum SelectionMode : unsigned char {
    SelModeNew = 0,      // the mask is cleared first
    SelModeAdd = 1,      // samples are raised
    SelModeSubtract = 2, // samples are lowered
};

class Selection : public PixChannel {
public:
    // A mask of that size, every sample 0, bounds empty. Throws GExNoMemory.
    explicit Selection(const GSize& size);
    // Copy of the samples and the bounds (not the flood-fill state). Throws GExNoMemory.
    Selection(const Selection& other);
    // A 1 x 1 mask, then Read; ok receives the result of Read.
    Selection(GStream& stream, bool& ok);
    Selection& operator=(const Selection&) = delete;
    ~Selection() override;

    // A new copy on the heap; null when memory cannot be had.
    Selection* Clone() const;

    // A new size clears every sample (a mask never holds undefined samples); false, unchanged,
    // when memory cannot be had.
    bool SetSize(const GSize& newSize) override;
    bool Write(GStream& stream) const override;
    // Reads the stream form. The mask changes only when the whole record was read; the bounds are
    // then computed from the samples read (the stored ones are not trusted).
    bool Read(GStream& stream) override;
    bool Rotate90() override;
    bool FlipHorizontal() override;
    bool FlipVertical() override;
    bool Soften(int radius, bool showProgress) override;
    bool GrowShrink(int radius) override;

    // The channel operations, each followed by UpdateBounds.
    bool Assign(const PixChannel& other);
    void CopyRect(const PixChannel& src, const GRect& srcRect, const GPoint& pos);
    void CopyAlphaRect(const PixMapARGB32SubPixChannel& src, const GRect& srcRect, const GPoint& pos);
    void FillRect(const GRect& r, unsigned char value);
    void Fill(unsigned char value);
    bool Crop(const GRect& r);
    bool ResizeCanvas(const GSize& newSize, int anchor, unsigned char fill);
    bool Resample(const GSize& newSize, int filter, GProgressListener* progress);
    bool Rotate180();
    bool Rotate270();
    bool ReadRect(GStream& stream, const GRect& r);

    // Every sample 255. True.
    bool SelectAll();
    // Every sample 0. True.
    bool Clear();
    // Every sample s becomes 255 - s. True.
    bool Invert();
    // True when the bounds are empty.
    bool IsEmpty() const { return bounds.IsEmpty(); }
    // The bounds become exactly the bounding box of the non-zero samples.
    void UpdateBounds();
    // The bounds grow to hold the non-zero samples inside r (clipped to the mask): the refresh
    // after samples inside r were written through GetBits and only raised (a brush adding to the
    // mask), at the cost of r rather than of the whole mask.
    void GrowBounds(const GRect& r);
    // The refresh after samples were only raised by a loop that tracked the box of the samples
    // it left non-zero: the bounds unite with that box (clipped to the mask). Costs nothing.
    void RaiseBounds(const GRect& nonZeroBox);
    // The refresh after samples inside touched were only lowered: nothing when touched misses the
    // bounds, otherwise the bounds are found again, searching only inside the old bounds.
    void LowerBounds(const GRect& touched);
    // The bounding box of the non-zero samples, (0, 0, 0, 0) when none.
    const ClipRect& GetSelectionBounds() const { return bounds; }

    // Rectangle (not normalised; right and bottom exclusive without feather, inclusive with it).
    // feather 0 sets the samples directly; 1..127 adds a Gaussian-softened rectangle. False, mask
    // unchanged, for a feather above 127 or when the work memory cannot be had.
    bool SelectRectangle(unsigned char mode, const GRect& r, int feather);
    // The ellipse inscribed in the (normalised) rectangle, tested at sample centres; feather as
    // for SelectRectangle. A rectangle of zero width or height changes nothing but the mode-0
    // clearing.
    bool SelectEllipse(unsigned char mode, const GRect& r, int feather);
    // Even-odd scan-line fill of the closed polygon (the last point joins the first; the
    // caller's vector is not changed). Points may lie anywhere; rows and spans are clipped to the
    // mask. False when the work memory cannot be had; the mask then keeps what the mode-0
    // clearing left.
    bool SelectPolygon(unsigned char mode, const GVector<GPoint>& points);
    // The magic wand on the layer's shown pixels (see the pixel-map form).
    bool SelectByFloodFill(const LW::Layer& layer, unsigned char mode, const GPoint& seed,
                           const MagicWandTolerance& tolerance);
    // Selects the 4-connected area of pixels similar to the seed pixel (mode 0 and 1 raise it to
    // 255, mode 2 clears it). True when done, also for a seed outside the mask; false, mask
    // unchanged, when the map's size differs from the mask's or the work memory cannot be had.
    bool SelectByFloodFill(const PixMapARGB32& pixels, unsigned char mode, const GPoint& seed,
                           const MagicWandTolerance& tolerance);

    // State of the last flood fill.
    const GColor& GetSeedColor() const { return seedColor; }
    bool IsHueMode() const { return hueMode != 0; }

private:
    void OnSizeChanged() override;
    bool Feather(unsigned char mode, const GRect& region, int feather, bool ellipse, const GRect& shape);

    ClipRect bounds;
    GColor seedColor;
    std::int32_t seedRed = 0;
    std::int32_t seedGreen = 0;
    std::int32_t seedBlue = 0;
    double seedHue = 0.0;
    double seedSaturation = 0.0;
    double seedBrightness = 0.0;
    std::int32_t tolerances[3] = {0, 0, 0};
    double scaledTolerances[3] = {0.0, 0.0, 0.0};
    std::int32_t hueMode = 0;
};
