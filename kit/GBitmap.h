// A 32-bit top-down bitmap in memory of its own (pixels as the bytes blue, green, red, alpha, like
// PixMapARGB32), drawn straight from its buffer. Skins cut their pieces into it, and it can be cut
// from a picture.
//
// A bitmap that could not be made (a negative or oversized request, no memory, nothing of the
// requested rectangle inside the picture) is empty: 0 x 0 with no pixels. Drawing it draws nothing.
//
// A bitmap may also be made with its size only and a function that fills its pixels when they are
// first needed (drawn or read through GetPixels; a copy or a turned copy stays pending, a copy
// sharing its source's one fill): skins cut their pieces so. Used on one thread at a time.
#pragma once

#include "libs/GCL/GRect.h"
#include "libs/GCL/GSize.h"
#include "platform/vcl/Graphics.h"
#include "platform/win32/WinGdi.h"

#include <cstdint>
#include <functional>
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
    // Fills width x height pixels (zeroed, rows top-down) when they are first needed.
    using PixelFiller = std::function<void(std::uint32_t* pixels, int width, int height)>;
    // A bitmap of the size whose pixels the filler gives on first need; a size refused as by
    // GBitmap(width, height), or no filler, gives an empty bitmap. A bitmap that then finds no
    // memory for its pixels becomes empty.
    GBitmap(int width, int height, PixelFiller filler);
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
    bool IsNull() const { return !m_pixels && !m_filler; }
    // Whether the pixels are still to be filled (nothing has needed them yet).
    bool IsPending() const { return static_cast<bool>(m_filler); }

    // The pixels, rows top-down, GetWidth() values a row; null for an empty bitmap. Fills a
    // pending bitmap first.
    std::uint32_t* GetPixels()
    {
        FillPending();
        return m_pixels.get();
    }
    const std::uint32_t* GetPixels() const
    {
        FillPending();
        return m_pixels.get();
    }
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
    // Gives a pending bitmap its pixels (the filler runs once).
    void FillPending() const
    {
        if (m_filler)
            FillNow();
    }
    void FillNow() const;

    // The pixel state is filled in on first need, also through a const bitmap.
    mutable int m_width = 0;
    mutable int m_height = 0;
    mutable std::unique_ptr<std::uint32_t[]> m_pixels;
    mutable BITMAPINFOHEADER m_header{};
    mutable PixelFiller m_filler;
};
