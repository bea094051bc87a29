// PixMapARGB32: the 32-bit colour map that holds every layer, loaded image, effect result and
// preview. Pixels are the 32-bit little-endian words 0xAARRGGBB (bytes B, G, R, A in memory), rows
// top-down without padding; colour bytes are not premultiplied. PixMapARGB32SubPixChannel is the
// view of the alpha bytes as an 8-bit channel.
#pragma once

#include <cstdint>
#include <memory>

#include "document/BasePixMap.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GRect.h"

class GColor;
class GStream;
class PixChannel;
class PixMapARGB32SubPixChannel;

class PixMapARGB32 : public PixMap {
public:
    // A map of that size, pixels undefined. Throws GExNoMemory when memory cannot be had (also for
    // a negative size or one too large for a memory block).
    explicit PixMapARGB32(const GSize& size);
    // A map of that size with width x height x 4 bytes copied from bytes.
    PixMapARGB32(const void* bytes, int width, int height);
    // Same size and a byte copy of the pixels, no alpha view.
    PixMapARGB32(const PixMapARGB32& other);
    PixMapARGB32& operator=(const PixMapARGB32&) = delete;
    ~PixMapARGB32() override;

    PixMapARGB32* Clone() const;

    std::uint32_t* GetBits() { return reinterpret_cast<std::uint32_t*>(GetBytes()); }
    const std::uint32_t* GetBits() const { return reinterpret_cast<const std::uint32_t*>(GetBytes()); }

    // Takes the other's size and pixels; false for null or when memory could not be had.
    bool Assign(const PixMapARGB32* other);
    // CopyRect of the other's whole rectangle to (0, 0).
    void CopyPixels(const PixMapARGB32& other);
    // Copies srcRect of src (clipped to src) so that its top-left lands at pos, clipped to this
    // map. Overlapping copies within one map give the result of copying from an untouched copy.
    void CopyRect(const PixMapARGB32& src, const GRect& srcRect, const GPoint& pos);

    // Sets the pixels of the normalised rectangle, clamped to the map, to c.ToARGB().
    void FillRect(const GRect& r, const GColor& c);
    // Fills the whole map with the colour's red and blue exchanged: each pixel's red byte is the
    // colour's blue and its blue byte the colour's red. New-picture commands rely on this.
    void Fill(const GColor& c);

    // Keeps the part of the map inside r (normalised, then each edge clamped to the map). False,
    // map unchanged, when memory could not be had or the clamped rectangle is empty.
    bool Crop(const GRect& r);
    // A new canvas filled with fill; the old content placed by the anchor (0..8: anchor / 3 picks
    // left, centre, right; anchor % 3 top, middle, bottom). False (unchanged) without memory.
    bool ResizeCanvas(const GSize& newSize, signed char anchor, const GColor& fill);

    // Free rotation about the centre by angle radians (positive turns clockwise on the screen),
    // with bilinear sampling, fill for the corners the rotated picture does not cover and softened
    // edges. cropInner false: the map grows to hold the whole rotated picture; true: it becomes
    // the largest upright rectangle of the map's proportions inside it (RotatedInnerSize). A mask
    // of the map's size, when given, is rotated with it (0 outside). Progress from..to per cent goes
    // to the main progress display. True on success and for an angle of 0; false, map and mask
    // unchanged, when memory cannot be had or the mask's size differs from the map's.
    bool Rotate(bool cropInner, double angle, int progressFrom, int progressTo, const GColor& fill, PixChannel* mask);

    // 90 degrees counter-clockwise: new (x', y') = old (old width - 1 - y', x').
    bool Rotate90() override;
    bool FlipHorizontal() override;
    bool FlipVertical() override;

    // Raw rows of a rectangle that lies inside the map, (right - left) x 4 bytes each, top to
    // bottom. False at once for a rectangle not inside, or on a short transfer or stream error
    // (rows moved before stay moved).
    bool WriteRect(GStream& stream, const GRect& r) const;
    bool ReadRect(GStream& stream, const GRect& r);

