// A 32-bit top-down bitmap in memory of its own (pixels as the bytes blue, green, red, alpha, like
// PixMapARGB32), drawn straight from its buffer. Skins cut their pieces into it, and it can be cut
// from a picture.
//
// A bitmap that could not be made (a negative or oversized request, no memory, nothing of the
// requested rectangle inside the picture) is empty: 0 x 0 with no pixels. Drawing it draws nothing.
#pragma once

#include "libs/GCL/GRect.h"
#include "libs/GCL/GSize.h"
#include "platform/vcl/Graphics.h"
#include "platform/win32/WinGdi.h"

#include <cstdint>
#include <memory>

namespace LW {
class Picture;
}

class GBitmap : public TGraphic {
public:
    // Largest number of pixels a bitmap may hold (its byte size stays below 2 GiB).
    static constexpr std::int64_t kMaxPixels = (std::int64_t{1} << 29) - 1;

    // A bitmap of the size with all pixels 0 (transparent black). Negative sides, a pixel count
    // over kMaxPixels or no memory give an empty bitmap.
    GBitmap(int width, int height);
    // The rectangle (left and top inclusive, right and bottom exclusive) of the shown pixels of the
    // picture's background layer. The rectangle is first clipped to the layer: the bitmap gets the
    // size of the part that lies inside, and is empty when nothing does (or for an inverted
    // rectangle or a null picture).
    GBitmap(const LW::Picture* picture, const GRect& rect);
    // The whole background layer of the picture.
    explicit GBitmap(const LW::Picture* picture);
    GBitmap(const GBitmap& other);
    GBitmap& operator=(const GBitmap&) = delete;
    ~GBitmap() override;
    AnsiString ClassName() const override { return "GBitmap"; }

    // A new copy, owned by the caller.
    GBitmap* Clone() const;
    // A new bitmap, height wide and width high, turned 90 degrees clockwise: the pixel at (x, y)
    // goes to (height - 1 - y, x). Owned by the caller.
    GBitmap* RotatedCopy() const;

    GSize GetSize() const { return GSize(m_width, m_height); }
    // True only for a bitmap that could not be made (0 x 0, no pixels).
    bool IsNull() const { return !m_pixels; }

    // The pixels, rows top-down, GetWidth() values a row; null for an empty bitmap.
    std::uint32_t* GetPixels() { return m_pixels.get(); }
    const std::uint32_t* GetPixels() const { return m_pixels.get(); }
    // The header describing the pixels (40 bytes, the width, minus the height, one plane, 32 bits).
    const BITMAPINFOHEADER& GetHeader() const { return m_header; }

    // The graphic's operations. Draw stretches the whole bitmap onto the rectangle of the canvas
    // with a plain copy, straight from the pixel buffer. The size cannot be changed through them,
    // and streaming, palettes and the clipboard do nothing (the base class's no-ops).
    void Draw(TCanvas* canvas, const TRect& rect) override;
    bool GetEmpty() const override { return IsNull(); }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    void SetWidth(int width) override { (void)width; }
    void SetHeight(int height) override { (void)height; }

private:
    // Allocates zeroed pixels of the size; false (bitmap left empty) when the size is refused.
    bool Allocate(int width, int height);
    void CopyFromPicture(const LW::Picture* picture, const GRect& rect);

    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<std::uint32_t[]> m_pixels;
    BITMAPINFOHEADER m_header{};
};
