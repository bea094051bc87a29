// PixChannel: the 8-bit single-channel map, one unsigned byte per sample, rows top-down without
// gaps. It stores every mask of the picture document (the selection derives from it, the effect
// paint masks of layers, the working masks of brushes, text objects and loaders). Format code 208;
// pixel memory from the memory service. Stream form: the PixMap record (size, format, samples).
#pragma once

#include "document/BasePixMap.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GSize.h"

class GStream;
class PixMapARGB32SubPixChannel;

class PixChannel : public PixMap, public PixMapChannel {
public:
    // A 1 x 1 channel (used before a Read from a stream).
    PixChannel();
    // A channel of that size, samples not initialised. Throws GExNoMemory when the memory cannot
    // be had or the size is negative.
    explicit PixChannel(const GSize& size);
    // A channel of that size, every sample 0 when zero is asked for; throws as above.
    PixChannel(const GSize& size, bool zero);
    // Same size and a byte copy of the samples; throws GExNoMemory.
    PixChannel(const PixChannel& other);
    PixChannel& operator=(const PixChannel&) = delete;
    ~PixChannel() override;

    // Takes the other's size and a copy of its samples. False when memory ran out; the channel is
    // then left as it was (the new block is made before the old one is given up).
    bool Assign(const PixChannel& other);

    unsigned char* GetBits() { return GetBytes(); }
    const unsigned char* GetBits() const { return GetBytes(); }

    // 90 degrees counter-clockwise: new (x', y') = old (old width - 1 - y', x'). False, channel
    // unchanged, when memory runs out.
    bool Rotate90() override;
    bool FlipHorizontal() override;
    bool FlipVertical() override;

    // The sample (0..255) at p, or 0 outside the channel.
    int GetPixel(const GPoint& p) override;
    // Smallest rectangle holding every non-zero sample; (0, 0, 0, 0) when there is none.
    GRect GetBounds() override;
    // Gaussian soften of radius 1..127 (see PixChannelSoften.h); radius <= 0 does nothing (true).
    // False, channel unchanged, for a radius above 127 or when memory runs out.
    bool Soften(int radius, bool showProgress) override;
    // radius > 0 grows the non-zero area, < 0 shrinks it (clearing a border |radius| samples wide),
    // 0 does nothing (true). False, channel unchanged, for |radius| > 99 or when memory runs out.
    virtual bool GrowShrink(int radius);

    // Copies srcRect of src so that its top-left corner lands at pos: destination sample (x, y)
    // takes source sample (x - pos.x + srcRect.left, y - pos.y + srcRect.top). Only samples whose
    // source lies inside src and whose destination lies inside this channel are copied. A copy
    // within one channel gives the result of copying from an untouched copy.
    void CopyRect(const PixChannel& src, const GRect& srcRect, const GPoint& pos);
    // The same with the channel bytes of a 32-bit map's view as source.
    void CopyAlphaRect(const PixMapARGB32SubPixChannel& src, const GRect& srcRect, const GPoint& pos);

    // Each edge clamped to the channel; samples of rows top..bottom-1, columns left..right-1 set.
    void FillRect(const GRect& r, unsigned char value);
    void Fill(unsigned char value);

    // Keeps the part inside r (normalised, each edge clamped to the channel). True and unchanged
    // when that is the whole channel; false, unchanged, when it is empty or memory runs out.
    bool Crop(const GRect& r);
    // New canvas of newSize filled with fill; the old content placed by the anchor (anchor / 3:
    // x offset 0, dw/2, dw; anchor % 3: y offset 0, dh/2, dh). False, unchanged, for a negative
    // size or when memory runs out.
    bool ResizeCanvas(const GSize& newSize, int anchor, unsigned char fill);

    // Raw rows of a rectangle that lies inside the channel, (right - left) bytes each, top to
    // bottom. False at once for a rectangle not inside; false on a short transfer or a stream
    // error (rows moved before stay moved); otherwise the stream's IsOk.
    bool WriteRect(GStream& stream, const GRect& r) const;
    bool ReadRect(GStream& stream, const GRect& r);
};