    // The alpha byte of the pixel; p must lie inside.
    unsigned char GetAlpha(const GPoint& p) const;
    // The pixel as a colour; opaque black when p lies outside.
    GColor GetPixelColor(const GPoint& p) const;
    // Mean red, green and blue over the pixels of r inside the map, alpha 255; opaque black when
    // none lies inside.
    GColor AverageColor(const GRect& r) const;
    // table[0..255] red, [256..511] green, [512..767] blue counts, over the whole map or over the
    // part of r inside it.
    void CalcHistogram(int table[768]) const;
    void CalcHistogram(int table[768], const GRect& r) const;
    // Stretch of the colour channels from the 2 % thresholds (one stretch for all / each by itself),
    // over the whole map, or with r counted and changed only inside r (clipped to the map).
    bool AutoContrast();
    bool AutoContrast(const GRect& r);
    bool AutoLevels();
    bool AutoLevels(const GRect& r);

    // Null for every n but 3; for 3 the alpha view, made on the first call and owned by the map.
    // It is dropped whenever the map's size changes.
    PixMapARGB32SubPixChannel* GetChannel(unsigned char n);

    // Blends every pixel of over onto this map's pixel (pos.x + x, pos.y + y) that lies inside,
    // with BlendPixel.
    void Blend(const PixMapARGB32& over, const GPoint& pos, int transparency, unsigned char mode);
    // Inside the rectangle, this map receives source mixed with effect by the mode, weighted by the
    // mask (null: fully selected) and the transparency. False, nothing changed, when the sizes of
    // the maps differ.
    bool MixMaps(const PixMapARGB32& source, const PixMapARGB32& effect, const PixChannel* mask, int transparency,
                 unsigned char mode, int left, int top, int right, int bottom);

    // Outline inversion for tool feedback: every pixel of the figure gets its bitwise complement.
    void InvertPixel(int x, int y);
    void InvertLine(int x1, int y1, int x2, int y2);
    void InvertLine(const GPoint& p1, const GPoint& p2);
    void InvertSegment(const GRect& r);
    void InvertFrame(const GRect& r);
    void InvertEllipse(const GRect& r);

protected:
    void OnSizeChanged() override;

private:
    void Allocate(const GSize& size);
    // Replaces each red, green and blue byte inside area (within the map) through its table; alpha
    // stays.
    void ApplyTables(const unsigned char* red, const unsigned char* green, const unsigned char* blue,
                     const GRect& area);

    std::unique_ptr<PixMapARGB32SubPixChannel> alphaView;
};

// Half extents of the largest rectangle centred on the centre, upright and with the proportions
// width : height, that fits inside the width x height rectangle rotated by angle radians.
struct RotatedHalfSize {
    double halfWidth = 0.0;
    double halfHeight = 0.0;
};
RotatedHalfSize RotatedInnerSize(int width, int height, double angle);

// Test hook: true makes PixMapARGB32::Rotate use its portable path even where the AVX2 one is
// available, so both can be compared with a reference.
void RotateForcePortablePath(bool portable);

// Test hook: true keeps PixMapARGB32::Rotate on its AVX2 rows where the AVX-512 ones are
// available.
void RotateForceAvx2Path(bool avx2);

// Test hook: false keeps the normal-mode blend off its vector kernel (every pixel by the per-pixel
// arithmetic), so both can be compared with the per-pixel blend.
void PixMapBlendUseWideVectors(bool enabled);

// View of one byte of each pixel of a PixMapARGB32 as an 8-bit channel (only the alpha byte, 3, is
// ever made). Its size is the map's size when the view was made.
class PixMapARGB32SubPixChannel : public SubPixChannel {
public:
    PixMapARGB32SubPixChannel(PixMapARGB32* map, unsigned char channel);
    ~PixMapARGB32SubPixChannel() override;

    GRect GetBounds() override;
    bool Soften(int radius, bool showProgress) override;
    // Always 0.
    int GetPixel(const GPoint& p) override;

    // Every channel byte becomes factor x byte >> 8.
    void Scale(short factor);
    // Copies samples of a channel map into the channel bytes, clipped like PixMapARGB32::CopyRect;
    // the other bytes of each pixel stay.
    void CopyRect(const PixChannel& src, const GRect& srcRect, const GPoint& pos);
    void CopyRect(const PixMapARGB32SubPixChannel& src, const GRect& srcRect, const GPoint& pos);

    PixMapARGB32* GetMap() const { return map; }
    unsigned char GetChannelNumber() const { return channel; }

private:
    PixMapARGB32* map;
    unsigned char channel;
};
